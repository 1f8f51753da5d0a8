/*
 * Reads and writes the payment_methods table and keeps each method's picture file in step with its
 * row. Every write first checks the manager role and the picture source, then copies the picture
 * into the pictures folder before the transaction opens. If an add fails, the new copy is removed;
 * after an update or delete commits, the picture the row no longer uses is removed. Codes are made
 * by _make_code inside the write transaction, checked against every stored code.
 * resolve_image_path maps a stored path to a file this till can open.
 */
#include "modules/payments/payment_methods.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/session/session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace payments {
namespace {

const QString kManager = QStringLiteral("manager");

QString msg_name_required() {
    return QStringLiteral("اسم طريقة الدفع مطلوب / A payment method needs a name");
}

QString msg_unknown_method() {
    return QStringLiteral("طريقة الدفع غير موجودة / The payment method does not exist");
}

// _store_image and resolve_image_path build paths under this folder, and remove_own_picture
// deletes only inside it.
QString images_folder() {
    return QDir(config::paths().images_dir).filePath(QString::fromLatin1(IMAGES_SUBDIR));
}

// The match is exact and case-sensitive, so the suffix must already be lower case, as
// stored_extension passes it.
bool accepted_extension(const QString& suffix) {
    return std::any_of(IMAGE_EXTENSIONS.begin(), IMAGE_EXTENSIONS.end(),
                       [&](QStringView ext) { return suffix == ext; });
}

// The extension the stored copy gets, or empty when the source is not an
// acceptable picture.
QString stored_extension(const QString& source) {
    // An empty source, a missing path or a directory gives empty, which _check_image_source turns
    // into a refusal and _store_image into an empty path.
    const QFileInfo info(source);
    if (source.isEmpty() || !info.exists() || !info.isFile()) return {};
    const QString suffix = info.suffix().toLower();
    // A file with no suffix passes this test and is judged by its content alone, then stored as
    // png: "logo" holding an image gives "png", while "logo.PDF" gives empty because "pdf" is not
    // listed.
    if (!suffix.isEmpty() && !accepted_extension(suffix)) return {};
    // A file renamed to look like a picture is not one.
    if (!QImageReader(source).canRead()) return {};
    return suffix.isEmpty() ? QStringLiteral("png") : suffix;
}

// A picture copied into our folder earlier that is no longer used.
void remove_own_picture(const QString& path) {
    if (path.isEmpty()) return;
    // The trailing slash keeps a sibling folder whose name begins the same, such as
    // "payment_methods_old", from matching. A path the user picked elsewhere, or an empty one, is
    // never deleted.
    const QString folder = QDir::cleanPath(images_folder()) + QLatin1Char('/');
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (clean.startsWith(folder)) QFile::remove(clean);
}

// Every code counts, hidden and built-in ones included, so a new code never repeats any stored
// code.
QStringList all_codes(db::Conn& c) {
    QStringList codes;
    for (const db::Row& r : c.query(QStringLiteral("SELECT code FROM payment_methods")))
        codes << r.text(0);
    return codes;
}

// Stores the picture for a write that names one; a copy that fails is refused
// rather than leaving the method silently without the picture it was given.
QString store_given_picture(const QString& uuid, const QString& source) {
    // An empty source means the write names no picture; in update_method that clears the column.
    if (source.isEmpty()) return {};
    const QString path = _store_image(uuid, source);
    if (path.isEmpty())
        throw AppError(QStringLiteral("تعذّر حفظ الصورة / The picture could not be saved"));
    return path;
}

}  // namespace

// Exact, case-sensitive match; _make_code lowers its text before calling this.
bool is_builtin_code(const QString& code) {
    return std::any_of(BUILTIN_CODES.begin(), BUILTIN_CODES.end(),
                       [&](QStringView c) { return code == c; });
}

