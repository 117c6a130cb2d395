// platform/output: buffered writers with CR LF translation in bulk, and
// files that take their name only when they are whole.
#include "platform/output.hpp"

#include "platform/writer.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace karven {

text_output console;

namespace {

// A file's buffer is large, so that the writer thread is handed few of
// them: each hand-over may wait for the thread to wake. The console's is
// smaller; it mostly holds messages.
constexpr std::size_t file_buffer_size = 1024 * 1024;
constexpr std::size_t console_buffer_size = 256 * 1024;

void prepare(text_output& out, std::size_t size) {
    out.buffer.resize(size);
    out.used = 0;
    out.failed = false;
    out.error = 0;
}

void note_failure(text_output& out, int error) {
    if (out.failed) return;
    out.failed = true;
    out.error = error;
    if (out.on_failure) out.on_failure();
}

// An appended write that failed part way: the file is cut back to the last
// line end it received, unless another writer has appended behind it since.
void cut_partial_line(text_output& out, const char* data, std::size_t written) {
    const char* last_end = static_cast<const char*>(::memrchr(data, '\n', written));
    const std::size_t partial = last_end ? static_cast<std::size_t>(data + written - last_end - 1) : written;
    const off_t end = ::lseek(out.fd, 0, SEEK_CUR);
    struct stat st {};
    if (partial == 0 || end < 0 || ::fstat(out.fd, &st) != 0 || st.st_size != end) return;
    (void)::ftruncate(out.fd, end - static_cast<off_t>(partial));
}

// A write that the writer thread made for this stream and that failed.
void take_background_failure(text_output& out) {
    if (out.background_error == 0) return;
    const int error = out.background_error;
    out.background_error = 0;
    note_failure(out, error);
}

// Writes now, behind every byte handed to the writer thread before.
void write_all(text_output& out, const char* data, std::size_t size) {
    finish_writes();
    take_background_failure(out);
    std::size_t done = 0;
    while (done < size && !out.failed) {
        ssize_t n = ::write(out.fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            note_failure(out, errno);
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    if (out.failed && out.whole_lines && done > 0) cut_partial_line(out, data, done);
}

// Writes out what is buffered; in an appended file only up to the last
// line end, keeping the unfinished line for the next write.
void write_buffer(text_output& out, bool everything) {
    if (out.fd < 0 || out.used == 0) return;
    std::size_t count = out.used;
    if (out.whole_lines && !everything) {
        const char* last_end = static_cast<const char*>(::memrchr(out.buffer.data(), '\n', out.used));
        count = last_end ? static_cast<std::size_t>(last_end - out.buffer.data()) + 1 : 0;
    }
    if (count == 0) return;
    write_all(out, out.buffer.data(), count);
    std::memmove(out.buffer.data(), out.buffer.data() + count, out.used - count);
    out.used -= count;
}

// Hands a full buffer to the writer thread, which writes it while the next
// one fills. (An appended file is written at once by make_room instead, so
// that a write that fails part way can be cut back to its last line end.)
void drain(text_output& out) {
    if (out.fd < 0 || out.used == 0) return;
    if (out.failed) {
        out.used = 0;  // nothing more is written
        return;
    }
    out.used = write_behind(out.fd, out.replaced_fd, out.buffer, out.used, out.used, out.background_error);
    take_background_failure(out);
}

// Makes room for `size` more bytes, writing out what can be written; an
// appended file's buffer grows for a line longer than itself.
void make_room(text_output& out, std::size_t size) {
    write_buffer(out, false);
    if (out.buffer.size() - out.used < size) out.buffer.resize(out.used + size);
}

inline void append(text_output& out, const char* data, std::size_t size) {
    if (out.buffer.size() - out.used < size) {
        if (!out.whole_lines && out.fd >= 0) {
            if (size >= out.buffer.size()) {  // more than a buffer: written at once, behind the buffered bytes
                write_buffer(out, true);
                write_all(out, data, size);
                return;
            }
            drain(out);
        } else {
            make_room(out, size);
        }
    }
    std::memcpy(out.buffer.data() + out.used, data, size);
    out.used += size;
}

// ------------------------------------------------- temporary files

// The temporary file a signal must remove, as a C string a handler may read.
char* volatile temp_for_signals = nullptr;
std::string temp_for_signals_storage;

void block_signals(sigset_t& old) {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &old);
}

void remember_temp(const std::string& path) {
    temp_for_signals = nullptr;
    temp_for_signals_storage = path;
    temp_for_signals = path.empty() ? nullptr : temp_for_signals_storage.data();
}

extern "C" void remove_temp_and_end(int sig) {
    if (char* path = temp_for_signals) ::unlink(path);
    ::signal(sig, SIG_DFL);
    ::raise(sig);  // delivered with its default action when the handler returns
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t file_creation_mask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Makes a temporary file in `folder` that no tosser takes and no listing
// is mistaken for: hidden, not an 8.3 name, not ending in .PKT. Returns the
// descriptor, or -1 with errno set.
int make_temp_file(const std::string& folder, std::string& path) {
    std::string name = folder + "/.karven-XXXXXX.tmp";
    sigset_t old;
    block_signals(old);
    int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
    const int error = errno;
    if (fd >= 0) {
        path = name;
        remember_temp(path);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    errno = error;
    return fd;
}

void forget_temp(text_output& out) {
    sigset_t old;
    block_signals(old);
    remember_temp("");
    sigprocmask(SIG_SETMASK, &old, nullptr);
    out.temp_path.clear();
}

void start_file(text_output& out, int fd, const std::string& name) {
    out.fd = fd;
    out.crlf = true;
    out.owns_fd = true;
    out.blank_nul = false;
    out.whole_lines = false;
    out.created = false;
    out.name = name;
    prepare(out, file_buffer_size);
}

int open_in_place(text_output& out, const std::string& path, int flags) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
    if (fd < 0) return errno;
    start_file(out, fd, path);
    out.final_path = path;
    return 0;
}

// The new file stands in for the old one: same permission bits, and the
// same owner and group where this process may give them (else at least the
// group, where it is one of ours).
void take_over_attributes(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    (void)::fchmod(fd, old.st_mode & 07777);
}

// Gives the finished temporary file the first free one of its names,
// never replacing a file. Returns 0 or the errno value.
int link_to_free_name(text_output& out) {
    for (const std::string& name : out.final_names) {
        if (::renameat2(AT_FDCWD, out.temp_path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
            out.final_path = name;
            return 0;
        }
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return errno;
        // The folder's file system cannot rename without replacing: a hard
        // link cannot replace either.
        if (::link(out.temp_path.c_str(), name.c_str()) == 0) {
            ::unlink(out.temp_path.c_str());
            out.final_path = name;
            return 0;
        }
        if (errno == EEXIST) continue;
        if (errno != EPERM && errno != EOPNOTSUPP) return errno;
        // Nor links (a FAT file system): a plain rename to a name that is
        // free this moment.
        struct stat st {};
        if (::lstat(name.c_str(), &st) == 0) continue;
        if (::rename(out.temp_path.c_str(), name.c_str()) != 0) return errno;
        out.final_path = name;
        return 0;
    }
    return EEXIST;
}

void sync_folder(const std::string& path) {
    int dir = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    (void)::fsync(dir);
    ::close(dir);
}

// Gives a closed temporary file its name. Returns 0 or the errno value.
int name_temp_file(text_output& out) {
    int error = 0;
    if (!out.replace) error = link_to_free_name(out);
    else if (::rename(out.temp_path.c_str(), out.final_names.front().c_str()) != 0) error = errno;
    else out.final_path = out.final_names.front();
    if (error == 0 && out.durable) sync_folder(out.final_path);
    return error;
}

}  // namespace

int open_replacing(text_output& out, const std::string& path) {
    struct stat st {};
    std::string target = path;
    bool exists = ::lstat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return errno;
    if (exists && S_ISLNK(st.st_mode)) {
        // The file the link points to is replaced; the link stays.
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real) return open_in_place(out, path, O_TRUNC);
        target = real;
        std::free(real);
        exists = ::stat(target.c_str(), &st) == 0;
    }
    if (exists && (!S_ISREG(st.st_mode) || st.st_nlink > 1)) return open_in_place(out, path, O_TRUNC);
    int old_fd = -1;
    if (exists) {
        // The old file must be one this run may write, as it would be in place.
        old_fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (old_fd < 0) return errno;
    }
    std::string temp;
    int fd = make_temp_file(folder_of(target), temp);
    if (fd < 0) {
        const int error = errno;
        if (old_fd >= 0) ::close(old_fd);
        if (error == EACCES || error == EPERM) return open_in_place(out, path, O_TRUNC);
        return error;
    }
    if (exists) take_over_attributes(fd, st);
    else (void)::fchmod(fd, 0666 & ~file_creation_mask());
    start_file(out, fd, path);
    out.temp_path = temp;
    out.final_names = {target};
    out.replace = true;
    out.durable = false;
    out.replaced_fd = old_fd;
    return 0;
}

int open_appending(text_output& out, const std::string& path) {
    int error = open_in_place(out, path, O_APPEND | O_EXCL);
    if (error == 0) out.created = true;
    else if (error == EEXIST) error = open_in_place(out, path, O_APPEND);
    if (error == 0) out.whole_lines = true;
    return error;
}

namespace {

// A file made under a temporary name beside the first of `names`, with
// the permission bits a new file gets.
int open_beside(text_output& out, std::vector<std::string> names) {
    std::string temp;
    int fd = make_temp_file(folder_of(names.front()), temp);
    if (fd < 0) return errno;
    (void)::fchmod(fd, 0666 & ~file_creation_mask());
    start_file(out, fd, names.front());
    out.temp_path = temp;
    out.final_names = std::move(names);
    out.replace = false;
    out.durable = true;
    return 0;
}

}  // namespace

int open_new_file(text_output& out, std::vector<std::string> names) { return open_beside(out, std::move(names)); }

int open_new_version(text_output& out, const std::string& path) {
    const int error = open_beside(out, {path});
    if (error == 0) out.replace = true;
    return error;
}

bool open_console(text_output& out, std::string name) {
    int mode = ::fcntl(STDOUT_FILENO, F_GETFL);
    if (mode < 0 || (mode & O_ACCMODE) == O_RDONLY) return false;
    out.fd = STDOUT_FILENO;
    out.crlf = false;
    out.owns_fd = false;
    out.name = std::move(name);
    if (out.buffer.empty()) prepare(out, console_buffer_size);
    return true;
}

void prepare_signals() {
    ::signal(SIGPIPE, SIG_IGN);
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = remove_temp_and_end;
        sigemptyset(&action.sa_mask);
        ::sigaction(sig, &action, nullptr);
    }
}

void put_bytes(text_output& out, std::string_view bytes) {
    if (out.fd < 0) return;
    append(out, bytes.data(), bytes.size());
}

namespace {

void put_as_is(text_output& out, std::string_view text) { append(out, text.data(), text.size()); }

void put_translated(text_output& out, std::string_view text) {
    if (!out.crlf) {
        append(out, text.data(), text.size());
        return;
    }
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!lf) {
            append(out, p, static_cast<std::size_t>(end - p));
            return;
        }
        append(out, p, static_cast<std::size_t>(lf - p));
        append(out, "\r\n", 2);
        p = lf + 1;
    }
}

