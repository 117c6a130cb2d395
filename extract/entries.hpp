// extract/entries: what the listing and the search share.
#pragma once

#include "extract/extract.hpp"
#include "nodelist/tokenizer.hpp"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace karven {

// Field buffer size for the keyword and the number during a scan.
constexpr std::size_t scan_field_size = 81;

[[nodiscard]] inline bool is_head_keyword(std::string_view keyword) {
    // Compared at the keywords' lengths, which the compiler then compares
    // as whole words.
    const char* p = keyword.data();
    if (keyword.size() == 4) return std::memcmp(p, "Host", 4) == 0 || std::memcmp(p, "Zone", 4) == 0;
    return keyword.size() == 6 && std::memcmp(p, "Region", 6) == 0;
}

// read_head_keyword for a line that begins with a head keyword.
bool read_possible_head_keyword(bool& head);

// A head keyword is the whole of the first field, so a line that does not
// begin with one is no head entry, as most lines are not: they begin with
// a comma, or another keyword.
inline bool may_be_head_entry(std::string_view text) {
    const char first = text.empty() ? '\0' : text[0];
    if (first != 'H' && first != 'Z' && first != 'R') return false;
    return is_head_keyword(text.substr(0, first == 'R' ? 6 : 4));
}

// Takes line.scan back from a scan that is going out of scope, so that the
// line left current never points at it: held beside a loop that lends its
// scan to the lines it takes.
struct scan_lent_to_line {
    scan_lent_to_line() = default;
    scan_lent_to_line(const scan_lent_to_line&) = delete;
    scan_lent_to_line& operator=(const scan_lent_to_line&) = delete;
    ~scan_lent_to_line() { line.scan = nullptr; }
};

// Reads the keyword of the current line without copying it. Returns false
// when the line has no first field; `head` tells whether the keyword is
// "Zone", "Region" or "Host" (no blank turned from an underscore, and no
// cut to the buffer's size, can make or unmake one of these). After a head
// entry line.field_pos stands where its number begins.
inline bool read_head_keyword(bool& head) {
    // A line that is no head entry has a first field unless it is empty,
    // begins a comment or a line end, or begins with an empty field (two
    // commas).
    const std::string_view text = line.node_line;
    if (may_be_head_entry(text)) return read_possible_head_keyword(head);
    const char first = text.empty() ? '\0' : text[0];
    head = false;
    return !(first == '\0' || first == ';' || first == '\n' || (first == ',' && text.size() > 1 && text[1] == ','));
}

// Writes the current line as an entry: a label with /L, whose address is
// `section_net` (the number of the head entry of the section the line is
// in) and the entry's number, else in the layout's form.
void write_selected_entry(text_output& out, const entry_layout& layout, std::string_view section_net);

// The zones other than the listed one in which the listed net is too,
// each once, in the nodelist's order.
struct other_zones {
    int listed = -1;  // the listed net's zone; -1 when not known
    std::vector<int> zones;

    void add(int zone) {
        if (zone < 0 || zone == listed) return;
        for (int z : zones)
            if (z == zone) return;
        zones.push_back(zone);
    }
};

// Says that the listed net is in other zones too, when it is.
void note_net_in_other_zones(std::string_view net, const other_zones& others);

// What a selection that found nothing says, in the same words for the
// text listings and the records. A shrunk listing names the first of the
// zone, region and net behind the last one found (the zone when none was).
void say_shrink_target_missing(const selection& chosen, bool zone_found, bool region_found);
void say_net_missing(const selection& chosen);
void say_search_found_nothing(const selection& chosen);
void say_no_entries(const selection& chosen);

// The nodelist's name as the header lines show it: the base name and
// extension of `list_name` (the file's, or the archive member's it is read
// from), its control bytes shown as "?" (a line end in it would begin a
// line of its own, a kludge or an origin line in a packet).
[[nodiscard]] std::string nodelist_shown_name(std::string_view list_name);

// The header line "LISTING FOR NET..." with the nodelist's file name, after
// an empty line in the search.
void write_listing_header(text_output& out, bool after_empty_line, std::string_view net, std::string_view list_name);
// The same with the end of the header (" via Nodelist: " and the name, and
// the line ends) from listing_header_end, which is the same for every net.
void write_listing_header_ending(text_output& out, bool after_empty_line, std::string_view net, std::string_view end);
[[nodiscard]] std::string listing_header_end(const text_output& out, std::string_view list_name);

}  // namespace karven
