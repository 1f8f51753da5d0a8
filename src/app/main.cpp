#include "app/startup.h"
#include "core/config.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // The data folders come first, before anything can write into them.
    config::paths();
    startup::create_folders();
    QApplication app(argc, argv);
    return startup::run(app);
}
