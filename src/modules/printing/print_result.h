#pragma once

// What every printing and drawer call answers instead of throwing: whether it
// worked, and if not, a text saying why (for the screen's alert or the log).

#include <QString>

namespace printing {

struct PrintResult {
    bool ok = false;
    QString error;  // empty on success
};

}  // namespace printing
