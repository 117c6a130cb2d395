// The system information search (/S) and the listing of all nets (/N*)
// through the program.
#include "support/nodelist_expect.hpp"
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace karven::test {
namespace {

// Every system name holds an underscore; CITY and HUB stand only in the
// keyword, system name and location fields, and in a comment.
const std::vector<std::string> nodelist = {
    ";A Sample nodelist for the search",                                 // 1
    "Zone,1,Zone_One,Somewhere,Zed_Smith,1-555-555-0001,9600,CM,XA",       // 2
    ",2,Zone_Node,Somewhere,Ann_Jones,1-555-555-0002,2400",                // 3
    "Region,10,Region_Ten,Somewhere,Rex_Brown,1-555-555-0010,9600,CM",     // 4
    ",5,Indep_Node,Somewhere,Ian_Grey,1-555-555-0005,2400",                // 5
    "Host,102,Net_102,Some_City,Hal_White,1-555-555-0102,9600,CM,XA",      // 6
    ";S The Some_City hub answers at night",                             // 7
    ",1,First_Node,Some_City,Fay_Black,1-555-555-1001,2400,XA",            // 8
    "Hub,100,Hub_Node,Some_City,Hugo_Green,1-555-555-1100,9600,CM",        // 9
    "Pvt,7,Private_Node,Some_City,Pia_Rose,-Unpublished-,2400",            // 10
    "Host,103,Net_103,Other_City,Otto_King,1-555-555-0103,9600",           // 11
    ",1,Other_Node,Other_City,Olga_Hill,1-555-555-1031,2400",              // 12
    "Region,11,Region_Eleven,Somewhere,Rita_Lane,1-555-555-0011,9600",     // 13
    "Host,110,Net_110,Far_City,Finn_Ford,1-555-555-0110,9600",             // 14
    ",1,Far_Node,Far_City,Flo_Stone,1-555-555-1101,2400",                  // 15
    "Zone,2,Zone_Two,Elsewhere,Zoe_Park,2-555-555-0002,9600,CM",           // 16
    ",1,Z2_Node,Elsewhere,Zack_Reed,2-555-555-0021,2400",                  // 17
};

std::string raw(const std::vector<int>& numbers) { return raw_lines(nodelist, numbers); }

template <typename Layout>
std::string each(const std::vector<int>& numbers, Layout layout) { return lines_in_layout(nodelist, numbers, layout); }

std::string header(const std::string& net) { return search_header(net, fixture_name); }

std::string searching(const std::string& text) { return "\nSearching For System Information " + text + " \n"; }
std::string searching_net(const std::string& text, const std::string& net) {
    return "\nSearching For System Information " + text + " For Net" + net + " \n";
}
std::string not_found(const std::string& text) { return "\nUnable to find listing for >" + text + "<\n"; }
const std::string all_nets = "Formatting System Information For ALL Nets\n";

// Every section of the sample nodelist, each under its header, in `layout`
// (of the line and its section's number).
std::string every_section(std::string (*layout)(const std::string& line, const std::string& net)) {
    const std::pair<std::string, std::vector<int>> sections[] = {
        {"1", {2, 3}}, {"10", {4, 5}}, {"102", {6, 8, 9, 10}}, {"103", {11, 12}},
        {"11", {13}},  {"110", {14, 15}}, {"2", {16, 17}}};
    std::string out;
    for (const auto& [net, lines] : sections)
        out += header(net) + each(lines, [&](const std::string& l) { return layout(l, net); });
    return out;
}
template <std::string (*layout)(const std::string&)>
std::string in_any_section(const std::string& line, const std::string&) { return layout(line); }

std::string label_in_section(const std::string& line, const std::string& net) { return label_entry(line, net); }

std::string line_as_is(const std::string& l) { return l + "\n"; }
std::string column_line(const std::string& l) { return column_entry(l); }

struct search_case {
    const char* name;
    std::vector<std::string> switches;
    std::string switch_warnings;  // printed while the switches are read
    std::string messages;         // printed by the search
    std::string output;           // with "\n" line ends
    int status = 0;  // 2 when nothing was found
};

void PrintTo(const search_case& c, std::ostream* os) { *os << c.name; }

class SearchOfSampleNodelist : public ::testing::TestWithParam<search_case> {};

TEST_P(SearchOfSampleNodelist, WritesTheMatchingEntries) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const search_case& c = GetParam();
    expect_fixture_run(dos_text(nodelist), c.switches, c.switch_warnings, c.messages, c.output, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, SearchOfSampleNodelist,
    ::testing::Values(
        search_case{"plain_city", {"/SCITY", "/R"}, "", searching("CITY"),
                    header("102") + raw({6, 8, 9, 10}) + header("103") + raw({11, 12}) + header("110") + raw({14, 15})},
        search_case{"net_102_city_ends_with_the_net", {"/SCITY", "/N102", "/R"}, "", searching_net("CITY", "102"),
                    header("102") + raw({6, 8, 9, 10})},
        search_case{"net_102_hub", {"/SHUB", "/N102", "/R"}, "", searching_net("HUB", "102"), header("102") + raw({9})},
        search_case{"absent_text", {"/SNOSUCHTEXT", "/R"}, "", searching("NOSUCHTEXT") + not_found("NOSUCHTEXT"),
                    "", 2},
        // A blank of the text stands for a blank or an underscore, and the
        // whole text is searched for, commas included.
        search_case{"blank_matches_underscore", {"/Shal white", "/R"}, "", searching("HAL WHITE"),
                    header("102") + raw({6})},
        search_case{"text_across_fields", {"/S-0102,9600", "/R"}, "", searching("-0102,9600"),
                    header("102") + raw({6})},
        search_case{"separate_quoted_value", {"/S", "some city", "/N102", "/R"}, "",
                    searching_net("SOME CITY", "102"), header("102") + raw({6, 8, 9, 10})},
        search_case{"all_nets", {"/N*", "/R"}, "", all_nets, every_section(in_any_section<line_as_is>)},

        search_case{"lower_case_text_finds_any_case", {"/Shub", "/R"}, "", searching("HUB"), header("102") + raw({9})},
        search_case{"underscore_matches_as_written", {"/Ssome_city", "/R"}, "", searching("SOME_CITY"),
                    header("102") + raw({6, 8, 9, 10})},
        search_case{"every_host_under_its_own_header", {"/SHOST", "/R"}, "", searching("HOST"),
                    header("102") + raw({6}) + header("103") + raw({11}) + header("110") + raw({14})},
        // A Zone section is searched like a net, and its end ends the search.
        search_case{"zone_number_as_net", {"/SSOMEWHERE", "/N1", "/R"}, "", searching_net("SOMEWHERE", "1"),
                    header("1") + raw({2, 3})},
        search_case{"net_without_match", {"/SCITY", "/N999", "/R"}, "", searching_net("CITY", "999") + not_found("CITY"),
                    "", 2},
        search_case{"empty_text_finds_nothing", {"/S", "/R"}, "", searching("") + not_found(""), "", 2},

        search_case{"net_102_in_columns", {"/SCITY", "/N102"}, "", searching_net("CITY", "102"),
                    header("102") + each({6, 8, 9, 10}, column_entry)},
        search_case{"terse", {"/SHUB", "/T"}, "", searching("HUB") + "Formatting output for 80 characters per line\n",
                    header("102") + each({9}, terse_entry)},
        search_case{"all_nets_in_columns", {"/N*"}, "", all_nets, every_section(in_any_section<column_line>)},
        search_case{"positional_without_layout_message", {"/SHUB", "/Psp"}, "", searching("HUB"),
                    header("102") + each({9}, system_and_phone)},
        search_case{"dialing_without_headers", {"/SCITY", "/D"}, "", searching("CITY"),
                    each({6, 8, 9, 10, 11, 12, 14, 15}, dial_entry)},
        search_case{"dialing_absent_text", {"/SNOSUCH", "/D"}, "", searching("NOSUCH") + not_found("NOSUCH"), "", 2},

        // A label's address is the entry's own: its section's number, then its own.
        search_case{"labels_plain_search", {"/SCITY", "/L"}, "", searching("CITY"),
                    header("102") + each({6, 8, 9, 10}, [](const std::string& l) { return label_entry(l, "102"); }) +
                        header("103") + each({11, 12}, [](const std::string& l) { return label_entry(l, "103"); }) +
                        header("110") + each({14, 15}, [](const std::string& l) { return label_entry(l, "110"); })},
        search_case{"labels_net_search", {"/SHUB", "/N102", "/L"}, "", searching_net("HUB", "102"),
                    header("102") + each({9}, [](const std::string& l) { return label_entry(l, "102"); })},
        search_case{"labels_all_nets", {"/N*", "/L"}, "", all_nets,
                    every_section(label_in_section)},

        // An accepted /K takes precedence over the search.
        search_case{"shrink_instead_of_search", {"/SCITY", "/K1,10,102"}, "",
                    "\nShrinking List for Zone 1, Region 10, Net 102 \n", raw({2, 4, 6, 8, 9, 10})}),
    [](const auto& row) { return std::string(row.param.name); });

// Nodelists of their own: rows of the table in test_listing.cpp.
const std::vector<std::string> before_head = {
    ",1,Lone_Node,Nowhere,Lee_Lone,1-555-555-0001,2400",
    "Zone,1,Zone_One,Somewhere,Zed_Smith,1-555-555-0001,9600",
    ",2,Lone_Too,Somewhere,Ann_Jones,1-555-555-0002,2400",
};

const std::vector<std::string> no_underscores = {
    "Zone,1,One,Here,Zed,1-555-555-0001,9600",
    ",1,Node,Here,Ann,1-555-555-0011,2400",
};

std::string long_entry(std::string start, std::size_t length, const std::string& last_flag) {
    for (int i = 1; start.size() < length; ++i) start += ",X" + std::to_string(i);
    return start + "," + last_flag;
}

const std::vector<std::string> long_lines = {
    "Zone,1,Zone_One,Somewhere,Zed_Smith,1-555-555-0001,9600",
    "Host,102,Net_102,Some_City,Hal_White,1-555-555-0102,9600",
    long_entry(",1,Long_Node,Some_City,Fay_Black,1-555-555-1001,9600", 160, "FARFLAG"),
    ",2,Short_Node,Some_City,Sid_Short,1-555-555-1002,2400",
    long_entry("Host,103,Long_Net,Other_City,Otto_King,1-555-555-0103,9600", 157, "FARFLAG"),
};

const std::vector<std::string> last_lines = {
    "Zone,1,Zone_One,Somewhere,Zed_Smith,1-555-555-0001,9600",
    ",1,Some_Node,Somewhere,Ann_Jones,1-555-555-0011,2400",
};
const std::string last_node = ",2,Last_Node,Somewhere,Lin_Last,1-555-555-0012,2400";

// Net 102 of zone 1 and net 102 of zone 2.
const std::vector<std::string> same_number = {
    "Zone,1,Zone_One,Somewhere,Zed_Smith,1-555-555-0001,9600",
    "Host,102,Net_102,Some_City,Hal_White,1-555-555-0102,9600",
    ",1,A_Node,Some_City,Fay_Black,1-555-555-1001,2400",
    "Host,103,Net_103,Other_City,Otto_King,1-555-555-0103,9600",
    "Zone,2,Zone_Two,Elsewhere,Zoe_Park,2-555-555-0002,9600",
    "Host,102,Net_102,Some_City,Hal_Black,2-555-555-0102,9600",
    ",1,B_Node,Some_City,Bo_Brown,2-555-555-1001,2400",
};

INSTANTIATE_TEST_SUITE_P(
    Searches, NodelistEdge,
    ::testing::Values(
        edge_case{"entry_before_first_head_has_empty_number", dos_text(before_head), {"/SLONE", "/R"},
                  searching("LONE"),
                  search_header("", fixture_name) + raw_lines(before_head, {1}) + search_header("1", fixture_name) +
                      raw_lines(before_head, {3})},
        // Every entry is listed, whether or not its line holds an underscore.
        edge_case{"all_nets_without_underscores", dos_text(no_underscores), {"/N*", "/R"}, all_nets,
                  search_header("1", fixture_name) + raw_lines(no_underscores, {1, 2})},
        edge_case{"all_nets_of_a_list_without_entries", dos_text({";A Nodelist", ";S nothing here"}), {"/N*"},
                  all_nets + "\nNo entries in " + fixture_name + "\n", "", 2},
        // The text is found anywhere in a line of any length, and a long
        // Host entry opens its section.
        edge_case{"text_behind_column_144", dos_text(long_lines), {"/SFARFLAG", "/R"}, searching("FARFLAG"),
                  search_header("102", fixture_name) + raw_lines(long_lines, {3}) + search_header("103", fixture_name) +
                      raw_lines(long_lines, {5})},
        edge_case{"long_line_in_one_net", dos_text(long_lines), {"/SSOME_CITY", "/N102"},
                  searching_net("SOME_CITY", "102"),
                  search_header("102", fixture_name) + column_entry(long_lines[1]) + column_entry(long_lines[2]) +
                      column_entry(long_lines[3])},
        // The search in one net ends with the first section that matched;
        // until something matched, every section of that number is searched.
        edge_case{"net_search_ends_with_first_matching_section", dos_text(same_number), {"/SSOME_CITY", "/N102", "/R"},
                  searching_net("SOME_CITY", "102"), search_header("102", fixture_name) + raw_lines(same_number, {2, 3})},
        edge_case{"net_search_goes_on_to_a_later_section", dos_text(same_number), {"/SB_NODE", "/N102", "/R"},
                  searching_net("B_NODE", "102"), search_header("102", fixture_name) + raw_lines(same_number, {7})},
        edge_case{"mixed_line_ends", unix_text(nodelist, true), {"/SCITY", "/R"}, searching("CITY"),
                  search_header("102", fixture_name) + raw_lines(nodelist, {6, 8, 9, 10}) +
                      search_header("103", fixture_name) + raw_lines(nodelist, {11, 12}) +
                      search_header("110", fixture_name) + raw_lines(nodelist, {14, 15})},
        edge_case{"last_line_without_newline", dos_text(last_lines, false) + last_node, {"/SSOMEWHERE", "/R"},
                  searching("SOMEWHERE"), search_header("1", fixture_name) + raw_lines(last_lines, {1, 2}) + last_node},
        edge_case{"last_line_ended_by_ctrl_z", dos_text(last_lines, false) + last_node + "\x1a,3,Gone_Node,Somewhere\r\n",
                  {"/SSOMEWHERE", "/R"}, searching("SOMEWHERE"),
                  search_header("1", fixture_name) + raw_lines(last_lines, {1, 2}) + last_node},
        edge_case{"nothing_read_behind_ctrl_z", dos_text(last_lines) + ",3,Gone_Node,Somewhere\r\n",
                  {"/SSOMEWHERE", "/R"}, searching("SOMEWHERE"),
                  search_header("1", fixture_name) + raw_lines(last_lines, {1, 2})}),
    [](const auto& row) { return std::string(row.param.name); });

// The sample nodelist: V42B stands in the Region 10 entry before net 102,
// in three ordinary entries of net 102, and in ordinary entries of later
// nets, with no head entry between holding it. The search in net 102 ends
// at the Host entry of net 103, which the scan passes without a match.
TEST(SearchOfTheSample, InOneNetEndsAtTheNextHeadEntry) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    std::ifstream sample(std::string(KARVEN_SOURCE_DIR) + "/examples/NODELIST.357", std::ios::binary);
    std::ostringstream bytes;
    bytes << sample.rdbuf();
    ASSERT_FALSE(bytes.str().empty()) << "examples/NODELIST.357 cannot be read";
    expect_fixture_run(bytes.str(), {"/N102", "/SV42B", "/R"}, "", searching_net("V42B", "102"),
                       header("102") +
                           ",1,The_Quiet_Harbor,Port_Ellery_MI,Bertram_Oakes,1-555-555-0122,33600,CM,XA,V34,V42B\n"
                           ",5,Lighthouse_Keeper,North_Ellery_MI,Ivy_Stroud,1-555-555-0123,14400,XA,V32B,V42B,MO\n"
                           ",12,Rusty_Anchor_BBS,Port_Ellery_MI,Pat_Sysop,1-555-555-0124,9600,XA,V32B,V42B\n");
}

// A nodelist of exactly `length` bytes whose last line has no line end and
// ends in "Last_", the text searched for. Where there is room, a head entry
// and ordinary entries come first, and the last line is a whole entry with
// that text as its flag.
std::vector<std::string> list_ending_in_a_match(std::size_t length) {
    const std::string head = "Zone,1,Zone_One", entry = ",1,Node_One,Here,Ann,1-555,2400";
    const std::string last_end = ",Here,Ann,1-555,2400,Last_";
    constexpr std::size_t last_room = 48;  // the last line takes 48 to 80 bytes
    if (length < head.size() + 2 + last_room) return {"Zone,1," + std::string(length - 12, 'x') + "Last_"};
    std::vector<std::string> lines = {head};
    std::size_t used = head.size() + 2;
    for (; length - used >= entry.size() + 2 + last_room; used += entry.size() + 2) lines.push_back(entry);
    lines.push_back(",9,Node" + std::string(length - used - 7 - last_end.size(), 'x') + last_end);
    return lines;
}

// Every line as it stands, the last one without a line end as in the file.
std::string raw_ending_without_line_end(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    text.pop_back();
    return text;
}

std::string in_columns(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += column_entry(l);
    return text;
}

// The end of the file is the end of the last match, for files whose length
// is at and around the sixteen, thirty-two and sixty-four byte steps of the
// scans, and the reader's block of 256 KiB.
class MatchInTheLastBytes : public ::testing::TestWithParam<std::size_t> {};

TEST_P(MatchInTheLastBytes, IsFoundWithoutALineEnd) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const std::vector<std::string> lines = list_ending_in_a_match(GetParam());
    std::string bytes = dos_text(lines, false);
    bytes.resize(bytes.size() - 2);  // the last line's CR LF
    ASSERT_EQ(bytes.size(), GetParam());
    const std::string raw_last = lines.back();
    struct run_case {
        const char* name;
        std::vector<std::string> switches;
        std::string messages;
        std::string output;
    } runs[] = {
        {"search", {"/Slast_", "/R"}, searching("LAST_"), header("1") + raw_last},
        {"all nets", {"/N*", "/R"}, all_nets, header("1") + raw_ending_without_line_end(lines)},
        {"all nets in columns", {"/N*"}, all_nets, header("1") + in_columns(lines)},
    };
    for (const run_case& c : runs) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        dir.write(fixture_name, bytes);
        const program_result r = run_on_fixture(dir, c.switches);
        const std::string console = fixture_console("", c.messages);
        EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
        EXPECT_EQ(r.status, 0);
        const std::string expected = crlf(c.output), written = dir.read("OUT.TXT");
        EXPECT_TRUE(written == expected) << describe_difference(expected, written);
    }
}

