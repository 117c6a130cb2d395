// The history of a folder of weekly lists, run through the program: every
// week's changes are the ones /W finds between the same two lists, also
// across New Year and for a week only its nodediff is kept for; a list
// that cannot be read and a diff that fits no list are warned of and
// passed over; a node's history is dated line by line.
#include "support/run_program.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace karven::test {
namespace {

using ::testing::HasSubstr;

// Four weeks of a generated list across New Year, made by the project's
// nodediff maker: day 350, 357 and 364 of 2022, day 6 of 2023.
struct generated_weeks {
    std::vector<std::string> lists;  // L0 .. L3 in the scratch folder
    std::vector<std::string> diffs;  // D1 .. D3: Dn makes Ln of Ln-1
};

generated_weeks make_weeks(const scratch_dir& dir) {
    // The generator's seed 49 dates its list on day 350.
    const std::string first = generated_nodelist("150K", 49);
    EXPECT_THAT(first.substr(0, 80), HasSubstr("2022 -- Day number 350 : "));
    dir.write("L0", first);
    generated_weeks weeks{{"L0"}, {}};
    for (int i = 1; i <= 3; ++i) {
        const std::string list = "L" + std::to_string(i), diff = "D" + std::to_string(i);
        EXPECT_TRUE(run_in(dir, std::string("'") + KARVEN_MAKE_NODEDIFF + "' " + weeks.lists.back() + " " + list + " " + diff +
                                    " " + std::to_string(i)));
        weeks.lists.push_back(list);
        weeks.diffs.push_back(diff);
    }
    return weeks;
}

// The records of a history, by the date each begins with, the date taken
// out: as /W writes the records of one week.
std::map<std::string, std::string> records_by_date(const std::string& records) {
    std::map<std::string, std::string> weeks;
    std::istringstream in(records);
    for (std::string line; std::getline(in, line);) {
        const std::string head = "{\"date\":\"";
        EXPECT_EQ(line.rfind(head, 0), 0u) << line;
        const std::size_t end = line.find('"', head.size());
        weeks[line.substr(head.size(), end - head.size())] += "{" + line.substr(end + 2) + "\n";
    }
    return weeks;
}

class History : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    }
    scratch_dir dir;

    program_result run(std::vector<std::string> args) { return run_karven(dir, {std::move(args), "2023-01-09 12:00:00"}); }
};

TEST_F(History, EveryWeeksChangesAreThoseOfTheComparisonOfTheTwoLists) {
    const generated_weeks weeks = make_weeks(dir);
    // The folder: the first list, a week only its diff is kept for, the
    // third list, and the diff across New Year.
    ASSERT_TRUE(run_in(dir, "mkdir lists && cp L0 lists/NODELIST.350 && cp D1 lists/NODEDIFF.357 && "
                            "cp L2 lists/NODELIST.364 && cp D3 lists/NODEDIFF.006"));
    for (const std::vector<std::string>& selection :
         std::vector<std::vector<std::string>>{{}, {"/N*"}, {"/K2"}, {"/N101"}, {"/SKarvenfield"}}) {
        std::vector<std::string> args = {"--history", "lists", "/J", "-Q", "/Ohistory.json"};
        args.insert(args.end(), selection.begin(), selection.end());
        const program_result history = run(args);
        ASSERT_EQ(history.status, 0) << history.console;
        const std::map<std::string, std::string> found = records_by_date(without_cr(dir.read("history.json")));
        const std::string dates[] = {"2022-12-23", "2022-12-30", "2023-01-06"};
        for (std::size_t week = 1; week <= 3; ++week) {
            std::vector<std::string> pair = {"/I" + weeks.lists[week], "/W" + weeks.lists[week - 1], "/J", "-Q", "/Opair.json"};
            pair.insert(pair.end(), selection.begin(), selection.end());
            const program_result compared = run(pair);
            ASSERT_EQ(compared.status, 0) << compared.console;
            const std::string expected = without_cr(dir.read("pair.json"));
            ASSERT_FALSE(expected.empty() && selection.empty()) << "the generated weeks changed nothing";
            const auto it = found.find(dates[week - 1]);
            EXPECT_EQ(it == found.end() ? std::string() : it->second, expected)
                << "week " << dates[week - 1] << (selection.empty() ? "" : " with " + selection.front());
        }
        EXPECT_EQ(found.size(), std::size_t(found.count("2022-12-23") + found.count("2022-12-30") + found.count("2023-01-06")));
    }
}

// The rows of a history by the date in their first column, the column
// taken out; the header row of /W's own rows.
std::map<std::string, std::string> rows_by_date(const std::string& rows) {
    std::map<std::string, std::string> weeks;
    std::istringstream in(rows);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "date,change,address,from,field,old,new\r");
    while (std::getline(in, line)) {
        const std::size_t comma = line.find(',');
        weeks[line.substr(0, comma)] += line.substr(comma + 1) + "\n";
    }
    return weeks;
}

