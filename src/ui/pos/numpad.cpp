/*
 * Builds the till's touch pad as a column of four rows: the mode buttons, the line navigator, the
 * display between its step buttons, and the key grid. Every grid key except apply goes through
 * numpad_key, which turns the current display text and the key into the next text, so the pad's
 * only state is that text and the current mode. The apply, arrow, step and mode buttons just emit
 * signals, and whoever connects to them decides what they do. Buttons are kept in two hashes, by
 * key text and by mode id, which set_mode and the accessors use.
 */
#include "ui/pos/numpad.h"

#include "core/i18n/i18n.h"
#include "ui/widgets/sizing.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Worked cases: "12" with ⌫ gives "1", then "1" with ⌫ leaves "" and so gives "0"; "0" with "7"
// gives "7"; "3" with "." gives "3.", and a second "." leaves "3." as it is. The point test looks
// at the whole display, so a number never gets two points.
QString numpad_key(const QString& display, const QString& key) {
    if (key == NumPad::KEY_CLEAR) return QStringLiteral("0");
    if (key == NumPad::KEY_BACK) {
        // chopped(n) must not be given more than the string's length, so an empty display chops 0
        // instead of 1.
        const QString rest = display.chopped(display.isEmpty() ? 0 : 1);
        return rest.isEmpty() ? QStringLiteral("0") : rest;
    }
    if (key == QLatin1String(".")) {
        return display.contains(QLatin1Char('.')) ? display : display + key;
    }
    if (key == QLatin1String("00")) {
        // This stops leading zeros: "0" with "00" stays "0", while "5" with "00" gives "500".
        return display == QLatin1String("0") ? display : display + key;
    }
    if (key.size() == 1 && key.at(0).isDigit()) {
        return display == QLatin1String("0") ? key : display + key;
    }
    // The apply key also lands here unchanged, but press catches it before calling this function.
    return display;
}

