// The audit screen driven as a manager would: today's entries under the
// default dates, the labels and colours, every filter reloading the list (the
// search after its pause), the user kept on refresh, a long log read a page
// at a time as the view scrolls; pictures in Arabic and English.

#include "ui/hr/people_ui_fixture.h"

#include "core/db/db.h"
#include "core/errors.h"
#include "modules/audit/audit.h"
#include "ui/audit/audit_log_model.h"
#include "ui/audit/audit_screen.h"
#include "ui/widgets/simple_widgets.h"

#include <QColor>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>

namespace {

using namespace peopleui;

class AuditScreenTest : public ScreenTest {
protected:
    // Action and severity pass through fromLatin1, so only ASCII text belongs there; the
    // description is read as UTF-8 so Arabic text survives.
    static void entry(const char* action, const char* description, const char* severity = "info") {
        audit::log_action({.action = QString::fromLatin1(action),
                           .description = QString::fromUtf8(description),
                           .severity = QString::fromLatin1(severity)});
    }
    // Reads only the rows the model holds right now, which for a paged model may be fewer than the
    // log contains.
    static QStringList column(const AuditScreen& s, int col) {
        QStringList out;
        for (int r = 0; r < s.model()->rowCount(); ++r)
            out << s.model()->index(r, col).data().toString();
        return out;
    }
    static QStringList combo_texts(const QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        return out;
    }
};

TEST_F(AuditScreenTest, TodaysEntriesLabelsColoursAndCounts) {
    const User me = testsupport::login_as(QStringLiteral("manager"));
    entry("drawer_open", "درج النقود");
    entry("password_reset", "كلمة مرور", "critical");
    entry("update", "", "odd");
    AuditScreen screen;
    screen.refresh();

    // Newest first; under them the sign-ins of the accounts the test made.
    EXPECT_EQ(column(screen, AuditLogModel::Action).mid(0, 4),
              (QStringList{"✏️  " + i18n::tr("audit.action.update"),
                           "🔑  " + i18n::tr("audit.action.password_reset"), "drawer_open",
                           "🔓  " + i18n::tr("audit.action.login")}));
    // An empty description is shown as a dash; row 0 is the newest entry, the update logged with
    // no description.
    EXPECT_EQ(column(screen, AuditLogModel::Description).first(), "—");
    EXPECT_EQ(column(screen, AuditLogModel::User).first(), me.full_name);
    EXPECT_EQ(
        column(screen, AuditLogModel::Level).mid(0, 3),
        (QStringList{"odd", i18n::tr("audit.severity.critical"), i18n::tr("audit.severity.info")}));
    // Reads the foreground colour of the Level cell as a hex name; rows 0 to 2 are the odd,
    // critical and info entries, newest first.
    const auto colour = [&](int row) {
        return screen.model()
            ->index(row, AuditLogModel::Level)
            .data(Qt::ForegroundRole)
            .value<QColor>()
            .name();
    };
    EXPECT_EQ(colour(0), "#64748b");
    EXPECT_EQ(colour(1), "#dc2626");
    EXPECT_EQ(colour(2), "#3b82f6");

    // An action without a label is listed, but the filter offers only the nine.
    EXPECT_EQ(screen.action_box()->count(), 10);
    EXPECT_EQ(screen.action_box()->findData(QStringLiteral("drawer_open")), -1);
    EXPECT_EQ(combo_texts(screen.level_box()),
              (QStringList{i18n::tr("audit.all_levels"), "🔵 " + i18n::tr("audit.severity.info"),
                           "🟠 " + i18n::tr("audit.severity.warning"),
                           "🔴 " + i18n::tr("audit.severity.critical")}));

    // The cards are today's counts, rebuilt on refresh.
    const auto counts = [&] {
        QList<int> out;
        for (QLabel* l : screen.card_values()) out << l->text().toInt();
        return out;
    };
    // Today's counts are the baseline; the cards read in order total, warnings, logins, and the
    // default date range of today makes the row count equal the total.
    const audit::TodayActivity today = audit::count_today_activity();
    EXPECT_EQ(counts(), (QList<int>{today.total, today.warnings, today.logins}));
    EXPECT_EQ(today.total, screen.model()->rowCount());
    // One warning entry raises the total and the warnings by one each and leaves the logins alone;
    // the cards show it only after refresh.
    entry("login_failed", "x", "warning");
    screen.refresh();
    EXPECT_EQ(counts(), (QList<int>{today.total + 1, today.warnings + 1, today.logins}));
}

TEST_F(AuditScreenTest, EveryFilterReloadsTheListAndTheUserStaysChosen) {
    const User sara = testsupport::login_as(QStringLiteral("manager"));
    entry("update", "سعر الشاي", "warning");
    const User ali = testsupport::login_as(QStringLiteral("admin"));
    entry("delete", "حذف منتج القهوة", "warning");
    AuditScreen screen;
    screen.refresh();
    EXPECT_EQ(screen.user_box()->itemText(0), i18n::tr("audit.all_users"));
    // Index 0 is the "all users" item, so any real user sits at index 1 or later.
    ASSERT_GE(screen.user_box()->findData(sara.uuid), 1);

    // Changing a filter's index reloads the list straight away, with no refresh call needed.
    screen.action_box()->setCurrentIndex(screen.action_box()->findData(QStringLiteral("update")));
    EXPECT_EQ(column(screen, AuditLogModel::Description), QStringList{"سعر الشاي"});
    // The action filter is put back to "all" before the level filter is set, otherwise the two
    // filters would combine.
    screen.action_box()->setCurrentIndex(0);
    screen.level_box()->setCurrentIndex(screen.level_box()->findData(QStringLiteral("warning")));
    EXPECT_EQ(column(screen, AuditLogModel::Description),
              (QStringList{"حذف منتج القهوة", "سعر الشاي"}));
    screen.user_box()->setCurrentIndex(screen.user_box()->findData(sara.uuid));
    EXPECT_EQ(column(screen, AuditLogModel::Description), QStringList{"سعر الشاي"});
    // refresh rebuilds the user list; the chosen user is looked up again by uuid and kept
    // selected, and the list stays filtered to that user.
    screen.refresh();  // the chosen user is still there: still chosen
    EXPECT_EQ(screen.user_box()->currentData().toString(), sara.uuid);
    EXPECT_EQ(column(screen, AuditLogModel::Description), QStringList{"سعر الشاي"});
    screen.user_box()->setCurrentIndex(0);
    screen.level_box()->setCurrentIndex(0);

    // The search waits for the pause, then reloads once; blanks are trimmed.
    screen.search()->insert(QStringLiteral(" القهوة "));
    EXPECT_GT(screen.model()->rowCount(), 1);
    QTest::qWait(AuditScreen::SEARCH_PAUSE_MS + 200);
    EXPECT_EQ(column(screen, AuditLogModel::Description), QStringList{"حذف منتج القهوة"});
    EXPECT_EQ(column(screen, AuditLogModel::User), QStringList{ali.full_name});
    // Clearing the search also waits out the pause, so the date checks start from an unfiltered
    // list.
    screen.search()->clear();
    QTest::qWait(AuditScreen::SEARCH_PAUSE_MS + 200);

    // Dates: a window before today shows nothing.
    screen.to_edit()->setDate(QDate::currentDate().addDays(-1));
    EXPECT_EQ(screen.model()->rowCount(), 0);
    screen.to_edit()->setDate(QDate::currentDate());
    EXPECT_GT(screen.model()->rowCount(), 0);
}

TEST_F(AuditScreenTest, ALongLogIsReadAPageAtATimeAsTheViewScrolls) {
    testsupport::login_as(QStringLiteral("manager"));
    // Baseline count of existing rows, with a limit large enough to hold all of them.
    const int before = static_cast<int>(audit::list_logs({.limit = 100000}).size());
    // The 1000 rows are written straight into audit_logs in one transaction, bypassing log_action,
    // to make a log long enough to need many pages.
    db::transaction([](db::Conn& t) {
        for (int i = 0; i < 1000; ++i)
            t.exec(
                "INSERT INTO audit_logs (uuid, action, created_at, description, severity)"
                " VALUES (?, 'update', ?, ?, 'info')",
                {db::new_uuid(), db::now_iso(), QStringLiteral("entry %1").arg(i)});
    });
    AuditScreen screen;
    screen.resize(900, 500);
    // The screen is shown and exposed so the view has a real height and requests more rows as it
    // is scrolled.
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    screen.refresh();
    QApplication::processEvents();
    const int first = screen.model()->rowCount();
    // The first load holds at least one page and at most two.
    EXPECT_LE(first, 2 * AuditLogModel::PAGE_SIZE);
    EXPECT_GE(first, AuditLogModel::PAGE_SIZE);
    // Scrolling to the end brings the next page, in order, without repeats.
    for (int i = 0; i < 20 && screen.model()->canFetchMore({}); ++i) {
        screen.view()->scrollToBottom();
        QApplication::processEvents();
    }
    // Every row arrives exactly once: the count equals the earlier rows plus the 1000 inserted.
    ASSERT_EQ(screen.model()->rowCount(), before + 1000);
    const QStringList texts = column(screen, AuditLogModel::Description);
    // Newest first: the last inserted row, entry 999, is on top and entry 0 is at index 999, so
    // the inserted rows come before the older ones.
    EXPECT_EQ(texts.first(), "entry 999");
    EXPECT_EQ(texts.at(999), "entry 0");
}

TEST_F(AuditScreenTest, ACashierGetsTheRefusalAndNoEntries) {
    testsupport::login_as(QStringLiteral("cashier"));
    AuditScreen screen;
    screen.refresh();
    // For a cashier, refresh shows an alert naming the manager role it needs and loads no rows.
    EXPECT_EQ(screen.model()->rowCount(), 0);
    EXPECT_EQ(last("alert"), "هذه العملية تتطلب صلاحية: manager");
}

TEST_F(AuditScreenTest, Pictures) {
    const User sara = testsupport::login_as(QStringLiteral("manager"));
    entry("update", "تغيير سعر 'شاي أخضر': 5.000 ← 5.500", "warning");
    entry("void", "إلغاء فاتورة MAIN-2026-00012 (المبلغ: 42.000)", "warning");
    entry("password_reset", "إعادة تعيين كلمة مرور «سارة»", "critical");
    entry("drawer_open", "فتح الدرج يدوياً");
    shots::Camera camera;
    for (const char* lang : {"ar", "en"}) {
        SCOPED_TRACE(lang);
        shots::Camera::language(lang);
        AuditScreen screen;
        screen.refresh();
        // Each language gets one picture at 1200x560 holding entries of all three levels.
        camera.take(screen, QStringLiteral("audit_") + QLatin1String(lang), QSize(1200, 560));
    }
}

}  // namespace
