/*
 * Keeps the balances of money vaults (cash, bank, card, mobile, other) and a ledger row for each
 * balance change made here. Every such change goes through apply_leg, which writes the new balance
 * and a vault_transactions row on the caller's connection. deposit, withdraw, transfer and the
 * drawer moves first check the manager role and the amount, then run apply_leg inside one
 * db::transaction. The drawer moves pair a vault leg with a treasury movement in that same
 * transaction, each pointing at the other, and check the open session and the cash it holds on
 * that connection. Rows are read back with fallbacks for older column names, and transfers are
 * stored in whichever of two table layouts the database has.
 */
#include "modules/treasury/vaults.h"

#include "core/errors.h"
#include "core/money/checked.h"
#include "core/records.h"
#include "core/session/session.h"
#include "modules/treasury/treasury.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace vaults {
namespace {

// kIn and kOut are the directions written to vault_transactions; apply_leg adds only for kIn and
// subtracts for anything else.
const QString kManager = QStringLiteral("manager");
const QString kIn = QStringLiteral("in");
const QString kOut = QStringLiteral("out");

// The labels and icons are UTF-16 literals, turned into QString only when looked up.
struct TypeInfo {
    const char* type;
    const char16_t* label;
    const char16_t* icon;
};
const TypeInfo kTypes[] = {
    {"cash", u"نقد", u"💰"},          {"bank", u"بنك", u"🏦"},         {"card", u"بطاقة", u"💳"},
    {"mobile", u"محفظة/هاتف", u"📱"}, {"other", u"أخرى", u"🗂️"},
};
// Scans the five entries in order; returns nullptr for an unknown type, so the callers fall back
// to their own default.
const TypeInfo* type_info(const QString& type) {
    for (const TypeInfo& t : kTypes)
        if (type == QLatin1String(t.type)) return &t;
    return nullptr;
}

QString msg_not_found() { return QStringLiteral("الخزينة غير موجودة"); }
QString msg_inactive() { return QStringLiteral("الخزينة موقوفة / The vault is deactivated"); }
QString msg_negative() {
    return QStringLiteral("لا يمكن أن يكون المبلغ سالباً / An amount cannot be negative");
}
QString msg_name_required() { return QStringLiteral("اسم الخزينة مطلوب / The vault needs a name"); }

// Rounds to AMOUNT_DECIMALS inside checked_amounts, as every sum here is; at 3 places 10.0004 is
// kept as 10.000.
Money kept(Money amount) {
    return checked_amounts([&] { return amount.rounded(AMOUNT_DECIMALS); });
}

// Empty when nobody is logged in; apply_leg passes it through db::fk as created_by.
QString session_user() { return session().user_uuid.value_or(QString()); }

// The name a vault is shown by, in SQL, for a table aliased `alias`.
QString name_sql(const char* alias) {
    // Gives the same fallback as Vault::from_row (name, then name_ar, then the fixed word). On a
    // LEFT JOIN with no vault row every column is null, so the fixed word is shown.
    return QStringLiteral("coalesce(nullif(%1.name, ''), nullif(%1.name_ar, ''), 'خزينة')")
        .arg(QLatin1String(alias));
}

// The row as stored, active or not; nullopt when no vault has that uuid.
std::optional<Vault> read_vault(db::Conn& c, const QString& uuid) {
    const auto row = c.query_one(QStringLiteral("SELECT * FROM vaults WHERE uuid = ?"), {uuid});
    if (!row) return std::nullopt;
    return Vault::from_row(*row);
}

// A vault money may move in or out of.
Vault usable_vault(db::Conn& c, const QString& uuid, const QString& unknown_message) {
    // The message for an unknown uuid comes from the caller, so transfer can use one message for
    // either vault.
    auto v = read_vault(c, uuid);
    if (!v) throw AppError(unknown_message);
    // A deactivated vault is in no list and no total: money moved into it
    // would vanish from sight.
    if (!v->is_active) throw AppError(msg_inactive());
    return *v;
}

// One side of a vault movement: the amount is positive and the direction alone says whether it
// adds or subtracts. Every caller here checks the amount before building one.
struct Leg {
    QString txn_type;
    QString direction;
    Money amount;
    QString description;
    QString reference_uuid;
    QString reference_type;
};

// Moves the vault's balance by one leg and records it, on the caller's
// connection; returns the new balance and sets `txn_uuid`.
Money apply_leg(db::Conn& c, const Vault& v, const Leg& leg, const QString& ts,
                QString* txn_uuid = nullptr) {
    // The new balance comes from the Vault as read, not from the table, so each leg needs a vault
    // read on this connection and not yet moved. Example: balance 100 and an out leg of 30 store
    // 70 both as current_balance and as the row's balance_after.
    const Money after = checked_amounts([&] {
        return leg.direction == kIn ? v.current_balance + leg.amount
                                    : v.current_balance - leg.amount;
    });
    c.exec(QStringLiteral("UPDATE vaults SET current_balance = ?, updated_at = ? WHERE uuid = ?"),
           {after.to_double(), ts, v.uuid});
    // The uuid is handed back through txn_uuid so a transfer or a drawer move can point at this
    // ledger row.
    const QString uuid = db::new_uuid();
    c.exec(QStringLiteral("INSERT INTO vault_transactions (uuid, vault_uuid, txn_type, direction,"
                          " amount, balance_after, reference_type, reference_uuid, description,"
                          " created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {uuid, v.uuid, leg.txn_type, leg.direction, leg.amount.to_double(), after.to_double(),
            db::fk(leg.reference_type), db::fk(leg.reference_uuid), leg.description,
            db::fk(session_user()), ts});
    if (txn_uuid) *txn_uuid = uuid;
    return after;
}

// Rounds first and tests after, so 0.0004 becomes 0 and is refused like 0 or a negative amount.
Money positive_amount(Money amount, const QString& message) {
    const Money a = kept(amount);
    if (a <= Money()) throw AppError(message);
    return a;
}

// Two lines: the head, then the balance and the wanted amount at 3 places, each followed by
// `currency`; transfer passes an empty currency.
QString short_of(const QString& head, Money balance, Money wanted, const QString& currency) {
    return head + QLatin1Char('\n') + QStringLiteral("الرصيد: ") + balance.text(3) + currency +
           QStringLiteral("  |  المطلوب: ") + wanted.text(3) + currency;
}

// Earlier layouts kept transfers with their own column names and the fee.
bool older_transfer_layout(db::Conn& c) {
    // The layout is told by the presence of the from_vault_uuid column, and it is looked up again
    // on each transfer and listing.
    return c.has_column(QStringLiteral("vault_transfers"), QStringLiteral("from_vault_uuid"));
}

// Adds the user's note after " | " only when there is one.
QString with_note(const QString& text, const QString& description) {
    return description.isEmpty() ? text : text + QStringLiteral(" | ") + description;
}

// The session side of a move between a drawer and a vault.
treasury::CashSession open_session_of(db::Conn& c, const QString& session_uuid) {
    // Read on the caller's connection, so the open-session check and the movement that follows it
    // fall in one transaction.
    const auto s = treasury::_read_session(c, session_uuid);
    if (!s) throw AppError(QStringLiteral("الجلسة غير موجودة"));
    if (!s->is_open()) throw AppError(QStringLiteral("الجلسة مغلقة بالفعل"));
    return *s;
}

}  // namespace

