// layouts/card: one node described in full, for the look-up by address.
//
// The card is text for people: each field whole, underscores as blanks,
// then where the node sits, its flags one a line with what each means,
// and the Internet routes its flags name. It is written in the list's own
// bytes, like the other layouts.
#include "layouts/card.hpp"

#include "nodelist/address.hpp"
#include "nodelist/flags.hpp"

#include <string>

namespace karven {

namespace {

// The value column starts at 12: two blanks of indent and the label padded to 10.
// put_point_numbers indents its wrapped lines by the same width, so both stay aligned when this
// changes.
constexpr std::size_t label_width = 12;  // "  Location  " and the like
constexpr std::size_t flag_width = 17;

std::string blanked(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c == '_') c = ' ';
    return s;
}

void put_labelled(text_output& out, std::string_view label, std::string_view value) {
    put_text(out, "  ");
    put_left(out, label, label_width - 2);
    put_text(out, value);
    put_text(out, "\n");
}

// "  Host       2:5020/0  Moscow Net", for a head entry the scan has seen.
void put_head(text_output& out, std::string_view label, const head_entry_seen& head, int zone, int net, int node) {
    // A negative number marks a head that was not seen, and its line is left out. The number
    // serves only as that mark; the address printed comes from the caller's zone, net and node.
    if (head.number < 0) return;
    put_labelled(out, label, format_address(zone, net, node) + "  " + blanked(head.system));
}

void put_flags(text_output& out, std::string_view flags) {
    std::string_view rest = flags, flag;
    bool user_flags = false;  // behind a "U": the flags are user flags
    bool any = false;
    while (next_flag(rest, flag)) {
        if (!any) put_text(out, "  Flags\n");
        any = true;
        std::string meaning = describe_flag(flag);
        // The fallback text depends on where the flag stands. In a list CM, U, XYZ with XYZ
        // unknown, XYZ is a "user flag, unknown"; in front of the U it would be an "unknown flag".
        if (meaning.empty()) meaning = user_flags ? "user flag, unknown" : "unknown flag";
        put_text(out, "    ");
        put_left(out, flag, flag_width - 2);
        put_text(out, "  ");
        put_text(out, meaning);
        put_text(out, "\n");
        // Set only after the line is written, so the U itself still counts as an ordinary flag. It
        // is never reset, so every flag behind it is a user flag.
        if (flag == "U" || flag == "u") user_flags = true;
    }
}

void put_routes(text_output& out, const entry_text& e) {
    const std::vector<internet_route> routes = find_internet_routes(e.flags, e.system, e.phone);
    if (routes.empty()) return;
    put_text(out, "  Internet\n");
    for (const internet_route& r : routes) {
        put_text(out, "    ");
        put_left(out, r.protocol, 8);
        // A bare IPv6 host needs brackets, or its colons would run into the port's: 2001:db8::1
        // with port 24554 becomes [2001:db8::1]:24554. A host that already starts with a bracket
        // is left alone.
        if (r.host.empty()) put_text(out, "(no host in the entry) port " + r.port);
        else if (r.host.find(':') != std::string::npos && r.host[0] != '[') put_text(out, "[" + r.host + "]:" + r.port);
        else put_text(out, r.host + ":" + r.port);
        put_text(out, "\n");
    }
}

void put_fields(text_output& out, const entry_text& e) {
    put_labelled(out, "System", blanked(e.system));
    put_labelled(out, "Location", blanked(e.location));
    put_labelled(out, "Sysop", blanked(e.sysop));
    put_labelled(out, "Phone", blanked(e.phone));
    put_labelled(out, "Speed", e.speed);
}

void put_heads(text_output& out, const node_place& place) {
    // From the nearest head to the farthest. Host, Region and Zone are node 0 of their own number:
    // in zone 2, region 50, net 5020 they are 2:5020/0, 2:50/0 and 2:2/0.
    put_head(out, "Hub", place.hub_head, place.zone, place.net, place.hub);
    put_head(out, "Host", place.host_head, place.zone, place.net, 0);
    put_head(out, "Region", place.region_head, place.zone, place.region, 0);
    put_head(out, "Zone", place.zone_head, place.zone, place.zone, 0);
}

// "  Points    3: 1 2 7", the numbers wrapped under one another.
void put_point_numbers(text_output& out, std::span<const point_entry> points) {
    constexpr std::size_t width = 76;
    std::string text = std::to_string(points.size()) + (points.empty() ? "" : ":");
    std::size_t line_start = 0;
    for (const point_entry& p : points) {
        const std::string number = std::to_string(p.number);
        // A line holds 76 - 12 = 64 characters of value. With 60 used, a blank and a three-digit
        // number just fit (64), while a four-digit one (65) moves to the next line. line_start
        // lies behind the indent, so the indent is not counted.
        if (text.size() - line_start + 1 + number.size() > width - label_width) {
            text += "\n" + std::string(label_width, ' ');
            line_start = text.size();
        } else {
            text += " ";
        }
        text += number;
    }
    put_labelled(out, "Points", text);
}

}  // namespace

void write_node_card(text_output& out, const entry_text& e, const node_place& place, entry_kind kind,
                     std::optional<std::span<const point_entry>> points) {
    put_text(out, "Node " + format_address(place.zone, place.net, place.node) + ", " + std::string(kind_name(kind)) + "\n");
    put_fields(out, e);
    put_heads(out, place);
    put_flags(out, e.flags);
    put_routes(out, e);
    // No value means the line is left out, while an empty span still writes "0", without a colon.
    if (points) put_point_numbers(out, *points);
    put_text(out, "\n");
}

void write_point_card(text_output& out, const point_entry& point, const std::optional<boss_entry>& boss) {
    const entry_text e = split_point(point);
    const entry_kind kind = point_kind(point);
    // An ordinary point carries the kind of an ordinary node, so that one name is replaced by
    // "point"; other kinds keep theirs.
    put_text(out, "Point " + format_point_address(point.zone, point.net, point.node, point.number) + ", " +
                      std::string(kind == entry_kind::node ? "point" : kind_name(kind)) + "\n");
    put_fields(out, e);
    put_flags(out, e.flags);
    put_routes(out, e);
    // Built from the point's own numbers, so the boss's address is shown even when the nodelist
    // has no entry for it.
    const std::string boss_address = format_address(point.zone, point.net, point.node);
    put_labelled(out, "Boss", boss_address + "  " + (boss ? blanked(boss->system) : std::string("not in the nodelist")));
    if (boss) put_heads(out, boss->place);
    put_text(out, "\n");
}

}  // namespace karven
