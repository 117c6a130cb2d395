// The day of the year of the most recent Friday, today included, by the
// Gregorian calendar, for a table of dates.
#include "driver/files.hpp"
#include "support/capture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace karven::test {
namespace {

// Runs one check over a table of dates. Each row pins the clock to a moment, calls nodelist_day(),
// which takes no argument and so depends on that clock, and compares the result with the day
// worked out in the row. The row's name labels the test and its failures.
struct day_case {
    const char* name;
    // The month counts from 1: the row 1991, 3, 1 expects 31 + 28 + 1 = 60.
    int year, month, day, hour, minute, second;
    // Counts from 1 and may belong to the previous year: Thursday 2 January 1992 goes back six
    // days, 2 - 6 + 365 = 361.
    int expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// day_case; without it a failing row prints as raw bytes.
void PrintTo(const day_case& c, std::ostream* os) { *os << c.name; }

class NodelistDay : public ::testing::TestWithParam<day_case> {};

TEST_P(NodelistDay, IsTheMostRecentFriday) {
    const day_case& c = GetParam();
    // Needs its name: an unnamed temporary would be destroyed before nodelist_day() runs.
    pinned_clock clock(c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(nodelist_day(), c.expected);
}

// Row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Dates, NodelistDay,
    ::testing::Values(
        day_case{"friday_counts_itself", 1991, 3, 1, 9, 5, 0, 60},
        day_case{"monday_goes_back_three_days", 1991, 3, 4, 0, 0, 0, 60},
        day_case{"saturday_goes_back_one_day", 1991, 6, 15, 23, 59, 59, 165},
        day_case{"friday_early_in_january", 1992, 1, 3, 12, 0, 0, 3},
        day_case{"thursday_reaches_into_previous_year", 1992, 1, 2, 12, 0, 0, 361},
        day_case{"tuesday_first_of_january", 1991, 1, 1, 0, 0, 0, 362},
        day_case{"thursday_fourth_of_january", 1990, 1, 4, 12, 0, 0, 363},
        day_case{"previous_year_a_leap_year", 1985, 1, 2, 12, 0, 0, 363},
        day_case{"previous_year_2000_a_leap_year", 2001, 1, 1, 12, 0, 0, 364},
        day_case{"previous_year_2100_not_a_leap_year", 2101, 1, 1, 0, 0, 0, 365},
        day_case{"previous_year_1900_not_a_leap_year", 1901, 1, 1, 23, 59, 59, 362},
        day_case{"previous_leap_year_from_thursday", 2009, 1, 1, 12, 0, 0, 361},
        day_case{"sunday_first_of_january", 2006, 1, 1, 12, 0, 0, 364},
        day_case{"saturday_after_friday_first_of_january", 1993, 1, 2, 12, 0, 0, 1},
        day_case{"friday_first_of_january", 2010, 1, 1, 0, 0, 0, 1},
        day_case{"friday_first_of_january_last_second", 2021, 1, 1, 23, 59, 59, 1},
        day_case{"tuesday_last_of_december", 1991, 12, 31, 12, 0, 0, 361},
        day_case{"thursday_last_of_december_in_leap_year", 1992, 12, 31, 12, 0, 0, 360},
        day_case{"sunday_last_of_december_in_leap_year", 2000, 12, 31, 12, 0, 0, 364},
        day_case{"friday_last_of_december", 2100, 12, 31, 12, 0, 0, 365},
        day_case{"friday_last_of_december_in_leap_year", 2004, 12, 31, 12, 0, 0, 366}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace karven::test
