// The switch parser against a table of command lines: the run_options
// every argument leaves behind and the warnings printed on the way.
#include "driver/run_options.hpp"
#include "driver/switches.hpp"
#include "nodelist/tokenizer.hpp"
#include "support/capture.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace karven::test {
namespace {

// The console warnings, as the parser prints them.
std::string invalid(const std::string& switch_text) {
    // Callers pass the text as the parser shows it, upper-cased and cut, not as typed: "/b" is
    // expected as invalid("/B"). The blank line at the end is part of the warning.
    return "WARNING Invalid Switch Specified >" + switch_text + "<\n\n";
}
// Unlike the texts below, this one names no switch or value and has no blank line behind it, so
// cases with wildcards compare against a single line.
const std::string wildcards = "Wildcards are not allowed\n";
const std::string null_net = "WARNING NULL Net Number Specified\n\n";
const std::string no_zone = "WARNING No Zone, Region or Net Information Specified\n\n";
// Information rather than refusal: the switch still takes effect, and the cases that expect this
// text also expect all_regions to be set.
const std::string no_region =
    "WARNING Region Number NOT Specified\nKARVEN will include all NETS and REGIONS for the ZONE specified\n\n";
const std::string no_net = "WARNING Net Number NOT Specified\nKARVEN will include all NETS for the REGION specified\n\n";
const std::string incomplete_echo = "WARNING Incomplete ECHO information. \n"
                                    "    (area,hzone:hnet/hnode,zone:net/node or the seven values "
                                    "area,hzone,hnet,hnode,zone,net,node)\n\n";
// Shows the argument exactly as typed, unlike invalid(), because without a switch prefix it is not
// upper-cased.
std::string ignored(const std::string& argument) { return "WARNING Argument ignored >" + argument + "<\n\n"; }
// Shows the whole argument as typed, separators included: "/O , " keeps its blanks and "-o" its
// small letter.
std::string empty_value(const std::string& switch_text) { return "WARNING Empty value for >" + switch_text + "<\n\n"; }
// The value arrives upper-cased, so "/Nabcdef" is reported as >ABCDEF<.
std::string bad_net(const std::string& value) {
    return "WARNING Invalid Net Number >" + value + "< (a net from 0 to 65535, or zone:net)\n\n";
}
std::string invalid_address(const std::string& value) { return "WARNING Invalid ECHO address >" + value + "<\n\n"; }
// For the address look-up, while invalid_address above is for the two addresses of /E. The refused
// text is shown upper-cased: "junk" becomes >JUNK<.
std::string bad_address(const std::string& text) {
    return "WARNING Invalid Address >" + text + "< (zone:net/node, net/node or zone:net)\n\n";
}

// Every switch case runs at this moment: Thursday 21 March 1991, 09:30:05 UTC.
constexpr std::time_t switch_clock = 669547805;
// Day 21, then 09, 30 and 05 from the moment above. Month and year have no part in the name, so
// the three values have to be changed together: this text, switch_clock and the arguments of
// pinned_clock in the test.
const std::string switch_clock_packet = "21093005.PKT";

// Adds a line to `out` when two lists of texts differ.
void compare_lists(std::ostream& out, const char* field, const std::vector<std::string>& want,
                   const std::vector<std::string>& got) {
    // Equal lists add nothing, which lets differences() return an empty text for equal records.
    if (want == got) return;
    out << "  " << field << ": expected";
    for (const std::string& text : want) out << " \"" << text << "\"";
    out << ", got";
    for (const std::string& text : got) out << " \"" << text << "\"";
    out << "\n";
}

// Lists the fields in which two records differ, or returns "".
std::string differences(const run_options& want, const run_options& got) {
    std::ostringstream out;
// The name after # becomes a text joined to the literals beside it, so a failure names the field.
// Fields compared this way need both != and an output operator.
#define KARVEN_COMPARE(field)                                                                       \
    if (want.field != got.field)                                                                    \
        out << "  " #field ": expected \"" << want.field << "\", got \"" << got.field << "\"\n";
    // A field is compared only if it is listed in this function. A new member of run_options needs
    // its own line here before a case can notice a change in it.
    KARVEN_COMPARE(have_input)
    KARVEN_COMPARE(have_output)
    KARVEN_COMPARE(opt_append)
    KARVEN_COMPARE(opt_comments)
    KARVEN_COMPARE(opt_dial)
    KARVEN_COMPARE(opt_terse)
    KARVEN_COMPARE(opt_raw)
    KARVEN_COMPARE(opt_positional)
    KARVEN_COMPARE(opt_labels)
    KARVEN_COMPARE(opt_echo)
    KARVEN_COMPARE(echo_given)
    KARVEN_COMPARE(opt_shrink)
    KARVEN_COMPARE(all_regions)
    KARVEN_COMPARE(all_nets)
    KARVEN_COMPARE(net_mode)
    KARVEN_COMPARE(search_mode)
    KARVEN_COMPARE(every_net)
    KARVEN_COMPARE(in_name)
    KARVEN_COMPARE(out_name)
    KARVEN_COMPARE(net_number)
    KARVEN_COMPARE(net_zone)
    KARVEN_COMPARE(search_text)
    KARVEN_COMPARE(comment_kinds)
    KARVEN_COMPARE(positional_letters)
    KARVEN_COMPARE(shrink_zone)
    KARVEN_COMPARE(shrink_region)
    KARVEN_COMPARE(shrink_net)
    KARVEN_COMPARE(echo_area)
    KARVEN_COMPARE(host_zone)
    KARVEN_COMPARE(host_net)
    KARVEN_COMPARE(host_node)
    KARVEN_COMPARE(your_zone)
    KARVEN_COMPARE(your_net)
    KARVEN_COMPARE(your_node)
    KARVEN_COMPARE(packet_password)
    KARVEN_COMPARE(packet_name)
    KARVEN_COMPARE(packet_time)
    KARVEN_COMPARE(opt_find)
    KARVEN_COMPARE(opt_to_utf8)
    KARVEN_COMPARE(charset)
#undef KARVEN_COMPARE
    if (want.data != got.data)
        out << "  data: expected " << static_cast<int>(want.data) << ", got " << static_cast<int>(got.data) << "\n";
    // Vectors have no output operator, so the macro cannot show them.
    compare_lists(out, "find_addresses", want.find_addresses, got.find_addresses);
    compare_lists(out, "diff_names", want.diff_names, got.diff_names);
    return out.str();
}

struct switch_case {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique within its group. "nothing_named" can serve both Shrink and
    // Echo because the group's name stands in front.
    const char* name;
    std::vector<std::string> args;
    // All warnings of the case in the order of the arguments, joined without anything between
    // them. The comparison is exact, so an unexpected warning fails the case as surely as a
    // missing one.
    std::string warnings;
    // Turns the record at the start of a run into the expected one.
    std::function<void(run_options&)> expect;
};

// GoogleTest finds this by the type's namespace. Without it a failing case would be printed as the
// raw bytes of the struct.
void PrintTo(const switch_case& c, std::ostream* os) { *os << c.name; }

class Switches : public ::testing::TestWithParam<switch_case> {};

TEST_P(Switches, LeaveOptionsAndWarnings) {
    const switch_case& c = GetParam();
    // Has to live until the switches are read, since /E takes the packet's name and time from the
    // clock at that point.
    pinned_clock clock(1991, 3, 21, 9, 30, 5);
    // `options` is shared by the whole program, so without both resets a case would start from
    // what the one before it left.
    reset_run_options();
    reset_line_state();
    // A marker in the net: a case that leaves it alone expects "9999", while a bare or refused /N
    // expects an empty net. With an empty start the two could not be told apart.
    options.net_number = "9999";
    // Copied after the marker is set and before any switch is read. The case then changes just the
    // copy, so each field it does not mention is expected to keep its starting value.
    run_options expected = options;
    c.expect(expected);

    std::string warnings = capture_console([&] { read_switches(c.args); });
    EXPECT_EQ(warnings, c.warnings);
    // Comparing the list of differences with an empty text makes the failure message name the
    // fields at fault instead of just saying that the records differ.
    EXPECT_EQ(differences(expected, options), "");
}

// For command lines that are reported or refused and leave the record as it was.
void nothing(run_options&) {}

// Leaves opt_echo, the packet name and the packet time alone. Used by itself it describes a
// refused /E, whose values are stored although no packet will be made. An empty text stands for a
// value that was not stored.
void echo_values(run_options& o, const char* area, const char* host_zone, const char* host_net, const char* host_node,
                 const char* your_zone, const char* your_net, const char* your_node) {
    o.echo_given = true;
    o.echo_area = area;
    o.host_zone = host_zone;
    o.host_net = host_net;
    o.host_node = host_node;
    o.your_zone = your_zone;
    o.your_net = your_net;
    o.your_node = your_node;
}

// What a complete and valid /E adds to its values. It shares just echo_given with echo_values, and
// both set that to true, so the two may be called in either order.
void echo_accepted(run_options& o) {
    o.echo_given = o.opt_echo = true;
    o.packet_name = switch_clock_packet;
    o.packet_time = switch_clock;
}

const std::string long_tail(200, 'x');
// 317 characters with capitals and a blank, well past the 140 columns at which some other switches
// stop reading.
const std::string long_file_name = "Weekly Lists/" + std::string(300, 'n') + ".Txt";

// An argument counts as a switch only behind "/" or "-". "N102", "+O", "\I" and an empty argument
// are reported as ignored, while a prefix with no letter is an invalid switch. The text of an
// invalid switch is cut to 144 characters: "/Z" and 142 of the 200 letters behind it.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, Switches,
    ::testing::Values(
        switch_case{"bare_arguments_reported", {"nodes.txt", "N102", "", "+O", "\\I"},
                    ignored("nodes.txt") + ignored("N102") + ignored("") + ignored("+O") + ignored("\\I"), nothing},
        switch_case{"slash_and_dash_any_case", {"/l", "-A", "-c", "/r"}, "",
                    [](run_options& o) {
                        o.opt_labels = o.opt_append = o.opt_comments = o.opt_raw = true;
                        // "-c" names no kinds, so all five are taken.
                        o.comment_kinds = "SUFAE";
                    }},
        switch_case{"prefix_alone", {"/", "-"}, invalid("/") + invalid("-"), nothing},
        switch_case{"letters_without_a_switch",
                    {"/b", "/W", "/g", "/H", "/w", "/M", "/Y", "/z", "/1", "//", "/?", "--quieter"},
                    invalid("/B") + invalid("/W") + invalid("/G") + invalid("/H") + invalid("/W") + invalid("/M") +
                        invalid("/Y") + invalid("/Z") + invalid("/1") + invalid("//") + invalid("/?") +
                        invalid("--QUIETER"),
                    nothing},
        switch_case{"nodediffs_as_typed_wildcards_kept", {"/UNodeDiff.198", "-u/fido/nodediff.*", "/U"},
                    "WARNING Empty value for >/U<\n\n",
                    [](run_options& o) { o.diff_names = {"NodeDiff.198", "/fido/nodediff.*"}; }},
        switch_case{"pointlists_as_typed_wildcards_kept",
                    {"/XZ2PNT.004", "--points=/fido/r*pnt.*", "--POINTS=Pts.Z04", "-x", "--points-zone=5"},
                    "WARNING Empty value for >-x<\n\n",
                    [](run_options& o) {
                        o.point_names = {"Z2PNT.004", "/fido/r*pnt.*", "Pts.Z04"};
                        o.points_zone = 5;
                    }},
        switch_case{"points_zone_from_1_to_65535", {"--points-zone=0", "--points-zone=x", "--points-zone=65536", "--points-zone=65535"},
                    "WARNING Invalid zone >0< for --points-zone (a zone from 1 to 65535)\n\n"
                    "WARNING Invalid zone >x< for --points-zone (a zone from 1 to 65535)\n\n"
                    "WARNING Invalid zone >65536< for --points-zone (a zone from 1 to 65535)\n\n",
                    [](run_options& o) { o.points_zone = 65535; }},
        switch_case{"invalid_switch_shown_upper_cased", {"-bogus_Value"}, invalid("-BOGUS_VALUE"), nothing},
        switch_case{"invalid_switch_text_cut_at_144", {"/Z" + long_tail}, invalid("/Z" + std::string(142, 'X')),
                    nothing},
        switch_case{"only_a_to_z_change_case", {"/\xe9t\xe9"}, invalid("/\xe9T\xe9"), nothing},
        // The look-up by address: every form, by letter or long name.
        switch_case{"find_in_every_form",
                    {"/F2:5020/1200", "-f5020/1200", "--find=1:213", "--FIND=2:5020/0.5", "/f 3:1/2"}, "",
                    [](run_options& o) {
                        o.opt_find = true;
                        // The address may have a zone, a node or a point, or lack some of them,
                        // but a net alone is not enough. It is stored as text, and the blank in
                        // "/f 3:1/2" is not part of it.
                        o.find_addresses = {"2:5020/1200", "5020/1200", "1:213", "2:5020/0.5", "3:1/2"};
                    }},
        switch_case{"find_refuses_what_is_no_address",
                    {"/F", "/F5020", "/F2:X/1", "/F1:2/3/4", "/F123456:1/1", "/F2:5020/", "--find=", "/F2:5020/1"},
                    "WARNING NULL Address Specified\n\n" + bad_address("5020") + bad_address("2:X/1") +
                        bad_address("1:2/3/4") + bad_address("123456:1/1") + bad_address("2:5020/") +
                        "WARNING NULL Address Specified\n\n",
                    [](run_options& o) {
                        // Seven refusals in a row, two of them for empty values, do not stop the
                        // eighth argument from being taken. The search is on because of that last
                        // one.
                        o.opt_find = true;
                        o.find_addresses = {"2:5020/1"};
                    }},
        switch_case{"find_several_in_one_argument",
                    {"/F2:5020/1200,2:5020/1201 1:1/1@fidonet", "/F,1:2,junk,,"}, bad_address("JUNK"),
                    [](run_options& o) {
                        o.opt_find = true;
                        // Blanks and commas both separate addresses, and empty pieces, as in
                        // "/F,1:2,junk,,", are dropped without a warning. One bad piece does not
                        // spoil its neighbours: 1:2 is kept while JUNK is refused. The domain is
                        // stored upper-cased.
                        o.find_addresses = {"2:5020/1200", "2:5020/1201", "1:1/1@FIDONET", "1:2"};
                    }},
        switch_case{"json_and_csv_last_one_decides", {"/J", "--csv"}, "",
                    [](run_options& o) { o.data = run_options::data_layout::csv; }},
        switch_case{"csv_and_json_last_one_decides", {"--CSV", "-v", "--json"}, "",
                    [](run_options& o) { o.data = run_options::data_layout::json; }},
        switch_case{"charset_known_names_and_utf8_output", {"--charset=cp866", "--to-utf8", "--charset=UTF-8"}, "",
                    [](run_options& o) {
                        // The later name replaces cp866, and --to-utf8 between the two is not
                        // affected by either.
                        o.charset = "UTF-8";
                        o.opt_to_utf8 = true;
                    }},
        switch_case{"charset_unknown_name_keeps_the_guess", {"--charset=klingon", "--charset", "--charset=UTF-16"},
                    "WARNING Unknown character set >klingon<\n\n"
                    "WARNING Unknown character set ><\n\n"
                    "WARNING Unknown character set >UTF-16<\n\n",
                    [](run_options&) {}},
        switch_case{"long_name_unknown_is_invalid", {"--jsonl", "--find-all"},
                    invalid("--JSONL") + invalid("--FIND-ALL"), [](run_options&) {}},
        switch_case{"switches_ignore_what_follows_the_letter", {"/LABELS", "/AX", "/Dxyz", "/Tall"}, "",
                    [](run_options& o) { o.opt_labels = o.opt_append = o.opt_terse = true; }}),
    [](const auto& row) { return std::string(row.param.name); });

