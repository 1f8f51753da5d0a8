#include "modules/pos/held_sales.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/session/session.h"
#include "modules/pos/totals.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace pos {
namespace {

QString msg_held_missing() { return QStringLiteral("البيعة المعلقة غير موجودة"); }

QString session_branch() { return session().branch_uuid.value_or(QString()); }

QVariant session_user() {
    return session().user_uuid ? QVariant(*session().user_uuid) : QVariant();
}

QString key(const char* k) { return QString::fromLatin1(k); }

bool is_number(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::LongLong:
        case QMetaType::Int:
            return true;
        default:
            return false;
    }
}

// A stored number read through its shortest text, as a stored REAL is read;
// `absent` when the key is not there, nothing when it holds no number that
// fits.
std::optional<qint64> units_of(const QVariantMap& m, const char* k,
                               std::optional<qint64> absent = std::nullopt) {
    if (!m.contains(key(k))) return absent;
    const QVariant v = m.value(key(k));
    if (!is_number(v)) return std::nullopt;
    try {
        return money_detail::units_from_double(v.toDouble());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A stored line of `product` as a cart line, or nothing when the line cannot
// be sold as it stands (a number missing or out of bounds, a negative price
// or discount, a discount above the line, ...): the stored text may have
// been damaged or written by hand.
std::optional<CartLine> stored_line(const QVariantMap& m, const Product& product) {
    const auto quantity = units_of(m, "quantity");
    const auto price = units_of(m, "unit_price");
    const auto discount = units_of(m, "discount", 0);
    const auto in_base = units_of(m, "_qty_in_base", Qty::SCALE);
    const auto selling = units_of(m, "_selling_price", 0);
    if (!quantity || !price || !discount || !in_base || !selling || *selling < 0)
        return std::nullopt;
    CartLine line = CartLine::of(product, Qty::from_units(*quantity), Money::from_units(*price),
                                 Money::from_units(*discount));
    line.qty_in_base = Qty::from_units(*in_base);
    line.selling_unit_price = Money::from_units(*selling);
    line.unit_name = m.value(key("_unit_name")).toString();
    if (m.contains(key("_unit_level"))) {
        const QVariant level = m.value(key("_unit_level"));
        const double d = level.toDouble();
        if (!is_number(level) || !(d >= 1 && d <= MAX_UNIT_LEVEL) || d != std::floor(d))
            return std::nullopt;
        line.unit_level = static_cast<int>(d);
    }
    try {
        check_line(line);
    } catch (const AppError&) {
        return std::nullopt;
    }
    return line;
}

}  // namespace

QByteArray _cart_json(const QList<CartLine>& cart) {
    QJsonArray lines;
    for (const CartLine& l : cart) {
        QJsonObject o{{key("product_uuid"), l.product.uuid},
                      {key("product_name"), l.product.display_name()},
                      {key("quantity"), l.quantity.to_double()},
                      {key("unit_price"), l.unit_price.to_double()},
                      {key("cost"), l.product.cost.to_double()}};
        if (!l.variant_uuid.isEmpty()) {
            o.insert(key("_variant_uuid"), l.variant_uuid);
            o.insert(key("_variant_name"), l.variant_name);
        }
        if (!l.unit_name.isEmpty()) o.insert(key("_unit_name"), l.unit_name);
        if (l.unit_level != 1) o.insert(key("_unit_level"), l.unit_level);
        if (l.qty_in_base != Qty::whole(1))
            o.insert(key("_qty_in_base"), l.qty_in_base.to_double());
        if (!l.discount.is_zero()) o.insert(key("discount"), l.discount.to_double());
        // A box keeps its own price, so the resumed line costs what it did.
        if (l.priced_by_unit()) o.insert(key("_selling_price"), l.selling_unit_price.to_double());
        if (!l.serial_uuid.isEmpty()) o.insert(key("_serial_uuid"), l.serial_uuid);
        lines.append(o);
    }
    return QJsonDocument(lines).toJson(QJsonDocument::Compact);
}

std::optional<QList<QVariantMap>> _cart_lines(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    QList<QVariantMap> out;
    for (const QJsonValue& v : doc.array())
        if (v.isObject()) out.append(v.toObject().toVariantMap());
    return out;
}

QString hold_sale(const QList<CartLine>& cart, const QString& note, const QString& customer_uuid) {
    if (cart.isEmpty()) throw AppError(QStringLiteral("السلة فارغة"));
    for (const CartLine& line : cart) check_line(line);
    const QString uuid = db::new_uuid();
    const QByteArray json = _cart_json(cart);
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("INSERT INTO held_sales (uuid, branch_uuid, user_uuid, customer_uuid,"
                              " cart_json, note, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {uuid, db::fk(session_branch()), session_user(), db::fk(customer_uuid),
                QString::fromUtf8(json), note, db::now_iso()});
    });
    return uuid;
}

