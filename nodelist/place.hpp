// nodelist/place: where an entry stands in the nodelist's tree of zones,
// regions, nets and hubs, followed line by line.
//
// A Zone entry is zone:zone/0 and a Region entry zone:region/0, so the
// nodes behind them before the first Host are in the net of that number;
// a Host opens its net, and a Hub is the hub of the nodes behind it up to
// the next Hub or head entry.
#pragma once

#include "nodelist/entry_text.hpp"

#include <string>

namespace karven {

// One entry above the current one: its number and its system name as the
// nodelist writes it. number is -1 while there is none.
struct head_entry_seen {
    int number = -1;
    std::string system;
};

struct node_place {
    int zone = -1, region = -1, net = -1, node = -1;
    int hub = -1;  // the node number of the entry's hub
    head_entry_seen zone_head, region_head, host_head, hub_head;
};

enum class entry_kind { node, zone, region, host, hub, pvt, hold, down, other };

[[nodiscard]] entry_kind kind_of(std::string_view keyword);

// Zone, Region and Host entries: each is node 0 of the net of its number.
[[nodiscard]] inline bool opens_net(entry_kind kind) {
    return kind == entry_kind::zone || kind == entry_kind::region || kind == entry_kind::host;
}

// "Zone", "Region", "Host", "Hub", "Pvt", "Hold", "Down", or "node".
[[nodiscard]] std::string_view kind_name(entry_kind kind);

// Moves `place` to the entry `e`, whose number is `number`. With -1 (the
// field is no number) the entry has no node number, and a head entry
// leaves its zone, region or net unknown up to the next one: no entry
// takes the address of another.
void move_to_entry(node_place& place, const entry_text& e, entry_kind kind, int number);

}  // namespace karven