// Text with its NUL bytes written as blanks: a packed message's text ends at
// its first NUL, so one inside a line would cut the message short.
void put_without_nul(text_output& out, std::string_view text, void (*put)(text_output&, std::string_view)) {
    for (std::size_t nul; (nul = text.find('\0')) != std::string_view::npos; text.remove_prefix(nul + 1)) {
        put(out, text.substr(0, nul));
        append(out, " ", 1);
    }
    put(out, text);
}

}  // namespace

void put_crlf_text(text_output& out, std::string_view text) {
    if (out.fd < 0) return;
    if (out.blank_nul) put_without_nul(out, text, put_as_is);
    else put_as_is(out, text);
}

void put_text(text_output& out, std::string_view text) {
    if (out.fd < 0) return;
    if (out.blank_nul) put_without_nul(out, text, put_translated);
    else put_translated(out, text);
}

void put_char(text_output& out, char c) { put_text(out, std::string_view(&c, 1)); }

void put_blanks(text_output& out, std::size_t count) {
    static constexpr char blanks[] = "                                                                ";
    constexpr std::size_t chunk = sizeof blanks - 1;
    while (count > 0) {
        std::size_t n = count < chunk ? count : chunk;
        put_bytes(out, std::string_view(blanks, n));
        count -= n;
    }
}

