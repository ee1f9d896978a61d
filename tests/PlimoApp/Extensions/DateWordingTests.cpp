/*
 * Checks the wording of moments, days and intervals and the calendar arithmetic beneath it. The
 * code under test asks DateEnvironment for the time and zone, so the fixture installs a fixed
 * Berlin clock before each test and puts the system one back after it. Expected values therefore
 * hold on any day and in any local zone.
 */
#include <gtest/gtest.h>

#include "PlimoApp/Extensions/DateWording.hpp"

namespace plimo::app {
namespace {

using namespace dates;

class DateWordingTest : public ::testing::Test {
protected:
    // Wednesday 13 March 2024, 15:00 in Berlin.
    QTimeZone berlin{"Europe/Berlin"};
    QDateTime present{QDate(2024, 3, 13), QTime(15, 0), berlin};

    void SetUp() override {
        // Both lambdas read the fixture's members at each call, so assigning to present moves the
        // clock without a new install.
        DateEnvironment::install({[this] { return present; }, [this] { return berlin; }});
    }
    // The installed lambdas point into this fixture, which GoogleTest destroys after each test, so
    // they must be replaced before that.
    void TearDown() override { DateEnvironment::install(DateEnvironment::system()); }
    QDateTime at(qint64 seconds) const { return present.addSecs(seconds); }
};

TEST_F(DateWordingTest, MomentDayAndIntervalWording) {
    const auto weeks = RelativeDateStyle::surroundingWeeks;
    // Under a minute either way is Now; the 60th second starts the Moments wording. 30 hours after
    // Wednesday 15:00 is Thursday 21:00, and 3 days before is Sunday 10 March. Intervals drop the
    // remainder: 13 days 23 hours is 13d, not 2w. Weekdays count from 1 for Sunday, and an index
    // out of range takes the nearest end, so 0 gives Sunday and 9 Saturday.
    const std::vector<std::pair<QString, QString>> cases{
        {relativeTimeString(at(59), weeks), "Now"},
        {relativeTimeString(at(-59), weeks), "Now"},
        {relativeTimeString(present, weeks), "Now"},
        {relativeTimeString(at(60), weeks), "Moments from now"},
        {relativeTimeString(at(-60), weeks), "Moments ago"},
        {relativeTimeString(at(300), weeks), "In 5 minutes"},
        {relativeTimeString(at(-300), weeks), "5 minutes ago"},
        {relativeTimeString(at(3600), weeks), "In 1 hour"},
        {relativeTimeString(at(7200), weeks), "In 2 hours"},
        {relativeTimeString(at(-6 * 3600), weeks), "6 hours ago"},
        {relativeTimeString(at(30 * 3600), weeks), "Tomorrow at 9:00 pm"},
        {relativeTimeString(at(30 * 3600), RelativeDateStyle::todayOnly), "March 14 at 9:00 pm"},
        {relativeDateString(at(-3 * 86400), RelativeDateStyle::pastWeek, false), "Sunday"},
        {relativeDateString(at(-3 * 86400), weeks, true), "Sunday at 3:00 pm"},
        {relativeDateString(at(-3 * 86400), RelativeDateStyle::futureWeek, false), "March 10"},
        {relativeDateString(at(-3 * 86400), RelativeDateStyle::surroundingDays, false), "March 10"},
        {relativeDateString(at(-8 * 86400), weeks, false), "March 5"},
        {relativeDateString(at(-86400), weeks, false), "Yesterday"},
        {relativeDateString(at(3600), RelativeDateStyle::todayOnly, false), "Today"},
        {clockTimeString(QDateTime(QDate(2024, 3, 13), QTime(0, 0), berlin)), "12:00 am"},
        {clockTimeString(QDateTime(QDate(2024, 3, 13), QTime(0, 5), berlin)), "12:05 am"},
        {clockTimeString(QDateTime(QDate(2024, 3, 13), QTime(12, 0), berlin)), "12:00 pm"},
        {clockTimeString(QDateTime(QDate(2024, 3, 13), QTime(13, 7), berlin)), "1:07 pm"},
        {aggregatedIntervalString(at(14 * 86400)), "2w"},
        {aggregatedIntervalString(at(-(13 * 86400 + 23 * 3600))), "13d"},
        {aggregatedIntervalString(at(1)), "1s"},
        {aggregatedIntervalString(at(1), AggregationNames::spelledOut()), "1 second"},
        {aggregatedIntervalString(present, AggregationNames::spelledOut()), "0 seconds"},
        {aggregatedIntervalString(at(-3 * 604800), AggregationNames::spelledOut()), "3 weeks"},
        {weekdayName(0), "Sunday"},
        {weekdayName(9), "Saturday"},
        {shortWeekdayName(5), "Thur"},
        {monthName(13), "December"},
    };
    for (const auto& [actual, expected] : cases) {
        EXPECT_EQ(actual, expected);
    }
}

TEST_F(DateWordingTest, BerlinDaysOf23And25HoursAndTheMendedWeekRules) {
    // 31 March 2024 has 23 hours, 27 October 2024 has 25.
    const QDateTime shortDay(QDate(2024, 3, 31), QTime(0, 30), berlin);
    EXPECT_EQ(startOfNextDay(shortDay), QDateTime(QDate(2024, 4, 1), QTime(0, 0), berlin));
    // The clocks skip an hour that night, so 00:30 to the next midnight is 23 hours less 30
    // minutes, 81,000 s. Adding 86,400 s to the start of the day would land at 01:00 on 1 April.
    EXPECT_EQ(shortDay.secsTo(startOfNextDay(shortDay)), 23 * 3600 - 1800);
    const QDateTime longDay(QDate(2024, 10, 27), QTime(0, 30), berlin);
    EXPECT_EQ(startOfNextDay(longDay), QDateTime(QDate(2024, 10, 28), QTime(0, 0), berlin));
    // 24 elapsed hours after 00:30 is 23:30 on the same date, because one hour of this night runs
    // twice.
    EXPECT_EQ(startOfDay(longDay.addSecs(24 * 3600)), QDateTime(QDate(2024, 10, 27), QTime(0, 0), berlin));
    // Same calendar day, 86,401 s apart: only the 25-hour day allows it.
    const QDateTime early(QDate(2024, 10, 27), QTime(0, 0), berlin);
    EXPECT_FALSE(isSameDay(early.addSecs(86401), early));
    EXPECT_TRUE(isSameDay(early, early.addSecs(89000)));

    EXPECT_EQ(startOfWeek(QDateTime(QDate(2024, 3, 16), QTime(23, 30), berlin)),
              QDateTime(QDate(2024, 3, 10), QTime(0, 0), berlin));  // Saturday late: still its own week
    EXPECT_EQ(endOfWeek(present), QDateTime(QDate(2024, 3, 16), QTime(23, 59, 59), berlin));
    // Both dates are in 2024 and both fall in a week numbered 1, so comparing calendar year and
    // week number alone would join them.
    EXPECT_FALSE(isSameWeek(QDateTime(QDate(2024, 12, 31), QTime(12, 0), berlin),
                            QDateTime(QDate(2024, 1, 1), QTime(12, 0), berlin)));
    // This week runs from Sunday 29 December to Saturday 4 January, across the end of the year.
    EXPECT_TRUE(isSameWeek(QDateTime(QDate(2024, 12, 31), QTime(12, 0), berlin),
                           QDateTime(QDate(2025, 1, 4), QTime(12, 0), berlin)));
    EXPECT_TRUE(isThisWeek(at(2 * 86400)));
    EXPECT_TRUE(isNextWeek(at(5 * 86400)));
    EXPECT_TRUE(isInPast(present));
    EXPECT_EQ(weekday(present), 4);
    EXPECT_EQ(thisWeek(9, 30, 2, berlin), QDateTime(QDate(2024, 3, 11), QTime(9, 30), berlin));
    EXPECT_EQ(startOfNextHour(at(1234)), QDateTime(QDate(2024, 3, 13), QTime(16, 0), berlin));
    EXPECT_EQ(secondsSinceMidnightGMT(present), 14 * 3600);

    // From here the clock reads Tuesday 31 December, whose week already counts to 2025 while its
    // calendar year stays 2024.
    present = QDateTime(QDate(2024, 12, 31), QTime(12, 0), berlin);
    const DateComponents components = currentComponents();
    EXPECT_EQ(components.year, 2024);
    EXPECT_EQ(components.yearForWeekOfYear, 2025);  // the week of 1 January 2025
    EXPECT_EQ(components.weekOfYear, 1);
    EXPECT_EQ(components.weekday, 3);
    EXPECT_EQ(currentComponents(QTimeZone::utc()).hour, 11);
}

}  // namespace
}  // namespace plimo::app
