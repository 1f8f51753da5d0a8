/*
 * Shows the debts ledger: summary cards and a month notice come from debts::get_summary, and a
 * filtered table comes from debts::list_debts one page at a time. The filter widgets feed
 * filter(). load_page turns that into a request whose offset is the number of debts already held
 * in shown_, which mirrors the table's rows and is what print_list prints. Row actions run through
 * a right-click menu, and each handler re-reads the debt with fresh() before acting. Adding,
 * paying, settling and cancelling end in refresh(), which reloads the cards and the first page;
 * the dialogs trigger it only when accepted.
 */
#include "ui/debts/debts_screen.h"

#include "core/clock.h"
#include "core/i18n/i18n.h"
#include "core/text/names.h"
#include "ui/debts/debt_dialogs.h"
#include "ui/debts/debt_format.h"
#include "ui/debts/debt_printing.h"
#include "ui/treasury/dialog_parts.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/simple_widgets.h"
#include "ui/widgets/smart_table.h"

#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using treasury_ui::plain_label;

namespace {

// Looks up a translation by a key kept as a Latin-1 C string, as in kCards, whose keys are marked
// with i18n::tr_key and translated only when shown.
QString t(const char* key) { return i18n::tr(QString::fromLatin1(key)); }

const QString kGreen = QStringLiteral("#059669");
const QString kRed = QStringLiteral("#DC2626");
const QString kAmber = QStringLiteral("#D97706");

struct CardLook {
    const char* key;
    const char* icon;
    const char* colour;
};
// The order here is the order of cards_ and of the values array in load_summary, so the two must
// change together.
const CardLook kCards[] = {
    {i18n::tr_key("debts.stat_customers"), "👤", "#DC2626"},
    {i18n::tr_key("debts.stat_suppliers"), "🏭", "#D97706"},
    {i18n::tr_key("debts.stat_overdue"), "⏰", "#7C3AED"},
    {i18n::tr_key("debts.stat_due_this_month"), "📅", "#0EA5E9"},
};

// The colour mixed into white: a light background of the same hue.
QString tint(const QString& colour) {
    const QColor c(colour);
    // Moves each channel a tenth of the way from white toward the colour, using integer division.
    // For #DC2626: 255-(35/10)=252 and 255-(217/10)=234 twice, giving #fceaea.
    const auto mix = [](int v) { return 255 - (255 - v) / 10; };
    return QColor(mix(c.red()), mix(c.green()), mix(c.blue())).name();
}

QString money_text(Money value) { return debts_ui::num(value) + u' ' + debts_ui::currency(); }

}  // namespace

