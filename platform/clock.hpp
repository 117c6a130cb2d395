// platform/clock: the local clock, the one place the program reads the time.
//
// Tests pin the clock with set_clock_source(); the program itself always
// reads the system clock.
#pragma once

#include <ctime>

namespace karven {

// One reading of the local clock, broken down.
struct local_time {
    int year = 0;       // full year, e.g. 1991
    int month = 0;      // 0 for January .. 11 for December
    int day = 0;        // day of the month, 1..31
    int hour = 0;       // 0..23
    int minute = 0;
    int second = 0;
    int weekday = 0;    // 0 for Sunday .. 6 for Saturday
    int year_day = 0;   // 1 for 1 January .. 366
    long utc_offset = 0;  // seconds east of UTC of the local zone at that time (west: below 0)
};

// English three-letter names, as dates in banners and packets write them.
inline constexpr const char* month_names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
inline constexpr const char* weekday_names[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

using clock_source = std::time_t (*)();

// Seconds since the epoch, from the system clock or the pinned source.
[[nodiscard]] std::time_t read_clock();

// Breaks a clock reading into local date and time.
[[nodiscard]] local_time to_local_time(std::time_t when);

[[nodiscard]] inline local_time read_local_time() { return to_local_time(read_clock()); }

// The days of a year of the Gregorian calendar: 366 or 365.
[[nodiscard]] inline int days_in_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 366 : 365;
}

// nullptr restores the system clock.
void set_clock_source(clock_source source);

}  // namespace karven
