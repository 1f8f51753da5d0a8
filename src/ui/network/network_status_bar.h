#pragma once

// One line at the top of the window saying which data this till works on.
// Hidden on a till of its own; green for a host, blue for a client; red, on
// every page, when the owner chose to work on this computer's own data because
// the shared folder could not be reached, so nobody sells into the local data
// by mistake for the rest of the day.

#include <QLabel>

class NetworkStatusBar : public QLabel {
    Q_OBJECT
public:
    // With `fallback_only` the bar shows only the red warning (the login page).
    explicit NetworkStatusBar(bool fallback_only = false, QWidget* parent = nullptr);

    // Text and colour again from the state start-up fixed and the language.
    void refresh();

private:
    bool fallback_only_ = false;
};
