#pragma once

// The treasury and vault screens on a real shop: the treasury tests' people
// and tea, the manager signed in, message boxes answered by a seam, modal
// dialogs driven from inside their own loop, and pictures of the screens in
// build/dev/shots/ taken with the program's theme and font.

#include "modules/treasury/treasury_test_util.h"
#include "ui/login/modal.h"

#include "app/startup.h"
#include "core/i18n/i18n.h"
#include "ui/theme/theme.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/smart_table.h"

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace treasuryui {

using namespace treasurytest;

class ScreenTest : public TreasuryTest {
protected:
    void SetUp() override {
        TreasuryTest::SetUp();
        QApplication::setLayoutDirection(i18n::get_direction());
    }
    void TearDown() override {
        if (themed_) {
            auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
            themes::uninstall_theme(*app);
            app->setFont(saved_font_);
        }
        i18n::set_language(QStringLiteral("ar"));
        QApplication::setLayoutDirection(Qt::RightToLeft);
        TreasuryTest::TearDown();
    }

    // The program's look, for pictures.
    void themed() {
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        saved_font_ = app->font();
        app->setFont(startup::application_font());
        themes::install_theme(*app, QStringLiteral("light"));
        themed_ = true;
    }
    static void in_language(const char* code) {
        i18n::set_language(QString::fromLatin1(code));
        QApplication::setLayoutDirection(i18n::get_direction());
    }
    // Shows `w` at `size`, lets tables fit, and saves it as <name>.png.
    static void shoot(QWidget& w, const QString& name, QSize size = QSize()) {
        if (size.isValid()) w.resize(size);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QApplication::processEvents();
        QTest::qWait(40);
        const QString dir =
            QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../shots");
        QDir().mkpath(dir);
        const QString path = dir + u'/' + name + QStringLiteral(".png");
        ASSERT_TRUE(w.grab().save(path)) << path.toStdString();
    }
    static void set_amount(QDoubleSpinBox* box, const char* value) {
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(value));
        QTest::keyClick(box, Qt::Key_Tab);
    }
    // The texts of one table row.
    static QStringList row_texts(const SmartTable* table, int row) {
        QStringList out;
        for (int c = 0; c < table->columnCount(); ++c)
            out << (table->item(row, c) ? table->item(row, c)->text() : QString());
        return out;
    }

    ui::MessageBoxSeam boxes;

private:
    bool themed_ = false;
    QFont saved_font_;
};

}  // namespace treasuryui
