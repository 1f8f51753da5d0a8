/*
 * Drains the journal_pending queue by handing each queued document to post_document. post_queue
 * reads the queue once, oldest id first, optionally restricted to some kinds and capped by a
 * limit. It then posts entry by entry, catching each failure so that one bad document does not
 * stop the rest. A document whose source is gone has its queue row deleted; any other failure is
 * counted and stays queued. post_pending, _post_queued and post_missing are thin entries onto
 * post_queue, the last behind a manager role check.
 */
#include "modules/accounting/catch_up.h"

#include "core/db/db.h"
#include "core/session/session.h"
#include "modules/accounting/postings.h"
#include "modules/accounting/subscribers.h"

#include <QList>
#include <QString>

#include <exception>

namespace accounting {
namespace {

struct Queued {
    QString kind;
    QString source_uuid;
};

// Prefers the error types' own message() text, falling back to what() for any other exception.
QString error_text(const std::exception& e) {
    if (const auto* app = dynamic_cast<const AppError*>(&e)) return app->message();
    if (const auto* dbe = dynamic_cast<const DbError*>(&e)) return dbe->message();
    return QString::fromUtf8(e.what());
}

}  // namespace

// Counts every queued row, whatever its kind.
int pending_count() {
    db::Conn c = db::get_connection();
    return c.scalar(QStringLiteral("SELECT count(*) FROM journal_pending")).toInt();
}

namespace {

CatchUp post_queue(const QStringList& kinds, int limit, const CatchUpProgress& progress) {
    CatchUp out;
    QList<Queued> queue;
    try {
        db::Conn c = db::get_connection();
        QString of_kind;
        QVariantList params;
        // An empty list adds no filter, so every kind is read. Two kinds {"debt", "debt_payment"}
        // give " WHERE kind IN (?,?)" with params debt, debt_payment, and then the limit.
        if (!kinds.isEmpty()) {
            QStringList marks;
            for (const QString& k : kinds) {
                marks << QStringLiteral("?");
                params << k;
            }
            of_kind = QStringLiteral(" WHERE kind IN (%1)").arg(marks.join(u','));
        }
        // Every negative limit is passed as -1, which the header documents as "all".
        params << (limit < 0 ? -1 : limit);
        // The queue is read into memory before any posting. Postings that remove rows therefore
        // cannot disturb the read, and rows queued meanwhile wait for the next call.
        for (const db::Row& r :
             c.query(QStringLiteral("SELECT kind, source_uuid FROM journal_pending%1 ORDER BY id"
                                    " LIMIT ?")
                         .arg(of_kind),
                     params))
            queue.append({r.text(0), r.text(1)});
    } catch (const std::exception& e) {
        qCCritical(lc_accounting).noquote()
            << QStringLiteral("Failed to read the posting queue: ") + error_text(e);
        // If the queue cannot be read, the result is all zeros and nothing is posted.
        return out;
    }
    int done = 0;
    for (const Queued& q : queue) {
        try {
            post_document(q.kind, q.source_uuid);
            ++out.posted;
        } catch (const SourceMissing& e) {
            // Nothing will ever post it: a row removed by hand.
            qCWarning(lc_accounting).noquote()
                << QStringLiteral("Dropped from the posting queue (%1 %2): %3")
                       .arg(q.kind, q.source_uuid, e.message());
            // A failed delete is ignored. The row stays queued, and the next run will hit the same
            // missing source and try again. A dropped row counts as neither posted nor failed.
            try {
                db::transaction([&](db::Conn& c) {
                    c.exec(QStringLiteral(
                               "DELETE FROM journal_pending WHERE kind = ? AND source_uuid = ?"),
                           {q.kind, q.source_uuid});
                });
            } catch (const std::exception&) {
            }
        } catch (const std::exception& e) {
            ++out.failed;
            qCCritical(lc_accounting).noquote() << QStringLiteral("Failed to post %1 %2: %3")
                                                       .arg(q.kind, q.source_uuid, error_text(e));
        }
        // `done` counts every entry, including dropped and failed ones, against the snapshot size.
        // Returning false stops after the current document.
        if (progress && !progress(++done, static_cast<int>(queue.size()))) break;
    }
    // When the queue was empty, `left` stays 0 without a second query.
    if (!queue.isEmpty()) {
        try {
            // This recounts the whole queue, not only the kinds asked for. If the count fails,
            // `left` stays 0.
            out.left = pending_count();
        } catch (const std::exception&) {
        }
    }
    return out;
}

}  // namespace

CatchUp post_pending(int limit, const CatchUpProgress& progress) {
    return post_queue({}, limit, progress);
}

CatchUp _post_queued(const QStringList& kinds) { return post_queue(kinds, -1, {}); }

CatchUp post_missing(const CatchUpProgress& progress) {
    // This check runs before any posting and can throw, unlike post_pending.
    session().require_role(QStringLiteral("manager"));
    return post_pending(-1, progress);
}

}  // namespace accounting
