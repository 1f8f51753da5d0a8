// The shop's payment methods: the seeded built-ins, codes made from names,
// partial updates, hiding versus deleting, who may change the list, and the
// pictures copied into the shop's folder.

#include "modules/payments/payment_methods.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/session/session.h"
#include "support/people.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Runs f and returns the message of the AppError it throws, or the fixed text "(no error)" when f
// returns normally. This lets one string comparison check both an accepted call and a refusal.
// Exceptions of other types are not caught here and escape to the test.
QString error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const AppError& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

using payments::PaymentMethod;

// Gives the codes in the order list_methods returned them, so one comparison checks both which
// methods are present and their order.
QStringList codes(const QList<PaymentMethod>& methods) {
    QStringList out;
    for (const auto& m : methods) out << m.code;
    return out;
}

// Every test here runs with a session open for a user whose role is "manager".
// OnlyAManagerChangesTheList shows that add, update and delete throw PermissionError for other
// roles and with no session. source_dir holds the original picture files, separate from the folder
// the payments code copies them into.
class PaymentMethods : public testsupport::ShopTest {
protected:
    // The base fixture's setup runs before the session starts, and TearDown undoes the two steps
    // in the opposite order.
    void SetUp() override {
        ShopTest::SetUp();
        User manager;
        manager.uuid = QStringLiteral("user-manager");
        manager.username = manager.full_name = manager.role = QStringLiteral("manager");
        session().start(manager);
    }
    void TearDown() override {
        session().end();
        ShopTest::TearDown();
    }
    // A real picture file in a folder of the test's own.
    QString picture(const QString& file_name, const char* format = "PNG") {
        const QString path = QDir(source_dir.path()).filePath(file_name);
        // An 8 by 8 picture filled with one colour; all that matters is a file that really decodes
        // as an image. The format is given apart from the file name, so real PNG data can be saved
        // as "picture.svg" or with no extension at all.
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(QColor(Qt::red));
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. A failed save is reported with its path, and the path is returned anyway.
        EXPECT_TRUE(img.save(path, format)) << path.toStdString();
        return path;
    }
    // This is where stored pictures are expected: the payment_methods folder under the configured
    // images_dir.
    static QString folder() {
        return QDir(config::paths().images_dir).filePath(QStringLiteral("payment_methods"));
    }
    // Searches list_methods(false), which also returns hidden methods (BuiltInsAreHiddenNotDeleted
    // still counts four built-ins there after hiding cash). So a method can be read back after
    // is_active is set false. A missing uuid adds a non-fatal failure and returns a default
    // PaymentMethod, so the test goes on.
    static PaymentMethod by_uuid(const QString& uuid) {
        for (const PaymentMethod& m : payments::list_methods(false))
            if (m.uuid == uuid) return m;
        ADD_FAILURE() << "no method " << uuid.toStdString();
        return {};
    }
    // Removed with its files when the fixture is destroyed, so each test starts with no source
    // pictures.
    QTemporaryDir source_dir;
};

// With nothing added, list_methods() holds just the four built-ins, each active and without a
// picture. get_method gives an empty optional for an unknown code, and default_code() is "cash"
// while cash is active.
TEST_F(PaymentMethods, TheFourBuiltInsAreSeededInOrder) {
    const QList<PaymentMethod> all = payments::list_methods();
    EXPECT_EQ(codes(all), QStringList({"cash", "card", "credit", "points"}));
    for (const PaymentMethod& m : all) {
        EXPECT_TRUE(m.is_builtin) << m.code.toStdString();
        EXPECT_TRUE(m.is_active) << m.code.toStdString();
        EXPECT_TRUE(m.image_path.isEmpty());
    }
    EXPECT_EQ(payments::get_method("card")->name_ar, QStringLiteral("بطاقة"));
    EXPECT_FALSE(payments::get_method("nothing").has_value());
    EXPECT_EQ(payments::default_code(), "cash");
}

