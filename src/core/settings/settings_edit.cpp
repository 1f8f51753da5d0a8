/*
 * Validates settings edits key by key against a fixed rule table and writes an accepted batch in
 * one database transaction. check_value looks a key up in rules(), refuses first by length and
 * then by the rule's Kind, and returns a two-language message built by refusal(), or an empty
 * string when the value is accepted. save_values requires the manager role and checks each pair.
 * When any scale_ key is in the batch, it re-checks the label layout against stored and default
 * values inside the transaction, then upserts every pair and clears the settings cache.
 * store_theme goes through save_values, while switch_language checks the code and hands it to
 * i18n::set_language.
 */
#include "core/settings/settings_edit.h"

#include "core/db/db.h"
#include "core/errors.h"
#include "core/i18n/i18n.h"
#include "core/session/session.h"
#include "core/settings/settings.h"
#include "core/themes/themes.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace settings_edit {
namespace {

// Role name passed to session().require_role by every entry point below; the role is checked
// before any value is examined.
const QString kManager = QStringLiteral("manager");

// Selects which branch of check_value judges a value; Digits and Divisor share one branch and
// differ only by the bounds in their table rows.
enum class Kind {
    Text,
    RequiredText,
    Flag,
    Decimal,
    Pin,
    Language,
    Theme,
    Folder,
    Prefix,
    Digits,
    Divisor,
    ScaleMode
};

// One row of the rule table: name_ar and name_en label refusals, low and high bound only the
// Decimal, Digits and Divisor kinds, and max_length caps the raw value's length for every kind,
// 200 unless a row sets it.
struct Rule {
    Kind kind;
    const char* name_ar;
    const char* name_en;
    double low = 0;
    double high = 0;
    int max_length = 200;
};

// Built once on first call as a function-local static and shared afterwards; a key missing here is
// refused by check_value as unknown, so a new setting needs a row before any screen can save it.
const QHash<QString, Rule>& rules() {
    static const QHash<QString, Rule> table{
        {QStringLiteral("store_name"), {Kind::Text, "اسم المتجر", "store name"}},
        {QStringLiteral("store_address"), {Kind::Text, "العنوان", "address"}},
        {QStringLiteral("store_phone"), {Kind::Text, "الهاتف", "telephone", 0, 0, 40}},
        {QStringLiteral("currency"), {Kind::RequiredText, "العملة", "currency", 0, 0, 10}},
        {QStringLiteral("tax_rate"), {Kind::Decimal, "نسبة الضريبة", "tax rate", 0, 50}},
        {QStringLiteral("points_rate"), {Kind::Decimal, "معدل النقاط", "points rate", 0, 100}},
        {QStringLiteral("allow_negative_stock"),
         {Kind::Flag, "السماح بالمخزون السالب", "negative stock"}},
        {QStringLiteral("auto_print_receipt"),
         {Kind::Flag, "الطباعة التلقائية", "automatic receipt"}},
        {QStringLiteral("receipt_footer"),
         {Kind::Text, "تذييل الإيصال", "receipt footer", 0, 0, 500}},
        {QStringLiteral("printer_name"), {Kind::Text, "طابعة الإيصالات", "receipt printer"}},
        {QStringLiteral("printer_kitchen"), {Kind::Text, "طابعة المطبخ", "kitchen printer"}},
        {QStringLiteral("printer_report"), {Kind::Text, "طابعة التقارير", "report printer"}},
        {QStringLiteral("kitchen_auto_print"),
         {Kind::Flag, "طباعة المطبخ التلقائية", "kitchen auto print"}},
        {QStringLiteral("drawer_open_on_cash"), {Kind::Flag, "فتح الدرج", "open the drawer"}},
        {QStringLiteral("drawer_printer"), {Kind::Text, "طابعة الدرج", "drawer printer"}},
        {QStringLiteral("drawer_pin"), {Kind::Pin, "منفذ الدرج", "drawer pin"}},
        {QStringLiteral("language"), {Kind::Language, "اللغة", "language"}},
        {QStringLiteral("theme"), {Kind::Theme, "المظهر", "theme"}},
        {QStringLiteral("backup_auto_enabled"), {Kind::Flag, "النسخ التلقائي", "automatic backup"}},
        {QStringLiteral("backup_cloud_folder"),
         {Kind::Folder, "المجلد الإضافي", "extra folder", 0, 0, 1000}},
        {QStringLiteral("cap_batches"), {Kind::Flag, "الدفعات", "batches"}},
        {QStringLiteral("cap_serials"), {Kind::Flag, "الأرقام التسلسلية", "serial numbers"}},
        {QStringLiteral("cap_repairs"), {Kind::Flag, "الصيانة", "repairs"}},
        {QStringLiteral("cap_tables"), {Kind::Flag, "الطاولات", "tables"}},
        {QStringLiteral("cap_recipes"), {Kind::Flag, "الوصفات", "recipes"}},
        {QStringLiteral("cap_variant_grid"), {Kind::Flag, "شبكة المتغيرات", "variant grid"}},
        {QStringLiteral("cap_weight"), {Kind::Flag, "البيع بالوزن", "selling by weight"}},
        {QStringLiteral("scale_prefix"), {Kind::Prefix, "بادئة الميزان", "scale prefix"}},
        {QStringLiteral("scale_mode"), {Kind::ScaleMode, "نوع الملصق", "label mode"}},
        {QStringLiteral("scale_item_digits"), {Kind::Digits, "أرقام الصنف", "item digits", 1, 10}},
        {QStringLiteral("scale_value_digits"),
         {Kind::Digits, "أرقام القيمة", "value digits", 1, 10}},
        {QStringLiteral("scale_value_divisor"),
         {Kind::Divisor, "المقسوم عليه", "divisor", 1, 1000000}},
    };
    return table;
}

// Produces "name_ar: why_ar / name_en: why_en", the form every per-key refusal in this file takes.
QString refusal(const Rule& r, const QString& why_ar, const QString& why_en) {
    return QString::fromUtf8(r.name_ar) + QStringLiteral(": ") + why_ar + QStringLiteral(" / ") +
           QString::fromUtf8(r.name_en) + QStringLiteral(": ") + why_en;
}

// Formats a bound with up to ten significant digits, so 50 prints as "50" and 1000000 as "1000000"
// rather than in exponent form.
QString number_text(double v) { return QString::number(v, 'g', 10); }

// The comma-separated prefixes ("," or the Arabic comma), or nothing when an
// entry is not made of digits.
std::optional<QStringList> prefix_entries(const QString& value) {
    // Both patterns are compiled once. The split accepts the ASCII comma and the Arabic comma
    // alike, so "20، 21" and "20,21" give the same list.
    static const QRegularExpression separators(QStringLiteral("[,،]"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,6}$"));
    QStringList out;
    for (const QString& piece : value.split(separators)) {
        const QString entry = piece.trimmed();
        // Each trimmed piece must be one to six digits; an empty value, a doubled comma or a
        // trailing comma leaves an empty piece and makes the whole value fail.
        if (!digits.match(entry).hasMatch()) return std::nullopt;
        out << entry;
    }
    return out;
}

std::optional<int> whole_number(const QString& value) {
    // At most nine digits, so toInt cannot overflow an int (999999999 is below 2^31); signs,
    // decimal points and inner blanks are refused.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(value.trimmed()).hasMatch()) return std::nullopt;
    return value.trimmed().toInt();
}

// prefix + item digits + value digits must make the 12 digits before the
// check digit, for every prefix, or no sticker of that scale would ever read.
QString check_scale_layout(const QHash<QString, QString>& merged) {
    // A key absent from the merged map reads as an empty string and fails parsing just like a
    // malformed value.
    const auto item = whole_number(merged.value(QStringLiteral("scale_item_digits")));
    const auto value = whole_number(merged.value(QStringLiteral("scale_value_digits")));
    const auto prefixes = prefix_entries(merged.value(QStringLiteral("scale_prefix")));
    if (!item || !value || !prefixes) return {};  // reported per field
    // Every prefix is tested against the same two digit counts: with item 5 and value 5, prefix
    // "20" gives 2+5+5 = 12 and passes, while "200" gives 13 and is refused, the message naming
    // the first failing prefix.
    for (const QString& p : *prefixes)
        if (p.size() + *item + *value != 12)
            return QStringLiteral("البادئة وأرقام الصنف والقيمة يجب أن يكون مجموعها 12 رقماً (") +
                   p + QStringLiteral(" + ") + QString::number(*item) + QStringLiteral(" + ") +
                   QString::number(*value) +
                   QStringLiteral(
                       ") / The prefix, item digits and value digits must add up to "
                       "12 digits (") +
                   p + QStringLiteral(" + ") + QString::number(*item) + QStringLiteral(" + ") +
                   QString::number(*value) + QStringLiteral(")");
    return {};
}

}  // namespace

// Pure parsing except for the Language, Theme and Folder kinds, which consult the language list,
// the theme table and the file system.
QString check_value(const QString& key, const QString& value) {
    const auto it = rules().constFind(key);
    if (it == rules().cend())
        return QStringLiteral("إعداد غير معروف: ") + key + QStringLiteral(" / Unknown setting: ") +
               key;
    const Rule& r = *it;
    const QString v = value.trimmed();
    // The cap counts the untrimmed value, so surrounding blanks count toward it, and it runs
    // before the kind test, so an over-long value gets this message whatever its kind.
    if (value.size() > r.max_length)
        return refusal(r,
                       QStringLiteral("النص أطول من ") + QString::number(r.max_length) +
                           QStringLiteral(" حرفاً"),
                       QStringLiteral("longer than ") + QString::number(r.max_length) +
                           QStringLiteral(" characters"));
    switch (r.kind) {
        case Kind::Text:
            return {};
        case Kind::RequiredText:
            // A value of only blanks counts as empty here because v is trimmed.
            if (v.isEmpty()) return refusal(r, QStringLiteral("مطلوب"), QStringLiteral("required"));
            return {};
        case Kind::Flag:
            // Compared untrimmed: only the exact strings "0" and "1" pass, so " 1" is refused.
            if (value != QLatin1String("0") && value != QLatin1String("1"))
                return refusal(r, QStringLiteral("القيمة 0 أو 1"),
                               QStringLiteral("must be 0 or 1"));
            return {};
        case Kind::Decimal: {
            bool ok = false;
            // Parsed from the trimmed text; isfinite rejects infinities and NaN, and the bounds
            // are inclusive, so tax_rate accepts 0 and 50 but not 50.01.
            const double d = v.toDouble(&ok);
            if (!ok || !std::isfinite(d) || d < r.low || d > r.high)
                return refusal(r,
                               QStringLiteral("رقم من ") + number_text(r.low) +
                                   QStringLiteral(" إلى ") + number_text(r.high),
                               QStringLiteral("a number from ") + number_text(r.low) +
                                   QStringLiteral(" to ") + number_text(r.high));
            return {};
        }
        case Kind::Pin:
            // Only the exact texts "2" and "5".
            if (value != QLatin1String("2") && value != QLatin1String("5"))
                return refusal(r, QStringLiteral("2 أو 5"), QStringLiteral("2 or 5"));
            return {};
        case Kind::Language:
            // The untrimmed code goes to the lookup, so a padded code is judged as typed.
            if (!i18n::find_language(value))
                return refusal(r, QStringLiteral("لغة غير متوفرة"),
                               QStringLiteral("not available"));
            return {};
        case Kind::Theme:
            if (!themes::find_theme(value))
                return refusal(r, QStringLiteral("مظهر غير موجود"),
                               QStringLiteral("no such theme"));
            return {};
        case Kind::Folder: {
            // An empty or blank folder is accepted, which lets the extra backup folder be cleared.
            if (v.isEmpty()) return {};
            const QFileInfo fi(v);
            // The path must be absolute and name an existing directory at the moment of the check;
            // a relative path is refused even if it resolves to one.
            if (fi.isRelative() || !fi.isDir())
                return refusal(
                    r, QStringLiteral("المجلد غير موجود (") + v + QStringLiteral(")"),
                    QStringLiteral("the folder does not exist (") + v + QStringLiteral(")"));
            return {};
        }
        case Kind::Prefix:
            // Only the format of each entry is checked here; whether the prefixes fit the digit
            // counts is decided in save_values.
            if (!prefix_entries(value))
                return refusal(r, QStringLiteral("أرقام تفصل بينها فواصل"),
                               QStringLiteral("digits separated by commas"));
            return {};
        case Kind::Digits:
        case Kind::Divisor: {
            // whole_number caps the text at nine digits before the inclusive range test, so
            // scale_value_divisor accepts 1 through 1000000 and refuses 0.
            const auto n = whole_number(value);
            if (!n || *n < r.low || *n > r.high)
                return refusal(r,
                               QStringLiteral("عدد صحيح من ") + number_text(r.low) +
                                   QStringLiteral(" إلى ") + number_text(r.high),
                               QStringLiteral("a whole number from ") + number_text(r.low) +
                                   QStringLiteral(" to ") + number_text(r.high));
            return {};
        }
        case Kind::ScaleMode:
            // Exact, case-sensitive match.
            if (value != QLatin1String("weight") && value != QLatin1String("price"))
                return refusal(r, QStringLiteral("وزن أو سعر"), QStringLiteral("weight or price"));
            return {};
    }
    return {};
}

void save_values(const Values& values) {
    // Runs first, so a caller without the role is refused before any value is examined, even for
    // an empty batch.
    session().require_role(kManager);
    bool touches_scale = false;
    // All pairs are validated before the transaction opens, so the first bad pair ends the save
    // with nothing written; a key given twice is checked each time.
    for (const auto& [key, value] : values) {
        const QString why = check_value(key, value);
        if (!why.isEmpty()) throw AppError(why);
        // Any scale_ key sets this, including scale_mode and scale_value_divisor, which take no
        // part in the layout sum.
        touches_scale = touches_scale || key.startsWith(QLatin1String("scale_"));
    }
    // An empty batch returns after the role check without opening a transaction or clearing the
    // cache.
    if (values.isEmpty()) return;
    // Taken once so every row written by this save carries the same updated_at.
    const QString now = db::now_iso();
    db::transaction([&](db::Conn& c) {
        if (touches_scale) {
            // The layout is checked against what is stored for the keys this
            // save leaves alone, read under the write lock.
            const AppSettings defaults;
            // Layered from weakest to strongest: compiled defaults, then non-blank stored rows,
            // then this save's own values, so the check sees the layout as it would stand after
            // the write.
            QHash<QString, QString> merged{
                {QStringLiteral("scale_prefix"), defaults.scale_prefix},
                {QStringLiteral("scale_item_digits"), defaults.scale_item_digits},
                {QStringLiteral("scale_value_digits"), defaults.scale_value_digits},
            };
            // Blank stored values are skipped, so they fall back to the defaults instead of
            // failing the parse.
            for (const db::Row& row : c.query(
                     QStringLiteral("SELECT key, value FROM settings WHERE key IN "
                                    "('scale_prefix', 'scale_item_digits', 'scale_value_digits')")))
                if (!row.text(1).trimmed().isEmpty()) merged.insert(row.text(0), row.text(1));
            // contains() limits the overlay to the three layout keys. When a key appears twice in
            // the batch, the later pair wins, matching the order of the writes below.
            for (const auto& [key, value] : values)
                if (merged.contains(key)) merged.insert(key, value);
            const QString why = check_scale_layout(merged);
            // Thrown inside the transaction before any exec, so no row of this batch has been
            // written.
            if (!why.isEmpty()) throw AppError(why);
        }
        // Upsert keyed on key: a new key gets a random 32-hex-character uuid, while an existing
        // row keeps its uuid and takes the new value and timestamp. ON CONFLICT(key) needs a
        // unique constraint on key in the settings table.
        for (const auto& [key, value] : values)
            c.exec(QStringLiteral("INSERT INTO settings (uuid, key, value, updated_at) "
                                  "VALUES (lower(hex(randomblob(16))), ?, ?, ?) "
                                  "ON CONFLICT(key) DO UPDATE SET value = excluded.value, "
                                  "updated_at = excluded.updated_at"),
                   {key, value, now});
    });
    // Reached only when the transaction returns without throwing, so cached settings are dropped
    // once the new values are stored.
    clear_settings_cache();
}

void switch_language(const QString& code) {
    session().require_role(kManager);
    // Validated by the same language rule as a saved value; the code then goes straight to
    // i18n::set_language rather than through save_values.
    const QString why = check_value(QStringLiteral("language"), code);
    if (!why.isEmpty()) throw AppError(why);
    i18n::set_language(code);
}

// Going through save_values gives it the manager check, the theme lookup and the cache clearing.
void store_theme(const QString& theme_id) { save_values({{QStringLiteral("theme"), theme_id}}); }

}  // namespace settings_edit
