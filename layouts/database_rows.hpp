// layouts/database_rows: the entries as rows of an SQLite database.
//
// Two tables. `nodes` has a row for each entry: its place (zone, region,
// net, node, and the hub's node number), its address as text, its fields
// as text (underscores of the system, location and sysop as blanks, as
// JSON writes them), the speed as a number (NULL when the field is none),
// its flags joined by commas, and the list's day and year. `flags` has a
// row for each flag of each entry: the entry's id, the flag's name and the
// value behind its first colon (NULL when it has none), so that every node
// with one flag is one look-up in the index on the name. Text is UTF-8,
// converted from the list's character set (platform/charset).
#pragma once

#include "nodelist/entry_text.hpp"
#include "nodelist/place.hpp"
#include "platform/database.hpp"

#include <array>
#include <string>

namespace karven {

struct entry_database {
    database_output out;
    statement_id insert_node = 0, insert_flag = 0;
    long long last_id = 0;  // of the last row of nodes
    std::array<std::string, 10> converted;  // the UTF-8 of a row's texts, kept until the row is written
};

// Makes the two tables in the new database and prepares their inserts.
// Returns false when the database failed.
bool begin_entry_tables(entry_database& d);

// The row of the entry at `place`, and one for each of its flags. `day`
// and `year` are the list's (-1 and 0: not known, written as NULL).
void write_entry_rows(entry_database& d, const entry_text& e, const node_place& place, int day, int year);

// Takes out the rows written after the row of nodes `id` (0: all), and
// their flags: a week that could not be read to its end.
void remove_rows_after(entry_database& d, long long id);

// The indexes, on the address, on the day and on the flag name: made when
// every row is in, at once, as SQLite makes them fastest. Returns false
// when the database failed.
bool finish_entry_tables(entry_database& d);

}  // namespace karven
