#pragma once

// The in-process event bus: a service announces what happened, after its
// transaction has committed, and the services that book their share of it
// (journal, loyalty, treasury) hear it without the first knowing them.
//
//   bus().subscribe(Events::SALE_COMPLETED, [](const Event& e) { ... });
//   bus().emit(Events::SALE_COMPLETED, {{"sale_uuid", uuid}}, session().user_uuid);
//
// Handlers run synchronously on the caller's (GUI) thread, in registration
// order, then the handlers registered under "*". A failing handler is logged
// on the category "davo.events" and the next one still runs; emit() never
// fails because of a handler. Nothing is ever unsubscribed, so a service
// registers its handlers exactly once.

#include <QHash>
#include <QLoggingCategory>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lc_events)

struct Event {
    QString name;
    QVariantMap data;  // empty when none was given
    std::optional<QString> user_uuid;
};

using EventHandler = std::function<void(const Event&)>;

class EventBus {
public:
    // Appends `handler` to the list of `name`. Registering the same handler
    // twice makes it run twice.
    void subscribe(const QString& name, EventHandler handler);
    // The same, for use where a handler is defined; returns it unchanged.
    EventHandler on(const QString& name, EventHandler handler);
    // Hands one Event to every handler of `name`, then to every "*" handler.
    void emit(const QString& name, const QVariantMap& data = {},
              const std::optional<QString>& user_uuid = std::nullopt);

    // Number of handlers registered under `name`.
    int handler_count(const QString& name) const;

private:
    QHash<QString, std::vector<EventHandler>> handlers_;
};

// The process's one bus, created on first use.
EventBus& bus();

// The names that travel on the bus.
namespace Events {
inline constexpr char SALE_COMPLETED[] = "sale.completed";
inline constexpr char SALE_VOIDED[] = "sale.voided";
inline constexpr char RETURN_COMPLETED[] = "return.completed";
inline constexpr char STOCK_LOW[] = "stock.low";
inline constexpr char STOCK_ADJUSTED[] = "stock.adjusted";
inline constexpr char PO_RECEIVED[] = "po.received";
inline constexpr char CUSTOMER_CREATED[] = "customer.created";
inline constexpr char POINTS_EARNED[] = "points.earned";
inline constexpr char POINTS_REDEEMED[] = "points.redeemed";
inline constexpr char USER_LOGIN[] = "user.login";
inline constexpr char USER_LOGOUT[] = "user.logout";
inline constexpr char ANY[] = "*";
}  // namespace Events

// "sale.completed" travels for new sales and for edits. An edit carries
// `edited` and no totals; the subscribers that book money for a new sale
// (loyalty, treasury) act only when this is true.
bool is_new_sale_event(const Event& event);
