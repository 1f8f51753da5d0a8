#include "core/db/db.h"
#include "support/child_process.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Screen tests are headless wherever they run (also when CTest lists them).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int status = 0;
    if (testsupport::run_child_task_if_asked(argc, argv, &status)) return status;
    ::testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    db::close_idle_connections();
    return failed;
}
