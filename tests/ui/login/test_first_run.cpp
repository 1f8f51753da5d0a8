// The first-run setup: its checks in order, the confirmation of the kind of
// shop, and what a finished setup leaves in the shop.

#include "app/wiring.h"
#include "core/config.h"
#include "core/db/db.h"
#include "core/settings/settings.h"
#include "modules/hr/users.h"
#include "support/test_shop.h"
#include "ui/login/dialog_text.h"
#include "ui/login/first_run_dialog.h"
#include "ui/login/modal.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <array>
#include <tuple>

#include <gtest/gtest.h>

namespace {

// These must match the confirmation box's button texts exactly, since the helpers find buttons by
// text.
const QString kYes = QStringLiteral("نعم، متابعة / Yes, continue");
const QString kBack = QStringLiteral("رجوع / Go back");

// Reads the table directly, not through the service, so it works whatever the session.
int user_count() {
    return db::get_connection().scalar(QStringLiteral("SELECT count(*) FROM users")).toInt();
}

class FirstRun : public testsupport::ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        startup::install_catalog_hook();  // as the program does at start-up
        // A new dialog for each test, so no field values or markings carry over between tests.
        dialog = std::make_unique<FirstRunDialog>();
        dialog->show();
        dialog->activateWindow();
        // Key clicks and focus checks need the dialog to be the active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }
    void TearDown() override {
        // The dialog is destroyed before the shop fixture tears down.
        dialog.reset();
        ShopTest::TearDown();
    }
    // Sets the fields directly rather than typing. The kind of shop is chosen by its item data.
    void fill(const QString& name, const QString& user, const QString& pass, const QString& again,
              const QString& type) {
        dialog->full_name_edit()->setText(name);
        dialog->username_edit()->setText(user);
        dialog->password_edit()->setText(pass);
        dialog->confirm_edit()->setText(again);
        dialog->business_type()->setCurrentIndex(dialog->business_type()->findData(type));
    }
    std::unique_ptr<FirstRunDialog> dialog;
};

TEST_F(FirstRun, TheFormOffersEveryKindOfShopAfterAnEmptyChoice) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Davo — الإعداد الأول / First-time setup"));
    EXPECT_GE(dialog->minimumWidth(), 460);
    // The dialog offers no close button in its title bar.
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
    QComboBox* types = dialog->business_type();
    // The dialog opens on the placeholder, whose data is empty, so the user must make a choice.
    EXPECT_EQ(types->currentIndex(), 0);
    EXPECT_EQ(types->itemText(0), QStringLiteral("— اختر النشاط / Choose —"));
    EXPECT_TRUE(types->itemData(0).toString().isEmpty());
    EXPECT_EQ(types->itemData(1).toString(), QStringLiteral("general"));
    EXPECT_EQ(types->itemText(1), QStringLiteral("متجر عام  /  General shop"));
    // The last entry is checked to pin where the list ends.
    EXPECT_EQ(types->itemData(types->count() - 1).toString(), QStringLiteral("wholesale"));
    // Hidden until a check fails.
    EXPECT_FALSE(dialog->status_label()->isVisible());
}

