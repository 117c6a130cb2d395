// The --sqlite database: read back with sqlite3 (types, counts, the flag
// query, the README's queries), replaced whole under a reader that has it
// open, and left as it was by a run that cannot make it.
#include "support/nodelist_expect.hpp"
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace karven::test {
namespace {

// Zone 1, then zone 2 with region 50 and net 5020: a hub, a node with
// many flags, a Hold node whose sysop is written in cp437 and whose flags
// have empty ones, a Down node with a speed that is no number, a Pvt node
// without flags.
const std::vector<std::string> week = {
    ";A FidoNet Nodelist for Friday, May 2, 2025 -- Day number 122",
    "Zone,1,North_America,Karvenfield_ON,Zed_Smith,1-555-555-0001,9600,CM,XA",
    ",1,Zone_Desk,Karvenfield_ON,Ann_Jones,1-555-555-0002,33600,CM,IBN,INA:z1.example.org",
    "Zone,2,Europe,Elsewhere,Zoe_Park,2-555-555-0002,9600,CM,IBN:z2.example.org",
    "Region,50,Russia,Moscow,Rex_Brown,7-495-555-0050,9600,CM",
    "Host,5020,Moscow_Net,Moscow,Hal_White,7-495-555-5020,9600,CM,XA,IBN,INA:net.example.ru",
    "Hub,100,Hub_Node,Moscow,Hugo_Green,7-495-555-1100,33600,CM,IBN:24555,INA:hub.example.ru",
    ",1200,MSX_Vision,Moscow,Oleg_Blashuck,7-495-604-1642,9600,XA,CM,V32T,V34,H16,IBN,INA:f1200.metal.ru",
    "Hold,7,Resting,Moscow,J\x94rg_\x9A"
    "ban,-Unpublished-,300,,CM,,",
    "Down,8,Gone,Moscow,Sy_Op,7-495-555-0008,XX,ITN",
    "Pvt,9,Private,Moscow,Pia_Rose,-Unpublished-,2400",
};

const std::vector<std::string> cp437 = {"--charset=cp437"};

program_result run_database(const scratch_dir& dir, const std::vector<std::string>& lines,
                            const std::vector<std::string>& switches, const std::vector<std::string>& runner = {}) {
    dir.write("NODELIST.122", dos_text(lines));
    std::vector<std::string> args = {"/INODELIST.122"};
    args.insert(args.end(), switches.begin(), switches.end());
    return run_karven(dir, {.args = args, .clock = "2025-05-05 12:00:00", .runner = runner});
}

// What sqlite3 prints for `sql` on the database `db` in the folder, its
// errors included.
std::string query(const scratch_dir& dir, const std::string& db, const std::string& sql) {
    dir.write("query.sql", sql);
    const std::string command = "cd '" + dir.path + "' && sqlite3 -bail '" + db + "' < query.sql 2>&1";
    std::string text;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "cannot run sqlite3";
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, n);
    ::pclose(pipe);
    return text;
}

std::size_t count_flags(const std::vector<std::string>& lines) {
    std::size_t flags = 0;
    for (const std::string& l : lines) {
        if (l.starts_with(";")) continue;
        std::vector<std::string> fields;
        std::stringstream in(l);
        for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
        for (std::size_t i = 7; i < fields.size(); ++i) flags += fields[i].empty() ? 0u : 1u;
    }
    return flags;
}

TEST(Database, HoldsTypedRowsOfEveryEntryAndItsFlags) {
    if (!have_faketime() || !have_command("sqlite3")) GTEST_SKIP() << "faketime or sqlite3 is not installed";
    scratch_dir dir;
    const program_result r = run_database(dir, week, {"--sqlite", "nodes.db", "--charset=cp437"});
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.console.find("Using OUTPUT FILE : nodes.db\n\nProcessing...\n\nWriting the entries into the database\n"),
              std::string::npos)
        << r.console;
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(query(dir, "nodes.db", "SELECT count(*) FROM nodes; SELECT count(*) FROM flags;"),
              "10\n" + std::to_string(count_flags(week)) + "\n");
    // A number is stored as one, a text as text; a speed that is no number is NULL.
    EXPECT_EQ(query(dir, "nodes.db",
                    "SELECT DISTINCT typeof(zone), typeof(region), typeof(net), typeof(node), typeof(keyword),"
                    " typeof(system), typeof(location), typeof(sysop), typeof(phone), typeof(speed), typeof(flags),"
                    " typeof(day), typeof(year) FROM nodes WHERE zone = 2 AND node > 0 AND keyword <> 'Down';"
                    "SELECT typeof(speed), typeof(region) FROM nodes WHERE keyword IN ('Down', 'Zone') ORDER BY id;"),
              "integer|integer|integer|integer|text|text|text|text|text|integer|text|integer|integer\n"
              "integer|null\ninteger|null\nnull|integer\n");
    EXPECT_EQ(query(dir, "nodes.db", "SELECT * FROM nodes WHERE address = '2:5020/100';"),
              "6|2|50|5020|100|2:5020/100|Hub|Hub Node|Moscow|Hugo Green|7-495-555-1100|33600|"
              "CM,IBN:24555,INA:hub.example.ru|100|122|2025\n");
    EXPECT_EQ(query(dir, "nodes.db", "SELECT system, location, sysop, phone FROM nodes WHERE address = '1:1/1';"),
              "Zone Desk|Karvenfield ON|Ann Jones|1-555-555-0002\n");
    // Names in UTF-8 from cp437, and the flags without their empty ones.
    EXPECT_EQ(query(dir, "nodes.db", "SELECT sysop, flags, speed FROM nodes WHERE keyword = 'Hold';"),
              "J\xC3\xB6rg \xC3\x9C"
              "ban|CM|300\n");
    EXPECT_EQ(query(dir, "nodes.db", "SELECT name, value IS NULL FROM flags WHERE node = 7 ORDER BY rowid;"),
              "XA|1\nCM|1\nV32T|1\nV34|1\nH16|1\nIBN|1\nINA|0\n");
    // Every binkp node, through the index on the flag's name.
    const std::string binkp =
        "SELECT n.address, f.value FROM flags f JOIN nodes n ON n.id = f.node WHERE f.name = 'IBN' ORDER BY n.id;";
    EXPECT_EQ(query(dir, "nodes.db", binkp),
              "1:1/1|\n2:2/0|z2.example.org\n2:5020/0|\n2:5020/100|24555\n2:5020/1200|\n");
    EXPECT_NE(query(dir, "nodes.db", "EXPLAIN QUERY PLAN " + binkp).find("USING INDEX flags_by_name"),
              std::string::npos);
    EXPECT_NE(query(dir, "nodes.db", "EXPLAIN QUERY PLAN SELECT * FROM nodes WHERE zone = 2 AND net = 5020 AND node = 1;")
                  .find("USING INDEX nodes_by_address"),
              std::string::npos);
    EXPECT_NE(query(dir, "nodes.db", "EXPLAIN QUERY PLAN SELECT * FROM nodes WHERE year = 2025 AND day = 122;")
                  .find("USING INDEX nodes_by_day"),
              std::string::npos);

    // An entry whose number is none has no node and no address; a list
    // whose first line names no year has none, and its day from its name.
    ASSERT_EQ(run_database(dir, {week[3], week[5], ",x1,No_Number,Moscow,Sy_Op,7-495,2400"}, {"--sqlite=other.db"}).status,
              0);
    EXPECT_EQ(query(dir, "other.db", "SELECT typeof(node), typeof(address), net, typeof(year), day FROM nodes WHERE id = 3;"),
              "null|null|5020|null|122\n");
}

