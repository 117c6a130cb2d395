// driver/database_run: opening, closing and the messages of the database.
#include "driver/database_run.hpp"

#include "driver/files.hpp"
#include "driver/history.hpp"
#include "platform/messages.hpp"

#include <cerrno>

namespace karven {

// Carries one database through a run: open_run_database creates it with its tables, store_weeks or
// the driver adds rows, and close_run_database finishes it and keeps or drops it. A failure stays
// recorded in run_database.out, where the later steps look for it before going on.
entry_database run_database;

namespace {

std::string database_name;

// The system's reason, or the library's, for a failed database.
void say_database_reason(const database_output& d) {
    // EIO is passed over in favour of the library's own text; with neither, no reason is printed.
    if (d.error == EMLINK)
        say_reason("it has other hard links, from which a new file in its place would part it");
    else if (d.error != 0 && d.error != EIO)
        say_reason(d.error);
    else if (!d.reason.empty())
        say_reason(d.reason);
}

}  // namespace

int open_run_database(const std::string& name) {
    run_database = entry_database{};
    database_name = name;
    if (open_database(run_database.out, name) == 0 && begin_entry_tables(run_database)) return 0;
    say("\n*** Error opening %s ***\n", shown_name(name));
    say_database_reason(run_database.out);
    say("\n");
    // Cleared only after the reason has been read from it.
    run_database = entry_database{};
    return abort_run();
}

bool store_weeks(week_source& weeks, week_list& week, const selection& chosen) {
    if (chosen.find_addresses.empty()) progress("\nWriting the entries of every week into the database\n");
    bool any = false;
    // The first week arrives already open, so next_week runs only after a pass, including one that
    // ended in `continue`.
    for (bool more = is_open(week.input); more && !run_database.out.failed; more = next_week(weeks, week)) {
        progress("Reading %s, %s\n", shown_name(week.name), iso_date(week.year, week.day));
        // Marks where this week's rows begin: if last_id is 1200 here and 1950 after a failed
        // read, rows 1201 to 1950 are taken out again and earlier weeks stay.
        const long long before = run_database.last_id;
        const bool stored = store_records(week.input, run_database, chosen, list_date{week.year, week.day});
        if (report_week_read_failure(weeks, week)) {
            remove_rows_after(run_database, before);
            continue;
        }
        any = any || stored;
    }
    return any && !run_database.out.failed;
}

bool close_run_database(bool keep) {
    database_output& d = run_database.out;
    if (!d.db && !is_open(d.file)) return true;
    // The indexes are made once every row is in.
    if (keep && !d.failed) (void)finish_entry_tables(run_database);
    // Read after the indexes are made, so a failure there also keeps the database from taking its
    // name.
    const bool failed_before = d.failed;
    const bool closed = close_database(d, keep && !failed_before);
    const bool sound = closed && !failed_before;
    if (!sound) {
        say("\n*** Error writing %s ***\n", shown_name(database_name));
        say_database_reason(d);
    }
    // `d` refers into run_database, so the messages above must come before this reset.
    run_database = entry_database{};
    return sound;
}

}  // namespace karven
