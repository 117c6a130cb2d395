// fuzz_run: whole runs of the program, in-process, on arbitrary nodelists
// with arbitrary command lines.
//
// Input, read from the front:
//   4 bytes   the clock, seconds after 1 January 1980 (low byte first)
//   1 byte    how the run is made (see run_flags)
//   1 byte    the count of arguments, % 10
//   per argument: a kind byte, a style byte and the kind's values; a value
//             text is a length byte and that many bytes, cut at a NUL, with
//             each "/" made "_" (no file outside the scratch directory is
//             ever named)
//   the rest  the nodelist, written as NODELIST.ddd (ddd: the day number
//             the pinned clock gives), unless the run is without one
// The kinds (see write_argument) cover every switch letter with good and
// faulty values: missing values, wildcards, odd separators, /E with 0 to 7
// fields (the eighth a packet password), /K with 0 to 3, /P with any
// letters, /N*, /C kinds, /O to a
// file, to CON, into a missing directory, to the nodelist, to /dev/full,
// /U with the nodelist itself for its nodediff, and arguments that are no
// switch at all. A run with /U is not compared with a run on another form
// of the nodelist, which changes the diff as well as the list.
//
// Standard output is /dev/null, or /dev/full for runs that meet a terminal
// refusing every write; standard input is /dev/null (no terminal: no pause
// prompt). The console messages go to standard output, or to standard
// error when the listing goes to standard output; during a run standard
// error is /dev/null too, while the sanitizers report on the fuzzer's own.
// With FUZZ_RUN_SHOW set in the environment, each command line is printed
// to standard error and the console messages are left where they go, to
// see what an input does.
// The runs take place in a scratch directory of their own, emptied before
// each run. Each run must end with status 0, 1 or 2. With `same_twice`, the
// run is made twice from the same files, and both must give the same status
// and leave the same files: a record that the driver does not reset would
// tell the runs apart. A large nodelist is the nodelist with 1 MiB of
// plain comment lines behind its first line (which states the list's day),
// which no extraction writes: the run must give what the nodelist alone
// gives, however its lines fall across the reader's blocks (the comment
// lines change the CRC, so a CRC that the first line states may end one of
// the runs alone with status 2). A nodelist and the
// same with a CR put before every LF that has none must give the same.
// Neither comparison is made for a nodelist whose first bytes make it an
// archive, which the added bytes would change. A repeated nodelist is long
// enough to overflow the output buffer.
#include "driver/driver.hpp"
#include "driver/files.hpp"
#include "nodelist/archive.hpp"
#include "nodelist/crc.hpp"
#include "platform/clock.hpp"
#include "platform/entropy.hpp"

#include <sanitizer/common_interface_defs.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::time_t clock_base = 315532800;  // 1980-01-01 00:00:00 UTC
std::time_t pinned_time = clock_base;
std::time_t pinned_clock() { return pinned_time; }
// The serial of a packet's MSGID is new in every run; pinned, two runs
// of the same input write the same packet.
karven::run_entropy pinned_entropy() { return {0, 1, 0}; }

std::string scratch;  // the directory the runs take place in
bool show = false;    // FUZZ_RUN_SHOW set: print each command line, keep the console
int null_errors = -1;  // /dev/null, standard error during a run unless `show`

enum run_flags : std::uint8_t {
    same_twice = 1,      // run twice from the same files and compare
    after_itself = 2,    // run twice in a row without emptying the directory
    no_nodelist = 4,     // write no nodelist file
    sub_directory = 8,   // make a directory "sub" beside the nodelist
    full_terminal = 16,  // standard output is /dev/full: every write to the terminal fails
    // The top three bits choose the form of the nodelist:
    with_cr = 0x20,      // compared with the same nodelist with a CR before every LF
    large = 0xE0,        // and not full_terminal: behind comment lines, compared with it alone
    repeated = 0xF0,     // with full_terminal: the nodelist over and over, past 512 KiB
};

// How the nodelist bytes are written for a run.
enum class form { plain, large, repeated, cr_before_lf };

// A large nodelist is comment lines (never copied) up to where the
// reader's first block of 1 MiB ends in the middle of the nodelist bytes,
// then those bytes: lines straddle the two blocks.
constexpr std::size_t block = 1 << 20;