QString PaymentMethod::label(const QString& language) const {
    // startsWith also matches regional codes such as "ar_SA".
    const QString first = language.startsWith(QLatin1String("ar")) ? name_ar : name;
    const QString second = language.startsWith(QLatin1String("ar")) ? name : name_ar;
    if (!first.isEmpty()) return first;
    if (!second.isEmpty()) return second;
    return code;
}

PaymentMethod PaymentMethod::from_row(const db::Row& row) {
    PaymentMethod m;
    m.uuid = row.text(QStringLiteral("uuid"));
    m.code = row.text(QStringLiteral("code"));
    m.name = row.text(QStringLiteral("name"));
    m.name_ar = row.text(QStringLiteral("name_ar"));
    m.image_path = row.text(QStringLiteral("image_path"));
    // The second arguments are the values used when the column gives none: not built-in, active,
    // sort order 0.
    m.is_builtin = row.flag(QStringLiteral("is_builtin"), false);
    m.is_active = row.flag(QStringLiteral("is_active"), true);
    m.sort_order = static_cast<int>(row.integer(QStringLiteral("sort_order"), 0));
    return m;
}

QList<PaymentMethod> list_methods(bool active_only) {
    db::Conn c = db::get_connection();
    QList<PaymentMethod> out;
    // active_only is bound as 0 or 1 so one statement serves both cases: with 0 the first test is
    // true and every row passes. Code breaks ties between equal sort orders.
    for (const db::Row& r : c.query(QStringLiteral("SELECT * FROM payment_methods"
                                                   " WHERE (? = 0 OR is_active = 1)"
                                                   " ORDER BY sort_order, code"),
                                    {active_only ? 1 : 0}))
        out.append(PaymentMethod::from_row(r));
    return out;
}

std::optional<PaymentMethod> get_method(const QString& code) {
    db::Conn c = db::get_connection();
    const auto row =
        c.query_one(QStringLiteral("SELECT * FROM payment_methods WHERE code = ?"), {code});
    if (!row) return std::nullopt;
    return PaymentMethod::from_row(*row);
}

QString default_code() {
    // Example: with cash hidden and card (order 2) and a transfer method (order 5) active, this
    // gives "card"; with nothing active, "cash".
    const QString cash = BUILTIN_CODES[0].toString();
    const QList<PaymentMethod> active = list_methods(true);
    for (const PaymentMethod& m : active)
        if (m.code == cash) return cash;
    return active.isEmpty() ? cash : active.first().code;
}

QString add_method(const QString& name, const QString& name_ar, const QString& image_source) {
    session().require_role(kManager);
    const QString n = name.trimmed();
    const QString n_ar = name_ar.trimmed();
    if (n.isEmpty() && n_ar.isEmpty()) throw AppError(msg_name_required());
    // The picture is judged before anything is copied or written.
    _check_image_source(image_source);

    // The uuid is made before the row so the picture file can already be named after it.
    const QString uuid = db::new_uuid();
    const QString picture = store_given_picture(uuid, image_source);
    try {
        db::transaction([&](db::Conn& c) {
            // Under the write lock, so two tills adding the same name get two codes.
            const QString code = _make_code(n.isEmpty() ? n_ar : n, all_codes(c));
            // One more than the highest sort order; 1 for an empty table.
            const qint64 next_order =
                c.scalar(QStringLiteral("SELECT coalesce(max(sort_order), 0) + 1"
                                        " FROM payment_methods"))
                    .toLongLong();
            const QString now = db::now_iso();
            // Each empty name takes the other, so with only an Arabic name given, that name fills
            // both columns.
            c.exec(QStringLiteral("INSERT INTO payment_methods (uuid, code, name, name_ar,"
                                  " image_path, is_builtin, is_active, sort_order, created_at,"
                                  " updated_at) VALUES (?, ?, ?, ?, ?, 0, 1, ?, ?, ?)"),
                   {uuid, code, n.isEmpty() ? n_ar : n, n_ar.isEmpty() ? n : n_ar, picture,
                    next_order, now, now});
        });
    } catch (...) {
        // A failed insert leaves no picture behind; the error is then thrown on.
        remove_own_picture(picture);
        throw;
    }
    return uuid;
}

