// layouts/data_records: an entry as data, JSON Lines or CSV.
//
// These layouts split the entry at its commas and write every field whole
// (nodelist/entry_text), with the place in the tree that the scan has
// followed (nodelist/place). JSON and CSV text is UTF-8, converted from the
// list's character set (platform/charset).
#pragma once

#include "nodelist/entry_text.hpp"
#include "nodelist/place.hpp"
#include "platform/bytes.hpp"
#include "platform/output.hpp"

#include <string_view>

namespace karven {

// What a record says of points once a run has read a pointlist: a node's
// record has "point": null (in CSV an empty point column), a point's the
// point's number, an address with ".point" and, in JSON, its boss's
// address as "boss". The other fields of a point's record are its boss's
// place and the point's own line. With no pointlist read a record has
// none of this.
struct point_field {
    bool shown = false;  // a pointlist was read
    int number = -1;     // the point's number; -1 in a node's record
};

// One record of JSON Lines: zone, region, net, node, address, keyword,
// system, location, sysop, phone, speed, flags, hub and the nodelist's
// day (-1: not known, written as null). `slack` bytes behind the entry's
// body may be read (and are not used); `scan`, when given, is the line's
// scan by scan_next_line.
void write_json_entry(text_output& out, const entry_text& e, const node_place& place, int day, std::size_t slack = 0,
                      const line_scan* scan = nullptr, point_field point = {});

// {"comment": text, "kind": letter} for a comment line: its text behind the
// ";" and the kind letter, less one blank.
void write_json_comment(text_output& out, std::string_view line_text);

// The header row of the CSV, and one row; CR LF line ends, fields quoted
// where RFC 4180 wants it.
void write_csv_header(text_output& out, bool point_column = false);
void write_csv_entry(text_output& out, const entry_text& e, const node_place& place, int day, std::size_t slack = 0,
                     const line_scan* scan = nullptr, point_field point = {});

// One text as a JSON string (quoted) or a CSV field (quoted where it
// needs it), in UTF-8 from the list's bytes, underscores written as
// blanks with `blanks`: for records of other shapes.
void write_json_text(text_output& out, std::string_view text, bool blanks = false);
void write_csv_text(text_output& out, std::string_view text, bool blanks = false);

}  // namespace karven
