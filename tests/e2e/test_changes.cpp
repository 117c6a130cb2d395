// What changed between two lists (/W), run through the program: the report,
// the JSON records and the CSV rows of one pair of lists that holds every
// kind of change, within a selection, with nothing changed, and with
// --only-changes, which then writes nothing at all.
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace karven::test {
namespace {

// This list and new_list fix every expectation below, so an edit to either must be carried into
// report, records, rows and the three selection cases. 2:5020/1400 is the mover: it turns up in
// new_list as 2:5030/7 with the same system, location, sysop, phone and speed. The zone, region
// and host entries are alike in both lists and yield no change of their own. The date in the
// opening comment differs, which must not count as a change.
const std::vector<std::string> old_list = {
    ";A Test list for Friday, May 2, 2014 -- Day number 122",
    "Zone,2,Europe,Europe,Zed_Zonal,-Unpublished-,300,CM",
    "Region,50,Russia,Moscow,Rex_Region,7-495-000-0000,33600,CM",
    "Host,5020,Moscow_Net,Moscow,Nick_Host,7-495-000-0001,33600,CM,XA",
    ",1200,Station,Moscow,Ivan_Petrov,7-495-111-2233,33600,CM,XA,IBN",
    "Hold,1300,Other_BBS,Tver,Petr_Ivanov,7-482-111-2233,9600,MO",
    ",1400,Mover,Tver,Mark_Mover,7-482-111-2234,9600,MO",
    ",1500,Leaver,Moscow,Lev_Leaver,7-495-111-2235,2400",
    "Host,5030,Tver_Net,Tver,Tim_Host,7-482-000-0001,33600,CM",
    ",1,Tver_One,Tver,Tom_One,7-482-000-0002,9600,V34",
};

// A week on: a phone and flags changed, a keyword and every text field
// and the speed, a node added, one removed, one moved to the other net.
const std::vector<std::string> new_list = {
    ";A Test list for Friday, May 9, 2014 -- Day number 129",
    "Zone,2,Europe,Europe,Zed_Zonal,-Unpublished-,300,CM",
    "Region,50,Russia,Moscow,Rex_Region,7-495-000-0000,33600,CM",
    "Host,5020,Moscow_Net,Moscow,Nick_Host,7-495-000-0001,33600,CM,XA",
    ",1200,Station,Moscow,Ivan_Petrov,-Unpublished-,33600,CM,IBN,IBN:f1200.example.org",
    "Down,1300,Other_Board,Tverskaya,Pavel_Ivanov,7-482-111-2233,33600,MO",
    ",1600,Newcomer,Moscow,Nina_New,7-495-111-2236,33600,CM",
    "Host,5030,Tver_Net,Tver,Tim_Host,7-482-000-0001,33600,CM",
    "Pvt,1,Tver_One,Tver,Tom_One,-Unpublished-,9600,V34",
    ",7,Mover,Tver,Mark_Mover,7-482-111-2234,9600,MO,V34",
};

// An entry counts once in the title, however many of its fields differ: the 3 changed are
// 2:5020/1200, 2:5020/1300 and 2:5030/1. The mover counts as moved and not as changed, though it
// also gained V34. Flags compare one by one: CM,XA,IBN against CM,IBN,IBN:f1200.example.org gives
// -XA and +IBN:f1200.example.org, while CM and the plain IBN stay silent. Lines follow the
// address, so the removed 1500 stands between 1300 and 1600, and the mover shows under its new
// net.
const std::string report =
    "Changes from OLD.LST to NEW.LST: 1 added, 1 removed, 1 moved, 3 changed\n"
    "\n"
    "Zone 2\n"
    "Region 50\n"
    "Net 5020\n"
    "2:5020/1200  phone 7-495-111-2233 -> -Unpublished-\n"
    "2:5020/1200  -XA\n"
    "2:5020/1200  +IBN:f1200.example.org\n"
    "2:5020/1300  keyword Hold -> Down\n"
    "2:5020/1300  system Other BBS -> Other Board\n"
    "2:5020/1300  location Tver -> Tverskaya\n"
    "2:5020/1300  sysop Petr Ivanov -> Pavel Ivanov\n"
    "2:5020/1300  speed 9600 -> 33600\n"
    "2:5020/1500  removed: Leaver, Moscow, Lev Leaver, 7-495-111-2235, 2400\n"
    "2:5020/1600  added: Newcomer, Moscow, Nina New, 7-495-111-2236, 33600, CM\n"
    "\n"
    "Net 5030\n"
    "2:5030/1  keyword (none) -> Pvt\n"
    "2:5030/1  phone 7-482-000-0002 -> -Unpublished-\n"
    "2:5030/7  moved from 2:5020/1400\n"
    "2:5030/7  +V34\n";

// One JSON object per line, ending in a bare \n although the report and the CSV rows use CRLF. The
// \n stands in an ordinary literal because a raw string would keep it as two characters; the
// removed and the added record are each split over two literals that join into one line. A flag
// missing on one side is null, whereas an absent keyword is an empty string. The mover gives two
// records, the move and then its new flag.
const std::string records =
    R"({"change":"changed","address":"2:5020/1200","field":"phone","old":"7-495-111-2233","new":"-Unpublished-"})" "\n"
    R"({"change":"changed","address":"2:5020/1200","field":"flag","old":"XA","new":null})" "\n"
    R"({"change":"changed","address":"2:5020/1200","field":"flag","old":null,"new":"IBN:f1200.example.org"})" "\n"
    R"({"change":"changed","address":"2:5020/1300","field":"keyword","old":"Hold","new":"Down"})" "\n"
    R"({"change":"changed","address":"2:5020/1300","field":"system","old":"Other BBS","new":"Other Board"})" "\n"
    R"({"change":"changed","address":"2:5020/1300","field":"location","old":"Tver","new":"Tverskaya"})" "\n"
    R"({"change":"changed","address":"2:5020/1300","field":"sysop","old":"Petr Ivanov","new":"Pavel Ivanov"})" "\n"
    R"({"change":"changed","address":"2:5020/1300","field":"speed","old":"9600","new":"33600"})" "\n"
    R"({"change":"removed","address":"2:5020/1500","keyword":"","system":"Leaver","location":"Moscow",)"
    R"("sysop":"Lev Leaver","phone":"7-495-111-2235","speed":"2400","flags":[]})" "\n"
    R"({"change":"added","address":"2:5020/1600","keyword":"","system":"Newcomer","location":"Moscow",)"
    R"("sysop":"Nina New","phone":"7-495-111-2236","speed":"33600","flags":["CM"]})" "\n"
    R"({"change":"changed","address":"2:5030/1","field":"keyword","old":"","new":"Pvt"})" "\n"
    R"({"change":"changed","address":"2:5030/1","field":"phone","old":"7-482-000-0002","new":"-Unpublished-"})" "\n"
    R"({"change":"moved","address":"2:5030/7","from":"2:5020/1400"})" "\n"
    R"({"change":"changed","address":"2:5030/7","field":"flag","old":null,"new":"V34"})" "\n";

// Each row has the six columns of the heading, with those that do not apply left empty. An added
// or removed entry goes in whole as the field "entry", in the new or the old column; it is quoted
// because it holds commas, and it keeps the underscores that the report and the JSON records show
// as blanks. A lost flag fills the old column alone, a gained one the new column alone.
const std::string rows =
    "change,address,from,field,old,new\r\n"
    "changed,2:5020/1200,,phone,7-495-111-2233,-Unpublished-\r\n"
    "changed,2:5020/1200,,flag,XA,\r\n"
    "changed,2:5020/1200,,flag,,IBN:f1200.example.org\r\n"
    "changed,2:5020/1300,,keyword,Hold,Down\r\n"
    "changed,2:5020/1300,,system,Other BBS,Other Board\r\n"
    "changed,2:5020/1300,,location,Tver,Tverskaya\r\n"
    "changed,2:5020/1300,,sysop,Petr Ivanov,Pavel Ivanov\r\n"
    "changed,2:5020/1300,,speed,9600,33600\r\n"
    "removed,2:5020/1500,,entry,\",1500,Leaver,Moscow,Lev_Leaver,7-495-111-2235,2400\",\r\n"
    "added,2:5020/1600,,entry,,\",1600,Newcomer,Moscow,Nina_New,7-495-111-2236,33600,CM\"\r\n"
    "changed,2:5030/1,,keyword,,Pvt\r\n"
    "changed,2:5030/1,,phone,7-482-000-0002,-Unpublished-\r\n"
    "moved,2:5030/7,2:5020/1400,,,\r\n"
    "changed,2:5030/7,,flag,,V34\r\n";

// Asks for a message packet; used together with /Oinbound/ by the case in which nothing changed
// and so no packet may appear.
const std::string echo = "/ENET.NEWS,2:5020/0,2:5020/1200";

// The table fills the members by position, so a new one belongs at the end, with a default, or
// every row has to be changed.
struct changes_case {
    const char* name;
    std::vector<std::string> args;  // behind /INEW.LST
    // Compared byte for byte, so the report cases wrap their text in crlf(), while records and
    // rows are passed as they stand.
    std::string output;             // out.txt after the run; "" when there must be none
    // Searched for anywhere in the console text; a leading \n in a row ties the match to the start
    // of a line. An empty string would match any console, so each row gives some text.
    std::string console;            // a part of the console text
    // Stays 0 when nothing changed. The rows use 1 for a list that cannot be opened or an output
    // that is also an input, and 2 for switches refused with a WARNING.
    int status = 0;
};

// googletest finds this through the argument's type and shows the name when a case fails, in place
// of a dump of the struct's bytes.
void PrintTo(const changes_case& c, std::ostream* os) { *os << c.name; }

class Changes : public ::testing::TestWithParam<changes_case> {};

TEST_P(Changes, AreWrittenAsAsked) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const changes_case& c = GetParam();
    scratch_dir dir;
    dir.write("OLD.LST", dos_text(old_list));
    dir.write("NEW.LST", dos_text(new_list));
    // Two cases need this folder: one names it as the old list, the other as the place for a
    // packet. It is made for every case so that the rmdir at the end can succeed for every case.
    ASSERT_EQ(::mkdir((dir.path + "/inbound").c_str(), 0777), 0);
    std::vector<std::string> args = {"/INEW.LST"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const program_result r = run_karven(dir, {.args = args});
    EXPECT_EQ(r.status, c.status) << r.console;
    EXPECT_NE(r.console.find(c.console), std::string::npos) << r.console;
    // An empty output asks for no file at all, so a run that leaves an empty out.txt behind fails
    // too.
    if (c.output.empty()) EXPECT_FALSE(dir.exists("out.txt"));
    else EXPECT_EQ(dir.read("out.txt"), c.output) << describe_difference(c.output, dir.read("out.txt"));
    // rmdir refuses a folder that is not empty, so its success shows that nothing was written
    // there.
    EXPECT_EQ(::rmdir((dir.path + "/inbound").c_str()), 0) << "a packet was left in the inbound";
    // This is the check that matters when OLD.LST is named as the output as well: that case has no
    // out.txt to look at, and a run that opened its output too early would have emptied the list.
    EXPECT_EQ(dir.read("OLD.LST"), dos_text(old_list));
}

// A selection changes the verdict on the mover. With /N5030 the old side lacks 2:5020/1400, so
// 2:5030/7 is added, and the changed count drops from 3 to 1, for 2:5030/1. /SMOVER matches the
// entry in both lists, so it stays moved, and its +V34 line leaves the changed count at 0.
// Comparing NEW.LST with itself provides the runs without changes. The closing lambda names each
// test after its row, so row names must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, Changes,
    ::testing::Values(
        changes_case{"report", {"/WOLD.LST", "/Oout.txt"}, crlf(report), "\nComparing OLD.LST with NEW.LST\n"},
        changes_case{"records", {"--changes", "OLD.LST", "/J", "/Oout.txt"}, records, "Comparing"},
        changes_case{"rows", {"/WOLD.LST", "/V", "/Oout.txt"}, rows, "Comparing"},
        // Within the net the mover is new: it was not in the net before.
        changes_case{"within_a_net", {"/WOLD.LST", "/N5030", "/Oout.txt"},
                     crlf("Changes in net 5030 from OLD.LST to NEW.LST: 1 added, 0 removed, 0 moved, 1 changed\n\n"
                          "Zone 2\nRegion 50\nNet 5030\n"
                          "2:5030/1  keyword (none) -> Pvt\n"
                          "2:5030/1  phone 7-482-000-0002 -> -Unpublished-\n"
                          "2:5030/7  added: Mover, Tver, Mark Mover, 7-482-111-2234, 9600, MO,V34\n"),
                     "Comparing"},
        changes_case{"within_a_shrunk_list", {"/WOLD.LST", "/K2,50,5030", "/Oout.txt"},
                     crlf("Changes in zone 2, region 50, net 5030 from OLD.LST to NEW.LST: 1 added, 0 removed, 0 moved, "
                          "1 changed\n\nZone 2\nRegion 50\nNet 5030\n"
                          "2:5030/1  keyword (none) -> Pvt\n"
                          "2:5030/1  phone 7-482-000-0002 -> -Unpublished-\n"
                          "2:5030/7  added: Mover, Tver, Mark Mover, 7-482-111-2234, 9600, MO,V34\n"),
                     "Comparing"},
        changes_case{"within_a_search", {"/WOLD.LST", "/SMOVER", "/Oout.txt"},
                     crlf("Changes in entries holding \"MOVER\" from OLD.LST to NEW.LST: 0 added, 0 removed, 1 moved, "
                          "0 changed\n\nZone 2\nRegion 50\nNet 5030\n"
                          "2:5030/7  moved from 2:5020/1400\n2:5030/7  +V34\n"),
                     "Comparing"},
        changes_case{"nothing_changed",
                     {"/WNEW.LST", "/Oout.txt"},
                     crlf("Changes from NEW.LST to NEW.LST: 0 added, 0 removed, 0 moved, 0 changed\n\nNothing changed.\n"),
                     "Comparing"},
        changes_case{"only_changes_and_some", {"/WOLD.LST", "--only-changes", "/Oout.txt"}, crlf(report), "Comparing"},
        changes_case{"only_changes_and_none", {"/WNEW.LST", "--only-changes", "/Oout.txt"}, "",
                     "\nNothing changed from NEW.LST to NEW.LST: nothing written (--only-changes)\n"},
        changes_case{"only_changes_and_no_packet", {"/WNEW.LST", "--only-changes", echo, "/Oinbound/"}, "",
                     "\nNothing changed from NEW.LST to NEW.LST: no packet written (--only-changes)\n"},
        changes_case{"old_list_missing", {"/WGONE.LST", "/Oout.txt"}, "",
                     "\n*** Error opening GONE.LST ***\n    No such file or directory\nKARVEN ABORTS\n", 1},
        changes_case{"old_list_a_folder", {"/Winbound", "/Oout.txt"}, "", "\n*** Error opening inbound ***\n    Is a directory\n", 1},
        changes_case{"old_list_as_the_output", {"/WOLD.LST", "/OOLD.LST"}, "",
                     "\n*** Error: OUTPUT FILE OLD.LST is the INPUT FILE ***\n", 1},
        changes_case{"without_an_old_list", {"/W", "/Oout.txt"}, "",
                     "WARNING /W without a list compares with the list /U starts from", 2},
        changes_case{"only_changes_without_changes", {"--only-changes", "/N5020", "/Oout.txt"}, "",
                     "WARNING --only-changes is for /W", 2}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace karven::test
