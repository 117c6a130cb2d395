// extract/listing: the net listing and the shrunk nodelist.
//
// The scan looks for the head entries (Zone, Region, Host) that open the
// wanted zone, region or net and then copies their section. In shrink mode
// the listing state advances with the nodelist: zone found, region found,
// net being copied; a stage passed over is reported by the next.
#include "extract/entries.hpp"
#include "extract/extract.hpp"
#include "extract/points_beside.hpp"

#include "nodelist/address.hpp"
#include "nodelist/line_reader.hpp"
#include "layouts/layouts.hpp"
#include "nodelist/tokenizer.hpp"
#include "platform/bytes.hpp"
#include "platform/messages.hpp"
#include "platform/output.hpp"

#include <cstring>
#include <initializer_list>
#include <span>

namespace karven {

namespace {

// Where the shrunk listing stands; it advances with the nodelist.
struct listing_state {
    bool zone_found = false;
    bool region_found = false;
    bool net_found = false;
    bool region_node_found = false;
};

// One listing: where it goes, what it takes and how, and where it stands.
struct net_listing {
    text_input& in;
    text_output& out;
    const selection& chosen;
    const entry_layout& layout;
    listing_state state;
    const point_table* points = listed_points(chosen);  // written under their bosses; null for none
    int zone = -1;  // the number of the last Zone entry read
};

// Writes the current line as an entry of the section `section_net`, and
// its points when they are listed.
void write_listed_entry(net_listing& run, std::string_view section_net) {
    write_entry_and_points(run.out, run.layout, section_net, run.points, run.zone);
}

void print_opening_message(const net_listing& run) {
    if (!run.chosen.shrink) {
        progress("\nFormatting List for Net%s \n", run.chosen.net);
        if (run.layout.positional_asked) progress("Formatting Positional Output\n");
        else if (run.layout.terse) progress("Formatting output for 80 characters per line\n");
    } else if (run.chosen.all_regions) {
        progress("\nShrinking List for Zone %s, All Regions\n", run.chosen.shrink_zone);
    } else if (run.chosen.all_nets) {
        progress("\nShrinking List for Zone %s, Region %s, All Nets\n", run.chosen.shrink_zone, run.chosen.shrink_region);
    } else {
        progress("\nShrinking List for Zone %s, Region %s, Net %s \n", run.chosen.shrink_zone, run.chosen.shrink_region,
            run.chosen.shrink_net);
    }
}

// True for a line that starts with a single comma: an ordinary node, whose
// keyword is empty. Most lines are such; they need no splitting.
bool is_plain_node(std::string_view text) { return text.size() >= 2 && text[0] == ',' && text[1] != ','; }

// The keyword of a line read from a block, without its line end (a CR
// counts as one only before a LF); false when the line has no first field.
bool read_keyword(std::span<const char> block, std::size_t begin, std::size_t end, char (&keyword)[scan_field_size]) {
    set_line_text(std::string_view(block.data() + begin, line_body_length(block.data() + begin, end - begin)));
    return get_field(keyword, 0, sizeof keyword);
}

bool is_closing(std::string_view keyword, std::initializer_list<std::string_view> closing) {
    for (std::string_view k : closing)
        if (k == keyword) return true;
    return false;
}

// Writes every entry behind the current line up to the first entry whose
// keyword is one of `closing` (not written) or the end of the file; the
// section begun by the current line has the number `section_net`, and each
// head entry copied begins another. Raw lines that end in CR LF go to a file
// as they stand in the nodelist, so a run of them is copied in one piece.
void copy_section(net_listing& listing, std::initializer_list<std::string_view> closing, std::string section_net) {
    // Points go in behind their bosses' lines, which then cannot be copied
    // in runs.
    const bool bulk =
        !listing.layout.labels && listing.layout.form == entry_form::raw && listing.out.crlf && !listing.points;
    char keyword[scan_field_size];
    for (std::span<char> block; !(block = read_block(listing.in)).empty();) {
        std::size_t run = 0;  // the lines of [run, pos) are still to be copied
        std::size_t pos = 0;
        while (pos < block.size()) {
            const std::size_t end = line_end(block, pos);
            const std::string_view text(block.data() + pos, end - pos);
            const bool plain = is_plain_node(text);
            const bool entry = plain || read_keyword(block, pos, end, keyword);
            if (entry && !plain && is_closing(keyword, closing)) {
                put_crlf_text(listing.out, std::string_view(block.data() + run, pos - run));
                give_back(listing.in, block, pos);  // what follows may be read on
                return;
            }
            if (entry && !plain && (listing.layout.labels || listing.points) && is_head_keyword(keyword)) {
                field_span number;
                if (find_field(line.field_pos, number)) assign_field(section_net, number, scan_field_size);
            }
            const bool copied_as_is = entry && bulk && (text.back() != '\n' || (text.size() >= 2 && text[text.size() - 2] == '\r'));
            if (!copied_as_is) {
                put_crlf_text(listing.out, std::string_view(block.data() + run, pos - run));
                run = end;
                if (entry) {
                    take_line(listing.in, block, pos, end);
                    write_listed_entry(listing, section_net);
                }
            } else {
                line.keep_underscores = false;  // as write_entry leaves it for a raw line
            }
            pos = end;
        }
        put_crlf_text(listing.out, std::string_view(block.data() + run, pos - run));
    }
}

// Reads the rest of the nodelist for the zones that hold a net of the
// listed net's number too.
void find_net_in_other_zones(text_input& in, std::string_view wanted_net, other_zones& others) {
    char field[scan_field_size];
    int zone = others.listed;
    while (read_line(in)) {
        if (is_plain_node(line.node_line) || !get_field(field, 0, sizeof field) || !is_head_keyword(field)) continue;
        const bool zone_head = std::string_view(field) == "Zone";
        if (!get_field(field, line.field_pos, sizeof field)) continue;
        if (zone_head) zone = read_number(field);
        if (wanted_net == field) others.add(zone);
    }
}

// A non-head entry behind the wanted Region entry that carries the wanted
// net's number counts as the net; it stands in the section of the head
// entry last read, `section_net`: the region's, or a Host's behind it.
void apply_region_node_rule(net_listing& run, std::string_view wanted_net, std::string_view section_net) {
    if (!run.state.region_found || run.state.region_node_found) return;
    char number[scan_field_size];
    if (get_field(number, line.field_pos, sizeof number) && wanted_net == number) {
        write_listed_entry(run, section_net);
        run.state.region_node_found = true;
        run.state.net_found = true;
    }
}

// Whether what /K named last (the net, or with no net the region, or with
// no region the zone) was found.
bool shrink_target_found(const net_listing& run) {
    if (run.chosen.all_regions) return run.state.zone_found;
    if (run.chosen.all_nets) return run.state.region_found;
    return run.state.net_found;
}

// The end of a shrunk listing. Returns whether what /K named last was
// found; a read error says itself why not.
bool end_shrunk_listing(const net_listing& run) {
    if (shrink_target_found(run)) return true;
    if (!stopped_early(run.in)) say_shrink_target_missing(run.chosen, run.state.zone_found, run.state.region_found);
    return false;
}

// The end of a net listing that did not find its net.
bool report_net_missing(const net_listing& run) {
    if (!stopped_early(run.in)) say_net_missing(run.chosen);
    return false;
}

}  // namespace

bool list_net(text_input& in, text_output& out, const selection& chosen, const entry_layout& layout) {
    net_listing run{in, out, chosen, layout, {}};
    const std::string_view wanted_net = chosen.net;
    print_opening_message(run);
    const bool shrink = run.chosen.shrink;
    char field[scan_field_size];
    char keyword[scan_field_size];
    std::string section_net;  // the number of the head entry last read
    std::string zone;         // the number of the last Zone entry read

    while (read_line(run.in)) {
        const bool rule_waits = run.state.region_found && !run.state.region_node_found;
        if (!rule_waits && is_plain_node(line.node_line)) continue;
        if (!get_field(field, 0, sizeof field)) continue;
        if (!is_head_keyword(field)) {
            apply_region_node_rule(run, wanted_net, section_net);
            continue;
        }
        std::string_view kind = std::strcpy(keyword, field);
        if ((kind == "Zone" && run.state.zone_found) || (kind == "Region" && run.state.region_found))
            return end_shrunk_listing(run);
        if (!get_field(field, line.field_pos, sizeof field)) continue;
        const std::string number = field;
        section_net = number;
        if (kind == "Zone") {
            zone = number;
            run.zone = read_number(number);
        }
        // /N zone:net takes the net of that zone only.
        const bool in_zone = shrink || run.chosen.net_zone.empty() || zone == run.chosen.net_zone;

        bool written = false;
        if (shrink && kind == "Zone" && number == run.chosen.shrink_zone) {
            run.state.zone_found = true;
            write_listed_entry(run, number);
            written = true;
            if (run.chosen.all_regions) {
                copy_section(run, {"Zone"}, number);
                return true;
            }
        }
        if (shrink && kind == "Region" && number == run.chosen.shrink_region) {
            if (!run.state.zone_found) say("WARNING - ZONE not found before REGION \n");
            run.state.region_found = true;
            write_listed_entry(run, number);
            written = true;
            if (run.chosen.all_nets) {
                copy_section(run, {"Zone", "Region"}, number);
                return true;
            }
        }
        if (number == wanted_net && in_zone && !run.state.net_found) {
            if (shrink) {
                if (!run.state.region_found) say("WARNING - REGION not found before NET \n");
                run.state.net_found = true;
            } else if (run.layout.net_headers) {
                write_listing_header(run.out, false, wanted_net, run.chosen.list_name);
            }
            // A Zone or Region entry that is also the net's head is written once.
            if (!written) write_listed_entry(run, number);
            copy_section(run, {"Host", "Zone", "Region"}, number);
            if (shrink) break;
            // With /N zone:net the net asked for is the one listed.
            if (run.chosen.net_zone.empty()) {
                other_zones others;
                others.listed = read_number(zone);
                find_net_in_other_zones(run.in, wanted_net, others);
                note_net_in_other_zones(wanted_net, others);
            }
            return true;
        }
    }
    return shrink ? end_shrunk_listing(run) : report_net_missing(run);
}

}  // namespace karven
