/*
 * Drives a three-page wizard on a stacked widget. Page 0 picks a file and a sheet, page 1 maps
 * catalogue fields to spreadsheet headers with a preview of rows, and page 2 runs the import and
 * shows per-row results. Reading a sheet and importing both go through run_in_background, so the
 * preview data and the report are filled on worker threads and read afterwards on the window
 * thread. show_step keeps the Back and Next buttons in line with the page and with finished_,
 * which show_report sets and which turns Next into a Finish that accepts the dialog.
 */
#include "ui/spreadsheet/import_wizard.h"

#include "core/errors.h"
#include "core/i18n/i18n.h"
#include "modules/spreadsheet/catalogue_export.h"
#include "ui/spreadsheet/background.h"
#include "ui/spreadsheet/results_model.h"
#include "ui/widgets/message_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QLabel* hint(const QString& text) {
    auto* l = new QLabel(text);
    l->setObjectName(QStringLiteral("label_muted"));
    l->setWordWrap(true);
    return l;
}

QString filter() { return i18n::tr(QStringLiteral("impexp.xlsx_filter")); }

}  // namespace

ImportWizardDialog::ImportWizardDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("import_wizard"));
    setWindowTitle(i18n::tr(QStringLiteral("impexp.import_title")));
    setMinimumSize(860, 600);
    auto* root = new QVBoxLayout(this);
    pages_ = new QStackedWidget;
    root->addWidget(pages_, 1);

    // 1. File
    auto* file_page = new QWidget;
    auto* fl = new QVBoxLayout(file_page);
    auto* step1 = new QLabel(i18n::tr(QStringLiteral("impexp.step_file")));
    step1->setObjectName(QStringLiteral("label_accent"));
    fl->addWidget(step1);
    fl->addWidget(hint(i18n::tr(QStringLiteral("impexp.file_hint"))));
    choose_ = new QPushButton(i18n::tr(QStringLiteral("impexp.choose_file")));
    choose_->setObjectName(QStringLiteral("btn_primary"));
    connect(choose_, &QPushButton::clicked, this, &ImportWizardDialog::choose_file);
    file_label_ = new QLabel(i18n::tr(QStringLiteral("impexp.no_file")));
    file_label_->setTextFormat(Qt::PlainText);
    auto* row = new QHBoxLayout;
    row->addWidget(choose_);
    row->addWidget(file_label_);
    row->addStretch(1);
    fl->addLayout(row);
    auto* sheet_row = new QHBoxLayout;
    sheet_row->addWidget(new QLabel(i18n::tr(QStringLiteral("impexp.sheet"))));
    sheet_ = new QComboBox;
    sheet_->setEnabled(false);
    sheet_->setMinimumWidth(220);
    // activated fires only for a choice the user makes, not for the setCurrentText call in
    // load_preview. So picking a sheet rereads that sheet without looping back here.
    connect(sheet_, &QComboBox::activated, this,
            [this](int i) { load_preview(sheet_->itemText(i)); });
    sheet_row->addWidget(sheet_);
    sheet_row->addStretch(1);
    fl->addLayout(sheet_row);
    fl->addStretch(1);
    template_ = new QPushButton(i18n::tr(QStringLiteral("impexp.download_template")));
    template_->setObjectName(QStringLiteral("btn_ghost"));
    connect(template_, &QPushButton::clicked, this, &ImportWizardDialog::save_template);
    auto* trow = new QHBoxLayout;
    trow->addWidget(template_);
    trow->addStretch(1);
    fl->addLayout(trow);
    pages_->addWidget(file_page);

    // 2. Mapping
    auto* map_page = new QWidget;
    auto* ml = new QVBoxLayout(map_page);
    auto* step2 = new QLabel(i18n::tr(QStringLiteral("impexp.step_map")));
    step2->setObjectName(QStringLiteral("label_accent"));
    ml->addWidget(step2);
    ml->addWidget(hint(i18n::tr(QStringLiteral("impexp.map_hint"))));
    auto* grid = new QGridLayout;
    int i = 0;
    // Lays out the fields two to a row. The counter i gives the row i / 2, and an odd i takes the
    // right-hand pair of columns; for i = 3 the label goes to row 1, column 2 and its box to
    // column 3. Required fields get a bold caption and a trailing asterisk.
    for (const auto& f : spreadsheet::IMPORTABLE_FIELDS) {
        auto* label = new QLabel(QString::fromUtf8(f.label) +
                                 (f.required ? QStringLiteral("  *") : QString()));
        if (f.required) {
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
        }
        auto* box = new QComboBox;
        // The object name and the fields_ key both come from the field key, which is also the key
        // that mapping() writes and start() checks.
        box->setObjectName(QStringLiteral("map_") + QString::fromLatin1(f.key));
        box->setMinimumWidth(200);
        fields_.insert(QString::fromLatin1(f.key), box);
        grid->addWidget(label, i / 2, (i % 2) * 2);
        grid->addWidget(box, i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    // Columns 1 and 3 hold the combo boxes, so only they widen with the dialog.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    ml->addLayout(grid);
    auto* prev_label = new QLabel(i18n::tr(QStringLiteral("impexp.preview")));
    prev_label->setObjectName(QStringLiteral("label_muted"));
    ml->addWidget(prev_label);
    preview_ = new QTableWidget;
    preview_->setObjectName(QStringLiteral("import_preview"));
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview_->verticalHeader()->setVisible(false);
    ml->addWidget(preview_, 1);
    update_ = new QCheckBox(i18n::tr(QStringLiteral("impexp.update_existing")));
    update_->setChecked(true);
    ml->addWidget(update_);
    pages_->addWidget(map_page);

    // 3. Run
    auto* run_page = new QWidget;
    auto* rl = new QVBoxLayout(run_page);
    auto* step3 = new QLabel(i18n::tr(QStringLiteral("impexp.step_run")));
    step3->setObjectName(QStringLiteral("label_accent"));
    rl->addWidget(step3);
    start_hint_ = hint(i18n::tr(QStringLiteral("impexp.press_start")));
    rl->addWidget(start_hint_);
    start_ = new QPushButton(i18n::tr(QStringLiteral("impexp.start")));
    start_->setObjectName(QStringLiteral("btn_success"));
    connect(start_, &QPushButton::clicked, this, &ImportWizardDialog::start);
    auto* srow = new QHBoxLayout;
    srow->addWidget(start_);
    srow->addStretch(1);
    rl->addLayout(srow);
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("label_success"));
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);
    rl->addWidget(summary_);
    results_ = new ImportResultsView;
    rl->addWidget(results_, 1);
    pages_->addWidget(run_page);

    auto* nav = new QHBoxLayout;
    back_ = new QPushButton(i18n::tr(QStringLiteral("impexp.back")));
    back_->setObjectName(QStringLiteral("btn_ghost"));
    next_ = new QPushButton(i18n::tr(QStringLiteral("impexp.next")));
    next_->setObjectName(QStringLiteral("btn_primary"));
    connect(back_, &QPushButton::clicked, this, &ImportWizardDialog::go_back);
    connect(next_, &QPushButton::clicked, this, &ImportWizardDialog::go_next);
    nav->addWidget(back_);
    nav->addStretch(1);
    nav->addWidget(next_);
    root->addLayout(nav);
    show_step(0);
}

