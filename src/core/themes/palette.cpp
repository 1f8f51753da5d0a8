/*
 * Defines the built-in colour themes and the colour arithmetic used by the style sheets.
 * build_themes turns each theme's space-separated colour list into a palette keyed by BASE_VARS,
 * and gives the paper theme extra keys and a colour remap. THEMES holds the result for the whole
 * run. theme_vars copies a palette and adds derived entries, such as a hover shade and readable
 * text colours, computed with the luminance and contrast helpers. remap_css rewrites six-digit
 * colours in a style sheet through a theme's remap.
 */
#include "core/themes/themes.h"

#include <QColor>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

namespace themes {

// Its order is the order of colours in every palette string, so inserting or moving a name shifts
// every colour after it.
const QStringList BASE_VARS = {
    QStringLiteral("bg"),          QStringLiteral("surface"),    QStringLiteral("surface2"),
    QStringLiteral("border"),      QStringLiteral("border2"),    QStringLiteral("text"),
    QStringLiteral("text_muted"),  QStringLiteral("text_inv"),   QStringLiteral("accent"),
    QStringLiteral("accent_dark"), QStringLiteral("success"),    QStringLiteral("danger"),
    QStringLiteral("warning"),     QStringLiteral("sidebar_bg"), QStringLiteral("sidebar_text"),
    QStringLiteral("sidebar_act"), QStringLiteral("header_bg"),
};

namespace {

// The seventeen base colours, blank-separated in BASE_VARS order.
ThemeVars palette_of(const char* colours) {
    // Runs of blanks separate entries. The assert fires only in debug builds; in release the loop
    // stops at the shorter list, leaving trailing names absent from the palette.
    const QStringList values = QString::fromLatin1(colours).split(u' ', Qt::SkipEmptyParts);
    Q_ASSERT(values.size() == BASE_VARS.size());
    ThemeVars vars;
    for (qsizetype i = 0; i < BASE_VARS.size() && i < values.size(); ++i)
        vars.insert(BASE_VARS[i], values[i]);
    return vars;
}

// name_ar is a UTF-16 literal and the other texts are Latin-1; the remap starts empty.
Theme make(const char* id, const char16_t* name_ar, const char* name_en, const char* preview,
           const char* colours) {
    return Theme{QString::fromLatin1(id),      QString::fromUtf16(name_ar),
                 QString::fromLatin1(name_en), QString::fromLatin1(preview),
                 palette_of(colours),          {}};
}

std::vector<Theme> build_themes() {
    std::vector<Theme> t;
    t.push_back(make("light", u"☀️  فاتح نهاري", "Light Day", "#F8FAFC",
                     "#F1F5F9 #FFFFFF #F8FAFC #E2E8F0 #CBD5E1 #1E293B #64748B #FFFFFF #3B6FE8 "
                     "#2954C8 #059669 #DC2626 #D97706 #1E293B #94A3B8 #3B6FE8 #1E293B"));
    t.push_back(make("dark", u"🌑  داكن (الافتراضي)", "Dark", "#0F1117",
                     "#0F1117 #1A1D27 #141720 #2D3148 #3D4168 #E2E8F0 #64748B #FFFFFF #4F7EFF "
                     "#3B6FE8 #10B981 #EF4444 #F59E0B #0A0D14 #94A3B8 #4F7EFF #141720"));
    t.push_back(make("navy", u"🌊  أزرق احترافي", "Navy Professional", "#0D1B2A",
                     "#0D1B2A #1B2B3B #0F2030 #1E3A5F #2E4A6F #E8F4FD #7FA8C8 #FFFFFF #0EA5E9 "
                     "#0284C7 #10B981 #F87171 #FBBF24 #071525 #7FA8C8 #0EA5E9 #071525"));
    t.push_back(make("emerald", u"🌿  أخضر زمردي", "Emerald Green", "#0A1A0F",
                     "#0A1A0F #122A1A #0D2015 #1A4228 #245C38 #ECFDF5 #6EE7B7 #FFFFFF #10B981 "
                     "#059669 #34D399 #F87171 #FCD34D #061210 #6EE7B7 #10B981 #061210"));
    t.push_back(make("warm", u"🌅  دافئ (بيج)", "Warm Beige", "#FDF6EC",
                     "#FDF6EC #FFFFFF #FEF9F0 #E8D5B7 #D4B896 #3D2B1F #8B6650 #FFFFFF #C2610A "
                     "#A0510A #2D6A4F #C0392B #E67E22 #3D2B1F #D4B896 #C2610A #3D2B1F"));
    t.push_back(make("ocean", u"🌊  أوشن (أزرق فاتح)", "Ocean Blue", "#EFF6FF",
                     "#EFF6FF #FFFFFF #DBEAFE #BFDBFE #93C5FD #1E3A5F #3B82F6 #FFFFFF #2563EB "
                     "#1D4ED8 #059669 #DC2626 #D97706 #1E3A5F #93C5FD #60A5FA #DBEAFE"));
    t.push_back(make("mint", u"🌿  نعناعي (أخضر فاتح)", "Fresh Mint", "#F0FDF4",
                     "#F0FDF4 #FFFFFF #DCFCE7 #BBF7D0 #86EFAC #14532D #16A34A #FFFFFF #16A34A "
                     "#15803D #059669 #DC2626 #CA8A04 #14532D #86EFAC #4ADE80 #DCFCE7"));
    t.push_back(make("rose", u"🌸  وردي كلاسيكي", "Classic Rose", "#FFF1F2",
                     "#FFF1F2 #FFFFFF #FFE4E6 #FECDD3 #FDA4AF #4C0519 #BE123C #FFFFFF #E11D48 "
                     "#BE123C #059669 #BE123C #D97706 #4C0519 #FDA4AF #FB7185 #FFE4E6"));
    t.push_back(make("sand", u"🏜️  رملي راقٍ", "Elegant Sand", "#FAFAF9",
                     "#FAFAF9 #FFFFFF #F5F5F4 #E7E5E4 #D6D3D1 #1C1917 #78716C #FFFFFF #A16207 "
                     "#854D0E #15803D #B91C1C #A16207 #1C1917 #D6D3D1 #FCD34D #F5F5F4"));
    t.push_back(make("purple_light", u"💜  بنفسجي فاتح", "Soft Purple", "#FAF5FF",
                     "#FAF5FF #FFFFFF #F3E8FF #E9D5FF #D8B4FE #3B0764 #7C3AED #FFFFFF #7C3AED "
                     "#6D28D9 #059669 #DC2626 #D97706 #3B0764 #D8B4FE #C084FC #F3E8FF"));

    Theme paper = make("paper", u"📜  ورقي (كريمي)", "Paper", "#F4EFE6",
                       "#F4EFE6 #FBF8F2 #EFE8DC #E0D6C6 #CDBFA9 #1F2A2B #6B6458 #FFFFFF #0F6B66 "
                       "#0A4F4B #2F7D4F #B4372B #9A6316 #1F2A2B #C9C0AF #7FD3C8 #EFE8DC");
    // Inserted after the base palette, so these keys replace any base entry of the same name.
    // Because they are already present, theme_vars does not overwrite them with its defaults.
    const std::pair<const char*, const char*> extras[] = {
        {"highlight", "#F06A2E"},
        {"font_ui", "\"IBM Plex Sans Arabic\", \"Segoe UI\", \"Tahoma\", sans-serif"},
        {"font_mono", "\"IBM Plex Mono\", \"Consolas\", monospace"},
        {"primary_bg", "#0F6B66"},
        {"charge_bg", "#F06A2E"},
        {"charge_fg", "#1F2A2B"},
        {"nav_active_bg", "rgba(127,211,200,0.14)"},
        {"nav_active_text", "#7FD3C8"},
        {"nav_text", "#C9C0AF"},
        {"nav_active_tint", "rgba(127,211,200,0.14)"},
    };
    for (const auto& [k, v] : extras)
        paper.palette.insert(QString::fromLatin1(k), QString::fromLatin1(v));
    // Space-separated from:to pairs; each source colour is stored uppercased because remap_css
    // uppercases what it finds before the lookup.
    const char* remap =
        "#1E293B:#1F2A2B #334155:#3E3A33 #374151:#3E3A33 #475569:#4F493F #64748B:#6B6458 "
        "#94A3B8:#958C7B #CBD5E1:#CDBFA9 #E2E8F0:#E8E0D2 #EEF2F7:#EFE8DC #F1F5F9:#F4EFE6 "
        "#F8FAFC:#FBF8F2 #2D3148:#CDBFA9 #1A1D27:#1F2A2B #4F7EFF:#0F6B66 #3B6FE8:#0F6B66 "
        "#3B82F6:#0F6B66 #2563EB:#0F6B66 #0EA5E9:#0F6B66 #1D4ED8:#0A4F4B #1E40AF:#0A4F4B "
        "#EFF6FF:#E3EFEC #DBEAFE:#D3E8E4 #BFDBFE:#A9D3CC #C7D2FE:#A9D3CC #059669:#2F7D4F "
        "#DC2626:#B4372B #10B981:#2F7D4F #6EE7B7:#5E9E7A #EF4444:#B4372B #F59E0B:#9A6316 "
        "#A78BFA:#6D4BB8 #F472B6:#B03A73";
    for (const QString& pair : QString::fromLatin1(remap).split(u' ', Qt::SkipEmptyParts)) {
        // Every pair in the string holds one colon, which the kv[0] and kv[1] indexing depends on.
        const QStringList kv = pair.split(u':');
        paper.remap.insert(kv[0].toUpper(), kv[1]);
    }
    t.push_back(std::move(paper));
    return t;
}

struct Rgb {
    int r, g, b;
};

std::optional<Rgb> parse(const QString& color) {
    // Accepts only #RRGGBB after trimming; three-digit, eight-digit and named colours give
    // nullopt.
    static const QRegularExpression hex(QStringLiteral("^#([0-9A-Fa-f]{6})$"));
    const auto m = hex.match(color.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    const uint v = m.captured(1).toUInt(nullptr, 16);
    // For example, #336699 gives r 0x33, g 0x66 and b 0x99.
    return Rgb{int((v >> 16) & 0xff), int((v >> 8) & 0xff), int(v & 0xff)};
}

// Converts an 8-bit sRGB channel to linear light: 0 maps to 0 and 255 to 1, small values scale
// linearly, and the rest follow the 2.4 power curve.
double channel(int byte) {
    const double c = byte / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

const std::vector<Theme>& THEMES() {
    // Built once on first use and never changed afterwards, so pointers from find_theme stay valid
    // for the rest of the run.
    static const std::vector<Theme> themes = build_themes();
    return themes;
}

const Theme* find_theme(const QString& id) {
    // Exact, case-sensitive match on id; an empty id finds nothing.
    for (const Theme& t : THEMES())
        if (t.id == id) return &t;
    return nullptr;
}

const Theme& theme_or_dark(const QString& id) {
    if (const Theme* t = find_theme(id)) return *t;
    // build_themes always adds "dark", so this dereference has a theme to point at.
    return *find_theme(QStringLiteral("dark"));
}

double luminance(const QString& color) {
    const auto rgb = parse(color);
    // A value of -1 marks an unparsable colour; real luminances lie from 0 (black) to 1 (white).
    if (!rgb) return -1.0;
    return 0.2126 * channel(rgb->r) + 0.7152 * channel(rgb->g) + 0.0722 * channel(rgb->b);
}

double contrast(const QString& a, const QString& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // An unparsable colour on either side yields 0, below any real ratio, which is never less than
    // 1.
    if (la < 0 || lb < 0) return 0.0;
    // Symmetric in its arguments: white against black gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString shade(const QString& color, double factor) {
    const auto rgb = parse(color);
    // An unparsable colour comes back unchanged.
    if (!rgb) return color;
    // Truncates toward zero, clamps, and writes lowercase hex: "#FF8000" at 0.85 gives 216, 108,
    // 0, that is "#d86c00".
    auto scale = [factor](int c) { return std::clamp(static_cast<int>(c * factor), 0, 255); };
    return QStringLiteral("#%1%2%3")
        .arg(scale(rgb->r), 2, 16, QLatin1Char('0'))
        .arg(scale(rgb->g), 2, 16, QLatin1Char('0'))
        .arg(scale(rgb->b), 2, 16, QLatin1Char('0'));
}

QString hover_shade(const QString& accent) {
    static const QString white = QStringLiteral("#FFFFFF");
    static const QString ink = QStringLiteral("#0F172A");
    // Darkens in steps from 0.85 to 0.65 and keeps the first shade reaching a ratio of 4.5 against
    // white or against the dark ink; if none does, the 0.85 shade is used anyway.
    for (double factor : {0.85, 0.8, 0.75, 0.7, 0.65}) {
        const QString s = shade(accent, factor);
        if (std::max(contrast(s, white), contrast(s, ink)) >= 4.5) return s;
    }
    return shade(accent, 0.85);
}

QString readable_on(const QString& background, const QString& light, const QString& dark) {
    const double with_light = contrast(background, light);
    const double with_dark = contrast(background, dark);
    // If either colour cannot be parsed, the light text is chosen; a tie also goes to light.
    if (with_light <= 0.0 || with_dark <= 0.0) return light;
    return with_dark > with_light ? dark : light;
}

ThemeVars theme_vars(const QString& id) {
    // Copied from the theme, with dark as the fallback for an unknown id, so the additions below
    // never touch the shared table.
    ThemeVars v = theme_or_dark(id).palette;
    // Adds a key only when the palette lacks it, so a theme's own entries win.
    auto fill = [&v](const char* key, const QString& value) {
        const QString k = QString::fromLatin1(key);
        if (!v.contains(k)) v.insert(k, value);
    };
    const QString accent = v.value(QStringLiteral("accent"));
    fill("accent_hover", hover_shade(accent));
    fill("on_accent", readable_on(accent));
    // Must follow the accent_hover fill, since it reads that entry.
    fill("on_accent_hover", readable_on(v.value(QStringLiteral("accent_hover"))));
    fill("font_ui", QStringLiteral("\"Segoe UI\", \"Tahoma\", sans-serif"));
    fill("font_mono", QStringLiteral("\"Consolas\", \"Courier New\", monospace"));
    fill("nav_hover_bg", QStringLiteral("rgba(255,255,255,0.06)"));
    fill("nav_active_bg",
         QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 rgba(79,126,255,0.15), "
                        "stop:1 rgba(79,126,255,0.05))"));
    // Gradients run left to right, from accent_dark to accent here and from success to accent for
    // charge_bg.
    fill("primary_bg",
         QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2)")
             .arg(v.value(QStringLiteral("accent_dark")), accent));
    fill("charge_bg",
         QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2)")
             .arg(v.value(QStringLiteral("success")), accent));
    fill("charge_fg", QStringLiteral("#FFFFFF"));
    return v;
}

QString remap_css(const QString& css, const ColorMap& mapping) {
    // Skips the scan when there is nothing to map or no '#' at all.
    if (mapping.isEmpty() || !css.contains(u'#')) return css;
    // Six hex digits not followed by another word character: #FFF and an
    // eight-digit colour are left alone.
    static const QRegularExpression hex(QStringLiteral("#([0-9A-Fa-f]{6})\\b"));
    QString out;
    out.reserve(css.size());
    qsizetype last = 0;
    auto it = hex.globalMatch(css);
    while (it.hasNext()) {
        const auto m = it.next();
        const auto found = mapping.constFind(QLatin1Char('#') + m.captured(1).toUpper());
        // Unmapped matches are not copied here; last stays put, so their text goes out with the
        // next copied span.
        if (found == mapping.constEnd()) continue;
        out += QStringView(css).mid(last, m.capturedStart() - last);
        out += found.value();
        last = m.capturedEnd();
    }
    // When nothing was replaced, the input string is returned as is.
    if (last == 0) return css;
    out += QStringView(css).mid(last);
    return out;
}

}  // namespace themes
