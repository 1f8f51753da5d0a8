/*
 * Builds the backup settings tab: a card with the automatic-backup switch and the extra folder,
 * buttons to back up now, restore from a chosen file or open the backup folder, and a table of
 * archives. load() fills the switch and folder from the stored settings and then calls
 * load_list(), which rebuilds the status line and the table from backup::list_backups();
 * backup_now(), delete_row() and a failed restore call load_list() again. Each table row keeps its
 * archive's path as row data, and the double-click, the context menu and delete_row() all read the
 * path back from there. restore() sets restoring_ and disables the buttons and table while it
 * runs, and emits data_restored() only when it succeeds.
 */
#include "ui/settings/backup_tab.h"

#include "core/i18n/i18n.h"
#include "core/settings/settings.h"
#include "core/settings/settings_edit.h"
#include "modules/backup/backup.h"
#include "ui/settings/guarded.h"
#include "ui/spreadsheet/background.h"
#include "ui/widgets/simple_widgets.h"
#include "ui/widgets/smart_table.h"
#include "ui/widgets/table_toolbar.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <atomic>

namespace {

// Turns a backup's stored label into its translated type name. A label outside the four known ones
// is shown as it stands rather than left blank.
QString type_text(const QString& label) {
    if (label == QLatin1String("manual")) return i18n::tr("settings.backup_manual");
    if (label == QLatin1String("auto")) return i18n::tr("settings.backup_automatic");
    if (label == QLatin1String("pre_restore")) return i18n::tr("settings.backup_pre_restore");
    if (label == QLatin1String("backup")) return i18n::tr("settings.backup_copy");
    return label;
}

// Shows an ISO date-time as day/month/year hours:minutes. Text that does not parse is returned
// unchanged, so an odd created_at still shows something in the list.
QString shown_time(const QString& iso) {
    const QDateTime t = QDateTime::fromString(iso, Qt::ISODate);
    return t.isValid() ? t.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : iso;
}

// Two decimals, for example 1.5 becomes "1.50". Callers add " MB" where the unit is wanted.
QString mb(double size_mb) { return QString::number(size_mb, 'f', 2); }

}  // namespace

// The whole tab sits in a resizable, frameless scroll area, so the card, buttons and list can
// scroll when the window is short.
BackupTab::BackupTab(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* body = new QWidget(scroll);
    scroll->setWidget(body);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(12);

    auto* title = new QLabel(i18n::tr("settings.backup_title"), body);
    title->setStyleSheet(QStringLiteral("font-size:16px; font-weight:bold;"));
    column->addWidget(title);
    auto* intro = new QLabel(i18n::tr("settings.backup_intro"), body);
    intro->setObjectName(QStringLiteral("label_muted"));
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto* card = new QFrame(body);
    card->setObjectName(QStringLiteral("backup_card"));
    // The selector names the card's object name because QLabel derives from QFrame. A plain QFrame
    // rule would also draw the green border around every label inside the card.
    card->setStyleSheet(
        QStringLiteral("QFrame#backup_card { border:1.5px solid #10B981; "
                       "border-radius:10px; background:rgba(16, 185, 129, 20); }"));
    auto* card_column = new QVBoxLayout(card);
    auto_ = new QCheckBox(i18n::tr("settings.backup_auto_enable"), card);
    card_column->addWidget(auto_);
    auto* folder_row = new QHBoxLayout();
    folder_row->addWidget(
        new QLabel(i18n::tr("settings.backup_extra_folder") + QStringLiteral(":"), card));
    folder_ = new QLineEdit(card);
    folder_->setPlaceholderText(i18n::tr("settings.backup_extra_hint"));
    folder_row->addWidget(folder_, 1);
    auto* browse = new QPushButton(i18n::tr("settings.browse"), card);
    browse->setObjectName(QStringLiteral("btn_ghost"));
    // The folder picker opens at the folder already typed. Cancelling returns an empty string,
    // which leaves the field as it was.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(
            this, i18n::tr("settings.pick_extra_folder"), folder_->text());
        if (!dir.isEmpty()) folder_->setText(dir);
    });
    folder_row->addWidget(browse);
    card_column->addLayout(folder_row);
    auto* cloud_hint = new QLabel(i18n::tr("settings.backup_cloud_hint"), card);
    cloud_hint->setObjectName(QStringLiteral("label_muted"));
    cloud_hint->setWordWrap(true);
    card_column->addWidget(cloud_hint);
    save_ = new QPushButton(i18n::tr("settings.backup_save"), card);
    save_->setObjectName(QStringLiteral("btn_primary"));
    connect(save_, &QPushButton::clicked, this, &BackupTab::save_settings);
    card_column->addWidget(save_, 0, Qt::AlignLeading);
    column->addWidget(card);

    status_ = new QLabel(body);
    status_->setWordWrap(true);
    column->addWidget(status_);

    // backup_ and restore_file_ are kept as members because restore() disables and re-enables
    // them. The open-folder button never needs to change state, so it stays local.
    auto* buttons = new ToolbarRow(body);
    backup_ = buttons->add_button(i18n::tr("settings.backup_now"), QStringLiteral("btn_success"));
    restore_file_ =
        buttons->add_button(i18n::tr("settings.restore_from_file"), QStringLiteral("btn_warning"));
    auto* open_folder =
        buttons->add_button(i18n::tr("settings.open_backup_folder"), QStringLiteral("btn_ghost"));
    buttons->add_stretch();
    connect(backup_, &QPushButton::clicked, this, &BackupTab::backup_now);
    connect(restore_file_, &QPushButton::clicked, this, &BackupTab::restore_from_file);
    // If the system cannot open the folder, its path is shown in a message instead, so the user
    // can still find the archives by hand.
    connect(open_folder, &QPushButton::clicked, this, [this] {
        const QString dir = backup::get_backup_dir();
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(dir)))
            ui::info(this, i18n::tr("settings.backup_folder", {{QStringLiteral("path"), dir}}));
    });
    column->addWidget(buttons);
    result_ = new QLabel(body);
    result_->setWordWrap(true);
    column->addWidget(result_);

    auto* list_title = new QLabel(i18n::tr("settings.available_backups"), body);
    list_title->setStyleSheet(QStringLiteral("font-weight:bold;"));
    column->addWidget(list_title);
    table_ = new SmartTable({i18n::tr("settings.backup_name"), i18n::tr("settings.backup_type"),
                             i18n::tr("settings.backup_size"), i18n::tr("settings.backup_date"),
                             i18n::tr("settings.backup_action")},
                            body);
    table_->stretch_col(0);
    table_->setColumnWidth(1, 90);
    table_->setColumnWidth(2, 90);
    table_->setColumnWidth(3, 160);
    table_->setColumnWidth(4, 160);
    table_->setMinimumHeight(260);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table_, &QWidget::customContextMenuRequested, this, &BackupTab::show_menu);
    // A double-click on any cell restores the archive whose path is stored as the row's data.
    // restore() still asks for confirmation and ignores an empty path.
    connect(table_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { restore(table_->get_data(row).toString()); });
    column->addWidget(
        new TableToolbar(table_, i18n::tr("settings.available_backups"), true, false, body));
    column->addWidget(table_);
    auto* hint = new QLabel(i18n::tr("settings.backup_hint"), body);
    hint->setObjectName(QStringLiteral("label_muted"));
    hint->setWordWrap(true);
    column->addWidget(hint);
}

