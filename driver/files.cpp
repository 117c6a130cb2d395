// driver/files: input and output selection, the day number, the pause.
#include "driver/files.hpp"

#include "driver/database_run.hpp"
#include "driver/figures_run.hpp"
#include "driver/newest_list.hpp"
#include "driver/run_options.hpp"
#include "platform/messages.hpp"
#include "driver/switches.hpp"
#include "nodelist/line_reader.hpp"
#include "nodelist/list_names.hpp"
#include "packet/packet.hpp"
#include "platform/bytes.hpp"
#include "platform/clock.hpp"
#include "platform/folder.hpp"
#include "platform/whole_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace karven {

text_output output_file_stream;
text_output* run_output = nullptr;

namespace {



// ".ddd" and ".Zdd" of the day number of the most recent Friday, read
// from the clock once.
struct day_names {
    std::string extension;
    std::string archive;
};

day_names read_day_names() {
    const int day = nodelist_day();
    return {list_extension(day), archive_extension(day)};
}

}  // namespace

int abort_run() {
    say("KARVEN ABORTS\n");
    return 1;
}

void report_open_failure(const std::string& name, int error) {
    say("\n*** Error opening %s ***\n", shown_name(name));
    say_reason(error);
}

bool check_archive(text_input& in, const std::string& name) {
    if (in.kind == file_kind::text) return true;
    if (!is_readable_archive(in.kind)) {
        say("\n*** Error reading %s: %s; unpack it first ***\n\n", shown_name(name), describe_kind(in.kind));
    } else if (!in.member) {
        say("\n*** Error reading %s ***\n", shown_name(name));
        say_reason(in.reason);
        say("\n");
    } else {
        return true;
    }
    close_input(in);
    return false;
}

bool report_read_failure(const text_input& in, const std::string& name) {
    if (in.too_long) {
        say("\n*** Error reading %s: a line is longer than 64 MiB ***\n", shown_name(name));
    } else if (in.failed) {
        say("\n*** Error reading %s ***\n", shown_name(name));
        if (!in.reason.empty()) say_reason(in.reason);
    } else {
        return false;
    }
    return true;
}

std::vector<std::string> other_case_names(const std::string& path) {
    const std::string folder = folder_part(path), base = base_name(path);
    std::vector<std::string> names;
    for (const std::string& other : {upper_case(base), lower_case(base)})
        if (other != base && (names.empty() || names.back() != folder + other)) names.push_back(folder + other);
    return names;
}

