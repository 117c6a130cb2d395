// layouts/card: one node described in full, for the look-up by address.
//
// Like the data records, the card takes the entry split at its commas
// (nodelist/entry_text) and its place in the tree (nodelist/place); it is
// written in the list's own bytes, as the text layouts are.
#pragma once

#include "nodelist/entry_text.hpp"
#include "nodelist/place.hpp"
#include "platform/output.hpp"

namespace karven {

// The node card: the address and its kind, the entry's fields, the Hub,
// Host, Region and Zone above it, its flags with what they mean, and how
// to reach it over the Internet.
void write_node_card(text_output& out, const entry_text& e, const node_place& place, entry_kind kind);

}  // namespace karven
