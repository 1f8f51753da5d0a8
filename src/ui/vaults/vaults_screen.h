#pragma once

// The vaults screen: every active vault as a card with its balance, the
// grand total, the latest transactions of all vaults and the transfers, a
// page at a time. A card's menu deposits, withdraws, transfers from it, edits
// it and (except the main vault) deletes it. Everything is rebuilt after each
// successful action.

#include "modules/treasury/vaults.h"

#include <QFrame>
#include <QList>
#include <QWidget>

class QGridLayout;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class SmartTable;
class TableToolbar;

class VaultCard : public QFrame {
    Q_OBJECT
public:
    explicit VaultCard(const vaults::Vault& vault, QWidget* parent = nullptr);
    const vaults::Vault& vault() const { return vault_; }
    QLabel* balance_label() const { return balance_; }

Q_SIGNALS:
    void clicked(const QString& vault_uuid);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    vaults::Vault vault_;
    QLabel* balance_ = nullptr;
};

class VaultsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int PAGE = 50;

    explicit VaultsScreen(QWidget* parent = nullptr);

    QPushButton* transfer_button() const { return transfer_; }
    QPushButton* add_button() const { return add_; }
    QLabel* total_banner() const { return total_; }
    const QList<VaultCard*>& cards() const { return cards_; }
    QTabWidget* tabs() const { return tabs_; }
    SmartTable* movements_table() const { return movements_; }
    SmartTable* transfers_table() const { return transfers_; }
    QPushButton* more_movements_button() const { return more_movements_; }
    QPushButton* more_transfers_button() const { return more_transfers_; }

    // The menu a click on the card of `vault` opens (owned by the caller).
    QMenu* card_menu(const vaults::Vault& vault, QWidget* parent);

public Q_SLOTS:
    void refresh();

Q_SIGNALS:
    void navigate(const QString& screen);

private:
    void rebuild_cards();
    void load_movements(bool append);
    void load_transfers(bool append);
    void open_card_menu(const QString& vault_uuid);
    void run_transfer(const QString& source);
    void run_edit(const std::optional<vaults::Vault>& vault);
    void run_move(const vaults::Vault& vault, bool deposit);
    void run_delete(const vaults::Vault& vault);

    QPushButton* transfer_ = nullptr;
    QPushButton* add_ = nullptr;
    QLabel* total_ = nullptr;
    QWidget* grid_host_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QList<VaultCard*> cards_;
    QTabWidget* tabs_ = nullptr;
    SmartTable* movements_ = nullptr;
    TableToolbar* movements_bar_ = nullptr;
    QPushButton* more_movements_ = nullptr;
    int movements_loaded_ = 0;
    SmartTable* transfers_ = nullptr;
    TableToolbar* transfers_bar_ = nullptr;
    QPushButton* more_transfers_ = nullptr;
    int transfers_loaded_ = 0;
};
