// Points listed under their bosses (--with-points) in each layout and
// selection, found by the search, and written as records beside the
// nodes, read back by a strict reader, jq and SQLite.
#include "support/data_readers.hpp"
#include "support/difference.hpp"
#include "support/nodelist_expect.hpp"
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace karven::test {
namespace {

// Zone 2, region 50, net 5020 with a hub and a node that has points, net
// 5030 with one more.
const std::vector<std::string> nodelist = {
    ";A Test nodelist for Friday, January 4, 1991 -- Day number 004",
    "Zone,2,Zone_Two,Europe,Zoe_Park,7-095-555-0002,9600,CM",
    "Region,50,Russia,Moscow,Rex_Brown,7-095-555-0050,9600,CM",
    "Host,5020,Moscow_Net,Moscow,Hal_White,7-095-555-5020,9600,CM",
    "Hub,100,Hub_Node,Moscow,Hugo_Green,7-095-555-0100,33600,CM",
    ",1200,Boss_Node,Moscow,Bob_Boss,7-095-555-1200,14400,CM,XA",
    ",1201,Other_Node,Moscow,Olga_Hill,7-095-555-1201,2400",
    "Host,5030,Tver_Net,Tver,Tom_Tver,7-082-555-5030,9600",
    ",1,Tver_Node,Tver,Ann_Tver,7-082-555-0001,2400",
};

// Points of a node, of a Host (node 0), of a node of the second net, and
// of two bosses that the nodelist lacks (one of them has the number of a
// node of the second net).
const std::vector<std::string> pointlist = {
    ";A Test pointlist for Friday, January 4, 1991 -- Day number 004",
    "Boss,2:5020/1200",
    ",1,Point_One,Moscow,Pat_One,-Unpublished-,9600,MO",
    "Pvt,2,Point_Two,Zelenograd,Pia_Two,7-095-555-9002,2400,XA",
    "Boss,2:5020/0",
    ",5,Host_Point,Moscow,Hal_Point,-Unpublished-,300",
    "Boss,2:5030/1",
    ",7,Tver_Point,Tver,Tim_Point,-Unpublished-,9600",
    "Boss,2:5099/9",
    ",1,Lost_Point,Nowhere,Lou_Lost,-Unpublished-,300",
    "Boss,2:5020/1",
    ",3,Stray_Point,Nowhere,Sam_Stray,-Unpublished-,300",
};

const std::string points_switch = "/XPOINTS.TXT";

program_result run_with_points(const scratch_dir& dir, std::vector<std::string> switches, bool read_points = true) {
    dir.write(fixture_name, dos_text(nodelist));
    dir.write("POINTS.TXT", dos_text(pointlist));
    if (read_points) switches.insert(switches.begin(), points_switch);
    return run_on_fixture(dir, switches);
}

const std::string net_5020 = "                LISTING FOR NET5020 via Nodelist: NODELIST.004\n\n";
const std::string net_5030 = "                LISTING FOR NET5030 via Nodelist: NODELIST.004\n\n";

struct points_layout_case {
    const char* name;
    std::vector<std::string> switches;
    std::string output;  // with "\n" line ends
};

void PrintTo(const points_layout_case& c, std::ostream* os) { *os << c.name; }

class PointsInLayout : public ::testing::TestWithParam<points_layout_case> {};

TEST_P(PointsInLayout, ListsEachNodesPointsUnderIt) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const points_layout_case& c = GetParam();
    scratch_dir dir;
    std::vector<std::string> switches = {"--with-points"};
    switches.insert(switches.end(), c.switches.begin(), c.switches.end());
    const program_result r = run_with_points(dir, switches);
    EXPECT_EQ(r.status, 0) << r.console;
    const std::string expected = crlf(c.output);
    const std::string written = dir.read("OUT.TXT");
    EXPECT_EQ(written, expected) << describe_difference(expected, written);
}

const std::vector<points_layout_case> layouts = {
    {"columns",
     {"/N5020"},
     net_5020 +
         "Host 5020               Moscow Net               Moscow            Hal White  7-095-555-5020  9600 CM\n"
         " Pnt    5               Host Point               Moscow            Hal Point   -Unpublished-   300\n"
         " Hub  100                 Hub Node               Moscow           Hugo Green  7-095-555-0100 33600 CM\n"
         "     1200                Boss Node               Moscow             Bob Boss  7-095-555-1200 14400 CM XA\n"
         " Pnt    1                Point One               Moscow              Pat One   -Unpublished-  9600 MO\n"
         " Pnt    2                Point Two           Zelenograd              Pia Two  7-095-555-9002  2400 XA\n"
         "     1201               Other Node               Moscow            Olga Hill  7-095-555-1201  2400\n"},
    {"terse",
     {"/N5030", "/T"},
     net_5030 + "Host 5030                 Tver Net             Tom Tver  7-082-555-5030  9600\n"
                "        1                Tver Node             Ann Tver  7-082-555-0001  2400\n"
                " Pnt    7               Tver Point            Tim Point   -Unpublished-  9600\n"},
    {"positional",
     {"/N5030", "/PNSB"},
     net_5030 + "   Host 5030                 Tver Net  9600\n"
                "           1                Tver Node  2400\n"
                "    Pnt    7               Tver Point  9600\n"},
    // Every net: the points whose boss the nodelist lacks come last.
    {"dialing_every_net",
     {"/N*", "/D"},
     "Zone Two,7-095-555-0002,9600,,,,,,,,,,,,\n"
     "Russia,7-095-555-0050,9600,,,,,,,,,,,,\n"
     "Moscow Net,7-095-555-5020,9600,,,,,,,,,,,,\n"
     "Host Point,-Unpublished-,300,,,,,,,,,,,,\n"
     "Hub Node,7-095-555-0100,33600,,,,,,,,,,,,\n"
     "Boss Node,7-095-555-1200,14400,,,,,,,,,,,,\n"
     "Point One,-Unpublished-,9600,,,,,,,,,,,,\n"
     "Point Two,7-095-555-9002,2400,,,,,,,,,,,,\n"
     "Other Node,7-095-555-1201,2400,,,,,,,,,,,,\n"
     "Tver Net,7-082-555-5030,9600,,,,,,,,,,,,\n"
     "Tver Node,7-082-555-0001,2400,,,,,,,,,,,,\n"
     "Tver Point,-Unpublished-,9600,,,,,,,,,,,,\n"
     "Stray Point,-Unpublished-,300,,,,,,,,,,,,\n"
     "Lost Point,-Unpublished-,300,,,,,,,,,,,,\n"},
    {"labels",
     {"/N5030", "/L"},
     net_5030 + "\x0e    Tom Tver\n\n\x0e    Tver Net\n\n\x0e      5030/0\n\n"
                "\x0e    Ann Tver\n\n\x0e    Tver Node\n\n\x0e      5030/1\n\n"
                "\x0e    Tim Point\n\n\x0e   Tver Point\n\n\x0e     5030/1.7\n\n"},
    // A shrunk nodelist with its points is a pointlist of the Point format.
    {"raw_shrunk",
     {"/K2,50,5030"},
     "Zone,2,Zone_Two,Europe,Zoe_Park,7-095-555-0002,9600,CM\n"
     "Region,50,Russia,Moscow,Rex_Brown,7-095-555-0050,9600,CM\n"
     "Host,5030,Tver_Net,Tver,Tom_Tver,7-082-555-5030,9600\n"
     ",1,Tver_Node,Tver,Ann_Tver,7-082-555-0001,2400\n"
     "Point,7,Tver_Point,Tver,Tim_Point,-Unpublished-,9600\n"},
    // The search finds a point by its own text, under its boss's net ...
    {"search_finds_a_point",
     {"/SZeleno"},
     "\n" + net_5020 +
         " Pnt    2                Point Two           Zelenograd              Pia Two  7-095-555-9002  2400 XA\n"},
    // ... and a node it finds brings all its points.
    {"search_finds_a_boss",
     {"/SAnn_Tver", "/R"},
     "\n" + net_5030 + ",1,Tver_Node,Tver,Ann_Tver,7-082-555-0001,2400\n"
                       "Point,7,Tver_Point,Tver,Tim_Point,-Unpublished-,9600\n"},
    // Every entry that holds the text, each with its points.
    {"search_of_several_entries",
     {"/STver", "/D"},
     "Tver Net,7-082-555-5030,9600,,,,,,,,,,,,\n"
     "Tver Node,7-082-555-0001,2400,,,,,,,,,,,,\n"
     "Tver Point,-Unpublished-,9600,,,,,,,,,,,,\n"},
    // In one net: neither the points of another net nor, behind the net,
    // those of a boss the nodelist lacks.
    {"search_in_one_net",
     {"/SPoint", "/N5020", "/D"},
     "Host Point,-Unpublished-,300,,,,,,,,,,,,\n"
     "Point One,-Unpublished-,9600,,,,,,,,,,,,\n"
     "Point Two,7-095-555-9002,2400,,,,,,,,,,,,\n"},
    {"search_of_a_boss_missing",
     {"/SLou_Lost", "/R"},
     "\n                LISTING FOR NET5099 via Nodelist: NODELIST.004\n\n"
     "Point,1,Lost_Point,Nowhere,Lou_Lost,-Unpublished-,300\n"},
};

INSTANTIATE_TEST_SUITE_P(Layouts, PointsInLayout, ::testing::ValuesIn(layouts),
                         [](const auto& row) { return std::string(row.param.name); });

// Without --with-points, a pointlist read changes no text listing; the
// fast scans of every net and of the search give what the slow ones give.
TEST(PointsListing, TextListingsAreUnchangedWithoutTheSwitch) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    for (const std::vector<std::string>& switches : std::vector<std::vector<std::string>>{
             {"/N5020"}, {"/N*"}, {"/N*", "/R"}, {"/SMoscow"}, {"/K2"}, {"/N5030", "/L"}}) {
        SCOPED_TRACE(switches[0]);
        scratch_dir dir;
        ASSERT_EQ(run_with_points(dir, switches, false).status, 0);
        const std::string without = dir.read("OUT.TXT");
        dir.write("OUT.TXT", "");
        ASSERT_EQ(run_with_points(dir, switches).status, 0);
        EXPECT_EQ(dir.read("OUT.TXT"), without);
    }
}