void put_right(text_output& out, std::string_view text, std::size_t width, std::size_t precision) {
    if (text.size() > precision) text = text.substr(0, precision);
    if (text.size() < width) put_blanks(out, width - text.size());
    put_text(out, text);
}

char* reserve_output_room(text_output& out, std::size_t count) {
    if (out.fd < 0) out.used = 0;  // a closed stream keeps nothing
    else if (out.whole_lines) make_room(out, count);
    else drain(out);
    if (out.buffer.size() - out.used < count) out.buffer.resize(out.used + count);
    return out.buffer.data() + out.used;
}

void put_line_end(text_output& out) { put_bytes(out, out.crlf ? std::string_view("\r\n", 2) : std::string_view("\n", 1)); }

void put_left(text_output& out, std::string_view text, std::size_t width) {
    put_text(out, text);
    if (text.size() < width) put_blanks(out, width - text.size());
}

namespace {

// Reads the digits at `i` as a number; leaves `i` behind them.
std::size_t read_number(std::string_view format, std::size_t& i) {
    std::size_t value = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') value = value * 10 + static_cast<std::size_t>(format[i++] - '0');
    return value;
}

}  // namespace

void print_list(text_output& out, std::string_view format, std::initializer_list<print_arg> args) {
    auto next = args.begin();
    std::size_t literal = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        if (format[i] != '%') {
            ++i;
            continue;
        }
        put_text(out, format.substr(literal, i - literal));
        ++i;
        if (i < format.size() && format[i] == '%') {
            put_char(out, '%');
            literal = ++i;
            continue;
        }
        bool left = i < format.size() && format[i] == '-';
        if (left) ++i;
        std::size_t width = read_number(format, i);
        std::size_t precision = std::string_view::npos;
        if (i < format.size() && format[i] == '.') {
            ++i;
            precision = read_number(format, i);
        }
        ++i;  // the conversion letter: s or c
        std::string_view text = next != args.end() ? (next++)->view() : std::string_view();
        if (left) put_left(out, text, width);
        else put_right(out, text, width, precision);
        literal = i;
    }
    put_text(out, format.substr(literal));
}

