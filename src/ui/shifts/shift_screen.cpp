/*
 * Shows the cashier's shift state above a table of all shifts, and routes every shift action
 * through modal dialogs. refresh() rebuilds both halves: build_status swaps in a fresh status card
 * that holds either an Open button or the live figures with a Close button, and load_history
 * refills the table. The open, close and edit flows each call refresh() afterwards so the card and
 * table match the stored shifts. Each history row keeps its shift uuid as data on the NUMBER cell,
 * which double-click and the context menu both read. Every backend call goes through run_or_alert,
 * so a failure shows an alert and leaves the screen usable.
 */
#include "ui/shifts/shift_screen.h"

#include "core/i18n/i18n.h"
#include "core/session/session.h"
#include "ui/shifts/close_shift_dialog.h"
#include "ui/shifts/edit_shift_dialog.h"
#include "ui/shifts/open_shift_dialog.h"
#include "ui/shifts/shift_ui.h"
#include "ui/shifts/z_report_dialog.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/simple_widgets.h"
#include "ui/widgets/smart_table.h"
#include "ui/widgets/table_toolbar.h"
#include "utils/format/format.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

// Column indices in the same order as the headings given to SmartTable; COLUMNS counts them and
// sizes the widths array.
enum Column { NUMBER, CASHIER, OPENING, TOTAL, DIFFERENCE, STATUS, OPENED, CLOSED, COLUMNS };

// Object name of a stat card, e.g. "opening" gives "shift_stat_opening"; build_status sets it and
// stat() searches for it.
QString stat_name(const QString& key) { return QStringLiteral("shift_stat_") + key; }

}  // namespace

ShiftScreen::ShiftScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("shift_screen"));
    setLayoutDirection(i18n::get_direction());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    column->addWidget(new PageTitle(i18n::tr("shift.title"), i18n::tr("shift.subtitle"), this));

    // This layout holds exactly one status card at a time; build_status adds the first and swaps
    // each later one into its place.
    status_layout_ = new QVBoxLayout();
    status_layout_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(status_layout_);

    auto* history_label = new QLabel(i18n::tr("shift.history"), this);
    history_label->setStyleSheet(QStringLiteral("font-weight:bold; font-size:15px;"));
    column->addWidget(history_label);

    table_ = new SmartTable(
        {i18n::tr("shift.number"), i18n::tr("common.cashier"), i18n::tr("shift.opening_cash"),
         i18n::tr("shift.total_sales"), i18n::tr("shift.difference"), i18n::tr("common.status"),
         i18n::tr("shift.opened_at"), i18n::tr("shift.closed_at")},
        this);
    table_->setObjectName(QStringLiteral("shift_history"));
    // The widths are floors: a heading in another language may need more.
    const int widths[COLUMNS] = {130, 0, 110, 110, 90, 80, 130, 130};
    // Each fixed width grows to fit its heading text plus 32 px of padding, e.g. a 90 px floor
    // under a heading 110 px wide becomes 142 px. CASHIER has 0 and is skipped because it
    // stretches instead.
    const QFontMetrics heading(table_->horizontalHeader()->font());
    for (int c = 0; c < COLUMNS; ++c)
        if (widths[c] > 0)
            table_->setColumnWidth(
                c,
                std::max(widths[c],
                         heading.horizontalAdvance(table_->horizontalHeaderItem(c)->text()) + 32));
    table_->stretch_col(CASHIER);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    toolbar_ = new TableToolbar(table_, i18n::tr("shift.history"), true, true, this);
    column->addWidget(toolbar_);
    column->addWidget(table_, 1);

    auto* hint = new QLabel(i18n::tr("shift.hint"), this);
    hint->setStyleSheet(QStringLiteral("color:#94A3B8;"));
    hint->setWordWrap(true);
    column->addWidget(hint);

    // The uuid comes from the NUMBER cell whatever column was double-clicked, so any cell of a row
    // opens that shift's Z report.
    connect(table_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { show_report(table_->get_data(row).toString()); });
    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A click below the last row gives -1 and shows no menu. The menu runs modally and is
        // deleted here once exec returns.
        const int row = table_->rowAt(at.y());
        if (row < 0) return;
        QMenu* menu = context_menu(row);
        menu->exec(table_->viewport()->mapToGlobal(at));
        delete menu;
    });

    // Fills both halves at construction; later changes made elsewhere show only after another
    // refresh().
    refresh();
}

