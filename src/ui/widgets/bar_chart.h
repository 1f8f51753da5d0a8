#pragma once

// A small bar chart drawn with QPainter: one bar per label, the first bar at
// the reading start (left in a left-to-right layout, right in a right-to-left
// one), a zero baseline so that a day of more refunds than sales goes below
// it, and the labels thinned out when they do not all fit. It is a picture to
// look at, not a table to read: the exact figures stay in the tables next to
// it, and each bar can carry a tooltip with its own.

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace ui {

class BarChart : public QWidget {
    Q_OBJECT
public:
    struct Bar {
        QString label;
        double value = 0;
        QString tooltip;  // empty: "label: value" when tooltips are on
    };

    explicit BarChart(QWidget* parent = nullptr);

    // Replaces every bar. With lists of different lengths the shorter one
    // decides how many bars there are.
    void set_data(const QStringList& labels, const QList<double>& values,
                  const QStringList& tooltips = {});
    void set_bars(const QList<Bar>& bars);
    void clear();

    int count() const { return static_cast<int>(bars_.size()); }
    const Bar& bar(int index) const { return bars_.at(index); }

    // The text drawn over an empty chart (and over one whose bars are all 0).
    void set_empty_text(const QString& text);
    // How a value is written in tooltips and on the scale (default: up to
    // three decimals, thousands separated).
    void set_value_format(std::function<QString(double)> format);
    void set_tooltips_enabled(bool on);
    bool tooltips_enabled() const { return tooltips_; }
    void set_bar_color(const QColor& color);
    QColor bar_color() const;

    // Where bar `index` is drawn at the current size (empty for a bar of 0),
    // and the bar under a point (-1 for none); a point over an empty column
    // still finds its bar, so a zero day shows its tooltip too.
    QRect bar_rect(int index) const;
    int bar_at(const QPoint& pos) const;
    // The text of bar `index`'s tooltip.
    QString tooltip_text(int index) const;
    // Indexes of the bars whose labels are drawn at the current width.
    QList<int> shown_labels() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void bar_clicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Geometry {
        QRect plot;       // where the bars stand
        double low = 0;   // value at the bottom of the plot
        double high = 0;  // value at the top
        double slot = 0;  // width given to each bar with its gap
        int zero_y = 0;   // the baseline
    };
    Geometry geometry() const;
    QRect slot_rect(const Geometry& g, int index) const;
    int label_step(const Geometry& g) const;
    QString format(double v) const;

    QList<Bar> bars_;
    QString empty_text_;
    std::function<QString(double)> format_;
    bool tooltips_ = true;
    QColor color_;
    int hovered_ = -1;
};

}  // namespace ui