// A number 0 is a number, not an unknown one: the node of a Host, hub 0
// and what is under it. A NUL byte in a name, which readers of the text
// take for its end, is stored as U+FFFD.
TEST(Database, HoldsZeroAsANumberAndANulAsAReplacementCharacter) {
    if (!have_faketime() || !have_command("sqlite3")) GTEST_SKIP() << "faketime or sqlite3 is not installed";
    scratch_dir dir;
    const program_result r = run_database(
        dir, {week[0], week[3], week[5], "Hub,0,Hub_Zero,Moscow,Hugo,7-495-555-1100,9600,CM",
              std::string(",6,Nul\0Name,Mos\0cow,Ann,7-495-555-0006,9600,CM", 46)},
        {"--sqlite=zero.db"});
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(query(dir, "zero.db", "SELECT address, typeof(node), node, typeof(hub), hub FROM nodes WHERE net = 5020 ORDER BY id;"),
              "2:5020/0|integer|0|null|\n2:5020/0|integer|0|integer|0\n2:5020/6|integer|6|integer|0\n");
    EXPECT_EQ(query(dir, "zero.db", "SELECT hex(system), hex(location) FROM nodes WHERE node = 6;"),
              "4E756CEFBFBD4E616D65|4D6F73EFBFBD636F77\n");
}

