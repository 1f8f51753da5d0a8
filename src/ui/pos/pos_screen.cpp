// The till: layout, the state it carries, customers, totals, holding and
// resuming, and checkout. Reading codes, adding to the cart and the numeric
// pad are in pos_entry.cpp.

#include "ui/pos/pos_screen.h"

#include "core/i18n/i18n.h"
#include "core/settings/settings.h"
#include "core/text/fold.h"
#include "modules/crm/customers.h"
#include "modules/crm/loyalty.h"
#include "modules/pos/held_sales.h"
#include "modules/pos/till_queries.h"
#include "modules/pos/totals.h"
#include "ui/pos/category_popup.h"
#include "ui/pos/error_text.h"
#include "ui/pos/held_sales_dialog.h"
#include "ui/pos/numpad.h"
#include "ui/pos/pos_hooks.h"
#include "ui/pos/shortcut_strip.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/simple_widgets.h"
#include "ui/widgets/sizing.h"
#include "ui/widgets/smart_table.h"
#include "utils/format/format.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

// Colours for the discount row and the bold total row of the totals grid.
const QString kRed = QStringLiteral("#EF4444");
const QString kGreen = QStringLiteral("#10B981");

// Till buttons never take the focus, so the code field stays ready for scans.
QPushButton* till_button(const QString& text, const QString& object_name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    // An empty name leaves the object name as it was.
    if (!object_name.isEmpty()) b->setObjectName(object_name);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Looked up on each call, so the symbol follows the current language.
QString currency() { return i18n::tr("common.currency"); }

}  // namespace

