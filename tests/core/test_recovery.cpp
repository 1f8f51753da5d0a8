// Password-recovery codes: what they accept and refuse, the device id, the
// message to the vendor, the wrong-code lock and the vendor's signing tool.

#include "core/recovery/recovery.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

using recovery::KeyPair;

// Generated once per process and shared by all tests, so key generation runs only once.
const KeyPair& test_keys() {
    static const KeyPair pair = recovery::generate_key_pair();
    return pair;
}

const QString kDevice = QStringLiteral("3F9A-12BC-0D4E-77A1");
// A fixed "today" makes the accept window independent of the real clock.
const QDate kToday(2025, 3, 10);

// A code is accepted only for the device it was signed for, within one day either side of the
// given date, and only under the matching key. The device id is normalised before signing, and
// whitespace and line breaks in the pasted code are ignored. Any altered, truncated, empty or
// foreign text is refused.
TEST(RecoveryCode, AcceptsOnlyThisDeviceFromYesterdayToTomorrow) {
    const KeyPair& keys = test_keys();
    const KeyPair other_vendor = recovery::generate_key_pair();
    const QString today_code = recovery::sign_code(keys.private_pem, kDevice, kToday);
    QString flipped = today_code;
    // Changes one character to whichever of A or B differs from the original, so the code is
    // always altered.
    flipped[10] = flipped[10] == u'A' ? u'B' : u'A';

    struct Case {
        const char* name;
        QString code;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"today", today_code, true},
        {"yesterday", recovery::sign_code(keys.private_pem, kDevice, kToday.addDays(-1)), true},
        {"tomorrow", recovery::sign_code(keys.private_pem, kDevice, kToday.addDays(1)), true},
        {"the vendor typed the id in lower case",
         recovery::sign_code(keys.private_pem, QStringLiteral(" 3f9a-12bc-0d4e-77a1 "), kToday),
         true},
        {"pasted from a chat with line breaks",
         today_code.left(30) + QStringLiteral("\n ") + today_code.mid(30) + QStringLiteral("\n"),
         true},
        {"two days ago", recovery::sign_code(keys.private_pem, kDevice, kToday.addDays(-2)), false},
        {"in two days", recovery::sign_code(keys.private_pem, kDevice, kToday.addDays(2)), false},
        {"another device",
         recovery::sign_code(keys.private_pem, QStringLiteral("3F9A-12BC-0D4E-77A2"), kToday),
         false},
        {"another key", recovery::sign_code(other_vendor.private_pem, kDevice, kToday), false},
        {"one character changed", flipped, false},
        {"cut short", today_code.left(today_code.size() - 4), false},
        {"empty", QString(), false},
        {"garbage", QStringLiteral("hello; DROP TABLE users"), false},
        {"sixty-four zero bytes", recovery::encode_code(QByteArray(64, '\0')), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recovery::verify_code(keys.public_key, kDevice, c.code, kToday), c.accepted);
    }
}

// Bidirectional marks, isolates, zero-width characters, no-break spaces, a byte-order mark and
// tabs anywhere in the pasted code are dropped before checking.
TEST(RecoveryCode, InvisibleMarksPastedWithACodeAreIgnored) {
    const KeyPair& keys = test_keys();
    const QString code = recovery::sign_code(keys.private_pem, kDevice, kToday);
    const QString head = code.left(40), tail = code.mid(40);
    const auto c = [](char16_t u) { return QString(QChar(u)); };
    struct Case {
        const char* name;
        QString pasted;
    };
    const std::vector<Case> cases = {
        {"left-to-right marks around it", c(0x200E) + code + c(0x200E)},
        {"a right-to-left mark after it", code + c(0x200F)},
        {"first-strong isolate from a chat", c(0x2068) + code + c(0x2069)},
        {"left- and right-to-left isolates", c(0x2066) + head + c(0x2067) + tail + c(0x2069)},
        {"an embedding and an override", c(0x202B) + head + c(0x202E) + tail + c(0x202C)},
        {"a no-break space inside", head + c(0x00A0) + tail},
        {"a zero-width space inside", head + c(0x200B) + tail},
        {"zero-width joiners", c(0x200D) + head + c(0x200C) + tail},
        {"a byte-order mark in front", c(0xFEFF) + code},
        {"a narrow no-break space and a tab", head + c(0x202F) + QStringLiteral("\t") + tail},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_TRUE(recovery::verify_code(keys.public_key, kDevice, k.pasted, kToday));
    }
    // Marks are ignored, not characters that count: a visible extra letter
    // or a look-alike of one still spoils the code.
    for (const QString& spoiled : {head + QStringLiteral("A") + tail, head + c(0x0410) + tail,
                                   c(0x200E) + code.left(code.size() - 1) + c(0x200E)})
        EXPECT_FALSE(recovery::verify_code(keys.public_key, kDevice, spoiled, kToday));
}

