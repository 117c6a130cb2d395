// layouts/figures_report: the figures as a text report and as JSON.
#include "layouts/figures.hpp"

#include "platform/charset.hpp"

#include <cstdio>

namespace karven {

// Turns a filled list_figures into a text report, one JSON object, or a table or JSON array with
// an entry per week. The text forms go out row by row through put_row and append_padded and keep
// the list's own bytes. The JSON forms are built whole in a string, with the list's names
// converted to UTF-8, and written at once. figures_json serves both the single object and each
// element of the week array. A week array needs its first element marked as such and the closing
// call after the last.
std::string_view figure_kind_name(figure_kind kind) {
    static constexpr std::string_view names[] = {"Zone", "Region", "Host", "Hub", "node", "Pvt", "Hold", "Down", "other"};
    return names[static_cast<std::size_t>(kind)];
}

std::string_view figure_protocol_flag(figure_protocol p) {
    // Indexed by the enum's value, so the order must follow figure_protocol. The strings serve as
    // labels in the text report and as member names in the JSON, where a change would alter the
    // keys that readers look up.
    static constexpr std::string_view flags[] = {"IBN", "IBN:port", "ITN", "IFC", "IVM", "IFT"};
    return flags[static_cast<std::size_t>(p)];
}

std::string_view figure_protocol_meaning(figure_protocol p) {
    static constexpr std::string_view meanings[] = {"binkp", "binkp on a port of its own", "telnet",
                                                    "ifcico", "vmodem", "FTP"};
    return meanings[static_cast<std::size_t>(p)];
}

std::string blanked_name(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c == '_') c = ' ';
    return s;
}

// Zone 2 and number 5020 give "2:5020" with the zone and "5020" without. Two 32-bit numbers with
// their signs, the colon and the NUL take at most 24 bytes, so the label is never cut.
std::string place_label(const place_count& p, bool with_zone) {
    char label[32];
    if (with_zone) std::snprintf(label, sizeof label, "%d:%d", p.zone, p.number);
    else std::snprintf(label, sizeof label, "%d", p.number);
    return label;
}

// The string is first made utf8_growth times as long as the text, to give the conversion room, and
// then cut back to where the conversion stopped writing. The count in `taken` is not used here.
std::string list_text_in_utf8(std::string_view text) {
    std::string utf8(text.size() * utf8_growth, '\0');
    std::size_t taken = 0;
    const char* end = convert_to_utf8(list_chars, text, utf8.data(), false, taken);
    utf8.resize(static_cast<std::size_t>(end - utf8.data()));
    return utf8;
}

namespace {

constexpr std::size_t label_width = 12;
constexpr std::size_t count_width = 10;

// "  label     count  name", made whole and then written (a list of every
// net has a hundred thousand rows).
void put_row(text_output& out, std::string_view label, long long count, std::string_view name = {}) {
    // Kept from call to call so that its memory is reused for the next row; each thread has its
    // own. The assign below drops the row before.
    static thread_local std::string row;
    row.assign("  ");
    row += label;
    // "IBN:port" gets four blanks to reach twelve, and 1234 then gets six before it, so the count
    // ends in column 24, the two leading blanks included. A longer label is not cut but pushes its
    // count to the right.
    if (label.size() < label_width) row.append(label_width - label.size(), ' ');
    const std::string number = std::to_string(count);
    if (number.size() < count_width) row.append(count_width - number.size(), ' ');
    row += number;
    if (!name.empty()) {
        row += "  ";
        row += name;
    }
    row += '\n';
    put_text(out, row);
}


// The rows keep the order of `places`; nothing is sorted here, so the title holds only when the
// caller has put the largest first. An empty list still gets its title and head line.
void put_places(text_output& out, std::string_view title, std::string_view column,
                const std::vector<place_count>& places, bool with_zone) {
    put_text(out, "\n");
    put_text(out, title);
    put_text(out, ", the largest first\n  ");
    put_left(out, column, label_width);
    put_right(out, "Entries", count_width, count_width);
    put_text(out, "  Name\n");
    for (const place_count& p : places) put_row(out, place_label(p, with_zone), p.entries, blanked_name(p.name));
}

// An empty speed would leave a row without a label; the JSON writes null for the same case.
std::string speed_label(std::string_view speed) { return speed.empty() ? "(none)" : std::string(speed); }

}  // namespace