void update_method(const QString& uuid, const MethodChanges& changes) {
    // This return comes before the role check, so an empty change asks for no role.
    if (changes.empty()) return;
    session().require_role(kManager);
    if (changes.image_source) _check_image_source(*changes.image_source);

    std::optional<PaymentMethod> before;
    {
        // Read on its own connection before the transaction; its image_path is the picture removed
        // after the update.
        db::Conn c = db::get_connection();
        const auto row =
            c.query_one(QStringLiteral("SELECT * FROM payment_methods WHERE uuid = ?"), {uuid});
        if (row) before = PaymentMethod::from_row(*row);
    }
    if (!before) throw AppError(msg_unknown_method());
    const QString name = changes.name ? changes.name->trimmed() : before->name;
    const QString name_ar = changes.name_ar ? changes.name_ar->trimmed() : before->name_ar;
    // Names are tested only when one is given: a blank new name passes while the other stored name
    // is non-empty.
    if ((changes.name || changes.name_ar) && name.isEmpty() && name_ar.isEmpty())
        throw AppError(msg_name_required());

    std::optional<QString> picture;
    // The copy is named after the uuid, so a new picture with the same extension replaces the file
    // directly.
    if (changes.image_source) picture = store_given_picture(uuid, *changes.image_source);

    db::transaction([&](db::Conn& c) {
        const QVariant keep;  // NULL: the column keeps its value
        // The 0/1 flags in ?1, ?3 and ?5 say whether a field was given, since a name or picture
        // may legitimately become empty. is_active and sort_order use coalesce: NULL keeps the
        // column, and ?7 is 0 or 1 when given.
        const qint64 changed = c.exec(
            QStringLiteral("UPDATE payment_methods SET"
                           " name = CASE WHEN ?1 THEN ?2 ELSE name END,"
                           " name_ar = CASE WHEN ?3 THEN ?4 ELSE name_ar END,"
                           " image_path = CASE WHEN ?5 THEN ?6 ELSE image_path END,"
                           " is_active = coalesce(?7, is_active),"
                           " sort_order = coalesce(?8, sort_order),"
                           " updated_at = ?9 WHERE uuid = ?10"),
            {changes.name ? 1 : 0, name, changes.name_ar ? 1 : 0, name_ar, picture ? 1 : 0,
             picture.value_or(QString()),
             changes.is_active ? QVariant(*changes.is_active ? 1 : 0) : keep,
             changes.sort_order ? QVariant(*changes.sort_order) : keep, db::now_iso(), uuid});
        // The row may have gone between the read above and this update.
        if (changed != 1) throw AppError(msg_unknown_method());
    });
    // The previous picture goes once the row no longer points at it.
    if (picture && before->image_path != *picture) remove_own_picture(before->image_path);
}

void delete_method(const QString& uuid) {
    session().require_role(kManager);
    const QString picture = db::transaction([&](db::Conn& c) -> QString {
        const auto row = c.query_one(
            QStringLiteral("SELECT is_builtin, image_path FROM payment_methods WHERE uuid = ?"),
            {uuid});
        // An unknown uuid gives an empty path, which remove_own_picture ignores.
        if (!row) return {};
        if (row->flag(QStringLiteral("is_builtin")))
            throw AppError(
                QStringLiteral("لا يمكن حذف طريقة دفع أساسية — يمكن إخفاؤها / A built-in payment"
                               " method cannot be deleted, only hidden"));
        // is_builtin = 0 repeats the refusal above in the statement itself.
        c.exec(QStringLiteral("DELETE FROM payment_methods WHERE uuid = ? AND is_builtin = 0"),
               {uuid});
        return row->text(QStringLiteral("image_path"));
    });
    // Removed only after the commit, so a rolled-back delete keeps its picture.
    remove_own_picture(picture);
}