namespace {

// "-" is standard input.
int open_nodelist(const std::string& name) {
    return name == "-" ? open_standard_input(nodelist_file) : open_input(nodelist_file, name);
}

// A name the nodelist was looked for under, and why it could not be opened.
struct tried_name {
    std::string name;
    int error = 0;
};

// "A, B and C" (or "A, B or C").
std::string names_of(const std::vector<tried_name>& tried, const char* last) {
    std::string text;
    for (std::size_t i = 0; i < tried.size(); ++i) {
        if (i > 0) text += i + 1 < tried.size() ? ", " : last;
        text += shown_name(tried[i].name);
    }
    return text;
}

// The system's reason behind an error about several names: one line when
// they all failed alike, else a line for each name.
void say_reasons(const std::vector<tried_name>& tried) {
    const bool alike = std::all_of(tried.begin(), tried.end(), [&](const tried_name& t) { return t.error == tried.front().error; });
    if (alike) {
        say_reason(tried.front().error);
        return;
    }
    for (const tried_name& t : tried) say_reason(shown_name(t.name) + ": " + std::strerror(t.error));
}

// The /I name, then (when no file has it) the same name in the other
// letter case, then that name with the day number, then with the weekly
// archive's extension .Zdd. The names are tried before anything is said,
// so that a run that finds none says so once, naming them all.
int select_named_input() {
    progress("Using INPUT FILE : %s\n", shown_name(options.in_name));
    int error = open_nodelist(options.in_name);
    if (error == 0) return 0;
    if (error == ENOENT && options.in_name != "-") {
        for (const std::string& name : other_case_names(options.in_name)) {
            if (open_nodelist(name) != 0) continue;
            options.in_name = name;
            progress("Found as %s\n", shown_name(options.in_name));
            return 0;
        }
    }
    // Standard input has no other name to try.
    if (options.in_name == "-") {
        report_open_failure(options.in_name, error);
        say("\n");
        return abort_run();
    }
    const std::string typed = options.in_name;
    const day_names day = read_day_names();
    std::vector<tried_name> tried = {{typed, error}};
    for (const std::string& name : {typed + day.extension, typed + day.archive}) {
        error = open_nodelist(name);
        if (error != 0) {
            tried.push_back({name, error});
            continue;
        }
        // Found: the name typed failed, and the names tried after it are shown.
        report_open_failure(typed, tried.front().error);
        for (std::size_t i = 1; i < tried.size(); ++i) progress("Trying INPUT FILE : %s\n", shown_name(tried[i].name));
        options.in_name = name;
        progress("Trying INPUT FILE : %s\n", shown_name(options.in_name));
        return 0;
    }
    for (std::size_t i = 1; i < tried.size(); ++i) progress("Trying INPUT FILE : %s\n", shown_name(tried[i].name));
    say("\n*** Error opening %s ***\n", names_of(tried, " or "));
    say_reasons(tried);
    say("\n");
    return abort_run();
}

// NODELIST.ddd, as the nodelist and its weekly archive are named in upper
// and in lower case; else the newest list so named in the folder.
int select_default_input() {
    const day_names day = read_day_names();
    const std::string names[] = {"NODELIST" + day.extension, "nodelist" + day.extension, "NODELIST" + day.archive,
                                 "nodelist" + lower_case(day.archive)};
    std::vector<tried_name> tried;
    for (std::size_t i = 0; i < std::size(names); ++i) {
        options.in_name = names[i];
        if (i == 0) progress("NO INPUT FILE SPECIFIED, TRYING INPUT FILE : %s\n", shown_name(options.in_name));
        else progress("Trying INPUT FILE : %s\n", shown_name(options.in_name));
        const int error = open_nodelist(options.in_name);
        if (error == 0) return 0;
        tried.push_back({names[i], error});
    }
    // A list of another weekday, or last week's while this week's is late.
    for (const std::string& name : list_nodelists_newest_first("", read_local_time())) {
        if (const int error = open_nodelist(name); error != 0) {
            if (std::none_of(tried.begin(), tried.end(), [&](const tried_name& t) { return t.name == name; }))
                tried.push_back({name, error});
            continue;
        }
        options.in_name = name;
        progress("Using INPUT FILE : %s (the newest in this folder)\n", shown_name(options.in_name));
        return 0;
    }
    say("\n*** Error: no nodelist to read in this folder: tried %s, and found no other list named NODELIST.ddd or "
        "NODELIST.Zdd in either letter case ***\n",
        names_of(tried, " and "));
    say_reasons(tried);
    say("\n");
    return abort_run();
}


// The pause holds the banner above a listing that a person reads page by
// page: not under --quiet, not before a card of /F or the records of /J
// and /V, which are read by other means, and not when nothing is listed.
bool wants_pause() {
    return !messages.quiet && !options.opt_find && options.data == run_options::data_layout::none &&
           !asks_for_figures(options) && asks_for_extraction();
}

int select_input() { return options.have_input ? select_named_input() : select_default_input(); }

// An archive names the member it is read from, a compressed file the way
// it is compressed. One that cannot be read is refused before the output
// is opened.
int announce_archive() {
    if (!check_archive(nodelist_file, options.in_name)) return abort_run();
    const text_input& in = nodelist_file;
    if (in.kind == file_kind::text) return 0;
    if (archive_member_name(in).empty())
        progress("Reading %s as %s\n", shown_name(options.in_name), describe_kind(in.kind));
    else
        progress("Reading %s from archive %s\n", shown_name(archive_member_name(in)), shown_name(options.in_name));
    return 0;
}

int fail_output_device(int error) {
    say("\n*** Error Opening Output Device ***\n");
    say_reason(error);
    say("\n");
    return abort_run();
}

bool names_console(const std::string& name) {
    return name == "-" || (name.size() == 3 && matches_at(name.data(), "CON"));
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when `path` names the file open on `fd`.
bool names_open_file(const std::string& path, int fd) {
    struct stat named {}, open_file {};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &open_file) == 0 && same_file(named, open_file);
}

struct file_identity {
    dev_t device;
    ino_t inode;
};

// The files the run has read besides the nodelist: the list a nodediff
// edits, each nodediff, each list made on the way.
std::vector<file_identity> files_read;

// True when `path` names the file the nodelist was opened from, or another
// file the run reads: found by identity, under any name or link.
bool is_input_file(const std::string& path) {
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) return false;
    if (names_open_file(path, nodelist_file.fd)) return true;
    return std::any_of(files_read.begin(), files_read.end(),
                       [&](const file_identity& f) { return f.device == named.st_dev && f.inode == named.st_ino; });
}

