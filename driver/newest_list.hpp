// driver/newest_list: the nodelists of a folder, newest first.
//
// Weekly lists are named by the day of the year they are published on:
// NODELIST.ddd or nodelist.ddd, and their archives NODELIST.Zdd or
// nodelist.zdd, which keep only the day's last two digits. The newest is
// the one whose day is nearest before today or on it, counting back across
// New Year; an archive's day is the nearest before today that ends in its
// two digits.
#pragma once

#include "platform/clock.hpp"

#include <string>
#include <vector>

namespace karven {

// The weekly-named lists among the files of `folder` ("" for the current
// folder, else ending in "/"), each prefixed with `folder`, newest first;
// of one day, a plain list before an archive and upper case before lower.
[[nodiscard]] std::vector<std::string> list_nodelists_newest_first(const std::string& folder, const local_time& today);

}  // namespace karven
