// Output streams many times the size of their buffer: the full buffers are
// written in the background while the next one fills. Every byte must
// arrive once and in order, a flush must leave every byte in the file, a
// failed write must reach its own stream's flag and no other, and bytes of
// two streams on one file must keep the order they were flushed in.
#include "platform/output.hpp"
#include "platform/whole_file.hpp"
#include "platform/writer.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace karven::test {
namespace {

// A file of its own, removed at the end.
struct scratch_file {
    std::string path;
    scratch_file() {
        char name[] = "/tmp/karven-output-XXXXXX";
        int fd = ::mkstemp(name);
        if (fd >= 0) ::close(fd);
        path = name;
    }
    ~scratch_file() { ::unlink(path.c_str()); }
    [[nodiscard]] std::string read() const {
        std::string bytes;
        int fd = ::open(path.c_str(), O_RDONLY);
        char chunk[65536];
        for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<std::size_t>(n));
        ::close(fd);
        return bytes;
    }
};

// Lines of varying length, each numbered, about `size` bytes in all.
std::string numbered_lines(std::size_t size) {
    std::string text;
    std::uint64_t state = 7;
    for (int i = 0; text.size() < size; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        text += std::to_string(i) + std::string(state >> 58, 'x') + "\n";
    }
    return text;
}