// An unknown type is shown as its own text.
QString type_label(const QString& vault_type) {
    const TypeInfo* t = type_info(vault_type);
    return t ? QString::fromUtf16(t->label) : vault_type;
}

QString type_icon(const QString& vault_type) {
    const TypeInfo* t = type_info(vault_type);
    return t ? QString::fromUtf16(t->icon) : QStringLiteral("🗂️");
}

// Only cash and card map to a vault type; any other method gives empty, and record_sale_payment
// then posts nothing unless given a vault uuid.
QString payment_vault_type(const QString& method) {
    if (method == QLatin1String("cash")) return QStringLiteral("cash");
    if (method == QLatin1String("card")) return QStringLiteral("card");
    return {};
}

// Tolerates rows from older layouts: name falls back to name_ar and then a fixed word,
// account_number to account_no, an empty type to cash, an empty color and icon to defaults.
Vault Vault::from_row(const db::Row& row) {
    using namespace rowread;
    Vault v;
    v.uuid = text(row, QStringLiteral("uuid"));
    v.name = text(row, QStringLiteral("name"));
    if (v.name.isEmpty()) v.name = text(row, QStringLiteral("name_ar"));
    if (v.name.isEmpty()) v.name = QStringLiteral("خزينة");
    v.vault_type = text(row, QStringLiteral("vault_type"), QStringLiteral("cash"));
    if (v.vault_type.isEmpty()) v.vault_type = QStringLiteral("cash");
    v.account_number = text(row, QStringLiteral("account_number"));
    if (v.account_number.isEmpty()) v.account_number = text(row, QStringLiteral("account_no"));
    v.bank_name = text(row, QStringLiteral("bank_name"));
    v.opening_balance = money(row, QStringLiteral("opening_balance"));
    // A null current balance is read as the opening balance, so such a row is never shown as zero.
    v.current_balance = row.is_null(QStringLiteral("current_balance"))
                            ? v.opening_balance
                            : money(row, QStringLiteral("current_balance"));
    v.color = text(row, QStringLiteral("color"));
    if (v.color.isEmpty()) v.color = QString::fromLatin1(DEFAULT_COLOR);
    v.icon = text(row, QStringLiteral("icon"));
    if (v.icon.isEmpty()) v.icon = QStringLiteral("💰");
    v.is_main = flag(row, QStringLiteral("is_main"), false);
    v.is_active = flag(row, QStringLiteral("is_active"), true);
    v.sort_order = static_cast<int>(whole(row, QStringLiteral("sort_order"), 0));
    v.notes = text(row, QStringLiteral("notes"));
    return v;
}