// The search in one net ends behind it also where the nodelist goes on in
// later blocks: the node of the next net, far behind its Host, is no node
// of the searched net (whose number one boss the nodelist lacks has).
TEST(PointsListing, SearchInOneNetEndsWithItsSection) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    std::vector<std::string> long_list = nodelist;
    const auto host_5030 = std::find(long_list.begin(), long_list.end(), nodelist[7]);
    ASSERT_NE(host_5030, long_list.end());
    long_list.insert(host_5030 + 1, 6000, ";S " + std::string(70, '-'));
    scratch_dir dir;
    dir.write(fixture_name, dos_text(long_list));
    dir.write("POINTS.TXT", dos_text(pointlist));
    const program_result r = run_on_fixture(dir, {points_switch, "--with-points", "/SPoint", "/N5020", "/D"});
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(dir.read("OUT.TXT"), crlf("Host Point,-Unpublished-,300,,,,,,,,,,,,\n"
                                        "Point One,-Unpublished-,9600,,,,,,,,,,,,\n"
                                        "Point Two,7-095-555-9002,2400,,,,,,,,,,,,\n"));
}

// A nodelist without a Zone line has its bosses in whichever zone the
// pointlists give them.
TEST(PointsListing, NodelistWithoutZoneTakesTheBossOfAnyZone) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    std::vector<std::string> without_zone = nodelist;
    without_zone.erase(without_zone.begin() + 1);
    ASSERT_EQ(without_zone[1].rfind("Region,", 0), 0u);
    scratch_dir dir;
    dir.write(fixture_name, dos_text(without_zone));
    dir.write("POINTS.TXT", dos_text(pointlist));
    const program_result r = run_on_fixture(dir, {points_switch, "--with-points", "/N5030", "/D"});
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(dir.read("OUT.TXT"), crlf("Tver Net,7-082-555-5030,9600,,,,,,,,,,,,\n"
                                        "Tver Node,7-082-555-0001,2400,,,,,,,,,,,,\n"
                                        "Tver Point,-Unpublished-,9600,,,,,,,,,,,,\n"));
}

