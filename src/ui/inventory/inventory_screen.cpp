/*
 * Builds the inventory screen as a tab widget: the products tab is built at once, and the
 * categories, suppliers, movements, expiry, transfers and purchase-order tabs are registered
 * through ui::add_lazy_tab with a builder and, for all but transfers, a loader. The products list
 * is read through ProductTableModel, filtered by a search text and a category combo. After each
 * filter change, start_figures resets the heading figures and figures_timer_ fills them in slices
 * through inventory::add_product_figures. Each other tab owns one SmartTable that its _load_*
 * method fills between populate_start and populate_end. Most dialogs opened from menus and buttons
 * reload only the list they affect, and only when they report a change.
 */
#include "ui/inventory/inventory_screen.h"

#include "core/errors.h"
#include "core/i18n/i18n.h"
#include "core/session/session.h"
#include "modules/batches/batches.h"
#include "modules/inventory/categories.h"
#include "modules/inventory/products.h"
#include "modules/inventory/purchase_orders.h"
#include "modules/inventory/stock.h"
#include "modules/pos/till_queries.h"
#include "modules/recipes/recipes.h"
#include "modules/serials/serials.h"
#include "modules/shortcuts/shortcuts.h"
#include "modules/units/units.h"
#include "modules/variants/variant_grid.h"
#include "modules/variants/variants.h"
#include "ui/barcodes/barcode_dialogs.h"
#include "ui/batches/batches_tab.h"
#include "ui/discounts/discount_rules_dialog.h"
#include "ui/inventory/catalog_dialogs.h"
#include "ui/inventory/product_dialog.h"
#include "ui/inventory/product_table_model.h"
#include "ui/inventory/stock_dialogs.h"
#include "ui/pos/error_text.h"
#include "ui/recipes/recipe_tab.h"
#include "ui/serials/serials_tab.h"
#include "ui/units/units_dialog.h"
#include "ui/variants/variant_grid_dialog.h"
#include "ui/variants/variants_dialog.h"
#include "ui/widgets/lazy_tabs.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/simple_widgets.h"
#include "ui/widgets/smart_table.h"
#include "ui/widgets/table_toolbar.h"
#include "utils/format/format.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using pos_ui::error_text;

// A function-local static, so one hooks object exists for the whole program and is created on
// first use. set_inventory_spreadsheet_hooks writes into it, and build_products and the import and
// export clicks read from it.
InventorySpreadsheetHooks& spreadsheet_hooks() {
    static InventorySpreadsheetHooks hooks;
    return hooks;
}

// Turns a Latin-1 key, as given by i18n::tr_key, into a QString and translates it. Each translated
// label on this screen goes through it.
QString t(const char* key) { return i18n::tr(QString::fromLatin1(key)); }

// Prefers the Arabic name and falls back to name only when name_ar is empty. The combo filter and
// the categories table both use it, so a category shows the same title in both places.
QString category_title(const Category& c) { return c.name_ar.isEmpty() ? c.name : c.name_ar; }

// A page of a lazily built tab: margins, then the given rows.
QWidget* page(QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* column = new QVBoxLayout(w);
    // Zero side and bottom margins with a 12 px top gap. Callers cast layout() back to
    // QVBoxLayout, which holds only because this function always installs one.
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(8);
    return w;
}

// Puts an em dash in cells that would otherwise be blank, for example a supplier with no phone, so
// an empty value reads as missing rather than as a rendering gap.
QString dash_if_empty(const QString& text) { return text.isEmpty() ? QStringLiteral("—") : text; }

}  // namespace

// Replaces the whole hooks object. Import and export buttons are added only when build_products
// runs, so only screens built after this call gain or lose those buttons. Each click checks the
// hook again before calling it.
void set_inventory_spreadsheet_hooks(InventorySpreadsheetHooks hooks) {
    spreadsheet_hooks() = std::move(hooks);
}

// Order matters here. build_products creates category_, model_ and the heading labels, which
// reload_category_filter and _load_products at the end rely on. The lazy tabs leave their table
// pointers null until they are built, which is why each loader begins with a null check.
InventoryScreen::InventoryScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("inventory_screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(8);
    column->addWidget(new PageTitle(t(i18n::tr_key("nav.inventory")), QString(), this));

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("inventory_tabs"));
    column->addWidget(tabs_, 1);
    tabs_->addTab(build_products(), t(i18n::tr_key("inv.tab_products")));
    ui::add_lazy_tab(
        tabs_, [this] { return build_categories(); }, t(i18n::tr_key("inv.tab_categories")),
        [this] { _load_categories(); });
    ui::add_lazy_tab(
        tabs_, [this] { return build_suppliers(); }, t(i18n::tr_key("inv.tab_suppliers")),
        [this] { _load_suppliers(); });
    ui::add_lazy_tab(
        tabs_, [this] { return build_movements(); }, t(i18n::tr_key("inv.tab_movements")),
        [this] { _load_stock(); });
    ui::add_lazy_tab(
        tabs_, [this] { return build_expiry(); }, t(i18n::tr_key("inv.tab_expiry")),
        [this] { _load_expiry(); });
    ui::add_lazy_tab(
        tabs_, [this] { return build_transfers(); }, t(i18n::tr_key("inv.tab_transfers")));
    ui::add_lazy_tab(
        tabs_, [this] { return build_orders(); }, t(i18n::tr_key("inv.tab_orders")),
        [this] { _load_po(); });
    // Each switch of tab asks ui::ensure_tab_built for the new index. An exception from a builder
    // or loader is shown as an alert instead of propagating out of the slot.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        try {
            ui::ensure_tab_built(tabs_, index);
        } catch (const std::exception& e) {
            ui::alert(this, error_text(e));
        }
    });

    // Debounce: every textChanged restarts this single-shot timer. Only after SEARCH_DELAY_MS
    // without a keystroke does query_now_ take pending_query_ and the list reload. Typing "abc"
    // quickly therefore gives one load for "abc", not three.
    search_timer_.setSingleShot(true);
    search_timer_.setInterval(SEARCH_DELAY_MS);
    connect(&search_timer_, &QTimer::timeout, this, [this] {
        query_now_ = pending_query_;
        _load_products();
    });
    // With an interval of 0, the timer fires once per turn of the event loop while it is active.
    // add_figures_slice stops it when the figures are complete or have failed.
    figures_timer_.setInterval(0);
    connect(&figures_timer_, &QTimer::timeout, this, &InventoryScreen::add_figures_slice);

    // The filter combo is filled before the first load, so currentData() gives the "all
    // categories" entry, whose data is an empty string.
    reload_category_filter();
    _load_products();
}

