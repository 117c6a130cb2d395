// layouts/html_page: the page, its style sheet, its sections and tables.
#include "layouts/html_page.hpp"

#include "layouts/svg_charts.hpp"

#include <string>

namespace karven {

namespace {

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
    std::string_view head;
    bool number;
};

struct html_table {
    std::string id, caption;
    std::vector<column> columns;
    std::vector<std::vector<std::string>> rows;  // UTF-8, not yet escaped
};

void append_table(std::string& html, const html_table& t) {
    html += "<div class=\"table\"><table id=\"" + t.id + "\"><caption>" + html_escaped(t.caption) + "</caption>\n<thead><tr>";
    for (const column& c : t.columns)
        html += std::string("<th scope=\"col\"") + (c.number ? " class=\"n\"" : "") + ">" + html_escaped(c.head) + "</th>";
    html += "</tr></thead>\n<tbody>\n";
    for (const std::vector<std::string>& row : t.rows) {
        html += "<tr>";
        for (std::size_t i = 0; i < row.size(); ++i)
            html += std::string(t.columns[i].number ? "<td class=\"n\">" : "<td>") + html_escaped(row[i]) + "</td>";
        html += "</tr>\n";
    }
    html += "</tbody></table></div>\n";
}

html_table place_table(std::string id, std::string caption, std::string_view head, const std::vector<place_count>& places,
                       bool with_zone) {
    html_table t{std::move(id), std::move(caption), {{head, false}, {"Name", false}, {"Entries", true}}, {}};
    for (const place_count& p : places)
        t.rows.push_back({place_label(p, with_zone), list_text_in_utf8(blanked_name(p.name)), std::to_string(p.entries)});
    return t;
}

bar_chart place_chart(std::string id, std::string_view what, std::string x_label, const std::vector<place_count>& places,
                      bool with_zone) {
    bar_chart c{std::move(id), "", std::move(x_label), "entries", {}};
    for (std::size_t i = 0; i < places.size() && i < chart_bars_most; ++i)
        c.bars.push_back({place_label(places[i], with_zone), places[i].entries});
    c.title = places.size() > chart_bars_most
                  ? "Entries of the " + std::to_string(chart_bars_most) + " largest " + std::string(what) + " of " +
                        std::to_string(places.size())
                  : "Entries by " + std::string(what).substr(0, what.size() - (what.ends_with("s") ? 1 : 0));
    return c;
}

void begin_section(std::string& html, std::string_view id, std::string_view heading) {
    html += "<section aria-labelledby=\"" + std::string(id) + "\">\n<h2 id=\"" + std::string(id) + "\">" +
            html_escaped(heading) + "</h2>\n";
}

// A chart and its table side by side (one above the other on a phone).
void append_chart_section(std::string& html, std::string_view id, std::string_view heading, const bar_chart& chart,
                          const html_table& table) {
    begin_section(html, id, heading);
    html += "<div class=\"pair\">\n<figure>";
    append_bar_chart(html, chart);
    html += "<figcaption>" + html_escaped(chart.title) + "; the table beside it holds the figures.</figcaption></figure>\n";
    append_table(html, table);
    html += "</div>\n</section>\n";
}

void append_table_section(std::string& html, std::string_view id, std::string_view heading, const html_table& table) {
    begin_section(html, id, heading);
    append_table(html, table);
    html += "</section>\n";
}

std::string title_of(const list_figures& f) { return list_text_in_utf8(f.list_name) + " at a glance"; }

void append_kinds(std::string& html, const list_figures& f) {
    html_table t{"t-kinds", "Entries by kind", {{"Kind", false}, {"Entries", true}}, {}};
    for (std::size_t k = 0; k < figure_kind_count; ++k)
        if (k != static_cast<std::size_t>(figure_kind::other) || f.kinds[k] > 0)
            t.rows.push_back({std::string(figure_kind_name(static_cast<figure_kind>(k))), std::to_string(f.kinds[k])});
    append_table_section(html, "kinds", "Entries by kind", t);
}

void append_reach(std::string& html, const list_figures& f) {
    const std::pair<std::string, long long> rows[] = {
        {"Internet", f.internet}, {"dial-up only", f.dial_up}, {"neither", f.unreachable}};
    bar_chart c{"c-reach", "Entries reached over the Internet against dial-up only", "reached by", "entries", {}};
    html_table t{"t-reach", "Entries by how they are reached", {{"Reached by", false}, {"Entries", true}}, {}};
    for (const auto& [label, count] : rows) {
        c.bars.push_back({label, count});
        t.rows.push_back({label, std::to_string(count)});
    }
    append_chart_section(html, "reach", "Internet against dial-up", c, t);
    html += "<p>Internet: an IP flag (IBN, ITN, IFC, IVM, IFT, IP) or INA. Dial-up only: no such flag, and a phone "
            "number. Neither: no such flag, and no number to dial.</p>\n";
}

void append_protocols(std::string& html, const list_figures& f) {
    bar_chart c{"c-protocols", "Entries by Internet protocol flag", "flag", "entries", {}};
    html_table t{"t-protocols", "Entries by Internet protocol flag", {{"Flag", false}, {"Protocol", false}, {"Entries", true}}, {}};
    for (std::size_t p = 0; p < figure_protocol_count; ++p) {
        const auto protocol = static_cast<figure_protocol>(p);
        c.bars.push_back({std::string(figure_protocol_flag(protocol)), f.protocols[p]});
        t.rows.push_back({std::string(figure_protocol_flag(protocol)), std::string(figure_protocol_meaning(protocol)),
                          std::to_string(f.protocols[p])});
    }
    append_chart_section(html, "protocols", "Internet protocols", c, t);
}

void append_counts(std::string& html, std::string_view id, std::string_view heading, std::string_view head,
                   const std::vector<text_count>& counts) {
    html_table t{"t-" + std::string(id), std::string(heading), {{head, false}, {"Entries", true}}, {}};
    for (const text_count& c : counts)
        t.rows.push_back({c.text.empty() ? std::string("(none)") : list_text_in_utf8(c.text), std::to_string(c.entries)});
    append_table_section(html, id, heading, t);
}

}  // namespace