TEST_F(History, EveryWeeksRowsAreThoseOfTheComparison) {
    const generated_weeks weeks = make_weeks(dir);
    ASSERT_TRUE(run_in(dir, "mkdir lists && cp L0 lists/NODELIST.350 && cp D1 lists/NODEDIFF.357 && cp D2 lists/NODEDIFF.364"));
    const program_result history = run({"--history", "lists", "/V", "-Q", "/Ohistory.csv"});
    ASSERT_EQ(history.status, 0) << history.console;
    const std::map<std::string, std::string> found = rows_by_date(dir.read("history.csv"));
    EXPECT_EQ(found.size(), 2u);
    const std::string dates[] = {"2022-12-23", "2022-12-30"};
    for (std::size_t week = 1; week <= 2; ++week) {
        const program_result compared = run({"/I" + weeks.lists[week], "/W" + weeks.lists[week - 1], "/V", "-Q", "/Opair.csv"});
        ASSERT_EQ(compared.status, 0) << compared.console;
        std::string expected = dir.read("pair.csv");
        expected.erase(0, expected.find('\n') + 1);  // the header row
        const auto it = found.find(dates[week - 1]);
        EXPECT_EQ(it == found.end() ? std::string() : it->second, expected) << dates[week - 1];
    }
}

TEST_F(History, AListThatCannotBeReadIsWarnedOfOnceAndPassedOver) {
    const generated_weeks weeks = make_weeks(dir);
    ASSERT_TRUE(run_in(dir, "mkdir lists && cp L0 lists/NODELIST.350 && cp L1 lists/NODELIST.357 && cp L2 lists/NODELIST.364"));
    const program_result sound = run({"--history", "lists", "/J", "-Q", "/Osound.json"});
    ASSERT_EQ(sound.status, 0) << sound.console;
    // A ZIP archive of the week between, damaged past reading.
    dir.write("lists/NODELIST.Z57", std::string("PK\x03\x04", 4) + std::string(300, '\x7f'));
    const program_result damaged = run({"--history", "lists", "/J", "-Q", "/Odamaged.json"});
    EXPECT_EQ(damaged.status, 2);
    const std::string warning = "WARNING lists/NODELIST.Z57 cannot be read";
    EXPECT_THAT(damaged.console, HasSubstr(warning + " ("));
    EXPECT_THAT(damaged.console, HasSubstr("the history goes on without it"));
    EXPECT_EQ(damaged.console.find(warning, damaged.console.find(warning) + 1), std::string::npos) << damaged.console;
    EXPECT_EQ(dir.read("damaged.json"), dir.read("sound.json"));
}

// An archive of a kind that cannot be unpacked is warned of with its kind.
TEST_F(History, AnArchiveThatCannotBeUnpackedIsWarnedOfByItsKind) {
    const generated_weeks weeks = make_weeks(dir);
    ASSERT_TRUE(run_in(dir, "mkdir lists && cp L0 lists/NODELIST.350 && cp L2 lists/NODELIST.364"));
    // An ARC header: a Ctrl-Z, a method byte and the member's name.
    dir.write("lists/NODELIST.A57", std::string("\x1A\x08NODELIST.357\0", 15) + std::string(300, 'x'));
    const program_result r = run({"--history", "lists", "/J", "-Q", "/Oweeks.json"});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.console, HasSubstr("WARNING lists/NODELIST.A57 cannot be read (an ARC archive, which cannot be unpacked): "
                                     "the history goes on without it\n"));
}

TEST_F(History, ADiffThatFitsNoListIsWarnedOfAndSkipped) {
    const generated_weeks weeks = make_weeks(dir);
    ASSERT_TRUE(run_in(dir, "mkdir lists && cp L0 lists/NODELIST.350 && cp D1 lists/NODEDIFF.357"));
    const program_result sound = run({"--history", "lists", "-Q", "/Osound.txt"});
    ASSERT_EQ(sound.status, 0) << sound.console;
    // The diff across New Year, without the list of day 364 it edits.
    ASSERT_TRUE(run_in(dir, "cp D3 lists/NODEDIFF.006"));
    const program_result lost = run({"--history", "lists", "-Q", "/Olost.txt"});
    EXPECT_EQ(lost.status, 2);
    EXPECT_THAT(lost.console, HasSubstr("WARNING lists/NODEDIFF.006 edits no list of the history that could be read "
                                        "(it is for day 364 of 2022): left out\n"));
    EXPECT_EQ(dir.read("lost.txt"), dir.read("sound.txt"));
}

