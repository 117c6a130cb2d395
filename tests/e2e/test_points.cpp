// Pointlists read beside the nodelist: the cards of points and of their
// bosses, a pointlist read as /I, the faulty lines of a pointlist, and
// the ways a pointlist is named.
#include "support/nodelist_expect.hpp"
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karven::test {
namespace {

// One zone, one region and one net, with the hub ahead of both nodes, so that 2:5020/1200 and
// 2:5020/1300 share the same chain upwards. The cards below repeat these names with the
// underscores turned into spaces, so a change here has to be carried into them.
const std::vector<std::string> nodelist = {
    ";A Test nodelist for Friday, January 4, 1991 -- Day number 004",
    "Zone,2,Zone_Two,Europe,Zed,2-555-555-0002,9600,CM",
    "Region,50,Russia,Moscow,Rex,7-095-555-0050,9600,CM",
    "Host,5020,Moscow_Net,Moscow,Hal,7-095-555-5020,9600,CM",
    "Hub,100,Hub_Node,Moscow,Hugo,7-095-555-0100,9600,CM",
    ",1200,Boss_Node,Moscow,Bob_Boss,7-095-555-1200,33600,CM,IBN",
    ",1300,No_Points,Moscow,Nat,7-095-555-1300,33600,CM",
};

// Boss 2:5020/1200 with two points, and a boss that the nodelist lacks.
const std::vector<std::string> pointlist = {
    ";A Pointlist for Friday, January 4, 1991 -- Day number 004",
    "Boss,2:5020/1200",
    ",1,Point_One,Moscow,Pat_One,000-10-0-0-9,300,IBN,ITN:60177",
    "Pvt,2,Point_Two,Moscow,Pam,-Unpublished-,300",
    "Boss,2:5020/1400",
    ",1,Lost_Point,Tula,Lou,-Unpublished-,300",
};

// The chain of 2:5020/1200 from the nearest level up: hub, host, region, zone. The cards of
// 2:5020/1200, of its points and of 2:5020/1300 all end or continue with it. A region and a host
// are addressed as node 0 of their own number, hence 2:50/0 and 2:5020/0.
const std::string above_boss =
    "  Hub       2:5020/100  Hub Node\n"
    "  Host      2:5020/0  Moscow Net\n"
    "  Region    2:50/0  Russia\n"
    "  Zone      2:2/0  Zone Two\n";

// Left open, without the blank line that closes a card, because the cases append the "Points" line
// themselves. IBN stands alone and the phone is an ordinary number, so the binkp line has a port
// but no host.
const std::string boss_card_start =
    "Node 2:5020/1200, node\n"
    "  System    Boss Node\n"
    "  Location  Moscow\n"
    "  Sysop     Bob Boss\n"
    "  Phone     7-095-555-1200\n"
    "  Speed     33600\n" +
    above_boss +
    "  Flags\n"
    "    CM               accepts mail 24 hours a day\n"
    "    IBN              binkp over the Internet\n"
    "  Internet\n"
    "    binkp   (no host in the entry) port 24554\n";

const std::string point_one_card =
    "Point 2:5020/1200.1, point\n"
    "  System    Point One\n"
    "  Location  Moscow\n"
    "  Sysop     Pat One\n"
    "  Phone     000-10-0-0-9\n"
    "  Speed     300\n"
    "  Flags\n"
    "    IBN              binkp over the Internet\n"
    "    ITN:60177        telnet: 60177\n"
    "  Internet\n"
    "    binkp   10.0.0.9:24554\n"
    "    telnet  10.0.0.9:60177\n"
    "  Boss      2:5020/1200  Boss Node\n" +
    above_boss + "\n";

// The keyword Pvt of the entry takes the place of "point" in the heading. The entry has no flags,
// so the card goes from the speed straight to the boss, with neither a Flags nor an Internet part.
const std::string point_two_card =
    "Point 2:5020/1200.2, Pvt\n"
    "  System    Point Two\n"
    "  Location  Moscow\n"
    "  Sysop     Pam\n"
    "  Phone     -Unpublished-\n"
    "  Speed     300\n"
    "  Boss      2:5020/1200  Boss Node\n" +
    above_boss + "\n";

// With its boss missing from the nodelist the point still gets a card, but there is no chain to
// print, so the Boss line is the last one.
const std::string lost_point_card =
    "Point 2:5020/1400.1, point\n"
    "  System    Lost Point\n"
    "  Location  Tula\n"
    "  Sysop     Lou\n"
    "  Phone     -Unpublished-\n"
    "  Speed     300\n"
    "  Boss      2:5020/1400  not in the nodelist\n\n";

// The three points are 1 and 2 of 2:5020/1200 and 1 of 2:5020/1400: a boss that the nodelist lacks
// is counted like the other. The text names the file found, so it also holds for the case that
// asks for z2pnt.*.
const std::string read_pointlist = "\nReading the pointlists\nPointlist Z2PNT.004: Boss format, 3 points of 2 bosses\n";

// One lookup with all it must say and write. The message fields bring their own leading blank
// lines, since the test joins them to the fixed lines as they are.
struct points_case {
    const char* name;
    std::vector<std::string> switches;  // behind /INODELIST.004 /OOUT.TXT
    std::string before_processing;      // the messages behind the file lines
    std::string messages;               // behind "Processing..."
    std::string output;
    // Stays 0 when everything asked for is found; the case with a missing point sets 2, though its
    // other card is written.
    int status = 0;
};

// GoogleTest finds this by the namespace of its argument, so it has to stay beside points_case.
// Without it a failing case would be shown as raw bytes instead of its name.
void PrintTo(const points_case& c, std::ostream* os) { *os << c.name; }

// The plain tests further down use the same suite name. They run as "PointCards" and the cases
// here as "Lookups/PointCards", so a filter for one does not select the other.
class PointCards : public ::testing::TestWithParam<points_case> {};

TEST_P(PointCards, AreWrittenWithTheirBosses) {
    // GTEST_SKIP returns from the function it stands in, so it has to be in the test body itself
    // for the rest not to run.
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const points_case& c = GetParam();
    scratch_dir dir;
    dir.write("NODELIST.004", dos_text(nodelist));
    dir.write("Z2PNT.004", dos_text(pointlist));
    std::vector<std::string> args = {"/INODELIST.004", "/OOUT.TXT"};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    const program_result r = run_karven(dir, {.args = args});
    // The whole console is compared, not parts of it, so a message too many fails as surely as one
    // too few. No clock was passed to the run: the fixed time in the banner is the one run_karven
    // sets by default.
    const std::string console = banner("Mon Mar 04 12:00:00 1991") +
                                "Using INPUT FILE : NODELIST.004\nUsing OUTPUT FILE : OUT.TXT\n" + c.before_processing +
                                "\nProcessing...\n" + c.messages + "\nKARVEN ends.\n";
    EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
    // The cards are kept with LF for reading, while the file must have CR LF, so the expected text
    // is converted and the written bytes are left untouched.
    const std::string written = dir.read("OUT.TXT"), expected = crlf(c.output);
    EXPECT_EQ(written, expected) << describe_difference(expected, written);
    EXPECT_EQ(r.status, c.status);
}

// The cases also go through the ways to write the switch: /X joined to the name, --points with the
// next argument, --points= and a lower-case pattern that must match Z2PNT.004. The line "Looking
// up" depends on what is asked: one point, one node, or "the nodes" for two addresses, whether
// they come in one /F or in two. An address without a zone, 5020/1200.2, must find the point in
// zone 2.
INSTANTIATE_TEST_SUITE_P(
    Lookups, PointCards,
    ::testing::Values(
        points_case{"point_and_its_boss", {"/XZ2PNT.004", "/F2:5020/1200.1"}, read_pointlist, "\nLooking up one point\n",
                    point_one_card},
        points_case{"boss_ends_with_its_points",
                    {"--points", "Z2PNT.004", "/F2:5020/1200"},
                    read_pointlist,
                    "\nLooking up one node\n",
                    boss_card_start + "  Points    2: 1 2\n\n"},
        points_case{"node_without_points_and_points_without_zone",
                    {"--points=Z2PNT.004", "/F2:5020/1300,5020/1200.2"},
                    read_pointlist,
                    "\nLooking up the nodes\n",
                    "Node 2:5020/1300, node\n"
                    "  System    No Points\n"
                    "  Location  Moscow\n"
                    "  Sysop     Nat\n"
                    "  Phone     7-095-555-1300\n"
                    "  Speed     33600\n" +
                        above_boss +
                        "  Flags\n"
                        "    CM               accepts mail 24 hours a day\n"
                        "  Points    0\n\n" +
                        point_two_card},
        points_case{"boss_not_in_the_nodelist", {"/Xz2pnt.*", "/F2:5020/1400.1"}, read_pointlist, "\nLooking up one point\n",
                    lost_point_card},
        points_case{"point_not_in_the_pointlist",
                    {"/XZ2PNT.004", "/F2:5020/1200.9", "/F2:5020/1200.2"},
                    read_pointlist,
                    "\nLooking up the nodes\n\nPoint 2:5020/1200.9 not found in the pointlists\n",
                    point_two_card,
                    2},
        // The boss itself, as ".0" names it, with no note.
        points_case{"point_zero_is_the_boss",
                    {"/XZ2PNT.004", "/F2:5020/1200.0"},
                    read_pointlist,
                    "\nLooking up one node\n",
                    boss_card_start + "  Points    2: 1 2\n\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// A pointlist that cannot be found stops the run before anything is
// extracted: the /O file is not made.
TEST(PointCards, MissingPointlistStopsTheRunBeforeAnythingIsWritten) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write("NODELIST.004", dos_text(nodelist));
    // The folder holds only NODELIST.004, which none*.004 does not match. The node asked for does
    // exist, so the missing pointlist alone is what stops the run.
    const program_result r = run_karven(dir, {.args = {"/INODELIST.004", "/OOUT.TXT", "/Xnone*.004", "/F2:5020/1200"}});
    EXPECT_NE(r.console.find("*** Error: no file matches none*.004 ***\nKARVEN ABORTS\n"), std::string::npos) << r.console;
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(dir.exists("OUT.TXT"));
}

// A pointlist that is there but cannot be read stops the run as well.
TEST(PointCards, UnreadablePointlistStopsTheRunBeforeAnythingIsWritten) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write("NODELIST.004", dos_text(nodelist));
    // A directory under the name of the pointlist is found but cannot be read. Unlike a file with
    // its permissions taken away, it also fails for a user who may read everything.
    ASSERT_TRUE(run_in(dir, "mkdir Z2PNT.004"));
    const program_result r = run_karven(dir, {.args = {"/INODELIST.004", "/OOUT.TXT", "/XZ2PNT.004", "/F2:5020/1200"}});
    EXPECT_NE(r.console.find("\n*** Error opening Z2PNT.004 ***\n    Is a directory\nKARVEN ABORTS\n"), std::string::npos) << r.console;
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(dir.exists("OUT.TXT"));
    // An archive of a kind that cannot be unpacked (ARC) stops it too.
    dir.write("Z2PNT.A04", std::string("\x1a\x02Z2PNT.004\0\0\0\0", 15) + std::string(40, '\0'));
    // The length 15 given above counts two leading bytes, nine of the name and four zero bytes;
    // without it the string would end at the first zero.
    const program_result arc = run_karven(dir, {.args = {"/INODELIST.004", "/OOUT.TXT", "/XZ2PNT.A04", "/F2:5020/1200"}});
    EXPECT_NE(arc.console.find("KARVEN ABORTS\n"), std::string::npos) << arc.console;
    EXPECT_EQ(arc.status, 1) << arc.console;
    EXPECT_FALSE(dir.exists("OUT.TXT"));
}

// The one point asked for is not in the pointlists: the run found nothing,
// and its /O file is not made.
TEST(PointCards, OnlyPointNotFoundMakesNoOutput) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write("NODELIST.004", dos_text(nodelist));
    dir.write("Z2PNT.004", dos_text(pointlist));
    const program_result r = run_karven(dir, {.args = {"/INODELIST.004", "/OOUT.TXT", "/XZ2PNT.004", "/F2:5020/1200.9"}});
    EXPECT_NE(r.console.find("\nLooking up one point\n\nPoint 2:5020/1200.9 not found in the pointlists\n"), std::string::npos)
        << r.console;
    EXPECT_EQ(r.status, 2);
    // The case point_not_in_the_pointlist misses the same point but finds a second one, and there
    // the file is made. Here nothing is found, so there is nothing to make it for.
    EXPECT_FALSE(dir.exists("OUT.TXT"));
}

// The list given as /I is also read as the pointlist, without /X. Point 1 is therefore found, but
// its boss asked for as a node is not, since a Boss line is no node entry.
TEST(PointlistAsInput, IsToldOnTheConsoleAndGivesPointCards) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    for (const bool zipped : {false, true}) {
        // Goes on rather than skipping, so that the plain pass, which comes first, still counts
        // where zip is not installed.
        if (zipped && !have_command("zip")) continue;
        SCOPED_TRACE(zipped ? "zipped" : "plain");
        scratch_dir dir;
        dir.write("Z2PNT.004", unix_text(pointlist));
        if (zipped) {
            // The -m moves the list into the archive. If the plain file stayed behind, the run
            // could read that one and the test would not notice.
            ASSERT_TRUE(run_in(dir, "zip -q -m Z2PNT.Z04 Z2PNT.004"));
        }
        const std::string name = zipped ? "Z2PNT.Z04" : "Z2PNT.004";
        const program_result r =
            run_karven(dir, {.args = {"/I" + name, "/OOUT.TXT", "/F2:5020/1200.1", "/F2:5020/1200"}});
        // Most messages name the file as given, Z2PNT.Z04 when zipped. Only the line on the node
        // not found names the list inside the archive, Z2PNT.004.
        const std::string console = banner("Mon Mar 04 12:00:00 1991") + "Using INPUT FILE : " + name + "\n" +
                                    (zipped ? "Reading Z2PNT.004 from archive Z2PNT.Z04\n" : "") + "Using OUTPUT FILE : OUT.TXT\n\n" + name + " is a pointlist in Boss format\n" +
                                    "\nReading the pointlists\nPointlist " + name + ": Boss format, 3 points of 2 bosses\n" +
                                    "\nProcessing...\n\nLooking up the nodes\n\nNode 2:5020/1200 not found in " +
                                    (zipped ? "Z2PNT.004" : name) + "\n\nKARVEN ends.\n";
        EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
        std::string card = point_one_card;
        // Cuts the card at its Boss line and drops the chain behind it, because a pointlist alone
        // knows neither the name of the boss nor what stands above it.
        card.replace(card.find("  Boss"), std::string::npos, "  Boss      2:5020/1200  not in the nodelist\n\n");
        EXPECT_EQ(dir.read("OUT.TXT"), crlf(card));
        // The node not found makes it 2, although the card of the point was written.
        EXPECT_EQ(r.status, 2);
    }
}

TEST(PointlistFaults, AreWarnedWithFileAndLineAndCountedBeyondTheFirst) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write("NODELIST.004", dos_text(nodelist));
    std::vector<std::string> lines = {",9,Orphan,A,B,C,300", "Boss,2:5020/12z0", ",1,Under_Bad,A,B,C,300",
                                      "Boss,2:5020/1200", ",1,Point_One,A,B,C,300", ",1,Again,A,B,C,300"};
    lines.insert(lines.end(), 1000, std::string(",70000,Big,A,B,C,300"));
    lines.push_back(",2,Point_Two,A,B,C,300");
    dir.write("BAD.PNT", dos_text(lines));
    // With -q the banner and progress lines are gone, so the console can be compared with the
    // warnings alone.
    const program_result r = run_karven(dir, {.args = {"/INODELIST.004", "/OOUT.TXT", "--points", "BAD.PNT", "/F2:5020/1200.2", "-q"}});
    EXPECT_EQ(r.console,
              "WARNING BAD.PNT line 1: a point with no Boss line above it that is an address: skipped\n"
              "WARNING BAD.PNT line 2: Boss >2:5020/12z0< is no address (zone:net/node), its points are skipped\n"
              "WARNING BAD.PNT line 3: a point with no Boss line above it that is an address: skipped\n"
              "WARNING BAD.PNT line 6: point 1 of this boss is on line 5 already: skipped\n"
              "WARNING BAD.PNT line 7: point number >70000< is not 1 to 65535: skipped\n"
              "WARNING BAD.PNT: 999 more lines skipped for the same faults\n");
    EXPECT_NE(dir.read("OUT.TXT").find("Point 2:5020/1200.2, point"), std::string::npos);
    // The point was found and written; the skipped lines alone make the status 2.
    EXPECT_EQ(r.status, 2);
}

