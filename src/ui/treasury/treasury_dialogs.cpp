/*
 * Builds the treasury's four dialogs from the dialog_parts helpers. Each constructor reads what it
 * needs from the treasury, vaults or users services, lays out its fields and connects the confirm
 * button to submit(). submit() reads the fields and makes the service call inside attempt(); it
 * accepts only when that call returns without throwing, so a refusal leaves the dialog open with
 * its input intact. Results the caller needs, such as the opened session's uuid and the close
 * result, are stored in members from inside the attempted lambda. CloseSessionDialog also
 * recomputes the expected cash and the difference banner each time the counted amount changes.
 */
#include "ui/treasury/treasury_dialogs.h"

#include "ui/treasury/dialog_parts.h"

#include "core/i18n/i18n.h"
#include "core/session/session.h"
#include "modules/hr/users.h"
#include "modules/treasury/vaults.h"
#include "ui/checkout/cash_dialog.h"
#include "ui/widgets/message_box.h"
#include "utils/format/format.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace treasury_ui {
namespace {

// The upper bound of every amount box in these dialogs.
constexpr double kMaxAmount = 9999999;

// Translates a key passed as a C string, which is the form returned by i18n::tr_key.
QString t(const char* key) { return i18n::tr(QString::fromLatin1(key)); }

}  // namespace

QString amount(Money value) {
    return fmt_amount(value, i18n::tr(QStringLiteral("common.currency")));
}

QString amount_or_dash(const std::optional<Money>& value) {
    // An empty optional shows a dash instead of an amount.
    return value ? amount(*value) : QStringLiteral("—");
}

// --- opening --------------------------------------------------------------

OpenSessionDialog::OpenSessionDialog(QWidget* parent) : QDialog(parent) {
    QVBoxLayout* column = dialog_frame(this, QStringLiteral("open_session_dialog"),
                                       i18n::tr(QStringLiteral("tre.open_session")), 380);
    column->addWidget(plain_label(i18n::tr(QStringLiteral("tre.open_hint")), this,
                                  QStringLiteral("color:#059669; font-weight:bold;")));
    // A minimum of 0 lets a session be opened with no float at all.
    amount_ = checkout_ui::amount_box(0, kMaxAmount, this);
    amount_->setObjectName(QStringLiteral("opening_amount"));
    amount_->setSuffix(i18n::tr(QStringLiteral("tre.currency_suffix")));
    amount_->setStyleSheet(QStringLiteral("font-size:18px; font-weight:bold;"));
    column->addWidget(amount_);

    // A manager may hand the float to a cashier: the session is theirs.
    column->addWidget(plain_label(i18n::tr(QStringLiteral("tre.for_cashier")), this));
    cashier_ = new QComboBox(this);
    cashier_->setObjectName(QStringLiteral("session_cashier"));
    cashier_->setMinimumHeight(36);
    // The current user's uuid is the data of the first entry. submit compares the selected entry
    // against it.
    const QString self = session().user_uuid.value_or(QString());
    const QString self_name = session().user ? session().user->full_name : QString();
    cashier_->addItem(i18n::tr(QStringLiteral("tre.myself"), {{QStringLiteral("name"), self_name}}),
                      self);
    try {
        // Inactive users and the current user are skipped; a user with no full name is listed by
        // username.
        for (const User& u : hr::list_users())
            if (u.is_active && u.uuid != self)
                cashier_->addItem(u.full_name.isEmpty() ? u.username : u.full_name, u.uuid);
    } catch (const std::exception&) {
        // Only the manager's own session can be opened then.
    }
    column->addWidget(cashier_);

    note_ = text_line(i18n::tr(QStringLiteral("tre.session_name_hint")), this);
    note_->setObjectName(QStringLiteral("session_note"));
    column->addWidget(note_);
    open_ = dialog_buttons(this, column, i18n::tr(QStringLiteral("tre.open_btn")),
                           QStringLiteral("btn_success"));
    connect(open_, &QPushButton::clicked, this, &OpenSessionDialog::submit);
}

// Both the cashier and self are read before the call, so the comparison uses the same session
// state as the call.
void OpenSessionDialog::submit() {
    const QString cashier = cashier_->currentData().toString();
    const QString self = session().user_uuid.value_or(QString());
    if (attempt(this, [&] {
            // Choosing oneself sends an empty cashier argument; only a different user is passed by
            // uuid. opened_ changes only when open_session returns.
            opened_ =
                treasury::open_session(checkout_ui::box_amount(amount_), note_->text().trimmed(),
                                       QString(), cashier == self ? QString() : cashier);
        }))
        accept();
}