// The three queries of the README's section on the database, run as the
// README writes them on the week above.
TEST(Database, ReadmeQueriesGiveWhatTheyPromise) {
    if (!have_faketime() || !have_command("sqlite3")) GTEST_SKIP() << "faketime or sqlite3 is not installed";
    scratch_dir dir;
    ASSERT_EQ(run_database(dir, week, {"--sqlite=nodes.db", "--charset=cp437"}).status, 0);
    std::ifstream readme(std::string(KARVEN_SOURCE_DIR) + "/README.md");
    std::vector<std::string> queries;
    bool in_section = false;
    for (std::string l; std::getline(readme, l);) {
        if (l.starts_with("## ")) in_section = l == "## The list in a database";
        if (in_section && l.starts_with("sqlite3 nodes.db ")) queries.push_back(l);
    }
    ASSERT_EQ(queries.size(), 3u);
    const std::vector<std::string> expected = {
        "1|2\n2|8\n",
        "1:1/1|Zone Desk|\n2:2/0|Europe|z2.example.org\n2:5020/0|Moscow Net|\n2:5020/100|Hub Node|24555\n"
        "2:5020/1200|MSX Vision|\n",
        "2:5020/7|Hold|Resting|J\xC3\xB6rg \xC3\x9C"
        "ban\n2:5020/8|Down|Gone|Sy Op\n",
    };
    for (std::size_t i = 0; i < queries.size(); ++i) {
        dir.write("q.sh", queries[i] + " > q.txt 2>&1\n");
        EXPECT_TRUE(run_in(dir, "sh q.sh")) << queries[i];
        EXPECT_EQ(dir.read("q.txt"), expected[i]) << queries[i];
    }
}

struct selection_case {
    const char* name;
    std::vector<std::string> switches;
    std::string addresses;  // of the rows, in order
};

void PrintTo(const selection_case& c, std::ostream* os) { *os << c.name; }

class DatabaseOfSelection : public ::testing::TestWithParam<selection_case> {};

TEST_P(DatabaseOfSelection, HoldsTheSelectedEntries) {
    if (!have_faketime() || !have_command("sqlite3")) GTEST_SKIP() << "faketime or sqlite3 is not installed";
    const selection_case& c = GetParam();
    scratch_dir dir;
    std::vector<std::string> switches = c.switches;
    switches.push_back("--sqlite=nodes.db");
    const program_result r = run_database(dir, week, switches);
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(query(dir, "nodes.db", "SELECT group_concat(address, ' ') FROM (SELECT address FROM nodes ORDER BY id);"),
              c.addresses + "\n");
}

const std::vector<selection_case> selections = {
    {"one_net", {"/N5020"}, "2:5020/0 2:5020/100 2:5020/1200 2:5020/7 2:5020/8 2:5020/9"},
    {"shrunk_zone", {"/K1"}, "1:1/0 1:1/1"},
    {"search", {"/SMoscow_Net"}, "2:5020/0"},
    {"by_address", {"/F2:5020/1200,1/1"}, "1:1/1 2:5020/1200"},
};

INSTANTIATE_TEST_SUITE_P(Selections, DatabaseOfSelection, ::testing::ValuesIn(selections),
                         [](const auto& row) { return std::string(row.param.name); });

long long count_rows(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    long long n = -1;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM nodes", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return n;
}

long long count_rows_in(const std::string& path) {
    sqlite3* db = nullptr;
    long long n = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) n = count_rows(db);
    sqlite3_close(db);
    return n;
}

bool has_temp_files(const scratch_dir& dir, const std::string& folder = ".") {
    DIR* d = ::opendir((dir.path + "/" + folder).c_str());
    bool found = false;
    while (const dirent* e = d ? ::readdir(d) : nullptr) found = found || std::string(e->d_name).starts_with(".karven-");
    if (d) ::closedir(d);
    return found;
}

