/*
 * Runs a checkout from cart to stored sale and hands printing to a queue. CheckoutFlow::run checks
 * the cart and the open shift, computes the total, takes payment through the split, cash or
 * plain-method path, stores the sale, reads it back and submits it for printing. Print reports
 * come back to one presenter, which shows them only when no checkout is running. Each dialog the
 * flow opens goes through CheckoutDialogSeam::exec, which shows it without a modal loop and hands
 * it to a handler while a seam object exists. The free functions list the payment methods, pick
 * the starting method and open the drawer by hand.
 */
#include "ui/checkout/checkout_flow.h"

#include "core/errors.h"
#include "core/i18n/i18n.h"
#include "core/settings/settings.h"
#include "modules/payments/payment_methods.h"
#include "modules/pos/sale.h"
#include "modules/pos/sale_queries.h"
#include "modules/pos/totals.h"
#include "modules/printing/drawer.h"
#include "modules/printing/print_queue.h"
#include "modules/shifts/shifts.h"
#include "ui/checkout/cash_dialog.h"
#include "ui/checkout/payment_method_dialog.h"
#include "ui/checkout/receipt_dialog.h"
#include "ui/checkout/split_payment_dialog.h"
#include "ui/widgets/message_box.h"
#include "utils/printing/receipt_image.h"

#include <QCoreApplication>
#include <QDialog>
#include <QTimer>

#include <cstdio>
#include <exception>

namespace {

// The method used when a request names none, and the method code of the cash dialog's payment
// line.
const QString kCash = QStringLiteral("cash");

// The innermost live seam; each seam constructor sets it and each destructor restores the one
// before.
CheckoutDialogSeam* current_seam = nullptr;

// App and database errors carry their own message; any other exception falls back to what() read
// as UTF-8.
QString message_of(const std::exception& e) {
    if (const auto* app = dynamic_cast<const AppError*>(&e)) return app->message();
    if (const auto* db = dynamic_cast<const DbError*>(&e)) return db->message();
    return QString::fromUtf8(e.what());
}

void show_error(QWidget* parent, const QString& message) {
    ui::alert(parent,
              i18n::tr(QStringLiteral("common.error_detail"), {{QStringLiteral("err"), message}}));
}

// What the customer pays with, as payment lines; nothing when the cashier
// cancelled.
std::optional<QList<PaymentLine>> take_payment(QWidget* parent, const CheckoutRequest& r,
                                               Money total) {
    // A split request wins over method_code. An empty code means cash, and any other method pays
    // exactly the total without a dialog.
    if (r.split) {
        SplitPaymentDialog dialog(total, parent);
        if (CheckoutDialogSeam::exec(dialog) != QDialog::Accepted) return std::nullopt;
        return dialog.lines();
    }
    const QString method = r.method_code.isEmpty() ? kCash : r.method_code;
    if (method == kCash) {
        CashDialog dialog(total, parent);
        if (CheckoutDialogSeam::exec(dialog) != QDialog::Accepted) return std::nullopt;
        // The line holds what was tendered, so for cash it can exceed the bill.
        return QList<PaymentLine>{{kCash, dialog.tendered()}};
    }
    return QList<PaymentLine>{{method, total}};
}

// The receipt on screen when no paper receipt came out, then one alert with
// what failed.
void show_report(QWidget* parent, const printing::SalePrintReport& report) {
    // The receipt dialog comes before the failure alert. An exception from either becomes one
    // error alert and does not escape into the presenter's loop.
    try {
        QStringList failures;
        if (report.drawer_failed())
            failures << i18n::tr(QStringLiteral("pos.drawer_failed"),
                                 {{QStringLiteral("err"), report.drawer.error}});
        failures << report.route_failures();
        // The receipt is shown on screen only when no paper receipt was printed.
        if (!report.receipt_printed) {
            const SettingsPtr settings = get_settings();
            const receipt::StoreInfo store = receipt::StoreInfo::from_settings(*settings);
            const QString text =
                receipt::build_receipt_text(report.sale, store, settings->receipt_footer);
            ReceiptDialog dialog(text, report.sale.sale_number, false, report.sale, parent);
            CheckoutDialogSeam::exec(dialog);
        }
        if (!failures.isEmpty())
            ui::alert(parent, i18n::tr(QStringLiteral("pos.print_failed_on")) + QLatin1Char('\n') +
                                  failures.join(QLatin1Char('\n')));
    } catch (const std::exception& e) {
        show_error(parent, message_of(e));
    }
}

// Print reports outlive the checkout that asked for them (a dialog that sells
// and closes at once): one presenter for the program shows them, one at a
// time and never over the dialogs of a checkout the cashier is in.
class ReportPresenter : public QObject {
public:
    using QObject::QObject;

