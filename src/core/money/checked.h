#pragma once

// Amounts beyond what Money can hold, as a user reads them.
//
// Money arithmetic throws std::overflow_error (English, for no one) rather
// than wrap. A service that adds up what a user typed runs that arithmetic
// through checked_amounts(), so an absurd amount ends as a bilingual AppError
// a screen can show:
//
//   const Totals t = checked_amounts([&] { return compute(...); });

#include "core/errors.h"

#include <QString>

#include <stdexcept>
#include <utility>

inline QString msg_amount_out_of_range() {
    return QStringLiteral("المبلغ أكبر مما يمكن حسابه / The amount is too large to be handled");
}

template <class F>
decltype(auto) checked_amounts(F&& f) {
    try {
        return std::forward<F>(f)();
    } catch (const std::overflow_error&) {
        throw AppError(msg_amount_out_of_range());
    }
}
