// The recovery dialog: a signed code for this computer and day sets an
// administrator's password; anything else changes nothing.

#include "core/db/db.h"
#include "core/recovery/recovery.h"
#include "modules/hr/login.h"
#include "modules/hr/users.h"
#include "support/people.h"
#include "ui/login/dialog_text.h"
#include "ui/login/recovery_dialog.h"

#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// Exercises RecoveryDialog with one key pair generated per test run and codes signed for kDevice.
// The clock is pinned to kToday, so a code's day can be shifted against it. The fixture replaces
// the wrong-code counter's millisecond clock with fake_ms, letting the lockout test move time by
// arithmetic instead of waiting. Snapshot pairs an administrator's password hash with the
// audit_logs row count, so matching snapshots show that a refused attempt wrote nothing.
// LinkCatcher intercepts https links given to QDesktopServices, so the messaging button can be
// checked without a browser.
const QString kDevice = QStringLiteral("1A2B-3C4D-5E6F-7A8B");
const QDate kToday(2025, 3, 10);
// The single message expected for every kind of wrong code, whether the cause is the device, the
// day, bad text or an empty field.
const QString kInvalid = QStringLiteral(
    "⚠️  الرمز غير صحيح لهذا الجهاز أو انتهت صلاحيته.\n"
    "Invalid or expired code for this device — codes last one day.");

// The function-local static generates the pair once and every test reuses it. Dialogs check with
// its public key, and code_for signs with its private key.
const recovery::KeyPair& keys() {
    static const recovery::KeyPair pair = recovery::generate_key_pair();
    return pair;
}

// Signs a code for the given day. Without a device argument it signs for kDevice, the device every
// dialog from open() is built for.
QString code_for(const QDate& day, const QString& device = kDevice) {
    return recovery::sign_code(keys().private_pem, device, day);
}

struct Snapshot {
    QString hash;
    int audits;
    // The defaulted comparison checks both the hash and the audit count, so one EXPECT_EQ covers
    // both.
    bool operator==(const Snapshot&) const = default;
};

// The audit count covers the whole table, not just this user, so any audit row written during an
// attempt changes the snapshot.
Snapshot snapshot(const QString& uuid) {
    db::Conn c = db::get_connection();
    return {c.scalar(QStringLiteral("SELECT password_hash FROM users WHERE uuid = ?"), {uuid})
                .toString(),
            c.scalar(QStringLiteral("SELECT count(*) FROM audit_logs")).toInt()};
}

// Captures links handed to the desktop instead of opening a browser.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    // Registers this object's open slot, named as a string, as the handler for https URLs. The
    // destructor unregisters it so the handler does not outlive the catcher.
    LinkCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~LinkCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

class Recovery : public testsupport::PeopleTest {
protected:
    void SetUp() override {
        PeopleTest::SetUp();
        // Pins the clock to noon on kToday. The optional lets TearDown release the pin with
        // reset().
        clock.emplace(QStringLiteral("2025-03-10T12:00:00"));
        // The attempt counter is reached through code_attempts() rather than through a dialog, and
        // the lockout test shows its state survives a reopened dialog. This lambda makes it read
        // fake_ms as its current time. TearDown passes an empty function to undo it.
        recovery::code_attempts().set_clock([this] { return fake_ms; });
        // Each test gets one administrator, the account fill() chooses.
        admin = testsupport::create_user(QStringLiteral("admin"));
    }
    void TearDown() override {
        recovery::code_attempts().set_clock({});
        clock.reset();
        PeopleTest::TearDown();
    }
    // Builds a parentless dialog, shown without blocking and owned by the returned pointer. It
    // uses kDevice, the given vendor details (empty by default) and the shared public key.
    std::unique_ptr<RecoveryDialog> open(const recovery::VendorInfo& vendor = {}) {
        auto d = std::make_unique<RecoveryDialog>(
            nullptr, RecoveryOptions{kDevice, vendor, keys().public_key});
        d->show();
        return d;
    }
    // The account is chosen by the uuid stored as item data, not by its shown text.
    void fill(RecoveryDialog& d, const QString& code,
              const QString& pass = QStringLiteral("fresh-pass"),
              const QString& again = QStringLiteral("fresh-pass")) {
        d.code_edit()->setText(code);
        d.account()->setCurrentIndex(d.account()->findData(admin.uuid));
        d.new_password_edit()->setText(pass);
        d.confirm_edit()->setText(again);
    }
    std::optional<testsupport::PinnedClock> clock;
    // Milliseconds returned to the attempt counter. The lockout test moves it forward.
    qint64 fake_ms = 1'000'000;
    User admin;
};

