// Customers: adding (with its event), the folded search, updates that keep
// what they are not given, account payments, debtors, history and statistics.

#include "modules/pos/pos_test_util.h"

namespace {

using namespace postest;

// The event log is cleared in SetUp so each test counts only the events it raises itself.
class Customers : public SaleTest {
protected:
    void SetUp() override {
        SaleTest::SetUp();
        Heard::of(Events::CUSTOMER_CREATED).clear();
    }
};

TEST_F(Customers, AddingStoresTheRowAndAnnouncesIt) {
    const User cashier = testsupport::login_as(QStringLiteral("cashier"));
    // The name is given with padding at both ends; it is stored trimmed.
    const QString uuid = crm::add_customer({.name = QStringLiteral("  أحمد سالم "),
                                            .phone = QStringLiteral("0912345678"),
                                            .email = QStringLiteral("a@x.ly"),
                                            .address = QStringLiteral("Tripoli"),
                                            .credit_limit = m("300")});
    const auto c = crm::get_customer(uuid);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->name, QStringLiteral("أحمد سالم"));
    EXPECT_EQ(c->credit_limit, m("300"));
    EXPECT_EQ(c->balance, Money());
    EXPECT_TRUE(c->is_active);
    const db::Row row = one(QStringLiteral("SELECT * FROM customers WHERE uuid = ?"), {uuid});
    EXPECT_FALSE(row.text(QStringLiteral("created_at")).isEmpty());
    // A new row has matching created and updated times, which shows both are set from one moment.
    EXPECT_EQ(row.text(QStringLiteral("created_at")), row.text(QStringLiteral("updated_at")));
    // This is a reference to the live event list, so the check further down sees any event a later
    // add raises.
    const auto& heard = Heard::of(Events::CUSTOMER_CREATED).events;
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].data.value(QStringLiteral("customer_uuid")).toString(), uuid);
    EXPECT_EQ(heard[0].data.value(QStringLiteral("name")).toString(), QStringLiteral("أحمد سالم"));
    // The event records the logged-in cashier as its user.
    EXPECT_EQ(heard[0].user_uuid, std::optional<QString>(cashier.uuid));

    EXPECT_EQ(message_of([] { crm::add_customer({.name = QStringLiteral("  ")}); }),
              QStringLiteral("اسم العميل مطلوب / A customer needs a name"));
    // Only direction controls: nothing anyone could read.
    EXPECT_EQ(message_of([] { crm::add_customer({.name = QString::fromUtf16(u"\u202E\u2068 ")}); }),
              QStringLiteral("اسم العميل مطلوب / A customer needs a name"));
    // Neither refused add raised an event.
    EXPECT_EQ(heard.size(), 1);
    // An override inside a name is dropped, so it cannot reorder a receipt line.
    const QString sly = crm::add_customer({.name = QString::fromUtf16(u"Sa\u202Elem")});
    EXPECT_EQ(crm::get_customer(sly)->name, QStringLiteral("Salem"));
    EXPECT_EQ(crm::get_customer_by_phone(QStringLiteral("0912345678"))->uuid, uuid);
    // An empty phone matches nobody, even though sly was added without a phone.
    EXPECT_FALSE(crm::get_customer_by_phone(QString()).has_value());
}

