#pragma once

// The window a user works in after signing in: the sidebar and a stack of
// screens, each built the first time it is opened. Built once per process,
// before anybody signs in; the shell calls on_login() after every sign-in.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QStackedWidget;
class QTimer;
class Sidebar;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // Backup checks: one an hour, and one this long after the first sign-in.
    static constexpr int BACKUP_CHECK_INTERVAL_MS = 3'600'000;
    static constexpr int FIRST_BACKUP_CHECK_MS = 5'000;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Registers the event subscribers of the services that must hear every
    // sale from the start (accounting, then customers, then treasury). Start-up
    // wiring sets it; the first window built runs it, once per process.
    static void set_event_services_loader(std::function<void()> loader);

    void on_login();
    // Asks first; on yes signs out and returns to the login page.
    void request_logout();
    // Signs out without asking: ends the session, disposes of every screen and
    // announces logged_out.
    void logout_now();
    // One backup check (also what the timers run). Never throws.
    void check_auto_backup();

    QString current_key() const { return current_; }
    QWidget* screen(const QString& key) const { return cache_.value(key); }
    QStringList cached_keys() const { return cache_.keys(); }
    Sidebar* sidebar() const { return sidebar_; }
    QStackedWidget* stack() const { return stack_; }
    bool sidebar_expanded() const;
    QTimer* backup_timer() const { return backup_timer_; }
    QTimer* first_backup_check() const { return first_check_; }

public Q_SLOTS:
    // Opens a screen if the signed-in role may; otherwise alerts and stays.
    void show_screen(const QString& key);
    void toggle_sidebar();

Q_SIGNALS:
    // The user signed out; the shell shows its login page.
    void logged_out();

private:
    void apply_direction();
    void on_lang_change(const QString& language);
    void rebuild_screens_for_language();
    QWidget* get_or_create(const QString& key);
    void dispose_screens();
    void set_collapsed(bool collapsed);
    void refresh_user_panel();
    void start_backup_scheduler();

    Sidebar* sidebar_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QHash<QString, QPointer<QWidget>> cache_;
    QString current_;
    QTimer* backup_timer_ = nullptr;
    QTimer* first_check_ = nullptr;
};