// The switch and the folder field show the stored settings, not unsaved edits, each time the tab
// is loaded.
void BackupTab::load() {
    const auto s = get_settings();
    auto_->setChecked(s->backup_auto_enabled);
    folder_->setText(s->backup_cloud_folder);
    load_list();
}

void BackupTab::load_list() {
    std::vector<backup::BackupRecord> all;
    // If listing fails, guarded shows the error and the status line and table keep their previous
    // contents.
    if (!settings_ui::guarded(this, [&] { all = backup::list_backups(); })) return;
    if (all.empty()) {
        status_->setText(i18n::tr("settings.no_backups"));
    } else {
        // The status line reports the first record of the list as the last backup, with its time
        // and size.
        status_->setText(QStringLiteral("📌  ") +
                         i18n::tr("settings.last_backup",
                                  {{QStringLiteral("t"), shown_time(all.front().created_at)},
                                   {QStringLiteral("size"), mb(all.front().size_mb)}}));
    }
    // The table is refilled between populate_start and populate_end. add_row gets no cell texts
    // and the path as row data; each cell is then set separately, and column 0 carries the path
    // once more.
    table_->populate_start();
    for (const backup::BackupRecord& r : all) {
        const int row = table_->add_row({}, r.path);
        table_->set_cell(row, 0, r.name);
        table_->set_data(row, 0, r.path);
        // Automatic backups are coloured green in the type column; every other label is blue.
        table_->set_cell(row, 1, type_text(r.label),
                         r.label == QLatin1String("auto") ? QStringLiteral("#10B981")
                                                          : QStringLiteral("#3B82F6"));
        table_->set_cell(row, 2, mb(r.size_mb) + QStringLiteral(" MB"));
        table_->set_cell(row, 3, shown_time(r.created_at));
        table_->set_cell(row, 4, i18n::tr("settings.restore"), QStringLiteral("#D97706"), true);
    }
    table_->populate_end();
}

// The switch is stored as "1" or "0" and the folder trimmed, so a folder of only spaces is saved
// as empty. The confirmation appears only when guarded reports success.
void BackupTab::save_settings() {
    const bool ok = settings_ui::guarded(this, [&] {
        settings_edit::save_values(
            {{QStringLiteral("backup_auto_enabled"),
              auto_->isChecked() ? QStringLiteral("1") : QStringLiteral("0")},
             {QStringLiteral("backup_cloud_folder"), folder_->text().trimmed()}});
    });
    if (ok) ui::info(this, i18n::tr("settings.backup_saved"));
}

