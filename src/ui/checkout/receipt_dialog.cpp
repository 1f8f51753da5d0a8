/*
 * Shows a finished sale's plain-text receipt in a modal dialog, with a banner saying whether paper
 * already came out, and buttons to copy, print again or close. The constructor keeps the text and
 * the optional sale, which the copy and reprint actions read later; close accepts the dialog.
 * Reprinting reads the settings when the button is clicked, so the printer and shop details in
 * force at that moment are used. Each reprint outcome, whether success, a refusal or a thrown
 * error, ends in a message box, and the dialog stays open.
 */
#include "ui/checkout/receipt_dialog.h"

#include "core/i18n/i18n.h"
#include "core/settings/settings.h"
#include "modules/printing/print_output.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/sizing.h"
#include "utils/printing/receipt_image.h"

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextOption>
#include <QVBoxLayout>

#include <exception>

ReceiptDialog::ReceiptDialog(const QString& text, const QString& sale_number, bool already_printed,
                             std::optional<Sale> sale, QWidget* parent)
    : QDialog(parent), text_(text), sale_(std::move(sale)) {
    setObjectName(QStringLiteral("receipt_dialog"));
    setWindowTitle(
        i18n::tr(QStringLiteral("rcpt.title_for"), {{QStringLiteral("n"), sale_number}}));
    setLayoutDirection(i18n::get_direction());
    setModal(true);
    setMinimumSize(420, 580);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);

    banner_ = new QLabel(this);
    banner_->setObjectName(QStringLiteral("receipt_banner"));
    banner_->setAlignment(Qt::AlignCenter);
    banner_->setWordWrap(true);
    // already_printed chooses the banner: a green "sold and printed" line, or an amber "sold and
    // saved" line when no receipt came out.
    if (already_printed) {
        banner_->setText(i18n::tr(QStringLiteral("rcpt.sold_and_printed")));
        banner_->setStyleSheet(
            QStringLiteral("color:#10B981; background:#0D2E22; font-weight:bold;"
                           " border-radius:8px; padding:8px;"));
    } else {
        banner_->setText(i18n::tr(QStringLiteral("rcpt.sold_saved")));
        banner_->setStyleSheet(
            QStringLiteral("color:#F59E0B; background:#2D2210; font-weight:bold;"
                           " border-radius:8px; padding:8px;"));
    }
    column->addWidget(banner_);

    view_ = new QPlainTextEdit(this);
    view_->setObjectName(QStringLiteral("receipt_text"));
    view_->setReadOnly(true);
    // The view itself is forced left to right as well as its text, so its scroll position and
    // margins do not flip in a right-to-left interface.
    view_->setLayoutDirection(Qt::LeftToRight);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The Monospace style hint lets Qt fall back to another fixed-pitch font when Courier New is
    // missing, so the receipt's space-padded columns still line up.
    QFont mono(QStringLiteral("Courier New"), 10);
    mono.setStyleHint(QFont::Monospace);
    view_->setFont(mono);
    view_->setStyleSheet(
        QStringLiteral("QPlainTextEdit { color:#E5E7EB; background:#141720;"
                       " border-radius:6px; padding:6px; }"));
    // Left to right and left-aligned whatever the text holds, so the receipt's
    // columns stay where the printer puts them.
    QTextOption option = view_->document()->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    view_->document()->setDefaultTextOption(option);
    view_->setPlainText(text_);
    column->addWidget(view_, 1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    copy_ = new QPushButton(i18n::tr(QStringLiteral("rcpt.copy")), this);
    copy_->setObjectName(QStringLiteral("btn_ghost"));
    copy_->setAutoDefault(false);
    print_ = new QPushButton(i18n::tr(QStringLiteral("rcpt.print_again")), this);
    print_->setObjectName(QStringLiteral("btn_primary"));
    print_->setAutoDefault(false);
    close_ = new QPushButton(i18n::tr(QStringLiteral("rcpt.close")), this);
    close_->setObjectName(QStringLiteral("btn_success"));
    close_->setMinimumWidth(120);
    // Close is the one default button and the other two have auto-default off, so Enter closes the
    // dialog even while focus is on copy or print.
    close_->setDefault(true);
    // One height for the row, tall enough for the emoji of the labels.
    ui::pin_row({copy_, print_, close_}, 38);
    buttons->addWidget(copy_);
    buttons->addWidget(print_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    column->addLayout(buttons);

    connect(copy_, &QPushButton::clicked, this, &ReceiptDialog::copy_text);
    connect(print_, &QPushButton::clicked, this, &ReceiptDialog::print_again);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    close_->setFocus();
}

void ReceiptDialog::copy_text() {
    // When the application has no clipboard, the copy does nothing and shows no message.
    if (QClipboard* clipboard = QApplication::clipboard()) clipboard->setText(text_);
}

void ReceiptDialog::print_again() {
    try {
        const SettingsPtr settings = get_settings();
        // A printer name of only spaces counts as none: the cashier gets an alert and nothing is
        // sent to print.
        const QString printer = settings->printer_name.trimmed();
        if (printer.isEmpty()) {
            ui::alert(this, i18n::tr(QStringLiteral("rcpt.no_printer")));
            return;
        }
        bool printed = false;
        // With the sale at hand, the receipt is rendered again from the stored sale, using the
        // shop details and footer from the current settings; only its printed flag is used here.
        if (sale_) {
            printed = printing::print_receipt(*sale_, receipt::StoreInfo::from_settings(*settings),
                                              settings->receipt_footer, printer, true)
                          .printed;
        } else {
            // Without a sale only the text is available, so it is labelled as a copy by
            // mark_as_copy before it is sent as plain text.
            printed = printing::print_text(receipt::mark_as_copy(text_), printer);
        }
        // A false result names the printer in the failure text; errors thrown by the settings or
        // the printing calls are caught below and shown with their message instead.
        if (printed)
            ui::info(this, i18n::tr(QStringLiteral("rcpt.printed")));
        else
            ui::alert(this, printing::printer_failure_text(printer));
    } catch (const std::exception& e) {
        ui::alert(this, i18n::tr(QStringLiteral("rcpt.print_failed"),
                                 {{QStringLiteral("err"), QString::fromUtf8(e.what())}}));
    }
}
