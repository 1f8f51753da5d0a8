#pragma once

// Process-wide caches that must be emptied when the database under them is
// replaced (a restored backup): settings, translations and the like register
// here, and the restore calls clear_all_caches() once it has finished.

#include <functional>

namespace caches {

void register_clearer(std::function<void()> clear);
void clear_all();

}  // namespace caches