// Wrong codes: a device differing in its last character, a day two steps off either way, digits
// that are no signed code, and nothing at all.
TEST_F(Recovery, AWrongCodeChangesNothingAndSaysWhy) {
    const std::vector<std::pair<const char*, QString>> wrong = {
        {"another computer", code_for(kToday, QStringLiteral("1A2B-3C4D-5E6F-7A8C"))},
        {"two days old", code_for(kToday.addDays(-2))},
        {"two days ahead", code_for(kToday.addDays(2))},
        {"garbage", QStringLiteral("123456")},
        {"empty", QString()},
    };
    for (const auto& [name, code] : wrong) {
        SCOPED_TRACE(name);
        // The counter is reset each round so that failures from earlier cases cannot add up to a
        // lockout that would change the message.
        recovery::code_attempts().reset();
        const Snapshot before = snapshot(admin.uuid);
        auto d = open();
        fill(*d, code);
        d->set_button()->click();
        EXPECT_FALSE(d->was_reset());
        EXPECT_EQ(login_ui::shown_text(d->status_label()), kInvalid);
        EXPECT_TRUE(d->status_label()->isVisible());
        EXPECT_TRUE(login_ui::is_marked(d->code_edit()));
        EXPECT_EQ(snapshot(admin.uuid), before);
    }
}

// Codes dated one day either side of kToday are still accepted. Each round sets a distinct
// password, so every round proves its own change: offset -1 gives new-pass-0, 0 gives new-pass-1,
// and 1 gives new-pass-2.
TEST_F(Recovery, TodaysYesterdaysAndTomorrowsCodesSetThePassword) {
    for (int offset : {-1, 0, 1}) {
        SCOPED_TRACE(offset);
        const QString pass = QStringLiteral("new-pass-%1").arg(offset + 1);
        auto d = open();
        ASSERT_TRUE(d->set_button()->isEnabled());
        fill(*d, code_for(kToday.addDays(offset)), pass, pass);
        QTest::keyClick(d->confirm_edit(), Qt::Key_Return);  // Enter applies
        ASSERT_TRUE(d->was_reset()) << login_ui::shown_text(d->status_label()).toStdString();
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_NO_THROW(hr::login(admin.username, pass));
        // The successful hr::login above signed in, so the user is signed out before the next
        // round.
        testsupport::logout();
    }
    // The newest password_reset row, found by rowid in descending order, must name the admin and
    // carry critical severity.
    const auto entry = db::get_connection().query_one(
        QStringLiteral("SELECT * FROM audit_logs WHERE action = 'password_reset'"
                       " ORDER BY rowid DESC LIMIT 1"));
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->text("record_uuid"), admin.uuid);
    EXPECT_EQ(entry->text("severity"), QStringLiteral("critical"));
}

// Invisible marks around or inside a pasted code are ignored. Such a code succeeds and adds no
// failure to the attempt counter.
TEST_F(Recovery, ACodePastedWithInvisibleMarksWorksAndNeverCountsAsWrong) {
    const QString code = code_for(kToday);
    const auto c = [](char16_t u) { return QString(QChar(u)); };
    const std::vector<std::pair<const char*, QString>> pasted = {
        {"direction marks", c(0x200F) + code + c(0x200E)},
        {"isolates", c(0x2068) + code + c(0x2069)},
        {"no-break and zero-width spaces",
         c(0x00A0) + code.left(20) + c(0x200B) + code.mid(20) + c(0xFEFF)},
    };
    for (const auto& [name, text] : pasted) {
        SCOPED_TRACE(name);
        auto d = open();
        fill(*d, text);
        d->set_button()->click();
        EXPECT_TRUE(d->was_reset()) << login_ui::shown_text(d->status_label()).toStdString();
        EXPECT_EQ(recovery::code_attempts().failures(), 0);
    }
}

