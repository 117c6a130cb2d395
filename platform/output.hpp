// platform/output: buffered output streams for files and the terminal.
//
// Every byte the program writes goes through a text_output: the console
// messages, the extracted text and the packet records. A stream opened on a
// file stores each line feed of text as CR LF; the terminal gets LF alone.
// Binary records are written byte for byte with put_bytes. Write errors are
// not returned call by call: they are remembered in `failed` and reported
// once, when the run ends.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace karven {

struct text_output {
    int fd = -1;
    bool crlf = false;       // store "\n" as "\r\n"
    bool owns_fd = false;    // close() the descriptor at the end
    bool failed = false;     // a write or the close failed
    bool blank_nul = false;  // write a NUL byte of text as a blank (packet message text)
    std::string name;        // as shown in messages
    std::vector<char> buffer;
    std::size_t used = 0;
};

enum class open_mode { replace, append, create_new };

// Opens a file for output with CR LF line ends. Returns 0 or the errno value.
[[nodiscard]] int open_output_file(text_output& out, const std::string& path, open_mode mode);

// Makes `out` a stream on standard output with LF line ends. Returns false
// when standard output is not open for writing.
bool open_console(text_output& out, std::string name);

[[nodiscard]] inline bool is_open(const text_output& out) { return out.fd >= 0; }

void put_text(text_output& out, std::string_view text);   // line feeds translated
// Text whose line ends are already CR LF, as a file wants them: written as it
// stands (NUL bytes excepted, under blank_nul).
void put_crlf_text(text_output& out, std::string_view text);
void put_bytes(text_output& out, std::string_view bytes); // byte for byte
void put_char(text_output& out, char c);                   // translated like text
void put_blanks(text_output& out, std::size_t count);

// "%W.Ps": at most `precision` characters of `text`, right-aligned in `width` columns.
void put_right(text_output& out, std::string_view text, std::size_t width, std::size_t precision);
// Room for `count` bytes (at most 4 KiB) at the end of the buffer, to be
// filled by the caller and taken with commit_output.
[[nodiscard]] char* reserve_output(text_output& out, std::size_t count);
inline void commit_output(text_output& out, std::size_t count) { out.used += count; }
// The end of a line: CR LF in a file, LF on the terminal.
void put_line_end(text_output& out);
// "%-Ws": the whole text, left-aligned and padded to at least `width` columns.
void put_left(text_output& out, std::string_view text, std::size_t width);

// One argument of print(): a text, or a single character for %c.
struct print_arg {
    print_arg(std::string_view t) : text(t) {}
    print_arg(const std::string& t) : text(t) {}
    print_arg(const char* t) : text(t) {}
    print_arg(char c) : one(c), is_char(true) {}
    [[nodiscard]] std::string_view view() const { return is_char ? std::string_view(&one, 1) : text; }
    std::string_view text;
    char one = 0;
    bool is_char = false;
};

// A small printf for texts: %s, %c, %W.Ps, %-Ws, %Ws and %%. Text is
// translated like put_text.
void print_list(text_output& out, std::string_view format, std::initializer_list<print_arg> args);

template <typename... Args>
void print(text_output& out, std::string_view format, const Args&... args) {
    print_list(out, format, {print_arg(args)...});
}

// Writes the buffer out. Returns false if this or an earlier write failed.
bool flush_output(text_output& out);
// Flushes and closes (the console is flushed, not closed). Returns false if
// any write or the close failed.
bool close_output(text_output& out);

// Standard output for the program's messages.
extern text_output console;

// Prints a console message and makes it visible at once.
template <typename... Args>
void say(std::string_view format, const Args&... args) {
    print(console, format, args...);
    flush_output(console);
}

}  // namespace karven
