/*
 * Lays out the repair intake ticket on the receipt canvas line by line and turns it into a
 * picture; print_job_ticket then checks the printer name, draws through render_job_ticket and
 * hands the picture to the thermal printer. Any exception thrown while drawing is caught and
 * returned as the result's error, so neither function throws.
 */
#include "modules/repairs/job_ticket.h"

#include "modules/printing/print_output.h"
#include "utils/format/format.h"

#include <exception>

namespace repairs {
namespace {

QString ar(const char16_t* text) { return QString::fromUtf16(text); }

// Collapses runs of whitespace and shows an em dash for a blank field, so a missing customer name
// still leaves a row: "  " prints as "—".
QString or_dash(const QString& text) {
    const QString t = text.simplified();
    return t.isEmpty() ? QStringLiteral("—") : t;
}

// A sign or a Latin figure stays where it is typed inside a right-to-left line.
const QChar kLeftToRight(0x200E);

}  // namespace

receipt::RenderResult render_job_ticket(const Job& job, const receipt::StoreInfo& store) {
    using namespace receipt;
    try {
        ReceiptCanvas c(PAPER_WIDTH);
        // A store with no name set prints a fixed fallback name.
        c.center(store.name.isEmpty() ? QStringLiteral("Davo") : store.name, FS_LARGE, true);
        if (!store.address.isEmpty()) c.center(store.address, FS_SMALL);
        if (!store.phone.isEmpty()) c.center(store.phone, FS_SMALL);
        c.div(true);
        c.center(ar(u"إيصال استلام جهاز للصيانة"), FS_NORMAL, true);
        c.center(QStringLiteral("REPAIR TICKET"), FS_SMALL);
        c.space(true);
        c.center(job.job_number, FS_STORE, true);
        c.div();

        c.split(ar(u"تاريخ الاستلام"), fmt_datetime(job.received_at));
        c.split(ar(u"العميل"), or_dash(job.customer_name));
        c.split(ar(u"الهاتف"), or_dash(job.customer_phone));
        c.split(ar(u"الجهاز"), or_dash(job.device));
        if (!job.device_serial.trimmed().isEmpty())
            c.split(ar(u"الرقم التسلسلي"), job.device_serial.simplified());
        c.div();
        // The fault and the accessories may run long: they wrap.
        c.right(ar(u"العطل: ") + or_dash(job.reported_fault));
        c.right(ar(u"الملحقات: ") + or_dash(job.accessories));
        if (!job.condition_notes.trimmed().isEmpty())
            c.right(ar(u"حالة الجهاز: ") + job.condition_notes.simplified());
        // The divider is drawn only when a quote above zero or a promised date follows, so a job
        // with neither gets no empty section.
        if (job.quoted_amount > Money() || !job.promised_at.isEmpty()) c.div();
        if (job.quoted_amount > Money())
            c.split(ar(u"السعر التقديري"),
                    kLeftToRight + fmt_amount(job.quoted_amount, store.currency), FS_NORMAL, true);
        if (!job.promised_at.isEmpty()) c.split(ar(u"موعد التسليم"), fmt_date(job.promised_at));
        c.div(true);
        c.center(ar(u"احتفظ بهذا الإيصال لاستلام جهازك"), FS_SMALL);
        c.center(QStringLiteral("Keep this ticket to collect your device"), FS_SMALL);
        return c.render();
    } catch (const std::exception& e) {
        RenderResult failed;
        failed.error = QString::fromUtf8(e.what());
        return failed;
    }
}

printing::PrintResult print_job_ticket(const Job& job, const receipt::StoreInfo& store,
                                       const QString& printer_name) {
    // A blank printer name is answered before anything is drawn; the name is trimmed before it
    // reaches the printer.
    if (printer_name.trimmed().isEmpty()) return {false, printing::NO_RECEIPT_PRINTER.toString()};
    const receipt::RenderResult drawn = render_job_ticket(job, store);
    // The drawing error is appended to the fixed message, so the operator sees the cause.
    if (!drawn.ok()) return {false, printing::TICKET_NOT_PREPARED.toString() + drawn.error};
    return printing::print_image_thermal(drawn.image, printer_name.trimmed());
}

}  // namespace repairs
