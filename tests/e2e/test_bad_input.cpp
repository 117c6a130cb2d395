// Damaged and unusual input, run through the program: binary garbage, NUL
// bytes, a line of a megabyte, CR-only line ends, a Ctrl-Z inside a line, a
// last line without a line end in every layout, an empty nodelist, a
// nodelist that cannot be opened or read, names too long for the file
// system, and a reply at the pause prompt that never ends. Each run ends
// with the documented messages and writes exactly the bytes that the rules
// for reading and splitting lines give; nothing crashes, nothing is lost.
#include "support/line_model.hpp"
#include "support/nodelist_expect.hpp"
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <random>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace karven::test {
namespace {

// ------------------------------------------------------------ the texts

const std::string processing = "\nProcessing...\n";
const std::string ends = "\nKARVEN ends.\n";
const std::string aborts = "KARVEN ABORTS\n";
const std::string extracting = "\nExtracting Comments from: " + fixture_name + "\n";
const std::string all_nets_message = "Formatting System Information For ALL Nets\n";
const std::string terse_message = "Formatting output for 80 characters per line\n";
const std::string positional_message = "Formatting Positional Output\n";
const std::string zone_only_warnings =
    "WARNING Region Number NOT Specified\nKARVEN will include all NETS and REGIONS for the ZONE specified\n\n";
const std::string region_only_warnings =
    "WARNING Net Number NOT Specified\nKARVEN will include all NETS for the REGION specified\n\n";
const std::string zone_1_all_regions = "\nShrinking List for Zone 1, All Regions\n";
std::string missing(const std::string& what, const std::string& number) {
    return "WARNING - " + what + " " + number + " not found \n";
}
std::string net_missing(const std::string& net) { return "\nNet " + net + " not found in " + fixture_name + "\n"; }
const std::string no_entries = "\nNo entries in " + fixture_name + "\n";
const std::string no_comment_lines = "\nNo comment lines in " + fixture_name + "\n";

std::string listing(const std::string& net) { return "\nFormatting List for Net" + net + " \n"; }
std::string searching(const std::string& text) { return "\nSearching For System Information " + text + " \n"; }
std::string not_found(const std::string& text) { return "\nUnable to find listing for >" + text + "<\n"; }

// "@" stands for a NUL byte.
std::string with_nul(std::string text) {
    for (char& c : text)
        if (c == '@') c = '\0';
    return text;
}

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// The terse columns: keyword, number, system, sysop, phone, baud rate.
std::string terse_of(const std::string& line) {
    field_reader r(line);
    std::string keyword, number, system, location, sysop, phone, baud;
    if (!r.get(keyword, 0, 81)) return "";
    r.next(number, 81);
    r.next(system, 81);
    r.next(location, 81);
    r.next(sysop, 81);
    r.next(phone, 81);
    r.next(baud, 81);
    return right_aligned(keyword, 4, 4) + right_aligned(number, 5, 5) + right_aligned(system, 25, 24) +
           right_aligned(sysop, 21, 20) + right_aligned(phone, 16, 15) + right_aligned(baud, 6, 5) + "\n";
}

// The dialing record: system, phone and baud rate as read, twelve empty fields.
std::string dialing_of(const std::string& line) {
    field_reader r(line);
    std::string keyword, number, system, location, sysop, phone, baud;
    r.get(keyword, 0, 7);
    r.next(number, 6);
    r.next(system, 25);
    r.next(location, 21);
    r.next(sysop, 21);
    r.next(phone, 16);
    r.next(baud, 6);
    return system + "," + phone + "," + baud + std::string(12, ',') + "\n";
}

// The label: sysop and system centred on 17 columns, then the net text (at
// most five characters) and the number, or for a Zone, Region or Host
// entry its number and 0; each line behind SO and followed by an empty line.
std::string label_of(const std::string& line, const std::string& net) {
    field_reader r(line);
    std::string keyword, number, system, location, sysop;
    r.get(keyword, 0, 8);
    r.next(number, 6);
    r.next(system, 25);
    r.next(location, 21);
    r.next(sysop, 21);
    auto centred = [](const std::string& text) {
        return "\x0e" + std::string(text.size() < 17 ? (17 - text.size()) / 2 : 0, ' ') + text + "\n\n";
    };
    const bool head = is_head_entry(keyword);
    const std::string node = head ? "0" : number;
    return centred(sysop) + centred(system) + "\x0e" + std::string((17 - node.size()) / 2 - 2, ' ') +
           (head ? number : net.substr(0, 5)) + "/" + node + "\n\n";
}

// The positional columns of /PNSCYPBF: keyword and number, system, location,
// sysop, phone, baud rate, then the flags that fit in 81 characters, each
// behind a blank, padded to 25 columns.
std::string positional_of(const std::string& line) {
    field_reader r(line);
    std::string keyword, number, system, location, sysop, phone, baud, flag, flags;
    r.get(keyword, 0, 7);
    r.next(number, 6);
    r.next(system, 25);
    r.next(location, 21);
    r.next(sysop, 21);
    r.next(phone, 16);
    r.next(baud, 6);
    while (r.next(flag, 81) && flags.size() + flag.size() + 1 <= 81) flags += flag + " ";
    if (flags.size() < 25) flags += std::string(25 - flags.size(), ' ');
    return right_aligned(keyword, 7, 4) + right_aligned(number, 5, 5) + right_aligned(system, 25, 24) +
           right_aligned(location, 21, 20) + right_aligned(sysop, 21, 20) + right_aligned(phone, 16, 15) +
           right_aligned(baud, 6, 5) + " " + flags + "\n";
}

// --------------------------------------------------------- the nodelists

const std::string zone_1 = "Zone,1,Zone_One,Somewhere,Zed_Smith,1-555-555-0001,9600";
const std::string host_102 = "Host,102,Net_102,Some_City,Hal_White,1-555-555-0102,9600";
const std::string node_1 = ",1,First_Node,Some_City,Fay_Black,1-555-555-1001,2400,CM";
const std::string host_103 = "Host,103,Net_103,Other_City,Otto_King,1-555-555-0103,9600";
const std::string node_103 = ",1,Other_Node,Other_City,Olga_Hill,1-555-555-1031,2400";

// Every byte value once, the Ctrl-Z last so that all the others are read:
// a first line of the bytes 00 to 09 (it begins with NUL: no first field),
// then one line of the bytes 0B to FF without a line end.
std::string every_byte() {
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        if (b != 0x1a) bytes += static_cast<char>(b);
    return bytes + '\x1a';
}
const std::string garbage_line = every_byte().substr(11, 244);

// The second line split: its keyword is the bytes 0B to 1F (the Ctrl-Z
// left out) up to the blank, the rest of that field runs to the comma
// (2C); the number is the bytes from "-" (2D) to ":" (3A), where ";" ends
// the line's fields.
const std::string garbage_keyword = "\x0b\x0c\r\x0e";  // as far as "%4.4s" shows it
const std::string garbage_number = "-./01";            // "%5.5s"
const std::string garbage_columns = garbage_keyword + garbage_number + std::string(25 + 21 + 21 + 16 + 6, ' ') + "\n";
const std::string garbage_terse = garbage_keyword + garbage_number + std::string(25 + 21 + 16 + 6, ' ') + "\n";
const std::string garbage_dialing = std::string(14, ',') + "\n";
const std::string garbage_positional = "   " + garbage_keyword + garbage_number +
                                       std::string(25 + 21 + 21 + 16 + 6, ' ') + " " + std::string(25, ' ') + "\n";
const std::string garbage_label =
    "\x0e" + std::string(8, ' ') + "\n\n\x0e" + std::string(8, ' ') + "\n\n\x0e" + std::string(4, ' ') + "/-./01\n\n";

// NUL bytes: the fields of a line end at its first NUL; the raw line keeps
// every byte.
const std::vector<std::string> nul_lines = {
    zone_1,
    host_102,
    with_nul(",1,First@_Node,Some_City,Fay_Black,1-555-555-1001,2400,CM"),
    with_nul("@,2,Hidden_Node,Some_City,Hy_Den,1-555-555-1002,2400"),  // no first field
    with_nul(",3,Third_Node,Some@_City,Tom_Tate,1-555-555-1003,2400,XA,Secret_Flag"),
    with_nul(";S Segment@ of net 102"),
    with_nul(";@S not a kind"),
    with_nul("Host@,103,Net_103,Other_City,Otto_King,1-555-555-0103,9600"),  // a Host entry without a number
    node_103,
};

// Lines of a megabyte: 350,000 flags; a comment; a flag of a megabyte
// (the column layout shows 80 characters of it) and a short one behind it.
// Made when a test needs them, not each time the tests are listed.
const std::string& many_flags() {
    static const std::string text = ",2,Big_BBS,Big_City,Bo_Big,1-555-555-1002,9600" + repeated(",XA", 350000);
    return text;
}
const std::string& big_comment() {
    static const std::string text = ";S " + std::string(1 << 20, 'c');
    return text;
}
const std::string& long_flag() {
    static const std::string text =
        ",3,Long_BBS,Long_City,Lo_Long,1-555-555-1003,9600," + std::string(1 << 20, 'W') + ",V";
    return text;
}
const std::string long_flag_shown = ",3,Long_BBS,Long_City,Lo_Long,1-555-555-1003,9600," + std::string(80, 'W') + ",V";
const std::vector<std::string>& megabyte_lines() {
    static const std::vector<std::string> lines = {zone_1,        host_102,    node_1,   many_flags(),
                                                   big_comment(), long_flag(), host_103, node_103};
    return lines;
}
const std::string& megabyte_list() {
    static const std::string text = dos_text(megabyte_lines());
    return text;
}

// CR without LF (old Macintosh text): a CR alone ends each line.
const std::string cr_text = zone_1 + "\r" + host_102 + "\r" + node_1 + "\r;S A comment\r";
const std::string cr_comments = ";S First comment\r;E Second comment\r" + node_1 + "\r";
// With the CRC its first line states, which counts each line end as CR LF.
const std::string cr_with_crc = [] {
    std::string text = with_crc_header(";A Test Nodelist for Friday, March 1, 1991 -- Day number 060",
                                       dos_text({zone_1, host_102, node_1}, false));
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at + 1, 1);
    return text;
}();

// A Ctrl-Z inside a line behind the first megabyte of the file.
const std::string cut_line = ",5,Cut_Node,Some";
const std::string& cut_after_megabyte() {
    static const std::string text = dos_text({zone_1, host_102, many_flags()}, false) + cut_line +
                                    "\x1a_City,Cy_Cut,1-555-555-1005,2400\r\n" + node_103 + "\r\n";
    return text;
}
const std::string& cut_comment() {
    static const std::string text = dos_text({zone_1, big_comment()}, false) + ";E cut\x1a here\r\n";
    return text;
}

// The last line without a line end.
const std::string last_node = ",2,Last_Node,Some_City,Lin_Last,1-555-555-1002,2400,XA";
const std::string unterminated = dos_text({zone_1, host_102, node_1}, false) + last_node;

// ------------------------------------------------------------ the cases

// One run on a nodelist: the switches behind the nodelist and OUT.TXT, and
// what the run must give.
struct expected_run {
    std::vector<std::string> switches;
    std::string warnings;  // switch warnings
    std::string messages;  // the extraction functions' console text
    std::string output;    // OUT.TXT, with "\n" line ends
    int status = 0;        // 2 when nothing was found
};

// A run that finds nothing (status 2, no output) leaves OUT.TXT as it was,
// or absent.
void expect_run(const scratch_dir& dir, const expected_run& e) {
    const bool existed = dir.exists("OUT.TXT");
    const std::string before = dir.read("OUT.TXT");
    program_result r = run_on_fixture(dir, e.switches);
    const std::string console = fixture_console(e.warnings, e.messages);
    EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
    EXPECT_EQ(r.status, e.status);
    const bool nothing_found = e.status == 2 && e.output.empty();
    const std::string output = nothing_found ? before : crlf(e.output);
    const std::string written = dir.read("OUT.TXT");
    EXPECT_TRUE(written == output) << describe_difference(output, written);
    if (nothing_found) {
        EXPECT_EQ(dir.exists("OUT.TXT"), existed);
    }
}

struct bad_nodelist_case {
    const char* name;
    std::string nodelist;               // the bytes of the nodelist file
    std::vector<std::string> switches;  // behind the nodelist and OUT.TXT
    std::string warnings;               // switch warnings
    std::string messages;               // the extraction functions' console text
    std::string output;                 // OUT.TXT, with "\n" line ends
    int status = 0;                     // 2 when nothing was found
};

void PrintTo(const bad_nodelist_case& c, std::ostream* os) { *os << c.name; }

class BadNodelist : public ::testing::TestWithParam<bad_nodelist_case> {};

TEST_P(BadNodelist, WritesWhatTheLinesHold) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const bad_nodelist_case& c = GetParam();
    scratch_dir dir;
    dir.write(fixture_name, c.nodelist);
    expect_run(dir, {c.switches, c.warnings, c.messages, c.output, c.status});
}

