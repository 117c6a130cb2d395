// nodelist/pointlist: Boss and Point lines followed line by line.
#include "nodelist/pointlist.hpp"

#include "nodelist/address.hpp"
#include "nodelist/place.hpp"
#include "nodelist/tokenizer.hpp"
#include "platform/bytes.hpp"

#include <algorithm>
#include <cstdint>
#include <tuple>

namespace karven {

namespace {

// `field` is `word` (upper case) in any letter case.
bool is_word(std::string_view field, std::string_view word) {
    return field.size() == word.size() && matches_at(field.data(), word);
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The keyword and the number of a line, all that most lines are read for.
struct line_start {
    std::string_view keyword, number;
};

line_start split_start(std::string_view body) {
    const std::size_t first = std::min(body.find(','), body.size());
    const std::size_t second = first == body.size() ? first : std::min(body.find(',', first + 1), body.size());
    return {body.substr(0, first), body.substr(std::min(first + 1, body.size()), second - std::min(first + 1, second))};
}

// The kind of a nodelist keyword written in any letter case.
entry_kind kind_in_any_case(std::string_view keyword) {
    static constexpr std::string_view words[] = {"ZONE", "REGION", "HOST", "HUB", "PVT", "HOLD", "DOWN"};
    static constexpr entry_kind kinds[] = {entry_kind::zone, entry_kind::region, entry_kind::host, entry_kind::hub,
                                           entry_kind::pvt,  entry_kind::hold,   entry_kind::down};
    if (keyword.empty()) return entry_kind::node;
    for (std::size_t i = 0; i < std::size(words); ++i)
        if (is_word(keyword, words[i])) return kinds[i];
    return entry_kind::other;
}

// The lines of `bytes` one by one, without their line ends; the last may
// be cut.
template <typename Visit>
void each_line(std::span<const char> bytes, Visit visit) {
    const std::string_view text(bytes.data(), bytes.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        if (!visit(line_body(text.substr(at, end - at + (end < text.size())))) ) return;
        at = end + 1;
    }
}

// Counts a skipped line; the first few are kept, in the order of their lines.
void add_fault(pointlist_file& file, point_fault fault) {
    ++file.skipped;
    auto& faults = file.faults;
    const auto at = std::upper_bound(faults.begin(), faults.end(), fault.line_number,
                                     [](std::size_t line, const point_fault& f) { return line < f.line_number; });
    if (at - faults.begin() >= static_cast<std::ptrdiff_t>(shown_point_faults)) return;
    faults.insert(at, std::move(fault));
    if (faults.size() > shown_point_faults) faults.pop_back();
}

constexpr std::size_t text_block_size = std::size_t(1) << 20;

// A copy of `text` in the table's blocks; a line longer than a block
// gets a block of its own.
std::string_view keep_text(point_table& table, std::string_view text) {
    if (static_cast<std::size_t>(table.block_end - table.block_free) < text.size()) {
        const std::size_t size = std::max(text_block_size, text.size());
        table.text_blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
        table.block_free = table.text_blocks.back().get();
        table.block_end = table.block_free + size;
    }
    char* at = table.block_free;
    std::copy(text.begin(), text.end(), at);
    table.block_free += text.size();
    return {at, text.size()};
}

// The boss the lines stand under.
struct boss_address {
    int zone = -1, net = -1, node = -1;
    bool known() const { return zone >= 0 && net >= 0 && node >= 0; }
};

// One list read line by line. Until a Boss or a Point line tells the
// format, entry lines are read as Point format's context, and noted as
// points without a boss, which they are in Boss format.
struct pointlist_reading {
    point_table& table;
    pointlist_file& file;
    std::size_t file_index;
    int zone;  // of a Point-format list before its Zone line
    boss_address boss;
    node_place place;  // Point format: where the node lines stand
    bool boss_has_points = false;
    std::vector<std::size_t> waiting_lines;  // the first few lines read before the format was known
    std::size_t waiting = 0;                 // and how many there were

    void skip(point_fault_kind kind, std::size_t line_number, std::string_view field) { add_fault(file, {kind, line_number, std::string(field), 0}); }

    // Boss format: the lines before the first Boss line are points of no boss.
    void skip_waiting_lines() {
        file.zone_assumed = false;
        for (const std::size_t number : waiting_lines) skip(point_fault_kind::no_boss, number, {});
        file.skipped += waiting - waiting_lines.size();
        set_boss({});
    }

    void set_boss(boss_address address) {
        boss = address;
        boss_has_points = false;
    }

    void read_boss_line(const line_start& e, std::size_t line_number) {
        const std::string_view field = trimmed(e.number);
        node_address a;
        // "@fidonet" behind it names the network, and is dropped.
        if (!parse_address(field, a) || (a.had_point && a.point != 0)) {
            skip(point_fault_kind::bad_boss, line_number, field);
            set_boss({});
            return;
        }
        set_boss({a.zone < 0 ? zone : a.zone, a.net, a.node});
    }

    // A node line of Point format: the boss of the Point lines behind it.
    void read_node_line(const entry_text& e) {
        const entry_kind kind = kind_in_any_case(e.keyword);
        move_to_entry(place, e, kind, read_number(trimmed(e.number)));
        if (place.zone < 0 && zone >= 0 && place.net >= 0) file.zone_assumed = true;
        set_boss({place.zone < 0 ? zone : place.zone, place.net, place.node});
    }

    void read_point_line(std::string_view body, const line_start& e, std::size_t line_number) {
        if (!boss.known()) {
            skip(point_fault_kind::no_boss, line_number, {});
            return;
        }
        const std::string_view field = trimmed(e.number);
        const int number = read_number(field);
        if (number < 1) {
            skip(point_fault_kind::bad_number, line_number, field);
            return;
        }
        table.points.push_back({boss.zone, boss.net, boss.node, number, keep_text(table, body), file_index, line_number});
        ++file.points;
        if (!boss_has_points) ++file.bosses;
        boss_has_points = true;
    }

    void read_entry(std::string_view body, std::size_t line_number) {
        const line_start e = split_start(body);
        const bool boss_line = is_word(trimmed(e.keyword), "BOSS");
        const bool point_line = is_word(trimmed(e.keyword), "POINT");
        if (file.format == pointlist_format::none) {
            if (!boss_line && !point_line) {
                read_node_line(split_entry(body));
                if (waiting_lines.size() < shown_point_faults) waiting_lines.push_back(line_number);
                ++waiting;
                return;
            }
            file.format = boss_line ? pointlist_format::boss : pointlist_format::point;
            if (file.format == pointlist_format::boss) skip_waiting_lines();
        }
        if (boss_line) read_boss_line(e, line_number);
        else if (point_line || file.format == pointlist_format::boss) read_point_line(body, e, line_number);
        else read_node_line(split_entry(body));
    }
};

}  // namespace

entry_kind point_kind(const point_entry& p) {
    const entry_kind kind = kind_in_any_case(trimmed(split_point(p).keyword));
    return kind == entry_kind::pvt || kind == entry_kind::hold || kind == entry_kind::down ? kind : entry_kind::node;
}

std::string_view describe_format(pointlist_format format) {
    switch (format) {
        case pointlist_format::boss: return "Boss format";
        case pointlist_format::point: return "Point format";
        case pointlist_format::none: break;
    }
    return {};
}

pointlist_format recognise_pointlist(std::span<const char> first_bytes) {
    pointlist_format found = pointlist_format::none;
    each_line(first_bytes, [&](std::string_view body) {
        const std::string_view keyword = trimmed(split_start(body).keyword);
        if (is_word(keyword, "BOSS")) found = pointlist_format::boss;
        else if (is_word(keyword, "POINT")) found = pointlist_format::point;
        return found == pointlist_format::none;
    });
    return found;
}

int first_zone_in(std::span<const char> first_bytes) {
    int zone = -1;
    each_line(first_bytes, [&](std::string_view body) {
        const line_start e = split_start(body);
        if (!is_word(trimmed(e.keyword), "ZONE")) return true;
        zone = read_number(trimmed(e.number));
        return false;
    });
    return zone;
}

const pointlist_file& read_pointlist(text_input& in, const std::string& name, int zone, point_table& table) {
    table.files.push_back({});
    pointlist_file& file = table.files.back();
    file.name = name;
    pointlist_reading reading{table, file, table.files.size() - 1, zone, {}, {}, false, {}, 0};
    // Room for a point in every 48 bytes, more than a list holds.
    if (in.kind == file_kind::text && in.sized) table.points.reserve(table.points.size() + static_cast<std::size_t>(in.size_at_open) / 48);
    for (std::size_t number = 1; read_line(in); ++number) {
        const std::string_view body = line_body(line.node_line);
        if (trimmed(body).empty() || body[0] == ';') continue;
        reading.read_entry(body, number);
    }
    if (crc_differs(in.crc)) {
        file.crc_differs = true;
        file.crc = in.crc.value;
        file.stated_crc = in.crc.stated;
        file.stated_digits = in.crc.stated_digits;
    }
    return file;
}

namespace {

auto point_order(const point_entry& p) { return std::tuple(p.zone, p.net, p.node, p.number); }

}  // namespace

void finish_point_table(point_table& table) {
    std::vector<point_entry>& points = table.points;
    // The list and the line keep the points of one address in the order
    // they were read, with no buffer of the size of the table.
    std::sort(points.begin(), points.end(), [](const point_entry& a, const point_entry& b) {
        return std::tuple(a.zone, a.net, a.node, a.number, a.file, a.line_number) <
               std::tuple(b.zone, b.net, b.node, b.number, b.file, b.line_number);
    });
    // Within one list a number is taken once, on its first line; the same
    // point in a later list (a region's list beside its zone's) is the
    // earlier list's.
    const auto kept = std::unique(points.begin(), points.end(), [&](const point_entry& a, const point_entry& b) {
        if (point_order(a) != point_order(b)) return false;
        pointlist_file& file = table.files[b.file];
        if (a.file != b.file) {
            ++file.given_before;
            return true;
        }
        --file.points;
        add_fault(file, {point_fault_kind::repeated_number, b.line_number, std::to_string(b.number), a.line_number});
        return true;
    });
    points.erase(kept, points.end());
}

std::span<const point_entry> points_of(const point_table& table, int zone, int net, int node) {
    const auto boss = std::tuple(zone, net, node);
    const auto first = std::lower_bound(table.points.begin(), table.points.end(), boss, [](const point_entry& p, const auto& b) {
        return std::tuple(p.zone, p.net, p.node) < b;
    });
    auto last = first;
    while (last != table.points.end() && std::tuple(last->zone, last->net, last->node) == boss) ++last;
    return {first, last};
}

const point_entry* find_point(const point_table& table, int zone, int net, int node, int number) {
    if (zone < 0) {
        for (const point_entry& p : table.points)
            if (p.net == net && p.node == node && p.number == number) return &p;
        return nullptr;
    }
    const auto wanted = std::tuple(zone, net, node, number);
    const auto at = std::lower_bound(table.points.begin(), table.points.end(), wanted,
                                     [](const point_entry& p, const auto& w) { return point_order(p) < w; });
    return at != table.points.end() && point_order(*at) == wanted ? &*at : nullptr;
}

std::string format_point_address(int zone, int net, int node, int number) {
    return format_address(zone, net, node) + "." + std::to_string(number);
}

}  // namespace karven
