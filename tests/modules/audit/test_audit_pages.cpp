// Reading the audit log a page at a time, as the audit screen does: every
// entry once and in order, pages that hold still while entries are written,
// the same filters as the whole list, and only for a manager or above.

#include "modules/audit/audit.h"

#include "core/errors.h"
#include "core/session/session.h"
#include "support/people.h"
#include "support/test_shop.h"

#include <gtest/gtest.h>

namespace {

using testsupport::PinnedClock;

class AuditPages : public testsupport::PeopleTest {
protected:
    static void at(const char* utc, const char* description, const char* action = "update") {
        PinnedClock clock(QString::fromLatin1(utc));
        audit::log_action({.action = QString::fromLatin1(action),
                           .description = QString::fromLatin1(description)});
    }

    // Every page of `filter` in turn, the descriptions of each page joined by ",".
    static QStringList pages(audit::LogFilter filter, int size) {
        filter.limit = size;
        QStringList out;
        std::optional<audit::LogCursor> after;
        for (int guard = 0; guard < 100; ++guard) {
            const audit::LogPage page = audit::list_logs_page(filter, after);
            QStringList texts;
            for (const QVariantMap& m : page.rows) {
                EXPECT_FALSE(m.contains(QStringLiteral("row_id")));
                texts << m.value(QStringLiteral("description")).toString();
            }
            out << texts.join(u',');
            if (!page.more) break;
            after = page.last;
        }
        return out;
    }
};

TEST_F(AuditPages, PagesCoverEveryEntryOnceNewestFirstAlsoWithinOneSecond) {
    testsupport::login_as(QStringLiteral("manager"));
    audit::LogFilter mine{.action = QStringLiteral("update")};  // not the login entries
    at("2024-05-10T08:00:00", "a");
    at("2024-05-10T09:00:00", "b");
    // Three entries in the same second: the row decides their order.
    at("2024-05-10T10:00:00", "c");
    at("2024-05-10T10:00:00", "d");
    at("2024-05-10T10:00:00", "e");
    at("2024-05-10T11:00:00", "f");
    at("2024-05-10T12:00:00", "g", "login");

    EXPECT_EQ(pages(mine, 2), (QStringList{"f,e", "d,c", "b,a"}));
    EXPECT_EQ(pages(mine, 4), (QStringList{"f,e,d,c", "b,a"}));
    EXPECT_EQ(pages(mine, 6), (QStringList{"f,e,d,c,b,a"}));  // exactly full: no empty page
    EXPECT_EQ(pages({.action = QStringLiteral("void")}, 3), (QStringList{""}));
    // The same dates and search as the whole list, both ends of a day included.
    EXPECT_EQ(pages({.date_from = "2024-05-10", .date_to = "2024-05-10", .search = "c"}, 5),
              (QStringList{"c"}));
    EXPECT_EQ(pages({.date_to = "2024-05-09"}, 5), (QStringList{""}));
    EXPECT_THROW(audit::list_logs_page({.date_to = "2024-13-01"}), AppError);
}

TEST_F(AuditPages, EntriesWrittenBetweenPagesNeitherRepeatNorShiftThem) {
    testsupport::login_as(QStringLiteral("manager"));
    for (const char* d : {"a", "b", "c", "d"}) at("2024-05-10T08:00:00", d);
    const audit::LogFilter f{.action = QStringLiteral("update"), .limit = 2};
    const audit::LogPage first = audit::list_logs_page(f);
    ASSERT_TRUE(first.more);
    at("2024-05-10T09:00:00", "newer");  // lands before the first page
    at("2024-05-10T08:00:00", "same second, later row");
    const audit::LogPage second = audit::list_logs_page(f, first.last);
    QStringList texts;
    for (const QVariantMap& m : second.rows) texts << m.value("description").toString();
    EXPECT_EQ(texts, (QStringList{"b", "a"}));
    EXPECT_FALSE(second.more);
}

TEST_F(AuditPages, ReadingTheLogNeedsAManager) {
    const struct {
        const char* role;
        bool allowed;
    } cases[] = {{"viewer", false}, {"cashier", false}, {"manager", true}, {"admin", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        testsupport::login_as(QString::fromLatin1(c.role));
        if (c.allowed)
            EXPECT_NO_THROW(audit::list_logs_page({}));
        else
            EXPECT_THROW(audit::list_logs_page({}), PermissionError);
    }
    testsupport::logout();
    EXPECT_THROW(audit::list_logs_page({}), PermissionError);
}

}  // namespace
