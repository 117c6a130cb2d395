// driver/switches: one table of switch letters, one reader per switch.
//
// Each argument is upper-cased and split with get_field, the tokenizer that
// splits nodelist lines: values are read from the first 140 characters,
// starting right behind the switch letter. File names are the exception:
// /I and /O keep the rest of the argument exactly as typed, since this
// host's file names are case-sensitive and may hold blanks and commas. The
// packet password of /E keeps its letter case too, and the /S text is the
// whole upper-cased text behind the letter, blanks included.
//
// A value may also be the next argument. In the dash form that argument is
// the value whatever it begins with (-o /tmp/net.txt, -o -), as other
// programs take it; in the slash form, and for /C, whose value may be left
// out, only when it does not look like a switch. An argument that is
// neither a switch nor a value is reported and ignored.
#include "driver/switches.hpp"

#include "driver/files.hpp"
#include "driver/changes_run.hpp"
#include "driver/run_options.hpp"
#include "platform/messages.hpp"
#include "packet/packet.hpp"
#include "nodelist/address.hpp"
#include "nodelist/tokenizer.hpp"
#include "platform/bytes.hpp"
#include "platform/charset.hpp"
#include "platform/clock.hpp"
#include "platform/output.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <sys/stat.h>

namespace karven {

namespace {

constexpr std::size_t switch_text_length = 144;
constexpr std::size_t switch_line_length = 140;
constexpr std::size_t first_value = 2;  // behind the prefix and the letter

// The upper-cased argument that get_field splits.
std::string switch_line;

// Reads the field at `start` into `value`, keeping at most `capacity`
// characters. Returns false when there is no field there.
bool read_value(std::string& value, std::size_t start, std::size_t capacity) {
    char field[64];
    bool found = get_field(field, start, capacity + 1);
    value = field;
    return found;
}

// "*" or "?": the wildcards a file name of /I or /O may not hold (a "["
// is an ordinary byte there, unlike in a /U pattern).
bool has_dos_wildcard(std::string_view argument) { return argument.find_first_of("*?") != std::string_view::npos; }

// The value of /I and /O: the argument behind the letter as typed, less the
// blanks and commas directly behind the letter.
std::string file_name_value(std::string_view argument) {
    std::size_t start = argument.find_first_not_of(" ,", first_value);
    return start == std::string_view::npos ? std::string() : std::string(argument.substr(start));
}

void read_append(std::string_view) { options.opt_append = true; }

void read_comments(std::string_view) {
    options.opt_comments = true;
    if (!read_value(options.comment_kinds, first_value, 5)) options.comment_kinds = "SUFAE";
}

void read_dial(std::string_view) {
    options.opt_positional = options.opt_raw = options.opt_terse = false;
    options.opt_dial = true;
}

void read_raw(std::string_view) {
    options.opt_dial = options.opt_positional = options.opt_terse = false;
    options.opt_raw = true;
}

void read_terse(std::string_view) {
    options.opt_dial = options.opt_positional = options.opt_raw = false;
    options.opt_terse = true;
}

// The whole field at `start`, however long. Returns false when there is no
// field there.
bool read_whole_value(std::string& value, std::size_t start) {
    field_span span;
    const bool found = find_field(start, span);
    value.assign(line.node_line.substr(span.begin, span.length));
    return found;
}

// Each letter that names no column is warned of once, before a line is
// read, however many entries the run lists.
void warn_invalid_letters(std::string_view letters) {
    for (std::size_t i = 0; i < letters.size(); ++i)
        if (std::string_view("NSCYPBF").find(letters[i]) == std::string_view::npos &&
            letters.substr(0, i).find(letters[i]) == std::string_view::npos)
            warn("\nWARNING Invalid Positional Switch Specified >%c<\n\n", letters[i]);
}

void read_positional(std::string_view argument) {
    std::string letters;
    if (!read_whole_value(letters, first_value)) {
        warn("WARNING Empty value for >%s<\n\n", argument.substr(0, switch_text_length));
        return;
    }
    options.positional_letters = letters.substr(0, 7);
    if (letters.size() > 7) warn("WARNING Only seven positional letters are used >%s<\n\n", letters);
    warn_invalid_letters(options.positional_letters);
    options.opt_dial = options.opt_raw = options.opt_terse = false;
    options.opt_positional = true;
}

void read_labels(std::string_view) { options.opt_labels = true; }

// The whole text behind the letter, blanks included (a blank matches a
// blank or an underscore of the line: "/SAndrey Frolov" finds
// Andrey_Frolov), up to a line feed, which no line holds.
void read_search(std::string_view) {
    std::string_view text = std::string_view(switch_line).substr(std::min(switch_line.size(), first_value));
    text.remove_prefix(std::min(text.size(), text.find_first_not_of(" ,")));
    options.search_text = text.substr(0, std::min<std::size_t>(text.find('\n'), 36));
    options.search_mode = true;
}

// The name of /I or /O into `name`, setting `given`. A name with
// wildcards cancels the switch, also an earlier one; an empty name leaves
// things as if the switch had not been given, and says so now, before a
// file is looked for under another name.
void read_file_name(std::string_view argument, std::string& name, bool& given) {
    if (has_dos_wildcard(argument)) {
        warn("Wildcards are not allowed\n");
        given = false;
        return;
    }
    std::string value = file_name_value(argument);
    if (value.empty()) {
        warn("WARNING Empty value for >%s<\n\n", argument.substr(0, switch_text_length));
        return;
    }
    name = std::move(value);
    given = true;
}

void read_input_name(std::string_view argument) { read_file_name(argument, options.in_name, options.have_input); }

void read_output_name(std::string_view argument) { read_file_name(argument, options.out_name, options.have_output); }

// Taken before the switches are read (see asks_for_quiet), so that the
// banner is dropped too.
void read_quiet(std::string_view) { messages.quiet = true; }

// /U: a nodediff, whose name may hold wildcards of its own.
void read_diff_name(std::string_view argument) {
    std::string name = file_name_value(argument);
    if (name.empty()) warn("WARNING Empty value for >%s<\n\n", argument.substr(0, switch_text_length));
    else options.diff_names.push_back(std::move(name));
}

bool is_digits(std::string_view text) { return !text.empty() && text.find_first_not_of("0123456789") == text.npos; }

// A net or zone of /N: at most five characters, and a number no higher
// than 65535 when it is one; text of other characters is looked for as
// typed. Nothing is cut, since a cut number names another net.
bool is_net_value(std::string_view text) {
    if (text.empty() || text.size() > 5) return false;
    return !is_digits(text) || read_number(text) >= 0;
}

// /N: a net, "*" for all nets, or zone:net for the net of that zone.
void read_net(std::string_view) {
    std::string value;
    read_whole_value(value, first_value);
    const std::size_t colon = value.find(':');
    const std::string_view net = colon == std::string::npos ? std::string_view(value) : std::string_view(value).substr(colon + 1);
    const std::string_view zone = colon == std::string::npos ? std::string_view() : std::string_view(value).substr(0, colon);
    options.net_zone.clear();
    if (value.empty()) {
        options.net_number.clear();
        warn("WARNING NULL Net Number Specified\n\n");
    } else if (value == "*") {
        options.net_number = value;
        options.every_net = true;
    } else if (!is_net_value(net) || (colon != std::string::npos && !(is_digits(zone) && is_net_value(zone) && is_digits(net)))) {
        options.net_number.clear();
        warn("WARNING Invalid Net Number >%s< (a net from 0 to 65535, or zone:net)\n\n", value);
    } else {
        options.net_number = net;
        options.net_zone = zone;
        options.net_mode = true;
    }
}

void read_shrink(std::string_view) {
    options.opt_shrink = true;
    if (!read_value(options.shrink_zone, first_value, 5)) {
        options.opt_shrink = false;
        warn("WARNING No Zone, Region or Net Information Specified\n\n");
        return;
    }
    if (!read_value(options.shrink_region, line.field_pos, 4)) {
        // Informative: a zone alone is a whole request.
        progress("WARNING Region Number NOT Specified\n");
        progress("KARVEN will include all NETS and REGIONS for the ZONE specified\n\n");
        options.all_regions = true;
        return;
    }
    if (!read_value(options.shrink_net, line.field_pos, 5)) {
        progress("WARNING Net Number NOT Specified\n");
        progress("KARVEN will include all NETS for the REGION specified\n\n");
        options.all_nets = true;
    }
}

// The packet password behind the seven /E values: as typed, since a tosser
// may tell letter cases apart, and at most eight characters, the room the
// packet header has for it.
std::string read_password(std::string_view argument, std::size_t pos) {
    field_span span;
    find_field(pos, span);
    if (span.begin >= argument.size()) return {};
    return std::string(argument.substr(span.begin, std::min<std::size_t>(span.length, 8)));
}

// An address value of /E: a decimal number from 0 to 65535, a zone from 1.
bool is_address_value(std::string_view value, bool zone) {
    if (value.empty()) return false;
    unsigned long number = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + static_cast<unsigned long>(c - '0');
        if (number > 65535) return false;
    }
    return !zone || number > 0;
}

enum class echo_reading { accepted, incomplete, refused };

struct echo_field {
    std::string* value;
    bool zone;
};

// The six address values of /E: the host's, then the user's own.
constexpr std::size_t echo_field_count = 6;
std::array<echo_field, echo_field_count> echo_fields() {
    return {{{&options.host_zone, true}, {&options.host_net, false}, {&options.host_node, false},
             {&options.your_zone, true}, {&options.your_net, false}, {&options.your_node, false}}};
}

echo_reading refuse_echo_address(std::string_view typed) {
    warn("WARNING Invalid ECHO address >%s<\n\n", shown_name(typed));
    return echo_reading::refused;
}

// The area tag of /E: the text up to the first comma, less the blanks
// around it. Leaves `pos` behind that comma.
std::string read_echo_area(std::size_t& pos) {
    const std::string_view text = line.node_line;
    const std::size_t begin = std::min(text.size(), text.find_first_not_of(" ,", first_value));
    const std::size_t comma = std::min(text.size(), text.find(',', begin));
    pos = std::min(text.size(), comma + 1);
    std::string_view area = text.substr(begin, comma - begin);
    while (!area.empty() && area.back() == ' ') area.remove_suffix(1);
    return std::string(area);
}

// An area tag is printable: a blank or a control byte would make another
// tag, or another line, of the area line.
bool is_area_tag(std::string_view area) {
    return std::none_of(area.begin(), area.end(), [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 127; });
}

// The six values one by one, the first of them already read.
echo_reading read_echo_values(std::string first, std::size_t pos) {
    const auto fields = echo_fields();
    *fields[0].value = std::move(first);
    for (std::size_t i = 1; i < fields.size(); ++i) {
        if (!read_whole_value(*fields[i].value, pos)) return echo_reading::incomplete;
        pos = line.field_pos;
    }
    // A value the packet header cannot hold would be wrapped there and
    // shown otherwise in the origin line: no packet is made.
    for (const echo_field& f : fields)
        if (!is_address_value(*f.value, f.zone)) return refuse_echo_address(*f.value);
    return echo_reading::accepted;
}

// "zone:net/node" into three of the fields, as typed. False unless each
// part is a number /E takes.
bool split_echo_address(std::string_view text, const echo_field* fields) {
    const std::size_t colon = text.find(':'), slash = text.find('/');
    if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) return false;
    const std::string_view parts[] = {text.substr(0, colon), text.substr(colon + 1, slash - colon - 1),
                                      text.substr(slash + 1)};
    for (std::size_t i = 0; i < 3; ++i)
        if (!is_address_value(parts[i], fields[i].zone)) return false;
    for (std::size_t i = 0; i < 3; ++i) fields[i].value->assign(parts[i]);
    return true;
}

