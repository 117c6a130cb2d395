// nodelist/address: FidoNet addresses, as a user types them to name a node.
//
// "zone:net/node", "net/node" (in any zone), "zone:net" (the net's Host,
// node 0), each with an optional ".point" and "@domain", which the
// nodelist does not list. Numbers are whole numbers from 0 to 65535, one to five digits.
#pragma once

#include <string>
#include <string_view>

namespace karven {

struct node_address {
    int zone = -1;  // -1: any zone
    int net = -1;
    int node = 0;
    bool had_point = false;   // a ".point" was typed: the nodelist does not list it
    int point = 0;            // its number
    bool had_domain = false;  // an "@domain" was typed, and dropped
};

// Reads a typed address; false when `text` is none of the forms above.
[[nodiscard]] bool parse_address(std::string_view text, node_address& address);

// "zone:net/node", or "net/node" when the zone is not known.
[[nodiscard]] std::string format_address(int zone, int net, int node);

// A nodelist number field (the number of an entry, a day): one to five
// digits, at most 65535; -1 for anything else (a blank, a sign, "1e3").
[[nodiscard]] int read_number(std::string_view text);

}  // namespace karven
