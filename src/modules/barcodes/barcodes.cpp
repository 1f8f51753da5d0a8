/*
 * Hands out in-store EAN-13 codes and draws barcode pictures and shelf labels. A code is "200",
 * nine random digits and a check digit, redrawn through CodeCheck until none of products,
 * product_units or product_variants holds it. Both the single assignment and the bulk pass draw
 * and UPDATE on one transaction's connection. Pictures are encoded by libzint into an RGB bitmap
 * that is copied into a QImage. A label stacks the receipt canvas's text above the widest barcode
 * that fits, and all copies are printed as one image through the thermal raster path. The drawing
 * and printing functions catch everything and return a null or failed result.
 */
#include "modules/barcodes/barcodes.h"

#include "core/config.h"
#include "core/errors.h"
#include "modules/inventory/products.h"
#include "modules/printing/print_output.h"
#include "utils/printing/fonts.h"
#include "utils/printing/receipt_canvas.h"

#include <QDir>
#include <QPainter>

#include <zint.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace barcodes {
namespace {

// Products written per transaction when codes are handed out in bulk.
constexpr int kBatch = 250;
// This is how many clashing draws draw() tolerates for one code before it throws AppError.
constexpr int kMaxDraws = 100;
// Longest value drawn as Code 128.
constexpr int kMaxCode128 = 80;

// The three places a code can be held, deleted rows included, read with
// statements prepared once for many draws.
class CodeCheck {
public:
    // The three statements are prepared once and reused by taken(), so a bulk pass drawing
    // hundreds of codes does not prepare them again for each code.
    explicit CodeCheck(db::Conn& c)
        : products_(c.prepare(QStringLiteral("SELECT 1 FROM products WHERE barcode = ?"))),
          units_(c.prepare(QStringLiteral("SELECT 1 FROM product_units WHERE barcode = ?"))),
          variants_(c.prepare(QStringLiteral("SELECT 1 FROM product_variants WHERE barcode = ?"))) {
    }

    bool taken(const QString& code) {
        // The tables are checked in order and the first hit ends the search. Each statement is
        // reset after its step, found or not, so it can be bound again on the next call.
        for (db::Stmt* s : {&products_, &units_, &variants_}) {
            s->bind(1, code);
            const bool found = s->step();
            s->reset();
            if (found) return true;
        }
        return false;
    }

    QString draw(QRandomGenerator& random) {
        // Each attempt is a fresh code from the same generator, so a seeded generator gives a
        // repeatable sequence of attempts.
        for (int i = 0; i < kMaxDraws; ++i) {
            const QString code = generate_ean13(random);
            if (!taken(code)) return code;
        }
        throw AppError(
            QStringLiteral("تعذر توليد باركود فريد / Could not generate a unique barcode"));
    }

private:
    db::Stmt products_;
    db::Stmt units_;
    db::Stmt variants_;
};

// This tail is shared by the count, the list and the bulk pass, so all three agree on what a
// missing code is: an active product, not deleted, whose barcode is NULL or empty text.
const QString kMissingWhere = QStringLiteral(
    " FROM products WHERE is_deleted = 0 AND is_active = 1 AND (barcode IS NULL OR barcode = '')");

// Only 1 to 80 characters in 0x20..0x7E pass. An empty value, or one holding any Arabic or control
// character, gives false, so barcode_image returns a null picture for it.
bool printable_ascii(const QString& value) {
    if (value.isEmpty() || value.size() > kMaxCode128) return false;
    for (const QChar ch : value)
        if (ch.unicode() < 0x20 || ch.unicode() > 0x7E) return false;
    return true;
}

// The deleter frees the libzint symbol when the unique_ptr leaves scope, on every return path and
// on exceptions.
struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

}  // namespace

QString ean13_checksum(const QString& first12) {
    return QString::number(inventory::ean13_check_digit(first12));
}

