// packet: the listing as one echomail message in a FidoNet packet.
//
// The packet (type 2) is addressed from the user's host to the user's own
// system, so that the user's tosser takes it in like mail from the host and
// posts the message to the echo area. write_packet_header writes everything
// before the message text; whatever the extraction functions write next is
// the text; write_message_trailer closes the message and the packet.
#pragma once

#include "platform/entropy.hpp"
#include "platform/output.hpp"

#include <array>
#include <cstdint>
#include <ctime>
#include <string>

namespace karven {

// One address of the packet: its values as typed, which the origin line
// shows, and the words the headers and the MSGID carry, read once from them.
struct packet_address {
    std::string zone, net, node;
    std::uint16_t net_number = 0, node_number = 0;
    std::uint16_t zone_number = 0;
};

// An address from its three values. Each number is an optional sign and
// the digits up to the first other character (anything else first, a
// blank or a tab, gives 0), kept to its low 16 bits.
[[nodiscard]] packet_address read_packet_address(std::string zone, std::string net, std::string node);

// What one packet is made of: the echo area, the host the message comes
// from, the user's own system it goes to, and the optional password.
struct packet_setup {
    std::string area;
    packet_address host;
    packet_address own;
    std::string password;  // at most eight characters are written
    // How the message text is written, as the CHRS kludge names it
    // (chrs_identifier): the list's code page, or UTF-8 where it is converted.
    std::string text_charset = "CP437 2";
};

constexpr std::size_t packet_header_size = 58;
constexpr std::size_t message_header_size = 34;  // packed, the type word included

// The packet header and the packed message header for a clock reading.
[[nodiscard]] std::string make_packet_headers(const packet_setup& packet, std::time_t when);

// The serial number of a MSGID for a clock reading: eight hex digits that
// no other run makes, also one in the same second, with no count kept in
// a file.
[[nodiscard]] std::uint32_t make_msgid_serial(std::time_t when, const run_entropy& entropy);

// The local zone's offset as TZUTC writes it: "hhmm" east of UTC and on
// it, "-hhmm" west.
[[nodiscard]] std::string format_utc_offset(long seconds_east);

// The kludge lines that open every message, each "\x01...\n": MSGID with
// the own address and `serial`, TZUTC of the local zone at `when`, CHRS of
// the text and PID.
[[nodiscard]] std::string make_kludge_lines(const packet_setup& packet, std::time_t when, std::uint32_t serial);

// The headers for one reading of the clock, the message's names, its area
// line and its kludge lines. A stream that converts to UTF-8 converts only
// what follows, the message text.
void write_packet_header(text_output& out, const packet_setup& packet);
void write_message_trailer(text_output& out, const packet_setup& packet);

// "DDHHMMSS.PKT" for a clock reading.
[[nodiscard]] std::string make_packet_name(std::time_t when);

// How many names a packet may take: those of one minute's seconds.
constexpr int packet_name_tries = 60;

// A packet file opened under a free name, or why none could be.
struct packet_opening {
    int error = 0;            // 0 when `out` is open; an errno value else
    std::string name;         // the prefix and the name used, or the last one tried
    std::string packet_name;  // the name without the prefix
};

// Opens `out` as a new packet under the first name of the
// clock reading `when` and the 59 seconds behind it that no file has:
// `prefix` and DDHHMMSS.PKT. The later names stay in reserve for a run
// that finds its name taken when the packet is done. EEXIST when all 60
// are taken.
[[nodiscard]] packet_opening open_packet_file(text_output& out, const std::string& prefix, std::time_t when);

}  // namespace karven
