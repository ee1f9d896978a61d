/*
 * Words moments relative to the present and answers the calendar questions behind that wording.
 * The clock and the zone come from one process-wide DateEnvironment, which install() replaces. The
 * relative texts measure the signed seconds from now, try the nearest wording first, and end with
 * a weekday or a month and day. Calendar tests convert to the environment's zone before they look
 * at days, weeks or years, so the zone of the QDateTime passed in does not affect them.
 */
#include "PlimoApp/Extensions/DateWording.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "PlimoCore/Logging/Logger.hpp"

namespace plimo::app {

namespace {

constexpr qint64 kMinute = 60;
constexpr qint64 kMoments = 300;
constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 86400;
// 25 hours, the length of a day on which the clocks go back one hour.
constexpr qint64 kSameDayBack = 90000;
constexpr qint64 kWeek = 604800;
constexpr qint64 kTwoWeeks = 1209600;
constexpr qint64 kYear = 31536000;

// Built on first use and shared by current() and install(), so a reference from current() shows
// the new environment after an install.
DateEnvironment& installed() {
    static DateEnvironment environment = DateEnvironment::system();
    return environment;
}

QDateTime now() { return DateEnvironment::current().now(); }
QTimeZone zone() { return DateEnvironment::current().zone(); }
QDateTime local(const QDateTime& date) { return date.toTimeZone(zone()); }

// Seconds from now to the date; positive in the future.
qint64 interval(const QDateTime& date) { return now().secsTo(date); }

// Sunday gives 7 % 7 + 1 = 1, Monday 2 and Saturday 7, the index that weekdayName() expects.
int qtWeekdayToIndex(int qtDay) { return qtDay % 7 + 1; }  // Qt: Monday 1 ... Sunday 7

// An empty result means that no day word or weekday fits; relativeDateString then writes the month
// and day. `t` is the signed interval from now to `date`.
QString dayWord(const QDateTime& date, RelativeDateStyle style, qint64 t) {
    const QDateTime present = now();
    if (dates::isSameDay(date, present)) {
        return QStringLiteral("Today");
    }
    if (style == RelativeDateStyle::todayOnly) {
        return {};
    }
    if (dates::isSameDay(date, present.addSecs(kDay))) {
        return QStringLiteral("Tomorrow");
    }
    if (dates::isSameDay(date, present.addSecs(-kDay))) {
        return QStringLiteral("Yesterday");
    }
    // Both bounds are exclusive, so a date exactly 604800 seconds away gets no weekday name.
    const bool ahead = t > 0 && t < kWeek;
    const bool back = t < 0 && t > -kWeek;
    if ((style == RelativeDateStyle::futureWeek && ahead) || (style == RelativeDateStyle::pastWeek && back) ||
        (style == RelativeDateStyle::surroundingWeeks && (ahead || back))) {
        return dates::weekdayName(dates::weekday(date));
    }
    return {};
}

// Last resort of relativeTimeString in both directions, reached only when the moment is at least
// an hour away. todayOnly and surroundingDays match no weekday case here and so get the month and
// day.
QString weekOrDate(const QDateTime& date, RelativeDateStyle style, qint64 t) {
    const bool ahead = t > 0 && t < kWeek;
    const bool back = t < 0 && t > -kWeek;
    if ((style == RelativeDateStyle::futureWeek && ahead) || (style == RelativeDateStyle::pastWeek && back) ||
        (style == RelativeDateStyle::surroundingWeeks && (ahead || back))) {
        return dates::weekdayName(dates::weekday(date)) + QStringLiteral(" at ") + dates::clockTimeString(date);
    }
    return dates::monthDayString(date) + QStringLiteral(" at ") + dates::clockTimeString(date);
}

QString plural(qint64 count) { return count == 1 ? QString() : QStringLiteral("s"); }

}  // namespace

DateEnvironment DateEnvironment::system() {
    return {[] { return QDateTime::currentDateTimeUtc(); }, [] { return QTimeZone::systemTimeZone(); }};
}

const DateEnvironment& DateEnvironment::current() { return installed(); }

// The assignment takes no lock, so it must not run while another thread reads the environment.
void DateEnvironment::install(DateEnvironment environment) { installed() = std::move(environment); }

AggregationNames AggregationNames::spelledOut() {
    // The words start with a space because aggregatedIntervalString joins count and unit directly:
    // 3 and " hour" give "3 hours" once the plural is added.
    return {QStringLiteral(" second"),
            QStringLiteral(" minute"),
            QStringLiteral(" hour"),
            QStringLiteral(" day"),
            QStringLiteral(" week"),
            QStringLiteral(" year"),
            true};
}

namespace dates {

QString relativeDateString(const QDateTime& date, RelativeDateStyle style, bool includeTime) {
    QString text = dayWord(date, style, interval(date));
    if (text.isEmpty()) {
        text = monthDayString(date);
    }
    return includeTime ? text + QStringLiteral(" at ") + clockTimeString(date) : text;
}

// Each test relies on the shorter distances having returned already, so their order matters.
// Minutes are counted only from 300 seconds on, which is why they need no singular: 725 seconds
// ahead gives "In 12 minutes", the rest being dropped.
QString relativeTimeString(const QDateTime& date, RelativeDateStyle style) {
    const qint64 t = interval(date);
    const QDateTime present = now();
    if (t > 0) {
        if (t < kMinute) {
            return QStringLiteral("Now");
        }
        if (t < kMoments) {
            return QStringLiteral("Moments from now");
        }
        if (t < kHour) {
            return QStringLiteral("In %1 minutes").arg(t / kMinute);
        }
        if (isSameDay(date, present)) {
            const qint64 hours = t / kHour;
            // Hours are truncated, so 5 hours 59 minutes ahead still reads "In 5 hours"; from 6
            // hours on the clock time takes over. The past side below has no such limit and counts
            // hours for the whole day.
            if (hours <= 5) {
                return QStringLiteral("In %1 hour%2").arg(hours).arg(plural(hours));
            }
            return QStringLiteral("Today at ") + clockTimeString(date);
        }
        if (style != RelativeDateStyle::todayOnly && isSameDay(date, present.addSecs(kDay))) {
            return QStringLiteral("Tomorrow at ") + clockTimeString(date);
        }
        return weekOrDate(date, style, t);
    }
    // From here `t` is zero or negative, so the present moment itself also reads "Now".
    if (t > -kMinute) {
        return QStringLiteral("Now");
    }
    if (t > -kMoments) {
        return QStringLiteral("Moments ago");
    }
    if (t > -kHour) {
        return QStringLiteral("%1 minutes ago").arg(-t / kMinute);
    }
    if (isSameDay(date, present)) {
        const qint64 hours = -t / kHour;
        return QStringLiteral("%1 hour%2 ago").arg(hours).arg(plural(hours));
    }
    if (style != RelativeDateStyle::todayOnly && isSameDay(date, present.addSecs(-kDay))) {
        return QStringLiteral("Yesterday at ") + clockTimeString(date);
    }
    return weekOrDate(date, style, t);
}

QString aggregatedIntervalString(const QDateTime& date, const AggregationNames& names) {
    // The sign is dropped, so a moment three hours ago and one three hours ahead give the same
    // text.
    const qint64 a = std::llabs(interval(date));
    qint64 count = 0;
    QString unit;
    if (a < kMinute) {
        count = a;
        unit = names.seconds;
    } else if (a < kHour) {
        count = a / kMinute;
        unit = names.minutes;
    } else if (a < kDay) {
        count = a / kHour;
        // Days run up to two weeks, so a week is never shown as a count of 1.
        unit = names.hours;
    } else if (a < kTwoWeeks) {
        count = a / kDay;
        unit = names.days;
    } else if (a < kYear) {
        count = a / kWeek;
        // Weeks run up to 365 days: 364 days give 52 weeks, and one day more gives 1 year.
        unit = names.weeks;
    } else {
        count = a / kYear;
        unit = names.years;
    }
    // Only 1 is singular, so zero reads "0 seconds" when the names are spelled out.
    if (names.shouldPluralize && count != 1) {
        unit += QLatin1Char('s');
    }
    return QString::number(count) + unit;
}

QString clockTimeString(const QDateTime& date) {
    const QTime time = local(date).time();
    const int h = time.hour();
    // Midnight and noon both show 12: 0:05 becomes 12:05 am, 12:05 becomes 12:05 pm and 13:05
    // becomes 1:05 pm.
    const int displayed = h == 0 ? 12 : (h > 12 ? h - 12 : h);
    return QStringLiteral("%1:%2 %3")
        .arg(displayed)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(h < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

QString monthDayString(const QDateTime& date) {
    const QDate day = local(date).date();
    return monthName(day.month()) + QLatin1Char(' ') + QString::number(day.day());
}

QString weekdayName(int index) {
    static const std::array<const char*, 7> kNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                   "Thursday", "Friday", "Saturday"};
    if (index < 1 || index > 7) {
        log::debug("Weekday for index invalid but returning closest day");
    }
    // The clamp also keeps the subscript inside the table, which operator[] does not check: 0
    // gives Sunday and 9 gives Saturday.
    return QString::fromLatin1(kNames[static_cast<std::size_t>(std::clamp(index, 1, 7) - 1)]);
}

QString shortWeekdayName(int index) {
    static const std::array<const char*, 7> kNames{"Sun", "Mon", "Tue", "Wed", "Thur", "Fri", "Sat"};
    return QString::fromLatin1(kNames[static_cast<std::size_t>(std::clamp(index, 1, 7) - 1)]);
}

QString monthName(int index) {
    static const std::array<const char*, 12> kNames{"January",   "February", "March",    "April",
                                                    "May",       "June",     "July",     "August",
                                                    "September", "October",  "November", "December"};
    return QString::fromLatin1(kNames[static_cast<std::size_t>(std::clamp(index, 1, 12) - 1)]);
}

// secsTo drops fractions of a second, so the millisecond test is needed for a moment 400 ms ahead,
// whose interval is 0.
bool isInFuture(const QDateTime& date) { return interval(date) > 0 || now().msecsTo(date) > 0; }
bool isInPast(const QDateTime& date) { return !isInFuture(date); }
bool isEarlier(const QDateTime& date, const QDateTime& other) { return date < other; }
bool isLater(const QDateTime& date, const QDateTime& other) { return date > other; }

bool isSameDay(const QDateTime& date, const QDateTime& reference) {
    const qint64 d = reference.secsTo(date);
    if (d > kDay || d < -kSameDayBack) {
        return false;
    }
    // Comparing the day number alone is enough only because of the window above: no month is
    // shorter than 28 days, so the same number in another month is out of reach.
    return local(date).date().day() == local(reference).date().day();
}

// Comparing the starting Sundays avoids week numbers and works across New Year: 31 December 2024
// and 2 January 2025 both lead to 29 December 2024.
bool isSameWeek(const QDateTime& date, const QDateTime& other) { return startOfWeek(date) == startOfWeek(other); }

bool isSameMonth(const QDateTime& date, const QDateTime& other) {
    const QDate a = local(date).date();
    const QDate b = local(other).date();
    return a.year() == b.year() && a.month() == b.month();
}

bool isSameYear(const QDateTime& date, const QDateTime& other) {
    return local(date).date().year() == local(other).date().year();
}

bool isToday(const QDateTime& date) { return isSameDay(date, now()); }
bool isTomorrow(const QDateTime& date) { return isSameDay(date, now().addSecs(kDay)); }
bool isYesterday(const QDateTime& date) { return isSameDay(date, now().addSecs(-kDay)); }
bool isThisWeek(const QDateTime& date) { return isSameWeek(date, now()); }
bool isNextWeek(const QDateTime& date) { return isSameWeek(date, now().addSecs(kWeek)); }
bool isLastWeek(const QDateTime& date) { return isSameWeek(date, now().addSecs(-kWeek)); }

// QDate::startOfDay gives the first moment that exists on the day, which matters in zones where a
// clock change skips midnight.
QDateTime startOfDay(const QDateTime& date) { return local(date).date().startOfDay(zone()); }

QDateTime startOfNextDay(const QDateTime& date) { return local(date).date().addDays(1).startOfDay(zone()); }

QDateTime startOfWeek(const QDateTime& date) {
    const QDate day = local(date).date();
    // Wednesday has index 4, so three days come off; Sunday has index 1 and stays.
    return day.addDays(-(qtWeekdayToIndex(day.dayOfWeek()) - 1)).startOfDay(zone());
}

QDateTime endOfWeek(const QDateTime& date) {
    const QDate sunday = startOfWeek(date).toTimeZone(zone()).date();
    // Seven calendar days are added, not 604800 seconds, so a week with a clock change still ends
    // on Saturday night.
    return sunday.addDays(7).startOfDay(zone()).addSecs(-1);
}

QDateTime startOfNextHour(const QDateTime& date) {
    const QDateTime later = local(date).addSecs(kHour);
    const QTime time = later.time();
    // 9:40:15.250 first becomes 10:40:15.250, then loses 2415 seconds and 250 ms to give 10:00. A
    // time already on the hour moves on too: 9:00 gives 10:00.
    return later.addSecs(-(time.minute() * 60 + time.second())).addMSecs(-time.msec());
}

int weekday(const QDateTime& date) { return qtWeekdayToIndex(local(date).date().dayOfWeek()); }

int hour(const QDateTime& date, const std::optional<QTimeZone>& in) {
    return date.toTimeZone(in.value_or(zone())).time().hour();
}

int minute(const QDateTime& date, const std::optional<QTimeZone>& in) {
    return date.toTimeZone(in.value_or(zone())).time().minute();
}

int secondsSinceMidnight(const QDateTime& date) {
    const QTime time = local(date).time();
    // Seconds within the minute are left out, so the result is a multiple of 60: 9:05:40 gives
    // 32700.
    return (time.hour() * 60 + time.minute()) * 60;
}

int secondsSinceMidnightGMT(const QDateTime& date) {
    const QTime time = date.toUTC().time();
    return (time.hour() * 60 + time.minute()) * 60;
}

QDateTime todayInGMT(int hour, int minute) {
    // The day is the one in UTC, which can differ from the user's: at 23:00 on the 7th in UTC-5 it
    // is already the 8th.
    return QDateTime(now().toUTC().date(), QTime(hour, minute), QTimeZone::utc());
}

QDateTime thisWeek(int hour, int minute, int weekday, const QTimeZone& in) {
    const QDate today = now().toTimeZone(in).date();
    const QDate sunday = today.addDays(-(qtWeekdayToIndex(today.dayOfWeek()) - 1));
    // The week is chosen and the result built in the zone passed in, not the environment's. A
    // weekday outside 1...7 is clamped: 0 gives Sunday and 9 gives Saturday.
    return QDateTime(sunday.addDays(std::clamp(weekday, 1, 7) - 1), QTime(hour, minute), in);
}

DateComponents currentComponents(const std::optional<QTimeZone>& in) {
    const QTimeZone used = in.value_or(zone());
    // The clock is read once, so the fields below all describe the same moment.
    const QDateTime present = now().toTimeZone(used);
    const QDate day = present.date();
    // The week's own year is the year of its Saturday; week 1 holds 1 January.
    const QDate sunday = day.addDays(-(qtWeekdayToIndex(day.dayOfWeek()) - 1));
    // For Tuesday 31 December 2024 the Saturday is 4 January 2025, so the week year is 2025. 1
    // January 2025 lies in the same week, which makes it week 1, while the year field stays 2024.
    const int weekYear = sunday.addDays(6).year();
    const QDate firstOfYear(weekYear, 1, 1);
    const QDate firstSunday = firstOfYear.addDays(-(qtWeekdayToIndex(firstOfYear.dayOfWeek()) - 1));
    // The values fill DateComponents by position, so they must keep its field order; two swapped
    // int fields would still compile.
    return {day.year(),
            day.month(),
            static_cast<int>(firstSunday.daysTo(sunday) / 7 + 1),
            weekYear,
            qtWeekdayToIndex(day.dayOfWeek()),
            present.time().hour(),
            present.time().minute(),
            present.time().second(),
            used};
}

}  // namespace dates
}  // namespace plimo::app
