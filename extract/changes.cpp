// extract/changes: the comparison of two lists.
//
// The old list's entries go into a hash table by address; each new entry
// looks up its partner there. Most lines of a week's list are the same as
// last week's, byte for byte, and cost one comparison of their bytes.
#include "extract/changes.hpp"

#include "extract/record_choice.hpp"
#include "nodelist/entry_text.hpp"
#include "nodelist/list_names.hpp"
#include "nodelist/place.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <tuple>

namespace karven {

namespace {

// ------------------------------------------------------------ gathering

constexpr std::size_t block_size = std::size_t(1) << 20;

// Copies `text` into the blocks of `list`; the copy does not move again.
std::string_view keep_bytes(listed_entries& list, std::string_view text) {
    if (list.blocks.empty() || list.block_capacity - list.block_used < text.size()) {
        list.block_capacity = std::max(block_size, text.size());
        list.blocks.push_back(std::make_unique_for_overwrite<char[]>(list.block_capacity));
        list.block_used = 0;
    }
    char* to = list.blocks.back().get() + list.block_used;
    if (!text.empty()) std::memcpy(to, text.data(), text.size());
    list.block_used += text.size();
    return {to, text.size()};
}

// Follows the list line by line and keeps the entries the selection takes.
struct entry_gatherer {
    explicit entry_gatherer(const selection& chosen, bool copy_lines) : choice(chosen), copy(copy_lines) {}
    record_choice choice;
    bool copy;
    node_place place;
    bool first = true;
    listed_entries list;

    void take(std::string_view body) {
        if (first) {
            list.first_line.assign(body);
            list.day = read_list_day(body, choice.chosen.list_name);
            first = false;
        }
        if (body.empty() || body[0] == ';') return;
        scanned_entry e{split_entry(body), entry_kind::node, -1};
        e.kind = kind_of(e.text.keyword);
        e.number = read_number(e.text.number);
        move_to_entry(place, e.text, e.kind, e.number);
        if (!choice.takes(e, place)) return;
        // /K takes the Zone and Region entries on the way to the net it names.
        const selection& chosen = choice.chosen;
        if (!chosen.shrink || chosen.all_regions || chosen.all_nets || place.net == choice.shrink_net) list.found_any = true;
        if (place.net < 0 || place.node < 0) return;
        const entry_address address{place.zone, place.region, place.net, place.node};
        list.entries.push_back({address, copy ? keep_bytes(list, body) : body});
    }
    listed_entries finish() {
        list.zone_seen = choice.zone_seen;
        list.region_seen = choice.region_seen;
        return std::move(list);
    }
};

// ------------------------------------------------------------ pairing

std::uint64_t key_of(const entry_address& a) {
    // Each number is at most 65535 (the zone unknown is -1): 17 bits each.
    return (std::uint64_t(static_cast<std::uint32_t>(a.zone + 1)) << 34) |
           (std::uint64_t(static_cast<std::uint32_t>(a.net)) << 17) | std::uint64_t(static_cast<std::uint32_t>(a.node));
}

// The old list's entries by address. An address listed twice keeps both,
// in the list's order, and pairs them with the new list's in turn.
struct address_table {
    std::vector<std::uint32_t> slots;  // 0: empty; else an entry's index + 1, the first of its address
    std::vector<std::uint32_t> next;   // the next entry of the same address, + 1; 0: none
    std::vector<std::uint64_t> keys;
    unsigned shift = 64;

    explicit address_table(std::span<const listed_entry> entries) : next(entries.size(), 0), keys(entries.size()) {
        std::size_t size = 16;
        while (size < entries.size() * 2) size *= 2;
        slots.assign(size, 0);
        for (std::size_t s = size; s > 1; s /= 2) --shift;
        // From the last to the first, so that each chain is in the list's order.
        for (std::size_t i = entries.size(); i-- > 0;) {
            keys[i] = key_of(entries[i].address);
            std::uint32_t& slot = find_slot(keys[i]);
            next[i] = slot;
            slot = static_cast<std::uint32_t>(i + 1);
        }
    }
    std::uint32_t& find_slot(std::uint64_t key) {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t at = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> shift);; at = (at + 1) & mask)
            if (slots[at] == 0 || keys[slots[at] - 1] == key) return slots[at];
    }
};

