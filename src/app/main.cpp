#include "app/startup.h"
#include "app/wiring.h"
#include "core/config.h"
#include "core/db/db.h"
#include "modules/printing/print_queue.h"
#include "platform/spooler.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // The folders are fixed first; the data folder itself is created by the
    // start-up sequence once the network settings have said which it is.
    config::paths();
    QApplication app(argc, argv);
    startup::install_service_hooks();
    const int status = startup::run(app);
    // Tickets and drawer pulses still queued go out before the program ends,
    // waited for about as long as the spooler waits for one printer.
    printing::print_queue().shutdown(platform::DEFAULT_SPOOL_TIMEOUT);
    // Closing the last connections folds the write-ahead log back into the
    // database file, so the next start does not have to replay it.
    db::close_idle_connections();
    return status;
}
