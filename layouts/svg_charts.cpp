// layouts/svg_charts: the bar chart, its axes and its labels.
#include "layouts/svg_charts.hpp"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdio>

namespace karven {

namespace {

// The chart's frame, in the units of its viewBox.
constexpr double left = 64, right = 16, top = 20, plot_height = 160, bottom = 60;
constexpr double char_width = 6.5;  // of the 11-unit labels, about

// Fixed notation always leaves a decimal point, so trimming zeros cannot eat into the whole part:
// "480.0000" becomes "480." and then "480", while "12.5000" becomes "12.5".
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", v);
    std::string s = text;
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
}

// The step between two ticks of the value axis: 1, 2 or 5 times a power
// of ten, giving three to six ticks above 0.
long long tick_step(long long most) {
    // Divisions are whole-number ones. For most = 60, steps 1, 2, 5 and 10 leave 60, 30, 12 and 6,
    // all over 5; 20 leaves 3 and is returned. Callers pass at least 1, and up to 5 the step stays
    // 1.
    long long step = 1;
    while (most / step > 5) {
        if (most / (step * 2) <= 5) return step * 2;
        if (most / (step * 5) <= 5) return step * 5;
        step *= 10;
    }
    return step;
}

// `cls` goes in as it stands; callers pass literals.
void append_line(std::string& svg, std::string_view cls, double x1, double y1, double x2, double y2) {
    svg += "<line class=\"" + std::string(cls) + "\" x1=\"" + number(x1) + "\" y1=\"" + number(y1) + "\" x2=\"" +
           number(x2) + "\" y2=\"" + number(y2) + "\"/>";
}

// Escapes `text` itself, so callers hand over raw labels; escaping them first would show the
// references on the page. `extra` is raw markup and must bring its own leading space.
void append_text(std::string& svg, std::string_view cls, double x, double y, std::string_view anchor,
                 std::string_view text, std::string_view extra = {}) {
    svg += "<text class=\"" + std::string(cls) + "\" x=\"" + number(x) + "\" y=\"" + number(y) +
           "\" text-anchor=\"" + std::string(anchor) + "\"" + std::string(extra) + ">" + html_escaped(text) + "</text>";
}

// The length of UTF-8 text in characters.
std::size_t characters(std::string_view text) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so the two bytes of "é"
    // count once. Widths derived from this are estimates, as glyphs differ in width.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// The frame of a chart over steps of time: the value axis with its ticks
// and grid, the step labels (as many as fit), the axes and their labels.
struct step_frame {
    // `base` is the y of value 0, and `axis_top` the value drawn at the plot's upper edge. It is
    // at least 1, because y_of divides by it.
    double plot_width, width, height, base;
    long long axis_top;
};

// `right_space` is what the caller needs beyond the plot, for series names or a legend. Few steps
// still get a plot 240 units wide.
step_frame frame_of(std::size_t steps, double step_width, long long most, double right_space) {
    const double plot_width = std::max(240.0, step_width * static_cast<double>(steps));
    const long long tick = tick_step(std::max(most, 1LL));
    // Rounds `most` up to a whole tick: 23 with tick 5 gives 27 / 5 * 5 = 25. With no values above
    // 0 the outer max gives 1.
    return {plot_width, left + plot_width + right_space, top + plot_height + bottom, top + plot_height,
            std::max(1LL, (most + tick - 1) / tick * tick)};
}

// SVG's y grows downwards, hence the subtraction: with axis_top 25, value 0 lies at 180, 10 at 116
// and 25 at 20.
double y_of(const step_frame& f, long long v) {
    return f.base - plot_height * static_cast<double>(v) / static_cast<double>(f.axis_top);
}

// Leaves the element open; the caller appends the closing tag after its own shapes.
std::string open_svg(const step_frame& f, const std::string& id, const std::string& title) {
    const std::string title_id = id + "-title";
    return "<svg id=\"" + id + "\" class=\"chart\" viewBox=\"0 0 " + number(f.width) + " " + number(f.height) +
           "\" role=\"img\" aria-labelledby=\"" + title_id + "\"><title id=\"" + title_id + "\">" + html_escaped(title) +
           "</title>";
}

void append_frame(std::string& svg, const step_frame& f, const std::vector<std::string>& steps, double step_width,
                  std::string_view x_label, std::string_view y_label) {
    const long long tick = tick_step(f.axis_top);
    for (long long v = 0; v <= f.axis_top; v += tick) {
        // Value 0 gets no grid line, since the x axis is drawn there.
        if (v > 0) append_line(svg, "grid", left, y_of(f, v), left + f.plot_width, y_of(f, v));
        // y places the text's baseline; the 4 units down centre the digits on their grid line.
        append_text(svg, "tick", left - 6, y_of(f, v) + 4, "end", std::to_string(v));
    }
    std::size_t widest = 1;
    for (const std::string& s : steps) widest = std::max(widest, characters(s));
    const double label_room = static_cast<double>(widest) * char_width + 8;
    // Draws every n-th label so that neighbours do not overlap. Ten-character dates need 10 * 6.5
    // + 8 = 73 units; with steps 10 wide, 7.3 rounds up to every 8th. The lower bound of 1 keeps
    // the loop advancing.
    const auto every = static_cast<std::size_t>(std::max(1.0, std::ceil(label_room / step_width)));
    for (std::size_t i = 0; i < steps.size(); i += every)
        append_text(svg, "label", left + step_width * (static_cast<double>(i) + 0.5), f.base + 16, "middle", steps[i]);
    append_line(svg, "axis", left, top, left, f.base);
    append_line(svg, "axis", left, f.base, left + f.plot_width, f.base);
    append_text(svg, "axis-label", left + f.plot_width / 2, f.height - 12, "middle", x_label);
    // The rotation turns about the origin and takes (x, y) to (y, -x), so (-100, 16) lands at (16,
    // 100): left of the ticks, halfway up the plot.
    append_text(svg, "axis-label", -(top + plot_height / 2), 16, "middle", y_label, " transform=\"rotate(-90)\"");
}

// Series beyond the eighth start again at class s0.
constexpr std::size_t line_colours = 8;

}  // namespace

