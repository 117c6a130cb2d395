// driver/database_run: the --sqlite database of a run, which takes the
// place of the listing.
#pragma once

#include "driver/weeks.hpp"
#include "extract/extract.hpp"
#include "layouts/database_rows.hpp"

#include <string>

namespace karven {

// The run's database, open from open_files to the end of the run.
extern entry_database run_database;

// Opens the database that is to replace the file `name`, having said why
// when it cannot. Returns 0, or 1 (after "KARVEN ABORTS") when the run
// must stop.
[[nodiscard]] int open_run_database(const std::string& name);

// --history: the selected entries of every week in turn into the
// database, from `week`, the first, on; each row has its week's day and
// year. A week that could not be read to its end is left out. Returns
// whether any entry was stored.
bool store_weeks(week_source& weeks, week_list& week, const selection& chosen);

// Ends the run's database: with `keep` it takes its name, else the old
// file stays. Reports a database that could not be written. Returns false
// then.
bool close_run_database(bool keep);

}  // namespace karven