// Builds the top bar, then the splitter of shortcut strip and cart, then the control card, because
// each builder hangs its widgets on ones made before it. Once the widgets are finished, it fills
// in the payment methods, customers and shortcuts and draws the cart. flow_ is made in the
// initializer so checkout() can run whenever a button fires.
POSScreen::POSScreen(QWidget* parent)
    : QWidget(parent), flow_(std::make_unique<CheckoutFlow>(this)) {
    setObjectName(QStringLiteral("pos_screen"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* main = new QWidget(this);
    auto* main_column = new QVBoxLayout(main);
    main_column->setContentsMargins(0, 0, 0, 0);
    main_column->setSpacing(0);
    // build_top_bar adds its bar to main's layout, so main_column must exist before this call.
    build_top_bar(main);

    auto* invoice = new QWidget(main);
    auto* invoice_column = new QVBoxLayout(invoice);
    invoice_column->setContentsMargins(12, 8, 6, 8);
    splitter_ = new QSplitter(Qt::Vertical, invoice);
    splitter_->setObjectName(QStringLiteral("pos_splitter"));
    splitter_->setHandleWidth(8);
    splitter_->setChildrenCollapsible(false);
    strip_ = new ShortcutStrip(splitter_);
    strip_->setMinimumHeight(40);
    splitter_->addWidget(strip_);
    splitter_->addWidget(build_cart_panel());
    // The starting sizes come first; stored sizes, when there are any, replace them below.
    splitter_->setSizes({STRIP_START_HEIGHT, CART_START_HEIGHT});
    try {
        if (const auto stored = pos::till::stored_splitter_sizes())
            splitter_->setSizes({stored->first, stored->second});
    } catch (const std::exception&) {
        // The starting sizes stay.
    }
    invoice_column->addWidget(splitter_);
    main_column->addWidget(invoice, 1);

    outer->addWidget(main, 1);
    outer->addWidget(build_controls());

    // Each move is kept; a drag writes once it pauses.
    splitter_save_.setSingleShot(true);
    // Every splitterMoved restarts this single-shot timer, so a drag of many moves writes once,
    // 300 ms after the last one.
    splitter_save_.setInterval(300);
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { splitter_save_.start(); });
    connect(&splitter_save_, &QTimer::timeout, this, &POSScreen::save_splitter);

    // The shortcut's product is looked up again by uuid. A product that is gone adds nothing, and
    // the focus still returns to the code field.
    connect(strip_, &ShortcutStrip::product_clicked, this, [this](const QString& uuid) {
        if (const auto product = product_by_uuid(uuid)) add_to_cart(*product);
        focus_code_later(0);
    });

    fill_payment_methods();
    reload_customers();
    strip_->reload();
    redraw_cart();
    set_numpad_mode(NumPad::QTY);

    // Keys typed anywhere on the till reach the code field (see the header).
    qApp->installEventFilter(this);
}

POSScreen::~POSScreen() {
    // The application-wide filter must go before the screen does, or later key events would reach
    // a destroyed object. A save still waiting on the timer is written now, so the last drag is
    // kept.
    qApp->removeEventFilter(this);
    if (splitter_save_.isActive()) save_splitter();
}

void POSScreen::save_splitter() {
    // Stopping the timer keeps a direct call and a pending timeout from both writing.
    splitter_save_.stop();
    const QList<int> sizes = splitter_->sizes();
    // Only two positive panes are stored. Sizes such as {0, 620} are dropped, so the next start
    // never restores a pane of zero height.
    if (sizes.size() != 2 || sizes[0] <= 0 || sizes[1] <= 0) return;
    try {
        pos::till::save_splitter_sizes(sizes[0], sizes[1]);
    } catch (const std::exception&) {
        // The position is a convenience; a locked database must not disturb the till.
    }
}

void POSScreen::build_top_bar(QWidget* main) {
    auto* bar = new QWidget(main);
    bar->setObjectName(QStringLiteral("pos_topbar"));
    bar->setMinimumHeight(46);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);

    categories_ = till_button(i18n::tr("pos.categories_btn"), QStringLiteral("btn_primary"), bar);
    categories_->setMinimumSize(120, 40);
    returns_ = till_button(i18n::tr("pos.return_btn"), QStringLiteral("pos_return_btn"), bar);
    returns_->setMinimumSize(100, 40);
    returns_->setToolTip(i18n::tr("pos.return_hint"));
    code_ = new QLineEdit(bar);
    code_->setObjectName(QStringLiteral("search_bar"));
    code_->setPlaceholderText(i18n::tr("pos.scan_or_search"));
    code_->setMinimumHeight(40);
    code_->setClearButtonEnabled(true);

    // The customer choice is kept in a hidden list; the customer button shows it.
    customers_ = new QComboBox(bar);
    customers_->setObjectName(QStringLiteral("pos_customers"));
    customers_->hide();
    points_ = new QLabel(bar);
    points_->setObjectName(QStringLiteral("pos_points"));
    points_->setTextFormat(Qt::PlainText);
    points_->setStyleSheet(QStringLiteral("color: #7C3AED; font-size: 11px; font-weight: bold;"));
    points_->hide();

    row->addWidget(categories_);
    row->addWidget(returns_);
    // The code field takes all the spare width of the bar (stretch 1).
    row->addWidget(code_, 1);
    row->addWidget(customers_);
    row->addWidget(points_);
    main->layout()->addWidget(bar);

    connect(categories_, &QPushButton::clicked, this, [this] { open_categories(); });
    connect(returns_, &QPushButton::clicked, this, &POSScreen::open_returns);
    connect(code_, &QLineEdit::returnPressed, this, &POSScreen::scan_barcode);
    connect(customers_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Row 0 carries an empty uuid, and index -1 (a cleared list) gives one too, so both mean
        // no customer.
        customer_uuid_ = index < 0 ? QString() : customers_->itemData(index).toString();
        update_customer_view();
    });
}