// A missing direction is read as "in".
VaultTransaction VaultTransaction::from_row(const db::Row& row) {
    using namespace rowread;
    VaultTransaction t;
    t.uuid = text(row, QStringLiteral("uuid"));
    t.vault_uuid = text(row, QStringLiteral("vault_uuid"));
    t.vault_name = text(row, QStringLiteral("vault_name"));
    t.vault_icon = text(row, QStringLiteral("vault_icon"));
    t.txn_type = text(row, QStringLiteral("txn_type"));
    t.direction = text(row, QStringLiteral("direction"), QStringLiteral("in"));
    t.amount = money(row, QStringLiteral("amount"));
    t.balance_after = money(row, QStringLiteral("balance_after"));
    t.reference_type = text(row, QStringLiteral("reference_type"));
    t.reference_uuid = text(row, QStringLiteral("reference_uuid"));
    t.description = text(row, QStringLiteral("description"));
    t.created_at = text(row, QStringLiteral("created_at"));
    return t;
}

// Sorted by sort_order, then the Arabic name, then rowid so that ties keep a fixed order between
// calls.
QList<Vault> list_vaults(bool active_only) {
    QList<Vault> out;
    for (const db::Row& r : db::get_connection().query(
             QStringLiteral("SELECT * FROM vaults %1 ORDER BY coalesce(sort_order, 0),"
                            " coalesce(nullif(name_ar, ''), nullif(name, ''), 'خزينة'), rowid")
                 .arg(active_only ? QStringLiteral("WHERE is_active = 1") : QString())))
        out.append(Vault::from_row(r));
    return out;
}

std::optional<Vault> get_vault(const QString& uuid) {
    db::Conn c = db::get_connection();
    return read_vault(c, uuid);
}

// Should several active vaults be marked main, the lowest sort_order wins, then the oldest row;
// nullopt when none is active.
std::optional<Vault> get_main_vault() {
    const auto row = db::get_connection().query_one(
        QStringLiteral("SELECT * FROM vaults WHERE is_main = 1 AND is_active = 1"
                       " ORDER BY coalesce(sort_order, 0), rowid LIMIT 1"));
    if (!row) return std::nullopt;
    return Vault::from_row(*row);
}

std::optional<Vault> get_vault_by_type(const QString& vault_type) {
    const auto row = db::get_connection().query_one(
        QStringLiteral("SELECT * FROM vaults WHERE vault_type = ? AND is_active = 1"
                       " ORDER BY coalesce(sort_order, 0), rowid LIMIT 1"),
        {vault_type});
    if (!row) return std::nullopt;
    return Vault::from_row(*row);
}

