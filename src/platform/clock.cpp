/*
 * Formats a system-clock time as RFC 3339 in UTC. It floors the time to its day to get the
 * calendar date, takes the remainder as the time of day, and then appends the exact fraction with
 * the fewest digits and the +00:00 offset.
 */
#include "platform/clock.h"

#include <cstdint>

#include <fmt/format.h>

namespace montavo::platform {

std::string rfc3339_utc(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    // floor, not a cast: times before 1970 must still land on the second they belong to.
    const auto nanos = time_point_cast<nanoseconds>(when);
    const auto day_start = floor<days>(nanos);
    const year_month_day date{day_start};
    // The remainder lies in [0, 24 h) because day_start was floored, so every field is
    // non-negative.
    const hh_mm_ss clock{floor<nanoseconds>(nanos - day_start)};
    const std::int64_t fraction = clock.subseconds().count();

    std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(date.year()),
                                   static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                                   clock.hours().count(), clock.minutes().count(), clock.seconds().count());
    // Example: 250 ms is 250000000 ns, a whole number of milliseconds, so it is written ".250";
    // 1234 ns fits no shorter form and is written ".000001234".
    if (fraction == 0) {
    } else if (fraction % 1'000'000 == 0) {
        text += fmt::format(".{:03}", fraction / 1'000'000);
    } else if (fraction % 1'000 == 0) {
        text += fmt::format(".{:06}", fraction / 1'000);
    } else {
        text += fmt::format(".{:09}", fraction);
    }
    text += "+00:00";
    return text;
}

std::string now_rfc3339_utc() { return rfc3339_utc(std::chrono::system_clock::now()); }

}  // namespace montavo::platform
