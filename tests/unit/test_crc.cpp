// The CRC-16 by tables against the same CRC taken bit by bit, the CRC a
// first line states, and the check fed with a file in blocks of any size.
#include "nodelist/crc.hpp"
#include "support/line_model.hpp"

#include <gtest/gtest.h>

#include <string>

namespace karven::test {
namespace {

// The ways of taking the CRC: the widest the processor allows (folded by
// carry-less multiplication for runs of 64 bytes and more on most x86-64
// machines, 256 bits at a time on some), folded 128 bits at a time, and
// by the tables alone.
using crc_function = std::uint16_t (*)(std::uint16_t, const char*, std::size_t);
const crc_function crc_ways[] = {update_crc16, update_crc16_by_narrow_folds, update_crc16_by_tables};

TEST(Crc16, IsTheBitwiseCrcAtEveryLengthAndAlignment) {
    std::string bytes;
    for (unsigned i = 0; i < 300; ++i) bytes += static_cast<char>((i * 167 + 13) ^ (i >> 3));
    for (crc_function crc : crc_ways) {
        EXPECT_EQ(crc(0, "123456789", 9), 0x31C3);  // the check value of CRC-16/XMODEM
        for (std::size_t from = 0; from < 9; ++from)
            for (std::size_t length = 0; from + length <= 290; ++length)
                ASSERT_EQ(crc(0, bytes.data() + from, length), crc16_bitwise(bytes.substr(from, length)))
                    << "from " << from << ", length " << length;
        // Going on from a CRC is the CRC of the bytes joined.
        EXPECT_EQ(crc(crc(0, bytes.data(), 123), bytes.data() + 123, 177), crc16_bitwise(bytes));
    }
}

// Long runs are taken in four lanes (or four folded blocks) and joined;
// every split of a run into lanes and a rest gives the plain CRC, also
// going on from a CRC.
TEST(Crc16, OfLongRunsIsTheBitwiseCrc) {
    std::string bytes;
    for (unsigned i = 0; i < 70000; ++i) bytes += static_cast<char>((i * 2654435761u) >> 13);
    for (crc_function crc : crc_ways)
        for (std::size_t length : {4095u, 4096u, 4097u, 4111u, 4160u, 5013u, 65543u, 69990u})
            for (std::size_t from = 2; from < 5; ++from) {
                const std::string run = bytes.substr(from, length);
                EXPECT_EQ(crc(0, run.data(), length), crc16_bitwise(run)) << "length " << length;
                const std::uint16_t before = crc(0, bytes.data(), from);
                EXPECT_EQ(crc(before, run.data(), length), crc16_bitwise(bytes.substr(0, from + length)))
                    << "length " << length << " behind " << from << " bytes";
            }
}

TEST(Crc16, ShiftIsTheCrcOfZeroBytesMore) {
    for (const std::string text : {"\x12\x34", "A", "nodelist"})
        for (std::size_t count : {0u, 1u, 2u, 15u, 16u, 17u, 255u, 4096u, 65537u})
            EXPECT_EQ(shift_crc(crc16_bitwise(text), count), crc16_bitwise(text + std::string(count, '\0')))
                << count << " zero bytes behind " << text;
}

struct stated_case {
    const char* name;
    std::string line;
    long stated;  // -1 for none
};

void PrintTo(const stated_case& c, std::ostream* os) { *os << c.name; }

class StatedCrc : public ::testing::TestWithParam<stated_case> {};

TEST_P(StatedCrc, IsOneToFiveDigitsBehindBlankColonBlank) {
    const stated_case& c = GetParam();
    const std::optional<unsigned> stated = stated_crc(c.line);
    EXPECT_EQ(stated ? static_cast<long>(*stated) : -1, c.stated);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, StatedCrc,
    ::testing::Values(stated_case{"weekly_header", ";A FidoNet Nodelist for Friday, May 2, 2014 -- Day number 122 : 22374", 22374},
                      stated_case{"one_digit", "; : 0", 0},
                      stated_case{"leading_zeros", ";A Day number 060 : 00042", 42},
                      stated_case{"five_digits_above_a_crc", ";A x : 99999", 99999},
                      stated_case{"six_digits", ";A x : 123456", -1},
                      stated_case{"no_digits", ";A x : ", -1},
                      stated_case{"no_blank_before_the_colon", ";A x: 123", -1},
                      stated_case{"two_blanks_behind_the_colon", ";A x :  123", -1},
                      stated_case{"blank_behind_the_digits", ";A x : 123 ", -1},
                      stated_case{"cr_behind_the_digits", ";A x : 123\r", -1},
                      stated_case{"letter_in_the_number", ";A x : 12a3", -1},
                      stated_case{"only_the_number", " : 7", 7},
                      stated_case{"empty", "", -1}),
    [](const auto& row) { return std::string(row.param.name); });

struct check_case {
    const char* name;
    std::string file;  // as the reader hands it on: up to the Ctrl-Z
    bool differs;      // the CRC is checked and is not the stated one
};

void PrintTo(const check_case& c, std::ostream* os) { *os << c.name; }

std::string replaced_once(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

class CrcCheck : public ::testing::TestWithParam<check_case> {};

// Fed whole or in blocks of any size, the check gives the CRC the bitwise
// model gives, and checks exactly the files whose first line states one.
TEST_P(CrcCheck, AgreesWithTheModelInEveryBlockSize) {
    const check_case& c = GetParam();
    const long stated = stated_crc_of(c.file);
    const std::uint16_t value = crc16_bitwise(crc_body(c.file));
    ASSERT_EQ(stated >= 0 && stated != value, c.differs) << "the case does not say what the model says";
    for (std::size_t block = 1; block <= c.file.size() + 1; ++block) {
        crc_check check;
        for (std::size_t at = 0; at < c.file.size() && wants_crc_bytes(check); at += block)
            add_crc_bytes(check, c.file.data() + at, std::min(block, c.file.size() - at));
        end_crc_bytes(check);
        EXPECT_EQ(check.at == crc_check::stage::ended, stated >= 0) << "blocks of " << block;
        if (stated >= 0) {
            EXPECT_EQ(check.value, value) << "blocks of " << block;
            EXPECT_EQ(check.stated, static_cast<unsigned>(stated));
        }
        EXPECT_EQ(crc_differs(check), c.differs) << "blocks of " << block;
    }
}

const std::string body =
    ";S A comment\r\nZone,1,Zone_One,Somewhere,Zed,1-555-555-0100,9600\r\n,1,Node,Town,Sy,-Unpublished-,300\r\n";

// A header stating the CRC of `crlf_body`, a text with CR LF line ends.
std::string header_for(const std::string& crlf_body) {
    return ";A Test Nodelist -- Day number 060 : " + std::to_string(crc16_bitwise(crlf_body)) + "\r\n";
}

// Lines of every length up to 40, ending by turns in LF, CR LF and CR CR
// LF, so that line ends fall at every place of a sixteen-byte step; and the
// same text as the header's CRC would count it.
std::string mixed_line_ends(bool as_counted) {
    std::string text;
    for (std::size_t length = 0; length <= 40; ++length) {
        const std::size_t kind = length % 3;
        const char* end = kind == 0 ? (as_counted ? "\r\n" : "\n") : kind == 1 ? "\r\n" : "\r\r\n";
        text += std::string(length, static_cast<char>('a' + length % 26)) + end;
    }
    return text;
}

// Long runs of CR LF lines, which are folded in blocks, broken by a LF
// without its CR, two of them in a row, and a CR alone; and the same text as
// the header's CRC would count it.
std::string long_runs_and_lone_lfs(bool as_counted) {
    std::string text;
    const char* lone = as_counted ? "\r\n" : "\n";
    for (int line = 0; line < 120; ++line) {
        text += std::string(static_cast<std::size_t>(40 + line * 7 % 53), static_cast<char>('A' + line % 26));
        text += line % 37 == 36 ? lone : line % 53 == 52 ? "\r" : "\r\n";
        if (line == 70) text += std::string(lone) + lone;
    }
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Files, CrcCheck,
    ::testing::Values(
        check_case{"crlf_lines", header_for(body) + body, false},
        check_case{"a_byte_changed", header_for(body) + replaced_once(body, "Town", "Tovn"), true},
        check_case{"a_line_end_lost", header_for(body) + replaced_once(body, "\r\n", ""), true},
        check_case{"lone_lf_counts_as_crlf", header_for("a\r\n\r\nb\r\n") + "a\n\nb\n", false},
        check_case{"cr_alone_is_a_byte", header_for("a\rb\r\n") + "a\rb\n", false},
        check_case{"cr_cr_lf_keeps_both", header_for("a\r\r\nc") + "a\r\r\nc", false},
        check_case{"line_ends_at_every_offset", header_for(mixed_line_ends(true)) + mixed_line_ends(false), false},
        check_case{"line_ends_at_every_offset_one_lost",
                   header_for(mixed_line_ends(true)) + replaced_once(mixed_line_ends(false), "\r\r\n", "\r\n"), true},
        check_case{"long_runs_and_lone_lfs", header_for(long_runs_and_lone_lfs(true)) + long_runs_and_lone_lfs(false),
                   false},
        check_case{"long_runs_and_lone_lfs_one_lost",
                   header_for(long_runs_and_lone_lfs(true)) + replaced_once(long_runs_and_lone_lfs(false), "\r\n", "\n\n"),
                   true},
        check_case{"header_ends_in_lf_alone", ";A x : " + std::to_string(crc16_bitwise("a\r\n")) + "\na\n", false},
        check_case{"body_starting_with_an_empty_line", ";A x : " + std::to_string(crc16_bitwise("\r\nz")) + "\r\n\nz",
                   false},
        check_case{"first_line_no_comment", "A x : 1\r\nbody\r\n", false},
        check_case{"first_line_without_crc", ";A x\r\nbody\r\n", false},
        check_case{"only_a_header_whose_crc_is_0", ";A x : 0", false},
        check_case{"only_a_header_whose_crc_is_not_0", ";A x : 5", true},
        check_case{"header_with_cr_but_no_lf", ";A x : 0\r", false},
        check_case{"empty", "", false}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace karven::test