// Dial, terse, raw and positional exclude each other, and the last one given decides: "/D /T"
// expects terse alone, with opt_dial back at its start. A refused "/P" does not count, so the
// earlier /R stays. Labels are no layout and stand beside any of them.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Switches,
    ::testing::Values(
        switch_case{"terse_after_dial", {"/D", "/T"}, "", [](run_options& o) { o.opt_terse = true; }},
        switch_case{"dial_after_positional_keeps_letters", {"/Pnscy", "/D"}, "",
                    [](run_options& o) {
                        o.opt_dial = true;
                        // Only the layout is undone by /D. The letters of the earlier /P stay in
                        // the record.
                        o.positional_letters = "NSCY";
                    }},
        switch_case{"raw_after_terse", {"/T", "/R"}, "", [](run_options& o) { o.opt_raw = true; }},
        switch_case{"positional_without_letters_refused", {"/R", "/P"}, empty_value("/P"),
                    [](run_options& o) { o.opt_raw = true; }},
        switch_case{"positional_invalid_letters_warned_once_each", {"/PnxYxqx"},
                    "\nWARNING Invalid Positional Switch Specified >X<\n\n"
                    "\nWARNING Invalid Positional Switch Specified >Q<\n\n",
                    [](run_options& o) {
                        o.opt_positional = true;
                        // The wrong letters stay in the stored text. X occurs three times and Q
                        // once, yet each is warned about once, in order of first appearance.
                        o.positional_letters = "NXYXQX";
                    }},
        switch_case{"positional_letters_cut_to_seven", {"/pnscypbfnsx"},
                    "WARNING Only seven positional letters are used >NSCYPBFNSX<\n\n",
                    [](run_options& o) {
                        o.opt_positional = true;
                        // The warning shows all ten letters, but the cut comes before the check:
                        // the X in tenth place draws no warning of its own.
                        o.positional_letters = "NSCYPBF";
                    }},
        switch_case{"labels_beside_any_layout", {"/L", "/Pns", "/T"}, "",
                    [](run_options& o) {
                        o.opt_labels = o.opt_terse = true;
                        // /T turns the positional layout off again but leaves its letters and the
                        // earlier /L.
                        o.positional_letters = "NS";
                    }}),
    [](const auto& row) { return std::string(row.param.name); });

