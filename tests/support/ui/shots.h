#pragma once

// Pictures of screens for a person to look at, written to build/dev/shots/,
// and the check that goes with each: no label or button shown narrower or
// lower than its text needs.

#include <QFont>
#include <QSize>
#include <QString>
#include <QStringList>

class QApplication;
class QWidget;

namespace shots {

struct SqueezeOptions {
    // Buttons without text have nothing to cut (a table's corner button, a
    // line edit's clear button).
    bool skip_buttons_without_text = false;
    // Object names of widgets that elide their text on purpose.
    QStringList elided_on_purpose{};
};

// Visible labels (not word-wrapped, not empty) and buttons under `root` whose
// size is below their minimum size hint, as "text (w×h < w×h)".
QStringList squeezed(QWidget* root, const SqueezeOptions& options = {});

// The folder the pictures go to (made when missing).
QString folder();

// The program's font and light theme for the life of the object; pictures
// taken with the squeeze check. Put back: the font, no theme, Arabic right to
// left.
class Camera {
public:
    explicit Camera(SqueezeOptions options = {});
    ~Camera();
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    // Switches the program's language and layout direction.
    static void language(const char* code);
    // Shows `w` (at `size` when given), grabs it to <name>.png and checks it.
    void take(QWidget& w, const QString& name, QSize size = QSize());

private:
    SqueezeOptions options_;
    QApplication* app_ = nullptr;
    QFont saved_font_;
    QString dir_;
};

}  // namespace shots
