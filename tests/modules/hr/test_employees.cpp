// Employees and attendance: the branch rule, clocking in and out, and the
// attendance list.

#include "modules/hr/attendance.h"
#include "modules/hr/branches.h"
#include "modules/hr/employees.h"

#include "core/config.h"
#include "core/db/db.h"
#include "core/errors.h"
#include "core/session/session.h"
#include "support/people.h"

#include <gtest/gtest.h>

namespace {

using testsupport::PeopleTest;
using testsupport::PinnedClock;

const QString kMain = QString::fromLatin1(config::MAIN_BRANCH_UUID);

class Staff : public PeopleTest {
protected:
    QString north;
    QString nobody_s;  // employee without a branch
    QString main_s;    // of the main branch
    QString north_s;   // of the north branch

    // A manager of the main branch, a second branch and one employee in each
    // place; the manager stays logged in.
    void make_staff() {
        // The session's branch, kMain here, is what the lists and attendance fall back to.
        testsupport::login_as(QStringLiteral("manager"), kMain);
        north = hr::add_branch(QStringLiteral("North"), QStringLiteral("NO"));
        // No branch_uuid is given, yet this employee ends up in kMain, so add_employee falls back
        // to the session's branch.
        main_s = hr::add_employee({.full_name = QStringLiteral("Badr"),
                                   .salary = Money::parse(u"1200.5").value(),
                                   .hire_date = QStringLiteral("2023-02-01")});
        north_s = hr::add_employee({.full_name = QStringLiteral("Adel"), .branch_uuid = north});
        nobody_s = hr::add_employee({.full_name = QStringLiteral("Camil")});
        // Camil was also added in the session's branch; the branch is cleared in the table to get
        // an employee with none.
        db::get_connection().exec(
            QStringLiteral("UPDATE employees SET branch_uuid = NULL WHERE uuid = ?"), {nobody_s});
    }

