// layouts/data_records: the JSON and CSV writers.
//
// Every text goes straight into the output buffer, converted to UTF-8 and
// escaped in the same pass: JSON by RFC 8259 (a quote, a backslash and
// every control character escaped, so that any byte of a damaged list
// still gives valid JSON), CSV by RFC 4180 (a field holding a comma, a
// quote or a line end quoted, its quotes doubled). A NUL byte, which
// tools that load CSV take for the end of the text, is written there as
// U+FFFD. Nearly every line of a list has no byte that needs any of this:
// such a line, scanned as the column layout scans it, goes out as one
// copy a field, the numbers up to the node's made once a net.
#include "layouts/data_records.hpp"

#include "platform/charset.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace karven {

namespace {

enum class text_rules { json, csv };

// An entry whose number field is no number, or that stands behind a head
// entry whose number is none, has no address.
bool has_address(const node_place& place) { return place.net >= 0 && place.node >= 0; }

// What one input byte can become at most: \u00XX, or a UTF-8 sequence.
constexpr std::size_t widest_byte = 6;

// The bytes that go out as they are; every other one is looked at (an
// underscore too, which some fields write as a blank).
constexpr std::array<bool, 256> plain_bytes(text_rules rules) {
    std::array<bool, 256> plain{};
    for (std::size_t c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '_' && (rules == text_rules::csv || c != '\\');
    if (rules == text_rules::csv)
        for (std::size_t c = 1; c < 0x20; ++c) plain[c] = true;
    return plain;
}
constexpr std::array<bool, 256> json_plain = plain_bytes(text_rules::json);
constexpr std::array<bool, 256> csv_plain = plain_bytes(text_rules::csv);

// True when none of the eight bytes of `word` needs a look: no byte
// above 127, no quote, no underscore, and in JSON no backslash and no
// control character (in CSV no NUL).
constexpr std::uint64_t ones = 0x0101010101010101u;
constexpr std::uint64_t highs = 0x8080808080808080u;
constexpr std::uint64_t zero_bytes(std::uint64_t v) { return (v - ones) & ~v & highs; }
constexpr std::uint64_t bytes_equal(std::uint64_t v, unsigned char c) { return zero_bytes(v ^ (ones * c)); }
inline bool all_plain(std::uint64_t word, text_rules rules) {
    std::uint64_t special = (word & highs) | bytes_equal(word, '"') | bytes_equal(word, '_');
    if (rules == text_rules::json) special |= bytes_equal(word, '\\') | ((word - ones * 0x20) & ~word & highs);
    else special |= zero_bytes(word);
    return special == 0;
}

// The output room a record is written into, straight into the stream's
// buffer: taken anew whenever what comes next may not fit.
struct record_room {
    text_output& out;
    char* begin = nullptr;
    char* to = nullptr;
    char* end = nullptr;

    explicit record_room(text_output& o) : out(o) { take(); }
    ~record_room() { commit_output(out, static_cast<std::size_t>(to - begin)); }
    record_room(const record_room&) = delete;
    record_room& operator=(const record_room&) = delete;

    void take() {
        begin = to = reserve_output(out, output_reserve_most);
        end = begin + output_reserve_most;
    }
    [[gnu::always_inline]] void ensure(std::size_t n) {
        if (static_cast<std::size_t>(end - to) >= n) [[likely]]
            return;
        commit_output(out, static_cast<std::size_t>(to - begin));
        take();
    }
    // A literal: its size is known where it is written.
    template <std::size_t N>
    [[gnu::always_inline]] void literal(const char (&b)[N]) {
        ensure(N - 1);
        std::memcpy(to, b, N - 1);
        to += N - 1;
    }
    // At most 64 bytes.
    [[gnu::always_inline]] void bytes(std::string_view b) {
        ensure(b.size());
        std::memcpy(to, b.data(), b.size());
        to += b.size();
    }
    [[gnu::always_inline]] void number(int value) {
        ensure(16);
        if (value < 0) {
            std::memcpy(to, "null", 4);
            to += 4;
        } else {
            to = std::to_chars(to, to + 16, value).ptr;
        }
    }
    // Numbers in CSV: empty when not known.
    [[gnu::always_inline]] void csv_number(int value) {
        if (value >= 0) number(value);
    }
    // The address; nothing when the entry has none.
    [[gnu::always_inline]] void address(const node_place& place) {
        if (!has_address(place)) return;
        ensure(40);
        if (place.zone >= 0) {
            to = std::to_chars(to, to + 16, place.zone).ptr;
            *to++ = ':';
        }
        to = std::to_chars(to, to + 16, place.net).ptr;
        *to++ = '/';
        to = std::to_chars(to, to + 16, place.node).ptr;
    }
    // `text` in UTF-8 by `rules`, underscores as blanks with `blanks`. The
    // loop keeps the output's end in a local: a store through a char
    // pointer could otherwise stand for a store into this record.
    [[gnu::always_inline]] void text(std::string_view text, text_rules rules, bool blanks) {
        const std::array<bool, 256>& plain = rules == text_rules::json ? json_plain : csv_plain;
        const char* const p = text.data();
        const std::size_t n = text.size();
        for (std::size_t i = 0; i < n;) {
            ensure(widest_byte * 64);
            char* t = to;
            // As many bytes as surely fit.
            const std::size_t stop = std::min(n, i + static_cast<std::size_t>(end - t) / widest_byte);
            while (i < stop) {
                // Eight plain bytes at a time, as most of a field is.
                if (i + 8 <= stop) {
                    std::uint64_t word;
                    std::memcpy(&word, p + i, 8);
                    if (all_plain(word, rules)) {
                        std::memcpy(t, &word, 8);
                        t += 8;
                        i += 8;
                        continue;
                    }
                }
                const auto c = static_cast<unsigned char>(p[i]);
                if (plain[c]) [[likely]] {
                    *t++ = static_cast<char>(c);
                    ++i;
                } else {
                    i += special_byte(p + i, n - i, rules, blanks, t);
                }
            }
            to = t;
        }
    }
    static std::size_t special_byte(const char* p, std::size_t left, text_rules rules, bool blanks, char*& to) {
        static constexpr char hex[] = "0123456789abcdef";
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x80) return convert_high_byte(list_chars, p, left, to);
        if (c == '_') {
            *to++ = blanks ? ' ' : '_';
        } else if (rules == text_rules::csv) {
            if (c == '"') {
                std::memcpy(to, "\"\"", 2);
                to += 2;
            } else {  // NUL
                std::memcpy(to, "\xEF\xBF\xBD", 3);
                to += 3;
            }
        } else if (c == '"' || c == '\\') {
            *to++ = '\\';
            *to++ = static_cast<char>(c);
        } else {
            std::memcpy(to, "\\u00", 4);
            to[4] = hex[c >> 4];
            to[5] = hex[c & 15];
            to += 6;
        }
        return 1;
    }
    [[gnu::always_inline]] void json_string(std::string_view t, bool blanks = false) {
        bytes("\"");
        text(t, text_rules::json, blanks);
        bytes("\"");
    }
    [[gnu::always_inline]] void csv_field(std::string_view t, bool blanks = false) {
        const bool quoted = csv_needs_quotes(t);
        if (quoted) bytes("\"");
        text(t, text_rules::csv, blanks);
        if (quoted) bytes("\"");
    }
    static bool csv_needs_quotes(std::string_view t) { return t.find_first_of(",\"\r\n") != std::string_view::npos; }
};

// A speed is a number when its field is one as JSON writes numbers: digits
// without a leading zero.
bool is_json_number(std::string_view text) {
    if (text.empty() || text.size() > 9 || (text[0] == '0' && text.size() > 1)) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The fields of a CSV record, in the order of its header row: the place's
// numbers (zone, region, net, node), the address, then the entry's text
// fields (keyword, system, location, sysop, phone); speed, flags, hub and
// day follow.
constexpr int node_place::*place_fields[] = {&node_place::zone, &node_place::region, &node_place::net,
                                             &node_place::node};

struct text_field {
    std::string_view entry_text::*value;
    bool blanks;  // underscores written as blanks
};
constexpr text_field text_fields[] = {{&entry_text::keyword, false}, {&entry_text::system, true},
                                      {&entry_text::location, true}, {&entry_text::sysop, true},
                                      {&entry_text::phone, false}};


// ------------------------------------------------ plain lines in one pass

// A plain line as the one-pass writer reads it: its bytes, the same with
// underscores and commas as blanks (the scan's), 16 bytes readable behind
// each field in both, and its commas, one bit a position.
struct plain_line {
    const char* raw;
    const char* blanked;
    const std::uint64_t* commas;
    std::size_t words;
};

// True when a byte of `body` (15 may be read behind it) needs more than
// a copy: above 127, below the blank, a quote or a backslash.
bool has_special_byte(std::string_view body) {
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' '), quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
    const std::size_t n = body.size();
    for (std::size_t at = 0; at < n; at += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(body.data() + at));
        const unsigned inside = n - at >= 16 ? 0xFFFFu : (1u << (n - at)) - 1;
        const __m128i special = _mm_or_si128(_mm_cmplt_epi8(b, blank),
                                             _mm_or_si128(_mm_cmpeq_epi8(b, quote), _mm_cmpeq_epi8(b, backslash)));
        if (static_cast<unsigned>(_mm_movemask_epi8(special)) & inside) return true;
    }
    return false;
#else
    (void)body;
    return true;
#endif
}

