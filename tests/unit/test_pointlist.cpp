// The pointlist reader: each shape of list against the points read from
// it, the lines it skips and why, and the look-ups of the table.
#include "nodelist/line_reader.hpp"
#include "nodelist/pointlist.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace karven::test {
namespace {

// A folder of its own for the lists, removed at the end.
struct list_folder {
    std::string path;
    list_folder() {
        // mkdtemp writes the folder's real name over the X characters in place, so the template
        // has to be a writable array and not a string literal.
        char name[] = "/tmp/karven-points-XXXXXX";
        path = ::mkdtemp(name) ? name : "";
    }
    // The quotes keep the path one word for the shell. The odd "(void)!" is there because a plain
    // cast to void does not quiet GCC's unused-result warning for std::system.
    ~list_folder() { (void)!std::system(("rm -rf '" + path + "'").c_str()); }
    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string file = path + "/" + name;
        // O_TRUNC lets a later write of the same name replace the earlier list rather than leave
        // old bytes behind a shorter one.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        (void)!::write(fd, bytes.data(), bytes.size());
        ::close(fd);
        return file;
    }
};

// `end` goes behind the last line too, so {"a", "b"} with "\n" gives "a\nb\n" and the text does
// not stop in the middle of a line.
std::string joined(const std::vector<std::string>& lines, const std::string& end) {
    std::string text;
    for (const std::string& l : lines) text += l + end;
    return text;
}

// Reads `file` into `table` as one list of the run.
const pointlist_file& read_file(const std::string& file, point_table& table, int zone = 2) {
    text_input in;
    // An EXPECT and not an ASSERT, since GoogleTest's fatal checks can only return from a function
    // of type void, and this one returns a reference.
    EXPECT_EQ(open_input(in, file), 0) << file;
    // Kept as a reference so that callers can look at the same record again after
    // finish_point_table, which is when repeated points have been found. The table has to outlive
    // it.
    const pointlist_file& read = read_pointlist(in, file, zone, table);
    close_input(in);
    return read;
}

// "2:5020/1200.1 Pvt Sys_One @3": a point as read, with its keyword as
// written, its system and its line.
std::vector<std::string> shown(const point_table& table) {
    std::vector<std::string> points;
    for (const point_entry& p : table.points) {
        const entry_text e = split_point(p);
        // An empty keyword still leaves its two blanks, which is why the expected texts of plain
        // ",1,..." lines read "2:5020/1200.1  Sys_One @3" with a double blank.
        points.push_back(format_point_address(p.zone, p.net, p.node, p.number) + " " + std::string(e.keyword) + " " +
                         std::string(e.system) + " @" + std::to_string(p.line_number));
    }
    return points;
}

// The last two members have defaults, so a case names them only when its list depends on an
// assumed zone. Those cases use 5 rather than 2, so that a reader ignoring the zone it is handed
// would fail.
struct shape_case {
    std::string name;
    std::vector<std::string> lines;
    pointlist_format format;
    std::vector<std::string> points;  // in the table's order
    int zone = 2;                     // of a list without a Zone line
    bool zone_assumed = false;        // Point format without a Zone line: `zone` taken
};

