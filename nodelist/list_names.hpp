// nodelist/list_names: what a weekly nodelist's name and first line say
// about its day.
//
// Weekly lists are named by the day of the year they are published on:
// NODELIST.ddd or nodelist.ddd, and their archives NODELIST.Zdd or
// nodelist.zdd, which keep only the day's last two digits. The first line
// states the day again behind "Day number", with the year before it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace karven {

// ".ddd", the extension of the list of `day` (1 to 366).
[[nodiscard]] std::string list_extension(int day);

// ".Zdd", the extension of the weekly archive of `day`, in upper case.
[[nodiscard]] std::string archive_extension(int day);

// The weekly names: the prefix and how many digits of the day follow it,
// in the order a list is looked for on its day.
struct weekly_name {
    std::string_view prefix;
    std::size_t digits;
};
inline constexpr weekly_name weekly_names[] = {{"NODELIST.", 3}, {"nodelist.", 3}, {"NODELIST.Z", 2}, {"nodelist.z", 2}};

// The three digits behind the last dot of a file name without its folder:
// "198" of "NODEDIFF.198"; empty when there are none.
[[nodiscard]] std::string three_digit_extension(const std::string& name);

// The date a list's first line gives it: its day number behind "Day
// number" (any letter case, 1 to 366 in up to three digits), and the year
// written before that (0 when none is).
struct list_date {
    int year = 0;
    int day = 0;
};
[[nodiscard]] std::optional<list_date> read_list_date(std::string_view first_line);

// The day of the list named `name`: its first line's day number, else its
// name's three-digit extension; -1 when neither has one.
[[nodiscard]] int read_list_day(std::string_view first_line, const std::string& name);

// True when the list of date `a` comes after that of `b`; without a year on
// either side, a day up to half a year ahead, counting across New Year.
[[nodiscard]] bool is_later(const list_date& a, const list_date& b);

}  // namespace karven
