#pragma once

// Long spreadsheet work off the window's thread, under a progress dialog.
//
//   spreadsheet_ui::run_in_background(this, i18n::tr("impexp.importing"),
//       [&](const spreadsheet::ProgressFn& progress, const std::atomic_bool* cancel) {
//           report = spreadsheet::import_products(path, mapping,
//                                                 {.progress = progress, .cancel = cancel});
//       });
//
// The work runs on a thread of its own (the services open their own database
// connections there); the window keeps drawing and the dialog's cancel button
// raises the flag the work polls. Returns when the work has ended; an
// exception it threw is thrown again here, on the window's thread.

#include "modules/spreadsheet/catalogue_sheet.h"

#include <QString>

#include <atomic>
#include <functional>

class QWidget;

namespace spreadsheet_ui {

using Work =
    std::function<void(const spreadsheet::ProgressFn& progress, const std::atomic_bool* cancel)>;

// `cancellable` false shows no cancel button (the work cannot stop part-way).
void run_in_background(QWidget* parent, const QString& label, const Work& work,
                       bool cancellable = true);

// The file dialogs of the import and export. A test replaces them while a
// FileChoiceSeam exists: each call takes the next queued answer ("" = the
// user closed the dialog).
QString choose_open_file(QWidget* parent, const QString& title, const QString& filter);
QString choose_save_file(QWidget* parent, const QString& title, const QString& suggested,
                         const QString& filter);

class FileChoiceSeam {
public:
    FileChoiceSeam();
    ~FileChoiceSeam();
    FileChoiceSeam(const FileChoiceSeam&) = delete;
    FileChoiceSeam& operator=(const FileChoiceSeam&) = delete;
    void answer(const QString& path) { answers_.append(path); }
    // The suggested names the save dialogs were opened with.
    const QStringList& suggested() const { return suggested_; }

private:
    friend QString take_answer(const QString& suggested);
    QStringList answers_;
    QStringList suggested_;
};

}  // namespace spreadsheet_ui