QString resolve_image_path(const QString& stored_path) {
    if (stored_path.isEmpty()) return {};
    if (QFileInfo(stored_path).isFile()) return stored_path;
    // Only the file name is taken from the stored text, so it cannot lead
    // outside the pictures folder.
    const QString name = QFileInfo(QString(stored_path).replace(u'\\', u'/')).fileName();
    // A path ending in a slash has no file name, and ".." would lead out of the folder. Example: a
    // stored Windows path ending "\ab12.png" becomes "ab12.png" in this till's pictures folder.
    if (name.isEmpty() || name == QLatin1String("..")) return {};
    const QString local = QDir(images_folder()).filePath(name);
    return QFileInfo(local).isFile() ? local : QString();
}

QString _make_code(const QString& name, const QStringList& taken) {
    // Only ASCII letters and digits survive, so a name in Arabic alone gives "method", then
    // "method_2" and so on. Example: "Bank  Transfer!" gives "bank_transfer".
    const QString lower = name.trimmed().toLower();
    QString code;
    bool in_run = false;
    for (const QChar ch : lower) {
        const char16_t u = ch.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_';
        if (plain) {
            code += ch;
            in_run = false;
        } else if (!in_run) {
            code += QLatin1Char('_');
            in_run = true;
        }
    }
    while (code.startsWith(QLatin1Char('_'))) code.remove(0, 1);
    while (code.endsWith(QLatin1Char('_'))) code.chop(1);
    if (code.isEmpty()) code = QStringLiteral("method");
    // "Cash" becomes "cash_custom", and "cash_custom_2" when "cash_custom" is taken. The loop
    // below ends because `taken` is finite.
    if (is_builtin_code(code)) code += QStringLiteral("_custom");
    if (!taken.contains(code)) return code;
    for (int n = 2;; ++n) {
        const QString candidate = code + QLatin1Char('_') + QString::number(n);
        if (!taken.contains(candidate)) return candidate;
    }
}

void _check_image_source(const QString& source) {
    if (source.isEmpty()) return;
    if (stored_extension(source).isEmpty())
        throw AppError(
            QStringLiteral("الصورة غير صالحة: اختر ملف صورة (png أو jpg أو bmp أو gif أو webp)"
                           " / Not a usable picture: choose a png, jpg, bmp, gif or webp file"));
}

QString _store_image(const QString& uuid, const QString& source) {
    const QString ext = stored_extension(source);
    // An empty uuid would name the file ".png", so it gives no path.
    if (ext.isEmpty() || uuid.isEmpty()) return {};
    const QString folder = images_folder();
    if (!QDir().mkpath(folder)) return {};
    const QString target = QDir(folder).filePath(uuid + QLatin1Char('.') + ext);
    // Saving a method's own stored picture again would otherwise remove the target below and lose
    // the only copy. A missing target has an empty canonical path and never matches an existing
    // source.
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return target;

    // Copied beside the target first, so a failed copy leaves the old picture.
    const QString partial = target + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a part file left by an earlier failed attempt must go
    // first.
    QFile::remove(partial);
    if (!QFile::copy(source, partial)) {
        QFile::remove(partial);
        // On failure an older picture under the same name is still there and is returned.
        return QFileInfo::exists(target) ? target : QString();
    }
    {
        const QFileInfo from(source);
        QFile copy(partial);
        if (copy.open(QIODevice::ReadWrite)) {
            copy.setFileTime(from.lastModified(), QFileDevice::FileModificationTime);
            copy.setFileTime(from.lastRead(), QFileDevice::FileAccessTime);
        }
    }
    // QFile::rename does not overwrite either, so the old picture is removed first. A new
    // extension leaves the old file, which update_method then removes.
    QFile::remove(target);
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        return QFileInfo::exists(target) ? target : QString();
    }
    return target;
}

}  // namespace payments