QWidget* InventoryScreen::build_products() {
    QWidget* w = page(this);
    auto* column = static_cast<QVBoxLayout*>(w->layout());
    auto* bar = new ToolbarRow(w);
    search_ = new SearchBar(t(i18n::tr_key("inv.search")), w);
    search_->setObjectName(QStringLiteral("search_bar"));
    bar->add_widget(search_);
    bar->row()->setStretchFactor(search_, 1);
    category_ = new QComboBox(w);
    category_->setMinimumWidth(180);
    category_->setMinimumHeight(36);
    bar->add_widget(category_);
    // An empty uuid is passed for the new-product button, so ProductDialog opens without an
    // existing product.
    new_product_ =
        bar->add_button(t(i18n::tr_key("inv.new_product_btn")), QStringLiteral("btn_primary"));
    // The import button exists only if an import wizard was set when this tab was built. The list
    // reloads only when the wizard returns true.
    if (spreadsheet_hooks().import_wizard) {
        QPushButton* import =
            bar->add_button(t(i18n::tr_key("inv.import")), QStringLiteral("secondary_btn"));
        connect(import, &QPushButton::clicked, this, [this] {
            if (spreadsheet_hooks().import_wizard && spreadsheet_hooks().import_wizard(this))
                refresh();
        });
    }
    if (spreadsheet_hooks().export_dialog) {
        QPushButton* exp =
            bar->add_button(t(i18n::tr_key("inv.export")), QStringLiteral("secondary_btn"));
        connect(exp, &QPushButton::clicked, this, [this] {
            if (spreadsheet_hooks().export_dialog) spreadsheet_hooks().export_dialog(this);
        });
    }
    QPushButton* codes =
        bar->add_button(t(i18n::tr_key("inv.bulk_barcodes")), QStringLiteral("secondary_btn"));
    // The product list and category filter are refreshed after every bulk-barcode dialog, whatever
    // it returned, since codes may have been written before it closed.
    connect(codes, &QPushButton::clicked, this, [this] {
        BulkBarcodeDialog d(this);
        d.exec();
        refresh();
    });
    // Reload calls refresh, so it also rebuilds the category filter, not just the product list.
    QPushButton* reload = bar->add_button(QStringLiteral("↻"), QStringLiteral("secondary_btn"));
    column->addWidget(bar);

    auto* stats = new ToolbarRow(w);
    count_ = new QLabel(w);
    count_->setObjectName(QStringLiteral("muted"));
    value_ = new QLabel(w);
    value_->setObjectName(QStringLiteral("muted"));
    low_ = new QLabel(w);
    low_->setObjectName(QStringLiteral("inv_low_count"));
    stats->add_widget(count_);
    stats->add_widget(value_);
    stats->add_widget(low_);
    stats->add_stretch();
    column->addWidget(stats);

    // The model is parented to the screen rather than to the page, and _load_products and
    // fill_product_menu use it directly.
    model_ = new ProductTableModel(this);
    products_ = new QTableView(w);
    products_->setObjectName(QStringLiteral("products_table"));
    products_->setModel(model_);
    products_->setSelectionBehavior(QAbstractItemView::SelectRows);
    products_->setSelectionMode(QAbstractItemView::SingleSelection);
    products_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    products_->setAlternatingRowColors(true);
    products_->setShowGrid(false);
    products_->setWordWrap(false);
    products_->verticalHeader()->hide();
    // Fixed row heights: the view never measures rows it has not shown.
    products_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    products_->verticalHeader()->setDefaultSectionSize(SmartTable::ROW_HEIGHT);
    products_->horizontalHeader()->setMinimumSectionSize(SmartTable::MIN_COLUMN_WIDTH);
    products_->horizontalHeader()->setDefaultAlignment(SmartTable::start_alignment());
    // Every column can be resized by the user except Name, which stretches to take the width left
    // over by the fixed starting widths below.
    products_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    products_->horizontalHeader()->setSectionResizeMode(ProductTableModel::Name,
                                                        QHeaderView::Stretch);
    products_->setColumnWidth(ProductTableModel::Barcode, 150);
    products_->setColumnWidth(ProductTableModel::Price, 110);
    products_->setColumnWidth(ProductTableModel::Cost, 110);
    products_->setColumnWidth(ProductTableModel::Stock, 170);
    products_->setColumnWidth(ProductTableModel::CategoryName, 150);
    products_->setContextMenuPolicy(Qt::CustomContextMenu);
    products_->setMinimumHeight(200);
    column->addWidget(products_, 1);

    // Only the text is stored here. query_now_ is not touched until the timer fires, so a load
    // started meanwhile by other code still uses the previous query.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        pending_query_ = text;  // the text as it was at this change
        search_timer_.start();
    });
    // QComboBox::activated is emitted only on user choice, not on the setCurrentIndex in
    // reload_category_filter. Stopping the timer prevents a second load when a pending search
    // would have fired. Reading search_->text() applies the latest typed text at once.
    connect(category_, &QComboBox::activated, this, [this] {
        search_timer_.stop();
        query_now_ = search_->text();
        _load_products();
    });
    connect(reload, &QPushButton::clicked, this, [this] { refresh(); });
    connect(new_product_, &QPushButton::clicked, this, [this] { open_product(QString()); });
    // row_at can return null for an index outside the loaded rows, so the double-click is ignored
    // then.
    connect(products_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (const auto* row = model_->row_at(index.row())) open_product(row->product.uuid);
    });
    connect(products_, &QWidget::customContextMenuRequested, this, &InventoryScreen::product_menu);
    // Load errors raised inside the model reach the user through this signal instead of an
    // exception.
    connect(model_, &ProductTableModel::load_failed, this,
            [this](const QString& message) { ui::alert(this, message); });
    return w;
}

