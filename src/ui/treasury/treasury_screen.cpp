/*
 * Builds the treasury screen, with a tab for the open cash session, a paged history of sessions
 * and a table of expense totals by category. The current tab's content lives in current_body_.
 * rebuild_current discards it and builds it again whenever a dialog changes the session, first
 * clearing every pointer into it. refresh() reloads all three tabs, while the run_* methods open a
 * dialog and reload only the parts it could change. Sessions and movements are fetched a page at a
 * time, and a More button stays visible while the last fetch returned a full page.
 */
#include "ui/treasury/treasury_screen.h"

#include "core/clock.h"
#include "core/i18n/i18n.h"
#include "modules/treasury/treasury.h"
#include "ui/treasury/dialog_parts.h"
#include "ui/treasury/treasury_dialogs.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/simple_widgets.h"
#include "ui/widgets/smart_table.h"
#include "ui/widgets/table_toolbar.h"
#include "utils/format/format.h"

#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeZone>
#include <QVBoxLayout>

namespace {

// Translates a key passed as a C string, which is the form stored in kCards and returned by
// i18n::tr_key.
QString t(const char* key) { return i18n::tr(QString::fromLatin1(key)); }

// The hour and minute of a stored UTC time, in the computer's local time.
QString local_time(const QString& utc) {
    // Only the first 19 characters are parsed, so any fraction or zone suffix after the seconds is
    // ignored.
    QDateTime d = QDateTime::fromString(utc.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // Text that does not parse falls back to the five characters at position 11, which are HH:mm
    // in that layout, unconverted.
    if (!d.isValid()) return utc.mid(11, 5);
    // Marks the parsed wall-clock fields as UTC; without this they would be taken as local time
    // and not shifted.
    d.setTimeZone(QTimeZone::utc());
    return d.toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString signed_amount(Money value) {
    // Only positive values get a plus sign added; zero and negative values get none.
    return (value > Money() ? QStringLiteral("+") : QString()) + treasury_ui::amount(value);
}

const QString kGreen = QStringLiteral("#059669");
const QString kRed = QStringLiteral("#DC2626");

// The six figures of the open session, in their order and colours.
struct CardInfo {
    const char* key;
    const char* icon;
    const char* color;
};
// The order must match the figures array in rebuild_current, and card(index) uses the same index.
const CardInfo kCards[] = {
    {i18n::tr_key("tre.card_opening"), "🏁", "#64748B"},
    {i18n::tr_key("tre.card_sales"), "🛒", "#059669"},
    {i18n::tr_key("tre.card_expenses"), "📤", "#DC2626"},
    {i18n::tr_key("tre.card_withdrawals"), "💸", "#D97706"},
    {i18n::tr_key("tre.card_deposits"), "📥", "#0EA5E9"},
    {i18n::tr_key("tre.card_expected"), "💰", "#1D4ED8"},
};

// In the same order as the three action buttons built in rebuild_current, so action_button can
// find a button by its index here.
const char* const kActions[] = {treasury::MOV_EXPENSE, treasury::MOV_DEPOSIT,
                                treasury::MOV_WITHDRAWAL};

}  // namespace

TreasuryScreen::TreasuryScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("treasury_screen"));
    setLayoutDirection(i18n::get_direction());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(12);
    column->addWidget(new PageTitle(i18n::tr(QStringLiteral("tre.title")),
                                    i18n::tr(QStringLiteral("tre.subtitle")), this));

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("treasury_tabs"));
    // The current tab is only an empty shell at this point; its body comes from rebuild_current,
    // which refresh calls.
    tabs_->addTab(build_current_shell(), i18n::tr(QStringLiteral("tre.tab_current")));

    auto* sessions_page = new QWidget(tabs_);
    auto* sessions_column = new QVBoxLayout(sessions_page);
    sessions_column->setContentsMargins(0, 8, 0, 0);
    sessions_ = new SmartTable(
        {i18n::tr(QStringLiteral("common.cashier")), i18n::tr(QStringLiteral("tre.opened")),
         i18n::tr(QStringLiteral("tre.closed")), i18n::tr(QStringLiteral("tre.opening")),
         i18n::tr(QStringLiteral("tre.expected")), i18n::tr(QStringLiteral("tre.actual")),
         i18n::tr(QStringLiteral("tre.difference")), i18n::tr(QStringLiteral("common.status"))},
        sessions_page);
    sessions_->setObjectName(QStringLiteral("sessions_table"));
    sessions_->verticalHeader()->setDefaultSectionSize(36);
    sessions_->stretch_col(0);
    sessions_->setContextMenuPolicy(Qt::CustomContextMenu);
    sessions_bar_ = new TableToolbar(sessions_, i18n::tr(QStringLiteral("tre.tab_sessions")), true,
                                     true, sessions_page);
    more_sessions_ = new QPushButton(i18n::tr(QStringLiteral("tre.more")), sessions_page);
    more_sessions_->setObjectName(QStringLiteral("btn_ghost"));
    sessions_column->addWidget(sessions_bar_);
    sessions_column->addWidget(sessions_, 1);
    sessions_column->addWidget(more_sessions_, 0, Qt::AlignHCenter);
    tabs_->addTab(sessions_page, i18n::tr(QStringLiteral("tre.tab_sessions")));
    // More appends the next page instead of reloading from the start.
    connect(more_sessions_, &QPushButton::clicked, this, [this] { load_sessions(true); });
    // Any row can be double-clicked; close_session_of_row ignores rows that are not open.
    connect(sessions_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { close_session_of_row(row); });
    connect(sessions_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const int row = sessions_->rowAt(at.y());
        // The menu is offered only on an open session's row; column 1's data holds the status
        // stored by load_sessions.
        if (row < 0 || sessions_->get_data(row, 1).toString() != QLatin1String("open")) return;
        QMenu menu(this);
        menu.addAction(i18n::tr(QStringLiteral("tre.close_selected")), this,
                       [this, row] { close_session_of_row(row); });
        menu.exec(sessions_->viewport()->mapToGlobal(at));
    });

    auto* expenses_page = new QWidget(tabs_);
    auto* expenses_column = new QVBoxLayout(expenses_page);
    expenses_column->setContentsMargins(0, 8, 0, 0);
    expenses_column->addWidget(
        treasury_ui::plain_label(i18n::tr(QStringLiteral("tre.expenses_by_category")),
                                 expenses_page, QStringLiteral("font-weight:bold;")));
    expenses_ = new SmartTable(
        {i18n::tr(QStringLiteral("tre.category")), i18n::tr(QStringLiteral("tre.times")),
         i18n::tr(QStringLiteral("common.total"))},
        expenses_page);
    expenses_->setObjectName(QStringLiteral("expenses_table"));
    expenses_->verticalHeader()->setDefaultSectionSize(34);
    expenses_->stretch_col(0);
    expenses_bar_ = new TableToolbar(
        expenses_, i18n::tr(QStringLiteral("tre.expenses_by_category")), true, true, expenses_page);
    expenses_column->addWidget(expenses_bar_);
    expenses_column->addWidget(expenses_, 1);
    tabs_->addTab(expenses_page, i18n::tr(QStringLiteral("tre.tab_expenses")));
    column->addWidget(tabs_, 1);
}

