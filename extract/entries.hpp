// extract/entries: what the listing and the search share.
#pragma once

#include <string_view>

namespace karven {

// Field buffer size for the keyword and the number during a scan.
constexpr std::size_t scan_field_size = 81;

[[nodiscard]] bool is_head_keyword(std::string_view keyword);

// Reads the keyword of the current line without copying it. Returns false
// when the line has no first field; `head` tells whether the keyword is
// "Zone", "Region" or "Host" (no blank turned from an underscore, and no
// cut to the buffer's size, can make or unmake one of these). After a head
// entry line.field_pos stands where its number begins.
bool read_head_keyword(bool& head);

// Writes the current line as an entry: a label with /L, else in the layout
// the switches chose.
void write_selected_entry();

// The header line "LISTING FOR NET..." with the nodelist's file name, after
// an empty line in the search.
void write_listing_header(bool after_empty_line, std::string_view net);

}  // namespace karven
