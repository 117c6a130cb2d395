// nodelist/pointlist: the points of the bosses, read from pointlists.
//
// A pointlist comes in one of two shapes, told apart by its lines:
// - Boss format: a line "Boss,zone:net/node" (a ".0" or an "@domain"
//   behind the address, and the boss's own fields behind it, may follow)
//   names the boss; the lines up to the next Boss line are its points,
//   each written as a nodelist entry whose number is the point's number,
//   its keyword empty, "Pvt", "Hold", "Down" or "Point".
// - Point format: a nodelist-shaped list, its Zone, Region, Host, Hub and
//   node entries telling where the points stand: each "Point,n,..." line
//   is a point of the entry above it. A list without a Zone line has its
//   points in the zone it is read with.
// Keywords are read in any letter case; lines end in CR LF or LF, a
// Ctrl-Z ends the file, and an archive is read at its member, as the
// nodelist reader does it. Comment lines (";") are passed over.
//
// The points of a run's lists are held in one table, in the order of
// their bosses and numbers, so that the points of a boss, and one point,
// are found by a binary search.
#pragma once

#include "nodelist/entry_text.hpp"
#include "nodelist/line_reader.hpp"
#include "nodelist/place.hpp"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace karven {

enum class pointlist_format { none, boss, point };

// "Boss format", "Point format"; empty for none.
[[nodiscard]] std::string_view describe_format(pointlist_format format);

// One point, as its list writes it.
struct point_entry {
    int zone = -1, net = -1, node = -1;  // its boss
    int number = 0;                      // 1 to 65535
    std::string_view text;               // the line, without its line end: keyword, number, system, ...
                                         // (held by the table's text blocks)
    std::size_t file = 0;                // its list: an index into point_table::files
    std::size_t line_number = 0;         // from 1
};

// The point's line split at its commas: the keyword as written, the
// number, system, location, sysop, phone, speed and flags. The parts
// point into p.text.
[[nodiscard]] inline entry_text split_point(const point_entry& p) { return split_entry(p.text); }

// The kind its keyword names in any letter case: Pvt, Hold or Down, else
// a plain point (entry_kind::node), "Point" and an empty keyword alike.
[[nodiscard]] entry_kind point_kind(const point_entry& p);

// A line that was skipped, and why.
enum class point_fault_kind {
    no_boss,          // a point with no (valid) Boss or node line above it
    bad_boss,         // a Boss line whose address is none
    bad_number,       // a point number that is not 1 to 65535
    repeated_number,  // a number that the boss has a point of already
};

struct point_fault {
    point_fault_kind kind = point_fault_kind::no_boss;
    std::size_t line_number = 0;
    std::string field;             // the address or number as written
    std::size_t first_line = 0;    // repeated_number: the line of the point kept
};

// How many faults of one list are kept to be shown one a line; the rest
// are counted.
constexpr std::size_t shown_point_faults = 5;

// What was read from one list.
struct pointlist_file {
    std::string name;  // as given
    pointlist_format format = pointlist_format::none;
    std::size_t points = 0;     // points taken
    std::size_t bosses = 0;     // Boss or node lines with points behind them
    bool zone_assumed = false;  // Point format without a Zone line: the zone read with was used
    std::vector<point_fault> faults;  // the first shown_point_faults
    std::size_t skipped = 0;          // every line skipped for a fault
    std::size_t given_before = 0;     // points an earlier list of the run has too: the earlier kept
    bool crc_differs = false;         // read to its end, and not the CRC its first line states
    unsigned crc = 0, stated_crc = 0, stated_digits = 0;
};

struct point_table {
    std::vector<pointlist_file> files;
    std::vector<point_entry> points;  // by boss (zone, net, node), then number, once finish_point_table ran
    // The points' lines, one after another in blocks that never move: a
    // list of a hundred thousand points costs a few allocations.
    std::vector<std::unique_ptr<char[]>> text_blocks;
    char* block_free = nullptr;  // the first unused byte of the last block
    char* block_end = nullptr;
};

// What the first bytes of a file say it is: Boss format once a line is a
// Boss line, Point format once a line is a Point line before any Boss
// line, else none (a nodelist, or anything else).
[[nodiscard]] pointlist_format recognise_pointlist(std::span<const char> first_bytes);

// The number of the first Zone line among the first bytes of a list; -1
// when none stands there.
[[nodiscard]] int first_zone_in(std::span<const char> first_bytes);

// Reads the list open as `in` (from its start to its end) into `table`,
// as the file `name`; `zone` is the zone of a Point-format list's points
// before (or without) a Zone line. Returns what was read from it, also
// added to table.files; a number that a boss has twice is found by
// finish_point_table. A read failure leaves `in` failed: its points so
// far are kept.
const pointlist_file& read_pointlist(text_input& in, const std::string& name, int zone, point_table& table);

// Puts the points in the order of their bosses and numbers once every
// list is read. A number that a boss has twice in one list is kept from
// its first line, the later lines skipped (faults of that list); a point
// that an earlier list of the run gave already is dropped (counted in the
// later list's given_before).
void finish_point_table(point_table& table);

// The points of the boss zone:net/node, in the order of their numbers.
[[nodiscard]] std::span<const point_entry> points_of(const point_table& table, int zone, int net, int node);

// The point zone:net/node.number; with a zone below 0, the first in any
// zone. Null when the lists have none.
[[nodiscard]] const point_entry* find_point(const point_table& table, int zone, int net, int node, int number);

// "2:5020/1200.1".
[[nodiscard]] std::string format_point_address(int zone, int net, int node, int number);

}  // namespace karven
