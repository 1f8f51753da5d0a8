/*
 * Builds a small dialog with two actions: exporting every product to a chosen .xlsx file on a
 * worker thread under a cancellable progress dialog, or writing the blank import template directly
 * on the window thread. Both actions ask for the path through choose_save_file and stop silently
 * when it comes back empty. Both report the outcome in one shared label whose style switches
 * between success and danger. The spreadsheet_ui functions open this dialog and the import wizard
 * modally.
 */
#include "ui/spreadsheet/export_dialog.h"

#include "core/errors.h"
#include "core/i18n/i18n.h"
#include "modules/spreadsheet/catalogue_export.h"
#include "ui/spreadsheet/background.h"
#include "ui/spreadsheet/import_wizard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QString filter() { return i18n::tr(QStringLiteral("impexp.xlsx_filter")); }

}  // namespace

ExportDialog::ExportDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("export_dialog"));
    setWindowTitle(i18n::tr(QStringLiteral("impexp.export_title")));
    setMinimumWidth(520);
    auto* root = new QVBoxLayout(this);
    auto* heading = new QLabel(i18n::tr(QStringLiteral("impexp.export_heading")));
    heading->setObjectName(QStringLiteral("label_accent"));
    root->addWidget(heading);
    auto* hint = new QLabel(i18n::tr(QStringLiteral("impexp.export_hint")));
    hint->setObjectName(QStringLiteral("label_muted"));
    hint->setWordWrap(true);
    root->addWidget(hint);
    export_ = new QPushButton(i18n::tr(QStringLiteral("impexp.export_all")));
    export_->setObjectName(QStringLiteral("btn_primary"));
    export_->setMinimumHeight(44);
    connect(export_, &QPushButton::clicked, this, &ExportDialog::export_all);
    root->addWidget(export_);
    template_ = new QPushButton(i18n::tr(QStringLiteral("impexp.template_btn")));
    template_->setObjectName(QStringLiteral("btn_ghost"));
    template_->setMinimumHeight(44);
    connect(template_, &QPushButton::clicked, this, &ExportDialog::save_template);
    root->addWidget(template_);
    result_ = new QLabel;
    result_->setTextFormat(Qt::PlainText);
    result_->setWordWrap(true);
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    root->addWidget(result_);
    root->addStretch(1);
    auto* close = new QPushButton(i18n::tr(QStringLiteral("common.close")));
    close->setObjectName(QStringLiteral("btn_ghost"));
    // Closing accepts the dialog; open_export ignores the result code.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(close);
    root->addLayout(row);
}

// The stylesheet picks colours by object name, so after the rename the label is unpolished and
// polished again for the new rule to take effect.
void ExportDialog::show_result(const QString& text, bool ok) {
    result_->setText(text);
    result_->setObjectName(ok ? QStringLiteral("label_success") : QStringLiteral("label_danger"));
    result_->style()->unpolish(result_);
    result_->style()->polish(result_);
}

void ExportDialog::export_all() {
    const QString path = spreadsheet_ui::choose_save_file(
        this, i18n::tr(QStringLiteral("impexp.export_all")),
        i18n::tr(QStringLiteral("impexp.export_filename")), filter());
    if (path.isEmpty()) return;
    // It is written from the worker thread and read only after run_in_background has joined that
    // thread. If it is still empty after the run, the result is shown as a cancelled export.
    std::optional<int> written;
    try {
        spreadsheet_ui::run_in_background(
            this, i18n::tr(QStringLiteral("impexp.exporting")),
            [&](const spreadsheet::ProgressFn& progress, const std::atomic_bool* cancel) {
                written =
                    spreadsheet::export_products(path, {.progress = progress, .cancel = cancel});
            });
    } catch (const AppError& e) {
        show_result(i18n::tr(QStringLiteral("impexp.export_failed"),
                             {{QStringLiteral("error"), e.message()}}),
                    false);
        return;
    }
    if (!written) {
        show_result(i18n::tr(QStringLiteral("impexp.export_cancelled")), false);
        return;
    }
    show_result(QStringLiteral("✅  ") +
                    i18n::tr(QStringLiteral("impexp.exported"),
                             {{QStringLiteral("n"), *written}, {QStringLiteral("path"), path}}),
                true);
}

void ExportDialog::save_template() {
    const QString path = spreadsheet_ui::choose_save_file(
        this, i18n::tr(QStringLiteral("impexp.template_btn")),
        i18n::tr(QStringLiteral("impexp.template_filename")), filter());
    if (path.isEmpty()) return;
    try {
        // The template is written on the window thread, without a progress dialog.
        spreadsheet::export_template(path);
    } catch (const AppError& e) {
        show_result(i18n::tr(QStringLiteral("impexp.save_failed"),
                             {{QStringLiteral("error"), e.message()}}),
                    false);
        return;
    }
    show_result(QStringLiteral("✅  ") + i18n::tr(QStringLiteral("impexp.template_to"),
                                                 {{QStringLiteral("path"), path}}),
                true);
}

namespace spreadsheet_ui {

// Returns the wizard's imported flag after the wizard closes. It is true when an import created or
// updated at least one row, so the caller knows to reload.
bool open_import(QWidget* parent) {
    ImportWizardDialog dialog(parent);
    dialog.exec();
    return dialog.imported();
}

void open_export(QWidget* parent) {
    ExportDialog dialog(parent);
    dialog.exec();
}

}  // namespace spreadsheet_ui
