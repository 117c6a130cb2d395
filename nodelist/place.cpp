// nodelist/place: following the tree of the nodelist.
#include "nodelist/place.hpp"

namespace karven {

namespace {

// Keeps a node_place in step with the nodelist as its entries go by. The keyword's kind decides
// which levels of the place an entry sets and which it clears. What an entry leaves alone carries
// over from the entries before it, so they must be given in list order.
void remember(head_entry_seen& head, int number, std::string_view system) {
    head.number = number;
    head.system.assign(system);
}

}  // namespace

entry_kind kind_of(std::string_view keyword) {
    struct named_kind {
        std::string_view name;
        entry_kind kind;
    };
    static constexpr named_kind kinds[] = {
        {"", entry_kind::node},         {"Zone", entry_kind::zone}, {"Region", entry_kind::region},
        {"Host", entry_kind::host},     {"Hub", entry_kind::hub},   {"Pvt", entry_kind::pvt},
        {"Hold", entry_kind::hold},     {"Down", entry_kind::down},
    };
    // The comparison is exact: "HUB" comes out as other.
    for (const named_kind& k : kinds)
        if (k.name == keyword) return k.kind;
    return entry_kind::other;
}

std::string_view kind_name(entry_kind kind) {
    // Indexed by the enum's value, so the order must follow entry_kind; the last "node" stands for
    // other.
    static constexpr std::string_view names[] = {"node", "Zone", "Region", "Host", "Hub", "Pvt", "Hold", "Down", "node"};
    return names[static_cast<int>(kind)];
}

void move_to_entry(node_place& place, const entry_text& e, entry_kind kind, int number) {
    // Any head entry ends the hub before it. Host 5020 gives net 5020, node 0; a number of -1
    // leaves both at -1.
    if (opens_net(kind)) {
        place.hub = -1;
        place.hub_head = {};
        place.net = number;
        place.node = number < 0 ? -1 : 0;
    }
    switch (kind) {
    case entry_kind::zone:
        place.zone = number;
        place.region = -1;
        remember(place.zone_head, number, e.system);
        place.region_head = {};
        place.host_head = {};
        break;
    case entry_kind::region:
        place.region = number;
        remember(place.region_head, number, e.system);
        // The zone stays, but nodes directly under a region have no Host above them.
        place.host_head = {};
        break;
    case entry_kind::host:
        remember(place.host_head, number, e.system);
        break;
    case entry_kind::hub:
        place.node = place.hub = number;
        remember(place.hub_head, number, e.system);
        break;
    default:
        // Only the node changes, so the entry keeps the hub and net it stands under.
        place.node = number;
        break;
    }
}

}  // namespace karven
