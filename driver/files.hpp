// driver/files: choosing and opening the nodelist and the output.
//
// The nodelist is the /I file ("-" for standard input), found also under
// its name in the other letter case, that name with the day number of the
// most recent Friday behind it or with the weekly archive's .Zdd; or
// NODELIST.ddd (or nodelist.ddd, NODELIST.Zdd, nodelist.zdd), else the
// newest list in the current folder. The output is the /O file (replaced, or appended to with
// /A), a new packet file under /E, or the terminal ("CON", "-", or the file
// standard output writes), where a person at a terminal is asked to press
// RETURN before anything is extracted.
#pragma once

#include "nodelist/line_reader.hpp"
#include "platform/output.hpp"

#include <string>
#include <vector>

namespace karven {

// Points at the stream the run writes its output to: output_file_stream,
// or the console; null while there is none.
extern text_output* run_output;
// The stream on the /O file or the packet, when the run writes one.
extern text_output output_file_stream;

// True when the switches send the listing to standard output: no /O and no
// /E, /O- or /OCON, or /O naming the file standard output writes.
[[nodiscard]] bool listing_goes_to_standard_output();

// True when the switches ask for more than the update of the nodelist.
[[nodiscard]] bool asks_for_listing();

// True when the switches ask for something to be extracted: comments, a
// listing, a search, node cards or records.
[[nodiscard]] bool asks_for_extraction();

// Opens nodelist_file and run_output (run_output stays null when nothing is to
// be extracted into a file or packet). Returns 0 when both are open, 1 (after
// "KARVEN ABORTS") when the run must stop.
[[nodiscard]] int open_files();

// Opens run_output alone, for a run that reads the lists of a history
// (noted with note_input_file first). Returns 0, or 1 (after "KARVEN
// ABORTS") when the run must stop.
[[nodiscard]] int open_history_output();

// Notes that the run reads the file open on `fd`: /O may not name it.
void note_input_file(int fd);

// Refuses an /O file that the run reads (before anything is written), with
// "KARVEN ABORTS". Returns true then.
bool refuse_output_naming_an_input();

// True when `path` names the nodelist or another file the run reads.
[[nodiscard]] bool names_input_file(const std::string& path);

// Prints "KARVEN ABORTS". Returns 1, the status of a run that stops.
int abort_run();

// "*** Error opening <name> ***" and the system's reason.
void report_open_failure(const std::string& name, int error);

// Refuses an archive opened as `in` that cannot be read (a kind libarchive
// does not know, or an archive it cannot open): says why and closes it.
// Returns false then; true for a plain file or a readable archive.
[[nodiscard]] bool check_archive(text_input& in, const std::string& name);

// Says why `in` could not be read to its end, when it could not. Returns
// true then.
bool report_read_failure(const text_input& in, const std::string& name);

// The other names a file may have been stored under, in its folder: its
// name in upper case, then in lower case, less the name as typed.
[[nodiscard]] std::vector<std::string> other_case_names(const std::string& path);

// Day of the year (1 for 1 January) of the most recent Friday, today
// included, by the local calendar.
[[nodiscard]] int nodelist_day();

// Holds the run at a prompt until the user ends a line, when standard input
// and standard output are both terminals; elsewhere does nothing.
void pause_for_return();

}  // namespace karven
