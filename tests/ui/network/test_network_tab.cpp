// The network tab driven with clicks: the status card, the three modes, the
// path test and saving (asking first when the path fails its test).

#include "core/i18n/i18n.h"
#include "core/network/network.h"
#include "support/people.h"
#include "support/test_shop.h"
#include "support/ui/shots.h"
#include "ui/network/network_tab.h"
#include "ui/widgets/message_box.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Fixture for the network tab tests, signed in as a manager. The temporary share folder is removed
// with the fixture. TearDown applies a resolution that points back at the shop's own data folder,
// so a fallback applied in a test does not carry into the next one.
class NetworkTabTest : public testsupport::PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        testsupport::login_as(QStringLiteral("manager"));
    }
    void TearDown() override {
        // Only data_dir is set, so every other field of the Resolution keeps its default.
        network::apply(network::Resolution{.data_dir = shop->data_dir()});
        PeopleTest::TearDown();
    }
    // Gives a null array when the config file cannot be opened. The tests treat that as "never
    // written".
    QByteArray file_text() const {
        QFile f(network::config_path(shop->base_dir()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Reads the file back through the same reader the program uses and keeps only the parsed
    // config.
    network::NetworkConfig saved() const { return network::read_config(shop->base_dir()).config; }
    QTemporaryDir share;
};

// With no config file, the tab starts in standalone mode on page 0 and hides the path and fallback
// lines. Each mode button then switches to its own page: host is page 1, client is page 2.
TEST_F(NetworkTabTest, ATillOfItsOwnShowsItsStateAndEachModeItsPage) {
    NetworkTab tab;
    EXPECT_TRUE(tab.standalone_button()->isChecked());
    EXPECT_EQ(tab.pages()->currentIndex(), 0);
    EXPECT_EQ(tab.status_heading()->text(), i18n::tr("settings.net_standalone_now"));
    EXPECT_TRUE(tab.status_path()->isHidden());
    EXPECT_TRUE(tab.fallback_label()->isHidden());

    QTest::mouseClick(tab.host_button(), Qt::LeftButton);
    EXPECT_EQ(tab.pages()->currentIndex(), 1);
    // The host page shows the shop's data folder with native separators and does not let it be
    // edited.
    EXPECT_EQ(tab.host_folder()->text(), QDir::toNativeSeparators(shop->data_dir()));
    EXPECT_TRUE(tab.host_folder()->isReadOnly());
    QTest::mouseClick(tab.client_button(), Qt::LeftButton);
    EXPECT_EQ(tab.pages()->currentIndex(), 2);
    EXPECT_TRUE(tab.client_path()->text().isEmpty());
}

TEST_F(NetworkTabTest, SavingAClientTestsThePathAndAsksBeforeKeepingOneThatFails) {
    NetworkTab tab;
    QTest::mouseClick(tab.client_button(), Qt::LeftButton);
    // The seam records each message box by kind ("alert", "confirm", "info") and answers confirms
    // with whatever answer was set last.
    ui::MessageBoxSeam seam;

    // No path: refused, nothing written.
    QTest::mouseClick(tab.save_button(), Qt::LeftButton);
    // Exactly one alert is expected, and no confirm, because an empty path is refused before any
    // test of the path.
    ASSERT_EQ(seam.shown(QStringLiteral("alert")).size(), 1u);
    EXPECT_EQ(seam.shown(QStringLiteral("alert"))[0].message,
              i18n::tr("settings.net_path_required"));
    EXPECT_TRUE(file_text().isNull());

    // A path that cannot be reached: the owner is asked; no keeps the file as it was.
    const QString gone = share.filePath(QStringLiteral("gone"));
    QTest::keyClicks(tab.client_path(), gone);
    // The answer must be set before the click, because the question is asked and answered inside
    // the save.
    seam.answer_no();
    QTest::mouseClick(tab.save_button(), Qt::LeftButton);
    auto asked = seam.shown(QStringLiteral("confirm"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].message.startsWith(QStringLiteral("⚠️  ")));
    // The expected texts are Arabic, the language in force for these tests.
    EXPECT_TRUE(asked[0].message.contains(QStringLiteral("المسار غير موجود")));
    EXPECT_TRUE(tab.test_result()->text().startsWith(QStringLiteral("❌  ")));
    EXPECT_TRUE(file_text().isNull());
    // Answering no shows no "saved" note, and the file check just above proves nothing was
    // written.
    EXPECT_TRUE(seam.shown(QStringLiteral("info")).empty());

    // Yes writes it, and the owner is told it applies at the next start.
    seam.answer_yes();
    QTest::mouseClick(tab.save_button(), Qt::LeftButton);
    EXPECT_EQ(saved().mode, network::Mode::client);
    // The path is stored exactly as typed, even though it does not exist.
    EXPECT_EQ(saved().shared_path, gone);
    ASSERT_EQ(seam.shown(QStringLiteral("info")).size(), 1u);
    EXPECT_EQ(seam.shown(QStringLiteral("info"))[0].message, i18n::tr("settings.net_saved"));

    // A folder that passes its test is saved without a question.
    seam.clear();
    // The field is cleared first, or the typed text would be appended to the missing path already
    // in it.
    tab.client_path()->clear();
    QTest::keyClicks(tab.client_path(), share.path());
    QTest::mouseClick(tab.test_button(), Qt::LeftButton);
    EXPECT_TRUE(tab.test_result()->text().startsWith(QStringLiteral("✅  الاتصال ناجح")));
    // A passing test ends with its timing, in the form "… ms)".
    EXPECT_TRUE(tab.test_result()->text().endsWith(QStringLiteral(" ms)")));
    QTest::mouseClick(tab.save_button(), Qt::LeftButton);
    EXPECT_TRUE(seam.shown(QStringLiteral("confirm")).empty());
    EXPECT_EQ(saved().shared_path, share.path());

    // Host and standalone are written as they are.
    QTest::mouseClick(tab.host_button(), Qt::LeftButton);
    QTest::mouseClick(tab.save_button(), Qt::LeftButton);
    EXPECT_EQ(saved().mode, network::Mode::host);
    // Host mode stores the cleaned data-folder path, not the native-separator text shown in the
    // field.
    EXPECT_EQ(saved().shared_path, QDir::cleanPath(shop->data_dir()));
    QTest::mouseClick(tab.standalone_button(), Qt::LeftButton);
    QTest::mouseClick(tab.save_button(), Qt::LeftButton);
    EXPECT_EQ(saved().mode, network::Mode::standalone);
}

// The config names a client share that does not exist. resolve, then local_fallback, then apply
// leaves the program running on its own data. The tab must then show the warning and the lost
// path, with standalone checked as the mode in force.
TEST_F(NetworkTabTest, AClientOnItsOwnDataAfterALostShareShowsTheWarning) {
    const QString gone = share.filePath(QStringLiteral("Davo_Data"));
    network::write_config(shop->base_dir(), {network::Mode::client, gone});
    network::apply(network::local_fallback(network::resolve(shop->base_dir())));

    shots::Camera camera;
    for (const char* lang : {"ar", "en"}) {
        SCOPED_TRACE(lang);
        // The language is set before each new tab is built, so every pass builds its texts in that
        // language.
        shots::Camera::language(lang);
        NetworkTab tab;
        EXPECT_FALSE(tab.fallback_label()->isHidden());
        EXPECT_FALSE(tab.status_path()->isHidden());
        EXPECT_TRUE(tab.status_path()->text().contains(QDir::toNativeSeparators(gone)));
        EXPECT_TRUE(tab.standalone_button()->isChecked());  // the mode in force
        QTest::mouseClick(tab.client_button(), Qt::LeftButton);
        QTest::keyClicks(tab.client_path(), gone);
        QTest::mouseClick(tab.test_button(), Qt::LeftButton);
        // The client path is typed and tested before the picture, so the failed test result
        // appears in it.
        camera.take(tab, QStringLiteral("network_tab_fallback_") + QLatin1String(lang),
                    QSize(900, 720));
    }
}

}  // namespace
