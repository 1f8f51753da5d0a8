#include "app/wiring.h"

#include "app/startup.h"
#include "core/i18n/i18n.h"

namespace startup {

void install_service_hooks() {
    Hooks& h = hooks();
    h.load_language = i18n::load_language_at_startup;
}

}  // namespace startup