int ImportWizardDialog::step() const { return pages_->currentIndex(); }

// Back is off on the first page, and stays off once the import has finished. Next is off only on
// the run page before an import has finished, where Start is the action; after that it reads
// Finish.
void ImportWizardDialog::show_step(int s) {
    pages_->setCurrentIndex(s);
    back_->setEnabled(s > 0 && !finished_);
    next_->setText(finished_ ? i18n::tr(QStringLiteral("impexp.finish"))
                             : i18n::tr(QStringLiteral("impexp.next")));
    next_->setEnabled(s < 2 || finished_);
}

void ImportWizardDialog::choose_file() {
    const QString path = spreadsheet_ui::choose_open_file(
        this, i18n::tr(QStringLiteral("impexp.choose_file")), filter());
    // An empty path means the dialog was closed; the previous file and preview stay as they were.
    if (path.isEmpty()) return;
    path_ = path;
    // A new file is read with an empty sheet name. The sheet box then shows the preview's
    // active_sheet.
    load_preview(QString());
}

void ImportWizardDialog::load_preview(const QString& sheet) {
    spreadsheet::SheetPreview p;
    try {
        // Reading cannot be cancelled and ignores progress; the progress dialog still keeps the
        // window drawing while the file is read.
        spreadsheet_ui::run_in_background(
            this, i18n::tr(QStringLiteral("impexp.reading")),
            [&](const spreadsheet::ProgressFn&, const std::atomic_bool*) {
                p = spreadsheet::read_excel_preview(path_, sheet);
            },
            false);
    } catch (const AppError& e) {
        // On failure the alert is shown, and the preview, the sheet list and the mapping are left
        // untouched.
        ui::alert(this, e.message());
        return;
    }
    preview_data_ = p;
    file_label_->setText(QStringLiteral("✓ ") +
                         i18n::tr(QStringLiteral("impexp.file_rows"),
                                  {{QStringLiteral("name"), QFileInfo(path_).fileName()},
                                   {QStringLiteral("n"), p.total_rows}}));
    sheet_->clear();
    sheet_->addItems(p.sheet_names);
    sheet_->setCurrentText(p.active_sheet);
    // A single-sheet workbook leaves the sheet box disabled, as there is nothing to choose.
    sheet_->setEnabled(p.sheet_names.size() > 1);
    fill_mapping();
}

