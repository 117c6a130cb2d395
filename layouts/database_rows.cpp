// layouts/database_rows: the tables, their inserts, and an entry's rows.
//
// Texts that are ASCII (nearly all) are bound where they stand in the
// line; the others are converted into the database's scratch strings,
// which live until the row is written.
#include "layouts/database_rows.hpp"

#include "platform/charset.hpp"

#include <charconv>
#include <cstring>

namespace karven {

namespace {

// Typed columns, so that a reader compares numbers as numbers; the
// address as text as well, for a page that shows it.
constexpr const char* schema =
    "CREATE TABLE nodes (id INTEGER PRIMARY KEY, zone INTEGER, region INTEGER, net INTEGER, node INTEGER,"
    " address TEXT, keyword TEXT, system TEXT, location TEXT, sysop TEXT, phone TEXT, speed INTEGER,"
    " flags TEXT, hub INTEGER, day INTEGER, year INTEGER);"
    "CREATE TABLE flags (node INTEGER NOT NULL REFERENCES nodes (id), name TEXT NOT NULL, value TEXT);";

constexpr const char* insert_node_sql =
    "INSERT INTO nodes (zone, region, net, node, address, keyword, system, location, sysop, phone, speed, flags,"
    " hub, day, year) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)";

constexpr const char* insert_flag_sql = "INSERT INTO flags (node, name, value) VALUES (?1, ?2, ?3)";

constexpr const char* indexes =
    "CREATE INDEX nodes_by_address ON nodes (zone, net, node);"
    "CREATE INDEX nodes_by_day ON nodes (year, day);"
    "CREATE INDEX flags_by_name ON flags (name, value);";

// Where each text of a row is converted, when it must be.
enum scratch { keyword_text, system_text, location_text, sysop_text, phone_text, flags_text, joined_flags,
               address_text, flag_name, flag_value, scratch_count };
static_assert(scratch_count == std::tuple_size_v<decltype(entry_database::converted)>);

// True when `text` goes into the database as it stands: ASCII, no NUL, and
// no underscore where underscores are blanks.
bool is_plain(std::string_view text, bool blanks) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\0' || (blanks && c == '_')) return false;
    return true;
}

// `text` in UTF-8, underscores as blanks with `blanks`, and a NUL byte
// (which readers of the text take for its end) as U+FFFD; converted into
// `room` when it is not plain.
std::string_view utf8_of(std::string& room, std::string_view text, bool blanks) {
    if (is_plain(text, blanks)) return text;
    room.resize(text.size() * utf8_growth);
    char* const begin = room.data();
    char* to = begin;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            i += convert_high_byte(list_chars, text.data() + i, text.size() - i, to);
            continue;
        }
        if (c == '\0') {
            std::memcpy(to, "\xEF\xBF\xBD", 3);
            to += 3;
        } else {
            *to++ = blanks && c == '_' ? ' ' : c;
        }
        ++i;
    }
    return {begin, static_cast<std::size_t>(to - begin)};
}

// A number of the place, or NULL when not known.
void bind_place_number(entry_database& d, int index, int value) {
    if (value < 0) bind_null(d.out, d.insert_node, index);
    else bind_number(d.out, d.insert_node, index, value);
}

// The speed field as a number when it is digits alone; else none.
void bind_speed(entry_database& d, int index, std::string_view speed) {
    long long value = 0;
    const char* end = speed.data() + speed.size();
    const auto [at, error] = std::from_chars(speed.data(), end, value);
    if (speed.empty() || speed.size() > 18 || error != std::errc() || at != end || speed[0] == '-')
        bind_null(d.out, d.insert_node, index);
    else
        bind_number(d.out, d.insert_node, index, value);
}

// "zone:net/node", without the zone when it is not known; none without
// a net and a node.
void bind_address(entry_database& d, int index, const node_place& place) {
    if (place.net < 0 || place.node < 0) {
        bind_null(d.out, d.insert_node, index);
        return;
    }
    std::string& text = d.converted[address_text];
    text.clear();
    if (place.zone >= 0) text += std::to_string(place.zone) + ":";
    text += std::to_string(place.net) + "/" + std::to_string(place.node);
    bind_text(d.out, d.insert_node, index, text);
}

// The flags joined by commas, less the empty ones (",," and a trailing
// comma), as the CSV writes them.
std::string_view joined_flags_of(entry_database& d, std::string_view flags) {
    const bool has_empty = !flags.empty() &&
                           (flags.front() == ',' || flags.back() == ',' || flags.find(",,") != std::string_view::npos);
    if (!has_empty) return flags;
    std::string& joined = d.converted[joined_flags];
    joined.clear();
    std::string_view rest = flags, flag;
    while (next_flag(rest, flag)) {
        if (!joined.empty()) joined += ',';
        joined += flag;
    }
    return joined;
}

// A row of `flags` for each flag of the entry whose row is `id`.
void write_flag_rows(entry_database& d, long long id, std::string_view flags) {
    std::string_view rest = flags, flag;
    while (next_flag(rest, flag)) {
        const std::size_t colon = flag.find(':');
        bind_number(d.out, d.insert_flag, 1, id);
        bind_text(d.out, d.insert_flag, 2, utf8_of(d.converted[flag_name], flag.substr(0, colon), false));
        if (colon == std::string_view::npos) bind_null(d.out, d.insert_flag, 3);
        else bind_text(d.out, d.insert_flag, 3, utf8_of(d.converted[flag_value], flag.substr(colon + 1), false));
        (void)run_statement(d.out, d.insert_flag);
    }
}

}  // namespace

bool begin_entry_tables(entry_database& d) {
    if (!run_sql(d.out, schema)) return false;
    d.insert_node = prepare_statement(d.out, insert_node_sql);
    d.insert_flag = prepare_statement(d.out, insert_flag_sql);
    return !d.out.failed;
}

void write_entry_rows(entry_database& d, const entry_text& e, const node_place& place, int day, int year) {
    if (d.out.failed) return;
    const statement_id s = d.insert_node;
    bind_place_number(d, 1, place.zone);
    bind_place_number(d, 2, place.region);
    bind_place_number(d, 3, place.net);
    bind_place_number(d, 4, place.node);
    bind_address(d, 5, place);
    bind_text(d.out, s, 6, utf8_of(d.converted[keyword_text], e.keyword, false));
    bind_text(d.out, s, 7, utf8_of(d.converted[system_text], e.system, true));
    bind_text(d.out, s, 8, utf8_of(d.converted[location_text], e.location, true));
    bind_text(d.out, s, 9, utf8_of(d.converted[sysop_text], e.sysop, true));
    bind_text(d.out, s, 10, utf8_of(d.converted[phone_text], e.phone, false));
    bind_speed(d, 11, e.speed);
    bind_text(d.out, s, 12, utf8_of(d.converted[flags_text], joined_flags_of(d, e.flags), false));
    bind_place_number(d, 13, place.hub);
    bind_place_number(d, 14, day);
    bind_place_number(d, 15, year > 0 ? year : -1);
    const long long id = run_statement(d.out, s);
    if (d.out.failed) return;
    d.last_id = id;
    write_flag_rows(d, id, e.flags);
}

void remove_rows_after(entry_database& d, long long id) {
    const std::string after = std::to_string(id);
    run_sql(d.out, ("DELETE FROM flags WHERE node > " + after + "; DELETE FROM nodes WHERE id > " + after + ";").c_str());
    d.last_id = id;
}

bool finish_entry_tables(entry_database& d) { return run_sql(d.out, indexes); }

}  // namespace karven
