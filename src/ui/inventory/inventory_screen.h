#pragma once

// The back office of the catalogue: products, categories, suppliers, stock
// movements, expiry, transfers and purchase orders, one tab each. Only the
// products tab is built with the screen; the others are built when first
// opened, and showing the screen reloads only the tab on display.
//
// The products tab reads the catalogue a page at a time (ProductTableModel)
// and its figures (count, stock value, low rows) a slice per turn of the
// event loop, so a catalogue of 300 000 products opens at once and the
// window never freezes while the figures are added up.

#include "modules/inventory/product_search.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class ProductTableModel;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;
class SearchBar;
class SmartTable;

// The spreadsheet import and export open from the products tab; the
// spreadsheet screens install them at start-up. A screen built without them
// shows no import or export button.
struct InventorySpreadsheetHooks {
    // Modal; true when something was imported (the screen then reloads).
    std::function<bool(QWidget* parent)> import_wizard;
    std::function<void(QWidget* parent)> export_dialog;
};
void set_inventory_spreadsheet_hooks(InventorySpreadsheetHooks hooks);

class InventoryScreen : public QWidget {
    Q_OBJECT
public:
    enum Tab { Products, Categories, Suppliers, Movements, Expiry, Transfers, PurchaseOrders };
    static constexpr int SEARCH_DELAY_MS = 300;
    // Products whose figures are added up per turn of the event loop (a few
    // milliseconds each, so typing and scrolling stay smooth meanwhile).
    static constexpr int FIGURES_SLICE = 4000;

    explicit InventoryScreen(QWidget* parent = nullptr);

    // Reloads the category filter and the tab on display (the main window
    // calls it each time the screen is shown).
    Q_INVOKABLE void refresh();

    QTabWidget* tabs() const { return tabs_; }
    SearchBar* search() const { return search_; }
    QComboBox* category_filter() const { return category_; }
    QTableView* products_view() const { return products_; }
    ProductTableModel* products_model() const { return model_; }
    QLabel* count_label() const { return count_; }
    QLabel* value_label() const { return value_; }
    QLabel* low_label() const { return low_; }
    QPushButton* new_product_button() const { return new_product_; }
    // Null until their tab is built.
    SmartTable* categories_table() const { return categories_; }
    SmartTable* suppliers_table() const { return suppliers_; }
    SmartTable* movements_table() const { return movements_; }
    SmartTable* expiry_table() const { return expiry_; }
    SmartTable* orders_table() const { return orders_; }
    // True once the figures of the current filter are all added up.
    bool figures_done() const { return figures_from_ < 0; }

    // The product row's menu, built for `row` of the products model.
    void fill_product_menu(class QMenu& menu, int row);
    void open_product(const QString& uuid);  // ProductDialog; reloads when saved

private:
    QWidget* build_products();
    QWidget* build_categories();
    QWidget* build_suppliers();
    QWidget* build_movements();
    QWidget* build_expiry();
    QWidget* build_transfers();
    QWidget* build_orders();

    void _load_products();
    void _load_categories();
    void _load_suppliers();
    void _load_stock();
    void _load_expiry();
    void _load_po();
    void reload_category_filter();
    void start_figures();
    void add_figures_slice();
    void show_figures();
    void product_menu(const QPoint& pos);
    void receive_order(const QString& uuid);

    QTabWidget* tabs_ = nullptr;
    SearchBar* search_ = nullptr;
    QComboBox* category_ = nullptr;
    QTableView* products_ = nullptr;
    ProductTableModel* model_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* value_ = nullptr;
    QLabel* low_ = nullptr;
    QPushButton* new_product_ = nullptr;
    SmartTable* categories_ = nullptr;
    SmartTable* suppliers_ = nullptr;
    SmartTable* movements_ = nullptr;
    SmartTable* expiry_ = nullptr;
    QComboBox* expiry_days_ = nullptr;
    QLabel* expiry_summary_ = nullptr;
    SmartTable* orders_ = nullptr;

    QTimer search_timer_;
    QString pending_query_;  // the search text of the last change
    QString query_now_;      // the search text the list shows
    QTimer figures_timer_;
    inventory::ProductFigures figures_;
    qint64 figures_from_ = -1;
};
