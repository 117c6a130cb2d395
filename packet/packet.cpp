// packet: packet and message headers, byte for byte, and the trailer.
//
// Numbers are 16-bit words, low byte first. The headers are written as
// bytes, never as text, so a 10 in a field stays one byte 0x0A; the message
// text and its trailer are text with CR LF line ends. Between the area line
// and the trailer the stream keeps the list's bytes from forging a line.
#include "packet/packet.hpp"

#include "platform/clock.hpp"
#include "platform/output.hpp"
#include "platform/whole_file.hpp"

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace karven {

namespace {

void put_word(std::string& record, long value) {
    auto word = static_cast<std::uint16_t>(value);
    record.push_back(static_cast<char>(word & 0xFF));
    record.push_back(static_cast<char>(word >> 8));
}

void put_zeros(std::string& record, std::size_t count) { record.append(count, '\0'); }

// The packet password field: eight bytes, the password NUL-padded.
void put_password(std::string& record, std::string_view password) {
    password = password.substr(0, 8);
    record.append(password);
    put_zeros(record, 8 - password.size());
}

// An address value as a decimal number: an optional sign and the digits up
// to the first other character; anything else first (a blank, a tab) gives
// 0. Only the low 16 bits are kept, so the sum may wrap.
std::uint16_t address_number(const std::string& value) {
    std::size_t i = 0;
    const bool negative = i < value.size() && value[i] == '-';
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) ++i;
    unsigned long number = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) number = number * 10 + static_cast<unsigned long>(value[i] - '0');
    const auto low = static_cast<std::uint16_t>(number & 0xFFFF);
    return negative ? static_cast<std::uint16_t>(-low) : low;
}

}  // namespace

packet_address read_packet_address(std::string zone, std::string net, std::string node) {
    packet_address a{std::move(zone), std::move(net), std::move(node)};
    a.net_number = address_number(a.net);
    a.node_number = address_number(a.node);
    a.zone_number = address_number(a.zone);
    return a;
}

std::string make_packet_headers(const packet_setup& packet, std::time_t when) {
    const local_time t = to_local_time(when);
    const std::uint16_t host_node = packet.host.node_number;
    const std::uint16_t host_net = packet.host.net_number;
    const std::uint16_t your_node = packet.own.node_number;
    const std::uint16_t your_net = packet.own.net_number;

    std::string record;
    put_word(record, host_node);
    put_word(record, your_node);
    put_word(record, t.year);
    put_word(record, t.month);
    put_word(record, t.day);
    put_word(record, t.hour);
    put_word(record, t.minute);
    put_word(record, t.second);
    put_word(record, 2400);  // baud
    put_word(record, 2);     // packet type
    put_word(record, host_net);
    put_word(record, your_net);
    put_zeros(record, 1 + 1);      // product code, serial number
    put_password(record, packet.password);
    put_word(record, 0);           // originating zone
    put_word(record, 0);           // destination zone
    put_zeros(record, 20);         // fill

    put_word(record, 2);  // message type
    put_word(record, host_node);
    put_word(record, your_node);
    put_word(record, host_net);
    put_word(record, your_net);
    put_word(record, 0);  // attributes
    put_word(record, 0);  // cost
    char date[32];
    std::snprintf(date, sizeof date, "%02d %s %02d  %02d:%02d:%02d", t.day, month_names[t.month], t.year % 100,
                  t.hour, t.minute, t.second);
    record.append(date, 19);
    record.push_back('\0');
    return record;
}

namespace {

// splitmix64's finaliser: every bit of the input moves half of the output's.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15u;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    return x ^ (x >> 31);
}

}  // namespace

std::uint32_t make_msgid_serial(std::time_t when, const run_entropy& entropy) {
    std::uint64_t x = mix(static_cast<std::uint64_t>(when));
    x = mix(x ^ static_cast<std::uint64_t>(entropy.nanoseconds));
    x = mix(x ^ static_cast<std::uint64_t>(entropy.process_id));
    x = mix(x ^ entropy.random);
    return static_cast<std::uint32_t>(x ^ (x >> 32));
}

std::string format_utc_offset(long seconds_east) {
    const long minutes = (seconds_east < 0 ? -seconds_east : seconds_east) / 60;
    char text[32];
    std::snprintf(text, sizeof text, "%s%02ld%02ld", seconds_east <= -60 ? "-" : "", minutes / 60, minutes % 60);
    return text;
}

std::string make_kludge_lines(const packet_setup& packet, std::time_t when, std::uint32_t serial) {
    const packet_address& own = packet.own;
    char msgid[64];
    std::snprintf(msgid, sizeof msgid, "\x01MSGID: %u:%u/%u %08x\n", unsigned{own.zone_number}, unsigned{own.net_number},
                  unsigned{own.node_number}, static_cast<unsigned>(serial));
    return msgid + ("\x01TZUTC: " + format_utc_offset(to_local_time(when).utc_offset) + "\n") +
           ("\x01" "CHRS: " + packet.text_charset + "\n") + "\x01PID: KARVEN 2.00\n";
}

void write_packet_header(text_output& out, const packet_setup& packet) {
    const std::time_t when = read_clock();
    list_charset* const converting = std::exchange(out.to_utf8, nullptr);
    put_bytes(out, make_packet_headers(packet, when));
    put_bytes(out, std::string_view("All\0KARVEN\0Nodelist Update\0", 27));
    print(out, "AREA: %s\n", packet.area);
    // Karven's own lines, before the guard that keeps the list's bytes from
    // forging any.
    put_text(out, make_kludge_lines(packet, when, make_msgid_serial(when, read_entropy())));
    if (converting) {
        (void)flush_output(out);  // a failure stays noted in `out`
        out.to_utf8 = converting;
    }
    begin_message_text(out);
}

void write_message_trailer(text_output& out, const packet_setup& packet) {
    end_message_text(out);
    put_text(out, "\n--- <KARVEN v2.00> ---\n\n");
    print(out, " * Origin: via -<KARVEN v2.00>- (%s:%s/%s)\n", packet.own.zone, packet.own.net,
          packet.own.node);
    put_bytes(out, std::string_view("\0\0\0", 3));  // end of text, end of packet
}

std::string make_packet_name(std::time_t when) {
    local_time t = to_local_time(when);
    char name[32];
    std::snprintf(name, sizeof name, "%2.2i%2.2i%2.2i%2.2i.PKT", t.day, t.hour, t.minute, t.second);
    return name;
}

packet_opening open_packet_file(text_output& out, const std::string& prefix, std::time_t when) {
    for (int k = 0; k < packet_name_tries; ++k) {
        struct stat st {};
        const std::string name = prefix + make_packet_name(when + k);
        if (::lstat(name.c_str(), &st) == 0) continue;
        // A name the file system cannot hold: found now, not when the packet is done.
        if (const int error = errno; error != ENOENT) return {error, name, make_packet_name(when + k)};
        std::vector<std::string> names;
        for (int later = 0; later < packet_name_tries; ++later) names.push_back(prefix + make_packet_name(when + k + later));
        packet_opening opened{0, names.front(), make_packet_name(when + k)};
        opened.error = open_new_file(out, std::move(names));
        return opened;
    }
    return {EEXIST, prefix + make_packet_name(when), make_packet_name(when)};
}

}  // namespace karven