// --with-points with no pointlist read says so, and lists the nodes.
TEST(PointsListing, SwitchWithoutPointlistIsWarnedOf) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    ASSERT_EQ(run_with_points(dir, {"/N5030"}, false).status, 0);
    const std::string without = dir.read("OUT.TXT");
    dir.write("OUT.TXT", "");
    const program_result r = run_with_points(dir, {"/N5030", "--with-points"}, false);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.console.find("WARNING --with-points lists the points of the pointlists read, and none was (--points)\n"),
              std::string::npos)
        << r.console;
    EXPECT_EQ(dir.read("OUT.TXT"), without);
}

std::vector<json_value> read_records(const std::string& text) {
    std::vector<json_value> records;
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t end = text.find('\n', from);
        json_value v;
        std::string error;
        EXPECT_TRUE(read_json(text.substr(from, end - from), v, error)) << error;
        records.push_back(v);
        from = end == std::string::npos ? text.size() : end + 1;
    }
    return records;
}

// Each point's record holds its line's fields, its boss's place and
// address, in the order of the listing: right behind its boss.
TEST(PointsRecords, JsonHoldsEachPointBehindItsBoss) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    ASSERT_EQ(run_with_points(dir, {"/J"}).status, 0);
    const std::vector<json_value> records = read_records(dir.read("OUT.TXT"));
    std::vector<std::string> order;
    for (const json_value& r : records) order.push_back(r["address"].text);
    EXPECT_EQ(order, (std::vector<std::string>{"2:2/0", "2:50/0", "2:5020/0", "2:5020/0.5", "2:5020/100",
                                               "2:5020/1200", "2:5020/1200.1", "2:5020/1200.2", "2:5020/1201",
                                               "2:5030/0", "2:5030/1", "2:5030/1.7", "2:5020/1.3",
                                               "2:5099/9.1"}));
    // The points' lines in the order of the records that are points.
    const std::vector<int> point_lines = {6, 3, 4, 8, 12, 10};
    std::size_t next = 0;
    for (const json_value& r : records) {
        if (r["point"].type == json_value::kind::null) {
            EXPECT_EQ(r["boss"].type, json_value::kind::null) << r["address"].text;
            continue;
        }
        ASSERT_LT(next, point_lines.size());
        const std::string& l = pointlist.at(static_cast<std::size_t>(point_lines[next++] - 1));
        const std::vector<std::string> f = split_fields(l);
        EXPECT_EQ(r["point"].text, f[1]) << l;
        EXPECT_EQ(r["address"].text, r["boss"].text + "." + f[1]) << l;
        EXPECT_EQ(r["boss"].text, r["zone"].text + ":" + r["net"].text + "/" + r["node"].text) << l;
        EXPECT_EQ(r["keyword"].text, f[0]) << l;
        EXPECT_EQ(r["system"].text, blanked(f[2])) << l;
        EXPECT_EQ(r["location"].text, blanked(f[3])) << l;
        EXPECT_EQ(r["sysop"].text, blanked(f[4])) << l;
        EXPECT_EQ(r["phone"].text, f[5]) << l;
        EXPECT_EQ(r["speed"].text, f[6]) << l;
        std::vector<std::string> flags;
        for (const json_value& flag : r["flags"].items) flags.push_back(flag.text);
        EXPECT_EQ(flags, std::vector<std::string>(f.begin() + 7, f.end())) << l;
    }
    EXPECT_EQ(next, point_lines.size());
    // A point has its boss's place in the tree; the boss that the nodelist
    // lacks has none but its address.
    EXPECT_EQ(records[6]["hub"].text, "100");
    EXPECT_EQ(records[6]["region"].text, "50");
    EXPECT_EQ(records[13]["region"].type, json_value::kind::null);
}

