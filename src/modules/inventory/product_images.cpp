/*
 * Stores and resolves product pictures. A file is accepted only if its extension is on the list
 * and its content reads as a non-empty image. The product must exist. The file is then copied into
 * the images folder through a temporary ".part" file and renamed into place. The product row is
 * updated in a transaction only after the file is there. product_image_file maps a stored path
 * back to a local file, trying the path itself and then the same file name in this machine's
 * images folder.
 */
#include "modules/inventory/product_images.h"

#include "core/config.h"
#include "core/db/db.h"
#include "core/errors.h"
#include "modules/inventory/internal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace inventory {

bool is_product_picture(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    bool allowed = false;
    for (const char* e : PRODUCT_IMAGE_EXTENSIONS) allowed = allowed || ext == QLatin1String(e);
    // The cheap extension test runs first. The image reader is opened only for listed extensions
    // on an existing regular file.
    if (!allowed || !QFileInfo(path).isFile()) return false;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // The content must be a picture; its own format decides, not the name.
    return reader.canRead() && !reader.size().isEmpty();
}

QString store_product_image(const QString& product_uuid, const QString& source) {
    if (!is_product_picture(source))
        throw AppError(
            QStringLiteral("الملف ليس صورة مقبولة / The file is not a picture the program"
                           " takes (png, jpg, jpeg, webp, bmp)"));
    {
        // The connection lives only inside this block, so it is gone before the file work and
        // before db::transaction runs.
        db::Conn c = db::get_connection();
        if (!detail::row_exists(c, "products", product_uuid))
            throw AppError(detail::msg_product_missing());
    }
    const QString folder = config::paths().images_dir;
    if (!QDir().mkpath(folder))
        throw AppError(
            QStringLiteral("تعذر إنشاء مجلد الصور / Could not create the images folder"));
    // The name comes from the uuid and a whitelisted extension only.
    const QString target = QDir(folder).absoluteFilePath(product_uuid + QLatin1Char('.') +
                                                         QFileInfo(source).suffix().toLower());
    // Copying a file onto itself is skipped: the remove of the target below would otherwise delete
    // the source.
    if (QFileInfo(source).absoluteFilePath() != QFileInfo(target).absoluteFilePath()) {
        // Copying to a side file first means a failed copy leaves any earlier picture under the
        // target name in place.
        const QString partial = target + QStringLiteral(".part");
        QFile::remove(partial);
        if (!QFile::copy(source, partial))
            throw AppError(QStringLiteral("تعذر نسخ الصورة / Could not copy the picture"));
        // QFile::rename does not overwrite an existing file, so the old picture is removed just
        // before the rename.
        QFile::remove(target);
        if (!QFile::rename(partial, target)) {
            QFile::remove(partial);
            throw AppError(QStringLiteral("تعذر نسخ الصورة / Could not copy the picture"));
        }
    }
    // The row is written last, so image_path never names a file that failed to land.
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("UPDATE products SET image_path = ?, updated_at = ?,"
                              " sync_status = 'pending' WHERE uuid = ?"),
               {target, db::now_iso(), product_uuid});
    });
    return target;
}

QString product_image_file(const QString& image_path) {
    if (image_path.isEmpty()) return {};
    if (QFileInfo(image_path).isFile()) return image_path;
    // Backslashes become slashes so a path stored on another system still yields its file name,
    // e.g. "D:\shop\images\a.png" gives "a.png".
    const QString name =
        QFileInfo(QString(image_path).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    if (name.isEmpty()) return {};
    const QString local = QDir(config::paths().images_dir).absoluteFilePath(name);
    return QFileInfo(local).isFile() ? local : QString();
}

}  // namespace inventory