const std::string net_102_header = listing_header("102", fixture_name);
const std::string no_net_header = search_header("", fixture_name);

INSTANTIATE_TEST_SUITE_P(
    EveryByteValue, BadNodelist,
    ::testing::Values(
        bad_nodelist_case{"columns", every_byte(), {"/N*"}, "", all_nets_message, no_net_header + garbage_columns},
        bad_nodelist_case{"terse", every_byte(), {"/N*", "/T"}, "", all_nets_message + terse_message,
                          no_net_header + garbage_terse},
        bad_nodelist_case{"dialing", every_byte(), {"/N*", "/D"}, "", all_nets_message, garbage_dialing},
        bad_nodelist_case{"positional", every_byte(), {"/N*", "/PNSCYPBF"}, "", all_nets_message,
                          no_net_header + garbage_positional},
        bad_nodelist_case{"labels", every_byte(), {"/N*", "/L"}, "", all_nets_message, no_net_header + garbage_label},
        bad_nodelist_case{"raw", every_byte(), {"/N*", "/R"}, "", all_nets_message, no_net_header + garbage_line},
        // xyz{ stands in the line only as xyz{; its upper-case copy holds XYZ{.
        bad_nodelist_case{"search_folds_letters_only", every_byte(), {"/Sxyz{", "/R"}, "", searching("XYZ{"),
                          no_net_header + garbage_line},
        bad_nodelist_case{"comments", every_byte(), {"/C"}, "", extracting + no_comment_lines, "", 2},
        bad_nodelist_case{"shrink", every_byte(), {"/K1"}, zone_only_warnings, zone_1_all_regions + missing("ZONE", "1"),
                          "", 2}),
    [](const auto& row) { return std::string(row.param.name); });

