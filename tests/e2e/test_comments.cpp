// Comment extraction (/C) through the program, alone and ahead of a
// listing or a search.
#include "support/nodelist_expect.hpp"
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karven::test {
namespace {

std::string long_comment() {
    std::string text = ";U A long comment line ";
    while (text.size() < 150) text += "-";
    return text + ";S and its tail";
}

const std::vector<std::string> nodelist = {
    ";S Nodelist for Friday, March 1, 1991",                                 // 1
    ";U Updated by the zone coordinator",                                    // 2
    "; A plain comment",                                                     // 3
    ";",                                                                     // 4
    "Zone,1,Zone_One,Somewhere,Zed_Smith,1-555-555-0001,9600",               // 5
    ";F File requests from 02:00 to 05:00",                                  // 6
    ";s lower-case kind letter",                                             // 7
    ";X unknown kind letter",                                                // 8
    "Region,10,Region_Ten,Somewhere,Rex_Brown,1-555-555-0010,9600",          // 9
    ",5,Indep_Node,Somewhere,Ian_Grey,1-555-555-0005,2400;S behind fields",  // 10
    ";A Area echo list",                                                     // 11
    " ;E not at the start of the line",                                      // 12
    "Host,102,Net_102,Some_City,Hal_White,1-555-555-0102,9600",              // 13
    ";E Net 102 notes",                                                      // 14
    ",1,First_Node,Some_City,Fay_Black,1-555-555-1001,2400",                 // 15
    long_comment(),                                                          // 16
    "Hub,100,Hub_Node,Some_City,Hugo_Green,1-555-555-1100,9600",             // 17
    "Host,103,Net_103,Other_City,Otto_King,1-555-555-0103,9600",             // 18
    ";E End of the list",                                                    // 19
};

std::string raw(const std::vector<int>& numbers) { return raw_lines(nodelist, numbers); }

const std::string extracting = "\nExtracting Comments from: " + fixture_name + "\n";
const std::string default_kinds = raw({1, 2, 6, 11, 14, 16, 19});

struct comment_case {
    const char* name;
    std::vector<std::string> switches;
    std::string messages;  // printed by the extraction functions
    std::string output;    // with "\n" line ends
    // A search without a match gives 2 even though comments were extracted, as
    // then_search_finding_nothing shows.
    int status = 0;  // 2 when nothing was found
};

void PrintTo(const comment_case& c, std::ostream* os) { *os << c.name; }

class Comments : public ::testing::TestWithParam<comment_case> {};

TEST_P(Comments, CopiesTheChosenKinds) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const comment_case& c = GetParam();
    expect_fixture_run(dos_text(nodelist), c.switches, "", c.messages, c.output, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, Comments,
    ::testing::Values(
        // ";" with S, U, F, A or E in column 1, copied whole and unchanged.
        comment_case{"default_kinds", {"/C"}, extracting, default_kinds},
        comment_case{"one_kind", {"/CE"}, extracting, raw({14, 19})},
        comment_case{"kind_typed_in_lower_case", {"/Ce"}, extracting, raw({14, 19})},
        comment_case{"other_kinds", {"/CSX"}, extracting, raw({1, 8})},

        // The driver's order: comments first, then a form feed line, then
        // the listing or the search; none before a shrunk nodelist.
        comment_case{"then_net_listing", {"/C", "/N102", "/R"}, extracting + "\nFormatting List for Net102 \n",
                     default_kinds + "\f\n" + listing_header("102", fixture_name) + raw({13, 15, 17})},
        comment_case{"then_net_listing_in_columns", {"/C", "/N102"}, extracting + "\nFormatting List for Net102 \n",
                     default_kinds + "\f\n" + listing_header("102", fixture_name) + column_entry(nodelist[12]) +
                         column_entry(nodelist[14]) + column_entry(nodelist[16])},
        comment_case{"then_search", {"/CE", "/SHUB", "/R"}, extracting + "\nSearching For System Information HUB \n",
                     raw({14, 19}) + "\f\n" + search_header("102", fixture_name) + raw({17})},
        comment_case{"then_search_finding_nothing", {"/CF", "/SNOSUCH"},
                     extracting + "\nSearching For System Information NOSUCH \n\nUnable to find listing for >NOSUCH<\n",
                     raw({6}) + "\f\n", 2},
        comment_case{"then_shrunk_nodelist_without_form_feed", {"/C", "/K1,10,102"},
                     extracting + "\nShrinking List for Zone 1, Region 10, Net 102 \n",
                     default_kinds + raw({5, 9, 13, 15, 17})}),
    [](const auto& row) { return std::string(row.param.name); });

// How the file ends decides how its last comment is copied.
struct ending_case {
    const char* name;
    // Spelled out to the last byte because line ends and Ctrl-Z are what is tested. Inside the
    // test it is c.nodelist; the bare name means the 19-line list above.
    std::string nodelist;  // the file's bytes
    // Leaving this empty also makes the test expect the message about no comment lines, status 2
    // and no OUT.TXT.
    std::string output;    // with "\n" line ends
};

void PrintTo(const ending_case& c, std::ostream* os) { *os << c.name; }

class CommentsAtTheEnd : public ::testing::TestWithParam<ending_case> {};

TEST_P(CommentsAtTheEnd, CopiesTheLastLineAsItEnds) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const ending_case& c = GetParam();
    scratch_dir dir;
    dir.write(fixture_name, c.nodelist);
    program_result r = run_on_fixture(dir, {"/C"});

    // A list without a chosen comment line is a case of nothing found.
    const std::string none = c.output.empty() ? "\nNo comment lines in " + fixture_name + "\n" : "";
    const std::string console = fixture_console("", extracting + none);
    EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
    EXPECT_EQ(r.status, none.empty() ? 0 : 2);
    EXPECT_EQ(dir.exists("OUT.TXT"), none.empty());
    // The output has CRLF line ends whatever the list uses, so the case with LF ends expects CRLF
    // as well. A last comment without a line end gets none here either: the copy must not add one.
    const std::string output = crlf(c.output);
    // In the empty_file case there is no OUT.TXT, so the comparison relies on the read of a
    // missing file giving an empty string.
    const std::string written = dir.read("OUT.TXT");
    EXPECT_EQ(written, output) << describe_difference(output, written);
}

const std::string first = ";S First comment";

// Ctrl-Z ends the list wherever it stands: in ctrl_z_right_behind the last comment stops just
// ahead of it, and ";S gone" is not copied although S is a default kind. The escape \x1a is cut
// off by the semicolon; a hex digit directly behind it would become part of the escape. A lone
// semicolon at the very end has no kind letter to look at and must be passed over.
INSTANTIATE_TEST_SUITE_P(
    Endings, CommentsAtTheEnd,
    ::testing::Values(
        ending_case{"with_newline_and_ctrl_z", dos_text({first, ";E Last comment"}), first + "\n;E Last comment\n"},
        ending_case{"with_newline_only", dos_text({first, ";E Last comment"}, false),
                    first + "\n;E Last comment\n"},
        ending_case{"without_newline", dos_text({first}, false) + ";E Last comment", first + "\n;E Last comment"},
        ending_case{"ctrl_z_right_behind", dos_text({first}, false) + ";E Last comment\x1a;S gone\r\n",
                    first + "\n;E Last comment"},
        ending_case{"nothing_behind_ctrl_z", dos_text({first}) + ";S gone\r\n", first + "\n"},
        ending_case{"lone_semicolon_without_newline", dos_text({first}, false) + ";", first + "\n"},
        ending_case{"lf_line_ends", unix_text({first, "; plain", ";E Last comment"}), first + "\n;E Last comment\n"},
        ending_case{"empty_file", "", ""}),
    [](const auto& row) { return std::string(row.param.name); });

// In a packet the comments and the listing follow each other in the
// message text, without a form feed.
TEST(CommentsInPacket, NoFormFeedBeforeTheListing) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write(fixture_name, dos_text(nodelist));
    // No /O is given, so the program picks the packet's name itself. The last three numbers of /E
    // come back as 1:2/3 in the kludge lines. The clock is fixed because the banner shows the
    // time.
    program_result r = run_karven(dir, {.args = {"/I" + fixture_name, "/C", "/N102", "/R", "/ELIST,1,1,1,1,2,3"},
                                        .clock = "1991-03-04 12:00:00"});
    std::vector<std::string> names = dir.names();
    // Must stop the test on failure, since names[0] and names[1] are read next. The two files are
    // the list and the packet, in whichever order they are returned.
    ASSERT_EQ(names.size(), 2u);
    const std::string packet_name = names[0] == fixture_name ? names[1] : names[0];
    // Comparing all that follows the eighth character checks the length as well: eight characters,
    // then .PKT, and nothing more.
    EXPECT_EQ(packet_name.substr(8), ".PKT");

    const std::string console = banner("Mon Mar 04 12:00:00 1991") + "Using INPUT FILE : " + fixture_name +
                                "\nUsing OUTPUT FILE : " + packet_name + "\n\nProcessing...\n" + extracting +
                                "\nFormatting List for Net102 \n\nKARVEN ends.\n";
    EXPECT_EQ(r.console, console) << describe_difference(console, r.console);

    const std::string packet = dir.read(packet_name);
    // The listing header follows default_kinds directly, where the same switches with a plain
    // output file put "\f\n" between them. The AREA line stays outside crlf() because it is
    // written with its CRLF already.
    const std::string text = "AREA: LIST\r\n" + kludge_lines("1:2/3") +
                             crlf(default_kinds + listing_header("102", fixture_name) + raw({13, 15, 17}) +
                                  "\n--- <KARVEN v2.00> ---\n");
    // The packet starts with binary headers, so the message text is located by its first line
    // instead of by a fixed offset.
    const std::size_t at = packet.find("AREA: LIST\r\n");
    ASSERT_NE(at, std::string::npos);
    // Takes as many bytes as are expected, so whatever closes the packet behind the text is not
    // compared. The serial in the MSGID is masked because the test cannot know it beforehand.
    const std::string message = with_msgid_serial_masked(packet.substr(at, text.size()));
    EXPECT_EQ(message, text) << describe_difference(text, message);
}

}  // namespace
}  // namespace karven::test