// A refused /N empties the net instead of keeping the marker, so a wrong number cannot fall back
// to an older one. The switch is read up to column 140: "/N" and 138 blanks fill it exactly, and
// the 5 in column 141 is not seen.
INSTANTIATE_TEST_SUITE_P(
    NetSearchComments, Switches,
    ::testing::Values(
        switch_case{"net_alone_empties_the_net", {"/N"}, null_net, [](run_options& o) { o.net_number = ""; }},
        switch_case{"net_star_searches_all_nets", {"/N*"}, "",
                    [](run_options& o) {
                        o.net_number = "*";
                        // The star sets every_net and not net_mode, so code that asks for one
                        // chosen net is not misled by the "*" in net_number.
                        o.every_net = true;
                    }},
        // A number is never cut: the cut one names another net.
        switch_case{"net_above_65535_refused", {"/N65536", "/N502000", "/Nabcdef"},
                    bad_net("65536") + bad_net("502000") + bad_net("ABCDEF"),
                    [](run_options& o) { o.net_number = ""; }},
        switch_case{"net_of_65535_taken", {"/N65535"}, "",
                    [](run_options& o) {
                        // The highest net that is taken. One more, in the case above, is refused
                        // and not shortened to 6553.
                        o.net_number = "65535";
                        o.net_mode = true;
                    }},
        switch_case{"net_of_a_zone", {"/N2:5020"}, "",
                    [](run_options& o) {
                        o.net_number = "5020";
                        // Zone and net are stored as separate texts, without the colon.
                        o.net_zone = "2";
                        o.net_mode = true;
                    }},
        switch_case{"net_of_a_zone_refused_when_either_is_no_number", {"/N2:", "/N:5020", "/NA:5020", "/N2:70000", "/N1:2:3"},
                    bad_net("2:") + bad_net(":5020") + bad_net("A:5020") + bad_net("2:70000") + bad_net("1:2:3"),
                    [](run_options& o) { o.net_number = ""; }},
        switch_case{"search_in_a_net_of_a_zone_refused", {"/N2:5020", "/Sfrolov"},
                    "WARNING /S searches the net of /N by its number: use /N5020 without a zone\n\n",
                    [](run_options& o) {
                        o.net_number = "5020";
                        o.net_zone = "2";
                        // The warning does not undo either switch: both modes and the zone remain
                        // in the record.
                        o.net_mode = true;
                        o.search_mode = true;
                        o.search_text = "FROLOV";
                    }},
        switch_case{"later_net_drops_the_zone", {"/N2:5020", "/N102"}, "",
                    [](run_options& o) {
                        // net_zone is not named here, so it is expected back at its starting
                        // value. Otherwise the 2 of the first switch would silently limit net 102.
                        o.net_number = "102";
                        o.net_mode = true;
                    }},
        switch_case{"net_upper_cased_not_checked", {"/nab1"}, "",
                    [](run_options& o) {
                        // Three letters pass upper-cased, while the six of "/Nabcdef" above are
                        // refused.
                        o.net_number = "AB1";
                        o.net_mode = true;
                    }},
        switch_case{"empty_net_keeps_earlier_mode", {"/N102", "/N"}, null_net,
                    [](run_options& o) {
                        o.net_number = "";
                        // The mode set by /N102 survives the bare /N although the net itself is
                        // emptied.
                        o.net_mode = true;
                    }},
        switch_case{"net_behind_column_140_not_read", {"/N" + std::string(138, ' ') + "5"}, null_net,
                    [](run_options& o) { o.net_number = ""; }},
        switch_case{"comments_default_kinds", {"/C"}, "",
                    [](run_options& o) {
                        o.opt_comments = true;
                        o.comment_kinds = "SUFAE";
                    }},
        switch_case{"comment_kinds_cut_to_five", {"/CSUFAEX"}, "",
                    [](run_options& o) {
                        o.opt_comments = true;
                        // The sixth letter is dropped without a warning, unlike the letters of /P.
                        o.comment_kinds = "SUFAE";
                    }},
        switch_case{"comment_kind_upper_cased", {"/cs"}, "",
                    [](run_options& o) {
                        o.opt_comments = true;
                        // Kinds that are named replace the default set and are not added to it.
                        o.comment_kinds = "S";
                    }},
        switch_case{"search_text_keeps_blanks_and_commas", {"/S  andrey frolov, moscow; x"}, "",
                    [](run_options& o) {
                        o.search_mode = true;
                        // Blanks in front of the text are skipped, while those inside it stay.
                        // Commas and semicolons do not split the text here as commas do for /K and
                        // /E.
                        o.search_text = "ANDREY FROLOV, MOSCOW; X";
                    }},
        switch_case{"search_text_ends_at_line_feed", {"/Sab\ncd"}, "",
                    [](run_options& o) {
                        o.search_mode = true;
                        // What follows the line feed is dropped without a warning.
                        o.search_text = "AB";
                    }},
        switch_case{"search_without_text", {"/S"}, "", [](run_options& o) { o.search_mode = true; }},
        switch_case{"search_keeps_underscores_and_other_bytes", {"/Sstra\xc3\x9f" "e_1"}, "",
                    [](run_options& o) {
                        o.search_mode = true;
                        // Only a to z change case, so the two bytes above 0x7F stay as they are
                        // and the underscore does not become a blank. The literal is in two pieces
                        // because an E right behind \x9f would be read as another hex digit.
                        o.search_text = "STRA\xc3\x9f" "E_1";
                    }},
        switch_case{"search_text_cut_to_36", {"/S" + std::string(40, 'q')}, "",
                    [](run_options& o) {
                        o.search_mode = true;
                        // 40 letters are typed and 36 are kept, with no warning.
                        o.search_text = std::string(36, 'Q');
                    }}),
    [](const auto& row) { return std::string(row.param.name); });

