/*
 * Builds the next sale number for a branch: the branch code (or MAIN), the year taken from the
 * timestamp, and a zero-padded sequence. The fast path reads the branch's latest sale of that year
 * in creation order and continues its sequence. It falls back to counting the year's rows when the
 * latest number has another prefix, has a non-numeric tail, or leads to a number already used.
 */
#include "modules/pos/sale_number.h"

namespace pos {
namespace {

// The smallest text above every text that begins with `prefix` (its last
// character raised by one), so a prefix test becomes an index range.
QString prefix_end(const QString& prefix) {
    QString end = prefix;
    // For example "2025" becomes "2026", so created_at >= "2025" and < "2026" holds every
    // timestamp that begins with 2025.
    end[end.size() - 1] = QChar(end.at(end.size() - 1).unicode() + 1);
    return end;
}

QString numbered(const QString& prefix, qint64 n) {
    // Padded to at least five digits: 42 gives "00042", while 100000 keeps all six.
    return prefix + QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'));
}

bool taken(db::Conn& c, const QString& number) {
    // Looks at every sale row, whatever its branch or year, so the number is not reused anywhere.
    return c.query_one(QStringLiteral("SELECT 1 FROM sales WHERE sale_number = ?"), {number})
        .has_value();
}

}  // namespace

QString _branch_code(db::Conn& c, const QString& branch_uuid) {
    const QString code =
        c.scalar(QStringLiteral("SELECT code FROM branches WHERE uuid = ?"), {branch_uuid})
            .toString();
    return code.isEmpty() ? QStringLiteral("MAIN") : code;
}

QString _next_sale_number(db::Conn& c, const QString& branch_uuid, const QString& timestamp,
                          bool count_rows) {
    // "2025-03-14T10:00:00" gives the year "2025".
    const QString year = timestamp.left(4);
    const QString prefix =
        _branch_code(c, branch_uuid) + QLatin1Char('-') + year + QLatin1Char('-');
    const QVariantList range{branch_uuid, year, prefix_end(year)};
    if (!count_rows) {
        const auto latest =
            c.query_one(QStringLiteral("SELECT sale_number FROM sales WHERE branch_uuid = ?"
                                       " AND created_at >= ? AND created_at < ?"
                                       " ORDER BY created_at DESC, rowid DESC LIMIT 1"),
                        range);
        // With no sale this year, the sequence starts at 1, giving "MAIN-2025-00001".
        if (!latest) return numbered(prefix, 1);
        const QString last = latest->text(0);
        if (last.startsWith(prefix)) {
            const QString digits = last.mid(prefix.size());
            // At most 15 digits keeps toLongLong in range. "MAIN-2025-00042" gives the digits
            // "00042", sequence 42, then "MAIN-2025-00043".
            bool ok = !digits.isEmpty() && digits.size() <= 15;
            for (const QChar ch : digits)
                ok = ok && ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
            // An empty or non-digit tail, or a tail of all zeros, gives 0 and drops through to
            // counting.
            const qint64 seq = ok ? digits.toLongLong() : 0;
            if (seq > 0) {
                const QString next = numbered(prefix, seq + 1);
                if (!taken(c, next)) return next;
            }
        }
    }
    // No status or is_deleted filter, so voided and deleted rows count too: 41 rows give sequence
    // 42.
    const qint64 count = c.scalar(QStringLiteral("SELECT count(*) FROM sales WHERE branch_uuid = ?"
                                                 " AND created_at >= ? AND created_at < ?"),
                                  range)
                             .toLongLong();
    return numbered(prefix, count + 1);
}

}  // namespace pos