INSTANTIATE_TEST_SUITE_P(
    NulBytes, BadNodelist,
    ::testing::Values(
        bad_nodelist_case{"raw_lines_keep_every_byte", dos_text(nul_lines), {"/N102", "/R"}, "", listing("102"),
                          net_102_header + raw_lines(nul_lines, {2, 3, 5})},
        bad_nodelist_case{"fields_end_at_the_nul", dos_text(nul_lines), {"/N102"}, "", listing("102"),
                          net_102_header + column_entry(host_102) + column_entry(",1,First") +
                              column_entry(",3,Third_Node,Some")},
        bad_nodelist_case{"comment_copied_whole", dos_text(nul_lines), {"/C"}, "", extracting,
                          raw_lines(nul_lines, {6})},
        bad_nodelist_case{"shrunk_zone_keeps_every_byte", dos_text(nul_lines), {"/K1"}, zone_only_warnings,
                          zone_1_all_regions, raw_lines(nul_lines, {1, 2, 3, 5, 8, 9})},
        // The search looks at the whole line, as the raw line shows it.
        bad_nodelist_case{"search_sees_behind_the_nul", dos_text(nul_lines), {"/SSECRET", "/R"}, "",
                          searching("SECRET"), search_header("102", fixture_name) + raw_lines(nul_lines, {5})}),
    [](const auto& row) { return std::string(row.param.name); });

