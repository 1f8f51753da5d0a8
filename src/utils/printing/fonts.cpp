#include "utils/printing/fonts.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>

#include <algorithm>
#include <mutex>

namespace fonts {

namespace {

const char* const WIN_FONTS = "C:\\Windows\\Fonts\\";
const char* const DEJAVU = "/usr/share/fonts/truetype/dejavu/";
const char* const NOTO = "/usr/share/fonts/truetype/noto/";
const char* const LIBERATION = "/usr/share/fonts/truetype/liberation/";

// Receipts are drawn on the GUI thread and on the print worker: the caches
// below are filled under this lock.
std::recursive_mutex g_fonts_mutex;

QString path(const char* folder, const char* file) {
    return QString::fromLatin1(folder) + QString::fromLatin1(file);
}

// Family names of one font file, registered with Qt once; empty when the
// file is missing or Qt cannot read it.
QStringList families_of(const QString& file) {
    std::lock_guard lock(g_fonts_mutex);
    static QHash<QString, QStringList> known;
    const auto it = known.constFind(file);
    if (it != known.constEnd()) return *it;
    QStringList names;
    if (QFile::exists(file)) {
        const int id = QFontDatabase::addApplicationFont(file);
        if (id >= 0) names = QFontDatabase::applicationFontFamilies(id);
    }
    known.insert(file, names);
    return names;
}

}  // namespace

QStringList candidate_files(bool bold) {
    const QStringList bold_files = {
        path(WIN_FONTS, "arialbd.ttf"),         path(WIN_FONTS, "tahomabd.ttf"),
        path(DEJAVU, "DejaVuSans-Bold.ttf"),    path(NOTO, "NotoSansArabic-Bold.ttf"),
        path(NOTO, "NotoNaskhArabic-Bold.ttf"), path(LIBERATION, "LiberationSans-Bold.ttf"),
    };
    const QStringList regular_files = {
        path(WIN_FONTS, "arial.ttf"),
        path(WIN_FONTS, "tahoma.ttf"),
        path(DEJAVU, "DejaVuSans.ttf"),
        path(NOTO, "NotoSansArabic-Regular.ttf"),
        path(NOTO, "NotoNaskhArabic-Regular.ttf"),
        path(LIBERATION, "LiberationSans-Regular.ttf"),
    };
    // The other weight comes after: any face that carries Arabic beats Qt's
    // default font, which may not.
    return bold ? bold_files + regular_files : regular_files + bold_files;
}

bool text_drawing_available() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QStringList loaded_families(bool bold) {
    if (!text_drawing_available()) return {};
    std::lock_guard lock(g_fonts_mutex);
    static QHash<bool, QStringList> cache;
    const auto it = cache.constFind(bold);
    if (it != cache.constEnd()) return *it;
    QStringList families;
    for (const QString& file : candidate_files(bold)) {
        for (const QString& family : families_of(file)) {
            if (!families.contains(family)) families << family;
        }
    }
    cache.insert(bold, families);
    return families;
}

QFont print_font(int pixel_size, bool bold) {
    QFont font;
    const QStringList families = loaded_families(bold);
    if (!families.isEmpty()) font.setFamilies(families);
    font.setPixelSize(std::max(1, pixel_size));
    font.setBold(bold);
    // Whole-dot advances: a word lands on the same dots wherever its line
    // starts, and stems snap to the grid, which a one-bit picture needs.
    font.setHintingPreference(QFont::PreferFullHinting);
    // Grey edges only: colour fringes mean nothing on a one-bit printer.
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    return font;
}

}  // namespace fonts
