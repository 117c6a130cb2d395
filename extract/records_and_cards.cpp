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
#include "nodelist/address.hpp"
#include "nodelist/line_reader.hpp"
#include "nodelist/list_names.hpp"
#include "nodelist/place.hpp"
#include "nodelist/tokenizer.hpp"
#include "platform/bytes.hpp"
#include "platform/charset.hpp"
#include "platform/output.hpp"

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
// every net does it.
template <typename Visit>
void scan_entries(text_input& in, std::string_view list_name, node_place& place, int& day, Visit visit) {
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
            if (first) day = read_list_day(body, nodelist_shown_name(list_name));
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

// Writes one entry as a record of the chosen data layout. A CSV file that
// is appended to and holds rows already has its header row.
struct record_writer {
    text_output& out;
    records_form form;
    bool header_written = out.append_start > 0;

    void write(const entry_text& e, const node_place& place, int day) {
        if (form == records_form::json) {
            write_json_entry(out, e, place, day, slack(), line.scan);
            return;
        }
        if (!header_written) write_csv_header(out);
        header_written = true;
        write_csv_entry(out, e, place, day, slack(), line.scan);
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

bool visit_selected_entries(text_input& in, const selection& chosen, int& day, const entry_visit& visit) {
    node_place place;
    record_choice choice{chosen};
    bool found = false;
    scan_entries(in, chosen.list_name, place, day, [&](const scanned_entry& e) {
        if (!choice.takes(e, place)) return true;
        found = true;
        return visit(e.text, place, e.kind);
    });
    if (!found && !stopped_early(in)) choice.say_not_found();
    if (found) note_net_in_other_zones(chosen.net, choice.net_elsewhere);
    return found;
}

bool list_records(text_input& in, text_output& out, const selection& chosen) {
    progress("\nWriting the entries as %s\n", chosen.records == records_form::json ? "JSON Lines" : "CSV");
    int day = -1;
    record_writer writer{out, chosen.records};
    return visit_selected_entries(in, chosen, day, [&](const entry_text& e, const node_place& place, entry_kind) {
        writer.write(e, place, day);
        return !out.failed;
    });
}

bool find_nodes(text_input& in, text_output& out, const selection& chosen) {
    std::vector<node_address> wanted;
    for (const std::string& text : chosen.find_addresses) {
        node_address a;
        (void)parse_address(text, a);  // checked when the switch was read
        if (a.had_point || a.had_domain)
            say("\nNote: %s not in the nodelist; %s is looked up as %s\n",
                a.had_point && a.had_domain ? "points and domains are" : a.had_point ? "points are" : "domains are", text,
                format_address(a.zone, a.net, a.node));
        wanted.push_back(a);
    }
    progress("\nLooking up %s\n", chosen.find_addresses.size() == 1 ? "one node" : "the nodes");
    std::vector<bool> found(wanted.size(), false);
    node_place place;
    int day = -1;
    record_writer writer{out, chosen.records};
    scan_entries(in, chosen.list_name, place, day, [&](const scanned_entry& e) {
        bool wanted_here = false;
        for (std::size_t i = 0; i < wanted.size(); ++i)
            if (matches(wanted[i], place)) wanted_here = found[i] = true;
        if (!wanted_here) return true;
        if (chosen.records == records_form::none) write_node_card(out, e.text, place, e.kind);
        else writer.write(e.text, place, day);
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
    return any;
}

}  // namespace karven