// The memory of a history of 40 weeks is about that of one of 4: only the
// weeks being compared are held.
TEST_F(History, MemoryStaysFlatOverTheWeeks) {
    dir.write("W0", generated_nodelist("1M", 7));
    ASSERT_TRUE(run_in(dir, "mkdir short long && cp W0 short/NODELIST.001 && cp W0 long/NODELIST.001"));
    for (int i = 1; i < 40; ++i) {
        const std::string diff = "NODEDIFF." + std::to_string(100 + i).substr(1);
        ASSERT_TRUE(run_in(dir, std::string("'") + KARVEN_MAKE_NODEDIFF + "' W" + std::to_string(i - 1) + " W" + std::to_string(i) +
                                    " long/" + diff + " " + std::to_string(i) + (i < 4 ? " && cp long/" + diff + " short/" : "")));
    }
    auto peak = [&](const char* folder) {
        // A sanitized build would keep the freed blocks in its quarantine.
        const program_result result = run_karven(
            dir, {.args = {"--history", folder, "/J", "-Q", "/Oout.json"}, .clock = "2023-01-09 12:00:00", .measure_memory = true,
                  .runner = {"env", "ASAN_OPTIONS=verify_asan_link_order=0:quarantine_size_mb=0"}});
        EXPECT_EQ(result.status, 0) << folder << ": " << result.console;
        return result.max_rss_kb;
    };
    const long short_history = peak("short"), long_history = peak("long");
    // The allocator's pools settle within the first weeks (a megabyte or
    // two); a list of 1 MB kept a week would be 36 MB more.
    EXPECT_LT(long_history, short_history + 4096) << long_history << " KiB for 40 weeks, " << short_history << " KiB for 4";
}

// Each file is closed once read: a history of more files than the run may
// hold open at once is read whole.
TEST_F(History, AHistoryOfMoreFilesThanMayBeOpenIsReadWhole) {
    if (!have_command("prlimit")) GTEST_SKIP() << "prlimit is not installed (Debian package util-linux)";
    const generated_weeks weeks = make_weeks(dir);
    ASSERT_TRUE(run_in(dir, "mkdir lists && for i in $(seq 100 160); do cp L0 lists/COPY.$i; done && cp D1 lists/NODEDIFF.357"));
    const program_result r = run_karven(dir, {.args = {"--history", "lists", "/J", "-Q", "/Oout.json"},
                                              .clock = "2023-01-09 12:00:00", .runner = {"prlimit", "--nofile=32"}});
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(records_by_date(without_cr(dir.read("out.json"))).size(), 1u);
}

// The switches a history has no use for are warned of, and the history is
// written all the same.
TEST_F(History, SwitchesItHasNoUseForAreWarnedOf) {
    const generated_weeks weeks = make_weeks(dir);
    ASSERT_TRUE(run_in(dir, "mkdir lists && cp L0 lists/NODELIST.350 && cp D1 lists/NODEDIFF.357"));
    const std::pair<std::vector<std::string>, std::string> rows[] = {
        {{"/T"}, "WARNING --history writes a report of its own: /D, /L, /P, /R and /T are not used with it\n"},
        {{"/L"}, "WARNING --history writes a report of its own: /D, /L, /P, /R and /T are not used with it\n"},
        {{"/C"}, "WARNING --history compares entries: /C is not used with it\n"},
        {{"/WL0"}, "WARNING --history compares the weeks of its folder: /W is not used with it\n"},
        {{"/IL0"}, "WARNING --history reads the lists of its folder: /I and /U are not used with it\n"},
        {{"/F2:100/1", "/N100"}, "WARNING /F follows nodes by their address: /N, /S and /K are not used with it\n"},
    };
    for (const auto& [extra, warning] : rows) {
        std::vector<std::string> args = {"--history", "lists", "-Q", "/Oout.txt"};
        args.insert(args.end(), extra.begin(), extra.end());
        const program_result r = run(args);
        EXPECT_EQ(r.status, 2) << extra.front();
        EXPECT_THAT(r.console, HasSubstr(warning)) << extra.front();
    }
}

