#include "app/app_shell.h"

#include "ui/login/login_screen.h"
#include "ui/main_window/main_window.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>

AppShell::AppShell(QWidget* parent) : QStackedWidget(parent) {
    setObjectName(QStringLiteral("app_shell"));
    setWindowTitle(QStringLiteral("Davo"));
    login_page_ = new LoginScreen(this);
    main_page_ = new MainWindow(this);
    addWidget(login_page_);
    addWidget(main_page_);

    connect(login_page_, &LoginScreen::login_success, this, &AppShell::on_login_success);
    connect(main_page_, &MainWindow::logged_out, this, &AppShell::show_login);

    auto* f11 = new QShortcut(QKeySequence(Qt::Key_F11), this);
    f11->setContext(Qt::WindowShortcut);
    connect(f11, &QShortcut::activated, this, &AppShell::toggle_fullscreen);

    setCurrentWidget(login_page_);
}

void AppShell::on_login_success() {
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
