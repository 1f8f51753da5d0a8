#pragma once

// One sidebar entry: an icon that stays visible when the sidebar is collapsed
// and a label shown only while it is expanded. The tooltip always names the
// entry, so a collapsed sidebar still says what each icon opens.

#include <QFrame>
#include <QString>

class QLabel;

// Sidebar widths in pixels.
inline constexpr int SIDEBAR_EXPANDED = 224;
inline constexpr int SIDEBAR_COLLAPSED = 52;

class NavButton : public QFrame {
    Q_OBJECT
public:
    NavButton(const QString& icon, const QString& label, const QString& screen_key,
              bool expanded = true, QWidget* parent = nullptr);

    void set_expanded(bool expanded);
    void set_active(bool active);
    void set_label(const QString& text);

    QString screen_key() const { return screen_key_; }
    bool is_active() const { return active_; }
    bool is_expanded() const { return expanded_; }
    QLabel* icon_label() const { return icon_; }
    QLabel* text_label() const { return text_; }

Q_SIGNALS:
    void clicked_screen(const QString& screen_key);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void restyle();

    QString screen_key_;
    QLabel* icon_ = nullptr;
    QLabel* text_ = nullptr;
    bool expanded_ = true;
    bool active_ = false;
};