TEST_F(FirstRun, EachCheckStopsTheAttemptWithItsMessageOnItsField) {
    const QString ok_pass = QStringLiteral("abc123");
    // Each case gives a name for the trace, the five field values, the expected message and the
    // index of the marked field. The index is -1 when only the kind of shop is wrong and no text
    // field is marked.
    const std::vector<std::tuple<const char*, std::array<QString, 5>, QString, int>> cases = {
        {"no full name",
         {QStringLiteral("   "), QStringLiteral("owner"), ok_pass, ok_pass,
          QStringLiteral("general")},
         QStringLiteral("أدخل الاسم الكامل / Enter the full name"),
         0},
        {"no username",
         {QStringLiteral("Owner"), QStringLiteral("  "), ok_pass, ok_pass,
          QStringLiteral("general")},
         QStringLiteral("أدخل اسم المستخدم / Enter a username"),
         1},
        {"a space inside the username",
         {QStringLiteral("Owner"), QStringLiteral("the owner"), ok_pass, ok_pass,
          QStringLiteral("general")},
         QStringLiteral("اسم المستخدم بدون مسافات / Username cannot contain spaces"),
         1},
        {"five characters",
         {QStringLiteral("Owner"), QStringLiteral("owner"), QStringLiteral("abcde"),
          QStringLiteral("abcde"), QStringLiteral("general")},
         QStringLiteral("كلمة المرور 6 أحرف على الأقل / Password must be at least 6 characters"),
         2},
        {"confirmation differs",
         {QStringLiteral("Owner"), QStringLiteral("owner"), ok_pass, QStringLiteral("abc124"),
          QStringLiteral("general")},
         QStringLiteral("كلمتا المرور غير متطابقتين / The passwords do not match"),
         3},
        {"no kind of shop",
         {QStringLiteral("Owner"), QStringLiteral("owner"), ok_pass, ok_pass, QString()},
         QStringLiteral("اختر نوع النشاط / Choose the business type"),
         -1},
    };
    const std::array<QWidget*, 4> fields{dialog->full_name_edit(), dialog->username_edit(),
                                         dialog->password_edit(), dialog->confirm_edit()};
    // The cases run one after another on the same dialog. Each attempt must therefore clear the
    // marks and message left by the one before.
    for (const auto& [name, values, message, field] : cases) {
        SCOPED_TRACE(name);
        fill(values[0], values[1], values[2], values[3], values[4]);
        dialog->create_button()->click();
        EXPECT_TRUE(dialog->status_label()->isVisible());
        EXPECT_EQ(login_ui::shown_text(dialog->status_label()), message);
        // Exactly this case's field is marked; the one marked by the previous case is no longer
        // marked.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(login_ui::is_marked(fields[i]), i == field) << i;
        if (field >= 0) {
            // The focus moves to the field in error so the owner can correct it at once.
            EXPECT_TRUE(fields[field]->hasFocus());
        }
        EXPECT_FALSE(dialog->was_created());
        // A failed check stops the attempt before any user is written.
        EXPECT_EQ(user_count(), 0);
    }
    // Any edit hides the message again.
    QTest::keyClicks(dialog->full_name_edit(), QStringLiteral("x"));
    EXPECT_FALSE(dialog->status_label()->isVisible());
}

TEST_F(FirstRun, GoingBackInTheConfirmationCreatesNothingAndKeepsTheForm) {
    fill(QStringLiteral("Owner"), QStringLiteral("owner"), QStringLiteral("abc123"),
         QStringLiteral("abc123"), QStringLiteral("restaurant"));
    QString title, text;
    // Set up before the click, because click() blocks while the box is modal. The helper acts from
    // inside the box's own loop.
    modal::click_in_next_box(kBack, &title, &text);
    dialog->create_button()->click();
    EXPECT_EQ(title, QStringLiteral("تأكيد النشاط / Confirm the activity"));
    EXPECT_EQ(text, QStringLiteral("سيُعدّ النظام كـ «مطعم / مقهى».\n"
                                   "The system will be set up as \"Restaurant / cafe\"."));
    EXPECT_EQ(login_ui::shown_text(dialog->status_label()),
              QStringLiteral("لم يتم الإنشاء — اختر النشاط ثم أكّد / Nothing was created — "
                             "choose the activity and confirm"));
    EXPECT_EQ(user_count(), 0);
    EXPECT_EQ(dialog->username_edit()->text(), QStringLiteral("owner"));
    EXPECT_EQ(dialog->password_edit()->text(), QStringLiteral("abc123"));
    // Going back applies no business profile either.
    EXPECT_FALSE(get_settings()->profile_applied);

    // Enter on the confirmation box does not confirm: "Go back" is its default.
    QString default_button;
    // Reads the default button's text, then closes the box with Escape, so nothing is confirmed.
    modal::default_of_next_box(&default_button);
    dialog->create_button()->click();
    EXPECT_EQ(default_button, kBack);
    EXPECT_EQ(user_count(), 0);
}