// All series share one value scale, so the highest value and the longest name are found before the
// frame is laid out.
void append_line_chart(std::string& html, const line_chart& chart) {
    long long most = 0;
    std::size_t widest = 1;
    for (const line_series& s : chart.series) {
        widest = std::max(widest, characters(s.label));
        for (const long long v : s.values) most = std::max(most, v);
    }
    // Up to 120 steps share 480 units; beyond that each keeps 4 and the chart widens, 200 steps
    // taking 800. Counting no steps as one avoids a division by zero.
    const double step_width = std::max(4.0, 480.0 / static_cast<double>(std::max<std::size_t>(chart.steps.size(), 1)));
    const step_frame f = frame_of(chart.steps.size(), step_width, most, right + static_cast<double>(widest) * char_width + 8);
    std::string svg = open_svg(f, chart.id, chart.title);
    append_frame(svg, f, chart.steps, step_width, chart.x_label, chart.y_label);
    for (std::size_t n = 0; n < chart.series.size(); ++n) {
        const line_series& s = chart.series[n];
        svg += "<polyline class=\"line s" + std::to_string(n % line_colours) + "\" points=\"";
        // Points sit at the middle of their step, as the step labels do. A series shorter than the
        // steps simply ends early.
        for (std::size_t i = 0; i < s.values.size(); ++i) {
            if (i > 0) svg += ' ';
            svg += number(left + step_width * (static_cast<double>(i) + 0.5));
            svg += ',';
            svg += number(y_of(f, s.values[i]));
        }
        svg += "\"><title>" + html_escaped(s.label) + "</title></polyline>";
        // An empty series has no last value to read, so it gets no name beside the plot. Otherwise
        // the name starts 6 units right of the last point.
        if (!s.values.empty())
            append_text(svg, "label", left + step_width * (static_cast<double>(s.values.size()) - 0.5) + 6,
                        y_of(f, s.values.back()) + 4, "start", s.label);
    }
    html += svg + "</svg>";
}

void append_pair_chart(std::string& html, const pair_chart& chart) {
    long long most = 0;
    for (const long long v : chart.first) most = std::max(most, v);
    for (const long long v : chart.second) most = std::max(most, v);
    const double step_width = std::max(8.0, 480.0 / static_cast<double>(std::max<std::size_t>(chart.steps.size(), 1)));
    const step_frame f = frame_of(chart.steps.size(), step_width, most, right + 80);
    std::string svg = open_svg(f, chart.id, chart.title);
    append_frame(svg, f, chart.steps, step_width, chart.x_label, chart.y_label);
    // With the offsets below, a step 10 wide has its first bar from 1 to 5 and its second from 5
    // to 9: the pair touches, and 2 units part it from the next.
    const double bar_width = step_width * 0.4;
    const auto append_bars = [&](const std::vector<long long>& values, std::string_view cls, std::string_view name,
                                 double offset) {
        // Stops at the shorter of the two lists, because each bar's tooltip reads the step's
        // label.
        for (std::size_t i = 0; i < values.size() && i < chart.steps.size(); ++i) {
            // A rect is placed by its upper edge, so the height is worked out first and then taken
            // off the base.
            const double h = f.base - y_of(f, values[i]);
            svg += "<rect class=\"bar " + std::string(cls) + "\" x=\"" +
                   number(left + step_width * static_cast<double>(i) + offset) + "\" y=\"" + number(f.base - h) +
                   "\" width=\"" + number(bar_width) + "\" height=\"" + number(h) + "\"><title>" +
                   html_escaped(chart.steps[i]) + ", " + html_escaped(name) + ": " + std::to_string(values[i]) +
                   "</title></rect>";
        }
    };
    append_bars(chart.first, "first", chart.first_name, step_width * 0.1);
    append_bars(chart.second, "second", chart.second_name, step_width * 0.5);
    // The legend: a short thick line of each colour and its name.
    const double legend_x = left + f.plot_width + 12;
    // Points at the chart's own strings, which outlive this call.
    const std::pair<std::string_view, const std::string*> legend[] = {{"first", &chart.first_name}, {"second", &chart.second_name}};
    for (std::size_t k = 0; k < 2; ++k) {
        const double y = top + 10 + 18 * static_cast<double>(k);
        // Drawn as a line, not a rect, to keep to one rect per bar.
        svg += "<line class=\"key " + std::string(legend[k].first) + "\" x1=\"" + number(legend_x) + "\" y1=\"" +
               number(y) + "\" x2=\"" + number(legend_x + 12) + "\" y2=\"" + number(y) + "\"/>";
        append_text(svg, "label", legend_x + 16, y + 4, "start", *legend[k].second);
    }
    html += svg + "</svg>";
}