// A net of three weeks: node 102/2 gets a new phone and the IBN flag,
// goes Down, then is removed; 102/3 comes in the second week.
TEST_F(History, ANodesHistoryIsDatedLineByLine) {
    const auto list = [](const char* date, int day, const std::vector<std::string>& body) {
        char head[128];
        std::snprintf(head, sizeof head, ";A FidoNet Nodelist for %s -- Day number %03d : 0", date, day);
        std::vector<std::string> lines = {head};
        lines.insert(lines.end(), body.begin(), body.end());
        return dos_text(lines);
    };
    ASSERT_TRUE(run_in(dir, "mkdir lists"));
    dir.write("lists/NODELIST.002", list("Friday, January 2, 2015", 2,
                                         {"Zone,1,Zone_One,Somewhere,Zed,1-555-0100,9600,CM",
                                          "Host,102,Bay_Net,Bay_City,Hal,1-555-0102,9600,CM",
                                          ",2,Two_BBS,Bay_City,Tom_Two,1-555-0002,9600,CM,XA"}));
    dir.write("lists/NODELIST.361", list("Friday, December 26, 2014", 360,
                                         {"Zone,1,Zone_One,Somewhere,Zed,1-555-0100,9600,CM",
                                          "Host,102,Bay_Net,Bay_City,Hal,1-555-0102,9600,CM",
                                          ",2,Two_BBS,Bay_City,Tom_Two,1-555-0001,9600,CM,XA"}));
    dir.write("lists/NODELIST.009", list("Friday, January 9, 2015", 9,
                                         {"Zone,1,Zone_One,Somewhere,Zed,1-555-0100,9600,CM",
                                          "Host,102,Bay_Net,Bay_City,Hal,1-555-0102,9600,CM",
                                          "Down,2,Two_BBS,Bay_City,Tom_Two,1-555-0002,9600,CM,XA,IBN"}));
    dir.write("lists/NODELIST.016", list("Friday, January 16, 2015", 16,
                                         {"Zone,1,Zone_One,Somewhere,Zed,1-555-0100,9600,CM",
                                          "Host,102,Bay_Net,Bay_City,Hal,1-555-0102,9600,CM"}));
    const program_result text = run({"--history", "lists", "/F1:102/2", "-Q", "/Onode.txt"});
    ASSERT_EQ(text.status, 0) << text.console;
    EXPECT_EQ(without_cr(dir.read("node.txt")),
              "History of 1:102/2 in 4 lists from 2014-12-26 to 2015-01-16\n"
              "First listed in NODELIST.361 of 2014-12-26, last in NODELIST.009 of 2015-01-09, listed in 3 of the lists\n"
              "\n"
              "2015-01-02  1:102/2  phone 1-555-0001 -> 1-555-0002\n"
              "2015-01-09  1:102/2  keyword (none) -> Down\n"
              "2015-01-09  1:102/2  +IBN\n"
              "2015-01-16  1:102/2  removed: Down Two BBS, Bay City, Tom Two, 1-555-0002, 9600, CM,XA,IBN\n"
              "\n");
    const program_result json = run({"--history", "lists", "/F1:102/2", "/J", "-Q", "/Onode.json"});
    ASSERT_EQ(json.status, 0) << json.console;
    EXPECT_THAT(without_cr(dir.read("node.json")),
                HasSubstr("{\"date\":\"2015-01-02\",\"change\":\"changed\",\"address\":\"1:102/2\",\"field\":\"phone\","
                          "\"old\":\"1-555-0001\",\"new\":\"1-555-0002\"}\n"));
    EXPECT_THAT(without_cr(dir.read("node.json")),
                HasSubstr("{\"history\":\"1:102/2\",\"lists\":4,\"listed\":3,\"first\":\"2014-12-26\",\"first_list\":"
                          "\"NODELIST.361\",\"last\":\"2015-01-09\",\"last_list\":\"NODELIST.009\"}\n"));
    // The weeks of the net: each week's report, headed by its two lists.
    const program_result net = run({"--history", "lists", "/N102", "-Q", "/Onet.txt"});
    ASSERT_EQ(net.status, 0) << net.console;
    const std::string weeks_of_net =
              "Changes in net 102 from NODELIST.361 of 2014-12-26 to NODELIST.002 of 2015-01-02: 0 added, 0 removed, 0 moved, 1 changed\n"
              "\n"
              "Zone 1\n"
              "Net 102\n"
              "1:102/2  phone 1-555-0001 -> 1-555-0002\n"
              "\n"
              "Changes in net 102 from NODELIST.002 of 2015-01-02 to NODELIST.009 of 2015-01-09: 0 added, 0 removed, 0 moved, 1 changed\n"
              "\n"
              "Zone 1\n"
              "Net 102\n"
              "1:102/2  keyword (none) -> Down\n"
              "1:102/2  +IBN\n";
    EXPECT_EQ(without_cr(dir.read("net.txt")).substr(0, weeks_of_net.size()), weeks_of_net);
    // A node that no list holds: said, and the run ends with status 2.
    const program_result missing = run({"--history", "lists", "/F1:102/9", "-Q", "/Omissing.txt"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_THAT(missing.console, HasSubstr("Node 1:102/9 is in none of the 4 lists"));
}

}  // namespace
}  // namespace karven::test
