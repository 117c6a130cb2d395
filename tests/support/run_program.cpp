// Test support: fork, exec with the clock pinned by faketime, feed standard
// input, collect standard output.
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace karven::test {

namespace {

// Empties the directory depth first, since rmdir removes only an empty one. lstat does not follow
// links, so a symbolic link to a directory is unlinked itself and its target keeps its files.
void remove_tree(const std::string& path) {
    if (DIR* d = ::opendir(path.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            std::string child = path + "/" + name;
            struct stat st {};
            // A subdirectory gets its owner permissions back before the descent, because a test
            // may have left it unreadable and opendir would then fail.
            if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                ::chmod(child.c_str(), 0700);
                remove_tree(child);
            } else {
                ::unlink(child.c_str());
            }
        }
        ::closedir(d);
    }
    ::rmdir(path.c_str());
}

}  // namespace

scratch_dir::scratch_dir() {
    char name[] = "/tmp/karven-test-XXXXXX";
    // mkdtemp replaces the X's in `name` itself. On failure the path stays empty, which the
    // destructor takes as nothing to remove.
    path = ::mkdtemp(name) ? name : "";
}

scratch_dir::~scratch_dir() {
    if (!path.empty()) remove_tree(path);
}

void scratch_dir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path + "/" + name, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, just like an empty file; exists() tells
// the two apart.
std::string scratch_dir::read(const std::string& name) const {
    std::ifstream in(path + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// lstat looks at the name itself, so a symbolic link whose target is gone still counts as
// existing.
bool scratch_dir::exists(const std::string& name) const {
    struct stat st {};
    return ::lstat((path + "/" + name).c_str(), &st) == 0;
}

std::vector<std::string> scratch_dir::names() const {
    std::vector<std::string> found;
    if (DIR* d = ::opendir(path.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") found.push_back(name);
        }
        ::closedir(d);
    }
    // readdir promises no order, so the names are sorted to let tests compare them with a fixed
    // list.
    std::sort(found.begin(), found.end());
    return found;
}

namespace {

// The library of Debian's faketime package. The tests preload it themselves
// rather than through the faketime command: the command keeps a named
// semaphore per process id, and with many runs in parallel a stale one left
// under a reused id makes it fail with "sem_open: File exists". The library
// pins the clock the same way, from FAKETIME.
std::string faketime_library() {
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                             "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                             "/usr/lib/faketime/libfaketime.so.1", "/usr/local/lib/faketime/libfaketime.so.1"})
        if (::access(path, R_OK) == 0) return path;
    return "";
}

}  // namespace

bool have_faketime() {
    // Looked up once per process; later calls return the first answer.
    static const bool found = !faketime_library().empty();
    return found;
}

namespace {

// Replaces the calling process, so it belongs in a forked child. Exit status 126 means the scratch
// directory could not be entered, 127 that the program could not be started; run_karven tests for
// the latter.
[[noreturn]] void exec_words(const scratch_dir& dir, const std::string& clock, std::vector<std::string> words) {
    if (::chdir(dir.path.c_str()) != 0) ::_exit(126);
    ::setenv("TZ", "UTC", 1);
    ::setenv("LD_PRELOAD", faketime_library().c_str(), 1);
    ::setenv("FAKETIME", clock.c_str(), 1);  // an absolute time: the clock stands still
    ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
    // The pointers lead into `words`, which must not change before execvp. The list has to end
    // with a null pointer.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

}  // namespace

void exec_karven(const scratch_dir& dir, const std::string& clock, const std::vector<std::string>& args) {
    std::vector<std::string> words = {KARVEN_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    exec_words(dir, clock, words);
}

// Waits again when a signal interrupts the wait, and returns -1 on any other failure. An exit with
// 3 gives 3; an end by signal 11 gives 128 + 11 = 139.
int wait_for_exit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

program_result run_karven(const scratch_dir& dir, const run_request& request) {
    program_result result;
    int to_child[2], from_child[2], errors_from_child[2];
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0 || ::pipe(errors_from_child) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return result;
    }
    std::vector<std::string> words = {KARVEN_BINARY};
    // The report lies beside the scratch directory, not in it, so names() does not list it.
    const std::string report = dir.path + ".peak";
    // Each insertion goes to the front, so the one made last comes first. With both in use the
    // order is runner, memory program, report file, karven, its arguments.
    if (request.measure_memory) words.insert(words.begin(), {KARVEN_PEAK_MEMORY, report});
    words.insert(words.begin(), request.runner.begin(), request.runner.end());
    words.insert(words.end(), request.args.begin(), request.args.end());

    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(to_child[0], STDIN_FILENO);
        ::dup2(from_child[1], STDOUT_FILENO);
        ::dup2(request.merge_errors ? from_child[1] : errors_from_child[1], STDERR_FILENO);
        // A closed descriptor 1 would be taken by the first file opened
        // in the child, so "closed" is standard output open for reading
        // only.
        if (request.close_stdout) {
            int read_only = ::open("/dev/null", O_RDONLY);
            ::dup2(read_only, STDOUT_FILENO);
            ::close(read_only);
        }
        // The child works on the duplicates made above. If it kept the write end of its own input
        // pipe, it would never see the end of that input.
        for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1], errors_from_child[0],
                       errors_from_child[1]})
            ::close(fd);
        // Takes the lowest processor in the inherited set rather than processor 0, which that set
        // may exclude. Status 125 marks a failure here.
        if (request.one_processor) {
            cpu_set_t allowed, one;
            CPU_ZERO(&one);
            if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) ::_exit(125);
            for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                if (CPU_ISSET(cpu, &allowed)) {
                    CPU_SET(cpu, &one);
                    break;
                }
            if (::sched_setaffinity(0, sizeof one, &one) != 0) ::_exit(125);
        }
        exec_words(dir, request.clock, words);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    ::close(errors_from_child[1]);
    ::signal(SIGPIPE, SIG_IGN);

    // Feed standard input and drain standard output and standard error
    // together, so that no side blocks on a full pipe.
    std::size_t fed = 0;
    int in_fd = to_child[1];
    // With nothing to feed, the pipe is closed at once, so the child reads end of file instead of
    // waiting.
    if (request.input.empty()) {
        ::close(in_fd);
        in_fd = -1;
    }
    int out_fd = from_child[0];
    int errors_fd = errors_from_child[0];
    // Reads what has come on `fd` into `text`; closes it at its end.
    std::vector<char> chunk(65536);
    // Never reads past `most`: with 60 bytes held and a limit of 100, it asks for at most 40.
    // Reaching the limit closes the descriptor just as end of file does, and -1 tells the loop
    // that this stream is done.
    auto take = [&chunk](int& fd, std::string& text, std::size_t most) {
        ssize_t n = ::read(fd, chunk.data(), std::min(chunk.size(), most - std::min(most, text.size())));
        if (n > 0) text.append(chunk.data(), static_cast<std::size_t>(n));
        if (n <= 0 || text.size() >= most) {
            ::close(fd);
            fd = -1;
        }
    };
    while (out_fd >= 0 || errors_fd >= 0) {
        // poll skips entries with a negative descriptor, so finished streams can keep their place
        // in the array.
        pollfd fds[3] = {{out_fd, POLLIN, 0}, {errors_fd, POLLIN, 0}, {in_fd, POLLOUT, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (in_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = ::write(in_fd, request.input.data() + fed, std::min<std::size_t>(request.input.size() - fed, 65536));
            if (n > 0) fed += static_cast<std::size_t>(n);
            if (n > 0) result.input_written += static_cast<std::size_t>(n);
            // Starts the input over after a complete pass while less than 64 MiB has been written.
            // An input of 1 MiB is thus sent 64 times, and then the pipe is closed.
            if (n > 0 && fed == request.input.size() && request.endless_input && result.input_written < (64u << 20))
                fed = 0;
            // SIGPIPE is ignored, so writing to a child that no longer reads returns an error here
            // instead of ending the test process.
            if (n < 0 || fed == request.input.size()) {
                ::close(in_fd);
                in_fd = -1;
            }
        }
        if (out_fd >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            take(out_fd, result.console, request.read_most);
        if (errors_fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
            take(errors_fd, result.errors, std::string::npos);
    }
    if (in_fd >= 0) ::close(in_fd);
    // Waits only after the output has been drained; a child blocked on a full pipe would never
    // exit.
    result.status = wait_for_exit(pid);
    if (result.status == 127) ADD_FAILURE() << "could not start " << KARVEN_BINARY;
    // The report is complete only once the measuring program has exited, so it is read after the
    // wait.
    if (request.measure_memory) {
        std::ifstream(report) >> result.max_rss_kb;
        ::unlink(report.c_str());
        if (result.max_rss_kb <= 0) ADD_FAILURE() << "no memory figure from " << KARVEN_PEAK_MEMORY;
    }
    return result;
}

std::string generated_nodelist(const std::string& size, unsigned seed) {
    const std::string command = std::string("'") + KARVEN_GENERATOR + "' " + size + " " + std::to_string(seed);
    std::string bytes;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return bytes;
    }
    char chunk[65536];
    // Appends by count, so NUL bytes in the generated list survive.
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) bytes.append(chunk, n);
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return bytes;
}

bool have_command(const std::string& name) {
    return std::system(("command -v '" + name + "' >/dev/null 2>&1").c_str()) == 0;
}

bool run_in(const scratch_dir& dir, const std::string& command) {
    return std::system(("cd '" + dir.path + "' && " + command + " >/dev/null 2>&1 </dev/null").c_str()) == 0;
}

std::string dos_text(const std::vector<std::string>& lines, bool ctrl_z) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    if (ctrl_z) text += '\x1a';
    return text;
}