QWidget* POSScreen::build_cart_panel() {
    // The panel is parented to splitter_, so the splitter must exist before this runs. Each table
    // row's data holds the cart index that set_target receives.
    auto* panel = new QWidget(splitter_);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    table_ = new SmartTable({i18n::tr("pos.item"), i18n::tr("common.quantity"),
                             i18n::tr("common.price"), i18n::tr("common.total")},
                            panel);
    table_->setObjectName(QStringLiteral("pos_cart"));
    table_->stretch_col(0);
    table_->setColumnWidth(1, 70);
    table_->setColumnWidth(2, 90);
    table_->setColumnWidth(3, 90);
    table_->verticalHeader()->setDefaultSectionSize(CART_ROW_HEIGHT);
    column->addWidget(table_, 1);
    remove_ = till_button(QStringLiteral("✕  ") + i18n::tr("pos.remove_item"),
                          QStringLiteral("btn_danger"), panel);
    remove_->setMinimumHeight(34);
    column->addWidget(remove_);

    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
        const int row = table_->currentRow();
        // No current row, or a row without a first cell, leaves the target as it is.
        if (row < 0 || !table_->item(row, 0)) return;
        set_target(table_->get_data(row).toInt());
    });
    // A click also sets the target. This catches a tap on the row that is already selected, where
    // the selection does not change.
    connect(table_, &QTableWidget::cellClicked, this,
            [this](int row) { set_target(table_->get_data(row).toInt()); });
    connect(remove_, &QPushButton::clicked, this, &POSScreen::remove_selected);
    return panel;
}

