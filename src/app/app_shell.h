#pragma once

#include "ui/login/login_screen.h"
#include "ui/main_window/main_window.h"

#include <QStackedWidget>

// The program's outermost window: a two-page stack holding the login screen
// and the main window, with F11 toggling full screen on either page. Both
// pages are built at once, before anybody signs in.
class AppShell : public QStackedWidget {
    Q_OBJECT
public:
    explicit AppShell(QWidget* parent = nullptr);

    LoginScreen* login_page() const { return login_page_; }
    MainWindow* main_page() const { return main_page_; }

    // Back to the login page with both credential fields empty.
    void show_login();
    // Full screen <-> maximised.
    void toggle_fullscreen();

private:
    void on_login_success();

    LoginScreen* login_page_ = nullptr;
    MainWindow* main_page_ = nullptr;
};
