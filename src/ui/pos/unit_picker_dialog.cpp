/*
 * Dialog for picking which selling unit of a product to sell. It first shows the given stock
 * broken down into each unit, then one button per unit with its content and price. Everything is
 * built once in the constructor from the till's unit hook. A unit button stores its unit in
 * chosen_ and accepts; Cancel rejects and leaves chosen_ empty. The caller reads chosen() after
 * the dialog returns.
 */
#include "ui/pos/unit_picker_dialog.h"

#include "core/i18n/i18n.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

UnitPickerDialog::UnitPickerDialog(QWidget* parent, const Product& product, Qty stock)
    : QDialog(parent) {
    setObjectName(QStringLiteral("unit_picker"));
    setWindowTitle(i18n::tr("pos.pick_unit") + QStringLiteral(" — ") + product.display_name());
    setLayoutDirection(i18n::get_direction());
    setMinimumWidth(320);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(8);

    auto* heading = new QLabel(i18n::tr("pos.choose_unit"), this);
    heading->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: bold;"));
    column->addWidget(heading);

    // The same hook is used for the stock breakdown, the unit list, the conversion to base units
    // and the unit prices.
    const pos::till::UnitHook& units = pos::till::units();
    QStringList parts;
    // Each part is the quantity with one decimal followed by the unit name, joined by "  |  ". An
    // empty breakdown leaves only the icon.
    for (const pos::till::StockInUnit& s : units.stock_breakdown(product, stock))
        parts << s.quantity.text(1) + u' ' + s.unit;
    stock_ = new QLabel(QStringLiteral("📦  ") + parts.join(QStringLiteral("  |  ")), this);
    stock_->setObjectName(QStringLiteral("unit_picker_stock"));
    // Plain text keeps unit names from being read as rich text.
    stock_->setTextFormat(Qt::PlainText);
    stock_->setWordWrap(true);
    stock_->setStyleSheet(QStringLiteral("color: #10B981;"));
    column->addWidget(stock_);

    const QList<pos::till::SellingUnit> list = units.get_units(product);
    // The first unit in the list names the base unit in the content notes. An empty list yields no
    // unit buttons, so only Cancel is shown.
    const QString base_name = list.isEmpty() ? QString() : list.first().name;
    const QString currency = i18n::tr("common.currency");
    for (const pos::till::SellingUnit& unit : list) {
        QString text = QStringLiteral("  ") + unit.name;
        // Units above level 1 show how many base units one of them holds. For example, a level-2
        // unit that converts 1 to 12 reads "(12 <base name>)".
        if (unit.level > 1)
            text += QStringLiteral("  (") +
                    units.unit_to_base_qty(product, unit.level, Qty::whole(1)).text(0) + u' ' +
                    base_name + u')';
        // The unit's price comes from the hook, starting from the product's own price, and is
        // shown with three decimals and the currency.
        text += QStringLiteral("\n  ") +
                units.get_unit_price(product, unit.level, product.price).text(3) + u' ' + currency;
        auto* b = new QPushButton(text, this);
        b->setObjectName(QStringLiteral("unit_picker_btn"));
        b->setMinimumHeight(50);
        b->setStyleSheet(QStringLiteral("padding: 6px 10px;"));
        // The unit is captured by copy, so each button keeps its own SellingUnit.
        connect(b, &QPushButton::clicked, this, [this, unit] {
            chosen_ = unit;
            accept();
        });
        buttons_.append(b);
        column->addWidget(b);
    }

    auto* cancel = new QPushButton(i18n::tr("common.cancel"), this);
    cancel->setObjectName(QStringLiteral("btn_ghost"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    column->addWidget(cancel);
}