QWidget* POSScreen::build_controls() {
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("card"));
    // The card keeps CONTROLS_WIDTH (340) whatever the window size; the cart side takes the rest.
    card->setFixedWidth(CONTROLS_WIDTH);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 6, 10, 6);
    column->setSpacing(4);

    pad_ = new NumPad(card);
    column->addWidget(pad_, 1);
    connect(pad_, &NumPad::apply_requested, this, &POSScreen::numpad_apply);
    connect(pad_, &NumPad::step_requested, this, &POSScreen::numpad_step);
    connect(pad_, &NumPad::move_requested, this, &POSScreen::numpad_move);
    connect(pad_, &NumPad::mode_changed, this, &POSScreen::set_numpad_mode);
    column->addWidget(new Divider(card));

    auto* pay_row = new QHBoxLayout();
    pay_row->setSpacing(4);
    discount_ = new QDoubleSpinBox(card);
    discount_->setObjectName(QStringLiteral("pos_discount"));
    // Three decimals match the 3-decimal Money text that export_state writes and discount()
    // parses.
    discount_->setRange(0, 999999);
    discount_->setDecimals(3);
    discount_->setPrefix(i18n::tr("pos.discount") + QStringLiteral(": "));
    discount_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    payment_btn_ = till_button(i18n::tr("pos.payment"), QStringLiteral("btn_ghost"), card);
    customer_btn_ = till_button(QStringLiteral("👤"), QStringLiteral("btn_ghost"), card);
    customer_btn_->setMinimumWidth(38);
    customer_btn_->setToolTip(i18n::tr("pos.customer"));
    pay_row->addWidget(discount_, 1);
    pay_row->addWidget(payment_btn_, 1);
    pay_row->addWidget(customer_btn_);
    column->addLayout(pay_row);
    ui::pin_row({discount_, payment_btn_, customer_btn_}, 35);
    connect(discount_, &QDoubleSpinBox::valueChanged, this, [this] { update_totals(); });
    connect(payment_btn_, &QPushButton::clicked, this, &POSScreen::choose_payment);
    connect(customer_btn_, &QPushButton::clicked, this, &POSScreen::choose_customer);

    auto* totals = new QGridLayout();
    totals->setHorizontalSpacing(8);
    totals->setVerticalSpacing(2);
    // Adds a title and a right-aligned value label on one grid row and returns the value label. An
    // empty colour adds no colour rule. A big row styles both labels, so the total row gets
    // "color: #10B981; font-weight: bold; font-size: 16px;".
    const auto total_row = [&](int row, const QString& title, const QString& color, bool big) {
        auto* name = new QLabel(title, card);
        auto* value = new QLabel(card);
        value->setTextFormat(Qt::PlainText);
        value->setAlignment(Qt::AlignVCenter | Qt::AlignTrailing);
        QString style = color.isEmpty() ? QString() : QStringLiteral("color: %1;").arg(color);
        if (big) style += QStringLiteral(" font-weight: bold; font-size: 16px;");
        value->setStyleSheet(style);
        if (big) name->setStyleSheet(style);
        totals->addWidget(name, row, 0);
        totals->addWidget(value, row, 1);
        return value;
    };
    subtotal_value_ = total_row(0, i18n::tr("pos.subtotal"), QString(), false);
    discount_value_ = total_row(1, i18n::tr("pos.discount"), kRed, false);
    tax_value_ = total_row(2, i18n::tr("pos.tax"), QString(), false);
    total_value_ = total_row(3, i18n::tr("pos.total"), kGreen, true);
    subtotal_value_->setObjectName(QStringLiteral("pos_subtotal"));
    discount_value_->setObjectName(QStringLiteral("pos_discount_value"));
    tax_value_->setObjectName(QStringLiteral("pos_tax"));
    total_value_->setObjectName(QStringLiteral("pos_total"));
    // Column 1 stretches, pushing the values to the trailing edge.
    totals->setColumnStretch(1, 1);
    column->addLayout(totals);
    column->addWidget(new Divider(card));

    auto* cart_row = new QHBoxLayout();
    cart_row->setSpacing(4);
    hold_ = till_button(i18n::tr("pos.hold"), QStringLiteral("btn_warning"), card);
    clear_ = till_button(i18n::tr("pos.clear"), QStringLiteral("btn_ghost"), card);
    held_ = till_button(i18n::tr("pos.held_sales"), QStringLiteral("btn_ghost"), card);
    for (QPushButton* b : {hold_, clear_, held_}) {
        b->setMinimumHeight(34);
        cart_row->addWidget(b);
    }
    column->addLayout(cart_row);
    connect(hold_, &QPushButton::clicked, this, &POSScreen::hold_cart);
    connect(clear_, &QPushButton::clicked, this, &POSScreen::clear_cart);
    connect(held_, &QPushButton::clicked, this, &POSScreen::show_held_sales);

    auto* money_row = new QHBoxLayout();
    money_row->setSpacing(4);
    drawer_ = till_button(i18n::tr("pos.open_drawer"), QStringLiteral("btn_ghost"), card);
    split_ = till_button(i18n::tr("split.button"), QStringLiteral("btn_ghost"), card);
    for (QPushButton* b : {drawer_, split_}) {
        b->setMinimumHeight(34);
        money_row->addWidget(b);
    }
    column->addLayout(money_row);
    connect(drawer_, &QPushButton::clicked, this, &POSScreen::open_drawer);
    // Split and charge run the same checkout; only the split flag differs.
    connect(split_, &QPushButton::clicked, this, [this] { checkout(true); });

    charge_ = till_button(QStringLiteral("⚡  ") + i18n::tr("pos.checkout"),
                          QStringLiteral("charge_btn"), card);
    charge_->setMinimumHeight(52);
    column->addWidget(charge_);
    connect(charge_, &QPushButton::clicked, this, [this] { checkout(false); });
    return card;
}

// ---- state -------------------------------------------------------------------

void POSScreen::refresh() {
    reload_customers();
    strip_->reload();
    focus_code_later(100);
}

QVariant POSScreen::export_state() {
    // With no method code, the button's text is saved instead; restore_state matches the saved
    // value as either a code or a label.
    QString payment = method_code_;
    if (payment.isEmpty()) payment = payment_btn_->text();
    return QVariantMap{{QStringLiteral("cart"), QVariant::fromValue(cart_)},
                       {QStringLiteral("target_idx"), target_},
                       {QStringLiteral("numpad_mode"), pad_->mode()},
                       {QStringLiteral("customer_uuid"), customer_uuid_},
                       {QStringLiteral("discount"), discount().text(3)},
                       {QStringLiteral("payment"), payment}};
}