const std::vector<shape_case> shapes = {
    {"boss_with_each_keyword",
     {";A Pointlist for Friday, January 4, 1991 -- Day number 004 : 12345", "Boss,2:5020/1200",
      ",1,Sys_One,Moscow,Ann,-Unpublished-,300,XA", "Pvt,2,Sys_Two,Moscow,Bob,-Unpublished-,300",
      "Hold,3,Sys_Three,Moscow,Cy,-Unpublished-,300", "Down,4,Sys_Four,Moscow,Di,-Unpublished-,300",
      "Point,5,Sys_Five,Moscow,Ed,-Unpublished-,300"},
     pointlist_format::boss,
     {"2:5020/1200.1  Sys_One @3", "2:5020/1200.2 Pvt Sys_Two @4", "2:5020/1200.3 Hold Sys_Three @5",
      "2:5020/1200.4 Down Sys_Four @6", "2:5020/1200.5 Point Sys_Five @7"}},
    {"boss_with_point_zero_domain_and_trailing_fields",
     {"Boss,2:5020/1200.0", ",1,A,B,C,-Unpublished-,300", "Boss,2:5030/7@fidonet,Boss_Seven,Kazan,Vic,7-7,9600,CM",
      ",9,D,E,F,-Unpublished-,300", ",3,G,H,I,-Unpublished-,300"},
     pointlist_format::boss,
     {"2:5020/1200.1  A @2", "2:5030/7.3  G @5", "2:5030/7.9  D @4"}},
    {"any_letter_case",
     {"BOSS,2:5020/1200", "pvt,1,A,B,C,-Unpublished-,300", "POINT,2,D,E,F,-Unpublished-,300", "bOsS,1:1/1",
      "hold,4,G,H,I,-Unpublished-,300"},
     pointlist_format::boss,
     {"1:1/1.4 hold G @5", "2:5020/1200.1 pvt A @2", "2:5020/1200.2 POINT D @3"}},
    {"point_format_with_zone",
     {";A Pointlist", "Zone,2,Zone_Two,Europe,Z,-Unpublished-,300", "Region,50,Russia,Moscow,R,-Unpublished-,300",
      ",5,Indep,Tula,N,-Unpublished-,300", "Point,1,P1,Tula,X,-Unpublished-,300",
      "Host,5020,Moscow_Net,Moscow,H,-Unpublished-,300", "Hub,100,Hub_One,Moscow,U,-Unpublished-,300",
      ",1200,Boss_Node,Moscow,B,-Unpublished-,300", "Point,1,P2,Moscow,Y,-Unpublished-,300",
      "Point,2,P3,Moscow,Y,-Unpublished-,300", "Pvt,1201,Other,Moscow,O,-Unpublished-,300",
      "point,7,P4,Moscow,W,-Unpublished-,300", "Hub,200,Hub_Two,Moscow,U,-Unpublished-,300",
      "Point,3,P5,Moscow,V,-Unpublished-,300"},
     pointlist_format::point,
     {"2:50/5.1 Point P1 @5", "2:5020/200.3 Point P5 @14", "2:5020/1200.1 Point P2 @9", "2:5020/1200.2 Point P3 @10",
      "2:5020/1201.7 point P4 @12"}},
    {"point_format_without_zone",
     {"host,5020,Moscow_Net,Moscow,H,-Unpublished-,300", ",1200,Boss_Node,Moscow,B,-Unpublished-,300",
      "Point,1,P2,Moscow,Y,-Unpublished-,300"},
     pointlist_format::point,
     {"5:5020/1200.1 Point P2 @3"},
     5,
     true},
    // A Boss without a zone is in the list's zone; zone 0 is kept as written.
    {"boss_without_zone",
     {"Boss,5020/1200", ",1,A,B,C,-Unpublished-,300", "Boss,0:5020/1", ",2,D,E,F,-Unpublished-,300"},
     pointlist_format::boss,
     {"0:5020/1.2  D @4", "5:5020/1200.1  A @2"},
     5},
    {"no_pointlist",
     {";A nodelist", "Zone,2,Zone_Two,Europe,Z,-Unpublished-,300", ",1,A,B,C,-Unpublished-,300"},
     pointlist_format::none,
     {}},
};

TEST(PointlistShapes, GiveTheirPointsInEveryLineEndAndArchive) {
    // Asked once for the whole run. Without a zip program the archive form is passed over, while
    // the two plain forms are still checked.
    const bool have_zip = std::system("command -v zip >/dev/null 2>&1") == 0;
    for (const shape_case& c : shapes) {
        for (const std::string form : {"lf", "crlf_ctrl_z", "zip"}) {
            if (form == "zip" && !have_zip) continue;
            SCOPED_TRACE(c.name + " " + form);
            // A new folder for each form, because zip adds to an archive that already exists and
            // an old PTS.004 could be mistaken for the new one.
            const list_folder folder;
            // The DOS end-of-file byte stands alone behind the last line end. It must not be taken
            // for a line of its own, which the check for no skipped lines below would show. The
            // zipped list is this CR LF form as well.
            std::string file = folder.write("PTS.004", form == "lf" ? joined(c.lines, "\n") : joined(c.lines, "\r\n") + "\x1a");
            if (form == "zip") {
                // Changing into the folder first makes the archive hold the bare name PTS.004 and
                // not the whole path.
                ASSERT_EQ(std::system(("cd '" + folder.path + "' && zip -q PTS.Z04 PTS.004").c_str()), 0);
                file = folder.path + "/PTS.Z04";
            }
            point_table table;
            const pointlist_file& read = read_file(file, table, c.zone);
            EXPECT_EQ(read.format, c.format);
            EXPECT_EQ(read.skipped, 0u);
            EXPECT_EQ(read.points, c.points.size());
            EXPECT_EQ(read.zone_assumed, c.zone_assumed);
            // Has to come before shown(), whose expected order is that of the finished table.
            finish_point_table(table);
            EXPECT_EQ(shown(table), c.points);
        }
    }
}