// Rebuilds the category filter first. On the products tab, the list and figures reload. Any other
// tab is handed to ui::ensure_tab_built, and the product list is left as it is.
void InventoryScreen::refresh() {
    reload_category_filter();
    const int index = tabs_->currentIndex();
    if (index == Products)
        _load_products();
    else
        ui::ensure_tab_built(tabs_, index);
}

// Keeps the selection across a rebuild by uuid. The current data is saved, the combo is refilled,
// and the saved uuid is looked up again. If that category was deleted, findData returns -1 and the
// combo falls back to index 0, "all categories". If list_categories throws, only the "all" entry
// remains.
void InventoryScreen::reload_category_filter() {
    if (!category_) return;
    const QString current = category_->currentData().toString();
    category_->clear();
    category_->addItem(t(i18n::tr_key("inv.all_categories")), QString());
    try {
        for (const Category& c : inventory::list_categories())
            category_->addItem(category_title(c), c.uuid);
    } catch (const std::exception& e) {
        ui::alert(this, error_text(e));
    }
    const int again = category_->findData(current);
    category_->setCurrentIndex(again >= 0 ? again : 0);
}

// set_filter must succeed before start_figures, because the figures slices read model_->filter().
// On failure, the alert is shown and the heading keeps its previous figures.
void InventoryScreen::_load_products() {
    if (!model_) return;
    try {
        model_->set_filter(query_now_, category_->currentData().toString());
    } catch (const std::exception& e) {
        ui::alert(this, error_text(e));
        return;
    }
    start_figures();
}

// figures_from_ is the slice cursor: zero or more means a run is in progress and gives the next
// start, while a negative value means done or failed. Resetting figures_ to empty and the cursor
// to 0 makes show_figures display the "…" placeholders.
void InventoryScreen::start_figures() {
    figures_ = {};
    figures_from_ = 0;
    show_figures();
    // Every slice after the list is on screen, one per turn of the event
    // loop: the page shows as fast on a large catalogue as on a small one.
    figures_timer_.start();
}

// Each call adds one slice of FIGURES_SLICE products to figures_. The returned value becomes the
// next start, and a negative value ends the run, which is when the totals are shown.
void InventoryScreen::add_figures_slice() {
    // Guards against a timeout that arrives after the run has ended.
    if (figures_from_ < 0) {
        figures_timer_.stop();
        return;
    }
    try {
        figures_from_ = inventory::add_product_figures(figures_, model_->filter(), figures_from_,
                                                       FIGURES_SLICE);
    } catch (const std::exception&) {
        figures_from_ = -1;  // the heading keeps "…"; the list itself is unaffected
        figures_timer_.stop();
        // Only the value label is cleared. The count keeps its "…" and the low-stock badge stays
        // blank.
        value_->setText(QString());
        return;
    }
    if (figures_from_ < 0) {
        figures_timer_.stop();
        show_figures();
    } else if (!figures_timer_.isActive()) {
        figures_timer_.start();
    }
}