std::string large_nodelist(std::string_view nodelist) {
    const std::size_t filler = block - std::min(nodelist.size() / 2, block / 2);
    // The first line stays first: it states the list's day and CRC.
    const std::size_t first_end = nodelist.find('\n') + 1;
    std::string bytes(nodelist.substr(0, first_end));
    bytes.reserve(filler + nodelist.size());
    const std::string comment = "; " + std::string(1020, '~') + "\r\n";
    while (bytes.size() - first_end + comment.size() + 4 <= filler) bytes += comment;
    bytes += "; " + std::string(filler - (bytes.size() - first_end) - 4, '~') + "\r\n";
    bytes += nodelist.substr(first_end);
    return bytes;
}

// True when the nodelist has a line behind its first, so that comment lines
// can stand between them.
bool has_second_line(std::string_view nodelist) { return nodelist.find('\n') != std::string_view::npos; }

class input {
public:
    input(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {}

    std::uint8_t byte() {
        if (n_ == 0) return 0;
        --n_;
        return *p_++;
    }

    // A length byte (at most `longest`) and that many bytes, cut at a NUL
    // as an argument would be. A "/" becomes "_", so that a file name made
    // of such a text stays inside the scratch directory.
    std::string text(std::size_t longest) {
        std::size_t length = byte() % (longest + 1);
        if (length > n_) length = n_;
        std::string t(reinterpret_cast<const char*>(p_), length);
        p_ += length;
        n_ -= length;
        t.resize(std::strlen(t.c_str()));
        for (char& c : t)
            if (c == '/') c = '_';
        return t;
    }

    std::string_view rest() const { return {reinterpret_cast<const char*>(p_), n_}; }

private:
    const std::uint8_t* p_;
    std::size_t n_;
};

constexpr const char* separators[4] = {",", " ", ", ", ",,"};

// True when the first line of `nodelist` may state a CRC, which only a run
// that reads that line first checks.
bool may_state_crc(std::string_view nodelist) {
    std::string_view line = nodelist.substr(0, std::min(nodelist.find('\n'), nodelist.find('\x1a')));
    if (line.ends_with('\r')) line.remove_suffix(1);
    return karven::stated_crc(line).has_value();
}

std::string nodelist_name() {
    char name[32];
    std::snprintf(name, sizeof name, "NODELIST.%03d", karven::nodelist_day());
    return name;
}

// One argument: the kind byte chooses the switch, the style byte its
// prefix ("/" or "-"), letter case, the separator between values and
// whether a separator stands right behind the letter.
std::string write_argument(input& in) {
    const std::uint8_t kind = in.byte();
    const std::uint8_t style = in.byte();
    const std::string separator = separators[(style >> 2) & 3];
    std::string value;
    auto values = [&](int count, std::size_t longest) {
        for (int i = 0; i < count; ++i) {
            if (i > 0) value += separator;
            value += in.text(longest);
        }
    };
    char letter = 0;
    switch (kind % 16) {
        case 0: letter = 'A'; break;
        case 1: letter = 'C'; value = in.text(7); break;
        case 2: letter = 'D'; break;
        case 3: letter = 'E'; values(in.byte() % 9, 21); break;
        case 4: {
            letter = 'I';
            const std::string name = nodelist_name();
            switch (in.byte() % 8) {
                case 0: value = name; break;
                case 1: value = "NODELIST"; break;  // found with the day number added
                case 2: break;
                case 3: value = "missing"; break;
                case 4: value = "."; break;
                case 5: value = "NODE*"; break;
                case 6: value = "/dev/null"; break;
                default: value = in.text(16);
            }
            break;
        }
        case 5: letter = 'K'; values(in.byte() % 4, 6); break;
        case 6: letter = 'L'; break;
        case 7: letter = 'N'; value = in.text(7); break;
        case 8: {
            letter = 'O';
            switch (in.byte() % 10) {
                case 0: value = "OUT"; break;
                case 1: value = "CON"; break;
                case 2: value = "con"; break;
                case 3: break;
                case 4: value = "missing/OUT"; break;
                case 5: value = nodelist_name(); break;
                case 6: value = "OUT?"; break;
                case 7: value = "sub/"; break;
                case 8: value = "/dev/full"; break;
                default: value = in.text(16);
            }
            break;
        }
        case 9: letter = 'P'; value = in.text(9); break;
        case 10: letter = 'R'; break;
        case 11: letter = 'S'; value = in.text(40); break;
        case 12: letter = 'T'; break;
        case 13: {  // any letter, valid or not, with a value
            const std::string t = in.text(1);
            letter = t.empty() ? 'Z' : t[0];
            value = in.text(8);
            break;
        }
        case 14: return ((style & 1) ? "/" : "") + in.text(200);  // anything at all
        case 15: {
            // The nodelist taken for a nodediff: it fits itself, and lines of
            // it that are commands edit it.
            letter = 'U';
            switch ((style >> 5) % 5) {
                case 0: value = nodelist_name(); break;
                case 1: value = "NODE*"; break;
                case 2: value = "missing"; break;
                case 3: break;
                default: return (style & 1) ? "-" : "/";
            }
            break;
        }
    }
    std::string argument(1, (style & 1) ? '-' : '/');
    argument += letter;
    if (style & 0x10) argument += separator;
    argument += value;
    if (style & 2)
        for (char& c : argument)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return argument;
}

void empty_directory(const std::string& path) {
    if (DIR* d = ::opendir(path.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            const std::string child = path + "/" + name;
            struct stat st {};
            if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                empty_directory(child);
                ::rmdir(child.c_str());
            } else {
                ::unlink(child.c_str());
            }
        }
        ::closedir(d);
    }
}

