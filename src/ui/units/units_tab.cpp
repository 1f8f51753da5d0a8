/*
 * Builds the unit editor for one product: fixed-width headings over a scrolling column of rows,
 * add and delete-all buttons, template buttons and a preview label. load() rebuilds the rows from
 * the stored units and writes the stock breakdown, and every edit to a name, quantity or price
 * re-runs refresh_preview(). renumber() keeps row 0 as the base, locked at quantity 1, after each
 * add or remove. save() checks the rows and stores them as levels 1, 2, 3 … in row order, while
 * delete_all() removes the stored units at once. Rows live both in rows_ and as widgets in
 * rows_box_, always in the same order.
 */
#include "ui/units/units_tab.h"

#include "core/i18n/i18n.h"
#include "core/text/names.h"
#include "modules/units/units.h"
#include "ui/treasury/dialog_parts.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/message_box.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <QVBoxLayout>

namespace {

using treasury_ui::plain_label;

// Column widths shared by the headings and the rows, so they line up.
constexpr int kLevelWidth = 64;
constexpr int kQtyWidth = 120;
constexpr int kBarcodeWidth = 150;
constexpr int kPriceWidth = 120;
constexpr int kRemoveWidth = 34;

QString t(const char* key) { return i18n::tr(QString::fromLatin1(key)); }

// Level 1 gets the blue marker and level 2 the yellow one; every deeper level gets the orange
// marker, so level 4 shows the orange marker followed by 4.
QString marker(int level) {
    if (level == 1) return QStringLiteral("🔵 1");
    return (level == 2 ? QStringLiteral("🟡 ") : QStringLiteral("🟠 ")) +
           QString::number(level);
}

// qty_in_parent counts units of the level before it, so the piece/box/carton set means 6 pieces to
// a box and 4 boxes (24 pieces) to a carton.
struct TemplateUnit {
    const char* name_key;
    double qty_in_parent;
};
struct Template {
    const char* label_key;
    QList<TemplateUnit> units;
};

// Built once, on the first call; its order is the index that apply_template takes and the order of
// the template buttons.
const QList<Template>& templates() {
    static const QList<Template> all = {
        {"units.tpl_piece", {{"common.piece", 1}}},
        {"units.tpl_piece_carton", {{"common.piece", 1}, {"units.carton", 12}}},
        {"units.tpl_piece_box_carton",
         {{"common.piece", 1}, {"units.box", 6}, {"units.carton", 4}}},
        {"units.tpl_kg_crate", {{"units.kg", 1}, {"units.crate", 10}}},
        {"units.tpl_litre_pack", {{"units.litre", 1}, {"units.pack", 6}}},
    };
    return all;
}

// Three decimals and a fixed width equal to the matching heading's width, so each row's boxes sit
// under their headings.
QDoubleSpinBox* number_box(double minimum, double maximum, int width, QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(minimum, maximum);
    box->setDecimals(3);
    box->setMinimumHeight(34);
    box->setMinimumWidth(width);
    box->setMaximumWidth(width);
    box->setAlignment(Qt::AlignCenter);
    return box;
}

}  // namespace