// --- closing --------------------------------------------------------------

CloseSessionDialog::CloseSessionDialog(const QString& session_uuid, QWidget* parent)
    : QDialog(parent), session_(session_uuid) {
    QVBoxLayout* column = dialog_frame(this, QStringLiteral("close_session_dialog"),
                                       i18n::tr(QStringLiteral("tre.close_session")), 420);
    // With no summary, a default-constructed one is used, so the card still builds and shows
    // default Money values.
    const auto s = treasury::session_summary(session_uuid).value_or(treasury::SessionSummary{});

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("card"));
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    // Adds a label and amount pair on the grid's next row and returns the amount label, so a
    // figure can be updated later.
    const auto add_row = [&](const QString& label, Money value, const QString& color,
                             bool bold = false) {
        const int r = grid->rowCount();
        const QString style =
            QStringLiteral("color:%1;%2")
                .arg(color, bold ? QStringLiteral(" font-weight:bold;") : QString());
        grid->addWidget(plain_label(label, card, style), r, 0);
        QLabel* v = plain_label(amount(value), card, style);
        v->setAlignment(Qt::AlignVCenter | Qt::AlignTrailing);
        grid->addWidget(v, r, 1);
        return v;
    };
    const QString green = QStringLiteral("#059669");
    const QString red = QStringLiteral("#DC2626");
    add_row(i18n::tr(QStringLiteral("tre.opening")), s.opening, QStringLiteral("#475569"));
    add_row(i18n::tr(QStringLiteral("tre.plus_cash_sales")), s.sales, green);
    add_row(i18n::tr(QStringLiteral("tre.plus_debt_collected")), s.collected, green);
    add_row(i18n::tr(QStringLiteral("tre.plus_deposits")), s.deposits, green);
    // The returns line is shown only when returns are above zero. Every other line is shown even
    // at zero.
    if (s.returns > Money()) add_row(i18n::tr(QStringLiteral("tre.minus_returns")), s.returns, red);
    add_row(i18n::tr(QStringLiteral("tre.minus_expenses")), s.expenses, red);
    add_row(i18n::tr(QStringLiteral("tre.minus_withdrawals")), s.withdrawals, red);
    auto* rule = new QFrame(card);
    rule->setFrameShape(QFrame::HLine);
    // The rule spans both columns on a row of its own, between the itemised lines and the expected
    // total.
    grid->addWidget(rule, grid->rowCount(), 0, 1, 2);
    // expected_ is kept so that show_difference can write a fresh figure into it.
    expected_ = add_row(i18n::tr(QStringLiteral("tre.expected_in_drawer")), s.expected,
                        QStringLiteral("#1D4ED8"), true);
    expected_->setObjectName(QStringLiteral("expected_in_drawer"));
    column->addWidget(card);

    column->addWidget(plain_label(i18n::tr(QStringLiteral("tre.actual_in_drawer")), this));
    counted_ = checkout_ui::amount_box(0, kMaxAmount, this);
    counted_->setObjectName(QStringLiteral("counted_cash"));
    // The counted box starts at the expected figure, clamped to 0 because the box cannot go below
    // its minimum; a negative expected figure starts it at 0.
    counted_->setValue(std::max(0.0, s.expected.to_double()));
    column->addWidget(counted_);

    banner_ = plain_label(QString(), this);
    banner_->setObjectName(QStringLiteral("difference_banner"));
    banner_->setAlignment(Qt::AlignCenter);
    banner_->setMinimumHeight(40);
    column->addWidget(banner_);

    note_ = text_line(i18n::tr(QStringLiteral("common.optional_note")), this);
    note_->setObjectName(QStringLiteral("close_note"));
    column->addWidget(note_);
    close_ = dialog_buttons(this, column, i18n::tr(QStringLiteral("tre.close_btn")),
                            QStringLiteral("btn_danger"));
    connect(close_, &QPushButton::clicked, this, &CloseSessionDialog::submit);
    // Every edit of the counted cash reads the summary again and repaints the banner.
    connect(counted_, &QDoubleSpinBox::valueChanged, this, &CloseSessionDialog::show_difference);
    // Called once here, so the banner is filled before the first edit.
    show_difference();
}

