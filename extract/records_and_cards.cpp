// extract/records_and_cards: the selections written as data, and the
// look-up of nodes by their address.
//
// Both read every line once, in order, and follow the tree of zones,
// regions, nets and hubs (nodelist/place), which a record and a card
// show for each entry; the text listings' scans, which skip most lines
// to be fast, do not know it. So the records choose the entries of /N, /S
// and /K by their place, and the text listings by their scans: the two
// say what they miss in the same words (extract/entries), and a test
// holds them to the same entries.
#include "extract/entries.hpp"
#include "extract/extract.hpp"

#include "platform/messages.hpp"
#include "layouts/card.hpp"
#include "layouts/data_records.hpp"
#include "nodelist/address.hpp"
#include "nodelist/line_reader.hpp"
#include "nodelist/list_names.hpp"
#include "nodelist/place.hpp"
#include "nodelist/pointlist.hpp"
#include "extract/points_beside.hpp"
#include "nodelist/tokenizer.hpp"
#include "platform/bytes.hpp"
#include "platform/charset.hpp"
#include "platform/output.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace karven {

namespace {

// One entry as the scan meets it.
struct scanned_entry {
    entry_text text;
    entry_kind kind;
    int number;
};

// The fields of a line that scan_next_line scanned, from its commas.
entry_text split_scanned(std::string_view body, const line_scan& scan) {
    std::size_t commas[7];
    entry_text e;
    split_at(e, body, commas, first_commas(scan, commas, 7));
    return e;
}

// The bytes behind the current line's body that may be read: its line end
// counts too.
std::size_t slack() { return line.readable_past_end + line.node_line.size() - line_body(line.node_line).size(); }

// Reads the nodelist from where it stands, calling `visit` for every entry
// once the place has moved to it; line.scan is the line's scan when it
// has one. Each line is found and scanned in one pass, as the listing of
// every net does it.
template <typename Visit>
void scan_entries(text_input& in, std::string_view list_name, node_place& place, int& day, Visit visit) {
    bool first = true;
    line_scan scan;
    const scan_lent_to_line lent;
    for (std::span<char> block; !(block = read_block(in)).empty();) {
        for (std::size_t begin = 0; begin < block.size();) {
            const line_sight sight = scan_next_line(block.data() + begin, block.size() - begin, scan);
            const std::size_t end = begin + sight.end;
            take_line(in, block, begin, end);
            begin = end;
            const std::string_view body = line_body(line.node_line);
            if (first) day = read_list_day(body, nodelist_shown_name(list_name));
            first = false;
            if (body.empty() || body[0] == ';') continue;
            scanned_entry e{sight.scanned ? split_scanned(body, scan) : split_entry(body, slack()), entry_kind::node, -1};
            line.scan = sight.scanned ? &scan : nullptr;
            e.kind = kind_of(e.text.keyword);
            e.number = read_number(e.text.number);
            move_to_entry(place, e.text, e.kind, e.number);
            if (!visit(e)) return;
        }
    }
}

// A point's line made ready for the records' one-pass writer, as the
// nodelist's lines are: copied with room behind it that may be read, and
// scanned when it is short and has no byte that stops a field but commas.
struct point_line_scan {
    entry_text text;
    std::size_t slack = 0;
    const line_scan* scan = nullptr;
};

point_line_scan scan_point_line(const point_entry& point) {
    constexpr std::size_t room = 64;
    static std::string copy;
    static line_scan scan;
    copy.assign(point.text);
    copy.append(room, '\0');
    const std::string_view body(copy.data(), point.text.size());
    if (body.size() < line_scan::most) {
        scan_line(body.data(), body.size(), scan);
        if (!scan.has_stop) return {split_scanned(body, scan), room, &scan};
    }
    return {split_entry(body, room), room, nullptr};
}

bool is_head(entry_kind kind) { return kind == entry_kind::zone || kind == entry_kind::region || kind == entry_kind::host; }

// Writes one entry as a record of the chosen data layout. A CSV file that
// is appended to and holds rows already has its header row.
struct record_writer {
    text_output& out;
    records_form form;
    bool points_read = false;  // the records say "point", as they do once a pointlist is read
    bool header_written = out.append_start > 0;

