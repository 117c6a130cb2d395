// platform/output: buffered writers with CR LF translation in bulk.
#include "platform/output.hpp"

#include "platform/writer.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace karven {

text_output console;

namespace {

constexpr std::size_t buffer_size = 256 * 1024;

void prepare(text_output& out) {
    out.buffer.resize(buffer_size);
    out.used = 0;
    out.failed = false;
}

// Hands the full buffer to the writer, which writes it while the next one
// fills.
void drain(text_output& out) {
    if (out.fd >= 0 && out.used > 0) out.used = write_behind(out.fd, out.buffer, out.used, out.used, out.failed);
}

inline void append(text_output& out, const char* data, std::size_t size) {
    if (out.buffer.size() - out.used < size) {
        if (size >= out.buffer.size()) {  // more than a buffer: written at once, behind the buffered bytes
            flush_output(out);
            write_now(out.fd, data, size, out.failed);
            return;
        }
        drain(out);
    }
    std::memcpy(out.buffer.data() + out.used, data, size);
    out.used += size;
}

}  // namespace

int open_output_file(text_output& out, const std::string& path, open_mode mode) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    switch (mode) {
        case open_mode::replace: flags |= O_TRUNC; break;
        case open_mode::append: flags |= O_APPEND; break;
        case open_mode::create_new: flags |= O_EXCL; break;
    }
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return errno;
    out.fd = fd;
    out.crlf = true;
    out.owns_fd = true;
    out.blank_nul = false;
    out.name = path;
    prepare(out);
    return 0;
}

bool open_console(text_output& out, std::string name) {
    int mode = ::fcntl(STDOUT_FILENO, F_GETFL);
    if (mode < 0 || (mode & O_ACCMODE) == O_RDONLY) return false;
    out.fd = STDOUT_FILENO;
    out.crlf = false;
    out.owns_fd = false;
    out.name = std::move(name);
    if (out.buffer.empty()) prepare(out);
    return true;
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

char* reserve_output(text_output& out, std::size_t count) {
    if (out.buffer.size() - out.used < count) drain(out);
    if (out.buffer.size() - out.used < count) {
        out.used = 0;  // a closed stream keeps nothing
        if (out.buffer.size() < count) out.buffer.resize(count);
    }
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
    finish_writes();
    if (out.fd >= 0 && out.used > 0) {
        write_now(out.fd, out.buffer.data(), out.used, out.failed);
        out.used = 0;
    }
    return !out.failed;
}

bool close_output(text_output& out) {
    if (out.fd < 0) return !out.failed;
    flush_output(out);
    if (out.owns_fd) {
        if (::close(out.fd) != 0) out.failed = true;
        out.fd = -1;
        out.owns_fd = false;
    }
    return !out.failed;
}

}  // namespace karven
