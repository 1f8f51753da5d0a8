#pragma once

// The pieces the treasury's and the vaults' dialogs are built from, so they
// look and behave alike: a titled column, plain-text labels, a cancel and a
// confirm button, and a service call whose refusal is shown while the dialog
// stays as it was.

#include "core/errors.h"

#include <QString>

#include <exception>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace treasury_ui {

// Direction, object name, title, minimum width and a column with margins.
QVBoxLayout* dialog_frame(QDialog* dialog, const QString& object_name, const QString& title,
                          int min_width);
// Cancel and a confirm button (default, with `object_name`) at the bottom of
// `column`; returns the confirm button.
QPushButton* dialog_buttons(QDialog* dialog, QVBoxLayout* column, const QString& text,
                            const QString& object_name = QStringLiteral("btn_primary"));
// A label that shows its text as typed, never as markup.
QLabel* plain_label(const QString& text, QWidget* parent, const QString& style = QString());
QLineEdit* text_line(const QString& placeholder, QWidget* parent);
// Shows an error in an alert over `parent`.
void show_failure(QWidget* parent, const std::exception& e);

// Runs a service call; true when it went through, else the refusal is shown.
template <class F>
bool attempt(QWidget* parent, F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        show_failure(parent, e);
    }
    return false;
}

}  // namespace treasury_ui
