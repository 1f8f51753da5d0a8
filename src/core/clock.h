#pragma once

// The program's one clock. Services ask it for the time instead of calling
// QDateTime directly, so tests can pin it.

#include <QDate>
#include <QDateTime>
#include <QString>

namespace clock_ {

// Current time in UTC (the pinned time while one is set).
QDateTime now_utc();
// Today's local date.
QDate today_local();
// Pins the clock to a UTC instant; an invalid QDateTime releases it.
void pin(const QDateTime& utc);
void unpin();

}  // namespace clock_