StatCard* ShiftScreen::stat(const QString& key) const {
    // Searches the current card only, so it returns null while no shift is open, because that card
    // holds no StatCard children.
    return status_->findChild<StatCard*>(stat_name(key));
}

void ShiftScreen::refresh() {
    build_status();
    load_history();
}

void ShiftScreen::build_status() {
    // A new card each time: nothing of the other state can linger. The old
    // one may be running the click that led here, so it goes later.
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("card"));
    // replaceWidget keeps the new card at the same spot between the page title and the history;
    // hiding the old one keeps it off screen until deleteLater removes it.
    if (status_) {
        status_layout_->replaceWidget(status_, card);
        status_->hide();
        status_->deleteLater();
    } else {
        status_layout_->addWidget(card);
    }
    status_ = card;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(10);

    std::optional<shifts::Shift> open;
    shifts::ShiftTotals totals;
    // If get_open_shift throws, open stays empty and the no-shift card is built; if only
    // compute_shift_totals throws, the open card shows default-constructed totals.
    shift_ui::run_or_alert(this, [&] {
        open = shifts::get_open_shift();
        if (open) totals = shifts::compute_shift_totals(open->uuid);
    });

    auto* top = new QHBoxLayout();
    // status_title_ and status_button_ point into the current card and are set again on every
    // rebuild, so they never keep pointing at a card that has been deleted.
    status_title_ = new QLabel(status_);
    status_title_->setObjectName(QStringLiteral("shift_status_title"));
    status_title_->setWordWrap(true);
    top->addWidget(status_title_, 1);
    column->addLayout(top);

    if (!open) {
        status_title_->setText(i18n::tr("shift.none_open"));
        status_title_->setStyleSheet(QStringLiteral("font-weight:bold; font-size:16px;"));
        status_button_ = new QPushButton(i18n::tr("shift.open_new"), status_);
        status_button_->setObjectName(QStringLiteral("btn_success"));
        status_button_->setMinimumSize(180, 44);
        top->addWidget(status_button_);
        auto* prompt = new QLabel(i18n::tr("shift.open_prompt"), status_);
        prompt->setObjectName(QStringLiteral("label_muted"));
        prompt->setWordWrap(true);
        column->addWidget(prompt);
        connect(status_button_, &QPushButton::clicked, this, &ShiftScreen::open_shift_dialog);
        // The no-shift card ends here with only the title, the Open button and the prompt, so
        // stat() finds nothing on it.
        return;
    }

    status_title_->setText(QStringLiteral("🟢  ") +
                           i18n::tr("shift.open_now", {{QStringLiteral("n"), open->shift_number}}));
    status_title_->setStyleSheet(
        QStringLiteral("color:#059669; font-weight:bold; font-size:16px;"));
    status_button_ = new QPushButton(i18n::tr("shift.close_btn"), status_);
    status_button_->setObjectName(QStringLiteral("btn_danger"));
    status_button_->setMinimumSize(160, 40);
    top->addWidget(status_button_);
    connect(status_button_, &QPushButton::clicked, this, &ShiftScreen::close_shift_dialog);

    auto* grid = new QGridLayout();
    grid->setSpacing(10);
    // Each entry has an ASCII key for stat_name, a translation key resolved later with tr, and a
    // colour; index i pairs with figures[i].
    const struct {
        const char* key;
        const char* label;
        const char* colour;
    } stats[] = {{"opening", i18n::tr_key("shift.stat_opening"), "#3B82F6"},
                 {"invoices", i18n::tr_key("shift.stat_invoices"), "#7C3AED"},
                 {"cash", i18n::tr_key("shift.stat_cash_sales"), "#059669"},
                 {"card", i18n::tr_key("shift.stat_card_sales"), "#0EA5E9"},
                 {"total", i18n::tr_key("shift.stat_total"), "#D97706"},
                 {"returns", i18n::tr_key("shift.stat_returns"), "#DC2626"}};
    // Index 1 is never read, because the invoices card shows totals.sale_count as a plain number
    // rather than money.
    const Money figures[] = {open->opening_cash, Money(),
                             totals.total_cash,  totals.total_card,
                             totals.total_sales, totals.total_returns};
    for (int i = 0; i < 6; ++i) {
        auto* card = new StatCard(i18n::tr(QString::fromLatin1(stats[i].label)), QString(),
                                  QString(), QString::fromLatin1(stats[i].colour), status_);
        card->setObjectName(stat_name(QString::fromLatin1(stats[i].key)));
        if (i == 1)
            card->set_value(QString::number(totals.sale_count));
        else
            card->set_value(shift_ui::money_text(figures[i]));
        // Money values are laid out left to right so a right-to-left language keeps their sign and
        // digits in order; the invoice count keeps the screen direction.
        if (i != 1) card->value_label()->setLayoutDirection(Qt::LeftToRight);
        // Six cards in a 2 by 3 grid: i / 3 picks the row and i % 3 the column, so i = 4, the
        // total, lands in row 1, column 1.
        grid->addWidget(card, i / 3, i % 3);
    }
    column->addLayout(grid);

    auto* since = new QLabel(
        QStringLiteral("⏰  ") +
            i18n::tr("shift.opened_by", {{QStringLiteral("t"), fmt_datetime(open->opened_at)},
                                         {QStringLiteral("name"), open->user_name}}),
        status_);
    since->setObjectName(QStringLiteral("label_muted"));
    column->addWidget(since);
}