// The host's address and the user's own, as people write them.
echo_reading read_echo_addresses(const std::string& host, std::size_t pos) {
    const auto fields = echo_fields();
    if (!split_echo_address(host, &fields[0])) return refuse_echo_address(host);
    std::string own;
    if (!read_whole_value(own, pos)) return echo_reading::incomplete;
    if (!split_echo_address(own, &fields[3])) return refuse_echo_address(own);
    return echo_reading::accepted;
}

void read_echo(std::string_view argument) {
    options.echo_given = true;
    std::size_t pos = first_value;
    const std::string area = read_echo_area(pos);
    if (!area.empty() && !is_area_tag(area)) {
        warn("WARNING Invalid ECHO area >%s<: an area tag has no blank and no control character\n\n",
             shown_name(area));
        options.opt_echo = false;
        return;
    }
    options.echo_area = area.substr(0, 19);
    std::string first;
    echo_reading reading = echo_reading::incomplete;
    if (!area.empty() && read_whole_value(first, pos)) {
        const bool as_addresses = first.find_first_of(":/") != std::string::npos;
        reading = as_addresses ? read_echo_addresses(first, line.field_pos)
                               : read_echo_values(std::move(first), line.field_pos);
    }
    if (reading == echo_reading::refused) {
        options.opt_echo = false;
        return;
    }
    if (reading == echo_reading::accepted) {
        options.opt_echo = true;
        options.packet_password = read_password(argument, line.field_pos);
    }
    if (options.opt_echo) {
        options.packet_time = read_clock();
        options.packet_name = make_packet_name(options.packet_time);
    } else {
        warn("WARNING Incomplete ECHO information. \n"
             "    (area,hzone:hnet/hnode,zone:net/node or the seven values area,hzone,hnet,hnode,zone,net,node)\n\n");
    }
}

