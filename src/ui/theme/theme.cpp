/*
 * Puts a theme on the running application: sets the application-wide sheet and, when the theme has
 * a colour table, keeps one StyleRemapper installed as an application event filter that rewrites
 * widgets' own sheets on Polish and StyleChange. Each widget's sheet from before rewriting is
 * stored in its ORIG_CSS_PROPERTY; apply sets and clears that property, and restore_own_sheets
 * reads it back. install_theme removes the previous remapper, restoring every saved sheet, before
 * creating a new one, so at most one remapper exists, held in g_remapper.
 */
#include "ui/theme/theme.h"

#include "core/settings/settings.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace themes {

namespace {

// A QPointer, so it reads null once the remapper object is gone; remove_remapper tests it before
// doing anything.
QPointer<StyleRemapper> g_remapper;

void restore_own_sheets() {
    const auto widgets = QApplication::allWidgets();
    for (QWidget* w : widgets) {
        const QVariant orig = w->property(ORIG_CSS_PROPERTY);
        if (!orig.isValid()) continue;
        // The property is cleared before the sheet is put back, so the widget carries no trace of
        // the earlier rewrite.
        w->setProperty(ORIG_CSS_PROPERTY, QVariant());
        w->setStyleSheet(orig.toString());
    }
}

void remove_remapper(QApplication& app) {
    if (!g_remapper) return;
    // The filter comes off before the sheets are restored, so the restoring setStyleSheet calls
    // are not rewritten again.
    app.removeEventFilter(g_remapper);
    restore_own_sheets();
    delete g_remapper.data();
    g_remapper = nullptr;
}

}  // namespace

StyleRemapper::StyleRemapper(ColorMap mapping, QObject* parent)
    : QObject(parent), mapping_(std::move(mapping)) {}

void StyleRemapper::apply(QWidget* widget) {
    if (!widget || widget->property(NO_REMAP_PROPERTY).toBool()) return;
    const QString css = widget->styleSheet();
    const QVariant orig = widget->property(ORIG_CSS_PROPERTY);
    if (css.isEmpty()) {
        // The screen cleared its sheet: there is nothing of ours left to undo.
        if (orig.isValid()) widget->setProperty(ORIG_CSS_PROPERTY, QVariant());
        return;
    }
    // Our own rewrite seen again (an application-wide style change): nothing new.
    if (orig.isValid() && remap_css(orig.toString(), mapping_) == css) return;

    // A sheet the screen has set: it becomes the one to restore later.
    const QString rewritten = remap_css(css, mapping_);
    // No colour in the table matched. Any saved original is now stale, because the screen replaced
    // the sheet after an earlier rewrite.
    if (rewritten == css) {
        if (orig.isValid()) widget->setProperty(ORIG_CSS_PROPERTY, QVariant());
        return;
    }
    widget->setProperty(ORIG_CSS_PROPERTY, css);
    // Marks the widget whose StyleChange the next call may raise, so eventFilter skips that echo
    // rather than treating the rewritten sheet as a new one from the screen.
    rewriting_ = widget;
    widget->setStyleSheet(rewritten);
    rewriting_ = nullptr;
}

bool StyleRemapper::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Polish || type == QEvent::StyleChange) && watched->isWidgetType() &&
        watched != rewriting_)
        apply(static_cast<QWidget*>(watched));
    // Returns false for every event, so the widget still receives it.
    return false;
}

void install_theme(QApplication& app, const QString& theme_id) {
    register_fonts();
    app.setStyleSheet(build_qss(theme_id));
    // Removing the old remapper also restores the screens' own sheets, before any new table is
    // applied to them.
    remove_remapper(app);

    const Theme* theme = find_theme(theme_id);
    if (!theme || theme->remap.isEmpty()) return;
    g_remapper = new StyleRemapper(theme->remap, &app);
    app.installEventFilter(g_remapper);
    const auto widgets = QApplication::allWidgets();
    // Existing widgets are rewritten here; widgets created later are caught through their Polish
    // event.
    for (QWidget* w : widgets) g_remapper->apply(w);
}

void apply_theme(const QString& theme_id) {
    // With no QApplication running, only the setting is saved.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        install_theme(*app, theme_id);
    save_setting(QStringLiteral("theme"), theme_id);
}

void uninstall_theme(QApplication& app) {
    app.setStyleSheet(QString());
    remove_remapper(app);
}

StyleRemapper* installed_remapper() { return g_remapper.data(); }

}  // namespace themes