INSTANTIATE_TEST_SUITE_P(
    CarriageReturnsOnly, BadNodelist,
    ::testing::Values(
        bad_nodelist_case{"shrunk_zone", cr_text + "\x1a", {"/K1"}, zone_only_warnings, zone_1_all_regions,
                          zone_1 + "\n" + host_102 + "\n" + node_1 + "\n"},
        bad_nodelist_case{"raw_net", cr_text + "\x1a", {"/N102", "/R"}, "", listing("102"),
                          net_102_header + host_102 + "\n" + node_1 + "\n"},
        bad_nodelist_case{"entry_in_columns", cr_text, {"/N1"}, "", listing("1"),
                          listing_header("1", fixture_name) + column_entry(zone_1)},
        bad_nodelist_case{"comments", cr_comments + "\x1a", {"/C"}, "", extracting,
                          ";S First comment\n;E Second comment\n"},
        bad_nodelist_case{"crc_checked", cr_with_crc, {"/N102", "/R"}, "", listing("102"),
                          net_102_header + host_102 + "\n" + node_1 + "\n"},
        // The file's only line end is its last byte.
        bad_nodelist_case{"one_line_ending_in_its_cr", host_102 + "\r", {"/N102", "/R"}, "", listing("102"),
                          net_102_header + host_102 + "\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// Where the first line ends in a LF, a CR is a line end only before a LF: a
// last line that ends in a CR alone keeps it, and its keyword with it
// ("Zone\r" is no Zone entry).
INSTANTIATE_TEST_SUITE_P(
    CarriageReturnAtTheEnd, BadNodelist,
    ::testing::Values(
        bad_nodelist_case{"raw_net_keeps_the_line", "Host,1,A\n,2,B\nZone\r", {"/N1", "/R"}, "", listing("1"),
                          listing_header("1", fixture_name) + "Host,1,A\n,2,B\nZone\r"},
        bad_nodelist_case{"shrunk_zone_keeps_the_line", "Zone,1,A\n,2,B\nZone\r", {"/K1"}, zone_only_warnings,
                          zone_1_all_regions, "Zone,1,A\n,2,B\nZone\r"},
        bad_nodelist_case{"dialing_record_of_the_cr", "Host,1,A\n,2,B\n\r", {"/N1", "/D"}, "", listing("1"),
                          dial_entry("Host,1,A") + dial_entry(",2,B") + std::string(14, ',') + "\n"}),
    [](const auto& row) { return std::string(row.param.name); });

INSTANTIATE_TEST_SUITE_P(
    LastLineWithoutLineEnd, BadNodelist,
    ::testing::Values(
        bad_nodelist_case{"terse", unterminated, {"/N102", "/T"}, "", listing("102") + terse_message,
                          net_102_header + terse_entry(host_102) + terse_entry(node_1) + terse_entry(last_node)},
        bad_nodelist_case{"dialing", unterminated, {"/N102", "/D"}, "", listing("102"),
                          dial_entry(host_102) + dial_entry(node_1) + dial_entry(last_node)},
        bad_nodelist_case{"positional", unterminated, {"/N102", "/PNSCYPBF"}, "", listing("102") + positional_message,
                          net_102_header + positional_of(host_102) + positional_of(node_1) + positional_of(last_node)},
        bad_nodelist_case{"labels", unterminated, {"/N102", "/L"}, "", listing("102"),
                          net_102_header + label_entry(host_102, "102") + label_entry(node_1, "102") +
                              label_entry(last_node, "102")},
        bad_nodelist_case{"shrunk_zone", unterminated, {"/K1"}, zone_only_warnings, zone_1_all_regions,
                          zone_1 + "\n" + host_102 + "\n" + node_1 + "\n" + last_node},
        bad_nodelist_case{"shrunk_zone_dialing", unterminated, {"/K1", "/D"}, zone_only_warnings, zone_1_all_regions,
                          dial_entry(zone_1) + dial_entry(host_102) + dial_entry(node_1) + dial_entry(last_node)},
        bad_nodelist_case{"all_nets_in_columns", unterminated, {"/N*"}, "", all_nets_message,
                          search_header("1", fixture_name) + column_entry(zone_1) + search_header("102", fixture_name) +
                              column_entry(host_102) + column_entry(node_1) + column_entry(last_node)}),
    [](const auto& row) { return std::string(row.param.name); });

INSTANTIATE_TEST_SUITE_P(
    EmptyNodelist, BadNodelist,
    ::testing::Values(
        bad_nodelist_case{"net_listing", "", {"/N102"}, "", listing("102") + net_missing("102"), "", 2},
        bad_nodelist_case{"shrunk_net", "", {"/K1,10,102"}, "",
                          "\nShrinking List for Zone 1, Region 10, Net 102 \n" + missing("ZONE", "1"), "", 2},
        bad_nodelist_case{"search", "", {"/SHUB"}, "", searching("HUB") + not_found("HUB"), "", 2},
        bad_nodelist_case{"all_nets_ctrl_z_alone", "\x1a", {"/N*"}, "", all_nets_message + no_entries, "", 2},
        bad_nodelist_case{"only_line_ends_and_comments", "\r\n\n;\r\n; plain\r\n", {"/N*", "/R"}, "",
                          all_nets_message + no_entries, "", 2}),
    [](const auto& row) { return std::string(row.param.name); });

// The same for nodelists of megabytes, made only when the case runs.
struct big_nodelist_case {
    const char* name;
    const std::string& (*nodelist)();
    std::vector<std::string> switches;
    std::string warnings;
    std::string messages;
    std::string (*output)();  // OUT.TXT, with "\n" line ends
};

void PrintTo(const big_nodelist_case& c, std::ostream* os) { *os << c.name; }

class BigNodelist : public ::testing::TestWithParam<big_nodelist_case> {};

TEST_P(BigNodelist, WritesWhatTheLinesHold) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const big_nodelist_case& c = GetParam();
    scratch_dir dir;
    dir.write(fixture_name, c.nodelist());
    expect_run(dir, {c.switches, c.warnings, c.messages, c.output()});
}

INSTANTIATE_TEST_SUITE_P(
    MegabyteLine, BigNodelist,
    ::testing::Values(
        big_nodelist_case{"raw", megabyte_list, {"/N102", "/R"}, "", listing("102"),
                          [] { return net_102_header + raw_lines(megabyte_lines(), {2, 3, 4, 6}); }},
        big_nodelist_case{"all_nets_in_columns", megabyte_list, {"/N*"}, "", all_nets_message,
                          [] {
                              return search_header("1", fixture_name) + column_entry(zone_1) +
                                     search_header("102", fixture_name) + column_entry(host_102) +
                                     column_entry(node_1) + column_entry(many_flags()) + column_entry(long_flag_shown) +
                                     search_header("103", fixture_name) + column_entry(host_103) +
                                     column_entry(node_103);
                          }},
        big_nodelist_case{"comment", megabyte_list, {"/C"}, "", extracting, [] { return big_comment() + "\n"; }},
        big_nodelist_case{"shrunk_zone", megabyte_list, {"/K1"}, zone_only_warnings, zone_1_all_regions,
                          [] { return raw_lines(megabyte_lines(), {1, 2, 3, 4, 6, 7, 8}); }},
        // 27 flags "XA " fill the 81 characters; of the long flag 80
        // characters and its blank fit, and the V behind it does not.
        big_nodelist_case{"positional", megabyte_list, {"/N102", "/PNSCYPBF"}, "", listing("102") + positional_message,
                          [] {
                              return net_102_header + positional_of(host_102) + positional_of(node_1) +
                                     positional_of(many_flags()) + positional_of(long_flag());
                          }}),
    [](const auto& row) { return std::string(row.param.name); });

INSTANTIATE_TEST_SUITE_P(
    CtrlZInsideALine, BigNodelist,
    ::testing::Values(
        big_nodelist_case{"shrunk_zone_ends_there", cut_after_megabyte, {"/K1"}, zone_only_warnings,
                          zone_1_all_regions,
                          [] { return zone_1 + "\n" + host_102 + "\n" + many_flags() + "\n" + cut_line; }},
        big_nodelist_case{"all_nets_end_there", cut_after_megabyte, {"/N*", "/T"}, "",
                          all_nets_message + terse_message,
                          [] {
                              return search_header("1", fixture_name) + terse_entry(zone_1) +
                                     search_header("102", fixture_name) + terse_entry(host_102) +
                                     terse_entry(many_flags()) + terse_entry(cut_line);
                          }},
        big_nodelist_case{"comment_ends_there", cut_comment, {"/C"}, "", extracting,
                          [] { return big_comment() + "\n;E cut"; }}),
    [](const auto& row) { return std::string(row.param.name); });

// ------------------------------------------- random bytes from fixed seeds

// Random bytes, half of them drawn from the pieces a nodelist is made of so
// that entries, head entries, comments and line ends of every kind turn up,
// and no Ctrl-Z before the end; checked against the rules for reading and
// splitting lines in the raw and column layouts, the comments and the
// shrunk zones.
std::string random_nodelist(unsigned seed) {
    static const std::vector<std::string> pieces = {
        "Zone",   "Host",  "Region", ",",           ",,",        ";",
        " ",      "_",     "\r\n",   "\n",          "\r",        std::string(1, '\0'),
        "1",      "2",     "10",     "\r\nZone,1,", "\r\nHost,", "\r\n;S",
        "\r\n;E", "\r\n,", "\r\n;"};
    std::mt19937 random(seed);
    std::string bytes;
    while (bytes.size() < 256 * 1024) {
        if (random() % 2 == 0) {
            bytes += pieces[random() % pieces.size()];
        } else {
            char c = static_cast<char>(random() % 256);
            bytes += c == '\x1a' ? 'z' : c;
        }
    }
    return seed % 2 ? bytes + "\x1a" : bytes;
}

class RandomBytes : public ::testing::TestWithParam<unsigned> {};

TEST_P(RandomBytes, AreReadAndSplitByTheRules) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const std::string nodelist = random_nodelist(GetParam());
    const std::vector<std::string> lines = lines_as_read(nodelist);
    scratch_dir dir;
    dir.write(fixture_name, nodelist);

    auto raw = [](const std::string& l) { return l; };
    auto positional = [](const std::string& l) { return positional_of(l); };
    auto labels = [](const std::string& l, const std::string& net) { return label_of(l, net); };
    struct layout {
        std::vector<std::string> switches;
        std::string message, output;
    };
    // Each layout leaves underscores kept or read as blanks for the head
    // entries read behind it.
    for (const layout& l : {layout{{"/N*"}, "", all_nets(lines, fixture_name, columns_of, true)},
                            layout{{"/N*", "/T"}, terse_message, all_nets(lines, fixture_name, terse_of, true)},
                            layout{{"/N*", "/R"}, "", all_nets(lines, fixture_name, raw, false)},
                            layout{{"/N*", "/D"}, "", all_nets(lines, fixture_name, dialing_of, false, false)},
                            layout{{"/N*", "/PNSCYPBF"}, "", all_nets(lines, fixture_name, positional, false)},
                            layout{{"/N*", "/L"}, "", all_nets(lines, fixture_name, labels, true)}}) {
        SCOPED_TRACE(l.switches.back());
        const std::string none = l.output.empty() ? no_entries : "";
        expect_run(dir, {l.switches, "", all_nets_message + l.message + none, l.output, none.empty() ? 0 : 2});
    }
    {
        SCOPED_TRACE("/C");
        const std::string comments = chosen_comments(lines, "SUFAE");
        expect_run(dir, {{"/C"}, "", extracting + (comments.empty() ? no_comment_lines : ""), comments,
                         comments.empty() ? 2 : 0});
    }
    // Zone numbers that an argument can carry: no lower-case letter, at
    // most five characters.
    int zones = 0;
    for (const std::string& zone : zone_numbers(lines)) {
        bool fits = zone.size() <= 5;
        for (char c : zone) fits = fits && !(c >= 'a' && c <= 'z');
        if (!fits) continue;
        SCOPED_TRACE("/K" + zone);
        expect_run(dir, {{"/K" + zone},
                         zone_only_warnings,
                         "\nShrinking List for Zone " + zone + ", All Regions\n",
                         zone_lines(lines, zone)});
        ++zones;
    }
    EXPECT_GT(zones, 0) << "a Zone entry stands in the bytes";
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomBytes, ::testing::Values(1u, 2u, 3u, 4u));


// ------------------------------------------- listings of random nodelists

// A nodelist of random lines made of the pieces that decide a listing:
// head and other keywords in several letter cases, numbers that are equal
// as text or only as numbers, comments, empty lines, lines beginning with
// two commas or a NUL, LF and CR LF line ends, sometimes no final line end.
std::string random_listing_nodelist(unsigned seed) {
    static const char* keywords[] = {"Zone", "Region", "Host", "Hub", "Pvt", "", "", "", "zone", "HOST"};
    static const char* numbers[] = {"1", "2", "10", "11", "102", "103", "0102", "1_0"};
    std::mt19937 random(seed);
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
        const auto kind = static_cast<unsigned>(random() % 20);
        std::string line;
        if (kind == 0) line = ";S comment " + std::to_string(i);
        else if (kind == 1) line = "";
        else if (kind == 2) line = ",,7,Two_Commas,Place,Sy_Op,1-555,300";
        else if (kind == 3) line = std::string(1, '\0') + ",8,Nul_Start,Place,Sy_Op,1-555,300";
        else if (kind == 4) line = std::string(keywords[random() % 10]) + ";" + numbers[random() % 8];
        else
            line = std::string(keywords[random() % 10]) + "," + numbers[random() % 8] + ",System_" + std::to_string(i) +
                   ",Place_" + std::to_string(i) + ",Sy_Op,1-555-555-" + std::to_string(1000 + i) + ",9600,CM";
        bytes += line + (random() % 4 == 0 ? "\n" : "\r\n");
    }
    if (seed % 3 == 0) bytes += "Host,102,Last_Host,Place,Sy_Op,1-555,2400";
    return bytes;
}