// One or more addresses, separated by blanks or commas
// ("/F2:5020/1200,2:5020/1201"); each that is none is refused on its own.
void read_find(std::string_view) {
    constexpr std::string_view separators = " ,";
    const std::string_view values = std::string_view(switch_line).substr(std::min(switch_line.size(), first_value));
    bool any = false;
    for (std::size_t pos = values.find_first_not_of(separators); pos != std::string_view::npos;
         pos = values.find_first_not_of(separators, pos)) {
        const std::size_t end = std::min(values.find_first_of(separators, pos), values.size());
        const std::string value(values.substr(pos, end - pos));
        pos = end;
        any = true;
        node_address address;
        if (!parse_address(value, address)) {
            warn("WARNING Invalid Address >%s< (zone:net/node, net/node or zone:net)\n\n", value);
            continue;
        }
        options.find_addresses.push_back(value);
        options.opt_find = true;
    }
    if (!any) warn("WARNING NULL Address Specified\n\n");
}

// --points, /X: a pointlist, whose name may hold wildcards, as /U's.
void read_points_name(std::string_view argument) {
    std::string name = file_name_value(argument);
    if (name.empty()) warn("WARNING Empty value for >%s<\n\n", argument.substr(0, switch_text_length));
    else options.point_names.push_back(std::move(name));
}

