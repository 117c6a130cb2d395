// nodelist/list_names: weekly names and first lines read into days.
#include "nodelist/list_names.hpp"

#include "nodelist/address.hpp"
#include "platform/bytes.hpp"
#include "platform/folder.hpp"

#include <algorithm>
#include <cstdio>

namespace karven {

// Turns a day number into the extensions weekly lists carry, and reads days back out of names and
// first lines. A day is taken from the first line when read_list_date accepts it, and from the
// name's extension otherwise. Nothing is kept between calls; a year of 0 marks a date without one,
// which changes how two dates are compared.
std::string list_extension(int day) {
    char text[16];
    std::snprintf(text, sizeof text, ".%3.3i", day);
    return text;
}

// Dropping the dot and the hundreds digit makes day 198 ".Z98", which days 98 and 298 share.
std::string archive_extension(int day) { return ".Z" + list_extension(day).substr(2); }

std::string three_digit_extension(const std::string& name) {
    const std::string base = base_name(name);
    const std::size_t dot = base.rfind('.');
    // The 4 counts the dot along with the three digits.
    if (dot == std::string::npos || base.size() - dot != 4) return {};
    const std::string digits = base.substr(dot + 1);
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ? digits : "";
}

std::optional<list_date> read_list_date(std::string_view first_line) {
    static constexpr std::string_view key = "DAY NUMBER";
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t at = 0;
    while (at + key.size() <= first_line.size() && !matches_at(first_line.data() + at, key)) ++at;
    if (at + key.size() > first_line.size()) return std::nullopt;
    std::size_t pos = first_line.find_first_not_of(' ', at + key.size());
    // With only spaces behind the key, pos is npos here; the next test rejects that before pos is
    // used as an index.
    const std::size_t digits_end = std::min(first_line.find_first_not_of("0123456789", pos), first_line.size());
    if (pos == std::string_view::npos || digits_end == pos || digits_end - pos > 3) return std::nullopt;
    list_date date;
    for (; pos < digits_end; ++pos) date.day = date.day * 10 + (first_line[pos] - '0');
    if (date.day < 1 || date.day > 366) return std::nullopt;
    // The year: the last run of exactly four digits before "Day number".
    for (std::size_t end = at; end > 0;) {
        if (!is_digit(first_line[end - 1])) {
            --end;
            continue;
        }
        std::size_t begin = end;
        while (begin > 0 && is_digit(first_line[begin - 1])) --begin;
        if (end - begin == 4) {
            for (std::size_t i = begin; i < end; ++i) date.year = date.year * 10 + (first_line[i] - '0');
            break;
        }
        // A run of another length is passed over whole, so the tail of a five-digit number is not
        // taken for a year.
        end = begin;
    }
    return date;
}

bool is_later(const list_date& a, const list_date& b) {
    if (a.year != 0 && b.year != 0) return a.year != b.year ? a.year > b.year : a.day > b.day;
    // Adding 366 keeps the remainder from going negative: day 5 against day 360 gives 11, so it is
    // later, while the reverse gives 355 and is not. Days exactly 183 apart are later neither way.
    const int ahead = (a.day - b.day + 366) % 366;
    return ahead > 0 && ahead < 183;
}

int read_list_day(std::string_view first_line, const std::string& name) {
    if (const std::optional<list_date> date = read_list_date(first_line)) return date->day;
    const std::string digits = three_digit_extension(name);
    return digits.empty() ? -1 : read_number(digits);
}

}  // namespace karven