void CloseSessionDialog::show_difference() {
    // Read again at every change: a sale rung up meanwhile counts.
    const auto s = treasury::session_summary(session_);
    // With no summary, the expected cash is zero and the whole counted amount shows as a surplus.
    const Money expected = s ? s->expected : Money();
    expected_->setText(amount(expected));
    // A positive diff means more cash was counted than expected; a negative one means less.
    const Money diff = checkout_ui::box_amount(counted_) - expected;
    const QString cur = i18n::tr(QStringLiteral("common.currency"));
    QString text, colors;
    // A difference smaller than Money::from_units(10) in either direction counts as none. A diff
    // of from_units(4) shows no difference, while one of -from_units(12) shows a shortfall.
    if (diff.abs() < Money::from_units(10)) {
        text = i18n::tr(QStringLiteral("tre.no_difference"));
        colors = QStringLiteral("background:#D1FAE5; color:#065F46;");
    } else if (diff > Money()) {
        // fmt_amount is given an empty currency and its result is trimmed; the currency goes in
        // through the cur placeholder, so the translation decides where it appears.
        text = QStringLiteral("⬆️  ") +
               i18n::tr(QStringLiteral("tre.surplus"),
                        {{QStringLiteral("v"), fmt_amount(diff, QString()).trimmed()},
                         {QStringLiteral("cur"), cur}});
        colors = QStringLiteral("background:#FEF3C7; color:#92400E;");
    } else {
        // A shortfall is shown as its absolute value, with the warning icon placed after the text.
        text = QStringLiteral("⬇️  ") +
               i18n::tr(QStringLiteral("tre.shortfall"),
                        {{QStringLiteral("v"), fmt_amount(diff.abs(), QString()).trimmed()},
                         {QStringLiteral("cur"), cur}}) +
               QStringLiteral("  ⚠️");
        colors = QStringLiteral("background:#FEE2E2; color:#991B1B;");
    }
    banner_->setText(text);
    // The case colours and the shared padding are set together, replacing the whole sheet each
    // time.
    banner_->setStyleSheet(colors +
                           QStringLiteral(" border-radius:8px; padding:8px; font-weight:bold;"));
}

// result_ is filled only when close_session returns. A refusal leaves it as it was and keeps the
// dialog open.
void CloseSessionDialog::submit() {
    if (attempt(this, [&] {
            result_ = treasury::close_session(session_, checkout_ui::box_amount(counted_),
                                              note_->text().trimmed());
        }))
        accept();
}

// --- movements by hand ----------------------------------------------------

MovementDialog::MovementDialog(const QString& session_uuid, const QString& movement_type,
                               QWidget* parent)
    : QDialog(parent), session_(session_uuid), type_(movement_type) {
    // expense decides both the title and whether a category box is built at all.
    const bool expense = type_ == QLatin1String(treasury::MOV_EXPENSE);
    // A type that is none of the three known types gets the generic cash-movement title.
    const char* title =
        expense                                            ? i18n::tr_key("tre.record_expense")
        : type_ == QLatin1String(treasury::MOV_DEPOSIT)    ? i18n::tr_key("tre.cash_deposit")
        : type_ == QLatin1String(treasury::MOV_WITHDRAWAL) ? i18n::tr_key("tre.cash_withdrawal")
                                                           : i18n::tr_key("tre.cash_movement");
    QVBoxLayout* column =
        dialog_frame(this, QStringLiteral("treasury_movement_dialog"), t(title), 380);
    column->addWidget(plain_label(i18n::tr(QStringLiteral("common.amount")), this));
    // A minimum of 0.001 keeps a manual movement from being zero.
    amount_ = checkout_ui::amount_box(0.001, kMaxAmount, this);
    amount_->setObjectName(QStringLiteral("movement_amount"));
    column->addWidget(amount_);
    if (expense) {
        column->addWidget(plain_label(i18n::tr(QStringLiteral("tre.category")), this));
        category_ = new QComboBox(this);
        category_->setObjectName(QStringLiteral("expense_category"));
        category_->setMinimumHeight(36);
        for (const treasury::ExpenseCategory& c : treasury::list_expense_categories())
            category_->addItem(c.icon + QStringLiteral("  ") + c.name_ar,
                               QStringList{c.uuid, c.name_ar});
        column->addWidget(category_);
    }
    description_ = text_line(i18n::tr(QStringLiteral("tre.optional_description")), this);
    description_->setObjectName(QStringLiteral("movement_description"));
    column->addWidget(description_);
    // The icon follows the same type order as the title above.
    const QString icon = expense                                            ? QStringLiteral("📤")
                         : type_ == QLatin1String(treasury::MOV_DEPOSIT)    ? QStringLiteral("📥")
                         : type_ == QLatin1String(treasury::MOV_WITHDRAWAL) ? QStringLiteral("💸")
                                                                            : QStringLiteral("💰");
    // The button keeps dialog_buttons' default object name.
    confirm_ = dialog_buttons(
        this, column, icon + QStringLiteral("  ") + i18n::tr(QStringLiteral("tre.confirm")));
    connect(confirm_, &QPushButton::clicked, this, &MovementDialog::submit);
}

