/*
 * Builds the shell shown after sign-in: a network status bar above a row holding the sidebar and a
 * stack of screens, mirrored by language direction. Screens are created on first visit and cached
 * by key. They are wired to the window only through signals and methods they declare, which are
 * looked up by name in their meta-object. on_login sets the user panel, the role's starting screen
 * and the backup timers. A language change rebuilds the cached screens and carries their state
 * across, and logout ends the session and deletes every screen.
 */
#include "ui/main_window/main_window.h"

#include "core/i18n/i18n.h"
#include "core/session/session.h"
#include "core/settings/settings.h"
#include "modules/backup/backup.h"
#include "modules/hr/branches.h"
#include "modules/hr/login.h"
#include "ui/main_window/nav_button.h"
#include "ui/main_window/screens.h"
#include "ui/main_window/sidebar.h"
#include "ui/network/network_status_bar.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/sizing.h"
#include "utils/format/format.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMetaMethod>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <vector>

namespace {

std::function<void()>& event_services_loader() {
    // Function-local statics, shared by every window in the process and created on first use.
    static std::function<void()> loader;
    return loader;
}
bool& event_services_loaded() {
    static bool loaded = false;
    return loaded;
}

bool has_method(const QObject* o, const char* signature) {
    // Expects a normalized signature such as "refresh()". A method is found only if the
    // meta-object system knows it, as it knows signals, slots and invokable methods.
    return o->metaObject()->indexOfMethod(signature) >= 0;
}

// Connects `signal` of a screen, when it has one, to `slot` of the window.
void wire_signal(QWidget* screen, const char* signal, MainWindow* window, const char* slot) {
    const QMetaObject* mo = screen->metaObject();
    const int s = mo->indexOfSignal(signal);
    // A screen without the signal, or a window without the slot, is skipped silently, so screens
    // need not declare it.
    if (s < 0) return;
    const QMetaObject* wmo = window->metaObject();
    const int m = wmo->indexOfMethod(slot);
    if (m < 0) return;
    QObject::connect(screen, mo->method(s), window, wmo->method(m));
}

std::vector<NavItem> entries_for_this_shop() {
    try {
        return nav_for_this_shop(*get_settings());
    } catch (...) {
        return nav_for_this_shop(AppSettings{});
    }
}

}  // namespace

void MainWindow::set_event_services_loader(std::function<void()> loader) {
    event_services_loader() = std::move(loader);
    // Reset, so the next window built runs the new loader even if an earlier loader already ran.
    event_services_loaded() = false;
}

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
    // Subscribers first: the window exists before any sale can be made.
    if (!event_services_loaded() && event_services_loader()) {
        // Runs only for the first window built after a loader is set; later windows skip it.
        event_services_loader()();
        event_services_loaded() = true;
    }

    setObjectName(QStringLiteral("main_window"));
    setWindowTitle(QStringLiteral("Davo"));
    ui::set_minimum_within_screen(this, 1280, 720);

    // Which data this till works on, above everything (hidden on a till of its own).
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new NetworkStatusBar(false, this));
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    column->addLayout(row, 1);

    // The entries are fixed now: a capability switched later shows at the next start.
    sidebar_ = new Sidebar(entries_for_this_shop(), this);
    row->addWidget(sidebar_);
    stack_ = new QStackedWidget(this);
    stack_->setObjectName(QStringLiteral("screen_stack"));
    stack_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    row->addWidget(stack_, 1);

    connect(sidebar_, &Sidebar::screen_clicked, this, &MainWindow::show_screen);
    connect(sidebar_, &Sidebar::toggle_clicked, this, &MainWindow::toggle_sidebar);
    connect(sidebar_, &Sidebar::logout_clicked, this, &MainWindow::request_logout);

    apply_direction();
    i18n::i18n_manager().on_language_change(
        this, [this](const QString& language) { on_lang_change(language); });
}

MainWindow::~MainWindow() = default;

bool MainWindow::sidebar_expanded() const { return sidebar_->is_expanded(); }

void MainWindow::apply_direction() {
    // The widget direction only: the row then mirrors exactly once, putting the
    // sidebar on the right in Arabic and on the left in English. The
    // application's direction sets the base direction text is painted in.
    const Qt::LayoutDirection dir = i18n::get_direction();
    setLayoutDirection(dir);
    QApplication::setLayoutDirection(dir);
}

void MainWindow::refresh_user_panel() {
    const Session& s = session();
    QString name;
    QString role;
    if (s.user) {
        name = s.user->full_name.trimmed();
        // The full name comes first and the username is used when the full name is blank; with no
        // user, both name and role stay empty.
        if (name.isEmpty()) name = s.user->username.trimmed();
        role = ROLE_LABELS.label(s.user->role);
    }
    sidebar_->set_user(name, role);

    QString branch_name;
    try {
        // The same naming rule as the login page's branch chooser applies: the Arabic name when
        // present, else the plain name.
        if (s.branch_uuid && !s.branch_uuid->isEmpty())
            if (const auto b = hr::get_branch(*s.branch_uuid))
                branch_name = b->name_ar.isEmpty() ? b->name : b->name_ar;
    } catch (...) {
        branch_name.clear();  // shown as nothing rather than a wrong branch
    }
    sidebar_->set_branch(branch_name);
}

void MainWindow::on_login() {
    refresh_user_panel();
    apply_direction();
    const int level = session().role_level;
    sidebar_->show_for_level(level);
    // Every sign-in starts from the role's own layout, whatever the last user left.
    if (level <= 1) {
        set_collapsed(true);
        show_screen(QStringLiteral("pos"));
    } else {
        set_collapsed(false);
        show_screen(QStringLiteral("home"));
    }
    // Called on every sign-in, but it creates its timers only once per window.
    start_backup_scheduler();
}