struct listing_request {
    std::vector<std::string> switches;
    bool shrink = false, all_regions = false, all_nets = false;
    std::string zone, region, net;  // net: the wanted net
};

struct listing_result {
    std::string console, out;
    bool found = false;  // the net, or what /K named last
};

// A zone's number: one to five digits up to 65535, else -1.
int zone_number(const std::string& text) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
    const int n = std::stoi(text);
    return n <= 65535 ? n : -1;
}

// What a listing prints and writes, step by step from its rules: the opening
// message, the scan for the zone, region and net, the copy of a section,
// the warnings.
listing_result listing_of(const std::vector<std::string>& lines, const listing_request& q, bool dial, bool labels,
                          bool raw) {
    std::string console, out;
    bool zone_found = false, region_found = false, net_found = false, region_node_found = false;
    bool keep = true;  // how the entry written last left underscores
    // A label's address is the number of the section the entry is in.
    auto write = [&](const std::string& l, const std::string& section) {
        if (labels) {
            out += label_of(l, section);
            keep = true;
        } else if ((q.shrink || raw) && !(q.shrink && dial)) {
            out += l;
            keep = false;
        } else if (dial) {
            out += dialing_of(l);
            keep = false;
        } else {
            out += columns_of(l);
            keep = true;
        }
    };
    std::size_t i = 0;
    auto copy = [&](std::initializer_list<std::string_view> closing, std::string section) {
        for (++i; i < lines.size(); ++i) {
            const line_head h = head_of(lines[i], keep);
            if (!h.has_first_field) continue;
            for (std::string_view k : closing)
                if (h.keyword == k) return;
            if (is_head_entry(h.keyword) && h.has_number) section = h.number;
            write(lines[i], section);
        }
    };
    if (!q.shrink) console += listing(q.net);
    else if (q.all_regions) console += "\nShrinking List for Zone " + q.zone + ", All Regions\n";
    else if (q.all_nets) console += "\nShrinking List for Zone " + q.zone + ", Region " + q.region + ", All Nets\n";
    else console += "\nShrinking List for Zone " + q.zone + ", Region " + q.region + ", Net " + q.net + " \n";
    bool returned = false;
    std::string last_head;  // a node found by the region rule is in this head entry's section
    int zone = -1;  // of the last Zone entry with a number from 0 to 65535
    std::vector<int> other_zones;
    const auto add_zone = [&](int listed, int z) {
        if (z >= 0 && z != listed && std::find(other_zones.begin(), other_zones.end(), z) == other_zones.end())
            other_zones.push_back(z);
    };
    for (; i < lines.size() && !returned; ++i) {
        const std::string& l = lines[i];
        const line_head h = head_of(l, keep);
        if (!h.has_first_field) continue;
        if (!is_head_entry(h.keyword)) {
            if (region_found && !region_node_found && h.has_number && h.number == q.net) {
                write(l, last_head);
                region_node_found = net_found = true;
            }
            continue;
        }
        if ((h.keyword == "Zone" && zone_found) || (h.keyword == "Region" && region_found)) {
            returned = true;
            break;
        }
        if (!h.has_number) continue;
        last_head = h.number;
        if (h.keyword == "Zone") zone = zone_number(h.number);
        bool written = false;
        if (q.shrink && h.keyword == "Zone" && h.number == q.zone) {
            zone_found = true;
            write(l, h.number);
            written = true;
            if (q.all_regions) {
                copy({"Zone"}, h.number);
                returned = true;
                break;
            }
        }
        if (q.shrink && h.keyword == "Region" && h.number == q.region) {
            if (!zone_found) console += "WARNING - ZONE not found before REGION \n";
            region_found = true;
            write(l, h.number);
            written = true;
            if (q.all_nets) {
                copy({"Zone", "Region"}, h.number);
                returned = true;
                break;
            }
        }
        if (h.number == q.net && !net_found) {
            if (q.shrink) {
                if (!region_found) console += "WARNING - REGION not found before NET \n";
                net_found = true;
            } else if (!dial) {
                out += listing_header(q.net, fixture_name);
            }
            if (!written) write(l, h.number);
            copy({"Host", "Zone", "Region"}, h.number);
            net_found = true;
            if (q.shrink) break;
            // The listing is of the first; the zones behind that have the
            // net too are named.
            const int listed = zone;
            for (; i < lines.size(); ++i) {
                const line_head rest = head_of(lines[i], keep);
                if (!rest.has_first_field || !is_head_entry(rest.keyword) || !rest.has_number) continue;
                if (rest.keyword == "Zone") zone = zone_number(rest.number);
                if (rest.number == q.net) add_zone(listed, zone);
            }
            if (!other_zones.empty()) {
                std::string zones;
                for (int z : other_zones) zones += (zones.empty() ? "" : ", ") + std::to_string(z);
                console += "\nNote: net " + q.net + " is in zone" + (other_zones.size() > 1 ? "s " : " ") + zones +
                           " too; " + (listed < 0 ? "the first is listed" : "zone " + std::to_string(listed) + "'s is listed") +
                           "\n";
            }
            break;
        }
    }
    const bool found = !q.shrink ? net_found : q.all_regions ? zone_found : q.all_nets ? region_found : net_found;
    // What is missing: the first of zone, region and net behind the last one found.
    if (!found && !q.shrink) console += net_missing(q.net);
    else if (!found && region_found) console += missing("NET", q.net);
    else if (!found && zone_found && !q.all_regions) console += missing("REGION", q.region);
    else if (!found) console += missing("ZONE", q.zone);
    return {console, out, found};
}

