/*
 * Builds the vaults screen: a header with transfer and add buttons, a banner with the grand total,
 * a three-column grid of VaultCard widgets, and two tabbed tables of vault transactions and
 * transfers that load one page at a time. refresh() rebuilds the cards from vaults::get_summary()
 * and reloads both tables from their first page. The "more" buttons append the next page, using
 * movements_loaded_ and transfers_loaded_ as offsets. A card click emits its uuid, and
 * open_card_menu finds that card in cards_ and pops up a menu whose actions open modal dialogs.
 * Each run_* method calls refresh() only after an accepted dialog or a successful delete.
 */
#include "ui/vaults/vaults_screen.h"

#include "core/i18n/i18n.h"
#include "ui/treasury/dialog_parts.h"
#include "ui/vaults/vault_dialogs.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/simple_widgets.h"
#include "ui/widgets/smart_table.h"
#include "ui/widgets/table_toolbar.h"
#include "utils/format/format.h"

#include <QColor>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

using treasury_ui::plain_label;

// Text colours of a movement's signed amount: green when it came in, red otherwise.
const QString kGreen = QStringLiteral("#059669");
const QString kRed = QStringLiteral("#DC2626");

// A table with its toolbar and a "more" button on one page of the tabs.
QWidget* table_page(QWidget* parent, SmartTable* table, TableToolbar* bar, QPushButton* more) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(6);
    // Setting the page as parent makes it own the three widgets, so they are deleted together with
    // their tab.
    table->setParent(page);
    bar->setParent(page);
    more->setParent(page);
    column->addWidget(bar);
    column->addWidget(table, 1);
    column->addWidget(more, 0, Qt::AlignHCenter);
    return page;
}

}  // namespace

// The fixed height keeps every card the same size, so the grid rows line up.
VaultCard::VaultCard(const vaults::Vault& vault, QWidget* parent) : QFrame(parent), vault_(vault) {
    setObjectName(QStringLiteral("vault_card"));
    setFixedHeight(110);
    setCursor(Qt::PointingHandCursor);
    const QColor c(vault.color);
    // An empty or unparseable colour string gives an invalid QColor, so the card falls back to
    // vaults::DEFAULT_COLOR and the tint is always valid.
    const QColor tint = c.isValid() ? c : QColor(QString::fromLatin1(vaults::DEFAULT_COLOR));
    // The tint fills the background at alpha 28 of 255 and draws the full-strength border. The
    // QLabel rule stops child labels from painting their own background or border over the card.
    setStyleSheet(QStringLiteral("QFrame#vault_card { background: rgba(%1, %2, %3, 28);"
                                 " border: 1px solid %4; border-radius: 12px; }"
                                 " QLabel { background: transparent; border: none; }")
                      .arg(tint.red())
                      .arg(tint.green())
                      .arg(tint.blue())
                      .arg(tint.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(2);
    column->addWidget(plain_label(vault.icon + QStringLiteral("  ") + vault.name, this,
                                  QStringLiteral("font-weight:bold; font-size:14px;")));
    balance_ = plain_label(
        vault_ui::amount(vault.current_balance), this,
        QStringLiteral("font-weight:bold; font-size:20px; color:%1;").arg(tint.darker(140).name()));
    balance_->setObjectName(QStringLiteral("vault_balance"));
    column->addWidget(balance_);
    QString line = vault.type_label();
    // The bank name and its separator are added only when a bank is set.
    if (!vault.bank_name.isEmpty()) line += QStringLiteral("  |  ") + vault.bank_name;
    column->addWidget(plain_label(line, this, QStringLiteral("color:#64748B;")));
}

// The signal fires only for a left-button release that is still inside the card, so pressing and
// then dragging off the card cancels the click.
void VaultCard::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked(vault_.uuid);
}

VaultsScreen::VaultsScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("vaults_screen"));
    // The direction comes from the current language, so a right-to-left language mirrors the whole
    // screen.
    setLayoutDirection(i18n::get_direction());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(12);

    auto* top = new QHBoxLayout();
    top->addWidget(new PageTitle(i18n::tr(QStringLiteral("vault.title")),
                                 i18n::tr(QStringLiteral("vault.subtitle")), this),
                   1);
    transfer_ = new QPushButton(i18n::tr(QStringLiteral("vault.transfer_btn")), this);
    transfer_->setMinimumHeight(40);
    add_ = new QPushButton(i18n::tr(QStringLiteral("vault.add_btn")), this);
    add_->setObjectName(QStringLiteral("btn_primary"));
    add_->setMinimumHeight(40);
    top->addWidget(transfer_, 0, Qt::AlignBottom);
    top->addWidget(add_, 0, Qt::AlignBottom);
    column->addLayout(top);
    connect(transfer_, &QPushButton::clicked, this, [this] { run_transfer(QString()); });
    // The transfer button opens the dialog with no preselected source, and the add button passes
    // nullopt so the dialog creates a new vault.
    connect(add_, &QPushButton::clicked, this, [this] { run_edit(std::nullopt); });

    // Left empty here; rebuild_cards writes the total on every refresh.
    total_ = plain_label(QString(), this,
                         QStringLiteral("color:white; background:#1E3A8A; font-weight:bold;"
                                        " font-size:16px; border-radius:10px; padding:10px 14px;"));
    total_->setObjectName(QStringLiteral("vault_total"));
    column->addWidget(total_);

    auto* scroll = new QScrollArea(this);
    // A resizable scroll widget lets the grid host widen with the viewport, so the equal column
    // stretches set in rebuild_cards take effect.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    grid_host_ = new QWidget(scroll);
    grid_ = new QGridLayout(grid_host_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(12);
    scroll->setWidget(grid_host_);
    column->addWidget(scroll, 1);

    tabs_ = new QTabWidget(this);
    tabs_->setMaximumHeight(280);
    movements_ = new SmartTable(
        {i18n::tr(QStringLiteral("vault.account")), i18n::tr(QStringLiteral("common.date")),
         i18n::tr(QStringLiteral("vault.type_col")), i18n::tr(QStringLiteral("common.amount")),
         i18n::tr(QStringLiteral("vault.balance_after")),
         i18n::tr(QStringLiteral("vault.description"))});
    movements_->setObjectName(QStringLiteral("vault_movements_table"));
    // Column 5 is the description in both tables.
    movements_->stretch_col(5);
    movements_bar_ =
        new TableToolbar(movements_, i18n::tr(QStringLiteral("vault.recent_movements")));
    more_movements_ = new QPushButton(i18n::tr(QStringLiteral("vault.more")));
    more_movements_->setObjectName(QStringLiteral("btn_ghost"));
    tabs_->addTab(table_page(tabs_, movements_, movements_bar_, more_movements_),
                  i18n::tr(QStringLiteral("vault.recent_movements")));
    transfers_ = new SmartTable(
        {i18n::tr(QStringLiteral("vault.from_col")), i18n::tr(QStringLiteral("vault.to_col")),
         i18n::tr(QStringLiteral("common.amount")), i18n::tr(QStringLiteral("vault.fee_col")),
         i18n::tr(QStringLiteral("common.date")), i18n::tr(QStringLiteral("vault.description"))});
    transfers_->setObjectName(QStringLiteral("vault_transfers_table"));
    transfers_->stretch_col(5);
    transfers_bar_ = new TableToolbar(transfers_, i18n::tr(QStringLiteral("vault.transfers")));
    more_transfers_ = new QPushButton(i18n::tr(QStringLiteral("vault.more")));
    more_transfers_->setObjectName(QStringLiteral("btn_ghost"));
    tabs_->addTab(table_page(tabs_, transfers_, transfers_bar_, more_transfers_),
                  i18n::tr(QStringLiteral("vault.transfers")));
    column->addWidget(tabs_, 1);
    // These clicks append the next page and keep the rows already shown.
    connect(more_movements_, &QPushButton::clicked, this, [this] { load_movements(true); });
    connect(more_transfers_, &QPushButton::clicked, this, [this] { load_transfers(true); });
}

