// The packet and message headers and the message trailer, byte for byte.
#include "packet/packet.hpp"
#include "platform/clock.hpp"
#include "platform/entropy.hpp"
#include "support/capture.hpp"
#include "support/difference.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

namespace karven::test {
namespace {

// A 16-bit word, low byte first.
std::string word(std::uint16_t value) {
    // The braces make a string of exactly two characters, so zero bytes are kept: 2400 is 0x0960
    // and gives 60 09, and 0 gives two NUL bytes.
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string zeros(std::size_t count) { return std::string(count, '\0'); }

struct clock_reading {
    int year, month, day, hour, minute, second;  // month 1..12
};

// Kept as text because the options hold the numbers as typed, and the cases need leading zeros,
// signs and letters that a number couldn't carry.
struct address_values {
    std::string host_net, host_node, your_net, your_node;
};

// The numbers the headers must carry.
struct header_numbers {
    // In the order the packet header stores them. The month here counts from 0, one less than in
    // clock_reading: March is 3 there and 2 here.
    std::uint16_t host_node, your_node, year, month, day, hour, minute, second, host_net, your_net;
};

// The clock, address and area go in, and the last two fields are what must come out. The expected
// numbers are written by hand rather than computed from the input, so the conversion from text is
// tested too.
struct header_case {
    const char* name;
    clock_reading clock;
    address_values address;
    std::string area;
    header_numbers expected;
    std::string expected_date;  // the 19 characters of the date field
};

void PrintTo(const header_case& c, std::ostream* os) { *os << c.name; }

// The 58-byte packet header and the 34-byte packed message header as the
// packet layout tables them.
std::string expected_headers(const header_numbers& n, const std::string& date) {
    // The pieces are appended in file order with no offsets, so a piece of the wrong length shifts
    // all that follow it. The packet header adds up as 4 + 12 + 4 + 4 + 10 + 4 + 20 = 58 bytes,
    // the message header as 2 + 8 + 4 + 20 = 34.
    std::string bytes;
    bytes += word(n.host_node) + word(n.your_node);
    bytes += word(n.year) + word(n.month) + word(n.day) + word(n.hour) + word(n.minute) + word(n.second);
    bytes += word(2400) + word(2);               // baud, packet type
    bytes += word(n.host_net) + word(n.your_net);
    bytes += zeros(1 + 1 + 8);                   // product code, serial number, password
    // Zero although the options name zones 9 and 1: the zones must not reach the headers.
    bytes += word(0) + word(0);                  // zones
    bytes += zeros(20);                          // fill
    bytes += word(2);                            // message type
    bytes += word(n.host_node) + word(n.your_node) + word(n.host_net) + word(n.your_net);
    bytes += word(0) + word(0);                  // attributes, cost
    // The NUL belongs to the date field and makes its 19 characters 20 bytes.
    bytes += date + '\0';
    return bytes;
}

// The length has to be given, or the string would end at the first NUL and hold just "All". It is
// 4 + 7 + 16 = 27 bytes, each name counted with its NUL.
const std::string name_fields("All\0KARVEN\0Nodelist Update\0", 27);

run_entropy pinned_entropy_value;
run_entropy read_pinned_entropy() { return pinned_entropy_value; }

// Pins what sets a run apart until the object goes.
struct pinned_entropy {
    explicit pinned_entropy(run_entropy e) {
        pinned_entropy_value = e;
        set_entropy_source(read_pinned_entropy);
    }
    ~pinned_entropy() { set_entropy_source(nullptr); }
    pinned_entropy(const pinned_entropy&) = delete;
    pinned_entropy& operator=(const pinned_entropy&) = delete;
};

constexpr run_entropy some_entropy{123456789, 4242, 0x0123456789ABCDEFu};

packet_setup echo_packet(const address_values& a, const std::string& area) {
    return {area, read_packet_address("9", a.host_net, a.host_node), read_packet_address("1", a.your_net, a.your_node), ""};
}

class PacketHeader : public ::testing::TestWithParam<header_case> {};

TEST_P(PacketHeader, IsWrittenByteForByte) {
    const header_case& c = GetParam();
    ASSERT_EQ(c.expected_date.size(), 19u);
    const packet_setup packet = echo_packet(c.address, c.area);
    pinned_clock clock(c.clock.year, c.clock.month, c.clock.day, c.clock.hour, c.clock.minute, c.clock.second);
    pinned_entropy entropy(some_entropy);

    const std::string headers = expected_headers(c.expected, c.expected_date);
    ASSERT_EQ(headers.size(), 58u + 34u);

    const std::string made = make_packet_headers(packet, read_clock());
    EXPECT_EQ(made, headers) << describe_difference(headers, made);

    // Through the output file, whose text gets CR LF line ends: the header
    // bytes stay as they are, and the first text byte stands at 0x77. The
    // kludges follow the area line, the MSGID with the own address's numbers.
    char serial[16];
    std::snprintf(serial, sizeof serial, "%08x", static_cast<unsigned>(make_msgid_serial(read_clock(), some_entropy)));
    const std::string kludges = "\x01MSGID: 1:" + std::to_string(c.expected.your_net) + "/" +
                                std::to_string(c.expected.your_node) + " " + serial +
                                "\r\n\x01TZUTC: 0000\r\n\x01" "CHRS: CP437 2\r\n\x01PID: KARVEN 2.00\r\n";
    const std::string file = capture_output([&](text_output& out) { write_packet_header(out, packet); });
    const std::string expected = headers + name_fields + "AREA: " + c.area + "\r\n" + kludges;
    EXPECT_EQ(file, expected) << describe_difference(expected, file);
    EXPECT_EQ(file.substr(0, 58 + 34), headers);
    EXPECT_EQ(file.substr(0x77), "AREA: " + c.area + "\r\n" + kludges);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PacketHeader,
    ::testing::Values(
        header_case{"march_1991_addresses_at_their_offsets", {1991, 3, 5, 14, 7, 9}, {"123", "45", "124", "67"},
                    "KARVEN.NODES", {45, 67, 1991, 2, 5, 14, 7, 9, 123, 124}, "05 Mar 91  14:07:09"},
        header_case{"leading_zeros_give_the_number", {1991, 3, 5, 14, 7, 9}, {"0123", "0045", "00124", "067"},
                    "KARVEN.NODES", {45, 67, 1991, 2, 5, 14, 7, 9, 123, 124}, "05 Mar 91  14:07:09"},
        header_case{"digits_up_to_the_first_other_character", {1991, 3, 5, 14, 7, 9}, {"1O2", "5A", "X12", ""},
                    "KARVEN.NODES", {5, 0, 1991, 2, 5, 14, 7, 9, 1, 0}, "05 Mar 91  14:07:09"},
        header_case{"sign_and_low_sixteen_bits", {1991, 3, 5, 14, 7, 9}, {"-1", "+7", "70000", "65536"},
                    "KARVEN.NODES", {7, 0, 1991, 2, 5, 14, 7, 9, 0xFFFF, 4464}, "05 Mar 91  14:07:09"},
        // A blank or a tab before the digits is no digit: the value is 0.
        header_case{"white_space_first_gives_zero", {1991, 3, 5, 14, 7, 9}, {"\t5", " 7", "\t-3", "12"},
                    "KARVEN.NODES", {0, 12, 1991, 2, 5, 14, 7, 9, 0, 0}, "05 Mar 91  14:07:09"},
        header_case{"first_of_january_2000", {2000, 1, 1, 0, 0, 0}, {"123", "45", "124", "67"}, "KARVEN.NODES",
                    {45, 67, 2000, 0, 1, 0, 0, 0, 123, 124}, "01 Jan 00  00:00:00"},
        header_case{"december_is_month_eleven", {1999, 12, 31, 23, 59, 59}, {"123", "45", "124", "67"},
                    "KARVEN.NODES", {45, 67, 1999, 11, 31, 23, 59, 59, 123, 124}, "31 Dec 99  23:59:59"},
        header_case{"tens_stay_single_0x0A_bytes", {1991, 10, 10, 10, 10, 10}, {"10", "10", "10", "10"}, "TEN",
                    {10, 10, 1991, 9, 10, 10, 10, 10, 10, 10}, "10 Oct 91  10:10:10"},
        header_case{"nineteen_character_tag", {2025, 7, 4, 8, 9, 3}, {"2410", "1", "2410", "300"},
                    "ABCDEFGHIJKLMNOPQRS", {1, 300, 2025, 6, 4, 8, 9, 3, 2410, 2410}, "04 Jul 25  08:09:03"}),
    [](const auto& row) { return std::string(row.param.name); });

// The documented example written out in hex, independent of the word writer.
TEST(PacketHeaderExample, MatchesTheTabledBytes) {
    const packet_setup packet = echo_packet({"123", "45", "124", "67"}, "NODES");
    pinned_clock clock(1991, 3, 5, 14, 7, 9);
    pinned_entropy entropy({0, 1, 19});  // a serial below 0x10000000 keeps its leading zero
    const unsigned char expected_bytes[] = {
        0x2D, 0x00, 0x43, 0x00, 0xC7, 0x07, 0x02, 0x00, 0x05, 0x00, 0x0E, 0x00, 0x07, 0x00, 0x09, 0x00,  // 0x00
        0x60, 0x09, 0x02, 0x00, 0x7B, 0x00, 0x7C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 0x10
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 0x20
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x2D, 0x00, 0x43, 0x00,  // 0x30
        0x7B, 0x00, 0x7C, 0x00, 0x00, 0x00, 0x00, 0x00, '0',  '5',  ' ',  'M',  'a',  'r',  ' ',  '9',   // 0x40
        '1',  ' ',  ' ',  '1',  '4',  ':',  '0',  '7',  ':',  '0',  '9',  0x00, 'A',  'l',  'l',  0x00,  // 0x50
        'K',  'A',  'R',  'V',  'E',  'N',  0x00, 'N',  'o',  'd',  'e',  'l',  'i',  's',  't',  ' ',   // 0x60
        'U',  'p',  'd',  'a',  't',  'e',  0x00, 'A',  'R',  'E',  'A',  ':',  ' ',  'N',  'O',  'D',   // 0x70
        'E',  'S',  0x0D, 0x0A};
    const std::string expected = std::string(reinterpret_cast<const char*>(expected_bytes), sizeof expected_bytes) +
                                 "\x01MSGID: 1:124/67 050c7675\r\n"
                                 "\x01TZUTC: 0000\r\n"
                                 "\x01" "CHRS: CP437 2\r\n"
                                 "\x01PID: KARVEN 2.00\r\n";
    const std::string file = capture_output([&](text_output& out) { write_packet_header(out, packet); });
    EXPECT_EQ(file, expected) << describe_difference(expected, file);
}

// The serial mixes the second with the nanoseconds, the process id and the
// random bytes: each of them alone makes another serial. The values are
// splitmix64's, worked out apart from the program.
struct serial_case {
    const char* name;
    std::time_t when;
    run_entropy entropy;
    std::uint32_t expected;
};

void PrintTo(const serial_case& c, std::ostream* os) { *os << c.name; }

class MsgidSerial : public ::testing::TestWithParam<serial_case> {};

TEST_P(MsgidSerial, MixesEveryPartOfTheRun) {
    const serial_case& c = GetParam();
    EXPECT_EQ(make_msgid_serial(c.when, c.entropy), c.expected);
}

constexpr std::time_t march_5_1991 = 668182029;  // 14:07:09 UTC

INSTANTIATE_TEST_SUITE_P(
    Runs, MsgidSerial,
    ::testing::Values(serial_case{"some_run", march_5_1991, some_entropy, 0xf41e7f4b},
                      serial_case{"next_nanosecond", march_5_1991, {123456790, 4242, 0x0123456789ABCDEFu}, 0x2589d125},
                      serial_case{"next_process", march_5_1991, {123456789, 4243, 0x0123456789ABCDEFu}, 0x6fd0c05f},
                      serial_case{"other_random_bytes", march_5_1991, {123456789, 4242, 0x0123456789ABCDEEu}, 0x660ab91c},
                      serial_case{"next_second", march_5_1991 + 1, some_entropy, 0xd46310ad},
                      serial_case{"nothing_but_the_clock", march_5_1991, {0, 0, 0}, 0xecf13be5}),
    [](const auto& row) { return std::string(row.param.name); });

// Two readings of the system's entropy, as two runs make them, differ.
TEST(MsgidSerial, OfTheSystemDiffersReadingByReading) {
    const run_entropy a = read_entropy(), b = read_entropy();
    EXPECT_NE(a.random, b.random);
    EXPECT_NE(a.nanoseconds, b.nanoseconds);
    EXPECT_EQ(a.process_id, static_cast<long>(::getpid()));
    EXPECT_NE(make_msgid_serial(march_5_1991, a), make_msgid_serial(march_5_1991, b));
}

// TZUTC shows the local zone's offset at the packet's time: no sign east
// of UTC and on it, "-" west, minutes kept, summer time when it is summer.
struct zone_case {
    const char* name;
    const char* tz;  // POSIX form: no zone files needed
    int month;
    std::string expected;
};

void PrintTo(const zone_case& c, std::ostream* os) { *os << c.name; }

class PacketZone : public ::testing::TestWithParam<zone_case> {};

TEST_P(PacketZone, IsTheLocalOffsetAtThePacketsTime) {
    const zone_case& c = GetParam();
    pinned_clock clock(2026, c.month, 15, 12, 0, 0);
    ::setenv("TZ", c.tz, 1);
    ::tzset();
    const std::string file = capture_output([&](text_output& out) {
        write_packet_header(out, echo_packet({"5020", "0", "5020", "1200"}, "R50.NODES"));
    });
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const std::size_t at = file.find("\x01TZUTC: ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(file.substr(at, file.find('\r', at) - at), "\x01TZUTC: " + c.expected);
}

// Less than a minute west (a zone's old local mean time) is no offset and
// gets no sign; a minute is one.
TEST(UtcOffset, UnderAMinuteWestIsZero) {
    EXPECT_EQ(format_utc_offset(-59), "0000");
    EXPECT_EQ(format_utc_offset(-60), "-0001");
}

INSTANTIATE_TEST_SUITE_P(
    Zones, PacketZone,
    ::testing::Values(zone_case{"utc", "UTC0", 1, "0000"}, zone_case{"moscow_east", "MSK-3", 1, "0300"},
                      zone_case{"new_york_west", "EST5EDT,M3.2.0,M11.1.0", 1, "-0500"},
                      zone_case{"new_york_summer", "EST5EDT,M3.2.0,M11.1.0", 7, "-0400"},
                      zone_case{"berlin_summer", "CET-1CEST,M3.5.0,M10.5.0/3", 7, "0200"},
                      zone_case{"newfoundland_half_hour_west", "NST3:30", 1, "-0330"},
                      zone_case{"kathmandu_quarter_hour_east", "NPT-5:45", 1, "0545"}),
    [](const auto& row) { return std::string(row.param.name); });

struct trailer_case {
    const char* name;
    std::string your_zone, your_net, your_node;
    std::string expected_origin;  // the origin line without its line end
};

void PrintTo(const trailer_case& c, std::ostream* os) { *os << c.name; }

class MessageTrailer : public ::testing::TestWithParam<trailer_case> {};

TEST_P(MessageTrailer, EndsTheMessageAndThePacket) {
    const trailer_case& c = GetParam();
    const packet_setup packet{"KARVEN.NODES", read_packet_address("7", "999", "888"),
                              read_packet_address(c.your_zone, c.your_net, c.your_node), ""};

    const std::string file = capture_output([&](text_output& out) { write_message_trailer(out, packet); });
    const std::string expected =
        std::string("\r\n--- <KARVEN v2.00> ---\r\n\r\n") + c.expected_origin + "\r\n" + std::string("\0\0\0", 3);
    EXPECT_EQ(file, expected) << describe_difference(expected, file);
    ASSERT_GE(file.size(), 5u);
    EXPECT_EQ(file.substr(file.size() - 5), std::string("\r\n\0\0\0", 5));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageTrailer,
    ::testing::Values(
        trailer_case{"own_address", "2", "124", "67", " * Origin: via -<KARVEN v2.00>- (2:124/67)"},
        trailer_case{"leading_zeros_as_typed", "1", "0124", "0067", " * Origin: via -<KARVEN v2.00>- (1:0124/0067)"},
        // 47 characters before the line end with a one-digit zone.
        trailer_case{"longest_with_one_digit_zone", "2", "12345", "54321",
                     " * Origin: via -<KARVEN v2.00>- (2:12345/54321)"},
        trailer_case{"five_digit_zone_whole", "32767", "1", "0", " * Origin: via -<KARVEN v2.00>- (32767:1/0)"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace karven::test