bool flush_output(text_output& out) {
    write_buffer(out, false);
    // Every byte handed over is in the kernel, and any failure is known.
    finish_writes();
    take_background_failure(out);
    return !out.failed;
}

namespace {

// Removes an appended file that this run made, unless it is no longer the
// file under that name.
void remove_created_file(const text_output& out) {
    struct stat named {}, open_file {};
    if (::stat(out.final_path.c_str(), &named) == 0 && ::fstat(out.fd, &open_file) == 0 &&
        named.st_dev == open_file.st_dev && named.st_ino == open_file.st_ino)
        ::unlink(out.final_path.c_str());
}

}  // namespace

bool close_output(text_output& out, bool keep) {
    if (out.fd < 0) return !out.failed;
    if (!keep && out.owns_fd) out.used = 0;  // nothing more of a file that is not kept
    write_buffer(out, true);
    finish_writes();
    take_background_failure(out);
    if (out.replaced_fd >= 0) ::close(out.replaced_fd);
    out.replaced_fd = -1;
    if (!out.owns_fd) return !out.failed;
    if (!keep && out.created) remove_created_file(out);
    const bool named_later = !out.temp_path.empty();
    // A new file (a packet, a nodelist) is on disk before it gets its name.
    if (keep && named_later && out.durable && !out.failed && ::fsync(out.fd) != 0) note_failure(out, errno);
    if (::close(out.fd) != 0) note_failure(out, errno);
    out.fd = -1;
    out.owns_fd = false;
    if (named_later) {
        if (keep && !out.failed) {
            const int error = name_temp_file(out);
            if (error != 0) note_failure(out, error);
        }
        if (!keep || out.failed) ::unlink(out.temp_path.c_str());
        forget_temp(out);
    }
    return !out.failed;
}

}  // namespace karven
