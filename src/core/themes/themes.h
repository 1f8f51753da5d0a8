#pragma once

// The program's look: eleven named palettes and the one application style
// sheet generated from whichever is chosen. Screens do not colour standard
// widgets themselves; they give them object names (btn_primary, card,
// nav_btn, ...) that the generated sheet styles.
//
// Installing a theme on the running application lives in ui/theme/theme.h;
// everything here is plain text and colour arithmetic.

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace themes {

// Variable name → value ("#rrggbb", an rgba(), a gradient or a font list).
using ThemeVars = QHash<QString, QString>;
// Colour found in a widget's own sheet (upper case "#RRGGBB") → colour written instead.
using ColorMap = QHash<QString, QString>;

struct Theme {
    QString id;
    QString name_ar;
    QString name_en;
    QString preview;
    ThemeVars palette;  // the seventeen base variables and any extras
    ColorMap remap;     // empty for every theme but "paper"
};

// The seventeen base variables, in palette order.
extern const QStringList BASE_VARS;
// Every theme, in the order of the picker.
const std::vector<Theme>& THEMES();
// Null for an unknown id.
const Theme* find_theme(const QString& id);
// The theme for `id`, "dark" when unknown.
const Theme& theme_or_dark(const QString& id);

// ---- colour arithmetic ("#rrggbb") -----------------------------------------

// WCAG relative luminance; -1 when the colour cannot be read.
double luminance(const QString& color);
// (lighter + 0.05) / (darker + 0.05); 0 when either colour cannot be read.
double contrast(const QString& a, const QString& b);
// Each channel × factor, truncated and clamped, as lower case "#rrggbb". A
// colour that cannot be read comes back unchanged.
QString shade(const QString& color, double factor);
// The first of the shades 0.85, 0.8, 0.75, 0.7, 0.65 whose better contrast
// against white or #0F172A reaches 4.5; the 0.85 shade when none does.
QString hover_shade(const QString& accent);
// Whichever of `light` and `dark` contrasts more with `background`; ties and
// failures give `light`.
QString readable_on(const QString& background, const QString& light = QStringLiteral("#FFFFFF"),
                    const QString& dark = QStringLiteral("#0F172A"));

// ---- style sheets -------------------------------------------------------------

// The palette of `id` (unknown: "dark") with the derived variables filled in
// where the theme does not define them.
ThemeVars theme_vars(const QString& id);
// The whole application style sheet; an unknown id builds "dark".
QString build_qss(const QString& theme_id);
inline QString get_theme_qss(const QString& theme_id) { return build_qss(theme_id); }

// Rewrites every "#" + exactly six hex digits (at a word boundary) found in
// `mapping` (looked up ignoring case); anything else is left as it is.
QString remap_css(const QString& css, const ColorMap& mapping);

// ---- cards for screens that build their own -----------------------------------

// The palette (with derived variables) of the theme in the `theme` setting,
// or of "light" when the setting is empty, unknown or unreadable.
ThemeVars current_theme_vars();
QString card_style(int radius = 12);
// Dark themes get surface2 with a 1 px border; light ones the tint with 0.5 px.
QString tinted_card_style(const QString& tint_hex, const QString& border_hex,
                          int border_radius = 10);
QString primary_text_color();
QString muted_text_color();

// ---- fonts ---------------------------------------------------------------------

// Adds every "*.ttf" under RESOURCE_DIR/assets/fonts (sorted) to the
// application's font database, once per process. Needs a QGuiApplication; a
// missing folder or file is no error. Returns the families added this call.
QStringList register_fonts();
// The folder register_fonts reads.
QString fonts_dir();

}  // namespace themes
