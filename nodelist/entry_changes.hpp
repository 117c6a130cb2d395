// nodelist/entry_changes: what changed between two nodelists, as plain
// values: the comparison (extract/changes) makes them, the report and the
// records (layouts/change_report) write them.
//
// Every text is as the list writes it (underscores not yet blanks, the
// list's bytes, not yet UTF-8): the writers show them as the layouts do.
#pragma once

#include <string>
#include <vector>

namespace karven {

// Where an entry stands: its address, and the region it is listed in
// (-1 outside any, as the nodes of a zone before its first Region are).
struct entry_address {
    int zone = -1;  // -1: the list has no Zone entry before the entry
    int region = -1;
    int net = -1;
    int node = -1;
};

[[nodiscard]] inline bool same_address(const entry_address& a, const entry_address& b) {
    return a.zone == b.zone && a.net == b.net && a.node == b.node;
}

enum class change_kind { added, removed, moved, changed };

enum class changed_field { keyword, system, location, sysop, phone, speed, flag };

// One field that changed. A flag added has no old value, a flag removed no
// new one; a flag that stays, wherever it stands, is no change.
struct field_change {
    changed_field field = changed_field::keyword;
    std::string old_value;
    std::string new_value;
};

struct entry_change {
    change_kind kind = change_kind::changed;
    entry_address address;      // in the new list; for removed, in the old
    entry_address old_address;  // moved: where the entry was in the old list
    std::string line;           // the entry's line without its line end: the new one, the old one for removed
    std::vector<field_change> fields;  // changed, moved: what changed, in the order of changed_field
};

// How many of each kind `changes` holds.
struct change_counts {
    std::size_t added = 0, removed = 0, moved = 0, changed = 0;
};

[[nodiscard]] inline change_counts count_changes(const std::vector<entry_change>& changes) {
    change_counts c;
    for (const entry_change& e : changes) {
        if (e.kind == change_kind::added) ++c.added;
        else if (e.kind == change_kind::removed) ++c.removed;
        else if (e.kind == change_kind::moved) ++c.moved;
        else ++c.changed;
    }
    return c;
}

// "keyword", "system", "location", "sysop", "phone", "speed", "flag".
[[nodiscard]] inline const char* field_name(changed_field f) {
    static constexpr const char* names[] = {"keyword", "system", "location", "sysop", "phone", "speed", "flag"};
    return names[static_cast<int>(f)];
}

// "added", "removed", "moved", "changed".
[[nodiscard]] inline const char* change_name(change_kind k) {
    static constexpr const char* names[] = {"added", "removed", "moved", "changed"};
    return names[static_cast<int>(k)];
}

}  // namespace karven
