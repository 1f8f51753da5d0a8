/*
 * Draws the two thermal debt documents on a ReceiptCanvas: one debt's statement with its payments,
 * and a report over a list of debts. It also hands both of them to the debts printing. Both start
 * with the same head (store name, then address and phone when present) and take their print time
 * from printed_at, or from debts::print_time_now when that is empty. install_debt_pictures wraps
 * each builder so that a failed render throws its error message instead of returning an image. The
 * registered builders pass no printed_at, so printed copies always show the current time.
 */
#include "modules/debts/debt_documents.h"
#include "modules/documents/documents.h"
#include "utils/format/format.h"

namespace documents {
namespace {

using receipt::FS_LARGE;
using receipt::FS_NORMAL;
using receipt::FS_SMALL;

// Turns a UTF-16 literal into a QString for the Arabic labels.
QString ar(const char16_t* text) { return QString::fromUtf16(text); }
// Empty texts print as "—" so a row never shows a blank value.
QString or_dash(const QString& text) { return text.isEmpty() ? QStringLiteral("—") : text; }

// A sign or a Latin figure keeps its place at the start of a right-to-left line.
const QChar kLeftToRight(0x200E);

// A date inside an Arabic line keeps its year first: its parts are not
// reordered as if each were a number of its own.
QString left_to_right(const QString& text) { return QChar(0x202A) + text + QChar(0x202C); }

// The left-to-right mark comes first so that a minus sign or the digits keep their place at the
// start of a right-to-left line. The store's currency follows the number.
QString amount(Money value, const receipt::StoreInfo& store) {
    return kLeftToRight + fmt_num(value) + u' ' + store.currency;
}

QString when(const QString& printed_at) {
    return printed_at.isEmpty() ? debts::print_time_now() : printed_at;
}

// The store's name, then its address and phone when it has them.
void head(receipt::ReceiptCanvas& c, const receipt::StoreInfo& store) {
    // A store name that is blank after trimming falls back to a fixed name. The head is one to
    // three lines, depending on whether address and phone are set.
    c.center(store.name.trimmed().isEmpty() ? QStringLiteral("Davo") : store.name, FS_LARGE, true);
    if (!store.address.isEmpty()) c.center(store.address, FS_SMALL);
    if (!store.phone.isEmpty()) c.center(store.phone, FS_SMALL);
}

// Prints a blank line, the label, a blank line, the dashed line to sign on, and a blank line, so
// the signature has room on the paper.
void signature(receipt::ReceiptCanvas& c, const QString& label) {
    c.space();
    c.center(label, FS_SMALL);
    c.space();
    c.center(QStringLiteral("_ _ _ _ _ _ _ _ _ _ _ _ _ _ _"), FS_SMALL);
    c.space();
}

}  // namespace

receipt::RenderResult build_debt_statement_image(const debts::Debt& debt,
                                                 const QList<debts::DebtPayment>& payments,
                                                 const receipt::StoreInfo& store,
                                                 const QString& printed_at) {
    receipt::ReceiptCanvas c;
    head(c, store);
    c.div(true);
    c.center(debts::debt_title(debt), FS_NORMAL, true);
    c.center(QStringLiteral("STATEMENT OF ACCOUNT"), FS_SMALL);
    c.div();
    c.split(ar(u"الاسم"), or_dash(debt.party_name));
    // The phone and due-date rows appear only when set, while the name row always prints.
    if (!debt.party_phone.isEmpty()) c.split(ar(u"الهاتف"), debt.party_phone);
    if (!debt.due_date.isEmpty()) c.split(ar(u"تاريخ الاستحقاق"), debt.due_date);
    c.split(ar(u"الحالة"), debts::status_label_ar(debt.status));
    c.split(ar(u"تاريخ الطباعة"), when(printed_at));
    c.div();
    c.split(ar(u"المبلغ الكلي"), amount(debt.original_amount, store));
    c.div();
    c.center(ar(u"المدفوعات"), FS_NORMAL, true);
    c.div();
    if (payments.isEmpty()) c.center(ar(u"لا توجد مدفوعات مسجلة"), FS_SMALL);
    for (const debts::DebtPayment& p : payments) {
        c.split(debts::method_label_ar(p.method),
                p.created_at.left(10) + QStringLiteral("   ") + amount(p.amount, store));
        if (!p.notes.isEmpty()) c.right(p.notes, FS_SMALL);
    }
    c.div(true);
    // The totals come from the debt's stored paid and remaining amounts, not from adding up the
    // payments listed above.
    c.split(ar(u"إجمالي المدفوع"), amount(debt.paid_amount, store));
    c.split(ar(u"المتبقي"), amount(debt.remaining_amount, store), FS_LARGE, true);
    c.div(true);
    signature(c, ar(u"توقيع المستلم"));
    return c.render();
}

receipt::RenderResult build_debts_report_image(const QList<debts::Debt>& list,
                                               const std::optional<debts::DebtSummary>& summary,
                                               const QString& filter_note,
                                               const receipt::StoreInfo& store,
                                               const QString& printed_at) {
    receipt::ReceiptCanvas c;
    head(c, store);
    c.div(true);
    c.center(ar(u"تقرير الديون والمديونيات"), FS_NORMAL, true);
    c.center(QStringLiteral("DEBTS REPORT"), FS_SMALL);
    c.div();
    c.split(ar(u"تاريخ الطباعة"), when(printed_at));
    c.split(ar(u"عدد السجلات"), QString::number(list.size()));
    if (!filter_note.isEmpty()) c.right(ar(u"التصفية: ") + filter_note, FS_SMALL);
    c.div();
    // The summary block prints only when a summary is passed, and its figures are taken as given.
    if (summary) {
        c.center(ar(u"الملخص"), FS_NORMAL, true);
        c.div();
        c.split(ar(u"ديون العملاء"), amount(summary->total_receivable, store));
        c.split(ar(u"ديون الموردين"), amount(summary->total_payable, store));
        c.split(ar(u"ديون متأخرة"), QString::number(summary->overdue_count));
        c.split(ar(u"تستحق هذا الشهر"), QString::number(summary->month_due));
        c.div();
    }
    // This total adds up the remaining amount of every debt in the list as passed, whatever their
    // status. It is separate from the summary's totals.
    Money remaining;
    if (list.isEmpty()) c.center(ar(u"لا توجد سجلات"), FS_SMALL);
    for (const debts::Debt& d : list) {
        remaining += d.remaining_amount;
        c.split(or_dash(d.party_name), amount(d.remaining_amount, store));
        // The due date is wrapped in a left-to-right embedding so that its year stays first inside
        // the Arabic line.
        c.right(debts::kind_label_ar(d.debt_type) + QStringLiteral(" · ") +
                    debts::status_label_ar(d.status) + QStringLiteral(" · ") + ar(u"استحقاق ") +
                    left_to_right(or_dash(d.due_date)),
                FS_SMALL);
    }
    c.div(true);
    c.split(ar(u"إجمالي المتبقي"), amount(remaining, store), FS_LARGE, true);
    c.div(true);
    c.space();
    return c.render();
}

void install_debt_pictures() {
    // The debts printing wants a picture or an exception: a picture that
    // could not be drawn says why instead of printing blank paper.
    const auto picture = [](const receipt::RenderResult& drawn) {
        // A render that is not ok becomes a std::runtime_error carrying its error text.
        if (!drawn.ok()) throw std::runtime_error(drawn.error.toStdString());
        return drawn.image;
    };
    debts::set_thermal_builders(
        {[picture](const debts::Debt& debt, const QList<debts::DebtPayment>& payments,
                   const receipt::StoreInfo& store) {
             return picture(build_debt_statement_image(debt, payments, store));
         },
         [picture](const QList<debts::Debt>& list, const std::optional<debts::DebtSummary>& s,
                   const QString& note, const receipt::StoreInfo& store) {
             return picture(build_debts_report_image(list, s, note, store));
         }});
}

}  // namespace documents