DebtsScreen::DebtsScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("debts_screen"));
    setLayoutDirection(i18n::get_direction());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(12);
    column->addWidget(new PageTitle(i18n::tr(QStringLiteral("debts.title")),
                                    i18n::tr(QStringLiteral("debts.subtitle")), this));

    // Each card starts as an empty label; load_summary fills in its icon, title and figure.
    cards_row_ = new QHBoxLayout();
    cards_row_->setSpacing(10);
    for (const CardLook& look : kCards) {
        auto* card = plain_label(
            QString(), this,
            QStringLiteral("QLabel { color:%1; background:%2; border:1px solid"
                           " %1; border-radius:10px; padding:10px 14px;"
                           " font-weight:bold; font-size:14px; }")
                .arg(QString::fromLatin1(look.colour), tint(QString::fromLatin1(look.colour))));
        card->setObjectName(QStringLiteral("debt_card"));
        card->setMinimumWidth(120);
        cards_row_->addWidget(card, 1);
        cards_.append(card);
    }
    column->addLayout(cards_row_);
    notice_ = plain_label(QString(), this,
                          QStringLiteral("QLabel { color:#92400E; background:#FEF3C7; border:1px"
                                         " solid #FCD34D; border-radius:8px; padding:8px 12px; }"));
    notice_->setObjectName(QStringLiteral("debts_month_notice"));
    // Stays hidden until load_summary finds debts due this month.
    notice_->hide();
    column->addWidget(notice_);

    auto* filters = new ToolbarRow(this);
    search_ = new SearchBar(i18n::tr(QStringLiteral("debts.search")), filters);
    filters->add_widget(search_);
    type_ = new QComboBox(filters);
    type_->setObjectName(QStringLiteral("debts_type_filter"));
    type_->setMinimumHeight(36);
    // An empty data value means no type filter, because filter() passes currentData straight
    // through as debt_type. The status list follows the same rule at its index 0.
    type_->addItem(i18n::tr(QStringLiteral("debts.all")), QString());
    type_->addItem(i18n::tr(QStringLiteral("debts.filter_customers")),
                   QString::fromLatin1(debts::RECEIVABLE));
    type_->addItem(i18n::tr(QStringLiteral("debts.filter_suppliers")),
                   QString::fromLatin1(debts::PAYABLE));
    filters->add_widget(type_);
    status_ = new QComboBox(filters);
    status_->setObjectName(QStringLiteral("debts_status_filter"));
    status_->setMinimumHeight(36);
    status_->addItem(i18n::tr(QStringLiteral("debts.all_statuses")), QString());
    status_->addItem(i18n::tr(QStringLiteral("debts.status_open")),
                     QString::fromLatin1(debts::STATUS_OPEN));
    status_->addItem(i18n::tr(QStringLiteral("debts.status_partial")),
                     QString::fromLatin1(debts::STATUS_PARTIAL));
    status_->addItem(i18n::tr(QStringLiteral("debts.status_settled")),
                     QString::fromLatin1(debts::STATUS_PAID));
    filters->add_widget(status_);
    overdue_ = filters->add_button(i18n::tr(QStringLiteral("debts.overdue_only_filter")),
                                   QStringLiteral("btn_ghost"));
    // Checkable, so its checked state is the overdue_only flag read by filter() and filter_note().
    overdue_->setCheckable(true);
    column->addWidget(filters);

    auto* actions = new ToolbarRow(this);
    print_ = actions->add_button(i18n::tr(QStringLiteral("debts.print_list")));
    print_->setToolTip(i18n::tr(QStringLiteral("debts.print_list_hint")));
    actions->add_stretch();
    add_supplier_ = actions->add_button(i18n::tr(QStringLiteral("debts.add_supplier_debt")),
                                        QStringLiteral("btn_warning"));
    add_customer_ = actions->add_button(i18n::tr(QStringLiteral("debts.add_customer_debt")),
                                        QStringLiteral("btn_primary"));
    column->addWidget(actions);

    table_ = new SmartTable(
        {i18n::tr(QStringLiteral("common.name")), i18n::tr(QStringLiteral("common.type")),
         i18n::tr(QStringLiteral("common.amount")), i18n::tr(QStringLiteral("debts.paid")),
         i18n::tr(QStringLiteral("common.remaining")), i18n::tr(QStringLiteral("debts.due")),
         i18n::tr(QStringLiteral("common.status")), i18n::tr(QStringLiteral("debts.notes"))},
        this);
    table_->setObjectName(QStringLiteral("debts_table"));
    table_->verticalHeader()->setDefaultSectionSize(38);
    table_->stretch_col(0);
    table_->stretch_col(7);
    // The menu is built anew on each click by row_menu, since its actions depend on the debt's
    // current status.
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    column->addWidget(table_, 1);
    more_ = new QPushButton(i18n::tr(QStringLiteral("debts.more")), this);
    more_->setObjectName(QStringLiteral("btn_ghost"));
    // load_page shows it only after a full page, as a sign that more debts may follow.
    more_->hide();
    column->addWidget(more_, 0, Qt::AlignHCenter);
    column->addWidget(plain_label(i18n::tr(QStringLiteral("debts.hint")), this,
                                  QStringLiteral("color:#64748B;")));

    // Typing waits for a pause; the lists and the toggle reload at once.
    search_timer_.setSingleShot(true);
    search_timer_.setInterval(250);
    connect(&search_timer_, &QTimer::timeout, this, &DebtsScreen::reload);
    // Each keystroke restarts the single-shot timer, so a word typed quickly costs one reload 250
    // ms after the last key.
    connect(search_, &QLineEdit::textChanged, this, [this] { search_timer_.start(); });
    connect(type_, &QComboBox::currentIndexChanged, this, &DebtsScreen::reload);
    connect(status_, &QComboBox::currentIndexChanged, this, &DebtsScreen::reload);
    connect(overdue_, &QPushButton::toggled, this, [this](bool on) {
        // Overdue debts are outstanding ones: the status list does not apply.
        status_->setEnabled(!on);
        reload();
    });
    connect(more_, &QPushButton::clicked, this, [this] { load_page(true); });
    connect(print_, &QPushButton::clicked, this, &DebtsScreen::print_list);
    connect(add_customer_, &QPushButton::clicked, this,
            [this] { add_debt(QString::fromLatin1(debts::RECEIVABLE)); });
    connect(add_supplier_, &QPushButton::clicked, this,
            [this] { add_debt(QString::fromLatin1(debts::PAYABLE)); });
    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // rowAt returns -1 below the last row, and row_menu turns that into no menu.
        QMenu* menu = row_menu(table_->rowAt(at.y()), this);
        if (!menu) return;
        menu->exec(table_->viewport()->mapToGlobal(at));
        // exec blocks until the menu closes; the menu is then released, since row_menu creates a
        // new one each time.
        menu->deleteLater();
    });
}