UnitsTab::UnitsTab(const QString& product_uuid, Money base_price, Qty stock, QWidget* parent)
    : QWidget(parent), product_uuid_(product_uuid), base_price_(base_price), stock_qty_(stock) {
    setObjectName(QStringLiteral("units_tab"));
    setLayoutDirection(i18n::get_direction());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    QLabel* intro = plain_label(t("units.intro"), this, QStringLiteral("color:#64748B;"));
    intro->setWordWrap(true);
    column->addWidget(intro);
    stock_ = plain_label(QString(), this, QStringLiteral("color:#059669; font-weight:bold;"));
    stock_->setObjectName(QStringLiteral("units_stock"));
    stock_->setWordWrap(true);
    column->addWidget(stock_);

    auto* headings = new QHBoxLayout();
    headings->setSpacing(6);
    // A width of 0 marks the name column: no fixed width and stretch 1, so it takes whatever space
    // the fixed columns leave.
    const auto heading = [&](const char* key, int width) {
        QLabel* l = plain_label(t(key), this, QStringLiteral("color:#64748B; font-weight:bold;"));
        if (width > 0) l->setFixedWidth(width);
        headings->addWidget(l, width > 0 ? 0 : 1);
    };
    heading("units.col_level", kLevelWidth);
    heading("units.col_name", 0);
    heading("units.col_qty", kQtyWidth);
    heading("units.col_barcode", kBarcodeWidth);
    heading("units.col_price", kPriceWidth);
    // Reserves room for each row's remove button plus the layout spacing, so the headings stay
    // over their columns.
    headings->addSpacing(kRemoveWidth + 6);
    column->addLayout(headings);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumHeight(170);
    auto* rows_holder = new QWidget(scroll);
    rows_box_ = new QVBoxLayout(rows_holder);
    rows_box_->setContentsMargins(0, 0, 0, 0);
    rows_box_->setSpacing(6);
    // The stretch must stay last; add_row inserts before it so rows pack at the top of the scroll
    // area.
    rows_box_->addStretch(1);
    scroll->setWidget(rows_holder);
    column->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout();
    add_ = new QPushButton(QStringLiteral("➕  ") + t("units.add"), this);
    add_->setObjectName(QStringLiteral("btn_primary"));
    add_->setMinimumHeight(40);
    connect(add_, &QPushButton::clicked, this, [this] { add_row(); });
    delete_all_ = new QPushButton(QStringLiteral("🗑️  ") + t("units.delete_all"), this);
    delete_all_->setObjectName(QStringLiteral("btn_danger"));
    delete_all_->setMinimumHeight(40);
    connect(delete_all_, &QPushButton::clicked, this, &UnitsTab::delete_all);
    buttons->addWidget(add_);
    buttons->addWidget(delete_all_);
    buttons->addStretch(1);
    column->addLayout(buttons);

    auto* tpl_holder = new QWidget(this);
    auto* flow = new FlowLayout(tpl_holder, 0, 6);
    flow->addWidget(plain_label(t("units.templates"), tpl_holder,
                                QStringLiteral("color:#64748B; padding-top:6px;")));
    // Each button captures its template's index, which apply_template checks again before use.
    for (int i = 0; i < templates().size(); ++i) {
        auto* b = new QPushButton(t(templates()[i].label_key), tpl_holder);
        b->setObjectName(QStringLiteral("btn_ghost"));
        b->setMinimumHeight(30);
        connect(b, &QPushButton::clicked, this, [this, i] { apply_template(i); });
        templates_.append(b);
        flow->addWidget(b);
    }
    column->addWidget(tpl_holder);

    preview_ = plain_label(QString(), this,
                           QStringLiteral("background:#F8FAFC; border:1px solid #E2E8F0;"
                                          " border-radius:8px; padding:8px;"));
    preview_->setObjectName(QStringLiteral("units_preview"));
    preview_->setWordWrap(true);
    column->addWidget(preview_);

    // Called last because it fills stock_, preview_ and rows_box_, which are all created above.
    load();
}

void UnitsTab::load() {
    clear_rows();
    QList<units::ProductUnit> list;
    try {
        list = units::get_units(product_uuid_);
    } catch (const std::exception& e) {
        // A read failure is shown and leaves the list empty, so the editor falls back to a single
        // base row.
        treasury_ui::show_failure(this, e);
    }
    // With no stored units the editor starts with one row named with the translated "piece" and
    // quantity 1.
    if (list.isEmpty()) add_row(t("common.piece"));
    // A unit with no stored price loads as 0, which the price box shows as its "automatic" text.
    for (const units::ProductUnit& u : list)
        add_row(u.display_name(), u.qty_in_parent.to_double(), u.barcode,
                u.price ? u.price->to_double() : 0);

    // The stock line is hidden when the stock is zero or below.
    stock_->setVisible(stock_qty_ > Qty());
    if (stock_qty_ > Qty()) {
        QStringList parts;
        // stock_breakdown spreads the stock across the listed units; each part shows two decimals
        // and the isolated unit name, and the parts are joined by bars.
        for (const units::StockLevel& s : units::stock_breakdown(list, stock_qty_))
            parts << s.qty.text(2) + u' ' + text::isolate(s.unit);
        stock_->setText(t("units.current_stock") + u' ' + parts.join(QStringLiteral("  |  ")));
    }
    refresh_preview();
}

