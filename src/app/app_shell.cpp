/*
 * Stacks a login page and the main window in one top-level widget and switches between them. A
 * successful login first prepares the main page, then shows it full screen. A logout from the main
 * page returns to the login page and empties its fields. F11 switches between full screen and
 * maximized.
 */
#include "app/app_shell.h"

#include "ui/login/login_screen.h"
#include "ui/main_window/main_window.h"
#include "ui/network/network_status_bar.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <QVBoxLayout>

AppShell::AppShell(QWidget* parent) : QStackedWidget(parent) {
    setObjectName(QStringLiteral("app_shell"));
    setWindowTitle(QStringLiteral("Davo"));
    login_page_ = new LoginScreen(this);
    main_page_ = new MainWindow(this);
    // The red warning of a till working on its own data after the shared
    // folder could not be reached stays on the login page too.
    if (auto* column = qobject_cast<QVBoxLayout*>(login_page_->layout()))
        column->insertWidget(0, new NetworkStatusBar(true, login_page_));
    addWidget(login_page_);
    addWidget(main_page_);

    connect(login_page_, &LoginScreen::login_success, this, &AppShell::on_login_success);
    connect(main_page_, &MainWindow::logged_out, this, &AppShell::show_login);

    auto* f11 = new QShortcut(QKeySequence(Qt::Key_F11), this);
    // WindowShortcut makes F11 work from whichever page is showing.
    f11->setContext(Qt::WindowShortcut);
    connect(f11, &QShortcut::activated, this, &AppShell::toggle_fullscreen);

    setCurrentWidget(login_page_);
}

void AppShell::on_login_success() {
    // on_login runs before the page is shown, so it is ready when it appears.
    main_page_->on_login();
    setCurrentWidget(main_page_);
    showFullScreen();
}

void AppShell::show_login() {
    setCurrentWidget(login_page_);
    login_page_->clear_fields();
}

void AppShell::toggle_fullscreen() {
    if (isFullScreen())
        showMaximized();
    else
        showFullScreen();
}
