/*
 * Converts between UTC microseconds since 1970 and date-time texts. Writing splits the count into
 * calendar fields with to_civil and prints them; compact_text serves the three forms that leave
 * out a zero fraction. Reading goes the other way: parse_datetime walks the text with a Reader,
 * checks the fields, joins them into one count and takes off the zone offset.
 * parse_storable_datetime puts a range check on top.
 */
#include "app/datetime.hpp"

#include <cmath>
#include <cstdio>

namespace teskar::api {
namespace {

using namespace std::chrono;

struct Civil {
    int year, month, day, hour, minute, second, micro;
};

Civil to_civil(const DateTime& value) {
    const sys_time<microseconds> point{microseconds{value.micros}};
    // floor rounds down also before 1970, where plain division would round towards zero: micros =
    // -1 falls on 1969-12-31 with 23:59:59.999999 left in the day, so no field turns negative.
    const auto days = floor<std::chrono::days>(point);
    const year_month_day date{days};
    const auto in_day = point - days;
    const auto total = in_day.count();
    return {int(date.year()),
            int(unsigned(date.month())),
            int(unsigned(date.day())),
            int(total / 3'600'000'000LL),
            int(total / 60'000'000LL % 60),
            int(total / 1'000'000LL % 60),
            int(total % 1'000'000LL)};
}

// A cursor over the text that never reads past its end. take and digits move only when they
// succeed, so a caller may try one form and then another. It views the caller's text without
// copying it.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}
    bool done() const { return pos_ == text_.size(); }
    bool peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
    bool take(char c) {
        if (!peek(c)) return false;
        ++pos_;
        return true;
    }
    // Exactly `width` digits.
    std::optional<int> digits(std::size_t width) {
        if (pos_ + width > text_.size()) return std::nullopt;
        int value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const char c = text_[pos_ + i];
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        pos_ += width;
        return value;
    }
    // One to six fraction digits (more are cut), as microseconds.
    std::optional<int> fraction() {
        int value = 0, count = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            // Digits after the sixth are passed over but not added, so a long fraction is cut, not
            // rounded: "1234567" gives 123456.
            if (count < 6) value = value * 10 + (text_[pos_] - '0');
            ++count;
            ++pos_;
        }
        if (count == 0) return std::nullopt;
        // Scales a short fraction up to microseconds: "5" becomes 500000.
        for (int i = count; i < 6; ++i) value *= 10;
        return value;
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

DateTime DateTime::from_time_point(system_clock::time_point point) {
    return {duration_cast<microseconds>(point.time_since_epoch()).count()};
}

DateTime DateTime::plus_seconds(double seconds) const {
    // Rounds to the nearest microsecond, so 0.1 adds exactly 100000 although a double cannot hold
    // 0.1 exactly.
    return {micros + static_cast<std::int64_t>(std::llround(seconds * 1e6))};
}

double DateTime::seconds_since(const DateTime& earlier) const {
    // Subtracts as integers before going to double, which keeps microseconds that two large
    // doubles would lose. Negative when `earlier` is the later one.
    return static_cast<double>(micros - earlier.micros) / 1e6;
}

DateTime utc_now() { return DateTime::from_time_point(system_clock::now()); }

std::string to_storage_text(const DateTime& value) {
    const Civil c = to_civil(value);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%06d", c.year, c.month,
                  c.day, c.hour, c.minute, c.second, c.micro);
    return buffer;
}

namespace {

// "YYYY-MM-DD{separator}HH:MM:SS", then ".ffffff" when the microseconds are not zero.
std::string compact_text(const DateTime& value, char separator) {
    const Civil c = to_civil(value);
    char buffer[40];
    int length = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d%c%02d:%02d:%02d", c.year,
                               c.month, c.day, separator, c.hour, c.minute, c.second);
    if (c.micro != 0)
        length += std::snprintf(buffer + length, sizeof buffer - length, ".%06d", c.micro);
    return std::string(buffer, length);
}

}  // namespace

std::string to_api_text(const DateTime& value) { return compact_text(value, 'T') + "Z"; }

std::string to_utc_offset_text(const DateTime& value) {
    return compact_text(value, 'T') + "+00:00";
}

std::string to_plain_text(const DateTime& value) { return compact_text(value, ' '); }

std::optional<DateTime> parse_datetime(std::string_view text) {
    Reader in(text);
    const auto year = in.digits(4);
    if (!year || !in.take('-')) return std::nullopt;
    const auto month = in.digits(2);
    if (!month || !in.take('-')) return std::nullopt;
    const auto day = in.digits(2);
    if (!day) return std::nullopt;
    const year_month_day date{std::chrono::year{*year}, std::chrono::month(unsigned(*month)),
                              std::chrono::day(unsigned(*day))};
    // The calendar check that the digit counts cannot make: refuses month 13 and 2023-02-29.
    if (!date.ok()) return std::nullopt;

    int hour = 0, minute = 0, second = 0, micro = 0;
    // The time is optional, but once a separator is taken hours and minutes must follow.
    if (in.take('T') || in.take(' ')) {
        const auto h = in.digits(2);
        if (!h || !in.take(':')) return std::nullopt;
        const auto m = in.digits(2);
        if (!m) return std::nullopt;
        hour = *h;
        minute = *m;
        if (in.take(':')) {
            const auto s = in.digits(2);
            if (!s) return std::nullopt;
            second = *s;
            if (in.take('.')) {
                const auto f = in.fraction();
                if (!f) return std::nullopt;
                micro = *f;
            }
        }
        // Neither 24:00 nor a leap second written as :60 is accepted.
        if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    }

    std::int64_t offset_minutes = 0;
    if (in.take('Z') || in.take('z')) {
    } else if (in.peek('+') || in.peek('-')) {
        // The peek above saw one of the two signs, so when '+' is not taken, '-' is there to be
        // consumed.
        const int sign = in.take('+') ? 1 : (in.take('-'), -1);
        const auto oh = in.digits(2);
        if (!oh) return std::nullopt;
        // The colon may be missing: "+0530" reads like "+05:30", both 330 minutes.
        in.take(':');
        const auto om = in.digits(2);
        if (!om || *oh > 23 || *om > 59) return std::nullopt;
        offset_minutes = sign * (*oh * 60 + *om);
    }
    // Text left over after a valid date-time refuses the whole.
    if (!in.done()) return std::nullopt;

    const auto days = sys_days{date}.time_since_epoch().count();
    const std::int64_t local =
        ((days * 24 + hour) * 60 + minute) * 60'000'000LL + second * 1'000'000LL + micro;
    // Local time is ahead of UTC by the offset, so it is subtracted: 12:00+02:00 becomes 10:00
    // UTC.
    return DateTime{local - offset_minutes * 60'000'000LL};
}

std::optional<DateTime> parse_storable_datetime(std::string_view text) {
    static const std::int64_t first =
        duration_cast<microseconds>(sys_days{year{1} / 1 / 1}.time_since_epoch()).count();
    static const std::int64_t after_last =
        duration_cast<microseconds>(sys_days{year{10000} / 1 / 1}.time_since_epoch()).count();
    const auto value = parse_datetime(text);
    // The written year needs its own check: "0000-12-31T23:30:00-01:00" is 00:30 on 0001-01-01 in
    // UTC, inside the bounds. The bounds catch the opposite case, such as
    // "9999-12-31T23:30:00-01:00", which passes into year 10000.
    if (!value || text.starts_with("0000") || value->micros < first || value->micros >= after_last)
        return std::nullopt;
    return value;
}

}  // namespace teskar::api
