/*
 * A dialog that creates a product's variants from two typed axes, rows and columns, laid out as a
 * table of combinations with a quantity in each cell. Each edit to either axis calls rebuild().
 * rebuild() re-splits both axes, recreates every cell empty and greys combinations that already
 * exist. create() reads the typed quantities through quantities() and passes them, with the
 * rounded price and cost, to variants::grid::generate; it then rebuilds so the new combinations
 * show as existing. row_names_ and column_names_ hold the axes from the last rebuild and map table
 * positions back to names.
 */
#include "ui/variants/variant_grid_dialog.h"

#include "core/errors.h"
#include "core/i18n/i18n.h"
#include "modules/inventory/products.h"
#include "ui/treasury/dialog_parts.h"
#include "ui/widgets/message_box.h"

#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using treasury_ui::plain_label;

// At most this many failure lines are listed in the result message; any others are not shown.
constexpr int kShownFailures = 5;
// Background colour for cells whose combination name already exists for the product.
const QColor kExisting(0xE2, 0xE8, 0xF0);

QString t(const char* key) { return i18n::tr(QString::fromLatin1(key)); }

QDoubleSpinBox* amount_box(QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(0, 1000000);
    box->setDecimals(2);
    box->setMinimumHeight(34);
    return box;
}

}  // namespace

VariantGridDialog::VariantGridDialog(QWidget* parent, const QString& product_uuid)
    : QDialog(parent), product_uuid_(product_uuid) {
    // If the product can't be read, the window title gets an empty name, and price and cost start
    // at 0.
    std::optional<Product> product;
    try {
        product = inventory::get_product(product_uuid);
    } catch (const std::exception&) {
    }
    setObjectName(QStringLiteral("variant_grid_dialog"));
    setWindowTitle(
        i18n::tr("grid.title_for", {{"name", product ? product->display_name() : QString()}}));
    setLayoutDirection(i18n::get_direction());
    setMinimumSize(760, 600);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);

    QLabel* hint = plain_label(t("grid.hint"), this,
                               QStringLiteral("color:#1D4ED8; background:#EFF6FF;"
                                              " border-radius:8px; padding:8px;"));
    hint->setWordWrap(true);
    column->addWidget(hint);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("card"));
    auto* form = new QGridLayout(card);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(8);
    rows_ = treasury_ui::text_line(t("grid.rows_hint"), card);
    columns_ = treasury_ui::text_line(t("grid.columns_hint"), card);
    price_ = amount_box(card);
    cost_ = amount_box(card);
    if (product) {
        price_->setValue(product->price.to_double());
        cost_->setValue(product->cost.to_double());
    }
    form->addWidget(plain_label(t("grid.rows") + u':', card), 0, 0);
    form->addWidget(rows_, 0, 1, 1, 3);
    form->addWidget(plain_label(t("grid.columns") + u':', card), 1, 0);
    form->addWidget(columns_, 1, 1, 1, 3);
    form->addWidget(plain_label(t("grid.price") + u':', card), 2, 0);
    form->addWidget(price_, 2, 1);
    form->addWidget(plain_label(t("grid.cost") + u':', card), 2, 2);
    form->addWidget(cost_, 2, 3);
    // The value that "fill all" writes into every cell; it starts at 5.
    fill_ = new QSpinBox(card);
    fill_->setRange(0, 100000);
    fill_->setValue(5);
    fill_->setMinimumHeight(34);
    fill_all_ = new QPushButton(t("grid.fill_all"), card);
    fill_all_->setObjectName(QStringLiteral("btn_ghost"));
    fill_all_->setMinimumHeight(34);
    form->addWidget(plain_label(t("grid.fill") + u':', card), 3, 0);
    form->addWidget(fill_, 3, 1);
    form->addWidget(fill_all_, 3, 2, 1, 2);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    column->addWidget(card);

    grid_ = new QTableWidget(this);
    grid_->setObjectName(QStringLiteral("variant_grid"));
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setDefaultSectionSize(36);
    column->addWidget(grid_, 1);

    status_ = plain_label(QString(), this, QStringLiteral("font-weight:bold;"));
    status_->setObjectName(QStringLiteral("grid_status"));
    column->addWidget(status_);
    auto* buttons = new QHBoxLayout();
    create_ = new QPushButton(QStringLiteral("✨  ") + t("grid.create"), this);
    create_->setObjectName(QStringLiteral("btn_primary"));
    create_->setMinimumHeight(40);
    auto* close = new QPushButton(t("common.close"), this);
    close->setMinimumHeight(40);
    buttons->addWidget(close);
    buttons->addWidget(create_, 1);
    column->addLayout(buttons);

    connect(rows_, &QLineEdit::textChanged, this, &VariantGridDialog::rebuild);
    connect(columns_, &QLineEdit::textChanged, this, &VariantGridDialog::rebuild);
    connect(fill_all_, &QPushButton::clicked, this, &VariantGridDialog::fill_all);
    connect(create_, &QPushButton::clicked, this, &VariantGridDialog::create);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Builds the first table, so with both axes empty the grid opens as a single "quantity" cell.
    rebuild();
}

