// The books' own additions to the layout: the list of documents still to be
// posted to the journal, filled by triggers inside the transaction that
// writes each document, and the indexes the journal is read through.
//
// A sale, return, void, received purchase order, debt, debt payment or
// cancelled debt is committed by its own service and posted afterwards by the
// journal. A till that stops between the two (a crash, a power cut) must not
// lose the posting, and start-up must find what is missing without scanning a
// year of sales: so the document's own transaction queues it here, and the
// journal removes it in the transaction that posts it. An up-to-date shop has
// an empty queue.
//
// Like every step of init_db this reads first and writes only what is
// missing (schema.h).

#include "core/db/schema.h"

namespace db::schema {

namespace {

// One trigger per kind of document: `event` and `condition` say when the
// document becomes ready to post. The queue keeps one row per document.
struct QueueTrigger {
    const char* name;
    const char* event;
    const char* condition;  // empty: always
    const char* kind;
    const char* stamp;  // the column dating the queued row
};

const QueueTrigger kQueueTriggers[] = {
    {"trg_journal_queue_sale", "AFTER INSERT ON sales", "", "sale", "created_at"},
    {"trg_journal_queue_void", "AFTER UPDATE OF status ON sales",
     "NEW.status = 'voided' AND OLD.status IS NOT 'voided'", "void", "updated_at"},
    {"trg_journal_queue_return", "AFTER INSERT ON returns", "", "return", "created_at"},
    {"trg_journal_queue_po", "AFTER UPDATE OF status ON purchase_orders",
     "NEW.status = 'received' AND OLD.status IS NOT 'received'", "purchase_order", "updated_at"},
    {"trg_journal_queue_debt", "AFTER INSERT ON debts", "", "debt", "created_at"},
    {"trg_journal_queue_debt_payment", "AFTER INSERT ON debt_payments", "", "debt_payment",
     "created_at"},
    {"trg_journal_queue_debt_cancel", "AFTER UPDATE OF status ON debts",
     "NEW.status = 'cancelled' AND OLD.status IS NOT 'cancelled'", "debt_cancel", "updated_at"},
};

}  // namespace

// 28: the posting queue, its triggers and the journal's lookup indexes.
void migrate_journal_sources(Conn& c) {
    c.exec_script(QStringLiteral(R"sql(
        CREATE TABLE IF NOT EXISTS journal_pending (
            id INTEGER PRIMARY KEY,
            kind TEXT NOT NULL,
            source_uuid TEXT NOT NULL,
            queued_at TEXT,
            UNIQUE (kind, source_uuid)
        );
        CREATE INDEX IF NOT EXISTS idx_journal_reference
            ON journal_entries(reference_uuid, reference_type);
        CREATE INDEX IF NOT EXISTS idx_journal_lines_entry ON journal_lines(entry_uuid);
    )sql"));

    for (const QueueTrigger& t : kQueueTriggers) {
        const QString when =
            *t.condition ? QStringLiteral(" WHEN ") + QString::fromLatin1(t.condition) : QString();
        // Names and conditions come from the constants above, never from data.
        c.exec_script(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 %2 FOR EACH ROW%3 BEGIN"
                                     " INSERT INTO journal_pending (kind, source_uuid, queued_at)"
                                     " VALUES ('%4', NEW.uuid, NEW.%5)"
                                     " ON CONFLICT (kind, source_uuid) DO NOTHING; END;")
                          .arg(QString::fromLatin1(t.name), QString::fromLatin1(t.event), when,
                               QString::fromLatin1(t.kind), QString::fromLatin1(t.stamp)));
    }
}

}  // namespace db::schema
