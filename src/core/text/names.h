#pragma once

// Names people type (products, categories, customers) and the invisible
// characters that can hide in them.
//
// Two things go wrong with such characters. A name made only of them (a
// zero-width joiner, a direction mark, a no-break space) looks empty on every
// screen and receipt yet passes an "is it empty" check. And the embedding,
// override and isolate controls (U+202A..U+202E, U+2066..U+2069) change the
// display order of whatever follows them on the same line: a product called
// "Tea" + U+202E turns "Tea 3 x 12.5 = 37.5" into "Tea 5.73 = 5.21 x 3".
//
//   const QString name = text::clean_name(typed);   // "" when nothing visible
//   if (name.isEmpty()) throw AppError(...);
//   line = text::isolate(name) + "  " + figures;    // figures keep their order
//
// The character tests are inline so that code built without the rest of the
// core (the vendor's signing tool) can use them.

#include <QChar>
#include <QString>

namespace text {

// The explicit direction controls: embeddings and overrides (LRE, RLE, PDF,
// LRO, RLO) and isolates (LRI, RLI, FSI, PDI).
inline bool is_bidi_control(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// A character that draws nothing by itself: white space of any kind, control
// and format characters (zero-width space and joiners, direction marks and
// controls, the byte-order mark, the soft hyphen) and the other characters
// that fonts leave blank (variation selectors, fillers).
inline bool is_invisible(char32_t c) {
    if (c == 0x034F || c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0 ||
        (c >= 0x180B && c <= 0x180F) || (c >= 0xFE00 && c <= 0xFE0F) ||
        (c >= 0xE0100 && c <= 0xE01EF))
        return true;
    switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Space:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            return false;
    }
}

// The text without its direction controls (is_bidi_control).
QString without_bidi_controls(const QString& text);

// True when the text holds at least one character that is not invisible.
bool has_visible(const QString& text);

// A name as it is stored: direction controls removed, white space trimmed;
// empty when nothing visible is left, so the caller's "name required" check
// refuses it.
QString clean_name(const QString& name);

// The name between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE, its own
// direction controls removed first (a stray PDI inside would close the
// isolate early): in a line composed of the name and other text, the name
// takes its own direction and cannot reorder its neighbours. Empty stays empty.
QString isolate(const QString& name);

}  // namespace text
