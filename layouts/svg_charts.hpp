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

// A line chart of values over time: one polyline per series (class
// "line sN", N its colour), one point per step, named at its right end.
struct line_series {
    std::string label;  // UTF-8, not yet escaped: "zone 2"
    std::vector<long long> values;  // one per step
};

struct line_chart {
    std::string id, title, x_label, y_label;
    std::vector<std::string> steps;  // the labels of the x axis: "2014-05-02"
    std::vector<line_series> series;
};

void append_line_chart(std::string& html, const line_chart& chart);

// Two bars a step, side by side: the first series (class "bar first"),
// the second (class "bar second"); one rect per bar and no other rect.
struct pair_chart {
    std::string id, title, x_label, y_label;
    std::string first_name, second_name;  // for the legend: "added", "removed"
    std::vector<std::string> steps;
    std::vector<long long> first, second;  // one per step
};

void append_pair_chart(std::string& html, const pair_chart& chart);

// UTF-8 text as HTML text or an attribute value: & < > " ' as references,
// and each control character and noncharacter, which HTML5 does not allow
// in a document, as U+FFFD.
[[nodiscard]] std::string html_escaped(std::string_view utf8);

}  // namespace karven
