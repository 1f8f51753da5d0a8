#pragma once

// Posting what the journal has not posted yet. Every sale, return, void,
// received purchase order and debt payment is queued by the transaction that
// writes it (the `journal_pending` table) and leaves the queue in the
// transaction that posts it. What a till left unposted (it stopped between
// a sale's commit and its posting) is still queued, and is posted here: at
// start-up, and on demand from the accounting screen.
//
//   const auto r = accounting::post_pending(accounting::STARTUP_LIMIT);
//   if (r.failed) ...   // logged on "davo.accounting"; retried next time
//
// With nothing queued this reads one tiny table and writes nothing.

#include <QStringList>

#include <functional>

namespace accounting {

// How much start-up posts at most before the shop opens; the rest waits for
// the accounting screen (or the next start).
inline constexpr int STARTUP_LIMIT = 500;

struct CatchUp {
    int posted = 0;  // documents posted (or found posted by another till)
    int failed = 0;  // refused or not postable now; they stay queued
    int left = 0;    // still queued afterwards
};

// Documents waiting to be posted.
int pending_count();

// `progress(done, total)` is called after each document; returning false stops.
using CatchUpProgress = std::function<bool(int done, int total)>;

// Posts up to `limit` queued documents (all when negative), oldest first,
// each in a transaction of its own. A document that is no longer in the
// database leaves the queue; one whose posting is refused stays and is
// logged. Never throws.
CatchUp post_pending(int limit = -1, const CatchUpProgress& progress = {});

// The same for every queued document, for a manager (PermissionError otherwise).
CatchUp post_missing(const CatchUpProgress& progress = {});

// Every queued document of the given kinds ("debt", "debt_payment", ...),
// oldest first.
CatchUp _post_queued(const QStringList& kinds);

}  // namespace accounting
