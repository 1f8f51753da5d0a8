#pragma once

// A layout that fills rows in the reading direction and starts a new row when
// the next item does not fit; or, with wrapping off, one long row that a
// surrounding scroll area can pan sideways.

#include <QLayout>
#include <QList>

class FlowLayout : public QLayout {
    Q_OBJECT
public:
    explicit FlowLayout(QWidget* parent = nullptr, int margin = 2, int spacing = 6);
    ~FlowLayout() override;

    bool wrap() const { return wrap_; }
    void set_wrap(bool wrap);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

    int spacing_px() const { return spacing_; }

private:
    // Places (or only measures) the items inside `rect`; returns the height used.
    int do_layout(const QRect& rect, bool place) const;
    QSize one_row_size() const;

    QList<QLayoutItem*> items_;
    int spacing_;
    bool wrap_ = true;
};