void UnitsTab::add_row(const QString& name, double qty_in_parent, const QString& barcode,
                       double price) {
    Row r;
    r.holder = new QWidget(this);
    auto* line = new QHBoxLayout(r.holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    r.level = plain_label(QString(), r.holder, QStringLiteral("font-weight:bold;"));
    r.level->setFixedWidth(kLevelWidth);
    r.name = new QLineEdit(name, r.holder);
    r.name->setMinimumHeight(34);
    auto* qty_cell = new QWidget(r.holder);
    qty_cell->setFixedWidth(kQtyWidth);
    auto* qty_column = new QVBoxLayout(qty_cell);
    qty_column->setContentsMargins(0, 0, 0, 0);
    qty_column->setSpacing(0);
    // The minimum of 0.001 keeps a level from holding zero of the level below it.
    r.qty = number_box(0.001, 999999, kQtyWidth, qty_cell);
    r.qty->setValue(qty_in_parent);
    r.qty_caption =
        plain_label(QString(), qty_cell, QStringLiteral("color:#94A3B8; font-size:10px;"));
    r.qty_caption->setAlignment(Qt::AlignCenter);
    qty_column->addWidget(r.qty);
    qty_column->addWidget(r.qty_caption);
    r.barcode = new QLineEdit(barcode, r.holder);
    r.barcode->setMinimumHeight(34);
    r.barcode->setFixedWidth(kBarcodeWidth);
    r.price = number_box(0, 9999999, kPriceWidth, r.holder);
    // A price of 0 is the box minimum and shows as "automatic"; refresh_preview and save both
    // treat 0 as "no own price".
    r.price->setSpecialValueText(t("units.automatic"));
    r.price->setValue(price);
    r.remove = new QPushButton(QStringLiteral("✕"), r.holder);
    r.remove->setObjectName(QStringLiteral("btn_danger"));
    // The style's padding would leave no room for the cross in a square button.
    r.remove->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));
    r.remove->setFixedSize(kRemoveWidth, 34);
    line->addWidget(r.level, 0, Qt::AlignTop);
    line->addWidget(r.name, 1, Qt::AlignTop);
    line->addWidget(qty_cell, 0, Qt::AlignTop);
    line->addWidget(r.barcode, 0, Qt::AlignTop);
    line->addWidget(r.price, 0, Qt::AlignTop);
    line->addWidget(r.remove, 0, Qt::AlignTop);

    // The handler finds the row by its holder at click time, because a row's index shifts as other
    // rows are removed.
    QWidget* holder = r.holder;
    connect(r.remove, &QPushButton::clicked, this, [this, holder] {
        for (int i = 0; i < rows_.size(); ++i)
            if (rows_[i].holder == holder) return remove_row(i);
    });
    connect(r.name, &QLineEdit::textChanged, this, &UnitsTab::refresh_preview);
    connect(r.qty, &QDoubleSpinBox::valueChanged, this, &UnitsTab::refresh_preview);
    connect(r.price, &QDoubleSpinBox::valueChanged, this, &UnitsTab::refresh_preview);

    rows_box_->insertWidget(rows_box_->count() - 1, r.holder);  // before the stretch
    rows_.append(r);
    // Renumbering after the append makes the first row ever added the base and forces its quantity
    // to 1.
    renumber();
    refresh_preview();
}

// Out-of-range indices are ignored. The holder is hidden at once but deleted later, because the
// call comes from the clicked signal of a button inside that holder.
void UnitsTab::remove_row(int index) {
    if (index < 0 || index >= rows_.size()) return;
    const Row r = rows_.takeAt(index);
    r.holder->hide();
    r.holder->deleteLater();
    // Removing the first row makes the next one the base, so renumber resets that row's quantity
    // to 1 and disables it.
    renumber();
    refresh_preview();
}

// Clears only the widgets and the list; stored units are untouched, and callers refresh the
// preview themselves.
void UnitsTab::clear_rows() {
    for (const Row& r : std::as_const(rows_)) {
        r.holder->hide();
        r.holder->deleteLater();
    }
    rows_.clear();
}