void write_figures_text(text_output& out, const list_figures& f) {
    put_text(out, "Figures of " + f.list_name);
    if (f.day >= 0) put_text(out, ", day " + std::to_string(f.day));
    put_text(out, ": " + std::to_string(f.entries) + (f.entries == 1 ? " entry\n" : " entries\n"));
    put_text(out, "\nEntries by kind\n");
    // Every known kind gets its row, even with a count of zero; the row for `other` appears only
    // when there is something in it.
    for (std::size_t k = 0; k < figure_kind_count; ++k)
        if (k != static_cast<std::size_t>(figure_kind::other) || f.kinds[k] > 0)
            put_row(out, figure_kind_name(static_cast<figure_kind>(k)), f.kinds[k]);
    // Without the zone prefix the label is `number` alone, so a zone must carry its own number
    // there.
    put_places(out, "Entries by zone", "Zone", f.zones, false);
    // Must follow the zones directly, because it is one more row of their table.
    if (f.outside_zones > 0) put_row(out, "no zone", f.outside_zones);
    put_places(out, "Entries by region", "Region", f.regions, true);
    put_places(out, "Entries by net", "Net", f.nets, true);
    put_text(out, "\nReached\n");
    put_row(out, "Internet", f.internet, "an IP flag or INA");
    put_row(out, "dial-up", f.dial_up, "dial-up only: no IP flag, a phone number");
    put_row(out, "neither", f.unreachable, "no IP flag, no phone number to dial");
    put_text(out, "\nInternet protocols, entries with the flag\n");
    for (std::size_t p = 0; p < figure_protocol_count; ++p)
        put_row(out, figure_protocol_flag(static_cast<figure_protocol>(p)), f.protocols[p],
                figure_protocol_meaning(static_cast<figure_protocol>(p)));
    put_text(out, "\nEntries by speed\n");
    for (const text_count& s : f.speeds) put_row(out, speed_label(s.text), s.entries);
    put_text(out, "\nThe most used flags, entries that carry them\n");
    for (const text_count& flag : f.flags) put_row(out, flag.text, flag.entries);
}

namespace {

// A JSON string of the list's text, in UTF-8, escaped as RFC 8259 asks.
void append_json_string(std::string& json, std::string_view list_text) {
    json += '"';
    for (char c : list_text_in_utf8(list_text)) {
        // Where char is signed, a byte of a UTF-8 sequence would be negative and count as less
        // than 0x20; as unsigned it does not.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (u < 0x20) {
            // Six characters of escape and the NUL take seven bytes.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            json += escape;
        } else {
            json += c;
        }
    }
    json += '"';
}

// The name is written without escaping, so it must hold no quote, backslash or control character.
// `first` leaves out the comma for the first member of an object.
void append_member(std::string& json, std::string_view name, long long value, bool first = false) {
    if (!first) json += ',';
    json += '"';
    json += name;
    json += "\":";
    json += std::to_string(value);
}

// Starts with a comma, so the object must already have a member. With an empty `number`, as for
// the zones, an element has only its "zone", taken from p.zone and not from p.number as in the
// text report.
void append_places(std::string& json, std::string_view member, std::string_view number,
                   const std::vector<place_count>& places) {
    json += ",\"";
    json += member;
    json += "\":[";
    for (std::size_t i = 0; i < places.size(); ++i) {
        const place_count& p = places[i];
        json += i == 0 ? "{" : ",{";
        append_member(json, "zone", p.zone, true);
        if (!number.empty()) append_member(json, number, p.number);
        json += ",\"name\":";
        append_json_string(json, blanked_name(p.name));
        append_member(json, "entries", p.entries);
        json += '}';
    }
    json += ']';
}

// Tells whether the text can stand in JSON as a number unchanged. JSON allows no leading zero, so
// "0" passes and "0300" stays a string. Fifteen digits stay below 2^53, so readers that keep
// numbers as doubles get them exactly.
bool all_digits(std::string_view text) {
    if (text.empty() || text.size() > 15 || (text.size() > 1 && text[0] == '0')) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// {"<member>":<text>,"entries":n}, a speed that is a number as a number.
void append_counts(std::string& json, std::string_view member, const std::vector<text_count>& counts, bool numbers) {
    // `member` is the singular: the array's name gets an "s", the key in each element does not.
    // "speed" with 9600 carried by 12 entries gives "speeds":[{"speed":9600,"entries":12}].
    json += ",\"";
    json += member;
    json += "s\":[";
    for (std::size_t i = 0; i < counts.size(); ++i) {
        json += i == 0 ? "{\"" : ",{\"";
        json += member;
        json += "\":";
        // Only a speed can become null; with `numbers` false, an empty text is written as an empty
        // string.
        if (counts[i].text.empty() && numbers) json += "null";
        else if (numbers && all_digits(counts[i].text)) json += counts[i].text;
        else append_json_string(json, counts[i].text);
        append_member(json, "entries", counts[i].entries);
        json += '}';
    }
    json += ']';
}

}  // namespace

