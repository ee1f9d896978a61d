/*
 * Converts moments between the two date types through milliseconds since the epoch.
 */
#include "PlimoApp/Extensions/DateConversion.hpp"

#include <QTimeZone>
#include <chrono>

namespace plimo::app {

QDateTime toQDateTime(Date date) {
    // floor rounds towards the past, also before 1970: -1500 microseconds become -2 milliseconds.
    const auto milliseconds = std::chrono::floor<std::chrono::milliseconds>(date).time_since_epoch().count();
    return QDateTime::fromMSecsSinceEpoch(milliseconds, QTimeZone::utc());
}

Date toDate(const QDateTime& moment) { return Date(std::chrono::milliseconds(moment.toMSecsSinceEpoch())); }

}  // namespace plimo::app
