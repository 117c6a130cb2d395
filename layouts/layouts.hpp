// layouts: how one nodelist entry is written.
//
// Each function writes the entry that stands in line.node_line to an
// output, in the layout the switches chose: the raw line, a dialing-
// directory record, the column layout and its terse variant, the positional
// columns, or a mailing label. They split the line with get_field; they
// change nothing but the tokenizer's cursor and keep_underscores, and write
// nothing to the console.
#pragma once

#include "platform/output.hpp"

#include <string>
#include <string_view>

namespace karven {

enum class entry_form { raw, dial, columns, positional };

// How the entries of a run are written, chosen once from the switches.
struct entry_layout {
    entry_form form = entry_form::columns;
    bool terse = false;             // /T: the columns without the location and the flags
    bool positional_asked = false;  // /P was given, also where /R or /K chose the raw lines
    bool labels = false;            // /L: mailing labels in place of the form
    bool net_headers = true;        // the "LISTING FOR NET" lines, which /D leaves out
    std::string positional_letters; // one letter per positional column
};

// The fields that the dialing, positional and label layouts read, each cut
// to its buffer: keyword to baud rate. Numbers (up to 32767) and speeds (up
// to 33600) have five characters.
struct entry_fields {
    char keyword[7];
    char number[6];
    char system[25];
    char location[21];
    char sysop[21];
    char phone[16];
    char baud[6];
};

// Reads the current line's fields from index 0 up to the sysop name, or
// with `through_baud` up to the baud rate; the rest stay empty.
void read_entry_fields(entry_fields& fields, bool through_baud = true);

// Writes the current line in the layout's form (labels aside). Comment
// lines are never written.
void write_entry(text_output& out, const entry_layout& layout);

void write_dial_entry(text_output& out, const entry_layout& layout);
void write_column_entry(text_output& out, const entry_layout& layout);
// write_column_entry for a line that is no comment and stands scanned in
// line.scan, as the listing of every net has most lines: returns false,
// having written nothing, when the line needs to be split field by field.
[[nodiscard]] bool write_scanned_column_entry(text_output& out, const entry_layout& layout);
void write_positional_entry(text_output& out, const entry_layout& layout);

// Writes the current line as a three-line mailing label whose address line
// shows `net_text`, a slash and the entry's number.
void write_label_entry(text_output& out, const entry_layout& layout, std::string_view net_text);

// Writes the current line, a point's, as a label whose address line is
// `net_text`, a slash and `node_text` (the node's number, a dot and the
// point's: "5020/1200.1").
void write_point_label(text_output& out, std::string_view net_text, std::string_view node_text);

}  // namespace karven
