/*
 * Builds the till's modal product picker: a search field with pin and close buttons, a breadcrumb
 * row, and a scrollable grid of tile buttons above a "no results" label and a "show more" button.
 * show_categories fills the grid with category tiles from pos::till::category_counts. A category
 * tile calls open_category, while search runs from a debounce timer or on Enter; both end in
 * load_products, which reads one page at a time through pos::till::product_page and keeps the
 * running offset in loaded_. The fields view_, category_, category_title_ and query_ decide what
 * each reload shows and what update_breadcrumb prints. A usable product tile calls pick, which
 * hands the product to the till's callback and closes the dialog unless it is pinned.
 */
#include "ui/pos/category_popup.h"

#include "core/config.h"
#include "core/i18n/i18n.h"
#include "core/settings/settings.h"
#include "core/text/fold.h"
#include "modules/inventory/stock.h"
#include "modules/pos/till_hooks.h"
#include "modules/pos/till_queries.h"
#include "ui/pos/error_text.h"
#include "ui/widgets/message_box.h"

#include <QDir>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The light background of a category tile, by its colour.
QString tint_for(const QString& color) {
    // Built once on the first call. The lookup upper-cases the stored colour, so "#4f7eff" finds
    // the same entry as "#4F7EFF"; any colour not in the table gets the fallback tint.
    static const QHash<QString, QString> tints{
        {QStringLiteral("#4F7EFF"), QStringLiteral("#EFF6FF")},
        {QStringLiteral("#10B981"), QStringLiteral("#ECFDF5")},
        {QStringLiteral("#F59E0B"), QStringLiteral("#FFFBEB")},
        {QStringLiteral("#EF4444"), QStringLiteral("#FEF2F2")},
        {QStringLiteral("#A78BFA"), QStringLiteral("#FAF5FF")},
        {QStringLiteral("#06B6D4"), QStringLiteral("#ECFEFF")},
        {QStringLiteral("#F472B6"), QStringLiteral("#FFF1F2")},
        {QStringLiteral("#FBBF24"), QStringLiteral("#FEFCE8")},
        {QStringLiteral("#DC2626"), QStringLiteral("#FEF2F2")},
        {QStringLiteral("#64748B"), QStringLiteral("#F8FAFC")},
        {QStringLiteral("#3B82F6"), QStringLiteral("#EFF6FF")},
        {QStringLiteral("#16A34A"), QStringLiteral("#F0FDF4")},
        {QStringLiteral("#E11D48"), QStringLiteral("#FFF1F2")},
        {QStringLiteral("#7C3AED"), QStringLiteral("#FAF5FF")},
    };
    return tints.value(color.toUpper(), QStringLiteral("#F8FAFC"));
}

// The icon of a category whose name holds one of the ten default category
// names ("خبز ومخبوزات" is bakery).
QString icon_for(const Category& category) {
    // The table holds translation keys, not names. Each key is translated inside the loop on every
    // call, so matching follows the language in force at that moment.
    static const std::pair<const char*, const char*> icons[] = {
        {i18n::tr_key("pos.cat_bakery"), "🍞"},     {i18n::tr_key("pos.cat_dairy"), "🥛"},
        {i18n::tr_key("pos.cat_nuts"), "🥜"},    {i18n::tr_key("pos.cat_pulses"), "🫘"},
        {i18n::tr_key("pos.cat_rice_pasta"), "🍚"}, {i18n::tr_key("pos.cat_oils"), "🫙"},
        {i18n::tr_key("pos.cat_sugar"), "🍯"},      {i18n::tr_key("pos.cat_spices"), "🌶️"},
        {i18n::tr_key("pos.cat_tinned"), "🥫"},  {i18n::tr_key("pos.cat_drinks"), "🧃"},
    };
    // Both names and the wanted text are folded the same way, so the test is a substring check
    // over folded forms against either name. The first match in table order wins: a name holding
    // two default names gets the earlier entry's icon.
    const QString name = text::fold(category.name);
    const QString name_ar = text::fold(category.name_ar);
    for (const auto& [key, icon] : icons) {
        const QString wanted = text::fold(i18n::tr(QString::fromLatin1(key)));
        // An empty translation is skipped because an empty string is contained in every name,
        // which would give every category the first icon.
        if (!wanted.isEmpty() && (name.contains(wanted) || name_ar.contains(wanted)))
            return QString::fromUtf8(icon);
    }
    // This is the icon for any category whose names match no entry.
    return QStringLiteral("📦");
}

