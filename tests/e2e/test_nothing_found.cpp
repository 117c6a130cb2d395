// A run that finds nothing of what it was asked for: a mistyped net, zone
// or region, a search without a match, a list without entries or without
// the comment lines asked for. It says what is missing, ends with status 2
// and leaves the output as it was: last week's listing stays byte for
// byte, nothing is appended, no file is made and no packet is written.
// Where part of what was asked is found, that part is written.
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace karven::test {
namespace {

const std::vector<std::string> nodelist = {
    ";S Net 102 meets on Fridays",
    "Zone,1,Zone_One,Somewhere,Zed_Smith,1-555-555-0001,9600,CM",
    "Region,10,Region_Ten,Somewhere,Rex_Brown,1-555-555-0010,9600,CM",
    "Host,102,Net_102,Some_City,Hal_White,1-555-555-0102,9600,CM,XA",
    ",1,First_Node,Some_City,Fay_Black,1-555-555-1001,2400,XA",
};
const std::string last_week = "LISTING FOR NET102 of last week\r\n";

const std::vector<std::string> untouched = {"NODELIST.004", "inbound", "out.txt"};

struct nothing_case {
    const char* name;
    std::vector<std::string> args;                  // behind /INODELIST.004
    std::string shown;                              // on the console
    std::string list = dos_text(nodelist);          // NODELIST.004
    std::string output = last_week;                 // out.txt after the run
    std::vector<std::string> names = untouched;     // in the folder after the run
};

void PrintTo(const nothing_case& c, std::ostream* os) { *os << c.name; }

class NothingFound : public ::testing::TestWithParam<nothing_case> {};

TEST_P(NothingFound, SaysSoAndLeavesTheOutput) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const nothing_case& c = GetParam();
    scratch_dir dir;
    dir.write("NODELIST.004", c.list);
    dir.write("out.txt", last_week);
    ::mkdir((dir.path + "/inbound").c_str(), 0777);
    std::vector<std::string> args = {"/INODELIST.004"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const program_result r = run_karven(dir, {.args = args});
    EXPECT_EQ(r.status, 2) << r.console;
    EXPECT_NE(r.console.find(c.shown), std::string::npos) << r.console;
    EXPECT_EQ(dir.names(), c.names);
    EXPECT_EQ(dir.read("out.txt"), c.output);
    EXPECT_EQ(::rmdir((dir.path + "/inbound").c_str()), 0) << "a packet was left in the inbound";
}

const std::string echo = "/EKARVEN.NODES,1,102,0,1,102,57";

INSTANTIATE_TEST_SUITE_P(
    Table, NothingFound,
    ::testing::Values(
        nothing_case{"mistyped_net", {"/N9999", "/Oout.txt"}, "\nNet 9999 not found in NODELIST.004\n"},
        nothing_case{"missing_zone", {"/K9", "/Oout.txt"}, "WARNING - ZONE 9 not found \n"},
        nothing_case{"missing_region_of_a_zone", {"/K1,99", "/Oout.txt"}, "WARNING - REGION 99 not found \n"},
        nothing_case{"missing_net_of_a_region", {"/K1,10,999", "/Oout.txt"}, "WARNING - NET 999 not found \n"},
        nothing_case{"search_without_a_match", {"/SNOSUCH", "/Oout.txt"},
                     "\nUnable to find listing for >NOSUCH<\n"},
        nothing_case{"nothing_appended", {"/SNOSUCH", "/A", "/Oout.txt"}, "\nUnable to find listing for >NOSUCH<\n"},
        nothing_case{"no_new_file_to_append_to", {"/N9999", "/A", "/Onew.txt"}, "Net 9999 not found"},
        nothing_case{"no_packet", {"/N9999", echo, "/Oinbound/"}, "Net 9999 not found"},
        nothing_case{"no_packet_of_a_shrunk_net", {"/K1,10,999", echo, "/Oinbound/"}, "NET 999 not found"},
        nothing_case{"changes_of_a_mistyped_net", {"/WNODELIST.004", "/N9999", "/Oout.txt"},
                     "\nNet 9999 not found in NODELIST.004\n"},
        nothing_case{"no_packet_of_changes", {"/WNODELIST.004", "/K1,10,999", echo, "/Oinbound/"}, "NET 999 not found"},
        nothing_case{"no_comment_lines_of_the_kind", {"/CE", "/Oout.txt"}, "\nNo comment lines in NODELIST.004\n"},
        nothing_case{"neither_comments_nor_net", {"/CE", "/N9999", "/Oout.txt"}, "Net 9999 not found"},
        nothing_case{"list_without_entries", {"/N*", "/Oout.txt"}, "\nNo entries in NODELIST.004\n",
                     dos_text({";A Nodelist", ";S empty"})},
        // The comments were found: they are written, and the missing net
        // still ends the run with status 2.
        nothing_case{"comments_but_not_the_net", {"/CS", "/N9999", "/Oout.txt"}, "Net 9999 not found",
                     dos_text(nodelist), ";S Net 102 meets on Fridays\r\n\f\r\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// The sample's listing of every net as the program wrote it when numbers
// and speeds were cut to four characters (in the speed column of six it
// has now): every line whose values fit in four is written byte for byte
// as then; only the others differ.
TEST(FiveCharacterValues, LeaveTheSampleUnchangedWhereEveryValueFitsFour) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    std::ifstream sample(std::string(KARVEN_SOURCE_DIR) + "/examples/NODELIST.357", std::ios::binary);
    std::ifstream before(std::string(KARVEN_SOURCE_DIR) + "/tests/e2e/expected/sample-all-nets-four.txt",
                         std::ios::binary);
    ASSERT_TRUE(sample && before);
    const std::string list((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
    const std::string old((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
    dir.write("NODELIST.357", list);
    const program_result r = run_karven(dir, {.args = {"/INODELIST.357", "/N*", "/Oall.txt"}});
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string now = dir.read("all.txt");

    auto lines_of = [](const std::string& text) {
        std::vector<std::string> lines;
        for (std::size_t from = 0, lf; (lf = text.find('\n', from)) != std::string::npos; from = lf + 1)
            lines.push_back(text.substr(from, lf + 1 - from));
        return lines;
    };
    const std::vector<std::string> old_lines = lines_of(old), new_lines = lines_of(now);
    ASSERT_EQ(old_lines.size(), new_lines.size());
    int changed = 0;
    for (std::size_t i = 0; i < old_lines.size(); ++i) {
        if (old_lines[i] == new_lines[i]) continue;
        ++changed;
        // Columns 5-9 hold the number and 93-98 the speed: a line that
        // changed shows five characters in one of them, where it showed
        // their first four.
        const std::string& was = old_lines[i];
        const std::string& is = new_lines[i];
        ASSERT_GE(is.size(), 98u) << is;
        const bool number_grew = is[4] != ' ' && was.substr(5, 4) == is.substr(4, 4);
        const bool speed_grew = is[93] != ' ' && was.substr(94, 4) == is.substr(93, 4);
        EXPECT_TRUE(number_grew || speed_grew) << "was: " << was << "is:  " << is;
    }
    // The sample's entries with a speed of 14400 or 33600.
    EXPECT_EQ(changed, 49);
}

}  // namespace
}  // namespace karven::test
