// extract: what is selected from the nodelist.
//
// Each function makes one forward pass over the nodelist it is given, from
// where it stands, splits only the keyword and number of a line, and
// hands the selected lines to the entry layouts; header lines and the
// not-found text go to the output, progress messages and warnings to the
// console.
#pragma once

#include "layouts/database_rows.hpp"
#include "layouts/layouts.hpp"
#include "nodelist/line_reader.hpp"
#include "nodelist/list_names.hpp"
#include "nodelist/place.hpp"
#include "nodelist/pointlist.hpp"
#include "platform/output.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karven {

enum class records_form { none, json, csv };

// What a run takes from the nodelist, as the switches asked for it.
struct selection {
    std::string opened_name;     // the nodelist's file name as found
    std::string list_name;       // its name in the header lines and messages: the archive member's, if it is one
    std::string net;             // /N, or the net of /K: the net listed
    std::string net_zone;        // /N zone:net: the zone the net is listed from; empty for the first found
    bool net_mode = false;       // a net is listed, or searched in
    bool every_net = false;      // /N*: every entry of every net
    bool search = false;         // /S: the entries whose line holds search_text
    std::string search_text;     // upper case, in the list's bytes
    bool shrink = false;         // /K: a shrunk nodelist of a zone, region or net
    bool all_regions = false;    // /K named a zone only
    bool all_nets = false;       // /K named a zone and a region only
    std::string shrink_zone, shrink_region, shrink_net;
    std::string comment_kinds;   // /C: kind letters of the comments to copy
    std::vector<std::string> find_addresses;  // /F values, as typed
    records_form records = records_form::none;  // /J, /V
    const point_table* points = nullptr;  // the points of the run's pointlists; null when none was read
    bool list_is_pointlist = false;       // the nodelist read is a pointlist: it has no nodes to look up
    bool with_points = false;             // --with-points: each node's points are listed under it
};

// One net under its header line, or with /K a shrunk nodelist of a zone, a
// region or a net. Returns false, having said what is missing, when the
// net, or the zone, region or net that /K named last, is not in the
// nodelist.
bool list_net(text_input& in, text_output& out, const selection& chosen, const entry_layout& layout);

// Every entry whose line holds the /S text, letter case ignored, section by
// section. Returns false, having said so, when no entry was found.
bool search_entries(text_input& in, text_output& out, const selection& chosen, const entry_layout& layout);

// Every entry of every net, section by section, each under its header.
// Returns false, having said so, when the nodelist has no entry.
bool list_every_net(text_input& in, text_output& out, const selection& chosen, const entry_layout& layout);

// The comment lines of the /C kinds, unchanged; as JSON records with /J.
// Returns false when there was none.
bool extract_comments(text_input& in, text_output& out, const selection& chosen);

// The entries that /N, /N*, /S or /K select (every entry when none is
// given) as JSON or CSV records. Returns false when none was found.
bool list_records(text_input& in, text_output& out, const selection& chosen);

// Called for each entry a selection takes, once the place has moved to it;
// returns false to stop.
using entry_visit = std::function<bool(const entry_text& e, const node_place& place, entry_kind kind)>;

// Calls `visit` for every entry that /N, /S or /K select (every entry when
// none is given), in the nodelist's order, with `day` set to the list's day
// number (-1 when not known) from its first line on. Returns false, having
// said what is missing, when none was selected.
bool visit_selected_entries(text_input& in, const selection& chosen, int& day, const entry_visit& visit);

// The entries that /N, /N*, /S, /K or /F select (every entry when none
// is given) as rows of the database (layouts/database_rows), whose tables
// are made: dated `date` when given (a week of a history), else by the
// list's first line. Returns false when none was found, or the database
// failed.
bool store_records(text_input& in, entry_database& database, const selection& chosen,
                   std::optional<list_date> date = std::nullopt);

// A node card (or with /J, /V a record) for each entry whose address is
// one of the /F addresses, and a message for each address that is not in
// the nodelist. With pointlists read, a point's address gives the point's
// card, its boss looked up in the nodelist, and a node card ends with the
// node's points. Returns false when none was found.
bool find_nodes(text_input& in, text_output& out, const selection& chosen);

// Where the search text (upper case, in the list's bytes) first stands in
// `text`, letter case ignored; npos when nowhere.
[[nodiscard]] std::size_t find_search_text(std::string_view text, std::string_view search);

}  // namespace karven