namespace {

// Pad buttons never take the focus: a touch on the pad leaves the code field
// ready for the next scan.
QPushButton* pad_button(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace

NumPad::NumPad(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("numpad"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    // Modes.
    auto* mode_row = new QHBoxLayout();
    mode_row->setSpacing(4);
    // Each entry pairs a mode id with the key of its label, and the label is translated when its
    // button is made.
    const std::pair<QString, const char*> modes[] = {{QTY, i18n::tr_key("pos.qty_mode")},
                                                     {PRICE, i18n::tr_key("pos.price_mode")},
                                                     {DISC, i18n::tr_key("pos.discount_mode")}};
    for (const auto& [mode, key] : modes) {
        QPushButton* b = pad_button(i18n::tr(QString::fromLatin1(key)), this);
        b->setObjectName(QStringLiteral("numpad_mode"));
        b->setCheckable(true);
        b->setStyleSheet(
            QStringLiteral("QPushButton:checked { border: 2px solid #3B82F6; "
                           "color: #3B82F6; font-weight: bold; }"));
        // A copy of the mode is captured, so each button sets its own mode. A checkable button
        // unchecks itself when clicked while checked, and set_mode checks it again.
        connect(b, &QPushButton::clicked, this, [this, m = mode] { set_mode(m); });
        // set_mode walks this hash to check exactly one button, and mode_button and pin_row look
        // buttons up in it.
        modes_.insert(mode, b);
        mode_row->addWidget(b);
    }
    column->addLayout(mode_row);

    // The line being edited.
    auto* nav_row = new QHBoxLayout();
    nav_row->setSpacing(4);
    up_ = pad_button(QStringLiteral("▲"), this);
    up_->setToolTip(i18n::tr("pos.previous_item"));
    down_ = pad_button(QStringLiteral("▼"), this);
    down_->setToolTip(i18n::tr("pos.next_item"));
    for (QPushButton* b : {up_, down_}) ui::pin_size(b, 44, 30);
    target_ = new QLabel(this);
    target_->setObjectName(QStringLiteral("numpad_target"));
    target_->setAlignment(Qt::AlignCenter);
    target_->setTextFormat(Qt::PlainText);
    target_->setMinimumWidth(40);
    // The Ignored horizontal policy lets a long line name shrink the label instead of widening the
    // pad. set_target_text repeats the full text in the tooltip.
    target_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    nav_row->addWidget(up_);
    nav_row->addWidget(target_, 1);
    nav_row->addWidget(down_);
    column->addLayout(nav_row);
    connect(up_, &QPushButton::clicked, this, [this] { Q_EMIT move_requested(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { Q_EMIT move_requested(1); });

    // Display. Numbers read left to right in every language.
    auto* display_row = new QHBoxLayout();
    display_row->setSpacing(4);
    minus_ = pad_button(QStringLiteral("−"), this);
    minus_->setToolTip(i18n::tr("pos.decrease_one"));
    plus_ = pad_button(QStringLiteral("+"), this);
    plus_->setToolTip(i18n::tr("pos.increase_one"));
    for (QPushButton* b : {minus_, plus_}) ui::pin_size(b, 44, 44);
    display_ = new QLabel(QStringLiteral("0"), this);
    display_->setObjectName(QStringLiteral("numpad_display"));
    display_->setAlignment(Qt::AlignCenter);
    display_->setMinimumHeight(44);
    display_->setStyleSheet(
        QStringLiteral("font-size: 20px; font-weight: bold;"
                       " border: 1px solid #CBD5E1; border-radius: 6px;"));
    display_row->addWidget(minus_);
    display_row->addWidget(display_, 1);
    display_row->addWidget(plus_);
    column->addLayout(display_row);
    connect(minus_, &QPushButton::clicked, this, [this] { Q_EMIT step_requested(-1); });
    connect(plus_, &QPushButton::clicked, this, [this] { Q_EMIT step_requested(1); });

    // Keys: 7 8 9 ⌫ / 4 5 6 C / 1 2 3 ✓ / . 0 00, ✓ over the last two rows.
    auto* grid_host = new QWidget(this);
    // Fixing the grid to left-to-right keeps the keys in the same places under a right-to-left
    // language.
    grid_host->setLayoutDirection(Qt::LeftToRight);
    auto* grid = new QGridLayout(grid_host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    // The empty last cell is the spot covered by the apply key. That key spans rows 2 and 3 of
    // column 3, and the loop skips empty keys.
    const QString rows[4][4] = {
        {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), KEY_BACK},
        {QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), KEY_CLEAR},
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), KEY_APPLY},
        {QStringLiteral("."), QStringLiteral("0"), QStringLiteral("00"), QString()}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const QString& key = rows[r][c];
            if (key.isEmpty()) continue;
            QPushButton* b = pad_button(key, grid_host);
            b->setObjectName(key == KEY_APPLY ? QStringLiteral("btn_success")
                                              : QStringLiteral("numpad_key"));
            b->setMinimumHeight(40);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            b->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
            if (key == KEY_APPLY)
                grid->addWidget(b, r, c, 2, 1);
            else
                grid->addWidget(b, r, c);
            // key is captured by copy, which is needed because rows is a local array that is gone
            // once the constructor returns.
            connect(b, &QPushButton::clicked, this, [this, key] { press(key); });
            keys_.insert(key, b);
        }
    }
    column->addWidget(grid_host, 1);

    // The mode_changed emitted here cannot reach any receiver connected after construction.
    set_mode(QTY);
    // One height for the three, measured with the active one's wider border.
    ui::pin_row({modes_.value(QTY), modes_.value(PRICE), modes_.value(DISC)}, 28);
}

void NumPad::set_mode(const QString& mode) {
    // An unknown mode id is ignored, so mode_ and the checked buttons stay as they were.
    if (!modes_.contains(mode)) return;
    mode_ = mode;
    for (auto it = modes_.cbegin(); it != modes_.cend(); ++it)
        it.value()->setChecked(it.key() == mode);
    Q_EMIT mode_changed(mode);
}

QString NumPad::display() const { return display_->text(); }

void NumPad::set_display(const QString& text) { display_->setText(text); }

void NumPad::press(const QString& key) {
    // Apply never changes the display; the receiver reads it through display().
    if (key == KEY_APPLY) {
        Q_EMIT apply_requested();
        return;
    }
    set_display(numpad_key(display(), key));
}

void NumPad::set_target_text(const QString& text, const QString& color) {
    target_->setText(text);
    target_->setToolTip(text);
    target_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(color));
}
