/*
 * Dialogs for repair jobs, plus shared helpers. IntakeDialog collects the device, customer, fault,
 * accessories and quote and creates a job. JobDialog shows one job by uuid: it lets the status
 * move forward, adds or removes product lines, prints the ticket and hands the device back through
 * the till's checkout. JobDialog keeps no edits of its own. Each action calls the repairs module
 * and then reload(), which re-reads the job, rebuilds the header, status choices, lines and total,
 * and enables the editing controls only while the job is open. The repairs_ui helpers format
 * figures without trailing zeros, translate status keys and print tickets.
 */
#include "ui/repairs/repair_dialogs.h"

#include "core/errors.h"
#include "core/i18n/i18n.h"
#include "core/settings/settings.h"
#include "core/text/names.h"
#include "modules/inventory/products.h"
#include "modules/printing/print_output.h"
#include "modules/printing/printers.h"
#include "modules/repairs/job_ticket.h"
#include "ui/checkout/cash_dialog.h"
#include "ui/checkout/checkout_flow.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/simple_widgets.h"
#include "ui/widgets/sizing.h"
#include "ui/widgets/smart_table.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace {

QString text_of(const char* key) { return i18n::tr(QString::fromLatin1(key)); }

// The messages of AppError and DbError are preferred. Any other exception falls back to what(),
// decoded as UTF-8.
QString message_of(const std::exception& e) {
    if (const auto* app = dynamic_cast<const AppError*>(&e)) return app->message();
    if (const auto* db = dynamic_cast<const DbError*>(&e)) return db->message();
    return QString::fromUtf8(e.what());
}

// Runs of whitespace collapse to single spaces, and text that is blank or only spaces becomes "—".
QString or_dash(const QString& text) {
    const QString t = text.simplified();
    return t.isEmpty() ? QStringLiteral("—") : t;
}

// Trailing zeros are trimmed only when there is a '.', then a bare '.' is dropped. For example
// "12.5000" becomes "12.5", "3.0000" becomes "3", and "100" stays "100".
QString trimmed_zeros(QString t) {
    if (!t.contains(QLatin1Char('.'))) return t;
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    return t;
}

// A dialog button that Enter in a text box never presses: Enter searches
// the products or moves on, it must not add a line or hand the job back.
QPushButton* button(const QString& text, const char* object_name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    if (object_name) b->setObjectName(QString::fromLatin1(object_name));
    b->setAutoDefault(false);
    ui::floor_height(b, 36);
    return b;
}

}  // namespace

namespace repairs_ui {

// Formats with text(4) and then trims, so 7.25 appears as "7.25" and 4 appears as "4".
QString shortest(Money amount) { return trimmed_zeros(amount.text(4)); }
QString shortest(Qty quantity) { return trimmed_zeros(quantity.text(4)); }

QString status_label(const QString& status) { return i18n::tr(repairs::status_label_key(status)); }

// Returns false, after showing common.print_error_detail, when the printer name lookup throws or
// the ticket print is not ok. Store details are read from the current settings each time.
bool print_ticket(QWidget* parent, const repairs::Job& job) {
    const SettingsPtr settings = get_settings();
    QString printer;
    try {
        printer = printers::get_receipt_printer_name();
    } catch (const std::exception& e) {
        ui::alert(parent, i18n::tr(QStringLiteral("common.print_error_detail"),
                                   {{QStringLiteral("err"), message_of(e)}}));
        return false;
    }
    const printing::PrintResult r =
        repairs::print_job_ticket(job, receipt::StoreInfo::from_settings(*settings), printer);
    if (!r.ok)
        ui::alert(parent, i18n::tr(QStringLiteral("common.print_error_detail"),
                                   {{QStringLiteral("err"), r.error}}));
    return r.ok;
}

}  // namespace repairs_ui

// ---- IntakeDialog -----------------------------------------------------------

