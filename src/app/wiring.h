#pragma once

namespace startup {

// Connects the start-up steps and the bootstrap to the services that serve
// them. Called once by main() before the sequence runs.
void install_service_hooks();

}  // namespace startup
