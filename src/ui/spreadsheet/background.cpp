/*
 * Runs a piece of work on a new thread while a window-modal progress dialog and a local event loop
 * keep the window drawing, then throws any exception from the work again on the calling thread.
 * Progress reports travel back as queued calls guarded by a QPointer, and the cancel button only
 * raises an atomic flag that the work reads. The file-choice functions return queued answers
 * instead of opening dialogs whenever a FileChoiceSeam is alive, because its constructor and
 * destructor set and clear the one shared pointer.
 */
#include "ui/spreadsheet/background.h"

#include "core/i18n/i18n.h"

#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>

#include <algorithm>
#include <climits>
#include <exception>
#include <memory>

namespace spreadsheet_ui {
namespace {

// Points at the live FileChoiceSeam, or is null when none exists. Only one seam is tracked, so a
// second seam replaces the first, and destroying either one leaves the pointer null.
FileChoiceSeam* g_seam = nullptr;

}  // namespace

void run_in_background(QWidget* parent, const QString& label, const Work& work, bool cancellable) {
    QProgressDialog dialog(label, cancellable ? i18n::tr("common.cancel") : QString(), 0, 0,
                           parent);
    dialog.setObjectName(QStringLiteral("progress_dialog"));
    dialog.setWindowTitle(label);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(0);
    // With a range of 0..0 the dialog shows a busy bar until the first report. With auto close and
    // auto reset off, reaching the maximum neither hides nor resets the dialog while the work is
    // still running.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumWidth(420);
    if (!cancellable) dialog.setCancelButton(nullptr);

    std::atomic_bool cancel{false};
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] {
        cancel = true;
        dialog.setLabelText(i18n::tr("impexp.cancelling"));
    });
    // Progress crosses to the window's thread as a queued call; a call still
    // queued when the dialog is gone is dropped with it.
    QPointer<QProgressDialog> target(&dialog);
    const spreadsheet::ProgressFn progress = [target](qint64 done, qint64 total) {
        QMetaObject::invokeMethod(
            target.data(),
            [target, done, total] {
                if (!target) return;
                target->setMaximum(static_cast<int>(std::min<qint64>(total, INT_MAX)));
                target->setValue(static_cast<int>(std::min<qint64>(done, INT_MAX)));
            },
            Qt::QueuedConnection);
    };

    std::exception_ptr error;
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work(progress, &cancel);
        } catch (...) {
            error = std::current_exception();
        }
    }));
    // The connection is queued, so the quit reaches the loop as an event that it handles once exec
    // runs, even when the work ends before exec is reached.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    thread->start();
    dialog.show();
    loop.exec();
    thread->wait();
    dialog.hide();
    if (error) std::rethrow_exception(error);
}

QString take_answer(const QString& suggested) {
    g_seam->suggested_ << suggested;
    return g_seam->answers_.isEmpty() ? QString() : g_seam->answers_.takeFirst();
}

QString choose_open_file(QWidget* parent, const QString& title, const QString& filter) {
    if (g_seam) return take_answer(QString());
    return QFileDialog::getOpenFileName(parent, title, QDir::homePath(), filter);
}

QString choose_save_file(QWidget* parent, const QString& title, const QString& suggested,
                         const QString& filter) {
    if (g_seam) return take_answer(suggested);
    QString path =
        QFileDialog::getSaveFileName(parent, title, QDir::home().filePath(suggested), filter);
    if (!path.isEmpty() && !path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    return path;
}

FileChoiceSeam::FileChoiceSeam() { g_seam = this; }
FileChoiceSeam::~FileChoiceSeam() { g_seam = nullptr; }

}  // namespace spreadsheet_ui