// A product picture as this till sees it: the stored path, else the file of
// that name in the pictures folder (another till may reach the shared folder
// under another path). Empty when there is none.
QString product_image(const QString& stored) {
    // An empty stored path returns at once, with no file lookups.
    if (stored.isEmpty()) return {};
    // The stored path is used as it is when it names an existing file on this machine.
    if (QFileInfo(stored).isFile()) return stored;
    // Backslashes become slashes before the last part is taken, so a path stored as
    // "C:\pics\tea.png" yields "tea.png" on any platform.
    const QString name = QFileInfo(QString(stored).replace(u'\\', u'/')).fileName();
    // An empty name (a path ending in a separator) or ".." would make filePath point at the folder
    // itself or at its parent, so nothing is returned.
    if (name.isEmpty() || name == QLatin1String("..")) return {};
    // The same file name is looked up in this till's images_dir. A result comes back only if that
    // file exists; otherwise the result is empty.
    const QString local = QDir(config::paths().images_dir).filePath(name);
    return QFileInfo(local).isFile() ? local : QString();
}

// The labels are centred, wrapped and plain text, so a product name is never read as markup.
// WA_TransparentForMouseEvents lets a click on a label reach the tile button beneath it.
QLabel* tile_label(const QString& text, QWidget* parent, const QString& style = QString()) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

}  // namespace

