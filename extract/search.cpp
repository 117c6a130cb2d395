// extract/search: the system information search and the all-nets listing.
//
// Each line is compared in an upper-case copy, so the text (upper-cased
// with the switch) is found in any letter case. Entries are written section
// by section, each section under its own header line.
#include "extract/entries.hpp"
#include "extract/extract.hpp"

#include "driver/files.hpp"
#include "driver/run_options.hpp"
#include "nodelist/line_reader.hpp"
#include "nodelist/tokenizer.hpp"
#include "platform/output.hpp"

#include <cstdint>
#include <cstring>
#include <string>

namespace karven {

namespace {

void print_opening_messages(bool all_nets) {
    if (!all_nets) say("\nSearching For System Information %s ", options.sysinfo_text);
    if (all_nets) say("Formatting System Information For ALL Nets");
    else if (options.net_mode) say("For Net%s ", options.net_number);
    say("\n");
    if (options.opt_terse) say("Formatting output for 80 characters per line\n");
}

// The line in upper case, in one buffer kept for the whole search.
std::string search_line;

bool line_contains(std::string_view upper_text) {
    if (upper_text.empty()) return false;
    const std::string_view text = line.node_line;
    search_line.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        search_line[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
    }
    return ::memmem(search_line.data(), search_line.size(), upper_text.data(), upper_text.size()) != nullptr;
}

}  // namespace

void search_system_info() {
    const bool all_nets = options.net_number == "*";
    print_opening_messages(all_nets);
    if (all_nets) options.sysinfo_text = "_";
    const std::string_view text = options.sysinfo_text;

    char field[scan_field_size];
    std::string current_net;
    bool header_written = false;
    std::uint64_t match_count = 0;

    while (read_line(nodelist_file)) {
        if (!get_field(field, 0, sizeof field)) continue;
        if (is_head_keyword(field)) {
            if (options.net_mode && match_count > 0) return;  // the net's section is over
            if (get_field(field, line.field_pos, sizeof field)) {
                header_written = false;
                current_net = field;
            }
        }
        if (!line_contains(text)) continue;
        if (options.net_mode && current_net != options.net_number) continue;
        if (!header_written) {
            if (!options.opt_dial)
                write_listing_header("\n                LISTING FOR NET%s via Nodelist: %s%s\n\n", current_net);
            header_written = true;
        }
        write_selected_entry();
        ++match_count;
    }
    if (match_count == 0) {
        say("\nUnable to find listing for >%s<\n", options.sysinfo_text);
        print(*out_file, "\nUnable to find listing for >%s<\n", options.sysinfo_text);
    }
}

}  // namespace karven
