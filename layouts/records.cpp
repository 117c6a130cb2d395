// layouts/records: the JSON and CSV writers.
//
// Every text goes straight into the output buffer, converted to UTF-8 and
// escaped in the same pass: JSON by RFC 8259 (a quote, a backslash and
// every control character escaped, so that any byte of a damaged list
// still gives valid JSON), CSV by RFC 4180 (a field holding a comma, a
// quote or a line end quoted, its quotes doubled). A NUL byte, which
// tools that load CSV take for the end of the text, is written there as
// U+FFFD.
#include "layouts/records.hpp"

#include "nodelist/address.hpp"
#include "platform/charset.hpp"

#include <charconv>
#include <cstring>

namespace karven {

namespace {

enum class text_rules { json, csv };

// What one input byte can become at most: \u00XX, or a UTF-8 sequence.
constexpr std::size_t widest_byte = 6;

// Writes `text` in UTF-8 by `rules`, underscores as blanks with `blanks`.
void put_converted(text_output& out, std::string_view text, text_rules rules, bool blanks) {
    static constexpr char hex[] = "0123456789abcdef";
    const char* p = text.data();
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        char* const start = reserve_output(out, output_reserve_most);
        char* to = start;
        char* const limit = start + output_reserve_most - widest_byte;
        while (i < n && to < limit) {
            const auto c = static_cast<unsigned char>(p[i]);
            if (c >= 0x80) {
                i += convert_high_byte(list_chars, p + i, n - i, to);
                continue;
            }
            ++i;
            if (c == '_' && blanks) {
                *to++ = ' ';
            } else if (rules == text_rules::csv) {
                if (c == '"') *to++ = '"';
                if (c == 0) {
                    std::memcpy(to, "\xEF\xBF\xBD", 3);
                    to += 3;
                } else {
                    *to++ = static_cast<char>(c);
                }
            } else if (c == '"' || c == '\\') {
                *to++ = '\\';
                *to++ = static_cast<char>(c);
            } else if (c < 0x20) {
                std::memcpy(to, "\\u00", 4);
                to[4] = hex[c >> 4];
                to[5] = hex[c & 15];
                to += 6;
            } else {
                *to++ = static_cast<char>(c);
            }
        }
        commit_output(out, static_cast<std::size_t>(to - start));
    }
}

void put_json_string(text_output& out, std::string_view text, bool blanks = false) {
    put_bytes(out, "\"");
    put_converted(out, text, text_rules::json, blanks);
    put_bytes(out, "\"");
}

void put_number(text_output& out, int value) {
    if (value < 0) {
        put_bytes(out, "null");
        return;
    }
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    put_bytes(out, std::string_view(text, static_cast<std::size_t>(end - text)));
}

// A speed is a number when its field is one as JSON writes numbers: digits
// without a leading zero.
bool is_json_number(std::string_view text) {
    if (text.empty() || text.size() > 9 || (text[0] == '0' && text.size() > 1)) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string address_text(const node_place& place) {
    return place.net < 0 || place.node < 0 ? std::string() : format_address(place.zone, place.net, place.node);
}

bool csv_needs_quotes(std::string_view text) { return text.find_first_of(",\"\r\n") != std::string_view::npos; }

void put_csv_field(text_output& out, std::string_view text, bool blanks = false) {
    const bool quoted = csv_needs_quotes(text);
    if (quoted) put_bytes(out, "\"");
    put_converted(out, text, text_rules::csv, blanks);
    if (quoted) put_bytes(out, "\"");
}

void put_csv_number(text_output& out, int value) {
    if (value >= 0) put_number(out, value);
}

// The fields of a record, in their order: the place's numbers, the
// address, then the entry's text fields; speed, flags, hub and day follow.
struct numeric_field {
    std::string_view name;
    int node_place::*value;
};
constexpr numeric_field place_fields[] = {
    {"zone", &node_place::zone}, {"region", &node_place::region}, {"net", &node_place::net}, {"node", &node_place::node}};

struct text_field {
    std::string_view name;
    std::string_view entry_text::*value;
    bool blanks;  // underscores written as blanks
};
constexpr text_field text_fields[] = {{"keyword", &entry_text::keyword, false}, {"system", &entry_text::system, true},
                                      {"location", &entry_text::location, true}, {"sysop", &entry_text::sysop, true},
                                      {"phone", &entry_text::phone, false}};

}  // namespace

void write_json_entry(text_output& out, const entry_text& e, const node_place& place, int day) {
    const char* key = "{\"";
    for (const numeric_field& f : place_fields) {
        put_bytes(out, key);
        put_bytes(out, f.name);
        put_bytes(out, "\":");
        put_number(out, place.*f.value);
        key = ",\"";
    }
    put_bytes(out, ",\"address\":");
    put_json_string(out, address_text(place));
    for (const text_field& f : text_fields) {
        put_bytes(out, ",\"");
        put_bytes(out, f.name);
        put_bytes(out, "\":");
        put_json_string(out, e.*f.value, f.blanks);
    }
    put_bytes(out, ",\"speed\":");
    if (is_json_number(e.speed)) put_bytes(out, e.speed);
    else put_json_string(out, e.speed);
    put_bytes(out, ",\"flags\":[");
    std::string_view rest = e.flags, flag;
    for (bool first = true; next_flag(rest, flag); first = false) {
        if (!first) put_bytes(out, ",");
        put_json_string(out, flag);
    }
    put_bytes(out, "],\"hub\":");
    put_number(out, place.hub);
    put_bytes(out, ",\"day\":");
    put_number(out, day);
    put_bytes(out, "}\n");
}

void write_json_comment(text_output& out, std::string_view line_text) {
    const std::string_view body = line_body(line_text);
    std::string_view text = body.size() > 2 ? body.substr(2) : std::string_view();
    if (!text.empty() && text[0] == ' ') text.remove_prefix(1);
    put_bytes(out, "{\"comment\":");
    put_json_string(out, text);
    put_bytes(out, ",\"kind\":");
    put_json_string(out, body.substr(1, 1));
    put_bytes(out, "}\n");
}

void write_csv_header(text_output& out) {
    put_bytes(out, "zone,region,net,node,address,keyword,system,location,sysop,phone,speed,flags,hub,day\r\n");
}

void write_csv_entry(text_output& out, const entry_text& e, const node_place& place, int day) {
    for (const numeric_field& f : place_fields) {
        put_csv_number(out, place.*f.value);
        put_bytes(out, ",");
    }
    put_bytes(out, address_text(place));
    for (const text_field& f : text_fields) {
        put_bytes(out, ",");
        put_csv_field(out, e.*f.value, f.blanks);
    }
    put_bytes(out, ",");
    put_csv_field(out, e.speed);
    put_bytes(out, ",");
    // The flags joined by commas, without the empty ones, always quoted
    // when there is more than one.
    std::string_view rest = e.flags, flag;
    bool quoted = false;
    for (bool first = true; next_flag(rest, flag); first = false) {
        if (first) {
            quoted = rest.find_first_not_of(',') != std::string_view::npos || csv_needs_quotes(flag);
            if (quoted) put_bytes(out, "\"");
        } else {
            put_bytes(out, ",");
        }
        put_converted(out, flag, text_rules::csv, false);
    }
    if (quoted) put_bytes(out, "\"");
    put_bytes(out, ",");
    put_csv_number(out, place.hub);
    put_bytes(out, ",");
    put_csv_number(out, day);
    put_bytes(out, "\r\n");
}

}  // namespace karven