// The row is inserted with a current balance of 0 and the opening is then booked as an "opening"
// leg, so the ledger explains the whole balance: an opening of 50 writes one "in" row with
// balance_after 50. The sort order is max + 1 inside the same INSERT, so the first vault of an
// empty table gets 1.
QString add_vault(const NewVault& nv) {
    session().require_role(kManager);
    const QString name = nv.name.trimmed();
    if (name.isEmpty()) throw AppError(msg_name_required());
    // The sign is tested before rounding, so even -0.0001 is refused although it would round to 0.
    if (nv.opening_balance < Money()) throw AppError(msg_negative());
    const Money opening = kept(nv.opening_balance);
    const QString type = nv.vault_type.isEmpty() ? QStringLiteral("cash") : nv.vault_type;
    // With no icon given, the type's icon is used.
    const QString icon = nv.icon.trimmed().isEmpty() ? type_icon(type) : nv.icon.trimmed();
    const QString uuid = db::new_uuid();
    db::transaction([&](db::Conn& c) {
        const QString ts = db::now_iso();
        c.exec(QStringLiteral("INSERT INTO vaults (uuid, name, name_ar, vault_type, account_number,"
                              " bank_name, color, icon, opening_balance, current_balance, is_main,"
                              " is_active, notes, sort_order, created_at, updated_at)"
                              " SELECT ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 1, ?,"
                              "  coalesce(max(sort_order), 0) + 1, ?, ? FROM vaults"),
               {uuid, name, name, type, nv.account_number, nv.bank_name,
                nv.color.isEmpty() ? QString::fromLatin1(DEFAULT_COLOR) : nv.color, icon,
                opening.to_double(), nv.notes, ts, ts});
        if (opening > Money()) {
            // The row was inserted just above on this connection, so the read cannot come back
            // empty.
            Vault v = *read_vault(c, uuid);
            apply_leg(c, v,
                      {QStringLiteral("opening"), kIn, opening, QStringLiteral("رصيد افتتاحي"),
                       QString(), QString()},
                      ts);
        }
    });
    return uuid;
}

// Changes only the names, bank details, look and notes; the type and the balances are never
// touched here.
void update_vault(const QString& uuid, const VaultEdit& e) {
    session().require_role(kManager);
    const QString name = e.name.trimmed();
    if (name.isEmpty()) throw AppError(msg_name_required());
    db::transaction([&](db::Conn& c) {
        const qint64 changed = c.exec(
            QStringLiteral("UPDATE vaults SET name = ?, bank_name = ?, account_number = ?,"
                           " color = ?, icon = ?, notes = ?, updated_at = ? WHERE uuid = ?"),
            {name, e.bank_name, e.account_number, e.color, e.icon, e.notes, db::now_iso(), uuid});
        // No row changed means no vault with that uuid.
        if (changed != 1) throw AppError(msg_not_found());
    });
}

// Never removes a row: it only deactivates. It refuses the main vault and any vault with a ledger
// row, and this includes every vault created with an opening above 0.
void delete_vault(const QString& uuid) {
    session().require_role(kManager);
    db::transaction([&](db::Conn& c) {
        const auto v = read_vault(c, uuid);
        if (!v) throw AppError(msg_not_found());
        if (v->is_main) throw AppError(QStringLiteral("لا يمكن حذف الخزينة الرئيسية"));
        const qint64 moves =
            c.scalar(QStringLiteral("SELECT count(*) FROM vault_transactions WHERE vault_uuid = ?"),
                     {uuid})
                .toLongLong();
        if (moves > 0)
            throw AppError(
                QStringLiteral("لا يمكن حذف خزينة بها %1 حركة — أوقفها بدلاً من ذلك").arg(moves));
        c.exec(QStringLiteral("UPDATE vaults SET is_active = 0, updated_at = ? WHERE uuid = ?"),
               {db::now_iso(), uuid});
    });
}

// The transaction type defaults to "deposit"; returns the vault's new balance.
Money deposit(const QString& vault_uuid, Money amount, const MoveOptions& o) {
    session().require_role(kManager);
    const Money a = positive_amount(amount, treasury::msg_amount_not_positive());
    return db::transaction([&](db::Conn& c) {
        const Vault v = usable_vault(c, vault_uuid, msg_not_found());
        return apply_leg(c, v,
                         {o.txn_type.isEmpty() ? QStringLiteral("deposit") : o.txn_type, kIn, a,
                          o.description, o.reference_uuid, o.reference_type},
                         db::now_iso());
    });
}