// Zone, region and net are given in that order. What is left out at the end widens the choice and
// is announced by a warning; with no zone at all nothing is shrunk.
INSTANTIATE_TEST_SUITE_P(
    Shrink, Switches,
    ::testing::Values(
        switch_case{"zone_only", {"/K1"}, no_region,
                    [](run_options& o) {
                        o.opt_shrink = o.all_regions = true;
                        o.shrink_zone = "1";
                    }},
        switch_case{"zone_and_region", {"/K1,2"}, no_net,
                    [](run_options& o) {
                        // all_nets goes with a missing net and all_regions with a missing region.
                        // The cases expect one or the other, not both.
                        o.opt_shrink = o.all_nets = true;
                        o.shrink_zone = "1";
                        o.shrink_region = "2";
                    }},
        switch_case{"zone_region_and_net", {"/K1,2,3"}, "",
                    [](run_options& o) {
                        o.opt_shrink = true;
                        o.shrink_zone = "1";
                        o.shrink_region = "2";
                        o.shrink_net = "3";
                    }},
        switch_case{"nothing_named", {"/K"}, no_zone, nothing},
        switch_case{"empty_field_between_commas_skipped", {"/K1,,3"}, no_net,
                    [](run_options& o) {
                        o.opt_shrink = o.all_nets = true;
                        o.shrink_zone = "1";
                        // Empty fields do not hold a place: in "/K1,,3" the 3 moves up and becomes
                        // the region, so the net is the one that is missing.
                        o.shrink_region = "3";
                    }},
        switch_case{"four_digit_zone_kept_whole", {"/K1337"}, no_region,
                    [](run_options& o) {
                        o.opt_shrink = o.all_regions = true;
                        o.shrink_zone = "1337";
                    }},
        switch_case{"values_cut_to_capacity", {"/K123456,123456,123456"}, "",
                    [](run_options& o) {
                        o.opt_shrink = true;
                        // The region holds four characters and the other two hold five. From the
                        // same 123456 that leaves 12345, 1234 and 12345, without a warning.
                        o.shrink_zone = "12345";
                        o.shrink_region = "1234";
                        o.shrink_net = "12345";
                    }},
        switch_case{"empty_shrink_cancels_earlier_one", {"/K1,2,3", "/K"}, no_zone,
                    [](run_options& o) {
                        // The bare /K takes back opt_shrink and the zone, but region and net keep
                        // the values of the first switch. Code that uses them has to ask
                        // opt_shrink first.
                        o.shrink_region = "2";
                        o.shrink_net = "3";
                    }},
        switch_case{"later_full_shrink_keeps_all_regions", {"/K1", "/K2,3,4"}, no_region,
                    [](run_options& o) {
                        // all_regions comes from the earlier /K1 and is not cleared when the
                        // second switch names a region and a net.
                        o.opt_shrink = o.all_regions = true;
                        o.shrink_zone = "2";
                        o.shrink_region = "3";
                        o.shrink_net = "4";
                    }},
        switch_case{"fields_behind_column_140_not_read", {"/K1" + std::string(140, ' ') + ",2,3"}, no_region,
                    [](run_options& o) {
                        // The 140 blanks push the commas past column 140, so region and net are
                        // not seen. The blanks do not become part of the zone.
                        o.opt_shrink = o.all_regions = true;
                        o.shrink_zone = "1";
                    }}),
    [](const auto& row) { return std::string(row.param.name); });

