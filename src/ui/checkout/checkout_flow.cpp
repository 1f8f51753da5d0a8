#include "ui/checkout/checkout_flow.h"

#include "core/errors.h"
#include "core/i18n/i18n.h"
#include "core/settings/settings.h"
#include "modules/payments/payment_methods.h"
#include "modules/pos/sale.h"
#include "modules/pos/sale_queries.h"
#include "modules/pos/totals.h"
#include "modules/printing/drawer.h"
#include "modules/printing/print_output.h"
#include "modules/printing/printer_rules.h"
#include "modules/shifts/shifts.h"
#include "ui/checkout/cash_dialog.h"
#include "ui/checkout/payment_method_dialog.h"
#include "ui/checkout/receipt_dialog.h"
#include "ui/checkout/split_payment_dialog.h"
#include "ui/widgets/message_box.h"
#include "utils/printing/receipt_image.h"

#include <QDialog>

#include <cstdio>
#include <exception>

namespace {

const QString kCash = QStringLiteral("cash");
const QString kReceiptLayout = QStringLiteral("receipt");

CheckoutDialogSeam* current_seam = nullptr;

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
    if (r.split) {
        SplitPaymentDialog dialog(total, parent);
        if (CheckoutDialogSeam::exec(dialog) != QDialog::Accepted) return std::nullopt;
        return dialog.lines();
    }
    const QString method = r.method_code.isEmpty() ? kCash : r.method_code;
    if (method == kCash) {
        CashDialog dialog(total, parent);
        if (CheckoutDialogSeam::exec(dialog) != QDialog::Accepted) return std::nullopt;
        return QList<PaymentLine>{{kCash, dialog.tendered()}};
    }
    return QList<PaymentLine>{{method, total}};
}

// The tickets the routing rules ask for, and the receipt on screen when none
// of them was the customer's receipt. Failures are added to `failures`.
// A printer that did not take the drawer pulse (`dead_printer`) is not asked
// again: it would cost the spooler's whole wait a second time.
void print_receipt_and_tickets(QWidget* parent, const Sale& sale, const AppSettings& settings,
                               const QString& dead_printer, const QString& dead_error,
                               QStringList& failures) {
    const receipt::StoreInfo store = receipt::StoreInfo::from_settings(settings);
    bool receipt_out = false;
    try {
        const QList<printer_rules::Route> routes =
            printer_rules::routes_for_sale(sale.items, QStringLiteral("sale"), true);
        QList<printer_rules::Route> to_send;
        QList<std::optional<printing::RoutePrint>> results(routes.size());
        QList<int> sent_at;
        for (int i = 0; i < routes.size(); ++i) {
            if (!dead_printer.isEmpty() && routes[i].printer_name() == dead_printer) {
                results[i] =
                    printing::RoutePrint{printing::route_label(routes[i]), false, dead_error};
            } else {
                to_send.append(routes[i]);
                sent_at.append(i);
            }
        }
        const QList<printing::RoutePrint> sent = printing::print_routes(sale, to_send, store);
        for (int j = 0; j < sent.size() && j < sent_at.size(); ++j) results[sent_at[j]] = sent[j];
        for (int i = 0; i < routes.size(); ++i) {
            if (!results[i]) continue;
            const printing::RoutePrint& r = *results[i];
            if (r.ok && routes[i].rule.layout == kReceiptLayout) receipt_out = true;
            if (!r.ok) failures << r.label + QStringLiteral(": ") + r.error;
        }
    } catch (const std::exception& e) {
        failures << message_of(e);
    }

    if (!receipt_out) {
        const QString text = receipt::build_receipt_text(sale, store, settings.receipt_footer);
        ReceiptDialog dialog(text, sale.sale_number, false, sale, parent);
        CheckoutDialogSeam::exec(dialog);
    }
}

}  // namespace

CheckoutFlow::CheckoutFlow(QWidget* parent) : parent_(parent) {}

CheckoutOutcome CheckoutFlow::run(const CheckoutRequest& request) {
    if (running_) return {};
    running_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{running_};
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

    SettingsPtr settings = get_settings();
    const Rate tax_rate = Rate::from_double(settings->tax_rate);
    const Money total = pos::compute_totals(request.cart, request.discount, tax_rate).total;

    const std::optional<QList<PaymentLine>> payments = take_payment(parent, request, total);
    if (!payments) return {};

    Sale sale;
    try {
        sale = pos::create_sale(request.cart, *payments,
                                {.customer_uuid = request.customer_uuid,
                                 .discount_amount = request.discount,
                                 .tax_rate = tax_rate});
    } catch (const std::exception& e) {
        show_error(parent, message_of(e));
        return {};
    }

    // The sale is stored: whatever follows only reports.
    CheckoutOutcome outcome{true, sale};
    try {
        if (request.on_sold) request.on_sold(sale);
        QStringList failures;
        const printing::PrintResult opened = drawer::open_for_sale(sale);
        QString dead_printer;
        if (!opened.ok && !opened.error.isEmpty()) {
            failures << i18n::tr(QStringLiteral("pos.drawer_failed"),
                                 {{QStringLiteral("err"), opened.error}});
            dead_printer = drawer::drawer_printer_name();
        }

        // Read back so the receipt has the stored lines and the names of the
        // customer and the cashier.
        std::optional<Sale> stored;
        try {
            stored = pos::get_sale(sale.uuid);
        } catch (const std::exception& e) {
            std::fprintf(stdout, "[checkout] sale %s not read back: %s\n",
                         sale.sale_number.toUtf8().constData(), e.what());
        }
        if (stored) outcome.sale = *stored;

        settings = get_settings();
        print_receipt_and_tickets(parent, *outcome.sale, *settings, dead_printer, opened.error,
                                  failures);
        if (!failures.isEmpty())
            ui::alert(parent, i18n::tr(QStringLiteral("pos.print_failed_on")) + QLatin1Char('\n') +
                                  failures.join(QLatin1Char('\n')));
    } catch (const std::exception& e) {
        show_error(parent, message_of(e));
    }
    return outcome;
}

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

QString initial_method_code(const QList<PosMethodEntry>& entries) {
    for (const PosMethodEntry& e : entries)
        if (e.code == kCash) return kCash;
    return entries.isEmpty() ? kCash : entries.first().code;
}

std::optional<QString> choose_payment_method(QWidget* parent, const QList<PosMethodEntry>& entries,
                                             const QString& current_code) {
    PaymentMethodDialog dialog(entries, current_code, parent);
    if (CheckoutDialogSeam::exec(dialog) != QDialog::Accepted || dialog.chosen_code().isEmpty())
        return std::nullopt;
    return dialog.chosen_code();
}

CheckoutDialogSeam::CheckoutDialogSeam(Handler handler)
    : handler_(std::move(handler)), previous_(current_seam) {
    current_seam = this;
}

CheckoutDialogSeam::~CheckoutDialogSeam() { current_seam = previous_; }

int CheckoutDialogSeam::exec(QDialog& dialog) {
    CheckoutDialogSeam* seam = current_seam;
    if (!seam) return dialog.exec();
    seam->opened_ << QString::fromLatin1(dialog.metaObject()->className());
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    if (seam->handler_) seam->handler_(&dialog);
    if (dialog.isVisible()) dialog.reject();
    return dialog.result();
}
