#pragma once

// The customer receipt: as a picture for thermal printers and as plain text
// (shown on screen, saved beside the data, and printed when the picture
// cannot be).

#include "core/records.h"
#include "utils/printing/receipt_canvas.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

struct AppSettings;

namespace receipt {

// The shop as its receipts show it.
struct StoreInfo {
    QString name = QStringLiteral("Davo");
    QString address;
    QString phone;
    QString currency = QStringLiteral("د.ل");  // after the grand total

    // store_name, store_address, store_phone and currency of the settings.
    static StoreInfo from_settings(const AppSettings& settings);
};

// The footer when the shop has set none.
QString default_footer();

inline constexpr int RECEIPT_TEXT_WIDTH = 42;  // characters per plain-text line

// What a reprinted receipt says near its top, so that a copy handed out again
// cannot pass as a second sale. The first print carries no mark.
inline constexpr QStringView COPY_MARK = u"نسخة / COPY";

// The receipt picture, PAPER_WIDTH dots wide: header, sale details, the item
// table, totals, payments and change, footer. Times are shown in local time.
// A reprint (`copy`) carries COPY_MARK above the store's name.
RenderResult render_receipt_image(const Sale& sale, const StoreInfo& store = {},
                                  const QString& footer = default_footer(), bool copy = false);

// Serial numbers (IMEI and the like) sold on each line of the sale, by line
// uuid, in the order they were attached. Reads the shop's database; lines
// without a uuid, a missing database or any failure give no entries.
QHash<QString, QStringList> sold_serials(const Sale& sale);

// The plain-text receipt, `width` characters wide, lines joined by "\n".
// Reads the serial numbers sold with sold_serials().
QString build_receipt_text(const Sale& sale, const StoreInfo& store = {},
                           const QString& footer = default_footer(),
                           int width = RECEIPT_TEXT_WIDTH);
// The same with the serial numbers given (by line uuid).
QString build_receipt_text(const Sale& sale, const QHash<QString, QStringList>& serials,
                           const StoreInfo& store, const QString& footer,
                           int width = RECEIPT_TEXT_WIDTH);

// A plain-text receipt with COPY_MARK centred on a first line of its own.
QString mark_as_copy(const QString& receipt_text, int width = RECEIPT_TEXT_WIDTH);

// Sample lines for the receipt preview of the settings screen.
inline constexpr QStringView SAMPLE_RECEIPT_INVOICE_NO = u"فاتورة رقم: MAIN-2026-00001";
inline constexpr QStringView SAMPLE_RECEIPT_DATE = u"التاريخ: 2026-01-01  10:30";
inline constexpr QStringView SAMPLE_RECEIPT_HEADER = u"الصنف            الكمية  السعر  الإجمالي";
inline constexpr QStringView SAMPLE_RECEIPT_ROWS[] = {
    u"منتج تجريبي        2    5.000   10.000",
    u"منتج آخر           1    3.500    3.500",
};
inline constexpr QStringView SAMPLE_RECEIPT_TOTAL = u"الإجمالي: 13.500 د.ل";

}  // namespace receipt