void DebtsScreen::refresh() {
    load_summary();
    reload();
}

void DebtsScreen::reload() {
    // Stopping the timer drops a pending search reload, because this load already reads the
    // current search text. Without it, a list change made during typing would load twice.
    search_timer_.stop();
    load_page(false);
}

void DebtsScreen::load_summary() {
    debts::DebtSummary s;
    try {
        s = debts::get_summary();
    } catch (const std::exception& e) {
        treasury_ui::show_failure(this, e);
    }
    // The values follow the kCards order. If get_summary failed, these are the figures of a
    // default-constructed DebtSummary.
    const QString values[] = {money_text(s.total_receivable), money_text(s.total_payable),
                              QString::number(s.overdue_count), QString::number(s.month_due)};
    for (int i = 0; i < cards_.size(); ++i)
        cards_[i]->setText(QString::fromUtf8(kCards[i].icon) + QStringLiteral("  ") +
                           t(kCards[i].key) + u'\n' + values[i]);
    // Hidden when no debt falls due this month; the text is rebuilt only when the notice will be
    // shown.
    notice_->setVisible(s.month_due > 0);
    if (s.month_due > 0)
        notice_->setText(QStringLiteral("⚠️  ") +
                         i18n::tr(QStringLiteral("debts.due_this_month_alert"),
                                  {{QStringLiteral("n"), s.month_due}}));
}

debts::DebtFilter DebtsScreen::filter() const {
    debts::DebtFilter f;
    f.debt_type = type_->currentData().toString();
    f.overdue_only = overdue_->isChecked();
    // With the overdue toggle on, status keeps its default in f, matching the disabled status box.
    if (!f.overdue_only) f.status = status_->currentData().toString();
    f.search = search_->text().trimmed();
    f.limit = PAGE;
    return f;
}