// While a run is in progress, the count shows "…" and the value and low-stock labels are blank and
// unstyled. Once the run is done, real totals appear.
void InventoryScreen::show_figures() {
    if (figures_from_ >= 0) {
        count_->setText(i18n::tr(QStringLiteral("inv.n_products"),
                                 {{QStringLiteral("n"), QStringLiteral("…")}}));
        value_->setText(QString());
        low_->setText(QString());
        low_->setStyleSheet(QString());
        return;
    }
    count_->setText(
        i18n::tr(QStringLiteral("inv.n_products"), {{QStringLiteral("n"), figures_.count}}));
    // The stock value is rounded to whole units and grouped in English style. For example, 12345.6
    // becomes 12346 and is shown as "12,346", whatever the interface language is.
    const QString value =
        QLocale(QLocale::English)
            .toString(static_cast<qlonglong>(figures_.stock_value.rounded(0).to_double()));
    value_->setText(i18n::tr(QStringLiteral("inv.value_of"),
                             {{QStringLiteral("amount"), value},
                              {QStringLiteral("currency"), t(i18n::tr_key("common.currency"))}}));
    low_->setText(i18n::tr(QStringLiteral("inv.low_count"), {{QStringLiteral("n"), figures_.low}}));
    // The low-stock badge is red when any product is low and green when the count is 0.
    low_->setStyleSheet(figures_.low > 0
                            ? QStringLiteral("background:#DC2626; color:white; padding:2px 8px;"
                                             " border-radius:6px;")
                            : QStringLiteral("background:#059669; color:white; padding:2px 8px;"
                                             " border-radius:6px;"));
}

// An empty uuid opens the dialog for a new product. The list reloads only if the dialog was
// accepted.
void InventoryScreen::open_product(const QString& uuid) {
    ProductDialog dialog(this, uuid);
    if (dialog.exec() == QDialog::Accepted) _load_products();
}

void InventoryScreen::product_menu(const QPoint& pos) {
    const QModelIndex index = products_->indexAt(pos);
    // A right-click on empty space below the rows gives an invalid index, and no menu opens.
    if (!index.isValid()) return;
    QMenu menu(this);
    fill_product_menu(menu, index.row());
    menu.exec(products_->viewport()->mapToGlobal(pos));
}

void InventoryScreen::fill_product_menu(QMenu& menu, int row) {
    const auto* listed = model_->row_at(row);
    if (!listed) return;
    // The uuid is taken from the listed row, but every other value comes from the fresh reads
    // below.
    const QString uuid = listed->product.uuid;
    // Read again: another till may have changed it since the page was read.
    std::optional<Product> product;
    Qty stock;
    try {
        product = inventory::get_product(uuid);
        stock = inventory::get_stock(uuid);
    } catch (const std::exception& e) {
        ui::alert(this, error_text(e));
        return;
    }
    // A product that no longer exists leaves the menu without entries.
    if (!product) return;
    const Product p = *product;
    const QString name = p.display_name();
    // Shared by the entries below: the list reloads only when an entry says something changed.
    const auto reload_after = [this](bool changed) {
        if (changed) _load_products();
    };

    menu.addAction(t(i18n::tr_key("inv.ctx_edit")), this, [this, uuid] { open_product(uuid); });
    // Each action captures p and stock by value, as they were read when the menu opened. The
    // dialogs therefore start from those values, not from a later state.
    menu.addAction(t(i18n::tr_key("inv.ctx_set_qty")), this, [this, p, stock, reload_after] {
        SetQuantityDialog d(this, p, stock);
        reload_after(d.exec() == QDialog::Accepted);
    });
    menu.addAction(t(i18n::tr_key("inv.ctx_add_stock")), this, [this, p, stock, reload_after] {
        ReceiveStockDialog d(this, p, stock);
        reload_after(d.exec() == QDialog::Accepted);
    });
    menu.addAction(t(i18n::tr_key("inv.ctx_units")), this, [this, p, stock, reload_after] {
        UnitsDialog d(this, p.uuid, p.display_name(), p.price, stock);
        reload_after(d.exec() == QDialog::Accepted);
    });
    menu.addAction(t(i18n::tr_key("inv.ctx_barcode")), this, [this, uuid, reload_after] {
        BarcodeDialog d(this, uuid);
        d.exec();
        reload_after(true);  // a new code shows in the list
    });
    // The discounts entry does not reload the list after its dialog.
    menu.addAction(t(i18n::tr_key("inv.ctx_discounts")), this, [this, p] {
        DiscountRulesDialog d(this, p.uuid, p.display_name(), p.price);
        d.exec();
    });
    menu.addSeparator();
    // If the variants lookup fails, the product is treated as having none. The entry then reads
    // "add variants", and both labels open the same VariantsDialog.
    bool has_variants = false;
    try {
        has_variants = variants::product_has_variants(uuid);
    } catch (const std::exception&) {
    }
    menu.addAction(t(has_variants ? i18n::tr_key("inv.ctx_manage_variants")
                                  : i18n::tr_key("inv.ctx_add_variants")),
                   this, [this, uuid, reload_after] {
                       VariantsDialog d(this, uuid);
                       d.exec();
                       reload_after(true);
                   });
    // The batches, serials, recipe and variant-grid entries appear only while their modules report
    // enabled. This is checked each time the menu is built.
    if (batches::enabled())
        menu.addAction(t(i18n::tr_key("inv.ctx_batches")), this, [this, uuid, reload_after] {
            BatchesDialog d(this, uuid);
            d.exec();
            reload_after(true);
        });
    if (serials::enabled())
        menu.addAction(t(i18n::tr_key("inv.ctx_serials")), this, [this, uuid, reload_after] {
            SerialsDialog d(this, uuid);
            d.exec();
            reload_after(true);
        });
    if (recipes::enabled())
        menu.addAction(t(i18n::tr_key("inv.ctx_recipe")), this, [this, uuid, reload_after] {
            RecipeDialog d(this, uuid);
            d.exec();
            reload_after(true);
        });
    if (variants::grid::enabled())
        menu.addAction(t(i18n::tr_key("inv.ctx_variant_grid")), this, [this, uuid, reload_after] {
            VariantGridDialog d(this, uuid);
            d.exec();
            reload_after(true);
        });
    menu.addSeparator();
    // If the shortcut lookup fails, the entry offers to pin. pinned is captured at menu time, so
    // the click removes or adds according to what the menu showed.
    bool pinned = false;
    try {
        pinned = shortcuts::is_shortcut(uuid);
    } catch (const std::exception&) {
    }
    menu.addAction(t(pinned ? i18n::tr_key("inv.ctx_unpin") : i18n::tr_key("inv.ctx_pin")), this,
                   [this, uuid, name, pinned] {
                       try {
                           if (pinned)
                               shortcuts::remove_shortcut_by_product(uuid);
                           else
                               shortcuts::add_shortcut(uuid);
                       } catch (const std::exception& e) {
                           ui::alert(this, error_text(e));
                           return;
                       }
                       // The confirmation message uses the name read when the menu opened, and the
                       // key matches the action just taken.
                       ui::info(this, i18n::tr(pinned ? QStringLiteral("inv.unpinned")
                                                      : QStringLiteral("inv.pinned"),
                                               {{QStringLiteral("name"), name}}));
                   });
    menu.addSeparator();
    // The product is deleted only after the user confirms. On failure, an alert is shown and the
    // list is not reloaded.
    menu.addAction(t(i18n::tr_key("inv.ctx_delete")), this, [this, uuid, name] {
        if (!ui::confirm(this, i18n::tr(QStringLiteral("inv.delete_product_q"),
                                        {{QStringLiteral("name"), name}})))
            return;
        try {
            inventory::delete_product(uuid);
        } catch (const std::exception& e) {
            ui::alert(this, error_text(e));
            return;
        }
        _load_products();
    });
}

