#include "app/startup.h"

#include "app/app_shell.h"
#include "app/rescue_dialog.h"
#include "core/config.h"
#include "core/db/schema.h"
#include "core/errors.h"
#include "core/network/network.h"
#include "core/network/share_guard.h"
#include "core/settings/settings.h"
#include "platform/platform.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/sizing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QTimer>

#include <cstdio>

namespace startup {

Hooks& hooks() {
    static Hooks h;
    return h;
}

bool create_folders() {
    if (config::ensure_folders()) return true;
    std::fprintf(stdout, "[startup] cannot create the data folders under %s\n",
                 config::paths().data_dir.toUtf8().constData());
    return false;
}

QFont application_font() {
    QFont font(QStringLiteral("Segoe UI"), 12);
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Noto Sans Arabic"),
                      QStringLiteral("Noto Naskh Arabic"), QStringLiteral("DejaVu Sans")});
    return font;
}

void prepare_application(QApplication& app) {
    // Right to left before any setting is read: the program is Arabic-first.
    app.setLayoutDirection(Qt::RightToLeft);
    app.setFont(application_font());
    app.setApplicationName(QString::fromLatin1(config::APP_NAME));
    app.setApplicationVersion(config::app_version());

    platform::set_app_user_model_id(QString::fromLatin1(config::APP_USER_MODEL_ID));

    const QString icon = config::paths().icon_file;
    if (QFileInfo::exists(icon)) app.setWindowIcon(QIcon(icon));

    // Installers look for the marker; a second copy is allowed and shares the data.
    platform::hold_instance_mutex(QString::fromLatin1(config::INSTANCE_MUTEX_NAME));
}

QString bootstrap_failure_text(const QString& error) {
    return QStringLiteral(
               "تعذّر فتح قاعدة البيانات أو تحديثها، ولن يبدأ البرنامج.\n"
               "The database could not be opened or upgraded; the program "
               "will not start.\n\n") +
           config::paths().db_path + QStringLiteral("\n") + error;
}

namespace {

RescueChooser g_rescue_chooser;

void say(const char* area, const QString& text) {
    std::fprintf(stdout, "[%s] %s\n", area, text.toUtf8().constData());
    std::fflush(stdout);
}

QString error_text(const std::exception& e) {
    if (const auto* a = dynamic_cast<const AppError*>(&e)) return a->message();
    if (const auto* d = dynamic_cast<const DbError*>(&e)) return d->message();
    return QString::fromUtf8(e.what());
}

std::optional<QString> ask_owner(const QString& message,
                                 const std::vector<backup::BackupRecord>& backups) {
    if (g_rescue_chooser) return g_rescue_chooser(message, backups);
    DatabaseRescueDialog dialog(message, backups);
    dialog.exec();
    return dialog.chosen_path();
}

// The newest backups, when the database file is one a restore may replace
// before anybody signs in; nothing otherwise (a locked or read-only file is
// no reason to replace the shop's data).
std::vector<backup::BackupRecord> rescue_candidates() {
    try {
        if (!backup::rescue_restore_allowed()) return {};
        std::vector<backup::BackupRecord> all = backup::list_backups();
        if (all.size() > static_cast<std::size_t>(RESCUE_BACKUPS_SHOWN))
            all.resize(RESCUE_BACKUPS_SHOWN);
        return all;
    } catch (const std::exception& e) {
        say("backup", QStringLiteral("backups not offered: ") + error_text(e));
        return {};
    }
}

// Shows the failure and lets the owner restore a backup. True once one was
// restored; false when the owner quit or there was nothing to offer.
bool offer_rescue(const QString& failure) {
    const std::vector<backup::BackupRecord> offered = rescue_candidates();
    if (offered.empty()) {
        ask_owner(failure, offered);  // the message and the way out only
        return false;
    }
    QString message = failure;
    for (;;) {
        const std::optional<QString> chosen = ask_owner(message, offered);
        if (!chosen) return false;
        try {
            const backup::RestoreResult done = backup::restore_backup(*chosen);
            say("backup", QStringLiteral("restored ") + *chosen);
            if (!done.notice.isEmpty()) say("backup", done.notice);
            return true;
        } catch (const std::exception& e) {
            say("backup", QStringLiteral("restore of %1 failed: %2").arg(*chosen, error_text(e)));
            // Restored data whose pictures could not all be copied is a
            // database that works again: start-up tries it.
            if (!backup::rescue_restore_allowed()) return true;
            message = QStringLiteral(
                          "تعذّرت استعادة النسخة الاحتياطية / The backup could not be "
                          "restored:\n") +
                      error_text(e);
        }
    }
}

}  // namespace