TEST(PointlistFaults, NoPointlistAtAllIsWarnedOf) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write("NODELIST.004", dos_text(nodelist));
    // The nodelist itself is passed as the pointlist: a readable file with neither Boss nor Point
    // lines. The run warns and goes on, and the card then shows no points.
    const program_result r = run_karven(dir, {.args = {"/INODELIST.004", "/OOUT.TXT", "/XNODELIST.004", "/F2:5020/1300", "-q"}});
    EXPECT_EQ(r.console, "WARNING NODELIST.004 has no Boss or Point lines: it is no pointlist\n");
    EXPECT_NE(dir.read("OUT.TXT").find("  Points    0\r\n"), std::string::npos);
    EXPECT_EQ(r.status, 2);
}

}  // namespace
}  // namespace karven::test

namespace karven::test {
namespace {

const std::string week_011 = ";A Pointlist for Friday, January 11, 1991 -- Day number 011";
const std::string point_three = ",3,Point_Three,Moscow,Tom,-Unpublished-,300";

// Last week's pointlist made into this week's: boss 2:5020/1400 leaves,
// point 2:5020/1200.3 comes.
std::string pointlist_diff(const std::string& new_first) {
    // The diff starts with the first line of the list it is for. Against the six old lines: D1
    // drops the first, A1 puts new_first in its place, C3 keeps the boss and its points 1 and 2,
    // A1 adds point 3, and D2 drops boss 2:5020/1400 with its point. The counts 1, 3 and 2 must
    // add up to the six lines, so a change to pointlist needs new ones here.
    return dos_text({pointlist[0], "D1", "A1", new_first, "C3", "A1", point_three, "D2"});
}

const std::string pointlist_011 = dos_text({week_011, pointlist[1], pointlist[2], pointlist[3], point_three});

TEST(PointlistUpdate, AppliesTheDiffToThePointlistAndReadsTheNewOne) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    // The pointlist named, or found in the folder by the first line the
    // diff edits (the nodelist then found as always).
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "named" : "found");
        scratch_dir dir;
        dir.write("NODELIST.060", dos_text(nodelist));
        dir.write("Z2PNT.004", dos_text(pointlist));
        dir.write("PNTDIFF.011", pointlist_diff(week_011));
        // /C: /F alone after /U ends the run with the update.
        std::vector<std::string> args = {"/UPNTDIFF.011", "/OOUT.TXT", "/C", "/F2:5020/1200.3"};
        // In the pass without these, neither list is named on the command line and both have to be
        // found in the folder.
        if (named) args.insert(args.end(), {"--points", "Z2PNT.004", "/INODELIST.060"});
        const program_result r = run_karven(dir, {.args = args});
        EXPECT_EQ(r.status, 0) << r.console;
        EXPECT_NE(r.console.find("Updating Z2PNT.004 with PNTDIFF.011\nWrote Z2PNT.011, whose first line states no CRC\n"),
                  std::string::npos)
            << r.console;
        // Boss 2:5020/1400 is gone and 2:5020/1200 now has points 1, 2 and 3. The words do not
        // bend to the count, hence "1 bosses".
        EXPECT_NE(r.console.find("Pointlist Z2PNT.011: Boss format, 3 points of 1 bosses\n"), std::string::npos) << r.console;
        EXPECT_EQ(dir.read("Z2PNT.011"), pointlist_011);
        // The update writes a new file beside the old one; the old pointlist and the nodelist must
        // keep their bytes.
        EXPECT_EQ(dir.read("Z2PNT.004"), dos_text(pointlist));
        EXPECT_EQ(dir.read("NODELIST.060"), dos_text(nodelist));
        // Point 3 is only in the new list, so its card proves that the lookup read Z2PNT.011 and
        // not the old file. The line break in front holds because /C writes its part first.
        EXPECT_NE(dir.read("OUT.TXT").find("\nPoint 2:5020/1200.3, point\r\n"), std::string::npos) << dir.read("OUT.TXT");
    }
}

