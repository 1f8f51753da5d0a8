/*
 * Keeps repair jobs for devices left at the shop: each job row holds the customer, the device and
 * a status that moves from received through in progress and ready to delivered or cancelled, and
 * its lines are parts or labour priced from products. Writes run inside db::transaction and
 * re-read the job there, making each status update conditional on the status read, so a concurrent
 * change is refused. Lines may change only while the job is open; delivery turns them into a cart,
 * checks the payments cover it, raises a sale through the POS and marks the job delivered in the
 * same transaction, announcing the sale afterwards.
 */
#include "modules/repairs/repairs.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/money/checked.h"
#include "core/session/session.h"
#include "core/settings/settings.h"
#include "core/text/fold.h"
#include "modules/pos/sale_number.h"
#include "modules/pos/totals.h"

#include <QVariantList>

#include <algorithm>

namespace repairs {
namespace {

QString msg_no_job() { return QStringLiteral("الطلب غير موجود / No such job"); }
QString msg_no_product() { return QStringLiteral("الصنف غير موجود / No such product"); }
QString msg_enter_device() { return QStringLiteral("أدخل الجهاز / Enter the device"); }
QString msg_job_closed() {
    return QStringLiteral(
        "هذا الطلب مغلق (مُسلَّم أو ملغى) ولا تتغير أصنافه / This job is closed (delivered or"
        " cancelled); its lines cannot change");
}
QString msg_negative_quote() {
    return QStringLiteral("مبلغ التقدير لا يكون سالباً / The quote cannot be negative");
}

// The branch given wins; otherwise the session's branch, and with neither the main branch, so a
// job always gets a branch.
QString session_branch(const QString& given) {
    if (!given.isEmpty()) return given;
    const QString b = session().branch_uuid.value_or(QString());
    return b.isEmpty() ? QString::fromLatin1(config::MAIN_BRANCH_UUID) : b;
}

// A null value when no user is signed in; stored as the job's user.
QVariant session_user() {
    return session().user_uuid ? QVariant(*session().user_uuid) : QVariant();
}

const QString kJobCols = QStringLiteral(
    "uuid, branch_uuid, job_number, customer_uuid, customer_name, customer_phone, device,"
    " device_serial, reported_fault, accessories, condition_notes, status, quoted_amount,"
    " received_at, promised_at, delivered_at, sale_uuid, user_uuid, notes, created_at,"
    " updated_at");

// Reads one job row without its lines or total; a soft-deleted job reads as absent.
std::optional<Job> job_in(db::Conn& c, const QString& job_uuid) {
    const auto row =
        c.query_one(QStringLiteral("SELECT ") + kJobCols +
                        QStringLiteral(" FROM repair_jobs WHERE uuid = ? AND is_deleted = 0"),
                    {job_uuid});
    if (!row) return std::nullopt;
    return Job::from_row(*row);
}

// The job's lines with their products, deleted products included: a part
// fitted before its product was withdrawn is still on the device.
QList<JobItem> items_in(db::Conn& c, const QString& job_uuid) {
    QList<JobItem> out;
    for (const db::Row& r : c.query(
             QStringLiteral("SELECT i.uuid, i.job_uuid, i.product_uuid, i.quantity, i.unit_price,"
                            " i.created_at, p.name, p.name_ar, p.is_service, p.is_deleted"
                            " FROM repair_job_items i JOIN products p ON p.uuid = i.product_uuid"
                            " WHERE i.job_uuid = ? ORDER BY i.created_at, i.rowid"),
             {job_uuid})) {
        JobItem item;
        item.uuid = r.text(0);
        item.job_uuid = r.text(1);
        item.product_uuid = r.text(2);
        // Quantity and price are read by column name through rowread, the other fields by their
        // position in the select.
        item.quantity = rowread::qty(r, QStringLiteral("quantity"));
        item.unit_price = rowread::money(r, QStringLiteral("unit_price"));
        item.created_at = r.text(5);
        item.name = r.text(6);
        item.name_ar = r.text(7);
        item.is_service = r.integer(8) != 0;
        item.product_deleted = r.integer(9) != 0;
        out.append(item);
    }
    return out;
}

// The sum of each line's total, computed inside checked_amounts.
Money total_of(const QList<JobItem>& items) {
    return checked_amounts([&] {
        Money sum;
        for (const JobItem& i : items) sum += i.line_total();
        return sum;
    });
}

// "R-<branch code>-<UTC year>-<at least four digits>": one more than the
// branch's jobs of that year. Worked out under the write lock; should that
// number be held already (rows that do not follow the count), one past the
// highest of the year is taken instead.
QString next_job_number(db::Conn& c, const QString& branch, const QString& ts) {
    // Example: the branch's count for the year is 41, so "R-<code>-<year>-0042" is tried; if that
    // number exists and the highest number found under the prefix is 57, the result is max(57, 41)
    // + 1 = 58, "…-0058". Four is a minimum width, so a ten-thousandth job gets five digits.
    const QString year = ts.left(4);
    const QString prefix = QStringLiteral("R-") + pos::_branch_code(c, branch) + QLatin1Char('-') +
                           year + QLatin1Char('-');
    const auto numbered = [&](qint64 n) {
        return prefix + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
    };
    const auto taken = [&](const QString& number) {
        return c
            .query_one(QStringLiteral("SELECT 1 FROM repair_jobs WHERE job_number = ?"), {number})
            .has_value();
    };
    // Counted by branch and by the first four characters of created_at, the same year as ts;
    // deleted jobs count too, since is_deleted is not filtered.
    const qint64 count =
        c.scalar(QStringLiteral("SELECT count(*) FROM repair_jobs WHERE branch_uuid = ?"
                                " AND substr(created_at, 1, 4) = ?"),
                 {branch, year})
            .toLongLong();
    const QString first = numbered(count + 1);
    if (!taken(first)) return first;
    qint64 highest = 0;
    // The prefix is LIKE-escaped so characters in the branch code cannot act as wildcards.
    for (const db::Row& r :
         c.query(QStringLiteral("SELECT job_number FROM repair_jobs WHERE job_number LIKE ?"
                                " ESCAPE '\\'"),
                 {db::like_escape(prefix) + QLatin1Char('%')})) {
        // A suffix that is not a number after the prefix is skipped rather than stopping the scan.
        bool ok = false;
        const qint64 n = r.text(0).mid(prefix.size()).toLongLong(&ok);
        if (ok) highest = std::max(highest, n);
    }
    return numbered(std::max(highest, count) + 1);
}

// Zero is allowed; only a quote below zero is refused.
void check_quote(Money quote) {
    if (quote < Money()) throw AppError(msg_negative_quote());
}

void check_customer(db::Conn& c, const QString& customer_uuid) {
    // An empty uuid is accepted without a lookup; any other must name an existing customer row.
    if (customer_uuid.isEmpty()) return;
    if (!c.query_one(QStringLiteral("SELECT 1 FROM customers WHERE uuid = ?"), {customer_uuid}))
        throw AppError(QStringLiteral("العميل غير موجود / No such customer"));
}

QString cannot_move(const QString& from, const QString& to) {
    return QStringLiteral("لا يمكن الانتقال من ") + from + QStringLiteral(" إلى ") + to +
           QStringLiteral(" / cannot move from ") + from + QStringLiteral(" to ") + to;
}

// The job's status read under the write lock, for a change of its lines.
void require_open_job(db::Conn& c, const QString& job_uuid) {
    // Refuses both a missing or deleted job and one that is delivered or cancelled; callers run it
    // inside their transaction before writing lines.
    const auto job = job_in(c, job_uuid);
    if (!job) throw AppError(msg_no_job());
    if (!is_open(job->status)) throw AppError(msg_job_closed());
}

}  // namespace

const QStringList& open_states() {
    static const QStringList states{QString::fromLatin1(RECEIVED), QString::fromLatin1(IN_PROGRESS),
                                    QString::fromLatin1(READY)};
    return states;
}

// Built once as a function-local static; the open states come first, then delivered and cancelled.
const QStringList& all_states() {
    static const QStringList states =
        open_states() + QStringList{QString::fromLatin1(DELIVERED), QString::fromLatin1(CANCELLED)};
    return states;
}

// The allowed moves: received to in progress, ready or cancelled; in progress to ready or
// cancelled; ready back to in progress, or on to delivered or cancelled. Delivered, cancelled and
// any unknown status get an empty list, so set_status refuses every move from them.
QStringList next_states(const QString& status) {
    const QString in_progress = QString::fromLatin1(IN_PROGRESS);
    const QString ready = QString::fromLatin1(READY);
    const QString delivered = QString::fromLatin1(DELIVERED);
    const QString cancelled = QString::fromLatin1(CANCELLED);
    if (status == QLatin1String(RECEIVED)) return {in_progress, ready, cancelled};
    if (status == in_progress) return {ready, cancelled};
    if (status == ready) return {in_progress, delivered, cancelled};
    return {};
}

bool is_open(const QString& status) { return open_states().contains(status); }

// A translation key: "ready" gives "repair.status_ready".
QString status_label_key(const QString& status) {
    return QStringLiteral("repair.status_") + status;
}

// Reads cap_repairs from the current settings on each call.
bool enabled() { return get_settings()->cap_repairs; }

// Unit price times quantity through the POS line_amount at AMOUNT_DECIMALS, the same way list_jobs
// totals its jobs.
Money JobItem::line_total() const {
    return line_amount(unit_price, quantity, Money(), AMOUNT_DECIMALS);
}

Job Job::from_row(const db::Row& r) {
    Job j;
    j.uuid = r.text(QStringLiteral("uuid"));
    j.branch_uuid = r.text(QStringLiteral("branch_uuid"));
    j.job_number = r.text(QStringLiteral("job_number"));
    j.customer_uuid = r.text(QStringLiteral("customer_uuid"));
    j.customer_name = r.text(QStringLiteral("customer_name"));
    j.customer_phone = r.text(QStringLiteral("customer_phone"));
    j.device = r.text(QStringLiteral("device"));
    j.device_serial = r.text(QStringLiteral("device_serial"));
    j.reported_fault = r.text(QStringLiteral("reported_fault"));
    j.accessories = r.text(QStringLiteral("accessories"));
    j.condition_notes = r.text(QStringLiteral("condition_notes"));
    // The status falls back to RECEIVED through rowread::text's default.
    j.status = rowread::text(r, QStringLiteral("status"), QString::fromLatin1(RECEIVED));
    j.quoted_amount = rowread::money(r, QStringLiteral("quoted_amount"));
    j.received_at = r.text(QStringLiteral("received_at"));
    j.promised_at = r.text(QStringLiteral("promised_at"));
    j.delivered_at = r.text(QStringLiteral("delivered_at"));
    j.sale_uuid = r.text(QStringLiteral("sale_uuid"));
    j.user_uuid = r.text(QStringLiteral("user_uuid"));
    j.notes = r.text(QStringLiteral("notes"));
    j.created_at = r.text(QStringLiteral("created_at"));
    j.updated_at = r.text(QStringLiteral("updated_at"));
    return j;
}

// The device is required and the quote checked before any write; the uuid is made outside the
// transaction so it can be returned.
QString create_job(const NewJob& in) {
    const QString device = in.device.trimmed();
    if (device.isEmpty()) throw AppError(msg_enter_device());
    check_quote(in.quoted_amount);
    const QString branch = session_branch(in.branch_uuid);
    const QString uuid = db::new_uuid();
    // The customer check and the job number run inside the transaction, so the number is counted
    // under the same write lock that inserts it.
    db::transaction([&](db::Conn& c) {
        check_customer(c, in.customer_uuid);
        const QString ts = db::now_iso();
        c.exec(
            QStringLiteral("INSERT INTO repair_jobs (uuid, branch_uuid, job_number, customer_uuid,"
                           " customer_name, customer_phone, device, device_serial, reported_fault,"
                           " accessories, condition_notes, status, quoted_amount, received_at,"
                           " promised_at, user_uuid, is_deleted, created_at, updated_at)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)"),
            {uuid, branch, next_job_number(c, branch, ts), db::fk(in.customer_uuid),
             in.customer_name.trimmed(), in.customer_phone.trimmed(), device,
             in.device_serial.trimmed(), in.reported_fault.trimmed(), in.accessories.trimmed(),
             in.condition_notes.trimmed(), QString::fromLatin1(RECEIVED),
             in.quoted_amount.to_double(), ts, db::fk(in.promised_at.trimmed()), session_user(), ts,
             ts});
    });
    return uuid;
}

std::optional<Job> get_job(const QString& job_uuid) {
    db::Conn c = db::get_connection();
    auto job = job_in(c, job_uuid);
    if (!job) return std::nullopt;
    // The job, its lines and its total are read on one connection but outside a transaction.
    job->items = items_in(c, job_uuid);
    job->total = total_of(job->items);
    return job;
}

QList<Job> list_jobs(const JobFilter& f) {
    QString sql = QStringLiteral("SELECT ") + kJobCols +
                  QStringLiteral(" FROM repair_jobs WHERE is_deleted = 0 AND branch_uuid = :b");
    db::Named params{{QStringLiteral(":b"), session_branch(f.branch_uuid)}};
    // An exact status filter takes precedence; open_only applies only when no status is given.
    // Every listing is limited to one branch.
    if (!f.status.isEmpty()) {
        sql += QStringLiteral(" AND status = :status");
        params.insert(QStringLiteral(":status"), f.status);
    } else if (f.open_only) {
        sql += QStringLiteral(" AND status IN ('received', 'in_progress', 'ready')");
    }
    const QString query = f.query.trimmed();
    if (!query.isEmpty()) {
        // Numbers, phones and serials as typed; names and devices folded, so
        // "احمد" finds "أحمد" and "iphone" finds "iPhone".
        sql += QStringLiteral(
            " AND (job_number LIKE :raw ESCAPE '\\' OR customer_phone LIKE :raw ESCAPE '\\'"
            " OR device_serial LIKE :raw ESCAPE '\\' OR fold(customer_name) LIKE :folded"
            " ESCAPE '\\' OR fold(device) LIKE :folded ESCAPE '\\')");
        // Both patterns match anywhere in the field and are LIKE-escaped, so a typed % or _ is
        // matched literally.
        params.insert(QStringLiteral(":raw"),
                      QLatin1Char('%') + db::like_escape(query) + QLatin1Char('%'));
        params.insert(QStringLiteral(":folded"),
                      QLatin1Char('%') + db::like_escape(text::fold(query)) + QLatin1Char('%'));
    }
    sql += QStringLiteral(" ORDER BY received_at DESC, rowid DESC LIMIT :limit");
    // A negative limit becomes zero, which returns no rows.
    params.insert(QStringLiteral(":limit"), std::max(f.limit, 0));

    db::Conn c = db::get_connection();
    QList<Job> out;
    for (const db::Row& r : c.query(sql, params)) out.append(Job::from_row(r));
    // Totals are summed per job with one prepared statement rebound for each, instead of loading
    // JobItem rows; the lines are not attached to the returned jobs.
    db::Stmt lines = c.prepare(
        QStringLiteral("SELECT quantity, unit_price FROM repair_job_items WHERE job_uuid = ?"));
    for (Job& job : out) {
        lines.reset();
        lines.bind(1, job.uuid);
        Money sum;
        while (lines.step()) {
            const db::Row r = lines.row();
            sum +=
                line_amount(rowread::money(r, QStringLiteral("unit_price")),
                            rowread::qty(r, QStringLiteral("quantity")), Money(), AMOUNT_DECIMALS);
        }
        job.total = sum;
    }
    // Reset after the loop so the statement is not left mid-step.
    lines.reset();
    return out;
}

// Only the fields present in the changes are written, text ones trimmed; changes with none of them
// return without touching the row or updated_at.
void update_job(const QString& job_uuid, const JobChanges& ch) {
    QStringList sets;
    QVariantList params;
    const auto text = [&](const char* column, const std::optional<QString>& value) {
        if (!value) return;
        sets << QString::fromLatin1(column) + QStringLiteral(" = ?");
        params << value->trimmed();
    };
    // A device given as blank is refused before anything is built, as in create_job.
    if (ch.device && ch.device->trimmed().isEmpty()) throw AppError(msg_enter_device());
    if (ch.quoted_amount) check_quote(*ch.quoted_amount);
    text("customer_name", ch.customer_name);
    text("customer_phone", ch.customer_phone);
    text("device", ch.device);
    text("device_serial", ch.device_serial);
    text("reported_fault", ch.reported_fault);
    text("accessories", ch.accessories);
    text("condition_notes", ch.condition_notes);
    text("notes", ch.notes);
    if (ch.customer_uuid) {
        sets << QStringLiteral("customer_uuid = ?");
        params << db::fk(ch.customer_uuid->trimmed());
    }
    if (ch.promised_at) {
        sets << QStringLiteral("promised_at = ?");
        params << db::fk(ch.promised_at->trimmed());
    }
    if (ch.quoted_amount) {
        sets << QStringLiteral("quoted_amount = ?");
        params << ch.quoted_amount->to_double();
    }
    if (sets.isEmpty()) return;
    sets << QStringLiteral("updated_at = ?");
    params << db::now_iso() << job_uuid;
    // The customer is checked inside the transaction; an update touching no row, because the job
    // is missing or deleted, throws No such job. The job's status is not checked here.
    db::transaction([&](db::Conn& c) {
        if (ch.customer_uuid) check_customer(c, ch.customer_uuid->trimmed());
        if (c.exec(QStringLiteral("UPDATE repair_jobs SET ") + sets.join(QStringLiteral(", ")) +
                       QStringLiteral(" WHERE uuid = ? AND is_deleted = 0"),
                   params) != 1)
            throw AppError(msg_no_job());
    });
}

void set_status(const QString& job_uuid, const QString& status) {
    db::transaction([&](db::Conn& c) {
        const auto job = job_in(c, job_uuid);
        if (!job) throw AppError(msg_no_job());
        // Setting the current status again returns with no write.
        if (job->status == status) return;
        if (!next_states(job->status).contains(status))
            throw AppError(cannot_move(job->status, status));
        // Delivered is a legal move from ready but is refused here: only deliver() raises the sale
        // that goes with it.
        if (status == QLatin1String(DELIVERED))
            throw AppError(
                QStringLiteral("التسليم يتم عبر deliver() لإنشاء الفاتورة / delivery goes through"
                               " deliver(), which raises the invoice"));
        // The status read above is the one changed: a till that moved the job
        // meanwhile makes this update miss, and the move is refused.
        if (c.exec(QStringLiteral("UPDATE repair_jobs SET status = ?, updated_at = ?"
                                  " WHERE uuid = ? AND status = ?"),
                   {status, db::now_iso(), job_uuid, job->status}) != 1)
            throw AppError(cannot_move(job->status, status));
    });
}

QString add_item(const QString& job_uuid, const QString& product_uuid, Qty quantity,
                 std::optional<Money> unit_price) {
    // Negative quantities and quantities above pos::MAX_LINE_QUANTITY are refused; zero is read as
    // one, so adding with no quantity adds one unit.
    if (quantity < Qty())
        throw AppError(QStringLiteral("الكمية لا تكون سالبة / The quantity cannot be negative"));
    if (quantity > Qty::whole(pos::MAX_LINE_QUANTITY))
        throw AppError(QStringLiteral("الكمية أكبر من المسموح / The quantity is too large"));
    if (unit_price && *unit_price < Money())
        throw AppError(QStringLiteral("السعر لا يكون سالباً / The price cannot be negative"));
    const Qty qty = quantity.is_zero() ? Qty::whole(1) : quantity;
    const QString uuid = db::new_uuid();
    db::transaction([&](db::Conn& c) {
        require_open_job(c, job_uuid);
        // Only a product that is not deleted can be added, though lines whose product is deleted
        // later stay on the job; without a given price the product's current price is stored, so
        // later price changes do not alter the line.
        const auto product = c.query_one(
            QStringLiteral("SELECT price FROM products WHERE uuid = ? AND is_deleted = 0"),
            {product_uuid});
        if (!product) throw AppError(msg_no_product());
        const Money price =
            unit_price ? *unit_price : rowread::money(*product, QStringLiteral("price"));
        c.exec(QStringLiteral("INSERT INTO repair_job_items (uuid, job_uuid, product_uuid,"
                              " quantity, unit_price, created_at) VALUES (?, ?, ?, ?, ?, ?)"),
               {uuid, job_uuid, product_uuid, qty.to_double(), price.to_double(), db::now_iso()});
        // The job's updated_at is bumped with each line change.
        c.exec(QStringLiteral("UPDATE repair_jobs SET updated_at = ? WHERE uuid = ?"),
               {db::now_iso(), job_uuid});
    });
    return uuid;
}

void remove_item(const QString& item_uuid) {
    db::transaction([&](db::Conn& c) {
        // An unknown line reads as an empty job uuid and is refused before the job's status is
        // checked.
        const QString job_uuid =
            c.scalar(QStringLiteral("SELECT job_uuid FROM repair_job_items WHERE uuid = ?"),
                     {item_uuid})
                .toString();
        if (job_uuid.isEmpty()) throw AppError(QStringLiteral("السطر غير موجود / No such line"));
        require_open_job(c, job_uuid);
        c.exec(QStringLiteral("DELETE FROM repair_job_items WHERE uuid = ?"), {item_uuid});
        c.exec(QStringLiteral("UPDATE repair_jobs SET updated_at = ? WHERE uuid = ?"),
               {db::now_iso(), job_uuid});
    });
}

Money job_total(const QString& job_uuid) {
    db::Conn c = db::get_connection();
    return total_of(items_in(c, job_uuid));
}

namespace {

QList<pos::CartLine> cart_in(db::Conn& c, const QString& job_uuid) {
    QList<pos::CartLine> cart;
    // SELECT * so Product::from_row gets every column; the statement is prepared once and reset
    // for each line.
    db::Stmt product_q = c.prepare(QStringLiteral("SELECT * FROM products WHERE uuid = ?"));
    for (const JobItem& item : items_in(c, job_uuid)) {
        product_q.reset();
        product_q.bind(1, item.product_uuid);
        // Read whether deleted or not: the part is on the device and is charged.
        if (!product_q.step()) continue;
        const Product product = Product::from_row(product_q.row());
        // Each cart line keeps the price stored on the job, not the product's current one.
        cart.append(pos::CartLine::of(product, item.quantity, item.unit_price));
    }
    product_q.reset();
    return cart;
}

}  // namespace

QList<pos::CartLine> job_cart(const QString& job_uuid) {
    db::Conn c = db::get_connection();
    return cart_in(c, job_uuid);
}

pos::CompletedSale _deliver_tx(db::Conn& c, const QString& job_uuid,
                               const QList<PaymentLine>& payments) {
    // Any open status may be delivered, not only ready; delivered and cancelled jobs are refused.
    const auto job = job_in(c, job_uuid);
    if (!job) throw AppError(msg_no_job());
    if (job->status == QLatin1String(DELIVERED))
        throw AppError(QStringLiteral("تم تسليم هذا الطلب مسبقاً / Already delivered"));
    if (job->status == QLatin1String(CANCELLED))
        throw AppError(QStringLiteral("هذا الطلب ملغى / This job was cancelled"));
    // A job with no lines is refused with its own message; lines whose product row cannot be read
    // drop out of the cart, and a cart left empty is refused too.
    if (!c.query_one(QStringLiteral("SELECT 1 FROM repair_job_items WHERE job_uuid = ?"),
                     {job_uuid}))
        throw AppError(QStringLiteral(
            "أضف قطع الغيار أو أجرة العمل أولاً / Add the parts or the labour first"));
    const QList<pos::CartLine> cart = cart_in(c, job_uuid);
    if (cart.isEmpty()) throw AppError(QStringLiteral("لا توجد أصناف صالحة / No sellable lines"));
    // The lines are read under the write lock: a line another till added
    // after the payment was taken must not leave the job paid short.
    const Money due = checked_amounts([&] { return pos::cart_subtotal(cart); });
    // Payments may exceed the amount due; only less is refused, with the due shown to three
    // decimals.
    if (pos::payments_sum(payments) < due)
        throw AppError(QStringLiteral("المبلغ المدفوع أقل من المستحق (%1) / The payment is less"
                                      " than the amount due (%1)")
                           .arg(due.text(3)));

    // The sale carries the job's customer, and notes made of the job number and device, e.g.
    // "R-…-0042 — phone".
    pos::CompletedSale sale =
        pos::create_sale_tx(c, cart, payments,
                            {.customer_uuid = job->customer_uuid,
                             .notes = job->job_number + QStringLiteral(" — ") + job->device});
    const QString ts = db::now_iso();
    // Conditional on the status read at the start: if another till delivered or cancelled the job
    // meanwhile, no row changes and the throw happens inside the transaction that wrote the sale.
    if (c.exec(QStringLiteral("UPDATE repair_jobs SET status = 'delivered', sale_uuid = ?,"
                              " delivered_at = ?, updated_at = ?"
                              " WHERE uuid = ? AND status = ?"),
               {sale.sale.uuid, ts, ts, job_uuid, job->status}) != 1)
        throw AppError(QStringLiteral("تم تسليم هذا الطلب مسبقاً / Already delivered"));
    return sale;
}

Sale deliver(const QString& job_uuid, const QList<PaymentLine>& payments) {
    const pos::CompletedSale done =
        db::transaction([&](db::Conn& c) { return _deliver_tx(c, job_uuid, payments); });
    // The sale is announced only after db::transaction has returned, so nothing is announced for a
    // delivery that threw.
    pos::announce_sale(done);
    return done.sale;
}

void cancel(const QString& job_uuid, const QString& reason) {
    db::transaction([&](db::Conn& c) {
        const auto job = job_in(c, job_uuid);
        if (!job) throw AppError(msg_no_job());
        if (job->status == QLatin1String(DELIVERED))
            throw AppError(QStringLiteral("تم تسليم هذا الطلب / Already delivered"));
        // The reason goes on a new line after the existing notes; trimming drops the leading
        // newline when there were none. A job already cancelled can be cancelled again, appending
        // another reason.
        const QString notes = (job->notes + QLatin1Char('\n') + reason).trimmed();
        // Conditional on the status read, as in set_status; a miss is reported as Already
        // delivered.
        if (c.exec(QStringLiteral("UPDATE repair_jobs SET status = 'cancelled', notes = ?,"
                                  " updated_at = ?"
                                  " WHERE uuid = ? AND status = ?"),
                   {notes, db::now_iso(), job_uuid, job->status}) != 1)
            throw AppError(QStringLiteral("تم تسليم هذا الطلب / Already delivered"));
    });
}

}  // namespace repairs