// Goes character by character, since the forbidden ones can take several bytes. The input must be
// valid UTF-8: the lead byte alone sets the length, and the bytes after it are not checked.
std::string html_escaped(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        std::size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        // Keeps a character cut off at the end from being read past the text.
        length = std::min(length, utf8.size() - i);
        // The mask drops the lead byte's length bits: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four. C2 85 gives 2, then 2 << 6 | 5 = 0x85, a control character.
        std::uint32_t cp = length == 1 ? b : b & (0x3Fu >> (length - 1));
        for (std::size_t k = 1; k < length; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        // Tabs and line ends count as control characters here and are replaced too.
        const bool control = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
        // The second test catches the last two code points of every plane, such as U+FFFE and
        // U+1FFFF.
        const bool nonchar = (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
        if (control || nonchar) out += "\xEF\xBF\xBD";
        else if (b == '&') out += "&amp;";
        else if (b == '<') out += "&lt;";
        else if (b == '>') out += "&gt;";
        else if (b == '"') out += "&quot;";
        else if (b == '\'') out += "&#39;";
        else out.append(utf8.substr(i, length));
        i += length;
    }
    return out;
}

void append_bar_chart(std::string& html, const bar_chart& chart) {
    std::size_t widest = 1;
    long long most = 0;
    for (const chart_bar& b : chart.bars) {
        widest = std::max(widest, characters(b.label));
        most = std::max(most, b.value);
    }
    // Each slot is as wide as the longest label needs, so no label is skipped, unlike in
    // append_frame; ten characters make it 77 units.
    const double step = std::max(28.0, static_cast<double>(widest) * char_width + 12);
    const double bar_width = step * 0.7;
    const double plot_width = std::max(240.0, step * static_cast<double>(chart.bars.size()));
    const double width = left + plot_width + right, height = top + plot_height + bottom;
    const long long tick = tick_step(std::max(most, 1LL));
    // A whole multiple of `tick`, so the loop below ends with a tick at the very top.
    const long long axis_top = std::max(1LL, (most + tick - 1) / tick * tick);
    const double base = top + plot_height;
    const std::string title_id = chart.id + "-title";

    std::string svg = "<svg id=\"" + chart.id + "\" class=\"chart\" viewBox=\"0 0 " + number(width) + " " +
                      number(height) + "\" role=\"img\" aria-labelledby=\"" + title_id + "\">";
    svg += "<title id=\"" + title_id + "\">" + html_escaped(chart.title) + "</title>";
    for (long long v = 0; v <= axis_top; v += tick) {
        const double y = base - plot_height * static_cast<double>(v) / static_cast<double>(axis_top);
        if (v > 0) append_line(svg, "grid", left, y, left + plot_width, y);
        append_text(svg, "tick", left - 6, y + 4, "end", std::to_string(v));
    }
    // Centres the bars when the minimum width leaves room: three slots of 28 take 84 of 240, so
    // they start 78 units right of the axis.
    const double x0 = left + (plot_width - step * static_cast<double>(chart.bars.size())) / 2;
    for (std::size_t i = 0; i < chart.bars.size(); ++i) {
        const chart_bar& b = chart.bars[i];
        const double h = plot_height * static_cast<double>(b.value) / static_cast<double>(axis_top);
        const double x = x0 + step * static_cast<double>(i) + (step - bar_width) / 2;
        svg += "<rect class=\"bar\" x=\"" + number(x) + "\" y=\"" + number(base - h) + "\" width=\"" +
               number(bar_width) + "\" height=\"" + number(h) + "\"><title>" + html_escaped(b.label) + ": " +
               std::to_string(b.value) + "</title></rect>";
        append_text(svg, "label", x + bar_width / 2, base + 16, "middle", b.label);
    }
    // Later shapes paint over earlier ones, so the axes stay visible along the feet of the bars.
    append_line(svg, "axis", left, top, left, base);
    append_line(svg, "axis", left, base, left + plot_width, base);
    append_text(svg, "axis-label", left + plot_width / 2, height - 12, "middle", chart.x_label);
    append_text(svg, "axis-label", -(top + plot_height / 2), 16, "middle", chart.y_label, " transform=\"rotate(-90)\"");
    svg += "</svg>";
    html += svg;
}

}  // namespace karven