CategoryProductPopup::CategoryProductPopup(QWidget* parent, AddProduct add, const QString& query)
    : QDialog(parent), add_(std::move(add)) {
    setObjectName(QStringLiteral("category_popup"));
    setWindowTitle(i18n::tr("pos.choose_product"));
    setLayoutDirection(i18n::get_direction());
    setModal(true);
    setMinimumSize(900, 600);
    // Read once, when the popup is built. Every product tile made later uses this value, even if
    // the setting changes while the popup is open.
    allow_negative_ = get_settings()->allow_negative_stock;

    auto* column = new QVBoxLayout(this);
    column->setSpacing(8);

    auto* top = new QHBoxLayout();
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("search_bar"));
    search_->setPlaceholderText(i18n::tr("pos.search_products"));
    search_->setMinimumHeight(38);
    pin_ = new QPushButton(i18n::tr("pos.pin"), this);
    pin_->setObjectName(QStringLiteral("btn_ghost"));
    pin_->setCheckable(true);
    pin_->setToolTip(i18n::tr("pos.pin_hint"));
    pin_->setMinimumHeight(38);
    auto* close = new QPushButton(i18n::tr("pos.close"), this);
    close->setObjectName(QStringLiteral("btn_ghost"));
    close->setMinimumHeight(38);
    top->addWidget(search_, 1);
    top->addWidget(pin_);
    top->addWidget(close);
    column->addLayout(top);
    connect(pin_, &QPushButton::toggled, this, &CategoryProductPopup::set_pinned);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* crumbs = new QHBoxLayout();
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("popup_status"));
    status_->setStyleSheet(QStringLiteral("color: #059669; font-weight: bold;"));
    home_ = new QPushButton(i18n::tr("pos.categories_home"), this);
    home_->setObjectName(QStringLiteral("btn_ghost"));
    crumb_ = new QLabel(this);
    crumb_->setTextFormat(Qt::PlainText);
    crumbs->addWidget(home_);
    crumbs->addWidget(crumb_);
    crumbs->addStretch(1);
    crumbs->addWidget(status_);
    column->addLayout(crumbs);
    // Signals are blocked while clearing so textChanged does not start the search timer. query_
    // must be cleared before show_categories, because update_breadcrumb checks query_ first and
    // would otherwise still show the old search.
    connect(home_, &QPushButton::clicked, this, [this] {
        search_->blockSignals(true);
        search_->clear();
        search_->blockSignals(false);
        query_.clear();
        show_categories();
    });

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Made without a parent; setWidget below hands ownership to the scroll area.
    grid_host_ = new QWidget();
    auto* host_column = new QVBoxLayout(grid_host_);
    grid_ = new QGridLayout();
    grid_->setSpacing(10);
    host_column->addLayout(grid_);
    empty_ = new QLabel(grid_host_);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 14px;"));
    empty_->hide();
    host_column->addWidget(empty_);
    more_ = new QPushButton(i18n::tr("pos.show_more"), grid_host_);
    more_->setObjectName(QStringLiteral("btn_ghost"));
    more_->setMinimumHeight(38);
    more_->hide();
    host_column->addWidget(more_);
    // The trailing stretch keeps the tiles, the empty label and the more button packed at the top
    // when there are only a few rows.
    host_column->addStretch(1);
    scroll_->setWidget(grid_host_);
    column->addWidget(scroll_, 1);
    connect(more_, &QPushButton::clicked, this, &CategoryProductPopup::show_more);

    // A search runs once the typing pauses, or at once on Enter.
    search_timer_.setSingleShot(true);
    // The single-shot timer restarts on every text change, so the search fires SEARCH_DELAY_MS
    // after the last keystroke. Typing four letters quickly runs one search, not four.
    search_timer_.setInterval(SEARCH_DELAY_MS);
    connect(&search_timer_, &QTimer::timeout, this, [this] { search(search_->text()); });
    connect(search_, &QLineEdit::textChanged, this, [this] { search_timer_.start(); });
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        // Stopping the pending timer keeps Enter from searching the same text twice.
        search_timer_.stop();
        search(search_->text());
    });

    if (query.trimmed().isEmpty()) {
        show_categories();
    } else {
        // The text is set with signals blocked so the timer does not start, and the search runs
        // exactly once through the direct call. search() trims the text again itself.
        search_->blockSignals(true);
        search_->setText(query.trimmed());
        search_->blockSignals(false);
        search(query);
    }
    search_->setFocus();
}

void CategoryProductPopup::clear_grid() {
    // takeAt(0) runs until the layout is empty, deleting each item wrapper at once. tiles_ is
    // cleared in the same pass so add_tile numbering restarts at 0. empty_ and more_ are hidden
    // for the caller to show again.
    while (QLayoutItem* item = grid_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();  // a tile may be the one whose click got us here
        }
        delete item;
    }
    tiles_.clear();
    empty_->hide();
    more_->hide();
}

void CategoryProductPopup::add_tile(QPushButton* tile) {
    // The position comes from the count of tiles already added. With COLUMNS at 4, the sixth tile
    // (index 5) lands at row 1, column 1. This works only while tiles_ and the grid are cleared
    // together.
    const int index = static_cast<int>(tiles_.size());
    grid_->addWidget(tile, index / COLUMNS, index % COLUMNS);
    tiles_.append(tile);
}