// --- categories -------------------------------------------------------------

QWidget* InventoryScreen::build_categories() {
    QWidget* w = page(tabs_);
    auto* column = static_cast<QVBoxLayout*>(w->layout());
    auto* bar = new ToolbarRow(w);
    QPushButton* add =
        bar->add_button(t(i18n::tr_key("inv.new_category_btn")), QStringLiteral("btn_primary"));
    bar->add_stretch();
    column->addWidget(bar);
    categories_ = new SmartTable({t(i18n::tr_key("common.name")), t(i18n::tr_key("inv.color")),
                                  t(i18n::tr_key("inv.product_count"))},
                                 w);
    categories_->setObjectName(QStringLiteral("categories_table"));
    categories_->stretch_col(0);
    column->addWidget(
        new TableToolbar(categories_, t(i18n::tr_key("inv.tab_categories")), true, true, w));
    column->addWidget(categories_, 1);
    categories_->setContextMenuPolicy(Qt::CustomContextMenu);

    // Shared by the new button, double-click and the context menu: an empty uuid creates a
    // category. On accept, both the table and the products-tab filter are refreshed, so a new or
    // renamed category shows in the combo too.
    const auto edit = [this](const QString& uuid) {
        CategoryDialog d(this, uuid);
        if (d.exec() == QDialog::Accepted) {
            _load_categories();
            reload_category_filter();
        }
    };
    connect(add, &QPushButton::clicked, this, [edit] { edit(QString()); });
    connect(categories_, &QTableWidget::cellDoubleClicked, this,
            [this, edit](int row, int) { edit(categories_->get_data(row).toString()); });
    connect(categories_, &QWidget::customContextMenuRequested, this, [this, edit](QPoint pos) {
        // rowAt returns -1 below the last row, and no menu is shown then.
        const int row = categories_->rowAt(pos.y());
        if (row < 0) return;
        const QString uuid = categories_->get_data(row).toString();
        // The name in the delete prompt is the title shown in column 0, so it may be the Arabic
        // name.
        const QString name = categories_->item(row, 0)->text();
        QMenu menu(this);
        menu.addAction(t(i18n::tr_key("common.edit")), this, [edit, uuid] { edit(uuid); });
        menu.addAction(t(i18n::tr_key("common.delete")), this, [this, uuid, name] {
            if (!ui::confirm(this, i18n::tr(QStringLiteral("inv.delete_category_q"),
                                            {{QStringLiteral("name"), name}})))
                return;
            try {
                inventory::delete_category(uuid);
            } catch (const std::exception& e) {
                ui::alert(this, error_text(e));
                return;
            }
            // After a delete, the table reloads and the combo is rebuilt. If the deleted category
            // was selected, the combo falls back to "all categories".
            _load_categories();
            reload_category_filter();
        });
        menu.exec(categories_->viewport()->mapToGlobal(pos));
    });
    return w;
}

// Reads categories with their product counts in one call and writes one row per category: title,
// color and count.
void InventoryScreen::_load_categories() {
    if (!categories_) return;
    try {
        const pos::till::CatalogueCounts counts = pos::till::category_counts();
        categories_->populate_start();
        for (const auto& entry : counts.categories) {
            const Category& c = entry.category;
            const int row = categories_->add_row({}, c.uuid);
            categories_->set_cell(row, 0, category_title(c), QString(), true);
            // An empty color draws the dot in a fixed fallback color. The text after the dot is
            // the stored value, so an empty color shows the dot alone.
            const QString color = c.color.isEmpty() ? QStringLiteral("#94A3B8") : c.color;
            categories_->set_cell(row, 1, QStringLiteral("● ") + c.color, color);
            categories_->set_cell(row, 2,
                                  i18n::tr(QStringLiteral("inv.n_products"),
                                           {{QStringLiteral("n"), entry.products}}));
        }
        categories_->populate_end();
    } catch (const std::exception& e) {
        // populate_end also runs on the error path, so the table is not left in the state
        // populate_start put it in.
        categories_->populate_end();
        ui::alert(this, error_text(e));
    }
}

