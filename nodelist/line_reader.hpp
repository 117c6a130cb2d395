// nodelist/line_reader: the nodelist stream, read one whole line at a time.
//
// The nodelist is MS-DOS text: a CR before a LF is dropped, and a Ctrl-Z
// byte ends the file. A file whose first line ends in a CR that no LF
// follows, and whose first block holds no LF at all (old Macintosh text),
// has a CR alone as its line end. Lines of any length arrive whole, with their newline
// when they had one. The file is read in large blocks into one buffer that
// grows only for a line longer than itself; read_line points line.node_line
// into that buffer, so reading allocates nothing per line.
//
// The bytes come from the file, or, when the file is an archive, from the
// member of it that nodelist/archive chose; nothing above the reader can
// tell the two apart. On the first pass the bytes are fed to the check of
// the CRC that the first line states.
#pragma once

#include "nodelist/archive.hpp"
#include "nodelist/crc.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace karven {

struct text_input {
    int fd = -1;
    file_kind kind = file_kind::text;  // what the file's first bytes say it is
    archive_member_handle member;      // the source of the bytes, for an archive
    bool sniff = false;                // a pipe: its first block is looked at for an archive
    // How lines end, known from the first bytes that hold a line end: a LF
    // (after a CR or not), or a CR alone, which is then read as a LF.
    enum class line_end_kind { unknown, lf, cr } line_ends = line_end_kind::unknown;
    // The last bytes read are CRs that end the first line, and the byte
    // behind them decides how lines end: their count.
    std::size_t held_crs = 0;
    crc_check crc;                     // fed on the first pass
    std::string reason;                // why reading failed, when that is known
    std::vector<char> buffer;
    std::size_t begin = 0;    // first unread byte
    std::size_t end = 0;      // end of the bytes read into the buffer
    std::size_t scanned = 0;  // bytes from `begin` known to hold no newline
    bool at_end = false;      // end of file or Ctrl-Z seen: nothing more to read
    bool consumed = false;    // something has been read since the last rewind
    bool failed = false;      // a read or a rewind failed
    bool too_long = false;    // a line longer than longest_line: reading stopped there
    bool halted = false;      // nothing more is to be read: the output failed
    bool ended_by_ctrl_z = false;  // the bytes ended at a Ctrl-Z
    bool line_had_cr = false;      // the line last read ended in CR LF
    // A regular file is expected to hold at least the bytes it had when it
    // was opened; one that ends sooner was cut while it was read.
    bool sized = false;
    std::int64_t size_at_open = 0;
};

extern text_input nodelist_file;

// The longest line the reader takes whole, counted with its line end. A
// nodelist line is a few hundred bytes at most; a file with a longer one is
// damaged, and reading stops there rather than letting the line take all
// memory.
constexpr std::size_t longest_line = std::size_t(64) << 20;

// Opens a file for reading. Returns 0 or the errno value; a directory is
// refused with EISDIR. A readable archive is opened at its member; one that
// cannot be read leaves in.failed and in.reason set.
[[nodiscard]] int open_input(text_input& in, const std::string& path);

// Reads from (a duplicate of) standard input. Returns 0 or the errno value.
[[nodiscard]] int open_standard_input(text_input& in);

// The name of the archive member that is read; empty for a plain file.
[[nodiscard]] std::string_view archive_member_name(const text_input& in);

// True when the reading ended before the end of the file: a read failed, or
// the run stopped it.
[[nodiscard]] inline bool stopped_early(const text_input& in) { return in.failed || in.halted; }

[[nodiscard]] inline bool is_open(const text_input& in) { return in.fd >= 0; }

// Reads the next line into line.node_line. Returns false at the end of the
// file, or when a read failed (then in.failed is set).
bool read_line(text_input& in);

// For scans that look at most lines only briefly: the unread lines in the
// buffer, up to and including the last line end (at the end of the file,
// all that is left), read from the file first when none is buffered; empty
// at the end of the file. The bytes are as the file holds them, CR LF not
// yet folded; they count as read, and stay valid until the next read.
std::span<char> read_block(text_input& in);

// The first bytes of the input, up to a buffer full (a quarter of a
// megabyte, less when the input ends sooner), read but not taken: the
// first read_block or read_line gives them again, so that a stream that
// cannot be read twice may be looked at before it is read. Empty once
// anything was read.
std::span<const char> peek_first_bytes(text_input& in);

// Makes line.node_line the line of the block (from read_block on `in`) that
// starts at `at` and ends at `end` (behind its newline), as read_line would
// give it. Each line of a block may be taken once.
void take_line(text_input& in, std::span<char> block, std::size_t at, std::size_t end);

// Where the line of `block` that holds position `at` begins and ends (behind
// its newline), looking no further back than `floor`.
[[nodiscard]] std::size_t line_begin(std::span<const char> block, std::size_t at, std::size_t floor = 0);
[[nodiscard]] std::size_t line_end(std::span<const char> block, std::size_t at);

// Gives back the lines of `block` (from read_block on `in`, with nothing
// read since) from `at` on, none of them taken: the next read begins there.
void give_back(text_input& in, std::span<char> block, std::size_t at);

// Goes back to the first byte. Sets in.failed when the stream cannot seek
// and has already been read from; a stream that failed stays failed. The
// first pass ends here.
void rewind_input(text_input& in);

// Reads the rest of the first pass, when it stopped early and its CRC is
// still wanted; the lines are dropped.
void finish_first_pass(text_input& in);

// True when rewind_input can go back to the first byte: the input is a
// file or an archive in a file, not a pipe.
[[nodiscard]] bool can_rewind(const text_input& in);

void close_input(text_input& in);

}  // namespace karven