QPushButton* TreasuryScreen::action_button(const QString& movement_type) const {
    for (int i = 0; i < action_buttons_.size(); ++i)
        if (movement_type == QLatin1String(kActions[i])) return action_buttons_[i];
    return nullptr;
}

// QList::value returns null for an out-of-range index, for example when no session is open and
// cards_ is empty.
StatCard* TreasuryScreen::card(int index) const { return cards_.value(index); }

// Rebuilds the current tab and reloads both tables from their first page.
void TreasuryScreen::refresh() {
    rebuild_current();
    load_sessions(false);
    load_expenses();
}

QWidget* TreasuryScreen::build_current_shell() {
    current_page_ = new QWidget(this);
    current_column_ = new QVBoxLayout(current_page_);
    current_column_->setContentsMargins(0, 8, 0, 0);
    current_column_->setSpacing(10);
    return current_page_;
}

void TreasuryScreen::rebuild_current() {
    // The old body may hold the button whose click led here: let it finish.
    if (current_body_) {
        // Hidden and taken out of the layout now, so the new body takes its place at once.
        current_body_->hide();
        current_column_->removeWidget(current_body_);
        current_body_->deleteLater();
    }
    // Every pointer into the old body is cleared. In the no-session branch they stay null, so
    // action_button, card and load_movements see no session.
    open_button_ = close_button_ = vault_button_ = more_movements_ = nullptr;
    action_buttons_.clear();
    cards_.clear();
    header_ = nullptr;
    movements_ = nullptr;
    movements_loaded_ = 0;
    session_uuid_.clear();

    current_body_ = new QWidget(current_page_);
    auto* body = new QVBoxLayout(current_body_);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(10);
    current_column_->addWidget(current_body_, 1);

    // A failed read is alerted and then treated like no open session.
    std::optional<treasury::CashSession> open;
    try {
        open = treasury::get_open_session();
    } catch (const std::exception& e) {
        ui::alert(this, QString::fromUtf8(e.what()));
    }
    if (!open) {
        body->addStretch(1);
        auto* lock = treasury_ui::plain_label(QStringLiteral("🔒"), current_body_,
                                              QStringLiteral("font-size:48px;"));
        lock->setAlignment(Qt::AlignCenter);
        body->addWidget(lock);
        auto* none =
            treasury_ui::plain_label(i18n::tr(QStringLiteral("tre.none_open")), current_body_,
                                     QStringLiteral("font-size:18px; font-weight:bold;"));
        none->setAlignment(Qt::AlignCenter);
        body->addWidget(none);
        auto* hint = treasury_ui::plain_label(i18n::tr(QStringLiteral("tre.open_to_track")),
                                              current_body_, QStringLiteral("color:#64748B;"));
        hint->setAlignment(Qt::AlignCenter);
        body->addWidget(hint);
        open_button_ = new QPushButton(i18n::tr(QStringLiteral("tre.open_new")), current_body_);
        open_button_->setObjectName(QStringLiteral("btn_success"));
        open_button_->setMaximumWidth(300);
        open_button_->setMinimumHeight(48);
        body->addWidget(open_button_, 0, Qt::AlignHCenter);
        body->addStretch(2);
        connect(open_button_, &QPushButton::clicked, this, &TreasuryScreen::run_open);
        // Returns before any session widgets are built, leaving session_uuid_ empty.
        return;
    }
    // The action buttons, the close button and the dialogs all use this uuid.
    session_uuid_ = open->uuid;

    auto* head = new QFrame(current_body_);
    head->setStyleSheet(
        QStringLiteral("QFrame { background:#ECFDF5; border:1px solid #A7F3D0;"
                       " border-radius:10px; }"));
    auto* head_row = new QVBoxLayout(head);
    head_row->setContentsMargins(14, 10, 14, 10);
    header_ = treasury_ui::plain_label(
        QStringLiteral("🟢  ") +
            i18n::tr(QStringLiteral("tre.open_by"), {{QStringLiteral("name"), open->cashier_name}}),
        head,
        QStringLiteral("color:#065F46; font-weight:bold; font-size:15px;"
                       " border:none;"));
    header_->setObjectName(QStringLiteral("session_header"));
    head_row->addWidget(header_);
    head_row->addWidget(
        treasury_ui::plain_label(i18n::tr(QStringLiteral("tre.since"),
                                          {{QStringLiteral("d"), open->duration(clock_::now_utc())},
                                           {QStringLiteral("t"), fmt_datetime(open->opened_at)}}),
                                 head, QStringLiteral("color:#047857; border:none;")));
    body->addWidget(head);

    const treasury::SessionSummary s =
        treasury::session_summary(session_uuid_).value_or(treasury::SessionSummary{});
    // In the same order as kCards, which holds the label, icon and colour of each figure.
    const Money figures[] = {s.opening, s.sales, s.expenses, s.withdrawals, s.deposits, s.expected};
    auto* grid = new QGridLayout();
    grid->setSpacing(10);
    // Two rows of three cards: i / 3 gives the row and i % 3 the column, so index 4 goes to row 1,
    // column 1.
    for (int i = 0; i < 6; ++i) {
        auto* c = new StatCard(t(kCards[i].key), treasury_ui::amount(figures[i]),
                               QString::fromUtf8(kCards[i].icon),
                               QString::fromLatin1(kCards[i].color), current_body_);
        cards_.append(c);
        grid->addWidget(c, i / 3, i % 3);
    }
    body->addLayout(grid);

    auto* actions = new ToolbarRow(current_body_);
    const char* const labels[] = {i18n::tr_key("tre.btn_expense"), i18n::tr_key("tre.btn_deposit"),
                                  i18n::tr_key("tre.btn_withdrawal")};
    for (int i = 0; i < 3; ++i) {
        QPushButton* b = actions->add_button(t(labels[i]));
        const QString type = QString::fromLatin1(kActions[i]);
        // type is captured by value, so each button opens the dialog for its own movement kind.
        connect(b, &QPushButton::clicked, this, [this, type] { run_movement(type); });
        action_buttons_.append(b);
    }
    vault_button_ = actions->add_button(i18n::tr(QStringLiteral("tre.btn_vault")));
    connect(vault_button_, &QPushButton::clicked, this, &TreasuryScreen::run_vault);
    actions->add_stretch();
    close_button_ = actions->add_button(i18n::tr(QStringLiteral("tre.btn_close")),
                                        QStringLiteral("btn_danger"));
    // The lambda reads session_uuid_ when clicked, not when built.
    connect(close_button_, &QPushButton::clicked, this, [this] { run_close(session_uuid_); });
    body->addWidget(actions);

    body->addWidget(treasury_ui::plain_label(i18n::tr(QStringLiteral("tre.session_movements")),
                                             current_body_, QStringLiteral("font-weight:bold;")));
    movements_ = new SmartTable(
        {i18n::tr(QStringLiteral("tre.time")), i18n::tr(QStringLiteral("common.type")),
         i18n::tr(QStringLiteral("tre.description_category")),
         i18n::tr(QStringLiteral("common.amount"))},
        current_body_);
    movements_->setObjectName(QStringLiteral("movements_table"));
    movements_->verticalHeader()->setDefaultSectionSize(32);
    // The table height is capped, so long histories are paged through More rather than stretching
    // the tab.
    movements_->setMaximumHeight(220);
    movements_->stretch_col(2);
    body->addWidget(movements_, 1);
    more_movements_ = new QPushButton(i18n::tr(QStringLiteral("tre.more")), current_body_);
    more_movements_->setObjectName(QStringLiteral("btn_ghost"));
    body->addWidget(more_movements_, 0, Qt::AlignHCenter);
    connect(more_movements_, &QPushButton::clicked, this, [this] { load_movements(true); });
    // The first page of movements loads with the body.
    load_movements(false);
}