constexpr std::size_t reader_block = std::size_t(1) << 18;

INSTANTIATE_TEST_SUITE_P(Lengths, MatchInTheLastBytes,
                         ::testing::Values(15, 16, 17, 31, 32, 33, 36, 63, 64, 65, 66, 68, 127, 128, 129, 130, 191, 192,
                                           193, reader_block - 1, reader_block, reader_block + 1, 2 * reader_block));

// 65,536 entries in net 102 hold BIG_N; BIG_ stands in them, in the Host
// entry of net 103 behind them and in another net 102 of zone 2. A 16-bit
// count of the entries written would be back at 0 behind net 102.
class ManyMatches : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
        lines.push_back("Host,102,Big_Net,Some_City,Hal_White,1-555-555-0102,9600");
        for (int i = 1; i < 65536; ++i) lines.push_back("," + std::to_string(i) + ",Big_Node,Some_City,Sy_Op,1-555,2400");
        lines.push_back("Host,103,Big_Tail,Other_City,Otto_King,1-555-555-0103,9600");
        lines.push_back(",1,Small_Node,Other_City,Olga_Hill,1-555-555-1031,2400");
        lines.push_back("Zone,2,Zone_Two,Elsewhere,Zoe_Park,2-555-555-0002,9600");
        lines.push_back("Host,102,Big_Again,Elsewhere,Hal_White,2-555-555-0102,9600");
        dir.write(fixture_name, dos_text(lines));
    }

    std::string net_102_lines() const {
        std::string text;
        for (std::size_t i = 0; i < 65536; ++i) text += lines[i] + "\n";
        return text;
    }

    scratch_dir dir;
    std::vector<std::string> lines;
};

TEST_F(ManyMatches, PlainSearchNeverReportsNothingFound) {
    program_result r = run_on_fixture(dir, {"/SBIG_N", "/R"});
    const std::string console = fixture_console("", searching("BIG_N"));
    EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
    const std::string output = crlf(search_header("102", fixture_name) + net_102_lines());
    const std::string written = dir.read("OUT.TXT");
    EXPECT_TRUE(written == output) << describe_difference(output, written);
}

TEST_F(ManyMatches, NetSearchStopsAtTheNextHead) {
    program_result r = run_on_fixture(dir, {"/SBIG_", "/N102", "/R"});
    const std::string console = fixture_console("", searching_net("BIG_", "102"));
    EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
    const std::string output = crlf(search_header("102", fixture_name) + net_102_lines());
    const std::string written = dir.read("OUT.TXT");
    EXPECT_TRUE(written == output) << describe_difference(output, written);
}

}  // namespace
}  // namespace karven::test
