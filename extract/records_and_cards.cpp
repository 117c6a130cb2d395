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
#include "extract/record_choice.hpp"

#include "platform/messages.hpp"
#include "layouts/card.hpp"
#include "layouts/data_records.hpp"
#include "layouts/database_rows.hpp"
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

// The fields of a line that scan_next_line scanned, from its commas, into
// `e` (an entry_text made anew for each line would be zeroed first).
void split_scanned(entry_text& e, std::string_view body, const line_scan& scan) {
    std::size_t commas[7];
    split_at(e, body, commas, first_commas(scan, commas, 7));
}

// The bytes behind the current line's body that may be read: its line end
// counts too.
std::size_t slack() { return line.readable_past_end + line.node_line.size() - line_body(line.node_line).size(); }

// Reads the nodelist from where it stands, calling `visit` for every entry
// once the place has moved to it; line.scan is the line's scan when it
// has one. Each line is found and scanned in one pass, as the listing of
// every net does it. `day` and `year` are read from the first line (-1
// and 0 when it has none).
template <typename Visit>
void scan_entries(text_input& in, std::string_view list_name, node_place& place, int& day, int& year, Visit visit) {
    bool first = true;
    line_scan scan;
    const scan_lent_to_line lent;
    scanned_entry e{};
    for (std::span<char> block; !(block = read_block(in)).empty();) {
        for (std::size_t begin = 0; begin < block.size();) {
            const line_sight sight = scan_next_line(block.data() + begin, block.size() - begin, scan);
            const std::size_t end = begin + sight.end;
            take_line(in, block, begin, end);
            begin = end;
            const std::string_view body = line_body(line.node_line);
            if (first) {
                day = read_list_day(body, nodelist_shown_name(list_name));
                const std::optional<list_date> date = read_list_date(body);
                year = date ? date->year : 0;
            }
            first = false;
            if (body.empty() || body[0] == ';') continue;
            if (sight.scanned) split_scanned(e.text, body, scan);
            else e.text = split_entry(body, slack());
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
        if (!scan.has_stop) {
            point_line_scan scanned{{}, room, &scan};
            split_scanned(scanned.text, body, scan);
            return scanned;
        }
    }
    return {split_entry(body, room), room, nullptr};
}

// Writes one entry as a record of the chosen data layout, or with
// `database` as its rows there. A CSV file that is appended to and holds
// rows already has its header row.
struct record_writer {
    text_output* out;
    records_form form;
    bool points_read = false;  // the records say "point", as they do once a pointlist is read
    entry_database* database = nullptr;
    std::optional<list_date> date = std::nullopt;  // of the rows, when not the first line's
    bool header_written = out && out->append_start > 0;

    void write(const entry_text& e, const node_place& place, int day, int year) {
        if (database) {
            write_entry_rows(*database, e, place, date ? date->day : day, date ? date->year : year);
            return;
        }
        write_record(e, place, day, slack(), line.scan, point_field{points_read, -1});
    }

    // A point of the boss at `place`. The database has no rows for points.
    void write_point(const point_entry& point, const node_place& place, int day) {
        if (database) return;
        const point_line_scan scanned = scan_point_line(point);
        write_record(scanned.text, place, day, scanned.slack, scanned.scan, point_field{true, point.number});
    }

    void write_record(const entry_text& e, const node_place& place, int day, std::size_t bytes_behind,
                      const line_scan* scan, point_field point) {
        if (form == records_form::json) {
            write_json_entry(*out, e, place, day, bytes_behind, scan, point);
            return;
        }
        if (!header_written) write_csv_header(*out, points_read);
        header_written = true;
        write_csv_entry(*out, e, place, day, bytes_behind, scan, point);
    }
    [[nodiscard]] bool failed() const { return database ? database->out.failed : out->failed; }
};

bool matches(const node_address& a, const node_place& place) {
    return (a.zone < 0 || a.zone == place.zone) && a.net == place.net && a.node == place.node;
}

}  // namespace

std::size_t find_search_text(std::string_view text, std::string_view search) {
    if (has_high_letter(search, list_chars)) return find_folding(text, search, list_chars);
    return find_ignoring_case(text, search);
}

