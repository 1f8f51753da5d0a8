// Lookup indexes for the figures read across every branch: sales by time
// alone (the home screen's days and months) and sale lines by product (when
// a product last sold).

#include "core/db/schema.h"

namespace db::schema {

// 30: sales by date over all branches, sale lines by product.
void migrate_sales_lookups(Conn& c) {
    c.exec_script(QStringLiteral(R"sql(
        CREATE INDEX IF NOT EXISTS idx_sales_created ON sales(created_at);
        CREATE INDEX IF NOT EXISTS idx_sale_items_product ON sale_items(product_uuid);
    )sql"));
}

}  // namespace db::schema
