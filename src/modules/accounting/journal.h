#pragma once

// The double-entry journal: balanced entries of lines on the chart's
// accounts, each posting moving the running balance of the accounts it names
// in the same transaction. Entries are only ever added.
//
//   accounting::post_manual_entry(u"Rent for June"_s, u"2026-06-30"_s,
//       {{.account_code = u"5100"_s, .debit = Money::whole(500)},
//        {.account_code = u"1010"_s, .credit = Money::whole(500)}});
//   for (const auto& e : accounting::list_journal_entries({.date_from = u"2026-06-01"_s})) ...
//
// The automatic postings (postings.h) and the manual ones share _post_entry.

#include "core/db/db.h"
#include "core/money/money.h"
#include "core/records.h"

#include <QList>
#include <QString>

#include <optional>

namespace accounting {

// What an entry refers to.
inline constexpr char REF_SALE[] = "sale";
inline constexpr char REF_RETURN[] = "return";
inline constexpr char REF_VOID[] = "void";
inline constexpr char REF_PURCHASE[] = "purchase_order";
inline constexpr char REF_ACCOUNT_PAYMENT[] = "account_payment";
inline constexpr char REF_DEBT[] = "debt";
inline constexpr char REF_DEBT_PAYMENT[] = "debt_payment";
inline constexpr char REF_DEBT_CANCEL[] = "debt_cancel";
inline constexpr char REF_MANUAL[] = "manual";

struct EntryLine {
    QString account_code;
    Money debit{};
    Money credit{};
    QString notes{};
};

struct NewEntry {
    QString branch_uuid{};  // empty: the session's branch
    QString reference_type{};
    QString reference_uuid{};
    QString description{};
    QString date{};       // "yyyy-MM-dd"; empty: today (UTC)
    QString user_uuid{};  // empty: the session's user
    QList<EntryLine> lines{};
};

// The refusal of an entry whose sides differ by more than 0.001.
QString msg_unbalanced(Money debit, Money credit);

// Writes one balanced entry and its lines on `c` (inside the caller's write
// transaction) and moves the balance of every account named: debit − credit
// on an asset or expense account, credit − debit on the others. Returns the
// entry's uuid. Refused, leaving the caller to roll back: sides that differ by
// more than 0.001 ("القيد غير متوازن: مدين=… دائن=…"), a line on an account
// that is not in the chart or was deleted ("حساب غير موجود في دليل
// الحسابات: <code>"), a negative amount.
QString _post_entry(db::Conn& c, const NewEntry& entry);

// A manager's entry of `lines` (reference "manual"), posted in a transaction
// of its own; lines with neither a debit nor a credit are left out. Refused
// as _post_entry is, and also: no user at least a manager (PermissionError),
// an empty narration, a date that is not "yyyy-MM-dd", nothing left to post.
QString post_manual_entry(const QString& description, const QString& date,
                          const QList<EntryLine>& lines, const QString& branch_uuid = QString());

struct JournalFilter {
    QString branch_uuid{};  // empty: the session's branch
    QString date_from{};    // "yyyy-MM-dd", inclusive; empty: no bound
    QString date_to{};
    QString reference_type{};
    int limit = 200;
    int offset = 0;
};

// One entry in the journal's list.
struct JournalListing {
    QString uuid;
    QString date;
    QString description;
    QString reference_type;
    QString reference_uuid;
    QString branch_uuid;
    QString user_name;
    QString created_at;
    Money total_debit;  // the sum of its lines' debits
};

// Entries not deleted of the branch (or of no branch) in the range, newest
// date first, then the newest written; at most `limit` from `offset`.
QList<JournalListing> list_journal_entries(const JournalFilter& filter = {});

// The entry with its lines not deleted, the largest debit first; nothing for
// an unknown or deleted uuid.
std::optional<JournalEntry> get_journal_entry(const QString& uuid);

}  // namespace accounting
