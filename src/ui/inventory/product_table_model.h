#pragma once

// The products tab's rows: a model over the catalogue that reads one page in
// name order when the view needs it (fetch on demand), so a catalogue of
// 300 000 products opens as fast as one of a thousand. Each page brings its
// stock at the branch and its packaging units in one read each.
//
//   auto* model = new ProductTableModel(this);
//   view->setModel(model);
//   model->set_filter(u"شاي"_s, category_uuid);   // first page now, more as scrolled

#include "modules/inventory/product_search.h"
#include "modules/units/units.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>

class ProductTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Name, Barcode, Price, Cost, Stock, CategoryName, ColumnCount };
    static constexpr int PAGE_SIZE = 200;
    static constexpr int UuidRole = Qt::UserRole;

    explicit ProductTableModel(QObject* parent = nullptr);

    // Starts again from the first page of the products matching the search
    // text and category (empty: all).
    void set_filter(const QString& query, const QString& category_uuid);
    // The same filter read again (after a change), from the first page.
    void reload();
    const inventory::ProductListQuery& filter() const { return query_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    const inventory::ProductListRow* row_at(int row) const;

    // The stock cell's text and colour for a product (see the .cpp).
    static QString stock_text(const QList<units::ProductUnit>& units, Qty stock);
    static QString stock_color(const Product& product, Qty stock);

Q_SIGNALS:
    // A page that could not be read while scrolling; the list stops there.
    void load_failed(const QString& message);

private:
    struct Line {
        inventory::ProductListRow row;
        QString stock;  // the stock cell's text
    };
    QList<Line> read_page();

    inventory::ProductListQuery query_;
    QList<Line> lines_;
    bool more_ = false;
};
