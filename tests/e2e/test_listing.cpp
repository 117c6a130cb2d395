// The net listing (/N) and the shrunk nodelist (/K) through the program.
#include "support/nodelist_expect.hpp"
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace karven::test {
namespace {

// Zone 1 with a node of its own, region 10 with an independent node and the
// nets 102 (with a comment, a hub and a private node) and 103, region 11
// with net 110, then zone 2.
const std::vector<std::string> nodelist = {
    ";A Sample nodelist for the listing",                                  // 1
    "Zone,1,Zone_One,Somewhere,Zed_Smith,1-555-555-0001,9600,CM,XA",        // 2
    ",2,Zone_Node,Somewhere,Ann_Jones,1-555-555-0002,2400",                 // 3
    "Region,10,Region_Ten,Somewhere,Rex_Brown,1-555-555-0010,9600,CM",      // 4
    ",5,Indep_Node,Somewhere,Ian_Grey,1-555-555-0005,2400",                 // 5
    "Host,102,Net_102,Some_City,Hal_White,1-555-555-0102,9600,CM,XA",       // 6
    ";S Net 102 meets on Fridays",                                          // 7
    ",1,First_Node,Some_City,Fay_Black,1-555-555-1001,2400,XA",             // 8
    "Hub,100,Hub_Node,Some_City,Hugo_Green,1-555-555-1100,9600,CM",         // 9
    "Pvt,7,Private_Node,Some_City,Pia_Rose,-Unpublished-,2400",             // 10
    "Host,103,Net_103,Other_City,Otto_King,1-555-555-0103,9600",            // 11
    ",1,Other_Node,Other_City,Olga_Hill,1-555-555-1031,2400",               // 12
    "Region,11,Region_Eleven,Somewhere,Rita_Lane,1-555-555-0011,9600",      // 13
    "Host,110,Net_110,Far_City,Finn_Ford,1-555-555-0110,9600",              // 14
    ",1,Far_Node,Far_City,Flo_Stone,1-555-555-1101,2400",                   // 15
    "Zone,2,Zone_Two,Elsewhere,Zoe_Park,2-555-555-0002,9600,CM",            // 16
    ",1,Z2_Node,Elsewhere,Zack_Reed,2-555-555-0021,2400",                   // 17
};

// Numbers count from 1, as in the comments beside the entries, while a direct index into nodelist
// counts from 0: raw({6}) is the Host entry of net 102, which label_entry and column_entry take as
// nodelist[5].
std::string raw(const std::vector<int>& numbers) { return raw_lines(nodelist, numbers); }

// Layout is a template parameter so that a row can pass one of the layout functions by name or a
// lambda. The label rows need a lambda, because a label also takes the number of the section the
// entry stands in, which the entry's own text does not hold.
template <typename Layout>
std::string each(const std::vector<int>& numbers, Layout layout) { return lines_in_layout(nodelist, numbers, layout); }

std::string header(const std::string& net) { return listing_header(net, fixture_name); }

// The spacing is part of what is compared: an empty line first and a blank before the line end.
// Rows whose layout announces itself, such as /T and /Psp, add their own line behind this one.
const std::string net_102 = "\nFormatting List for Net102 \n";
const std::string region_missing = "WARNING - REGION not found before NET \n";
const std::string zone_missing = "WARNING - ZONE not found before REGION \n";
// Unlike the two warnings above, this one goes with an empty output and status 2. It names the
// widest part that was not found: /K3,30,300 finds none of its three and reports ZONE 3,
// /K1,12,999 reports REGION 12, and /K1,10,110 reports NET 110.
std::string missing(const std::string& what, const std::string& number) {
    return "WARNING - " + what + " " + number + " not found \n";
}
// Expected when /K names a zone and a region but no net, as in /K1,10. It belongs in
// switch_warnings, since it comes while the switches are read and not from the listing.
const std::string no_net_given =
    "WARNING Net Number NOT Specified\nKARVEN will include all NETS for the REGION specified\n\n";
// Expected when /K names a zone alone, as in /K1. It takes the place of the net warning above and
// is not added to it.
const std::string no_region_given =
    "WARNING Region Number NOT Specified\nKARVEN will include all NETS and REGIONS for the ZONE specified\n\n";

// Serves only requests that name all three parts. The headings for all nets or all regions are
// spelled out in their rows, because they have no blank before the line end.
std::string shrinking(const std::string& zone, const std::string& region, const std::string& net) {
    return "\nShrinking List for Zone " + zone + ", Region " + region + ", Net " + net + " \n";
}

// A row holds no nodelist of its own, since the whole suite reads the sample above. A change to
// one sample entry therefore reaches many rows, and an entry put in or taken out shifts the line
// numbers they select by.
struct listing_case {
    const char* name;
    std::vector<std::string> switches;
    // Empty except in the /K rows that leave out the net or the region.
    std::string switch_warnings;  // printed while the switches are read
    std::string messages;         // printed by the listing
    std::string output;           // with "\n" line ends
    // It stands last and has a default, so a row that finds something can leave it out. Every row
    // that sets 2 also expects an empty output.
    int status = 0;  // 2 when nothing was found
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay in the
// same namespace as listing_case. Without it a failing row would be shown as a dump of its bytes.
void PrintTo(const listing_case& c, std::ostream* os) { *os << c.name; }

class ListingOfSampleNodelist : public ::testing::TestWithParam<listing_case> {};

TEST_P(ListingOfSampleNodelist, WritesTheSelectedLines) {
    // The skip returns from the test body, so without faketime the row is reported as skipped and
    // nothing is run.
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const listing_case& c = GetParam();
    expect_fixture_run(dos_text(nodelist), c.switches, c.switch_warnings, c.messages, c.output, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ListingOfSampleNodelist,
    ::testing::Values(
        // The net listing: the first head entry of any kind with the number,
        // and the rest of its section.
        listing_case{"net_102", {"/N102", "/R"}, "", net_102, header("102") + raw({6, 8, 9, 10})},
        listing_case{"net_1_is_the_zone_section", {"/N1", "/R"}, "", "\nFormatting List for Net1 \n",
                     header("1") + raw({2, 3})},
        listing_case{"net_10_is_the_region_section", {"/N10", "/R"}, "", "\nFormatting List for Net10 \n",
                     header("10") + raw({4, 5})},
        listing_case{"net_999_absent", {"/N999", "/R"}, "",
                     "\nFormatting List for Net999 \n\nNet 999 not found in " + fixture_name + "\n", "", 2},
        listing_case{"last_section_ends_with_the_file", {"/N2", "/R"}, "", "\nFormatting List for Net2 \n",
                     header("2") + raw({16, 17})},
        listing_case{"net_102_in_columns", {"/N102"}, "", net_102,
                     header("102") + each({6, 8, 9, 10}, column_entry)},
        listing_case{"net_102_terse", {"/N102", "/T"}, "",
                     net_102 + "Formatting output for 80 characters per line\n",
                     header("102") + each({6, 8, 9, 10}, terse_entry)},
        listing_case{"net_102_positional", {"/N102", "/Psp"}, "", net_102 + "Formatting Positional Output\n",
                     header("102") + each({6, 8, 9, 10}, system_and_phone)},
        listing_case{"net_102_dialing_without_header", {"/N102", "/D"}, "", net_102, each({6, 8, 9, 10}, dial_entry)},
        listing_case{"net_102_labels", {"/N102", "/L"}, "", net_102,
                     header("102") + each({6, 8, 9, 10}, [](const std::string& l) { return label_entry(l, "102"); })},

        // The shrunk nodelist of one net.
        listing_case{"shrink_1_10_102", {"/K1,10,102"}, "", shrinking("1", "10", "102"), raw({2, 4, 6, 8, 9, 10})},
        listing_case{"shrink_1_11_102_region_missing", {"/K1,11,102"}, "", shrinking("1", "11", "102") + region_missing,
                     raw({2, 6, 8, 9, 10})},
        listing_case{"shrink_2_10_102_zone_missing", {"/K2,10,102"}, "", shrinking("2", "10", "102") + zone_missing,
                     raw({4, 6, 8, 9, 10})},
        listing_case{"shrink_1_10_110_ends_at_next_region", {"/K1,10,110"}, "",
                     shrinking("1", "10", "110") + missing("NET", "110"), "", 2},
        listing_case{"shrink_1_12_999_region_missing", {"/K1,12,999"}, "",
                     shrinking("1", "12", "999") + missing("REGION", "12"), "", 2},
        listing_case{"shrink_1_10_5_region_node", {"/K1,10,5"}, "", shrinking("1", "10", "5"), raw({2, 4, 5})},
        listing_case{"shrink_3_30_300_nothing", {"/K3,30,300"}, "", shrinking("3", "30", "300") + missing("ZONE", "3"),
                     "", 2},
        // A Zone or Region entry that is also the wanted net is written once.
        listing_case{"shrink_net_is_the_region", {"/K1,10,10"}, "", shrinking("1", "10", "10"), raw({2, 4, 5})},
        listing_case{"shrink_net_is_the_zone", {"/K1,10,1"}, "", shrinking("1", "10", "1") + region_missing,
                     raw({2, 3})},
        listing_case{"shrink_with_terse_is_raw", {"/K1,10,102", "/T"}, "", shrinking("1", "10", "102"),
                     raw({2, 4, 6, 8, 9, 10})},
        listing_case{"shrink_with_dialing", {"/K1,10,102", "/D"}, "", shrinking("1", "10", "102"),
                     each({2, 4, 6, 8, 9, 10}, dial_entry)},

        // The shrunk nodelist of a region and of a zone.
        listing_case{"shrink_1_10_all_nets", {"/K1,10"}, no_net_given,
                     "\nShrinking List for Zone 1, Region 10, All Nets\n", raw({2, 4, 5, 6, 8, 9, 10, 11, 12})},
        listing_case{"shrink_1_11_all_nets_ends_at_next_zone", {"/K1,11"}, no_net_given,
                     "\nShrinking List for Zone 1, Region 11, All Nets\n", raw({2, 13, 14, 15})},
        listing_case{"shrink_1_12_all_nets_absent_region", {"/K1,12"}, no_net_given,
                     "\nShrinking List for Zone 1, Region 12, All Nets\n" + missing("REGION", "12"), "", 2},
        listing_case{"shrink_3_30_all_nets_absent_zone", {"/K3,30"}, no_net_given,
                     "\nShrinking List for Zone 3, Region 30, All Nets\n" + missing("ZONE", "3"), "", 2},
        listing_case{"shrink_1_all_regions", {"/K1"}, no_region_given, "\nShrinking List for Zone 1, All Regions\n",
                     raw({2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15})},
        listing_case{"shrink_3_all_regions_nothing", {"/K3"}, no_region_given,
                     "\nShrinking List for Zone 3, All Regions\n" + missing("ZONE", "3"), "", 2},
        // A label's address is the entry's own: the number of its section.
        listing_case{"shrink_all_nets_labels_show_each_section", {"/K1,10", "/L"}, no_net_given,
                     "\nShrinking List for Zone 1, Region 10, All Nets\n",
                     label_entry(nodelist[1], "1") + label_entry(nodelist[3], "10") + label_entry(nodelist[4], "10") +
                         each({6, 8, 9, 10}, [](const std::string& l) { return label_entry(l, "102"); }) +
                         each({11, 12}, [](const std::string& l) { return label_entry(l, "103"); })},
        listing_case{"shrink_net_labels", {"/K1,10,102", "/L"}, "", shrinking("1", "10", "102"),
                     label_entry(nodelist[1], "1") + label_entry(nodelist[3], "10") +
                         each({6, 8, 9, 10}, [](const std::string& l) { return label_entry(l, "102"); })},
        listing_case{"shrink_region_node_label", {"/K1,10,5", "/L"}, "", shrinking("1", "10", "5"),
                     label_entry(nodelist[1], "1") + label_entry(nodelist[3], "10") + label_entry(nodelist[4], "10")},
        // The node that counts as net 7 stands in net 102's section.
        listing_case{"shrink_region_node_in_a_host_section_label", {"/K1,10,7", "/L"}, "",
                     shrinking("1", "10", "7"),
                     label_entry(nodelist[1], "1") + label_entry(nodelist[3], "10") + label_entry(nodelist[9], "102")}),
    [](const auto& row) { return std::string(row.param.name); });

// The rows of the listing here, those of the search in test_search.cpp.
TEST_P(NodelistEdge, WritesWhatItSelects) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const edge_case& c = GetParam();
    // The empty string stands for the switch warnings, for which an edge row has no field. A /K
    // row here must therefore name zone, region and net, or the warning about the part left out
    // would fail it.
    expect_fixture_run(c.nodelist, c.switches, "", c.messages, c.output, c.status);
}

// An entry line of at least `length` characters: `start` and numbered flags.
std::string long_entry(std::string start, std::size_t length) {
    // The length is a lower bound, as whole flags are added until it is reached. For long_host the
    // start has 60 characters; X1 to X9 add 3 each and make 87, X10 to X27 add 4 each and make
    // 159, the first length not below 157. The numbers make each flag differ, so a lost or cut one
    // shows in the comparison.
    for (int i = 1; start.size() < length; ++i) start += ",X" + std::to_string(i);
    return start;
}

// Comes to 159 characters, the last flag being X27.
const std::string long_host = long_entry("Host,102,Long_Net,Some_City,Hal_White,1-555-555-0102,9600,CM", 157);
// Comes to 178 characters, the last flag being X33.
const std::string long_node = long_entry(",1,Long_Node,Some_City,Fay_Black,1-555-555-1001,9600,XA", 175);
// Copies long_host and long_node, so it must stay below them: globals of one source file are
// initialized in the order they are written. The Host entry of net 103 is long as well (161
// characters), and the listing of net 102 must stop there; were it not taken for a head entry,
// entries 5 and 6 would be listed too. There is no Region entry, hence the region warning in the
// /K row.
const std::vector<std::string> long_lines = {
    "Zone,1,Zone_One,Somewhere,Zed_Smith,1-555-555-0001,9600",
    long_host,
    long_node,
    ",2,Short_Node,Some_City,Sid_Short,1-555-555-1002,2400",
    long_entry("Host,103,Next_Net,Other_City,Otto_King,1-555-555-0103,9600", 160),
    ",1,Other_Node,Other_City,Olga_Hill,1-555-555-1031,2400",
};

// Each near miss would change the result if it counted. Were entry 2 or 4 taken for net 102, the
// listing would begin there and not at entry 6; were entry 8 or 9 a head entry, it would stop
// before them. Entry 14 has to appear although the empty line and the comment ahead of it are not
// written, and the Region entry at 15 ends the net, which keeps entry 16 out.
const std::vector<std::string> letter_case_lines = {
    "Zone,1,Zone_One,Somewhere,Zed_Smith,1-555-555-0001,9600",
    "Host,0102,Zero_Net,Some_City,Hal_White,1-555-555-0102,9600",
    ",1,Zero_Node,Some_City,Fay_Black,1-555-555-1001,2400",
    "HOST,102,Loud_Net,Some_City,Lou_Dean,1-555-555-0112,9600",
    ",2,Loud_Node,Some_City,Lyn_Dale,1-555-555-1002,2400",
    "Host,102,Net_102,Some_City,Hal_White,1-555-555-0102,9600",  // 6: the net
    ",3,Third_Node,Some_City,Tom_Tate,1-555-555-1003,2400",
    "HOST,5,Loud_Inner,Some_City,Lou_Dean,1-555-555-0105,9600",
    "zone,9,Quiet_Zone,Some_City,Zed_Smith,1-555-555-0009,2400",
    "Down,4,Down_Node,Some_City,Dan_Dunn,1-555-555-1004,2400",
    "Hold,6,Hold_Node,Some_City,Hil_Holm,1-555-555-1006,2400",
    "",
    "; a plain comment",
    ",8,Eighth_Node,Some_City,Eve_Ames,1-555-555-1008,2400",  // 14
    "Region,11,Region_Eleven,Somewhere,Rita_Lane,1-555-555-0011,9600",
    ",9,After_Node,Somewhere,Al_Aft,1-555-555-1009,2400",
};

// Net 102 is still open where this list ends, so an entry appended to it belongs to that net. The
// rows on the end of the file rely on this: what they append is listed if it is read at all.
const std::vector<std::string> net_at_end = {
    "Zone,1,Zone_One,Somewhere,Zed_Smith,1-555-555-0001,9600",
    "Host,102,Net_102,Some_City,Hal_White,1-555-555-0102,9600",
    ",1,First_Node,Some_City,Fay_Black,1-555-555-1001,2400",
};
// Has no line end, and the raw rows expect it back without one, whether the file simply stops
// after it or a Ctrl-Z follows. In columns it is expected laid out like any other entry.
const std::string last_node = ",2,Last_Node,Some_City,Lin_Last,1-555-555-1002,2400";
// Placed behind the Ctrl-Z, the DOS mark for the end of a text file, and expected in no output. As
// it would count as a node of net 102, reading on past the mark would show at once.
const std::string ghost_node = ",9,Ghost_Node,Some_City,Gus_Gone,1-555-555-1009,2400";

// The number 20 occurs twice: as an independent node of region 10 at entry 3 and as a Host at
// entry 4. /K1,10,20 meets the node first and takes it for the net, and the Host entry behind it
// already ends that section, which leaves entries 1 to 3.
const std::vector<std::string> region_node_lines = {
    "Zone,1,Zone_One,Somewhere,Zed_Smith,1-555-555-0001,9600",
    "Region,10,Region_Ten,Somewhere,Rex_Brown,1-555-555-0010,9600",
    ",20,Indep_Node,Somewhere,Ian_Grey,1-555-555-0020,2400",
    "Host,20,Net_20,Some_City,Hal_White,1-555-555-0200,9600",
    ",1,First_Node,Some_City,Fay_Black,1-555-555-2001,2400",
};

// Both zones hold a net 5020, so only the zone in the switch tells entries 2 and 3 from entries 5
// and 6. Zone 2's own section is its head entry alone, as a Host entry follows directly. The
// heading shows the net number without the zone; the message for a net not found shows both.
const std::vector<std::string> two_zone_lines = {
    "Zone,1,Zone_One,Somewhere,Zed_Smith,1-555-555-0001,9600",
    "Host,5020,Net_5020_One,Some_City,Hal_White,1-555-555-0102,9600",
    ",1,First_Of_One,Some_City,Fay_Black,1-555-555-1001,2400",
    "Zone,2,Zone_Two,Elsewhere,Zoe_Park,2-555-555-0002,9600",
    "Host,5020,Net_5020_Two,Moscow,Ivan_Ivanov,7-495-555-0102,9600",
    ",1200,First_Of_Two,Moscow,Pyotr_Petrov,7-495-555-1200,9600",
    "Host,5021,Net_5021,Moscow,Oleg_Orlov,7-495-555-0103,9600",
};

// These rows carry the file's exact bytes, so they can vary the line ends, the end of the file and
// the length of lines, which the sample suite keeps fixed. The fields are the name, the file, the
// switches, the messages, the output and, where it is not 0, the status.
INSTANTIATE_TEST_SUITE_P(
    Listings, NodelistEdge,
    ::testing::Values(
        edge_case{"long_lines_are_whole_entries", dos_text(long_lines), {"/N102", "/R"}, net_102,
                  listing_header("102", fixture_name) + raw_lines(long_lines, {2, 3, 4})},
        edge_case{"long_lines_keep_every_flag_in_columns", dos_text(long_lines), {"/N102"}, net_102,
                  listing_header("102", fixture_name) + column_entry(long_host) + column_entry(long_node) +
                      column_entry(long_lines[3])},
        edge_case{"long_host_is_a_head_entry_in_shrink_mode", dos_text(long_lines), {"/K1,1,103"},
                  shrinking("1", "1", "103") + region_missing, raw_lines(long_lines, {1, 5, 6})},
        // HOST and zone are not head entries; 0102 is not 102; Down, Hold,
        // empty lines and comments do not end the net.
        edge_case{"keyword_case_and_number_text", dos_text(letter_case_lines), {"/N102", "/R"}, net_102,
                  listing_header("102", fixture_name) + raw_lines(letter_case_lines, {6, 7, 8, 9, 10, 11, 14})},
        edge_case{"last_line_without_newline", dos_text(net_at_end, false) + last_node, {"/N102", "/R"}, net_102,
                  listing_header("102", fixture_name) + raw_lines(net_at_end, {2, 3}) + last_node},
        edge_case{"last_line_ended_by_ctrl_z", dos_text(net_at_end, false) + last_node + "\x1a" + ghost_node + "\r\n",
                  {"/N102", "/R"}, net_102, listing_header("102", fixture_name) + raw_lines(net_at_end, {2, 3}) + last_node},
        edge_case{"nothing_read_behind_ctrl_z", dos_text(net_at_end) + ghost_node + "\r\n", {"/N102", "/R"}, net_102,
                  listing_header("102", fixture_name) + raw_lines(net_at_end, {2, 3})},
        edge_case{"last_line_in_columns_without_newline", dos_text(net_at_end, false) + last_node, {"/N102"}, net_102,
                  listing_header("102", fixture_name) + column_entry(net_at_end[1]) + column_entry(net_at_end[2]) +
                      column_entry(last_node)},
        // Lines ended by LF alone are written with CR LF like any other.
        edge_case{"lf_line_ends_net", unix_text(nodelist), {"/N102", "/R"}, net_102,
                  listing_header("102", fixture_name) + raw_lines(nodelist, {6, 8, 9, 10})},
        edge_case{"lf_line_ends_shrunk", unix_text(nodelist), {"/K1,10,102"}, shrinking("1", "10", "102"),
                  raw_lines(nodelist, {2, 4, 6, 8, 9, 10})},
        edge_case{"mixed_line_ends_shrunk", unix_text(nodelist, true), {"/K1,10,102"}, shrinking("1", "10", "102"),
                  raw_lines(nodelist, {2, 4, 6, 8, 9, 10})},
        edge_case{"mixed_line_ends_in_columns", unix_text(nodelist, true), {"/N102"}, net_102,
                  listing_header("102", fixture_name) + column_entry(nodelist[5]) + column_entry(nodelist[7]) +
                      column_entry(nodelist[8]) + column_entry(nodelist[9])},
        // A node behind the wanted Region entry that carries the net's
        // number is the net; the Host entry of that number is then not listed.
        edge_case{"region_node_counts_as_the_net", dos_text(region_node_lines), {"/K1,10,20"},
                  shrinking("1", "10", "20"), raw_lines(region_node_lines, {1, 2, 3})},
        // zone:net lists the net of that zone, whichever zone has it first.
        edge_case{"net_of_the_second_zone", dos_text(two_zone_lines), {"/N2:5020", "/R"},
                  "\nFormatting List for Net5020 \n", listing_header("5020", fixture_name) + raw_lines(two_zone_lines, {5, 6})},
        edge_case{"net_of_the_first_zone", dos_text(two_zone_lines), {"/N1:5020", "/R"},
                  "\nFormatting List for Net5020 \n", listing_header("5020", fixture_name) + raw_lines(two_zone_lines, {2, 3})},
        edge_case{"zone_of_its_own_number", dos_text(two_zone_lines), {"/N2:2", "/R"}, "\nFormatting List for Net2 \n",
                  listing_header("2", fixture_name) + raw_lines(two_zone_lines, {4})},
        edge_case{"net_in_no_such_zone", dos_text(two_zone_lines), {"/N3:5020", "/R"},
                  "\nFormatting List for Net5020 \n\nNet 3:5020 not found in " + fixture_name + "\n", "", 2}),
    [](const auto& row) { return std::string(row.param.name); });

// The header names the nodelist by its base name and extension alone.
TEST(ListingHeader, NamesTheNodelistWithoutItsDirectory) {
    // The console text expected below includes a banner with a fixed date and time, which cannot
    // match under the real clock.
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    struct named {
        std::string directory, file, shown;
    };
    // The second row has a dot in the directory and none in the file name, so looking for an
    // extension across the whole path would cut in the wrong place. The third has two dots in the
    // file name, and all of it must be shown.
    for (const named& n : {named{"nets", "NODELIST.123", "NODELIST.123"}, named{"old.lists", "nodes", "nodes"},
                           named{"a", "net.list.v2", "net.list.v2"}}) {
        SCOPED_TRACE(n.directory + "/" + n.file);
        // A new folder for each round, so that the OUT.TXT of an earlier round cannot be read as
        // the result of this one.
        scratch_dir dir;
        // The directory has to exist before the list is written into it. A failure here ends the
        // whole test, including the rounds still to come.
        ASSERT_EQ(::mkdir((dir.path + "/" + n.directory).c_str(), 0755), 0);
        dir.write(n.directory + "/" + n.file, dos_text(nodelist));
        const std::string in_name = n.directory + "/" + n.file;
        program_result r = run_karven(dir, {.args = {"/I" + in_name, "/OOUT.TXT", "/N103", "/R"}});

        // The console repeats the input name as it was given, directory included; only the header
        // in the output file is shortened. Comparing the whole text also fails the test on any
        // additional warning.
        const std::string console = banner("Mon Mar 04 12:00:00 1991") + "Using INPUT FILE : " + in_name +
                                    "\nUsing OUTPUT FILE : OUT.TXT\n\nProcessing...\n"
                                    "\nFormatting List for Net103 \n\nKARVEN ends.\n";
        EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
        const std::string output = crlf(listing_header("103", n.shown) + raw({11, 12}));
        const std::string written = dir.read("OUT.TXT");
        EXPECT_EQ(written, output) << describe_difference(output, written);
    }
}

}  // namespace
}  // namespace karven::test
