/*
 * Implements the bus declared in events.h. Handlers sit in a hash from event name to a vector kept
 * in registration order. emit() builds one Event and copies the name's list and then the "*" list.
 * It runs each copied handler through guarded(), which turns any exception into a logged line so
 * the loop goes on. error_text() gives the user-facing message of AppError and DbError, what() of
 * other standard exceptions, and a fixed text for anything else.
 */
#include "core/events/events.h"

#include "core/errors.h"

#include <exception>

Q_LOGGING_CATEGORY(lc_events, "davo.events")

namespace {

// Rethrows the captured exception so the first matching catch picks it. AppError comes before
// std::exception because it derives from std::runtime_error and keeps its QString wording
// unconverted.
QString error_text(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const AppError& e) {
        return e.message();
    } catch (const DbError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Runs one handler; a failure is logged and goes no further.
template <typename Report>
void guarded(const EventHandler& handler, const Event& event, Report report) {
    try {
        handler(event);
    } catch (...) {
        report(error_text(std::current_exception()));
    }
}

}  // namespace

void EventBus::subscribe(const QString& name, EventHandler handler) {
    handlers_[name].push_back(std::move(handler));
}

EventHandler EventBus::on(const QString& name, EventHandler handler) {
    // subscribe takes its argument by value, so the bus stores its own copy and the one returned
    // to the caller is a separate object.
    subscribe(name, handler);
    return handler;
}

void EventBus::emit(const QString& name, const QVariantMap& data,
                    const std::optional<QString>& user_uuid) {
    const Event event{name, data, user_uuid};
    // Copies: a handler may subscribe while the event is being handed out.
    const std::vector<EventHandler> named = handlers_.value(name);
    for (const EventHandler& handler : named) {
        guarded(handler, event, [&](const QString& error) {
            qCCritical(lc_events).noquote()
                << QStringLiteral("Event handler error [%1]: %2").arg(name, error);
        });
    }
    if (name == QLatin1String(Events::ANY)) return;  // already handed to every "*" handler
    const std::vector<EventHandler> wildcard = handlers_.value(QLatin1String(Events::ANY));
    for (const EventHandler& handler : wildcard) {
        guarded(handler, event, [&](const QString& error) {
            qCCritical(lc_events).noquote()
                << QStringLiteral("Wildcard handler error: %1").arg(error);
        });
    }
}

int EventBus::handler_count(const QString& name) const {
    auto it = handlers_.constFind(name);
    // constFind is used so that asking about a name never subscribed returns 0 without adding an
    // empty entry to handlers_.
    return it == handlers_.cend() ? 0 : static_cast<int>(it->size());
}

EventBus& bus() {
    static EventBus instance;
    return instance;
}

// Example: data {sale_uuid, total_amount} gives true; {sale_uuid, edited} gives false; {sale_uuid}
// alone also gives false, since total_amount is required.
bool is_new_sale_event(const Event& event) {
    return !event.data.contains(QStringLiteral("edited")) &&
           event.data.contains(QStringLiteral("total_amount"));
}
