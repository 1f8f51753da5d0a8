#include "app/startup.h"
#include "app/wiring.h"
#include "core/config.h"
#include "core/db/db.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // The data folders come first, before anything can write into them.
    config::paths();
    startup::create_folders();
    QApplication app(argc, argv);
    startup::install_service_hooks();
    const int status = startup::run(app);
    // Closing the last connections folds the write-ahead log back into the
    // database file, so the next start does not have to replay it.
    db::close_idle_connections();
    return status;
}