void MovementDialog::submit() {
    // The amount and description are read before attempt, so the lambda only makes the service
    // call.
    const Money a = checkout_ui::box_amount(amount_);
    const QString description = description_->text().trimmed();
    if (attempt(this, [&] {
            if (type_ == QLatin1String(treasury::MOV_EXPENSE)) {
                // With no category box, or an empty one, the list is empty and value(0) and
                // value(1) give empty strings, so the expense is sent without a category.
                const QStringList c = category_ && category_->count()
                                          ? category_->currentData().toStringList()
                                          : QStringList{};
                treasury::add_expense(session_, a, c.value(0), c.value(1), description);
            } else if (type_ == QLatin1String(treasury::MOV_DEPOSIT)) {
                treasury::add_deposit(session_, a, description);
            } else {
                // Every type other than expense and deposit reaches this branch.
                treasury::add_withdrawal(session_, a, description);
            }
        }))
        accept();
}

// --- drawer and vault -----------------------------------------------------

SessionVaultDialog::SessionVaultDialog(const QString& session_uuid, QWidget* parent)
    : QDialog(parent), session_(session_uuid) {
    QVBoxLayout* column = dialog_frame(this, QStringLiteral("session_vault_dialog"),
                                       i18n::tr(QStringLiteral("tre.vault_move")), 420);
    direction_ = new QComboBox(this);
    direction_->setObjectName(QStringLiteral("vault_direction"));
    direction_->setMinimumHeight(36);
    // The item data is true for drawer to vault and false for vault to drawer; submit chooses the
    // service call from it.
    direction_->addItem(QStringLiteral("🏦  ") + i18n::tr(QStringLiteral("tre.to_vault")), true);
    direction_->addItem(QStringLiteral("💵  ") + i18n::tr(QStringLiteral("tre.from_vault")), false);
    column->addWidget(direction_);
    column->addWidget(plain_label(i18n::tr(QStringLiteral("tre.vault")), this));
    vault_ = new QComboBox(this);
    vault_->setObjectName(QStringLiteral("vault_choice"));
    vault_->setMinimumHeight(36);
    // Each entry shows the vault's name and current balance and carries the vault's uuid as its
    // data.
    for (const vaults::Vault& v : vaults::list_vaults())
        vault_->addItem(QChar(0x2068) + v.display() + QChar(0x2069) + QStringLiteral(" — ") +
                            amount(v.current_balance),
                        v.uuid);
    column->addWidget(vault_);
    column->addWidget(plain_label(i18n::tr(QStringLiteral("common.amount")), this));
    // The same 0.001 minimum as a manual movement.
    amount_ = checkout_ui::amount_box(0.001, kMaxAmount, this);
    amount_->setObjectName(QStringLiteral("vault_amount"));
    column->addWidget(amount_);
    description_ = text_line(i18n::tr(QStringLiteral("tre.optional_description")), this);
    column->addWidget(description_);
    confirm_ = dialog_buttons(this, column,
                              QStringLiteral("🏦  ") + i18n::tr(QStringLiteral("tre.confirm")));
    connect(confirm_, &QPushButton::clicked, this, &SessionVaultDialog::submit);
}

void SessionVaultDialog::submit() {
    const QString vault = vault_->currentData().toString();
    const Money a = checkout_ui::box_amount(amount_);
    const QString description = description_->text();
    // Filled with whatever the chosen vaults call returns, and shown in the success message.
    Money balance;
    if (attempt(this, [&] {
            balance = direction_->currentData().toBool()
                          ? vaults::session_to_vault(session_, vault, a, description)
                          : vaults::vault_to_session(vault, session_, a, description);
        })) {
        // The information box is modal, so the dialog stays up until it is dismissed and is
        // accepted only after that.
        ui::info(this,
                 i18n::tr(QStringLiteral("tre.moved_ok"),
                          {{QStringLiteral("v"), fmt_amount(balance, QString()).trimmed()},
                           {QStringLiteral("cur"), i18n::tr(QStringLiteral("common.currency"))}}));
        accept();
    }
}

}  // namespace treasury_ui
