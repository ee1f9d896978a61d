/*
 * Turns a server date text into a Date by trying four fixed layouts one after another. Each
 * attempt starts a new Reader at the front of the text, reads the fields strictly from left to
 * right and succeeds only if the whole text is used up. The calendar and clock ranges are checked
 * after reading, and the zone offset is then taken off to reach UTC. No failure throws; a text
 * that fits no layout gives none.
 */
#include "PlimoCore/Models/General/ServerDate.hpp"

#include <chrono>

namespace plimo {
namespace {

// Reads what it is asked for from the front of the text and fails softly: every
// reader returns false and the parse as a whole gives none.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool atEnd() const { return position_ == text_.size(); }

    bool literal(char c) {
        if (position_ < text_.size() && text_[position_] == c) {
            ++position_;
            return true;
        }
        return false;
    }

    bool word(std::string_view word) {
        // position_ never passes the end of the text, so substr cannot throw; at the end it gives
        // an empty view.
        if (text_.substr(position_).starts_with(word)) {
            position_ += word.size();
            return true;
        }
        return false;
    }

    // Exactly `count` digits.
    bool digits(int count, int& value) {
        value = 0;
        for (int i = 0; i < count; ++i) {
            if (position_ >= text_.size() || text_[position_] < '0' || text_[position_] > '9') {
                // Digits read before the failure stay consumed, so a caller must give up the parse
                // or go back itself.
                return false;
            }
            value = value * 10 + (text_[position_++] - '0');
        }
        return true;
    }

    // One or two digits.
    bool shortNumber(int& value) {
        if (!digits(1, value)) {
            return false;
        }
        // The second digit goes into its own variable because digits() zeroes its output even when
        // it fails. In "GMT+5:30" the value stays 5 and the colon is the next character to read.
        int next = 0;
        const std::size_t mark = position_;
        if (digits(1, next)) {
            value = value * 10 + next;
        } else {
            position_ = mark;
        }
        return true;
    }

    // 1 to 9 fraction digits as microseconds (digits past the sixth are dropped).
    bool fraction(std::int64_t& microseconds) {
        microseconds = 0;
        int count = 0;
        while (position_ < text_.size() && text_[position_] >= '0' && text_[position_] <= '9') {
            if (++count > 9) {
                return false;
            }
            // Digits seven to nine are still stepped over, so that a zone after them can be read;
            // a tenth digit refuses the text.
            if (count <= 6) {
                microseconds = microseconds * 10 + (text_[position_] - '0');
            }
            ++position_;
        }
        if (count == 0) {
            return false;
        }
        // Scales a short fraction up to microseconds: ".25" is read as 25 with a count of 2, and
        // four rounds make it 250000.
        for (int i = count; i < 6; ++i) {
            microseconds *= 10;
        }
        return true;
    }

    // A zone as an offset east of UTC, in minutes.
    bool zone(int& offsetMinutes) {
        offsetMinutes = 0;
        // Nothing may follow these two names, so "UTC+2" is refused where "GMT+2" is read.
        if (word("Z") || word("UTC")) {
            return atEnd();
        }
        if (word("GMT")) {
            if (atEnd()) {
                return true;
            }
            int sign = 0;
            if (!signChar(sign)) {
                return false;
            }
            int hours = 0;
            int minutes = 0;
            if (!shortNumber(hours)) {
                return false;
            }
            // Minutes are read only after a colon. "GMT+0530" is therefore refused: the hours take
            // "05", and "30" is left over when finishOffset checks for the end.
            if (literal(':') && !digits(2, minutes)) {
                return false;
            }
            return finishOffset(sign, hours, minutes, offsetMinutes);
        }
        int sign = 0;
        int hours = 0;
        int minutes = 0;
        if (!signChar(sign) || !digits(2, hours)) {
            return false;
        }
        // The result is ignored on purpose, since the colon is optional: "+0530" and "+05:30" both
        // pass.
        literal(':');
        if (!digits(2, minutes)) {
            return false;
        }
        return finishOffset(sign, hours, minutes, offsetMinutes);
    }

private:
    bool signChar(int& sign) {
        if (literal('+')) {
            sign = 1;
            return true;
        }
        if (literal('-')) {
            sign = -1;
            return true;
        }
        return false;
    }

    bool finishOffset(int sign, int hours, int minutes, int& offsetMinutes) {
        if (hours > 23 || minutes > 59 || !atEnd()) {
            return false;
        }
        // The sign covers hours and minutes together: "+05:30" gives 330 and "-0330" gives -210.
        offsetMinutes = sign * (hours * 60 + minutes);
        return true;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

enum class Form { fractionAndZone, tAndFraction, fraction, zone };

std::optional<Date> parseForm(std::string_view text, Form form) {
    Reader reader(text);
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::int64_t microseconds = 0;
    int offsetMinutes = 0;
    if (!reader.digits(4, year) || !reader.literal('-') || !reader.digits(2, month) || !reader.literal('-') ||
        !reader.digits(2, day) || !reader.literal(form == Form::tAndFraction ? 'T' : ' ') || !reader.digits(2, hour) ||
        !reader.literal(':') || !reader.digits(2, minute) || !reader.literal(':') || !reader.digits(2, second)) {
        return std::nullopt;
    }
    if (form != Form::zone && (!reader.literal('.') || !reader.fraction(microseconds))) {
        return std::nullopt;
    }
    if (form == Form::fractionAndZone || form == Form::zone) {
        // The zone must follow the time directly; a space before it fails. In the form without a
        // fraction, a "." also fails here.
        if (!reader.zone(offsetMinutes)) {
            return std::nullopt;
        }
    } else if (!reader.atEnd()) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // ok() knows month lengths and leap years, so 2023-02-29 gives none. A seconds value of 60 is
    // refused as well.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    // The offset counts east of UTC, so it is subtracted: "2024-03-01 01:00:00+02:00" becomes
    // 23:00 UTC on 2024-02-29.
    const auto time = std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
                      std::chrono::seconds(second) + std::chrono::microseconds(microseconds) -
                      std::chrono::minutes(offsetMinutes);
    return Date(std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()));
}

}  // namespace

std::optional<Date> parseServerDate(std::string_view text) {
    // The separator, the fraction and the zone tell the forms apart, so a text fits at most one of
    // them and the order does not change the result.
    for (const Form form : {Form::fractionAndZone, Form::tAndFraction, Form::fraction, Form::zone}) {
        if (auto date = parseForm(text, form)) {
            return date;
        }
    }
    return std::nullopt;
}

}  // namespace plimo