void ImportWizardDialog::fill_mapping() {
    // Every box is rebuilt from the new headers, so any earlier manual choice is replaced by the
    // fresh guess.
    const spreadsheet::ColumnMapping guess = spreadsheet::guess_mapping(preview_data_.headers);
    for (auto it = fields_.constBegin(); it != fields_.constEnd(); ++it) {
        QComboBox* box = it.value();
        box->clear();
        // Item 0 is the "none" entry with empty data. mapping() drops fields whose data is empty,
        // so such a field is simply absent from the result.
        box->addItem(i18n::tr(QStringLiteral("impexp.none")), QString());
        for (const QString& h : preview_data_.headers) box->addItem(h, h);
        const QString chosen = guess.value(it.key());
        // An empty guess selects "none". A guessed header that is not among the items makes
        // findData return -1, which leaves the box with no current item; mapping() also reads that
        // as empty.
        box->setCurrentIndex(chosen.isEmpty() ? 0 : box->findData(chosen));
    }
    preview_->clear();
    preview_->setColumnCount(static_cast<int>(preview_data_.headers.size()));
    preview_->setHorizontalHeaderLabels(preview_data_.headers);
    preview_->setRowCount(static_cast<int>(preview_data_.preview_rows.size()));
    for (int r = 0; r < preview_data_.preview_rows.size(); ++r)
        for (int c = 0; c < preview_data_.preview_rows[r].size(); ++c)
            preview_->setItem(r, c, new QTableWidgetItem(preview_data_.preview_rows[r][c]));
    preview_->resizeColumnsToContents();
}

spreadsheet::ColumnMapping ImportWizardDialog::mapping() const {
    spreadsheet::ColumnMapping out;
    for (auto it = fields_.constBegin(); it != fields_.constEnd(); ++it) {
        // Reads the data of the current item, which is the header name, not its shown text, so the
        // "none" caption never becomes part of the mapping.
        const QString header = it.value()->currentData().toString();
        if (!header.isEmpty()) out.insert(it.key(), header);
    }
    return out;
}