std::string with_crlf(const std::string& text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Puts `text` in pieces of varying size, by each of the ways a layout
// writes: text whose line ends are translated, text already in CR LF, and
// room filled in place.
void put_in_pieces(text_output& out, const std::string& text) {
    std::size_t at = 0;
    for (int k = 0; at < text.size(); ++k) {
        const std::size_t n = std::min<std::size_t>(text.size() - at, 1 + (k * 37) % 2000);
        const std::string piece = text.substr(at, n);
        if (k % 3 == 0) {
            put_text(out, piece);
        } else if (k % 3 == 1) {
            put_crlf_text(out, with_crlf(piece));
        } else {
            const std::string bytes = with_crlf(piece);
            char* room = reserve_output(out, bytes.size());
            bytes.copy(room, bytes.size());
            commit_output(out, bytes.size());
        }
        at += n;
    }
}

std::size_t open_descriptors() {
    std::size_t count = 0;
    for (int fd = 0; fd < 1024; ++fd) count += ::fcntl(fd, F_GETFD) != -1;
    return count;
}

// Past some megabytes the writer has the kernel write the file out and
// drop the replaced file's cached pages, which must change no byte of
// either; the replaced file is let go at the close.
TEST(OutputStream, BytesOfManyBuffersArriveOnceAndInOrder) {
    for (std::size_t size :
         {std::size_t(1) << 10, std::size_t(300) << 10, std::size_t(3) << 20, std::size_t(21) << 20}) {
        scratch_file file;
        {
            text_output old;
            ASSERT_EQ(open_replacing(old, file.path), 0);
            put_bytes(old, std::string(size, 'o'));
            ASSERT_TRUE(close_output(old));
        }
        const std::size_t descriptors = open_descriptors();
        text_output out;
        ASSERT_EQ(open_replacing(out, file.path), 0);
        const std::string text = numbered_lines(size);
        put_in_pieces(out, text);
        // A piece larger than the whole buffer goes out directly, behind
        // what was put before it.
        put_bytes(out, std::string(1 << 20, 'L'));
        put_text(out, "end\n");
        EXPECT_TRUE(close_output(out));
        EXPECT_EQ(open_descriptors(), descriptors) << "size " << size;
        const std::string expected = with_crlf(text) + std::string(1 << 20, 'L') + "end\r\n";
        EXPECT_TRUE(file.read() == expected) << "size " << size;
    }
}

// Each round ends at another place behind the last full buffer, so that
// some flushes come while that buffer is still being written.
TEST(OutputStream, FlushLeavesEveryByteInTheFile) {
    scratch_file file;
    text_output out;
    ASSERT_EQ(open_replacing(out, file.path), 0);
    std::size_t put = 0;
    for (int round = 0; round < 40; ++round) {
        const std::string text = numbered_lines((std::size_t(100) << 10) * (1 + round % 7) + 997 * round);
        put_in_pieces(out, text);
        put += with_crlf(text).size();
        ASSERT_TRUE(flush_output(out));
        // The bytes go to the file that takes the name at the close.
        struct stat st {};
        ASSERT_EQ(::fstat(out.fd, &st), 0);
        ASSERT_EQ(static_cast<std::size_t>(st.st_size), put) << "round " << round;
    }
    EXPECT_TRUE(close_output(out));
}

TEST(OutputStream, FailedWriteReachesItsOwnStreamOnly) {
    scratch_file file;
    text_output full, sound;
    ASSERT_EQ(open_replacing(full, "/dev/full"), 0);
    ASSERT_EQ(open_replacing(sound, file.path), 0);
    const std::string text = numbered_lines(std::size_t(2) << 20);
    // The streams take turns, so that the writer holds a buffer of one
    // while the other writes.
    for (std::size_t at = 0; at < text.size(); at += 100000) {
        put_bytes(full, text.substr(at, 100000));
        put_bytes(sound, text.substr(at, 100000));
    }
    EXPECT_FALSE(flush_output(full));
    EXPECT_TRUE(full.failed);
    EXPECT_TRUE(close_output(sound));
    EXPECT_FALSE(sound.failed);
    EXPECT_FALSE(close_output(full));
    EXPECT_TRUE(file.read() == text);
}

// Two streams appending to one file, as the program's messages and a
// listing share the terminal: a message flushed while a full buffer of the
// other stream is being written stands behind that buffer's bytes.
TEST(OutputStream, StreamsOnOneFileKeepTheOrderOfTheirWrites) {
    for (int round = 0; round < 10; ++round) {
        scratch_file file;
        text_output listing, messages;
        ASSERT_EQ(open_appending(listing, file.path), 0);
        ASSERT_EQ(open_appending(messages, file.path), 0);
        const std::string text = numbered_lines((std::size_t(2) << 20) + 4999 * round);
        const std::size_t half = text.find('\n', text.size() / 2) + 1;
        const std::string message = "a message between\r\n";
        put_in_pieces(listing, text.substr(0, half));
        put_text(messages, "a message between\n");
        ASSERT_TRUE(flush_output(messages));
        put_in_pieces(listing, text.substr(half));
        EXPECT_TRUE(close_output(listing));
        EXPECT_TRUE(close_output(messages));

        const std::string written = file.read();
        const std::string expected = with_crlf(text);
        const std::size_t at = written.find(message);
        ASSERT_NE(at, std::string::npos);
        EXPECT_GT(at, 0u) << "the listing's full buffer was handed over before the message";
        EXPECT_LE(at, with_crlf(text.substr(0, half)).size());
        EXPECT_TRUE(written.substr(0, at) + written.substr(at + message.size()) == expected) << "round " << round;
    }
}

// An appended file is locked from its opening to its close, so that
// another run waits its turn; each file of this run on its own.
TEST(OutputStream, AppendedFileIsLockedUntilItIsClosed) {
    scratch_file one, two;
    text_output first, second;
    ASSERT_EQ(open_appending(first, one.path), 0);
    ASSERT_EQ(open_appending(second, two.path), 0);
    auto locked_elsewhere = [](const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        return locked;
    };
    EXPECT_TRUE(locked_elsewhere(one.path));
    EXPECT_TRUE(locked_elsewhere(two.path));
    put_text(second, "a line\n");
    EXPECT_TRUE(close_output(second));
    EXPECT_FALSE(locked_elsewhere(two.path));
    EXPECT_TRUE(locked_elsewhere(one.path));
    EXPECT_TRUE(close_output(first));
    EXPECT_FALSE(locked_elsewhere(one.path));
}

// The hand-over itself: the bytes behind the handed-over part stay, at the
// start of the buffer, for the caller to go on with.
TEST(WriteBehind, KeepsTheBytesNotHandedOver) {
    struct hand_over {
        std::size_t count, used;
    };
    for (const hand_over& h : {hand_over{1000, 1000}, hand_over{600, 1000}, hand_over{0, 10}, hand_over{1, 4096}}) {
        scratch_file file;
        int fd = ::open(file.path.c_str(), O_WRONLY | O_TRUNC);
        ASSERT_GE(fd, 0);
        std::string expected;
        int failed = 0;
        std::vector<char> buffer(8192);
        for (int round = 0; round < 3; ++round) {
            std::string bytes(h.used, '\0');
            for (std::size_t i = 0; i < h.used; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + round) % 26);
            bytes.copy(buffer.data(), h.used);
            const std::size_t kept = write_behind(fd, -1, buffer, h.count, h.used, failed);
            ASSERT_EQ(kept, h.used - h.count);
            EXPECT_EQ(std::string(buffer.data(), kept), bytes.substr(h.count)) << h.count << " of " << h.used;
            EXPECT_GE(buffer.size(), 8192u);
            expected += bytes.substr(0, h.count);
        }
        finish_writes();
        EXPECT_EQ(failed, 0);
        ::close(fd);
        EXPECT_TRUE(file.read() == expected) << h.count << " of " << h.used;
    }
}

