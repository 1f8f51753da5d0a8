/*
 * Writes balanced journal entries and reads them back. _post_entry checks every line before
 * writing anything. It then inserts the entry row and, for each line, a journal line and an update
 * of the named account's stored balance, all on the caller's connection. post_manual_entry checks
 * a manager's input and runs _post_entry in a transaction of its own, while the automatic postings
 * call it inside theirs. list_journal_entries pages through filtered entries, and
 * get_journal_entry loads one entry with its lines.
 */
#include "modules/accounting/journal.h"

#include "core/errors.h"
#include "core/money/checked.h"
#include "core/session/session.h"
#include "modules/accounting/chart.h"

#include <QDate>

namespace accounting {
namespace {

const QString kManager = QStringLiteral("manager");

// Both helpers give an empty string when the session holds no branch or user, and callers read
// that as none.
QString session_branch() { return session().branch_uuid.value_or(QString()); }
QString session_user() { return session().user_uuid.value_or(QString()); }

// A REAL amount column summed as whole ten-thousandths, so a long list adds
// up exactly.
QString sum_units(const QString& column) {
    // Each amount is rounded to whole ten-thousandths before the sum, so 12.3456 counts as 123456
    // units, a NULL counts as 0, and no rows at all give 0. list_journal_entries turns the total
    // back with Money::from_units.
    return QStringLiteral("coalesce(sum(CAST(round(coalesce(%1, 0) * 10000) AS INTEGER)), 0)")
        .arg(column);
}

bool is_date(const QString& text) {
    // The length check holds dates to exactly "yyyy-MM-dd", so text with a time or other
    // characters after the date is refused, whatever QDate makes of it.
    return text.size() == 10 && QDate::fromString(text, Qt::ISODate).isValid();
}

}  // namespace

QString msg_unbalanced(Money debit, Money credit) {
    return QStringLiteral("القيد غير متوازن: مدين=") + debit.text(4) + QStringLiteral(" دائن=") +
           credit.text(4);
}

QString _post_entry(db::Conn& c, const NewEntry& entry) {
    return checked_amounts([&] {
        Money debit;
        Money credit;
        // Every amount is checked before any row is written, so a negative or unbalanced entry is
        // refused with nothing inserted by this call.
        for (const EntryLine& line : entry.lines) {
            if (line.debit < Money() || line.credit < Money())
                throw AppError(
                    QStringLiteral("مبلغ سالب في القيد / An entry line cannot hold a"
                                   " negative amount"));
            debit += line.debit;
            credit += line.credit;
        }
        // With the tolerance at 0.001, debits of 100.0005 against credits of 100 pass, while
        // 100.002 against 100 is refused.
        if ((debit - credit).abs() > JOURNAL_TOLERANCE)
            throw AppError(msg_unbalanced(debit, credit));

        const QString now = db::now_iso();
        const QString uuid = db::new_uuid();
        const QString branch = entry.branch_uuid.isEmpty() ? session_branch() : entry.branch_uuid;
        const QString user = entry.user_uuid.isEmpty() ? session_user() : entry.user_uuid;
        // An empty date falls back to the date part of the write timestamp; the entry is stored
        // already posted and marked pending for sync.
        c.exec(QStringLiteral("INSERT INTO journal_entries (uuid, branch_uuid, reference_type,"
                              " reference_uuid, description, date, is_posted, user_uuid,"
                              " is_deleted, sync_status, created_at, updated_at)"
                              " VALUES (?, ?, ?, ?, ?, ?, 1, ?, 0, 'pending', ?, ?)"),
               {uuid, db::fk(branch), entry.reference_type, db::fk(entry.reference_uuid),
                entry.description, entry.date.isEmpty() ? now.left(10) : entry.date, db::fk(user),
                now, now});

        db::Stmt line_ins = c.prepare(QStringLiteral(
            "INSERT INTO journal_lines (uuid, entry_uuid, account_uuid, account_code, account_name,"
            " debit, credit, notes, is_deleted, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, "
            "?)"));
        db::Stmt move = c.prepare(
            QStringLiteral("UPDATE accounts SET balance = ?, updated_at = ? WHERE uuid = ?"));
        // Debit 50 and then credit 20 on cash that stood at 1000 write 1050 and then 1030, and the
        // account is looked up only once for the entry.
        QHash<QString, Account> seen;  // by code, with the balance as this entry leaves it
        for (const EntryLine& line : entry.lines) {
            auto found = seen.find(line.account_code);
            if (found == seen.end()) {
                const auto account = _account_by_code(c, line.account_code);
                // A code missing from the chart, or one on a deleted account, throws here,
                // possibly after earlier lines were already written; the caller's transaction has
                // to roll those back.
                if (!account)
                    throw AppError(QStringLiteral("حساب غير موجود في دليل الحسابات: ") +
                                   line.account_code);
                found = seen.insert(line.account_code, *account);
            }
            Account& a = *found;
            line_ins.reset();
            // The line keeps a copy of the account's code and name, the Arabic name when it is
            // set, as they are at posting time.
            line_ins.bind_all(QVariantList{
                db::new_uuid(), uuid, a.uuid, a.code, a.name_ar.isEmpty() ? a.name : a.name_ar,
                line.debit.to_double(), line.credit.to_double(), line.notes, now});
            line_ins.step();
            line_ins.reset();
            // A debit of 500 raises an expense account by 500, a credit of 500 lowers cash by 500,
            // and a credit of 300 raises sales revenue by 300.
            a.balance += is_debit_normal(a.account_type) ? line.debit - line.credit
                                                         : line.credit - line.debit;
            move.reset();
            move.bind_all(QVariantList{a.balance.to_double(), now, a.uuid});
            move.step();
            move.reset();
        }
        return uuid;
    });
}

QString post_manual_entry(const QString& description, const QString& date,
                          const QList<EntryLine>& lines, const QString& branch_uuid) {
    // The role is checked before any input is looked at, so a non-manager is refused even with a
    // valid entry.
    session().require_role(kManager);
    const QString narration = description.trimmed();
    if (narration.isEmpty())
        throw AppError(QStringLiteral("البيان مطلوب / An entry needs a narration"));
    if (!is_date(date)) throw AppError(QStringLiteral("تاريخ غير صالح / Not a date: ") + date);
    NewEntry entry{.branch_uuid = branch_uuid,
                   .reference_type = QString::fromLatin1(REF_MANUAL),
                   .description = narration,
                   .date = date};
    // Lines with both sides zero are dropped; a line holding both a debit and a credit is kept as
    // given.
    for (const EntryLine& line : lines)
        if (!line.debit.is_zero() || !line.credit.is_zero()) entry.lines.append(line);
    if (entry.lines.isEmpty())
        throw AppError(QStringLiteral("لا توجد مبالغ في القيد / The entry holds no amounts"));
    return db::transaction([&](db::Conn& c) { return _post_entry(c, entry); });
}

QList<JournalListing> list_journal_entries(const JournalFilter& f) {
    // The subquery totals each entry's live debit lines in whole units, and the LEFT JOIN keeps
    // entries whose user is missing, with no user name.
    QString sql = QStringLiteral(
                      "SELECT e.uuid, e.date, e.description, e.reference_type, e.reference_uuid,"
                      " e.branch_uuid, e.created_at, u.full_name AS user_name,"
                      " (SELECT %1 FROM journal_lines l WHERE l.entry_uuid = e.uuid"
                      "  AND coalesce(l.is_deleted, 0) = 0) AS debit_units"
                      " FROM journal_entries e LEFT JOIN users u ON u.uuid = e.user_uuid"
                      " WHERE coalesce(e.is_deleted, 0) = 0")
                      .arg(sum_units(QStringLiteral("l.debit")));
    QVariantList params;
    // No branch known means every branch.
    const QString branch = f.branch_uuid.isEmpty() ? session_branch() : f.branch_uuid;
    // A branch filter still lets through entries stored with no branch, whether NULL or empty.
    if (!branch.isEmpty()) {
        sql += QStringLiteral(" AND (e.branch_uuid = ? OR coalesce(e.branch_uuid, '') = '')");
        params << branch;
    }
    if (!f.date_from.isEmpty()) {
        sql += QStringLiteral(" AND e.date >= ?");
        params << f.date_from;
    }
    if (!f.date_to.isEmpty()) {
        sql += QStringLiteral(" AND e.date <= ?");
        params << f.date_to;
    }
    if (!f.reference_type.isEmpty()) {
        sql += QStringLiteral(" AND e.reference_type = ?");
        params << f.reference_type;
    }
    sql +=
        QStringLiteral(" ORDER BY e.date DESC, e.created_at DESC, e.rowid DESC LIMIT ? OFFSET ?");
    // A negative limit, which SQLite reads as no upper bound, becomes 0 and returns no rows; a
    // negative offset becomes 0.
    params << std::max(0, f.limit) << std::max(0, f.offset);

    db::Conn c = db::get_connection();
    QList<JournalListing> out;
    for (const db::Row& r : c.query(sql, params)) {
        JournalListing e;
        e.uuid = r.text(0);
        e.date = r.text(1);
        e.description = r.text(2);
        e.reference_type = r.text(3);
        e.reference_uuid = r.text(4);
        e.branch_uuid = r.text(5);
        e.created_at = r.text(6);
        e.user_name = r.text(7);
        e.total_debit = Money::from_units(r.integer(8));
        out.append(e);
    }
    return out;
}

std::optional<JournalEntry> get_journal_entry(const QString& uuid) {
    db::Conn c = db::get_connection();
    const auto r = c.query_one(QStringLiteral("SELECT * FROM journal_entries WHERE uuid = ?"
                                              " AND coalesce(is_deleted, 0) = 0"),
                               {uuid});
    if (!r) return std::nullopt;
    JournalEntry e;
    e.uuid = uuid;
    e.description = r->text(QStringLiteral("description"));
    e.date = r->text(QStringLiteral("date"));
    e.reference_type = r->text(QStringLiteral("reference_type"));
    e.reference_uuid = r->text(QStringLiteral("reference_uuid"));
    e.is_posted = rowread::flag(*r, QStringLiteral("is_posted"), true);
    // Lines come with the largest debit first; lines with equal debits, such as all the credit
    // lines, keep the order they were written in.
    for (const db::Row& l :
         c.query(QStringLiteral("SELECT * FROM journal_lines WHERE entry_uuid = ?"
                                " AND coalesce(is_deleted, 0) = 0 ORDER BY debit DESC, rowid"),
                 {uuid})) {
        JournalLine line;
        line.uuid = l.text(QStringLiteral("uuid"));
        line.entry_uuid = uuid;
        line.account_uuid = l.text(QStringLiteral("account_uuid"));
        line.account_name = l.text(QStringLiteral("account_name"));
        line.debit = rowread::money(l, QStringLiteral("debit"));
        line.credit = rowread::money(l, QStringLiteral("credit"));
        line.notes = l.text(QStringLiteral("notes"));
        e.lines.append(line);
    }
    return e;
}

}  // namespace accounting
