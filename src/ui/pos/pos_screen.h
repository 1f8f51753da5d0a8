#pragma once

// The till. The cashier builds a cart by scanning codes into one field, by
// picking products from the category picker, or by pressing pinned
// shortcuts; edits quantities and prices with a numeric pad made for touch;
// attaches a customer; parks and resumes carts; and starts checkout.
//
// A barcode scanner types its code fast and sends Enter. Whatever has the
// focus on the till (the cart, a button), a scan lands in the code field and
// is read at once: keys typed on the till's buttons and cart go to the code
// field. Only the discount box keeps what is typed into it (Enter there
// hands the focus back to the code field).
//
// The main window builds it under the screen key "pos"; it calls refresh()
// whenever the screen is shown and carries the cart across a change of
// language through export_state() / restore_state().

#include "core/money/money.h"
#include "core/records.h"
#include "modules/pos/cart.h"
#include "modules/pos/till_hooks.h"
#include "ui/checkout/checkout_flow.h"

#include <QList>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <optional>

class NumPad;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class ShortcutStrip;
class SmartTable;

class POSScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int CONTROLS_WIDTH = 340;
    static constexpr int CART_ROW_HEIGHT = 36;
    static constexpr int STRIP_START_HEIGHT = 120;
    static constexpr int CART_START_HEIGHT = 500;
    // The customer menu lists everyone up to this many customers; beyond, it
    // offers a search and shows the first matches.
    static constexpr int CUSTOMER_MENU_LIMIT = 30;

    explicit POSScreen(QWidget* parent = nullptr);
    ~POSScreen() override;

    // Reloads the customers (back to no customer) and the shortcuts, and puts
    // the focus into the code field shortly after.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE QVariant export_state();
    Q_INVOKABLE void restore_state(const QVariant& state);

    // ---- what the controls do ------------------------------------------------
    // Reads the code field (Enter): serial, scale label, product barcode,
    // variant barcode, unit barcode, then a product search.
    void scan_barcode();
    // Puts a product on the cart: variant picker, unit picker, stock check,
    // then merged into its line or appended. `quantity` is a weight for a
    // weighed product.
    void add_to_cart(const Product& product, int unit_level = 1,
                     const QString& unit_name = QString(),
                     std::optional<Qty> quantity = std::nullopt);
    // A weighed product from a scale sticker; a price sticker's line comes to
    // `label_amount` exactly (0: a weight sticker).
    void add_scale_label(const Product& product, Qty kilograms, Money label_amount);
    void add_variant_to_cart(const Product& product, const pos::till::TillVariant& variant);
    void add_serial_to_cart(const Product& product, const pos::till::SerialUnit& unit);
    void remove_selected();
    void hold_cart();
    void show_held_sales();
    // Takes a held cart back, parking the cart on screen first.
    void resume_held(const QString& held_uuid);
    void clear_cart();
    void open_categories(const QString& query = QString());
    void open_returns();
    void choose_payment();
    void choose_customer();
    // Selects a customer of the list (empty: no customer).
    void set_customer(const QString& customer_uuid);
    void checkout(bool split = false);
    void open_drawer();

    // Numeric pad.
    void numpad_apply();
    void numpad_step(int delta);
    void numpad_move(int delta);
    void set_numpad_mode(const QString& mode);
    void set_target(int index);

    // ---- state -----------------------------------------------------------------
    const QList<pos::CartLine>& cart() const { return cart_; }
    int target() const { return target_; }
    Money discount() const;
    QString customer_uuid() const { return customer_uuid_; }
    QString payment_code() const { return method_code_; }
    bool checkout_running() const { return checking_out_; }

    // ---- widgets, for tests and screenshots ------------------------------------
    QLineEdit* code_field() const { return code_; }
    SmartTable* cart_table() const { return table_; }
    NumPad* numpad() const { return pad_; }
    QDoubleSpinBox* discount_box() const { return discount_; }
    QLabel* subtotal_label() const { return subtotal_value_; }
    QLabel* discount_label() const { return discount_value_; }
    QLabel* tax_label() const { return tax_value_; }
    QLabel* total_label() const { return total_value_; }
    QLabel* points_label() const { return points_; }
    QComboBox* customer_list() const { return customers_; }
    QPushButton* customer_button() const { return customer_btn_; }
    QPushButton* payment_button() const { return payment_btn_; }
    QPushButton* charge_button() const { return charge_; }
    QPushButton* hold_button() const { return hold_; }
    QPushButton* held_button() const { return held_; }
    QPushButton* clear_button() const { return clear_; }
    QPushButton* split_button() const { return split_; }
    QPushButton* drawer_button() const { return drawer_; }
    QPushButton* categories_button() const { return categories_; }
    QPushButton* returns_button() const { return returns_; }
    QPushButton* remove_button() const { return remove_; }
    QSplitter* splitter() const { return splitter_; }
    ShortcutStrip* shortcut_strip() const { return strip_; }

Q_SIGNALS:
    // For the main window; no control of the till emits it.
    void toggle_sidebar();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_top_bar(QWidget* main);
    QWidget* build_cart_panel();
    QWidget* build_controls();
    void fill_payment_methods();
    void reload_customers();
    void update_customer_view();
    void redraw_cart();
    void update_totals();
    void refresh_target();
    void apply_quantity_discount(pos::CartLine& line);
    // Puts an edited line in place when the sale would accept it; otherwise
    // shows why and keeps the old one.
    bool replace_line(int index, const pos::CartLine& edited);
    void clear_after_sale();
    void focus_code_later(int ms);
    void save_splitter();
    bool stock_allows(const Product& product);
    // The product of a shortcut or a serial, looked up again; nothing if gone.
    std::optional<Product> product_by_uuid(const QString& uuid);
    // True when `event` is a key for the till typed on a widget that does not
    // take text: it then goes to the code field.
    bool redirect_key(QObject* watched, QEvent* event);

    QList<pos::CartLine> cart_;
    int target_ = -1;
    QString customer_uuid_;
    QString method_code_;
    QList<PosMethodEntry> methods_;
    bool checking_out_ = false;
    std::unique_ptr<CheckoutFlow> flow_;
    QTimer splitter_save_;

    QLineEdit* code_ = nullptr;
    QPushButton* categories_ = nullptr;
    QPushButton* returns_ = nullptr;
    QComboBox* customers_ = nullptr;
    QLabel* points_ = nullptr;
    QSplitter* splitter_ = nullptr;
    ShortcutStrip* strip_ = nullptr;
    SmartTable* table_ = nullptr;
    QPushButton* remove_ = nullptr;
    NumPad* pad_ = nullptr;
    QDoubleSpinBox* discount_ = nullptr;
    QPushButton* payment_btn_ = nullptr;
    QPushButton* customer_btn_ = nullptr;
    QLabel* subtotal_value_ = nullptr;
    QLabel* discount_value_ = nullptr;
    QLabel* tax_value_ = nullptr;
    QLabel* total_value_ = nullptr;
    QPushButton* hold_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* held_ = nullptr;
    QPushButton* drawer_ = nullptr;
    QPushButton* split_ = nullptr;
    QPushButton* charge_ = nullptr;
};
