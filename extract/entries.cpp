// extract/entries: head entries, entry output and the header line.
#include "extract/entries.hpp"

#include "layouts/layouts.hpp"
#include "nodelist/line_reader.hpp"
#include "nodelist/tokenizer.hpp"
#include "platform/messages.hpp"
#include "platform/output.hpp"

#include <cstring>
#include <string>

namespace karven {

bool read_possible_head_keyword(bool& head) {
    // Nearly always the keyword, a comma and the number: the number begins
    // behind the comma. Anything else is read as the tokenizer reads it.
    using namespace tokenizer_detail;
    const std::string_view text = line.node_line;
    const std::size_t length = text[0] == 'R' ? 6 : 4;
    if (text.size() > length + 1 && text[length] == ',' && !(class_of(text[length + 1]) & separator) &&
        is_head_keyword(text.substr(0, length))) {
        line.field_pos = length + 1;
        head = true;
        return true;
    }
    field_span keyword;
    const bool found = find_field(0, keyword);
    head = found && is_head_keyword(line.node_line.substr(keyword.begin, keyword.length));
    return found;
}

void write_selected_entry(text_output& out, const entry_layout& layout, std::string_view section_net) {
    if (layout.labels) write_label_entry(out, layout, section_net);
    else write_entry(out, layout);
}

void note_net_in_other_zones(std::string_view net, const other_zones& others) {
    if (others.zones.empty()) return;
    std::string zones;
    for (std::size_t i = 0; i < others.zones.size(); ++i)
        zones += (i == 0 ? "" : ", ") + std::to_string(others.zones[i]);
    const std::string listed =
        others.listed < 0 ? std::string("the first is listed") : "zone " + std::to_string(others.listed) + "'s is listed";
    say("\nNote: net %s is in zone%s %s too; %s\n", net, others.zones.size() == 1 ? "" : "s", zones, listed);
}

void say_shrink_target_missing(const selection& chosen, bool zone_found, bool region_found) {
    const bool region_asked = !chosen.all_regions;
    if (region_found) say("WARNING - NET %s not found \n", chosen.shrink_net);
    else if (zone_found && region_asked) say("WARNING - REGION %s not found \n", chosen.shrink_region);
    else if (zone_found) say("WARNING - NET %s not found \n", chosen.shrink_net);
    else say("WARNING - ZONE %s not found \n", chosen.shrink_zone);
}

void say_net_missing(const selection& chosen) {
    const std::string zone = chosen.net_zone.empty() ? std::string() : chosen.net_zone + ":";
    say("\nNet %s%s not found in %s\n", zone, chosen.net, nodelist_shown_name(chosen.list_name));
}

void say_search_found_nothing(const selection& chosen) {
    say("\nUnable to find listing for >%s<\n", chosen.search_text);
}

void say_no_entries(const selection& chosen) { say("\nNo entries in %s\n", nodelist_shown_name(chosen.list_name)); }

namespace {

// The nodelist's name without its folder.
std::string_view nodelist_base_name(std::string_view name) {
    // The directory is not shown; the extension keeps its ".".
    const std::size_t slash = name.rfind('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    return name;
}

}  // namespace

std::string nodelist_shown_name(std::string_view list_name) { return shown_name(nodelist_base_name(list_name)); }

std::string listing_header_end(const text_output& out, std::string_view list_name) {
    const std::string_view line_end = out.crlf ? "\r\n" : "\n";
    std::string end = " via Nodelist: ";
    end += listed_name(nodelist_base_name(list_name), out);
    end += line_end;
    end += line_end;
    return end;
}

void write_listing_header_ending(text_output& out, bool after_empty_line, std::string_view net, std::string_view end) {
    // "\n                LISTING FOR NET%s via Nodelist: %s%s\n\n" (the search) or
    // the same without the first "\n" (the net listing). The net is a
    // field, so it holds no line feed and no NUL, and a file name holds no
    // NUL: every piece goes out as it stands. A listing of every net writes
    // one header for each net, into the buffer in one piece, unless a long
    // file name makes it too long.
    const std::string_view start = "                LISTING FOR NET";
    const std::string_view before = !after_empty_line ? std::string_view() : out.crlf ? "\r\n" : "\n";
    const std::size_t size = before.size() + start.size() + net.size() + end.size();
    if (size > output_reserve_most) {
        for (std::string_view piece : {before, start, net, end})
            if (!piece.empty()) put_bytes(out, piece);
        return;
    }
    char* to = reserve_output(out, size);
    for (std::string_view piece : {before, start, net, end}) {
        if (!piece.empty()) std::memcpy(to, piece.data(), piece.size());
        to += piece.size();
    }
    commit_output(out, size);
}

void write_listing_header(text_output& out, bool after_empty_line, std::string_view net, std::string_view list_name) {
    write_listing_header_ending(out, after_empty_line, net, listing_header_end(out, list_name));
}

}  // namespace karven