void TreasuryScreen::load_movements(bool append) {
    // With no open session there is no table and nothing to load.
    if (!movements_) return;
    if (!append) {
        movements_->clear_rows();
        movements_loaded_ = 0;
    }
    QList<treasury::CashMovement> page;
    try {
        // The offset is the number of rows already shown. A failed read is alerted and leaves page
        // empty, so the count and the More button are still updated below.
        page = treasury::list_movements(session_uuid_, PAGE, movements_loaded_, true);
    } catch (const AppError& e) {
        ui::alert(this, e.message());
    }
    for (const treasury::CashMovement& mv : page) {
        // Uses the category name first, then the description, then a dash.
        const QString what = !mv.category_name.isEmpty() ? mv.category_name
                             : !mv.description.isEmpty() ? mv.description
                                                         : QStringLiteral("—");
        const int row = movements_->add_row(
            {local_time(mv.created_at), mv.type_icon() + QStringLiteral("  ") + mv.type_label(),
             what, QString()},
            mv.uuid);
        movements_->setRowHeight(row, 32);
        // Money coming in is shown with + in kGreen, money going out with - in kRed.
        movements_->set_cell(row, 3,
                             (mv.is_in() ? QStringLiteral("+") : QStringLiteral("-")) +
                                 treasury_ui::amount(mv.amount),
                             mv.is_in() ? kGreen : kRed, true);
    }
    movements_loaded_ += page.size();
    // Only a full page keeps More visible. If exactly PAGE rows remain, More stays visible, and
    // the next click returns nothing and hides it.
    more_movements_->setVisible(page.size() == PAGE);
}