TEST(PointlistShapes, AreRecognisedFromTheirFirstBytes) {
    for (const shape_case& c : shapes) {
        const std::string text = joined(c.lines, "\r\n");
        // Works on the text alone, with no file, table or zone, so a list can be told from a
        // nodelist before it is read.
        EXPECT_EQ(recognise_pointlist(text), c.format) << c.name;
    }
    // A nodelist entry whose unknown keyword is "Boss" has a node number, not a boss address.
    EXPECT_EQ(recognise_pointlist(std::string_view("Zone,1,Z\nHost,102,N\nBoss,5,Name,City,Sysop,1-555,2400\n")),
              pointlist_format::none);
    // The keyword is matched in any letter case and the first Zone line counts: 3 from "ZONE,3",
    // not 2 from the later line. With no Zone line the answer is -1, and a Host's 3 is not
    // mistaken for one.
    EXPECT_EQ(first_zone_in(std::string_view(";x\nZONE,3,Z\nZone,2,Y\n")), 3);
    EXPECT_EQ(first_zone_in(std::string_view(";x\nHost,3,Z\n")), -1);
}

struct fault_case {
    std::string name;
    std::vector<std::string> lines;
    std::vector<std::string> points;
    std::vector<std::pair<point_fault_kind, std::size_t>> faults;  // kind and line, as shown
    // Kept apart from the size of `faults`, since a list can skip more lines than it keeps faults
    // for.
    std::size_t skipped;
};

TEST(PointlistFaults, SkipTheLineAndSayWhere) {
    const std::vector<fault_case> cases = {
        {"point_before_any_boss",
         {";head", ",1,A,B,C,D,300", "Boss,2:5020/1200", ",2,E,F,G,H,300"},
         {"2:5020/1200.2  E @4"},
         {{point_fault_kind::no_boss, 2}},
         1},
        {"boss_that_is_no_address_loses_its_points",
         {"Boss,2:5020/12x0", ",1,A,B,C,D,300", ",2,A,B,C,D,300", "Boss,2:5020/1.3", ",3,A,B,C,D,300", "Boss,2:1/1",
          ",4,E,F,G,H,300"},
         {"2:1/1.4  E @7"},
         {{point_fault_kind::bad_boss, 1}, {point_fault_kind::no_boss, 2}, {point_fault_kind::no_boss, 3},
          {point_fault_kind::bad_boss, 4}, {point_fault_kind::no_boss, 5}},
         5},
        {"numbers_out_of_range",
         {"Boss,2:5020/1200", ",0,A,B,C,D,300", ",65536,A,B,C,D,300", ",x,A,B,C,D,300", ",,A,B,C,D,300",
          ",65535,E,F,G,H,300"},
         {"2:5020/1200.65535  E @6"},
         {{point_fault_kind::bad_number, 2}, {point_fault_kind::bad_number, 3}, {point_fault_kind::bad_number, 4},
          {point_fault_kind::bad_number, 5}},
         4},
        {"number_repeated_under_one_boss",
         {"Boss,2:5020/1200", ",1,A,B,C,D,300", ",1,X,B,C,D,300", "Boss,2:5020/1201", ",1,E,F,G,H,300",
          "Boss,2:5020/1200", ",1,Y,B,C,D,300"},
         {"2:5020/1200.1  A @2", "2:5020/1201.1  E @5"},
         {{point_fault_kind::repeated_number, 3}, {point_fault_kind::repeated_number, 7}},
         2},
        {"point_format_point_before_any_node",
         {"Point,1,A,B,C,D,300", "Host,5020,N,M,H,D,300", "Point,2,E,F,G,H,300"},
         {"2:5020/0.2 Point E @3"},
         {{point_fault_kind::no_boss, 1}},
         1},
    };
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.name);
        const list_folder folder;
        point_table table;
        const pointlist_file& read = read_file(folder.write("PTS.004", joined(c.lines, "\n")), table);
        // Repeated numbers are among the expected faults, so the faults and the skipped count are
        // compared after this call.
        finish_point_table(table);
        EXPECT_EQ(read.skipped, c.skipped);
        // Must stop the test on a mismatch, because the loop indexes both lists by the size of
        // one.
        ASSERT_EQ(read.faults.size(), c.faults.size());
        for (std::size_t i = 0; i < c.faults.size(); ++i) {
            EXPECT_EQ(read.faults[i].kind, c.faults[i].first) << i;
            EXPECT_EQ(read.faults[i].line_number, c.faults[i].second) << i;
        }
        EXPECT_EQ(shown(table), c.points);
    }
}

