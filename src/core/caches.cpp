/*
 * Keeps a mutex-guarded list of clearing callbacks. clear_all empties the settings cache first,
 * then runs a copy of the list outside the lock, so a callback can register another clearer
 * without deadlocking.
 */
#include "core/caches.h"

#include "core/settings/settings.h"

#include <mutex>
#include <vector>

namespace caches {
namespace {
std::mutex g_mutex;
std::vector<std::function<void()>>& clearers() {
    static std::vector<std::function<void()>> list;
    return list;
}
}  // namespace

void register_clearer(std::function<void()> clear) {
    std::lock_guard lock(g_mutex);
    clearers().push_back(std::move(clear));
}

void clear_all() {
    clear_settings_cache();
    std::vector<std::function<void()>> copy;
    {
        std::lock_guard lock(g_mutex);
        copy = clearers();
    }
    for (auto& clear : copy) clear();
}

}  // namespace caches