void TreasuryScreen::load_sessions(bool append) {
    if (!append) {
        // A fresh load empties the table and restarts the offset at 0.
        sessions_->clear_rows();
        sessions_loaded_ = 0;
    }
    QList<treasury::CashSession> page;
    try {
        page = treasury::list_sessions(SESSIONS_PAGE, sessions_loaded_);
    } catch (const AppError& e) {
        ui::alert(this, e.message());
    }
    for (const treasury::CashSession& s : page) {
        // For an open session, the stored expected balance is replaced by the live summary when
        // one is available.
        std::optional<Money> expected = s.expected_balance;
        if (s.is_open())
            if (const auto live = treasury::session_summary(s.uuid)) expected = live->expected;
        const int row = sessions_->add_row(
            {s.cashier_name, fmt_datetime(s.opened_at),
             s.closed_at.isEmpty() ? QStringLiteral("—") : fmt_datetime(s.closed_at),
             treasury_ui::amount(s.opening_balance), treasury_ui::amount_or_dash(expected),
             treasury_ui::amount_or_dash(s.closing_balance), QString(), QString()});
        sessions_->setRowHeight(row, 36);
        sessions_->set_cell(row, 0, s.cashier_name, QString(), true);
        // Column 0's data holds the uuid and column 1's the status; close_session_of_row and the
        // context menu read them back.
        sessions_->set_data(row, 0, s.uuid);
        sessions_->set_data(row, 1, s.status);
        // A difference is shown only for a closed session that has one; zero counts as kGreen.
        if (s.difference && !s.is_open())
            sessions_->set_cell(row, 6, signed_amount(*s.difference),
                                *s.difference >= Money() ? kGreen : kRed, true);
        else
            sessions_->set_cell(row, 6, QStringLiteral("—"));
        sessions_->set_cell(row, 7,
                            s.is_open() ? i18n::tr(QStringLiteral("tre.status_open"))
                                        : i18n::tr(QStringLiteral("tre.status_closed")),
                            s.is_open() ? kGreen : QStringLiteral("#64748B"), true);
    }
    sessions_loaded_ += page.size();
    // The same full-page rule as the movements table decides whether More stays visible.
    more_sessions_->setVisible(page.size() == SESSIONS_PAGE);
}