// Refuses to overdraw unless allow_negative is set: with 20 held, withdrawing 30 is refused, or
// leaves -10 when allowed.
Money withdraw(const QString& vault_uuid, Money amount, const MoveOptions& o) {
    session().require_role(kManager);
    const Money a = positive_amount(amount, treasury::msg_amount_not_positive());
    return db::transaction([&](db::Conn& c) {
        // Checked and changed under the write lock this transaction holds.
        const Vault v = usable_vault(c, vault_uuid, msg_not_found());
        if (!o.allow_negative && v.current_balance < a)
            throw AppError(short_of(QStringLiteral("رصيد الخزينة غير كافٍ"), v.current_balance, a,
                                    QStringLiteral(" د.ل")));
        return apply_leg(c, v,
                         {o.txn_type.isEmpty() ? QStringLiteral("withdrawal") : o.txn_type, kOut, a,
                          o.description, o.reference_uuid, o.reference_type},
                         db::now_iso());
    });
}

// The source gives the amount plus the fee, while the destination receives only the amount. With
// 100 and a fee of 2, the source drops by 102 and the destination rises by 100. Both legs share
// one timestamp and reference the transfer's uuid.
TransferResult transfer(const QString& from_uuid, const QString& to_uuid, Money amount,
                        const QString& description, Money fee) {
    session().require_role(kManager);
    // Needed besides the message: apply_leg works from each vault as read, so a second leg on the
    // same vault would overwrite the first.
    if (from_uuid == to_uuid) throw AppError(QStringLiteral("لا يمكن التحويل من خزينة لنفسها"));
    const Money a = positive_amount(amount, QStringLiteral("مبلغ التحويل يجب أن يكون أكبر من صفر"));
    if (fee < Money()) throw AppError(msg_negative());
    const Money f = kept(fee);
    const Money total = checked_amounts([&] { return a + f; });
    const QString note = description.trimmed();

    return db::transaction([&](db::Conn& c) {
        const QString unknown = QStringLiteral("إحدى الخزينتين غير موجودة");
        const Vault src = usable_vault(c, from_uuid, unknown);
        const Vault dst = usable_vault(c, to_uuid, unknown);
        // Unlike withdraw, a transfer never lets the source go below zero.
        if (src.current_balance < total)
            throw AppError(
                short_of(QStringLiteral("رصيد خزينة '") + src.name + QStringLiteral("' غير كافٍ"),
                         src.current_balance, total, QString()));
        TransferResult r;
        r.transfer_uuid = db::new_uuid();
        r.fee = f;
        const QString ts = db::now_iso();
        const QString ref_type = QStringLiteral("transfer");
        QString out_txn, in_txn;
        r.from_balance = apply_leg(
            c, src,
            {QStringLiteral("transfer_out"), kOut, total,
             with_note(QStringLiteral("تحويل إلى ") + dst.name, note), r.transfer_uuid, ref_type},
            ts, &out_txn);
        r.to_balance = apply_leg(
            c, dst,
            {QStringLiteral("transfer_in"), kIn, a,
             with_note(QStringLiteral("تحويل من ") + src.name, note), r.transfer_uuid, ref_type},
            ts, &in_txn);
        // The older layout stores the fee itself; the newer one stores the two ledger rows, and
        // list_transfers derives the fee from them.
        if (older_transfer_layout(c))
            c.exec(QStringLiteral("INSERT INTO vault_transfers (uuid, from_vault_uuid,"
                                  " to_vault_uuid, amount, fee, description, created_by,"
                                  " created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {r.transfer_uuid, src.uuid, dst.uuid, a.to_double(), f.to_double(), note,
                    db::fk(session_user()), ts});
        else
            c.exec(QStringLiteral("INSERT INTO vault_transfers (uuid, from_vault, to_vault, amount,"
                                  " description, from_txn_uuid, to_txn_uuid, created_by,"
                                  " created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {r.transfer_uuid, src.uuid, dst.uuid, a.to_double(), note, out_txn, in_txn,
                    db::fk(session_user()), ts});
        return r;
    });
}

