/*
 * Defines the vault dialogs: adding or editing a vault, a transfer between two vaults, and a
 * deposit or withdrawal on one vault, together with the currency amount formatter. Each dialog is
 * laid out with dialog_frame and gets its confirm button from dialog_buttons; that button calls
 * submit. submit checks the input locally, then calls the vaults service inside attempt, and the
 * dialog accepts only when that call completes. The transfer and movement dialogs first report the
 * resulting balances. Amounts pass between the spin boxes and Money through
 * checkout_ui::amount_box and box_amount.
 */
#include "ui/vaults/vault_dialogs.h"

#include "core/i18n/i18n.h"
#include "ui/checkout/cash_dialog.h"
#include "ui/treasury/dialog_parts.h"
#include "ui/widgets/message_box.h"
#include "utils/format/format.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vault_ui {
namespace {

using treasury_ui::attempt;
using treasury_ui::dialog_buttons;
using treasury_ui::dialog_frame;
using treasury_ui::plain_label;
using treasury_ui::text_line;

// Upper bounds of the amount boxes: transfer and movement amounts here, then the opening balance
// and the transfer fee.
constexpr double kMaxAmount = 9999999;
constexpr double kMaxOpening = 999999999;
constexpr double kMaxFee = 999999;

QString t(const char* key) { return i18n::tr(QString::fromLatin1(key)); }

// Amount without a currency, trimmed, for placing into translated text that supplies the currency
// itself.
QString figure(Money value) { return fmt_amount(value, QString()).trimmed(); }

QComboBox* combo(const char* object_name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(object_name));
    box->setMinimumHeight(36);
    return box;
}

}  // namespace

// Amount followed by the translated currency name.
QString amount(Money value) {
    return fmt_amount(value, i18n::tr(QStringLiteral("common.currency")));
}

// --- adding and editing ---------------------------------------------------

AddVaultDialog::AddVaultDialog(const std::optional<vaults::Vault>& editing, QWidget* parent)
    : QDialog(parent), editing_(editing) {
    QVBoxLayout* column =
        dialog_frame(this, QStringLiteral("add_vault_dialog"),
                     t(editing_ ? i18n::tr_key("vault.edit") : i18n::tr_key("vault.add")), 420);
    const auto field = [&](const char* label, QWidget* w) {
        column->addWidget(plain_label(t(label), this));
        column->addWidget(w);
    };
    name_ = text_line(QString(), this);
    name_->setObjectName(QStringLiteral("vault_name"));
    field(i18n::tr_key("vault.name_label"), name_);
    type_ = combo("vault_type", this);
    // Each item's data is the type code, which findData matches when editing and submit reads when
    // adding; the visible text is icon and label.
    for (const char* code : vaults::VAULT_TYPES) {
        const QString c = QString::fromLatin1(code);
        type_->addItem(vaults::type_icon(c) + QStringLiteral("  ") + vaults::type_label(c), c);
    }
    field(i18n::tr_key("vault.type_label"), type_);
    bank_ = text_line(QString(), this);
    field(i18n::tr_key("vault.bank_name"), bank_);
    account_ = text_line(QString(), this);
    field(i18n::tr_key("vault.account_number"), account_);
    opening_ = checkout_ui::amount_box(0, kMaxOpening, this);
    opening_->setObjectName(QStringLiteral("vault_opening"));
    field(i18n::tr_key("vault.opening_balance"), opening_);
    icon_ = text_line(QString(), this);
    field(i18n::tr_key("vault.icon"), icon_);
    notes_ = text_line(QString(), this);
    field(i18n::tr_key("vault.notes"), notes_);
    if (editing_) {
        name_->setText(editing_->name);
        // findData returns -1 for an unknown type, which is clamped to the first entry. Type and
        // opening balance are then disabled because update_vault receives neither of them.
        type_->setCurrentIndex(std::max(0, type_->findData(editing_->vault_type)));
        type_->setEnabled(false);
        bank_->setText(editing_->bank_name);
        account_->setText(editing_->account_number);
        opening_->setValue(editing_->opening_balance.to_double());
        opening_->setEnabled(false);
        icon_->setText(editing_->icon);
        notes_->setText(editing_->notes);
    }
    save_ = dialog_buttons(this, column, i18n::tr(QStringLiteral("common.save")));
    connect(save_, &QPushButton::clicked, this, &AddVaultDialog::submit);
}