IntakeDialog::IntakeDialog(QWidget* parent) : QDialog(parent) {
    // The dialog is modal and built in the constructor. Only take_in() writes anything, so Cancel
    // leaves no trace.
    setObjectName(QStringLiteral("intake_dialog"));
    setWindowTitle(i18n::tr(QStringLiteral("repair.new")));
    setLayoutDirection(i18n::get_direction());
    setModal(true);
    setMinimumWidth(460);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    auto* form = new QFormLayout();
    form->setSpacing(8);
    // Each call adds a labelled row and returns its line edit. A placeholder is set only when a
    // key is given.
    const auto line = [&](const char* label, const char* placeholder) {
        auto* edit = new QLineEdit(this);
        edit->setMinimumHeight(34);
        if (placeholder) edit->setPlaceholderText(text_of(placeholder));
        form->addRow(text_of(label), edit);
        return edit;
    };
    device_ = line("repair.device", "repair.device_hint");
    serial_ = line("repair.serial", nullptr);
    name_ = line("repair.customer_name", nullptr);
    phone_ = line("repair.phone", nullptr);
    fault_ = new QPlainTextEdit(this);
    fault_->setFixedHeight(80);
    // Tab moves to the next field instead of typing a tab into the fault text.
    fault_->setTabChangesFocus(true);
    form->addRow(i18n::tr(QStringLiteral("repair.fault")), fault_);
    accessories_ = line("repair.accessories", "repair.accessories_hint");
    // The quote ranges from 0 to 1,000,000 with two decimals.
    quote_ = checkout_ui::amount_box(0, 1'000'000, this);
    quote_->setDecimals(2);
    form->addRow(i18n::tr(QStringLiteral("repair.quote")), quote_);
    column->addLayout(form);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    take_in_ = button(i18n::tr(QStringLiteral("repair.take_in")), "btn_primary", this);
    take_in_->setDefault(true);  // Enter in a field takes the device in
    auto* cancel = button(i18n::tr(QStringLiteral("common.cancel")), nullptr, this);
    buttons->addWidget(take_in_);
    buttons->addWidget(cancel);
    column->addLayout(buttons);

    connect(take_in_, &QPushButton::clicked, this, &IntakeDialog::take_in);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    device_->setFocus();
}

// Every field goes to create_job, which does the checks. On failure the alert leaves the dialog
// open with the entries intact; on success the job is kept in created_ and the dialog is accepted.
void IntakeDialog::take_in() {
    try {
        created_ = repairs::create_job({.device = device_->text(),
                                        .reported_fault = fault_->toPlainText(),
                                        .customer_name = name_->text(),
                                        .customer_phone = phone_->text(),
                                        .device_serial = serial_->text(),
                                        .accessories = accessories_->text(),
                                        .quoted_amount = checkout_ui::box_amount(quote_)});
    } catch (const std::exception& e) {
        ui::alert(this, message_of(e));
        return;
    }
    accept();
}

// ---- JobDialog --------------------------------------------------------------