// A CRC that the new first line states holds as for a nodelist: the list
// is not written, nor anything read or listed.
TEST(PointlistUpdate, RefusesAListWhoseStatedCrcIsWrong) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write("NODELIST.060", dos_text(nodelist));
    dir.write("Z2PNT.004", dos_text(pointlist));
    // The diff still fits the old list, so it can be applied; only the number added to the new
    // first line disagrees with the result.
    dir.write("PNTDIFF.011", pointlist_diff(week_011 + " : 00001"));
    const program_result r =
        run_karven(dir, {.args = {"/UPNTDIFF.011", "--points=Z2PNT.004", "/OOUT.TXT", "/C", "/F2:5020/1200.3"}});
    EXPECT_EQ(r.status, 1);
    // The text is matched up to the computed CRC only, so the test does not depend on that number.
    EXPECT_NE(r.console.find("*** Error: the CRC of Z2PNT.011 made with PNTDIFF.011 is "), std::string::npos) << r.console;
    EXPECT_FALSE(dir.exists("Z2PNT.011"));
    EXPECT_FALSE(dir.exists("OUT.TXT"));
}

// A pointlist that cannot be read stops the update before anything is
// written.
TEST(PointlistUpdate, StopsAtAPointlistThatCannotBeRead) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write("NODELIST.060", dos_text(nodelist));
    dir.write("PNTDIFF.011", pointlist_diff(week_011));
    ASSERT_TRUE(run_in(dir, "mkdir Z2PNT.004"));
    // Taken after the directory is made, so that it belongs to the names expected at the end.
    const std::vector<std::string> before = dir.names();
    const program_result r = run_karven(dir, {.args = {"/UPNTDIFF.011", "--points=Z2PNT.004", "/OOUT.TXT", "/C", "-q"}});
    EXPECT_EQ(r.status, 1);
    // Not a word of the diff, which is for no list of the folder.
    EXPECT_EQ(r.console, "\n*** Error opening Z2PNT.004 ***\n    Is a directory\n\nKARVEN ABORTS\n");
    // Comparing all names covers the new list and OUT.TXT, and would also show a temporary file
    // left behind.
    EXPECT_EQ(dir.names(), before);
}

}  // namespace
}  // namespace karven::test