// --- suppliers --------------------------------------------------------------

QWidget* InventoryScreen::build_suppliers() {
    QWidget* w = page(tabs_);
    auto* column = static_cast<QVBoxLayout*>(w->layout());
    auto* bar = new ToolbarRow(w);
    QPushButton* add =
        bar->add_button(t(i18n::tr_key("inv.new_supplier_btn")), QStringLiteral("btn_primary"));
    bar->add_stretch();
    column->addWidget(bar);
    suppliers_ = new SmartTable({t(i18n::tr_key("common.name")), t(i18n::tr_key("common.phone")),
                                 t(i18n::tr_key("inv.email")), t(i18n::tr_key("common.balance"))},
                                w);
    suppliers_->setObjectName(QStringLiteral("suppliers_table"));
    suppliers_->stretch_col(0);
    column->addWidget(
        new TableToolbar(suppliers_, t(i18n::tr_key("inv.tab_suppliers")), true, true, w));
    column->addWidget(suppliers_, 1);
    // Only an accepted dialog reloads the suppliers table.
    connect(add, &QPushButton::clicked, this, [this] {
        SupplierDialog d(this);
        if (d.exec() == QDialog::Accepted) _load_suppliers();
    });
    return w;
}

void InventoryScreen::_load_suppliers() {
    if (!suppliers_) return;
    try {
        const QList<Supplier> list = inventory::list_suppliers();
        suppliers_->populate_start();
        for (const Supplier& s : list) {
            const int row = suppliers_->add_row({}, s.uuid);
            suppliers_->set_cell(row, 0, s.name, QString(), true);
            suppliers_->set_cell(row, 1, dash_if_empty(s.phone));
            suppliers_->set_cell(row, 2, dash_if_empty(s.email));
            // The balance is shown with three decimals: red when below zero, green when zero or
            // above.
            suppliers_->set_cell(
                row, 3, s.balance.text(3),
                s.balance < Money() ? QStringLiteral("#DC2626") : QStringLiteral("#059669"));
        }
        suppliers_->populate_end();
    } catch (const std::exception& e) {
        suppliers_->populate_end();
        ui::alert(this, error_text(e));
    }
}

// --- stock movements --------------------------------------------------------

QWidget* InventoryScreen::build_movements() {
    QWidget* w = page(tabs_);
    auto* column = static_cast<QVBoxLayout*>(w->layout());
    auto* bar = new ToolbarRow(w);
    QPushButton* adjust =
        bar->add_button(t(i18n::tr_key("inv.manual_adjust")), QStringLiteral("btn_primary"));
    QPushButton* reload = bar->add_button(QStringLiteral("↻"), QStringLiteral("secondary_btn"));
    bar->add_stretch();
    column->addWidget(bar);
    movements_ =
        new SmartTable({t(i18n::tr_key("common.product")), t(i18n::tr_key("common.type")),
                        t(i18n::tr_key("common.quantity")), t(i18n::tr_key("common.balance_after")),
                        t(i18n::tr_key("inv.note")), t(i18n::tr_key("common.date"))},
                       w);
    movements_->setObjectName(QStringLiteral("movements_table"));
    movements_->stretch_col(0);
    column->addWidget(
        new TableToolbar(movements_, t(i18n::tr_key("inv.tab_movements")), true, true, w));
    column->addWidget(movements_, 1);
    connect(reload, &QPushButton::clicked, this, [this] { _load_stock(); });
    // A manual adjustment changes stock, so on accept both the movements and the product list and
    // figures reload.
    connect(adjust, &QPushButton::clicked, this, [this] {
        StockAdjustDialog d(this);
        if (d.exec() == QDialog::Accepted) {
            _load_stock();
            _load_products();
        }
    });
    return w;
}

void InventoryScreen::_load_stock() {
    if (!movements_) return;
    try {
        // Asks for at most 300 movements, so an older history does not appear here.
        const QList<QVariantMap> list = inventory::get_stock_movements({.limit = 300});
        movements_->populate_start();
        for (const QVariantMap& m : list) {
            const int row = movements_->add_row({}, m.value(QStringLiteral("uuid")));
            const Qty qty = Qty::from_double(m.value(QStringLiteral("quantity")).toDouble());
            movements_->set_cell(row, 0, m.value(QStringLiteral("product_name")).toString());
            movements_->set_cell(
                row, 1, MOV_LABELS.label(m.value(QStringLiteral("movement_type")).toString()));
            // Positive quantities get a leading "+" and green. Zero and negatives are red, for
            // example 5 shows as "+5" and -2 as "-2".
            movements_->set_cell(
                row, 2, (qty > Qty() ? QStringLiteral("+") : QString()) + qty.text(0),
                qty > Qty() ? QStringLiteral("#059669") : QStringLiteral("#DC2626"));
            movements_->set_cell(
                row, 3,
                Qty::from_double(m.value(QStringLiteral("balance_after")).toDouble()).text(0));
            movements_->set_cell(row, 4,
                                 dash_if_empty(m.value(QStringLiteral("notes")).toString()));
            movements_->set_cell(row, 5,
                                 fmt_datetime(m.value(QStringLiteral("created_at")).toString()));
        }
        movements_->populate_end();
    } catch (const std::exception& e) {
        movements_->populate_end();
        ui::alert(this, error_text(e));
    }
}