TEST(PointlistFaults, ManyAreCountedAndTheFirstKept) {
    std::vector<std::string> lines = {"Boss,2:5020/1200"};
    for (int i = 0; i < 3000; ++i) lines.push_back(",0,A,B,C,D,300");
    lines.push_back(",1,A,B,C,D,300");
    lines.push_back(",1,A,B,C,D,300");  // found once all are read, and shown among the first by its line
    lines.insert(lines.begin() + 3, ",7,A,B,C,D,300");
    lines.insert(lines.begin() + 4, ",7,A,B,C,D,300");
    const list_folder folder;
    point_table table;
    const pointlist_file& read = read_file(folder.write("PTS.004", joined(lines, "\n")), table);
    finish_point_table(table);
    // 3000 lines numbered 0, plus the second 7 and the second 1. The points left are one 7 and one
    // 1.
    EXPECT_EQ(read.skipped, 3002u);
    ASSERT_EQ(read.faults.size(), shown_point_faults);
    EXPECT_EQ(read.faults.front().line_number, 2u);
    // Lines 2 and 3 bad, 4 and 5 the same point, 6 and 7 bad.
    EXPECT_EQ(read.faults[2].kind, point_fault_kind::repeated_number);
    // The fault names the repeating line, and first_line names the one whose point stands. Faults
    // are in order of line although repeats are found late: 2, 3, 5, 6, 7.
    EXPECT_EQ(read.faults[2].line_number, 5u);
    EXPECT_EQ(read.faults[2].first_line, 4u);
    EXPECT_EQ(read.faults.back().line_number, 7u);
    EXPECT_EQ(read.points, 2u);

    // Lines before the first Boss line are counted alike, none of them kept.
    std::vector<std::string> orphans(2000, ",1,A,B,C,D,300");
    orphans.insert(orphans.end(), {"Boss,2:5020/1", ",1,A,B,C,D,300"});
    // Goes into the same table as a second list. Its boss 2:5020/1 is not the first list's
    // 2:5020/1200, so the equal point numbers do not clash.
    const pointlist_file& early = read_file(folder.write("PTS.005", joined(orphans, "\n")), table);
    finish_point_table(table);
    EXPECT_EQ(early.skipped, 2000u);
    ASSERT_EQ(early.faults.size(), shown_point_faults);
    EXPECT_EQ(early.faults.back().kind, point_fault_kind::no_boss);
    // Each of the first 2000 lines is a fault, so the last one kept stands on the line equal to
    // the number kept.
    EXPECT_EQ(early.faults.back().line_number, shown_point_faults);
    EXPECT_EQ(early.points, 1u);
    EXPECT_FALSE(early.zone_assumed);
}

TEST(PointTable, FindsTheBossesPointsAndOnePointAcrossLists) {
    const list_folder folder;
    point_table table;
    (void)read_file(folder.write("Z2PNT.004", joined({"Boss,2:5020/1200", ",7,A,B,C,D,300", ",1,E,B,C,D,300",
                                                      "Boss,2:5020/12", ",1,F,B,C,D,300", "Boss,1:5020/1200", ",2,G,B,C,D,300"},
                                                     "\n")),
                    table);
    // A region's list beside its zone's: the points both give are the first list's.
    const pointlist_file& region =
        read_file(folder.write("R50PNT.004", joined({"Boss,2:5020/1200", ",1,X,B,C,D,300", ",3,H,B,C,D,300"}, "\n")), table);
    // Both of the region's points count here, though point 1 was in the zone's list as well. That
    // overlap is checked through given_before once the table is finished.
    EXPECT_EQ(region.points, 2u);
    finish_point_table(table);
    EXPECT_EQ(table.files[1].given_before, 1u);
    std::vector<std::string> numbers;
    for (const point_entry& p : points_of(table, 2, 5020, 1200))
        numbers.push_back(std::to_string(p.number) + std::string(split_point(p).system));
    // Number and system together show which list won: 1 is E from the first list and not X from
    // the second, while 3 comes from the second and still sorts between 1 and 7.
    EXPECT_EQ(numbers, (std::vector<std::string>{"1E", "3H", "7A"}));
    EXPECT_TRUE(points_of(table, 2, 5020, 1201).empty());
    EXPECT_EQ(points_of(table, 1, 5020, 1200).size(), 1u);
    ASSERT_NE(find_point(table, 2, 5020, 1200, 3), nullptr);
    // A point holds the index of its list in table.files, and the list's name is the path it was
    // opened with.
    EXPECT_EQ(table.files[find_point(table, 2, 5020, 1200, 3)->file].name, folder.path + "/R50PNT.004");
    // Point 2 of 5020/1200 exists in zone 1 alone, so asking in zone 2 finds nothing, while -1
    // below finds it.
    EXPECT_EQ(find_point(table, 2, 5020, 1200, 2), nullptr);
    ASSERT_NE(find_point(table, -1, 5020, 1200, 2), nullptr);  // any zone
    EXPECT_EQ(find_point(table, -1, 5020, 1200, 2)->zone, 1);
    EXPECT_EQ(find_point(table, 2, 5020, 12, 1)->line_number, 5u);
}

}  // namespace
}  // namespace karven::test