// Moves cash from an open drawer into a vault: an "in" leg on the vault and a withdrawal movement
// on the session. The leg references the session, and the movement references the leg's uuid.
Money session_to_vault(const QString& session_uuid, const QString& vault_uuid, Money amount,
                       const QString& description) {
    session().require_role(kManager);
    const Money a = positive_amount(amount, treasury::msg_amount_not_positive());
    const QString note = description.trimmed();
    return db::transaction([&](db::Conn& c) {
        const treasury::CashSession s = open_session_of(c, session_uuid);
        const Vault v = usable_vault(c, vault_uuid, msg_not_found());
        // The vault receives only cash the drawer is known to hold.
        const Money in_drawer = treasury::_expected_cash(c, s.uuid, s.opening_balance);
        if (in_drawer < a)
            throw AppError(short_of(QStringLiteral("رصيد الجلسة غير كافٍ / The drawer does not "
                                                   "hold that much cash"),
                                    in_drawer, a, QStringLiteral(" د.ل")));
        QString txn;
        const Money after = apply_leg(c, v,
                                      {QStringLiteral("deposit"), kIn, a,
                                       with_note(QStringLiteral("من جلسة ") + s.cashier_name, note),
                                       s.uuid, QStringLiteral("cash_session")},
                                      db::now_iso(), &txn);
        // The amount is already above 0 here, so the movement is written; the session is also
        // checked again inside _add_movement.
        treasury::_add_movement(
            c, s.uuid,
            {.movement_type = QString::fromLatin1(treasury::MOV_WITHDRAWAL),
             .amount = a,
             .direction = QString::fromLatin1(treasury::DIR_OUT),
             .description = with_note(QStringLiteral("إلى الخزينة: ") + v.name, note),
             .reference_uuid = txn,
             .reference_type = QStringLiteral("vault")});
        return after;
    });
}

// The reverse move: an "out" leg on the vault, never overdrawn, and a deposit movement on the
// session, linked the same way.
Money vault_to_session(const QString& vault_uuid, const QString& session_uuid, Money amount,
                       const QString& description) {
    session().require_role(kManager);
    const Money a = positive_amount(amount, treasury::msg_amount_not_positive());
    const QString note = description.trimmed();
    return db::transaction([&](db::Conn& c) {
        const treasury::CashSession s = open_session_of(c, session_uuid);
        const Vault v = usable_vault(c, vault_uuid, msg_not_found());
        if (v.current_balance < a)
            throw AppError(short_of(QStringLiteral("رصيد الخزينة غير كافٍ"), v.current_balance, a,
                                    QStringLiteral(" د.ل")));
        QString txn;
        const Money after =
            apply_leg(c, v,
                      {QStringLiteral("withdrawal"), kOut, a,
                       with_note(QStringLiteral("إلى جلسة ") + s.cashier_name, note), s.uuid,
                       QStringLiteral("cash_session")},
                      db::now_iso(), &txn);
        treasury::_add_movement(
            c, s.uuid,
            {.movement_type = QString::fromLatin1(treasury::MOV_DEPOSIT),
             .amount = a,
             .direction = QString::fromLatin1(treasury::DIR_IN),
             .description = with_note(QStringLiteral("من الخزينة: ") + v.name, note),
             .reference_uuid = txn,
             .reference_type = QStringLiteral("vault")});
        return after;
    });
}

// Needs no role, and no error reaches the caller: any exception is printed and gives false.
// Returns false, with nothing written, for an amount not above 0, a method with no vault type, or
// a missing or inactive vault.
bool record_sale_payment(Money amount, const QString& payment_method, const QString& sale_uuid,
                         const QString& vault_uuid) {
    try {
        const Money a = kept(amount);
        if (a <= Money()) return false;
        return db::transaction([&](db::Conn& c) {
            std::optional<Vault> v;
            // A vault uuid given by the caller takes precedence over the payment method.
            if (!vault_uuid.isEmpty()) {
                v = read_vault(c, vault_uuid);
            } else {
                const QString type = payment_vault_type(payment_method);
                // The lambda's false becomes the transaction's result; nothing has been written at
                // this point.
                if (type.isEmpty()) return false;
                const auto row = c.query_one(
                    QStringLiteral("SELECT * FROM vaults WHERE vault_type = ? AND is_active = 1"
                                   " ORDER BY coalesce(sort_order, 0), rowid LIMIT 1"),
                    {type});
                if (row) v = Vault::from_row(*row);
            }
            if (!v || !v->is_active) return false;
            apply_leg(c, *v,
                      {QStringLiteral("sale"), kIn, a, QStringLiteral("مبيعة — ") + payment_method,
                       sale_uuid, QStringLiteral("sale")},
                      db::now_iso());
            return true;
        });
    } catch (const std::exception& e) {
        std::printf("[vaults] sale payment not posted: %s\n", e.what());
        return false;
    }
}

// Only active vaults count toward the total and the per-type sums.
Summary get_summary() {
    Summary s;
    s.vaults = list_vaults(true);
    checked_amounts([&] {
        for (const Vault& v : s.vaults) {
            s.total_balance += v.current_balance;
            s.by_type[v.vault_type] += v.current_balance;
        }
    });
    return s;
}

