// driver/files: input and output selection, the day number, the pause.
#include "driver/files.hpp"

#include "driver/run_options.hpp"
#include "driver/run_status.hpp"
#include "driver/switches.hpp"
#include "nodelist/line_reader.hpp"
#include "platform/clock.hpp"

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace karven {

text_output output_file;
text_output* out_file = nullptr;

namespace {

constexpr int packet_name_tries = 60;

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::string day_extension() {
    char text[16];
    std::snprintf(text, sizeof text, ".%3.3i", nodelist_day());
    return text;
}

int abort_run() {
    say("KARVEN ABORTS\n");
    return 1;
}

int select_input() {
    if (options.have_input) {
        say("Using INPUT FILE : %s\n", options.in_name);
        if (open_input(nodelist_file, options.in_name) == 0) return 0;
        say("\n*** Error opening %s ***\n", options.in_name);
        options.in_name += day_extension();
        say("Trying INPUT FILE : %s\n", options.in_name);
        if (open_input(nodelist_file, options.in_name) == 0) return 0;
        say("\n*** Error opening %s ***\n\n", options.in_name);
        return abort_run();
    }
    options.in_name = "NODELIST" + day_extension();
    say("NO INPUT FILE SPECIFIED, TRYING INPUT FILE : %s\n", options.in_name);
    if (open_input(nodelist_file, options.in_name) == 0) return 0;
    say("\n*** Error INVALID I/O file specified ***\n\n");
    return abort_run();
}

// An archive names the member it is read from. One that cannot be read is
// refused before the output is opened: a kind that libarchive does not
// know, or an archive that it cannot open.
int announce_archive() {
    const text_input& in = nodelist_file;
    if (in.kind == file_kind::text) return 0;
    if (!is_readable_archive(in.kind)) {
        say("\n*** Error reading %s: %s; unpack it first ***\n\n", options.in_name, describe_kind(in.kind));
        close_input(nodelist_file);
        return abort_run();
    }
    if (!in.member) {
        say("\n*** Error reading %s ***\n", options.in_name);
        say_reason(in.reason);
        say("\n");
        close_input(nodelist_file);
        return abort_run();
    }
    say("Reading %s from archive %s\n", archive_member_name(in), options.in_name);
    return 0;
}

int fail_output_device() {
    say("\n*** Error Opening Output Device ***\n\n");
    return abort_run();
}

bool names_console(const std::string& name) {
    if (name.size() != 3) return false;
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return upper(name[0]) == 'C' && upper(name[1]) == 'O' && upper(name[2]) == 'N';
}

// True when `path` names the file the nodelist was opened from.
bool is_nodelist_file(const std::string& path) {
    struct stat out {}, in {};
    return ::stat(path.c_str(), &out) == 0 && ::fstat(nodelist_file.fd, &in) == 0 && out.st_dev == in.st_dev &&
           out.st_ino == in.st_ino;
}

// A packet is always a new file: a taken name gives way to the name of the
// next second, so that a packet the tosser has not yet read is never lost.
int open_packet(const std::string& prefix) {
    for (int k = 0; k < packet_name_tries; ++k) {
        std::string name = make_packet_name(options.packet_time + k);
        int error = open_output_file(output_file, prefix + name, open_mode::create_new);
        if (error == 0) {
            output_file.blank_nul = true;
            options.packet_name = name;
            options.out_name = prefix + name;
            out_file = &output_file;
            say("Using OUTPUT FILE : %s\n", options.out_name);
            return 0;
        }
        if (error != EEXIST) break;
    }
    options.out_name = prefix + options.packet_name;
    say("Using OUTPUT FILE : %s\n", options.out_name);
    return fail_output_device();
}

// Sends the output to the terminal after a file could not be had.
int fall_back_to_terminal(bool pause_when_closed) {
    bool opened = open_console(console, "CON");
    if (opened) out_file = &console;
    if (opened || pause_when_closed) pause_for_return();
    return opened ? 0 : fail_output_device();
}

int select_named_output() {
    if (options.opt_echo) return open_packet(options.out_name);
    say("Using OUTPUT FILE : %s\n", options.out_name);
    if (names_console(options.out_name)) {
        if (!open_console(console, "CON")) return fail_output_device();
        out_file = &console;
    } else if (is_nodelist_file(options.out_name)) {
        say("\n*** Error: OUTPUT FILE %s is the INPUT FILE ***\n\n", options.out_name);
        return abort_run();
    } else if (open_output_file(output_file, options.out_name,
                                options.opt_append ? open_mode::append : open_mode::replace) == 0) {
        out_file = &output_file;
    } else {
        say("INVALID OUTPUT FILE SPECIFIED, SENDING OUTPUT TO TERMINAL\n");
        return fall_back_to_terminal(false);
    }
    if (options.opt_append) say("Appending to OUTPUT FILE : %s\n", options.out_name);
    return 0;
}

int select_output() {
    if (options.have_output) return select_named_output();
    if (options.opt_echo) return open_packet("");
    say("NO OUTPUT FILE SPECIFIED, SENDING OUTPUT TO TERMINAL\n");
    return fall_back_to_terminal(true);
}

}  // namespace

int nodelist_day() {
    static constexpr int days_back[] = {2, 3, 4, 5, 6, 0, 1};  // Sunday .. Saturday
    local_time today = read_local_time();
    int day = today.year_day - days_back[today.weekday];
    if (day <= 0) day += is_leap_year(today.year - 1) ? 366 : 365;
    return day;
}

namespace {

// True when the nodelist is read from the pipe or device that standard
// input is (/I/dev/stdin with the list piped in): a reply read there would
// be the nodelist's first line, lost to the extraction.
bool nodelist_is_standard_input() {
    struct stat in {}, list {};
    return is_open(nodelist_file) && ::fstat(STDIN_FILENO, &in) == 0 && ::fstat(nodelist_file.fd, &list) == 0 &&
           in.st_dev == list.st_dev && in.st_ino == list.st_ino && !S_ISREG(in.st_mode);
}

}  // namespace

void pause_for_return() {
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

int open_files() {
    out_file = nullptr;
    if (select_input() != 0 || announce_archive() != 0) return 1;
    return select_output();
}

}  // namespace karven