class RandomListing : public ::testing::TestWithParam<unsigned> {};

TEST_P(RandomListing, FollowsTheListingRules) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const std::string nodelist = random_listing_nodelist(GetParam());
    const std::vector<std::string> lines = lines_as_read(nodelist);
    scratch_dir dir;
    dir.write(fixture_name, nodelist);
    std::mt19937 random(GetParam());
    static const char* numbers[] = {"1", "2", "10", "11", "102", "103", "0102", "1_0", "999"};
    auto pick = [&] { return std::string(numbers[random() % 9]); };
    for (int k = 0; k < 12; ++k) {
        listing_request q;
        const std::string zone = pick(), region = pick(), net = pick();
        std::string warnings;
        switch (k % 4) {
            case 0: q = {{"/N" + net}, false, false, false, "", "", net}; break;
            case 1: q = {{"/K" + zone + "," + region + "," + net}, true, false, false, zone, region, net}; break;
            case 2:
                q = {{"/K" + zone + "," + region}, true, false, true, zone, region, ""};
                warnings = region_only_warnings;
                break;
            default:
                q = {{"/K" + zone}, true, true, false, zone, "", ""};
                warnings = zone_only_warnings;
        }
        for (const char* layout : {"", "/R", "/D", "/L"}) {
            std::vector<std::string> switches = q.switches;
            if (*layout) switches.push_back(layout);
            const std::string l = layout;
            const listing_result expected = listing_of(lines, q, l == "/D", l == "/L", l == "/R");
            SCOPED_TRACE(switches.front() + " " + l);
            // What /K named last is missing: the entries found on the way are not written either.
            expect_run(dir, {switches, warnings, expected.console, expected.found ? expected.out : "",
                             expected.found ? 0 : 2});
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomListing, ::testing::Range(1u, 21u));

// -------------------------------------- nodelists that cannot be had

// Monday 4 March 1991: the most recent Friday is day 60.
const std::string monday = "1991-03-04 12:00:00";
const std::string monday_banner = banner("Mon Mar 04 12:00:00 1991");
const std::string small_nodelist = dos_text({";S A comment", zone_1});

std::string using_input(const std::string& name) { return "Using INPUT FILE : " + name + "\n"; }
std::string error_opening(const std::string& name, const std::string& reason) {
    return "\n*** Error opening " + name + " ***\n    " + reason + "\n";
}
std::string trying_input(const std::string& name) { return "Trying INPUT FILE : " + name + "\n"; }
std::string using_output(const std::string& name) { return "Using OUTPUT FILE : " + name + "\n"; }
const std::string default_input = "NO INPUT FILE SPECIFIED, TRYING INPUT FILE : NODELIST.060\n";
const std::string no_such_file = "No such file or directory";
const std::string not_a_device = "No such device or address";  // what opening a socket file gives
const std::string name_too_long = "File name too long";
std::string device_error(const std::string& reason) {
    return "\n*** Error Opening Output Device ***\n    " + reason + "\n\n";
}

// The /I name, its retry with the day number and with the archive's .Z60,
// each failing for its reason: one error names the three, with the reason
// they share or each one's own.
std::string named_input_fails(const std::string& name, const std::string& first, const std::string& second,
                              const std::string& third) {
    const std::string reasons = first == second && second == third
                                    ? "    " + first + "\n"
                                    : "    " + name + ": " + first + "\n    " + name + ".060: " + second + "\n    " +
                                          name + ".Z60: " + third + "\n";
    return using_input(name) + trying_input(name + ".060") + trying_input(name + ".Z60") + "\n*** Error opening " +
           name + ", " + name + ".060 or " + name + ".Z60 ***\n" + reasons + "\n" + aborts + ends;
}

// Makes a socket file, which no one can open as a file, root included.
bool make_socket(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
    path.copy(address.sun_path, path.size());
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

struct unopenable_case {
    const char* name;
    std::string socket;  // a socket file of this name beside the nodelist NL.TXT
    std::vector<std::string> args;
    std::string console;  // behind the banner
};

void PrintTo(const unopenable_case& c, std::ostream* os) { *os << c.name; }

class UnopenableNodelist : public ::testing::TestWithParam<unopenable_case> {};

TEST_P(UnopenableNodelist, AbortsBeforeTheOutputIsOpened) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const unopenable_case& c = GetParam();
    scratch_dir dir;
    dir.write("NL.TXT", small_nodelist);
    ASSERT_TRUE(make_socket(dir.path + "/" + c.socket)) << c.socket;
    std::vector<std::string> args = c.args;
    args.push_back("/OOUT.TXT");
    program_result r = run_karven(dir, {.args = args, .clock = monday});

    const std::string console = monday_banner + c.console;
    EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(dir.exists("OUT.TXT")) << "an aborted run opened its output";
}

INSTANTIATE_TEST_SUITE_P(
    Sockets, UnopenableNodelist,
    ::testing::Values(unopenable_case{"named", "nl.sock", {"/Inl.sock", "/C"},
                                      named_input_fails("nl.sock", not_a_device, no_such_file, no_such_file)},
                      unopenable_case{"found_by_the_retry", "nl.060", {"/Inl", "/C"},
                                      named_input_fails("nl", no_such_file, not_a_device, no_such_file)},
                      unopenable_case{"default_name", "NODELIST.060", {"/C"},
                                      default_input + trying_input("nodelist.060") + trying_input("NODELIST.Z60") +
                                          trying_input("nodelist.z60") +
                                          "\n*** Error: no nodelist to read in this folder: tried NODELIST.060, "
                                          "nodelist.060, NODELIST.Z60 and nodelist.z60, and found no other list named "
                                          "NODELIST.ddd or NODELIST.Zdd in either letter case ***\n    NODELIST.060: " +
                                          not_a_device + "\n    nodelist.060: " + no_such_file + "\n    NODELIST.Z60: " +
                                          no_such_file + "\n    nodelist.z60: " + no_such_file + "\n\n" + aborts +
                                          ends}),
    [](const auto& row) { return std::string(row.param.name); });

// "-" with standard input closed: standard input has no other name, so
// nothing else is tried. (Run by the shell, without the pinned clock, whose
// library would take descriptor 0.)
TEST(UnopenableNodelist, ClosedStandardInputAbortsWithoutRetries) {
    scratch_dir dir;
    dir.write("-.060", small_nodelist);
    const std::string command = "cd '" + dir.path + "' && '" KARVEN_BINARY "' /I- /C /OOUT.TXT <&- 2>&1";
    FILE* run = ::popen(command.c_str(), "r");
    ASSERT_NE(run, nullptr);
    std::string console;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, run)) > 0;) console.append(chunk, n);
    const int status = ::pclose(run);
    const std::string tail = using_input("-") + error_opening("-", "Bad file descriptor") + "\n" + aborts + ends;
    ASSERT_GE(console.size(), tail.size()) << console;
    EXPECT_EQ(console.substr(console.size() - tail.size()), tail) << console;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_FALSE(dir.exists("OUT.TXT"));
}