// The cases trace how _make_code turns a name into a code. Letters are lowercased, and each run of
// characters other than ASCII letters and digits becomes one underscore. Underscores at the ends
// are dropped: "  --Mobile   Wallet!! " gives "mobile_wallet" and "Café 24/7" gives "caf_24_7". A
// name left empty becomes "method". A code equal to a built-in's gets "_custom" even when nothing
// is taken ("CARD" gives "card_custom"), and a taken code gets "_2", then "_3".
TEST_F(PaymentMethods, CodesFromNames) {
    struct Case {
        const char* name;
        QStringList taken;
        const char* code;
    };
    const std::vector<Case> cases = {
        {"Bank transfer", {}, "bank_transfer"},
        {"Bank transfer", {"bank_transfer"}, "bank_transfer_2"},
        {"Bank transfer", {"bank_transfer", "bank_transfer_2"}, "bank_transfer_3"},
        {"Cash", {"cash"}, "cash_custom"},
        {"CARD", {}, "card_custom"},
        {"Cash", {"cash", "cash_custom"}, "cash_custom_2"},
        {"  --Mobile   Wallet!! ", {}, "mobile_wallet"},
        {"pay_later", {}, "pay_later"},
        {"__x__", {}, "x"},
        {"Café 24/7", {}, "caf_24_7"},
        {"تحويل", {}, "method"},
        {"تحويل", {"method"}, "method_2"},
        {"   ", {}, "method"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(payments::_make_code(QString::fromUtf8(c.name), c.taken),
                  QString::fromLatin1(c.code))
            << c.name;
}

// label picks the Arabic name for "ar" and for a regional form such as "ar_LY", and the English
// name for any other language. An empty name falls back to the other one, and with both empty the
// code is shown.
TEST_F(PaymentMethods, LabelFollowsTheLanguageWithFallbacks) {
    struct Case {
        const char* name;
        const char* name_ar;
        const char* language;
        const char* label;
    };
    const std::vector<Case> cases = {
        {"Wallet", "محفظة", "ar", "محفظة"},  {"Wallet", "محفظة", "ar_LY", "محفظة"},
        {"Wallet", "محفظة", "en", "Wallet"}, {"Wallet", "محفظة", "fr", "Wallet"},
        {"", "محفظة", "en", "محفظة"},        {"Wallet", "", "ar", "Wallet"},
        {"", "", "ar", "wallet_code"},       {"", "", "tr", "wallet_code"},
    };
    for (const Case& c : cases) {
        PaymentMethod m;
        m.code = QStringLiteral("wallet_code");
        m.name = QString::fromUtf8(c.name);
        m.name_ar = QString::fromUtf8(c.name_ar);
        EXPECT_EQ(m.label(QString::fromLatin1(c.language)), QString::fromUtf8(c.label))
            << c.name << "/" << c.name_ar << " in " << c.language;
    }
}

// add_method trims both names and copies one into the other when only one is given. It makes the
// code by the rules in CodesFromNames and stores the method active and not built-in. Sort orders
// continue in the order added: 5 and 6 after the four built-ins.
TEST_F(PaymentMethods, AddingMakesActiveShopMethodsAfterTheLastOne) {
    const QString transfer = payments::add_method("  Bank transfer ", "تحويل مصرفي");
    const QString again = payments::add_method("Bank transfer");
    const QString cash = payments::add_method("Cash");
    // Only an Arabic name, with spaces around it. It is trimmed and also used as the English name,
    // and the code falls back to "method" because no ASCII letter or digit is left.
    const QString arabic_only = payments::add_method("", "  محفظة  ");

    const PaymentMethod t = by_uuid(transfer);
    EXPECT_EQ(t.code, "bank_transfer");
    EXPECT_EQ(t.name, "Bank transfer");
    EXPECT_EQ(t.name_ar, QStringLiteral("تحويل مصرفي"));
    EXPECT_FALSE(t.is_builtin);
    EXPECT_TRUE(t.is_active);
    EXPECT_EQ(t.sort_order, 5);  // after the four built-ins
    EXPECT_EQ(by_uuid(again).code, "bank_transfer_2");
    EXPECT_EQ(by_uuid(again).name_ar, "Bank transfer");  // one name serves both
    EXPECT_EQ(by_uuid(again).sort_order, 6);
    // "Cash" becomes "cash_custom" because "cash" is a built-in's code.
    EXPECT_EQ(by_uuid(cash).code, "cash_custom");
    const PaymentMethod wallet = by_uuid(arabic_only);
    EXPECT_EQ(wallet.code, "method");
    EXPECT_EQ(wallet.name, QStringLiteral("محفظة"));
    EXPECT_EQ(wallet.name_ar, QStringLiteral("محفظة"));

    // Active methods come out by sort_order: the shop's own after the built-ins, in the order they
    // were added.
    EXPECT_EQ(codes(payments::list_methods()),
              QStringList({"cash", "card", "credit", "points", "bank_transfer", "bank_transfer_2",
                           "cash_custom", "method"}));
    // Whitespace counts as no name, so two blank names are refused with the bilingual message.
    EXPECT_EQ(error_of([] { payments::add_method("  ", " "); }),
              QStringLiteral("اسم طريقة الدفع مطلوب / A payment method needs a name"));
}

// Each of add, update and delete throws PermissionError for a cashier, for a viewer, and for
// nobody signed in after session().end(). list_methods needs no role; 5 is the four built-ins plus
// Wallet.
TEST_F(PaymentMethods, OnlyAManagerChangesTheList) {
    const QString wallet = payments::add_method("Wallet");
    for (const char* role : {"cashier", "viewer"}) {
        User u;
        u.uuid = QStringLiteral("user-") + QString::fromLatin1(role);
        u.username = u.full_name = u.role = QString::fromLatin1(role);
        session().start(u);
        EXPECT_THROW(payments::add_method("Other"), PermissionError) << role;
        EXPECT_THROW(payments::update_method(wallet, {.is_active = false}), PermissionError)
            << role;
        EXPECT_THROW(payments::delete_method(wallet), PermissionError) << role;
        // Reading needs nobody.
        EXPECT_EQ(payments::list_methods().size(), 5);
    }
    session().end();
    EXPECT_THROW(payments::add_method("Other"), PermissionError);
    // The refused updates left Wallet active.
    EXPECT_TRUE(by_uuid(wallet).is_active);
}

// update_method changes only the fields set in its argument, and the code stays the one made from
// the first name.
TEST_F(PaymentMethods, UpdateChangesOnlyWhatIsGivenAndNeverTheCode) {
    const QString wallet = payments::add_method("Wallet", "محفظة");
    const PaymentMethod before = by_uuid(wallet);

    payments::update_method(wallet, {});  // nothing given: nothing happens, not even the time
    // With nothing given no row write happens, so the stored updated_at text still equals
    // created_at.
    EXPECT_EQ(db::get_connection()
                  .scalar("SELECT updated_at FROM payment_methods WHERE uuid = ?", {wallet})
                  .toString(),
              db::get_connection()
                  .scalar("SELECT created_at FROM payment_methods WHERE uuid = ?", {wallet})
                  .toString());

    // The new name is trimmed. sort_order 0 moves the method ahead of the built-ins, which the
    // first listed code confirms below.
    payments::update_method(wallet, {.name = QStringLiteral("  Mobile wallet "), .sort_order = 0});
    const PaymentMethod after = by_uuid(wallet);
    EXPECT_EQ(after.name, "Mobile wallet");
    EXPECT_EQ(after.name_ar, before.name_ar);
    // The code stays "wallet", made from the first name, not "mobile_wallet".
    EXPECT_EQ(after.code, "wallet");
    EXPECT_EQ(after.sort_order, 0);
    EXPECT_TRUE(after.is_active);
    EXPECT_EQ(codes(payments::list_methods()).first(), "wallet");

    // Giving both names as empty or blank is refused, because the method would be left with no
    // name.
    EXPECT_EQ(error_of([&] {
                  payments::update_method(wallet, {.name = QString(), .name_ar = QString(" ")});
              }),
              QStringLiteral("اسم طريقة الدفع مطلوب / A payment method needs a name"));
    // update_method refuses an unknown uuid, whereas delete_method passes over one silently
    // (BuiltInsAreHiddenNotDeleted).
    EXPECT_EQ(error_of([] { payments::update_method("no-such-uuid", {.is_active = false}); }),
              QStringLiteral("طريقة الدفع غير موجودة / The payment method does not exist"));
    // Neither refusal changed what was stored.
    EXPECT_EQ(by_uuid(wallet).name, "Mobile wallet");
}

// delete_method refuses a built-in, and hiding it with is_active false leaves it stored.
// default_code() follows the active list: it is "card" once cash is hidden and "cash" again when
// all four are hidden.
TEST_F(PaymentMethods, BuiltInsAreHiddenNotDeleted) {
    const QString cash = payments::get_method("cash")->uuid;
    EXPECT_EQ(error_of([&] { payments::delete_method(cash); }),
              QStringLiteral("لا يمكن حذف طريقة دفع أساسية — يمكن إخفاؤها / A built-in payment"
                             " method cannot be deleted, only hidden"));
    EXPECT_TRUE(payments::get_method("cash").has_value());

    payments::update_method(cash, {.is_active = false});
    EXPECT_EQ(codes(payments::list_methods()), QStringList({"card", "credit", "points"}));
    // list_methods(false) still counts all four built-ins, cash included.
    EXPECT_EQ(codes(payments::list_methods(false)).size(), 4);
    EXPECT_EQ(payments::default_code(), "card");

    // Nothing active at all: the till still falls back to cash.
    for (const char* code : {"card", "credit", "points"})
        payments::update_method(payments::get_method(code)->uuid, {.is_active = false});
    EXPECT_EQ(payments::default_code(), "cash");

    // An unknown uuid is ignored; a shop method goes for good.
    EXPECT_NO_THROW(payments::delete_method("no-such-uuid"));
    const QString wallet = payments::add_method("Wallet");
    payments::delete_method(wallet);
    // The shop's own method is gone for good: looking it up by its code finds nothing.
    EXPECT_FALSE(payments::get_method("wallet").has_value());
}

// The picture is copied into folder() under the method's uuid plus the source's extension in lower
// case, and keeps the source's modification time. A later picture replaces the file, an empty
// source removes it, and deleting the method removes it too.
TEST_F(PaymentMethods, PicturesAreCopiedUnderTheMethodsUuidWithTheirTimes) {
    const QString png = picture("logo.PNG");
    // A UTC time in whole seconds, so the copy's time converted to UTC can be compared exactly.
    const QDateTime when = QDateTime::fromString("2024-05-06T07:08:09Z", Qt::ISODate);
    {
        // QFile::setFileTime needs an open file; the block closes it again before the copy is
        // made.
        QFile f(png);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    const QString uuid = payments::add_method("Wallet", QString(), png);
    const QString stored = by_uuid(uuid).image_path;
    // The source "logo.PNG" is stored as ".png" because the extension is lowercased.
    EXPECT_EQ(stored, QDir(folder()).filePath(uuid + ".png"));
    EXPECT_TRUE(QFileInfo(stored).isFile());
    EXPECT_EQ(QFileInfo(stored).lastModified().toUTC(), when);
    QFile::remove(png);  // the shop keeps its own copy
    EXPECT_TRUE(QFileInfo(stored).isFile());

    // A new picture of another kind replaces the old file.
    const QString bmp = picture("logo.bmp", "BMP");
    // Only image_source is given, so the other fields keep their values.
    payments::update_method(uuid, {.image_source = bmp});
    const QString replaced = by_uuid(uuid).image_path;
    EXPECT_EQ(replaced, QDir(folder()).filePath(uuid + ".bmp"));
    // The old ".png" copy is removed, not left beside the new ".bmp".
    EXPECT_FALSE(QFileInfo::exists(stored));

    // An empty source clears the picture and its file.
    payments::update_method(uuid, {.image_source = QString()});
    // An empty source stores an empty image_path and removes the file.
    EXPECT_EQ(by_uuid(uuid).image_path, "");
    EXPECT_FALSE(QFileInfo::exists(replaced));

    // A picture without an extension is kept as ".png".
    const QString bare = picture("logo", "PNG");
    payments::update_method(uuid, {.image_source = bare});
    EXPECT_EQ(by_uuid(uuid).image_path, QDir(folder()).filePath(uuid + ".png"));
    // Deleting the method takes its picture along.
    const QString last = by_uuid(uuid).image_path;
    payments::delete_method(uuid);
    EXPECT_FALSE(QFileInfo::exists(last));
}

// Five sources are refused with the same message by add_method and update_method alike: a script,
// a text file named ".png", a real PNG named ".svg", a folder named "dir.png", and a path that
// does not exist. For each one _store_image returns an empty string instead of throwing, and
// nothing is copied.
TEST_F(PaymentMethods, OnlyRealPictureFilesAreAccepted) {
    QFile script(QDir(source_dir.path()).filePath("run.sh"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n");
    script.close();
    QFile fake(QDir(source_dir.path()).filePath("fake.png"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a picture at all");
    fake.close();
    // Real PNG data under an extension outside the allowed list, so the content alone is not
    // enough.
    const QString renamed_picture = picture("picture.svg");
    const QString folder_named_png = QDir(source_dir.path()).filePath("dir.png");
    ASSERT_TRUE(QDir().mkpath(folder_named_png));

    const QString refusal = QStringLiteral(
        "الصورة غير صالحة: اختر ملف صورة (png أو jpg أو bmp أو gif أو webp) / Not a usable"
        " picture: choose a png, jpg, bmp, gif or webp file");
    const QString wallet = payments::add_method("Wallet");
    for (const QString& source :
         {script.fileName(), fake.fileName(), renamed_picture, folder_named_png,
          QDir(source_dir.path()).filePath("missing.png")}) {
        EXPECT_EQ(error_of([&] { payments::add_method("Other", QString(), source); }), refusal)
            << source.toStdString();
        EXPECT_EQ(error_of([&] { payments::update_method(wallet, {.image_source = source}); }),
                  refusal)
            << source.toStdString();
        // Called directly, _store_image gives "" rather than an error.
        EXPECT_EQ(payments::_store_image(wallet, source), "") << source.toStdString();
    }
    EXPECT_EQ(payments::list_methods().size(), 5);  // no "Other" was added
    EXPECT_EQ(by_uuid(wallet).image_path, "");
    // No copy of any refused source was left in the folder.
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files).isEmpty());
}

// resolve_image_path maps a path stored on another machine to this shop's folder by its last file
// name component. This works with a drive letter and forward slashes or a network share with
// backslashes. It returns "" when no such file is found or the path is empty.
TEST_F(PaymentMethods, AStoredPathFromAnotherTillIsFoundByItsFileName) {
    const QString uuid = payments::add_method("Wallet", QString(), picture("w.png"));
    const QString local = by_uuid(uuid).image_path;
    const QString name = QFileInfo(local).fileName();

    EXPECT_EQ(payments::resolve_image_path(local), local);
    EXPECT_EQ(payments::resolve_image_path("Z:/shop/data/images/payment_methods/" + name), local);
    EXPECT_EQ(payments::resolve_image_path("\\\\till1\\data\\images\\payment_methods\\" + name),
              local);
    EXPECT_EQ(payments::resolve_image_path("/elsewhere/unknown.png"), "");
    // The last component here is "..", not the file's name, so nothing is found even though the
    // name appears inside the path.
    EXPECT_EQ(payments::resolve_image_path("../../" + name + "/.."), "");
    EXPECT_EQ(payments::resolve_image_path(""), "");
}

}  // namespace
