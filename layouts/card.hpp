// layouts/card: one node described in full, for the look-up by address.
//
// Like the data records, the card takes the entry split at its commas
// (nodelist/entry_text) and its place in the tree (nodelist/place); it is
// written in the list's own bytes, as the text layouts are.
#pragma once

#include "nodelist/entry_text.hpp"
#include "nodelist/place.hpp"
#include "nodelist/pointlist.hpp"
#include "platform/output.hpp"

#include <optional>
#include <span>
#include <string>

namespace karven {

// The node card: the address and its kind, the entry's fields, the Hub,
// Host, Region and Zone above it, its flags with what they mean, and how
// to reach it over the Internet; when pointlists are read, the count of
// its points and their numbers.
void write_node_card(text_output& out, const entry_text& e, const node_place& place, entry_kind kind,
                     std::optional<std::span<const point_entry>> points = std::nullopt);

// A point's boss as the nodelist gives it: its system name and its place.
struct boss_entry {
    std::string system;
    node_place place;
};

// The point card: the address and its kind, the point's fields, flags and
// Internet routes as a node card has them, then its boss with the Hub,
// Host, Region and Zone above it, or "not in the nodelist" without one.
void write_point_card(text_output& out, const point_entry& point, const std::optional<boss_entry>& boss);

}  // namespace karven
