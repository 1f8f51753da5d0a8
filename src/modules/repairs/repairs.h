#pragma once

// Repair jobs: a device left with the shop, the parts and labour put on it,
// and its hand-back. No money moves and no stock is touched until the device
// goes back to its owner; then the job's lines become an ordinary sale, so
// stock, the shift, the drawer, the journal and the reports see it like any
// counter sale. Labour is a product marked as a service, which holds no stock.
//
//   const QString job = repairs::create_job({.device = u"iPhone 12"_s,
//                                            .reported_fault = u"cracked screen"_s,
//                                            .customer_phone = u"0912345678"_s});
//   repairs::add_item(job, screen_part);                 // at the product's price
//   repairs::add_item(job, fitting, Qty::whole(1), Money::whole(15));
//   repairs::set_status(job, repairs::READY);
//   const Sale sale = repairs::deliver(job, {{u"cash"_s, Money::whole(100)}});
//
// Statuses move received → in_progress ⇄ ready → delivered, with cancelled
// reachable from every open status; delivered and cancelled are final, and
// only deliver() reaches delivered. Every check runs under the write lock and
// every change is a conditional UPDATE on the status read there, so two tills
// acting on one job cannot both succeed (a job is handed back, and charged,
// once). Jobs are numbered per branch and UTC year inside the transaction
// that inserts them ("R-MAIN-2025-0005").
//
// Refusals are AppError with the bilingual messages below; nothing is
// written when one is raised.

#include "core/db/db.h"
#include "core/money/money.h"
#include "core/records.h"
#include "modules/pos/cart.h"
#include "modules/pos/sale.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace repairs {

inline constexpr char RECEIVED[] = "received";
inline constexpr char IN_PROGRESS[] = "in_progress";
inline constexpr char READY[] = "ready";
inline constexpr char DELIVERED[] = "delivered";
inline constexpr char CANCELLED[] = "cancelled";

// received, in_progress, ready: the device is still with the shop.
const QStringList& open_states();
// Every status, in lifecycle order.
const QStringList& all_states();
// The statuses a job may move to from `status` (delivered only through
// deliver(), cancelled only through cancel() on screen); none from a final
// or unknown status.
QStringList next_states(const QString& status);
bool is_open(const QString& status);
// The translation key of a status's label ("repair.status_ready").
QString status_label_key(const QString& status);

// The setting cap_repairs.
bool enabled();

struct JobItem {
    QString uuid;
    QString job_uuid;
    QString product_uuid;
    Qty quantity;
    Money unit_price;
    QString created_at;
    // From the product (read even when it has been deleted since).
    QString name;
    QString name_ar;
    bool is_service = false;
    bool product_deleted = false;

    QString display_name() const { return name_ar.isEmpty() ? name : name_ar; }
    // quantity × unit price at the currency's decimals, as the sale charges it.
    Money line_total() const;
};

struct Job {
    QString uuid;
    QString branch_uuid;
    QString job_number;
    QString customer_uuid;
    QString customer_name;
    QString customer_phone;
    QString device;
    QString device_serial;
    QString reported_fault;
    QString accessories;
    QString condition_notes;
    QString status;
    Money quoted_amount;
    QString received_at;
    QString promised_at;
    QString delivered_at;
    QString sale_uuid;
    QString user_uuid;
    QString notes;
    QString created_at;
    QString updated_at;
    QList<JobItem> items;  // oldest first; filled by get_job()
    Money total;           // job_total(): filled by get_job() and list_jobs()

    static Job from_row(const db::Row& row);
};

struct NewJob {
    QString device;  // required
    QString reported_fault{};
    QString customer_name{};
    QString customer_phone{};
    QString customer_uuid{};  // empty: no linked customer
    QString device_serial{};
    QString accessories{};
    QString condition_notes{};
    Money quoted_amount{};  // informative only; never negative
    QString promised_at{};  // empty: none given
    QString branch_uuid{};  // empty: the session's branch, else the main branch
};