TEST_F(Customers, SearchFoldsArabicFormsAndCaseAndTakesWildcardsLiterally) {
    const QString ahmad = crm::add_customer({.name = QStringLiteral("أحمد")});
    const QString salem = crm::add_customer({.name = QStringLiteral("Salem"),
                                             .phone = QStringLiteral("091-555"),
                                             .email = QStringLiteral("SALEM@Mail.ly")});
    const QString percent = crm::add_customer({.name = QStringLiteral("100% Club")});
    const QString quiet = crm::add_customer({.name = QStringLiteral("Quiet")});
    // The arguments are name, phone, email, address, limit and active flag; std::nullopt with
    // false deactivates Quiet and leaves its limit as it is.
    crm::update_customer(quiet, QStringLiteral("Quiet"), {}, {}, {}, std::nullopt, false);
    // A deleted customer does not appear in any case below, not even when inactive customers are
    // included.
    crm::delete_customer(crm::add_customer({.name = QStringLiteral("احمد المحذوف")}));

    const auto names = [](const QList<Customer>& list) {
        QStringList out;
        for (const Customer& c : list) out << c.name;
        return out;
    };
    struct Case {
        const char* query;
        QStringList expected;
        bool inactive = false;
    };
    const std::vector<Case> cases = {
        {"", {QStringLiteral("100% Club"), QStringLiteral("Salem"), QStringLiteral("أحمد")}},
        {"",
         {QStringLiteral("100% Club"), QStringLiteral("Quiet"), QStringLiteral("Salem"),
          QStringLiteral("أحمد")},
         true},
        {"احمد", {QStringLiteral("أحمد")}},
        {"salem", {QStringLiteral("Salem")}},
        {"mail.LY", {QStringLiteral("Salem")}},
        {"555", {QStringLiteral("Salem")}},
        {"%", {QStringLiteral("100% Club")}},
        {"_", {}},
        {"quiet", {}},
        {"quiet", {QStringLiteral("Quiet")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(names(crm::list_customers(QString::fromUtf8(c.query), c.inactive)), c.expected);
    }
    Q_UNUSED(ahmad);
    Q_UNUSED(salem);
    Q_UNUSED(percent);
}

TEST_F(Customers, AnUpdateKeepsTheLimitAndTheActiveFlagItIsNotGiven) {
    const QString uuid =
        crm::add_customer({.name = QStringLiteral("Salem"), .credit_limit = m("100")});
    // This deactivates the customer and, with std::nullopt, leaves the limit of 100 unchanged.
    crm::update_customer(uuid, QStringLiteral("Salem"), {}, {}, {}, std::nullopt, false);
    // Limit and active flag are omitted here; the checks below show both keep their earlier values
    // (100 and inactive).
    crm::update_customer(uuid, QStringLiteral("Salem B"), QStringLiteral("0921"),
                         QStringLiteral("s@b.ly"), QStringLiteral("Misrata"));
    const db::Row row = one(QStringLiteral("SELECT * FROM customers WHERE uuid = ?"), {uuid});
    EXPECT_EQ(row.text(QStringLiteral("name")), QStringLiteral("Salem B"));
    EXPECT_EQ(row.text(QStringLiteral("phone")), QStringLiteral("0921"));
    EXPECT_EQ(row.real(QStringLiteral("credit_limit")), 100.0);
    EXPECT_EQ(row.integer(QStringLiteral("is_active")), 0);
    // An explicit zero does replace the limit, and true reactivates the customer.
    crm::update_customer(uuid, QStringLiteral("Salem B"), {}, {}, {}, m("0"), true);
    EXPECT_TRUE(crm::get_customer(uuid)->is_active);
    EXPECT_EQ(crm::get_customer(uuid)->credit_limit, Money());
    EXPECT_EQ(message_of([&] { crm::update_customer(uuid, QString(), {}, {}, {}); }),
              QStringLiteral("اسم العميل مطلوب / A customer needs a name"));
    // An unknown uuid is neither refused nor written.
    crm::update_customer(db::new_uuid(), QStringLiteral("Nobody"), {}, {}, {});  // changes nothing
    crm::delete_customer(uuid);
    EXPECT_FALSE(crm::get_customer(uuid).has_value());
}

TEST_F(Customers, PaymentsRaiseTheBalanceAndDebtorsAreThoseOwingMoreThanTheMinimum) {
    // The third argument is the balance; a negative balance is money owed.
    const QString owes = customer(QStringLiteral("Owes"), "0", "-50");
    const QString little = customer(QStringLiteral("Little"), "0", "-0.005");
    const QString most = customer(QStringLiteral("Most"), "0", "-80");
    customer(QStringLiteral("Credit"), "0", "20");
    crm::delete_customer(customer(QStringLiteral("Deleted"), "0", "-500"));

    // -50 + 20.125 = -29.875. The payment is kept to three decimals.
    crm::record_payment(owes, m("20.125"));
    EXPECT_EQ(crm::get_customer(owes)->balance, m("-29.875"));
    for (const char* bad : {"0", "-5"})
        EXPECT_EQ(message_of([&] { crm::record_payment(owes, m(bad)); }),
                  QStringLiteral("المبلغ يجب أن يكون أكبر من صفر"));
    EXPECT_EQ(message_of([] { crm::record_payment(db::new_uuid(), m("5")); }),
              QStringLiteral("العميل غير موجود"));
    // The refused payments left the balance unchanged.
    EXPECT_EQ(crm::get_customer(owes)->balance, m("-29.875"));

    QStringList debtors;
    for (const Customer& c : crm::get_debtors()) debtors << c.name;
    // Only debts above the default minimum count: Most (80) ranks before Owes (29.875). Little's
    // 0.005 falls short, Credit owes nothing, and Deleted is excluded.
    EXPECT_EQ(debtors, (QStringList{QStringLiteral("Most"), QStringLiteral("Owes")}));
    // Above 30, only Most's 80 qualifies.
    EXPECT_EQ(crm::get_debtors(m("30")).size(), 1);
    // At 0.001, Little's 0.005 counts, making three.
    EXPECT_EQ(crm::get_debtors(m("0.001")).size(), 3);
    // The debt is reported as a positive figure for a -80 balance.
    EXPECT_EQ(crm::get_customer(most)->debt_amount(), m("80"));
    Q_UNUSED(little);
}

TEST_F(Customers, HistoryAndStatsCoverTheCustomersSales) {
    const User cashier = testsupport::login_as(QStringLiteral("cashier"), kMain);
    const QString tea = stocked(QStringLiteral("Tea"), "100");
    const QString salem = customer(QStringLiteral("Salem"));
    QStringList numbers;
    for (const auto& [at, price] :
         {std::pair{"2025-03-01T10:00:00", "10"}, std::pair{"2025-03-02T10:00:00", "4.5"},
          std::pair{"2025-03-03T10:00:00", "7"}}) {
        PinnedClock clock(QString::fromLatin1(at));
        numbers << pos::create_sale({line(tea, "1", price)}, {pay("cash", price)},
                                    {.customer_uuid = salem})
                       .sale_number;
    }
    pos::create_sale({line(tea, "1", "99")}, {pay("cash", "99")});  // someone else
    // The third sale (03-03, price 7) is set to voided directly in the table.
    db::transaction([&](db::Conn& c) {
        c.exec(QStringLiteral("UPDATE sales SET status = 'voided' WHERE sale_number = ?"),
               {numbers[2]});
    });

    const QList<QVariantMap> history = crm::get_customer_history(salem);
    ASSERT_EQ(history.size(), 3);
    // History lists newest first and still includes the voided sale; the walk-in sale is not
    // Salem's.
    EXPECT_EQ(history[0].value(QStringLiteral("sale_number")).toString(), numbers[2]);
    EXPECT_EQ(history[0].value(QStringLiteral("status")).toString(), QStringLiteral("voided"));
    EXPECT_EQ(history[2].value(QStringLiteral("sale_number")).toString(), numbers[0]);
    EXPECT_EQ(history[0].value(QStringLiteral("cashier_name")).toString(), cashier.full_name);
    EXPECT_FALSE(history[0].value(QStringLiteral("branch_name")).toString().isEmpty());
    // The second argument limits the number of rows returned.
    EXPECT_EQ(crm::get_customer_history(salem, 1).size(), 1);

    const crm::CustomerStats st = crm::get_customer_stats(salem);
    // The voided sale is not counted: 2 visits spending 10 + 4.5 = 14.5, giving an average of
    // 7.25. The last visit is 03-02, not the voided 03-03.
    EXPECT_EQ(st.total_visits, 2);
    EXPECT_EQ(st.total_spent, m("14.5"));
    EXPECT_EQ(st.avg_basket, m("7.25"));
    EXPECT_EQ(st.last_visit, QStringLiteral("2025-03-02T10:00:00"));
    // With no sales, the average comes back zero rather than a division by zero.
    const crm::CustomerStats none = crm::get_customer_stats(db::new_uuid());
    EXPECT_EQ(none.total_visits, 0);
    EXPECT_EQ(none.avg_basket, Money());
    EXPECT_EQ(none.last_visit, QString());
}

}  // namespace
