#include "app/startup.h"
#include "app/wiring.h"
#include "core/config.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // The data folders come first, before anything can write into them.
    config::paths();
    startup::create_folders();
    QApplication app(argc, argv);
    startup::install_service_hooks();
    return startup::run(app);
}
