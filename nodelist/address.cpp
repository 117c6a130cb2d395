// nodelist/address: reading and writing FidoNet addresses.
#include "nodelist/address.hpp"

namespace karven {

namespace {

constexpr std::size_t longest_number = 5;
constexpr int largest_number = 65535;  // FTS-0001's 16-bit words

// Reads the digits at `pos` up to one of `stops` or the end; -1 when there
// are none, too many, or another character stands there.
int read_part(std::string_view text, std::size_t& pos, std::string_view stops) {
    const std::size_t begin = pos;
    while (pos < text.size() && stops.find(text[pos]) == std::string_view::npos) ++pos;
    return read_number(text.substr(begin, pos - begin));
}

// A domain ("fidonet", "fsxnet.org"): letters, digits, "-", "_" and ".".
bool is_domain(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9') && c != '-' && c != '_' && c != '.') return false;
    }
    return true;
}

}  // namespace

int read_number(std::string_view text) {
    if (text.empty() || text.size() > longest_number) return -1;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value <= largest_number ? value : -1;
}

bool parse_address(std::string_view text, node_address& address) {
    address = node_address{};
    if (const std::size_t at = text.find('@'); at != std::string_view::npos) {
        if (!is_domain(text.substr(at + 1))) return false;
        address.had_domain = true;
        text = text.substr(0, at);
    }
    std::size_t pos = 0;
    const bool has_zone = text.find(':') != std::string_view::npos;
    if (has_zone) {
        address.zone = read_part(text, pos, ":");
        if (address.zone < 0) return false;
        ++pos;
    }
    address.net = read_part(text, pos, "/.");
    if (address.net < 0) return false;
    if (pos == text.size()) return has_zone;  // "zone:net" is the net's Host; a bare number is no address
    if (text[pos] == '/') {
        ++pos;
        address.node = read_part(text, pos, ".");
        if (address.node < 0) return false;
    } else if (!has_zone) {
        return false;  // "net.point"
    }
    if (pos == text.size()) return true;
    ++pos;  // the "." of a point
    address.had_point = true;
    address.point = read_part(text, pos, "");
    return address.point >= 0;
}

std::string format_address(int zone, int net, int node) {
    std::string text;
    if (zone >= 0) text = std::to_string(zone) + ":";
    return text + std::to_string(net) + "/" + std::to_string(node);
}

}  // namespace karven