// Errors are caught here rather than through guarded so the alert can use the backup_failed
// wording. The list is reloaded only after an archive was actually made.
void BackupTab::backup_now() {
    backup::BackupRecord rec;
    try {
        rec = backup::create_backup(QStringLiteral("manual"));
    } catch (const AppError& e) {
        ui::alert(this, i18n::tr("settings.backup_failed", {{QStringLiteral("err"), e.message()}}));
        return;
    } catch (const std::exception& e) {
        ui::alert(this, i18n::tr("settings.backup_failed",
                                 {{QStringLiteral("err"), QString::fromUtf8(e.what())}}));
        return;
    }
    load_list();
    QString text = QStringLiteral("✅  ") +
                   i18n::tr("settings.backup_created", {{QStringLiteral("name"), rec.name},
                                                        {QStringLiteral("size"), mb(rec.size_mb)}});
    // "ok" adds a note that the extra copy was made. A status such as "failed: disk full" has its
    // prefix cut, and "disk full" is shown as a warning on a new line. Any other status adds
    // nothing.
    if (rec.cloud_status == QLatin1String("ok")) {
        text += QStringLiteral(" ") + i18n::tr("settings.backup_copied_extra");
    } else if (rec.cloud_status.startsWith(QLatin1String("failed: "))) {
        text += QStringLiteral("\n⚠️  ") +
                i18n::tr("settings.extra_copy_failed",
                         {{QStringLiteral("err"), rec.cloud_status.mid(int(qstrlen("failed: ")))}});
    }
    // The same text stays in result_ after the message box is closed.
    result_->setText(text);
    ui::info(this, text);
}

void BackupTab::restore_from_file() {
    const QString path = spreadsheet_ui::choose_open_file(
        this, i18n::tr("settings.pick_backup_file"), QStringLiteral("Backup Files (*.zip)"));
    // A cancelled file picker gives an empty path, so nothing is restored.
    if (!path.isEmpty()) restore(path);
}

bool BackupTab::restore(const QString& path) {
    // One restore at a time: the dialog blocks the window, and a second
    // request (a queued double-click) while one runs is ignored.
    if (restoring_ || path.isEmpty()) return false;
    // Confirmation comes before the flag is set, so a declined restore leaves every control
    // enabled.
    if (!ui::confirm(this, i18n::tr("settings.restore_warning"))) return false;
    // While the restore runs, the flag and the disabled controls block a new backup or a second
    // restore. Both outcomes reset them before any message is shown.
    restoring_ = true;
    backup_->setEnabled(false);
    restore_file_->setEnabled(false);
    table_->setEnabled(false);
    backup::RestoreResult result;
    QString failure;
    try {
        // The work ignores the progress callback and the cancel flag it is given. An AppError or
        // other exception escaping this call becomes the failure text.
        spreadsheet_ui::run_in_background(
            this, i18n::tr("settings.restoring"),
            [&](const spreadsheet::ProgressFn&, const std::atomic_bool*) {
                result = backup::restore_backup(path);
            },
            false);
    } catch (const AppError& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    restoring_ = false;
    backup_->setEnabled(true);
    restore_file_->setEnabled(true);
    table_->setEnabled(true);
    // On failure the list is reloaded and false is returned without emitting data_restored.
    if (!failure.isEmpty()) {
        ui::alert(this, i18n::tr("settings.restore_failed", {{QStringLiteral("err"), failure}}));
        load_list();
        return false;
    }
    QString done = i18n::tr("settings.restore_done");
    // A non-empty notice from the restore is appended after a blank line.
    if (!result.notice.isEmpty()) done += QStringLiteral("\n\n") + result.notice;
    ui::info(this, done);
    Q_EMIT data_restored();
    return true;
}

// A row without a path is ignored. The list is reloaded whether the deletion went through or
// guarded showed an error.
void BackupTab::delete_row(int row) {
    const QString path = table_->get_data(row).toString();
    if (path.isEmpty() || !ui::confirm(this, i18n::tr("settings.delete_backup_q"))) return;
    settings_ui::guarded(this, [&] { backup::delete_backup(path); });
    load_list();
}

void BackupTab::show_menu(const QPoint& at) {
    // Only the vertical position picks the row. A click below the last row gives -1, and no menu
    // appears.
    const int row = table_->rowAt(at.y());
    if (row < 0) return;
    QMenu menu(this);
    // The actions capture the row index and read its path only when chosen, through the same
    // restore() and delete_row() used elsewhere.
    menu.addAction(i18n::tr("settings.restore_this"), this,
                   [this, row] { restore(table_->get_data(row).toString()); });
    menu.addSeparator();
    menu.addAction(i18n::tr("settings.delete_backup"), this, [this, row] { delete_row(row); });
    // The context-menu position of a scroll area's table is given in viewport coordinates, so it
    // is mapped from the viewport to the screen.
    menu.exec(table_->viewport()->mapToGlobal(at));
}