void ShiftScreen::load_history() {
    QList<shifts::Shift> list;
    // A throw is alerted and the table is filled with whatever list holds at that point, which is
    // empty when list_shifts itself failed.
    shift_ui::run_or_alert(this, [&] {
        list = shifts::list_shifts();
        // An open shift has frozen nothing yet: show what it has sold so far.
        for (shifts::Shift& s : list)
            if (s.is_open()) s.total_sales = shifts::compute_shift_totals(s.uuid).total_sales;
    });
    table_->populate_start();
    // The row count follows the new list, so rows left over from a longer earlier list are
    // dropped.
    table_->setRowCount(static_cast<int>(list.size()));
    const QString grey = QString::fromLatin1(shift_ui::GREY);
    // AlignAbsolute makes AlignRight mean the physical right edge even in a right-to-left layout,
    // so figures line up on the same side in every language.
    const Qt::Alignment figure = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter;
    for (int r = 0; r < list.size(); ++r) {
        const shifts::Shift& s = list.at(r);
        const bool closed = !s.is_open();
        table_->set_cell(r, NUMBER, s.shift_number, QString(), true);
        // show_report and context_menu read this uuid back with get_data(row).
        table_->set_data(r, NUMBER, s.uuid);
        table_->set_cell(r, CASHIER, s.user_name.isEmpty() ? QStringLiteral("—") : s.user_name);
        table_->set_cell(r, OPENING, s.opening_cash.text(3), QString(), false, figure);
        table_->set_cell(r, TOTAL, s.total_sales.text(3), QString::fromLatin1(shift_ui::GREEN),
                         false, figure);
        // Only a closed shift has a counted difference; it is signed, marked left to right and
        // coloured by difference_colour, while an open shift shows a grey dash.
        if (closed)
            table_->set_cell(r, DIFFERENCE, shift_ui::ltr(shift_ui::signed_text(s.difference)),
                             shift_ui::difference_colour(s.difference), true, figure);
        else
            table_->set_cell(r, DIFFERENCE, QStringLiteral("—"), grey);
        // The status text is bold only for an open shift, and green there; closed shifts are grey.
        table_->set_cell(r, STATUS,
                         i18n::tr(closed ? QStringLiteral("shift.status_closed")
                                         : QStringLiteral("shift.status_open")),
                         closed ? grey : QString::fromLatin1(shift_ui::GREEN), !closed);
        table_->set_cell(r, OPENED, fmt_datetime(s.opened_at));
        table_->set_cell(r, CLOSED, closed ? fmt_datetime(s.closed_at) : QStringLiteral("—"),
                         closed ? QString() : grey);
        table_->setRowHeight(r, 40);
    }
    table_->populate_end();
}