    static QStringList names(const QList<Employee>& list) {
        QStringList out;
        for (const Employee& e : list) out.append(e.full_name);
        return out;
    }
    static QStringList employee_names(const QList<QVariantMap>& rows) {
        QStringList out;
        for (const QVariantMap& r : rows)
            out.append(r.value(QStringLiteral("employee_name")).toString());
        return out;
    }
    // Counts all rows, so a refused add that still wrote something would show.
    static int employee_count() {
        return db::get_connection()
            .scalar(QStringLiteral("SELECT count(*) FROM employees"))
            .toInt();
    }
};

TEST_F(Staff, AnEmployeeWithoutABranchIsListedInEveryBranch) {
    make_staff();
    // Dina is soft-deleted and Badr made inactive: deleted rows are left out of the lists, but
    // inactive ones are kept.
    const QString gone = hr::add_employee({.full_name = QStringLiteral("Dina")});
    db::get_connection().exec(QStringLiteral("UPDATE employees SET is_deleted = 1 WHERE uuid = ?"),
                              {gone});
    db::get_connection().exec(QStringLiteral("UPDATE employees SET is_active = 0 WHERE uuid = ?"),
                              {main_s});

    // In the session's branch, kMain, the list holds Badr plus Camil, who has no branch and so
    // appears in every branch's list.
    EXPECT_EQ(names(hr::list_employees()), (QStringList{"Badr", "Camil"}));  // session's branch
    EXPECT_EQ(names(hr::list_employees(north)), (QStringList{"Adel", "Camil"}));
    testsupport::logout();
    // With no session there is no branch filter, and names come in alphabetical order.
    EXPECT_EQ(names(hr::list_employees()), (QStringList{"Adel", "Badr", "Camil"}));

    const QList<Employee> all = hr::list_employees();
    // In that order index 1 is Badr. His salary keeps the half unit, and his branch is the
    // session's from make_staff.
    EXPECT_FALSE(all[1].is_active);
    EXPECT_EQ(all[1].salary, Money::parse(u"1200.5").value());
    EXPECT_EQ(all[1].hire_date, QStringLiteral("2023-02-01"));
    EXPECT_EQ(all[1].branch_uuid, kMain);
}

TEST_F(Staff, AddEmployeeRefusesWhatCannotBeStored) {
    make_staff();
    const int before = employee_count();
    const std::vector<std::pair<const char*, hr::NewEmployee>> cases = {
        {"unknown branch",
         {.full_name = QStringLiteral("X"), .branch_uuid = QStringLiteral("nope")}},
        {"blank name", {.full_name = QStringLiteral("  ")}},
        {"negative salary", {.full_name = QStringLiteral("X"), .salary = Money::whole(-1)}},
        {"hire date not a date",
         {.full_name = QStringLiteral("X"), .hire_date = QStringLiteral("01/02/2023")}},
    };
    // Each case must be refused; the count check at the end shows none was stored.
    for (const auto& [name, e] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(hr::add_employee(e), AppError);
    }
    testsupport::login_as(QStringLiteral("cashier"));
    EXPECT_THROW(hr::add_employee({.full_name = QStringLiteral("X")}), PermissionError);
    EXPECT_THROW(hr::update_employee(main_s, QStringLiteral("X"), QString(), QString(), Money()),
                 PermissionError);
    EXPECT_EQ(employee_count(), before);
}

TEST_F(Staff, UpdateRewritesTheEditableFields) {
    make_staff();
    // The arguments are name, position, phone and salary. The branch is not among them and stays
    // kMain.
    hr::update_employee(main_s, QStringLiteral("Badr Ali"), QStringLiteral("Cashier"),
                        QStringLiteral("0912"), Money::whole(900));
    Employee e;
    for (const Employee& x : hr::list_employees(kMain))
        if (x.uuid == main_s) e = x;
    EXPECT_EQ(e.full_name, QStringLiteral("Badr Ali"));
    EXPECT_EQ(e.position, QStringLiteral("Cashier"));
    EXPECT_EQ(e.phone, QStringLiteral("0912"));
    EXPECT_EQ(e.salary, Money::whole(900));
    EXPECT_EQ(e.branch_uuid, kMain);
    EXPECT_THROW(hr::update_employee(QStringLiteral("missing"), QStringLiteral("X"), QString(),
                                     QString(), Money()),
                 AppError);
}

TEST_F(Staff, OneOpenStayAtATimeAndAStayClosesOnce) {
    make_staff();
    QString stay;
    {
        // PinnedClock fixes the current time until the end of its block, so each block acts at its
        // own moment.
        PinnedClock at(QStringLiteral("2024-05-01T08:00:00"));
        stay = hr::check_in(main_s);
        // A second clock-in while a stay is open is refused.
        EXPECT_THROW(hr::check_in(main_s), AppError);  // already clocked in
    }
    {
        PinnedClock at(QStringLiteral("2024-05-01T16:29:59"));
        hr::check_out(stay);
    }
    {
        PinnedClock at(QStringLiteral("2024-05-01T17:00:00"));
        // Closing an already closed stay is refused, and the first check-out time is kept, as
        // checked below.
        EXPECT_THROW(hr::check_out(stay), AppError);  // the first time is kept
        EXPECT_THROW(hr::check_out(QStringLiteral("missing")), AppError);
        EXPECT_THROW(hr::check_in(QStringLiteral("missing")), AppError);
        // This new stay leaves exactly one open row, which the count at the end checks.
        EXPECT_NO_THROW(hr::check_in(main_s));  // a new stay after the first closed
    }
    const db::Row r = *db::get_connection().query_one(
        QStringLiteral("SELECT * FROM attendance WHERE uuid = ?"), {stay});
    EXPECT_EQ(r.text("check_in"), QStringLiteral("2024-05-01T08:00:00"));
    // created_at comes from the same pinned clock as check_in.
    EXPECT_EQ(r.text("created_at"), QStringLiteral("2024-05-01T08:00:00"));
    EXPECT_EQ(r.text("check_out"), QStringLiteral("2024-05-01T16:29:59"));
    // check_in was given no branch, so the stay takes the session's.
    EXPECT_EQ(r.text("branch_uuid"), kMain);  // the session's
    EXPECT_EQ(db::get_connection()
                  .scalar(QStringLiteral("SELECT count(*) FROM attendance WHERE check_out IS NULL"))
                  .toInt(),
              1);
}

TEST_F(Staff, AttendanceListFollowsTheStoredDayAndTheBranchRule) {
    make_staff();
    // Each stay is closed at once, so one person can be clocked in again later.
    auto at = [](const char* utc, const QString& employee, const QString& branch) {
        PinnedClock clock(QString::fromLatin1(utc));
        hr::check_out(hr::check_in(employee, branch));
    };
    at("2024-05-01T23:59:59", main_s, kMain);
    at("2024-05-02T00:00:00", north_s, north);
    at("2024-05-02T09:00:00", nobody_s, kMain);
    at("2024-05-02T23:59:59", main_s, kMain);
    at("2024-05-03T00:00:00", nobody_s, north);

    // Only stays whose stored time falls on 05-02 count, so 05-01T23:59:59 and 05-03T00:00:00 are
    // out. With the session's branch, kMain, that leaves Badr at 23:59:59 and Camil at 09:00,
    // newest first.
    const QList<QVariantMap> day = hr::get_attendance(QString(), "2024-05-02", "2024-05-02");
    EXPECT_EQ(employee_names(day), (QStringList{"Badr", "Camil"}));  // the session's branch
    // Branch filtering goes by the stay's branch, not the employee's: Camil, who has no branch,
    // was clocked in at kMain that day and is not listed for north.
    EXPECT_EQ(employee_names(hr::get_attendance(north, "2024-05-02", "2024-05-02")),
              QStringList{"Adel"});
    // Without dates every north stay counts, newest first: Camil on 05-03, then Adel on 05-02.
    EXPECT_EQ(employee_names(hr::get_attendance(north)), (QStringList{"Camil", "Adel"}));
    for (const char* column :
         {"uuid", "employee_uuid", "branch_uuid", "check_in", "check_out", "notes", "created_at"})
        EXPECT_TRUE(day[0].contains(QString::fromLatin1(column))) << column;

    testsupport::logout();  // no branch at all: every row
    EXPECT_EQ(hr::get_attendance().size(), 5);
    // A date without zero padding is refused.
    EXPECT_THROW(hr::get_attendance(QString(), "2024-5-2"), AppError);
}

TEST_F(Staff, AttendanceListKeepsTheFiveHundredLatest) {
    make_staff();
    // Rows written directly, out of order: 501 clock-ins of one morning, a
    // second apart.
    db::transaction([&](db::Conn& c) {
        // 7 and 501 share no factor, so k * 7 % 501 visits each i from 0 to 500 exactly once, in a
        // scrambled order. Each i is then split into minutes and seconds after 08:00.
        for (int k = 0; k < 501; ++k) {
            const int i = k * 7 % 501;
            c.exec(QStringLiteral("INSERT INTO attendance (uuid, employee_uuid, branch_uuid,"
                                  " check_in, created_at) VALUES (?, ?, ?, ?, ?)"),
                   {db::new_uuid(), main_s, kMain,
                    QStringLiteral("2024-05-01T08:%1:%2")
                        .arg(i / 60, 2, 10, QLatin1Char('0'))
                        .arg(i % 60, 2, 10, QLatin1Char('0')),
                    QStringLiteral("2024-05-01T08:00:00")});
        }
    });
    // All 501 rows share one created_at, so only check_in orders them. The newest first is i =
    // 500, which is 8 min 20 s, so 08:08:20. The oldest, i = 0 at 08:00:00, falls outside the
    // limit, which leaves 08:00:01 last.
    const QList<QVariantMap> rows = hr::get_attendance(kMain);
    ASSERT_EQ(rows.size(), hr::ATTENDANCE_LIMIT);
    EXPECT_EQ(rows.first().value(QStringLiteral("check_in")).toString(),
              QStringLiteral("2024-05-01T08:08:20"));
    EXPECT_EQ(rows.last().value(QStringLiteral("check_in")).toString(),
              QStringLiteral("2024-05-01T08:00:01"));
}

}  // namespace
