// layouts/html_page: the figures as one self-contained HTML5 page, for a
// BBS's web site.
//
// Everything is in the one file: the style sheet (light and dark, print,
// a phone's width) and the charts as inline SVG (layouts/svg_charts), each
// with its table beside it; no script, no font, style or image from
// elsewhere. Names from the list are in UTF-8, converted from the list's
// character set, and escaped.
#pragma once

#include "layouts/figures.hpp"
#include "nodelist/entry_changes.hpp"
#include "platform/output.hpp"

namespace karven {

// The most bars a chart of zones or regions draws: the largest; the table
// beside it has them all.
constexpr std::size_t chart_bars_most = 30;

// Writes the page, with LF line ends whatever the stream's.
void write_html_page(text_output& out, const list_figures& f);

// One week of a history in figures: what its line and bars need.
struct week_figures {
    std::string date;  // "2014-05-02"
    long long entries = 0;
    std::vector<place_count> zones;
    bool compared = false;  // false for the first week: nothing before it
    change_counts changes{};  // against the week before
};

struct history_figures {
    std::vector<week_figures> weeks;  // oldest first
    std::string last_changes;  // the last week's change report, in UTF-8, not yet escaped
};

// The page of a history: entries per zone week by week (lines), entries
// added and removed week by week (bars), the last week's changes, then the
// figures of the last week as write_html_page has them.
void write_history_page(text_output& out, const list_figures& last, const history_figures& h);

}  // namespace karven