void write_file(const std::string& name, std::string_view bytes) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) std::abort();
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(fd);
}

std::string read_file(const std::string& name) {
    std::string bytes;
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "(unreadable)";
    char chunk[65536];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<std::size_t>(n));
    ::close(fd);
    return bytes;
}

// Every file of the scratch directory and its "sub" directory, by name.
std::map<std::string, std::string> snapshot() {
    std::map<std::string, std::string> files;
    for (const std::string dir : {".", "sub"}) {
        DIR* d = ::opendir(dir.c_str());
        if (!d) continue;
        while (dirent* e = ::readdir(d)) {
            const std::string name = dir + "/" + e->d_name;
            struct stat st {};
            if (::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files[name] = read_file(name);
        }
        ::closedir(d);
    }
    return files;
}

struct request {
    std::vector<std::string> args;
    std::string_view nodelist;
    std::uint8_t flags = 0;
};

// A CR before every LF that has none: the reader drops one CR before a LF,
// so the lines it gives are the same.
std::string with_cr_before_lf(std::string_view nodelist) {
    std::string bytes;
    for (std::size_t i = 0; i < nodelist.size(); ++i) {
        if (nodelist[i] == '\n' && (i == 0 || nodelist[i - 1] != '\r')) bytes += '\r';
        bytes += nodelist[i];
    }
    return bytes;
}

// Enough bytes for an output longer than the output buffer of 256 KiB.
std::string repeated_nodelist(std::string_view nodelist) {
    std::string bytes;
    while (!nodelist.empty() && bytes.size() < (512 << 10)) bytes += nodelist;
    return bytes;
}

void prepare_files(const request& r, form f) {
    empty_directory(scratch);
    if (!(r.flags & no_nodelist)) {
        switch (f) {
            case form::plain: write_file(nodelist_name(), r.nodelist); break;
            case form::large: write_file(nodelist_name(), large_nodelist(r.nodelist)); break;
            case form::repeated: write_file(nodelist_name(), repeated_nodelist(r.nodelist)); break;
            case form::cr_before_lf: write_file(nodelist_name(), with_cr_before_lf(r.nodelist)); break;
        }
    }
    if (r.flags & sub_directory) ::mkdir("sub", 0755);
}

int run(const request& r) {
    std::vector<std::string> words = r.args;
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int saved_output = -1;
    if (r.flags & full_terminal) {
        const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        saved_output = ::dup(STDOUT_FILENO);
        if (full < 0 || saved_output < 0) std::abort();
        ::dup2(full, STDOUT_FILENO);
        ::close(full);
    }
    const int saved_errors = show ? -1 : ::dup(STDERR_FILENO);
    if (saved_errors >= 0) ::dup2(null_errors, STDERR_FILENO);
    const int status = karven::run_karven(static_cast<int>(words.size()), argv.data());
    if (saved_errors >= 0) {
        ::dup2(saved_errors, STDERR_FILENO);
        ::close(saved_errors);
    }
    if (saved_output >= 0) {
        ::dup2(saved_output, STDOUT_FILENO);
        ::close(saved_output);
    }
    if (status < 0 || status > 2) {
        std::fprintf(stderr, "run ended with status %d\n", status);
        std::abort();
    }
    return status;
}

}  // namespace

