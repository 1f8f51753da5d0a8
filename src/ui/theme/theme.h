#pragma once

// Putting a theme on the running application.
//
//   themes::install_theme(app, "paper");   // start-up, and the Settings screen
//
// Besides the application style sheet, a theme may carry a colour remapping
// table: many screens set small sheets of their own with colours from the
// fixed slate-and-blue palette, and a remapper rewrites those as widgets
// appear. The sheet a widget had before rewriting is kept in its
// "_davo_orig_css" property, so that installing another theme puts every
// widget's own sheet back exactly as it was written. A widget with the
// property "noRemap" set to true is never rewritten.

#include "core/themes/themes.h"

#include <QObject>
#include <QPointer>

class QApplication;
class QWidget;

namespace themes {

inline constexpr char ORIG_CSS_PROPERTY[] = "_davo_orig_css";
inline constexpr char NO_REMAP_PROPERTY[] = "noRemap";

// Rewrites widgets' own style sheets with a colour table, as they are first
// polished and whenever their sheet is set again. Never consumes an event.
class StyleRemapper : public QObject {
    Q_OBJECT
public:
    explicit StyleRemapper(ColorMap mapping, QObject* parent = nullptr);

    // Rewrites one widget's own sheet when that changes it.
    void apply(QWidget* widget);
    const ColorMap& mapping() const { return mapping_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ColorMap mapping_;
    QWidget* rewriting_ = nullptr;  // its own style change is not news
};

// Registers the fonts (once), sets the application sheet, undoes the previous
// remapping and, when the theme has a remapping table, installs a remapper
// and applies it to every existing widget.
void install_theme(QApplication& app, const QString& theme_id);
// Installs on the running application (if any) and saves the `theme` setting.
void apply_theme(const QString& theme_id);
// Clears the application sheet, removes the remapper and puts every widget's
// own sheet back.
void uninstall_theme(QApplication& app);
// The remapper in force, or null.
StyleRemapper* installed_remapper();

}  // namespace themes