void TreasuryScreen::load_expenses() {
    // populate_start and populate_end bracket the fill. A service error is caught inside, so
    // populate_end is still reached.
    expenses_->populate_start();
    try {
        for (const treasury::ExpenseTotal& e : treasury::expenses_by_category()) {
            // Totals with no category name are labelled with the tre.other text.
            const int row = expenses_->add_row({e.category_name.isEmpty()
                                                    ? i18n::tr(QStringLiteral("tre.other"))
                                                    : e.category_name,
                                                QString::number(e.count), QString()});
            expenses_->setRowHeight(row, 34);
            expenses_->set_cell(row, 2, treasury_ui::amount(e.total), kRed, true);
        }
    } catch (const AppError& e) {
        ui::alert(this, e.message());
    }
    expenses_->populate_end();
}

void TreasuryScreen::run_open() {
    treasury_ui::OpenSessionDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted) {
        rebuild_current();
        // The history is reloaded too, so the new session appears in it.
        load_sessions(false);
    }
}

void TreasuryScreen::run_movement(const QString& movement_type) {
    treasury_ui::MovementDialog dialog(session_uuid_, movement_type, this);
    if (dialog.exec() == QDialog::Accepted) {
        rebuild_current();
        // Only an expense changes the totals by category; deposits and withdrawals change only the
        // current tab.
        if (movement_type == QLatin1String(treasury::MOV_EXPENSE)) load_expenses();
    }
}

void TreasuryScreen::run_close(const QString& session_uuid) {
    // Given the uuid of whichever session was chosen, which is not always the current one when
    // called from the history.
    treasury_ui::CloseSessionDialog dialog(session_uuid, this);
    if (dialog.exec() == QDialog::Accepted) {
        rebuild_current();
        load_sessions(false);
    }
}

void TreasuryScreen::run_vault() {
    treasury_ui::SessionVaultDialog dialog(session_uuid_, this);
    // A vault move changes only the current session's figures and movements.
    if (dialog.exec() == QDialog::Accepted) rebuild_current();
}

void TreasuryScreen::close_session_of_row(int row) {
    // The row is checked again here, because the double-click path passes any row without
    // filtering.
    if (row < 0 || row >= sessions_->rowCount()) return;
    if (sessions_->get_data(row, 1).toString() != QLatin1String("open")) return;
    // The uuid comes from column 0's data, which load_sessions stored.
    run_close(sessions_->get_data(row, 0).toString());
}