// A zone of 0 is refused, a net or node of 0 is taken, and 65536 is too large. With seven separate
// values a refused one is still stored as typed. Written as zone:net/node, a refused address
// leaves its three values empty and stops those behind it from being filled.
INSTANTIATE_TEST_SUITE_P(
    Echo, Switches,
    ::testing::Values(
        switch_case{"seven_fields_accepted", {"/Earea,1,123,45,1,124,67"}, "",
                    [](run_options& o) {
                        echo_accepted(o);
                        o.echo_area = "AREA";
                        o.host_zone = "1";
                        o.host_net = "123";
                        o.host_node = "45";
                        o.your_zone = "1";
                        o.your_net = "124";
                        o.your_node = "67";
                    }},
        switch_case{"five_fields_incomplete", {"/EAREA,123,45,124,67"}, incomplete_echo,
                    [](run_options& o) {
                        // Values fill the record strictly in order, so with the zones left out 123
                        // lands in host_zone and 67 in your_zone. opt_echo stays off, and
                        // echo_given alone records that /E was used.
                        o.echo_given = true;
                        o.echo_area = "AREA";
                        o.host_zone = "123";
                        o.host_net = "45";
                        o.host_node = "124";
                        o.your_zone = "67";
                    }},
        switch_case{"nothing_named", {"/E"}, incomplete_echo, [](run_options& o) { o.echo_given = true; }},
        switch_case{"zones_of_five_characters", {"/EFIDONET,21,1,100,1337,2,3", "/EFIDONET,12345,1,2,32767,3,4"}, "",
                    [](run_options& o) {
                        echo_accepted(o);
                        o.echo_area = "FIDONET";
                        // Both switches are accepted and the second replaces all seven values.
                        // Five characters are the most a zone needs: 12345 and 32767 must arrive
                        // uncut.
                        o.host_zone = "12345";
                        o.host_net = "1";
                        o.host_node = "2";
                        o.your_zone = "32767";
                        o.your_net = "3";
                        o.your_node = "4";
                    }},
        // An address value that the packet header cannot hold: no packet,
        // and the warning names the value as typed, however long.
        switch_case{"address_out_of_range", {"/EA,2,20,0,2,201,65536"}, invalid_address("65536"),
                    [](run_options& o) { echo_values(o, "A", "2", "20", "0", "2", "201", "65536"); }},
        switch_case{"address_negative", {"/EA,2,-70000,0,2,201,5"}, invalid_address("-70000"),
                    [](run_options& o) { echo_values(o, "A", "2", "-70000", "0", "2", "201", "5"); }},
        switch_case{"address_of_eleven_digits", {"/EA,2,20,99999999999,2,201,5"}, invalid_address("99999999999"),
                    [](run_options& o) { echo_values(o, "A", "2", "20", "99999999999", "2", "201", "5"); }},
        switch_case{"zone_zero", {"/EA,2,20,0,0,201,5"}, invalid_address("0"),
                    [](run_options& o) { echo_values(o, "A", "2", "20", "0", "0", "201", "5"); }},
        switch_case{"address_not_a_number", {"/EA,2,20,0,2,201,-1"}, invalid_address("-1"),
                    [](run_options& o) { echo_values(o, "A", "2", "20", "0", "2", "201", "-1"); }},
        switch_case{"invalid_after_accepted_makes_no_packet", {"/EA,1,2,3,4,5,6", "/EB,1,2,3,4,5,6X"},
                    invalid_address("6X"),
                    [](run_options& o) {
                        echo_accepted(o);
                        // Has to follow echo_accepted, which sets it. The second /E takes back the
                        // permission to write a packet, while the packet name and time of the
                        // first stay behind.
                        o.opt_echo = false;
                        echo_values(o, "B", "1", "2", "3", "4", "5", "6X");
                    }},
        switch_case{"leading_zeros_in_range", {"/EA,0002,20,00000,2,201,000065535"}, "",
                    [](run_options& o) {
                        // The range check goes by the number and not by the length: nine
                        // characters of "000065535" are fine. The zeros are kept in the stored
                        // text.
                        echo_values(o, "A", "0002", "20", "00000", "2", "201", "000065535");
                        echo_accepted(o);
                    }},
        switch_case{"area_cut_to_nineteen", {"/EABCDEFGHIJKLMNOPQRSTUVWXYZ,21,1,2,21,3,4"}, "",
                    [](run_options& o) {
                        echo_accepted(o);
                        // Ends at S, the nineteenth letter, and the values behind the long tag are
                        // still read from their right places.
                        o.echo_area = "ABCDEFGHIJKLMNOPQRS";
                        o.host_zone = "21";
                        o.host_net = "1";
                        o.host_node = "2";
                        o.your_zone = "21";
                        o.your_net = "3";
                        o.your_node = "4";
                    }},
        switch_case{"password_as_typed_cut_to_eight", {"/Earea,1,123,45,1,124,67,Pass_Word9"}, "",
                    [](run_options& o) {
                        echo_accepted(o);
                        o.echo_area = "AREA";
                        o.host_zone = o.your_zone = "1";
                        o.host_net = "123";
                        o.host_node = "45";
                        o.your_net = "124";
                        o.your_node = "67";
                        // Keeps its letter case, unlike the area beside it, and loses the last two
                        // of its ten characters without a warning.
                        o.packet_password = "Pass_Wor";
                    }},
        // A password stands behind seven values only: a later /E without
        // one leaves none.
        switch_case{"password_only_behind_seven_values", {"/EA,1,2,3,4,5,6,First", "/EB,1,2,3,4,5,6"}, "",
                    [](run_options& o) {
                        // The password is not mentioned, so it is expected back at its starting
                        // value: "First" must not travel with the packet for area B.
                        echo_accepted(o);
                        echo_values(o, "B", "1", "2", "3", "4", "5", "6");
                    }},
        // The two addresses as people write them, zone:net/node, each
        // value as typed; the password behind them.
        switch_case{"addresses_as_written", {"/Efidonet.nodes,2:5020/0,2:05020/1200,Pass_Word9"}, "",
                    [](run_options& o) {
                        // Each address is taken apart into the same three fields the seven-value
                        // form fills. The leading zero of "05020" stays.
                        echo_values(o, "FIDONET.NODES", "2", "5020", "0", "2", "05020", "1200");
                        echo_accepted(o);
                        o.packet_password = "Pass_Wor";
                    }},
        switch_case{"addresses_with_blanks_behind_the_commas", {"/EAREA, 1:102/0, 1:102/57"}, "",
                    [](run_options& o) {
                        // The blanks behind the commas belong to no value: " 1:102/0" gives zone
                        // "1".
                        echo_values(o, "AREA", "1", "102", "0", "1", "102", "57");
                        echo_accepted(o);
                    }},
        switch_case{"own_address_missing", {"/EAREA,2:5020/0"}, incomplete_echo,
                    [](run_options& o) { echo_values(o, "AREA", "2", "5020", "0", "", "", ""); }},
        switch_case{"address_without_zone", {"/EAREA,5020/0,2:5020/1200"}, invalid_address("5020/0"),
                    [](run_options& o) { echo_values(o, "AREA", "", "", "", "", "", ""); }},
        switch_case{"address_without_node", {"/EAREA,2:5020/0,2:5020"}, invalid_address("2:5020"),
                    [](run_options& o) { echo_values(o, "AREA", "2", "5020", "0", "", "", ""); }},
        switch_case{"address_of_a_point", {"/EAREA,2:5020/0,2:5020/1200.1"}, invalid_address("2:5020/1200.1"),
                    [](run_options& o) { echo_values(o, "AREA", "2", "5020", "0", "", "", ""); }},
        switch_case{"address_out_of_range_as_written", {"/EAREA,2:5020/0,2:65536/1"}, invalid_address("2:65536/1"),
                    [](run_options& o) { echo_values(o, "AREA", "2", "5020", "0", "", "", ""); }},
        switch_case{"address_zone_zero_as_written", {"/EAREA,0:5020/0,2:5020/1"}, invalid_address("0:5020/0"),
                    [](run_options& o) { echo_values(o, "AREA", "", "", "", "", "", ""); }},
        switch_case{"address_and_values_mixed", {"/EAREA,2:5020/0,2,5020,1200"}, invalid_address("2"),
                    [](run_options& o) { echo_values(o, "AREA", "2", "5020", "0", "", "", ""); }},
        // An area tag is printable: one with a blank or a control byte is
        // refused, shown with "?" for each control byte.
        switch_case{"area_with_a_blank", {"/EMY AREA,1,2,3,1,4,5"},
                    "WARNING Invalid ECHO area >MY AREA<: an area tag has no blank and no control character\n\n",
                    [](run_options& o) { o.echo_given = true; }},
        switch_case{"area_with_control_bytes_after_accepted", {"/EA,1,2,3,1,4,5", "/EA\r\x01MSGID,1,2,3,1,4,5"},
                    "WARNING Invalid ECHO area >A??MSGID<: an area tag has no blank and no control character\n\n",
                    [](run_options& o) {
                        // The area and values are those of the first /E. The refused tag is not
                        // stored, not even with its control bytes replaced; the question marks
                        // appear in the warning alone.
                        echo_values(o, "A", "1", "2", "3", "1", "4", "5");
                        echo_accepted(o);
                        o.opt_echo = false;
                    }},
        switch_case{"area_with_blanks_around_it", {"/E  AREA  ,1,2,3,1,4,5"}, "",
                    [](run_options& o) {
                        // Blanks around a tag are dropped before the check for blanks inside it,
                        // so this one is taken where "MY AREA" is refused.
                        echo_values(o, "AREA", "1", "2", "3", "1", "4", "5");
                        echo_accepted(o);
                    }},
        switch_case{"incomplete_after_accepted_keeps_echo", {"/EA,1,2,3,4,5,6", "/EB,9"}, "",
                    [](run_options& o) {
                        // Reading stops at the first value that is missing. "/EB,9" replaces the
                        // area and host_zone and empties host_net, whose 2 is gone, while the four
                        // values behind it keep what the first /E gave them. An incomplete /E,
                        // unlike an invalid one, leaves opt_echo on.
                        echo_accepted(o);
                        o.echo_area = "B";
                        o.host_zone = "9";
                        o.host_node = "3";
                        o.your_zone = "4";
                        o.your_net = "5";
                        o.your_node = "6";
                    }}),
    [](const auto& row) { return std::string(row.param.name); });

