// nodelist/tokenizer: the current line and the field tokenizer.
//
// Every text the program splits into fields (a nodelist line, a switch
// value) stands in line.node_line and is split by get_field, which follows
// the nodelist text format: fields separated by commas, blanks inside a
// field written as underscores, a semicolon starting comment text. This
// module owns the line state; it reads no file and writes nothing.
#pragma once

#include "platform/bytes.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace karven {

// The line being split and the tokenizer's cursor.
struct line_state {
    // The current line as read, with its newline when it had one. The text
    // ends at its last byte: the tokenizer reads everything behind as NUL.
    std::string_view node_line;
    // Bytes that may be read (and are ignored) behind node_line: lines in
    // the reader's buffer have some, which lets scans run in whole steps.
    std::size_t readable_past_end = 0;
    std::size_t field_pos = 0;
    // While false, get_field writes each underscore of a field as a blank.
    bool keep_underscores = true;
    // The line already scanned by the reader that took it, else null.
    const line_scan* scan = nullptr;
};

extern line_state line;

// Makes `text` the current line; `slack` bytes behind it may be read.
inline void set_line_text(std::string_view text, std::size_t slack = 0) {
    line.node_line = text;
    line.readable_past_end = slack;
    line.scan = nullptr;
}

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

namespace tokenizer_detail {

// Character classes, looked up once per character.
enum : unsigned char {
    separator = 1,  // blank or comma: skipped between fields
    field_end = 2,  // comma, ";", "\n", NUL: ends the field
};

constexpr std::array<unsigned char, 256> make_classes() {
    std::array<unsigned char, 256> c{};
    c[' '] = separator;
    c[','] = separator | field_end;
    c[';'] = field_end;
    c['\n'] = field_end;
    c['\0'] = field_end;
    return c;
}

inline constexpr std::array<unsigned char, 256> classes = make_classes();

inline unsigned char class_of(char c) { return classes[static_cast<unsigned char>(c)]; }

}  // namespace tokenizer_detail

// The tokenizer's step over one field of `text`, from `pos`: sets `span` to
// the part get_field copies (a blank, comma, ";", "\n" or NUL ends it; the
// end of the text reads as NUL) and `pos` to the start of the next field.
// Returns true when `pos` moved. Inline, so that a layout splitting a whole
// line keeps its cursor in a register.
inline bool scan_field(const char* text, std::size_t length, std::size_t slack, std::size_t& pos,
                       field_span& span) {
    using namespace tokenizer_detail;
    const std::size_t start = pos;
    span = field_span{pos, 0};

    // An empty field between two leading commas, or the end of the text.
    const char here = pos < length ? text[pos] : '\0';
    if (here == '\0' || (here == ',' && pos + 1 < length && text[pos + 1] == ',')) {
        // At a NUL the text is over: every later read gives nothing.
        pos = here == '\0' && pos < length ? length + 1 : pos + 1;
        return false;
    }

    if (pos > 0)
        while (pos < length && (class_of(text[pos]) & separator)) ++pos;

    span.begin = pos;
    pos = find_field_stop(text, pos, length, slack);
    span.length = pos - span.begin;

    // The rest of the field, and the separators behind it. A buffer too small
    // for the whole field changes what is copied, never where the cursor goes.
    while (pos < length && !(class_of(text[pos]) & field_end)) ++pos;
    while (pos < length && (class_of(text[pos]) & separator)) ++pos;
    return pos != start;
}

// What get_field copies of the field that find_field found, as a string.
void assign_field(std::string& dest, const field_span& field, std::size_t size);

// Finds the field at `start` like get_field, without copying it: `text` is
// what get_field would copy into a buffer large enough, underscores not yet
// turned into blanks. Leaves line.field_pos and returns as get_field does.
inline bool find_field(std::size_t start, field_span& text) {
    std::size_t pos = start;
    const bool moved = scan_field(line.node_line.data(), line.node_line.size(), line.readable_past_end, pos, text);
    line.field_pos = pos;
    return moved;
}

}  // namespace karven