// The flags of a line, each once where it stands (",," skipped).
std::vector<std::string_view> split_flags(std::string_view flags) {
    std::vector<std::string_view> all;
    for (std::string_view flag; next_flag(flags, flag);) all.push_back(flag);
    return all;
}

// The fields of `old_line` and `new_line` that differ, flags removed (in
// the old order) then flags added (in the new order); a flag written twice
// counts twice.
std::vector<field_change> compare_fields(std::string_view old_line, std::string_view new_line) {
    std::vector<field_change> changes;
    const entry_text a = split_entry(old_line);
    const entry_text b = split_entry(new_line);
    static constexpr std::pair<changed_field, std::string_view entry_text::*> fields[] = {
        {changed_field::keyword, &entry_text::keyword},   {changed_field::system, &entry_text::system},
        {changed_field::location, &entry_text::location}, {changed_field::sysop, &entry_text::sysop},
        {changed_field::phone, &entry_text::phone},       {changed_field::speed, &entry_text::speed},
    };
    for (const auto& [field, member] : fields)
        if (a.*member != b.*member) changes.push_back({field, std::string(a.*member), std::string(b.*member)});
    if (a.flags == b.flags) return changes;
    const std::vector<std::string_view> old_flags = split_flags(a.flags);
    const std::vector<std::string_view> new_flags = split_flags(b.flags);
    std::vector<bool> kept(new_flags.size(), false);
    std::vector<std::string_view> removed;
    for (std::string_view flag : old_flags) {
        bool found = false;
        for (std::size_t j = 0; j < new_flags.size() && !found; ++j)
            if (!kept[j] && new_flags[j] == flag) found = kept[j] = true;
        if (!found) removed.push_back(flag);
    }
    for (std::string_view flag : removed) changes.push_back({changed_field::flag, std::string(flag), {}});
    for (std::size_t j = 0; j < new_flags.size(); ++j)
        if (!kept[j]) changes.push_back({changed_field::flag, {}, std::string(new_flags[j])});
    return changes;
}

// What a move is recognised by: the system name, the sysop name and the phone.
struct move_mark {
    std::string_view system, sysop, phone;
    bool operator==(const move_mark&) const = default;
};

move_mark mark_of(std::string_view line) {
    const entry_text e = split_entry(line);
    return {e.system, e.sysop, e.phone};
}

std::size_t hash_of(const move_mark& m) {
    const std::hash<std::string_view> h;
    return h(m.system) ^ (h(m.sysop) * 31) ^ (h(m.phone) * 1009);
}

// Pairs the leftover entries that are one move. Returns, for each leftover
// new entry (by its place in `added`), the index into `removed` of the old
// entry it moved from, or npos.
std::vector<std::size_t> pair_moves(std::span<const listed_entry> old_entries, const std::vector<std::uint32_t>& removed,
                                    std::span<const listed_entry> new_entries, const std::vector<std::uint32_t>& added) {
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::vector<std::size_t> from(added.size(), none);
    if (removed.empty() || added.empty()) return from;
    // The old leftovers sorted by their mark's hash, in the list's order
    // within one hash.
    std::vector<std::pair<std::size_t, std::size_t>> by_hash;  // hash, index into removed
    std::vector<move_mark> marks;
    marks.reserve(removed.size());
    for (std::size_t r = 0; r < removed.size(); ++r) {
        marks.push_back(mark_of(old_entries[removed[r]].line));
        by_hash.emplace_back(hash_of(marks.back()), r);
    }
    std::sort(by_hash.begin(), by_hash.end());
    std::vector<bool> taken(removed.size(), false);
    for (std::size_t a = 0; a < added.size(); ++a) {
        const move_mark mark = mark_of(new_entries[added[a]].line);
        const std::size_t h = hash_of(mark);
        auto it = std::lower_bound(by_hash.begin(), by_hash.end(), std::pair<std::size_t, std::size_t>(h, 0));
        for (; it != by_hash.end() && it->first == h; ++it) {
            if (taken[it->second] || !(marks[it->second] == mark)) continue;
            taken[it->second] = true;
            from[a] = it->second;
            break;
        }
    }
    return from;
}

