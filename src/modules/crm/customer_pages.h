#pragma once

// The customer lists a page at a time, for screens: a shop may keep hundreds
// of thousands of customers, and a screen shows a page and asks for more.
//
//   const auto first = crm::list_customers_page(u"سالم"_s, 100, 0);
//   const auto next = crm::list_customers_page(u"سالم"_s, 100, first.size());

#include "core/money/money.h"
#include "core/records.h"

#include <QList>
#include <QString>

namespace crm {

// The page of list_customers(query, include_inactive) starting at `offset`:
// the same customers in the same order (by name). A `limit` of -1 reads to
// the end.
QList<Customer> list_customers_page(const QString& query, int limit, int offset,
                                    bool include_inactive = false);

// The page of get_debtors(min_debt) starting at `offset`, largest debt first.
QList<Customer> get_debtors_page(int limit, int offset,
                                 Money min_debt = Money::from_units(100));  // 0.01

}  // namespace crm