// True when `path` names the file that standard output already writes:
// written through a second descriptor, its bytes would land over the
// console's.
bool is_standard_output(const std::string& path) { return names_open_file(path, STDOUT_FILENO); }

}  // namespace

bool names_input_file(const std::string& path) { return is_input_file(path); }

namespace {

int refuse_input_as_output() {
    say("\n*** Error: OUTPUT FILE %s is the INPUT FILE ***\n\n", shown_name(options.out_name));
    return abort_run();
}

void halt_reading() { nodelist_file.halted = true; }

// A packet under the first free name of the clock reading's minute.
int open_packet(const std::string& prefix) {
    const packet_opening opened = open_packet_file(output_file_stream, prefix, options.packet_time);
    options.packet_name = opened.packet_name;
    options.out_name = opened.name;
    progress("Using OUTPUT FILE : %s\n", shown_name(options.out_name));
    if (opened.error != 0) return fail_output_device(opened.error);
    output_file_stream.on_failure = halt_reading;
    run_output = &output_file_stream;
    return 0;
}

// A reader of standard output that went away ends the run at once, as it
// ends cat: there is nothing left to finish. Any other failed write on
// the terminal ends the reading, and the run reports it.
void stop_console_listing() {
    if (console.error == EPIPE) end_as_closed_pipe();
    halt_reading();
}

// The output is the terminal.
bool use_console() {
    if (!open_console(console, "CON")) return false;
    console.on_failure = stop_console_listing;
    run_output = &console;
    return true;
}

// Sends the output to the terminal after a file could not be had.
int fall_back_to_terminal(bool pause_when_closed) {
    const bool opened = use_console();
    if ((opened || pause_when_closed) && wants_pause()) pause_for_return();
    return opened ? 0 : fail_output_device(EBADF);
}

int select_named_output() {
    if (options.opt_echo) return open_packet(options.out_name);
    progress("Using OUTPUT FILE : %s\n", shown_name(options.out_name));
    if (is_input_file(options.out_name)) return refuse_input_as_output();
    if (names_console(options.out_name) || is_standard_output(options.out_name)) {
        if (!use_console()) return fail_output_device(EBADF);
    } else if (const int error = options.opt_append ? open_appending(output_file_stream, options.out_name)
                                                    : open_replacing(output_file_stream, options.out_name);
               error == 0) {
        output_file_stream.on_failure = halt_reading;
        run_output = &output_file_stream;
    } else {
        say("INVALID OUTPUT FILE SPECIFIED, SENDING OUTPUT TO TERMINAL\n");
        say_reason(error);
        note_shortfall();
        return fall_back_to_terminal(false);
    }
    if (options.opt_append) progress("Appending to OUTPUT FILE : %s\n", shown_name(options.out_name));
    return 0;
}

// --sqlite: the database in place of any listing.
int select_database() {
    progress("Using OUTPUT FILE : %s\n", shown_name(options.sqlite_name));
    if (!is_input_file(options.sqlite_name)) return open_run_database(options.sqlite_name);
    say("\n*** Error: OUTPUT FILE %s is the INPUT FILE ***\n\n", shown_name(options.sqlite_name));
    return abort_run();
}

int select_output() {
    if (options.opt_sqlite) return select_database();
    if (options.have_output) return select_named_output();
    if (options.opt_echo) return open_packet("");
    progress("NO OUTPUT FILE SPECIFIED, SENDING OUTPUT TO TERMINAL\n");
    return fall_back_to_terminal(true);
}

}  // namespace