// File names are taken as typed: no upper-casing, no cut, and no split at blanks, commas or
// semicolons. A name with "*" or "?" is refused and takes back have_input or have_output, while
// the text of an earlier name stays in the record. The check covers the whole name, even 150
// characters behind the letter.
INSTANTIATE_TEST_SUITE_P(
    FileNames, Switches,
    ::testing::Values(
        switch_case{"input_name_keeps_case", {"/INodes.txt"}, "",
                    [](run_options& o) {
                        o.have_input = true;
                        o.in_name = "Nodes.txt";
                    }},
        switch_case{"lower_case_letters_name_files_too", {"/onodes.txt", "-iNl.060"}, "",
                    [](run_options& o) {
                        o.have_output = o.have_input = true;
                        o.out_name = "nodes.txt";
                        o.in_name = "Nl.060";
                    }},
        switch_case{"blanks_commas_semicolons_kept", {"/INodes List, Week 9;old.txt"}, "",
                    [](run_options& o) {
                        o.have_input = true;
                        o.in_name = "Nodes List, Week 9;old.txt";
                    }},
        switch_case{"separators_behind_letter_skipped", {"/O  ,name", "/I , ,Nl, "}, "",
                    [](run_options& o) {
                        o.have_output = o.have_input = true;
                        // Blanks and commas are skipped between the letter and the name, but not
                        // at its end: "Nl, " keeps both its comma and its blank.
                        o.out_name = "name";
                        o.in_name = "Nl, ";
                    }},
        switch_case{"empty_names_leave_the_earlier_ones", {"/Onet.txt", "/O , ", "/I", "-o", "-I ,"},
                    empty_value("/O , ") + empty_value("/I") + empty_value("-o") + empty_value("-I ,"),
                    [](run_options& o) {
                        // An empty name changes nothing but prints a warning, in contrast to one
                        // with a wildcard, which would clear have_output.
                        o.have_output = true;
                        o.out_name = "net.txt";
                    }},
        switch_case{"long_name_not_cut", {"/O" + long_file_name}, "",
                    [](run_options& o) {
                        o.have_output = true;
                        o.out_name = long_file_name;
                    }},
        switch_case{"other_bytes_kept", {"/Ocaf\xc3\xa9.Txt"}, "",
                    [](run_options& o) {
                        o.have_output = true;
                        // The two bytes of the accented letter are neither changed nor taken for
                        // separators.
                        o.out_name = "caf\xc3\xa9.Txt";
                    }},
        switch_case{"star_not_allowed", {"/IFILE*.*"}, wildcards, nothing},
        switch_case{"question_mark_cancels_earlier_name", {"/Inl.txt", "/Ifile?"}, wildcards,
                    [](run_options& o) { o.in_name = "nl.txt"; }},
        switch_case{"later_name_not_affected", {"/Ofile*", "/Oout.txt"}, wildcards,
                    [](run_options& o) {
                        // The refusal of "file*" does not last: the next valid name sets the flag
                        // again.
                        o.have_output = true;
                        o.out_name = "out.txt";
                    }},
        switch_case{"wildcard_far_behind_letter", {"/Oout.txt", "/O" + std::string(150, 'a') + "?"}, wildcards,
                    [](run_options& o) { o.out_name = "out.txt"; }}),
    [](const auto& row) { return std::string(row.param.name); });

