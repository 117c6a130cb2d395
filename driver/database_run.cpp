// driver/database_run: opening, closing and the messages of the database.
#include "driver/database_run.hpp"

#include "driver/files.hpp"
#include "platform/messages.hpp"

#include <cerrno>

namespace karven {

entry_database run_database;

namespace {

std::string database_name;

// The system's reason, or the library's, for a failed database.
void say_database_reason(const database_output& d) {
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
    if (open_database(run_database.out, name) == 0) return 0;
    say("\n*** Error opening %s ***\n", shown_name(name));
    say_database_reason(run_database.out);
    say("\n");
    run_database = entry_database{};
    return abort_run();
}

bool close_run_database(bool keep) {
    database_output& d = run_database.out;
    if (!d.db && !is_open(d.file)) return true;
    const bool failed_before = d.failed;
    const bool closed = close_database(d, keep && !failed_before);
    const bool sound = closed && !failed_before;
    if (!sound) {
        say("\n*** Error writing %s ***\n", shown_name(database_name));
        say_database_reason(d);
    }
    run_database = entry_database{};
    return sound;
}

}  // namespace karven
