// extract/points_beside: the points of the nodes a listing writes, each
// written right under its boss in the listing's layout.
//
// A point goes through the same layout writers as an entry: its line from
// the pointlist with the keyword "Pnt" (the keyword column has four
// characters), its number in the number column. The raw layout writes it
// as the nodelist-shaped pointlists do, "Point,<n>,...", so that a shrunk
// nodelist with its points is such a pointlist; a label's address line is
// "net/node.point".
#pragma once

#include "extract/extract.hpp"
#include "layouts/layouts.hpp"
#include "nodelist/pointlist.hpp"
#include "platform/output.hpp"

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace karven {

// The points that a text listing writes under their bosses: none without
// --with-points.
[[nodiscard]] inline const point_table* listed_points(const selection& chosen) {
    return chosen.with_points ? chosen.points : nullptr;
}

// Whether the selection is of the whole nodelist: every entry, every net,
// or a search in all of them. Its points whose boss the nodelist lacks are
// listed at its end.
[[nodiscard]] inline bool takes_whole_list(const selection& chosen) {
    return !chosen.shrink && (!chosen.net_mode || chosen.every_net);
}

// The points of the boss zone:net/node. A zone below 0 (a nodelist without
// a Zone line) takes the first zone whose boss has that net and node.
[[nodiscard]] std::span<const point_entry> points_of_boss(const point_table& table, int zone, int net, int node);

// Writes one point in the layout.
void write_point(text_output& out, const entry_layout& layout, const point_entry& point);

// The node that the current line (an entry) is, when its section is
// `section_net`: a Zone, Region or Host entry is node 0 of the net of its
// own number. net and node are -1 when a number is none.
struct entry_node {
    int net = -1;
    int node = -1;
};
[[nodiscard]] entry_node node_of_line(std::string_view section_net);

// The points of the entry in the current line, of zone `zone` and section
// `section_net`.
[[nodiscard]] std::span<const point_entry> points_of_line(const point_table& table, int zone,
                                                          std::string_view section_net);

// Whether the point's line holds `text` (a search text, upper case in the
// list's bytes), letter case ignored.
[[nodiscard]] bool point_holds(const point_entry& point, std::string_view text);

// The points of a listing's table that stand under a boss the listing has
// met, so that the others (their boss is not in the nodelist) can be
// listed at its end.
struct bosses_met {
    const point_table* table = nullptr;
    std::vector<bool> met;  // by the point's place in table->points

    explicit bosses_met(const point_table* points) : table(points), met(points ? points->points.size() : 0) {}
    void mark(std::span<const point_entry> points) {
        for (const point_entry& p : points) met[static_cast<std::size_t>(&p - table->points.data())] = true;
    }
    // The points whose boss was not met, in the table's order.
    template <typename Visit>
    void visit_unmet(Visit visit) const {
        if (!table) return;
        for (std::size_t i = 0; i < met.size(); ++i)
            if (!met[i]) visit(table->points[i]);
    }
};

// write_selected_entry, and with `points` the entry's points under it.
void write_entry_and_points(text_output& out, const entry_layout& layout, std::string_view section_net,
                            const point_table* points, int zone);

}  // namespace karven
