// The event bus: order, guarding and logging of failing handlers, and the
// rule that tells a new sale from an edit.

#include "core/errors.h"
#include "core/events/events.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Collects what is logged while it lives.
class LogCapture {
public:
    // One captured message: its severity, its category (empty when the context gives none) and its
    // text.
    struct Line {
        QtMsgType type;
        QString category;
        QString text;
    };
    // The store is static and shared, so each capture first clears it and keeps the previous
    // handler to put back in its destructor.
    LogCapture() {
        lines().clear();
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    // Static storage, because a Qt message handler is a plain function pointer with no object to
    // hold the lines.
    static std::vector<Line>& lines() {
        static std::vector<Line> all;
        return all;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& ctx, const QString& text) {
        lines().push_back({type, QString::fromUtf8(ctx.category ? ctx.category : ""), text});
    }
    QtMessageHandler previous_;
};

TEST(EventBus, AFailingHandlerIsLoggedAndTheOthersStillRun) {
    EventBus bus;
    QStringList calls;
    const Event* seen = nullptr;
    bool same_object = true;
    // record makes handlers that note their name and check, by address, that every handler got the
    // same Event object and not a copy each.
    auto record = [&](const QString& who) {
        return [&, who](const Event& e) {
            if (seen && seen != &e) same_object = false;
            seen = &e;
            calls << who;
        };
    };
    bus.subscribe(QStringLiteral("sale.completed"), record(QStringLiteral("journal")));
    bus.subscribe(QStringLiteral("sale.completed"),
                  [](const Event&) { throw AppError(QStringLiteral("الحساب غير موجود")); });
    bus.subscribe(QStringLiteral("sale.completed"), record(QStringLiteral("treasury")));
    // "*" is the wildcard. Here it runs after the named handlers, giving journal, treasury, any.
    bus.subscribe(QStringLiteral("*"), record(QStringLiteral("any")));

    LogCapture log;
    bus.emit(QStringLiteral("sale.completed"),
             {{QStringLiteral("sale_uuid"), QStringLiteral("s1")}});

    // The throwing second handler does not stop the rest: treasury still runs, then the wildcard.
    EXPECT_EQ(calls, (QStringList{"journal", "treasury", "any"}));
    EXPECT_TRUE(same_object);
    // Exactly one line is logged: critical level, category "davo.events", and a text holding the
    // event name and the exception's message.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].type, QtCriticalMsg);
    EXPECT_EQ(log.lines()[0].category, QStringLiteral("davo.events"));
    EXPECT_EQ(log.lines()[0].text,
              QStringLiteral("Event handler error [sale.completed]: الحساب غير موجود"));
}

TEST(EventBus, FailuresOfEveryKindStayInsideTheBus) {
    struct Case {
        const char* name;
        EventHandler handler;
        bool wildcard;
        const char* logged;
    };
    // Three kinds of failure: a std::exception logs its what() text, a thrown int logs "unknown
    // error", and a failing wildcard handler gets its own message without the event name.
    const std::vector<Case> cases = {
        {"standard exception", [](const Event&) { throw std::runtime_error("disk full"); }, false,
         "Event handler error [po.received]: disk full"},
        {"not an exception class", [](const Event&) { throw 42; }, false,
         "Event handler error [po.received]: unknown error"},
        {"wildcard handler", [](const Event&) { throw std::runtime_error("bad"); }, true,
         "Wildcard handler error: bad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventBus bus;
        int after = 0;
        bus.subscribe(c.wildcard ? QStringLiteral("*") : QStringLiteral("po.received"), c.handler);
        // A second wildcard handler counts whether dispatch goes on after the failing one.
        bus.subscribe(QStringLiteral("*"), [&](const Event&) { ++after; });
        LogCapture log;
        // No case lets an exception escape emit.
        EXPECT_NO_THROW(bus.emit(QStringLiteral("po.received")));
        EXPECT_EQ(after, 1);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].text, QString::fromUtf8(c.logged));
    }
}

TEST(EventBus, EventsCarryTheirDataAndUser) {
    EventBus bus;
    std::vector<Event> got;
    bus.subscribe(QStringLiteral("user.login"), [&](const Event& e) { got.push_back(e); });
    LogCapture log;
    bus.emit(QStringLiteral("stock.adjusted"));  // no handlers: nothing happens
    bus.emit(QStringLiteral("user.login"));
    bus.emit(QStringLiteral("user.login"), {{QStringLiteral("user_uuid"), QStringLiteral("u1")}},
             QStringLiteral("u1"));
    ASSERT_EQ(got.size(), 2u);
    // Emitting with no data and no user gives an empty map and an empty optional.
    EXPECT_TRUE(got[0].data.isEmpty());
    EXPECT_FALSE(got[0].user_uuid.has_value());
    EXPECT_EQ(got[1].name, QStringLiteral("user.login"));
    EXPECT_EQ(got[1].data.value(QStringLiteral("user_uuid")), QStringLiteral("u1"));
    EXPECT_EQ(got[1].user_uuid, QStringLiteral("u1"));
    // Neither the unhandled event nor the normal dispatch logs anything.
    EXPECT_TRUE(log.lines().empty());
}

TEST(EventBus, AHandlerMaySubscribeWhileAnEventIsHandedOut) {
    EventBus bus;
    int late_calls = 0;
    int calls = 0;
    bus.subscribe(QStringLiteral("sale.voided"), [&](const Event&) {
        ++calls;
        // Enough new handlers to force the list to grow while it is walked.
        for (int i = 0; i < 64; ++i)
            bus.subscribe(QStringLiteral("sale.voided"), [&](const Event&) { ++late_calls; });
    });
    bus.subscribe(QStringLiteral("sale.voided"), [&](const Event&) { ++calls; });
    bus.emit(QStringLiteral("sale.voided"));
    // Both first handlers run once. The 64 added during dispatch are not called for this event.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(late_calls, 0);  // they hear the next event
    // 2 first handlers plus 64 added during dispatch make 66.
    EXPECT_EQ(bus.handler_count(QStringLiteral("sale.voided")), 66);
}

TEST(EventBus, OnlyANewSaleCarriesMoneyForLoyaltyAndTreasury) {
    struct Case {
        const char* name;
        QVariantMap data;
        bool is_new;
    };
    // New means a total_amount is present and there is no edited flag. A zero total still counts,
    // and edited wins even when a total is present.
    const std::vector<Case> cases = {
        {"new sale", {{"sale_uuid", "s1"}, {"total_amount", 12.5}, {"branch_uuid", "b"}}, true},
        {"edited sale", {{"sale_uuid", "s1"}, {"edited", true}, {"branch_uuid", "b"}}, false},
        {"edit that also carries a total", {{"edited", true}, {"total_amount", 3.0}}, false},
        {"no total", {{"sale_uuid", "s1"}}, false},
        {"free sale", {{"sale_uuid", "s1"}, {"total_amount", 0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The Event is built directly from name, data and an empty user, with no bus involved.
        EXPECT_EQ(is_new_sale_event(Event{QString::fromLatin1(Events::SALE_COMPLETED), c.data, {}}),
                  c.is_new);
    }
}

}  // namespace