// True when two commas stand side by side from `flags_at` on.
bool has_empty_flag(const plain_line& scan, std::size_t flags_at) {
    std::size_t last = flags_at;  // behind the comma before
    for (std::size_t w = flags_at / 64; w < scan.words; ++w)
        for (std::uint64_t bits = scan.commas[w]; bits != 0; bits &= bits - 1) {
            const std::size_t at = 64 * w + static_cast<unsigned>(std::countr_zero(bits));
            if (at < flags_at) continue;
            if (at == last) return true;
            last = at + 1;
        }
    return false;
}

// Copies `n` bytes: 32 at once, as most fields are no longer, then in
// steps of 16. The scan's buffers, the line (with its slack) and the room
// have 32 bytes behind any field.
inline char* copy_in_steps(char* to, const char* from, std::size_t n) {
    std::memcpy(to, from, 32);
    for (std::size_t i = 32; i < n; i += 16) std::memcpy(to + i, from + i, 16);
    return to + n;
}

// A field copied from a scan buffer, quoted in JSON.
[[gnu::always_inline]] inline char* put_field_at(char* to, const char* from, std::size_t n, bool json) {
    if (json) *to++ = '"';
    to = copy_in_steps(to, from, n);
    if (json) *to++ = '"';
    return to;
}

// Where `field` (a view of the body) stands in a copy of the body.
inline const char* in_scan(const char* buffer, const entry_text& e, std::string_view field) {
    return buffer + (field.data() - e.body.data());
}

