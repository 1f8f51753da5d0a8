/*
 * Presents a list of import row results as a read-only four-column table: row number, status,
 * product name and message. ImportResultsModel holds the rows and replaces them all at once
 * through a model reset. ImportResultsView owns one model and sets fixed widths for the first
 * three columns. Each status string maps to a translated label and a colour, and any status other
 * than created, updated or skipped falls into the error case.
 */
#include "ui/spreadsheet/results_model.h"

#include "core/i18n/i18n.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHeaderView>

void ImportResultsModel::set_results(const QList<spreadsheet::ImportRowResult>& rows) {
    // Uses a full reset rather than row inserts, since the whole list is swapped; attached views
    // drop their old rows and selection.
    beginResetModel();
    rows_ = rows;
    endResetModel();
}

int ImportResultsModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: only the invisible root has children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ImportResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString ImportResultsModel::status_label(const QString& status) {
    if (status == QLatin1String(spreadsheet::ROW_CREATED))
        return i18n::tr(QStringLiteral("impexp.new"));
    if (status == QLatin1String(spreadsheet::ROW_UPDATED))
        return i18n::tr(QStringLiteral("impexp.updated"));
    if (status == QLatin1String(spreadsheet::ROW_SKIPPED))
        return i18n::tr(QStringLiteral("impexp.skipped"));
    return i18n::tr(QStringLiteral("impexp.error"));
}

QString ImportResultsModel::status_color(const QString& status) {
    if (status == QLatin1String(spreadsheet::ROW_CREATED)) return QStringLiteral("#059669");
    if (status == QLatin1String(spreadsheet::ROW_UPDATED)) return QStringLiteral("#3B82F6");
    if (status == QLatin1String(spreadsheet::ROW_SKIPPED)) return QStringLiteral("#94A3B8");
    return QStringLiteral("#DC2626");
}

QVariant ImportResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const spreadsheet::ImportRowResult& r = rows_.at(index.row());
    const int col = index.column();
    // Display and tooltip share the same text, so a long message can be read in full by hovering.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (col) {
            case Row:
                return r.row_number;
            case Status:
                return status_label(r.status);
            case Product:
                // An empty product name shows a dash instead of a blank cell.
                return r.product_name.isEmpty() ? QStringLiteral("—") : r.product_name;
            case Message:
                return r.message;
            default:
                return {};
        }
    }
    // Only the status column is coloured and bold; the colour follows status_color, so an updated
    // row gets #3B82F6.
    if (col == Status && role == Qt::ForegroundRole) return QBrush(QColor(status_color(r.status)));
    if (col == Status && role == Qt::FontRole) {
        QFont f;
        f.setBold(true);
        return f;
    }
    if (col == Row && role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignCenter);
    return {};
}

QVariant ImportResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display headers are supplied; the view hides the vertical header anyway.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case Row:
            return i18n::tr(QStringLiteral("impexp.col_row"));
        case Status:
            return i18n::tr(QStringLiteral("impexp.col_status"));
        case Product:
            return i18n::tr(QStringLiteral("impexp.col_product"));
        case Message:
            return i18n::tr(QStringLiteral("impexp.col_message"));
        default:
            return {};
    }
}

ImportResultsView::ImportResultsView(QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("import_results"));
    model_ = new ImportResultsModel(this);
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(32);
    // Message, the last column, takes the remaining width; the others start at 70, 100 and 240
    // pixels.
    horizontalHeader()->setStretchLastSection(true);
    setColumnWidth(ImportResultsModel::Row, 70);
    setColumnWidth(ImportResultsModel::Status, 100);
    setColumnWidth(ImportResultsModel::Product, 240);
}

void ImportResultsView::set_results(const QList<spreadsheet::ImportRowResult>& rows) {
    model_->set_results(rows);
}
