// Pictures of the sign-in screens and the main window in Arabic and English,
// written to the build folder ("screenshots") for a person to look at, with a
// check that no label or button is squeezed below the size its text needs.

#include "app/startup.h"
#include "core/config.h"
#include "core/i18n/i18n.h"
#include "support/people.h"
#include "support/ui/shots.h"
#include "ui/login/first_run_dialog.h"
#include "ui/login/login_screen.h"
#include "ui/login/recovery_dialog.h"
#include "ui/main_window/main_window.h"
#include "ui/theme/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using shots::squeezed;

// Fixture for the picture test. SetUp sets the start-up font, the layout direction from the
// current language, the light theme and the output folder, in that order. TearDown removes the
// theme, puts the old font back, and returns to Arabic, right to left, so later tests start from
// the same state.
class Screenshots : public testsupport::PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        // SetUp needs a running QApplication: with only a QCoreApplication the cast gives null and
        // the next line dereferences it.
        app = qobject_cast<QApplication*>(QCoreApplication::instance());
        // The application font is shared by the whole process, so it is kept here and restored in
        // TearDown rather than left for later tests.
        saved_font = app->font();
        app->setFont(startup::application_font());
        // As at start-up: right to left before anything is shown.
        QApplication::setLayoutDirection(i18n::get_direction());
        themes::install_theme(*app, QStringLiteral("light"));
        out_dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(out_dir);
    }
    void TearDown() override {
        themes::uninstall_theme(*app);
        app->setFont(saved_font);
        // The test ends in English. TearDown resets to Arabic and right to left whatever the test
        // did, so the next test does not inherit English.
        i18n::set_language(QStringLiteral("ar"));
        QApplication::setLayoutDirection(Qt::RightToLeft);
        PeopleTest::TearDown();
    }
    // Shows the widget and waits until it is exposed, then lets pending layout and paint events
    // run. It grabs the widget to a PNG, loads the file back to prove it is a readable image, and
    // lists any text widgets squeezed below their text size. An ASSERT failure here returns only
    // from take, not from the calling test.
    void take(QWidget* w, const QString& name) {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        // Without this the grab can catch the widget before its layout has settled, and the size
        // check would measure stale geometry.
        QApplication::processEvents();
        const QString path = out_dir + u'/' + name + QStringLiteral(".png");
        ASSERT_TRUE(w->grab().save(path)) << path.toStdString();
        EXPECT_FALSE(QImage(path).isNull());
        // Each squeezed entry is joined with '|' in the failure message, together with the picture
        // name.
        const QStringList tight = squeezed(w);
        EXPECT_TRUE(tight.isEmpty())
            << name.toStdString() << ": " << tight.join(u'|').toStdString();
    }
    QApplication* app = nullptr;
    QFont saved_font;
    QString out_dir;
};

TEST_F(Screenshots, SignInScreensAndTheMainWindowInArabicAndEnglish) {
    // The user is created first so that login_as further down can sign in as it.
    testsupport::create_user(QStringLiteral("admin"));
    {
        // Each dialog lives in its own block and is destroyed before the next picture is taken.
        FirstRunDialog first_run;
        first_run.full_name_edit()->setText(QStringLiteral("صاحب المتجر"));
        first_run.create_button()->click();  // shows the status line for the missing username
        take(&first_run, QStringLiteral("first_run_ar"));
    }
    {
        RecoveryDialog recovery(nullptr, RecoveryOptions{QStringLiteral("1A2B-3C4D-5E6F-7A8B"),
                                                         {QStringLiteral("+218 91 234 5678"),
                                                          QStringLiteral("+218 91 234 5678")},
                                                         QByteArray(32, '\1')});
        take(&recovery, QStringLiteral("recovery_ar"));
    }
    LoginScreen login;
    // A fixed 1280x720 size keeps the Arabic and English pictures of the same screen comparable.
    login.resize(1280, 720);
    login.error_line()->setText(QStringLiteral("كلمة المرور غير صحيحة"));
    take(&login, QStringLiteral("login_ar"));

    testsupport::login_as(QStringLiteral("admin"), QString::fromLatin1(config::MAIN_BRANCH_UUID));
    MainWindow main;
    main.resize(1280, 720);
    main.on_login();
    take(&main, QStringLiteral("main_ar"));

    // The same main window and login screen are shot again without being rebuilt. They must
    // therefore pick up the new language themselves, and the 50 ms wait lets queued events reach
    // them first.
    i18n::set_language(QStringLiteral("en"));
    QTest::qWait(50);
    take(&main, QStringLiteral("main_en"));
    take(&login, QStringLiteral("login_en"));
    // The collapsed sidebar is shot as well, so the squeeze check also covers its narrow state.
    main.toggle_sidebar();
    take(&main, QStringLiteral("main_en_collapsed"));
}

}  // namespace
