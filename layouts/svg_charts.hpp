// layouts/svg_charts: bar charts drawn as inline SVG, for the page of
// figures (layouts/html_page).
//
// A chart scales with its box (a viewBox, no fixed size), takes its colours
// and fonts from the page's style sheet (classes bar, axis, grid, label),
// and carries its title and axis labels as text, so that it reads without
// scripts, in print and on a phone. One rect per bar and no other rect:
// its height is the bar's value over the axis's top value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace karven {

struct chart_bar {
    std::string label;  // UTF-8, not yet escaped
    long long value = 0;
};

struct bar_chart {
    std::string id;        // unique on the page; the title's id is id + "-title"
    std::string title;     // UTF-8, not yet escaped
    std::string x_label;   // what the bars are: "zone"
    std::string y_label;   // what their height is: "entries"
    std::vector<chart_bar> bars;
};

// Appends the chart as an <svg> element.
void append_bar_chart(std::string& html, const bar_chart& chart);

// UTF-8 text as HTML text or an attribute value: & < > " ' as references,
// and each control character and noncharacter, which HTML5 does not allow
// in a document, as U+FFFD.
[[nodiscard]] std::string html_escaped(std::string_view utf8);

}  // namespace karven