// --- expiry -----------------------------------------------------------------

QWidget* InventoryScreen::build_expiry() {
    QWidget* w = page(tabs_);
    auto* column = static_cast<QVBoxLayout*>(w->layout());
    auto* bar = new ToolbarRow(w);
    // The item data is the look-ahead in days passed to get_expiring_products. Index 1 makes 90
    // days the default.
    expiry_days_ = new QComboBox(w);
    expiry_days_->addItem(t(i18n::tr_key("inv.within_month")), 30);
    expiry_days_->addItem(t(i18n::tr_key("inv.within_3_months")), 90);
    expiry_days_->addItem(t(i18n::tr_key("inv.within_6_months")), 180);
    expiry_days_->setCurrentIndex(1);
    expiry_days_->setMinimumHeight(36);
    bar->add_widget(expiry_days_);
    QPushButton* reload = bar->add_button(QStringLiteral("↻"), QStringLiteral("secondary_btn"));
    bar->add_stretch();
    column->addWidget(bar);
    expiry_summary_ = new QLabel(w);
    expiry_summary_->setObjectName(QStringLiteral("inv_expiry_summary"));
    expiry_summary_->setWordWrap(true);
    column->addWidget(expiry_summary_);
    expiry_ =
        new SmartTable({t(i18n::tr_key("common.product")), t(i18n::tr_key("inv.category")),
                        t(i18n::tr_key("inv.production_date")), t(i18n::tr_key("inv.expiry_date")),
                        t(i18n::tr_key("common.remaining")), t(i18n::tr_key("common.status"))},
                       w);
    expiry_->setObjectName(QStringLiteral("expiry_table"));
    expiry_->stretch_col(0);
    column->addWidget(new TableToolbar(expiry_, t(i18n::tr_key("inv.tab_expiry")), true, true, w));
    column->addWidget(expiry_, 1);
    connect(expiry_days_, &QComboBox::activated, this, [this] { _load_expiry(); });
    connect(reload, &QPushButton::clicked, this, [this] { _load_expiry(); });
    // Editing a product from here reloads only this tab on accept, not the product list.
    connect(expiry_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        ProductDialog d(this, expiry_->get_data(row).toString());
        if (d.exec() == QDialog::Accepted) _load_expiry();
    });
    return w;
}

// Each row's status comes first from is_expired and otherwise from days_left.
void InventoryScreen::_load_expiry() {
    if (!expiry_) return;
    try {
        const QList<QVariantMap> list =
            inventory::get_expiring_products(expiry_days_->currentData().toInt());
        int expired = 0;
        expiry_->populate_start();
        for (const QVariantMap& m : list) {
            const int row = expiry_->add_row({}, m.value(QStringLiteral("uuid")));
            const QString ar = m.value(QStringLiteral("name_ar")).toString();
            expiry_->set_cell(row, 0,
                              ar.isEmpty() ? m.value(QStringLiteral("name")).toString() : ar);
            expiry_->set_cell(row, 1,
                              dash_if_empty(m.value(QStringLiteral("category_name")).toString()));
            expiry_->set_cell(
                row, 2,
                dash_if_empty(m.value(QStringLiteral("production_date")).toString().left(10)));
            // Dates are cut to their first ten characters.
            expiry_->set_cell(
                row, 3, dash_if_empty(m.value(QStringLiteral("expiry_date")).toString().left(10)));
            const QVariant left = m.value(QStringLiteral("days_left"));
            // An expired row counts toward expired and shows red text in both status cells,
            // whatever days_left holds.
            if (m.value(QStringLiteral("is_expired")).toBool()) {
                ++expired;
                expiry_->set_cell(row, 4, t(i18n::tr_key("inv.expired")), QStringLiteral("#DC2626"),
                                  true);
                expiry_->set_cell(row, 5, t(i18n::tr_key("inv.badge_expired")),
                                  QStringLiteral("#DC2626"), true);
            } else if (!left.isNull()) {
                // Three bands: 30 days or fewer is the danger badge, 31 to 60 is warning, and
                // anything above is soon. For example, 45 days gets the warning badge and its
                // color.
                const qint64 days = left.toLongLong();
                const QString color = days <= 30   ? QStringLiteral("#DC2626")
                                      : days <= 60 ? QStringLiteral("#D97706")
                                                   : QStringLiteral("#F59E0B");
                const char* badge = days <= 30   ? i18n::tr_key("inv.badge_danger")
                                    : days <= 60 ? i18n::tr_key("inv.badge_warning")
                                                 : i18n::tr_key("inv.badge_soon");
                expiry_->set_cell(
                    row, 4, i18n::tr(QStringLiteral("inv.n_days"), {{QStringLiteral("n"), days}}),
                    color);
                expiry_->set_cell(row, 5, t(badge), color);
            }
        }
        expiry_->populate_end();
        // An empty list gives a green "none expiring" banner. Otherwise the banner shows totals,
        // with soon computed as total minus expired. For example, 5 rows with 2 expired show 3
        // soon, counting any rows that had no days_left.
        if (list.isEmpty()) {
            expiry_summary_->setText(t(i18n::tr_key("inv.none_expiring")));
            expiry_summary_->setStyleSheet(
                QStringLiteral("background:#059669; color:white; padding:8px; border-radius:6px;"));
        } else {
            expiry_summary_->setText(
                QStringLiteral("⚠️  ") +
                i18n::tr(QStringLiteral("inv.expiry_summary"),
                         {{QStringLiteral("total"), static_cast<int>(list.size())},
                          {QStringLiteral("expired"), expired},
                          {QStringLiteral("soon"), static_cast<int>(list.size()) - expired}}));
            expiry_summary_->setStyleSheet(
                QStringLiteral("background:#D97706; color:white; padding:8px; border-radius:6px;"));
        }
    } catch (const std::exception& e) {
        expiry_->populate_end();
        ui::alert(this, error_text(e));
    }
}