// A valid code alone is not enough. Each case breaks exactly one of the other requirements and
// must leave the hash and the audit count untouched.
TEST_F(Recovery, ARightCodeStillNeedsAGoodNewPasswordAndAnAccount) {
    const QString code = code_for(kToday);
    struct Case {
        const char* name;
        QString pass, again;
        bool choose_account;
        QString message;
    };
    const std::vector<Case> cases = {
        {"five characters", QStringLiteral("abcde"), QStringLiteral("abcde"), true,
         QStringLiteral("كلمة المرور 6 أحرف على الأقل / At least 6 characters")},
        {"confirmation differs", QStringLiteral("abcdef"), QStringLiteral("abcdeg"), true,
         QStringLiteral("كلمتا المرور غير متطابقتين / Passwords do not match")},
        {"no account", QStringLiteral("abcdef"), QStringLiteral("abcdef"), false,
         QStringLiteral("اختر الحساب / Choose an account")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Snapshot before = snapshot(admin.uuid);
        auto d = open();
        fill(*d, code, c.pass, c.again);
        // Index -1 clears the selection that fill() made.
        if (!c.choose_account) d->account()->setCurrentIndex(-1);
        d->set_button()->click();
        EXPECT_EQ(login_ui::shown_text(d->status_label()), c.message);
        EXPECT_FALSE(d->was_reset());
        EXPECT_EQ(snapshot(admin.uuid), before);
    }
    auto d = open();
    // Six characters is the boundary that passes, one more than the refused five-character case
    // above.
    fill(*d, code, QStringLiteral("abcdef"), QStringLiteral("abcdef"));  // exactly six
    d->set_button()->click();
    EXPECT_TRUE(d->was_reset());
}

// A manager account exists but is not offered. Entries read as the full name, two spaces, then the
// username in brackets.
TEST_F(Recovery, OnlyAdministratorsAreOffered) {
    testsupport::create_user(QStringLiteral("manager"));
    auto d = open();
    QStringList shown;
    for (int i = 0; i < d->account()->count(); ++i) shown << d->account()->itemText(i);
    EXPECT_EQ(shown.size(), 2) << shown.join(u'|').toStdString();  // root and the admin
    EXPECT_TRUE(shown.contains(admin.full_name + QStringLiteral("  (") + admin.username +
                               QStringLiteral(")")));
}

TEST_F(Recovery, FiveWrongCodesLockTheDialogForAMinuteEvenWhenReopened) {
    const Snapshot before = snapshot(admin.uuid);
    auto d = open();
    // MAX_WRONG_CODES attempts with different wrong texts reach the lock. The button is then
    // disabled and the status counts down from 60 seconds.
    for (int i = 0; i < recovery::MAX_WRONG_CODES; ++i) {
        fill(*d, QStringLiteral("wrong-%1").arg(i));
        d->set_button()->click();
    }
    EXPECT_FALSE(d->set_button()->isEnabled());
    EXPECT_TRUE(login_ui::shown_text(d->status_label()).contains(QStringLiteral("60 seconds")))
        << login_ui::shown_text(d->status_label()).toStdString();

    // While locked even a right code is not looked at.
    fill(*d, code_for(kToday));
    // set_password is called directly because the button is disabled. Even a valid code then
    // changes neither the hash nor the audit count.
    d->set_password();
    EXPECT_FALSE(d->was_reset());
    EXPECT_EQ(snapshot(admin.uuid), before);
    // Edits do not hide the wait.
    QTest::keyClicks(d->code_edit(), QStringLiteral("x"));
    EXPECT_TRUE(d->status_label()->isVisible());

    // A dialog opened later is locked too, because the failures are held by code_attempts() and
    // not by the dialog.
    auto again = open();
    EXPECT_FALSE(again->set_button()->isEnabled());

    // 59,000 ms after the lock, one second remains. update_lock recomputes the lock from the
    // counter's clock.
    fake_ms += 59'000;
    again->update_lock();
    EXPECT_TRUE(
        login_ui::shown_text(again->status_label()).contains(QStringLiteral("wait 1 seconds")));
    // At 60,000 ms the full minute has passed, so the button is enabled, the status hides, and a
    // valid code works again.
    fake_ms += 1'000;
    again->update_lock();
    EXPECT_TRUE(again->set_button()->isEnabled());
    EXPECT_FALSE(again->status_label()->isVisible());
    fill(*again, code_for(kToday));
    again->set_button()->click();
    EXPECT_TRUE(again->was_reset());
}

TEST_F(Recovery, WithoutAKeyOrAnAdministratorNothingCanBeSet) {
    // An empty public key means no code can be verified, so the button starts disabled. A direct
    // set_password call changes nothing.
    RecoveryDialog no_key(nullptr, RecoveryOptions{kDevice, {}, QByteArray()});
    no_key.show();
    EXPECT_FALSE(no_key.set_button()->isEnabled());
    EXPECT_TRUE(login_ui::shown_text(no_key.status_label())
                    .contains(QStringLiteral("Recovery codes cannot be checked on this build")));
    const Snapshot before = snapshot(admin.uuid);
    fill(no_key, code_for(kToday));
    no_key.set_password();
    EXPECT_FALSE(no_key.was_reset());
    EXPECT_EQ(snapshot(admin.uuid), before);

    // Demoting every user leaves no administrator to offer, which also disables the button. Typing
    // into the code field does not hide that status.
    db::get_connection().exec(QStringLiteral("UPDATE users SET role = 'manager'"));
    auto d = open();
    EXPECT_FALSE(d->set_button()->isEnabled());
    EXPECT_EQ(login_ui::shown_text(d->status_label()),
              QStringLiteral("لا يوجد حساب مدير في هذا النظام / There is no administrator "
                             "account on this system"));
    QTest::keyClicks(d->code_edit(), QStringLiteral("x"));
    EXPECT_TRUE(d->status_label()->isVisible());
}

// The device id is shown read-only. Copy puts vendor_message(kDevice) on the clipboard, and the
// messaging button appears only when the vendor details include a second number.
TEST_F(Recovery, TheDeviceIdGoesToTheVendorByCopyOrByTheMessagingLink) {
    // Vendor details with an empty second field produce no messaging button.
    auto plain = open({QStringLiteral("+218 91 000 0000"), QString()});
    EXPECT_EQ(plain->device_field()->text(), kDevice);
    EXPECT_TRUE(plain->device_field()->isReadOnly());
    EXPECT_EQ(plain->messaging_button(), nullptr);
    plain->copy_button()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), recovery::vendor_message(kDevice));
    EXPECT_EQ(login_ui::shown_text(plain->status_label()), QStringLiteral("✓ تم النسخ / Copied"));

    // The catcher must exist before the click so that the link reaches it instead of the desktop.
    LinkCatcher links;
    auto with_number =
        open({QStringLiteral("+218 91 000 0000"), QStringLiteral("+218 92 111 2222")});
    ASSERT_NE(with_number->messaging_button(), nullptr);
    with_number->messaging_button()->click();
    ASSERT_EQ(links.opened.size(), 1);
    const QUrl url = links.opened[0];
    EXPECT_EQ(url.host(), QStringLiteral("wa.me"));
    // The path holds the second number with the plus sign and spaces removed. The text query item,
    // fully decoded, is the same vendor message as the copied one.
    EXPECT_EQ(url.path(), QStringLiteral("/218921112222"));
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
              recovery::vendor_message(kDevice));
}

}  // namespace

#include "test_recovery_dialog.moc"
