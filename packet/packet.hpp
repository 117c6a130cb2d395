// packet: the listing as one echomail message in a FidoNet packet.
//
// The packet (type 2) is addressed from the user's host to the user's own
// system, so that the user's tosser takes it in like mail from the host and
// posts the message to the echo area. write_packet_header writes everything
// before the message text; whatever the extraction functions write next is
// the text; write_message_trailer closes the message and the packet.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>

namespace karven {

constexpr std::size_t packet_header_size = 58;
constexpr std::size_t message_header_size = 34;  // packed, the type word included

// The packet header and the packed message header for a clock reading.
[[nodiscard]] std::string make_packet_headers(std::time_t when);

void write_packet_header();
void write_message_trailer();

}  // namespace karven
