// The network settings file: what start-up makes of every shape the file can
// be found in, how it is written, the path test, and the journal the database
// keeps on the folder in force.

#include "core/config.h"
#include "core/db/db.h"
#include "core/errors.h"
#include "core/network/network.h"
#include "core/network/share_guard.h"
#include "support/people.h"
#include "support/test_shop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using network::Mode;

// A till's base folder with its local data, and a second folder standing in
// for the host's share. The network state is put back afterwards.
class NetworkConfigTest : public testsupport::PeopleTest {
protected:
    void TearDown() override {
        network::apply(network::Resolution{.data_dir = shop->data_dir()});
        PeopleTest::TearDown();
    }
    QString base() const { return shop->base_dir(); }
    QString local() const { return QDir::cleanPath(shop->data_dir()); }
    void write_file(const QByteArray& text) const {
        QFile f(network::config_path(base()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QByteArray file_text() const {
        QFile f(network::config_path(base()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A share holding a shop's database, as a host leaves it.
    QString share_with_data() const {
        const QString dir = share.filePath(QStringLiteral("Davo_Data"));
        QDir().mkpath(dir);
        QFile db(QDir(dir).filePath(QStringLiteral("orvane.db")));
        db.open(QIODevice::WriteOnly);
        return QDir::cleanPath(dir);
    }
    QTemporaryDir share;
};

QByteArray json(const QString& mode, const QString& path) {
    return QJsonDocument(QJsonObject{{"mode", mode}, {"shared_path", path}}).toJson();
}

TEST_F(NetworkConfigTest, StartUpMakesOfEachFileTheModeAndFolderOrNamesTheProblem) {
    const QString with_data = share_with_data();
    const QString empty_share = share.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty_share);
    const QString a_file = share.filePath(QStringLiteral("plain.txt"));
    QFile(a_file).open(QIODevice::WriteOnly);
    const QString new_host_folder = share.filePath(QStringLiteral("new/host/data"));

    struct Case {
        const char* name;
        QByteArray file;  // null: no file
        Mode mode;
        QString data_dir;     // when there is no problem
        const char* problem;  // a word the problem must name; null: none
    };
    const std::vector<Case> cases = {
        {"no file", {}, Mode::standalone, local(), nullptr},
        {"empty file", "", Mode::standalone, {}, "empty"},
        {"blank file", " \n\t", Mode::standalone, {}, "empty"},
        {"malformed JSON", "{\"mode\": \"client\", ", Mode::standalone, {}, "cannot be read"},
        {"a list, not an object", "[\"client\"]", Mode::standalone, {}, "not a JSON object"},
        {"unknown mode",
         json("server", with_data),
         Mode::standalone,
         {},
         "unknown mode \"server\""},
        {"mode that is not text", "{\"mode\": 2}", Mode::standalone, {}, "not text"},
        {"path that is not text",
         "{\"mode\": \"client\", \"shared_path\": [1]}",
         Mode::standalone,
         {},
         "not text"},
        {"no mode member", "{\"shared_path\": \"x\"}", Mode::standalone, local(), nullptr},
        {"standalone ignores its path", json("standalone", with_data), Mode::standalone, local(),
         nullptr},
        {"client on a share with the shop's data", json("client", with_data), Mode::client,
         with_data, nullptr},
        {"mode written loosely", json(" Client ", with_data), Mode::client, with_data, nullptr},
        {"client on a path that does not exist",
         json("client", share.filePath("gone")),
         Mode::standalone,
         {},
         "does not exist"},
        {"client on a file", json("client", a_file), Mode::standalone, {}, "not a folder"},
        {"client on an empty folder (a share not mounted)",
         json("client", empty_share),
         Mode::standalone,
         {},
         "holds no shop data"},
        {"client without a path", json("client", ""), Mode::standalone, {}, "no shared folder"},
        {"host without a path shares its own data folder", json("host", ""), Mode::host, local(),
         nullptr},
        {"host creates its missing folder", json("host", new_host_folder), Mode::host,
         QDir::cleanPath(new_host_folder), nullptr},
        {"host on a file", json("host", a_file), Mode::standalone, {}, "not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(network::config_path(base()));
        if (!c.file.isNull()) write_file(c.file);
        const network::Resolution r = network::resolve(base());
        EXPECT_EQ(r.mode, c.mode);
        EXPECT_FALSE(r.fallback);  // only the owner's answer makes it so
        if (c.problem) {
            EXPECT_TRUE(r.problem.contains(QString::fromUtf8(c.problem)))
                << r.problem.toStdString();
            // Arabic first, then English, as every message the owner reads.
            EXPECT_LT(
                r.problem.indexOf(QRegularExpression(QStringLiteral("[\\x{0600}-\\x{06FF}]"))),
                r.problem.indexOf(QRegularExpression(QStringLiteral("[A-Za-z]{4}"))));
            EXPECT_EQ(r.data_dir, local());  // nothing moved while the owner is asked
        } else {
            EXPECT_TRUE(r.problem.isEmpty()) << r.problem.toStdString();
            EXPECT_EQ(r.data_dir, c.data_dir);
        }
    }
    // The probe that checked the folders is gone again.
    EXPECT_FALSE(
        QFile::exists(QDir(with_data).filePath(QString::fromLatin1(network::PROBE_FILE_NAME))));
    EXPECT_TRUE(QFileInfo(new_host_folder).isDir());
}

TEST_F(NetworkConfigTest, TheFolderInForceDecidesTheJournalAndTheStatus) {
    const QString with_data = share_with_data();
    write_file(json("client", with_data));
    // The share's database, as the host made it.
    QFile::remove(QDir(with_data).filePath(QStringLiteral("orvane.db")));
    QFile::copy(shop->db_path(), QDir(with_data).filePath(QStringLiteral("orvane.db")));

    const network::Resolution shared = network::resolve(base());
    ASSERT_TRUE(shared.problem.isEmpty());
    network::apply(shared);
    EXPECT_EQ(config::paths().data_dir, with_data);
    EXPECT_EQ(config::paths().db_path, QDir(with_data).filePath(QStringLiteral("orvane.db")));
    EXPECT_EQ(db::get_connection().scalar(QStringLiteral("PRAGMA journal_mode")).toString(),
              QStringLiteral("delete"));
    network::NetworkStatus s = network::get_status();
    EXPECT_EQ(s.mode, QStringLiteral("client"));
    EXPECT_TRUE(s.active);
    EXPECT_FALSE(s.fallback);
    EXPECT_EQ(s.shared_path, with_data);
    EXPECT_EQ(s.current_data_dir, with_data);

    // The share is gone at the next start and the owner chose this computer's
    // own data: the local file keeps its write-ahead log.
    QDir(with_data).removeRecursively();
    const network::Resolution gone = network::resolve(base());
    ASSERT_FALSE(gone.problem.isEmpty());
    network::apply(network::local_fallback(gone));
    EXPECT_EQ(config::paths().data_dir, local());
    EXPECT_EQ(db::get_connection().scalar(QStringLiteral("PRAGMA journal_mode")).toString(),
              QStringLiteral("wal"));
    s = network::get_status();
    EXPECT_EQ(s.mode, QStringLiteral("standalone"));
    EXPECT_FALSE(s.active);
    EXPECT_TRUE(s.fallback);
    EXPECT_EQ(s.shared_path, with_data);  // what the file says, read now
    EXPECT_EQ(s.current_data_dir, local());

    // A host keeps a rollback journal on its own disk too: the clients open it.
    write_file(json("host", QString()));
    network::apply(network::resolve(base()));
    EXPECT_EQ(db::get_connection().scalar(QStringLiteral("PRAGMA journal_mode")).toString(),
              QStringLiteral("delete"));
    EXPECT_EQ(network::get_status().mode, QStringLiteral("host"));
}

TEST_F(NetworkConfigTest, TheFileIsWrittenWholeAndReadBackAsWritten) {
    const QString arabic_share = QStringLiteral("\\\\PC-المحل\\Davo_Data");
    // Where every sale of this till goes is a manager's decision.
    testsupport::login_as(QStringLiteral("cashier"));
    EXPECT_THROW(network::set_client(arabic_share), PermissionError);
    EXPECT_THROW(network::set_standalone(), PermissionError);
    EXPECT_FALSE(QFileInfo::exists(network::config_path(base())));
    testsupport::login_as(QStringLiteral("manager"));
    network::set_client(arabic_share);
    const QByteArray text = file_text();
    // Two spaces of indentation, non-ASCII text as it is.
    EXPECT_TRUE(text.contains("\n  \"mode\": \"client\"")) << text.constData();
    EXPECT_TRUE(text.contains(arabic_share.toUtf8().replace("\\", "\\\\"))) << text.constData();
    network::ConfigFile read = network::read_config(base());
    EXPECT_EQ(read.state, network::ConfigFile::State::ok);
    EXPECT_EQ(read.config.mode, Mode::client);
    EXPECT_EQ(read.config.shared_path, arabic_share);

    // A refused write leaves the file as it was.
    EXPECT_THROW(network::set_client(QStringLiteral("  ")), AppError);
    EXPECT_EQ(file_text(), text);

    const QString host_dir = network::set_host();
    EXPECT_EQ(host_dir, local());
    read = network::read_config(base());
    EXPECT_EQ(read.config.mode, Mode::host);
    EXPECT_EQ(read.config.shared_path, local());

    network::set_standalone();
    read = network::read_config(base());
    EXPECT_EQ(read.config.mode, Mode::standalone);
    EXPECT_TRUE(read.config.shared_path.isEmpty());

    // Written through a temporary file renamed into place: nothing else is
    // left beside it.
    const QStringList beside =
        QDir(base()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(beside, QStringList{QString::fromLatin1(network::CONFIG_FILE_NAME)});

    // A folder that cannot hold the file: an error naming it, nothing written.
    const QString nowhere = share.filePath(QStringLiteral("missing/base"));
    try {
        network::write_config(nowhere, {Mode::client, arabic_share});
        ADD_FAILURE() << "written into a missing folder";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("network_config.json")));
    }
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

TEST_F(NetworkConfigTest, ThePathTestSaysWhatIsWrongAndLeavesNothingBehind) {
    const QString folder = share.path();
    const QString a_file = share.filePath(QStringLiteral("plain.txt"));
    QFile(a_file).open(QIODevice::WriteOnly);
    struct Case {
        const char* name;
        QString path;
        bool ok;
        QString message_start;
    };
    std::vector<Case> cases = {
        {"empty", QStringLiteral("  "), false, QStringLiteral("لم يُدخَل مسار")},
        {"missing", share.filePath(QStringLiteral("gone")), false,
         QStringLiteral("المسار غير موجود أو غير قابل للوصول:\n") + share.filePath("gone") +
             QStringLiteral("\n\nتأكد من: 1)")},
        {"a file", a_file, false, QStringLiteral("المسار موجود لكنه ليس مجلداً")},
        {"a writable folder", folder, true, QStringLiteral("✅  الاتصال ناجح")},
    };
    // A folder nobody may write into, not even the administrator.
    if (QFileInfo(QStringLiteral("/sys")).isDir())
        cases.push_back({"read only", QStringLiteral("/sys"), false,
                         QStringLiteral("المسار موجود لكن لا توجد صلاحية كتابة عليه.\n")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const network::ConnectionTest t = network::test_connection(c.path);
        EXPECT_EQ(t.ok, c.ok);
        EXPECT_TRUE(t.message.startsWith(c.message_start)) << t.message.toStdString();
        EXPECT_EQ(t.latency_ms.has_value(), c.ok);
        if (t.latency_ms) {
            EXPECT_GE(*t.latency_ms, 0.0);
        }
        EXPECT_FALSE(QFileInfo::exists(
            QDir(c.path.trimmed()).filePath(QString::fromLatin1(network::PROBE_FILE_NAME))));
    }
}

TEST_F(NetworkConfigTest, AWriteAfterTheShareWentAwayWaitsForTheOwnerAndNeverGoesElsewhere) {
    network::write_config(base(), {Mode::host, QString()});
    network::apply(network::resolve(base()));
    const QString away = share.filePath(QStringLiteral("unplugged"));
    const auto branches = [] {
        return db::get_connection().scalar(QStringLiteral("SELECT count(*) FROM branches")).toInt();
    };
    const int before = branches();
    const auto add_branch = [](const QString& code) {
        db::transaction([&](db::Conn& c) {
            c.exec(QStringLiteral("INSERT INTO branches (uuid, name, code) VALUES (?, ?, ?)"),
                   {db::new_uuid(), code, code});
        });
    };

    // The share comes back while the owner is asked: the write goes through.
    int asked = 0;
    QString message;
    network::set_share_lost_handler([&](const QString& text) {
        ++asked;
        message = text;
        return QDir().rename(away, local());
    });
    ASSERT_TRUE(QDir().rename(local(), away));
    add_branch(QStringLiteral("BACK"));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(local())));
    EXPECT_TRUE(message.contains(QStringLiteral("cannot be reached; nothing was saved")));
    EXPECT_EQ(branches(), before + 1);

    // The owner gives up (or nobody can be asked): an error, nothing written
    // anywhere, no database started in the folder's place.
    for (const bool with_handler : {true, false}) {
        SCOPED_TRACE(with_handler);
        asked = 0;
        if (with_handler)
            network::set_share_lost_handler([&](const QString&) { return ++asked > 99; });
        else
            network::set_share_lost_handler({});
        ASSERT_TRUE(QDir().rename(local(), away));
        EXPECT_THROW(add_branch(QStringLiteral("LOST")), AppError);
        EXPECT_EQ(asked, with_handler ? 1 : 0);
        EXPECT_FALSE(QFileInfo::exists(local()));
        ASSERT_TRUE(QDir().rename(away, local()));
        EXPECT_EQ(branches(), before + 1);
    }
    network::set_share_lost_handler({});

    // A till of its own is not checked: its folder is where it always was.
    network::apply(network::Resolution{.data_dir = local()});
    add_branch(QStringLiteral("OWN"));
    EXPECT_EQ(branches(), before + 2);
}

}  // namespace
