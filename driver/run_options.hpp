// driver/run_options: what the command line asked for, read by every part
// of a run.
//
// One process-wide record, filled by the switch parser and completed by the
// file selection; the driver sets net_number and net_mode, and puts the
// search text into the list's bytes. Everything else only reads it.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace karven {

struct run_options {
    bool have_input = false;      // /I: in_name came from the command line
    bool have_output = false;     // /O: out_name came from the command line
    bool opt_append = false;      // /A: a named output file is appended to
    bool opt_comments = false;    // /C: copy comment lines
    bool opt_dial = false;        // /D: dialing-directory layout
    bool opt_terse = false;       // /T: terse column layout
    bool opt_raw = false;         // /R: nodelist lines unchanged
    bool opt_positional = false;  // /P: columns chosen by positional_letters
    bool opt_labels = false;      // /L: mailing labels
    bool opt_echo = false;        // /E: the output is an echomail packet
    bool echo_given = false;      // an /E was given; without opt_echo it was refused
    bool opt_shrink = false;      // /K: a shrunk nodelist of a zone, region or net
    bool all_regions = false;     // /K named a zone only
    bool all_nets = false;        // /K named a zone and a region only
    bool net_mode = false;        // list the net in net_number
    bool search_mode = false;     // /S: search the entries for search_text
    bool every_net = false;       // /N*: list every net
    bool opt_find = false;        // /F: node cards (or records) of the addresses in find_addresses
    bool opt_to_utf8 = false;     // --to-utf8: files in the text layouts are written in UTF-8 too
    bool opt_with_points = false; // --with-points: each node's points are listed under it

    enum class data_layout { none, json, csv };
    data_layout data = data_layout::none;  // /J, /V: records in place of the text layouts

    std::string in_name;             // nodelist file name, as typed
    std::string out_name;            // output file name, as typed; the packet's prefix under /E
    std::string net_number;          // net to list; "*" for all nets
    std::string net_zone;            // /N zone:net: the zone the net is listed from; empty for the first found
    std::string search_text;         // text searched for
    std::string comment_kinds;       // kind letters of the comments to copy
    std::string positional_letters;  // one letter per positional column
    std::vector<std::string> find_addresses;  // /F values, as typed
    bool opt_sqlite = false;         // --sqlite: the entries go into the database sqlite_name
    std::string sqlite_name;         // as typed
    std::string charset = "auto";    // --charset: what the list's bytes above 127 mean
    bool charset_given = false;      // a --charset switch was read, valid or not
    std::string shrink_zone;
    std::string shrink_region;
    std::string shrink_net;
    std::string echo_area;
    std::string host_zone;  // first /E address: the packet's origin
    std::string host_net;
    std::string host_node;
    std::string your_zone;  // second /E address: destination and origin line
    std::string your_net;
    std::string your_node;
    std::vector<std::string> diff_names;  // /U: the nodediffs to apply, as typed (wildcards kept)
    bool update_only = false;             // the run ends once the nodelist is updated
    std::string history_folder;      // --history: the folder or wildcard of the weekly lists, as typed
    bool history_given = false;      // a --history switch was read
    std::vector<std::string> point_names;  // --points, /X: the pointlists to read, as typed (wildcards kept)
    int points_zone = -1;                  // --points-zone: the zone of a pointlist without a Zone line; -1: none given
    std::string packet_password;     // optional eighth /E value, as typed
    bool opt_stats = false;          // --stats: the selected entries counted, not listed
    std::string page_name;           // --html: the page of figures, as typed; empty when none
    std::string packet_name;         // DDHHMMSS.PKT
    std::time_t packet_time = 0;     // the clock reading packet_name was made from

    // /W, --changes: the changes from an old list to the run's list.
    bool opt_changes = false;
    std::string changes_old_name;  // the old list as typed; empty: the list /U starts from
    bool only_changes = false;     // --only-changes: nothing is written when nothing changed
};

extern run_options options;

// /S and /N* are told apart by the last /N: "*" lists every net, a net
// named after /N* is searched in, for the /S text.
[[nodiscard]] inline bool asks_search_or_every_net(const run_options& o) { return o.search_mode || o.every_net; }
[[nodiscard]] inline bool asks_every_net(const run_options& o) {
    return asks_search_or_every_net(o) && o.net_number == "*";
}
[[nodiscard]] inline bool asks_search(const run_options& o) { return asks_search_or_every_net(o) && o.net_number != "*"; }

void reset_run_options();

}  // namespace karven