// The new job's uuid. Refused: an empty device ("أدخل الجهاز / Enter the
// device"), a negative quote, a linked customer that does not exist.
QString create_job(const NewJob& job);

// The job with its lines and total, or nothing.
std::optional<Job> get_job(const QString& job_uuid);

struct JobFilter {
    QString status{};        // only this status when given
    QString query{};         // number, phone, serial, customer name or device contains it
    bool open_only = false;  // without a status: only jobs still with the shop
    QString branch_uuid{};   // empty: the session's branch, else the main branch
    int limit = 300;
};

// The branch's jobs, newest received first, each with its total (no lines).
QList<Job> list_jobs(const JobFilter& filter = {});

// Fields to change; an absent field keeps its stored value.
struct JobChanges {
    std::optional<QString> customer_name{};
    std::optional<QString> customer_phone{};
    std::optional<QString> customer_uuid{};  // "" unlinks
    std::optional<QString> device{};         // may not become empty
    std::optional<QString> device_serial{};
    std::optional<QString> reported_fault{};
    std::optional<QString> accessories{};
    std::optional<QString> condition_notes{};
    std::optional<Money> quoted_amount{};
    std::optional<QString> promised_at{};
    std::optional<QString> notes{};
};

// Nothing given, nothing done. Refused: an unknown job, an empty device, a
// negative quote.
void update_job(const QString& job_uuid, const JobChanges& changes);

// Refused, in this order: an unknown job ("الطلب غير موجود / No such job");
// the same status does nothing; a move the lifecycle does not allow ("لا
// يمكن الانتقال من <current> إلى <wanted> / cannot move from <current> to
// <wanted>"); delivered, which only deliver() reaches.
void set_status(const QString& job_uuid, const QString& status);

// The line's uuid. Quantity 0 means 1; no price means the product's price.
// Refused: an unknown job, a job already delivered or cancelled (its sale,
// or its cancellation, is final), a product that does not exist or is
// deleted ("الصنف غير موجود / No such product"), a negative quantity or price,
// a quantity above pos::MAX_LINE_QUANTITY. Stock is not touched.
QString add_item(const QString& job_uuid, const QString& product_uuid, Qty quantity = Qty(),
                 std::optional<Money> unit_price = std::nullopt);

// Deletes the line. Refused: an unknown line, a job already delivered or
// cancelled.
void remove_item(const QString& item_uuid);

// What delivering the job charges: the sum of its lines, each at the
// currency's decimals as the sale rounds it. Zero for an unknown job.
Money job_total(const QString& job_uuid);

// The cart the job's hand-back sells: one line per job line at the line's
// quantity and price; products deleted since are still charged.
QList<pos::CartLine> job_cart(const QString& job_uuid);

// Hands the device back: in ONE transaction the job's lines are sold through
// pos::create_sale_tx (its customer, no tax, no discount, the note "<job
// number> — <device>") and the job is marked delivered with the sale; the
// sale is announced after the commit. Refused, with nothing written: an
// unknown job, a delivered one ("تم تسليم هذا الطلب مسبقاً / Already
// delivered"), a cancelled one ("هذا الطلب ملغى / This job was cancelled"), a
// job without lines ("أضف قطع الغيار أو أجرة العمل أولاً / Add the parts or
// the labour first"), payments short of the total, and every refusal of the
// sale itself (a stock shortage, credit without a customer, ...).
Sale deliver(const QString& job_uuid, const QList<PaymentLine>& payments);

// deliver() on the caller's write transaction, without the announcement.
pos::CompletedSale _deliver_tx(db::Conn& c, const QString& job_uuid,
                               const QList<PaymentLine>& payments);

// Gives the device back unrepaired: status cancelled, the reason added on a
// line of its own to the notes. Nothing is sold. Refused: an unknown job, a
// delivered one ("تم تسليم هذا الطلب / Already delivered"). A cancelled job
// may be cancelled again (another reason is added).
void cancel(const QString& job_uuid, const QString& reason = QString());

}  // namespace repairs
