#pragma once

// The accounting service in one include: the chart of accounts, the journal,
// the automatic postings and their catch-up, the statements and the handlers.

#include "modules/accounting/catch_up.h"
#include "modules/accounting/chart.h"
#include "modules/accounting/journal.h"
#include "modules/accounting/postings.h"
#include "modules/accounting/statements.h"
#include "modules/accounting/subscribers.h"
