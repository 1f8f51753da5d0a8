// Branches: which are listed, adding with a unique code, and edits that keep
// what they are not given.

#include "modules/hr/branches.h"

#include "core/config.h"
#include "core/db/db.h"
#include "core/errors.h"
#include "support/people.h"

#include <gtest/gtest.h>

namespace {

using testsupport::PeopleTest;

class Branches : public PeopleTest {
protected:
    // Keeps list order, so the comparisons below also check the order of the listing.
    static QStringList codes(const QList<Branch>& list) {
        QStringList out;
        for (const Branch& b : list) out.append(b.code);
        return out;
    }
    // Counts every row, inactive and deleted ones included, so it shows whether a refused call
    // wrote anything.
    static int count() {
        return db::get_connection().scalar(QStringLiteral("SELECT count(*) FROM branches")).toInt();
    }
};

TEST_F(Branches, ListingHidesInactiveUnlessAskedAndDeletedAlways) {
    testsupport::login_as(QStringLiteral("manager"));
    const QString closed = hr::add_branch(QStringLiteral("Closed"), QStringLiteral("CL"));
    // The last argument is the active flag; false closes the branch.
    hr::update_branch(closed, QStringLiteral("Closed"), QString(), QString(), QString(), false);
    const QString gone = hr::add_branch(QStringLiteral("Alpha"), QStringLiteral("AL"));
    // The deleted flag is set directly in the table.
    db::get_connection().exec(QStringLiteral("UPDATE branches SET is_deleted = 1 WHERE uuid = ?"),
                              {gone});
    hr::add_branch(QStringLiteral("Beta"), QStringLiteral("BE"), QStringLiteral("بيتا"));

    // MAIN is already present when the test starts. The plain listing drops the inactive CL and
    // the deleted AL and is ordered by code. Asking for inactive branches adds CL, but AL stays
    // hidden.
    EXPECT_EQ(codes(hr::list_branches()), (QStringList{"BE", "MAIN"}));
    EXPECT_EQ(codes(hr::list_branches(true)), (QStringList{"BE", "CL", "MAIN"}));

    const auto b = hr::get_branch(closed);
    ASSERT_TRUE(b.has_value());
    EXPECT_FALSE(b->is_active);
    // Lookup by uuid still finds a deleted branch.
    EXPECT_TRUE(hr::get_branch(gone).has_value());
    EXPECT_FALSE(hr::get_branch(QStringLiteral("missing")).has_value());
}

TEST_F(Branches, AddStoresAnActiveBranchAndRefusesATakenCode) {
    testsupport::login_as(QStringLiteral("manager"));
    // The arguments are name, code, Arabic name, address and phone; the empty address is stored as
    // NULL, not as an empty string.
    const QString uuid = hr::add_branch(QStringLiteral("North"), QStringLiteral("NO"),
                                        QStringLiteral("الشمال"), QString(), QStringLiteral("091"));
    const db::Row r = *db::get_connection().query_one(
        QStringLiteral("SELECT * FROM branches WHERE uuid = ?"), {uuid});
    EXPECT_EQ(r.integer("is_active"), 1);
    EXPECT_EQ(r.text("name_ar"), QStringLiteral("الشمال"));
    EXPECT_TRUE(r.is_null("address"));
    EXPECT_EQ(r.text("phone"), QStringLiteral("091"));
    EXPECT_FALSE(r.text("created_at").isEmpty());

    const int before = count();
    // try/catch is used instead of EXPECT_THROW so the message text can be checked.
    try {
        hr::add_branch(QStringLiteral("Other"), QStringLiteral("NO"));
        ADD_FAILURE() << "a second branch with the same code was accepted";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("رمز الفرع مستخدم بالفعل / This branch code is already in use"));
    }
    // A code or a name made only of spaces is refused too. The unchanged count shows none of the
    // three refused calls stored a row.
    EXPECT_THROW(hr::add_branch(QStringLiteral("Nameless code"), QStringLiteral("  ")), AppError);
    EXPECT_THROW(hr::add_branch(QStringLiteral(" "), QStringLiteral("XX")), AppError);
    EXPECT_EQ(count(), before);
}

TEST_F(Branches, CashiersCannotAddOrEdit) {
    testsupport::login_as(QStringLiteral("cashier"));
    const int before = count();
    // The cashier is refused both calls, and the main branch keeps its name.
    EXPECT_THROW(hr::add_branch(QStringLiteral("X"), QStringLiteral("X")), PermissionError);
    EXPECT_THROW(hr::update_branch(QString::fromLatin1(config::MAIN_BRANCH_UUID),
                                   QStringLiteral("Renamed"), QString(), QString(), QString()),
                 PermissionError);
    EXPECT_EQ(count(), before);
    EXPECT_EQ(hr::get_branch(QString::fromLatin1(config::MAIN_BRANCH_UUID))->name,
              QStringLiteral("Main Branch"));
}

TEST_F(Branches, UpdateKeepsTheCodeAndTheActiveFlagWhenNotGiven) {
    testsupport::login_as(QStringLiteral("manager"));
    const QString uuid = hr::add_branch(QStringLiteral("South"), QStringLiteral("SO"));
    hr::update_branch(uuid, QStringLiteral("South"), QString(), QString(), QString(), false);
    // The active flag is left out, so the branch stays closed. update_branch has no code
    // parameter, so the code stays SO.
    hr::update_branch(uuid, QStringLiteral("South 2"), QStringLiteral("الجنوب"),
                      QStringLiteral("Road 1"), QString());
    auto b = hr::get_branch(uuid);
    EXPECT_EQ(b->name, QStringLiteral("South 2"));
    EXPECT_EQ(b->name_ar, QStringLiteral("الجنوب"));
    EXPECT_EQ(b->address, QStringLiteral("Road 1"));
    EXPECT_EQ(b->code, QStringLiteral("SO"));
    EXPECT_FALSE(b->is_active);  // not reopened by an edit that did not mention it

    // Passing true reopens the branch.
    hr::update_branch(uuid, QStringLiteral("South 2"), QString(), QString(), QString(), true);
    EXPECT_TRUE(hr::get_branch(uuid)->is_active);
    EXPECT_THROW(hr::update_branch(QStringLiteral("missing"), QStringLiteral("X"), QString(),
                                   QString(), QString()),
                 AppError);
}

}  // namespace
