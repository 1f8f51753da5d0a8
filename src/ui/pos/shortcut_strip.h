#pragma once

// The till's strip of pinned products: one coloured button per shortcut,
// wrapped into rows when the strip is tall enough and one sideways-scrolling
// row when it is not. Shows a hint while there are no shortcuts.

#include <QScrollArea>
#include <QString>

#include <optional>

class FlowLayout;
class QLabel;
class QPushButton;

// A "#rrggbb" colour with each channel multiplied by `factor` and truncated.
QString darken_color(const QString& color, double factor);

class ShortcutStrip : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int WRAP_MIN_HEIGHT = 104;  // at least this tall: rows
    static constexpr int BUTTON_WIDTH = 110;
    static constexpr int BUTTON_HEIGHT = 60;

    explicit ShortcutStrip(QWidget* parent = nullptr);

    // Rebuilds the buttons from the shortcut hook.
    void reload();

    FlowLayout* flow() const { return flow_; }
    bool wrapping() const;
    QLabel* hint() const { return hint_; }
    QList<QPushButton*> buttons() const;

Q_SIGNALS:
    void product_clicked(const QString& product_uuid);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply_wrap(bool wrap);
    void fit_content();

    QWidget* content_ = nullptr;
    FlowLayout* flow_ = nullptr;
    QLabel* hint_ = nullptr;
    std::optional<bool> wrap_;  // unset until the first resize
};
