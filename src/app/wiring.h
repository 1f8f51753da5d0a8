#pragma once

namespace startup {

// Connects the start-up steps and the bootstrap to the services that serve
// them. Called once by main() before the sequence runs.
void install_service_hooks();

// The business profiles seed their categories through the catalogue service
// (part of install_service_hooks; on its own for tests of the first run).
void install_catalog_hook();

}  // namespace startup
