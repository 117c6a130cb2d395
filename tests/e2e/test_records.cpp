// The entries as data: JSON Lines (/J) and CSV (/V) for each selection,
// checked by a strict reader, by jq where it is installed, and loaded into
// SQLite and compared with the column listing of the same list.
#include "support/data_readers.hpp"
#include "support/nodelist_expect.hpp"
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace karven::test {
namespace {

// Zone 1 with a node of its own, region 10 with an independent node, net
// 102 (a hub, a Pvt node, a comment) and net 103, then zone 2.
const std::vector<std::string> nodelist = {
    ";A Test nodelist for Friday, January 4, 1991 -- Day number 004",
    "Zone,1,Zone_One,Somewhere,Zed_Smith,1-555-555-0001,9600,CM,XA",
    ",2,Zone_Node,Somewhere,Ann_Jones,1-555-555-0002,2400",
    "Region,10,Region_Ten,Somewhere,Rex_Brown,1-555-555-0010,9600,CM",
    ",5,Indep_Node,Somewhere,Ian_Grey,1-555-555-0005,2400",
    "Host,102,Net_102,Some_City,Hal_White,1-555-555-0102,9600,CM,XA",
    ";S Net 102 meets on Fridays",
    "Hub,100,Hub_Node,Some_City,Hugo_Green,1-555-555-1100,33600,CM,IBN,INA:hub.example.org",
    ",1,First_Node,Some_City,Fay_Black,1-555-555-1001,14400,XA",
    "Pvt,7,Private_Node,Some_City,Pia_Rose,-Unpublished-,300",
    "Host,103,Net_103,Other_City,Otto_King,1-555-555-0103,9600",
    ",1,Other_Node,Other_City,Olga_Hill,1-555-555-1031,2400,U,NEC",
    "Zone,2,Zone_Two,Elsewhere,Zoe_Park,2-555-555-0002,9600,CM",
    ",1,Z2_Node,Elsewhere,Zack_Reed,2-555-555-0021,2400",
};

// The place of each entry line (by its number in `nodelist`, from 1):
// address, region ("" for none) and hub ("" for none).
struct place_expected {
    int line;
    std::string address, region, hub;
};
const std::vector<place_expected> places = {
    {2, "1:1/0", "", ""},        {3, "1:1/2", "", ""},          {4, "1:10/0", "10", ""},
    {5, "1:10/5", "10", ""},     {6, "1:102/0", "10", ""},      {8, "1:102/100", "10", "100"},
    {9, "1:102/1", "10", "100"}, {10, "1:102/7", "10", "100"},  {11, "1:103/0", "10", ""},
    {12, "1:103/1", "10", ""},   {13, "2:2/0", "", ""},         {14, "2:2/1", "", ""},
};

std::string number_text(const json_value& v) { return v.type == json_value::kind::null ? "" : v.text; }

// Reads OUT.TXT as JSON Lines: one valid JSON object a line.
std::vector<json_value> read_json_lines(const std::string& text) {
    std::vector<json_value> records;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = text.find('\n', from);
        const std::string record_text = text.substr(from, end - from);
        json_value v;
        std::string error;
        EXPECT_TRUE(read_json(record_text, v, error)) << error << ": " << record_text;
        EXPECT_EQ(v.type, json_value::kind::object);
        records.push_back(v);
        from = end == std::string::npos ? text.size() : end + 1;
    }
    return records;
}

// Every field of a record, against the line read on its own: split at its
// commas, underscores as blanks in the system, location and sysop.
void expect_record_of_line(const json_value& r, const place_expected& p) {
    const std::string& l = nodelist.at(static_cast<std::size_t>(p.line - 1));
    std::vector<std::string> f = split_fields(l);
    EXPECT_EQ(r["address"].text, p.address) << l;
    EXPECT_EQ(number_text(r["region"]), p.region) << l;
    EXPECT_EQ(number_text(r["hub"]), p.hub) << l;
    EXPECT_EQ(r["zone"].text + ":" + r["net"].text + "/" + r["node"].text, p.address) << l;
    EXPECT_EQ(r["keyword"].text, f[0]) << l;
    EXPECT_EQ(r["system"].text, blanked(f[2])) << l;
    EXPECT_EQ(r["location"].text, blanked(f[3])) << l;
    EXPECT_EQ(r["sysop"].text, blanked(f[4])) << l;
    EXPECT_EQ(r["phone"].text, f[5]) << l;
    EXPECT_EQ(r["speed"].type, json_value::kind::number) << l;
    EXPECT_EQ(r["speed"].text, f[6]) << l;
    std::vector<std::string> flags;
    for (const json_value& flag : r["flags"].items) flags.push_back(flag.text);
    EXPECT_EQ(flags, std::vector<std::string>(f.begin() + 7, f.end())) << l;
    EXPECT_EQ(r["day"].text, "4") << l;
}

program_result run_records(const scratch_dir& dir, const std::vector<std::string>& switches) {
    dir.write(fixture_name, dos_text(nodelist));
    return run_on_fixture(dir, switches);
}

struct selection_case {
    const char* name;
    std::vector<std::string> switches;
    std::vector<int> lines;  // the entry lines selected, in order
};

class RecordsOfSelection : public ::testing::TestWithParam<selection_case> {};

TEST_P(RecordsOfSelection, HoldEveryFieldOfEachSelectedEntry) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const selection_case& c = GetParam();
    scratch_dir dir;
    const program_result r = run_records(dir, c.switches);
    EXPECT_EQ(r.status, 0) << r.console;
    const std::vector<json_value> records = read_json_lines(dir.read("OUT.TXT"));
    ASSERT_EQ(records.size(), c.lines.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        for (const place_expected& p : places)
            if (p.line == c.lines[i]) expect_record_of_line(records[i], p);
}

const std::vector<selection_case> selections = {
    selection_case{"every_entry", {"/J"}, {2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14}},
    selection_case{"every_net", {"--json", "/N*"}, {2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14}},
    selection_case{"one_net", {"/J", "/N102"}, {6, 8, 9, 10}},
    selection_case{"search", {"/J", "/SSome_City"}, {6, 8, 9, 10}},
    selection_case{"search_in_one_net", {"/J", "/N103", "/SOther"}, {11, 12}},
    selection_case{"shrunk_zone", {"/J", "/K2"}, {13, 14}},
    selection_case{"shrunk_region", {"/J", "/K1,10"}, {2, 4, 5, 6, 8, 9, 10, 11, 12}},
    selection_case{"shrunk_net", {"/J", "/K1,10,103"}, {2, 4, 11, 12}},
    selection_case{"by_address", {"/J", "/F102/1", "/F1:10/5"}, {5, 9}},
};

INSTANTIATE_TEST_SUITE_P(Selections, RecordsOfSelection, ::testing::ValuesIn(selections),
                         [](const auto& row) { return std::string(row.param.name); });

// The text listings follow /N, /S and /K through their own scans, which
// skip most lines; the records follow the whole tree. Both take the same
// entries: the raw listing (/R) of each selection holds the lines whose
// records the data layouts write, in the same order.
TEST(Records, AreOfTheEntriesTheTextListingSelects) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    int compared = 0;
    for (const selection_case& c : selections) {
        std::vector<std::string> text_switches = {"/R"};
        bool selects = false;
        for (const std::string& s : c.switches) {
            if (s == "/J" || s == "--json") continue;
            selects = selects || s.starts_with("/N") || s.starts_with("/S") || s.starts_with("/K");
            text_switches.push_back(s);
        }
        if (!selects) continue;  // every entry, and the look-up by address, have no text listing
        SCOPED_TRACE(c.name);
        ++compared;
        scratch_dir dir;
        const program_result r = run_records(dir, text_switches);
        EXPECT_EQ(r.status, 0) << r.console;
        std::vector<int> listed;
        const std::string out = dir.read("OUT.TXT");
        for (std::size_t from = 0; from < out.size();) {
            const std::size_t end = std::min(out.find("\r\n", from), out.size());
            const std::string l = out.substr(from, end - from);
            from = end + 2;
            if (l.empty() || l.starts_with("                LISTING FOR NET")) continue;
            const auto at = std::find(nodelist.begin(), nodelist.end(), l);
            EXPECT_NE(at, nodelist.end()) << l;
            if (at != nodelist.end()) listed.push_back(static_cast<int>(at - nodelist.begin()) + 1);
        }
        EXPECT_EQ(listed, c.lines);
    }
    EXPECT_EQ(compared, 7);
}

