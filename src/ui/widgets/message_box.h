#pragma once

// The program's modal message boxes. Button texts and default titles are
// looked up in the current language each time a box is shown.
//
//   if (!confirm(this, i18n::tr("inv.delete_confirm"))) return;
//   alert(this, e.message());
//
// Tests never see a modal: while a MessageBoxSeam exists every box is
// recorded and answered from its queue instead of being shown.

#include <QString>

#include <deque>
#include <optional>
#include <vector>

class QWidget;

namespace ui {

// True only when the user pressed Yes (No is the default button).
bool confirm(QWidget* parent, const QString& message, const QString& title = QString());
// Warning icon, one OK button; title defaults to common.error.
void alert(QWidget* parent, const QString& message, const QString& title = QString());
// Information icon, one OK button; title defaults to common.done.
void info(QWidget* parent, const QString& message, const QString& title = QString());
// "thermal", "a4", or nothing when the box was cancelled or closed.
std::optional<QString> ask_print_format(QWidget* parent, const QString& title = QString());

// One button of choose(): the key it answers with and its label.
struct Choice {
    QString key;
    QString label;
};
// A question with a button per choice (the first is the default); returns the
// key of the button pressed, or `escape_key` when the box was closed.
QString choose(QWidget* parent, const QString& message, const std::vector<Choice>& choices,
               const QString& escape_key, const QString& title = QString());

// What a box would have shown.
struct ShownBox {
    QString kind;  // "confirm", "alert", "info", "print_format" or "choice"
    QString title;
    QString message;
};

// Replaces every message box while it exists (one at a time; a nested seam
// takes over and hands back on destruction). Answers are taken in order; a box
// with no queued answer gets what its default button would give: No for
// confirm, OK for alert and info, "thermal" for ask_print_format, the escape
// key for choose.
class MessageBoxSeam {
public:
    MessageBoxSeam();
    ~MessageBoxSeam();
    MessageBoxSeam(const MessageBoxSeam&) = delete;
    MessageBoxSeam& operator=(const MessageBoxSeam&) = delete;

    void answer_yes() { answers_.push_back(QStringLiteral("yes")); }
    void answer_no() { answers_.push_back(QStringLiteral("no")); }
    // "thermal", "a4" or "" (cancelled).
    void answer_print_format(const QString& format) { answers_.push_back(format); }
    // The key of one of choose()'s choices.
    void answer_choice(const QString& key) { answers_.push_back(key); }

    const std::vector<ShownBox>& shown() const { return shown_; }
    // The boxes of one kind, in order.
    std::vector<ShownBox> shown(const QString& kind) const;
    int pending_answers() const { return static_cast<int>(answers_.size()); }
    void clear() { shown_.clear(); }

private:
    friend struct SeamAccess;
    std::deque<QString> answers_;
    std::vector<ShownBox> shown_;
    MessageBoxSeam* previous_ = nullptr;
};

}  // namespace ui