void write_html_page(text_output& out, const list_figures& f) {
    const std::string title = title_of(f);
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<meta name=\"generator\" content=\"KARVEN 2.00\">\n<title>" +
                       html_escaped(title) + "</title>\n<style>\n" + std::string(style_sheet) + "</style>\n</head>\n<body>\n";
    html += "<header>\n<h1>" + html_escaped(title) + "</h1>\n<p>";
    if (f.day >= 0) html += "Day " + std::to_string(f.day) + ": ";
    html += std::to_string(f.entries) + (f.entries == 1 ? " entry" : " entries") + ", counted by KARVEN 2.00</p>\n</header>\n<main>\n";
    append_kinds(html, f);
    append_chart_section(html, "zones", "Entries by zone", place_chart("c-zones", "zones", "zone", f.zones, false),
                         place_table("t-zones", "Entries by zone, the largest first", "Zone", f.zones, false));
    if (f.outside_zones > 0)
        html += "<p>" + std::to_string(f.outside_zones) + " entries stand in no zone.</p>\n";
    append_chart_section(html, "regions", "Entries by region",
                         place_chart("c-regions", "regions", "region", f.regions, true),
                         place_table("t-regions", "Entries by region, the largest first", "Region", f.regions, true));
    append_reach(html, f);
    append_protocols(html, f);
    append_counts(html, "speeds", "Entries by speed", "Speed", f.speeds);
    append_counts(html, "flags", "The most used flags", "Flag", f.flags);
    append_table_section(html, "nets", "Entries by net",
                         place_table("t-nets", "Entries by net, the largest first", "Net", f.nets, true));
    html += "</main>\n</body>\n</html>\n";
    put_bytes(out, html);
}

}  // namespace karven