namespace {

// The entries of the selection, with the list's day and year. Returns
// false, having said what is missing, when none was selected.
template <typename Visit>
bool visit_selection(text_input& in, const selection& chosen, int& day, int& year, Visit visit) {
    node_place place;
    record_choice choice{chosen};
    bool found = false;
    scan_entries(in, chosen.list_name, place, day, year, [&](const scanned_entry& e) {
        if (!choice.takes(e, place)) return true;
        found = true;
        return visit(e.text, place, e.kind);
    });
    if (!found && !stopped_early(in)) choice.say_not_found();
    if (found) note_net_in_other_zones(chosen.net, choice.net_elsewhere);
    return found;
}

// The records of the selection, each node's points behind it. Returns
// false when none was found.
bool write_records(text_input& in, record_writer& writer, const selection& chosen) {
    node_place place;
    int day = -1, year = 0;
    record_choice choice{chosen};
    bool found = false;
    bosses_met met(chosen.points);
    // A pointlist read as the nodelist has no nodes: its points are the
    // records, each without its boss's place.
    if (!chosen.list_is_pointlist) scan_entries(in, chosen.list_name, place, day, year, [&](const scanned_entry& e) {
        const bool taken = choice.takes(e, place);
        if (taken) writer.write(e.text, place, day, year);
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
        return !writer.failed();
    });
    // A selection of the whole list takes the points whose boss the
    // nodelist lacks too, at its end.
    if (takes_whole_list(chosen) && !stopped_early(in))
        met.visit_unmet([&](const point_entry& point) {
            node_place boss;
            boss.zone = point.zone;
            boss.net = point.net;
            boss.node = point.node;
            if (writer.failed() || !choice.takes_point(point, boss, !chosen.search)) return;
            writer.write_point(point, boss, day);
            found = true;
        });
    if (!found && !stopped_early(in)) choice.say_not_found();
    if (found) note_net_in_other_zones(chosen.net, choice.net_elsewhere);
    return found;
}

}  // namespace

bool visit_selected_entries(text_input& in, const selection& chosen, int& day, const entry_visit& visit) {
    int year = 0;
    return visit_selection(in, chosen, day, year, visit);
}

bool list_records(text_input& in, text_output& out, const selection& chosen) {
    progress("\nWriting the entries as %s\n", chosen.records == records_form::json ? "JSON Lines" : "CSV");
    record_writer writer{&out, chosen.records, chosen.points != nullptr};
    return write_records(in, writer, chosen);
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

// The card of each point asked for on `cards`, or else its record, each
// point looked up in the pointlists with the zone its boss has in the
// nodelist; its boss's place the nodelist's (or, when the nodelist lacks
// the boss, its address alone). Returns whether one was written.
bool write_point_cards(text_output* cards, const point_table& table, const std::vector<wanted_point>& points,
                       record_writer& records, int day) {
    bool any = false;
    for (const wanted_point& w : points) {
        const node_address& a = w.address;
        const point_entry* p = find_point(table, w.boss ? w.boss->place.zone : a.zone, a.net, a.node, a.point);
        if (!p) {
            warn("\nPoint %s not found in the pointlists\n", format_point_address(a.zone, a.net, a.node, a.point));
            continue;
        }
        if (cards) {
            write_point_card(*cards, *p, w.boss);
        } else {
            node_place boss;
            if (w.boss) boss = w.boss->place;
            boss.zone = p->zone;
            boss.net = p->net;
            boss.node = p->node;
            records.write_point(*p, boss, day);
        }
        any = true;
    }
    return any;
}

// A card on `cards`, or else a record, for each entry at one of the /F
// addresses; with pointlists read, a card for each point asked for too.
// Returns false when none was found.
bool look_up_nodes(text_input& in, text_output* cards, record_writer& writer, const selection& chosen) {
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
    int day = -1, year = 0;
    // A pointlist read as the nodelist has points where nodes would stand.
    if (!chosen.list_is_pointlist) scan_entries(in, chosen.list_name, place, day, year, [&](const scanned_entry& e) {
        for (wanted_point& w : points)
            if (!w.boss && matches(w.address, place)) w.boss = boss_entry{std::string(e.text.system), place};
        bool wanted_here = false;
        for (std::size_t i = 0; i < wanted.size(); ++i)
            if (matches(wanted[i], place)) wanted_here = found[i] = true;
        if (!wanted_here) return true;
        if (!cards) writer.write(e.text, place, day, year);
        else if (chosen.points) write_node_card(*cards, e.text, place, e.kind, points_of(*chosen.points, place.zone, place.net, place.node));
        else write_node_card(*cards, e.text, place, e.kind);
        return cards ? !cards->failed : !writer.failed();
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
    if (!points.empty() && !(cards ? cards->failed : writer.failed()))
        any = write_point_cards(cards, *chosen.points, points, writer, day) || any;
    return any;
}

}  // namespace

bool find_nodes(text_input& in, text_output& out, const selection& chosen) {
    record_writer writer{&out, chosen.records, chosen.points != nullptr};
    return look_up_nodes(in, chosen.records == records_form::none ? &out : nullptr, writer, chosen);
}

bool store_records(text_input& in, entry_database& database, const selection& chosen, std::optional<list_date> date) {
    record_writer writer{nullptr, chosen.records, false, &database, date};
    if (chosen.find_addresses.empty()) return write_records(in, writer, chosen);
    return look_up_nodes(in, nullptr, writer, chosen);
}

}  // namespace karven
