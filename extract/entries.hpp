// extract/entries: what the listing and the search share.
#pragma once

#include "nodelist/tokenizer.hpp"

#include <string_view>

namespace karven {

// Field buffer size for the keyword and the number during a scan.
constexpr std::size_t scan_field_size = 81;

[[nodiscard]] bool is_head_keyword(std::string_view keyword);

// read_head_keyword for a line that begins with a head keyword.
bool read_possible_head_keyword(bool& head);

// Reads the keyword of the current line without copying it. Returns false
// when the line has no first field; `head` tells whether the keyword is
// "Zone", "Region" or "Host" (no blank turned from an underscore, and no
// cut to the buffer's size, can make or unmake one of these). After a head
// entry line.field_pos stands where its number begins.
inline bool read_head_keyword(bool& head) {
    // A head keyword is the whole of the first field, so the line begins
    // with it, and most lines begin with something else: a comma, or
    // another keyword. Such a line has a first field unless it is empty,
    // begins a comment or a line end, or begins with an empty field (two
    // commas).
    const std::string_view text = line.node_line;
    const char first = text.empty() ? '\0' : text[0];
    const bool may_be_head = (first == 'H' && text.starts_with("Host")) || (first == 'Z' && text.starts_with("Zone")) ||
                             (first == 'R' && text.starts_with("Region"));
    if (may_be_head) return read_possible_head_keyword(head);
    head = false;
    return !(first == '\0' || first == ';' || first == '\n' || (first == ',' && text.size() > 1 && text[1] == ','));
}

// Writes the current line as an entry: a label with /L, else in the layout
// the switches chose.
void write_selected_entry();

// The header line "LISTING FOR NET..." with the nodelist's file name, after
// an empty line in the search.
void write_listing_header(bool after_empty_line, std::string_view net);

}  // namespace karven