// The packet name: day of the month, hour, minute and second of the clock
// at the time the /E switch is read.
struct packet_name_case {
    const char* name;
    // As on a calendar: the month counts from 1 and the year is written in full, unlike the fields
    // of std::tm.
    int year, month, day, hour, minute, second;
    std::string packet_name;
};

void PrintTo(const packet_name_case& c, std::ostream* os) { *os << c.name; }

class PacketName : public ::testing::TestWithParam<packet_name_case> {};

TEST_P(PacketName, ComesFromTheClock) {
    const packet_name_case& c = GetParam();
    // Pinned before the switch is read, because the name is made at that moment and not when a
    // packet is written.
    pinned_clock clock(c.year, c.month, c.day, c.hour, c.minute, c.second);
    reset_run_options();
    reset_line_state();
    // One argument through read_switch and not a list through read_switches. The /E has to be
    // complete and valid, or there would be no packet name to compare.
    std::string warnings = capture_console([] { read_switch("/EAREA,1,2,3,1,4,5"); });
    EXPECT_EQ(warnings, "");
    EXPECT_TRUE(options.opt_echo);
    EXPECT_EQ(options.packet_name, c.packet_name);
}

// Two digits each for day, hour, minute and second, with leading zeros, make eight characters
// before the dot. Midnight on the first gives 01000000 and 18:07:42 on the ninth gives 09180742.
INSTANTIATE_TEST_SUITE_P(
    Clocks, PacketName,
    ::testing::Values(packet_name_case{"morning", 1991, 3, 21, 9, 30, 5, "21093005.PKT"},
                      packet_name_case{"first_second_of_a_year", 1992, 1, 1, 0, 0, 0, "01000000.PKT"},
                      packet_name_case{"last_second_of_a_year", 1999, 12, 31, 23, 59, 59, "31235959.PKT"},
                      packet_name_case{"evening", 2024, 2, 9, 18, 7, 42, "09180742.PKT"}),
    [](const auto& row) { return std::string(row.param.name); });

