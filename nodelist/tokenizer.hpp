// nodelist/tokenizer: the current line and the field tokenizer.
//
// Every text the program splits into fields (a nodelist line, a switch
// value) stands in line.node_line and is split by get_field, which follows
// the nodelist text format: fields separated by commas, blanks inside a
// field written as underscores, a semicolon starting comment text. This
// module owns the line state; it reads no file and writes nothing.
#pragma once

#include <cstddef>
#include <string_view>

namespace karven {

// The line being split and the tokenizer's cursor.
struct line_state {
    // The current line as read, with its newline when it had one. The text
    // ends at its last byte: the tokenizer reads everything behind as NUL.
    std::string_view node_line;
    std::size_t field_pos = 0;
    // While false, get_field writes each underscore of a field as a blank.
    bool keep_underscores = true;
};

extern line_state line;

void reset_line_state();

// Copies the field that starts at `start` of line.node_line into `dest`
// (at most size - 1 characters, NUL-terminated), leaves line.field_pos where
// the next field begins, and returns true when the cursor moved past `start`.
// A true result may still give an empty field (the keyword of a plain node).
bool get_field(char* dest, std::size_t start, std::size_t size);

// Where a field's text stands in line.node_line.
struct field_span {
    std::size_t begin = 0;
    std::size_t length = 0;
};

// Finds the field at `start` like get_field, without copying it: `text` is
// what get_field would copy into a buffer large enough, underscores not yet
// turned into blanks. Leaves line.field_pos and returns as get_field does.
bool find_field(std::size_t start, field_span& text);

}  // namespace karven