// The progress line names the form the records take.
TEST(Records, ProgressNamesTheirForm) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const struct {
        const char* form_switch;
        const char* named;
    } forms[] = {{"/J", "JSON Lines"}, {"/V", "CSV"}};
    for (const auto& f : forms) {
        SCOPED_TRACE(f.form_switch);
        scratch_dir dir;
        const program_result r = run_records(dir, {f.form_switch, "/N102"});
        EXPECT_EQ(r.status, 0) << r.console;
        EXPECT_NE(r.console.find(std::string("\nWriting the entries as ") + f.named + "\n"), std::string::npos) << r.console;
    }
}

TEST(Records, CommentsAreRecordsOfTheirOwnInJson) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    const program_result r = run_records(dir, {"/J", "/CS"});
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(dir.read("OUT.TXT"), "{\"comment\":\"Net 102 meets on Fridays\",\"kind\":\"S\"}\n");
}

TEST(Records, JsonIsWhatJqReads) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    if (!have_command("jq")) GTEST_SKIP() << "jq is not installed";
    scratch_dir dir;
    ASSERT_EQ(run_records(dir, {"/J", "/C", "/N*"}).status, 0);
    EXPECT_TRUE(run_in(dir, "jq -e -s '(map(select(.comment)) | length) == 2 and "
                            "(map(select(.address)) | length) == 12 and "
                            "(map(select(.address == \"1:102/100\"))[0].flags[2] == \"INA:hub.example.org\")' OUT.TXT"));
}

