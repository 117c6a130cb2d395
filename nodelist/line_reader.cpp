// nodelist/line_reader: block reads, line splitting with memchr.
#include "nodelist/line_reader.hpp"

#include "nodelist/tokenizer.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace karven {

text_input nodelist_file;

namespace {

// A quarter of a megabyte a read: the output buffers get the larger share
// of the memory, and a read costs little next to a write.
constexpr std::size_t block_size = 1 << 18;
// Readable bytes kept behind the buffer's end, so that scans of a line may
// run in sixteen-byte steps up to its last byte.
constexpr std::size_t tail_padding = 64;

std::size_t usable(const text_input& in) { return in.buffer.size() - tail_padding; }

// Makes line.node_line the `length` bytes at `at` of the buffer.
void set_current_line(text_input& in, std::size_t at, std::size_t length) {
    set_line_text(std::string_view(in.buffer.data() + at, length), in.buffer.size() - (at + length));
}
constexpr char ctrl_z = 0x1A;

void fail_reading(text_input& in, int error) {
    in.failed = in.at_end = true;
    if (error != 0 && in.reason.empty()) in.reason = std::strerror(error);
}

// The end of a regular file that holds fewer bytes than it had when it
// was opened: the file was cut while it was read. (An archive member's
// bytes are checked by the archive itself.)
bool ended_short(const text_input& in) {
    return in.sized && in.kind == file_kind::text && ::lseek(in.fd, 0, SEEK_CUR) < in.size_at_open;
}

// The next bytes of the file, or of the archive member read from it.
ssize_t read_source(text_input& in, char* to, std::size_t size) {
    // An archive is never read as text, even when it could not be opened.
    if (in.kind != file_kind::text) return in.member ? read_member(*in.member, to, size, in.reason) : -1;
    for (;;) {
        const ssize_t n = ::read(in.fd, to, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

bool rewind_source(text_input& in) {
    // An archive member that nothing was read from is still at its start.
    if (in.kind != file_kind::text) return in.member && (!in.consumed || rewind_member(*in.member, in.reason));
    return ::lseek(in.fd, 0, SEEK_SET) >= 0;
}

// A pipe cannot be read twice, so an archive in it is found only in its
// first block, and refused there.
bool refuse_piped_archive(text_input& in, const char* fresh, std::size_t count) {
    in.sniff = false;
    const file_kind kind = recognise_file({fresh, std::min(count, recognised_head_size)});
    if (kind == file_kind::text) return false;
    in.reason = std::string(describe_kind(kind)) + " cannot be read from a pipe: name its file with /I";
    fail_reading(in, 0);
    return true;
}

using line_end_kind = text_input::line_end_kind;

// The CRs held back from the last block, now that it is known how lines
// end: a LF each under CR line ends (those still unread in the buffer), and
// fed to the CRC as they now stand.
void release_held_crs(text_input& in) {
    const char decided = in.line_ends == line_end_kind::cr ? '\n' : '\r';
    for (std::size_t k = 0; k < in.held_crs; ++k) {
        if (in.end > k && in.buffer[in.end - 1 - k] == '\r') in.buffer[in.end - 1 - k] = decided;
        if (wants_crc_bytes(in.crc)) add_crc_bytes(in.crc, &decided, 1);
    }
    in.held_crs = 0;
}

// Learns how lines end from the first bytes that hold a line end: any LF
// among them keeps today's rule (a LF ends a line, a CR before it is
// dropped); CRs without a LF are old Macintosh text, where every CR of the
// fresh bytes becomes a LF. Returns how many of them go to the CRC now: all
// but CRs at their end, whose meaning the next byte decides.
std::size_t fold_line_ends(text_input& in, char* fresh, std::size_t count) {
    if (in.line_ends == line_end_kind::unknown) {
        if (std::memchr(fresh, '\n', count)) {
            in.line_ends = line_end_kind::lf;
            release_held_crs(in);
            return count;
        }
        std::size_t run = 0;  // where the CRs begin that the byte behind them decides
        if (in.held_crs == 0) {
            const auto* cr = static_cast<const char*>(std::memchr(fresh, '\r', count));
            if (!cr) return count;
            run = static_cast<std::size_t>(cr - fresh);
        }
        std::size_t behind = run;
        while (behind < count && fresh[behind] == '\r') ++behind;
        if (behind == count && !in.at_end) {
            in.held_crs += count - run;
            return run;
        }
        in.line_ends = line_end_kind::cr;
        release_held_crs(in);
    }
    if (in.line_ends == line_end_kind::cr) std::replace(fresh, fresh + count, '\r', '\n');
    return count;
}

// Nothing more is read: the source has no more bytes, or (`by_ctrl_z`) a
// Ctrl-Z ended the text behind the bytes already taken.
void reach_end_of_file(text_input& in, bool by_ctrl_z = false) {
    if (!by_ctrl_z && ended_short(in)) {
        in.reason = "the file was cut short while it was read";
        fail_reading(in, 0);
    }
    in.at_end = true;
    in.ended_by_ctrl_z = by_ctrl_z;
    if (in.held_crs > 0) fold_line_ends(in, in.buffer.data() + in.end, 0);
    end_crc_bytes(in.crc);
}

// Whether the file ends right behind a line of longest_line bytes that
// fills the buffer: the last line, without a line end, is then whole.
// Sets `at_end` when it does.
bool ends_behind_longest_line(text_input& in) {
    char next;
    const ssize_t n = read_source(in, &next, 1);
    if (n < 0) {
        fail_reading(in, in.kind == file_kind::text ? errno : 0);
        return true;
    }
    if (n == 1 && next != ctrl_z) return false;
    reach_end_of_file(in, n == 1);
    return true;
}

// Reads the next block behind the unread bytes. Leaves `at_end` set when
// nothing more will come.
void fill(text_input& in) {
    if (in.begin > 0) {
        std::memmove(in.buffer.data(), in.buffer.data() + in.begin, in.end - in.begin);
        in.end -= in.begin;
        in.begin = 0;
    }
    if (in.end == usable(in)) {
        // The unread bytes are one line that fills the buffer.
        if (usable(in) >= longest_line) {
            if (ends_behind_longest_line(in)) return;
            in.too_long = true;
            fail_reading(in, 0);
            in.end = in.begin;
            return;
        }
        try {
            in.buffer.resize(usable(in) * 2 + tail_padding);
        } catch (const std::bad_alloc&) {
            fail_reading(in, ENOMEM);
            in.end = in.begin;
            return;
        }
    }
    ssize_t n = read_source(in, in.buffer.data() + in.end, usable(in) - in.end);
    if (n < 0) {
        // An archive's reader has given its own reason.
        fail_reading(in, in.kind == file_kind::text ? errno : 0);
    } else if (n == 0) {
        reach_end_of_file(in);
    } else {
        char* fresh = in.buffer.data() + in.end;
        if (in.sniff && refuse_piped_archive(in, fresh, static_cast<std::size_t>(n))) return;
        if (auto* z = static_cast<char*>(std::memchr(fresh, ctrl_z, static_cast<std::size_t>(n)))) {
            n = z - fresh;
            in.at_end = in.ended_by_ctrl_z = true;
        }
        const std::size_t checked = in.line_ends == line_end_kind::lf ? static_cast<std::size_t>(n)
                                                                     : fold_line_ends(in, fresh, static_cast<std::size_t>(n));
        if (wants_crc_bytes(in.crc)) add_crc_bytes(in.crc, fresh, checked);
        if (in.at_end) end_crc_bytes(in.crc);
        in.end += static_cast<std::size_t>(n);
    }
}

// What the file's first bytes say it is; an archive is opened at its
// member.
void open_source(text_input& in) {
    char head[recognised_head_size];
    ssize_t n;
    do n = ::pread(in.fd, head, sizeof head, 0);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        in.sniff = true;  // a pipe or a terminal
        return;
    }
    in.kind = recognise_file({head, static_cast<std::size_t>(n)});
    if (!is_readable_archive(in.kind)) return;
    in.member = open_archive_member(in.fd, in.kind, in.reason);
    if (!in.member) fail_reading(in, 0);
}

}  // namespace

namespace {

int start_input(text_input& in, int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return EISDIR;
    }
    in = text_input{};
    in.fd = fd;
    in.sized = S_ISREG(st.st_mode);
    in.size_at_open = in.sized ? static_cast<std::int64_t>(st.st_size) : 0;
    in.buffer.resize(block_size + tail_padding);
    open_source(in);
    return 0;
}

}  // namespace

int open_input(text_input& in, const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    return start_input(in, fd);
}

int open_standard_input(text_input& in) {
    int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return errno;
    return start_input(in, fd);
}

std::string_view archive_member_name(const text_input& in) {
    return in.member ? std::string_view(member_name(*in.member)) : std::string_view();
}

bool read_line(text_input& in) {
    if (in.fd < 0 || in.halted) return false;
    in.consumed = true;
    for (;;) {
        char* base = in.buffer.data();
        const std::size_t from = in.begin + in.scanned;
        if (from < in.end) {
            if (auto* nl = static_cast<char*>(std::memchr(base + from, '\n', in.end - from))) {
                std::size_t stop = static_cast<std::size_t>(nl - base);
                std::size_t length = stop + 1 - in.begin;
                in.line_had_cr = stop > in.begin && base[stop - 1] == '\r';
                if (in.line_had_cr) {
                    base[stop - 1] = '\n';  // CR LF arrives as one newline
                    --length;
                }
                set_current_line(in, in.begin, length);
                in.begin = stop + 1;
                in.scanned = 0;
                return true;
            }
            in.scanned = in.end - in.begin;
        }
        if (in.at_end) {
            if (in.begin == in.end) return false;
            in.line_had_cr = false;
            set_current_line(in, in.begin, in.end - in.begin);
            in.begin = in.end;
            in.scanned = 0;
            return true;
        }
        fill(in);
    }
}

std::span<char> read_block(text_input& in) {
    if (in.fd < 0 || in.halted) return {};
    in.consumed = true;
    for (;;) {
        char* base = in.buffer.data();
        if (in.begin < in.end) {
            std::size_t stop = in.end;
            if (!in.at_end) {
                auto* nl = static_cast<char*>(::memrchr(base + in.begin, '\n', in.end - in.begin));
                stop = nl ? static_cast<std::size_t>(nl - base) + 1 : 0;
            }
            if (stop > in.begin) {
                std::span<char> block(base + in.begin, stop - in.begin);
                in.begin = stop;
                in.scanned = 0;
                return block;
            }
        } else if (in.at_end) {
            return {};
        }
        fill(in);
    }
}

std::span<const char> peek_first_bytes(text_input& in) {
    if (in.fd < 0 || in.halted || in.consumed) return {};
    while (!in.at_end && in.end < usable(in)) fill(in);
    return {in.buffer.data() + in.begin, in.end - in.begin};
}

std::size_t line_begin(std::span<const char> block, std::size_t at, std::size_t floor) {
    if (at <= floor) return floor;
    auto* nl = static_cast<const char*>(::memrchr(block.data() + floor, '\n', at - floor));
    return nl ? static_cast<std::size_t>(nl - block.data()) + 1 : floor;
}

std::size_t line_end(std::span<const char> block, std::size_t at) {
    auto* nl = static_cast<const char*>(std::memchr(block.data() + at, '\n', block.size() - at));
    return nl ? static_cast<std::size_t>(nl - block.data()) + 1 : block.size();
}

void take_line(text_input& in, std::span<char> block, std::size_t at, std::size_t end) {
    std::size_t length = end - at;
    if (length >= 2 && block[end - 1] == '\n' && block[end - 2] == '\r') {
        block[end - 2] = '\n';  // CR LF arrives as one newline
        --length;
    }
    set_current_line(in, static_cast<std::size_t>(block.data() - in.buffer.data()) + at, length);
}

void give_back(text_input& in, std::span<char> block, std::size_t at) {
    in.begin = static_cast<std::size_t>(block.data() - in.buffer.data()) + at;
    in.scanned = 0;
}

void rewind_input(text_input& in) {
    // Nothing read since the start: the bytes peek_first_bytes holds are
    // the first, and fed to the CRC once already.
    if (in.fd < 0 || in.failed || !in.consumed) return;
    finish_first_pass(in);
    drop_crc_check(in.crc);  // a pass that a read failure cut short is not checked
    if (!rewind_source(in)) {
        fail_reading(in, in.kind == file_kind::text ? errno : 0);
        return;
    }
    in.begin = in.end = in.scanned = 0;
    in.at_end = false;
    in.consumed = false;
    in.held_crs = 0;  // read again and decided again
}

void finish_first_pass(text_input& in) {
    if (!in.consumed || in.halted) return;
    while (wants_crc_bytes(in.crc) && !in.at_end) {
        in.begin = in.end;  // nothing buffered is wanted any more
        in.scanned = 0;
        fill(in);
    }
}

bool can_rewind(const text_input& in) { return in.fd >= 0 && ::lseek(in.fd, 0, SEEK_CUR) >= 0; }

void close_input(text_input& in) {
    in.member.reset();
    if (in.fd >= 0) ::close(in.fd);
    in.fd = -1;
}

}  // namespace karven
