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

// What the update is given: the /U names, as typed (wildcards kept), the
// /I list when one was named, and the pointlists of --points and /X.
struct update_request {
    std::vector<std::string> diff_names;
    std::optional<std::string> old_list;
    std::vector<std::string> point_lists;  // as typed (wildcards kept)
};

// What the update made: the nodelist to read, when a diff was for it, and
// the pointlists to read: those named (wildcards expanded), each that
// diffs were for replaced by its newest list.
struct update_result {
    std::optional<std::string> nodelist;
    std::vector<std::string> point_lists;
};

// Applies the diffs: those that chain from a pointlist's first line to
// that pointlist, the others to the nodelist as above. A pointlist's
// first line may state no CRC; one that states a CRC is held to it.
// A pointlist that the folder's lists gave (no /I) is one of the run's
// pointlists, not its nodelist. Returns what was made (a gap in a chain is
// warned of), or nothing (after "KARVEN ABORTS") when the run must stop.
[[nodiscard]] std::optional<update_result> update_lists(const update_request& request);

}  // namespace karven
