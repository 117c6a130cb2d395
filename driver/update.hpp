// driver/update: this week's nodelist made from last week's and the nodediffs of /U.
//
// The update chooses the old list (the /I list; else the file of the
// current folder, whatever its name, whose first line a diff's first line
// is), refuses two different diffs for one day, applies the diffs in the
// order their first lines chain with nodelist/nodediff, and says why each
// diff left over was not applied: older than a list of the chain, or for a
// list beyond a gap. Every list made on the way is written beside the old
// one, whole, checked by its CRC and on disk before it takes its name, and
// the old list is kept; the last one becomes the run's nodelist. Nothing is
// written for a diff that fails.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace karven {

// What the update is given: the /U names, as typed (wildcards kept), and
// the /I list when one was named.
struct update_request {
    std::vector<std::string> diff_names;
    std::optional<std::string> old_list;
    std::string* started_from = nullptr;  // when given, set to the name of the list the update starts from
};

// Applies the diffs. Returns the name of the updated list, the one to read
// (a gap in the chain is warned of), or nothing (after "KARVEN ABORTS")
// when the run must stop.
[[nodiscard]] std::optional<std::string> update_nodelist(const update_request& request);

}  // namespace karven
