// Where a path lives, decided from its spelling and (for drives) the drive
// type Windows reports: a data folder on a share or a mapped network drive
// must not get SQLite's write-ahead log.

#include "platform/platform.h"

#include <QDir>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using platform::DriveType;

const QString VOLUME = QStringLiteral("\\\\?\\Volume{0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0}\\");

// The drives of a till with a fixed disk, a USB stick and the host's share
// mapped as Z:. Any other drive letter does not exist.
DriveType till_drive(const QString& root) {
    static const QMap<QString, DriveType> drives = {
        {QStringLiteral("C:\\"), DriveType::fixed},
        {QStringLiteral("E:\\"), DriveType::removable},
        {QStringLiteral("Z:\\"), DriveType::remote},
        {VOLUME, DriveType::fixed},
    };
    return drives.value(root, DriveType::no_root_dir);
}

TEST(WindowsPaths, NetworkOrLocal) {
    struct Case {
        const char* what;
        QString path;
        bool network;
        QString asked;  // the drive root Windows is asked about; empty: none
    };
    const QString none;
    const Case cases[] = {
        {"UNC share", QStringLiteral("\\\\SHOP-PC\\Davo_Data"), true, none},
        {"UNC share, forward slashes", QStringLiteral("//shop-pc/Davo_Data/data"), true, none},
        {"UNC share, mixed slashes", QStringLiteral("\\\\shop-pc/Davo_Data"), true, none},
        {"Arabic computer and share names", QStringLiteral("\\\\حاسوب-المحل\\بيانات"), true, none},
        {"long-path UNC", QStringLiteral("\\\\?\\UNC\\shop-pc\\Davo_Data\\data"), true, none},
        {"long-path UNC, lower case", QStringLiteral("\\\\?\\unc\\shop-pc\\share"), true, none},
        {"device-namespace UNC", QStringLiteral("\\\\.\\UNC\\shop-pc\\share"), true, none},
        {"mapped drive", QStringLiteral("Z:\\Davo\\data"), true, QStringLiteral("Z:\\")},
        {"mapped drive, lower case and slashes", QStringLiteral("z:/davo/data"), true,
         QStringLiteral("Z:\\")},
        {"mapped drive alone", QStringLiteral("Z:"), true, QStringLiteral("Z:\\")},
        {"mapped drive, drive-relative", QStringLiteral("Z:data"), true, QStringLiteral("Z:\\")},
        {"mapped drive, long path", QStringLiteral("\\\\?\\Z:\\data"), true,
         QStringLiteral("Z:\\")},
        {"Arabic folder on a mapped drive", QStringLiteral("Z:\\محل\\بيانات"), true,
         QStringLiteral("Z:\\")},
        {"local disk", QStringLiteral("C:\\Program Files\\Davo\\data"), false,
         QStringLiteral("C:\\")},
        {"local disk, long path (not a share)", QStringLiteral("\\\\?\\C:\\Davo\\data"), false,
         QStringLiteral("C:\\")},
        {"USB stick", QStringLiteral("E:\\data"), false, QStringLiteral("E:\\")},
        {"drive that does not exist", QStringLiteral("Q:\\data"), false, QStringLiteral("Q:\\")},
        {"volume name", VOLUME + QStringLiteral("Davo\\data"), false, VOLUME},
        {"named pipe", QStringLiteral("\\\\.\\pipe\\davo"), false, none},
        {"not a drive letter", QStringLiteral("1:\\data"), false, none},
        {"POSIX path", QStringLiteral("/srv/davo/data"), false, none},
        {"relative", QStringLiteral("data"), false, none},
        {"empty", QString(), false, none},
    };
    for (const Case& c : cases) {
        QStringList asked;
        const bool network = platform::is_network_path_on_windows(c.path, [&](const QString& root) {
            asked << root;
            return till_drive(root);
        });
        EXPECT_EQ(network, c.network) << c.what;
        EXPECT_EQ(asked, c.asked.isEmpty() ? QStringList() : QStringList{c.asked})
            << c.what << ": " << asked.join(" | ").toStdString();
    }
}

TEST(WindowsPaths, SharesAreNetworkOnEveryPlatform) {
    // The same spelling rule serves the other platforms, which then ask their
    // own file system; a local temporary folder is not on the network.
    EXPECT_TRUE(platform::is_network_path(QStringLiteral("//shop-pc/Davo_Data")));
    EXPECT_TRUE(platform::is_network_path(QStringLiteral("\\\\shop-pc\\Davo_Data")));
    EXPECT_FALSE(platform::is_network_path(QDir::tempPath()));
}

TEST(WindowsPaths, LongPathPrefixIsDropped) {
    struct Case {
        QString path;
        QString plain;
    };
    const Case cases[] = {
        {QStringLiteral("\\\\?\\C:\\Program Files\\Davo\\davo.exe"),
         QStringLiteral("C:\\Program Files\\Davo\\davo.exe")},
        {QStringLiteral("\\\\?\\UNC\\shop-pc\\Davo\\davo.exe"),
         QStringLiteral("\\\\shop-pc\\Davo\\davo.exe")},
        {QStringLiteral("//?/C:/Davo"), QStringLiteral("C:/Davo")},
        {QStringLiteral("\\\\?\\D:\\متجر\\davo.exe"), QStringLiteral("D:\\متجر\\davo.exe")},
        // Already plain, or with no plain form: unchanged.
        {QStringLiteral("C:\\Davo\\davo.exe"), QStringLiteral("C:\\Davo\\davo.exe")},
        {QStringLiteral("\\\\shop-pc\\Davo\\davo.exe"),
         QStringLiteral("\\\\shop-pc\\Davo\\davo.exe")},
        {VOLUME + QStringLiteral("davo.exe"), VOLUME + QStringLiteral("davo.exe")},
        {QStringLiteral("\\\\.\\C:\\Davo"), QStringLiteral("\\\\.\\C:\\Davo")},
        {QStringLiteral("\\\\?\\UNC\\"), QStringLiteral("\\\\?\\UNC\\")},
        {QStringLiteral("/opt/davo/davo"), QStringLiteral("/opt/davo/davo")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::without_long_path_prefix(c.path), c.plain) << c.path.toStdString();
}

}  // namespace

TEST(SyncFolder, SyncsARealFolderAndRefusesAMissingOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_TRUE(platform::sync_folder(dir.path()));
    EXPECT_FALSE(platform::sync_folder(dir.path() + QStringLiteral("/missing")));
}