// A reader that has last week's database open goes on reading last week's
// rows while the run replaces it; a reader that opens it afterwards reads
// this week's. A link to the database stays a link to the new one.
TEST(Database, IsReplacedWholeUnderAnOpenReader) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    ASSERT_EQ(run_database(dir, week, {"--sqlite=nodes.db", "-q"}).status, 0);
    ::chmod((dir.path + "/nodes.db").c_str(), 0640);
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir.path + "/nodes.db").c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(count_rows(reader), 10);

    const std::vector<std::string> next_week(week.begin(), week.begin() + 6);
    const program_result r = run_database(dir, next_week, {"--sqlite=nodes.db", "-q"});
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(count_rows(reader), 10);
    EXPECT_EQ(count_rows_in(dir.path + "/nodes.db"), 5);
    sqlite3_close(reader);
    struct stat st {};
    ASSERT_EQ(::stat((dir.path + "/nodes.db").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_FALSE(has_temp_files(dir));

    ASSERT_EQ(::symlink("nodes.db", (dir.path + "/link.db").c_str()), 0);
    EXPECT_EQ(run_database(dir, week, {"--sqlite=link.db", "-q"}).status, 0);
    ASSERT_EQ(::lstat((dir.path + "/link.db").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(count_rows_in(dir.path + "/nodes.db"), 10);

    // A link to no file yet: the database is made where the link leads,
    // from the link's own folder.
    ASSERT_TRUE(run_in(dir, "mkdir sub && ln -s made.db sub/new.db"));
    EXPECT_EQ(run_database(dir, week, {"--sqlite=sub/new.db", "-q"}).status, 0);
    ASSERT_EQ(::lstat((dir.path + "/sub/new.db").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(count_rows_in(dir.path + "/sub/made.db"), 10);
    EXPECT_FALSE(dir.exists("made.db"));
}

// With --history, every week's entries go into the one database, each row
// dated by its week; a history that cannot be read leaves the old one.
TEST(Database, HoldsEveryWeekOfAHistory) {
    if (!have_faketime() || !have_command("sqlite3")) GTEST_SKIP() << "faketime or sqlite3 is not installed";
    scratch_dir dir;
    ASSERT_TRUE(run_in(dir, "mkdir weeks"));
    // Three Fridays: the week above, the week before without the Pvt node,
    // the week after without the Hold and the Down node.
    std::vector<std::string> before(week.begin(), week.end() - 1), after = week;
    before[0] = ";A FidoNet Nodelist for Friday, April 25, 2025 -- Day number 115";
    after[0] = ";A FidoNet Nodelist for Friday, May 9, 2025 -- Day number 129";
    after.erase(after.begin() + 8, after.begin() + 10);
    dir.write("weeks/NODELIST.115", dos_text(before));
    dir.write("weeks/NODELIST.122", dos_text(week));
    dir.write("weeks/NODELIST.129", dos_text(after));
    const program_result r = run_karven(dir, {.args = {"--history", "weeks", "--sqlite", "nodes.db"}});
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.console.find("\nWriting the entries of every week into the database\nReading weeks/NODELIST.115, 2025-04-25\n"
                             "Reading weeks/NODELIST.122, 2025-05-02\nReading weeks/NODELIST.129, 2025-05-09\n"),
              std::string::npos)
        << r.console;
    EXPECT_EQ(query(dir, "nodes.db",
                    "SELECT year, day, count(*), typeof(day) FROM nodes GROUP BY year, day ORDER BY year, day;"
                    "SELECT count(*) FROM flags;"),
              "2025|115|9|integer\n2025|122|10|integer\n2025|129|8|integer\n" +
                  std::to_string(count_flags(before) + count_flags(week) + count_flags(after)) + "\n");
    // The weeks a node was on Hold, and a selection taken from every week.
    EXPECT_EQ(query(dir, "nodes.db", "SELECT day FROM nodes WHERE address = '2:5020/7' AND keyword = 'Hold' ORDER BY day;"),
              "115\n122\n");
    ASSERT_EQ(run_karven(dir, {.args = {"--history=weeks", "/K1", "--sqlite=nodes.db", "-q"}}).status, 0);
    EXPECT_EQ(query(dir, "nodes.db", "SELECT group_concat(address || ' ' || day, ', ') FROM nodes;"),
              "1:1/0 115, 1:1/1 115, 1:1/0 122, 1:1/1 122, 1:1/0 129, 1:1/1 129\n");
    const std::string kept = dir.read("nodes.db");
    EXPECT_EQ(run_karven(dir, {.args = {"--history=nowhere", "--sqlite=nodes.db", "-q"}}).status, 1);
    EXPECT_EQ(dir.read("nodes.db"), kept);

    // A week whose reading stops at a line longer than 64 MiB, behind its
    // first entries: the week is left out, the rows it had given too.
    dir.write("weeks/NODELIST.136", dos_text({";A FidoNet Nodelist for Friday, May 16, 2025 -- Day number 136",
                                              week[1], week[2], std::string(65 * 1024 * 1024 + 10, 'x')}));
    const program_result cut = run_karven(dir, {.args = {"--history=weeks", "--sqlite=nodes.db", "-q"}});
    EXPECT_EQ(cut.status, 2);
    EXPECT_NE(cut.console.find("WARNING weeks/NODELIST.136 cannot be read (a line is longer than 64 MiB)"),
              std::string::npos)
        << cut.console;
    EXPECT_EQ(query(dir, "nodes.db", "SELECT day, count(*) FROM nodes GROUP BY day; SELECT count(*) FROM flags;"),
              "115|9\n122|10\n129|8\n" +
                  std::to_string(count_flags(before) + count_flags(week) + count_flags(after)) + "\n");
}

struct failure_case {
    const char* name;
    std::vector<std::string> switches;
    int status;
    std::string message;  // in the console
};

void PrintTo(const failure_case& c, std::ostream* os) { *os << c.name; }

class DatabaseNotMade : public ::testing::TestWithParam<failure_case> {};

// Last week's database stays as it was, and nothing is left beside it.
TEST_P(DatabaseNotMade, LeavesLastWeeksDatabase) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const failure_case& c = GetParam();
    scratch_dir dir;
    ASSERT_TRUE(run_in(dir, "mkdir locked linked"));
    for (const char* db : {"nodes.db", "locked/nodes.db", "linked/nodes.db"})
        ASSERT_EQ(run_database(dir, week, {std::string("--sqlite=") + db, "-q"}).status, 0) << db;
    ASSERT_EQ(::link((dir.path + "/linked/nodes.db").c_str(), (dir.path + "/linked/other.db").c_str()), 0);
    ASSERT_EQ(::chmod((dir.path + "/locked").c_str(), 0555), 0);
    const std::string before = dir.read("nodes.db");
    std::vector<std::string> runner;
    std::vector<std::string> switches = c.switches;
    if (std::string(c.name) == "file_size_limit") {
        // The new database passes the limit; the old one is smaller.
        switches.insert(switches.begin(), "/I" + std::string("BIG.LST"));
        dir.write("BIG.LST", generated_nodelist("500K", 1));
        runner = {"prlimit", "--fsize=" + std::to_string(before.size() * 2), "--"};
        if (!have_command("prlimit")) GTEST_SKIP() << "prlimit is not installed";
    }
    // Root writes where the permission bits forbid it, unless it loses the right to.
    if (std::string(c.name) == "unwritable_folder" && ::geteuid() == 0)
        runner = {"setpriv", "--bounding-set=-dac_override", "--"};
    const program_result r = run_database(dir, week, switches, runner);
    ::chmod((dir.path + "/locked").c_str(), 0755);
    EXPECT_EQ(r.status, c.status) << r.console;
    // A refused switch leaves the messages on standard error, where they
    // go when a listing may take standard output.
    const std::string messages = r.console + r.errors;
    EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    EXPECT_EQ(dir.read("nodes.db"), before);
    EXPECT_EQ(count_rows_in(dir.path + "/locked/nodes.db"), 10);
    EXPECT_EQ(count_rows_in(dir.path + "/linked/nodes.db"), 10);
    for (const char* folder : {".", "locked", "linked"}) EXPECT_FALSE(has_temp_files(dir, folder)) << folder;
}

const std::vector<failure_case> failures = {
    {"nothing_found", {"/N7777", "--sqlite=nodes.db"}, 2, "\nNet 7777 not found in NODELIST.122\n"},
    {"other_output_asked", {"--sqlite=nodes.db", "/Oout.txt"}, 2,
     "WARNING --sqlite writes the entries into its database: /O, /A, /E, /J and /V are not used with it\n\n"
     "\nNothing read or written: a switch above was refused\n"},
    {"unwritable_folder", {"--sqlite=locked/nodes.db"}, 1,
     "Using OUTPUT FILE : locked/nodes.db\n\n*** Error opening locked/nodes.db ***\n    Permission denied\n\nKARVEN ABORTS\n"},
    {"hard_linked", {"--sqlite=linked/nodes.db"}, 1,
     "\n*** Error opening linked/nodes.db ***\n    it has other hard links, from which a new file in its place "
     "would part it\n"},
    {"empty_name", {"--sqlite="}, 2, "WARNING Empty value for >--sqlite<\n\n"},
    {"standard_output", {"--sqlite", "-"}, 2,
     "WARNING --sqlite writes a database file, which cannot go to standard output >-<\n\n"},
    {"input_as_output", {"--sqlite=NODELIST.122"}, 1, "*** Error: OUTPUT FILE NODELIST.122 is the INPUT FILE ***"},
    {"file_size_limit", {"--sqlite=nodes.db"}, 1, "\n*** Error writing nodes.db ***\n    disk I/O error\n"},
};

INSTANTIATE_TEST_SUITE_P(Failures, DatabaseNotMade, ::testing::ValuesIn(failures),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace karven::test
