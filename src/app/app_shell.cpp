#include "app/app_shell.h"

#include <QKeySequence>
#include <QShortcut>

AppShell::AppShell(QWidget* parent) : QStackedWidget(parent) {
    setObjectName(QStringLiteral("app_shell"));
    setWindowTitle(QStringLiteral("Davo"));
    // The login screen and the main window take these two places as they are
    // built; until then both pages are empty.
    login_page_ = new QWidget(this);
    login_page_->setObjectName(QStringLiteral("login_page"));
    main_page_ = new QWidget(this);
    main_page_->setObjectName(QStringLiteral("main_page"));
    addWidget(login_page_);
    addWidget(main_page_);

    auto* f11 = new QShortcut(QKeySequence(Qt::Key_F11), this);
    f11->setContext(Qt::WindowShortcut);
    connect(f11, &QShortcut::activated, this, &AppShell::toggle_fullscreen);

    setCurrentWidget(login_page_);
}

void AppShell::show_login() { setCurrentWidget(login_page_); }

void AppShell::toggle_fullscreen() {
    if (isFullScreen())
        showMaximized();
    else
        showFullScreen();
}