    void write(const entry_text& e, const node_place& place, int day) {
        write_record(e, place, day, slack(), line.scan, point_field{points_read, -1});
    }

    // A point of the boss at `place`.
    void write_point(const point_entry& point, const node_place& place, int day) {
        const point_line_scan scanned = scan_point_line(point);
        write_record(scanned.text, place, day, scanned.slack, scanned.scan, point_field{true, point.number});
    }

    void write_record(const entry_text& e, const node_place& place, int day, std::size_t bytes_behind,
                      const line_scan* scan, point_field point) {
        if (form == records_form::json) {
            write_json_entry(out, e, place, day, bytes_behind, scan, point);
            return;
        }
        if (!header_written) write_csv_header(out, points_read);
        header_written = true;
        write_csv_entry(out, e, place, day, bytes_behind, scan, point);
    }
};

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
            return find_search_text(line.node_line, chosen.search_text) != std::string_view::npos;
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
    void say_not_found() const {
        if (chosen.shrink) say_shrink_target_missing(chosen, zone_seen, region_seen);
        else if (chosen.net_mode && !chosen.search && !chosen.every_net) say_net_missing(chosen);
        else if (chosen.search) say_search_found_nothing(chosen);
        else say_no_entries(chosen);
    }
};

bool matches(const node_address& a, const node_place& place) {
    return (a.zone < 0 || a.zone == place.zone) && a.net == place.net && a.node == place.node;
}

}  // namespace

std::size_t find_search_text(std::string_view text, std::string_view search) {
    if (has_high_letter(search, list_chars)) return find_folding(text, search, list_chars);
    return find_ignoring_case(text, search);
}

bool list_records(text_input& in, text_output& out, const selection& chosen) {
    progress("\nWriting the entries as %s\n", chosen.records == records_form::json ? "JSON Lines" : "CSV");
    node_place place;
    int day = -1;
    record_choice choice{chosen};
    record_writer writer{out, chosen.records, chosen.points != nullptr};
    bool found = false;
    bosses_met met(chosen.points);
    // A pointlist read as the nodelist has no nodes: its points are the
    // records, each without its boss's place.
    if (!chosen.list_is_pointlist) scan_entries(in, chosen.list_name, place, day, [&](const scanned_entry& e) {
        const bool taken = choice.takes(e, place);
        if (taken) writer.write(e.text, place, day);
        found = found || taken;
        // The points follow their boss.
        if (chosen.points && place.node >= 0 && place.net >= 0 && (taken || chosen.search)) {
            const std::span<const point_entry> points = points_of_boss(*chosen.points, place.zone, place.net, place.node);
            met.mark(points);
            for (const point_entry& point : points) {
                if (!choice.takes_point(point, place, taken)) continue;
                writer.write_point(point, place, day);
                found = true;
            }
        }
        return !out.failed;
    });
    // A selection of the whole list takes the points whose boss the
    // nodelist lacks too, at its end.
    if (takes_whole_list(chosen) && !stopped_early(in))
        met.visit_unmet([&](const point_entry& point) {
            node_place boss;
            boss.zone = point.zone;
            boss.net = point.net;
            boss.node = point.node;
            if (out.failed || !choice.takes_point(point, boss, !chosen.search)) return;
            writer.write_point(point, boss, day);
            found = true;
        });
    if (!found && !stopped_early(in)) choice.say_not_found();
    if (found) note_net_in_other_zones(chosen.net, choice.net_elsewhere);
    return found;
}

