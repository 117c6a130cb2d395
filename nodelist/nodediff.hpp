// nodelist/nodediff: last week's nodelist and a nodediff made into this week's.
//
// A nodediff's first line is a copy of the first line of the list it
// edits; every later line is a command on a line by itself, A<n> (the next
// n lines of the diff are added to the new list), C<n> (n lines of the old
// list are copied) or D<n> (n lines of the old list are left out), n a
// decimal number greater than zero. The first line added is the new list's
// first line, whose number behind " : " is the CRC of the rest of it.
//
// The old list and the diff are read once each, front to back, and the new
// list is written as it is made: memory stays flat whatever the list's
// size. Its lines end as the old list's first line does (CR LF or LF), its
// last line has a line end when the old list's last line had one, and it
// ends in a Ctrl-Z when the old list did, so that a published diff applied
// to the published list gives the published new list byte for byte.
#pragma once

#include "nodelist/line_reader.hpp"
#include "nodelist/list_names.hpp"
#include "platform/output.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace karven {

// The list a nodediff edits and the list it makes, as its first lines say.
struct nodediff_head {
    std::string old_first_line;
    // The first line the diff adds, when the new list begins with it; a
    // diff that begins by copying gives the old first line.
    std::string new_first_line;
    bool new_first_line_known = false;
    // The line behind the first is a command: a list's never is.
    bool has_commands = false;
};

enum class diff_fault {
    none,
    empty_diff,          // the diff has no first line
    first_line_differs,  // the diff's first line is not the old list's
    not_a_command,       // a line where a command is expected is none
    zero_count,          // a command's count is 0
    past_old_end,        // a C or D count runs past the end of the old list
    past_diff_end,       // an A count runs past the end of the diff
    old_lines_left,      // the diff ends before the old list does
    no_crc,              // the new list's first line states no CRC
    crc_differs,         // the new list's CRC is not the one its first line states
    old_unreadable,      // reading the old list failed
    diff_unreadable,     // reading the diff failed
};

// What applying a diff came to; for a fault, where it was found.
struct diff_outcome {
    diff_fault fault = diff_fault::none;
    std::size_t diff_line = 0;  // the diff's line the fault was found at (from 1)
    std::size_t old_line = 0;   // the old list's lines read or passed by then
    std::string command;        // the line that should have been a command
    unsigned crc = 0;           // the new list's CRC
    unsigned stated = 0;        // the CRC its first line states
    unsigned stated_digits = 0; // and how many digits it is written with
};

// Reads the first lines of a diff, open at its start: the list it edits
// and the first line of the list it makes. Returns diff_fault::none,
// empty_diff or diff_unreadable.
[[nodiscard]] diff_fault read_nodediff_head(text_input& diff, nodediff_head& head);

// Applies `diff` to `old_list`, both open at their start, writing the new
// list into `out` with put_bytes. Stops at the first fault; the caller
// then drops what `out` holds.
[[nodiscard]] diff_outcome apply_nodediff(text_input& old_list, text_input& diff, text_output& out);

}  // namespace karven
