// Till shortcuts per branch: pinning once, branches apart, shortcuts for
// every branch, deleted products left out, order kept and changed.

#include "modules/pos/pos_test_util.h"
#include "modules/shortcuts/shortcuts.h"

namespace {

using namespace postest;

class Shortcuts : public testsupport::PeopleTest {};

QStringList names(const QList<shortcuts::PinnedProduct>& list) {
    QStringList out;
    for (const auto& s : list) out << s.name;
    return out;
}

TEST_F(Shortcuts, PinnedPerBranchInOrder) {
    const QString other = add_branch(QStringLiteral("B2"));
    testsupport::login_as(QStringLiteral("cashier"), kMain);
    const QString tea = stocked(QStringLiteral("tea"), "1");
    const QString rice = stocked(QStringLiteral("rice"), "1");
    const QString bread = stocked(QStringLiteral("bread"), "1");
    const QString gone = stocked(QStringLiteral("gone"), "1");

    const QString first = shortcuts::add_shortcut(tea);
    EXPECT_EQ(shortcuts::add_shortcut(tea), first);  // pinned twice: one shortcut
    shortcuts::add_shortcut(rice);
    shortcuts::add_shortcut(tea, QString(), other);  // the same product in another branch
    shortcuts::add_shortcut(gone);
    inventory::delete_product(gone);
    // Stored without a branch: on every till.
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("INSERT INTO product_shortcuts (uuid, product_uuid, branch_uuid,"
                              " sort_order, created_at) VALUES (?, ?, NULL, 9, ?)"),
               {db::new_uuid(), bread, db::now_iso()});
    });

    const auto here = shortcuts::list_shortcuts();
    EXPECT_EQ(names(here), (QStringList{"tea", "rice", "bread"}));
    EXPECT_EQ(here[0].sort_order, 1);
    EXPECT_EQ(here[1].sort_order, 2);
    EXPECT_EQ(names(shortcuts::list_shortcuts(other)), (QStringList{"tea", "bread"}));
    EXPECT_TRUE(shortcuts::is_shortcut(tea));
    EXPECT_FALSE(shortcuts::is_shortcut(bread));  // not this branch's own

    shortcuts::reorder_shortcuts({here[2].shortcut_uuid, here[1].shortcut_uuid, first});
    EXPECT_EQ(names(shortcuts::list_shortcuts()), (QStringList{"bread", "rice", "tea"}));

    shortcuts::remove_shortcut_by_product(tea);
    EXPECT_EQ(names(shortcuts::list_shortcuts()), (QStringList{"bread", "rice"}));
    // The other till keeps its own; the shared one moved for every till.
    EXPECT_EQ(names(shortcuts::list_shortcuts(other)), (QStringList{"bread", "tea"}));

    // What the till's strip reads.
    const auto hook = shortcuts::till_hook();
    EXPECT_TRUE(hook->available());
    const auto strip = hook->list_shortcuts();
    ASSERT_EQ(strip.size(), 2);
    EXPECT_EQ(strip[1].product_uuid, rice);
    hook->remove_shortcut(strip[1].shortcut_uuid);
    EXPECT_EQ(names(shortcuts::list_shortcuts()), (QStringList{"bread"}));
    EXPECT_EQ(message_of([] { shortcuts::add_shortcut(QStringLiteral("nope")); }),
              QStringLiteral("الصنف غير موجود / The product does not exist"));
}

}  // namespace