// The systems of a column listing : its second column, blanks
// around it dropped.
std::vector<std::string> listed_systems(const std::string& listing) {
    std::vector<std::string> systems;
    for (std::size_t from = 0; from < listing.size();) {
        const std::size_t end = listing.find("\r\n", from);
        const std::string row = listing.substr(from, end - from);
        from = end + 2;
        if (row.size() < 34 || row.find("LISTING FOR NET") != std::string::npos) continue;
        std::string system = row.substr(9, 25);
        system.erase(0, system.find_first_not_of(' '));
        systems.push_back(system);
    }
    return systems;
}

// The CSV loaded into SQLite holds what the column listing of the same
// list shows.
TEST(Records, CsvLoadsIntoSqliteAsTheListingShowsIt) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    if (!have_command("sqlite3")) GTEST_SKIP() << "sqlite3 is not installed";
    scratch_dir dir;
    ASSERT_EQ(run_records(dir, {"/V"}).status, 0);
    const std::string csv = dir.read("OUT.TXT");
    std::vector<std::vector<std::string>> rows;
    std::string error;
    ASSERT_TRUE(read_csv(csv, rows, error)) << error;
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"zone", "region", "net", "node", "address", "keyword", "system",
                                                 "location", "sysop", "phone", "speed", "flags", "hub", "day"}));
    EXPECT_EQ(rows[6][11], "CM,IBN,INA:hub.example.org");

    ASSERT_TRUE(run_in(dir, "{ sqlite3 nodes.db -cmd '.mode csv' '.import OUT.TXT nodes' '.mode list' "
                            "'select count(*) from nodes' "
                            "\"select system from nodes where zone = 1 and net = 102 order by rowid\" > q.txt; }"));
    // The systems of the /N102 column listing.
    ASSERT_EQ(run_on_fixture(dir, {"/N102", "/OLIST.TXT"}).status, 0);
    std::string expected = "12\n";
    for (const std::string& system : listed_systems(dir.read("LIST.TXT"))) expected += system + "\n";
    EXPECT_EQ(dir.read("q.txt"), expected);
}