void POSScreen::restore_state(const QVariant& state) {
    const QVariantMap m = state.toMap();
    // An empty or non-map state leaves the till untouched.
    if (m.isEmpty()) return;
    cart_ = m.value(QStringLiteral("cart")).value<QList<pos::CartLine>>();
    const int target = m.value(QStringLiteral("target_idx"), -1).toInt();
    // A saved index outside the restored cart becomes -1: index 5 with three lines means no
    // target.
    target_ = target >= 0 && target < cart_.size() ? target : -1;
    set_numpad_mode(m.value(QStringLiteral("numpad_mode"), NumPad::QTY).toString());
    const QString customer = m.value(QStringLiteral("customer_uuid")).toString();
    // A customer no longer in the list is not restored, so the current choice stays.
    if (customers_->findData(customer) >= 0) set_customer(customer);
    // Text that does not parse gives a zero discount.
    discount_->setValue(
        Money::parse(m.value(QStringLiteral("discount")).toString()).value_or(Money()).to_double());
    const QString payment = m.value(QStringLiteral("payment")).toString();
    // Matches the saved value as a code first, then as a label. If neither matches, method_code_
    // keeps its current value.
    for (const PosMethodEntry& e : std::as_const(methods_))
        if (e.code == payment) method_code_ = e.code;
    if (method_code_ != payment)
        for (const PosMethodEntry& e : std::as_const(methods_))
            if (e.label == payment) method_code_ = e.code;
    // Refreshes the payment button's label for the code just chosen.
    fill_payment_methods();
    redraw_cart();
}

Money POSScreen::discount() const {
    // The box's double is written with three decimals and then parsed (2.5 becomes "2.500"), so
    // the Money holds the digits the box shows. A failed parse gives zero.
    return Money::parse(QString::number(discount_->value(), 'f', 3)).value_or(Money());
}

void POSScreen::focus_code_later(int ms) {
    // The timer is tied to code_ and the lambda checks a QPointer, so a field destroyed before the
    // delay ends is never touched.
    QTimer::singleShot(ms, code_, [field = QPointer<QLineEdit>(code_)] {
        if (field) field->setFocus();
    });
}

// ---- payment methods and customers -------------------------------------------

void POSScreen::fill_payment_methods() {
    // Methods are read only once. The initial code is chosen only when none is set yet, so a code
    // set earlier is kept.
    if (methods_.isEmpty()) {
        methods_ = pos_method_entries();
        if (method_code_.isEmpty()) method_code_ = initial_method_code(methods_);
    }
    QString label;
    // An unknown code leaves the label empty, and the button falls back to the generic payment
    // text.
    for (const PosMethodEntry& e : std::as_const(methods_))
        if (e.code == method_code_) label = e.label;
    payment_btn_->setText(label.isEmpty() ? i18n::tr("pos.payment") : label);
}

void POSScreen::choose_payment() {
    // An empty result (cancel) keeps the current method.
    if (const auto code = choose_payment_method(this, methods_, method_code_)) {
        method_code_ = *code;
        fill_payment_methods();
    }
    focus_code_later(0);
}

void POSScreen::reload_customers() {
    // Signals stay blocked while the list is rebuilt. This way customer_uuid_ and the view are set
    // once at the end rather than once per row.
    const QSignalBlocker quiet(customers_);
    customers_->clear();
    customers_->addItem(i18n::tr("pos.no_customer"), QString());
    try {
        for (const Customer& c : crm::list_customers()) customers_->addItem(c.name, c.uuid);
    } catch (const std::exception& e) {
        // On failure the list keeps whatever was added, at least the no-customer row.
        ui::alert(this, pos_ui::error_text(e));
    }
    customers_->setCurrentIndex(0);
    customer_uuid_.clear();
    update_customer_view();
}

