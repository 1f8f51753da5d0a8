#pragma once
// A shop with a signed-in user for the settings screen tests: message boxes
// answered by a seam, file choosers by a queue, one installed printer the
// registry can list, and the language and theme put back afterwards.

#include "core/i18n/i18n.h"
#include "modules/printing/printers.h"
#include "support/people.h"
#include "ui/spreadsheet/background.h"
#include "ui/theme/theme.h"
#include "ui/widgets/message_box.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace settingsui {

class SettingsTest : public testsupport::PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        printers::set_system_printer_source([] {
            return QStringList{QStringLiteral("Till-80mm"), QStringLiteral("Kitchen-58")};
        });
        QApplication::setLayoutDirection(Qt::RightToLeft);
        boxes = std::make_unique<ui::MessageBoxSeam>();
        files = std::make_unique<spreadsheet_ui::FileChoiceSeam>();
    }
    void TearDown() override {
        files.reset();
        boxes.reset();
        printers::set_system_printer_source({});
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
            themes::uninstall_theme(*app);
        i18n::set_language(QStringLiteral("ar"));
        QApplication::setLayoutDirection(Qt::RightToLeft);
        PeopleTest::TearDown();
    }
    QString last(const char* kind) const {
        const auto shown = boxes->shown(QString::fromLatin1(kind));
        return shown.empty() ? QString() : shown.back().message;
    }
    static void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Replaces a field's text by typing; a spin box keeps its suffix and
    // takes the value when focus leaves it.
    static void retype(QWidget* edit, const QString& text) {
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(edit)) {
            spin->selectAll();
            type(spin, text);
            QTest::keyClick(spin, Qt::Key_Tab);
            return;
        }
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        type(edit, text);
    }
    // Types a key at a time, Arabic included (QTest::keyClicks takes Latin-1 only).
    static void type(QWidget* edit, const QString& text) {
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }

    std::unique_ptr<ui::MessageBoxSeam> boxes;
    std::unique_ptr<spreadsheet_ui::FileChoiceSeam> files;
};

}  // namespace settingsui