QString DebtsScreen::filter_note() const {
    QStringList parts;
    // Index 0 in either list is the 'all' choice and adds nothing to the note. Overdue replaces
    // the status part, just as it does in filter().
    if (type_->currentIndex() > 0) parts << type_->currentText();
    if (overdue_->isChecked())
        parts << i18n::tr(QStringLiteral("debts.overdue_only"));
    else if (status_->currentIndex() > 0)
        parts << status_->currentText();
    const QString q = search_->text().trimmed();
    if (!q.isEmpty())
        parts << i18n::tr(QStringLiteral("debts.search_for"),
                          {{QStringLiteral("q"), text::isolate(q)}});
    // For example, a supplier filter plus a search reads as '<type> · <search phrase>'; with
    // nothing chosen the note is empty.
    return parts.join(QStringLiteral(" · "));
}

void DebtsScreen::load_page(bool append) {
    debts::DebtFilter f = filter();
    // Appending continues after the debts already held in shown_: with 200 shown, the next request
    // starts at offset 200.
    f.offset = append ? static_cast<int>(shown_.size()) : 0;
    QList<debts::Debt> page;
    try {
        page = debts::list_debts(f);
    } catch (const std::exception& e) {
        treasury_ui::show_failure(this, e);
    }
    // Only a fresh load clears shown_ and the table, which keeps shown_ row-for-row in step with
    // what is printed. A failure above leaves page empty, so a fresh load then shows an empty
    // table and an append adds nothing.
    if (!append) {
        shown_.clear();
        table_->populate_start();
    }
    const QDate today = clock_::today_local();
    const QString today_text = today.toString(Qt::ISODate);
    // The dates are ISO text and no month has more than 31 days. Comparing a due date as a string
    // with 'YYYY-MM-31' therefore catches the whole current month, even in February, where the
    // 29th still sorts before the 31st.
    const QString month_end = today_text.left(8) + QStringLiteral("31");
    for (const debts::Debt& d : page) {
        shown_.append(d);
        const int row =
            table_->add_row({d.party_name,
                             t(d.is_receivable() ? i18n::tr_key("debts.badge_customer")
                                                 : i18n::tr_key("debts.badge_supplier")),
                             money_text(d.original_amount), QString(), QString(), QString(),
                             QString(), d.notes.isEmpty() ? QStringLiteral("—") : d.notes},
                            d.uuid);
        table_->setRowHeight(row, 38);
        table_->set_cell(row, 0, d.party_name, QString(), true);
        // This copy of the uuid on column 0 is the one row_menu reads back.
        table_->set_data(row, 0, d.uuid);
        table_->set_cell(row, 3, money_text(d.paid_amount), kGreen);
        // Only a positive remainder is drawn red and bold; zero or less stays plain.
        const bool owes = d.remaining_amount > Money();
        table_->set_cell(row, 4, money_text(d.remaining_amount), owes ? kRed : QString(), owes);
        QString due_colour;
        // Only outstanding debts with a due date get a colour: red once the date is before today,
        // amber when it falls later this month, and none beyond that.
        if (d.is_outstanding() && !d.due_date.isEmpty()) {
            if (d.due_date < today_text)
                due_colour = kRed;
            else if (d.due_date <= month_end)
                due_colour = kAmber;
        }
        table_->set_cell(row, 5, d.due_date.isEmpty() ? QStringLiteral("—") : d.due_date,
                         due_colour, !due_colour.isEmpty());
        const debts_ui::StatusLook look = debts_ui::status_look(d.status);
        table_->set_cell(row, 6, look.label, look.colour, true);
    }
    if (!append) table_->populate_end();
    // A short page means the list is exhausted. A page of exactly PAGE keeps the button shown,
    // even if the next page turns out empty.
    more_->setVisible(page.size() == PAGE);
}

// Re-reads one debt from the service. When the debt is gone the user is alerted, and on an
// exception the failure is shown; both cases return nullopt so callers simply stop.
std::optional<debts::Debt> DebtsScreen::fresh(const QString& debt_uuid) {
    try {
        if (auto d = debts::get_debt(debt_uuid)) return d;
        ui::alert(this, QStringLiteral("الدين غير موجود"));
    } catch (const std::exception& e) {
        treasury_ui::show_failure(this, e);
    }
    return std::nullopt;
}

