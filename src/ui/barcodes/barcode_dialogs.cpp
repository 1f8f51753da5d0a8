/*
 * Two dialogs for product barcodes. BarcodeDialog loads one product, shows its code as a picture
 * and digits, assigns a new code on request and prints labels; redraw switches the widgets between
 * the no-code and has-code states after loading and after each generation. BulkBarcodeDialog
 * counts the products without a code, lists some of their names, and assigns codes to all of them
 * at once with a progress bar fed by a callback. Both build their widgets in the constructor and
 * call the barcodes module for every read and write.
 */
#include "ui/barcodes/barcode_dialogs.h"

#include "core/i18n/i18n.h"
#include "core/settings/settings.h"
#include "modules/barcodes/barcodes.h"
#include "modules/inventory/products.h"
#include "ui/pos/error_text.h"
#include "ui/widgets/message_box.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <exception>

namespace {

using pos_ui::error_text;

// Plain text, so product names containing markup are shown literally; word wrap is on, and callers
// turn it off where a single line is wanted.
QLabel* plain_label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
}

}  // namespace

// ---- one product ---------------------------------------------------------------

BarcodeDialog::BarcodeDialog(QWidget* parent, const QString& product_uuid)
    : QDialog(parent), uuid_(product_uuid) {
    setObjectName(QStringLiteral("barcode_dialog"));
    setWindowTitle(i18n::tr("bc.title"));
    setLayoutDirection(i18n::get_direction());
    setMinimumWidth(380);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);

    std::optional<Product> product;
    try {
        // A failed lookup is swallowed and treated the same as a product that does not exist.
        product = inventory::get_product(product_uuid);
    } catch (const std::exception&) {
    }
    if (!product) {
        auto* none = plain_label(i18n::tr("bc.not_found"), this);
        none->setObjectName(QStringLiteral("bc_not_found"));
        column->addWidget(none);
        // Only the message is shown; no buttons are built, so generate and print cannot be reached
        // from this dialog.
        return;
    }
    name_ = product->display_name();
    barcode_ = product->barcode;
    price_ = product->price;
    // Three decimals followed by the currency from settings; the raw price_ is what goes to the
    // label printer.
    price_text_ = product->price.text(3) + u' ' + get_settings()->currency;

    auto* name = plain_label(name_, this);
    name->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: bold;"));
    column->addWidget(name);
    auto* price = plain_label(price_text_, this);
    price->setObjectName(QStringLiteral("bc_price"));
    column->addWidget(price);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("barcode_frame"));
    // The frame has fixed light colours, so the barcode picture and digits sit on white whatever
    // the application style.
    frame->setStyleSheet(
        QStringLiteral("QFrame#barcode_frame { background: #FFFFFF; border: 1px solid #CBD5E1;"
                       " border-radius: 8px; } QFrame#barcode_frame QLabel { color: #0F172A; }"));
    auto* inside = new QVBoxLayout(frame);
    picture_ = new QLabel(frame);
    picture_->setObjectName(QStringLiteral("bc_picture"));
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setMinimumHeight(110);
    digits_ = plain_label(QString(), frame);
    digits_->setObjectName(QStringLiteral("bc_digits"));
    digits_->setAlignment(Qt::AlignCenter);
    // A fixed-width font keeps every digit the same width.
    digits_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    inside->addWidget(picture_);
    inside->addWidget(digits_);
    column->addWidget(frame);

    generate_ = new QPushButton(this);
    generate_->setObjectName(QStringLiteral("btn_primary"));
    connect(generate_, &QPushButton::clicked, this, &BarcodeDialog::generate);
    column->addWidget(generate_);

    auto* row = new QHBoxLayout();
    auto* copies_label = plain_label(i18n::tr("bc.copies"), this);
    copies_label->setWordWrap(false);
    copies_ = new QSpinBox(this);
    copies_->setObjectName(QStringLiteral("bc_copies"));
    // At least one copy, at most the module's label limit.
    copies_->setRange(1, barcodes::MAX_LABEL_COPIES);
    copies_->setValue(1);
    print_ = new QPushButton(QStringLiteral("🖨️  ") + i18n::tr("bc.print_labels"), this);
    print_->setObjectName(QStringLiteral("btn_success"));
    connect(print_, &QPushButton::clicked, this, &BarcodeDialog::print);
    row->addWidget(copies_label);
    row->addWidget(copies_);
    row->addWidget(print_, 1);
    column->addLayout(row);

    status_ = plain_label(QString(), this);
    status_->setObjectName(QStringLiteral("bc_status"));
    status_->setStyleSheet(QStringLiteral("color: #10B981;"));
    column->addWidget(status_);

    auto* close = new QPushButton(i18n::tr("common.close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    column->addWidget(close);
    // The generate button was created without text; redraw gives it its text and sets whether
    // printing is enabled.
    redraw();
}

void BarcodeDialog::redraw() {
    // With no code there is nothing to draw or print, so the button offers to generate one and
    // printing is disabled.
    if (barcode_.isEmpty()) {
        picture_->setPixmap(QPixmap());
        picture_->setText(i18n::tr("bc.no_barcode"));
        digits_->setText(i18n::tr("bc.press_generate"));
        generate_->setText(QStringLiteral("🔢  ") + i18n::tr("bc.generate_auto"));
        print_->setEnabled(false);
        return;
    }
    // The renderer may return no path; a missing path and an unloadable file both end as a null
    // pixmap.
    const auto path = barcodes::render_barcode_image(barcode_);
    const QPixmap pixmap = path ? QPixmap(*path) : QPixmap();
    // Without a picture the digits are still shown and printing stays enabled, since the label is
    // printed from the code itself.
    if (pixmap.isNull()) {
        picture_->setPixmap(QPixmap());
        picture_->setText(QStringLiteral("📊\n") + i18n::tr("bc.install_lib"));
    } else {
        picture_->setText(QString());
        // Scaled to a width of 300 pixels, keeping the aspect ratio.
        picture_->setPixmap(pixmap.scaledToWidth(300, Qt::SmoothTransformation));
    }
    digits_->setText(barcode_);
    generate_->setText(QStringLiteral("🔄  ") + i18n::tr("bc.regenerate"));
    print_->setEnabled(true);
}

void BarcodeDialog::generate() {
    // Confirmation is asked only when an existing code would be replaced.
    if (!barcode_.isEmpty() && !ui::confirm(this, i18n::tr("bc.replace_q"))) return;
    try {
        // barcode_ changes only if the assignment succeeds; on failure the old code and display
        // stay.
        barcode_ = barcodes::assign_barcode_to_product(uuid_);
    } catch (const std::exception& e) {
        ui::alert(this, error_text(e));
        return;
    }
    redraw();
    status_->setText(QStringLiteral("✅  ") + i18n::tr("bc.generated_one", {{"code", barcode_}}));
}

void BarcodeDialog::print() {
    if (barcode_.isEmpty()) return;
    const SettingsPtr s = get_settings();
    // A printer name of only spaces counts as none.
    if (s->printer_name.trimmed().isEmpty()) {
        ui::alert(this, i18n::tr("bc.no_printer"));
        return;
    }
    const int n = copies_->value();
    // The wait cursor covers the print call, which runs on this thread.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const printing::PrintResult r = barcodes::print_label({.name = name_,
                                                           .price = price_,
                                                           .barcode = barcode_,
                                                           .copies = n,
                                                           .printer = s->printer_name,
                                                           .currency = s->currency,
                                                           .store_name = s->store_name});
    QApplication::restoreOverrideCursor();
    // Success updates the status line with the copy count; failure shows the translated message
    // followed by the printer's error text.
    if (r.ok)
        status_->setText(QStringLiteral("✅  ") + i18n::tr("bc.sent_labels", {{"n", n}}));
    else
        ui::alert(this, i18n::tr("bc.print_failed") + QStringLiteral("\n") + r.error);
}