void POSScreen::set_customer(const QString& customer_uuid) {
    // An unknown uuid gives -1, which std::max turns into row 0, no customer.
    customers_->setCurrentIndex(std::max(0, customers_->findData(customer_uuid)));
    // Picking the one already chosen still refreshes its points.
    customer_uuid_ = customers_->currentData().toString();
    update_customer_view();
}

void POSScreen::update_customer_view() {
    if (customer_uuid_.isEmpty()) {
        customer_btn_->setText(QStringLiteral("👤"));
        customer_btn_->setToolTip(i18n::tr("pos.customer"));
        points_->hide();
        return;
    }
    customer_btn_->setText(QStringLiteral("👤✓"));
    customer_btn_->setToolTip(customers_->currentText());
    // The label is hidden first, so a missing customer, zero points or a failed read all leave it
    // hidden.
    points_->hide();
    try {
        // Read afresh: a sale moves the customer's points.
        const auto customer = crm::get_customer(customer_uuid_);
        if (!customer || customer->loyalty_points <= Qty()) return;
        const Qty points = customer->loyalty_points;
        points_->setText(
            QStringLiteral("🎁 ") +
            i18n::tr("pos.points_worth", {{"n", QString::number(points.units() / Qty::SCALE)},
                                          {"v", crm::points_to_value(points).text(3)},
                                          {"cur", currency()}}));
        points_->show();
    } catch (const std::exception&) {
        // Without its figures the label stays hidden.
    }
}

void POSScreen::choose_customer() {
    // Row 0 (no customer) is left out of count. A search field appears only above
    // CUSTOMER_MENU_LIMIT customers.
    QMenu menu(customer_btn_);
    menu.setLayoutDirection(i18n::get_direction());
    const int count = customers_->count() - 1;
    QLineEdit* search = nullptr;
    if (count > CUSTOMER_MENU_LIMIT) {
        search = new QLineEdit(&menu);
        search->setPlaceholderText(i18n::tr("pos.search_customer"));
        auto* holder = new QWidgetAction(&menu);
        holder->setDefaultWidget(search);
        menu.addAction(holder);
    }
    QList<QAction*> entries;
    // Rebuilds the customer entries for a query, deleting the previous ones while the search
    // action stays. Row 0 always shows and is not counted. With 45 customers and an empty query,
    // the menu lists no customer plus customers 1 to 30, and customer 31 ends the loop.
    const auto fill = [&](const QString& query) {
        for (QAction* a : std::as_const(entries)) {
            menu.removeAction(a);
            delete a;
        }
        entries.clear();
        const QString key = text::fold(query);
        int shown = 0;
        for (int i = 0; i < customers_->count(); ++i) {
            if (i > 0 && !key.isEmpty() && !text::fold(customers_->itemText(i)).contains(key))
                continue;
            if (i > 0 && ++shown > CUSTOMER_MENU_LIMIT) break;
            QAction* a = menu.addAction(customers_->itemText(i));
            a->setCheckable(true);
            a->setChecked(i == customers_->currentIndex());
            a->setData(customers_->itemData(i));
            entries.append(a);
        }
    };
    fill(QString());
    if (search) {
        // Each keystroke refilters. The connection ends with the menu, and fill's captured locals
        // live through exec().
        connect(search, &QLineEdit::textChanged, &menu, fill);
        // The search field takes the focus so that typing filters at once.
        search->setFocus();
    }
    // Only customer entries count; choosing the search holder action does nothing.
    if (QAction* chosen = menu.exec(customer_btn_->mapToGlobal(QPoint(0, customer_btn_->height()))))
        if (entries.contains(chosen)) set_customer(chosen->data().toString());
    focus_code_later(0);
}