void MainWindow::toggle_sidebar() { sidebar_->set_expanded(!sidebar_->is_expanded()); }

void MainWindow::set_collapsed(bool collapsed) {
    // Toggles only when the state differs from the one asked for. For example, set_collapsed(true)
    // with an expanded sidebar compares true == true and toggles once.
    if (sidebar_->is_expanded() == collapsed) toggle_sidebar();
}

QWidget* MainWindow::get_or_create(const QString& key) {
    // cache_ holds guarded pointers, so a screen deleted elsewhere reads as null and is built
    // again.
    if (QWidget* w = cache_.value(key)) return w;
    QWidget* w = create_screen(key);
    static const QStringList navigating{QStringLiteral("home"), QStringLiteral("treasury"),
                                        QStringLiteral("vaults"), QStringLiteral("settings")};
    // Only these screens get navigate wiring, and only pos gets the sidebar toggle; like-named
    // signals on other screens stay unconnected.
    if (navigating.contains(key)) wire_signal(w, "navigate(QString)", this, "show_screen(QString)");
    if (key == QLatin1String("pos")) wire_signal(w, "toggle_sidebar()", this, "toggle_sidebar()");
    ui::unclip(w);
    stack_->addWidget(w);
    cache_.insert(key, w);
    return w;
}

void MainWindow::show_screen(const QString& key) {
    // Checked before the screen is created, so a screen the role may not open is never built.
    if (session().role_level < required_level(key)) {
        ui::alert(this, i18n::tr("nav.no_permission"));
        return;
    }
    QWidget* w = get_or_create(key);
    current_ = key;
    stack_->setCurrentWidget(w);
    // refresh runs on every show, not only the first, so a cached screen updates its data when
    // revisited.
    if (has_method(w, "refresh()")) QMetaObject::invokeMethod(w, "refresh", Qt::DirectConnection);
    sidebar_->set_active(key);
}

void MainWindow::on_lang_change(const QString&) {
    apply_direction();
    sidebar_->relabel();
    // After the caller (often a screen being rebuilt) has returned.
    QTimer::singleShot(0, this, &MainWindow::rebuild_screens_for_language);
}

void MainWindow::rebuild_screens_for_language() {
    std::vector<std::pair<QString, QVariant>> carried;
    const QStringList keys = cache_.keys();
    for (const QString& key : keys) {
        QWidget* w = cache_.value(key);
        if (!w) continue;
        if (has_method(w, "export_state()")) {
            try {
                QVariant state;
                if (QMetaObject::invokeMethod(w, "export_state", Qt::DirectConnection,
                                              Q_RETURN_ARG(QVariant, state)))
                    carried.emplace_back(key, state);
            } catch (...) {
                // This screen starts empty.
            }
        }
        stack_->removeWidget(w);
        delete w;
    }
    cache_.clear();

    // The current screen is rebuilt first through show_screen, which repeats the permission check
    // and calls refresh.
    if (!current_.isEmpty()) show_screen(current_);
    for (const auto& [key, state] : carried) {
        // Every screen that exported state is created again even if it is not being shown; the
        // current screen is taken from the cache. Its restore_state runs after its refresh.
        QWidget* w = get_or_create(key);
        if (!has_method(w, "restore_state(QVariant)")) continue;
        try {
            QMetaObject::invokeMethod(w, "restore_state", Qt::DirectConnection,
                                      Q_ARG(QVariant, state));
        } catch (...) {
        }
    }
}

void MainWindow::dispose_screens() {
    for (const QPointer<QWidget>& w : std::as_const(cache_)) {
        if (!w) continue;
        stack_->removeWidget(w);
        delete w.data();
    }
    cache_.clear();
    // Cleared so that a language change rebuilds no screen until on_login shows one.
    current_.clear();
}

void MainWindow::request_logout() {
    if (!ui::confirm(this, i18n::tr("auth.logout") + QStringLiteral("?"))) return;
    logout_now();
}

void MainWindow::logout_now() {
    try {
        hr::logout();
    } catch (...) {
        // The audit entry is best effort; the session must end regardless.
    }
    // The session ends before the screens are deleted and before logged_out, so listeners see no
    // signed-in user.
    session().end();
    dispose_screens();
    Q_EMIT logged_out();
}

void MainWindow::start_backup_scheduler() {
    if (backup_timer_) return;
    backup_timer_ = new QTimer(this);
    backup_timer_->setInterval(BACKUP_CHECK_INTERVAL_MS);
    connect(backup_timer_, &QTimer::timeout, this, &MainWindow::check_auto_backup);
    backup_timer_->start();
    // A one-shot check after FIRST_BACKUP_CHECK_MS means the first check does not wait a full
    // BACKUP_CHECK_INTERVAL_MS.
    first_check_ = new QTimer(this);
    first_check_->setSingleShot(true);
    first_check_->setInterval(FIRST_BACKUP_CHECK_MS);
    connect(first_check_, &QTimer::timeout, this, &MainWindow::check_auto_backup);
    first_check_->start();
}

void MainWindow::check_auto_backup() {
    try {
        // Settings are read on each tick, so switching automatic backups on or off takes effect
        // without a restart.
        if (!get_settings()->backup_auto_enabled) return;
        backup::auto_daily_backup();
    } catch (...) {
        // The next hour tries again.
    }
}