// Each step catches its own failure, so a failed summary still lets both tables load.
void VaultsScreen::refresh() {
    rebuild_cards();
    load_movements(false);
    load_transfers(false);
}

void VaultsScreen::rebuild_cards() {
    for (VaultCard* c : cards_) {
        // hide() removes the old cards from view at once, while deleteLater() defers their
        // deletion to the event loop.
        c->hide();
        c->deleteLater();
    }
    cards_.clear();
    vaults::Summary s;
    try {
        // If this throws, s keeps its default-constructed value: the banner shows that default
        // total and no cards are built.
        s = vaults::get_summary();
    } catch (const std::exception& e) {
        treasury_ui::show_failure(this, e);
    }
    total_->setText(
        QStringLiteral("💼  ") +
        i18n::tr(QStringLiteral("vault.grand_total"),
                 {{QStringLiteral("v"), fmt_amount(s.total_balance, QString()).trimmed()},
                  {QStringLiteral("cur"), i18n::tr(QStringLiteral("common.currency"))}}));
    for (int i = 0; i < s.vaults.size(); ++i) {
        auto* card = new VaultCard(s.vaults[i], grid_host_);
        // Three cards per row. For example, the fifth vault (i = 4) goes to row 1, column 1.
        grid_->addWidget(card, i / 3, i % 3);
        connect(card, &VaultCard::clicked, this, &VaultsScreen::open_card_menu);
        cards_.append(card);
    }
    for (int c = 0; c < 3; ++c) grid_->setColumnStretch(c, 1);
    // An empty stretching row after the last card row keeps the cards packed at the top rather
    // than spread over the scroll area.
    grid_->setRowStretch(grid_->rowCount(), 1);
}

