/*
 * Reads and writes customer rows. Lookups go through one_customer on a fresh connection, while
 * _customer_in reads on the caller's connection, so record_payment and the loyalty code can read
 * and update a balance inside one transaction. Writes run in db::transaction, and add_customer
 * announces the new customer only after its transaction returns. The two full lists are the paged
 * queries with no limit. A payment is handed to an optional hook, kept in a function-local static,
 * on the same connection before the commit.
 */
#include "modules/crm/customers.h"

#include "core/errors.h"
#include "core/events/events.h"
#include "core/session/session.h"
#include "core/text/names.h"
#include "modules/crm/customer_pages.h"

namespace crm {
namespace {

QString msg_name_required() { return QStringLiteral("اسم العميل مطلوب / A customer needs a name"); }

// Deleted rows are filtered by each caller's SQL, not here; no row yields nullopt.
std::optional<Customer> one_customer(const QString& sql, const QVariantList& params) {
    db::Conn c = db::get_connection();
    const auto row = c.query_one(sql, params);
    if (!row) return std::nullopt;
    return Customer::from_row(*row);
}

}  // namespace

QString msg_customer_missing() { return QStringLiteral("العميل غير موجود"); }

QList<Customer> list_customers(const QString& query, bool include_inactive) {
    return list_customers_page(query, -1, 0, include_inactive);  // -1: no limit
}

std::optional<Customer> get_customer(const QString& uuid) {
    return one_customer(QStringLiteral("SELECT * FROM customers WHERE uuid = ? AND is_deleted = 0"),
                        {uuid});
}

std::optional<Customer> get_customer_by_phone(const QString& phone) {
    // Trimmed first, so a phone of only spaces finds nobody instead of matching customers stored
    // with an empty phone.
    const QString p = phone.trimmed();
    if (p.isEmpty()) return std::nullopt;
    // Phones are not unique here: ORDER BY rowid returns the earliest-added match.
    return one_customer(QStringLiteral("SELECT * FROM customers WHERE phone = ? AND is_deleted = 0"
                                       " ORDER BY rowid LIMIT 1"),
                        {p});
}

// Same query as get_customer, but on the caller's connection, so the read belongs to that caller's
// transaction and sees its writes.
std::optional<Customer> _customer_in(db::Conn& c, const QString& uuid) {
    const auto row = c.query_one(
        QStringLiteral("SELECT * FROM customers WHERE uuid = ? AND is_deleted = 0"), {uuid});
    if (!row) return std::nullopt;
    return Customer::from_row(*row);
}

QString add_customer(const NewCustomer& in) {
    // Direction controls in a name would reorder what is printed beside it.
    const QString name = text::clean_name(in.name);
    if (name.isEmpty()) throw AppError(msg_name_required());
    // The uuid and the timestamp are taken before the transaction so the event afterwards carries
    // the uuid the row got; created_at and updated_at share one instant.
    const QString uuid = db::new_uuid();
    const QString now = db::now_iso();
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("INSERT INTO customers (uuid, name, phone, email, address,"
                              " credit_limit, created_at, updated_at)"
                              " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
               {uuid, name, in.phone.trimmed(), in.email.trimmed(), in.address.trimmed(),
                in.credit_limit.to_double(), now, now});
    });
    // Reached only when the insert committed; a failed insert throws first, so subscribers never
    // hear of a customer that was not stored.
    bus().emit(QString::fromLatin1(Events::CUSTOMER_CREATED),
               {{QStringLiteral("customer_uuid"), uuid}, {QStringLiteral("name"), name}},
               session().user_uuid);
    return uuid;
}

void update_customer(const QString& uuid, const QString& name, const QString& phone,
                     const QString& email, const QString& address,
                     std::optional<Money> credit_limit, std::optional<bool> is_active) {
    const QString n = text::clean_name(name);
    if (n.isEmpty()) throw AppError(msg_name_required());
    // Named parameters let the optional columns be appended without tracking positional order.
    QString sql = QStringLiteral(
        "UPDATE customers SET name = :name, phone = :phone, email = :email, address = :address,"
        " updated_at = :now, sync_status = 'pending'");
    db::Named params{{QStringLiteral(":name"), n},
                     {QStringLiteral(":phone"), phone.trimmed()},
                     {QStringLiteral(":email"), email.trimmed()},
                     {QStringLiteral(":address"), address.trimmed()},
                     {QStringLiteral(":now"), db::now_iso()},
                     {QStringLiteral(":uuid"), uuid}};
    if (credit_limit) {
        sql += QStringLiteral(", credit_limit = :limit");
        params.insert(QStringLiteral(":limit"), credit_limit->to_double());
    }
    if (is_active) {
        sql += QStringLiteral(", is_active = :active");
        params.insert(QStringLiteral(":active"), *is_active ? 1 : 0);
    }
    // Appended last, after every optional SET clause, since the WHERE must follow all the
    // assignments.
    sql += QStringLiteral(" WHERE uuid = :uuid");
    db::transaction([&](db::Conn& c) { c.exec(sql, params); });
}

