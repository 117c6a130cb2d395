// extract/record_choice: which entries /N, /S and /K select, decided entry
// by entry from the place in the tree that the reading follows; the
// records and the comparison of two lists choose their entries so.
#pragma once

#include "extract/entries.hpp"
#include "extract/extract.hpp"
#include "extract/points_beside.hpp"
#include "nodelist/address.hpp"
#include "nodelist/entry_text.hpp"
#include "nodelist/place.hpp"

namespace karven {

// One entry as the scan meets it.
struct scanned_entry {
    entry_text text;
    entry_kind kind;
    int number;
};

inline bool is_head(entry_kind kind) { return kind == entry_kind::zone || kind == entry_kind::region || kind == entry_kind::host; }

// What a selection that found nothing says, in the words of the text
// listings; `zone_seen` and `region_seen` tell how far a shrunk list got.
inline void say_selection_found_nothing(const selection& chosen, bool zone_seen, bool region_seen) {
    if (chosen.shrink) say_shrink_target_missing(chosen, zone_seen, region_seen);
    else if (chosen.net_mode && !chosen.search && !chosen.every_net) say_net_missing(chosen);
    else if (chosen.search) say_search_found_nothing(chosen);
    else say_no_entries(chosen);
}

// What /N, /S and /K select, followed entry by entry.
struct record_choice {
    explicit record_choice(const selection& wanted) : chosen(wanted) {}
    const selection& chosen;
    bool in_net = false;     // /N: the entries of the first section whose head has the number
    bool net_taken = false;  // that section has been met
    int wanted_net = read_number(chosen.net);
    int wanted_zone = chosen.net_zone.empty() ? -1 : read_number(chosen.net_zone);  // /N zone:net
    int zone = read_number(chosen.shrink_zone);
    int region = read_number(chosen.shrink_region);
    int shrink_net = read_number(chosen.shrink_net);

    bool takes(const scanned_entry& e, const node_place& place) {
        if (chosen.shrink) return in_shrunk_list(e, place);
        if (chosen.net_mode && !chosen.search && !chosen.every_net) return in_wanted_net(e, place);
        if (chosen.search) {
            if (chosen.net_mode && place.net != wanted_net) return false;
            return find_search_text(e.text.body, chosen.search_text) != std::string_view::npos;
        }
        return true;
    }

    other_zones net_elsewhere;  // of /N: the zones behind the first that have the net too

    bool in_wanted_net(const scanned_entry& e, const node_place& place) {
        if (is_head(e.kind)) {
            const bool wanted =
                e.number == wanted_net && wanted_net >= 0 && (wanted_zone < 0 || place.zone == wanted_zone);
            in_net = !net_taken && wanted;
            if (in_net) net_elsewhere.listed = place.zone;
            else if (wanted) net_elsewhere.add(place.zone);
            net_taken = net_taken || in_net;
        }
        return in_net;
    }

    // The zone, with its Region and the region's entries when a region is
    // named, and the net within it when a net is.
    bool zone_seen = false, region_seen = false;  // of the shrunk list

    bool in_shrunk_list(const scanned_entry& e, const node_place& place) {
        if (place.zone != zone || zone < 0) return false;
        zone_seen = true;
        if (chosen.all_regions || e.kind == entry_kind::zone) return true;
        if (place.region != region || region < 0) return false;
        region_seen = true;
        if (chosen.all_nets || e.kind == entry_kind::region) return true;
        return place.net == shrink_net;
    }

    // Whether a point of the entry at `place` is taken: every point of an
    // entry taken, and in a search the points that hold the text, in the
    // searched net.
    [[nodiscard]] bool takes_point(const point_entry& point, const node_place& place, bool entry_taken) const {
        if (entry_taken) return true;
        if (!chosen.search || (chosen.net_mode && place.net != wanted_net)) return false;
        return point_holds(point, chosen.search_text);
    }

    // Says what was not found, in the words of the text listings.
    void say_not_found() const { say_selection_found_nothing(chosen, zone_seen, region_seen); }
};

}  // namespace karven