bool is_valid_ean13(const QString& code) {
    if (code.size() != 13) return false;
    for (const QChar ch : code)
        if (ch < u'0' || ch > u'9') return false;
    // The digit loop has already refused anything that is not ASCII, so digitValue is only asked
    // of '0'..'9'.
    return code.at(12).digitValue() == inventory::ean13_check_digit(code.left(12));
}

QString generate_ean13(QRandomGenerator& random) {
    // The random part is zero-padded to nine digits: a draw of 4217 gives "000004217", so first12
    // is "200000004217". It always has 12 digits because bounded(1000000000) stays below 10^9.
    const QString first12 =
        QString::fromLatin1(STORE_PREFIX) +
        QStringLiteral("%1").arg(static_cast<qulonglong>(random.bounded(1000000000)), 9, 10,
                                 QLatin1Char('0'));
    return first12 + ean13_checksum(first12);
}

QString generate_unique_barcode(db::Conn& c, QRandomGenerator& random) {
    CodeCheck check(c);
    return check.draw(random);
}

QString assign_barcode_to_product(const QString& product_uuid) {
    return db::transaction([&](db::Conn& c) {
        // The code is drawn on the transaction's own connection, so the uniqueness check and the
        // UPDATE read the same data.
        const QString code = generate_unique_barcode(c);
        c.exec(QStringLiteral("UPDATE products SET barcode = ?, updated_at = ?,"
                              " sync_status = 'pending' WHERE uuid = ? AND is_deleted = 0"),
               {code, db::now_iso(), product_uuid});
        // Any row count but exactly one, for example for an unknown or deleted uuid, is refused
        // with AppError.
        if (c.changes() != 1)
            throw AppError(QStringLiteral("الصنف غير موجود / The product does not exist"));
        return code;
    });
}

QList<ProductWithoutBarcode> products_without_barcode(int limit) {
    db::Conn c = db::get_connection();
    QList<ProductWithoutBarcode> out;
    for (const db::Row& r :
         c.query(QStringLiteral("SELECT uuid, COALESCE(NULLIF(name_ar, ''), name) AS shown") +
                     kMissingWhere + QStringLiteral(" ORDER BY shown, uuid LIMIT ?"),
                 {limit < 0 ? -1 : limit}))
        out.append({r.text(0), r.text(1)});
    return out;
}

int count_products_without_barcode() {
    db::Conn c = db::get_connection();
    return c.scalar(QStringLiteral("SELECT count(*)") + kMissingWhere).toInt();
}

int assign_missing_barcodes(const Progress& progress) {
    QStringList uuids;
    {
        // The uuids are read on a short-lived connection that is released before the batches, so
        // no read stays open while the writing transactions run.
        db::Conn c = db::get_connection();
        for (const db::Row& r : c.query(QStringLiteral("SELECT uuid") + kMissingWhere +
                                        QStringLiteral(" ORDER BY rowid")))
            uuids.append(r.text(0));
    }
    const int total = static_cast<int>(uuids.size());
    int written = 0;
    // For example, 600 uuids give batches of 0..249, 250..499 and 500..599, with progress called
    // as 250, 500 and 600 of 600.
    for (int start = 0; start < total; start += kBatch) {
        const int end = std::min(total, start + kBatch);
        written += db::transaction([&](db::Conn& c) {
            CodeCheck check(c);
            // The UPDATE repeats the missing-barcode test, so a product that got a code from
            // another till since the list was read is left as it is and adds 0 to n, although a
            // code was still drawn for it.
            db::Stmt update = c.prepare(QStringLiteral(
                "UPDATE products SET barcode = ?, updated_at = ?, sync_status = 'pending'"
                " WHERE uuid = ? AND is_deleted = 0 AND (barcode IS NULL OR barcode = '')"));
            const QString now = db::now_iso();
            int n = 0;
            for (int i = start; i < end; ++i) {
                // Codes written earlier in this transaction are seen by the check.
                update.bind(1, check.draw(*QRandomGenerator::global()));
                update.bind(2, now);
                update.bind(3, uuids.at(i));
                update.step();
                update.reset();
                n += static_cast<int>(c.changes());
            }
            return n;
        });
        // Stopping only happens between batches, so every written batch stays, and the count
        // returned covers only the finished batches.
        if (progress && !progress(end, total)) break;
    }
    return written;
}

