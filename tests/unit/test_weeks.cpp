// The weeks of a history folder: lists, archives and the weeks only a
// nodediff is kept for, in the order of their years and days, with the
// files that cannot be used warned of and passed over.
#include "driver/weeks.hpp"

#include "driver/history.hpp"

#include "nodelist/crc.hpp"
#include "nodelist/tokenizer.hpp"
#include "platform/messages.hpp"
#include "support/capture.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <sys/time.h>
#include <vector>

namespace karven::test {
namespace {

namespace fs = std::filesystem;

// A list as its maker writes it: CR LF line ends, the CRC of the lines
// behind the first at the first line's end.
struct made_list {
    std::string first_line;
    std::vector<std::string> body;
    [[nodiscard]] std::string bytes() const {
        std::string text = first_line + "\r\n";
        for (const std::string& l : body) text += l + "\r\n";
        return text;
    }
};

// Builds the body bytes first, because the head line carries their CRC. They are joined with CR LF
// exactly as bytes() writes them; a difference between the two would make every list here fail its
// own CRC.
made_list make_list(const std::string& date, int day, std::vector<std::string> body) {
    std::string rest;
    for (const std::string& l : body) rest += l + "\r\n";
    char head[160];
    std::snprintf(head, sizeof head, ";A FidoNet Nodelist for %s -- Day number %03d : %05u", date.c_str(), day,
                  unsigned{update_crc16(0, rest.data(), rest.size())});
    return {head, std::move(body)};
}

// The diff that makes `to` of `from`: every old line left out, every new
// one added.
std::string make_diff(const made_list& from, const made_list& to) {
    // The counts are one more than the body sizes because the head line is replaced as well. From
    // dec19 to dec26, with two body lines each, the commands are D3 and A3, and the first line
    // names the list to be edited.
    std::string text = from.first_line + "\r\nD" + std::to_string(from.body.size() + 1) + "\r\nA" +
                       std::to_string(to.body.size() + 1) + "\r\n";
    return text + to.bytes();
}

void write_file(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// What a week's input reads as: its lines joined with CR LF.
std::string read_week(week_list& week) {
    std::string text;
    while (read_line(week.input)) {
        std::string_view l = line.node_line;
        if (l.ends_with('\n')) l.remove_suffix(1);
        text.append(l).append("\r\n");
    }
    return text;
}

// A copy of what the test compares, with the whole text read out, since read_history uses one
// week_list again for the next week.
struct seen_week {
    int year, day;
    std::string name;
    week_origin origin;
    std::string text;
};

struct history_run {
    std::vector<seen_week> weeks;
    std::string messages;
    bool opened = false;
    bool shortfall = false;
};

history_run read_history(const std::string& where) {
    history_run run;
    // The status is shared by the whole program: it is cleared here so that a shortfall of an
    // earlier test does not count, and again after the copy so that none is left for the next
    // test.
    status = run_status{};
    run.messages = capture_console([&] {
        week_source source;
        run.opened = open_week_source(source, where);
        week_list week;
        // Each week's lines are read within the loop, before next_week is called on the same
        // week_list again. If opening failed, no week is asked for and the run stays empty.
        while (run.opened && next_week(source, week))
            run.weeks.push_back({week.year, week.day, fs::path(week.name).filename().string(), week.origin, read_week(week)});
        close_week_source(source);
    });
    run.shortfall = status.shortfall;
    status = run_status{};
    return run;
}

class WeekSource : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's files. The
        // folder is emptied before use too, in case an earlier run with the same id ended without
        // TearDown.
        folder = fs::temp_directory_path() / ("karven-weeks-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;

    // Four weeks across New Year: two lists, each followed by a week that
    // only its diff is kept for.
    made_list dec19 = make_list("Friday, December 19, 2014", 353, {"Zone,2,Europe,Here,Zc,-Unpublished-,300,CM", ",1,One,Here,Sy,1-1,300,CM"});
    made_list dec26 = make_list("Friday, December 26, 2014", 360, {"Zone,2,Europe,Here,Zc,-Unpublished-,300,CM", ",1,One,There,Sy,1-1,300,CM"});
    made_list jan2 = make_list("Friday, January 2, 2015", 2, {"Zone,2,Europe,Here,Zc,-Unpublished-,300,CM", ",2,Two,Here,Sy,1-2,300,CM"});
    made_list jan9 = make_list("Friday, January 9, 2015", 9, {"Zone,2,Europe,Here,Zc,-Unpublished-,300,CM", "Down,2,Two,Here,Sy,1-2,300,CM"});

    // Each diff edits the list written just before it. None leads from day 360 to day 2, so the
    // January list has to be read from its own file.
    void write_four_weeks() {
        write_file(folder / "NODELIST.353", dec19.bytes());
        write_file(folder / "NODEDIFF.360", make_diff(dec19, dec26));
        write_file(folder / "NODELIST.002", jan2.bytes());
        write_file(folder / "NODEDIFF.009", make_diff(jan2, jan9));
    }
};

TEST_F(WeekSource, GivesListsAndDiffWeeksInTheOrderOfTheirYearsAndDays) {
    write_four_weeks();
    write_file(folder / "README", "These are the lists of our net.\r\n");
    const history_run run = read_history(folder.string());
    ASSERT_TRUE(run.opened) << run.messages;
    ASSERT_EQ(run.weeks.size(), 4u) << run.messages;
    // A week made by a diff bears the name of the diff file, but its text is the complete list
    // that results, head line and CRC included.
    const seen_week expected[] = {{2014, 353, "NODELIST.353", week_origin::list, dec19.bytes()},
                                  {2014, 360, "NODEDIFF.360", week_origin::diff, dec26.bytes()},
                                  {2015, 2, "NODELIST.002", week_origin::list, jan2.bytes()},
                                  {2015, 9, "NODEDIFF.009", week_origin::diff, jan9.bytes()}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(run.weeks[i].year, expected[i].year) << i;
        EXPECT_EQ(run.weeks[i].day, expected[i].day) << i;
        EXPECT_EQ(run.weeks[i].name, expected[i].name) << i;
        EXPECT_EQ(run.weeks[i].origin, expected[i].origin) << i;
        EXPECT_EQ(run.weeks[i].text, expected[i].text) << i;
    }
    // Passing over a file that is no nodelist gives a message but does not count as a shortfall,
    // unlike a list that cannot be read.
    EXPECT_FALSE(run.shortfall) << run.messages;
    EXPECT_NE(run.messages.find("Skipping " + (folder / "README").string() + ": it is no nodelist"), std::string::npos)
        << run.messages;
}

TEST_F(WeekSource, AnArchivedListIsUnpackedIntoItsWeek) {
    if (std::system("command -v zip >/dev/null 2>&1") != 0) GTEST_SKIP() << "zip is not installed (Debian package zip)";
    write_four_weeks();
    // The packed file gets a name unlike NODELIST, so the test also shows that the list is found
    // under another name within the archive. Zipping from inside the folder stores that name
    // without a path, and the loose copy is removed so that only the archive holds the week.
    fs::rename(folder / "NODELIST.002", folder / "JAN2.002");
    ASSERT_EQ(std::system(("cd '" + folder.string() + "' && zip -q NODELIST.Z02 JAN2.002 && rm JAN2.002").c_str()), 0);
    const history_run run = read_history(folder.string());
    ASSERT_EQ(run.weeks.size(), 4u) << run.messages;
    EXPECT_EQ(run.weeks[2].name, "NODELIST.Z02");
    EXPECT_EQ(run.weeks[2].origin, week_origin::archive);
    EXPECT_EQ(run.weeks[2].text, jan2.bytes());
    // The week after is made from the unpacked list by its diff.
    EXPECT_EQ(run.weeks[3].text, jan9.bytes());
    EXPECT_FALSE(run.shortfall) << run.messages;
}

TEST_F(WeekSource, AFolderOfOneListAndItsDiffsIsEveryWeek) {
    write_file(folder / "NODELIST.353", dec19.bytes());
    write_file(folder / "NODEDIFF.360", make_diff(dec19, dec26));
    // This diff takes the place of the January list: day 2 is made from day 360, itself made by a
    // diff, and day 9 from day 2. One failure in the chain would cost the later weeks as well.
    write_file(folder / "NODEDIFF.002", make_diff(dec26, jan2));
    write_file(folder / "NODEDIFF.009", make_diff(jan2, jan9));
    const history_run run = read_history((folder / "NODE*").string());
    ASSERT_EQ(run.weeks.size(), 4u) << run.messages;
    EXPECT_EQ(run.weeks[2].year, 2015);
    EXPECT_EQ(run.weeks[2].text, jan2.bytes());
    EXPECT_EQ(run.weeks[3].text, jan9.bytes());
    EXPECT_FALSE(run.shortfall) << run.messages;
}

TEST_F(WeekSource, AListWithoutAYearTakesItFromTheFileTimeAcrossNewYear) {
    // Saved on 3 January 2015: day 360 is of 2014, day 2 of 2015.
    made_list late = make_list("Friday, December 26", 360, {",1,One,Here,Sy,1-1,300,CM"});
    made_list early = make_list("Friday, January 2", 2, {",1,One,There,Sy,1-1,300,CM"});
    write_file(folder / "NODELIST.002", early.bytes());
    write_file(folder / "NODELIST.360", late.bytes());
    // Access and modification time, both 3 January 2015 at midnight UTC. The two files get the
    // same time, so their order can only come from the years worked out: day 360 would still lie
    // ahead in 2015, day 2 would not.
    const timeval saved[2] = {{1420243200, 0}, {1420243200, 0}};
    for (const char* name : {"NODELIST.002", "NODELIST.360"}) ASSERT_EQ(::utimes((folder / name).c_str(), saved), 0);
    const history_run run = read_history(folder.string());
    ASSERT_EQ(run.weeks.size(), 2u) << run.messages;
    EXPECT_EQ(run.weeks[0].name, "NODELIST.360");
    EXPECT_EQ(run.weeks[0].year, 2014);
    EXPECT_EQ(run.weeks[1].name, "NODELIST.002");
    EXPECT_EQ(run.weeks[1].year, 2015);
}

TEST_F(WeekSource, AWeekADiffMakesWithoutAYearFollowsTheWeekBeforeAcrossNewYear) {
    made_list late = make_list("Friday, December 26", 360, {",1,One,Here,Sy,1-1,300,CM"});
    made_list early = make_list("Friday, January 2", 2, {",1,One,There,Sy,1-1,300,CM"});
    made_list later = make_list("Friday, January 9", 9, {",1,One,Where,Sy,1-1,300,CM"});
    write_file(folder / "NODELIST.360", late.bytes());
    write_file(folder / "NODEDIFF.002", make_diff(late, early));
    write_file(folder / "NODEDIFF.009", make_diff(early, later));
    // Only the list gets this time; the diffs keep the time of the test run. The years expected
    // below therefore have to come from the week before: day 2 after day 360 starts 2015, and day
    // 9 stays in it.
    const timeval saved[2] = {{1419811200, 0}, {1419811200, 0}};  // 29 December 2014
    ASSERT_EQ(::utimes((folder / "NODELIST.360").c_str(), saved), 0);
    const history_run run = read_history(folder.string());
    ASSERT_EQ(run.weeks.size(), 3u) << run.messages;
    EXPECT_EQ(run.weeks[0].year, 2014);
    EXPECT_EQ(run.weeks[1].year, 2015);
    EXPECT_EQ(run.weeks[1].day, 2);
    EXPECT_EQ(run.weeks[2].year, 2015);
    EXPECT_EQ(run.weeks[2].text, later.bytes());
}

TEST_F(WeekSource, AnUnreadableListIsWarnedOfOnceAndTheHistoryGoesOn) {
    write_four_weeks();
    // A ZIP archive whose directory is garbage.
    write_file(folder / "NODELIST.Z16", std::string("PK\x03\x04", 4) + std::string(200, 'x'));
    const history_run run = read_history(folder.string());
    ASSERT_EQ(run.weeks.size(), 4u) << run.messages;
    EXPECT_TRUE(run.shortfall);
    const std::string warning = "WARNING " + (folder / "NODELIST.Z16").string() + " cannot be read";
    const std::size_t at = run.messages.find(warning);
    // Has to stop the test when the warning is missing: at would be npos, and at + 1 would wrap to
    // 0 in the search for a second one.
    ASSERT_NE(at, std::string::npos) << run.messages;
    EXPECT_EQ(run.messages.find(warning, at + 1), std::string::npos) << run.messages;
    EXPECT_NE(run.messages.find("the history goes on without it"), std::string::npos);
}

TEST_F(WeekSource, ADiffThatFitsNoListIsWarnedOfAndSkipped) {
    write_four_weeks();
    made_list other = make_list("Friday, June 6, 2014", 157, {",9,Nine,Here,Sy,1-9,300,CM"});
    made_list other_next = make_list("Friday, June 13, 2014", 164, {",9,Nine,There,Sy,1-9,300,CM"});
    // The list for day 157 is not in the folder. The warning names that day, which the diff is
    // for, and not the 164 of its file name.
    write_file(folder / "NODEDIFF.164", make_diff(other, other_next));
    // A diff for the right list that makes a list of a wrong CRC.
    std::string damaged = make_diff(jan9, jan9);
    // Swaps three letters in the body of the added list while its head line keeps the CRC of the
    // undamaged text, so the diff matches its list but the result does not match its CRC.
    damaged.replace(damaged.rfind("Two"), 3, "Owt");
    write_file(folder / "NODEDIFF.016", damaged);
    const history_run run = read_history(folder.string());
    ASSERT_EQ(run.weeks.size(), 4u) << run.messages;
    EXPECT_TRUE(run.shortfall);
    EXPECT_NE(run.messages.find("WARNING " + (folder / "NODEDIFF.164").string() +
                                " edits no list of the history that could be read (it is for day 157 of 2014): left out"),
              std::string::npos)
        << run.messages;
    // The list it was to edit is itself made by a diff, so the warning names NODEDIFF.009 as that
    // list.
    EXPECT_NE(run.messages.find("WARNING " + (folder / "NODEDIFF.016").string() + " cannot be applied to " +
                                (folder / "NODEDIFF.009").string()),
              std::string::npos)
        << run.messages;
}

TEST_F(WeekSource, ANameThatHoldsNoListIsRefused) {
    write_file(folder / "README", "nothing here\r\n");
    // Three ways to find nothing: a folder with only an unusable file, a pattern that matches no
    // file, and a path that does not exist.
    for (const std::string& where : {folder.string(), (folder / "NODE*").string(), (folder / "missing").string()}) {
        const history_run run = read_history(where);
        EXPECT_FALSE(run.opened) << where;
        EXPECT_NE(run.messages.find("*** Error"), std::string::npos) << run.messages;
    }
}

TEST(IsoDate, OfAYearAndDay) {
    // Day 60 tells the leap years apart: January and February have 59 days in 2015, which gives 1
    // March, but 60 in 2016, which gives 29 February. 2000 is a leap year and 1900 is not. With
    // year 0 only the day is written.
    const std::tuple<int, int, std::string> rows[] = {
        {2014, 122, "2014-05-02"}, {2015, 1, "2015-01-01"},   {2015, 60, "2015-03-01"}, {2016, 60, "2016-02-29"},
        {2014, 365, "2014-12-31"}, {2016, 366, "2016-12-31"}, {2000, 60, "2000-02-29"}, {1900, 60, "1900-03-01"},
        {0, 122, "day 122"},
    };
    for (const auto& [year, day, text] : rows) EXPECT_EQ(iso_date(year, day), text) << year << " " << day;
}

}  // namespace
}  // namespace karven::test
