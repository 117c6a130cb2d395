// extract: what is selected from the nodelist.
//
// Each function makes one forward pass over nodelist_file from where it
// stands, splits only the keyword and number of a line, and hands the
// selected lines to the entry layouts; header lines and the not-found text
// go to the output, progress messages and warnings to the console.
#pragma once

#include <string_view>

namespace karven {

// Where the shrunk listing stands; set only by list_net, never cleared
// within a run.
struct listing_state {
    bool zone_found = false;
    bool region_found = false;
    bool net_found = false;
    bool region_node_found = false;
};

extern listing_state listing;

void reset_listing_state();

// One net under its header line, or with /K a shrunk nodelist of a zone, a
// region or a net. Returns false, having said what is missing, when the
// net, or the zone, region or net that /K named last, is not in the
// nodelist.
bool list_net(std::string_view wanted_net);

// Every entry whose line holds the /S text, letter case ignored, section by
// section; or, for net "*", every entry of every net. Returns false, having
// said so, when no entry was found.
bool search_system_info();

// The comment lines of the /C kinds, unchanged. Returns false when there
// was none.
bool extract_comments();

}  // namespace karven