QList<QVariantMap> list_held_sales() {
    QList<QVariantMap> out;
    for (const db::Row& r : db::get_connection().query(
             QStringLiteral("SELECT * FROM held_sales WHERE branch_uuid IS ? AND is_deleted = 0"
                            " ORDER BY created_at DESC, rowid DESC"),
             {db::fk(session_branch())}))
        out.append(r.to_map());
    return out;
}

ResumedCart resume_held_sale(const QString& held_uuid) {
    const QString branch = session_branch().isEmpty()
                               ? QString::fromLatin1(config::MAIN_BRANCH_UUID)
                               : session_branch();
    return db::transaction([&](db::Conn& c) {
        const auto held = c.query_one(
            QStringLiteral("SELECT customer_uuid, cart_json FROM held_sales WHERE uuid = ?"
                           " AND is_deleted = 0"),
            {held_uuid});
        if (!held) throw AppError(msg_held_missing());

        db::Stmt product_q =
            c.prepare(QStringLiteral("SELECT p.*, c.name_ar AS category_name FROM products p"
                                     " LEFT JOIN categories c ON c.uuid = p.category_uuid"
                                     " WHERE p.uuid = ? AND p.is_deleted = 0"));
        db::Stmt variant_q = c.prepare(
            QStringLiteral("SELECT 1 FROM product_variants WHERE uuid = ? AND product_uuid = ?"
                           " AND is_deleted = 0"));
        db::Stmt serial_q = c.prepare(
            QStringLiteral("SELECT 1 FROM product_serials WHERE uuid = ? AND product_uuid = ?"
                           " AND branch_uuid = ? AND status = 'in_stock' AND is_deleted = 0"));
        const auto found = [](db::Stmt& s, const QVariantList& params) {
            s.reset();
            s.bind_all(params);
            const bool hit = s.step();
            s.reset();
            return hit;
        };

        // A cart that cannot be read stays where it is rather than vanish.
        const auto lines = _cart_lines(held->text(QStringLiteral("cart_json")).toUtf8());
        if (!lines)
            throw AppError(
                QStringLiteral("تعذّرت قراءة البيعة المعلقة / The held cart cannot be"
                               " read"));
        ResumedCart out;
        out.customer_uuid = held->text(QStringLiteral("customer_uuid"));
        for (const QVariantMap& m : *lines) {
            const QString product_uuid = m.value(key("product_uuid")).toString();
            product_q.reset();
            product_q.bind(1, product_uuid);
            if (!product_q.step()) continue;  // the product is gone: the line is dropped
            const Product product = Product::from_row(product_q.row());
            product_q.reset();

            auto stored = stored_line(m, product);
            if (!stored) continue;  // cannot be sold as it stands: dropped like a deleted product
            CartLine& line = *stored;
            const QString variant = m.value(key("_variant_uuid")).toString();
            if (!variant.isEmpty() && found(variant_q, {variant, product_uuid})) {
                line.variant_uuid = variant;
                line.variant_name = m.value(key("_variant_name")).toString();
            }
            // A unit sold or moved meanwhile must be scanned again.
            const QString serial = m.value(key("_serial_uuid")).toString();
            if (!serial.isEmpty() && found(serial_q, {serial, product_uuid, branch}))
                line.serial_uuid = serial;
            out.lines.append(line);
        }
        // Nothing to sell: the cart stays held (it can still be looked at or
        // deleted) rather than vanish into an empty till.
        if (out.lines.isEmpty())
            throw AppError(
                QStringLiteral("لا يوجد في البيعة المعلقة سطر يمكن بيعه / The held cart has no"
                               " line that can be sold"));
        // Taken under the write lock and only once: a cart another till has
        // just resumed is gone.
        if (c.exec(QStringLiteral("UPDATE held_sales SET is_deleted = 1 WHERE uuid = ?"
                                  " AND is_deleted = 0"),
                   {held_uuid}) != 1)
            throw AppError(msg_held_missing());
        return out;
    });
}

void delete_held_sale(const QString& held_uuid) {
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("UPDATE held_sales SET is_deleted = 1 WHERE uuid = ?"), {held_uuid});
    });
}

}  // namespace pos
