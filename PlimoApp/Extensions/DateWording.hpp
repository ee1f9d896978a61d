// Moments worded for people relative to the present ("Today at 9:05 am",
// "Tuesday at 4:30 pm", "In 3 hours", "12 minutes ago", "March 7"), in fixed
// English, with the calendar tests and arithmetic the wording rests on. Weeks run
// from Sunday. Every calendar question is asked in the environment's time zone and
// against its present moment, both read afresh at each call: by default the
// system's zone and clock; tests inject their own. GUI thread or any (pure
// apart from reading the environment).
#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <functional>

namespace plimo::app {

enum class RelativeDateStyle { todayOnly = 0, surroundingDays = 1, futureWeek = 2, pastWeek = 3, surroundingWeeks = 4 };

// Where the present moment and the user's time zone come from.
struct DateEnvironment {
    std::function<QDateTime()> now;
    std::function<QTimeZone()> zone;

    // The system clock and the system zone, read at each call.
    static DateEnvironment system();
    // The environment in use; system() until tests install another.
    static const DateEnvironment& current();
    static void install(DateEnvironment environment);
};

// The unit words of aggregatedIntervalString().
struct AggregationNames {
    QString seconds = QStringLiteral("s");
    QString minutes = QStringLiteral("m");
    QString hours = QStringLiteral("h");
    QString days = QStringLiteral("d");
    QString weeks = QStringLiteral("w");
    QString years = QStringLiteral("y");
    bool shouldPluralize = false;

    static AggregationNames abbreviated() { return {}; }
    static AggregationNames spelledOut();
};

// The full component set of a moment: year, month, week of year (the week's own
// year, weeks from Sunday, the week holding 1 January is week 1), weekday (1 =
// Sunday), hour, minute and second, with the zone they were read in.
struct DateComponents {
    int year = 0;
    int month = 0;
    int weekOfYear = 0;
    int yearForWeekOfYear = 0;
    int weekday = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    QTimeZone zone;
};

namespace dates {

// Day wording ("Today", "Tomorrow", "Yesterday", a weekday within a week by style,
// else "March 7"), with " at " and the clock time when `includeTime`.
QString relativeDateString(const QDateTime& date, RelativeDateStyle style, bool includeTime);
// Moment wording: "Now", "Moments ago", "In 12 minutes", "2 hours ago", then the
// day forms with the clock time.
QString relativeTimeString(const QDateTime& date, RelativeDateStyle style);
// The distance from now as one count and unit: "13d", "2w"; "1 hour" spelled out.
QString aggregatedIntervalString(const QDateTime& date, const AggregationNames& names = {});
QString clockTimeString(const QDateTime& date);  // "9:05 am"
QString monthDayString(const QDateTime& date);   // "March 7"
// Names by index (1 = Sunday, 1 = January), clamped to the table's ends; the
// weekday name logs a line at debug level for an index outside 1...7.
QString weekdayName(int index);
QString shortWeekdayName(int index);
QString monthName(int index);

bool isInFuture(const QDateTime& date);
bool isInPast(const QDateTime& date);  // the present counts as past
bool isEarlier(const QDateTime& date, const QDateTime& other);
bool isLater(const QDateTime& date, const QDateTime& other);
// False when `date` is more than 24 hours after `reference` or more than 25 hours
// before it; otherwise whether their days of the month are equal.
bool isSameDay(const QDateTime& date, const QDateTime& reference);
// Whether both fall in the same Sunday-to-Saturday week (its own year and number).
bool isSameWeek(const QDateTime& date, const QDateTime& other);
bool isSameMonth(const QDateTime& date, const QDateTime& other);
bool isSameYear(const QDateTime& date, const QDateTime& other);
bool isToday(const QDateTime& date);
bool isTomorrow(const QDateTime& date);
bool isYesterday(const QDateTime& date);
bool isThisWeek(const QDateTime& date);
bool isNextWeek(const QDateTime& date);
bool isLastWeek(const QDateTime& date);

QDateTime startOfDay(const QDateTime& date);
// The start of the following calendar day (also on 23- and 25-hour days).
QDateTime startOfNextDay(const QDateTime& date);
// Sunday 00:00 of the week holding the date.
QDateTime startOfWeek(const QDateTime& date);
// One second before the next week's start: Saturday 23:59:59.
QDateTime endOfWeek(const QDateTime& date);
// The whole hour after the date's hour.
QDateTime startOfNextHour(const QDateTime& date);
int weekday(const QDateTime& date);  // 1 (Sunday) ... 7 (Saturday)
int hour(const QDateTime& date, const std::optional<QTimeZone>& zone = std::nullopt);
int minute(const QDateTime& date, const std::optional<QTimeZone>& zone = std::nullopt);
int secondsSinceMidnight(const QDateTime& date);
int secondsSinceMidnightGMT(const QDateTime& date);
// Today (in GMT) at hour:minute GMT.
QDateTime todayInGMT(int hour, int minute);
// The given weekday (1 = Sunday) of the present week in `zone`, at hour:minute.
QDateTime thisWeek(int hour, int minute, int weekday, const QTimeZone& zone);
// The components of now in `zone` (none: the environment's zone).
DateComponents currentComponents(const std::optional<QTimeZone>& zone = std::nullopt);

}  // namespace dates
}  // namespace plimo::app