void VariantGridDialog::rebuild() {
    row_names_ = variants::grid::split_axis(rows_->text());
    column_names_ = variants::grid::split_axis(columns_->text());
    // An empty axis becomes one heading titled "quantity", so the table always has at least one
    // row and one column. For example, sizes S, M, L with no colours give 3 rows by 1 column.
    const QStringList row_titles =
        row_names_.isEmpty() ? QStringList{t("grid.quantity")} : row_names_;
    const QStringList column_titles =
        column_names_.isEmpty() ? QStringList{t("grid.quantity")} : column_names_;
    QHash<QString, QString> existing;
    try {
        // Only the keys of this map are used, to mark cells. A read failure is shown, and then no
        // cell is greyed.
        existing = variants::grid::existing_names(product_uuid_);
    } catch (const std::exception& e) {
        treasury_ui::show_failure(this, e);
    }
    grid_->clear();  // typed quantities go with the old axes
    grid_->setRowCount(static_cast<int>(row_titles.size()));
    grid_->setColumnCount(static_cast<int>(column_titles.size()));
    grid_->setHorizontalHeaderLabels(column_titles);
    grid_->setVerticalHeaderLabels(row_titles);
    for (int r = 0; r < row_titles.size(); ++r) {
        for (int c = 0; c < column_titles.size(); ++c) {
            auto* cell = new QTableWidgetItem();
            cell->setTextAlignment(Qt::AlignCenter);
            // An empty axis contributes an empty string to its side of the combination name,
            // matching the key built in quantities().
            const QString name = variants::grid::combination_name(
                row_names_.isEmpty() ? QString() : row_names_[r],
                column_names_.isEmpty() ? QString() : column_names_[c]);
            if (existing.contains(name)) {
                cell->setBackground(kExisting);
                cell->setToolTip(t("grid.exists"));
            }
            grid_->setItem(r, c, cell);
        }
    }
    // The count comes from preview(), not from the table size. create is enabled only for 1 to
    // MAX_CELLS, and the status turns red only above the limit.
    const int n = static_cast<int>(variants::grid::preview(row_names_, column_names_).size());
    const bool fits = n >= 1 && n <= variants::grid::MAX_CELLS;
    create_->setEnabled(fits);
    status_->setStyleSheet(n > variants::grid::MAX_CELLS
                               ? QStringLiteral("font-weight:bold; color:#DC2626;")
                               : QStringLiteral("font-weight:bold; color:#059669;"));
    status_->setText(n > variants::grid::MAX_CELLS
                         ? i18n::tr("grid.too_many", {{"n", n}, {"max", variants::grid::MAX_CELLS}})
                         : i18n::tr("grid.will_make", {{"n", n}}));
}

void VariantGridDialog::fill_all() {
    // Overwrites every cell, including quantities already typed and cells shown as existing.
    const QString value = QString::number(fill_->value());
    for (int r = 0; r < grid_->rowCount(); ++r)
        for (int c = 0; c < grid_->columnCount(); ++c)
            if (QTableWidgetItem* cell = grid_->item(r, c)) cell->setText(value);
}

QHash<variants::grid::Cell, Qty> VariantGridDialog::quantities() const {
    QHash<variants::grid::Cell, Qty> out;
    for (int r = 0; r < grid_->rowCount(); ++r) {
        for (int c = 0; c < grid_->columnCount(); ++c) {
            const QTableWidgetItem* cell = grid_->item(r, c);
            if (!cell) continue;
            // Blank cells and text that doesn't parse as a quantity are skipped silently, not
            // reported.
            const auto value = Qty::parse(cell->text().trimmed());
            if (!value || cell->text().trimmed().isEmpty()) continue;
            // The key uses the same empty-string rule for a missing axis as rebuild, so each
            // quantity pairs with the names that generate receives.
            out.insert({row_names_.isEmpty() ? QString() : row_names_.value(r),
                        column_names_.isEmpty() ? QString() : column_names_.value(c)},
                       *value);
        }
    }
    return out;
}

void VariantGridDialog::create() {
    variants::grid::GridResult result;
    try {
        // Price and cost are rounded to 3 decimals before going in; the axes are the ones from the
        // last rebuild.
        result = variants::grid::generate(product_uuid_, row_names_, column_names_, quantities(),
                                          Money::from_double(price_->value()).rounded(3),
                                          Money::from_double(cost_->value()).rounded(3));
    } catch (const AppError& e) {
        ui::alert(this, e.message(), t("grid.title"));
        return;
    } catch (const std::exception& e) {
        treasury_ui::show_failure(this, e);
        return;
    }
    QString message =
        i18n::tr("grid.done", {{"created", result.created}, {"topped", result.topped_up}});
    // Failures don't stop the report: the counts of created and topped-up variants come first,
    // followed by up to kShownFailures failure lines.
    if (!result.failed.isEmpty())
        message += u'\n' + t("grid.some_failed") + u'\n' +
                   result.failed.mid(0, kShownFailures).join(u'\n');
    ui::info(this, message, t("grid.title"));
    rebuild();  // the new combinations show grey
}