void UnitsTab::renumber() {
    for (int i = 0; i < rows_.size(); ++i) {
        const Row& r = rows_[i];
        const bool base = i == 0;
        r.level->setText(marker(i + 1));
        // The base row always holds 1, whatever was typed or loaded into it.
        if (base) r.qty->setValue(1);
        r.qty->setEnabled(!base);
        r.qty_caption->setText(t(base ? "units.base_unit" : "units.in_parent"));
    }
}

void UnitsTab::refresh_preview() {
    if (rows_.isEmpty()) {
        preview_->setText(t("units.preview") + u'\n' + t("units.preview_none"));
        return;
    }
    const auto name_of = [&](int i) {
        const QString n = rows_[i].name->text().trimmed();
        // Isolated: an Arabic name in an English line would otherwise carry
        // the figures around it into its own right-to-left order.
        return text::isolate(n.isEmpty() ? i18n::tr("units.unit_n", {{"n", i + 1}}) : n);
    };
    const QString currency = t("common.currency");
    const QString base_name = name_of(0);
    QStringList lines{t("units.preview"), QStringLiteral("1 ") + base_name};
    // running is the number of base units in level i: the product of every quantity from row 1 up
    // to i. For a box of 6 followed by a carton of 4, the values are 6 and 24.
    Qty running = Qty::whole(1);
    for (int i = 1; i < rows_.size(); ++i) {
        running = running * Qty::from_double(rows_[i].qty->value());
        const double own = rows_[i].price->value();
        const QString price =
            own > 0
                ? Money::from_double(own).text(3) + u' ' + currency
                : i18n::tr("units.auto_price",
                           {{"v", (base_price_ * running).rounded(3).text(3)}, {"cur", currency}});
        lines << QStringLiteral("1 %1 = %2 %3  ←  %4")
                     .arg(name_of(i), QString::number(running.units() / Qty::SCALE), base_name,
                          price);
    }
    preview_->setText(lines.join(u'\n'));
}

// Asks only when rows already exist; declining leaves them untouched. Template units get no
// barcode and a price of 0.
void UnitsTab::apply_template(int index) {
    if (index < 0 || index >= templates().size()) return;
    if (!rows_.isEmpty() && !ui::confirm(this, t("units.replace_q"))) return;
    clear_rows();
    // add_row renumbers after each append, so the first unit of the template becomes the base row.
    for (const TemplateUnit& u : templates()[index].units) add_row(t(u.name_key), u.qty_in_parent);
    refresh_preview();
}

// Removes the stored units immediately rather than at save. The rows are cleared only if that
// succeeds, leaving an empty editor that save() refuses until a row is added.
void UnitsTab::delete_all() {
    if (!ui::confirm(this, t("units.delete_all_q"))) return;
    if (!treasury_ui::attempt(this, [&] { units::delete_units(product_uuid_); })) return;
    clear_rows();
    refresh_preview();
}

bool UnitsTab::save() {
    if (rows_.isEmpty()) {
        ui::alert(this, t("units.one_required"));
        return false;
    }
    QList<units::UnitInput> list;
    for (int i = 0; i < rows_.size(); ++i) {
        const Row& r = rows_[i];
        const QString name = r.name->text().trimmed();
        if (name.isEmpty()) {
            ui::alert(this, i18n::tr("units.name_required_row", {{"n", i + 1}}));
            return false;
        }
        const double price = r.price->value();
        // Both name fields get the typed name, and the level counts from 1 in row order. The base
        // row stores exactly 1 and is_base, and a price of 0 is stored as no price.
        list.append(
            {.name = name,
             .name_ar = name,
             .level = i + 1,
             .qty_in_parent = i == 0 ? Qty::whole(1) : Qty::from_double(r.qty->value()),
             .barcode = r.barcode->text().trimmed(),
             .price = price > 0 ? std::optional<Money>(Money::from_double(price)) : std::nullopt,
             .is_base = i == 0});
    }
    // saved_ changes only after a successful store, so after a failure saved_count() still returns
    // the previous count.
    if (!treasury_ui::attempt(this, [&] { units::save_units(product_uuid_, list); })) return false;
    saved_ = static_cast<int>(list.size());
    return true;
}
