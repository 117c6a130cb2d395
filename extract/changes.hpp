// extract/changes: what changed between an old and a new nodelist, entry by
// entry, within a selection.
//
// Entries are paired by address (zone, net and node), not by position, so
// lists of different zones or nets, or the same list in another order,
// compare right. An entry whose line is the same byte for byte is passed
// over without being split; only the lines that differ are split into
// fields. An old entry left without a partner is removed, a new one added,
// unless the two are one move: a new entry left over whose system name,
// sysop name and phone are those of an old one left over is that entry at
// its new address (each old entry is taken once, the first in the old
// list's order). An entry whose number is no number has no address: it is
// not compared.
#pragma once

#include "extract/extract.hpp"
#include "nodelist/entry_changes.hpp"
#include "nodelist/line_reader.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace karven {

// One entry of a list, as the comparison takes it.
struct listed_entry {
    entry_address address;
    std::string_view line;  // without its line end
};

// The entries of one list that a selection takes, in the list's order.
struct listed_entries {
    std::string first_line;  // the list's first line, without its line end (its date)
    int day = -1;            // the day of the year the first line states; -1 when none
    std::vector<listed_entry> entries;
    // The bytes the entries' lines point into, when they were read from a
    // file; blocks never grow, so the views stay valid when this is moved.
    std::vector<std::unique_ptr<char[]>> blocks;
    std::size_t block_capacity = 0, block_used = 0;  // of the last block
    // The selection found what it names: an entry (one without an address
    // too); with /K an entry of the zone, region or net it names last.
    bool found_any = false;
    bool zone_seen = false, region_seen = false;  // /K: how far the shrunk list got
};

// The selected entries of the list open at its start in `in`, their lines
// copied. Reads the whole list (a read error leaves stopped_early(in));
// says nothing.
[[nodiscard]] listed_entries read_listed_entries(text_input& in, const selection& chosen);

// Says that the selection found nothing in `list`, as the listings say it.
void say_nothing_selected(const listed_entries& list, const selection& chosen);

// The same for a list the caller holds in memory, lines ending in LF or CR
// LF, up to a Ctrl-Z: the entries point into `list_text`, which must
// outlive them.
[[nodiscard]] listed_entries take_listed_entries(std::string_view list_text, const selection& chosen);

// What changed from `old_entries` to `new_entries`, ordered by zone,
// region, net and node (where the entry is now; where it was for a
// removed one).
[[nodiscard]] std::vector<entry_change> compare_entries(std::span<const listed_entry> old_entries,
                                                        std::span<const listed_entry> new_entries);

}  // namespace karven