// Once a pointlist is read, a node's record gains "point": null (the CSV
// a point column) and nothing else; with none read it is as it was.
TEST(PointsRecords, NodeRecordsGainOnlyThePointField) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    for (const char* form : {"/J", "/V"}) {
        SCOPED_TRACE(form);
        scratch_dir dir;
        ASSERT_EQ(run_with_points(dir, {form}, false).status, 0);
        const std::string without = dir.read("OUT.TXT");
        ASSERT_EQ(run_with_points(dir, {form}).status, 0);
        const std::string with = dir.read("OUT.TXT");
        std::string nodes_of_with;
        for (std::size_t from = 0; from < with.size();) {
            const std::size_t end = with.find('\n', from) + 1;
            std::string record = with.substr(from, end - from);
            from = end;
            if (std::string(form) == "/J") {
                if (record.find("\"point\":null,") == std::string::npos) continue;
                record.erase(record.find("\"point\":null,"), 13);
            } else {
                // The fifth column: empty in a node's row.
                std::size_t comma = 0;
                for (int k = 0; k < 4; ++k) comma = record.find(',', comma) + 1;
                const std::size_t point_end = record.find(',', comma);
                const std::string point = record.substr(comma, point_end - comma);
                if (point != "" && point != "point") continue;
                record.erase(comma, point_end - comma + 1);
            }
            nodes_of_with += record;
        }
        EXPECT_EQ(nodes_of_with, without) << describe_difference(without, nodes_of_with);
    }
}

