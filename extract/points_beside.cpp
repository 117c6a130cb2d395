// extract/points_beside: points written under their bosses.
#include "extract/points_beside.hpp"

#include "extract/entries.hpp"
#include "extract/extract.hpp"
#include "nodelist/address.hpp"
#include "nodelist/tokenizer.hpp"

#include <string>

namespace karven {

namespace {

// Where a written point's line stands while the layouts read it, and
// after: line.node_line is left pointing at it.
std::string point_line;

// The point's line with `keyword` in place of its own, and a line end.
void make_point_line(const point_entry& point, std::string_view keyword) {
    const std::string_view text = point.text;
    const std::size_t comma = text.find(',');
    point_line.assign(keyword);
    point_line += comma == std::string_view::npos ? std::string_view(",") : text.substr(comma);
    point_line += '\n';
    set_line_text(point_line);
}

}  // namespace

std::span<const point_entry> points_of_boss(const point_table& table, int zone, int net, int node) {
    if (zone >= 0 || net < 0 || node < 0) return points_of(table, zone, net, node);
    // The table is in the order of the zones: each zone is tried once.
    for (std::size_t i = 0; i < table.points.size();) {
        const int z = table.points[i].zone;
        const std::span<const point_entry> found = points_of(table, z, net, node);
        if (!found.empty()) return found;
        while (i < table.points.size() && table.points[i].zone == z) ++i;
    }
    return {};
}

void write_point(text_output& out, const entry_layout& layout, const point_entry& point) {
    const bool raw = !layout.labels && layout.form == entry_form::raw;
    make_point_line(point, raw ? "Point" : "Pnt");
    if (!layout.labels) {
        write_entry(out, layout);
        return;
    }
    write_point_label(out, std::to_string(point.net), std::to_string(point.node) + "." + std::to_string(point.number));
}

entry_node node_of_line(std::string_view section_net) {
    // The keyword with room for one letter more than "Region", so that no
    // longer keyword is cut to a head entry's.
    char keyword[8];
    char number[scan_field_size];
    if (!get_field(keyword, 0, sizeof keyword)) return {};
    (void)get_field(number, line.field_pos, sizeof number);
    const int n = read_number(number);
    if (is_head_keyword(keyword)) return {n, n < 0 ? -1 : 0};
    return {read_number(section_net), n};
}

std::span<const point_entry> points_of_line(const point_table& table, int zone, std::string_view section_net) {
    const entry_node boss = node_of_line(section_net);
    if (boss.net < 0 || boss.node < 0) return {};
    return points_of_boss(table, zone, boss.net, boss.node);
}

bool point_holds(const point_entry& point, std::string_view text) {
    return find_search_text(point.text, text) != std::string_view::npos;
}

void write_entry_and_points(text_output& out, const entry_layout& layout, std::string_view section_net,
                            const point_table* points, int zone) {
    write_selected_entry(out, layout, section_net);
    if (!points) return;
    for (const point_entry& point : points_of_line(*points, zone, section_net)) write_point(out, layout, point);
}

}  // namespace karven
