/*
 * Lists the branch's repair jobs in a table and passes each action on to the repairs module or to
 * the job dialogs. refresh() rebuilds the table from repairs::list_jobs using the search text and
 * the open-only box. Every row carries its job's uuid as data, and the selected job stays selected
 * across a rebuild. Double-click and the open and deliver buttons all run the job dialog.
 * take_in(), open_job() and cancel_job() each end with refresh(), so the list shows what they
 * changed.
 */
#include "ui/repairs/repairs_screen.h"

#include "core/errors.h"
#include "core/i18n/i18n.h"
#include "modules/printing/printers.h"
#include "modules/repairs/repairs.h"
#include "ui/checkout/checkout_flow.h"
#include "ui/repairs/repair_dialogs.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/simple_widgets.h"
#include "ui/widgets/smart_table.h"
#include "ui/widgets/table_toolbar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <exception>

namespace {

// Prefers the message carried by the app's own error types, which is the text the alerts show; any
// other exception falls back to its what() text decoded as UTF-8.
QString message_of(const std::exception& e) {
    if (const auto* app = dynamic_cast<const AppError*>(&e)) return app->message();
    if (const auto* db = dynamic_cast<const DbError*>(&e)) return db->message();
    return QString::fromUtf8(e.what());
}

// simplified() trims and collapses inner whitespace, so a field holding only spaces or newlines
// shows as a dash rather than a blank cell.
QString or_dash(const QString& text) {
    const QString t = text.simplified();
    return t.isEmpty() ? QStringLiteral("—") : t;
}

}  // namespace

RepairsScreen::RepairsScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("repairs_screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);

    title_ = new QLabel(i18n::tr(QStringLiteral("repair.title")), this);
    title_->setObjectName(QStringLiteral("repairs_title"));
    title_->setStyleSheet(QStringLiteral("font-size:20px; font-weight:bold;"));
    column->addWidget(title_);

    auto* row = new ToolbarRow(this);
    search_ = new SearchBar(i18n::tr(QStringLiteral("repair.search_hint")), this);
    search_->setMinimumWidth(280);
    open_only_ = new QCheckBox(i18n::tr(QStringLiteral("repair.open_only")), this);
    open_only_->setChecked(true);
    row->add_widget(search_);
    row->add_widget(open_only_);
    row->add_stretch();
    new_ = row->add_button(QStringLiteral("➕  ") + i18n::tr(QStringLiteral("repair.new")),
                           QStringLiteral("btn_primary"));
    column->addWidget(row);

    // The header order must match the Column enum, because FAULT and TOTAL are used below as
    // column indices.
    table_ = new SmartTable(
        {i18n::tr(QStringLiteral("repair.col_number")),
         i18n::tr(QStringLiteral("repair.col_device")),
         i18n::tr(QStringLiteral("repair.col_customer")),
         i18n::tr(QStringLiteral("repair.col_phone")), i18n::tr(QStringLiteral("repair.col_fault")),
         i18n::tr(QStringLiteral("common.status")), i18n::tr(QStringLiteral("common.total")),
         i18n::tr(QStringLiteral("repair.col_received"))},
        this);
    table_->setObjectName(QStringLiteral("repairs_table"));
    table_->stretch_col(FAULT);
    toolbar_ =
        new TableToolbar(table_, i18n::tr(QStringLiteral("repair.title")), false, true, this);
    column->addWidget(toolbar_);
    column->addWidget(table_, 1);

    auto* actions = new ToolbarRow(this);
    open_ = actions->add_button(QStringLiteral("📂  ") + i18n::tr(QStringLiteral("repair.open")));
    deliver_ =
        actions->add_button(QStringLiteral("✅  ") + i18n::tr(QStringLiteral("repair.deliver")),
                            QStringLiteral("btn_success"));
    cancel_ = actions->add_button(QStringLiteral("✖  ") + i18n::tr(QStringLiteral("repair.cancel")),
                                  QStringLiteral("btn_danger"));
    print_ = actions->add_button(QStringLiteral("🖨  ") +
                                 i18n::tr(QStringLiteral("repair.print_ticket")));
    actions->add_stretch();
    column->addWidget(actions);

    // The search runs when Enter is pressed, not on each keystroke.
    connect(search_, &QLineEdit::returnPressed, this, &RepairsScreen::refresh);
    connect(open_only_, &QCheckBox::toggled, this, &RepairsScreen::refresh);
    connect(new_, &QPushButton::clicked, this, &RepairsScreen::take_in);
    // A double-click reads the uuid stored as the row's data; a row without one is ignored.
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int r, int) {
        const QString job = table_->get_data(r).toString();
        if (!job.isEmpty()) open_job(job);
    });
    // Open and deliver share this handler: both only open the selected job, and delivery itself
    // happens inside the job dialog. With no selection, selected_job's alert is the only effect.
    const auto open_selected = [this] {
        const QString job = selected_job();
        if (!job.isEmpty()) open_job(job);
    };
    connect(open_, &QPushButton::clicked, this, open_selected);
    connect(deliver_, &QPushButton::clicked, this, open_selected);
    connect(cancel_, &QPushButton::clicked, this, &RepairsScreen::cancel_job);
    connect(print_, &QPushButton::clicked, this, &RepairsScreen::print_ticket);
}

