/*
 * Connects the journal to the event bus. Each sale, return, void and purchase-order handler takes
 * the document's uuid from the event, posts it, and catches any failure, logging it on
 * lc_accounting. The posting error therefore never reaches the publisher. A debt event instead
 * posts everything the debt ledger still has queued. register_subscribers also hands the customer
 * module a hook that posts an account payment on the payment's own connection; that lambda catches
 * nothing itself.
 */
#include "modules/accounting/subscribers.h"

#include "core/errors.h"
#include "modules/accounting/catch_up.h"
#include "modules/accounting/journal.h"
#include "modules/accounting/postings.h"
#include "modules/crm/customers.h"
#include "modules/debts/debts.h"

#include <exception>

Q_LOGGING_CATEGORY(lc_accounting, "davo.accounting")

namespace accounting {
namespace {

// This rethrows the exception being handled, so it may only be called from inside a catch block.
// It turns each known kind into its message.
QString error_text() {
    try {
        throw;
    } catch (const AppError& e) {
        return e.message();
    } catch (const DbError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Posts the document named by `key` in the event's data; a failure is logged
// after `what` and goes no further.
void post_named(const Event& event, const char* key, QString (*post)(const QString&),
                const char* what) {
    try {
        const QString uuid = event.data.value(QString::fromLatin1(key)).toString();
        // A missing or non-text key reads as an empty uuid. It is thrown here so it is logged like
        // any other failure.
        if (uuid.isEmpty()) throw AppError(QStringLiteral("no %1 in the event").arg(key));
        post(uuid);
    } catch (...) {
        qCCritical(lc_accounting).noquote() << QString::fromLatin1(what) + error_text();
    }
}

}  // namespace

void register_subscribers() {
    // The static flag keeps a second call from subscribing every handler twice.
    static bool registered = false;
    if (registered) return;
    registered = true;
    bus().subscribe(QString::fromLatin1(Events::SALE_COMPLETED), _on_sale_completed);
    bus().subscribe(QString::fromLatin1(Events::RETURN_COMPLETED), _on_return_completed);
    bus().subscribe(QString::fromLatin1(Events::SALE_VOIDED), _on_sale_voided);
    bus().subscribe(QString::fromLatin1(Events::PO_RECEIVED), _on_po_received);
    for (const char* name : {debts::EVENT_CREATED, debts::EVENT_PAYMENT, debts::EVENT_CANCELLED})
        bus().subscribe(QString::fromLatin1(name), _on_debt_event);
    // The hook runs inside the payment's transaction, so an exception from _post_account_payment
    // is not swallowed here.
    crm::set_account_payment_hook([](db::Conn& c, const crm::AccountPayment& p) {
        _post_account_payment(c, p.customer_uuid, p.customer_name, p.amount, p.ts);
    });
}

void _on_sale_completed(const Event& event) {
    // An edit re-announces its sale. Only a new sale's announcement reaches the posting.
    if (!is_new_sale_event(event)) return;
    post_named(event, "sale_uuid", post_sale_entry, "Failed to post sale entry: ");
}

void _on_return_completed(const Event& event) {
    post_named(event, "return_uuid", post_return_entry, "Failed to post return entry: ");
}

void _on_sale_voided(const Event& event) {
    post_named(event, "sale_uuid", post_void_entry, "Failed to post void entry: ");
}

void _on_po_received(const Event& event) {
    post_named(event, "order_uuid", post_purchase_entry, "Failed to post PO entry: ");
}

// The event's data is not read: all queued documents of the three kinds are posted, including this
// one.
void _on_debt_event(const Event& /*event*/) {
    try {
        _post_queued({QString::fromLatin1(REF_DEBT), QString::fromLatin1(REF_DEBT_PAYMENT),
                      QString::fromLatin1(REF_DEBT_CANCEL)});
    } catch (...) {
        qCCritical(lc_accounting).noquote()
            << QStringLiteral("Failed to post debt entry: ") + error_text();
    }
}

}  // namespace accounting