void AddVaultDialog::submit() {
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) {
        ui::alert(this, i18n::tr(QStringLiteral("vault.name_required")));
        return;
    }
    // When editing, only name, bank, account, icon and notes are sent; type and opening balance go
    // only to add_vault.
    const bool done = attempt(this, [&] {
        if (editing_) {
            // The colour is not offered here: it goes back to the default.
            vaults::update_vault(editing_->uuid, {.name = name,
                                                  .bank_name = bank_->text().trimmed(),
                                                  .account_number = account_->text().trimmed(),
                                                  .icon = icon_->text().trimmed(),
                                                  .notes = notes_->text().trimmed()});
        } else {
            vaults::add_vault({.name = name,
                               .vault_type = type_->currentData().toString(),
                               .opening_balance = checkout_ui::box_amount(opening_),
                               .bank_name = bank_->text().trimmed(),
                               .account_number = account_->text().trimmed(),
                               .icon = icon_->text().trimmed(),
                               .notes = notes_->text().trimmed()});
        }
    });
    // The dialog closes only when the service call completed; otherwise it stays open with the
    // input kept.
    if (done) accept();
}

// --- transfers ------------------------------------------------------------

TransferDialog::TransferDialog(const QString& source, QWidget* parent) : QDialog(parent) {
    QVBoxLayout* column = dialog_frame(this, QStringLiteral("transfer_dialog"),
                                       i18n::tr(QStringLiteral("vault.transfer_title")), 420);
    QLabel* hint = plain_label(i18n::tr(QStringLiteral("vault.transfer_hint")), this,
                               QStringLiteral("color:#1D4ED8; background:#EFF6FF;"
                                              " border-radius:8px; padding:8px;"));
    hint->setWordWrap(true);
    column->addWidget(hint);
    source_ = combo("transfer_source", this);
    destination_ = combo("transfer_destination", this);
    const QString cur = i18n::tr(QStringLiteral("common.currency"));
    // Both combos list the same vaults in the same order, each item's data being the vault uuid;
    // the source text includes the current balance, the destination uses display().
    for (const vaults::Vault& v : vaults::list_vaults()) {
        source_->addItem(i18n::tr(QStringLiteral("vault.name_balance"),
                                  {{QStringLiteral("icon"), v.icon},
                                   // Isolated, so a name in the other direction
                                   // does not reorder the figures around it.
                                   {QStringLiteral("name"), QChar(0x2068) + v.name + QChar(0x2069)},
                                   {QStringLiteral("v"), figure(v.current_balance)},
                                   {QStringLiteral("cur"), cur}}),
                         v.uuid);
        destination_->addItem(v.display(), v.uuid);
    }
    // A source uuid that is not found falls back to the first vault rather than to no selection.
    if (!source.isEmpty()) source_->setCurrentIndex(std::max(0, source_->findData(source)));
    // A different vault on the other side to begin with.
    if (destination_->count() > 1 && destination_->currentData() == source_->currentData())
        destination_->setCurrentIndex(source_->currentIndex() == 0 ? 1 : 0);
    column->addWidget(plain_label(i18n::tr(QStringLiteral("vault.source")), this));
    column->addWidget(source_);
    column->addWidget(plain_label(i18n::tr(QStringLiteral("vault.destination")), this));
    column->addWidget(destination_);
    column->addWidget(plain_label(i18n::tr(QStringLiteral("vault.amount")), this));
    // The minimum of 0.001 means a zero amount cannot be entered, while the fee may be zero.
    amount_ = checkout_ui::amount_box(0.001, kMaxAmount, this);
    amount_->setObjectName(QStringLiteral("transfer_amount"));
    column->addWidget(amount_);
    column->addWidget(plain_label(i18n::tr(QStringLiteral("vault.fee")), this));
    fee_ = checkout_ui::amount_box(0, kMaxFee, this);
    fee_->setObjectName(QStringLiteral("transfer_fee"));
    column->addWidget(fee_);
    description_ = text_line(i18n::tr(QStringLiteral("vault.transfer_reason")), this);
    column->addWidget(description_);
    transfer_ = dialog_buttons(this, column, i18n::tr(QStringLiteral("vault.do_transfer")));
    connect(transfer_, &QPushButton::clicked, this, &TransferDialog::submit);
}

