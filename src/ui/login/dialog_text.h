#pragma once

// Texts of the sign-in dialogs: the red mark on the field an error is about,
// status lines, and bilingual texts whose Arabic and English lines each read
// in their own direction (so an English full stop stays at the end of its
// line inside a right-to-left dialog).

#include <QString>

class QLabel;
class QWidget;

namespace login_ui {

// Sets or clears the mark; the "invalid" property tells which.
void mark_field(QWidget* field, bool invalid);
bool is_marked(const QWidget* field);

// Shows `text` in a label line by line: each line in the direction of its own
// letters, all lines on the leading side of the label. User text is escaped.
void set_lines(QLabel* label, const QString& text);
// The text given to set_lines (or the label's own plain text).
QString shown_text(const QLabel* label);

// A status line: red for errors, green for good news.
void show_status(QLabel* label, const QString& text, bool error = true);

}  // namespace login_ui