    // Queued first. If a checkout is running or a report is already on screen, show_pending
    // returns and the report waits.
    void add(QWidget* parent, const printing::SalePrintReport& report) {
        pending_.append({QPointer<QWidget>(parent), report});
        show_pending();
    }
    void checkout_started() { ++checkouts_; }
    // Deferred to the event loop, so waiting reports appear after run has returned and its dialogs
    // are gone, not from inside run's cleanup.
    void checkout_ended() {
        --checkouts_;
        if (!pending_.isEmpty()) QTimer::singleShot(0, this, [this] { show_pending(); });
    }

private:
    void show_pending() {
        // showing_ blocks re-entry: the report dialogs run their own event loops and can receive
        // another add, which only appends, and the while loop then picks it up.
        if (checkouts_ > 0 || showing_) return;
        showing_ = true;
        while (!pending_.isEmpty()) {
            const Pending next = pending_.takeFirst();
            // QPointer gives null once the widget is destroyed, so a report whose parent closed is
            // shown without one.
            show_report(next.parent.data(), next.report);
        }
        showing_ = false;
    }

    struct Pending {
        QPointer<QWidget> parent;
        printing::SalePrintReport report;
    };
    QList<Pending> pending_;
    int checkouts_ = 0;
    bool showing_ = false;
};

// Created on first use and parented to the application object.
ReportPresenter& presenter() {
    // Owned by the application, so it goes with it.
    static ReportPresenter* one = new ReportPresenter(QCoreApplication::instance());
    return *one;
}

}  // namespace

CheckoutFlow::CheckoutFlow(QWidget* parent) : parent_(parent) {}

// Returns an empty outcome for a call made while a checkout is running, an empty cart, a refused
// no-shift warning, a cancelled payment or a failed store. Once the sale is stored, it returns
// success even if the later steps fail.
CheckoutOutcome CheckoutFlow::run(const CheckoutRequest& request) {
    if (running_) return {};
    running_ = true;
    presenter().checkout_started();
    // Resets running_ and ends the presenter's checkout on every return path, the early ones and
    // exceptions included.
    struct Done {
        bool& flag;
        ~Done() {
            flag = false;
            presenter().checkout_ended();
        }
    } done{running_};
    // Null if the owning widget has been destroyed; the alerts and dialogs then open without a
    // parent.
    QWidget* parent = parent_.data();

    if (request.cart.isEmpty()) {
        ui::alert(parent, i18n::tr(QStringLiteral("pos.empty_cart")));
        return {};
    }

    bool shift_open = true;  // a lookup that fails does not stop the sale
    try {
        shift_open = shifts::get_open_shift().has_value();
    } catch (const std::exception& e) {
        std::fprintf(stdout, "[checkout] open shift not read: %s\n", e.what());
    }
    if (!shift_open && !ui::confirm(parent, i18n::tr(QStringLiteral("pos.no_shift_warning"))))
        return {};

    const SettingsPtr settings = get_settings();
    // The request's tax rate if given, otherwise the rate from settings; the same rate is passed
    // on to the stored sale.
    const Rate tax_rate = request.tax_rate.value_or(Rate::from_double(settings->tax_rate));
    // The total is computed once; the payment dialogs take it before the sale is stored.
    const Money total = pos::compute_totals(request.cart, request.discount, tax_rate).total;

    const std::optional<QList<PaymentLine>> payments = take_payment(parent, request, total);
    if (!payments) return {};

    Sale sale;
    try {
        const pos::SaleOptions options{.customer_uuid = request.customer_uuid,
                                       .discount_amount = request.discount,
                                       .tax_rate = tax_rate};
        // request.store replaces create_sale and receives the same payment lines and options.
        sale = request.store ? request.store(*payments, options)
                             : pos::create_sale(request.cart, *payments, options);
    } catch (const std::exception& e) {
        show_error(parent, message_of(e));
        return {};
    }

    // The sale is stored: whatever follows only reports.
    CheckoutOutcome outcome{true, sale};
    try {
        // on_sold runs before the read-back, with the sale as store returned it.
        if (request.on_sold) request.on_sold(sale);
        // Read back so the receipt has the stored lines and the names of the
        // customer and the cashier.
        try {
            // If the read fails or finds nothing, outcome keeps the sale that store returned.
            if (std::optional<Sale> stored = pos::get_sale(sale.uuid)) outcome.sale = *stored;
        } catch (const std::exception& e) {
            std::fprintf(stdout, "[checkout] sale %s not read back: %s\n",
                         sale.sale_number.toUtf8().constData(), e.what());
        }
        // The drawer and the tickets are the print worker's: the cashier can
        // ring up the next sale while a slow or dead printer is waited for.
        const QPointer<QWidget> over(parent);
        // Holds a QPointer, so a parent closed before the printer answers arrives as null and not
        // as a dangling pointer.
        const auto report = [over](const printing::SalePrintReport& r) {
            presenter().add(over.data(), r);
        };
        // When the queue takes nothing, the sale is printed here synchronously and its report goes
        // through the same presenter.
        if (!printing::print_queue().submit_sale(*outcome.sale, &presenter(), report))
            report(printing::print_sale(*outcome.sale));  // the program is closing
    } catch (const std::exception& e) {
        show_error(parent, message_of(e));
    }
    return outcome;
}