namespace {

// A point that /F asks for, and its boss once the nodelist has shown it.
struct wanted_point {
    node_address address;
    std::optional<boss_entry> boss;
};

bool same_point(const node_address& a, const node_address& b) {
    return a.zone == b.zone && a.net == b.net && a.node == b.node && a.point == b.point;
}

// Says that a typed address is looked up without its point or domain.
void note_dropped_parts(const std::string& text, const node_address& a, bool point_dropped) {
    if (!point_dropped && !a.had_domain) return;
    const std::string looked_up = point_dropped || !a.had_point || a.point == 0
                                      ? format_address(a.zone, a.net, a.node)
                                      : format_point_address(a.zone, a.net, a.node, a.point);
    say("\nNote: %s not in the nodelist; %s is looked up as %s\n",
        point_dropped && a.had_domain ? "points and domains are" : point_dropped ? "points are" : "domains are", text, looked_up);
}

// The point cards, each point looked up in the pointlists with the zone
// its boss has in the nodelist. Returns whether one was written.
// The card of each point asked for, or with `records` its record, its
// boss's place the nodelist's (or, when the nodelist lacks the boss, its
// address alone).
bool write_point_cards(text_output& out, const point_table& table, const std::vector<wanted_point>& points,
                       record_writer* records, int day) {
    bool any = false;
    for (const wanted_point& w : points) {
        const node_address& a = w.address;
        const point_entry* p = find_point(table, w.boss ? w.boss->place.zone : a.zone, a.net, a.node, a.point);
        if (!p) {
            warn("\nPoint %s not found in the pointlists\n", format_point_address(a.zone, a.net, a.node, a.point));
            continue;
        }
        if (records) {
            node_place boss;
            if (w.boss) boss = w.boss->place;
            boss.zone = p->zone;
            boss.net = p->net;
            boss.node = p->node;
            records->write_point(*p, boss, day);
        } else {
            write_point_card(out, *p, w.boss);
        }
        any = true;
    }
    return any;
}

}  // namespace

bool find_nodes(text_input& in, text_output& out, const selection& chosen) {
    // Points are looked up when pointlists are read.
    const bool point_cards = chosen.points != nullptr;
    std::vector<node_address> wanted;
    std::vector<wanted_point> points;
    for (const std::string& text : chosen.find_addresses) {
        node_address a;
        (void)parse_address(text, a);  // checked when the switch was read
        note_dropped_parts(text, a, a.had_point && !point_cards);
        if (point_cards && a.had_point && a.point > 0) {
            if (std::none_of(points.begin(), points.end(), [&](const wanted_point& w) { return same_point(w.address, a); }))
                points.push_back({a, std::nullopt});
            continue;
        }
        wanted.push_back(a);
    }
    progress("\nLooking up %s\n", chosen.find_addresses.size() == 1 ? (points.empty() ? "one node" : "one point") : "the nodes");
    std::vector<bool> found(wanted.size(), false);
    node_place place;
    int day = -1;
    record_writer writer{out, chosen.records, chosen.points != nullptr};
    // A pointlist read as the nodelist has points where nodes would stand.
    if (!chosen.list_is_pointlist) scan_entries(in, chosen.list_name, place, day, [&](const scanned_entry& e) {
        for (wanted_point& w : points)
            if (!w.boss && matches(w.address, place)) w.boss = boss_entry{std::string(e.text.system), place};
        bool wanted_here = false;
        for (std::size_t i = 0; i < wanted.size(); ++i)
            if (matches(wanted[i], place)) wanted_here = found[i] = true;
        if (!wanted_here) return true;
        if (chosen.records != records_form::none) writer.write(e.text, place, day);
        else if (chosen.points) write_node_card(out, e.text, place, e.kind, points_of(*chosen.points, place.zone, place.net, place.node));
        else write_node_card(out, e.text, place, e.kind);
        return !out.failed;
    });
    if (stopped_early(in)) return true;
    bool any = false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        any = any || found[i];
        if (found[i]) continue;
        const node_address& a = wanted[i];
        warn("\nNode %s not found in %s\n", a.zone < 0 ? format_address(-1, a.net, a.node) : format_address(a.zone, a.net, a.node),
             nodelist_shown_name(chosen.list_name));
    }
    if (!points.empty() && !out.failed)
        any = write_point_cards(out, *chosen.points, points, chosen.records == records_form::none ? nullptr : &writer, day) ||
              any;
    return any;
}

}  // namespace karven