// --points-zone=N: a zone from 1 to 65535.
void read_points_zone(std::string_view argument) {
    const std::size_t equals = argument.find('=');
    const std::string_view value = equals == std::string_view::npos ? std::string_view() : argument.substr(equals + 1);
    if (const int zone = read_number(value); zone > 0) options.points_zone = zone;
    else warn("WARNING Invalid zone >%s< for --points-zone (a zone from 1 to 65535)\n\n", shown_name(value));
}

void read_json(std::string_view) { options.data = run_options::data_layout::json; }

void read_csv(std::string_view) { options.data = run_options::data_layout::csv; }

// --charset=NAME, the name as typed.
void read_charset(std::string_view argument) {
    const std::size_t equals = argument.find('=');
    const std::string name(equals == std::string_view::npos ? std::string_view() : argument.substr(equals + 1));
    options.charset_given = true;
    list_charset known;
    if (name == "auto" || choose_charset(known, name)) {
        options.charset = name;
        return;
    }
    warn("WARNING Unknown character set >%s<\n\n", shown_name(name));
}

void read_to_utf8(std::string_view) { options.opt_to_utf8 = true; }

void read_stats(std::string_view) { options.opt_stats = true; }

// --html=FILE, the name as typed, like /O's.
void read_page_name(std::string_view argument) {
    const std::size_t equals = argument.find('=');
    const std::string_view name = equals == std::string_view::npos ? std::string_view() : argument.substr(equals + 1);
    if (has_dos_wildcard(name)) warn("Wildcards are not allowed\n");
    else if (name.empty()) warn("WARNING Empty value for >--html<\n\n");
    else options.page_name = name;
}

// --sqlite=FILE, the name as typed.
void read_sqlite(std::string_view argument) {
    const std::size_t equals = argument.find('=');
    const std::string name(equals == std::string_view::npos ? std::string_view() : argument.substr(equals + 1));
    if (name.empty()) {
        warn("WARNING Empty value for >--sqlite<\n\n");
        return;
    }
    // "-" is standard output elsewhere, where a database cannot go.
    if (name == "-") {
        warn("WARNING --sqlite writes a database file, which cannot go to standard output >-<\n\n");
        return;
    }
    options.opt_sqlite = true;
    options.sqlite_name = name;
}

// /W<old list>: the name as typed; without one, the list /U starts from.
void read_changes(std::string_view argument) {
    if (has_dos_wildcard(argument)) {
        warn("Wildcards are not allowed\n");
        return;
    }
    options.opt_changes = true;
    options.changes_old_name = file_name_value(argument);
}