// A net number in three zones: /N lists the first zone's net, in records
// as in columns, and says where else the number stands.
TEST(Records, NetInSeveralZonesIsTheFirstAsTheListingHasIt) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write(fixture_name, dos_text({";A Test nodelist for Friday, January 4, 1991 -- Day number 004",
                                      "Zone,1,Zone_One,Somewhere,Zed_Smith,1-555-555-0001,9600,CM",
                                      "Host,5,Five_Of_One,Somewhere,Hal_One,1-555-555-0005,9600,CM",
                                      ",1,One_Five_One,Somewhere,Ann_One,1-555-555-0051,2400",
                                      ",2,One_Five_Two,Somewhere,Bob_One,1-555-555-0052,2400",
                                      "Zone,2,Zone_Two,Elsewhere,Zoe_Park,2-555-555-0002,9600,CM",
                                      "Host,5,Five_Of_Two,Elsewhere,Hal_Two,2-555-555-0005,9600,CM",
                                      ",1,Two_Five_One,Elsewhere,Ann_Two,2-555-555-0051,2400",
                                      "Zone,3,Zone_Three,Far,Zak_Far,3-555-555-0003,9600,CM",
                                      "Host,5,Five_Of_Three,Far,Hal_Three,3-555-555-0005,9600,CM",
                                      "Zone,4,Zone_Four,Farther,Zia_Four,4-555-555-0004,9600,CM",
                                      "Host,5,Five_Of_Four,Farther,Hal_Four,4-555-555-0005,9600,CM"}));
    const std::string note = "\nNote: net 5 is in zones 2, 3, 4 too; zone 1's is listed\n";
    program_result r = run_on_fixture(dir, {"/N5"});
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.console.find(note), std::string::npos) << r.console;
    const std::vector<std::string> listed = listed_systems(dir.read("OUT.TXT"));
    EXPECT_EQ(listed, (std::vector<std::string>{"Five Of One", "One Five One", "One Five Two"}));

    r = run_on_fixture(dir, {"/J", "/N5"});
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.console.find(note), std::string::npos) << r.console;
    std::vector<std::string> systems, addresses;
    for (const json_value& v : read_json_lines(dir.read("OUT.TXT"))) {
        systems.push_back(v["system"].text);
        addresses.push_back(v["address"].text);
    }
    EXPECT_EQ(systems, listed);
    EXPECT_EQ(addresses, (std::vector<std::string>{"1:5/0", "1:5/1", "1:5/2"}));

    // A net in one zone only gets no note.
    r = run_on_fixture(dir, {"/N1"});
    EXPECT_EQ(r.console.find("Note:"), std::string::npos) << r.console;

    // /N zone:net: the records are that zone's net, as the listing has it.
    r = run_on_fixture(dir, {"/N2:5"});
    ASSERT_EQ(r.status, 0) << r.console;
    const std::vector<std::string> listed_of_two = listed_systems(dir.read("OUT.TXT"));
    EXPECT_EQ(listed_of_two, (std::vector<std::string>{"Five Of Two", "Two Five One"}));
    r = run_on_fixture(dir, {"/J", "/N2:5"});
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(r.console.find("Note:"), std::string::npos) << r.console;
    systems.clear();
    for (const json_value& v : read_json_lines(dir.read("OUT.TXT"))) systems.push_back(v["system"].text);
    EXPECT_EQ(systems, listed_of_two);
    r = run_on_fixture(dir, {"/J", "/N7:5"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.console.find("\nNet 7:5 not found in "), std::string::npos) << r.console;
}

