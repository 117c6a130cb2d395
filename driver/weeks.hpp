// driver/weeks: every week's nodelist of a folder, oldest first.
//
// A history is read from a folder, or from the files a wildcard matches:
// the plain lists, their archives, and the nodediffs, which make the weeks
// that only a diff is kept for, in memory, from the list before on. The
// weeks come in the order of their years and days: the year the first line
// writes before "Day number", else the one the file's time gives the day.
// Only the first lines are read before the first week is given; after that
// the weeks are read one at a time, and at most the list last given and the
// one being made are held in memory, so memory stays flat over any number
// of years. A file that cannot be read, and a diff that fits no list or
// fails, is warned of once by name (the run ends with status 2) and left
// out; the history goes on around it.
#pragma once

#include "nodelist/line_reader.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace karven {

// Where a week's list comes from.
enum class week_origin {
    list,     // a plain nodelist file, read where it is
    archive,  // a list in an archive or a compressed file, unpacked into memory
    diff,     // made in memory with a nodediff from the week before
};

// The bytes of a week's list held in memory; closed when the last week
// that reads them is gone.
struct week_memory;

// One week of the history, open at its first byte. It closes its input
// when it goes; a week moved from holds nothing.
struct week_list {
    week_list() = default;
    week_list(week_list&& other) noexcept;
    week_list& operator=(week_list&& other) noexcept;
    ~week_list();

    int year = 0;
    int day = 0;                // 1 to 366
    std::string name;           // the file: the list, its archive, or the nodediff that made it
    week_origin origin = week_origin::list;
    std::string first_line;     // without its line end
    text_input input;           // the week's list; rewind_input goes back to its start
    std::shared_ptr<week_memory> memory;  // the bytes behind `input`, when not a file
};

// One file found for the history, as its first line dates it.
struct week_file {
    std::string name;
    std::string member;         // the file inside, for an archive
    bool archived = false;
    bool is_diff = false;
    std::string first_line;     // a list's first line; a diff's copy of the one it edits
    std::string new_first_line; // a diff's: the first line of the list it makes, when known
    bool new_first_line_known = false;
    int year = 0;
    int day = 0;
};

// The state of a history being read.
struct week_source {
    std::vector<week_file> lists;  // oldest first
    std::vector<week_file> diffs;
    std::vector<bool> diff_used;
    std::size_t next_list = 0;
    bool started = false;
    bool finished = false;
    // The week given last, which the next diff edits.
    week_file last;
    std::string last_path;         // a name it can be opened by again
    std::shared_ptr<week_memory> last_memory;
    std::size_t weeks_given = 0;
    std::size_t files_left_out = 0;  // warned of: unreadable lists, diffs that fit none or failed
};

// Finds the files of `folder_or_wildcard` (a folder, a wildcard such as
// "/fido/lists/NODE*", letter case ignored, or one file) and reads their
// first lines. Returns false, after an error message, when it names no
// file at all or none that is a nodelist.
[[nodiscard]] bool open_week_source(week_source& weeks, const std::string& folder_or_wildcard);

// Gives the next week into `week` (what it held before is let go
// first). Returns false when there is none left; the diffs never used are
// then warned of.
[[nodiscard]] bool next_week(week_source& weeks, week_list& week);

// Warns that the list of `week` could not be read to its end (a read
// failure its reader found) and counts it as left out. Returns true when it
// was so, and then the week is to be passed over.
bool report_week_read_failure(week_source& weeks, const week_list& week);

// Lets go of what the history holds.
void close_week_source(week_source& weeks);

// "day 122 of 2014", as messages and reports date a week.
[[nodiscard]] std::string week_date_text(const week_list& week);

}  // namespace karven
