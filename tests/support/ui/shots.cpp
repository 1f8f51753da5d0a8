/*
 * Takes screenshots of widgets under a fixed font and the light theme, and checks each one for
 * squeezed text. Camera swaps the application font and theme in its constructor and puts them back
 * in its destructor. take shows the widget, waits for it to paint, saves a PNG into folder(), then
 * runs squeezed over it.
 */
#include "support/ui/shots.h"

#include "app/startup.h"
#include "core/i18n/i18n.h"
#include "ui/theme/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace shots {

QStringList squeezed(QWidget* root, const SqueezeOptions& options) {
    QStringList out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // findChildren searches all descendants. Hidden widgets and widgets named as eliding on
        // purpose are skipped.
        if (!w->isVisible() || options.elided_on_purpose.contains(w->objectName())) continue;
        QString text;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->wordWrap() || l->text().isEmpty()) continue;
            text = l->text();
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (options.skip_buttons_without_text && b->text().isEmpty()) continue;
            text = b->text();
        } else {
            continue;
        }
        const QSize need = w->minimumSizeHint();
        // Being too small in either direction counts. A 40×20 button with text OK and a hint of
        // 56×24 is reported as "OK (40×20 < 56×24)".
        if (w->width() < need.width() || w->height() < need.height())
            out << QStringLiteral("%1 (%2×%3 < %4×%5)")
                       .arg(text)
                       .arg(w->width())
                       .arg(w->height())
                       .arg(need.width())
                       .arg(need.height());
    }
    return out;
}

QString folder() {
    const QString dir =
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../shots"));
    QDir().mkpath(dir);
    return dir;
}

Camera::Camera(SqueezeOptions options)
    : options_(std::move(options)),
      app_(qobject_cast<QApplication*>(QCoreApplication::instance())),
      saved_font_(app_->font()),
      dir_(folder()) {
    app_->setFont(startup::application_font());
    themes::install_theme(*app_, QStringLiteral("light"));
}

Camera::~Camera() {
    themes::uninstall_theme(*app_);
    app_->setFont(saved_font_);
    // The destructor always ends in Arabic, right to left, whatever language was active before the
    // Camera was made.
    i18n::set_language(QStringLiteral("ar"));
    QApplication::setLayoutDirection(Qt::RightToLeft);
}

void Camera::language(const char* code) {
    i18n::set_language(QString::fromLatin1(code));
    QApplication::setLayoutDirection(i18n::get_direction());
}

void Camera::take(QWidget& w, const QString& name, QSize size) {
    // Resizing before show gives the first paint the requested size. An invalid QSize keeps the
    // widget's own size.
    if (size.isValid()) w.resize(size);
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
    QTest::qWait(30);  // tables fit their columns on the next turn
    const QString path = dir_ + u'/' + name + QStringLiteral(".png");
    EXPECT_TRUE(w.grab().save(path)) << path.toStdString();
    const QStringList tight = squeezed(&w, options_);
    EXPECT_TRUE(tight.isEmpty()) << name.toStdString() << ": " << tight.join(u'|').toStdString();
}

}  // namespace shots