namespace {

// The result must start with its opening brace directly followed by a member, and have no line
// end: write_week_figures_json cuts off that one character and puts members of its own in front.
std::string figures_json(const list_figures& f) {
    std::string json = "{\"list\":";
    append_json_string(json, f.list_name);
    json += ",\"day\":";
    json += f.day >= 0 ? std::to_string(f.day) : "null";
    append_member(json, "entries", f.entries);
    json += ",\"kinds\":{";
    for (std::size_t k = 0; k < figure_kind_count; ++k)
        append_member(json, figure_kind_name(static_cast<figure_kind>(k)), f.kinds[k], k == 0);
    json += '}';
    append_places(json, "zones", "", f.zones);
    append_places(json, "regions", "region", f.regions);
    append_places(json, "nets", "net", f.nets);
    append_member(json, "outside_zones", f.outside_zones);
    json += ",\"reach\":{";
    append_member(json, "internet", f.internet, true);
    append_member(json, "dial_up_only", f.dial_up);
    append_member(json, "neither", f.unreachable);
    json += "},\"protocols\":{";
    for (std::size_t p = 0; p < figure_protocol_count; ++p)
        append_member(json, figure_protocol_flag(static_cast<figure_protocol>(p)), f.protocols[p], p == 0);
    json += '}';
    append_counts(json, "speed", f.speeds, true);
    append_counts(json, "flag", f.flags, false);
    json += "}";
    return json;
}

// The columns of the table of weeks: what each counts.
struct week_column {
    std::string_view head;
    // A plain function pointer, which the lambdas without captures and the instances of the two
    // templates below both convert to.
    long long (*count)(const list_figures&);
};

template <figure_kind k>
long long kind_count(const list_figures& f) { return f.kinds[static_cast<std::size_t>(k)]; }
template <figure_protocol p>
long long protocol_count(const list_figures& f) { return f.protocols[static_cast<std::size_t>(p)]; }

// The head line and the rows both walk this table, so a column added or moved here changes in both
// together. Zones, Regions and Nets are the lengths of the lists of places, not the counts of
// entries of those kinds.
constexpr week_column week_columns[] = {
    {"Entries", [](const list_figures& f) { return f.entries; }},
    {"Zones", [](const list_figures& f) { return static_cast<long long>(f.zones.size()); }},
    {"Regions", [](const list_figures& f) { return static_cast<long long>(f.regions.size()); }},
    {"Nets", [](const list_figures& f) { return static_cast<long long>(f.nets.size()); }},
    {"Hub", kind_count<figure_kind::hub>},
    {"Pvt", kind_count<figure_kind::pvt>},
    {"Hold", kind_count<figure_kind::hold>},
    {"Down", kind_count<figure_kind::down>},
    {"Internet", [](const list_figures& f) { return f.internet; }},
    {"Dial-up", [](const list_figures& f) { return f.dial_up; }},
    {"Neither", [](const list_figures& f) { return f.unreachable; }},
    {"IBN", protocol_count<figure_protocol::ibn>},
    {"IBN:port", protocol_count<figure_protocol::ibn_port>},
    {"ITN", protocol_count<figure_protocol::itn>},
    {"IFC", protocol_count<figure_protocol::ifc>},
    {"IVM", protocol_count<figure_protocol::ivm>},
    {"IFT", protocol_count<figure_protocol::ift>},
};

constexpr std::size_t date_width = 12, list_width = 14, week_count_width = 10;

void append_padded(std::string& row, std::string_view text, std::size_t width, bool right) {
    // At least one blank, so that a text as wide as its column or wider never runs into its
    // neighbour. A list name of 14 characters takes 15 and shifts the rest of its row by one.
    const std::size_t pad = text.size() < width ? width - text.size() : 1;
    if (right) row.append(pad, ' ');
    row += text;
    if (!right) row.append(pad, ' ');
}

}  // namespace

void write_figures_json(text_output& out, const list_figures& f) {
    put_bytes(out, figures_json(f));
    put_text(out, "\n");
}

void write_week_figures_head(text_output& out) {
    std::string row;
    append_padded(row, "Date", date_width, false);
    append_padded(row, "List", list_width, false);
    for (const week_column& c : week_columns) append_padded(row, c.head, week_count_width, true);
    put_text(out, row + "\n");
}

void write_week_figures_row(text_output& out, std::string_view date, std::string_view list, const list_figures& f) {
    std::string row;
    append_padded(row, date, date_width, false);
    append_padded(row, list, list_width, false);
    for (const week_column& c : week_columns) append_padded(row, std::to_string(c.count(f)), week_count_width, true);
    put_text(out, row + "\n");
}

void write_week_figures_json(text_output& out, std::string_view date, std::string_view list, const list_figures& f,
                             bool first) {
    // Each element is written without a line end. The next one, or the closing call, supplies it,
    // so that no comma is left behind the last element.
    std::string json = first ? "[\n" : ",\n";
    json += "{\"date\":";
    append_json_string(json, date);
    json += ",\"file\":";
    append_json_string(json, list);
    json += ',';
    // Drops the opening brace of the figures object, so its members go on behind "date" and
    // "file", and its closing brace ends the element. The temporary string lives until the append
    // is done.
    json += std::string_view(figures_json(f)).substr(1);
    put_bytes(out, json);
}

// `any` must be true once a week has been written, since only then is there an open bracket to
// close; otherwise the whole empty array is written here.
void write_week_figures_json_end(text_output& out, bool any) { put_bytes(out, any ? "\n]\n" : "[]\n"); }

}  // namespace karven
