#pragma once

#include <QStackedWidget>

// The program's outermost window: a two-page stack holding the login page and
// the main page, with F11 toggling full screen on either page.
class AppShell : public QStackedWidget {
    Q_OBJECT
public:
    explicit AppShell(QWidget* parent = nullptr);

    QWidget* login_page() const { return login_page_; }
    QWidget* main_page() const { return main_page_; }

    // Back to the login page.
    void show_login();
    // Full screen <-> maximised.
    void toggle_fullscreen();

private:
    QWidget* login_page_ = nullptr;
    QWidget* main_page_ = nullptr;
};