// Reading on every show means jobs changed elsewhere appear as soon as the user returns to the
// screen.
void RepairsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void RepairsScreen::refresh() {
    QList<repairs::Job> jobs;
    try {
        // A failed read is logged to stdout and leaves jobs empty, so the rebuild below empties
        // the table.
        jobs = repairs::list_jobs({.query = search_->text(), .open_only = open_only_->isChecked()});
    } catch (const std::exception& e) {
        std::fprintf(stdout, "[repairs] jobs not read: %s\n", e.what());
    }
    // The selection is captured before populate_start clears the rows, so the same job can be
    // reselected by uuid after the rebuild, even if it has moved to another row.
    const QString keep =
        table_->currentRow() >= 0 ? table_->get_data(table_->currentRow()).toString() : QString();
    table_->populate_start();
    int reselect = -1;
    const Qt::Alignment centred = Qt::AlignCenter;
    for (const repairs::Job& j : jobs) {
        // The TOTAL cell is passed empty here and filled just below so it can be centred;
        // received_at is cut to its first ten characters.
        const int r =
            table_->add_row({j.job_number, j.device, or_dash(j.customer_name),
                             or_dash(j.customer_phone), or_dash(j.reported_fault),
                             repairs_ui::status_label(j.status), QString(), j.received_at.left(10)},
                            j.uuid);
        table_->set_cell(r, TOTAL, repairs_ui::shortest(j.total), QString(), false, centred);
        // The NUMBER cell also holds the uuid as its own cell data, in addition to the row data
        // passed to add_row.
        table_->set_data(r, NUMBER, j.uuid);
        if (j.uuid == keep) reselect = r;
    }
    table_->populate_end();
    if (reselect >= 0) table_->selectRow(reselect);
}

QString RepairsScreen::selected_job() {
    const int r = table_->currentRow();
    // A hidden row counts as no selection, so a row filtered out of view cannot be acted on.
    const QString job =
        r >= 0 && !table_->isRowHidden(r) ? table_->get_data(r).toString() : QString();
    if (job.isEmpty()) ui::alert(this, i18n::tr(QStringLiteral("repair.pick")));
    return job;
}

void RepairsScreen::take_in() {
    IntakeDialog dialog(this);
    // refresh() runs whether or not the intake was accepted; a ticket is considered only for an
    // accepted dialog that produced a uuid.
    const bool taken = CheckoutDialogSeam::exec(dialog) == QDialog::Accepted;
    refresh();
    if (!taken || dialog.created_uuid().isEmpty()) return;
    // The customer leaves with a ticket when the shop has a receipt printer.
    QString printer;
    try {
        // A failure to read the printer setting is logged and treated as no printer, so the job
        // stays taken in and only the ticket is skipped.
        printer = printers::get_receipt_printer_name();
    } catch (const std::exception& e) {
        std::fprintf(stdout, "[repairs] receipt printer not read: %s\n", e.what());
    }
    if (printer.isEmpty()) return;
    // The job is read back from the store so the ticket shows it as saved; when get_job returns
    // nothing, nothing is printed.
    if (const auto job = repairs::get_job(dialog.created_uuid()))
        repairs_ui::print_ticket(this, *job);
}

void RepairsScreen::open_job(const QString& job_uuid) {
    {
        JobDialog dialog(job_uuid, this);
        CheckoutDialogSeam::exec(dialog);
    }
    refresh();
}

void RepairsScreen::cancel_job() {
    const QString job = selected_job();
    if (job.isEmpty()) return;
    if (!ui::confirm(this, i18n::tr(QStringLiteral("repair.confirm_cancel")),
                     i18n::tr(QStringLiteral("repair.title"))))
        return;
    // A failed cancel is shown in an alert, and the list is read again either way.
    try {
        repairs::cancel(job);
    } catch (const std::exception& e) {
        ui::alert(this, message_of(e));
    }
    refresh();
}

void RepairsScreen::print_ticket() {
    const QString job_uuid = selected_job();
    if (job_uuid.isEmpty()) return;
    std::optional<repairs::Job> job;
    try {
        job = repairs::get_job(job_uuid);
    } catch (const std::exception& e) {
        ui::alert(this, message_of(e));
        return;
    }
    // The confirmation appears only when print_ticket reports success; a failure is explained by
    // print_ticket's own alert.
    if (job && repairs_ui::print_ticket(this, *job))
        ui::info(this, i18n::tr(QStringLiteral("repair.ticket_printed")));
}
