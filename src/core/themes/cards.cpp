/*
 * Builds Qt style-sheet strings for card widgets and returns the current text colours. Each call
 * resolves the theme's variables afresh from the stored setting through current_theme_vars,
 * falling back to the light theme.
 */
#include "core/settings/settings.h"
#include "core/themes/themes.h"

namespace themes {

ThemeVars current_theme_vars() {
    QString id;
    // Any exception while reading settings leaves id empty, which the lookup below never finds.
    try {
        id = get_settings()->theme;
    } catch (...) {
        // Unreadable settings: the light cards below.
    }
    if (!find_theme(id)) id = QStringLiteral("light");
    return theme_vars(id);
}

QString card_style(int radius) {
    const ThemeVars v = current_theme_vars();
    return QStringLiteral("QWidget{background:%1; border:0.5px solid %2; border-radius:%3px;}")
        .arg(v.value(QStringLiteral("surface")), v.value(QStringLiteral("border")))
        .arg(radius);
}

QString tinted_card_style(const QString& tint_hex, const QString& border_hex, int border_radius) {
    const ThemeVars v = current_theme_vars();
    const QString surface = v.value(QStringLiteral("surface"));
    // The first channel of the surface, read as text: below "80" is a dark theme.
    const bool dark = surface.mid(1, 2).toUpper() < QStringLiteral("80");
    // Dark surfaces ignore tint_hex and use surface2 with a 1px border.
    if (dark)
        return QStringLiteral("QWidget{background:%1; border:1px solid %2; border-radius:%3px;}")
            .arg(v.value(QStringLiteral("surface2")), border_hex)
            .arg(border_radius);
    return QStringLiteral("QWidget{background:%1; border:0.5px solid %2; border-radius:%3px;}")
        .arg(tint_hex, border_hex)
        .arg(border_radius);
}

QString primary_text_color() { return current_theme_vars().value(QStringLiteral("text")); }

QString muted_text_color() { return current_theme_vars().value(QStringLiteral("text_muted")); }

}  // namespace themes