QMenu* ShiftScreen::context_menu(int row) {
    // Each action's lambda captures the uuid by value, so it still names the right shift after the
    // table has been reloaded.
    const QString uuid = table_->get_data(row).toString();
    auto* menu = new QMenu(this);
    menu->setLayoutDirection(i18n::get_direction());
    QAction* view = menu->addAction(i18n::tr("shift.view_report"));
    view->setObjectName(QStringLiteral("view_report"));
    connect(view, &QAction::triggered, this, [this, uuid] { show_report(uuid); });
    // The edit entry is added only when the session has the manager permission; everyone else sees
    // just the report entry.
    if (session().can(QStringLiteral("manager"))) {
        menu->addSeparator();
        QAction* edit = menu->addAction(i18n::tr("shift.edit_shift"));
        edit->setObjectName(QStringLiteral("edit_shift"));
        connect(edit, &QAction::triggered, this, [this, uuid] { edit_shift_dialog(uuid); });
    }
    return menu;
}

void ShiftScreen::open_shift_dialog() {
    OpenShiftDialog dialog(this);
    // A cancelled dialog changed nothing, so no refresh and no message follow.
    if (dialog.exec() != QDialog::Accepted) return;
    refresh();
    ui::info(this, i18n::tr("shift.opened_ok"));
}

void ShiftScreen::close_shift_dialog() {
    std::optional<shifts::Shift> open;
    // The open shift is fetched again instead of read from the card, which reflects only the last
    // refresh.
    if (!shift_ui::run_or_alert(this, [&] { open = shifts::get_open_shift(); })) return;
    if (!open) {
        refresh();  // closed meanwhile on another till
        return;
    }
    std::unique_ptr<CloseShiftDialog> dialog;
    // The dialog is built inside run_or_alert, so a throw from its constructor is alerted and the
    // method returns before exec.
    if (!shift_ui::run_or_alert(this,
                                [&] { dialog = std::make_unique<CloseShiftDialog>(*open, this); }))
        return;
    // The Z report opens only when the dialog was accepted and holds a closed shift; refresh runs
    // on every path after exec, so the card is rebuilt even after a cancel.
    const bool closed = dialog->exec() == QDialog::Accepted && dialog->closed();
    if (closed) show_report(dialog->closed()->uuid);
    refresh();
}

void ShiftScreen::show_report(const QString& shift_uuid) {
    // An empty uuid, such as from a row whose NUMBER cell holds no data, opens nothing.
    if (shift_uuid.isEmpty()) return;
    std::unique_ptr<ZReportDialog> dialog;
    // The ZReportDialog constructor loads the report, so a load failure is alerted here and no
    // dialog appears.
    if (!shift_ui::run_or_alert(
            this, [&] { dialog = std::make_unique<ZReportDialog>(shift_uuid, this); }))
        return;
    dialog->exec();
}

void ShiftScreen::edit_shift_dialog(const QString& shift_uuid) {
    std::optional<shifts::Shift> shift;
    if (!shift_ui::run_or_alert(this, [&] { shift = shifts::get_shift(shift_uuid); })) return;
    // The shift can be gone by the time Edit is chosen, since the menu was built from the last
    // refresh; that case gets its own alert.
    if (!shift) {
        ui::alert(this, i18n::tr("shift.not_found"));
        return;
    }
    EditShiftDialog dialog(*shift, this);
    // A cancelled edit skips the refresh and the confirmation.
    if (dialog.exec() != QDialog::Accepted) return;
    refresh();
    ui::info(this, i18n::tr("shift.updated_ok"));
}
