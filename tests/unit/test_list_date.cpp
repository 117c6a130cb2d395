// The date a list's first line gives it, and which of two lists is later:
// what puts a folder's nodediffs in order and tells an older diff from a
// missing one.
#include "nodelist/list_names.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace karven::test {
namespace {

struct date_case {
    const char* name;
    std::string first_line;
    std::optional<list_date> date;
};

void PrintTo(const date_case& c, std::ostream* os) { *os << c.name; }

class ListDate : public ::testing::TestWithParam<date_case> {};

TEST_P(ListDate, IsReadFromTheFirstLine) {
    const date_case& c = GetParam();
    const std::optional<list_date> date = read_list_date(c.first_line);
    ASSERT_EQ(date.has_value(), c.date.has_value());
    if (!date) return;
    EXPECT_EQ(date->year, c.date->year);
    EXPECT_EQ(date->day, c.date->day);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ListDate,
    ::testing::Values(
        date_case{"weekly_list", ";A FidoNet Nodelist for Friday, May 2, 2014 -- Day number 122 : 22374", list_date{2014, 122}},
        date_case{"fts_5000_example", ";A Friday, July 25, 1986 -- Day number 206 : 27712", list_date{1986, 206}},
        date_case{"lower_case_and_short_day", ";A othernet list, 2023 -- day number 5 : 1", list_date{2023, 5}},
        date_case{"no_year", ";A Friday, July 25 -- Day number 206 : 27712", list_date{0, 206}},
        date_case{"a_five_digit_number_is_no_year", ";A list 12345 -- Day number 206", list_date{0, 206}},
        date_case{"no_day_number", ";A Friday, July 25, 1986 : 27712", std::nullopt},
        date_case{"day_number_without_digits", ";A Day number x", std::nullopt},
        date_case{"day_of_four_digits", ";A 1986 Day number 2060", std::nullopt},
        date_case{"day_zero", ";A 1986 Day number 000", std::nullopt},
        date_case{"day_367", ";A 1986 Day number 367", std::nullopt},
        date_case{"day_number_at_the_end", ";A 1986 Day number", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

// The day the records give each entry is the one the update orders the
// list by, else the name's; the first rows are first lines the records
// once read by a rule of their own.
struct day_case {
    const char* name;
    std::string first_line;
    std::string list_name;
    int day;
};

void PrintTo(const day_case& c, std::ostream* os) { *os << c.name; }

class ListDay : public ::testing::TestWithParam<day_case> {};

TEST_P(ListDay, IsTheFirstLinesElseTheNames) {
    const day_case& c = GetParam();
    EXPECT_EQ(read_list_day(c.first_line, c.list_name), c.day);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ListDay,
    ::testing::Values(day_case{"lower_case_day_number", ";A othernet list, 2023 -- day number 5 : 1", "NODELIST.357", 5},
                      day_case{"two_blanks_before_the_day", ";A 2023 -- Day number  122 : 1", "NODELIST.357", 122},
                      day_case{"day_zero_is_the_names", ";A 2023 -- Day number 0 : 1", "NODELIST.357", 357},
                      day_case{"day_of_four_digits_is_the_names", ";A 2023 -- Day number 1234", "NODELIST.357", 357},
                      day_case{"stated_day", ";A Friday, May 2, 2014 -- Day number 122 : 22374", "NODELIST.357", 122},
                      day_case{"no_day_number", ";A Friday, May 2, 2014 : 22374", "lists/nodelist.009", 9},
                      day_case{"name_without_digits", ";A Friday, May 2, 2014", "NODELIST.TXT", -1},
                      day_case{"dot_in_the_folder_only", ";A Friday, May 2, 2014", "old.123/NODELIST", -1},
                      day_case{"archive_name", ";A Friday", "NODELIST.Z57", -1}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ListOrder, LaterCountsAcrossNewYear) {
    // With years on both sides the years decide first.
    EXPECT_TRUE(is_later({2015, 5}, {2014, 360}));
    EXPECT_FALSE(is_later({2014, 360}, {2015, 5}));
    EXPECT_TRUE(is_later({2015, 191}, {2015, 184}));
    EXPECT_FALSE(is_later({2015, 184}, {2015, 184}));
    // Without, a day up to half a year ahead, across New Year.
    EXPECT_TRUE(is_later({0, 5}, {0, 360}));
    EXPECT_FALSE(is_later({0, 360}, {0, 5}));
    EXPECT_TRUE(is_later({0, 191}, {2015, 184}));
    EXPECT_FALSE(is_later({0, 184}, {0, 184}));
    EXPECT_FALSE(is_later({0, 1}, {0, 150}));
}

}  // namespace
}  // namespace karven::test
