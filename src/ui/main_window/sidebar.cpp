/*
 * Builds the sidebar column from top to bottom: toggle button, branch panel, divider, one
 * NavButton per given item, a stretch, a second divider, and the user panel. Clicks are only
 * forwarded, as screen_clicked, toggle_clicked and logout_clicked. Buttons are held twice: in a
 * hash by screen key for lookup and in a vector in display order for bulk updates. The item list
 * copied at construction drives show_for_level and relabel. Everything starts expanded, matching
 * the width set in the constructor and each button's expanded flag.
 */
#include "ui/main_window/sidebar.h"

#include "core/i18n/i18n.h"
#include "ui/main_window/nav_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each call makes a new one-pixel line owned by `parent`.
QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("sidebar_divider"));
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:#2D3148; border:none;"));
    return line;
}

}  // namespace

Sidebar::Sidebar(const std::vector<NavItem>& items, QWidget* parent)
    : QFrame(parent), items_(items) {
    setObjectName(QStringLiteral("sidebar"));
    // Starts at the expanded width, matching expanded_'s initial true.
    setFixedWidth(SIDEBAR_EXPANDED);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    toggle_ = new QPushButton(QStringLiteral("☰"), this);
    toggle_->setObjectName(QStringLiteral("sidebar_toggle"));
    toggle_->setFixedHeight(44);
    toggle_->setCursor(Qt::PointingHandCursor);
    // Clicking the toggle does not pull keyboard focus away from the open screen.
    toggle_->setFocusPolicy(Qt::NoFocus);
    toggle_->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; border: none; color: #94A3B8; font-size: 18px; }"
        "QPushButton:hover { background: rgba(255,255,255,0.07); color: #FFFFFF; }"));
    // Signal-to-signal: the sidebar does not collapse itself; whoever listens calls set_expanded.
    connect(toggle_, &QPushButton::clicked, this, &Sidebar::toggle_clicked);
    column->addWidget(toggle_);

    branch_panel_ = new QWidget(this);
    // The panels show the sidebar's own colour through them.
    branch_panel_->setObjectName(QStringLiteral("sidebar_branch_panel"));
    branch_panel_->setStyleSheet(
        QStringLiteral("#sidebar_branch_panel { background: transparent; }"
                       "#sidebar_branch { color: #CBD5E1; font-size: 12px; }"));
    auto* branch_box = new QVBoxLayout(branch_panel_);
    branch_box->setContentsMargins(12, 8, 12, 8);
    branch_label_ = new QLabel(branch_panel_);
    branch_label_->setObjectName(QStringLiteral("sidebar_branch"));
    branch_label_->setWordWrap(true);
    // Plain text, so a branch name is never taken as rich-text markup.
    branch_label_->setTextFormat(Qt::PlainText);
    branch_box->addWidget(branch_label_);
    column->addWidget(branch_panel_);

    column->addWidget(divider(this));

    for (const NavItem& item : items_) {
        auto* b = new NavButton(QString::fromUtf8(item.icon), i18n::tr(item.label_key),
                                QString::fromLatin1(item.screen), true, this);
        connect(b, &NavButton::clicked_screen, this, &Sidebar::screen_clicked);
        // With two items sharing a screen key, the hash keeps only the later button while ordered_
        // holds both.
        buttons_.insert(b->screen_key(), b);
        ordered_.push_back(b);
        column->addWidget(b);
    }

    // The stretch pushes the user panel to the bottom of the column.
    column->addStretch(1);
    column->addWidget(divider(this));
    column->addWidget(build_user_panel());
    column->addSpacing(4);
}

