#pragma once

// The shop's payment methods: the four built-ins, which carry behaviour
// ("cash" opens the drawer and counts as cash, "credit" charges the
// customer's account, "points" pays with loyalty points, "card"), and the
// shop's own methods, which only name how the money came (a bank transfer, a
// mobile wallet). A method's code is what a sale's payment line stores, so it
// never changes once made.
//
//   const QString uuid = payments::add_method(u"Bank transfer"_s, u"تحويل مصرفي"_s);
//   payments::update_method(uuid, {.is_active = false});       // hidden on the till
//   for (const PaymentMethod& m : payments::list_methods()) ... m.label(language)
//
// Adding, changing and deleting need a manager (the settings screen manages
// the list); reading needs nobody. Pictures are copied into the images
// folder's "payment_methods" folder under the method's uuid; a picture source
// must be an existing regular file whose content is a picture, with the
// extension png, jpg, jpeg, bmp, gif or webp (or none, kept as ".png").

#include "core/db/db.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

namespace payments {

// The codes that carry behaviour, in their seeded order.
inline constexpr std::array<QStringView, 4> BUILTIN_CODES{u"cash", u"card", u"credit", u"points"};
// The folder under the images folder that holds the methods' pictures.
inline constexpr char IMAGES_SUBDIR[] = "payment_methods";
// Picture extensions accepted (lower case, without the dot).
inline constexpr std::array<QStringView, 6> IMAGE_EXTENSIONS{u"png", u"jpg", u"jpeg",
                                                             u"bmp", u"gif", u"webp"};

bool is_builtin_code(const QString& code);

struct PaymentMethod {
    QString uuid;
    QString code;
    QString name;     // English or Latin name
    QString name_ar;  // Arabic name
    QString image_path;
    bool is_builtin = false;
    bool is_active = true;
    int sort_order = 0;

    // For a language code beginning "ar": the Arabic name, else the name, else
    // the code; for any other language: the name, else the Arabic name, else
    // the code.
    QString label(const QString& language) const;

    static PaymentMethod from_row(const db::Row& row);
};

// Ordered by sort order, then code.
QList<PaymentMethod> list_methods(bool active_only = true);
// Active or not; nothing for an unknown code.
std::optional<PaymentMethod> get_method(const QString& code);
// "cash" when it is among the active methods, else the first active method's
// code, else "cash".
QString default_code();

// A new active shop method (manager); returns its uuid. Both names are
// trimmed; with both empty: "اسم طريقة الدفع مطلوب / A payment method needs a
// name". The code is made from the name (else the Arabic name) by _make_code;
// the sort order follows the last one. A picture source that is not
// acceptable (see above) is refused before anything is written.
QString add_method(const QString& name, const QString& name_ar = QString(),
                   const QString& image_source = QString());

// What update_method changes: only what is given.
struct MethodChanges {
    std::optional<QString> name{};     // trimmed
    std::optional<QString> name_ar{};  // trimmed
    // A new picture; an empty text clears the picture.
    std::optional<QString> image_source{};
    std::optional<bool> is_active{};
    std::optional<int> sort_order{};

    bool empty() const { return !name && !name_ar && !image_source && !is_active && !sort_order; }
};

// Changes what is given and `updated_at` (manager); with nothing given,
// nothing happens. The code never changes. Refused: an unknown uuid ("طريقة
// الدفع غير موجودة / …"), names that would both be empty, a picture source
// that is not acceptable.
void update_method(const QString& uuid, const MethodChanges& changes);

// Removes a shop method and its picture (manager). An unknown uuid does
// nothing; a built-in is refused with "لا يمكن حذف طريقة دفع أساسية — يمكن
// إخفاؤها / A built-in payment method cannot be deleted, only hidden".
void delete_method(const QString& uuid);

// The method's picture as this till sees it: the stored path when the file is
// there, else the file of that name in the pictures folder (a till that
// reaches the shared data folder under another path), else empty.
QString resolve_image_path(const QString& stored_path);

// ---- module internals, open to the tests -----------------------------------

// A code from a name: lower case; every run of characters other than a-z, 0-9
// and "_" becomes one "_"; "_" stripped from both ends; "method" when nothing
// is left; "_custom" appended to a built-in code; then "_2", "_3", ... while
// the code is in `taken`.
QString _make_code(const QString& name, const QStringList& taken);

// Refuses (AppError) a non-empty picture source that is not an existing
// regular file holding a picture with an accepted extension.
void _check_image_source(const QString& source);

// Copies the picture into the pictures folder as "<uuid>.<extension>" (".png"
// without one), keeping its file times, and returns the new path. An empty or
// unacceptable source gives an empty path; when the copy fails, the
// destination's path if that file exists, else an empty path.
QString _store_image(const QString& uuid, const QString& source);

}  // namespace payments
