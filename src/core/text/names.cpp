#include "core/text/names.h"

#include <QList>
#include <QStringView>

namespace text {

namespace {

constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopDirectionalIsolate = 0x2069;

}  // namespace

QString without_bidi_controls(const QString& text) {
    // Every direction control is in the Basic Multilingual Plane, so a
    // surrogate (half of a character beyond it) is never one.
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text)
        if (!is_bidi_control(ch.unicode())) out.append(ch);
    return out;
}

bool has_visible(const QString& text) {
    for (const char32_t c : QStringView(text).toUcs4())
        if (!is_invisible(c)) return true;
    return false;
}

QString clean_name(const QString& name) {
    const QString cleaned = without_bidi_controls(name).trimmed();
    return has_visible(cleaned) ? cleaned : QString();
}

QString isolate(const QString& name) {
    if (name.isEmpty()) return name;
    return QChar(kFirstStrongIsolate) + without_bidi_controls(name) + QChar(kPopDirectionalIsolate);
}

}  // namespace text