// prove_code returns a proof only when verification succeeds. redeem() returns true once per
// proof; a moved-from proof and an already redeemed one both return false.
TEST(RecoveryProof, IssuedOnlyForAnAcceptedCodeAndGoodOnce) {
    const KeyPair& keys = test_keys();
    const QString code = recovery::sign_code(keys.private_pem, kDevice, kToday);
    EXPECT_FALSE(recovery::prove_code(keys.public_key, kDevice, QStringLiteral("wrong"), kToday));
    EXPECT_FALSE(recovery::prove_code(keys.public_key, kDevice, code, kToday.addDays(2)));

    std::optional<recovery::RecoveryProof> proof =
        recovery::prove_code(keys.public_key, kDevice, code, kToday);
    ASSERT_TRUE(proof.has_value());
    recovery::RecoveryProof moved = std::move(*proof);
    EXPECT_FALSE(recovery::redeem(*proof)) << "the moved-from proof proves nothing";
    EXPECT_TRUE(recovery::redeem(moved));
    EXPECT_FALSE(recovery::redeem(moved)) << "a proof is used once";

    // Each accepted check issues its own proof; one used leaves the other good.
    auto first = recovery::prove_code(keys.public_key, kDevice, code, kToday);
    auto second = recovery::prove_code(keys.public_key, kDevice, code, kToday);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(recovery::redeem(*second));
    EXPECT_TRUE(recovery::redeem(*first));
}

// Verification refuses when the key is empty or of the wrong size, or the key is otherwise
// unusable, and when the device id is empty or the date is null.
TEST(RecoveryCode, WithoutAUsableKeyNothingIsAccepted) {
    const QString code = recovery::sign_code(test_keys().private_pem, kDevice, kToday);
    for (const QByteArray& key :
         {QByteArray(), test_keys().public_key.left(31), QByteArray(32, '\0')})
        EXPECT_FALSE(recovery::verify_code(key, kDevice, code, kToday)) << key.toHex().constData();
    EXPECT_FALSE(recovery::verify_code(test_keys().public_key, QString(), code, kToday));
    EXPECT_FALSE(recovery::verify_code(test_keys().public_key, kDevice, code, QDate()));
    // This build was configured without a key: the program accepts no code at all.
    if (!recovery::codes_can_be_checked()) {
        EXPECT_FALSE(recovery::check_code(kDevice, code));
    }
}

// parse_public_key accepts the raw key as hex in either case or as base64, and returns empty for
// any text of the wrong form or length, one extra byte included.
TEST(RecoveryCode, TheBuildSettingKeyIsReadFromHexOrBase64) {
    const QByteArray raw = test_keys().public_key;
    EXPECT_EQ(recovery::parse_public_key(QString::fromLatin1(raw.toHex())), raw);
    EXPECT_EQ(recovery::parse_public_key(QString::fromLatin1(raw.toHex().toUpper())), raw);
    EXPECT_EQ(recovery::parse_public_key(QString::fromLatin1(raw.toBase64())), raw);
    for (const char* bad : {"", "xyz", "abcd", "00112233"})
        EXPECT_TRUE(recovery::parse_public_key(QString::fromLatin1(bad)).isEmpty()) << bad;
    EXPECT_TRUE(recovery::parse_public_key(QString::fromLatin1(raw.toHex()) + QStringLiteral("00"))
                    .isEmpty());
}