// Permission bits keep an ordinary user from opening the file; root reads
// it all the same, so there the case says nothing and is skipped.
TEST(UnreadableNodelist, WithoutReadPermissionAborts) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    if (::geteuid() == 0) GTEST_SKIP() << "running as root, whom permission bits do not stop from reading";
    scratch_dir dir;
    dir.write("NL.TXT", small_nodelist);
    ASSERT_EQ(::chmod((dir.path + "/NL.TXT").c_str(), 0), 0);
    program_result r = run_karven(dir, {.args = {"/INL.TXT", "/C", "/OOUT.TXT"}, .clock = monday});
    const std::string console =
        monday_banner + named_input_fails("NL.TXT", "Permission denied", no_such_file, no_such_file);
    EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(dir.exists("OUT.TXT"));
}

// A nodelist that opens and then cannot be read: the memory file of the
// process itself, whose first page is not mapped. The run reports it with
// the reason, runs no further extraction and ends with status 1; the output
// file is not made.
TEST(UnreadableNodelist, FailedReadIsReported) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    const std::string name = "/proc/self/mem";
    program_result r = run_karven(dir, {.args = {"/I" + name, "/C", "/N*", "/OOUT.TXT"}, .clock = monday});
    const std::string console = monday_banner + using_input(name) + using_output("OUT.TXT") + processing +
                                "\nExtracting Comments from: " + name + "\n" + "\n*** Error reading " + name +
                                " ***\n    Input/output error\n" + ends;
    EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(dir.names().empty()) << "a failed run left a file";
}

// ------------------------------------ a file name component of 300 bytes

struct long_name_case {
    const char* name;
    std::vector<std::string> args;
    std::string typed;    // standard input
    std::string console;  // behind the banner
    int status;
};

void PrintTo(const long_name_case& c, std::ostream* os) { *os << c.name; }

class NameTooLong : public ::testing::TestWithParam<long_name_case> {};

TEST_P(NameTooLong, TakesTheFailurePath) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const long_name_case& c = GetParam();
    scratch_dir dir;
    dir.write("NODELIST.060", small_nodelist);
    program_result r = run_karven(dir, {.args = c.args, .clock = monday, .input = c.typed});
    const std::string console = monday_banner + c.console;
    EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"NODELIST.060"});
}

const std::string name_300(300, 'n');
const std::string echo = "/EFIDONET,1,100,1,1,100,2";

INSTANTIATE_TEST_SUITE_P(
    Component, NameTooLong,
    ::testing::Values(
        long_name_case{"nodelist", {"/I" + name_300, "/C", "/OOUT.TXT"}, "",
                       named_input_fails(name_300, name_too_long, name_too_long, name_too_long), 1},
        long_name_case{"output_falls_back_to_terminal",
                       {"/C", "/O" + name_300},
                       "\n",
                       default_input + using_output(name_300) +
                           "INVALID OUTPUT FILE SPECIFIED, SENDING OUTPUT TO TERMINAL\n    " + name_too_long + "\n" +
                           processing + "\nExtracting Comments from: NODELIST.060\n;S A comment\n" + ends,
                       2},
        long_name_case{"packet_prefix",
                       {echo, "/C", "/O" + name_300},
                       "",
                       default_input + using_output(name_300 + "04120000.PKT") + device_error(name_too_long) + aborts +
                           ends,
                       1},
        long_name_case{"packet_directory",
                       {echo, "/C", "/O" + name_300 + "/"},
                       "",
                       default_input + using_output(name_300 + "/04120000.PKT") + device_error(name_too_long) +
                           aborts + ends,
                       1}),
    [](const auto& row) { return std::string(row.param.name); });

