// layouts/html_page: the page, its style sheet, its sections and tables.
#include "layouts/html_page.hpp"

#include "layouts/svg_charts.hpp"

#include <algorithm>
#include <string>

namespace karven {

namespace {

// Turns the figures of a nodelist into one HTML page, either for a single list or for a history of
// weeks. The page grows as a single string: page_start writes the head and opens the body, the
// append functions add their sections in the order they are called, and the finished text goes to
// the output in one put_bytes. A section with a chart fills a chart structure and an html_table
// from the same figures and hands both to append_pair_section, so the two show the same counts.
// Text is kept unescaped in these structures and escaped when it is appended to the page.
constexpr std::string_view style_sheet = R"(:root{color-scheme:light dark;--fg:#1d2327;--bg:#fdfdfc;--muted:#56616b;--bar:#2f6db5;--grid:#d5dadf;--rule:#e1e4e7}
@media (prefers-color-scheme:dark){:root{--fg:#e8eaed;--bg:#15181b;--muted:#a4adb5;--bar:#6ea8ef;--grid:#3a4148;--rule:#30363c}}
*{box-sizing:border-box}
body{margin:0 auto;max-width:64rem;padding:1rem;font:1rem/1.45 system-ui,-apple-system,"Segoe UI",Roboto,"Noto Sans",sans-serif;color:var(--fg);background:var(--bg)}
h1{font-size:1.6rem;margin:.5rem 0 .25rem}
h2{font-size:1.2rem;margin:2rem 0 .6rem;padding-bottom:.2rem;border-bottom:1px solid var(--rule)}
header p{margin:0;color:var(--muted)}
.pair{display:flex;flex-wrap:wrap;gap:1rem 2rem;align-items:flex-start}
figure{margin:0;flex:1 1 22rem;min-width:0}
figure svg{display:block;width:100%;height:auto;max-height:24rem}
figcaption{color:var(--muted);font-size:.9rem}
.chart text{fill:var(--fg);font-size:11px;font-family:inherit}
.chart .axis{stroke:var(--fg);stroke-width:1}
.chart .grid{stroke:var(--grid);stroke-width:1}
.chart .bar{fill:var(--bar)}
.chart .axis-label{font-size:12px;font-weight:600}
.table{overflow-x:auto;max-width:100%}
table{border-collapse:collapse;font-variant-numeric:tabular-nums}
caption{text-align:left;font-weight:600;padding-bottom:.25rem}
th,td{padding:.15rem .7rem .15rem 0;text-align:left;border-bottom:1px solid var(--rule);vertical-align:top}
th.n,td.n{text-align:right}
@media print{:root{--fg:#000;--bg:#fff;--muted:#333;--bar:#555;--grid:#bbb;--rule:#ccc}body{max-width:none;padding:0}.pair{break-inside:avoid}figure svg{max-height:none}}
)";

struct column {
    // A view, not a copy: whatever text it points to must live until append_table has run.
    // Literals do; append_zone_weeks has to keep its built headings in a vector of their own.
    std::string_view head;
    // Gives both the heading and the cells below it the class "n", which the style sheet aligns to
    // the right.
    bool number;
};

// The cells of a row belong to the columns by position, so a row may not hold more cells than
// there are columns.
struct html_table {
    std::string id, caption;
    std::vector<column> columns;
    std::vector<std::vector<std::string>> rows;  // UTF-8, not yet escaped
};

// Writes the id as it stands, so it must be fit for an attribute; caption, headings and cells are
// escaped here, and callers must not escape them beforehand or they would be escaped twice.
void append_table(std::string& html, const html_table& t) {
    html += "<div class=\"table\"><table id=\"" + t.id + "\"><caption>" + html_escaped(t.caption) + "</caption>\n<thead><tr>";
    for (const column& c : t.columns)
        html += std::string("<th scope=\"col\"") + (c.number ? " class=\"n\"" : "") + ">" + html_escaped(c.head) + "</th>";
    html += "</tr></thead>\n<tbody>\n";
    for (const std::vector<std::string>& row : t.rows) {
        html += "<tr>";
        // The column is looked up by the cell's index without a check, which relies on rows being
        // no longer than the list of columns.
        for (std::size_t i = 0; i < row.size(); ++i)
            html += std::string(t.columns[i].number ? "<td class=\"n\">" : "<td>") + html_escaped(row[i]) + "</td>";
        html += "</tr>\n";
    }
    html += "</tbody></table></div>\n";
}

// One row for each place, in the order given: nothing is sorted here, so a caption that says "the
// largest first" depends on the caller's order. Unlike place_chart it does not stop at
// chart_bars_most.
html_table place_table(std::string id, std::string caption, std::string_view head, const std::vector<place_count>& places,
                       bool with_zone) {
    html_table t{std::move(id), std::move(caption), {{head, false}, {"Name", false}, {"Entries", true}}, {}};
    for (const place_count& p : places)
        t.rows.push_back({place_label(p, with_zone), list_text_in_utf8(blanked_name(p.name)), std::to_string(p.entries)});
    return t;
}

// Draws the places from the front of the list, so they must come sorted with the largest first for
// the title to be true. `what` is the plural noun of the title, such as "regions".
bar_chart place_chart(std::string id, std::string_view what, std::string x_label, const std::vector<place_count>& places,
                      bool with_zone) {
    bar_chart c{std::move(id), "", std::move(x_label), "entries", {}};
    // Two limits in one: a short list ends at its own size, a long one after chart_bars_most bars.
    for (std::size_t i = 0; i < places.size() && i < chart_bars_most; ++i)
        c.bars.push_back({place_label(places[i], with_zone), places[i].entries});
    // With 45 regions and a limit of 30 the title is "Entries of the 30 largest regions of 45".
    // With 30 or fewer all are drawn and the final "s" is cut off, so "regions" gives "Entries by
    // region".
    c.title = places.size() > chart_bars_most
                  ? "Entries of the " + std::to_string(chart_bars_most) + " largest " + std::string(what) + " of " +
                        std::to_string(places.size())
                  : "Entries by " + std::string(what).substr(0, what.size() - (what.ends_with("s") ? 1 : 0));
    return c;
}

// Leaves the section open; the caller writes the closing tag. The id goes on the heading, and the
// section names that heading as its label, so it must be unique in the page. The "t-" and "c-"
// prefixes keep the ids of tables and charts apart from it.
void begin_section(std::string& html, std::string_view id, std::string_view heading) {
    html += "<section aria-labelledby=\"" + std::string(id) + "\">\n<h2 id=\"" + std::string(id) + "\">" +
            html_escaped(heading) + "</h2>\n";
}

// A chart and its table side by side (one above the other on a phone), in
// a section of their own; `append_chart` draws the chart.
template <typename Chart, typename Append>
void append_pair_section(std::string& html, std::string_view id, std::string_view heading, const Chart& chart,
                         Append append_chart, const html_table& table) {
    // The section opened here and the "pair" block of the next line are both closed by the last
    // line, after the table.
    begin_section(html, id, heading);
    html += "<div class=\"pair\">\n<figure>";
    append_chart(html, chart);
    // The chart type needs a `title` member, which serves here as the visible caption.
    html += "<figcaption>" + html_escaped(chart.title) + "; the table beside it holds the figures.</figcaption></figure>\n";
    append_table(html, table);
    html += "</div>\n</section>\n";
}

// The pair section for a bar_chart; line and pair charts call append_pair_section with their own
// drawing function.
void append_chart_section(std::string& html, std::string_view id, std::string_view heading, const bar_chart& chart,
                          const html_table& table) {
    append_pair_section(html, id, heading, chart, append_bar_chart, table);
}

// For figures shown without a chart: kinds, speeds, flags and nets.
void append_table_section(std::string& html, std::string_view id, std::string_view heading, const html_table& table) {
    begin_section(html, id, heading);
    append_table(html, table);
    html += "</section>\n";
}

// Converted to UTF-8 but not escaped, because page_start and the page's heading each escape it
// themselves.
std::string title_of(const list_figures& f) { return list_text_in_utf8(f.list_name) + " at a glance"; }

// The kinds' enumerators serve as indexes into f.kinds, so their values must run from 0 to
// figure_kind_count - 1.
void append_kinds(std::string& html, const list_figures& f) {
    html_table t{"t-kinds", "Entries by kind", {{"Kind", false}, {"Entries", true}}, {}};
    // A kind with no entries still gets its row with 0, except `other`, which appears when it has
    // at least one entry.
    for (std::size_t k = 0; k < figure_kind_count; ++k)
        if (k != static_cast<std::size_t>(figure_kind::other) || f.kinds[k] > 0)
            t.rows.push_back({std::string(figure_kind_name(static_cast<figure_kind>(k))), std::to_string(f.kinds[k])});
    append_table_section(html, "kinds", "Entries by kind", t);
}

void append_reach(std::string& html, const list_figures& f) {
    // Chart and table are both filled from this one list, which keeps their labels, counts and
    // order the same.
    const std::pair<std::string, long long> rows[] = {
        {"Internet", f.internet}, {"dial-up only", f.dial_up}, {"neither", f.unreachable}};
    bar_chart c{"c-reach", "Entries reached over the Internet against dial-up only", "reached by", "entries", {}};
    html_table t{"t-reach", "Entries by how they are reached", {{"Reached by", false}, {"Entries", true}}, {}};
    for (const auto& [label, count] : rows) {
        c.bars.push_back({label, count});
        t.rows.push_back({label, std::to_string(count)});
    }
    append_chart_section(html, "reach", "Internet against dial-up", c, t);
    // This note puts into words a rule that is applied where the figures are counted, not here; a
    // change to that rule needs a change to this text.
    html += "<p>Internet: an IP flag (IBN, ITN, IFC, IVM, IFT, IP) or INA. Dial-up only: no such flag, and a phone "
            "number. Neither: no such flag, and no number to dial.</p>\n";
}

void append_protocols(std::string& html, const list_figures& f) {
    bar_chart c{"c-protocols", "Entries by Internet protocol flag", "flag", "entries", {}};
    html_table t{"t-protocols", "Entries by Internet protocol flag", {{"Flag", false}, {"Protocol", false}, {"Entries", true}}, {}};
    // Flags that no entry carries are shown too, with 0. The bar is labelled with the flag alone,
    // and the table adds its meaning.
    for (std::size_t p = 0; p < figure_protocol_count; ++p) {
        const auto protocol = static_cast<figure_protocol>(p);
        c.bars.push_back({std::string(figure_protocol_flag(protocol)), f.protocols[p]});
        t.rows.push_back({std::string(figure_protocol_flag(protocol)), std::string(figure_protocol_meaning(protocol)),
                          std::to_string(f.protocols[p])});
    }
    append_chart_section(html, "protocols", "Internet protocols", c, t);
}

// Serves the speeds and the flags. The id also names the table, so "speeds" gives "t-speeds", and
// the heading is repeated as the table's caption.
void append_counts(std::string& html, std::string_view id, std::string_view heading, std::string_view head,
                   const std::vector<text_count>& counts) {
    html_table t{"t-" + std::string(id), std::string(heading), {{head, false}, {"Entries", true}}, {}};
    // An empty text would leave a blank cell, so it is shown as "(none)".
    for (const text_count& c : counts)
        t.rows.push_back({c.text.empty() ? std::string("(none)") : list_text_in_utf8(c.text), std::to_string(c.entries)});
    append_table_section(html, id, heading, t);
}

}  // namespace

namespace {

// The colours of the history's lines and bars, light and dark.
constexpr std::string_view history_style = R"(:root{--s0:#2f6db5;--s1:#c2410c;--s2:#15803d;--s3:#7e22ce;--s4:#b91c1c;--s5:#0e7490;--s6:#a16207;--s7:#be185d;--add:#15803d;--del:#b91c1c}
@media (prefers-color-scheme:dark){:root{--s0:#6ea8ef;--s1:#fb923c;--s2:#4ade80;--s3:#c084fc;--s4:#f87171;--s5:#22d3ee;--s6:#facc15;--s7:#f472b6;--add:#4ade80;--del:#f87171}}
.chart .line{fill:none;stroke-width:2}
.chart .s0{stroke:var(--s0)}.chart .s1{stroke:var(--s1)}.chart .s2{stroke:var(--s2)}.chart .s3{stroke:var(--s3)}
.chart .s4{stroke:var(--s4)}.chart .s5{stroke:var(--s5)}.chart .s6{stroke:var(--s6)}.chart .s7{stroke:var(--s7)}
.chart .bar.first{fill:var(--add)}.chart .bar.second{fill:var(--del)}
.chart .key{stroke-width:8}.chart .key.first{stroke:var(--add)}.chart .key.second{stroke:var(--del)}
pre.changes{overflow-x:auto;font-size:.85rem;line-height:1.35;padding:.5rem;border:1px solid var(--rule)}
)";

// Leaves the body open, so each page writes the closing tags itself. The extra style follows the
// common sheet, which lets its rules win over common ones of equal weight. Both are written
// unescaped and must be finished CSS; the title is escaped here.
std::string page_start(const std::string& title, std::string_view extra_style) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<meta name=\"generator\" content=\"KARVEN 2.00\">\n<title>" +
           html_escaped(title) + "</title>\n<style>\n" + std::string(style_sheet) + std::string(extra_style) +
           "</style>\n</head>\n<body>\n";
}

// 1 gives "1 entry"; 0 and 2 give "0 entries" and "2 entries".
std::string entries_text(long long entries) { return std::to_string(entries) + (entries == 1 ? " entry" : " entries"); }

// The part both pages share: the whole main content of a single list's page, and the end of a
// history's, where `f` holds the last week. Zone labels are asked for without the zone, those of
// regions and nets with it.
void append_list_sections(std::string& html, const list_figures& f) {
    append_kinds(html, f);
    append_chart_section(html, "zones", "Entries by zone", place_chart("c-zones", "zones", "zone", f.zones, false),
                         place_table("t-zones", "Entries by zone, the largest first", "Zone", f.zones, false));
    // The paragraph stands between the zones and regions sections, as append_chart_section has
    // already closed its own.
    if (f.outside_zones > 0)
        html += "<p>" + std::to_string(f.outside_zones) + " entries stand in no zone.</p>\n";
    append_chart_section(html, "regions", "Entries by region",
                         place_chart("c-regions", "regions", "region", f.regions, true),
                         place_table("t-regions", "Entries by region, the largest first", "Region", f.regions, true));
    append_reach(html, f);
    append_protocols(html, f);
    append_counts(html, "speeds", "Entries by speed", "Speed", f.speeds);
    append_counts(html, "flags", "The most used flags", "Flag", f.flags);
    // Nets get a table alone, so the limit on bars does not shorten them.
    append_table_section(html, "nets", "Entries by net",
                         place_table("t-nets", "Entries by net, the largest first", "Net", f.nets, true));
}

// The zones of every week, by number.
std::vector<int> zones_of(const history_figures& h) {
    // Each zone is taken once, even if it occurs in a single week: weeks with zones 2, 1 and then
    // 1, 5 give 1, 2, 5. This order then fixes the order of lines and columns.
    std::vector<int> zones;
    for (const week_figures& w : h.weeks)
        for (const place_count& z : w.zones)
            if (std::find(zones.begin(), zones.end(), z.number) == zones.end()) zones.push_back(z.number);
    std::sort(zones.begin(), zones.end());
    return zones;
}

// A zone missing from the week counts as 0, which is what keeps the lines of append_zone_weeks the
// same length.
long long zone_entries(const week_figures& w, int zone) {
    for (const place_count& z : w.zones)
        if (z.number == zone) return z.entries;
    return 0;
}

void append_zone_weeks(std::string& html, const history_figures& h) {
    const std::vector<int> zones = zones_of(h);
    line_chart c{"c-zone-weeks", "Entries per zone, week by week", "week", "entries", {}, {}};
    html_table t{"t-zone-weeks", "Entries per zone, week by week", {{"Week", false}, {"Entries", true}}, {}};
    // Owns the headings that the columns merely view. It must be filled completely before the
    // first view is taken, since a later push_back could move the strings, and it must outlive the
    // call that writes the table.
    std::vector<std::string> heads;
    for (const int zone : zones) heads.push_back("Zone " + std::to_string(zone));
    for (const std::string& head : heads) t.columns.push_back({head, true});
    // One series per zone, in the order of `zones`, so that index i means the same zone in both
    // below.
    for (const int zone : zones) c.series.push_back({"zone " + std::to_string(zone), {}});
    for (const week_figures& w : h.weeks) {
        c.steps.push_back(w.date);
        // The week's total comes second, to match the "Entries" column that stands before the
        // zones. For zones 1 and 2 a row is date, total, zone 1, zone 2.
        std::vector<std::string> row{w.date, std::to_string(w.entries)};
        // Adds exactly one value to each series for each week, so that value k of a line belongs
        // to step k.
        for (std::size_t i = 0; i < zones.size(); ++i) {
            const long long entries = zone_entries(w, zones[i]);
            c.series[i].values.push_back(entries);
            row.push_back(std::to_string(entries));
        }
        t.rows.push_back(std::move(row));
    }
    append_pair_section(html, "zone-weeks", "Entries per zone, week by week", c, append_line_chart, t);
}

void append_change_weeks(std::string& html, const history_figures& h) {
    pair_chart c{"c-change-weeks", "Entries added and removed, week by week", "week", "entries", "added", "removed", {}, {}, {}};
    html_table t{"t-change-weeks",
                 "Changes against the week before",
                 {{"Week", false}, {"Added", true}, {"Removed", true}, {"Moved", true}, {"Changed", true}},
                 {}};
    for (const week_figures& w : h.weeks) {
        // A week without a predecessor has no changes to show, and zeros would read as a week in
        // which nothing changed. With a single such week the section is still written, its table
        // without rows.
        if (!w.compared) continue;
        c.steps.push_back(w.date);
        c.first.push_back(static_cast<long long>(w.changes.added));
        c.second.push_back(static_cast<long long>(w.changes.removed));
        // Moved and changed entries appear in the table alone; the chart has room for two series.
        t.rows.push_back({w.date, std::to_string(w.changes.added), std::to_string(w.changes.removed),
                          std::to_string(w.changes.moved), std::to_string(w.changes.changed)});
    }
    append_pair_section(html, "change-weeks", "Additions and removals, week by week", c, append_pair_chart, t);
}

// The report is already in UTF-8, so it is escaped without being converted again.
void append_last_changes(std::string& html, const history_figures& h) {
    begin_section(html, "last-changes", "The last week's changes");
    // Line by line: a line end is no character html_escaped lets through.
    html += "<pre class=\"changes\">";
    for (std::size_t start = 0; start < h.last_changes.size();) {
        // find gives npos when the last line has no line end, and min turns that into the end of
        // the text.
        const std::size_t end = std::min(h.last_changes.find('\n', start), h.last_changes.size());
        html += html_escaped(std::string_view(h.last_changes).substr(start, end - start)) + "\n";
        // Steps over the line end. For "a\nb" the starts are 0, 2 and 4, and the loop stops at 4;
        // a final line end adds no empty line, while an empty line inside the report is kept.
        start = end + 1;
    }
    html += "</pre>\n</section>\n";
}

}  // namespace

void write_html_page(text_output& out, const list_figures& f) {
    const std::string title = title_of(f);
    std::string html = page_start(title, {});
    html += "<header>\n<h1>" + html_escaped(title) + "</h1>\n<p>";
    // A negative day means that none is known, and the words are left out; day 0 is printed.
    if (f.day >= 0) html += "Day " + std::to_string(f.day) + ": ";
    html += entries_text(f.entries) + ", counted by KARVEN 2.00</p>\n</header>\n<main>\n";
    append_list_sections(html, f);
    html += "</main>\n</body>\n</html>\n";
    // Nothing reaches the output before this point. put_bytes serves the promise of LF line ends
    // whatever the stream's.
    put_bytes(out, html);
}

// `last` must be the figures of the newest week in `h`, since the title, the count after "the
// last:" and the closing sections are taken from it.
void write_history_page(text_output& out, const list_figures& last, const history_figures& h) {
    const std::string title = title_of(last);
    std::string html = page_start(title, history_style);
    html += "<header>\n<h1>" + html_escaped(title) + "</h1>\n<p>" + std::to_string(h.weeks.size()) +
            (h.weeks.size() == 1 ? " list" : " lists");
    // front and back may not be called on an empty vector. The weeks must stand oldest first for
    // the range to read correctly; a single week gives the same date twice.
    if (!h.weeks.empty()) html += " from " + h.weeks.front().date + " to " + h.weeks.back().date;
    html += "; the last: ";
    if (last.day >= 0) html += "day " + std::to_string(last.day) + ", ";
    html += entries_text(last.entries) + ", counted by KARVEN 2.00</p>\n</header>\n<main>\n";
    append_zone_weeks(html, h);
    append_change_weeks(html, h);
    // With one week there is no earlier list to compare, so the report's section is left out.
    if (h.weeks.size() > 1) append_last_changes(html, h);
    append_list_sections(html, last);
    html += "</main>\n</body>\n</html>\n";
    put_bytes(out, html);
}

}  // namespace karven
