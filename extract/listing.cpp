// extract/listing: the net listing and the shrunk nodelist.
//
// The scan looks for the head entries (Zone, Region, Host) that open the
// wanted zone, region or net and then copies their section. In shrink mode
// the listing state advances with the nodelist: zone found, region found,
// net being copied; a stage passed over is reported by the next.
#include "extract/entries.hpp"
#include "extract/extract.hpp"

#include "driver/files.hpp"
#include "driver/run_options.hpp"
#include "nodelist/line_reader.hpp"
#include "nodelist/tokenizer.hpp"
#include "platform/output.hpp"

#include <cstring>
#include <initializer_list>

namespace karven {

listing_state listing;

void reset_listing_state() { listing = listing_state{}; }

namespace {

void print_opening_message() {
    if (!options.opt_shrink) {
        say("\nFormatting List for Net%s \n", options.net_number);
        if (options.opt_positional) say("Formatting Positional Output\n");
        else if (options.opt_terse) say("Formatting output for 80 characters per line\n");
    } else if (options.all_regions) {
        say("\nShrinking List for Zone %s, All Regions\n", options.shrink_zone);
    } else if (options.all_nets) {
        say("\nShrinking List for Zone %s, Region %s, All Nets\n", options.shrink_zone, options.shrink_region);
    } else {
        say("\nShrinking List for Zone %s, Region %s, Net %s \n", options.shrink_zone, options.shrink_region,
            options.shrink_net);
    }
}

// Writes every entry behind the current line up to the first entry whose
// keyword is one of `closing` (not written) or the end of the file.
void copy_section(std::initializer_list<std::string_view> closing) {
    char keyword[scan_field_size];
    while (read_line(nodelist_file)) {
        if (!get_field(keyword, 0, sizeof keyword)) continue;
        for (std::string_view k : closing)
            if (k == keyword) return;
        write_selected_entry();
    }
}

// A non-head entry behind the wanted Region entry that carries the wanted
// net's number counts as the net.
void apply_region_node_rule(std::string_view wanted_net) {
    if (!listing.region_found || listing.region_node_found) return;
    char number[scan_field_size];
    if (get_field(number, line.field_pos, sizeof number) && wanted_net == number) {
        write_selected_entry();
        listing.region_node_found = true;
        listing.net_found = true;
    }
}

}  // namespace

void list_net(std::string_view wanted_net) {
    print_opening_message();
    const bool shrink = options.opt_shrink;
    char field[scan_field_size];
    char keyword[scan_field_size];

    while (read_line(nodelist_file)) {
        if (!get_field(field, 0, sizeof field)) continue;
        if (!is_head_keyword(field)) {
            apply_region_node_rule(wanted_net);
            continue;
        }
        std::string_view kind = std::strcpy(keyword, field);
        if ((kind == "Zone" && listing.zone_found) || (kind == "Region" && listing.region_found)) return;
        if (!get_field(field, line.field_pos, sizeof field)) continue;
        std::string_view number = field;

        bool written = false;
        if (shrink && kind == "Zone" && number == options.shrink_zone) {
            listing.zone_found = true;
            write_selected_entry();
            written = true;
            if (options.all_regions) {
                copy_section({"Zone"});
                return;
            }
        }
        if (shrink && kind == "Region" && number == options.shrink_region) {
            if (!listing.zone_found) say("WARNING - ZONE not found before REGION \n");
            listing.region_found = true;
            write_selected_entry();
            written = true;
            if (options.all_nets) {
                copy_section({"Zone", "Region"});
                return;
            }
        }
        if (number == wanted_net && !listing.net_found) {
            if (shrink) {
                if (!listing.region_found) say("WARNING - REGION not found before NET \n");
                listing.net_found = true;
            } else if (!options.opt_dial) {
                write_listing_header("                LISTING FOR NET%s via Nodelist: %s%s\n\n", wanted_net);
            }
            // A Zone or Region entry that is also the net's head is written once.
            if (!written) write_selected_entry();
            copy_section({"Host", "Zone", "Region"});
            break;
        }
    }
    if (shrink && !listing.net_found) say("WARNING - NET not found \n");
}

}  // namespace karven
