// packet: packet and message headers, byte for byte, and the trailer.
//
// Numbers are 16-bit words, low byte first. The headers are written as
// bytes, never as text, so a 10 in a field stays one byte 0x0A; the message
// text and its trailer are text with CR LF line ends. Between the area line
// and the trailer the stream keeps the list's bytes from forging a line.
#include "packet/packet.hpp"

#include "driver/files.hpp"
#include "driver/run_options.hpp"
#include "platform/clock.hpp"
#include "platform/output.hpp"

#include <cstdio>
#include <string_view>

namespace karven {

namespace {

constexpr const char* month_names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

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
long address_number(const std::string& value) {
    std::size_t i = 0;
    const bool negative = i < value.size() && value[i] == '-';
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) ++i;
    unsigned long number = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) number = number * 10 + static_cast<unsigned long>(value[i] - '0');
    return negative ? -static_cast<long>(number & 0xFFFF) : static_cast<long>(number & 0xFFFF);
}

}  // namespace

std::string make_packet_headers(std::time_t when) {
    const local_time t = to_local_time(when);
    const long host_node = address_number(options.host_node);
    const long host_net = address_number(options.host_net);
    const long your_node = address_number(options.your_node);
    const long your_net = address_number(options.your_net);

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
    put_password(record, options.packet_password);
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

void write_packet_header() {
    text_output& out = *out_file;
    put_bytes(out, make_packet_headers(read_clock()));
    put_bytes(out, std::string_view("All\0KARVEN\0Nodelist Update\0", 27));
    print(out, "AREA: %s\n", options.echo_area);
    begin_message_text(out);
}

void write_message_trailer() {
    text_output& out = *out_file;
    end_message_text(out);
    put_text(out, "\n--- <KARVEN v2.00> ---\n\n");
    print(out, " * Origin: via -<KARVEN v2.00>- (%s:%s/%s)\n", options.your_zone, options.your_net,
          options.your_node);
    put_bytes(out, std::string_view("\0\0\0", 3));  // end of text, end of packet
}

}  // namespace karven