// How the arguments pair up with their values before any is read, and
// whether the run is quiet.
struct joining_case {
    const char* name;
    // Without the program's name, which the test puts in front itself. The expected result does
    // not contain it either.
    std::vector<std::string> argv;
    std::vector<std::string> joined;
    bool quiet = false;
};

void PrintTo(const joining_case& c, std::ostream* os) { *os << c.name; }

class JoinedArguments : public ::testing::TestWithParam<joining_case> {};

TEST_P(JoinedArguments, PairSwitchesWithTheirValues) {
    const joining_case& c = GetParam();
    std::vector<std::string> words = c.argv;
    // Must be done before the pointers are collected: inserting moves the strings, and pointers
    // taken earlier would no longer point at their text.
    words.insert(words.begin(), "karven");
    std::vector<char*> argv;
    // The pointers lead into `words`, which therefore has to stay unchanged until the call is
    // over. No null pointer is added at the end, so the count has to limit the reading.
    for (std::string& w : words) argv.push_back(w.data());
    const std::vector<std::string> joined = join_switch_values(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(joined, c.joined);
    // Asked of the joined list and not of the raw words. In "-o -q" the -q has by then become part
    // of "-o-q", a file name, so the run is not quiet.
    EXPECT_EQ(asks_for_quiet(joined), c.quiet);
}

// A dash switch that needs a value takes the next argument even when that looks like a switch:
// "-n", "/" gives "-n/". The slash form does not, so "/O", "/tmp/net.txt" stays two arguments
// while "/I", "nl.txt" becomes one. "-c" can do without a value and takes the next argument only
// if it reads as comment kinds: "SU" but not "-n102". "--charset" is rewritten in small letters
// with "=", and with nothing behind it as "--charset=".
INSTANTIATE_TEST_SUITE_P(
    Forms, JoinedArguments,
    ::testing::Values(
        joining_case{"dash_form_takes_the_next_whatever_it_begins_with",
                     {"-o", "/tmp/net.txt", "-I", "-", "-s", "-x-", "-n", "/", "-k", "-1", "-p", "-y", "-e", "/A,1"},
                     {"-o/tmp/net.txt", "-I-", "-s-x-", "-n/", "-k-1", "-p-y", "-e/A,1"}},
        joining_case{"slash_form_leaves_a_switch_alone",
                     {"/O", "/tmp/net.txt", "/I", "nl.txt", "/o", "-"},
                     {"/O", "/tmp/net.txt", "/Inl.txt", "/o", "-"}},
        joining_case{"dash_c_takes_only_kinds", {"-c", "-n102", "-C", "SU"}, {"-c", "-n102", "-CSU"}},
        joining_case{"a_value_behind_the_letter_takes_none", {"-n102", "net.txt", "-tall", "x"},
                     {"-n102", "net.txt", "-tall", "x"}},
        joining_case{"switches_without_values_take_none", {"-t", "-a", "nl.txt", "-q", "x"},
                     {"-t", "-a", "nl.txt", "-q", "x"}, true},
        joining_case{"a_switch_at_the_end_stays_empty", {"-n102", "-o"}, {"-n102", "-o"}},
        joining_case{"quiet_in_either_form_and_case", {"/Q"}, {"/Q"}, true},
        joining_case{"quiet_as_a_word", {"--QuieT"}, {"--QuieT"}, true},
        joining_case{"quiet_as_a_value_is_a_file_name", {"-o", "-q", "-i", "--quiet"}, {"-o-q", "-i--quiet"}},
        joining_case{"other_double_dash_words_are_not_quiet", {"--quietly", "--q"}, {"--quietly", "--q"}},
        joining_case{"charset_takes_the_next_argument_or_its_own_value",
                     {"--charset", "cp866", "--CHARSET=koi8-r", "/N5020", "--charset", "-q", "--charset"},
                     {"--charset=cp866", "--charset=koi8-r", "/N5020", "--charset=-q", "--charset="}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace karven::test