// ------------------------------------ the terminal without a person at it

// The output goes to the terminal, but standard input is a pipe: no one can
// answer a prompt there, so none is shown and nothing is read.
class NoPause : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
        dir.write("NODELIST.060", small_nodelist);
    }

    scratch_dir dir;
};

// Lines without end on standard input: the run finishes, having read none
// of them (what a pipe holds before its reader stops is 64 KiB).
TEST_F(NoPause, LeavesStandardInputUnread) {
    const program_result r = run_karven(dir, {.args = {"/C"}, .clock = monday, .input = "y\n", .endless_input = true});
    const std::string messages = monday_banner + default_input +
                                 "NO OUTPUT FILE SPECIFIED, SENDING OUTPUT TO TERMINAL\n" + processing +
                                 "\nExtracting Comments from: NODELIST.060\n" + ends;
    EXPECT_EQ(r.errors, messages) << describe_difference(messages, r.errors);
    EXPECT_EQ(r.console, ";S A comment\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_LT(r.input_written, 1u << 20) << "standard input was read";
}

// The nodelist piped in on standard input is extracted from its first line.
TEST_F(NoPause, NodelistOnStandardInputIsReadWhole) {
    for (const std::string name : {"/dev/stdin", "-"}) {
        const program_result r = run_karven(dir, {.args = {"/I" + name, "/C"}, .clock = monday, .input = small_nodelist});
        const std::string messages = monday_banner + using_input(name) +
                                     "NO OUTPUT FILE SPECIFIED, SENDING OUTPUT TO TERMINAL\n" + processing +
                                     "\nExtracting Comments from: " + name + "\n" + ends;
        EXPECT_EQ(r.errors, messages) << describe_difference(messages, r.errors);
        EXPECT_EQ(r.console, ";S A comment\n");
        EXPECT_EQ(r.status, 0);
    }
}

}  // namespace
}  // namespace karven::test

namespace karven::test {
namespace {

// A "line" that never ends (the bytes of /dev/zero) stops the reading at the
// longest line the reader takes, with a message and status 1, instead of
// taking all memory.
TEST(EndlessLine, StopsTheRunWithAnError) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    program_result r = run_karven(dir, {.args = {"/I/dev/zero", "/C", "/Oout.txt"}});
    const std::string expected = banner("Mon Mar 04 12:00:00 1991") +
                                 "Using INPUT FILE : /dev/zero\n"
                                 "Using OUTPUT FILE : out.txt\n"
                                 "\nProcessing...\n"
                                 "\nExtracting Comments from: /dev/zero\n"
                                 "\n*** Error reading /dev/zero: a line is longer than 64 MiB ***\n"
                                 "\nKARVEN ends.\n";
    EXPECT_EQ(r.console, expected) << describe_difference(expected, r.console);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.read("out.txt"), "");
}

// A line of 64 MiB, counted with its line end, is read and listed whole; a
// byte more stops the reading with the message, whether a line end, the end
// of the file or a Ctrl-Z ends the line.
struct limit_case {
    const char* name;
    std::string line_end;   // behind the line's text
    std::size_t over = 0;   // bytes the line takes beyond 64 MiB
    std::string behind;     // what follows the line
};

void PrintTo(const limit_case& c, std::ostream* os) { *os << c.name; }

class LineLimit : public ::testing::TestWithParam<limit_case> {};

TEST_P(LineLimit, IsSixtyFourMebibytes) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const limit_case& c = GetParam();
    const std::string zone = "Zone,1,Zone_One,Somewhere,Zed_Smith,1-555-555-0001,9600";
    const std::string start = ",1,Big_Node,Somewhere,";
    const std::size_t limit = std::size_t(64) << 20;
    std::string bytes = zone + "\r\n" + start;
    bytes.resize(bytes.size() + limit + c.over - start.size() - c.line_end.size(), 'x');
    bytes += c.line_end + c.behind;
    const std::string_view line =
        std::string_view(bytes).substr(zone.size() + 2, limit + c.over - c.line_end.size());
    scratch_dir dir;
    dir.write(fixture_name, bytes);
    dir.write("out.txt", "last week's listing\r\n");
    const program_result r = run_on_fixture(dir, {"/N1", "/R", "/Oout.txt"});
    const std::string too_long = "\n*** Error reading " + fixture_name + ": a line is longer than 64 MiB ***\n";
    const std::string console = banner("Mon Mar 04 12:00:00 1991") + "Using INPUT FILE : " + fixture_name +
                                "\nUsing OUTPUT FILE : out.txt\n" + processing + listing("1") +
                                (c.over > 0 ? too_long : "") + ends;
    EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
    const std::string written = dir.read("out.txt");
    if (c.over > 0) {
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(written == "last week's listing\r\n") << "out.txt holds " << written.size() << " bytes";
        return;
    }
    EXPECT_EQ(r.status, 0);
    const std::string listed = crlf(listing_header("1", fixture_name) + zone + "\n");
    const std::string written_end = c.line_end.empty() ? "" : "\r\n";  // the raw layout adds none
    ASSERT_EQ(written.size(), listed.size() + line.size() + written_end.size());
    EXPECT_TRUE(written.compare(0, listed.size(), listed) == 0) << written.substr(0, listed.size());
    EXPECT_TRUE(std::string_view(written).substr(listed.size(), line.size()) == line) << "the line is not whole";
    EXPECT_EQ(written.substr(listed.size() + line.size()), written_end);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, LineLimit,
    ::testing::Values(limit_case{"cr_lf_at_the_limit", "\r\n", 0, "\x1a"},
                      limit_case{"cr_lf_one_over", "\r\n", 1, "\x1a"},
                      limit_case{"lf_at_the_limit", "\n", 0, ""}, limit_case{"lf_one_over", "\n", 1, ""},
                      limit_case{"last_line_at_the_limit", "", 0, ""}, limit_case{"last_line_one_over", "", 1, ""},
                      limit_case{"ctrl_z_behind_the_limit", "", 0, "\x1a,2,Gone"},
                      limit_case{"ctrl_z_one_over", "", 1, "\x1a"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace karven::test