// A pointlist read as the nodelist has points and no nodes: its records
// and its listing of every net are its points.
TEST(PointsRecords, PointlistAsTheNodelistGivesItsPoints) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write("POINTS.TXT", dos_text(pointlist));
    program_result r = run_karven(dir, {.args = {"/IPOINTS.TXT", "/OOUT.TXT", "/J"}});
    ASSERT_EQ(r.status, 0) << r.console;
    std::vector<std::string> addresses;
    for (const json_value& v : read_records(dir.read("OUT.TXT"))) addresses.push_back(v["address"].text);
    EXPECT_EQ(addresses,
              (std::vector<std::string>{"2:5020/0.5", "2:5020/1.3", "2:5020/1200.1", "2:5020/1200.2", "2:5030/1.7",
                                        "2:5099/9.1"}));
    r = run_karven(dir, {.args = {"/IPOINTS.TXT", "/OOUT.TXT", "/N*", "/D", "--with-points"}});
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(dir.read("OUT.TXT"), crlf("Host Point,-Unpublished-,300,,,,,,,,,,,,\n"
                                        "Stray Point,-Unpublished-,300,,,,,,,,,,,,\n"
                                        "Point One,-Unpublished-,9600,,,,,,,,,,,,\n"
                                        "Point Two,7-095-555-9002,2400,,,,,,,,,,,,\n"
                                        "Tver Point,-Unpublished-,9600,,,,,,,,,,,,\n"
                                        "Lost Point,-Unpublished-,300,,,,,,,,,,,,\n"));
}

// /F of a point with /J writes the point's record, with its boss's place
// from the nodelist; a point that is in no pointlist is warned of.
TEST(PointsRecords, FindByAddressGivesThePointsRecord) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    const program_result r = run_with_points(dir, {"/J", "/F2:5020/1200.2", "/F2:5020/1200.9"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.console.find("\nPoint 2:5020/1200.9 not found in the pointlists\n"), std::string::npos) << r.console;
    const std::vector<json_value> records = read_records(dir.read("OUT.TXT"));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["address"].text, "2:5020/1200.2");
    EXPECT_EQ(records[0]["boss"].text, "2:5020/1200");
    EXPECT_EQ(records[0]["hub"].text, "100");
    EXPECT_EQ(records[0]["system"].text, "Point Two");
}

TEST(PointsRecords, JqAndSqliteReadThePoints) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    if (have_command("jq")) {
        ASSERT_EQ(run_with_points(dir, {"/J"}).status, 0);
        ASSERT_TRUE(run_in(dir, "{ jq -r 'select(.point != null) | \"\\(.boss) \\(.point) \\(.system)\"' OUT.TXT > q.txt; }"));
        EXPECT_EQ(dir.read("q.txt"),
                  "2:5020/0 5 Host Point\n2:5020/1200 1 Point One\n2:5020/1200 2 Point Two\n2:5030/1 7 Tver Point\n"
                  "2:5020/1 3 Stray Point\n2:5099/9 1 Lost Point\n");
        // The search takes the point that holds its text, as the listing does.
        ASSERT_EQ(run_with_points(dir, {"/J", "/SZeleno"}).status, 0);
        EXPECT_TRUE(run_in(dir, "jq -e -s 'length == 1 and .[0].address == \"2:5020/1200.2\" and .[0].keyword == \"Pvt\"' OUT.TXT"));
    }
    if (have_command("sqlite3")) {
        ASSERT_EQ(run_with_points(dir, {"/V"}).status, 0);
        std::vector<std::vector<std::string>> rows;
        std::string error;
        ASSERT_TRUE(read_csv(dir.read("OUT.TXT"), rows, error)) << error;
        EXPECT_EQ(rows[0][4], "point");
        // Each point joined to its boss by the boss's zone, net and node.
        ASSERT_TRUE(run_in(dir, "{ sqlite3 p.db -cmd '.mode csv' '.import OUT.TXT nodes' '.mode list' "
                                "\"select p.address, b.system from nodes p join nodes b on b.zone = p.zone and "
                                "b.net = p.net and b.node = p.node and b.point = '' where p.point != '' "
                                "order by p.rowid\" > q.txt; }"));
        EXPECT_EQ(dir.read("q.txt"),
                  "2:5020/0.5|Moscow Net\n2:5020/1200.1|Boss Node\n2:5020/1200.2|Boss Node\n2:5030/1.7|Tver Node\n");
    }
}

}  // namespace
}  // namespace karven::test