QWidget* Sidebar::build_user_panel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("sidebar_user_panel"));
    panel->setStyleSheet(QStringLiteral("#sidebar_user_panel { background: transparent; }"));
    panel->setMinimumHeight(52);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);

    avatar_ = new QLabel(QStringLiteral("?"), panel);
    avatar_->setObjectName(QStringLiteral("sidebar_avatar"));
    // 32 by 32 with a 16px radius in its style draws a circle.
    avatar_->setFixedSize(32, 32);
    avatar_->setAlignment(Qt::AlignCenter);
    avatar_->setStyleSheet(
        QStringLiteral("background:#4F7EFF; color:#FFFFFF; font-weight:bold;"
                       " font-size:14px; border-radius:16px;"));
    row->addWidget(avatar_);

    auto* names = new QVBoxLayout();
    names->setSpacing(0);
    user_ = new QLabel(panel);
    user_->setObjectName(QStringLiteral("sidebar_user"));
    user_->setTextFormat(Qt::PlainText);
    user_->setStyleSheet(QStringLiteral("color:#E2E8F0; font-size:13px; font-weight:bold;"));
    role_ = new QLabel(panel);
    role_->setObjectName(QStringLiteral("sidebar_subtitle"));
    role_->setTextFormat(Qt::PlainText);
    role_->setStyleSheet(QStringLiteral("color:#94A3B8; font-size:11px; padding:0px;"));
    names->addWidget(user_);
    names->addWidget(role_);
    // The names take whatever width the avatar and logout button leave.
    row->addLayout(names, 1);

    logout_ = new QPushButton(QStringLiteral("🚪"), panel);
    logout_->setObjectName(QStringLiteral("sidebar_logout"));
    logout_->setFixedSize(40, 34);
    logout_->setCursor(Qt::PointingHandCursor);
    logout_->setFocusPolicy(Qt::NoFocus);
    logout_->setToolTip(i18n::tr("nav.logout"));
    logout_->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; border: none; padding: 0px; font-size: 16px; }"
        "QPushButton:hover { background: rgba(239,68,68,0.22); border-radius: 6px; }"));
    connect(logout_, &QPushButton::clicked, this, &Sidebar::logout_clicked);
    row->addWidget(logout_);
    return panel;
}

// Hides the branch, avatar and names when collapsed; the toggle and logout buttons stay shown.
void Sidebar::set_expanded(bool expanded) {
    expanded_ = expanded;
    setFixedWidth(expanded ? SIDEBAR_EXPANDED : SIDEBAR_COLLAPSED);
    branch_panel_->setVisible(expanded);
    avatar_->setVisible(expanded);
    user_->setVisible(expanded);
    role_->setVisible(expanded);
    for (NavButton* b : ordered_) b->set_expanded(expanded);
}

void Sidebar::set_branch(const QString& branch_name) {
    // "Main" becomes "  📍 Main"; an empty name clears the label but leaves the panel and its
    // margins visible.
    branch_label_->setText(branch_name.isEmpty() ? QString()
                                                 : QStringLiteral("  📍 ") + branch_name);
}

void Sidebar::set_user(const QString& name, const QString& role_label) {
    // Trimmed first, so "  admin" shows "admin" with avatar "A", and a name of spaces gives "?".
    const QString shown = name.trimmed();
    avatar_->setText(shown.isEmpty() ? QStringLiteral("?") : shown.left(1).toUpper());
    user_->setText(shown);
    role_->setText(role_label);
}

void Sidebar::show_for_level(int role_level) {
    // Level 2 shows inventory (needs 2) and hides accounting (needs 3). This only hides buttons;
    // it does not check screen_clicked.
    for (const NavItem& item : items_)
        if (NavButton* b = buttons_.value(QString::fromLatin1(item.screen)))
            b->setVisible(item.min_level <= role_level);
}

void Sidebar::set_active(const QString& screen_key) {
    // At most one button ends active; a key with no button, such as "unit_types", leaves all
    // inactive.
    for (NavButton* b : ordered_) b->set_active(b->screen_key() == screen_key);
}

// Re-reads each label in the current language; the toggle shows only an icon, so it is left as is.
void Sidebar::relabel() {
    for (const NavItem& item : items_)
        if (NavButton* b = buttons_.value(QString::fromLatin1(item.screen)))
            b->set_label(i18n::tr(item.label_key));
    logout_->setToolTip(i18n::tr("nav.logout"));
}
