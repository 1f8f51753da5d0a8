#pragma once

// The end-of-shift report (Z report) as a picture one thermal roll wide,
// drawn with the receipt canvas: the shift, the sales summary with the range
// of invoice numbers, the tax and the voided invoices, the payment methods,
// the drawer count, the cash session, the best sellers and a line for the
// cashier's signature.
//
//   const auto drawn = receipt::render_zreport_image(*z, store);
//   if (drawn.ok()) printing::print_image_thermal(drawn.image, printer);
//   else ...
//   const auto saved = receipt::save_zreport_image(*z, store);  // when not printed

#include "modules/shifts/z_report.h"
#include "utils/printing/receipt_canvas.h"
#include "utils/printing/receipt_image.h"

#include <QString>

namespace receipt {

// `printed_at` is the print time as shown (local "dd/MM/yyyy  HH:mm"); empty
// means now. Times of the shift are shown in local time.
RenderResult render_zreport_image(const shifts::ZReport& report, const StoreInfo& store = {},
                                  const QString& printed_at = QString());

// "zreport_" + the shift number + ".png", every character of the number
// outside A-Z, a-z, 0-9, "_" and "-" written as "_", so the file always stays
// in its folder.
QString zreport_file_name(const QString& shift_number);

struct SavedPicture {
    QString path;   // where it was written (empty on failure)
    QString error;  // why it was not (empty on success)
    bool ok() const { return error.isEmpty(); }
};

// Draws the report and writes it as an RGB PNG into the receipts folder.
// Never throws.
SavedPicture save_zreport_image(const shifts::ZReport& report, const StoreInfo& store = {});

}  // namespace receipt
