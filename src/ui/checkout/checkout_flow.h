#pragma once

// Checkout: the till's cart becomes a completed sale. The flow warns when the
// cashier has no open shift, takes the payment (the cash dialog with change,
// the split dialog, or the chosen method for the whole total), stores the sale
// through pos::create_sale and hands the drawer pulse and the tickets the
// routing rules ask for to the print worker (modules/printing/print_queue.h).
// When the worker is done with the sale, the flow shows the receipt on screen
// if no paper receipt came out, and one alert with what failed.
//
//   CheckoutFlow checkout(this);                       // one per till screen
//   const CheckoutOutcome out = checkout.run({.cart = cart_,
//                                             .discount = discount,
//                                             .customer_uuid = customer_uuid_,
//                                             .method_code = method_code_});
//   if (out.sold) clear_cart_without_asking();          // customer and method stay
//   // (or pass .on_sold = [this](const Sale&) { clear_cart_without_asking(); })
//   QTimer::singleShot(50, code_field, [=] { code_field->setFocus(); });
//
// What run() guarantees:
// - A sale is stored at most once per call, and a call made while another is
//   still running (F12 or the charge button pressed again while a dialog of
//   the first one is up) returns {sold = false} at once and does nothing.
// - When the sale cannot be stored (empty cart, credit or points without a
//   customer, stock short, ...) its message is shown in one alert
//   (common.error_detail) and nothing was stored: keep the cart as it is.
// - Once the sale is stored, sold is true whatever happens after: a drawer or
//   printer failure never undoes it.
// - It never waits for a printer: it returns once the sale is stored and its
//   jobs are queued. The drawer pulse goes first. Later, on this thread's
//   event loop, the sale's report arrives: the receipt dialog when no receipt
//   came out, then one alert (pos.print_failed_on) listing the failures. A
//   report that arrives while a checkout's dialogs are up, or while another
//   report is on screen, waits for them to close; a report whose till (or
//   dialog) is gone by then is shown over no window rather than lost. A
//   printer that did not take the drawer pulse is not asked for that sale's
//   tickets.
// - The amount to pay is pos::compute_totals' total for the cart, the discount
//   and the shop's tax rate, the same figure the sale stores.
//
// Runs on the GUI thread; the dialogs are modal. Tests wait for the reports
// with printing::print_queue().wait_idle(timeout).

#include "core/money/money.h"
#include "core/records.h"
#include "modules/pos/cart.h"
#include "modules/pos/sale.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QDialog;

struct CheckoutRequest {
    QList<pos::CartLine> cart{};
    Money discount{};         // the invoice discount box
    QString customer_uuid{};  // empty: a walk-in sale
    QString method_code{};  // the payment method chosen on the till ("cash", "card", a shop's code)
    bool split = false;     // the split button: the split dialog decides the payment lines
    // Called once, as soon as the sale is stored and before the drawer, the
    // printing and the receipt window: the till empties its cart here, so the
    // sold cart is never on screen while the receipt is. Optional.
    std::function<void(const Sale&)> on_sold{};
    // The tax rate of the sale; absent: the shop's (settings). A repair
    // handed back is charged untaxed.
    std::optional<Rate> tax_rate{};
    // Stores the sale instead of pos::create_sale, for an operation that
    // writes the sale together with rows of its own in one transaction (a
    // repair handed back): it is given the payment lines and the sale's
    // options, and answers the stored sale or throws its refusal. Optional.
    std::function<Sale(const QList<PaymentLine>&, const pos::SaleOptions&)> store{};
};

struct CheckoutOutcome {
    bool sold = false;           // the sale is stored: empty the cart, target and discount
    std::optional<Sale> sale{};  // the stored sale (with its lines and payments) when sold
};

class CheckoutFlow {
public:
    // Dialogs and message boxes are shown over `parent`.
    explicit CheckoutFlow(QWidget* parent);

    // Steps: empty cart → shift check → total → payment → sale → drawer and
    // tickets queued. Returns when the payment dialogs are closed and the
    // sale is stored; the print report comes later.
    CheckoutOutcome run(const CheckoutRequest& request);

    bool running() const { return running_; }

private:
    QPointer<QWidget> parent_;
    bool running_ = false;
};

// The till's open-drawer button: pulses the drawer (open_manually); silent on
// success, pos.drawer_denied when the user's role may not open it,
// pos.drawer_failed with the error otherwise.
void open_drawer_manually(QWidget* parent);

// One payment method as the till offers it.
struct PosMethodEntry {
    QString code{};
    QString label{};       // a built-in's translated label, a shop's method's label(language)
    QString image_path{};  // the method's stored picture, or empty
};

// The active methods in their order; the four built-ins (translated) when the
// list is empty or cannot be read.
QList<PosMethodEntry> pos_method_entries();

// The code the till selects at first in `entries`: "cash" when offered, else
// the first entry's code, else "cash".
QString initial_method_code(const QList<PosMethodEntry>& entries);

// The payment method picker (PaymentMethodDialog) over `entries`, with
// `current_code` checked. The chosen code, or nothing when it was cancelled.
std::optional<QString> choose_payment_method(QWidget* parent, const QList<PosMethodEntry>& entries,
                                             const QString& current_code);

// For tests: while a CheckoutDialogSeam exists, each checkout dialog (cash,
// split, receipt, method picker) is shown without a modal loop and handed to
// the handler, which drives the real widgets (type an amount, click confirm)
// as a cashier would; the dialog's result is then read as usual. A dialog the
// handler leaves open counts as cancelled (the receipt dialog as closed). One
// seam at a time; a nested seam takes over and hands back on destruction.
class CheckoutDialogSeam {
public:
    using Handler = std::function<void(QDialog*)>;

    explicit CheckoutDialogSeam(Handler handler = {});
    ~CheckoutDialogSeam();
    CheckoutDialogSeam(const CheckoutDialogSeam&) = delete;
    CheckoutDialogSeam& operator=(const CheckoutDialogSeam&) = delete;

    void set_handler(Handler handler) { handler_ = std::move(handler); }
    // Class names of the dialogs opened so far, in order ("CashDialog", ...).
    const QStringList& opened() const { return opened_; }

    // Runs `dialog` under the current seam, or modally when there is none;
    // returns its result (QDialog::Accepted or Rejected).
    static int exec(QDialog& dialog);

private:
    Handler handler_;
    QStringList opened_;
    CheckoutDialogSeam* previous_ = nullptr;
};
