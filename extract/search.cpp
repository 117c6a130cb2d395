// extract/search: the search for a text and the listing of every net.
//
// Each line is compared as if in upper case, so the text (upper-cased with
// the switch) is found in any letter case. Entries are written section
// by section, each section under its own header line.
#include "extract/entries.hpp"
#include "extract/extract.hpp"
#include "extract/points_beside.hpp"
#include "layouts/layouts.hpp"

#include "nodelist/address.hpp"
#include "nodelist/line_reader.hpp"
#include "nodelist/tokenizer.hpp"
#include "platform/bytes.hpp"
#include "platform/messages.hpp"
#include "platform/output.hpp"

#include <cstdint>
#include <span>
#include <string>

namespace karven {

namespace {

void print_opening_messages(bool all_nets, const selection& chosen, const entry_layout& layout) {
    if (!all_nets) progress("\nSearching For System Information %s ", chosen.search_text);
    if (all_nets) progress("Formatting System Information For ALL Nets");
    else if (chosen.net_mode) progress("For Net%s ", chosen.net);
    progress("\n");
    if (layout.terse) progress("Formatting output for 80 characters per line\n");
}

// Where the entries go and how, the section the scan stands in, and what
// has been written.
struct search_state {
    search_state(text_input& from, text_output& to, const selection& wanted, const entry_layout& how)
        : in(from), out(to), chosen(wanted), layout(how) {}
    text_input& in;
    text_output& out;
    const selection& chosen;
    const entry_layout& layout;
    std::string header_end = listing_header_end(out, chosen.list_name);
    std::string current_net;
    bool header_written = false;
    std::uint64_t match_count = 0;
    bool text_has_cr = false;  // see consider_line
    const point_table* points = listed_points(chosen);  // written under their bosses; null for none
    int zone = -1;  // the number of the last Zone entry read, while points are listed
    bosses_met met{points};
};

// The line that ends at `end`, without its line end (a CR counts as one
// only before a LF): enough to read its keyword and number before the line
// is taken.
std::string_view peek_line(std::span<const char> block, std::size_t begin, std::size_t end) {
    return std::string_view(block.data() + begin, line_body_length(block.data() + begin, end - begin));
}

// A head entry opens its section here, when its number can be read.
enum class head_entry { none, opened, ends_search };

// What the current line does to the section state, once its keyword is
// read: `head` when it is a head entry.
head_entry open_section(bool head, search_state& state) {
    if (!head) return head_entry::none;
    if (state.chosen.net_mode && state.match_count > 0) return head_entry::ends_search;  // the net's section is over
    field_span number;
    if (!find_field(line.field_pos, number)) return head_entry::none;
    state.header_written = false;
    assign_field(state.current_net, number, scan_field_size);
    if (line.node_line[0] == 'Z') state.zone = read_number(state.current_net);
    return head_entry::opened;
}

// The header of the current section, before its first entry.
void write_header_once(search_state& state) {
    if (state.header_written) return;
    if (state.layout.net_headers) write_listing_header_ending(state.out, true, state.current_net, state.header_end);
    state.header_written = true;
}

// The points of the entry just written, when they are listed.
void write_points_of_entry(search_state& state) {
    if (!state.points) return;
    const std::span<const point_entry> points = points_of_line(*state.points, state.zone, state.current_net);
    state.met.mark(points);
    for (const point_entry& point : points) {
        write_point(state.out, state.layout, point);
        ++state.match_count;
    }
}

// The points whose boss the nodelist lacks, at the end of a listing or
// search of the whole list (the search's those that hold its text), each
// net's under a header of its own.
void write_points_without_boss(search_state& state, std::string_view text, bool all_nets) {
    if (!state.points || !takes_whole_list(state.chosen) || stopped_early(state.in)) return;
    int net = -1;
    state.met.visit_unmet([&](const point_entry& point) {
        if (state.out.failed || (!all_nets && !point_holds(point, text))) return;
        if (point.net != net) {
            net = point.net;
            state.current_net = std::to_string(net);
            state.header_written = false;
        }
        write_header_once(state);
        write_point(state.out, state.layout, point);
        ++state.match_count;
    });
}

// What the line of [begin, end), which does not hold the text, does to
// the section state.
head_entry pass_line(std::span<const char> block, std::size_t begin, std::size_t end, search_state& state) {
    set_line_text(peek_line(block, begin, end));
    bool head = false;
    read_head_keyword(head);
    return open_section(head, state);
}

// Brings the section state up to date over the lines of [from, to), none of
// which holds the text: it walks back to the latest head entry whose number
// can be read. Returns false when a head entry there ends the search in one
// net.
bool pass_lines(std::span<const char> block, std::size_t from, std::size_t to, search_state& state) {
    for (std::size_t end = to; end > from;) {
        const std::size_t begin = line_begin(block, end - 1, from);
        const head_entry opens = pass_line(block, begin, end, state);
        if (opens != head_entry::none) return opens == head_entry::opened;
        end = begin;
    }
    return true;
}

// Takes the line that holds a match of the text in the block's bytes and
// writes it if it is an entry in the wanted section. The line counts as
// read: a head entry opens its section here. Returns false when the search
// is over.
bool consider_line(std::string_view text, search_state& state) {
    bool head = false;
    if (!read_head_keyword(head)) return true;
    if (open_section(head, state) == head_entry::ends_search) return false;
    // A match in the file's bytes is one in the line, unless it takes in the
    // CR of a CR LF, which the line no longer has.
    if (state.text_has_cr && find_search_text(line.node_line, text) == std::string_view::npos)
        return true;
    if (state.chosen.net_mode && state.current_net != state.chosen.net) return true;
    write_header_once(state);
    write_selected_entry(state.out, state.layout, state.current_net);
    ++state.match_count;
    write_points_of_entry(state);
    return true;
}

// search_block when points are listed: every line is read, for the points
// of an entry that does not hold the text may hold it, and each head entry
// tells where the next points belong. An entry that holds the text is
// written with all its points, one that does not with those that hold it.
bool search_block_with_points(std::span<char> block, std::string_view text, search_state& state) {
    for (std::size_t begin = 0; begin < block.size();) {
        const std::size_t end = line_end(block, begin);
        take_line(state.in, block, begin, end);
        begin = end;
        if (find_search_text(line.node_line, text) != std::string_view::npos) {
            if (!consider_line(text, state)) return false;
            continue;
        }
        bool head = false;
        if (!read_head_keyword(head)) continue;
        if (open_section(head, state) == head_entry::ends_search) return false;
        if (state.chosen.net_mode && state.current_net != state.chosen.net) continue;
        const std::span<const point_entry> points = points_of_line(*state.points, state.zone, state.current_net);
        state.met.mark(points);
        for (const point_entry& point : points) {
            if (!point_holds(point, text)) continue;
            write_header_once(state);
            write_point(state.out, state.layout, point);
            ++state.match_count;
        }
    }
    return true;
}

// Searches one block of whole lines. Most lines hold no match, so the block
// is searched as a whole and only the lines that hold one are split; the
// lines between only bring the section up to date. Returns false when the
// search is over.
bool search_block(std::span<char> block, std::string_view text, search_state& state) {
    const std::string_view bytes(block.data(), block.size());
    std::size_t passed = 0;  // lines before this are accounted for
    while (passed < block.size()) {
        const std::size_t hit = find_search_text(bytes.substr(passed), text);
        if (hit == std::string_view::npos) break;
        const std::size_t begin = line_begin(block, passed + hit, passed);
        const std::size_t end = line_end(block, passed + hit);
        if (!pass_lines(block, passed, begin, state)) return false;
        take_line(state.in, block, begin, end);
        if (!consider_line(text, state)) return false;
        passed = end;
    }
    return pass_lines(block, passed, block.size(), state);
}

// Lists every entry of one block, for the listing of every net. Each line
// is scanned once, whole, for its end and its fields; the scan is handed on
// to the column layout with the line. Returns false when the listing is
// over.
bool list_block_of_all_nets(std::span<char> block, search_state& state) {
    // An ordinary entry of a net whose header is written, in the column
    // layout, goes straight to it: it is no head entry and no comment, and
    // it is in the section being listed.
    const bool straight_to_columns =
        !state.layout.labels && !state.chosen.net_mode && state.layout.form == entry_form::columns;
    line_scan scan;
    const scan_lent_to_line lent;
    for (std::size_t begin = 0; begin < block.size();) {
        const line_sight sight = scan_next_line(block.data() + begin, block.size() - begin, scan);
        const std::size_t end = begin + sight.end;
        take_line(state.in, block, begin, end);
        if (sight.scanned) line.scan = &scan;
        if (sight.scanned && straight_to_columns && state.header_written && !may_be_head_entry(line.node_line) &&
            write_scanned_column_entry(state.out, state.layout)) {
            ++state.match_count;
            write_points_of_entry(state);
        } else if (!consider_line({}, state)) {
            return false;
        }
        begin = end;
    }
    return true;
}

}  // namespace

namespace {

// The search, or with `all_nets` the listing of every net.
bool search_or_list(text_input& in, text_output& out, const selection& chosen, const entry_layout& layout,
                    bool all_nets) {
    print_opening_messages(all_nets, chosen, layout);
    const std::string_view text = chosen.search_text;

    search_state state{in, out, chosen, layout};
    state.text_has_cr = !all_nets && text.find('\r') != std::string_view::npos;
    // A pointlist read as the nodelist, with its points listed, is listed
    // by its points alone: its lines are no nodes.
    const bool points_alone = chosen.list_is_pointlist && state.points;
    for (std::span<char> block; !points_alone && !(block = read_block(in)).empty();)
        if (!(all_nets          ? list_block_of_all_nets(block, state)
              : state.points    ? search_block_with_points(block, text, state)
                                : search_block(block, text, state)))
            return true;
    write_points_without_boss(state, text, all_nets);
    // A search that could not read the whole nodelist has not found nothing.
    if (state.match_count == 0 && !stopped_early(in)) {
        if (all_nets) say_no_entries(chosen);
        else say_search_found_nothing(chosen);
    }
    return state.match_count > 0;
}

}  // namespace

bool search_entries(text_input& in, text_output& out, const selection& chosen, const entry_layout& layout) {
    return search_or_list(in, out, chosen, layout, false);
}

bool list_every_net(text_input& in, text_output& out, const selection& chosen, const entry_layout& layout) {
    return search_or_list(in, out, chosen, layout, true);
}

}  // namespace karven