QMenu* DebtsScreen::row_menu(int row, QWidget* parent) {
    // Both -1 from rowAt and out-of-range rows yield no menu.
    if (row < 0 || row >= table_->rowCount()) return nullptr;
    const QString uuid = table_->get_data(row, 0).toString();
    // The row's debt as stored now, however long ago it was listed.
    const auto d = fresh(uuid);
    if (!d) return nullptr;
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("debt_row_menu"));
    // Payment and cancel actions appear only while the debt is outstanding; history is always
    // offered. The handlers capture the uuid, not the Debt, so each re-reads the debt when chosen.
    if (d->is_outstanding()) {
        menu->addAction(i18n::tr(QStringLiteral("debts.ctx_payment")), this,
                        [this, uuid] { pay(uuid); });
        menu->addAction(i18n::tr(QStringLiteral("debts.pay_in_full")), this,
                        [this, uuid] { pay_in_full(uuid); });
        menu->addSeparator();
        menu->addAction(i18n::tr(QStringLiteral("debts.ctx_cancel")), this,
                        [this, uuid] { cancel(uuid); });
    }
    menu->addAction(i18n::tr(QStringLiteral("debts.ctx_history")), this,
                    [this, uuid] { show_history(uuid); });
    return menu;
}

void DebtsScreen::add_debt(const QString& debt_type) {
    AddDebtDialog dialog(this, debt_type);
    if (dialog.exec() == QDialog::Accepted) refresh();
}

void DebtsScreen::pay(const QString& debt_uuid) {
    const auto d = fresh(debt_uuid);
    if (!d) return;
    // The dialog works on the freshly read copy, so the amounts it shows are current.
    PayDebtDialog dialog(*d, this);
    if (dialog.exec() == QDialog::Accepted) refresh();
}

void DebtsScreen::pay_in_full(const QString& debt_uuid) {
    const auto d = fresh(debt_uuid);
    if (!d) return;
    // The confirmation shows the remaining amount just read. That same amount is then paid in
    // cash, settling the debt.
    if (!ui::confirm(this, i18n::tr(QStringLiteral("debts.settle_all_q"),
                                    {{QStringLiteral("v"), debts_ui::num(d->remaining_amount)},
                                     {QStringLiteral("cur"), debts_ui::currency()}})))
        return;
    treasury_ui::attempt(this, [&] {
        debts::pay_debt(d->uuid, d->remaining_amount, QString::fromLatin1(debts::METHOD_CASH),
                        i18n::tr(QStringLiteral("debts.full_settlement")));
    });
    // Reloaded after the attempt so the cards and the list show the stored state.
    refresh();
}

void DebtsScreen::cancel(const QString& debt_uuid) {
    // Unlike pay and history, cancel does not re-read the debt first; the service call receives
    // only the uuid.
    if (!ui::confirm(this, i18n::tr(QStringLiteral("debts.cancel_q")))) return;
    treasury_ui::attempt(this, [&] { debts::cancel_debt(debt_uuid); });
    refresh();
}

void DebtsScreen::show_history(const QString& debt_uuid) {
    const auto d = fresh(debt_uuid);
    if (!d) return;
    PaymentHistoryDialog dialog(*d, this);
    dialog.exec();
}

void DebtsScreen::print_list() {
    // Prints only the rows loaded into shown_, not every debt matching the filters. An empty list
    // is reported to the user instead.
    if (shown_.isEmpty()) {
        ui::info(this, i18n::tr(QStringLiteral("debts.nothing_to_print")));
        return;
    }
    debts::DebtSummary summary;
    try {
        // The summary is read again rather than taken from the cards, and a failure stops the
        // printing.
        summary = debts::get_summary();
    } catch (const std::exception& e) {
        treasury_ui::show_failure(this, e);
        return;
    }
    debts_ui::print_debts_list(this, shown_, summary, filter_note());
}
