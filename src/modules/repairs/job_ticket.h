#pragma once

// The ticket the customer takes home when leaving a device: the shop, the
// job's number in large print (what the customer quotes when coming back),
// when it was taken in, who left it, the device, its fault and what came with
// it, the quote and the promised date. Drawn with the receipt canvas, so
// Arabic prints joined, and sent as a raster picture to the receipt printer.
//
//   const auto job = repairs::get_job(uuid);
//   const printing::PrintResult r = repairs::print_job_ticket(*job, store, printer);

#include "modules/printing/print_result.h"
#include "modules/repairs/repairs.h"
#include "utils/printing/receipt_canvas.h"
#include "utils/printing/receipt_image.h"

#include <QString>

namespace repairs {

// Times are shown in local time. Drawing never throws.
receipt::RenderResult render_job_ticket(const Job& job, const receipt::StoreInfo& store = {});

// Draws the ticket and prints it on `printer_name`, then cuts. Never throws:
// a ticket that cannot be drawn or a printer that refuses is told in the
// answer's error.
printing::PrintResult print_job_ticket(const Job& job, const receipt::StoreInfo& store,
                                       const QString& printer_name);

}  // namespace repairs
