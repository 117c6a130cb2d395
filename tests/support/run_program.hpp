// Test support: runs the built karven program in a scratch directory.
#pragma once

#include "support/difference.hpp"

#include <cstddef>
#include <sys/types.h>

#include <string>
#include <vector>

namespace karven::test {

// A directory of its own for one test, removed with everything in it.
struct scratch_dir {
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

    std::string path;

    void write(const std::string& name, const std::string& bytes) const;
    [[nodiscard]] std::string read(const std::string& name) const;
    [[nodiscard]] bool exists(const std::string& name) const;
    // The names of the directory's entries, sorted.
    [[nodiscard]] std::vector<std::string> names() const;
};

struct program_result {
    std::string console;  // everything on standard output
    std::string errors;   // everything on standard error
    int status = -1;      // exit status, or 128 + signal
    long max_rss_kb = 0;  // with measure_memory: the program's largest resident set, in KiB
    std::size_t input_written = 0;  // bytes put into standard input before the program stopped reading
};

struct run_request {
    std::vector<std::string> args;
    std::string clock = "1991-03-04 12:00:00";  // local time of the run, in UTC
    std::string input;                           // standard input
    bool close_stdout = false;                   // start with standard output not writable
    bool merge_errors = false;                   // standard error is standard output's pipe (2>&1)
    std::size_t read_most = std::string::npos;   // close standard output once this much has come
    bool endless_input = false;                  // standard input is `input` again and again, until
                                                 // the program stops reading it (64 MiB at most)
    bool measure_memory = false;                 // find the program's largest resident set
    bool one_processor = false;                  // let the program run on one processor only
    std::vector<std::string> runner;             // a command the program runs under, with its
                                                 // options (strace -f ...), in the scratch directory
};

// Runs the program in `dir` with its clock pinned by Debian's faketime library. Fails the calling test (and
// returns status -1) when the program cannot be started.
program_result run_karven(const scratch_dir& dir, const run_request& request);

// For a test that sets up the process itself: in the child of a fork, runs
// the program in `dir` with its clock pinned like run_karven. Never returns.
[[noreturn]] void exec_karven(const scratch_dir& dir, const std::string& clock, const std::vector<std::string>& args);

// Waits for a child: its exit status, or 128 + the signal that ended it.
int wait_for_exit(pid_t pid);

// True when faketime can pin the clock; tests skip with a message otherwise.
bool have_faketime();

// The project's generated nodelist of about `size` bytes (500K, 2M) for `seed`.
std::string generated_nodelist(const std::string& size, unsigned seed);

// True when a command of that name is on the PATH.
bool have_command(const std::string& name);

// Runs a shell command in the directory, its output thrown away; true when
// it ends with status 0.
bool run_in(const scratch_dir& dir, const std::string& command);

// Lines joined with CR LF, as a nodelist file stores them, and a Ctrl-Z.
std::string dos_text(const std::vector<std::string>& lines, bool ctrl_z = true);

// "\n" replaced by "\r\n".
std::string crlf(const std::string& text);

// "\r\n" replaced by "\n": a file's text as standard output gets it.
std::string without_cr(const std::string& text);

// A packet's or stored message's bytes with the serial number of its MSGID
// line, which every run makes anew, written as "XXXXXXXX", so that the
// messages of two runs compare; unchanged when it has no such line.
std::string with_msgid_serial_masked(std::string bytes);

// The kludge lines karven writes behind the area line, the MSGID from
// `address` with its serial masked, and CR LF line ends: the runs' zone
// is UTC.
std::string kludge_lines(const std::string& address, const std::string& chrs = "UTF-8 4");

// Console text up to and including the greeting at `clock` for a run.
std::string banner(const std::string& greeting_time);


}  // namespace karven::test
