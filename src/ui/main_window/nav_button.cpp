/*
 * Draws one sidebar entry and turns a left click into clicked_screen, carrying the entry's screen
 * key. The constructor lays out a fixed-width icon label and a stretching text label in one row.
 * set_expanded, set_active and set_label change state, and each change of expanded or active state
 * ends in restyle. restyle rebuilds the whole style sheet from the current theme colours, so the
 * active entry gets a tinted background, a coloured right border and a bold label.
 */
#include "ui/main_window/nav_button.h"

#include "core/themes/themes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace {

struct NavColors {
    QString active_text;
    QString text;
    QString active_tint;
};

// The theme's navigation colours, each with its own default when the theme
// cannot be read or does not define it.
NavColors nav_colors() {
    // The defaults are set before the try, so a throw leaves every colour not yet read at its
    // default.
    NavColors c{QStringLiteral("#4F7EFF"), QStringLiteral("#94A3B8"),
                QStringLiteral("rgba(79,126,255,0.12)")};
    try {
        const themes::ThemeVars vars = themes::current_theme_vars();
        c.active_text = vars.value(QStringLiteral("nav_active_text"), c.active_text);
        c.text = vars.value(QStringLiteral("nav_text"), c.text);
        c.active_tint = vars.value(QStringLiteral("nav_active_tint"), c.active_tint);
    } catch (...) {
    }
    return c;
}

}  // namespace

NavButton::NavButton(const QString& icon, const QString& label, const QString& screen_key,
                     bool expanded, QWidget* parent)
    : QFrame(parent), screen_key_(screen_key), expanded_(expanded) {
    setObjectName(QStringLiteral("nav_btn"));
    // 44 pixels, the same height as the sidebar's toggle button, so the rows line up.
    setFixedHeight(44);
    setCursor(Qt::PointingHandCursor);
    // The widget then repaints on hover enter and leave, which lets the :hover rule in restyle
    // take effect on a plain QFrame.
    setAttribute(Qt::WA_Hover);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    icon_ = new QLabel(icon, this);
    icon_->setObjectName(QStringLiteral("nav_icon"));
    // The icon column is exactly as wide as the collapsed sidebar, so a collapsed sidebar shows
    // only the centred icons.
    icon_->setFixedWidth(SIDEBAR_COLLAPSED);
    icon_->setAlignment(Qt::AlignCenter);
    row->addWidget(icon_);

    text_ = new QLabel(label, this);
    text_->setObjectName(QStringLiteral("nav_label"));
    row->addWidget(text_, 1);

    setToolTip(label);
    text_->setVisible(expanded_);
    restyle();
}

void NavButton::set_expanded(bool expanded) {
    expanded_ = expanded;
    text_->setVisible(expanded);
    restyle();
}

void NavButton::set_active(bool active) {
    // Skips rebuilding the style sheet when nothing changes; Sidebar::set_active calls this on
    // every button at each switch.
    if (active == active_) return;
    active_ = active;
    restyle();
}

void NavButton::set_label(const QString& text) {
    text_->setText(text);
    setToolTip(text);
}

void NavButton::mousePressEvent(QMouseEvent* event) {
    // Only the left button opens a screen; other buttons go to QFrame's default handling.
    if (event->button() == Qt::LeftButton) {
        Q_EMIT clicked_screen(screen_key_);
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void NavButton::restyle() {
    const NavColors c = nav_colors();
    const QString colour = active_ ? c.active_text : c.text;
    // %1 is the background, %2 the right border, %3 the text colour and %4 the weight. An inactive
    // entry keeps a 3px transparent border, so its label does not shift when it becomes active.
    setStyleSheet(
        QStringLiteral("QFrame#nav_btn { background: %1; border: none;"
                       " border-right: 3px solid %2; }"
                       "QFrame#nav_btn:hover { background: rgba(255,255,255,0.07); }"
                       "QLabel#nav_icon { color: %3; font-size: 18px; background: transparent; }"
                       "QLabel#nav_label { color: %3; font-size: 13px; font-weight: %4;"
                       " background: transparent; }")
            .arg(active_ ? c.active_tint : QStringLiteral("transparent"),
                 active_ ? c.active_text : QStringLiteral("transparent"), colour,
                 active_ ? QStringLiteral("bold") : QStringLiteral("normal")));
}