QPushButton* CategoryProductPopup::category_tile(const QString& icon, const QString& name,
                                                 qint64 count, const QString& color,
                                                 const QString& tint) {
    auto* tile = new QPushButton(grid_host_);
    tile->setObjectName(QStringLiteral("category_tile"));
    tile->setMinimumHeight(100);
    tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tile->setCursor(Qt::PointingHandCursor);
    // arg(color, tint) fills %1 with the colour and %2 with the tint. The border and the hover
    // background therefore use the colour, and the resting background uses the tint.
    tile->setStyleSheet(QStringLiteral("QPushButton { background: %2; border: 2px solid %1;"
                                       " border-radius: 12px; }"
                                       " QPushButton:hover { background: %1; }")
                            .arg(color, tint));
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(2);
    column->addWidget(tile_label(icon, tile, QStringLiteral("font-size: 24px;")));
    column->addWidget(tile_label(
        name, tile, QStringLiteral("color: %1; font-weight: bold; font-size: 13px;").arg(color)));
    column->addWidget(tile_label(i18n::tr("pos.n_products", {{"n", count}}), tile,
                                 QStringLiteral("color: #64748B; font-size: 11px;")));
    tile->setToolTip(name);
    return tile;
}

void CategoryProductPopup::show_categories() {
    // Resetting category_ matters to search(): once it is empty, clearing the search text returns
    // to this view rather than to a category.
    view_ = View::Categories;
    category_.reset();
    category_title_.clear();
    clear_grid();
    pos::till::CatalogueCounts counts;
    try {
        // If this throws, the alert is shown and the grid is still built from a
        // default-constructed CatalogueCounts. The all-products tile therefore always appears.
        counts = pos::till::category_counts();
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
    }
    QPushButton* all =
        category_tile(QStringLiteral("🛍️"), i18n::tr("pos.all_products"), counts.all_products,
                      QStringLiteral("#3B6FE8"), QStringLiteral("#DBEAFE"));
    // The empty uuid is stored in category_ as "", which has a value. A later empty search returns
    // to all products, and product_page receives an empty category uuid.
    connect(all, &QPushButton::clicked, this,
            [this] { open_category(QString(), i18n::tr("pos.all_products")); });
    add_tile(all);
    for (const pos::till::CategoryCount& c : counts.categories) {
        // The Arabic name is preferred when it is set. A category without a colour gets a fixed
        // default, and its tint still comes from tint_for.
        const QString name = c.category.name_ar.isEmpty() ? c.category.name : c.category.name_ar;
        const QString color =
            c.category.color.isEmpty() ? QStringLiteral("#64748B") : c.category.color;
        QPushButton* tile =
            category_tile(icon_for(c.category), name, c.products, color, tint_for(color));
        connect(tile, &QPushButton::clicked, this,
                [this, uuid = c.category.uuid, name] { open_category(uuid, name); });
        add_tile(tile);
    }
    update_breadcrumb();
}

void CategoryProductPopup::open_category(const QString& category_uuid, const QString& title) {
    view_ = View::Products;
    category_ = category_uuid;
    category_title_ = title;
    // Any search is dropped and the view restarts from the first page.
    query_.clear();
    load_products(false);
}

void CategoryProductPopup::search(const QString& text) {
    query_ = text.trimmed();
    // Blank or all-space text leaves the search. Example: a search typed inside a category and
    // then erased reopens that category's first page. Because category_ stays set during a search,
    // the way back is kept.
    if (query_.isEmpty()) {
        if (category_)
            open_category(*category_, category_title_);
        else
            show_categories();
        return;
    }
    view_ = View::Products;
    load_products(false);
}

void CategoryProductPopup::show_more() {
    // Acts only in a product view; in the categories view clear_grid has already hidden the
    // button.
    if (view_ == View::Products) load_products(true);
}

void CategoryProductPopup::load_products(bool append) {
    // A fresh view empties the grid and restarts the offset. Appending keeps the tiles and asks
    // from loaded_: after two full pages, the next request uses offset 96 and limit 48.
    if (!append) {
        clear_grid();
        loaded_ = 0;
    }
    more_->hide();
    pos::till::ProductPage page;
    try {
        // A search looks through every category.
        page = pos::till::product_page(
            {.category_uuid = query_.isEmpty() ? category_.value_or(QString()) : QString(),
             .query = query_,
             .offset = loaded_,
             .limit = PAGE_SIZE});
    } catch (const std::exception& e) {
        // On failure, page stays default-constructed. No tiles are added and loaded_ does not
        // move; a fresh view then shows the no-results label.
        ui::alert(this, pos_ui::error_text(e));
    }
    for (const Product& p : page.products) add_tile(product_tile(p));
    // The offset advances by the products actually returned, not by PAGE_SIZE, so a short last
    // page moves it only by its own size.
    loaded_ += static_cast<int>(page.products.size());
    // Checked against every tile in the view, so an empty appended page leaves the earlier tiles
    // without the no-results text.
    if (tiles_.isEmpty()) {
        empty_->setText(i18n::tr("pos.no_results"));
        empty_->show();
    }
    more_->setVisible(page.more);
    update_breadcrumb();
}