void read_only_changes(std::string_view) { options.only_changes = true; }

// --history=FOLDER, the folder or wildcard as typed.
void read_history(std::string_view argument) {
    const std::size_t equals = argument.find('=');
    options.history_folder = equals == std::string_view::npos ? std::string() : std::string(argument.substr(equals + 1));
    options.history_given = true;
    if (options.history_folder.empty()) warn("WARNING --history names no folder of nodelists\n\n");
}

void read_with_points(std::string_view) { options.opt_with_points = true; }

using switch_reader = void (*)(std::string_view argument);

}  // namespace

entry_layout choose_entry_layout(const run_options& o) {
    entry_layout layout;
    if ((o.opt_raw || o.opt_shrink) && !(o.opt_shrink && o.opt_dial)) layout.form = entry_form::raw;
    else if (o.opt_shrink && o.opt_dial) layout.form = entry_form::dial;
    else if (o.opt_positional) layout.form = entry_form::positional;
    else if (o.opt_dial) layout.form = entry_form::dial;
    layout.terse = o.opt_terse;
    layout.positional_asked = o.opt_positional;
    layout.labels = o.opt_labels;
    layout.net_headers = !o.opt_dial;
    layout.positional_letters = o.positional_letters;
    return layout;
}

namespace {

// A switch by its letter ("/J", "-j") or by its long name ("--json"); a
// long name with a letter is the same switch, its value behind a "=".
// `value_may_follow`: written without its value ("-o", "--update"), the
// switch takes the next argument as its value.
struct switch_entry {
    char letter;
    std::string_view long_name;  // upper case
    switch_reader read;
    bool value_may_follow = false;
};

// Letters that are not here are invalid.
constexpr switch_entry switch_table[] = {
    {'A', {}, read_append},
    {'C', {}, read_comments, true},
    {'D', {}, read_dial},
    {'E', {}, read_echo, true},
    {'F', "FIND", read_find, true},
    {'I', {}, read_input_name, true},
    {'J', "JSON", read_json},
    {'K', {}, read_shrink, true},
    {'L', {}, read_labels},
    {'N', {}, read_net, true},
    {'O', {}, read_output_name, true},
    {'P', {}, read_positional, true},
    {'Q', "QUIET", read_quiet},
    {'R', {}, read_raw},
    {'S', {}, read_search, true},
    {'T', {}, read_terse},
    {'U', "UPDATE", read_diff_name, true},
    {'V', "CSV", read_csv},
    {'W', "CHANGES", read_changes, true},
    {'X', "POINTS", read_points_name, true},
    {0, "CHARSET", read_charset, true},
    {0, "TO-UTF8", read_to_utf8},
    {0, "STATS", read_stats},
    {0, "HTML", read_page_name, true},
    {0, "SQLITE", read_sqlite, true},
    {0, "ONLY-CHANGES", read_only_changes},
    {0, "HISTORY", read_history, true},
    {0, "POINTS-ZONE", read_points_zone, true},
    {0, "WITH-POINTS", read_with_points},
};

const switch_entry* find_switch_entry(char letter) {
    for (const switch_entry& entry : switch_table)
        if (letter != 0 && entry.letter == letter) return &entry;
    return nullptr;
}

switch_reader find_switch(char letter) {
    const switch_entry* entry = find_switch_entry(letter);
    return entry ? entry->read : nullptr;
}

// The entry of "--NAME" or "--NAME=value", in any letter case; null when
// none.
const switch_entry* find_long_switch(std::string_view argument) {
    if (argument.size() < 3 || argument[0] != '-' || argument[1] != '-') return nullptr;
    const std::string_view name = argument.substr(2, std::min(argument.find('='), argument.size()) - 2);
    for (const switch_entry& entry : switch_table)
        if (!entry.long_name.empty() && name.size() == entry.long_name.size() && matches_at(name.data(), entry.long_name))
            return &entry;
    return nullptr;
}

// The switches whose value may be the next argument.
bool takes_value(char letter) {
    const switch_entry* entry = find_switch_entry(letter);
    return entry && entry->value_may_follow;
}

bool looks_like_switch(std::string_view argument) {
    return !argument.empty() && (argument[0] == '/' || argument[0] == '-');
}

// The letter of a switch in upper case, also of one written by its long
// name (--quiet is Q); 0 for the prefix alone, a long name without a
// letter and an argument that is no switch.
char switch_letter(std::string_view argument) {
    if (argument.size() > 1 && argument[0] == '-' && argument[1] == '-') {
        const switch_entry* entry = find_long_switch(argument);
        return entry ? entry->letter : 0;
    }
    return looks_like_switch(argument) && argument.size() > 1 ? upper_ascii(argument[1]) : 0;
}

// An argument that is neither a switch nor a value: a file named on its
// own, say, which is meant for /I.
void report_bare_argument(const std::string& argument) {
    say("WARNING Argument ignored >%s<\n", shown_name(std::string_view(argument).substr(0, switch_text_length)));
    struct stat st {};
    if (::stat(argument.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) say("    (use /I%s to read it)\n", shown_name(argument));
    say("\n");
    note_shortfall();
}

}  // namespace

void read_switch(const std::string& argument) {
    const std::string upper = upper_case(argument);
    if (!looks_like_switch(upper)) {
        report_bare_argument(argument);
        return;
    }

    if (const switch_entry* entry = find_long_switch(upper)) {
        const std::size_t equals = argument.find('=');
        if (entry->letter == 0) entry->read(argument);
        else read_switch(std::string("/") + entry->letter + (equals == std::string::npos ? "" : argument.substr(equals + 1)));
        return;
    }

    switch_line.assign(upper, 0, switch_line_length);
    set_line_text(switch_line);
    line.field_pos = 0;

    const char letter = switch_letter(upper);
    switch_reader read = letter ? find_switch(letter) : nullptr;
    if (!read) {
        warn("WARNING Invalid Switch Specified >%s<\n\n", std::string_view(upper).substr(0, switch_text_length));
        return;
    }
    // File names are read from the argument as typed; the rest from the
    // upper-cased copy in the line.
    read(argument);
}

namespace {

// True when `next` is the value of `argument`, a switch written without
// its value ("-o" of "-o /tmp/net.txt").
bool takes_next_argument(std::string_view argument, std::string_view next) {
    if (argument.size() != 2) return false;
    const char letter = switch_letter(argument);
    if (!takes_value(letter)) return false;
    return (argument[0] == '-' && letter != 'C') || !looks_like_switch(next);
}

// A long name of a switch that takes a value ("--update <nodediff>",
// "--find <address>", "--charset <name>", and their forms with "="): the
// argument with its letter ("/U<nodediff>"; "--charset=<name>"), the value
// taken like a dash-form switch's;
// empty for any other argument.
std::string long_with_value(int argc, char** argv, int& i) {
    const std::string_view argument = argv[i];
    const switch_entry* entry = find_long_switch(argument);
    if (!entry || !entry->value_may_follow) return {};
    // --charset has no letter: its value stays behind its "=".
    const std::string prefix = entry->letter == 0 ? "--" + lower_case(std::string(entry->long_name)) + "="
                                                  : std::string("/") + entry->letter;
    if (const std::size_t equals = argument.find('='); equals != std::string_view::npos)
        return prefix + std::string(argument.substr(equals + 1));
    return i + 1 < argc ? prefix + argv[++i] : prefix;
}

}  // namespace

std::vector<std::string> join_switch_values(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        if (std::string long_form = long_with_value(argc, argv, i); !long_form.empty()) {
            arguments.push_back(std::move(long_form));
            continue;
        }
        std::string argument = argv[i];
        if (i + 1 < argc && takes_next_argument(argument, argv[i + 1])) argument += argv[++i];
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

bool asks_for_quiet(const std::vector<std::string>& arguments) {
    return std::any_of(arguments.begin(), arguments.end(),
                       [](const std::string& argument) { return switch_letter(argument) == 'Q'; });
}

void read_switches(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) read_switch(argument);
    // The search follows nets by their numbers alone: it cannot keep to the
    // net of one zone, and must not search another zone's in its place.
    if (asks_search_or_every_net(options) && options.net_mode && !options.net_zone.empty())
        warn("WARNING /S searches the net of /N by its number: use /N%s without a zone\n\n", options.net_number);
    check_change_switches();
    // The database is the run's one output.
    if (options.opt_sqlite && (options.have_output || options.opt_append || options.echo_given ||
                               options.data != run_options::data_layout::none))
        warn("WARNING --sqlite writes the entries into its database: /O, /A, /E, /J and /V are not used with it\n\n");
}

}  // namespace karven
