#pragma once

// Tests that need a second process (two tills on one database, a writer that
// holds the lock) re-run the test binary as a child with a named task.

#include <QProcess>
#include <QStringList>

#include <functional>
#include <map>
#include <string>

namespace testsupport {

using ChildTask = std::function<int(const QStringList& args)>;

// Registers a task under `name` (call from a static initialiser in a test file).
bool register_child_task(const std::string& name, ChildTask task);

// If argv asks for a child task, runs it and returns true with its status.
bool run_child_task_if_asked(int argc, char** argv, int* status);

// Starts this binary as a child running `name` with `args`.
std::unique_ptr<QProcess> start_child(const std::string& name, const QStringList& args);

}  // namespace testsupport