QPushButton* CategoryProductPopup::product_tile(const Product& product) {
    Qty stock;
    try {
        // One stock read is made per tile, so each page costs up to PAGE_SIZE inventory calls.
        stock = inventory::get_stock(product.uuid);
    } catch (const std::exception&) {
        // Unreadable stock shows as none.
    }
    // A product can be picked when its stock is above zero, when negative stock is allowed, or
    // when it does not sell from its own stock. Example: stock 0, negative stock off and selling
    // from own stock gives a dimmed tile with no click handler.
    const bool available =
        stock > Qty() || allow_negative_ || !pos::till::sells_from_own_stock(product.uuid);

    auto* tile = new QPushButton(grid_host_);
    tile->setObjectName(QStringLiteral("product_btn"));
    tile->setMinimumHeight(140);
    tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tile->setToolTip(product.display_name());
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(2);
    QLabel* picture = tile_label(QString(), tile);
    picture->setFixedHeight(72);
    const QString image = product_image(product.image_path);
    const QPixmap pixmap = image.isEmpty() ? QPixmap() : QPixmap(image);
    // The pixmap is null when no file was found or the file could not be loaded. In that case the
    // tag icon is shown in a larger font.
    if (!pixmap.isNull())
        picture->setPixmap(pixmap.scaled(72, 72, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        picture->setText(QStringLiteral("🏷️"));
    if (pixmap.isNull()) picture->setStyleSheet(QStringLiteral("font-size: 30px;"));
    column->addWidget(picture);
    QLabel* name = tile_label(product.display_name(), tile, QStringLiteral("font-weight: bold;"));
    name->setWordWrap(false);
    column->addWidget(name);
    // There are three stock colours: above 10 whole units, above zero up to 10, and zero or below.
    // Because the tests are strictly greater, a stock of exactly 10 gets the middle colour.
    const QString stock_color = stock > Qty::whole(10) ? QStringLiteral("#059669")
                                : stock > Qty()        ? QStringLiteral("#D97706")
                                                       : QStringLiteral("#DC2626");
    column->addWidget(tile_label(QStringLiteral("📦 ") + stock.rounded(0).text(0), tile,
                                 QStringLiteral("color: %1; font-size: 11px;").arg(stock_color)));
    column->addWidget(tile_label(product.price.text(3) + u' ' + i18n::tr("common.currency"), tile,
                                 QStringLiteral("color: #3B6FE8; font-weight: bold;")));

    if (available) {
        tile->setCursor(Qt::PointingHandCursor);
        // The product is captured by value, so each tile keeps its own copy for pick().
        connect(tile, &QPushButton::clicked, this, [this, product] { pick(product); });
    } else {
        // Dimmed; a touch does nothing (the menu still offers the picture).
        tile->setProperty("unavailable", true);
        auto* dim = new QGraphicsOpacityEffect(tile);
        dim->setOpacity(0.45);
        tile->setGraphicsEffect(dim);
    }
    tile->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is attached to every tile, usable or not. The raw tile pointer stays valid because
    // the menu is raised by that tile's own signal.
    connect(tile, &QPushButton::customContextMenuRequested, this,
            [this, product, tile](const QPoint& at) { show_product_menu(product, tile, at); });
    return tile;
}

void CategoryProductPopup::show_product_menu(const Product& product, QPushButton* tile,
                                             const QPoint& at) {
    QMenu menu(tile);
    const QString image = product_image(product.image_path);
    // Actions that are not added stay null. Since chosen is non-null below, it can never match a
    // missing action.
    QAction* view = nullptr;
    if (!image.isEmpty()) view = menu.addAction(i18n::tr("pos.view_image"));
    QAction* pin = nullptr;
    QAction* unpin = nullptr;
    const pos::till::ShortcutHook& shortcuts = pos::till::shortcuts();
    if (shortcuts.available()) {
        bool pinned = false;
        try {
            // If the check throws, pinned stays false and the menu offers to pin.
            pinned = shortcuts.is_shortcut(product.uuid);
        } catch (const std::exception&) {
        }
        if (pinned)
            unpin = menu.addAction(i18n::tr("pos.unpin_shortcut"));
        else
            pin = menu.addAction(i18n::tr("pos.pin_shortcut"));
    }
    // With no picture and no shortcut hook there is nothing to offer, so no empty menu is shown.
    if (menu.isEmpty()) return;
    // exec blocks until an action is chosen or the menu is dismissed; dismissing returns null.
    QAction* chosen = menu.exec(tile->mapToGlobal(at));
    if (!chosen) return;
    try {
        if (chosen == view) {
            // A local modal dialog. Its child widgets are parented to it and go with it when this
            // branch ends.
            QDialog window(this);
            window.setWindowTitle(product.display_name());
            window.setLayoutDirection(i18n::get_direction());
            auto* column = new QVBoxLayout(&window);
            column->addWidget(tile_label(product.display_name(), &window,
                                         QStringLiteral("font-size: 16px; font-weight: bold;")));
            QLabel* picture = tile_label(QString(), &window);
            picture->setPixmap(
                QPixmap(image).scaled(400, 400, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            column->addWidget(picture);
            column->addWidget(
                tile_label(product.price.text(3) + u' ' + i18n::tr("common.currency"), &window));
            auto* close = new QPushButton(i18n::tr("pos.close"), &window);
            connect(close, &QPushButton::clicked, &window, &QDialog::accept);
            column->addWidget(close);
            window.exec();
        } else if (chosen == pin) {
            shortcuts.add_shortcut(product.uuid);
        } else if (chosen == unpin) {
            shortcuts.remove_shortcut_by_product(product.uuid);
        }
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
    }
}

void CategoryProductPopup::pick(const Product& product) {
    // An empty callback adds nothing, but the popup still closes or counts the pick as usual.
    if (add_) add_(product);
    if (!pin_->isChecked()) {
        accept();
        return;
    }
    // Counts only picks made while pinned, because an unpinned pick has already closed the dialog.
    ++added_;
    status_->setText(QStringLiteral("✅  ") + i18n::tr("pos.added_n", {{"n", added_}}));
    search_->setFocus();
    search_->selectAll();
}

void CategoryProductPopup::set_pinned(bool pinned) {
    // When called from code with a different state, setChecked emits toggled, which re-enters here
    // with matching states. The label is therefore updated exactly once.
    if (pin_->isChecked() != pinned) {
        pin_->setChecked(pinned);  // comes back here through toggled
        return;
    }
    pin_->setText(pinned ? i18n::tr("pos.pinned") : i18n::tr("pos.pin"));
    // Unpinning leaves the status text as it was.
    if (pinned) status_->setText(i18n::tr("pos.window_pinned"));
}

void CategoryProductPopup::update_breadcrumb() {
    // A search wins over the open category, and that wins over nothing. Example: a search for
    // "tea" made inside a category shows "🔍 tea", not the category title.
    const QString title = !query_.isEmpty()       ? QStringLiteral("🔍 ") + query_
                          : category_.has_value() ? category_title_
                                                  : QString();
    crumb_->setText(title.isEmpty() ? QString() : QStringLiteral("›  ") + title);
}