// ---- totals --------------------------------------------------------------------

void POSScreen::update_totals() {
    // The settings rate is shown as a percentage after the tax: 15 gives "… (15%)", while 0 adds
    // no suffix.
    const double rate = get_settings()->tax_rate;
    pos::Totals t;
    try {
        t = pos::compute_totals(cart_, discount(), Rate::from_double(rate));
    } catch (const std::exception& e) {
        // On failure the labels keep their previous figures.
        ui::alert(this, pos_ui::error_text(e));
        return;
    }
    const QString cur = currency();
    subtotal_value_->setText(fmt_amount(t.subtotal, cur));
    discount_value_->setText(QStringLiteral("-") + fmt_amount(t.discount, cur));
    QString tax = fmt_amount(t.tax, cur);
    if (rate != 0) tax += QStringLiteral(" (") + QString::number(rate) + QStringLiteral("%)");
    tax_value_->setText(tax);
    total_value_->setText(fmt_amount(t.total, cur));
}

// ---- holding, resuming, clearing -------------------------------------------------

void POSScreen::hold_cart() {
    // An empty cart is not held. The held record gets the lines, a note counting them and the
    // customer. The discount is not passed and is reset to 0 once the hold succeeds; a failed hold
    // keeps the cart on screen.
    if (cart_.isEmpty()) return;
    try {
        pos::hold_sale(cart_, i18n::tr("pos.held_items", {{"n", cart_.size()}}), customer_uuid_);
    } catch (const std::exception& e) {
        ui::alert(this, pos_ui::error_text(e));
        return;
    }
    cart_.clear();
    target_ = -1;
    discount_->setValue(0);
    redraw_cart();
    ui::info(this, i18n::tr("pos.sale_held"));
    focus_code_later(0);
}

void POSScreen::show_held_sales() {
    HeldSalesDialog dialog(this);
    // Only an accepted dialog with a chosen uuid resumes a sale.
    if (dialog.exec() == QDialog::Accepted && !dialog.chosen().isEmpty())
        resume_held(dialog.chosen());
    // The focus returns after 50 ms whether or not a sale was resumed.
    focus_code_later(50);
}

void POSScreen::resume_held(const QString& held_uuid) {
    // The cart on screen is parked before the held one is taken, so no cart
    // lives only on screen while the other has left the database: when the
    // taking fails, the parked copy is dropped again and the screen is as it was.
    QString parked;
    if (!cart_.isEmpty()) {
        try {
            parked = pos::hold_sale(cart_, i18n::tr("pos.auto_held_note", {{"n", cart_.size()}}),
                                    customer_uuid_);
        } catch (const std::exception& e) {
            ui::alert(this, pos_ui::error_text(e));
            return;
        }
    }
    const auto unpark = [&] {
        // Nothing was parked when the screen's cart was empty.
        if (parked.isEmpty()) return;
        try {
            pos::delete_held_sale(parked);
        } catch (const std::exception&) {
            // It stays in the held list, where the cashier can see and delete it.
        }
    };
    pos::ResumedCart resumed;
    try {
        resumed = pos::resume_held_sale(held_uuid);
    } catch (const std::exception& e) {
        unpark();
        ui::alert(this, pos_ui::error_text(e));
        return;
    }
    // A held sale with no lines is refused like a failure: the parked cart is dropped and the
    // screen keeps its cart.
    if (resumed.lines.isEmpty()) {
        unpark();
        ui::alert(this, i18n::tr("pos.no_items"));
        return;
    }
    cart_ = resumed.lines;
    target_ = -1;
    discount_->setValue(0);
    // An empty or unknown customer uuid falls back to no customer.
    set_customer(resumed.customer_uuid);
    redraw_cart();
    // The note tells the cashier that the previous cart is now in the held list.
    if (!parked.isEmpty()) ui::info(this, i18n::tr("pos.auto_held"));
}

