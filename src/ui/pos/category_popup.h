#pragma once

// The till's product picker: categories as tiles (with an "all products"
// tile), the products of an opened category, or the products matching a
// search, as tiles showing picture, stock and price. A touch hands the
// product to the till; pinned, the picker stays open for the next one.
//
// A shop may hold 300 000 products, so the picker never reads them all: the
// categories view reads the categories with their counts, and a product view
// shows one page of PAGE_SIZE tiles with a button for the next page.

#include "core/records.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

class CategoryProductPopup : public QDialog {
    Q_OBJECT
public:
    static constexpr int PAGE_SIZE = 48;
    static constexpr int COLUMNS = 4;
    static constexpr int SEARCH_DELAY_MS = 250;

    using AddProduct = std::function<void(const Product&)>;

    // `add` is the till's add operation; `query` opens the picker already
    // searched (a code that matched several products).
    CategoryProductPopup(QWidget* parent, AddProduct add, const QString& query = QString());

    void show_categories();
    // An empty uuid opens "all products".
    void open_category(const QString& category_uuid, const QString& title);
    // An empty text returns to the open category, or to the categories.
    void search(const QString& text);
    // The next page of the product view.
    void show_more();
    // Hands the product to the till; closes unless pinned.
    void pick(const Product& product);
    void set_pinned(bool pinned);

    int added() const { return added_; }
    QLineEdit* search_field() const { return search_; }
    QPushButton* pin_button() const { return pin_; }
    QPushButton* more_button() const { return more_; }
    QLabel* status_label() const { return status_; }
    QLabel* empty_label() const { return empty_; }
    // The tiles shown, in grid order.
    QList<QPushButton*> tiles() const { return tiles_; }

private:
    enum class View { Categories, Products };
    void clear_grid();
    void add_tile(QPushButton* tile);
    QPushButton* category_tile(const QString& icon, const QString& name, qint64 count,
                               const QString& color, const QString& tint);
    QPushButton* product_tile(const Product& product);
    void load_products(bool append);
    void show_product_menu(const Product& product, QPushButton* tile, const QPoint& at);
    void update_breadcrumb();

    AddProduct add_;
    QLineEdit* search_ = nullptr;
    QPushButton* pin_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* home_ = nullptr;
    QLabel* crumb_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* grid_host_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QLabel* empty_ = nullptr;
    QPushButton* more_ = nullptr;
    QTimer search_timer_;
    QList<QPushButton*> tiles_;

    View view_ = View::Categories;
    std::optional<QString> category_;  // the open category ("" for all products)
    QString category_title_;
    QString query_;   // the search shown, empty when none
    int loaded_ = 0;  // products shown in the current product view
    int added_ = 0;
    bool allow_negative_ = false;
};
