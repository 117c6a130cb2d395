// The CRC that a nodelist's first line states, checked by whole runs: a
// nodelist whose CRC is not the stated one is reported once the extraction
// is done and ends the run with status 2; its output is what it would be
// anyway. The fixtures' CRCs come from the bitwise model, not the program.
#include "support/line_model.hpp"
#include "support/nodelist_expect.hpp"
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace karven::test {
namespace {

const std::vector<std::string> two_nets = {
    ";S Two nets and a comment",
    "Zone,1,Zone_One,Somewhere,Zed_Zonal,1-555-555-0100,9600,CM",
    "Host,102,Bay_Net,Bay_City_MI,Hal_Host,1-555-555-0102,9600,CM,XA",
    ",1,First_BBS,Bay_City_MI,Fay_First,1-555-555-0103,2400",
    ",2,Cr\rInside,Bay_City_MI,Sid_Second,1-555-555-0104,9600,CM",
    "Host,103,Lake_Net,Lake_Town,Lou_Host,1-555-555-0105,9600",
    ",1,Lake_BBS,Lake_Town,Lee_Lake,1-555-555-0106,2400",
};

const std::string header = ";A Test Nodelist for Friday, March 1, 1991 -- Day number 060";

// The two nets, then plain comments enough to take the file past the
// reader's first block of 1 MiB.
const std::vector<std::string> nodelist_lines = [] {
    std::vector<std::string> lines = two_nets;
    for (int i = 0; i < 24000; ++i) lines.push_back("; a plain comment, never copied, that pads the file: " + std::to_string(10000 + i));
    return lines;
}();

// The fixture with the right CRC in its first line.
std::string right_nodelist() { return with_crc_header(header, dos_text(nodelist_lines)); }

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

struct crc_case {
    const char* name;
    std::function<std::string()> file;
    std::vector<std::string> switches;
    std::string messages;  // the extraction's console messages
    bool damaged;          // the file's CRC is not the one its first line states
    bool checked;          // the run reads the nodelist, so it checks it
};

void PrintTo(const crc_case& c, std::ostream* os) { *os << c.name; }

class HeaderCrc : public ::testing::TestWithParam<crc_case> {};

TEST_P(HeaderCrc, IsReportedWhenItDiffersAndChangesNoOutput) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const crc_case& c = GetParam();
    const std::string file = c.file();
    const std::string warning = crc_warning(file);
    ASSERT_EQ(!warning.empty(), c.damaged) << "the model says otherwise of the fixture";

    scratch_dir dir;
    dir.write(fixture_name, right_nodelist());
    const program_result right = run_on_fixture(dir, c.switches);
    ASSERT_EQ(right.status, 0) << right.console;
    const std::string right_output = dir.read("OUT.TXT");

    dir.write(fixture_name, file);
    const program_result r = run_on_fixture(dir, c.switches);
    const bool warned = c.damaged && c.checked;
    std::string console = fixture_console("", c.messages + (warned ? warning : ""));
    // A run that extracts nothing does not open its output.
    const std::string output_line = "Using OUTPUT FILE : OUT.TXT\n";
    if (c.switches.empty()) console.erase(console.find(output_line), output_line.size());
    EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
    EXPECT_EQ(r.status, warned ? 2 : 0);
    EXPECT_EQ(dir.read("OUT.TXT"), right_output) << describe_difference(right_output, dir.read("OUT.TXT"));
}

const std::string net_102 = "\nFormatting List for Net102 \n";
const std::string comments = "\nExtracting Comments from: " + fixture_name + "\n";

INSTANTIATE_TEST_SUITE_P(
    Fixtures, HeaderCrc,
    ::testing::Values(
        crc_case{"right", right_nodelist, {"/N102"}, net_102, false, true},
        // The listing stops at net 103; the rest is read for the check.
        crc_case{"byte_changed_behind_the_listed_net",
                 [] { return replaced(right_nodelist(), "Lake_Town,Lee", "Lake_Town,Lea"); }, {"/N102"}, net_102,
                 true, true},
        crc_case{"byte_changed_a_block_behind_the_listed_net",
                 [] { return replaced(right_nodelist(), "pads the file: 33999", "pads the file: 33990"); }, {"/N102"},
                 net_102, true, true},
        crc_case{"byte_changed_in_an_entry_under_comments",
                 [] { return replaced(right_nodelist(), "Lake_Town,Lee", "Lake_Town,Lea"); }, {"/C"}, comments, true,
                 true},
        crc_case{"comment_changed_before_the_last_net",
                 [] { return replaced(right_nodelist(), "Two nets", "Two Nets"); }, {"/N103", "/R"},
                 "\nFormatting List for Net103 \n", true, true},
        crc_case{"lines_ending_in_lf_alone",
                 [] {
                     const std::string right = right_nodelist();
                     return right.substr(0, right.find('\n') + 1) + unix_text(nodelist_lines) + "\x1a";
                 },
                 {"/N102"}, net_102, false, true},
        crc_case{"bytes_behind_the_ctrl_z_uncounted", [] { return right_nodelist() + "junk\r\n"; }, {"/C"}, comments,
                 false, true},
        crc_case{"first_line_without_a_crc",
                 [] { return dos_text({header + " :"}, false) + replaced(dos_text(nodelist_lines), "Lee", "Lea"); },
                 {"/N102"}, net_102, false, true},
        crc_case{"no_extraction_reads_no_line",
                 [] { return replaced(right_nodelist(), "Lake_Town,Lee", "Lake_Town,Lea"); }, {},
                 "\nNo Extraction Function Specified\n", true, false}),
    [](const auto& row) { return std::string(row.param.name); });

// Both CRCs of the warning are written with the digits of the stated one,
// leading zeros included, so that they read as the first line does.
TEST(HeaderCrcText, IsWrittenAsTheFirstLineWritesIt) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const std::string body = dos_text(nodelist_lines);
    const unsigned actual = crc16_bitwise(crc_body("\n" + body));
    ASSERT_LT(actual, 10000u) << "the fixture's CRC needs a leading zero in five digits";
    struct stated_case {
        std::string stated;
        std::string warning;
    };
    for (const stated_case& c : {stated_case{"00984", "CRC is " + crc_written_with(actual, 5) + ", its first line says 00984:"},
                                 stated_case{"984", "CRC is " + std::to_string(actual) + ", its first line says 984:"}}) {
        SCOPED_TRACE(c.stated);
        scratch_dir dir;
        dir.write(fixture_name, header + " : " + c.stated + "\r\n" + body);
        const program_result r = run_on_fixture(dir, {"/N102"});
        EXPECT_NE(r.console.find("\nWARNING Nodelist " + c.warning + " the nodelist may be damaged\n"), std::string::npos)
            << r.console;
        EXPECT_EQ(r.status, 2);
    }
}

