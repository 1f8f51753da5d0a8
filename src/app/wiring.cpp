#include "app/wiring.h"

#include "app/startup.h"
#include "core/i18n/i18n.h"
#include "modules/backup/backup.h"

namespace startup {

void install_service_hooks() {
    Hooks& h = hooks();
    // The pre-upgrade snapshot of the bootstrap goes through the backup service.
    backup::install_hooks();
    h.auto_daily_backup = [] { backup::auto_daily_backup(); };
    h.load_language = i18n::load_language_at_startup;
}

}  // namespace startup
