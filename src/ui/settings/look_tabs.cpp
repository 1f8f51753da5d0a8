/*
 * Builds two settings tabs. Each lays out one checkable button per language or per theme in a grid
 * three wide, and tags each button with a dynamic property holding its code or id. A click calls
 * choose(), which saves the choice through guarded and then redraws the buttons from the stored
 * state: mark_current() for languages, restyle() for themes. button() finds a button by that
 * property and returns null when none matches.
 */
#include "ui/settings/look_tabs.h"

#include "core/i18n/i18n.h"
#include "core/settings/settings.h"
#include "core/settings/settings_edit.h"
#include "core/themes/themes.h"
#include "ui/settings/guarded.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Entry i goes to row i / 3, column i % 3. For example, the fifth entry (i = 4) lands in row 1,
// column 1.
constexpr int kPerRow = 3;

// Gives a tab its column layout with a bold title and a wrapped muted note. The column is returned
// so the caller can add its grid below.
QVBoxLayout* titled(QWidget* tab, const char* title_key, const char* note_key) {
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    auto* title = new QLabel(i18n::tr(title_key), tab);
    title->setObjectName(QStringLiteral("page_subtitle"));
    title->setStyleSheet(QStringLiteral("font-size:16px; font-weight:bold;"));
    column->addWidget(title);
    auto* note = new QLabel(i18n::tr(note_key), tab);
    note->setObjectName(QStringLiteral("label_muted"));
    note->setWordWrap(true);
    column->addWidget(note);
    return column;
}

// Linear search: the first button whose property matches as text wins, and null is returned when
// none does.
QPushButton* find_by_property(const QList<QPushButton*>& buttons, const char* name,
                              const QString& value) {
    for (QPushButton* b : buttons)
        if (b->property(name).toString() == value) return b;
    return nullptr;
}

}  // namespace

LanguageTab::LanguageTab(QWidget* parent) : QWidget(parent) {
    auto* column = titled(this, "settings.language", "settings.language_change_info");
    auto* grid = new QGridLayout();
    grid->setSpacing(12);
    int i = 0;
    for (const i18n::Language& lang : i18n::LANGUAGES) {
        auto* b = new QPushButton(lang.flag + QStringLiteral("  ") + lang.native_name, this);
        b->setObjectName(QStringLiteral("btn_ghost"));
        b->setCheckable(true);
        b->setMinimumSize(180, 60);
        b->setProperty("language_code", lang.code);
        // The code is copied so each lambda owns its own value rather than referring to the loop
        // variable.
        const QString code = lang.code;
        connect(b, &QPushButton::clicked, this, [this, code] { choose(code); });
        grid->addWidget(b, i / kPerRow, i % kPerRow);
        buttons_ << b;
        ++i;
    }
    column->addLayout(grid);
    column->addStretch(1);
    mark_current();
}

QPushButton* LanguageTab::button(const QString& code) const {
    return find_by_property(buttons_, "language_code", code);
}

// The current language's button becomes btn_primary and the rest btn_ghost. unpolish and polish
// make the style re-apply name-based stylesheet rules, which a change of object name alone does
// not trigger.
void LanguageTab::mark_current() {
    const QString current = i18n::get_language();
    for (QPushButton* b : buttons_) {
        const bool on = b->property("language_code").toString() == current;
        b->setChecked(on);
        b->setObjectName(on ? QStringLiteral("btn_primary") : QStringLiteral("btn_ghost"));
        b->style()->unpolish(b);
        b->style()->polish(b);
    }
}

void LanguageTab::choose(const QString& code) {
    // The switch rebuilds every screen, this one included, once this click
    // has returned; until then the chosen button is the highlighted one.
    if (!settings_ui::guarded(this, [&] { settings_edit::switch_language(code); })) {
        // A checkable button checks itself on click. Re-marking from the language still in force
        // clears that check when the switch is refused.
        mark_current();
        return;
    }
    // After a successful switch, the marks follow whatever get_language now reports.
    mark_current();
}

ThemeTab::ThemeTab(QWidget* parent) : QWidget(parent) {
    auto* column = titled(this, "settings.pick_theme", "settings.applies_immediately");
    auto* grid = new QGridLayout();
    grid->setSpacing(12);
    int i = 0;
    for (const themes::Theme& t : themes::THEMES()) {
        auto* b = new QPushButton(this);
        b->setCheckable(true);
        b->setMinimumSize(210, 90);
        b->setProperty("theme_id", t.id);
        b->setProperty(themes::NO_REMAP_PROPERTY, true);
        const QString id = t.id;
        connect(b, &QPushButton::clicked, this, [this, id] { choose(id); });
        grid->addWidget(b, i / kPerRow, i % kPerRow);
        buttons_ << b;
        ++i;
    }
    column->addLayout(grid);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("label_success"));
    column->addWidget(status_);
    column->addStretch(1);
    restyle();
}

QPushButton* ThemeTab::button(const QString& theme_id) const {
    return find_by_property(buttons_, "theme_id", theme_id);
}

// Each button is painted in its own theme's bg and text colours. The stored theme gets a check
// mark, a 3px accent border and the checked state; the others get a 2px border in their theme's
// border colour. Hover always shows the accent. An id that find_theme does not know is skipped and
// keeps its previous look.
void ThemeTab::restyle() {
    const QString current = get_settings()->theme;
    for (QPushButton* b : buttons_) {
        const QString id = b->property("theme_id").toString();
        const themes::Theme* t = themes::find_theme(id);
        if (!t) continue;
        const bool on = id == current;
        const QString bg = t->palette.value(QStringLiteral("bg"));
        const QString text = t->palette.value(QStringLiteral("text"));
        const QString accent = t->palette.value(QStringLiteral("accent"));
        const QString border = t->palette.value(QStringLiteral("border"));
        b->setChecked(on);
        // name_ar is on the first line and name_en on the second, with the check mark before the
        // first line of the current theme.
        b->setText((on ? QStringLiteral("✓  ") : QString()) + t->name_ar + u'\n' + t->name_en);
        b->setStyleSheet(
            QStringLiteral("QPushButton { background:%1; color:%2; border:%3px solid %4; "
                           "border-radius:12px; font-weight:bold; padding:8px; }"
                           "QPushButton:hover { border:3px solid %5; }")
                .arg(bg, text, on ? QStringLiteral("3") : QStringLiteral("2"), on ? accent : border,
                     accent));
    }
}

void ThemeTab::choose(const QString& theme_id) {
    // If storing fails, nothing else changes. The theme is installed application-wide only when
    // the instance is a QApplication, because qobject_cast gives null for a bare QCoreApplication.
    if (!settings_ui::guarded(this, [&] { settings_edit::store_theme(theme_id); })) return;
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        themes::install_theme(*app, theme_id);
    restyle();
    // The status line uses the theme's name_ar, or the raw id when the theme is not found.
    const themes::Theme* t = themes::find_theme(theme_id);
    status_->setText(
        QStringLiteral("✅  ") +
        i18n::tr("settings.theme_applied", {{QStringLiteral("name"), t ? t->name_ar : theme_id}}));
}
