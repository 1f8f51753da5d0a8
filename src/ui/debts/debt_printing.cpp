/*
 * print_statement and print_debts_list wrap the HTML builder, and the receipt-image builder when
 * the thermal builders are available, in lambdas. print_document then asks for the format and
 * calls only the builder it needs. The lambdas capture the arguments and the store block by
 * reference, which holds because print_document calls them before those functions return. Default
 * printers are looked up by role in the printers registry. Each outcome except a cancelled dialog
 * or format question ends in exactly one message box.
 */
#include "ui/debts/debt_printing.h"

#include "core/i18n/i18n.h"
#include "core/settings/settings.h"
#include "modules/debts/debt_documents.h"
#include "modules/printing/print_output.h"
#include "modules/printing/printers.h"
#include "ui/debts/a4_print.h"
#include "ui/widgets/message_box.h"

#include <functional>

namespace debts_ui {
namespace {

QString t_err(const char* key, const QString& err) {
    return i18n::tr(QString::fromLatin1(key), {{QStringLiteral("err"), err}});
}

QString error_text(const std::exception& e) {
    // An AppError gives its own message; any other exception gives its what() text.
    if (const auto* app = dynamic_cast<const AppError*>(&e)) return app->message();
    return QString::fromUtf8(e.what());
}

QString default_printer(QStringView role) {
    // Any failure to read the registry is treated as if no printer were set.
    try {
        if (const auto p = printers::get_default_printer(role.toString())) return p->printer_name;
    } catch (const std::exception&) {
        // No registry to read: as if none were set.
    }
    return {};
}

void print_document(QWidget* parent, const QString& title, const std::function<QString()>& html,
                    const std::function<QImage()>& image) {
    QString format = QStringLiteral("a4");
    // With no image builder the format is A4 without asking. Dismissing the format question
    // returns silently.
    if (image) {
        const auto chosen = ui::ask_print_format(parent);
        if (!chosen) return;
        format = *chosen;
    }
    printing::PrintResult result;
    if (format == QLatin1String("thermal")) {
        const QString printer = default_printer(printers::ROLE_RECEIPT);
        // Receipt printing needs a configured receipt printer and has no dialog to fall back on,
        // so without one it alerts and stops.
        if (printer.isEmpty()) {
            ui::alert(parent, i18n::tr(QStringLiteral("debts.no_printer")));
            return;
        }
        QImage picture;
        try {
            picture = image();
            // A null image is turned into an exception so it reaches the same receipt-failed alert
            // as a builder that throws.
            if (picture.isNull()) throw std::runtime_error("empty picture");
        } catch (const std::exception& e) {
            ui::alert(parent, t_err(i18n::tr_key("debts.receipt_failed"), error_text(e)));
            return;
        }
        result = printing::print_image_thermal(picture, printer);
    } else {
        QString document;
        try {
            document = html();
        } catch (const std::exception& e) {
            ui::alert(parent, t_err(i18n::tr_key("debts.report_failed"), error_text(e)));
            return;
        }
        const ui::PrintOutcome out =
            print_report_a4(document, default_printer(printers::ROLE_REPORT), title, parent);
        // A cancelled dialog ends silently; any other A4 failure is reported with its error text
        // below.
        if (!out.ok && out.error == QLatin1String("cancelled")) return;
        result = {out.ok, out.error};
    }
    if (result.ok)
        ui::info(parent, i18n::tr(QStringLiteral("debts.printed_ok")));
    else
        ui::alert(parent, t_err(i18n::tr_key("debts.print_failed"), result.error));
}

}  // namespace

receipt::StoreInfo store_block() {
    try {
        receipt::StoreInfo s = receipt::StoreInfo::from_settings(*get_settings());
        // A blank or whitespace-only name is replaced. Any exception while reading the settings
        // yields a default StoreInfo.
        if (s.name.trimmed().isEmpty()) s.name = QStringLiteral("Davo");
        return s;
    } catch (const std::exception&) {
        return {};
    }
}

void print_statement(QWidget* parent, const debts::Debt& debt,
                     const QList<debts::DebtPayment>& payments) {
    const receipt::StoreInfo store = store_block();
    const auto& thermal = debts::thermal_builders();
    std::function<QImage()> image;
    // When no thermal builder is available, image stays empty, which sends print_document straight
    // to A4.
    if (thermal.available()) image = [&] { return thermal.statement(debt, payments, store); };
    print_document(
        parent, i18n::tr(QStringLiteral("debts.statement")),
        [&] { return debts::build_debt_statement_html(debt, payments, store); }, image);
}

void print_debts_list(QWidget* parent, const QList<debts::Debt>& list,
                      const debts::DebtSummary& summary, const QString& filter_note) {
    const receipt::StoreInfo store = store_block();
    const auto& thermal = debts::thermal_builders();
    std::function<QImage()> image;
    if (thermal.available())
        image = [&] { return thermal.list(list, summary, filter_note, store); };
    print_document(
        parent, i18n::tr(QStringLiteral("debts.report_title")),
        [&] { return debts::build_debts_report_html(list, summary, filter_note, store); }, image);
}

}  // namespace debts_ui
