/*
 * Lets a test binary re-run itself as a child process that runs a named task. Tasks go into a
 * registry keyed by name. main is expected to call run_child_task_if_asked first; start_child
 * launches this same executable with the flag, the task name and the arguments.
 */
#include "support/child_process.h"

#include <QCoreApplication>

#include <cstring>
#include <memory>

namespace testsupport {
namespace {
// A function-local static, so registering from static initialisers in other files does not depend
// on the order in which those files are initialised.
std::map<std::string, ChildTask>& tasks() {
    static std::map<std::string, ChildTask> t;
    return t;
}
constexpr const char* kFlag = "--davo-child";
}  // namespace

bool register_child_task(const std::string& name, ChildTask task) {
    // A second registration under the same name replaces the first.
    tasks()[name] = std::move(task);
    return true;
}

bool run_child_task_if_asked(int argc, char** argv, int* status) {
    if (argc < 3 || std::strcmp(argv[1], kFlag) != 0) return false;
    auto it = tasks().find(argv[2]);
    if (it == tasks().end()) {
        *status = 99;
        return true;
    }
    QStringList args;
    for (int i = 3; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    *status = it->second(args);
    return true;
}

std::unique_ptr<QProcess> start_child(const std::string& name, const QStringList& args) {
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QCoreApplication::applicationFilePath(),
             QStringList{QString::fromLatin1(kFlag), QString::fromStdString(name)} + args);
    return p;
}

}  // namespace testsupport
