// Indexes the reports read returns through: a date range of one branch's
// returns or of every branch's, and the goods of each return.

#include "core/db/schema.h"

namespace db::schema {

// 31: returns by branch and date, by date alone, return lines by return.
void migrate_return_lookups(Conn& c) {
    c.exec_script(QStringLiteral(R"sql(
        CREATE INDEX IF NOT EXISTS idx_returns_branch_date ON returns(branch_uuid, created_at);
        CREATE INDEX IF NOT EXISTS idx_returns_created ON returns(created_at);
        CREATE INDEX IF NOT EXISTS idx_return_items_return ON return_items(return_uuid);
    )sql"));
}

}  // namespace db::schema