namespace {
// A write found the shared folder gone while the program runs.
bool ask_about_lost_share(const QString& message) {
    return ui::choose(QApplication::activeWindow(), message,
                      {{QStringLiteral("retry"), QStringLiteral("إعادة المحاولة / Retry")},
                       {QStringLiteral("cancel"), QStringLiteral("إلغاء / Cancel")}},
                      QStringLiteral("cancel"),
                      QStringLiteral("مجلد البيانات المشترك / Shared data folder")) == u"retry";
}
}  // namespace

QString share_problem_question(const QString& problem) {
    return problem + QStringLiteral(
                         "\n\nالعمل على بيانات هذا الجهاز يعني أن مبيعاته لن تظهر على "
                         "الأجهزة الأخرى حتى يعود المجلد المشترك.\n"
                         "Working on this computer's own data means its sales will not be "
                         "seen by the other tills until the shared folder is back.");
}

bool choose_data_folder(bool interactive) {
    const QString base = config::paths().base_dir;
    for (;;) {
        const network::Resolution r = network::resolve(base);
        if (r.problem.isEmpty()) {
            network::apply(r);
            if (r.mode != network::Mode::standalone) {
                say("network", network::mode_name(r.mode) + QStringLiteral(" on ") + r.data_dir);
                network::set_share_lost_handler(ask_about_lost_share);
            }
            return true;
        }
        say("network", r.problem);
        if (!interactive) return false;
        const QString answer = ui::choose(
            nullptr, share_problem_question(r.problem),
            {{QStringLiteral("retry"), QStringLiteral("إعادة المحاولة / Retry")},
             {QStringLiteral("local"),
              QStringLiteral("العمل على بيانات هذا الجهاز / Work on this computer's own data")},
             {QStringLiteral("quit"), QStringLiteral("خروج / Quit")}},
            QStringLiteral("quit"), QStringLiteral("مجلد البيانات المشترك / Shared data folder"));
        if (answer == u"retry") continue;
        if (answer != u"local") return false;
        const network::Resolution local = network::local_fallback(r);
        network::apply(local);
        say("network", QStringLiteral("working on this computer's own data in ") + local.data_dir);
        return true;
    }
}

void set_rescue_chooser(RescueChooser chooser) { g_rescue_chooser = std::move(chooser); }

bool open_database(bool interactive) {
    for (;;) {
        QString error;
        try {
            db::init_db();
            return true;
        } catch (const std::exception& e) {
            error = error_text(e);
        }
        say("database", error);
        // A restored backup goes through the bootstrap again before start-up
        // goes on.
        if (!interactive || !offer_rescue(bootstrap_failure_text(error))) return false;
    }
}

QString startup_theme_id() {
    const QString theme = get_settings()->theme;
    return theme.isEmpty() ? QStringLiteral("light") : theme;
}

bool run_service_steps(QApplication& app) {
    Hooks& h = hooks();
    if (h.ensure_admin_exists && !h.ensure_admin_exists()) return false;

    if (h.auto_daily_backup && get_settings()->backup_auto_enabled) {
        try {
            h.auto_daily_backup();
        } catch (...) {
            // A missed backup never keeps the shop from opening.
        }
    }

    if (h.post_unposted) {
        try {
            h.post_unposted();
        } catch (...) {
            // The books catch up later (the accounting screen, the next start).
        }
    }

    if (h.load_language)
        app.setLayoutDirection(h.load_language() ? Qt::RightToLeft : Qt::LeftToRight);

    if (h.install_theme) h.install_theme(app, startup_theme_id());
    return true;
}

namespace {
// For measuring start-up: quit as soon as the first window has been shown.
// Armed before the service steps, because on a shop without users the first
// window is the first-run setup; no event loop runs before either window.
void quit_when_shown_if_asked(QApplication& app) {
    if (qEnvironmentVariableIsEmpty("DAVO_QUIT_WHEN_SHOWN")) return;
    QTimer::singleShot(0, &app, [] {
        // Quitting does not end a dialog's own loop; closing the setup does,
        // and start-up then ends with status 0.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
            return;
        }
        QCoreApplication::quit();
    });
}
}  // namespace

int run(QApplication& app) {
    prepare_application(app);
    // The data folder is known only once the network settings were read; the
    // owner may have to be asked, so the application exists by then.
    if (!choose_data_folder()) return 0;
    create_folders();
    if (!open_database()) return 1;
    quit_when_shown_if_asked(app);
    if (!run_service_steps(app)) return 0;

    AppShell shell;
    ui::set_minimum_within_screen(&shell, 1280, 720);
    shell.show();
    return app.exec();
}

}  // namespace startup