// A role refusal gets its own message; any other failure shows the drawer's error text.
void open_drawer_manually(QWidget* parent) {
    const printing::PrintResult r = drawer::open_manually();
    if (r.ok) return;
    if (r.error == QLatin1String(drawer::ROLE_DENIED)) {
        ui::alert(parent, i18n::tr(QStringLiteral("pos.drawer_denied")));
        return;
    }
    ui::alert(parent,
              i18n::tr(QStringLiteral("pos.drawer_failed"), {{QStringLiteral("err"), r.error}}));
}

// Built-in methods use the till's own labels and the rest their label in the current language. A
// failed read is cleared so no partial list is used, and an empty result falls back to the
// built-in codes without images.
QList<PosMethodEntry> pos_method_entries() {
    QList<PosMethodEntry> out;
    try {
        const QString language = i18n::get_language();
        for (const payments::PaymentMethod& m : payments::list_methods(true)) {
            const QString label =
                m.is_builtin ? checkout_ui::builtin_label(m.code) : m.label(language);
            out.append({m.code, label, payments::resolve_image_path(m.image_path)});
        }
    } catch (const std::exception& e) {
        std::fprintf(stdout, "[checkout] payment methods not read: %s\n", e.what());
        out.clear();
    }
    if (out.isEmpty())
        for (QStringView code : payments::BUILTIN_CODES)
            out.append({code.toString(), checkout_ui::builtin_label(code.toString()), QString()});
    return out;
}

// Cash when it is listed, otherwise the first entry, and cash for an empty list.
QString initial_method_code(const QList<PosMethodEntry>& entries) {
    for (const PosMethodEntry& e : entries)
        if (e.code == kCash) return kCash;
    return entries.isEmpty() ? kCash : entries.first().code;
}

// A cancelled dialog and an empty chosen code both give nullopt.
std::optional<QString> choose_payment_method(QWidget* parent, const QList<PosMethodEntry>& entries,
                                             const QString& current_code) {
    PaymentMethodDialog dialog(entries, current_code, parent);
    if (CheckoutDialogSeam::exec(dialog) != QDialog::Accepted || dialog.chosen_code().isEmpty())
        return std::nullopt;
    return dialog.chosen_code();
}

// Seams nest like a stack, so they must be destroyed in reverse order of creation for current_seam
// to come back right.
CheckoutDialogSeam::CheckoutDialogSeam(Handler handler)
    : handler_(std::move(handler)), previous_(current_seam) {
    current_seam = this;
}

CheckoutDialogSeam::~CheckoutDialogSeam() { current_seam = previous_; }

// With no seam, the dialog runs modally as usual. With one, its class name is recorded, it is
// shown without a loop and the handler drives it. A dialog still visible afterwards is rejected,
// and the result is returned.
int CheckoutDialogSeam::exec(QDialog& dialog) {
    CheckoutDialogSeam* seam = current_seam;
    if (!seam) return dialog.exec();
    seam->opened_ << QString::fromLatin1(dialog.metaObject()->className());
    // Preset so a handler that never closes the dialog leaves it rejected.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    if (seam->handler_) seam->handler_(&dialog);
    if (dialog.isVisible()) dialog.reject();
    return dialog.result();
}
