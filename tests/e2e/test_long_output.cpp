// Output many times the size of the output buffer. The program writes a
// full buffer in the background while it fills the next one, so these runs
// check that every byte of a long listing arrives once and in order: in a
// file, on the terminal (where the console messages stand around the
// listing), in a shrunk nodelist copied in large pieces, on one processor,
// where every write is made at once; and that a failed write of a long
// listing is reported.
#include "support/line_model.hpp"
#include "support/nodelist_expect.hpp"
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karven::test {
namespace {

const std::string all_nets_message = "Formatting System Information For ALL Nets\n";

// About 3 MB of generated nodelist, whose listing of all nets is some ten
// times as long as the output buffer.
const std::string& long_nodelist() {
    static const std::string list = generated_nodelist("3M", 5);
    return list;
}

const std::string zone_only_warnings =
    "WARNING Region Number NOT Specified\nKARVEN will include all NETS and REGIONS for the ZONE specified\n\n";

std::string all_nets_in_columns(const std::vector<std::string>& lines) {
    return all_nets(lines, fixture_name, columns_of, true);
}
std::string zone_2(const std::vector<std::string>& lines) { return zone_lines(lines, "2"); }

struct long_run_case {
    const char* name;
    std::vector<std::string> switches;
    bool one_processor;
    std::string warnings;  // switch warnings
    std::string messages;  // the extraction's console text
    std::string (*output)(const std::vector<std::string>& lines);  // OUT.TXT, with "\n" line ends
};

void PrintTo(const long_run_case& c, std::ostream* os) { *os << c.name; }

class LongListing : public ::testing::TestWithParam<long_run_case> {};

TEST_P(LongListing, ArrivesWholeAndInOrder) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const long_run_case& c = GetParam();
    scratch_dir dir;
    dir.write(fixture_name, long_nodelist());
    std::vector<std::string> args = {"/I" + fixture_name, "/OOUT.TXT"};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    program_result r =
        run_karven(dir, {.args = args, .clock = "1991-03-04 12:00:00", .one_processor = c.one_processor});

    const std::string console = fixture_console(c.warnings, c.messages);
    EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
    EXPECT_EQ(r.status, 0);
    const std::string expected = crlf(c.output(lines_as_read(long_nodelist())));
    ASSERT_GT(expected.size(), std::size_t(1) << 20);  // some buffers full
    const std::string written = dir.read("OUT.TXT");
    EXPECT_TRUE(written == expected) << describe_difference(expected, written);
}

const std::string zone_2_message = "\nShrinking List for Zone 2, All Regions\n";

INSTANTIATE_TEST_SUITE_P(
    Runs, LongListing,
    ::testing::Values(
        long_run_case{"all_nets", {"/N*"}, false, "", all_nets_message, all_nets_in_columns},
        long_run_case{"all_nets_on_one_processor", {"/N*"}, true, "", all_nets_message, all_nets_in_columns},
        long_run_case{"shrunk_zone", {"/K2"}, false, zone_only_warnings, zone_2_message, zone_2},
        long_run_case{"shrunk_zone_on_one_processor", {"/K2"}, true, zone_only_warnings, zone_2_message, zone_2}),
    [](const auto& row) { return std::string(row.param.name); });

// Where the listing and the messages reach one pipe, file or terminal
// (2>&1), they arrive in the order they were written: the opening message
// before the listing, the closing one behind it.
TEST(LongListingOnTheTerminal, StandsBetweenTheMessages) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const std::vector<std::string> lines = lines_as_read(long_nodelist());
    scratch_dir dir;
    dir.write(fixture_name, long_nodelist());
    program_result r = run_karven(
        dir, {.args = {"/I" + fixture_name, "/OCON", "/N*"}, .clock = "1991-03-04 12:00:00", .merge_errors = true});
    const std::string console = banner("Mon Mar 04 12:00:00 1991") + "Using INPUT FILE : " + fixture_name +
                                "\nUsing OUTPUT FILE : CON\n\nProcessing...\n" + all_nets_message +
                                all_nets_in_columns(lines) + "\nKARVEN ends.\n";
    EXPECT_TRUE(r.console == console) << describe_difference(console, r.console);
    EXPECT_EQ(r.status, 0);
}

TEST(LongListingOnAFullDevice, IsReportedAsAFailedWrite) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write(fixture_name, long_nodelist());
    program_result r =
        run_karven(dir, {.args = {"/I" + fixture_name, "/O/dev/full", "/N*"}, .clock = "1991-03-04 12:00:00"});
    const std::string console = banner("Mon Mar 04 12:00:00 1991") + "Using INPUT FILE : " + fixture_name +
                                "\nUsing OUTPUT FILE : /dev/full\n\nProcessing...\n" + all_nets_message +
                                "\n*** Error writing /dev/full ***\n    No space left on device\n\nKARVEN ends.\n";
    EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
    EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace karven::test