// --- transfers --------------------------------------------------------------

QWidget* InventoryScreen::build_transfers() {
    QWidget* w = page(tabs_);
    auto* column = static_cast<QVBoxLayout*>(w->layout());
    auto* bar = new ToolbarRow(w);
    QPushButton* add =
        bar->add_button(t(i18n::tr_key("inv.new_transfer")), QStringLiteral("btn_primary"));
    bar->add_stretch();
    column->addWidget(bar);
    auto* note = new QLabel(t(i18n::tr_key("inv.transfer_log")), w);
    note->setObjectName(QStringLiteral("muted"));
    note->setWordWrap(true);
    column->addWidget(note);
    // The stretch keeps the button and note at the top of the page.
    column->addStretch(1);
    // A transfer changes stock, so the product list reloads on accept.
    connect(add, &QPushButton::clicked, this, [this] {
        StockTransferDialog d(this);
        if (d.exec() == QDialog::Accepted) _load_products();
    });
    return w;
}

// --- purchase orders --------------------------------------------------------

QWidget* InventoryScreen::build_orders() {
    QWidget* w = page(tabs_);
    auto* column = static_cast<QVBoxLayout*>(w->layout());
    auto* bar = new ToolbarRow(w);
    QPushButton* add =
        bar->add_button(t(i18n::tr_key("inv.new_po")), QStringLiteral("btn_primary"));
    bar->add_stretch();
    column->addWidget(bar);
    // The sixth column has no heading and holds the receive button for pending orders.
    orders_ = new SmartTable({t(i18n::tr_key("inv.po_number")), t(i18n::tr_key("inv.supplier")),
                              t(i18n::tr_key("common.total")), t(i18n::tr_key("common.status")),
                              t(i18n::tr_key("common.date")), QString()},
                             w);
    orders_->setObjectName(QStringLiteral("orders_table"));
    orders_->stretch_col(1);
    column->addWidget(new TableToolbar(orders_, t(i18n::tr_key("inv.tab_orders")), true, true, w));
    column->addWidget(orders_, 1);
    // The new-order button only shows an information message and creates nothing.
    connect(add, &QPushButton::clicked, this,
            [this] { ui::info(this, t(i18n::tr_key("inv.po_coming_soon"))); });
    return w;
}

void InventoryScreen::_load_po() {
    if (!orders_) return;
    try {
        const QList<QVariantMap> list = inventory::list_purchase_orders();
        orders_->populate_start();
        for (const QVariantMap& m : list) {
            const QString uuid = m.value(QStringLiteral("uuid")).toString();
            const QString status = m.value(QStringLiteral("status")).toString();
            const int row = orders_->add_row({}, uuid);
            orders_->set_cell(row, 0, m.value(QStringLiteral("order_number")).toString());
            orders_->set_cell(row, 1,
                              dash_if_empty(m.value(QStringLiteral("supplier_name")).toString()));
            orders_->set_cell(
                row, 2,
                Money::from_double(m.value(QStringLiteral("total_cost")).toDouble()).text(3));
            orders_->set_cell(row, 3, STATUS_LABELS.label(status));
            orders_->set_cell(row, 4,
                              fmt_datetime(m.value(QStringLiteral("created_at")).toString()));
            // Only orders whose status equals inventory::PO_PENDING get a receive button. It is
            // parented to the table and captures the order's uuid.
            if (status == QLatin1String(inventory::PO_PENDING)) {
                auto* receive = new QPushButton(t(i18n::tr_key("inv.receive")), orders_);
                receive->setObjectName(QStringLiteral("btn_primary"));
                connect(receive, &QPushButton::clicked, this,
                        [this, uuid] { receive_order(uuid); });
                orders_->setCellWidget(row, 5, receive);
            }
        }
        orders_->populate_end();
    } catch (const std::exception& e) {
        orders_->populate_end();
        ui::alert(this, error_text(e));
    }
}

// Asks for confirmation, then receives the order. On failure, an alert is shown and the table
// keeps its current rows.
void InventoryScreen::receive_order(const QString& uuid) {
    if (!ui::confirm(this, t(i18n::tr_key("inv.receive_q")))) return;
    try {
        inventory::receive_purchase_order(uuid);
    } catch (const std::exception& e) {
        ui::alert(this, error_text(e));
        return;
    }
    // The button's own row goes away with the reload: do it after this click.
    QTimer::singleShot(0, this, [this] { _load_po(); });
    // The success message is shown straight away, while the table reload waits for the queued call
    // above.
    ui::info(this, t(i18n::tr_key("inv.received_ok")));
}
