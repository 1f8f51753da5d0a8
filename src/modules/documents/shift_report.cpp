/*
 * Prints a Z report on a thermal printer by first rendering it to an image. Every failure, whether
 * thrown or returned, comes back as a false result with a message rather than an exception.
 */
#include "modules/documents/documents.h"
#include "modules/printing/print_output.h"
#include "utils/printing/zreport_image.h"

#include <exception>

namespace documents {

printing::PrintResult print_shift_report(const shifts::ZReport& report,
                                         const receipt::StoreInfo& store,
                                         const QString& printer_name) {
    try {
        // A blank or whitespace-only printer name stops the call before any rendering is done.
        if (printer_name.trimmed().isEmpty())
            return {false, printing::NO_RECEIPT_PRINTER.toString()};
        const receipt::RenderResult drawn = receipt::render_zreport_image(report, store);
        if (!drawn.ok()) return {false, drawn.error};
        return printing::print_image_thermal(drawn.image, printer_name);
    } catch (const std::exception& e) {
        return {false, QString::fromUtf8(e.what())};
    }
}

}  // namespace documents
