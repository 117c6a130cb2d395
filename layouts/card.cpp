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
        if (meaning.empty()) meaning = user_flags ? "user flag, unknown" : "unknown flag";
        put_text(out, "    ");
        put_left(out, flag, flag_width - 2);
        put_text(out, "  ");
        put_text(out, meaning);
        put_text(out, "\n");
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
        if (r.host.empty()) put_text(out, "(no host in the entry) port " + r.port);
        else if (r.host.find(':') != std::string::npos && r.host[0] != '[') put_text(out, "[" + r.host + "]:" + r.port);
        else put_text(out, r.host + ":" + r.port);
        put_text(out, "\n");
    }
}

}  // namespace

void write_node_card(text_output& out, const entry_text& e, const node_place& place, entry_kind kind) {
    put_text(out, "Node " + format_address(place.zone, place.net, place.node) + ", " + std::string(kind_name(kind)) + "\n");
    put_labelled(out, "System", blanked(e.system));
    put_labelled(out, "Location", blanked(e.location));
    put_labelled(out, "Sysop", blanked(e.sysop));
    put_labelled(out, "Phone", blanked(e.phone));
    put_labelled(out, "Speed", e.speed);
    put_head(out, "Hub", place.hub_head, place.zone, place.net, place.hub);
    put_head(out, "Host", place.host_head, place.zone, place.net, 0);
    put_head(out, "Region", place.region_head, place.zone, place.region, 0);
    put_head(out, "Zone", place.zone_head, place.zone, place.zone, 0);
    put_flags(out, e.flags);
    put_routes(out, e);
    put_text(out, "\n");
}

}  // namespace karven
