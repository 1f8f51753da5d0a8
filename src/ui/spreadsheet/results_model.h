#pragma once

// The import's row results as a table. A model over the report rather than a
// widget per cell, so the results of a 100 000-row file show at once.

#include "modules/spreadsheet/catalogue_import.h"

#include <QAbstractTableModel>
#include <QTableView>

class ImportResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Row, Status, Product, Message, ColumnCount };
    using QAbstractTableModel::QAbstractTableModel;

    void set_results(const QList<spreadsheet::ImportRowResult>& rows);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The label and colour of a row status.
    static QString status_label(const QString& status);
    static QString status_color(const QString& status);

private:
    QList<spreadsheet::ImportRowResult> rows_;
};

class ImportResultsView : public QTableView {
    Q_OBJECT
public:
    explicit ImportResultsView(QWidget* parent = nullptr);
    void set_results(const QList<spreadsheet::ImportRowResult>& rows);
    ImportResultsModel* results() const { return model_; }

private:
    ImportResultsModel* model_ = nullptr;
};