// The runs take place in the scratch directory; the fuzzer's own files (the
// corpus, crash reports) stay where it was started. A crash report is
// written where the crash happens, so it is given that place by name.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    char name[] = "/tmp/karven-fuzz-XXXXXX";
    if (!::mkdtemp(name)) std::abort();
    scratch = name;
    std::atexit([] {
        empty_directory(scratch);
        ::rmdir(scratch.c_str());
    });

    static std::vector<char*> words(*argv, *argv + *argc);
    static std::string prefix = "-artifact_prefix=";
    bool have_prefix = false;
    for (char* w : words) have_prefix = have_prefix || std::string_view(w).starts_with(prefix);
    if (char here[4096]; !have_prefix && ::getcwd(here, sizeof here)) {
        prefix += std::string(here) + "/";
        words.push_back(prefix.data());
    }
    words.push_back(nullptr);
    *argc = static_cast<int>(words.size()) - 1;
    *argv = words.data();

    show = std::getenv("FUZZ_RUN_SHOW") != nullptr;
    const int null_out = ::open("/dev/null", O_WRONLY);
    const int null_in = ::open("/dev/null", O_RDONLY);
    if (null_out < 0 || null_in < 0) std::abort();
    if (!show) ::dup2(null_out, STDOUT_FILENO);
    ::dup2(null_in, STDIN_FILENO);
    null_errors = ::dup(null_out);
    // The sanitizers report on the fuzzer's standard error, also while a
    // run has its own on /dev/null.
    if (const int log = ::dup(STDERR_FILENO); log >= 0)
        __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(log)));
    ::close(null_out);
    ::close(null_in);
    karven::set_clock_source(pinned_clock);
    karven::set_entropy_source(pinned_entropy);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    input in(data, size);
    std::uint32_t seconds = 0;
    for (int i = 0; i < 4; ++i) seconds |= static_cast<std::uint32_t>(in.byte()) << (8 * i);
    pinned_time = clock_base + static_cast<std::time_t>(seconds);

    request r;
    r.flags = in.byte();
    r.args.push_back("karven");
    for (int count = in.byte() % 10; count > 0; --count) r.args.push_back(write_argument(in));
    r.nodelist = in.rest();
    if (show) {
        std::fprintf(stderr, "clock %lld, flags %d, nodelist of %zu bytes:", static_cast<long long>(pinned_time),
                     r.flags, r.nodelist.size());
        for (const std::string& a : r.args) std::fprintf(stderr, " [%s]", a.c_str());
        std::fprintf(stderr, "\n");
    }

    const int home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (home < 0 || ::chdir(scratch.c_str()) != 0) std::abort();
    auto run_all = [&](form f) {
        prepare_files(r, f);
        const int status = run(r);
        if (r.flags & after_itself) run(r);
        auto files = snapshot();
        files.erase("./" + nodelist_name());
        return std::pair{status, files};
    };
    // The first run, and what a second run is compared with it for.
    form first_form = form::plain, second_form = form::plain;
    const char* what = nullptr;
    if ((r.flags & repeated) == repeated) first_form = second_form = form::repeated;
    if (r.flags & same_twice) what = "the same run twice";
    const bool archive = karven::recognise_file(r.nodelist.substr(0, karven::recognised_head_size)) !=
                         karven::file_kind::text;
    bool status_may_differ = false;
    const bool updates = std::any_of(r.args.begin() + 1, r.args.end(), [](const std::string& a) {
        return (a.size() >= 2 && (a[1] == 'U' || a[1] == 'u')) || ::strncasecmp(a.c_str(), "--update", 8) == 0;
    });
    if (updates) {
        // Only the same run twice is compared.
    } else if ((r.flags & repeated) == large && !archive && has_second_line(r.nodelist)) {
        first_form = form::large;
        what = "the nodelist behind comment lines and the nodelist alone";
        status_may_differ = may_state_crc(r.nodelist);
    } else if ((r.flags & large) == with_cr && !archive) {
        second_form = form::cr_before_lf;
        what = "the nodelist and the nodelist with CR LF line ends";
    }
    const auto first = run_all(first_form);
    if (what) {
        const auto second = run_all(second_form);
        if (second.second != first.second || (second.first != first.first && !status_may_differ)) {
            std::fprintf(stderr, "%s gave different results: status %d then %d, %zu then %zu files\n", what,
                         first.first, second.first, first.second.size(), second.second.size());
            for (const auto& [name, bytes] : first.second) {
                auto other = second.second.find(name);
                if (other == second.second.end()) std::fprintf(stderr, "  %s only after the first run\n", name.c_str());
                else if (other->second != bytes) std::fprintf(stderr, "  %s differs\n", name.c_str());
            }
            std::abort();
        }
    }
    if (::fchdir(home) != 0) std::abort();
    ::close(home);
    return 0;
}
