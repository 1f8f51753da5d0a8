/*
 * Loads the bundled TrueType fonts from the resource directory into Qt's application font database
 * once per process and returns the family names that loaded.
 */
#include "core/config.h"
#include "core/themes/themes.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>

namespace themes {

QString fonts_dir() { return config::paths().resource_dir + QStringLiteral("assets/fonts"); }

QStringList register_fonts() {
    static bool registered = false;
    QStringList families;
    // Needs a running QGuiApplication. The flag is set before the folder is checked, so only the
    // first qualifying call loads fonts and later calls return an empty list.
    if (registered || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return families;
    registered = true;
    const QDir dir(fonts_dir());
    if (!dir.exists()) return families;
    const QStringList files =
        dir.entryList({QStringLiteral("*.ttf")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& file : files) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
        if (id >= 0) families << QFontDatabase::applicationFontFamilies(id);
    }
    return families;
}

}  // namespace themes