// Adds a CR before every LF without looking for one already there: "a\r\n" would become "a\r\r\n",
// so the text should come with bare LFs.
std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Drops only a CR directly before a LF; a lone CR stays, and "\r\r\n" becomes "\r\n".
std::string without_cr(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

std::string banner(const std::string& greeting_time) {
    return "\n\n\t\t Karven v2.00 NodeList Output Formatter\n\n\n\t\tWelcome to KARVEN on " + greeting_time + "\n\n";
}


// Masks the serial of the first MSGID line only, so that output can be compared with kludge_lines.
// Bytes without such a line, or without eight hex digits behind the address, come back unchanged.
std::string with_msgid_serial_masked(std::string bytes) {
    const std::size_t line = bytes.find("\x01MSGID: ");
    if (line == std::string::npos) return bytes;
    // The marker is eight bytes long, control byte and blank included, so the search starts at the
    // address and finds the blank that ends it.
    const std::size_t blank = bytes.find(' ', line + 8);
    const std::size_t serial = blank + 1;
    if (blank == std::string::npos || serial + 8 > bytes.size()) return bytes;
    for (std::size_t i = serial; i < serial + 8; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(bytes[i]))) return bytes;
    bytes.replace(serial, 8, "XXXXXXXX");
    return bytes;
}

std::string kludge_lines(const std::string& address, const std::string& chrs) {
    // The literal is split before CHRS because C is a hex digit and would otherwise be read as
    // part of the \x01 escape.
    return "\x01MSGID: " + address + " XXXXXXXX\r\n\x01TZUTC: 0000\r\n\x01" "CHRS: " + chrs + "\r\n\x01PID: KARVEN 2.00\r\n";
}

}  // namespace karven::test