// The README's examples: jq finds binkp nodes by the flag's name, IBN or
// IBN:..., and SQLite takes the CSV into typed columns, last week's rows
// replaced.
TEST(Records, DataExamplesWorkAsWritten) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    if (!have_command("jq") || !have_command("sqlite3")) GTEST_SKIP() << "jq or sqlite3 is not installed";
    scratch_dir dir;
    dir.write(fixture_name, dos_text({"Zone,1,Zone_One,Somewhere,Zed_Smith,1-555-555-0001,9600,CM",
                                      ",1,Plain,Here,Sy_Op,1-555,2400,CM,IBN",
                                      ",2,Port,Here,Sy_Op,1-555,2400,IBN:24555,CM",
                                      ",3,Host,Here,Sy_Op,1-555,2400,XA,IBN:h.example.org:2000",
                                      ",4,Not_Binkp,Here,Sy_Op,1-555,2400,XIBN,IBNX,ITN",
                                      "Host,102,Net_102,Some_City,Hal_White,1-555-555-0102,9600,CM",
                                      ",5,Later,Here,Sy_Op,1-555,speedy,IBN"}));
    ASSERT_EQ(run_on_fixture(dir, {"/J"}).status, 0);
    ASSERT_TRUE(run_in(dir, "{ jq -r 'select(any(.flags[]; test(\"^IBN(:|$)\"))) | .address' OUT.TXT > q.txt; }"));
    EXPECT_EQ(dir.read("q.txt"), "1:1/1\n1:1/2\n1:1/3\n1:102/5\n");

    const std::string import =
        "sqlite3 -bail nodes.db <<'SQL'\n"
        "BEGIN;\n"
        "DROP TABLE IF EXISTS nodes;\n"
        "CREATE TABLE nodes (zone INTEGER, region INTEGER, net INTEGER, node INTEGER, address TEXT,\n"
        "  keyword TEXT, system TEXT, location TEXT, sysop TEXT, phone TEXT, speed INTEGER, flags TEXT,\n"
        "  hub INTEGER, day INTEGER);\n"
        ".import --csv --skip 1 OUT.TXT nodes\n"
        "UPDATE nodes SET zone = NULLIF(zone, ''), region = NULLIF(region, ''), net = NULLIF(net, ''),\n"
        "  node = NULLIF(node, ''), address = NULLIF(address, ''), hub = NULLIF(hub, ''), day = NULLIF(day, '');\n"
        "COMMIT;\n"
        "SQL\n";
    ASSERT_EQ(run_on_fixture(dir, {"/V"}).status, 0);
    ASSERT_TRUE(run_in(dir, import));
    ASSERT_TRUE(run_in(dir, import));  // next week's run
    ASSERT_TRUE(run_in(dir, "{ sqlite3 nodes.db 'select count(*) from nodes' "
                            "'select typeof(zone), typeof(region), typeof(net), typeof(node), typeof(speed), "
                            "typeof(hub), typeof(day) from nodes where node = 1' "
                            "'select typeof(speed) from nodes where node = 5' "
                            "'select count(*) from nodes where net > 20' > q.txt; }"));
    EXPECT_EQ(dir.read("q.txt"), "7\ninteger|null|integer|integer|integer|null|integer\ntext\n2\n");
}

// A CSV file appended to (/A) gets its header row once: the rows of the
// second run follow the first run's.
TEST(Records, CsvAppendedKeepsOneHeaderRow) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    ASSERT_EQ(run_records(dir, {"/V", "/N102"}).status, 0);
    const std::string first = dir.read("OUT.TXT");
    ASSERT_EQ(run_records(dir, {"/V", "/N103", "/A"}).status, 0);
    std::vector<std::vector<std::string>> rows;
    std::string error;
    ASSERT_TRUE(read_csv(dir.read("OUT.TXT"), rows, error)) << error;
    ASSERT_EQ(rows.size(), 1u + 4u + 2u);  // the header, net 102's four entries, net 103's two
    EXPECT_EQ(rows[0][0], "zone");
    EXPECT_EQ(rows[5][4], "1:103/0");
    EXPECT_EQ(dir.read("OUT.TXT").substr(0, first.size()), first);

    // An empty file has no header row yet: appended to, it gets one.
    dir.write("OUT.TXT", "");
    ASSERT_EQ(run_records(dir, {"/V", "/N102", "/A"}).status, 0);
    EXPECT_EQ(dir.read("OUT.TXT"), first);
}

