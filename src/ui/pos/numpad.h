#pragma once

// The till's numeric pad, made for touch: three modes (quantity, price, the
// invoice discount), the line it edits (▲ ▼ and a label naming it), a display
// with − and +, and a key grid. The pad only edits its display text; the
// screen decides what applying, stepping and moving mean for its cart.
//
//   connect(pad, &NumPad::apply_requested, screen, &POSScreen::numpad_apply);

#include <QHash>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// The display after pressing `key` ("0".."9", "00", ".", "⌫", "C") on
// `display`: C gives "0"; ⌫ drops the last character ("0" when nothing is
// left); a point only when there is none yet; "00" leaves a lone "0" alone;
// a digit replaces a lone "0". Any other key leaves the display unchanged.
QString numpad_key(const QString& display, const QString& key);

class NumPad : public QWidget {
    Q_OBJECT
public:
    static inline const QString QTY = QStringLiteral("qty");
    static inline const QString PRICE = QStringLiteral("price");
    static inline const QString DISC = QStringLiteral("disc");
    static inline const QString KEY_BACK = QStringLiteral("⌫");
    static inline const QString KEY_CLEAR = QStringLiteral("C");
    static inline const QString KEY_APPLY = QStringLiteral("✓");

    explicit NumPad(QWidget* parent = nullptr);

    QString mode() const { return mode_; }
    // Checks the mode's button and announces mode_changed (also when it stays).
    void set_mode(const QString& mode);

    QString display() const;
    void set_display(const QString& text);

    // What a touch on that key of the grid does ("✓" applies).
    void press(const QString& key);

    // The label between ▲ and ▼; `color` is "#rrggbb".
    void set_target_text(const QString& text, const QString& color);

    QLabel* display_label() const { return display_; }
    QLabel* target_label() const { return target_; }
    QPushButton* key_button(const QString& key) const { return keys_.value(key); }
    QPushButton* mode_button(const QString& mode) const { return modes_.value(mode); }
    QPushButton* up_button() const { return up_; }
    QPushButton* down_button() const { return down_; }
    QPushButton* minus_button() const { return minus_; }
    QPushButton* plus_button() const { return plus_; }

Q_SIGNALS:
    void apply_requested();
    void step_requested(int delta);  // −1 or +1
    void move_requested(int delta);  // ▲ −1, ▼ +1
    void mode_changed(const QString& mode);

private:
    QString mode_ = QTY;
    QLabel* display_ = nullptr;
    QLabel* target_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
    QPushButton* minus_ = nullptr;
    QPushButton* plus_ = nullptr;
    QHash<QString, QPushButton*> keys_;
    QHash<QString, QPushButton*> modes_;
};
