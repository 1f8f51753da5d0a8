#pragma once

// The screens the main window opens, by screen key.
//
// A screen is any QWidget built without arguments. It may offer, and the main
// window then uses:
//   Q_INVOKABLE void refresh();                      called every time it is shown
//   signal void navigate(const QString& screen_key); opens another screen
//                                                    (home, treasury, vaults, settings)
//   signal void toggle_sidebar();                    collapses the sidebar (pos)
//   Q_INVOKABLE QVariant export_state();             work in progress that must
//   Q_INVOKABLE void restore_state(const QVariant&); survive a change of language
//
// A screen that has not been written yet is an honest empty page with its
// title; its line in screens.cpp changes when the screen arrives.

#include <QString>
#include <QWidget>

#include <functional>

using ScreenFactory = std::function<QWidget*()>;

// A new screen for `key`; an empty widget for a key nobody knows.
QWidget* create_screen(const QString& key);

// Replaces the factory of one key and returns the one it replaced (empty when
// none). An empty factory removes the key. For tests, and for wiring that
// cannot live beside the screen.
ScreenFactory set_screen_factory(const QString& key, ScreenFactory factory);

// The page shown for a screen that this build does not have yet.
class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderScreen(const QString& title_key, QWidget* parent = nullptr);
    QString title_key() const { return title_key_; }

private:
    QString title_key_;
};