// ---- pictures ----------------------------------------------------------------

QString barcode_dir() {
    // The path is only formed here; the folder is created by render_barcode_image.
    return QDir(config::paths().data_dir).filePath(QStringLiteral("barcodes"));
}

// For example, "AB 12/x" keeps A, B, 1, 2 and x and turns the space and slash into underscores,
// giving "AB_12_x.png". An empty value gives "_.png".
QString barcode_file_name(const QString& value) {
    QString name = value;
    for (QChar& ch : name) {
        const char16_t u = ch.unicode();
        const bool keep = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
                          (u >= u'0' && u <= u'9') || u == u'-' || u == u'_';
        if (!keep) ch = u'_';
    }
    if (name.isEmpty()) name = QStringLiteral("_");
    return name + QStringLiteral(".png");
}

QImage barcode_image(const QString& value, const PictureOptions& o) {
    try {
        // A valid EAN-13 is drawn as EAN-13. Any other value, including 13 digits with a wrong
        // check digit, is drawn as Code 128 if printable_ascii accepts it.
        const bool ean = is_valid_ean13(value);
        if (!ean && !printable_ascii(value)) return {};
        const int module = std::max(1, o.module_px);
        std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
        if (!symbol) return {};
        symbol->symbology = ean ? BARCODE_EANX : BARCODE_CODE128;
        symbol->scale = static_cast<float>(module) / 2.0f;  // raster: 2 pixels per module at 1
        // libzint takes the height in modules: 120 px at 3 px a module gives 40.
        symbol->height = static_cast<float>(std::max(1, o.bar_height_px)) / module;
        // whitespace_width adds this many modules of white on each side. BARCODE_NO_QUIET_ZONES
        // drops libzint's own quiet zones, so only this padding is used.
        symbol->whitespace_width = std::max(0, o.quiet_modules);
        symbol->output_options = BARCODE_NO_QUIET_ZONES;
        symbol->show_hrt = o.digits ? 1 : 0;
        symbol->input_mode = DATA_MODE;
        // The generator adds the check digit itself: give it the first 12.
        const QByteArray data = (ean ? value.left(12) : value).toLatin1();
        const int rc = ZBarcode_Encode_and_Buffer(
            symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
            static_cast<int>(data.size()), 0);
        // A return code below ZINT_ERROR is a warning and still gives a picture. An error, or a
        // missing or empty bitmap, gives a null image.
        if (rc >= ZINT_ERROR || !symbol->bitmap || symbol->bitmap_width <= 0 ||
            symbol->bitmap_height <= 0)
            return {};
        QImage image(symbol->bitmap_width, symbol->bitmap_height, QImage::Format_RGB888);
        // libzint's bitmap is packed RGB, three bytes a pixel with no row padding, while QImage
        // rows may be padded. Each row is therefore copied on its own.
        const int row_bytes = symbol->bitmap_width * 3;
        for (int y = 0; y < symbol->bitmap_height; ++y)
            std::memcpy(image.scanLine(y), symbol->bitmap + static_cast<qsizetype>(y) * row_bytes,
                        static_cast<size_t>(row_bytes));
        return image;
    } catch (...) {
        return {};
    }
}