TEST_F(FirstRun, ConfirmingMakesTheOwnerAnAdministratorOfTheMainBranchAndSetsUpTheShop) {
    // The padded name and username are saved trimmed, as the checks below expect.
    fill(QStringLiteral("  Shop Owner "), QStringLiteral("  owner  "), QStringLiteral("abc123"),
         QStringLiteral("abc123"), QStringLiteral("restaurant"));
    modal::click_in_next_box(kYes);
    // Enter in the confirmation field does what the button does.
    QTest::keyClick(dialog->confirm_edit(), Qt::Key_Return);
    ASSERT_TRUE(dialog->was_created())
        << login_ui::shown_text(dialog->status_label()).toStdString();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    const QList<User> users = hr::list_users();
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users[0].username, QStringLiteral("owner"));
    EXPECT_EQ(users[0].full_name, QStringLiteral("Shop Owner"));
    EXPECT_EQ(users[0].role, QStringLiteral("admin"));
    // The owner belongs to the main branch.
    EXPECT_EQ(users[0].branch_uuid, QString::fromLatin1(config::MAIN_BRANCH_UUID));

    const SettingsPtr s = get_settings();
    EXPECT_EQ(s->business_type, QStringLiteral("restaurant"));
    EXPECT_TRUE(s->profile_applied);
    // The restaurant profile turns on tables and recipes and leaves serials off.
    EXPECT_TRUE(s->cap_tables);
    EXPECT_TRUE(s->cap_recipes);
    EXPECT_FALSE(s->cap_serials);
    // Setting up the shop adds this category exactly once.
    EXPECT_EQ(db::get_connection()
                  .scalar(QStringLiteral("SELECT count(*) FROM categories WHERE name = ?"),
                          {QStringLiteral("Hot drinks")})
                  .toInt(),
              1);
}

TEST_F(FirstRun, AFailedAccountStopsBeforeTheProfileAndAFailedProfileDoesNotUndoTheAccount) {
    // Someone else created the first account meanwhile: a second one needs a sign-in.
    hr::add_user(QStringLiteral("first"), QStringLiteral("abc123"), QStringLiteral("First"),
                 QStringLiteral("admin"));
    fill(QStringLiteral("Owner"), QStringLiteral("owner"), QStringLiteral("abc123"),
         QStringLiteral("abc123"), QStringLiteral("pharmacy"));
    modal::click_in_next_box(kYes);
    dialog->create_button()->click();
    EXPECT_TRUE(login_ui::shown_text(dialog->status_label())
                    .startsWith(QStringLiteral("تعذّر إنشاء الحساب / Could not create: ")))
        << login_ui::shown_text(dialog->status_label()).toStdString();
    EXPECT_FALSE(dialog->was_created());
    EXPECT_EQ(user_count(), 1);
    // The pharmacy profile was not applied, since the account step failed first.
    EXPECT_FALSE(get_settings()->cap_batches);

    // With the settings unwritable the account still stands; the owner is told on the console.
    db::get_connection().exec(QStringLiteral("DELETE FROM users"));
    db::get_connection().exec(QStringLiteral("ALTER TABLE settings RENAME TO settings_gone"));
    // Drops the cached settings so the next read meets the missing table.
    clear_settings_cache();
    modal::click_in_next_box(kYes);
    // Captures what the dialog writes to the console during the attempt.
    testing::internal::CaptureStdout();
    dialog->create_button()->click();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[first-run] business profile not applied: "), std::string::npos) << out;
    // The profile failure does not undo the account, and the dialog still reports it as created.
    EXPECT_TRUE(dialog->was_created());
    EXPECT_EQ(user_count(), 1);
    // Restores the table and clears the cache again for the tear-down and the tests after.
    db::get_connection().exec(QStringLiteral("ALTER TABLE settings_gone RENAME TO settings"));
    clear_settings_cache();
}

class EnsureAdmin : public testsupport::ShopTest {};

TEST_F(EnsureAdmin, EscapeOnAFreshShopEndsWithoutAUserAndAnExistingUserSkipsTheSetup) {
    // Registered before the call because ensure_admin_exists() blocks while the setup dialog is
    // open.
    modal::when_shown<FirstRunDialog>(
        [](FirstRunDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    // Escape cancels the setup: the result is false and no user is left.
    EXPECT_FALSE(ensure_admin_exists());
    EXPECT_EQ(user_count(), 0);

    hr::add_user(QStringLiteral("owner"), QStringLiteral("abc123"), QStringLiteral("Owner"),
                 QStringLiteral("admin"));
    EXPECT_TRUE(ensure_admin_exists());  // no dialog: it would block here

    // A shop whose users cannot be read is not treated as new.
    db::get_connection().exec(QStringLiteral("ALTER TABLE users RENAME TO users_gone"));
    EXPECT_TRUE(ensure_admin_exists());
    // Puts the table back for the fixture's tear-down.
    db::get_connection().exec(QStringLiteral("ALTER TABLE users_gone RENAME TO users"));
}

}  // namespace