// A negative limit or offset is raised to 0. The LEFT JOIN keeps ledger rows whose vault row is
// gone; their name falls back to the fixed word and the icon to the default.
QList<VaultTransaction> get_vault_transactions(const QString& vault_uuid, int limit, int offset) {
    session().require_role(kManager);
    const QString where =
        vault_uuid.isEmpty() ? QString() : QStringLiteral(" WHERE t.vault_uuid = ?");
    QVariantList params;
    if (!vault_uuid.isEmpty()) params << vault_uuid;
    params << std::max(0, limit) << std::max(0, offset);
    QList<VaultTransaction> out;
    for (const db::Row& r : db::get_connection().query(
             QStringLiteral("SELECT t.*, %1 AS vault_name, coalesce(nullif(v.icon, ''), '💰')"
                            " AS vault_icon FROM vault_transactions t"
                            " LEFT JOIN vaults v ON v.uuid = t.vault_uuid%2"
                            " ORDER BY t.created_at DESC, t.rowid DESC LIMIT ? OFFSET ?")
                 .arg(name_sql("v"), where),
             params))
        out.append(VaultTransaction::from_row(r));
    return out;
}

// Unlike the listing, counting asks for no role.
int count_transactions(const QString& vault_uuid) {
    db::Conn c = db::get_connection();
    if (vault_uuid.isEmpty())
        return c.scalar(QStringLiteral("SELECT count(*) FROM vault_transactions")).toInt();
    return c
        .scalar(QStringLiteral("SELECT count(*) FROM vault_transactions WHERE vault_uuid = ?"),
                {vault_uuid})
        .toInt();
}

// In the newer layout the fee is the source leg minus the amount that arrived: 102 − 100 gives 2,
// and 0 when the source row cannot be found.
QList<Transfer> list_transfers(int limit, int offset) {
    session().require_role(kManager);
    db::Conn c = db::get_connection();
    const bool older = older_transfer_layout(c);
    // The fee: stored by the earlier layout; otherwise what the source leg
    // gave above the amount that arrived.
    const QString sql =
        older ? QStringLiteral(
                    "SELECT tr.uuid, tr.from_vault_uuid AS from_vault,"
                    " tr.to_vault_uuid AS to_vault, tr.amount, coalesce(tr.fee, 0) AS"
                    " fee, tr.description, tr.created_by, tr.created_at, %1 AS from_name,"
                    " %2 AS to_name FROM vault_transfers tr"
                    " LEFT JOIN vaults f ON f.uuid = tr.from_vault_uuid"
                    " LEFT JOIN vaults d ON d.uuid = tr.to_vault_uuid")
              : QStringLiteral(
                    "SELECT tr.uuid, tr.from_vault, tr.to_vault, tr.amount,"
                    " coalesce(t.amount - tr.amount, 0) AS fee, tr.description,"
                    " tr.created_by, tr.created_at, %1 AS from_name, %2 AS to_name"
                    " FROM vault_transfers tr"
                    " LEFT JOIN vault_transactions t ON t.uuid = tr.from_txn_uuid"
                    " LEFT JOIN vaults f ON f.uuid = tr.from_vault"
                    " LEFT JOIN vaults d ON d.uuid = tr.to_vault");
    QList<Transfer> out;
    for (const db::Row& r :
         c.query(sql.arg(name_sql("f"), name_sql("d")) +
                     QStringLiteral(" ORDER BY tr.created_at DESC, tr.rowid DESC LIMIT ? OFFSET ?"),
                 {std::max(0, limit), std::max(0, offset)})) {
        using namespace rowread;
        Transfer t;
        t.uuid = text(r, QStringLiteral("uuid"));
        t.from_vault = text(r, QStringLiteral("from_vault"));
        t.to_vault = text(r, QStringLiteral("to_vault"));
        t.from_name = text(r, QStringLiteral("from_name"));
        t.to_name = text(r, QStringLiteral("to_name"));
        t.amount = money(r, QStringLiteral("amount"));
        t.fee = money(r, QStringLiteral("fee"));
        t.description = text(r, QStringLiteral("description"));
        t.created_by = text(r, QStringLiteral("created_by"));
        t.created_at = text(r, QStringLiteral("created_at"));
        out.append(t);
    }
    return out;
}

}  // namespace vaults