bool asks_for_listing() {
    const run_options& o = options;
    return o.opt_comments || o.net_mode || asks_search_or_every_net(o) || o.opt_shrink || o.opt_echo || o.opt_dial || o.opt_terse ||
           o.opt_raw || o.opt_positional || o.opt_labels || o.opt_find || o.data != run_options::data_layout::none ||
           asks_for_figures(o) || o.opt_sqlite || o.opt_changes;
}

bool asks_for_extraction() {
    const run_options& o = options;
    return o.opt_comments || o.net_mode || asks_search_or_every_net(o) || o.opt_shrink || o.opt_find ||
           o.data != run_options::data_layout::none || asks_for_figures(o) || o.opt_sqlite || o.opt_changes;
}

void note_input_file(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0) files_read.push_back({st.st_dev, st.st_ino});
}

bool refuse_output_naming_an_input() {
    if (!options.have_output || options.opt_echo || !asks_for_listing() || !is_input_file(options.out_name))
        return false;
    progress("Using OUTPUT FILE : %s\n", shown_name(options.out_name));
    refuse_input_as_output();
    return true;
}

bool listing_goes_to_standard_output() {
    // The database is the run's output, and nothing goes to standard output.
    if (options.opt_sqlite) return false;
    // A refused /E writes no listing at all.
    if (options.opt_echo || options.echo_given) return false;
    // A run that only updates the nodelist lists nothing.
    if (!options.diff_names.empty() && !asks_for_listing()) return false;
    if (writes_page_alone(options)) return false;
    return !options.have_output || names_console(options.out_name) || is_standard_output(options.out_name);
}

int nodelist_day() {
    static constexpr int days_back[] = {2, 3, 4, 5, 6, 0, 1};  // Sunday .. Saturday
    local_time today = read_local_time();
    int day = today.year_day - days_back[today.weekday];
    if (day <= 0) day += days_in_year(today.year - 1);
    return day;
}

namespace {

// True when the nodelist is read from the file that standard input is
// (/I- or /I/dev/stdin, or a nodelist opened on a closed descriptor 0): a
// reply read there would be taken from the nodelist.
bool nodelist_is_standard_input() {
    struct stat in {}, list {};
    return is_open(nodelist_file) && ::fstat(STDIN_FILENO, &in) == 0 && ::fstat(nodelist_file.fd, &list) == 0 &&
           same_file(in, list);
}

}  // namespace

void pause_for_return() {
    // Only a person at a terminal can answer; on a pipe or a file the reply
    // would be someone else's input.
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return;
    say("\nPress RETURN to continue: ");
    // The whole reply is consumed, up to and including its line end, and
    // nothing behind it: byte reads, since standard input may be shared.
    char c;
    if (!nodelist_is_standard_input()) {
        for (;;) {
            ssize_t n = ::read(STDIN_FILENO, &c, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || c == '\n') break;
        }
    }
    say("\n");
}

int open_history_output() {
    run_output = nullptr;
    // The lists of the history are known by now: /O may name none of them.
    if (options.have_output && !options.opt_echo && is_input_file(options.out_name)) return refuse_input_as_output();
    if (const int opened = writes_page_alone(options) ? 0 : select_output(); opened != 0) return opened;
    return open_page_file();
}

int open_files() {
    run_output = nullptr;
    if (select_input() != 0 || announce_archive() != 0) return 1;
    // A run that extracts nothing leaves the files and the inbound as they
    // were: no empty file, no empty packet.
    if (!asks_for_extraction() && !listing_goes_to_standard_output()) return 0;
    if (const int opened = writes_page_alone(options) ? 0 : select_output(); opened != 0) return opened;
    return open_page_file();
}

}  // namespace karven