// Only flags the row; lookups and lists filter on is_deleted = 0, while sales keep referring to
// the uuid.
void delete_customer(const QString& uuid) {
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("UPDATE customers SET is_deleted = 1, updated_at = ?,"
                              " sync_status = 'pending' WHERE uuid = ?"),
               {db::now_iso(), uuid});
    });
}

namespace {
// A function-local static, so the hook exists on first use whatever order files initialise in; it
// starts empty.
AccountPaymentHook& account_payment_hook() {
    static AccountPaymentHook hook;
    return hook;
}
}  // namespace

void set_account_payment_hook(AccountPaymentHook hook) { account_payment_hook() = std::move(hook); }

void record_payment(const QString& customer_uuid, Money amount, const QString& notes) {
    // Money() is zero; zero and negative amounts are refused before any connection is opened.
    if (amount <= Money()) throw AppError(QStringLiteral("المبلغ يجب أن يكون أكبر من صفر"));
    db::transaction([&](db::Conn& c) {
        // Read and written under the write lock, in fixed point, so two tills
        // taking payments at once both count and nothing drifts.
        const auto customer = _customer_in(c, customer_uuid);
        if (!customer) throw AppError(msg_customer_missing());
        const QString ts = db::now_iso();
        // Example: a balance of -50 with an amount of 20 stores -30, added in fixed point and only
        // then turned into a double.
        c.exec(QStringLiteral("UPDATE customers SET balance = ?, updated_at = ?,"
                              " sync_status = 'pending' WHERE uuid = ?"),
               {(customer->balance + amount).to_double(), ts, customer_uuid});
        // The hook sees the new balance already written on c; if it throws, the transaction ends
        // without committing.
        if (account_payment_hook())
            account_payment_hook()(c, {customer_uuid, customer->name, amount, notes, ts});
    });
}

QList<Customer> get_debtors(Money min_debt) { return get_debtors_page(-1, 0, min_debt); }

// Branch and cashier come from LEFT JOINs, so a sale whose branch or user row is missing still
// appears; those NULL names become empty strings so callers always get text.
QList<QVariantMap> get_customer_history(const QString& customer_uuid, int limit) {
    db::Conn c = db::get_connection();
    db::Stmt s = c.prepare(
        QStringLiteral("SELECT s.uuid, s.sale_number, s.total_amount, s.status, s.created_at,"
                       " b.name_ar AS branch_name, u.full_name AS cashier_name"
                       " FROM sales s LEFT JOIN branches b ON b.uuid = s.branch_uuid"
                       " LEFT JOIN users u ON u.uuid = s.user_uuid"
                       " WHERE s.customer_uuid = ? AND s.is_deleted = 0"
                       " ORDER BY s.created_at DESC, s.rowid DESC LIMIT ?"));
    s.bind_all(QVariantList{customer_uuid, limit});
    QList<QVariantMap> out;
    while (s.step()) {
        QVariantMap m = s.row().to_map();
        for (const char* key : {"branch_name", "cashier_name"}) {
            const QString k = QString::fromLatin1(key);
            if (m.value(k).isNull()) m.insert(k, QString());
        }
        out.append(m);
    }
    return out;
}

// last_visit is the greatest created_at by string comparison, which matches time order for ISO
// stamps of one format.
CustomerStats get_customer_stats(const QString& customer_uuid) {
    db::Conn c = db::get_connection();
    db::Stmt s = c.prepare(
        QStringLiteral("SELECT total_amount, created_at FROM sales WHERE customer_uuid = ?"
                       " AND status = 'completed' AND is_deleted = 0"));
    s.bind(1, customer_uuid);
    CustomerStats st;
    // Summed in fixed point: a REAL sum in SQL drifts over many sales.
    while (s.step()) {
        const db::Row r = s.row();
        ++st.total_visits;
        st.total_spent += rowread::money(r, QStringLiteral("total_amount"));
        const QString at = r.text(1);
        if (at > st.last_visit) st.last_visit = at;
    }
    // Guarded so a customer without sales keeps avg_basket at zero; e.g. 3 visits totalling 45
    // give 15.
    if (st.total_visits > 0) st.avg_basket = st.total_spent.divided(st.total_visits);
    return st;
}

}  // namespace crm