// Hostile bytes: NUL, quotes, backslashes, control characters and bytes
// that are no UTF-8 still load into jq and SQLite.
TEST(Records, HostileBytesStillLoad) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    static constexpr char bytes[] = ",9,Nul\0_\"Quote\"_\\Back,Tab\tBell\a,\xFF\xC3(,1-555,300,X\x1b,\"";
    const std::string hostile(bytes, sizeof bytes - 1);
    dir.write(fixture_name, dos_text({"Zone,1,Z,L,S,1,300", hostile}));
    for (const char* layout : {"/J", "/V"}) {
        ASSERT_EQ(run_on_fixture(dir, {layout, "--charset=utf-8"}).status, 0);
        const std::string out = dir.read("OUT.TXT");
        EXPECT_TRUE(is_valid_utf8(out)) << layout;
        std::string error;
        if (std::string(layout) == "/J") {
            EXPECT_EQ(read_json_lines(out).size(), 2u);
            if (have_command("jq")) {
                EXPECT_TRUE(run_in(dir, "jq -e -s 'length == 2 and .[1].node == 9' OUT.TXT"));
            }
        } else {
            std::vector<std::vector<std::string>> rows;
            EXPECT_TRUE(read_csv(out, rows, error)) << error;
            EXPECT_EQ(rows.size(), 3u);
            if (have_command("sqlite3")) {
                EXPECT_TRUE(run_in(dir, "test \"$(sqlite3 h.db -cmd '.mode csv' '.import OUT.TXT n' "
                                        "'select count(*) from n where node = 9')\" = 1"));
            }
        }
    }
}

// In a pipe standard output carries the records alone: the banner and the
// messages go to standard error, the not-found message of /F too.
TEST(Records, StandardOutputHoldsNothingButRecords) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write(fixture_name, dos_text(nodelist));
    for (const std::vector<std::string>& args : {std::vector<std::string>{"/J", "/C", "/N*"},
                                                 {"--json", "/F1:102/1", "/F9:9/9"}, {"/V", "/N102"}}) {
        std::vector<std::string> full = {"/I" + fixture_name, "/O-"};
        full.insert(full.end(), args.begin(), args.end());
        const program_result r = run_karven(dir, {.args = full});
        if (args[0] == "/V") {
            std::vector<std::vector<std::string>> rows;
            std::string error;
            EXPECT_TRUE(read_csv(r.console, rows, error)) << error;
            EXPECT_EQ(rows.size(), 5u) << r.console;
        } else {
            EXPECT_FALSE(read_json_lines(r.console).empty()) << r.console;
        }
        EXPECT_NE(r.errors.find("KARVEN ends."), std::string::npos) << r.errors;
    }
    const program_result r = run_karven(dir, {.args = {"/I" + fixture_name, "/O-", "/J", "/F9:9/9", "/F1:102/1"}});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.errors.find("Node 9:9/9 not found in NODELIST.004"), std::string::npos) << r.errors;
    EXPECT_EQ(read_json_lines(r.console).size(), 1u);
}

// Files in the text layouts keep the list's bytes unless --to-utf8 asks
// for UTF-8; records are UTF-8 always.
TEST(Records, TextLayoutFilesAreConvertedOnlyWhenAsked) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    const std::string line = ",1,Bj\x94rn,M\x81nchen,S,1,300";
    dir.write(fixture_name, dos_text({"Zone,1,Z,L,S,1,300", line}));
    ASSERT_EQ(run_on_fixture(dir, {"/F1:1/1"}).status, 0);
    EXPECT_NE(dir.read("OUT.TXT").find("System    Bj\x94rn\r\n"), std::string::npos);
    ASSERT_EQ(run_on_fixture(dir, {"/F1:1/1", "--to-utf8"}).status, 0);
    EXPECT_NE(dir.read("OUT.TXT").find("System    Bj\xC3\xB6rn\r\n"), std::string::npos);
    ASSERT_EQ(run_on_fixture(dir, {"/R", "/N1", "--to-utf8", "--charset=cp850"}).status, 0);
    EXPECT_NE(dir.read("OUT.TXT").find(",1,Bj\xC3\xB6rn,M\xC3\xBCnchen,S,1,300\r\n"), std::string::npos);
    ASSERT_EQ(run_on_fixture(dir, {"/V"}).status, 0);
    EXPECT_NE(dir.read("OUT.TXT").find(",Bj\xC3\xB6rn,M\xC3\xBCnchen,"), std::string::npos);
}

}  // namespace
}  // namespace karven::test
