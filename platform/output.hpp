// platform/output: buffered output streams for files and the terminal.
//
// Every byte the program writes goes through a text_output: the console
// messages (routed by platform/messages), the extracted text and the packet
// records. A stream opened on a
// file stores each line feed of text as CR LF; the terminal gets LF alone.
// Binary records are written byte for byte with put_bytes. Write errors are
// not returned call by call: they are remembered in `failed` and reported
// once, when the run ends. How a file is opened and how it gets its name
// only when whole is platform/whole_file's part.
#pragma once

#include "platform/charset.hpp"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace karven {

enum class file_placing {
    in_place,     // written under its name: a terminal, a FIFO, a device, an appended file
    replace,      // written beside its target, then put in its place
    new_name,     // written beside, then given the first free one of final_names (a packet)
    copy_over,    // written elsewhere, then copied over its target (other links, a locked folder)
};

struct text_output {
    int fd = -1;
    bool crlf = false;         // store "\n" as "\r\n"
    bool owns_fd = false;      // close() the descriptor at the end
    bool failed = false;       // a write, the close or the final rename failed
    int error = 0;             // the errno value of the first failure; 0 when none was given
    int background_error = 0;  // set by the writer thread when a write it made for this stream failed
    bool whole_lines = false;  // every write ends at a line end (an appended file)
    bool created = false;      // an appended file that this run made
    bool held = false;         // kept in the buffer, written nowhere until choose_message_stream
    std::string name;          // as shown in messages
    // When set, the bytes are written in UTF-8, converted from this
    // character set as they leave the buffer.
    list_charset* to_utf8 = nullptr;
    std::vector<char> converted;
    std::vector<char> buffer;
    std::size_t used = 0;

    // How the file takes its place (platform/whole_file): written where it
    // stands, or made unnamed (else under `temp_path`) and given its name
    // when whole, or copied over its target then.
    file_placing placing = file_placing::in_place;
    std::string temp_path;  // a named temporary file beside the target; empty when it has no name
    std::vector<std::string> final_names;
    std::string final_path;  // the name it got
    bool durable = false;    // flushed to disk before it takes its name, also when it replaces a file
    // The file a listing replaces, open so that its cached pages can be
    // dropped while the new one is written (and, under copy_over, so that
    // the new one is copied into it); else -1.
    int replaced_fd = -1;
    // An appended file: its length when it was opened, and the bytes this
    // stream has added since; -1 when not appended.
    long long append_start = -1;
    long long appended = 0;

    // Packet message text (begin_message_text): the buffered bytes from
    // message_from on are not checked yet; no_message when the stream holds
    // none. message_line_start: the byte there begins a line.
    static constexpr std::size_t no_message = static_cast<std::size_t>(-1);
    std::size_t message_from = no_message;
    bool message_line_start = true;
    std::vector<char> checked;

    // Called once, at the first failed write.
    void (*on_failure)() = nullptr;
};
// A stream with bytes handed to the writer thread must not be destroyed or
// moved before flush_output or close_output has waited for them.

// Makes `out` a stream with CR LF line ends on the file open on `fd`, which
// it closes at the end.
void start_file_stream(text_output& out, int fd, const std::string& name);

// Makes `out` a stream on standard output with LF line ends. Returns false
// when standard output is not open for writing.
bool open_console(text_output& out, std::string name);

[[nodiscard]] inline bool is_open(const text_output& out) { return out.fd >= 0; }

void put_text(text_output& out, std::string_view text);   // line feeds translated
// Text whose line ends are already CR LF, as a file wants them: written as it
// stands.
void put_crlf_text(text_output& out, std::string_view text);
void put_bytes(text_output& out, std::string_view bytes); // byte for byte
void put_char(text_output& out, char c);                   // translated like text
void put_blanks(text_output& out, std::size_t count);

// "%W.Ps": at most `precision` characters of `text`, right-aligned in `width` columns.
void put_right(text_output& out, std::string_view text, std::size_t width, std::size_t precision);
// The most that reserve_output gives room for at once.
constexpr std::size_t output_reserve_most = 4096;
// Room for `count` bytes (at most output_reserve_most) at the end of the
// buffer, to be filled by the caller and taken with commit_output. Inline
// where the buffer has the room, as it has for nearly every entry.
[[nodiscard]] char* reserve_output_room(text_output& out, std::size_t count);
[[nodiscard]] inline char* reserve_output(text_output& out, std::size_t count) {
    if (out.buffer.size() - out.used >= count) [[likely]]
        return out.buffer.data() + out.used;
    return reserve_output_room(out, count);
}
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

// The text of a packed message is the list's bytes, and a tosser takes a CR
// for the end of a line and some lines for its own: a kludge (Ctrl-A), the
// SEEN-BY lines, the area line, the tear line and the origin line. From
// begin_message_text on, whatever is written to `out`, through any of the
// calls here, is written so that it forges none of them: each byte below 32
// but the CR LF of a line end, and 127, as "?", and a line that begins like
// one of those lines behind one blank. end_message_text ends this, so that
// the program's own trailer lines are written as they are. The check is
// made as the bytes leave the buffer: a stream without message text pays
// nothing for it.
void begin_message_text(text_output& out);
void end_message_text(text_output& out);
[[nodiscard]] inline bool holds_message_text(const text_output& out) {
    return out.message_from != text_output::no_message;
}

// Writes the buffer out (in an appended file, up to its last line end).
// Returns false if this or an earlier write failed.
bool flush_output(text_output& out);
// Writes out the rest and closes the stream (the console is flushed, not
// closed). With `keep`, a file made to take its name when whole now takes
// it; without it, the target stays as it was (an appended file is cut back
// to its old length). Returns false if any write, the close or the naming
// failed.
bool close_output(text_output& out, bool keep = true);

// A file or member name as it is shown on the console, in a header line or
// in a packet: each byte below 32, and 127, written as "?", so that a name
// from outside (an archive's member) can neither steer the terminal nor
// begin a line of its own. The file itself is opened by its real name.
// On a terminal whose locale is UTF-8 (see show_names_in) the name is also
// made UTF-8, as name_to_utf8 does it.
[[nodiscard]] std::string shown_name(std::string_view name);

// The same with the name's other bytes as they are, for a header line in
// `out`, which converts them itself where it converts (then a byte that
// would be a C1 control is "?" too).
[[nodiscard]] std::string listed_name(std::string_view name, const text_output& out);

// Makes shown_name convert names from `cs` (null: not at all), for
// messages that go to a terminal whose locale is UTF-8.
void show_names_in(const list_charset* cs);

// Standard output: the terminal's listing, and the program's messages
// unless they go to standard error.
extern text_output console;
// Standard error, for the messages of a run whose listing has standard
// output to itself.
extern text_output error_console;

// Opens error_console on standard error, when it is open for writing and
// not yet opened; else the stream stays closed and drops what it is given.
void open_error_console();

// Ends the process as a write to a closed pipe does when SIGPIPE is not
// ignored, quietly with the shell's status 141, as cat and grep end.
[[noreturn]] void end_as_closed_pipe();

}  // namespace karven
