// extract/entries: what the listing and the search share.
#pragma once

#include <string_view>

namespace karven {

// Field buffer size for the keyword and the number during a scan.
constexpr std::size_t scan_field_size = 81;

[[nodiscard]] bool is_head_keyword(std::string_view keyword);

// Writes the current line as an entry: a label with /L, else in the layout
// the switches chose.
void write_selected_entry();

// "LISTING FOR NET..." with the nodelist's file name.
void write_listing_header(std::string_view format, std::string_view net);

}  // namespace karven