void sort_by_address(std::vector<entry_change>& changes) {
    std::stable_sort(changes.begin(), changes.end(), [](const entry_change& x, const entry_change& y) {
        const entry_address& a = x.address;
        const entry_address& b = y.address;
        return std::tie(a.zone, a.region, a.net, a.node) < std::tie(b.zone, b.region, b.net, b.node);
    });
}

}  // namespace

void say_nothing_selected(const listed_entries& list, const selection& chosen) {
    say_selection_found_nothing(chosen, list.zone_seen, list.region_seen);
}

listed_entries read_listed_entries(text_input& in, const selection& chosen) {
    entry_gatherer gatherer(chosen, true);
    while (read_line(in)) gatherer.take(line_body(line.node_line));
    return gatherer.finish();
}

listed_entries take_listed_entries(std::string_view list_text, const selection& chosen) {
    entry_gatherer gatherer(chosen, false);
    const std::size_t ctrl_z = list_text.find('\x1a');
    if (ctrl_z != std::string_view::npos) list_text = list_text.substr(0, ctrl_z);
    while (!list_text.empty()) {
        const std::size_t end = list_text.find('\n');
        const std::size_t length = end == std::string_view::npos ? list_text.size() : end + 1;
        gatherer.take(line_body(list_text.substr(0, length)));
        list_text.remove_prefix(length);
    }
    return gatherer.finish();
}

std::vector<entry_change> compare_entries(std::span<const listed_entry> old_entries,
                                          std::span<const listed_entry> new_entries) {
    std::vector<entry_change> changes;
    address_table table(old_entries);
    std::vector<bool> paired(old_entries.size(), false);
    std::vector<std::uint32_t> added;  // new entries without a partner
    for (std::size_t j = 0; j < new_entries.size(); ++j) {
        const listed_entry& now = new_entries[j];
        std::uint32_t i = table.find_slot(key_of(now.address));
        while (i != 0 && paired[i - 1]) i = table.next[i - 1];
        if (i == 0) {
            added.push_back(static_cast<std::uint32_t>(j));
            continue;
        }
        paired[i - 1] = true;
        const listed_entry& before = old_entries[i - 1];
        if (before.line == now.line) continue;
        std::vector<field_change> fields = compare_fields(before.line, now.line);
        if (fields.empty()) continue;  // only empty flags came or went
        changes.push_back({change_kind::changed, now.address, {}, std::string(now.line), std::move(fields)});
    }
    std::vector<std::uint32_t> removed;
    for (std::size_t i = 0; i < old_entries.size(); ++i)
        if (!paired[i]) removed.push_back(static_cast<std::uint32_t>(i));
    const std::vector<std::size_t> moved_from = pair_moves(old_entries, removed, new_entries, added);
    std::vector<bool> moved(removed.size(), false);
    for (std::size_t a = 0; a < added.size(); ++a) {
        const listed_entry& now = new_entries[added[a]];
        if (moved_from[a] == static_cast<std::size_t>(-1)) {
            changes.push_back({change_kind::added, now.address, {}, std::string(now.line), {}});
            continue;
        }
        moved[moved_from[a]] = true;
        const listed_entry& before = old_entries[removed[moved_from[a]]];
        changes.push_back(
            {change_kind::moved, now.address, before.address, std::string(now.line), compare_fields(before.line, now.line)});
    }
    for (std::size_t r = 0; r < removed.size(); ++r) {
        if (moved[r]) continue;
        const listed_entry& before = old_entries[removed[r]];
        changes.push_back({change_kind::removed, before.address, {}, std::string(before.line), {}});
    }
    sort_by_address(changes);
    return changes;
}

}  // namespace karven