// ---- every product without a code ------------------------------------------------

BulkBarcodeDialog::BulkBarcodeDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("bulk_barcode_dialog"));
    setWindowTitle(i18n::tr("bc.bulk_hint"));
    setLayoutDirection(i18n::get_direction());
    setMinimumWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(8);
    auto* heading = plain_label(i18n::tr("bc.bulk_btn"), this);
    heading->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: bold;"));
    column->addWidget(heading);

    QList<barcodes::ProductWithoutBarcode> shown;
    try {
        // The total count and at most MAX_NAMES names are read separately; if either read fails
        // the error is shown in the dialog.
        missing_ = barcodes::count_products_without_barcode();
        shown = barcodes::products_without_barcode(MAX_NAMES);
    } catch (const std::exception& e) {
        column->addWidget(plain_label(error_text(e), this));
    }
    auto* close = new QPushButton(i18n::tr("common.close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // With nothing missing the dialog shows only the message and a close button.
    if (missing_ == 0) {
        auto* all = plain_label(i18n::tr("bc.all_have"), this);
        all->setObjectName(QStringLiteral("bc_all_have"));
        column->addWidget(all);
        column->addWidget(close);
        return;
    }
    column->addWidget(plain_label(i18n::tr("bc.missing_count", {{"n", missing_}}), this));
    QStringList lines;
    for (const auto& p : shown) lines << QStringLiteral("• ") + p.name;
    auto* names = plain_label(lines.join(u'\n'), this);
    names->setObjectName(QStringLiteral("bc_names"));
    column->addWidget(names);
    // For example, 57 missing with 20 names shown adds a line reporting 37 more.
    if (missing_ > shown.size())
        column->addWidget(plain_label(
            i18n::tr("bc.and_more", {{"n", missing_ - static_cast<int>(shown.size())}}), this));

    progress_ = new QProgressBar(this);
    // The range starts at the counted total; the callback resets the maximum to the total the
    // module reports while it runs.
    progress_->setRange(0, missing_);
    progress_->setValue(0);
    progress_->hide();
    column->addWidget(progress_);
    generate_ =
        new QPushButton(QStringLiteral("🔢  ") + i18n::tr("bc.generate_n", {{"n", missing_}}), this);
    generate_->setObjectName(QStringLiteral("btn_primary"));
    connect(generate_, &QPushButton::clicked, this, &BulkBarcodeDialog::generate);
    column->addWidget(generate_);
    column->addWidget(close);
}

void BulkBarcodeDialog::generate() {
    // Disabled so a second click cannot start another run while this one is working.
    generate_->setEnabled(false);
    progress_->show();
    int written = 0;
    try {
        // The callback returns true on every call and updates the bar with the done and total
        // counts it receives.
        written = barcodes::assign_missing_barcodes([this](int done, int total) {
            progress_->setMaximum(total);
            progress_->setValue(done);
            // Keep the window painted between transactions.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return true;
        });
    } catch (const std::exception& e) {
        ui::alert(this, error_text(e));
        // Re-enabled after a failure so the run can be tried again.
        generate_->setEnabled(true);
        return;
    }
    // Reports how many codes the module says it wrote, then closes the dialog as accepted.
    ui::info(this, i18n::tr("bc.generated_n", {{"n", written}}));
    accept();
}