void TransferDialog::submit() {
    const QString from = source_->currentData().toString();
    const QString to = destination_->currentData().toString();
    // Refused before the service is called when both sides are the same vault; with no vaults at
    // all, both data values read as empty strings and are refused here too.
    if (from == to) {
        ui::alert(this, i18n::tr(QStringLiteral("vault.pick_two")));
        return;
    }
    // Filled only by a transfer that returned; the message below reports both new balances from
    // it.
    vaults::TransferResult r;
    if (!attempt(this, [&] {
            r = vaults::transfer(from, to, checkout_ui::box_amount(amount_),
                                 description_->text().trimmed(), checkout_ui::box_amount(fee_));
        }))
        return;
    ui::info(this,
             QStringLiteral("✅  ") +
                 i18n::tr(QStringLiteral("vault.transferred"),
                          {{QStringLiteral("src"), figure(r.from_balance)},
                           {QStringLiteral("dst"), figure(r.to_balance)},
                           {QStringLiteral("cur"), i18n::tr(QStringLiteral("common.currency"))}}));
    accept();
}

// --- deposits and withdrawals ---------------------------------------------

MovementDialog::MovementDialog(const vaults::Vault& vault, bool deposit, QWidget* parent)
    : QDialog(parent), vault_(vault), deposit_(deposit) {
    QVBoxLayout* column = dialog_frame(
        this, QStringLiteral("vault_movement_dialog"),
        t(deposit ? i18n::tr_key("vault.deposit_into") : i18n::tr_key("vault.withdraw_from")) +
            QStringLiteral(": ") + vault.name,
        360);
    // Shows the balance carried by the vault value passed in; it is not read again before the
    // movement.
    balance_ = plain_label(
        i18n::tr(QStringLiteral("vault.current_balance"),
                 {{QStringLiteral("v"), figure(vault.current_balance)},
                  {QStringLiteral("cur"), i18n::tr(QStringLiteral("common.currency"))}}),
        this, QStringLiteral("font-weight:bold;"));
    column->addWidget(balance_);
    column->addWidget(plain_label(i18n::tr(QStringLiteral("vault.amount")), this));
    // As in the transfer dialog, a zero amount cannot be entered.
    amount_ = checkout_ui::amount_box(0.001, kMaxAmount, this);
    amount_->setObjectName(QStringLiteral("vault_move_amount"));
    column->addWidget(amount_);
    description_ = text_line(i18n::tr(QStringLiteral("vault.description_ph")), this);
    column->addWidget(description_);
    confirm_ = dialog_buttons(
        this, column,
        (deposit ? QStringLiteral("📥") : QStringLiteral("📤")) + QStringLiteral("  ") +
            i18n::tr(QStringLiteral("vault.confirm_of"),
                     {{QStringLiteral("label"), t(deposit ? i18n::tr_key("vault.deposit")
                                                          : i18n::tr_key("vault.withdraw"))}}),
        deposit ? QStringLiteral("btn_success") : QStringLiteral("btn_warning"));
    connect(confirm_, &QPushButton::clicked, this, &MovementDialog::submit);
}

void MovementDialog::submit() {
    // The same options serve both directions; deposit and withdraw each return the new balance,
    // which the message below reports.
    const Money a = checkout_ui::box_amount(amount_);
    const vaults::MoveOptions o{.description = description_->text().trimmed()};
    Money after;
    if (!attempt(this, [&] {
            after =
                deposit_ ? vaults::deposit(vault_.uuid, a, o) : vaults::withdraw(vault_.uuid, a, o);
        }))
        return;
    ui::info(this,
             QStringLiteral("✅  ") +
                 i18n::tr(QStringLiteral("vault.new_balance"),
                          {{QStringLiteral("v"), figure(after)},
                           {QStringLiteral("cur"), i18n::tr(QStringLiteral("common.currency"))}}));
    // Accepted only after the balance message, and only when the movement completed; on a refusal
    // the dialog stays open.
    accept();
}

}  // namespace vault_ui
