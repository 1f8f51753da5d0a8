#pragma once

// Pictures of the units and variants screens for a person to look at,
// written to build/dev/shots/, each checked for labels and buttons squeezed
// below what their text needs.

#include "app/startup.h"
#include "core/i18n/i18n.h"
#include "ui/theme/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace unitshots {

// Labels and buttons narrower or lower than their text needs.
inline QStringList squeezed(QWidget* root) {
    QStringList out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        QString text;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->wordWrap() || l->text().isEmpty()) continue;
            text = l->text();
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (b->text().isEmpty()) continue;  // no text to cut (a table's corner button)
            text = b->text();
        } else {
            continue;
        }
        const QSize need = w->minimumSizeHint();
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

// The program's font and light theme for the life of the object.
class Camera {
public:
    Camera() {
        app_ = qobject_cast<QApplication*>(QCoreApplication::instance());
        saved_font_ = app_->font();
        app_->setFont(startup::application_font());
        themes::install_theme(*app_, QStringLiteral("light"));
        dir_ = QDir(QCoreApplication::applicationDirPath())
                   .absoluteFilePath(QStringLiteral("../shots"));
        QDir().mkpath(dir_);
    }
    ~Camera() {
        themes::uninstall_theme(*app_);
        app_->setFont(saved_font_);
        i18n::set_language(QStringLiteral("ar"));
        QApplication::setLayoutDirection(Qt::RightToLeft);
    }
    static void language(const char* code) {
        i18n::set_language(QString::fromLatin1(code));
        QApplication::setLayoutDirection(i18n::get_direction());
    }
    // Shows `w` (at `size` when given), grabs it to <name>.png and checks it.
    void take(QWidget& w, const QString& name, QSize size = QSize()) {
        if (size.isValid()) w.resize(size);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        QApplication::processEvents();
        QTest::qWait(30);  // tables fit their columns on the next turn
        const QString path = dir_ + u'/' + name + QStringLiteral(".png");
        EXPECT_TRUE(w.grab().save(path)) << path.toStdString();
        const QStringList tight = squeezed(&w);
        EXPECT_TRUE(tight.isEmpty())
            << name.toStdString() << ": " << tight.join(u'|').toStdString();
    }

private:
    QApplication* app_ = nullptr;
    QFont saved_font_;
    QString dir_;
};

}  // namespace unitshots