std::optional<QString> render_barcode_image(const QString& value, const QString& path) {
    try {
        // 0.3 mm bars at 10 pixels a millimetre; 12 mm high; 4 mm quiet zones.
        QImage image = barcode_image(
            value, {.module_px = 3, .bar_height_px = 120, .quiet_modules = 13, .digits = true});
        if (image.isNull()) return std::nullopt;
        // 10000 dots a metre is 10 a millimetre, so 3 px modules print as 0.3 mm and 120 px bars
        // as 12 mm.
        image.setDotsPerMeterX(10000);
        image.setDotsPerMeterY(10000);
        QString target = path;
        if (target.isEmpty()) {
            const QString dir = barcode_dir();
            // Without a path the file is named by barcode_file_name(value), so drawing the same
            // value again overwrites the same file.
            if (!QDir().mkpath(dir)) return std::nullopt;
            target = QDir(dir).filePath(barcode_file_name(value));
        } else if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
            return std::nullopt;
        }
        if (!image.save(target, "PNG")) return std::nullopt;
        return target;
    } catch (...) {
        return std::nullopt;
    }
}

// ---- labels ------------------------------------------------------------------

QImage label_image(const Label& label) {
    try {
        if (!fonts::text_drawing_available()) return {};
        receipt::ReceiptCanvas canvas;
        if (!label.store_name.trimmed().isEmpty())
            canvas.center(label.store_name.trimmed(), receipt::FS_NORMAL);
        canvas.center(label.name, receipt::FS_LARGE, true);
        canvas.center(label.price.text(3) + u' ' + label.currency, receipt::FS_LARGE, true);
        const receipt::RenderResult text = canvas.render();
        if (!text.ok()) return {};

        // The widest bars that fit between the margins.
        const int room = canvas.width() - 2 * receipt::MARGIN;
        QImage bars;
        // Module widths of 3, 2 and then 1 pixel are tried, and the first picture that fits is
        // kept. At width 1 the picture is kept even when it is too wide, and the check after the
        // loop refuses it.
        for (int module = 3; module >= 1 && bars.isNull(); --module) {
            QImage drawn = barcode_image(
                label.barcode,
                {.module_px = module, .bar_height_px = 96, .quiet_modules = 10, .digits = true});
            // A null picture means the value cannot be drawn, so the whole label is null.
            if (drawn.isNull()) return {};
            if (drawn.width() <= room || module == 1) bars = drawn;
        }
        if (bars.width() > room) return {};

        const int gap = 24;  // the blank line that ends a label
        // The output is the text, the bars directly under it, and then the blank gap.
        QImage out(canvas.width(), text.image.height() + bars.height() + gap,
                   QImage::Format_Grayscale8);
        out.fill(Qt::white);
        {
            QPainter p(&out);
            p.drawImage(0, 0, text.image);
            // The bars are centred on the canvas width, directly below the text.
            p.drawImage((canvas.width() - bars.width()) / 2, text.image.height(), bars);
        }
        // Thresholding to one bit keeps the black and white without dithering. This is the Mono
        // form that print_label copies row by row.
        return out.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
    } catch (...) {
        return {};
    }
}

printing::PrintResult print_label(const Label& label) {
    try {
        if (label.printer.trimmed().isEmpty())
            return {false, printing::NO_RECEIPT_PRINTER.toString()};
        const QImage one = label_image(label);
        if (one.isNull()) return {false, QStringLiteral("the label could not be drawn")};
        // For example, copies of 0 print one label and copies of 250 print 100.
        const int copies = std::clamp(label.copies, 1, MAX_LABEL_COPIES);
        // Every copy in one picture, so the whole run is one job and one cut.
        QImage all(one.width(), one.height() * copies, QImage::Format_Mono);
        all.setColorTable(one.colorTable());
        const qsizetype row = one.bytesPerLine();
        for (int k = 0; k < copies; ++k)
            for (int y = 0; y < one.height(); ++y)
                std::memcpy(all.scanLine(k * one.height() + y), one.constScanLine(y),
                            static_cast<size_t>(row));
        return printing::print_image_thermal(all, label.printer);
    } catch (...) {
        return {false, QStringLiteral("unexpected failure while printing labels")};
    }
}

}  // namespace barcodes