// A field of the scanned line, from the scan's copy with underscores as
// blanks when `blanks`, quoted in JSON.
[[gnu::always_inline]] inline char* put_scanned(char* to, const plain_line& scan, const entry_text& e,
                                                std::string_view field, bool blanks, bool json) {
    return put_field_at(to, in_scan(blanks ? scan.blanked : scan.raw, e, field), field.size(), json);
}

// A number of the list (at most five digits nearly always), or null.
[[gnu::always_inline]] inline char* put_number_at(char* to, int value) {
    if (value < 0) {
        std::memcpy(to, "null", 4);
        return to + 4;
    }
    if (value >= 100000) return std::to_chars(to, to + 16, value).ptr;
    // Straight into place from the last digit: digits gathered elsewhere
    // and copied would be read back before their stores are done.
    const int n = value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : value < 10000 ? 4 : 5;
    for (int i = n - 1; i >= 0; --i) {
        to[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return to + n;
}

template <std::size_t N>
inline char* put_literal_at(char* to, const char (&text)[N]) {
    std::memcpy(to, text, N - 1);
    return to + N - 1;
}

// What the records of one net begin with: the numbers up to the node's
// ("{"zone":2,"region":50,"net":5020,"node":" or "2,50,5020,"), and what
// stands between the node's number and its number in the address
// (","address":"2:5020/" or ",2:5020/"). Made anew when the net changes.
struct net_prefix {
    int zone = -2, region = -2, net = -2;
    text_rules rules = text_rules::json;
    alignas(16) char numbers[96];
    std::size_t numbers_size = 0;
    alignas(16) char address[64];
    std::size_t address_size = 0;
};

const net_prefix& prefix_for(const node_place& place, text_rules rules) {
    static net_prefix prefix;
    if (prefix.zone == place.zone && prefix.region == place.region && prefix.net == place.net && prefix.rules == rules)
        return prefix;
    prefix.zone = place.zone;
    prefix.region = place.region;
    prefix.net = place.net;
    prefix.rules = rules;
    const bool json = rules == text_rules::json;
    char* t = prefix.numbers;
    if (json) {
        t = put_literal_at(t, "{\"zone\":");
        t = put_number_at(t, place.zone);
        t = put_literal_at(t, ",\"region\":");
        t = put_number_at(t, place.region);
        t = put_literal_at(t, ",\"net\":");
        t = put_number_at(t, place.net);
        t = put_literal_at(t, ",\"node\":");
    } else {
        for (int number : {place.zone, place.region, place.net}) {
            if (number >= 0) t = put_number_at(t, number);
            *t++ = ',';
        }
    }
    prefix.numbers_size = static_cast<std::size_t>(t - prefix.numbers);
    // The node's number itself stands in between. Only entries with an
    // address are written this way.
    t = prefix.address;
    t = json ? put_literal_at(t, ",\"address\":\"") : put_literal_at(t, ",");
    if (place.zone >= 0) {
        t = put_number_at(t, place.zone);
        *t++ = ':';
    }
    t = put_number_at(t, place.net);
    *t++ = '/';
    prefix.address_size = static_cast<std::size_t>(t - prefix.address);
    return prefix;
}

// Writes a record of a line scanned as the column layout scans it (no
// stop byte, shorter than line_scan::most) with no byte that needs more
// than a copy: each field one copy. Returns false, having written
// nothing, for any other line, and for one with an empty flag, which the
// general way leaves out.
bool write_plain_record(text_output& out, const entry_text& e, const node_place& place, int day, std::size_t slack,
                        const line_scan* scanned, text_rules rules, point_field point) {
    const std::string_view body = e.body;
    if (!scanned || slack < 32 || !has_address(place)) return false;
    const std::size_t flags_at = e.flags.empty() ? body.size() : static_cast<std::size_t>(e.flags.data() - body.data());
    if (!e.flags.empty() && (e.flags.front() == ',' || e.flags.back() == ',')) return false;
    if (has_special_byte(body)) return false;
    const plain_line scan{body.data(), scanned->blanked, scanned->commas, line_scan::words};
    if (has_empty_flag(scan, flags_at)) return false;
    const bool json = rules == text_rules::json;
    // Every byte at most three times over, the keys and numbers, and a
    // step of 16 behind.
    char* const begin = reserve_output(out, 3 * line_scan::most + 400);
    char* t = begin;
    const net_prefix& prefix = prefix_for(place, rules);
    t = copy_in_steps(t, prefix.numbers, prefix.numbers_size);
    t = put_number_at(t, place.node);
    if (point.shown) {
        t = json ? put_literal_at(t, ",\"point\":") : put_literal_at(t, ",");
        if (json || point.number >= 0) t = put_number_at(t, point.number);
    }
    t = copy_in_steps(t, prefix.address, prefix.address_size);
    t = put_number_at(t, place.node);
    if (point.number >= 0) {
        *t++ = '.';
        t = put_number_at(t, point.number);
        if (json) {
            // The boss's address: the record's, without its point.
            constexpr std::size_t key = sizeof ",\"address\":\"" - 1;
            t = put_literal_at(t, "\",\"boss\":\"");
            t = copy_in_steps(t, prefix.address + key, prefix.address_size - key);
            t = put_number_at(t, place.node);
        }
    }
    if (json) {
        t = put_literal_at(t, "\",\"keyword\":");
        t = put_scanned(t, scan, e, e.keyword, false, json);
        t = put_literal_at(t, ",\"system\":");
        t = put_scanned(t, scan, e, e.system, true, json);
        t = put_literal_at(t, ",\"location\":");
        t = put_scanned(t, scan, e, e.location, true, json);
        t = put_literal_at(t, ",\"sysop\":");
        t = put_scanned(t, scan, e, e.sysop, true, json);
        t = put_literal_at(t, ",\"phone\":");
        t = put_scanned(t, scan, e, e.phone, false, json);
        t = put_literal_at(t, ",\"speed\":");
        if (is_json_number(e.speed)) t = copy_in_steps(t, in_scan(scan.raw, e, e.speed), e.speed.size());
        else t = put_scanned(t, scan, e, e.speed, false, json);
        t = put_literal_at(t, ",\"flags\":[");
        // Each flag quoted: a comma between two flags becomes ",".
        if (!e.flags.empty()) {
            *t++ = '"';
            std::size_t from = flags_at;
            for (std::size_t w = flags_at / 64; w < scan.words; ++w)
                for (std::uint64_t bits = scan.commas[w]; bits != 0; bits &= bits - 1) {
                    const std::size_t at = 64 * w + static_cast<unsigned>(std::countr_zero(bits));
                    if (at < flags_at) continue;
                    t = copy_in_steps(t, scan.raw + from, at - from);
                    t = put_literal_at(t, "\",\"");
                    from = at + 1;
                }
            t = copy_in_steps(t, scan.raw + from, body.size() - from);
            *t++ = '"';
        }
        t = put_literal_at(t, "],\"hub\":");
        t = put_number_at(t, place.hub);
        t = put_literal_at(t, ",\"day\":");
        t = put_number_at(t, day);
        t = put_literal_at(t, "}\n");
    } else {
        for (const auto& [field, blanks] : {std::pair{e.keyword, false}, {e.system, true}, {e.location, true},
                                             {e.sysop, true}, {e.phone, false}, {e.speed, false}}) {
            *t++ = ',';
            t = put_scanned(t, scan, e, field, blanks, json);
        }
        *t++ = ',';
        // More than one flag is quoted, as their commas ask.
        const bool quoted = e.flags.find(',') != std::string_view::npos;
        if (quoted) *t++ = '"';
        if (!e.flags.empty()) t = copy_in_steps(t, in_scan(scan.raw, e, e.flags), e.flags.size());
        if (quoted) *t++ = '"';
        *t++ = ',';
        if (place.hub >= 0) t = put_number_at(t, place.hub);
        *t++ = ',';
        if (day >= 0) t = put_number_at(t, day);
        t = put_literal_at(t, "\r\n");
    }
    commit_output(out, static_cast<std::size_t>(t - begin));
    return true;
}

}  // namespace

void write_json_entry(text_output& out, const entry_text& e, const node_place& place, int day, std::size_t slack,
                      const line_scan* scan, point_field point) {
    if (write_plain_record(out, e, place, day, slack, scan, text_rules::json, point)) return;
    record_room room(out);
    room.literal("{\"zone\":");
    room.number(place.zone);
    room.literal(",\"region\":");
    room.number(place.region);
    room.literal(",\"net\":");
    room.number(place.net);
    room.literal(",\"node\":");
    room.number(place.node);
    if (point.shown) {
        room.literal(",\"point\":");
        room.number(point.number);
    }
    if (place.node < 0) {  // the number field, which is none, as it stands
        room.literal(",\"number\":");
        room.json_string(e.number);
    }
    room.literal(",\"address\":");
    if (has_address(place)) {
        room.literal("\"");
        room.address(place);
        if (point.number >= 0) {
            room.literal(".");
            room.number(point.number);
            room.literal("\",\"boss\":\"");
            room.address(place);
        }
        room.literal("\"");
    } else {
        room.literal("null");
    }
    room.literal(",\"keyword\":");
    room.json_string(e.keyword);
    room.literal(",\"system\":");
    room.json_string(e.system, true);
    room.literal(",\"location\":");
    room.json_string(e.location, true);
    room.literal(",\"sysop\":");
    room.json_string(e.sysop, true);
    room.literal(",\"phone\":");
    room.json_string(e.phone);
    room.literal(",\"speed\":");
    if (is_json_number(e.speed)) room.bytes(e.speed);
    else room.json_string(e.speed);
    room.literal(",\"flags\":[");
    std::string_view rest = e.flags, flag;
    for (bool first = true; next_flag(rest, flag); first = false) {
        if (!first) room.literal(",");
        room.json_string(flag);
    }
    room.literal("],\"hub\":");
    room.number(place.hub);
    room.literal(",\"day\":");
    room.number(day);
    room.literal("}\n");
}

void write_json_comment(text_output& out, std::string_view line_text) {
    const std::string_view body = line_body(line_text);
    std::string_view text = body.size() > 2 ? body.substr(2) : std::string_view();
    if (!text.empty() && text[0] == ' ') text.remove_prefix(1);
    record_room room(out);
    room.bytes("{\"comment\":");
    room.json_string(text);
    room.bytes(",\"kind\":");
    room.json_string(body.substr(1, 1));
    room.bytes("}\n");
}

void write_csv_header(text_output& out, bool point_column) {
    put_bytes(out, point_column ? "zone,region,net,node,point,address,keyword,system,location,sysop,phone,speed,flags,hub,day\r\n"
                                : "zone,region,net,node,address,keyword,system,location,sysop,phone,speed,flags,hub,day\r\n");
}

void write_csv_entry(text_output& out, const entry_text& e, const node_place& place, int day, std::size_t slack,
                     const line_scan* scan, point_field point) {
    if (write_plain_record(out, e, place, day, slack, scan, text_rules::csv, point)) return;
    record_room room(out);
    for (int node_place::*number : place_fields) {
        room.csv_number(place.*number);
        room.bytes(",");
    }
    if (point.shown) {
        room.csv_number(point.number);
        room.bytes(",");
    }
    room.address(place);
    if (point.number >= 0 && has_address(place)) {
        room.bytes(".");
        room.number(point.number);
    }
    for (const text_field& f : text_fields) {
        room.bytes(",");
        room.csv_field(e.*f.value, f.blanks);
    }
    room.bytes(",");
    room.csv_field(e.speed);
    room.bytes(",");
    // The flags joined by commas, without the empty ones, quoted when there
    // is more than one.
    std::string_view rest = e.flags, flag;
    bool quoted = false;
    for (bool first = true; next_flag(rest, flag); first = false) {
        if (first) {
            quoted = rest.find_first_not_of(',') != std::string_view::npos || record_room::csv_needs_quotes(flag);
            if (quoted) room.bytes("\"");
        } else {
            room.bytes(",");
        }
        room.text(flag, text_rules::csv, false);
    }
    if (quoted) room.bytes("\"");
    room.bytes(",");
    room.csv_number(place.hub);
    room.bytes(",");
    room.csv_number(day);
    room.bytes("\r\n");
}

void write_json_text(text_output& out, std::string_view text, bool blanks) {
    record_room room(out);
    room.json_string(text, blanks);
}

void write_csv_text(text_output& out, std::string_view text, bool blanks) {
    record_room room(out);
    room.csv_field(text, blanks);
}

}  // namespace karven