// A write that fails in the background sets the error it was handed over
// with, the system's errno value, by the time the writer is next waited
// for, whoever waits.
TEST(WriteBehind, FailureSetsTheFlagItCameWith) {
    scratch_file file;
    const int full = ::open("/dev/full", O_WRONLY);
    const int sound = ::open(file.path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(full, 0);
    ASSERT_GE(sound, 0);
    for (bool wait_by_writing : {false, true}) {
        int full_failed = 0, sound_failed = 0;
        std::vector<char> buffer(4096, 'x');
        EXPECT_EQ(write_behind(full, -1, buffer, 4096, 4096, full_failed), 0u);
        if (wait_by_writing) write_now(sound, "sound", 5, sound_failed);
        else finish_writes();
        EXPECT_EQ(full_failed, ENOSPC) << (wait_by_writing ? "waited by a write" : "waited for");
        EXPECT_EQ(sound_failed, 0);
        // Nothing more is handed over from a stream that failed.
        buffer.assign(4096, 'y');
        EXPECT_EQ(write_behind(sound, -1, buffer, 4096, 4096, full_failed), 0u);
        finish_writes();
    }
    ::close(full);
    ::close(sound);
    EXPECT_EQ(file.read(), "sound");
}

}  // namespace
}  // namespace karven::test

