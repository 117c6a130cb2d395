// platform/database: an SQLite database written whole, through the SQLite
// library (libsqlite3).
//
// The database is made in a file of its own beside its target (platform/
// whole_file) and takes the target's name, by a rename, only once it is
// complete and on disk: a reader that has the old database open goes on
// reading it, one that opens the name later gets the new one whole, and a
// run that fails leaves the old one as it was. Since a failed run throws
// the new file away, the library keeps no journal of its own and does not
// flush while it writes; the file is flushed once, before its rename.
//
// Statements are prepared once and run row by row in one transaction. A
// failure is remembered, with the library's message, and later calls do
// nothing: the caller checks `failed` when it is done.
#pragma once

#include "platform/output.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace karven {

struct database_output {
    text_output file;  // the file beside the target, which the library writes by its name
    sqlite3* db = nullptr;
    std::vector<sqlite3_stmt*> statements;
    bool failed = false;
    int error = 0;       // the errno value of a failure of the file, when it had one
    std::string reason;  // the library's message for its first failure
};

// The number of a statement made by prepare_statement.
using statement_id = std::size_t;

// Makes a new, empty database to replace the file `path` when it is whole,
// and begins its transaction. Returns 0, or the errno value when no file
// could be made beside `path` (EMLINK: the file at `path` has other hard
// links, which a new file in its place would part from it); on a failure
// of the library, EIO with `reason` set.
[[nodiscard]] int open_database(database_output& d, const std::string& path);

// Runs `sql`, one or more statements without results. Returns false when it
// or an earlier call failed.
bool run_sql(database_output& d, const char* sql);

// Prepares the statement `sql` for run_statement.
statement_id prepare_statement(database_output& d, const char* sql);

// Binds a value to the parameter `index` (from 1) of the statement. A text
// must stay where it is until the statement has run.
void bind_number(database_output& d, statement_id s, int index, long long value);
void bind_null(database_output& d, statement_id s, int index);
void bind_text(database_output& d, statement_id s, int index, std::string_view text);

// Runs the bound statement once and makes it ready for the next values.
// Returns the row id of the row it inserted.
long long run_statement(database_output& d, statement_id s);

// Ends the database. With `keep` (and no failure), commits its transaction,
// flushes it to disk and puts it in the place of its target; else removes
// it, and the target stays as it was. Returns false when anything failed,
// with `reason` or `error` set.
bool close_database(database_output& d, bool keep);

}  // namespace karven
