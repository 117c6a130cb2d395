// driver/newest_list: weekly names read back into days, sorted by age.
#include "driver/newest_list.hpp"

#include "nodelist/address.hpp"
#include "nodelist/list_names.hpp"
#include "platform/clock.hpp"
#include "platform/folder.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

namespace karven {

namespace {


struct aged_list {
    std::string name;
    int days_back = 0;  // from today to the list's day
    int rank = 0;       // NODELIST.ddd, nodelist.ddd, NODELIST.Zdd, nodelist.zdd
};

// How many days lie between the list's day and today, when `name` is a
// weekly name.
std::optional<aged_list> age_of(const std::string& name, const local_time& today) {
    const int year_before = days_in_year(today.year - 1);
    auto back_to = [&](int day) {
        if (day <= today.year_day) return today.year_day - day;
        // Day 366 after a common year is a leap year's, further back.
        return day <= year_before ? today.year_day + year_before - day : today.year_day + 2 * 365;
    };
    for (std::size_t rank = 0; rank < std::size(weekly_names); ++rank) {
        const weekly_name& w = weekly_names[rank];
        const std::string_view view(name);
        if (view.size() != w.prefix.size() + w.digits || !view.starts_with(w.prefix)) continue;
        const int day = read_number(view.substr(w.prefix.size()));
        if (day < 0) continue;
        std::optional<int> nearest;
        // A two-digit day is any of the year's days that end in them.
        for (int d = day; d <= 366; d += w.digits == 3 ? 367 : 100)
            if (d >= 1 && (!nearest || back_to(d) < *nearest)) nearest = back_to(d);
        if (!nearest) return std::nullopt;
        return aged_list{name, *nearest, static_cast<int>(rank)};
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> list_nodelists_newest_first(const std::string& folder, const local_time& today) {
    std::vector<aged_list> lists;
    for (const std::string& name : list_folder(folder))
        if (std::optional<aged_list> aged = age_of(name, today)) lists.push_back(*aged);
    std::sort(lists.begin(), lists.end(), [](const aged_list& a, const aged_list& b) {
        return a.days_back != b.days_back ? a.days_back < b.days_back : a.rank < b.rank;
    });
    std::vector<std::string> names;
    for (const aged_list& list : lists) names.push_back(folder + list.name);
    return names;
}

}  // namespace karven