namespace karven::test {
namespace {

struct message_case {
    const char* name;
    std::vector<std::string> pieces;  // written as they stand, each followed by a flush
    std::string text;                 // what the file holds of them
};

void PrintTo(const message_case& c, std::ostream* os) { *os << c.name; }

class MessageText : public ::testing::TestWithParam<message_case> {};

// The bytes before and after the message text are written as they are;
// inside it no line a tosser takes for its own can be made, however the
// writes and the flushes cut the lines.
TEST_P(MessageText, ForgesNoLineWhereverTheWritesEnd) {
    const message_case& c = GetParam();
    scratch_file file;
    text_output out;
    ASSERT_EQ(open_replacing(out, file.path), 0);
    put_bytes(out, std::string("\x01\n\0HEAD\r", 8));
    begin_message_text(out);
    EXPECT_TRUE(holds_message_text(out));
    for (const std::string& piece : c.pieces) {
        put_crlf_text(out, piece);
        ASSERT_TRUE(flush_output(out));
    }
    end_message_text(out);
    EXPECT_FALSE(holds_message_text(out));
    put_text(out, "\n--- own\n");
    ASSERT_TRUE(close_output(out));
    const std::string expected = std::string("\x01\n\0HEAD\r", 8) + c.text + "\r\n--- own\r\n";
    EXPECT_EQ(file.read(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, MessageText,
    ::testing::Values(
        message_case{"seen_by_cut_by_a_flush", {"x\r\nSEE", "N-BY: 1/1\r\n"}, "x\r\n SEEN-BY: 1/1\r\n"},
        message_case{"tear_one_dash_at_a_time", {"-", "-", "-x\r\n"}, " ---x\r\n"},
        message_case{"origin_cut_in_its_word", {" * Orig", "in: x\r\n"}, "  * Origin: x\r\n"},
        message_case{"area_in_lower_case", {"area:y\r\n"}, " area:y\r\n"},
        message_case{"kludge", {"\x01MSGID: 1:1/1 1\r\n"}, " ?MSGID: 1:1/1 1\r\n"},
        message_case{"a_start_cut_short_by_its_line_end", {"--", "\r\nSEEN-BY\r\n"}, "--\r\nSEEN-BY\r\n"},
        message_case{"a_start_cut_short_by_the_end", {"SEEN-B"}, "SEEN-B"},
        message_case{"line_end_cut_by_a_flush", {"a\r", "\nSEEN-BY: 1\r\n"}, "a\r\n SEEN-BY: 1\r\n"},
        message_case{"lone_cr_cut_by_a_flush", {"a\r", "SEEN-BY: 1\r\n"}, "a?SEEN-BY: 1\r\n"},
        message_case{"lone_cr_at_the_end", {"a\r"}, "a?"},
        message_case{"lf_alone_ends_a_line", {"{}\nAREA:x\n"}, "{}\r\n AREA:x\r\n"},
        message_case{"control_bytes_and_delete", {std::string("\t\x7f\0\x1b[2J\x0e\r\n", 10)}, "????[2J?\r\n"},
        message_case{"start_inside_a_line_is_kept", {"x SEEN-BY: --- AREA:\r\n"}, "x SEEN-BY: --- AREA:\r\n"},
        message_case{"high_bytes_kept", {"\x80\x9b\xff\r\n"}, "\x80\x9b\xff\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Megabytes of message text written in small pieces, in each of the ways
// a layout writes, come out as the same text written whole: the check
// does not depend on where the buffers end.
TEST(MessageText, IsTheSameWrittenWholeOrInPieces) {
    std::string text;
    const std::string forged[] = {"SEEN-BY: 1/1", "\x01PATH: 1/1", "--- tear", "AREA:X", " * Origin: (1:1/1)"};
    std::size_t count = 0;
    for (const std::string& line : [] {
             std::vector<std::string> lines;
             const std::string numbered = numbered_lines(std::size_t(5) << 20);
             for (std::size_t at = 0, end; (end = numbered.find('\n', at)) != std::string::npos; at = end + 1)
                 lines.push_back(numbered.substr(at, end - at));
             return lines;
         }()) {
        text += line + "\n";
        if (line.size() % 5 == 0) text += forged[count++ % 5] + "\n";
    }
    std::string written[2];
    for (int whole = 0; whole < 2; ++whole) {
        scratch_file file;
        text_output out;
        ASSERT_EQ(open_replacing(out, file.path), 0);
        begin_message_text(out);
        if (whole) put_crlf_text(out, with_crlf(text));
        else put_in_pieces(out, text);
        end_message_text(out);
        ASSERT_TRUE(close_output(out));
        written[whole] = file.read();
    }
    EXPECT_TRUE(written[0] == written[1]);
    EXPECT_EQ(written[1].size(), with_crlf(text).size() + count);  // one blank a forged line
    EXPECT_EQ(written[1].find('\x01'), std::string::npos);
}

}  // namespace
}  // namespace karven::test
