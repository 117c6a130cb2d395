// platform/output: buffered writers with CR LF translation in bulk.
#include "platform/output.hpp"

#include "platform/bytes.hpp"
#include "platform/whole_file.hpp"
#include "platform/writer.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace karven {

text_output console;
text_output error_console;

namespace {

// A file's buffer is large, so that the writer thread is handed few of
// them: each hand-over may wait for the thread to wake. The console's is
// smaller; it mostly holds messages.
constexpr std::size_t file_buffer_size = 1024 * 1024;
constexpr std::size_t console_buffer_size = 256 * 1024;
constexpr std::size_t error_buffer_size = 4096;

void prepare(text_output& out, std::size_t size) {
    out.buffer.resize(size);
    out.used = 0;
    out.failed = false;
    out.error = 0;
}

bool open_for_writing(int fd) {
    const int mode = ::fcntl(fd, F_GETFL);
    return mode >= 0 && (mode & O_ACCMODE) != O_RDONLY;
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
    if (::ftruncate(out.fd, end - static_cast<off_t>(partial)) == 0) out.appended -= static_cast<long long>(partial);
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
        ssize_t n = out.whole_lines ? append_bytes(out, data + done, size - done) : ::write(out.fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            note_failure(out, errno);
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    if (out.failed && out.whole_lines && done > 0) cut_partial_line(out, data, done);
}

// Converts the first `count` buffered bytes into out.converted, less a
// UTF-8 sequence cut off at their end unless `everything`; returns how
// many bytes of the buffer that took.
std::size_t convert_buffered(text_output& out, std::size_t count, bool everything, std::size_t& size) {
    out.converted.resize(count * utf8_growth);
    std::size_t taken = 0;
    const char* end = convert_to_utf8(*out.to_utf8, std::string_view(out.buffer.data(), count), out.converted.data(),
                                      !everything, taken);
    size = static_cast<std::size_t>(end - out.converted.data());
    return taken;
}

// The starts of the lines a tosser takes for its own, compared without
// regard to letter case.
constexpr std::string_view forged_starts[] = {"\x01", "SEEN-BY:", "AREA:", "---", " * Origin:"};

enum class line_start { plain, forged, undecided };

// How the line beginning at `text` starts, when `text` holds all there is
// of it (`whole`), else the bytes written of it so far.
line_start judge_line_start(std::string_view text, bool whole) {
    bool undecided = false;
    for (std::string_view start : forged_starts) {
        const std::size_t n = std::min(start.size(), text.size());
        bool same = true;
        for (std::size_t i = 0; i < n && same; ++i) same = upper_ascii(text[i]) == upper_ascii(start[i]);
        if (!same) continue;
        if (n == start.size()) return line_start::forged;
        undecided = true;
    }
    return undecided && !whole ? line_start::undecided : line_start::plain;
}

// Checks the message text buffered from out.message_from on (see
// begin_message_text). Bytes that cannot be judged yet (a line's first
// bytes that may still become a forged start, a CR whose LF may follow)
// are kept unchecked at the end, unless `whole`. Returns how many bytes
// at the start of the buffer may be written.
std::size_t check_message_text(text_output& out, bool whole) {
    if (!holds_message_text(out)) return out.used;
    const char* const text = out.buffer.data();
    std::vector<char>& checked = out.checked;
    checked.clear();
    std::size_t i = out.message_from;
    bool at_line_start = out.message_line_start;
    for (; i < out.used; ++i) {
        if (at_line_start) {
            const line_start verdict = judge_line_start(std::string_view(text + i, out.used - i), whole);
            if (verdict == line_start::undecided) break;
            if (verdict == line_start::forged) checked.push_back(' ');
            at_line_start = false;
        }
        const char c = text[i];
        if (c == '\r' && i + 1 == out.used && !whole) break;
        if (c == '\n' || (c == '\r' && i + 1 < out.used && text[i + 1] == '\n')) {
            // A JSON line ends in LF alone: in a packet it ends a line too.
            checked.insert(checked.end(), {'\r', '\n'});
            if (c == '\r') ++i;
            at_line_start = true;
        } else {
            checked.push_back(static_cast<unsigned char>(c) < 32 || c == 127 ? '?' : c);
        }
    }
    const std::size_t ready = out.message_from + checked.size();
    checked.insert(checked.end(), text + i, text + out.used);  // the bytes not judged yet
    if (out.buffer.size() < out.message_from + checked.size()) out.buffer.resize(out.message_from + checked.size());
    if (!checked.empty()) std::memcpy(out.buffer.data() + out.message_from, checked.data(), checked.size());
    out.used = out.message_from + checked.size();
    out.message_from = ready;
    out.message_line_start = at_line_start;
    return ready;
}

// The buffered bytes [0, count) have been written.
void take_written(text_output& out, std::size_t count) {
    if (holds_message_text(out)) out.message_from -= count;
}

// Writes out what is buffered; in an appended file only up to the last
// line end, keeping the unfinished line for the next write.
void write_buffer(text_output& out, bool everything) {
    if (out.fd < 0 || out.used == 0 || out.held) return;
    std::size_t count = check_message_text(out, everything);
    if (out.whole_lines && !everything) {
        const char* last_end = static_cast<const char*>(::memrchr(out.buffer.data(), '\n', count));
        count = last_end ? static_cast<std::size_t>(last_end - out.buffer.data()) + 1 : 0;
    }
    if (count == 0) return;
    if (out.to_utf8) {
        std::size_t size = 0;
        count = convert_buffered(out, count, everything, size);
        write_all(out, out.converted.data(), size);
    } else {
        write_all(out, out.buffer.data(), count);
    }
    std::memmove(out.buffer.data(), out.buffer.data() + count, out.used - count);
    out.used -= count;
    take_written(out, count);
}

// Hands a full buffer to the writer thread, which writes it while the next
// one fills. (An appended file is written at once by make_room instead, so
// that a write that fails part way can be cut back to its last line end.)
void drain(text_output& out) {
    if (out.fd < 0 || out.used == 0 || out.held) return;
    if (out.failed) {
        out.used = 0;  // nothing more is written
        return;
    }
    const std::size_t count = check_message_text(out, false);
    if (count == 0) return;
    if (out.to_utf8) {
        std::size_t size = 0;
        const std::size_t taken = convert_buffered(out, count, false, size);
        write_behind(out.fd, out.replaced_fd, out.converted, size, size, out.background_error);
        std::memmove(out.buffer.data(), out.buffer.data() + taken, out.used - taken);
        out.used -= taken;
        take_written(out, taken);
    } else {
        out.used = write_behind(out.fd, out.replaced_fd, out.buffer, count, out.used, out.background_error);
        take_written(out, count);
    }
    take_background_failure(out);
}

// Makes room for `size` more bytes, writing out what can be written; an
// appended file's buffer grows for a line longer than itself.
void make_room(text_output& out, std::size_t size) {
    write_buffer(out, false);
    if (out.buffer.size() - out.used < size) out.buffer.resize(out.used + size);
}

inline void append(text_output& out, const char* data, std::size_t size) {
    if (size == 0) return;  // an empty view may have no data at all, which memcpy must not be given
    if (out.buffer.size() - out.used < size) {
        if (out.to_utf8 && size >= out.buffer.size() / 2) {  // converted a piece at a time
            const std::size_t piece = out.buffer.size() / 4;
            for (std::size_t done = 0; done < size; done += piece) append(out, data + done, std::min(piece, size - done));
            return;
        }
        if (!out.whole_lines && !out.held && out.fd >= 0 && !holds_message_text(out)) {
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

}  // namespace

void start_file_stream(text_output& out, int fd, const std::string& name) {
    out.fd = fd;
    out.crlf = true;
    out.owns_fd = true;
    out.message_from = text_output::no_message;
    out.whole_lines = false;
    out.created = false;
    out.name = name;
    prepare(out, file_buffer_size);
}

namespace {

// A stream with LF line ends on a descriptor the process was given.
bool open_standard_stream(text_output& out, int fd, std::string name, std::size_t buffer_size) {
    if (!open_for_writing(fd)) return false;
    out.fd = fd;
    out.crlf = false;
    out.owns_fd = false;
    out.name = std::move(name);
    if (out.buffer.empty()) prepare(out, buffer_size);
    return true;
}

}  // namespace

void open_error_console() {
    if (!is_open(error_console))
        (void)open_standard_stream(error_console, STDERR_FILENO, "standard error", error_buffer_size);
}

bool open_console(text_output& out, std::string name) {
    return open_standard_stream(out, STDOUT_FILENO, std::move(name), console_buffer_size);
}

void end_as_closed_pipe() {
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipe_signal, nullptr);
    ::raise(SIGPIPE);
    ::_exit(128 + SIGPIPE);
}

void begin_message_text(text_output& out) {
    out.message_from = out.used;
    out.message_line_start = true;
}

void end_message_text(text_output& out) {
    (void)check_message_text(out, true);
    out.message_from = text_output::no_message;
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

}  // namespace

void put_crlf_text(text_output& out, std::string_view text) {
    if (out.fd >= 0) put_as_is(out, text);
}

void put_text(text_output& out, std::string_view text) {
    if (out.fd >= 0) put_translated(out, text);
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

namespace {

const list_charset* name_charset = nullptr;

std::string without_controls(std::string_view name) {
    std::string shown(name);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    return shown;
}

}  // namespace

std::string listed_name(std::string_view name, const text_output& out) {
    return out.to_utf8 ? without_c1(without_controls(name), *out.to_utf8) : without_controls(name);
}

std::string shown_name(std::string_view name) {
    return name_charset ? name_to_utf8(without_controls(name), *name_charset) : without_controls(name);
}

void show_names_in(const list_charset* cs) { name_charset = cs; }

bool flush_output(text_output& out) {
    write_buffer(out, false);
    // Every byte handed over is in the kernel, and any failure is known.
    finish_writes();
    take_background_failure(out);
    return !out.failed;
}

bool close_output(text_output& out, bool keep) {
    if (out.fd < 0) return !out.failed;
    if (!keep && out.owns_fd) out.used = 0;  // nothing more of a file that is not kept
    write_buffer(out, true);
    finish_writes();
    take_background_failure(out);
    if (!out.owns_fd) return !out.failed;
    if (const int error = settle_file(out, keep && !out.failed); error != 0) note_failure(out, error);
    return !out.failed;
}

}  // namespace karven