JobDialog::JobDialog(const QString& job_uuid, QWidget* parent)
    : QDialog(parent), job_uuid_(job_uuid) {
    // The widgets are all built before reload() fills them. The status combo, lines table and
    // total are all rewritten from the store on each reload.
    setObjectName(QStringLiteral("job_dialog"));
    setLayoutDirection(i18n::get_direction());
    setModal(true);
    setMinimumSize(700, 560);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);

    header_ = new QLabel(this);
    header_->setObjectName(QStringLiteral("job_header"));
    // Plain text keeps job numbers, device names and customer text from being read as rich text.
    header_->setTextFormat(Qt::PlainText);
    QFont big = header_->font();
    big.setPixelSize(18);
    big.setBold(true);
    header_->setFont(big);
    column->addWidget(header_);
    detail_ = new QLabel(this);
    detail_->setObjectName(QStringLiteral("job_detail"));
    detail_->setTextFormat(Qt::PlainText);
    detail_->setWordWrap(true);
    column->addWidget(detail_);

    auto* status_row = new QHBoxLayout();
    status_row->addWidget(new QLabel(i18n::tr(QStringLiteral("common.status")), this));
    status_ = new QComboBox(this);
    status_->setObjectName(QStringLiteral("job_status"));
    status_->setMinimumHeight(34);
    status_->setMinimumWidth(180);
    status_row->addWidget(status_);
    status_row->addStretch(1);
    column->addLayout(status_row);

    lines_ = new SmartTable(
        {i18n::tr(QStringLiteral("common.product")), i18n::tr(QStringLiteral("common.quantity")),
         i18n::tr(QStringLiteral("common.price")), i18n::tr(QStringLiteral("common.total"))},
        this);
    lines_->setObjectName(QStringLiteral("job_lines"));
    lines_->stretch_col(0);
    column->addWidget(lines_, 1);

    auto* entry = new QHBoxLayout();
    entry->setSpacing(8);
    product_search_ = new SearchBar(i18n::tr(QStringLiteral("repair.product_hint")), this);
    product_search_->setMinimumWidth(160);
    products_ = new QComboBox(this);
    products_->setObjectName(QStringLiteral("job_products"));
    products_->setMinimumHeight(34);
    products_->setMinimumWidth(200);
    // This policy keeps long product names from widening the dialog.
    products_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Quantities range from 0.01 to 10000 with two decimals, and add_line stores the value at that
    // precision.
    quantity_ = checkout_ui::amount_box(0.01, 10'000, this);
    quantity_->setDecimals(2);
    quantity_->setValue(1);
    quantity_->setMinimumWidth(90);
    add_ = button(i18n::tr(QStringLiteral("repair.add_item")), "btn_primary", this);
    remove_ = button(i18n::tr(QStringLiteral("repair.remove_item")), "btn_danger", this);
    entry->addWidget(product_search_, 1);
    entry->addWidget(products_, 2);
    entry->addWidget(quantity_);
    entry->addWidget(add_);
    entry->addWidget(remove_);
    column->addLayout(entry);

    total_ = new QLabel(this);
    total_->setObjectName(QStringLiteral("job_total"));
    QFont bold = total_->font();
    bold.setPixelSize(16);
    bold.setBold(true);
    total_->setFont(bold);
    column->addWidget(total_);

    auto* buttons = new QHBoxLayout();
    deliver_ = button(QStringLiteral("✅  ") + i18n::tr(QStringLiteral("repair.deliver")),
                      "btn_primary", this);
    print_ = button(QStringLiteral("🖨  ") + i18n::tr(QStringLiteral("repair.print_ticket")),
                    nullptr, this);
    close_ = button(i18n::tr(QStringLiteral("common.close")), nullptr, this);
    buttons->addWidget(deliver_);
    buttons->addWidget(print_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    column->addLayout(buttons);

    // A search runs once typing pauses, and at once on Enter.
    search_timer_ = new QTimer(this);
    search_timer_->setSingleShot(true);
    search_timer_->setInterval(250);
    connect(search_timer_, &QTimer::timeout, this, &JobDialog::search_products);
    // Each edit restarts the 250 ms timer; search_products stops it so that Enter does not cause a
    // second search.
    connect(product_search_, &QLineEdit::textEdited, search_timer_, qOverload<>(&QTimer::start));
    connect(product_search_, &QLineEdit::returnPressed, this, &JobDialog::search_products);
    // currentIndexChanged also fires while reload refills the combo box; change_status ignores
    // those signals through filling_status_.
    connect(status_, &QComboBox::currentIndexChanged, this, &JobDialog::change_status);
    connect(add_, &QPushButton::clicked, this, &JobDialog::add_line);
    connect(remove_, &QPushButton::clicked, this, &JobDialog::remove_line);
    connect(deliver_, &QPushButton::clicked, this, &JobDialog::deliver);
    // Printing needs a loaded job; reload also disables this button when there is none.
    connect(print_, &QPushButton::clicked, this, [this] {
        if (job_) repairs_ui::print_ticket(this, *job_);
    });
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    reload();
}

void JobDialog::reload() {
    try {
        // A failed read resets job_ and alerts, and then the dialog acts as if no job were found.
        job_ = repairs::get_job(job_uuid_);
    } catch (const std::exception& e) {
        job_.reset();
        ui::alert(this, message_of(e));
    }
    if (!job_) {
        header_->setText(QString());
        // With no job, every action control is disabled and Close stays usable.
        for (QWidget* w : std::initializer_list<QWidget*>{status_, add_, remove_, deliver_, print_})
            w->setEnabled(false);
        return;
    }
    const repairs::Job& j = *job_;
    setWindowTitle(j.job_number + QStringLiteral(" — ") + j.device);
    header_->setText(j.job_number + QStringLiteral("   •   ") + j.device);
    detail_->setText(
        i18n::tr(QStringLiteral("repair.detail"),
                 {{QStringLiteral("customer"), text::isolate(or_dash(j.customer_name))},
                  {QStringLiteral("phone"), text::isolate(or_dash(j.customer_phone))},
                  {QStringLiteral("fault"), text::isolate(or_dash(j.reported_fault))},
                  {QStringLiteral("accessories"), text::isolate(or_dash(j.accessories))}}));

    // The flag stays up while clear() and addItem() emit index changes, so change_status does not
    // treat the rebuild as a user choice.
    filling_status_ = true;
    status_->clear();
    // Index 0 always holds the current status. It is followed by next_states, leaving out
    // DELIVERED and CANCELLED; delivery goes only through deliver().
    status_->addItem(repairs_ui::status_label(j.status), j.status);
    for (const QString& next : repairs::next_states(j.status))
        if (next != QLatin1String(repairs::DELIVERED) && next != QLatin1String(repairs::CANCELLED))
            status_->addItem(repairs_ui::status_label(next), next);
    status_->setCurrentIndex(0);
    filling_status_ = false;

    lines_->populate_start();
    const Qt::Alignment figures = Qt::AlignCenter;
    for (const repairs::JobItem& item : j.items) {
        // The item uuid is also stored on column 0 with set_data, and remove_line reads it back
        // with get_data for the current row.
        const int row =
            lines_->add_row({item.display_name(), QString(), QString(), QString()}, item.uuid);
        lines_->set_cell(row, 1, repairs_ui::shortest(item.quantity), QString(), false, figures);
        lines_->set_cell(row, 2, repairs_ui::shortest(item.unit_price), QString(), false, figures);
        lines_->set_cell(row, 3, repairs_ui::shortest(item.line_total()), QString(), false,
                         figures);
        lines_->set_data(row, 0, item.uuid);
    }
    lines_->populate_end();
    total_->setText(i18n::tr(QStringLiteral("repair.total")) + QStringLiteral(": ") +
                    repairs_ui::shortest(j.total));

    // Status, deliver, add and remove are enabled only while is_open says the status is open;
    // printing stays enabled for any loaded job.
    const bool open = repairs::is_open(j.status);
    status_->setEnabled(open);
    deliver_->setEnabled(open);
    add_->setEnabled(open);
    remove_->setEnabled(open);
    print_->setEnabled(true);
}

void JobDialog::search_products() {
    search_timer_->stop();
    const QString query = product_search_->text().trimmed();
    products_->clear();
    // An empty query leaves the product list empty, so add_line then asks the user to pick a
    // product.
    if (query.isEmpty()) return;
    QList<Product> found;
    try {
        // A scanned barcode names one product; typed text searches the names.
        if (const auto exact = inventory::get_product_by_barcode(query))
            found.append(*exact);
        else
            found = inventory::list_products({.query = query});
    } catch (const std::exception& e) {
        ui::alert(this, message_of(e));
        return;
    }
    // At most PRODUCT_CHOICES entries are shown. Each one is labelled with its name and shortest
    // price, e.g. "Cable  —  4.5", and carries the product uuid.
    for (int i = 0; i < found.size() && i < PRODUCT_CHOICES; ++i) {
        const Product& p = found.at(i);
        products_->addItem(
            p.display_name() + QStringLiteral("  —  ") + repairs_ui::shortest(p.price), p.uuid);
    }
}

void JobDialog::change_status(int index) {
    // Index 0 is the current status, so choosing it does nothing. Whether set_status succeeds or
    // fails, a reload is queued so the combo box shows the stored status again.
    if (filling_status_ || !job_ || index <= 0) return;
    const QString wanted = status_->itemData(index).toString();
    try {
        repairs::set_status(job_uuid_, wanted);
    } catch (const std::exception& e) {
        ui::alert(this, message_of(e));
    }
    // Reloaded after the alert's box is gone: the list is rebuilt from the store.
    QTimer::singleShot(0, this, &JobDialog::reload);
}

void JobDialog::add_line() {
    const QString product = products_->currentData().toString();
    if (product.isEmpty()) {
        ui::alert(this, i18n::tr(QStringLiteral("repair.pick_product")));
        return;
    }
    try {
        // The spin value is written with two decimals and parsed back, so 1.5 becomes "1.50". If
        // parsing fails, the quantity falls back to one.
        const Qty quantity =
            Qty::parse(QString::number(quantity_->value(), 'f', 2)).value_or(Qty::whole(1));
        repairs::add_item(job_uuid_, product, quantity);
    } catch (const std::exception& e) {
        ui::alert(this, message_of(e));
        return;
    }
    reload();
}

void JobDialog::remove_line() {
    const int row = lines_->currentRow();
    // With no current row, or a row without a stored uuid, the user is asked to pick an item.
    const QString item = row >= 0 ? lines_->get_data(row).toString() : QString();
    if (item.isEmpty()) {
        ui::alert(this, i18n::tr(QStringLiteral("repair.pick_item")));
        return;
    }
    try {
        repairs::remove_item(item);
    } catch (const std::exception& e) {
        ui::alert(this, message_of(e));
        return;
    }
    reload();
}

void JobDialog::deliver() {
    // The job is read again first so that the total and status checked here are the stored ones.
    reload();
    if (!job_) return;
    // A total of zero or less has nothing to charge, so no checkout is started.
    if (job_->total <= Money()) {
        ui::alert(this, i18n::tr(QStringLiteral("repair.nothing_to_charge")));
        return;
    }
    QList<pos::CartLine> cart;
    try {
        cart = repairs::job_cart(job_uuid_);
    } catch (const std::exception& e) {
        ui::alert(this, message_of(e));
        return;
    }
    // The till's checkout takes the cash and opens the drawer; the sale and
    // the job's closing are written together by deliver().
    const QString job_uuid = job_uuid_;
    CheckoutFlow checkout(this);
    const CheckoutOutcome out = checkout.run(
        {.cart = cart,
         .customer_uuid = job_->customer_uuid,
         .method_code = QStringLiteral("cash"),
         .tax_rate = Rate(),
         .store = [job_uuid](const QList<PaymentLine>& payments, const pos::SaleOptions&) {
             return repairs::deliver(job_uuid, payments);
         }});
    // A completed sale closes the dialog. Otherwise the job is reloaded to show its current state.
    if (out.sold) {
        accept();
        return;
    }
    reload();
}