std::string damaged_nodelist() { return replaced(right_nodelist(), "Lake_Town,Lee", "Lake_Town,Lea"); }

// The warning comes once the packet is closed and before the output is:
// a failed write is reported behind it, and status 1 outweighs 2.
TEST(HeaderCrcOrder, WarningComesBeforeTheOutputIsClosed) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write("NODELIST.060", damaged_nodelist());
    const std::string warning = crc_warning(damaged_nodelist());
    ASSERT_FALSE(warning.empty());
    const program_result r = run_karven(dir, {.args = {"/INODELIST.060", "/O/dev/full", "/N102"}});
    const std::string console = banner("Mon Mar 04 12:00:00 1991") +
                                "Using INPUT FILE : NODELIST.060\nUsing OUTPUT FILE : /dev/full\n\nProcessing...\n" +
                                net_102 + warning + "\n*** Error writing /dev/full ***\n    No space left on device\n" +
                                "\nKARVEN ends.\n";
    EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
    EXPECT_EQ(r.status, 1);
}

// Where the messages and a listing on standard output reach one pipe or
// terminal (2>&1), the warning stands behind the listing, in the order the
// two were written.
TEST(HeaderCrcOrder, WarningFollowsAListingInOnePipe) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write("NODELIST.060", damaged_nodelist());
    ASSERT_EQ(run_karven(dir, {.args = {"/INODELIST.060", "/OOUT.TXT", "/N102"}}).status, 2);
    const std::string listing = without_cr(dir.read("OUT.TXT"));
    ASSERT_NE(listing.find("First BBS"), std::string::npos);
    const program_result r = run_karven(dir, {.args = {"/INODELIST.060", "/OCON", "/N102"}, .merge_errors = true});
    const std::string console = banner("Mon Mar 04 12:00:00 1991") +
                                "Using INPUT FILE : NODELIST.060\nUsing OUTPUT FILE : CON\n\nProcessing...\n" +
                                net_102 + listing + crc_warning(damaged_nodelist()) + "\nKARVEN ends.\n";
    EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
    EXPECT_EQ(r.status, 2);
}

// A nodelist read from a ZIP is checked the same way.
TEST(HeaderCrcOrder, OfAZippedNodelistIsChecked) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    if (!have_command("zip")) GTEST_SKIP() << "zip is not installed (Debian package zip)";
    scratch_dir dir;
    dir.write("NODELIST.060", damaged_nodelist());
    ASSERT_TRUE(run_in(dir, "zip -q NODELIST.Z60 NODELIST.060"));
    const program_result r = run_karven(dir, {.args = {"/INODELIST.Z60", "/OOUT.TXT", "/N102"}});
    const std::string console = banner("Mon Mar 04 12:00:00 1991") +
                                "Using INPUT FILE : NODELIST.Z60\nReading NODELIST.060 from archive NODELIST.Z60\n"
                                "Using OUTPUT FILE : OUT.TXT\n\nProcessing...\n" +
                                net_102 + crc_warning(damaged_nodelist()) + "\nKARVEN ends.\n";
    EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
    EXPECT_EQ(r.status, 2);
}

}  // namespace
}  // namespace karven::test