// sign_code throws runtime_error for text that is not a usable private key and for a blank device
// id. public_key_of derives the same raw public key the pair holds.
TEST(RecoveryCode, SigningRefusesWhatIsNotAnEd25519PrivateKey) {
    EXPECT_THROW(recovery::sign_code(QByteArray("not a key"), kDevice, kToday), std::runtime_error);
    EXPECT_THROW(recovery::sign_code(test_keys().private_pem, QStringLiteral("  "), kToday),
                 std::runtime_error);
    EXPECT_EQ(recovery::public_key_of(test_keys().private_pem), test_keys().public_key);
}

// Given a machine id, device_id_from returns a stable four-group hex hash that does not contain
// the raw id, and writes no file. With no machine id, it creates a random id, stores it in the
// file (creating the missing directory) and reads it back on later calls.
TEST(RecoveryDevice, MachineIdGivesAStableHashedIdElseAKeptRandomOne) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sub/device_id"));
    const QRegularExpression form(QStringLiteral("^[0-9A-F]{4}(-[0-9A-F]{4}){3}$"));

    const QString a = recovery::device_id_from("machine-a", file);
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_EQ(recovery::device_id_from("machine-a", file), a);
    EXPECT_NE(recovery::device_id_from("machine-b", file), a);
    EXPECT_FALSE(a.contains(QStringLiteral("machine")));
    EXPECT_FALSE(QFile::exists(file));  // a machine id needs no file

    const QString kept = recovery::device_id_from(QByteArray(), file);
    EXPECT_TRUE(form.match(kept).hasMatch()) << kept.toStdString();
    EXPECT_EQ(recovery::device_id_from(QByteArray(), file), kept);

    // A damaged file gets a fresh id rather than a damaged one.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("garbage\n");
    f.close();
    // A file whose content does not match the form is replaced by a fresh id, which then stays
    // stable.
    const QString fresh = recovery::device_id_from(QByteArray(), file);
    EXPECT_TRUE(form.match(fresh).hasMatch());
    EXPECT_EQ(recovery::device_id_from(QByteArray(), file), fresh);

    // Nowhere to keep one: no lasting id.
    QFile blocker(dir.filePath(QStringLiteral("plain_file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // When the file cannot be created because its parent path is a plain file, no id is returned.
    EXPECT_TRUE(recovery::device_id_from(QByteArray(), dir.filePath(QStringLiteral("plain_file/x")))
                    .isEmpty());

    // The process's own id is worked out once and keeps its form.
    EXPECT_EQ(recovery::device_id(), recovery::device_id());
    EXPECT_TRUE(form.match(recovery::device_id()).hasMatch());
}

// The message carries the device id twice, once in each language line.
TEST(RecoveryVendor, TheMessageAndItsLinkCarryTheDeviceId) {
    const QString message = recovery::vendor_message(kDevice);
    EXPECT_EQ(message, QStringLiteral("مرحباً، نسيت كلمة مرور Davo.\nمعرّف الجهاز: ") + kDevice +
                           QStringLiteral("\nDavo password recovery — Device ID: ") + kDevice);

    // The phone number is reduced to its digits in the path. The message goes into the text query
    // parameter, fully percent-encoded, so it contains no raw newline or space.
    const QUrl link = recovery::messaging_link(QStringLiteral("+218 91-234 5678"), message);
    ASSERT_TRUE(link.isValid());
    EXPECT_EQ(link.scheme(), QStringLiteral("https"));
    EXPECT_EQ(link.host(), QStringLiteral("wa.me"));
    EXPECT_EQ(link.path(), QStringLiteral("/218912345678"));
    // Every character that means something in a URL is encoded in the text.
    const QByteArray encoded = link.toEncoded();
    EXPECT_FALSE(encoded.contains('\n'));
    EXPECT_FALSE(encoded.contains(' '));
    EXPECT_EQ(QUrlQuery(link).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), message);
    // A text with '&', '#' and '=' cannot smuggle in other parameters.
    const QUrl tricky = recovery::messaging_link(QStringLiteral("218"), QStringLiteral("a&b=c#d"));
    EXPECT_EQ(QUrlQuery(tricky).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
              QStringLiteral("a&b=c#d"));
    EXPECT_EQ(QUrlQuery(tricky).queryItems().size(), 1);

    // An empty phone number, or one with no digits, gives an invalid URL.
    EXPECT_FALSE(recovery::messaging_link(QString(), message).isValid());
    EXPECT_FALSE(recovery::messaging_link(QStringLiteral("call me"), message).isValid());
}

// The limiter takes a maximum number of failures, a lock length in milliseconds and an injected
// clock. The fifth failure locks for 60 seconds. seconds_left rounds up: 29.5 s left shows as 30.
TEST(RecoveryLimiter, FiveWrongCodesLockForSixtySeconds) {
    qint64 now = 1'000'000;
    recovery::AttemptLimiter limiter(5, 60'000, [&] { return now; });
    for (int i = 0; i < 4; ++i) limiter.record_failure();
    EXPECT_FALSE(limiter.locked());
    limiter.record_failure();
    EXPECT_TRUE(limiter.locked());
    EXPECT_EQ(limiter.seconds_left(), 60);

    now += 30'500;
    // A failure recorded while locked neither extends the lock nor adds to the count; the lock
    // ends exactly 60000 ms after it began.
    limiter.record_failure();  // tries while locked do not lengthen the lock
    EXPECT_EQ(limiter.seconds_left(), 30);
    now += 29'499;
    EXPECT_TRUE(limiter.locked());
    now += 1;
    EXPECT_FALSE(limiter.locked());
    // The failure count resets when the lock expires, giving a full five tries again.
    EXPECT_EQ(limiter.failures(), 0);  // five more tries after the wait

    for (int i = 0; i < 4; ++i) limiter.record_failure();
    // A success clears earlier failures, so the count restarts at 1.
    limiter.record_success();
    limiter.record_failure();
    EXPECT_FALSE(limiter.locked());
    EXPECT_EQ(limiter.failures(), 1);
}

#ifdef DAVO_RECOVERY_SIGN_EXE
// Holds the exit code, the trimmed standard output and the untrimmed standard error of one run.
struct ToolRun {
    int status;
    QString out;
    QString err;
};

// Runs the signing tool at the path set at build time and waits up to 30 seconds. A timeout fails
// the test, yet the exit code and output are still returned.
ToolRun run_tool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(DAVO_RECOVERY_SIGN_EXE), args);
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(p.readAllStandardError())};
}

