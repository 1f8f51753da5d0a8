#pragma once

// In-store barcodes, their pictures and printed shelf labels.
//
//   const QString code = barcodes::assign_barcode_to_product(uuid);   // "200…", EAN-13
//   const auto png = barcodes::render_barcode_image(code);            // data/barcodes/<code>.png
//   barcodes::print_label({.name = u"تفاح"_s, .price = price, .barcode = code,
//                          .copies = 3, .printer = printer});
//
// An in-store code is "200" (STORE_PREFIX), 9 random digits and the EAN-13
// check digit; it is drawn under the write lock against every code a product,
// a packaging unit or a variant holds (deleted rows included, their codes stay
// on them), so two tills can never hand out one code twice.
//
// Pictures are drawn with libzint: a 13-digit value with a correct check
// digit as EAN-13, anything else as Code 128 (a 13-digit value with a wrong
// check digit would otherwise be drawn as a different code). Labels are
// pictures too, printed through the raster path of the receipt printer, so
// Arabic names print joined. Drawing and printing never throw.

#include "core/db/db.h"
#include "core/money/money.h"
#include "modules/printing/print_result.h"

#include <QImage>
#include <QList>
#include <QRandomGenerator>
#include <QString>

#include <functional>
#include <optional>

namespace barcodes {

inline constexpr char STORE_PREFIX[] = "200";
// How many labels one print asks for at most.
inline constexpr int MAX_LABEL_COPIES = 100;

// The EAN-13 check digit of 12 digits, as text.
QString ean13_checksum(const QString& first12);
// True for 13 ASCII digits whose last is the check digit of the first 12.
bool is_valid_ean13(const QString& code);

// A new in-store code (not checked against the catalogue).
QString generate_ean13(QRandomGenerator& random = *QRandomGenerator::global());
// An in-store code that no product, unit or variant holds, deleted ones
// included, read on `c` (run it inside the transaction that writes the code).
// Gives up with AppError after 100 clashing draws.
QString generate_unique_barcode(db::Conn& c,
                                QRandomGenerator& random = *QRandomGenerator::global());

// Gives the product (not deleted) a new in-store code, replacing any code it
// had; returns the code. Refuses an unknown product.
QString assign_barcode_to_product(const QString& product_uuid);

struct ProductWithoutBarcode {
    QString uuid;
    QString name;  // display name
};
// Active products, not deleted, without a barcode, by display name; at most
// `limit` of them (all when negative).
QList<ProductWithoutBarcode> products_without_barcode(int limit = -1);
int count_products_without_barcode();

// Gives every active product without a barcode an in-store code, a few
// hundred products per transaction so other tills are never kept waiting
// long. A product that got a code meanwhile (another till) is left as it is.
// `progress(done, total)` is called after each transaction; returning false
// stops after it. Returns how many products got a code.
using Progress = std::function<bool(int done, int total)>;
int assign_missing_barcodes(const Progress& progress = {});

// ---- pictures ----------------------------------------------------------------

// The barcodes folder in the data folder (created by the first picture).
QString barcode_dir();
// The picture's file name for a value: every character outside A-Z, a-z,
// 0-9, "-" and "_" becomes "_", so the file always stays in the folder.
QString barcode_file_name(const QString& value);

struct PictureOptions {
    int module_px = 3;        // width of the narrowest bar, in pixels
    int bar_height_px = 120;  // height of the bars
    int quiet_modules = 13;   // blank on each side, in module widths
    bool digits = true;       // the value printed under the bars
};
// The code drawn in black on white; null when the value cannot be drawn
// (empty, not printable ASCII, too long).
QImage barcode_image(const QString& value, const PictureOptions& options = {});

// Writes the value's picture as PNG (0.3 mm bars, 12 mm high, 4 mm quiet
// zones) to `path`, or to the barcodes folder under barcode_file_name().
// Returns the file's path, or nothing when it could not be drawn or written.
std::optional<QString> render_barcode_image(const QString& value, const QString& path = QString());

// ---- labels ------------------------------------------------------------------

struct Label {
    QString name{};  // the product's display name
    Money price{};
    QString barcode{};
    int copies = 1;  // 1..MAX_LABEL_COPIES (outside: clamped)
    QString printer{};
    QString currency = QStringLiteral("د.ل");
    QString store_name{};
};

// One label one receipt-roll wide: the store name (when given), the product
// name and the price large and bold, the barcode with its digits. Null when
// text cannot be drawn in this process (no GUI application) or the code
// cannot be drawn.
QImage label_image(const Label& label);

// Every copy, one under the other, then one cut, on `label.printer`. Fails
// (never throws) without a printer, without a picture, or when the job is
// refused; the error says which.
printing::PrintResult print_label(const Label& label);

}  // namespace barcodes