void POSScreen::clear_cart() {
    if (cart_.isEmpty()) return;
    // Confirmation is asked only when there is something to lose.
    if (!ui::confirm(this, i18n::tr("pos.clear_cart_q"))) return;
    clear_after_sale();
}

void POSScreen::clear_after_sale() {
    // The customer and the payment method stay for the next sale.
    cart_.clear();
    target_ = -1;
    discount_->setValue(0);
    redraw_cart();
}

// ---- other screens and checkout ------------------------------------------------

void POSScreen::open_categories(const QString& query) {
    {
        // The inner braces destroy the popup before the strip reloads and the focus returns.
        CategoryProductPopup popup(
            this, [this](const Product& product) { add_to_cart(product); }, query);
        popup.exec();
    }
    strip_->reload();
    focus_code_later(50);
}

void POSScreen::open_returns() {
    // The installed hook decides what opens; with none installed, an info note shows.
    pos_ui::open_returns(this);
    focus_code_later(50);
}

void POSScreen::checkout(bool split) {
    // A second press while a checkout's dialogs are up does nothing.
    if (checking_out_ || flow_->running()) return;
    checking_out_ = true;
    // The screen can be destroyed while the flow runs. self is null then, and no member is touched
    // afterwards.
    const QPointer<POSScreen> self(this);
    CheckoutOutcome outcome;
    try {
        outcome = flow_->run({.cart = cart_,
                              .discount = discount(),
                              .customer_uuid = customer_uuid_,
                              .method_code = method_code_,
                              .split = split});
    } catch (const std::exception& e) {
        // The error is shown only while the screen still exists; the flag reset and refocus below
        // still follow.
        if (self) ui::alert(this, pos_ui::error_text(e));
    }
    if (!self) return;
    checking_out_ = false;
    if (outcome.sold) {
        clear_after_sale();
        update_customer_view();  // the sale moved the customer's points
    }
    focus_code_later(50);
}

void POSScreen::open_drawer() {
    open_drawer_manually(this);
    focus_code_later(0);
}

// ---- keys from anywhere on the till -------------------------------------------------

bool POSScreen::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are considered; returning true swallows the key.
    if (event->type() == QEvent::KeyPress && redirect_key(watched, event)) return true;
    return QWidget::eventFilter(watched, event);
}

bool POSScreen::redirect_key(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    // Only widgets of this screen's own window: dialogs and menus keep their keys.
    if (!w || !isVisible() || (w != this && !isAncestorOf(w))) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // F2 and F12 act from anywhere on the screen, including the code field and the discount box.
    if (key->key() == Qt::Key_F2) {
        code_->setFocus();
        return true;
    }
    if (key->key() == Qt::Key_F12) {
        checkout(false);
        return true;
    }
    // Keys typed into the code field itself pass through untouched.
    if (w == code_) return false;
    // A key the focused field did not take travels on to its parents: it was
    // typed into that field, not onto the till.
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus != w && w->isAncestorOf(focus)) return false;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (w == discount_ || discount_->isAncestorOf(w)) {
        // The discount box keeps its digits; Enter hands the focus back.
        if (!enter) return false;
        discount_->interpretText();
        code_->setFocus();
        return true;
    }
    // Other widgets that take text keep their keys.
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
        qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
        return false;
    if (enter) {
        // Enter with an empty code field is left to the widget it was typed on.
        if (code_->text().isEmpty()) return false;
        code_->setFocus();
        scan_barcode();
        return true;
    }
    const QString text = key->text();
    // Only printable text without Ctrl, Alt or Meta moves over. Shift is allowed, so capitals and
    // symbols from a scanner still reach the code field.
    if (text.isEmpty() || !text.at(0).isPrint() ||
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    code_->setFocus();
    // The focus moves first, so the rest of the same scan goes straight to the code field and its
    // closing Enter triggers returnPressed.
    code_->insert(text);
    return true;
}