// keygen writes a private key file that group and others cannot read, and prints the public key.
// The printed key must parse to exactly PUBLIC_KEY_BYTES bytes.
TEST(RecoverySignTool, MakesCodesTheProgramAccepts) {
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("vendor.pem"));
    const ToolRun made = run_tool({QStringLiteral("keygen"), key});
    ASSERT_EQ(made.status, 0) << made.err.toStdString();
    const QByteArray public_key = recovery::parse_public_key(made.out);
    ASSERT_EQ(public_key.size(), recovery::PUBLIC_KEY_BYTES);
    EXPECT_EQ(QFile(key).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());

    // An issued key is never overwritten.
    QFile pem(key);
    ASSERT_TRUE(pem.open(QIODevice::ReadOnly));
    const QByteArray before = pem.readAll();
    // A second keygen on the same path exits non-zero and leaves the file's bytes unchanged.
    EXPECT_NE(run_tool({QStringLiteral("keygen"), key}).status, 0);
    pem.seek(0);
    EXPECT_EQ(pem.readAll(), before);

    EXPECT_EQ(run_tool({QStringLiteral("public-key"), key}).out, made.out);

    // sign takes the key file, the device id and an ISO date. The printed code is accepted on that
    // day but not five days later.
    const ToolRun signed_ =
        run_tool({QStringLiteral("sign"), key, kDevice, kToday.toString(Qt::ISODate)});
    ASSERT_EQ(signed_.status, 0) << signed_.err.toStdString();
    EXPECT_TRUE(recovery::verify_code(public_key, kDevice, signed_.out, kToday));
    EXPECT_FALSE(recovery::verify_code(public_key, kDevice, signed_.out, kToday.addDays(5)));

    // A non-ISO date or a missing key file exits with status 1; an unknown command exits with 2.
    EXPECT_EQ(run_tool({QStringLiteral("sign"), key, kDevice, QStringLiteral("31/12/2025")}).status,
              1);
    EXPECT_EQ(
        run_tool({QStringLiteral("sign"), dir.filePath(QStringLiteral("missing.pem")), kDevice})
            .status,
        1);
    EXPECT_EQ(run_tool({QStringLiteral("frobnicate")}).status, 2);
}
#endif

}  // namespace