void ImportWizardDialog::save_template() {
    const QString path = spreadsheet_ui::choose_save_file(
        this, i18n::tr(QStringLiteral("impexp.download_template")),
        i18n::tr(QStringLiteral("impexp.template_filename")), filter());
    if (path.isEmpty()) return;
    try {
        spreadsheet::export_template(path);
        ui::info(this, i18n::tr(QStringLiteral("impexp.template_saved"),
                                {{QStringLiteral("path"), path}}));
    } catch (const AppError& e) {
        ui::alert(this, e.message());
    }
}

void ImportWizardDialog::go_next() {
    if (finished_) {
        accept();
        return;
    }
    // Leaving the file page needs a chosen path; the other pages advance freely, and the min keeps
    // the index at 2 on the last page.
    if (step() == 0 && path_.isEmpty()) {
        ui::alert(this, i18n::tr(QStringLiteral("impexp.choose_first")));
        return;
    }
    show_step(std::min(step() + 1, 2));
}

void ImportWizardDialog::go_back() { show_step(std::max(step() - 1, 0)); }

void ImportWizardDialog::start() {
    const spreadsheet::ColumnMapping map = mapping();
    // The import needs at least name_ar and price to be mapped; otherwise the user is sent back to
    // the mapping page.
    if (!map.contains(QStringLiteral("name_ar")) || !map.contains(QStringLiteral("price"))) {
        ui::alert(this, i18n::tr(QStringLiteral("impexp.required_fields")));
        show_step(1);
        return;
    }
    // The sheet and the update choice are read here, on the window thread, so the worker only sees
    // copies and never touches the widgets.
    const QString sheet = sheet_->currentText();
    const bool update = update_->isChecked();
    spreadsheet::ImportReport report;
    try {
        spreadsheet_ui::run_in_background(
            this, i18n::tr(QStringLiteral("impexp.importing")),
            [&](const spreadsheet::ProgressFn& progress, const std::atomic_bool* cancel) {
                report = spreadsheet::import_products(path_, map,
                                                      {.sheet = sheet,
                                                       .update_existing = update,
                                                       .progress = progress,
                                                       .cancel = cancel});
            });
    } catch (const AppError& e) {
        ui::alert(this, e.message());
        return;
    }
    report_ = std::move(report);
    // Once any row has been created or updated, the flag stays true across runs. A run with 0
    // created and 0 updated, such as one with only skipped rows, does not set it.
    imported_ = imported_ || report_.created + report_.updated > 0;
    show_report();
}

void ImportWizardDialog::show_report() {
    results_->set_results(report_.details);
    QString text =
        QStringLiteral("✅  ") +
        i18n::tr(QStringLiteral("impexp.result"), {{QStringLiteral("created"), report_.created},
                                                   {QStringLiteral("updated"), report_.updated},
                                                   {QStringLiteral("skipped"), report_.skipped},
                                                   {QStringLiteral("errors"), report_.errors},
                                                   {QStringLiteral("total"), report_.total_rows}});
    // After a cancel, an extra line counts the rows that got a result before the stop, taken from
    // the size of details.
    if (report_.cancelled)
        text += QLatin1Char('\n') +
                i18n::tr(QStringLiteral("impexp.cancelled"),
                         {{QStringLiteral("n"), static_cast<int>(report_.details.size())}});
    summary_->setText(text);
    // Uses the warning style when the run was cancelled or had any error row, and the success
    // style otherwise. Re-polishing applies the stylesheet rule for the new object name.
    summary_->setObjectName(report_.cancelled || report_.errors > 0
                                ? QStringLiteral("label_warning")
                                : QStringLiteral("label_success"));
    summary_->style()->unpolish(summary_);
    summary_->style()->polish(summary_);
    // Start is disabled and finished_ is set before show_step, so the buttons switch to their
    // finished state: no Back, and Next reads Finish.
    start_->setEnabled(false);
    start_hint_->setVisible(false);
    finished_ = true;
    show_step(2);
}