void VaultsScreen::load_movements(bool append) {
    // A fresh load clears the rows and restarts at offset 0; an append keeps both.
    if (!append) {
        movements_->clear_rows();
        movements_loaded_ = 0;
    }
    QList<vaults::VaultTransaction> page;
    try {
        // The empty vault id is used because this table lists the transactions of all vaults
        // together. On failure the page stays empty, so no rows are added.
        page = vaults::get_vault_transactions(QString(), PAGE, movements_loaded_);
    } catch (const std::exception& e) {
        treasury_ui::show_failure(this, e);
    }
    for (const vaults::VaultTransaction& tx : page) {
        // Only the direction "in" counts as incoming; any other value is shown as outgoing with a
        // minus sign.
        const bool in = tx.direction == QLatin1String("in");
        // The amount cell is left blank here and filled just below, because set_cell also takes
        // its colour. The transaction uuid goes in as the row's key.
        const int row = movements_->add_row(
            {tx.vault_icon + QStringLiteral("  ") + tx.vault_name, fmt_datetime(tx.created_at),
             tx.txn_type, QString(), vault_ui::amount(tx.balance_after),
             tx.description.isEmpty() ? QStringLiteral("—") : tx.description},
            tx.uuid);
        movements_->set_cell(
            row, 3, (in ? QStringLiteral("+") : QStringLiteral("-")) + vault_ui::amount(tx.amount),
            in ? kGreen : kRed, true);
    }
    movements_loaded_ += page.size();
    // The button stays visible only after a full page. For example, 50 rows leave it shown and 37
    // hide it. If exactly 50 rows remain, one more click fetches an empty page and hides it; a
    // failed append hides it the same way.
    more_movements_->setVisible(page.size() == PAGE);
}

void VaultsScreen::load_transfers(bool append) {
    // Paging works as in load_movements: a fresh load clears the rows and restarts at offset 0.
    if (!append) {
        transfers_->clear_rows();
        transfers_loaded_ = 0;
    }
    QList<vaults::Transfer> page;
    try {
        page = vaults::list_transfers(PAGE, transfers_loaded_);
    } catch (const std::exception& e) {
        treasury_ui::show_failure(this, e);
    }
    for (const vaults::Transfer& tr : page) {
        const int row =
            transfers_->add_row({tr.from_name, tr.to_name, QString(),
                                 tr.fee.is_zero() ? QStringLiteral("—") : vault_ui::amount(tr.fee),
                                 fmt_datetime(tr.created_at),
                                 tr.description.isEmpty() ? QStringLiteral("—") : tr.description},
                                tr.uuid);
        transfers_->set_cell(row, 2, vault_ui::amount(tr.amount), QStringLiteral("#3B82F6"), true);
    }
    transfers_loaded_ += page.size();
    more_transfers_->setVisible(page.size() == PAGE);
}

QMenu* VaultsScreen::card_menu(const vaults::Vault& v, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("vault_menu"));
    // The lambdas capture v by value, so each action works on its own copy of the vault even after
    // the cards are rebuilt.
    const QVariantMap name{{QStringLiteral("name"), v.name}};
    menu->addAction(QStringLiteral("📥  ") + i18n::tr(QStringLiteral("vault.deposit_in"), name),
                    this, [this, v] { run_move(v, true); });
    menu->addAction(QStringLiteral("📤  ") + i18n::tr(QStringLiteral("vault.withdraw_out"), name),
                    this, [this, v] { run_move(v, false); });
    menu->addAction(QStringLiteral("💱  ") + i18n::tr(QStringLiteral("vault.transfer_from"), name),
                    this, [this, v] { run_transfer(v.uuid); });
    menu->addSeparator();
    menu->addAction(i18n::tr(QStringLiteral("vault.edit_ctx")), this, [this, v] { run_edit(v); });
    // The main vault offers no delete action.
    if (!v.is_main)
        menu->addAction(i18n::tr(QStringLiteral("vault.delete_ctx")), this,
                        [this, v] { run_delete(v); });
    return menu;
}

void VaultsScreen::open_card_menu(const QString& vault_uuid) {
    for (VaultCard* c : cards_) {
        if (c->vault().uuid != vault_uuid) continue;
        QMenu* menu = card_menu(c->vault(), this);
        // popup() returns at once, and WA_DeleteOnClose deletes the menu when it closes, so
        // nothing else has to free it. An unknown uuid opens no menu.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(QCursor::pos());
        return;
    }
}

void VaultsScreen::run_transfer(const QString& source) {
    vault_ui::TransferDialog dialog(source, this);
    // exec() blocks until the dialog closes; a cancelled dialog leaves the screen untouched.
    if (dialog.exec() == QDialog::Accepted) refresh();
}

void VaultsScreen::run_edit(const std::optional<vaults::Vault>& vault) {
    vault_ui::AddVaultDialog dialog(vault, this);
    if (dialog.exec() == QDialog::Accepted) refresh();
}

void VaultsScreen::run_move(const vaults::Vault& vault, bool deposit) {
    vault_ui::MovementDialog dialog(vault, deposit, this);
    if (dialog.exec() == QDialog::Accepted) refresh();
}

void VaultsScreen::run_delete(const vaults::Vault& vault) {
    // Nothing is deleted unless the user confirms first.
    if (!ui::confirm(this, i18n::tr(QStringLiteral("vault.delete_confirm"),
                                    {{QStringLiteral("name"), vault.name}})))
        return;
    // Refreshes only when treasury_ui::attempt reports that the delete went through.
    if (treasury_ui::attempt(this, [&] { vaults::delete_vault(vault.uuid); })) refresh();
}
