// The weekly update, run through the program: a nodediff applied to last
// week's list gives this week's byte for byte, checked by its CRC and
// written whole or not at all; the listing switches then work on the new
// list. The fixtures' CRCs come from the bitwise model, not the program.
#include "support/line_model.hpp"
#include "support/run_program.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace karven::test {
namespace {

using ::testing::HasSubstr;

// This clock is given to each program run, so the banner and the listings do not depend on the
// real date. AloneEndsAfterTheUpdate spells the same instant out as "Mon Jul 13 12:00:00 2015", so
// the two must be changed together.
const std::string monday = "2015-07-13 12:00:00";

// Only the day number varies: header_of(184) still says July 10, although July 10, 2015 is day
// 191. The tests depend on the day number, not on the date text. %03d keeps three digits, so day 5
// would read 005. The text has 63 characters for a three-digit day, well inside the 96-byte
// buffer.
std::string header_of(int day) {
    char text[96];
    std::snprintf(text, sizeof text, ";A FidoNet Nodelist for Friday, July 10, 2015 -- Day number %03d", day);
    return text;
}

// A list file: `first` (a header, to which " : " and the CRC of the rest
// are added unless `crc` gives another), then `body`, each line ended by
// `eol`, the last one only with `final_eol`, and a Ctrl-Z with `ctrl_z`.
struct list_form {
    // Several fixtures below fill these three members by position, as in {"\n", false, true}, so
    // their order is part of how the struct is used. The two flags are both bool, and swapping
    // them would compile without a word.
    std::string eol = "\r\n";
    bool ctrl_z = true;
    bool final_eol = true;
};

// The first line states the CRC and so cannot be covered by it; `rest` is therefore built first
// and summed behind a bare "\n" that takes the place of the first line's end. A negative `crc`
// means "work it out", which leaves 0 usable as a stated value. std::to_string writes no leading
// zeros, so a CRC of 123 appears as " : 123".
std::string list_file(const std::string& first, const std::vector<std::string>& body, const list_form& form = {},
                      long crc = -1) {
    std::string rest;
    for (std::size_t i = 0; i < body.size(); ++i) rest += body[i] + (i + 1 < body.size() || form.final_eol ? form.eol : "");
    if (crc < 0) crc = crc16_bitwise(crc_body("\n" + rest));
    const std::string head = first + " : " + std::to_string(crc);
    // With an empty body the first line is also the last one, so final_eol decides about its line
    // end too. The random round trips can draw such a list of one line.
    const std::string head_end = body.empty() && !form.final_eol ? "" : form.eol;
    return head + head_end + rest + (form.ctrl_z ? "\x1a" : "");
}

// A diff as the zones publish it: CR LF lines and a Ctrl-Z.
std::string diff_file(const std::vector<std::string>& lines) { return dos_text(lines); }

// The first line of a list file, as a diff copies it.
std::string first_line(const std::string& file) { return file.substr(0, file.find_first_of(std::string("\r\n\x1a", 3))); }

// Seven lines, which with the first line make a list of 8. The refusal messages that say "which
// has 8 lines", and the counts in the hand-written diffs, rest on that number. The first line is
// not part of this vector; list_file adds it.
const std::vector<std::string> week_184 = {
    ";S Test net list",
    "Zone,1,Zone_One,Somewhere,Zed_Zonal,1-555-555-0100,9600,CM",
    "Host,102,Bay_Net,Bay_City_MI,Hal_Host,1-555-555-0102,9600,CM",
    ",1,First_BBS,Bay_City_MI,Fay_First,1-555-555-0103,2400",
    ",2,Second_BBS,Bay_City_MI,Sid_Second,1-555-555-0104,9600,CM",
    ",3,Third_BBS,Bay_City_MI,Tom_Third,1-555-555-0105,9600",
    ";U end of the list",
};
// Against week 184, First_BBS is gone and Fourth_BBS stands between Second_BBS and Third_BBS. The
// diffs take the new line as week_191[4], so inserting or moving a line above it here would make
// them add the wrong one.
const std::vector<std::string> week_191 = {
    ";S Test net list",
    "Zone,1,Zone_One,Somewhere,Zed_Zonal,1-555-555-0100,9600,CM",
    "Host,102,Bay_Net,Bay_City_MI,Hal_Host,1-555-555-0102,9600,CM",
    ",2,Second_BBS,Bay_City_MI,Sid_Second,1-555-555-0104,9600,CM",
    ",4,Fourth_BBS,Bay_City_MI,Fred_Fourth,1-555-555-0106,33600,CM",
    ",3,Third_BBS,Bay_City_MI,Tom_Third,1-555-555-0105,9600",
    ";U end of the list",
};

// The diff from week 184 to week 191 of `form`, with every command; the
// first line it adds is `new_first`.
std::vector<std::string> diff_184_191(const list_form& form, const std::string& new_first) {
    return {first_line(list_file(header_of(184), week_184, form)),
            "D1", "A1", new_first, "C3", "D1", "C1", "A1", week_191[4], "C2"};
}

// ------------------------------------------------------------- updates

struct update_case {
    // The name becomes part of the test's name through the lambda at the end of the instantiation.
    // GoogleTest accepts only letters, digits and underscores there, and each name may occur once
    // in the suite.
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // written before the run
    std::vector<std::string> args;                          // /C /Oout.txt are added
    std::string made;                                       // the list the run makes
    std::string made_bytes;                                 // what it must hold
    std::vector<std::string> console;                       // lines the console must hold
    // Runs after `files` are written and before the program starts, for what plain bytes cannot
    // express, such as packing a file with zip. What it writes is not in `files`, so the check for
    // unchanged inputs does not cover it.
    std::function<void(const scratch_dir&)> prepare = nullptr;
};

// GoogleTest finds this by argument-dependent lookup when it describes a parameter. Without it, it
// would fall back on a dump of the object's raw bytes, which tells nothing about the failing case.
void PrintTo(const update_case& c, std::ostream* os) { *os << c.name; }

// Tests on this fixture are registered as "Lists/Update", from the prefix of the instantiation.
// The plain TEST(Update, ...) tests further down form a suite named "Update" and do not use this
// class, so the shared word causes no clash.
class Update : public ::testing::TestWithParam<update_case> {};

// The new list is the published one byte for byte, the old list is kept,
// and the listing is the one the same switches make from the new list.
TEST_P(Update, MakesThisWeeksListAndListsIt) {
    // Without a fixed clock the run would take the date from the machine. GTEST_SKIP returns from
    // the test at once, so nothing below it runs.
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const update_case& c = GetParam();
    scratch_dir dir;
    for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
    if (c.prepare) c.prepare(dir);
    // GTEST_SKIP and ASSERT_TRUE inside `prepare` return from that function only. Without this
    // check the test would go on without the archive that was to be made, and would fail for a
    // reason unrelated to the update.
    if (IsSkipped() || HasFatalFailure()) return;
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"/C", "/Oout.txt"});
    const program_result r = run_karven(dir, {.args = args, .clock = monday});
    EXPECT_EQ(r.status, 0) << r.console;
    // The added "\n" pins the end of the line: an expected "... with NODEDIFF.191" is not met by a
    // longer line that merely begins that way. The start of the line is left open.
    for (const std::string& line : c.console) EXPECT_THAT(r.console, HasSubstr(line + "\n"));
    const std::string made = dir.read(c.made);
    // The comparison is made outside the macro so that a failure prints the result of
    // describe_difference and not two whole lists.
    EXPECT_TRUE(made == c.made_bytes) << describe_difference(c.made_bytes, made);
    // The made list is left out because it was compared just above, and in one case it is also
    // among the files written beforehand. The test for existence is needed for the case in which
    // zip -m moves the plain diff into its archive, so that it is no longer in the folder when the
    // program starts.
    for (const auto& [name, bytes] : c.files)
        if (name != c.made && dir.exists(name)) {
            EXPECT_TRUE(dir.read(name) == bytes) << name << " changed";
        }

    // The reference listing comes from the expected bytes under a neutral name, with no update
    // involved. Clock and extraction switch are the same in both runs, so a difference between the
    // listings comes from the update path. The file is written only now, so that the first run
    // cannot meet it while it looks for a list.
    dir.write("PUBLISHED", c.made_bytes);
    const program_result published = run_karven(dir, {.args = {"/IPUBLISHED", "/C", "/Oref.txt"}, .clock = monday});
    // This must be an ASSERT: a reference run that failed leaves no listing worth comparing, and
    // its own console is the useful message.
    ASSERT_EQ(published.status, 0) << published.console;
    const std::string listing = dir.read("out.txt"), reference = dir.read("ref.txt");
    EXPECT_EQ(listing, reference) << describe_difference(reference, listing);
}

// These three must stay above new_first further down: namespace-scope objects of one source file
// are initialised from top to bottom, and new_first calls new_list(), which reads `dos` as its
// default argument.
const list_form dos{};
const list_form unix_form{"\n", false, true};
const list_form no_final_eol{"\r\n", true, false};

// Old list, new list and diff of one case must be asked for in the same form. The diff copies
// first lines, and the CRCs in those are worked out for the form given, so a mixed set may no
// longer fit together.
std::string old_list(const list_form& form = dos) { return list_file(header_of(184), week_184, form); }
std::string new_list(const list_form& form = dos) { return list_file(header_of(191), week_191, form); }
std::string diff_to_191(const list_form& form = dos) { return diff_file(diff_184_191(form, first_line(new_list(form)))); }

// FTS-5000's example: its first line, then D2 A2 and the two new lines, C5.
const std::vector<std::string> example_tail = {",1,A,B,C,D,300", ",2,A,B,C,D,300", ",3,A,B,C,D,300", ",4,A,B,C,D,300",
                                               ",5,A,B,C,D,300"};
// With its first line and ";A" before the five entries this list has 7 lines: D2 drops the first
// two, A2 adds their successors, and C5 copies the other five, 2+5 = 7.
std::string example_old() {
    std::vector<std::string> body = {";A"};
    body.insert(body.end(), example_tail.begin(), example_tail.end());
    return list_file(";A Friday, July 25, 1986 -- Day number 206", body);
}
// Not built with list_file, because the CRC here is written with five digits, zeros in front: 123
// would read 00123 where list_file writes 123. A 16-bit CRC is at most 65535, so five digits and
// the terminating zero fit in the 8 bytes.
std::string example_new() {
    std::vector<std::string> body = {";A"};
    body.insert(body.end(), example_tail.begin(), example_tail.end());
    const std::string first = ";A Friday, August 1, 1986 -- Day number 213";
    char crc[8];
    std::snprintf(crc, sizeof crc, "%05u", crc16_bitwise(crc_body("\n" + dos_text(body))));
    return first + " : " + crc + "\r\n" + dos_text(body);
}
std::string example_diff() {
    return diff_file({first_line(example_old()), "D2", "A2", first_line(example_new()), ";A", "C5"});
}

// A list whose second line is the first line of next week's list, and
// the diff that leaves out its first line and keeps the rest.
std::string first_line_deleted_old() {
    std::vector<std::string> body = {first_line(new_list())};
    body.insert(body.end(), week_191.begin(), week_191.end());
    return list_file(header_of(184), body);
}
// The count is week_191.size() + 1 = 8, the seven body lines and the first line above them. As
// there is no A command, the diff adds no first line from which the new list's day could be read.
std::string first_line_deleted_diff() {
    return diff_file({first_line(first_line_deleted_old()), "D1", "C" + std::to_string(week_191.size() + 1)});
}

// An othernet's lists whose first lines give no year: one day number
// stands for that day of every year.
std::string yearless(int day) { return ";A Othernet Nodelist -- Day number " + std::to_string(day); }
std::string yearless_old() { return list_file(yearless(184), week_184); }
std::string yearless_new() { return list_file(yearless(191), week_191); }
// The same commands as in diff_184_191, since the bodies are the same two weeks; only the first
// lines differ. If the weeks' lines change, the counts here must change with those.
std::string yearless_diff() {
    return diff_file({first_line(yearless_old()), "D1", "A1", first_line(yearless_new()), "C3", "D1", "C1", "A1", week_191[4], "C2"});
}

// A diff for the list of day 177.
std::string diff_for_177() { return diff_file({header_of(177) + " : 1", "D1", "A1", header_of(184) + " : 1", "C99"}); }

// Cases with /I fix the old list; those without it make the program choose one by first line. In
// without_i_the_newest_list_the_diff_fits, NODELIST.184 and NODELIST.177 hold the same bytes and
// nodelist.190 holds next week's, so taking the highest number alone would pick the wrong list.
// Where a case expects tqwnet.191 from NODEDIFF.191, it shows that the new name follows the old
// list and not the diff.
INSTANTIATE_TEST_SUITE_P(
    Lists, Update,
    ::testing::Values(
        update_case{"every_command_crlf_and_ctrl_z",
                    {{"NODELIST.184", old_list()}, {"NODEDIFF.191", diff_to_191()}},
                    {"/INODELIST.184", "/UNODEDIFF.191"},
                    "NODELIST.191",
                    new_list(),
                    {"Updating NODELIST.184 with NODEDIFF.191", "Using INPUT FILE : NODELIST.191"}},
        update_case{"lf_lines_without_ctrl_z_stay_so",
                    {{"nodelist.184", old_list(unix_form)}, {"nodediff.191", diff_to_191(unix_form)}},
                    {"-i", "nodelist.184", "-u", "nodediff.191"},
                    "nodelist.191",
                    new_list(unix_form)},
        update_case{"last_line_without_its_line_end_stays_so",
                    {{"NODELIST.184", old_list(no_final_eol)}, {"NODEDIFF.191", diff_to_191(no_final_eol)}},
                    {"/INODELIST.184", "--update", "NODEDIFF.191"},
                    "NODELIST.191",
                    new_list(no_final_eol)},
        update_case{"fts_5000_example",
                    {{"NODELIST.206", example_old()}, {"NODEDIFF.213", example_diff()}},
                    {"/INODELIST.206", "/UNODEDIFF.213"},
                    "NODELIST.213",
                    example_new()},
        update_case{"othernet_list_named_by_its_own_stem",
                    {{"tqwnet.184", old_list()}, {"TQWDIFF.191", diff_to_191()}},
                    {"/Itqwnet.184", "/Utqwdiff.191"},
                    "tqwnet.191",
                    new_list(),
                    {"Updating tqwnet.184 with TQWDIFF.191"}},
        update_case{"without_i_the_newest_list_the_diff_fits",
                    {{"NODELIST.184", old_list()}, {"NODELIST.177", old_list()}, {"nodelist.190", new_list()},
                     {"NODEDIFF.191", diff_to_191()}},
                    {"/UNODEDIFF.191"},
                    "NODELIST.191",
                    new_list(),
                    {"Updating NODELIST.184 with NODEDIFF.191"}},
        update_case{"new_list_there_with_the_same_bytes_is_left_alone",
                    {{"NODELIST.184", old_list()}, {"NODEDIFF.191", diff_to_191()}, {"NODELIST.191", new_list()}},
                    {"/INODELIST.184", "/UNODEDIFF.191"},
                    "NODELIST.191",
                    new_list(),
                    {"NODELIST.191 is there already with the same bytes: left as it is"}},
        update_case{"new_list_there_with_other_bytes_is_replaced",
                    {{"NODELIST.184", old_list()}, {"NODEDIFF.191", diff_to_191()}},
                    {"/INODELIST.184", "/UNODEDIFF.191"},
                    "NODELIST.191",
                    new_list(),
                    {"Replaced NODELIST.191, whose bytes were not the list NODEDIFF.191 makes",
                     "Wrote NODELIST.191, whose CRC " + std::to_string(stated_crc_of(new_list())) +
                         " is the one its first line states"},
                    [](const scratch_dir& dir) { dir.write("NODELIST.191", "a damaged copy\r\n"); }},
        update_case{"without_i_the_list_is_found_by_its_first_line",
                    {{"tqwnet.184", old_list()}, {"nodelist.190", new_list()}, {"notes.txt", "; not a list\r\n"},
                     {"tqwdiff.191", diff_to_191()}},
                    {"/Utqwdiff.191"},
                    "tqwnet.191",
                    new_list(),
                    {"Updating tqwnet.184 with tqwdiff.191"}},
        // A diff begins with the old list's first line too: the plain diff
        // beside its archive, sorted before the list, is not taken for it.
        update_case{"without_i_a_diff_is_not_taken_for_the_list",
                    {{"tqwnet.184", old_list()}, {"NODEDIFF.191", diff_to_191()}},
                    {"/UNODEDIFF.Z91"},
                    "tqwnet.191",
                    new_list(),
                    {"Updating tqwnet.184 with NODEDIFF.Z91"},
                    [](const scratch_dir& dir) {
                        if (!have_command("zip")) GTEST_SKIP() << "zip is not installed (Debian package zip)";
                        // Without -m zip keeps the plain diff, which this case needs: NODEDIFF.191
                        // has to lie in the folder, with the old list's first line at its top,
                        // while the program looks for a list that fits the archive.
                        ASSERT_TRUE(run_in(dir, "zip -q NODEDIFF.Z91 NODEDIFF.191"));
                    }},
        // Of two lists that begin alike, the one its weekly name dates latest.
        update_case{"without_i_of_two_alike_the_newest_name",
                    {{"tqwnet.184", old_list()}, {"NODELIST.177", old_list()}, {"NODELIST.184", old_list()},
                     {"NODEDIFF.191", diff_to_191()}},
                    {"/UNODEDIFF.191"},
                    "NODELIST.191",
                    new_list(),
                    {"Updating NODELIST.184 with NODEDIFF.191"}},
        // The new list is the old one's second line on: it is named by the
        // diff's own day number.
        update_case{"first_line_deleted_and_the_rest_kept",
                    {{"NODELIST.184", first_line_deleted_old()}, {"NODEDIFF.191", first_line_deleted_diff()}},
                    {"/INODELIST.184", "/UNODEDIFF.191"},
                    "NODELIST.191",
                    new_list(),
                    {"Updating NODELIST.184 with NODEDIFF.191", "Using INPUT FILE : NODELIST.191"}},
        update_case{"two_diffs_named_one_by_one_the_first_older",
                    {{"NODELIST.184", old_list()}, {"NODEDIFF.184", diff_for_177()}, {"NODEDIFF.191", diff_to_191()}},
                    {"/INODELIST.184", "/UNODEDIFF.184", "/UNODEDIFF.191"},
                    "NODELIST.191",
                    new_list(),
                    {"Skipping NODEDIFF.184: it is for day 177, and NODELIST.184 is later",
                     "Updating NODELIST.184 with NODEDIFF.191"}},
        // A diff for another list of a day the chain made is named with
        // that list.
        update_case{"diff_for_another_list_of_a_day_made",
                    {{"NODELIST.184", old_list()}, {"NODEDIFF.191", diff_to_191()},
                     {"NODEDIFF.X98", diff_file({header_of(191) + " : 7", "D1", "A1", header_of(198) + " : 7"})}},
                    {"/INODELIST.184", "/UNODEDIFF.*"},
                    "NODELIST.191",
                    new_list(),
                    {"Skipping NODEDIFF.X98: it is for day 191, and does not fit NODELIST.191"}},
        // Last year's diff of the same day number is no second diff for the day.
        update_case{"without_a_year_one_day_number_of_two_years",
                    {{"tqwnet.184", yearless_old()},
                     {"tqwdiff.184", diff_file({yearless(184) + " : 7", "D1", "A1", yearless(191) + " : 7"})},
                     {"tqwdiff.191", yearless_diff()}},
                    {"/Itqwnet.184", "/Utqwdiff.*"},
                    "tqwnet.191",
                    yearless_new(),
                    {"Updating tqwnet.184 with tqwdiff.191"}},
        update_case{"wildcard_skips_an_empty_file_and_one_that_is_no_diff",
                    {{"NODELIST.184", old_list()}, {"NODEDIFF.000", ""},
                     {"NODEDIFF.TXT", dos_text({"The diffs of the week", "are here"})}, {"NODEDIFF.191", diff_to_191()}},
                    {"/INODELIST.184", "/UNODEDIFF.*"},
                    "NODELIST.191",
                    new_list(),
                    {"Skipping NODEDIFF.000: it is empty",
                     "Skipping NODEDIFF.TXT: it is no nodediff, its second line is no A, C or D command"}},
        update_case{"a_diff_and_its_archive_are_one",
                    {{"NODELIST.184", old_list()}, {"NODEDIFF.191", diff_to_191()}},
                    {"/INODELIST.184", "/UNODEDIFF.*"},
                    "NODELIST.191",
                    new_list(),
                    {"Skipping NODEDIFF.Z91: it makes the same list as NODEDIFF.191"},
                    [](const scratch_dir& dir) {
                        if (!have_command("zip")) GTEST_SKIP() << "zip is not installed (Debian package zip)";
                        // The plain file stays beside its archive, so the wildcard meets the same
                        // diff twice. Two different diffs for one day are an error; these two make
                        // the same list, so one is skipped and the run succeeds.
                        ASSERT_TRUE(run_in(dir, "zip -q NODEDIFF.Z91 NODEDIFF.191"));
                    }},
        update_case{"zipped_diff",
                    {{"NODELIST.184", old_list()}, {"NODEDIFF.191", diff_to_191()}},
                    {"/INODELIST.184", "/UNODEDIFF.Z91"},
                    "NODELIST.191",
                    new_list(),
                    {"Updating NODELIST.184 with NODEDIFF.Z91"},
                    [](const scratch_dir& dir) {
                        if (!have_command("zip")) GTEST_SKIP() << "zip is not installed (Debian package zip)";
                        // -m removes the plain file once it is packed, so the update can only have
                        // come from reading inside the archive.
                        ASSERT_TRUE(run_in(dir, "zip -q -m NODEDIFF.Z91 NODEDIFF.191"));
                    }}),
    [](const auto& row) { return std::string(row.param.name); });

// Three weeks missed: the diffs chain in the order of their first lines,
// whatever their names' order; an older diff in the folder is skipped;
// every list on the way is written; the listing is the last week's.
TEST(Update, CatchesUpOverSeveralWeeks) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    // weeks[w] is the body of week w, and weeks[0] is the list the run starts from. Each later
    // week takes the one before it and adds one line just ahead of the closing ";U" line, so the
    // lists have 7, 8, 9 and 10 body lines.
    std::vector<std::vector<std::string>> weeks = {week_184};
    for (int w = 1; w <= 3; ++w) {
        std::vector<std::string> next = weeks.back();
        next.insert(next.end() - 1, "," + std::to_string(10 + w) + ",New_BBS,Bay_City_MI,New_Sysop,1-555-555-0200,9600");
        weeks.push_back(next);
    }
    // Week w carries day 184 + 7w, which gives 184, 191, 198 and 205. Both lambdas work from
    // `weeks` by reference, so the lists written as fixtures and the lists expected afterwards
    // come from one source.
    auto file_of = [&](int w) { return list_file(header_of(184 + 7 * w), weeks[static_cast<std::size_t>(w)]); };
    auto diff_of = [&](int w) {  // week w-1 into week w
        // `kept` serves as a count and as an index. For w = 1 the old body has 7 lines, so kept is
        // 6: after D1 and A1 have swapped the first line, C6 copies everything before ";U", A1
        // adds weeks[1][6], the new line, and C1 copies ";U".
        const std::size_t kept = weeks[static_cast<std::size_t>(w - 1)].size() - 1;
        return diff_file({first_line(file_of(w - 1)), "D1", "A1", first_line(file_of(w)), "C" + std::to_string(kept),
                          "A1", weeks[static_cast<std::size_t>(w)][kept], "C1"});
    };
    scratch_dir dir;
    dir.write("NODELIST.184", file_of(0));
    // Its CRCs of 1 and its C99 would fail if it were applied; it only has to be recognised as
    // older from the day in its first line and passed over.
    dir.write("NODEDIFF.184", diff_file({header_of(177) + " : 1", "D1", "A1", header_of(184) + " : 1", "C99"}));
    // Named so that the order of the names is not the order of the weeks.
    dir.write("nodediff.a91", diff_of(1));
    dir.write("NODEDIFF.198", diff_of(2));
    // The name ends in 005, yet the list it makes must be called NODELIST.205: the day comes from
    // the first line the diff adds, not from the diff's own name.
    dir.write("NODEDIFF.005", diff_of(3));
    // nodediff.a91 is named twice, since the wildcard meets lower-case names as well, as a refusal
    // case below also expects. The run must take it as one diff and not as two that compete for
    // day 184.
    const program_result r =
        run_karven(dir, {.args = {"/INODELIST.184", "/UNODEDIFF.*", "-u", "nodediff.a91", "/C", "/Oout.txt"}, .clock = monday});
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_THAT(r.console, HasSubstr("Skipping NODEDIFF.184: it is for day 177, and NODELIST.184 is later\n"));
    // Each expected text spans two lines, so the list must be reported as written directly after
    // its own update. The next update then starts from the list just made, which ties the three
    // steps into one chain.
    EXPECT_THAT(r.console, HasSubstr("Updating NODELIST.184 with nodediff.a91\nWrote NODELIST.191"));
    EXPECT_THAT(r.console, HasSubstr("Updating NODELIST.191 with NODEDIFF.198\nWrote NODELIST.198"));
    EXPECT_THAT(r.console, HasSubstr("Updating NODELIST.198 with NODEDIFF.005\nWrote NODELIST.205"));
    for (int w = 1; w <= 3; ++w) {
        const std::string name = "NODELIST." + std::to_string(184 + 7 * w);
        EXPECT_TRUE(dir.read(name) == file_of(w)) << describe_difference(file_of(w), dir.read(name));
    }
    // Only the header is looked for, but its day number is enough to show that the listing was
    // taken from the last list and not from the start or a list on the way.
    EXPECT_THAT(dir.read("out.txt"), HasSubstr(header_of(205)));
}

// A gap in the chain: the lists up to it are made, each whole and
// checked; the run names the missing day, goes on with the last list made
// and ends with status 2. Of the diffs behind the gap, the earliest names
// the day, whatever the order of their names.
TEST(Update, GapInTheChainMakesTheListsBeforeIt) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    // The stated CRC of 7 and the single D1 make these diffs unusable for a real list. That is
    // enough, because the run must stop before it and should never come to apply them; only the
    // two days they name count.
    auto diff_from = [](int from, int to) {
        return diff_file({header_of(from) + " : 7", "D1", "A1", header_of(to) + " : 7"});
    };
    struct gap_case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> diffs;
        std::string reached;  // the last list there is
        std::string header;   // its first line, which the listing copies
    };
    // In the first case 184 to 191 works, then nothing leads to 198. NODEDIFF.012 sorts before
    // NODEDIFF.205 by name but is for day 205, while NODEDIFF.205 is for day 198, so the warning
    // must name the latter. In the second case no diff applies at all, and the run lists the old
    // list itself.
    for (const gap_case& c :
         {gap_case{"after_one_week", {{"NODEDIFF.191", diff_to_191()}, {"NODEDIFF.012", diff_from(205, 212)}, {"NODEDIFF.205", diff_from(198, 205)}},
                   "NODELIST.191", header_of(191)},
          gap_case{"at_the_start", {{"NODEDIFF.205", diff_from(198, 205)}}, "NODELIST.184", header_of(184)}}) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        dir.write("NODELIST.184", old_list());
        for (const auto& [name, bytes] : c.diffs) dir.write(name, bytes);
        const program_result r =
            run_karven(dir, {.args = {"/INODELIST.184", "/UNODEDIFF.*", "/C", "/Oout.txt"}, .clock = monday});
        // Status 2 stands for a run that was carried through with a warning: the listing is
        // written as usual. The refusals below expect status 1 and no new file.
        EXPECT_EQ(r.status, 2) << r.console;
        EXPECT_THAT(r.console, HasSubstr("\nWARNING NODEDIFF.205 is for day 198, but no nodediff makes that list from " +
                                         c.reached + ": day 198 is missing\n"));
        EXPECT_THAT(r.console, HasSubstr("Using INPUT FILE : " + c.reached + "\n"));
        // Only the first case makes a list. In the second, `reached` is the old list that was
        // there before the run.
        if (c.reached == "NODELIST.191") {
            EXPECT_TRUE(dir.read("NODELIST.191") == new_list());
        }
        // None of the lists beyond the gap may appear, not even one that a diff behind the gap
        // names as its result.
        for (const char* later : {"NODELIST.198", "NODELIST.205", "NODELIST.212"}) EXPECT_FALSE(dir.exists(later)) << later;
        EXPECT_THAT(dir.read("out.txt"), HasSubstr(c.header));
    }
}

// Without extraction switches the run ends after the update: no output,
// no pause, no "No Extraction Function Specified".
TEST(Update, AloneEndsAfterTheUpdate) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write("NODELIST.184", old_list());
    dir.write("NODEDIFF.191", diff_to_191());
    // /O is given on purpose although no extraction switch is: the output name alone must not
    // cause a file to be made. There is no /I either, so the old list is found by the diff's first
    // line.
    const program_result r = run_karven(dir, {.args = {"/UNODEDIFF.191", "/Oout.txt"}, .clock = monday});
    // The whole console is compared here, blank lines included, while most tests look for single
    // lines. A change to the banner, a message or the closing text shows up in this test first.
    const std::string expected = banner("Mon Jul 13 12:00:00 2015") + "Updating NODELIST.184 with NODEDIFF.191\n" +
                                 "Wrote NODELIST.191, whose CRC " + std::to_string(stated_crc_of(new_list())) +
                                 " is the one its first line states\n\nKARVEN ends.\n";
    EXPECT_EQ(r.console, expected) << describe_difference(expected, r.console);
    EXPECT_EQ(r.status, 0);
    // Comparing the complete set of names shows two things at once: the new list was added, and
    // out.txt was not.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"NODEDIFF.191", "NODELIST.184", "NODELIST.191"}));
}

// The new list is on disk before it takes its name: its file is flushed
// (fsync) before the rename, as strace's record of the run shows (with -y,
// each descriptor with its file).
TEST(Update, FlushesTheNewListBeforeItTakesItsName) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    if (!have_command("strace")) GTEST_SKIP() << "strace is not installed (apt-get install strace)";
    scratch_dir dir;
    // strace may be installed and still be forbidden to trace, as is common in containers. Tracing
    // a trivial command first tells that apart from a failure of the program, so the test is
    // skipped and not reported as broken.
    if (!run_in(dir, "strace -o /dev/null true"))
        GTEST_SKIP() << "strace cannot trace a process here (ptrace is not permitted)";
    dir.write("NODELIST.184", old_list());
    dir.write("NODEDIFF.191", diff_to_191());
    // LeakSanitizer cannot work under ptrace.
    const std::string no_leak_check = "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0";
    // -f follows child processes, since the program may not be the process strace starts itself;
    // -o keeps the trace out of the console, and -qq drops strace's own notices. The filter
    // records only fsync and rename: if the program moved to fdatasync or renameat, this test
    // would see nothing and fail, and the filter and the searches below would need the new names.
    const program_result r =
        run_karven(dir, {.args = {"/INODELIST.184", "/UNODEDIFF.191"},
                         .clock = monday,
                         .runner = {"strace", "-f", "-y", "-qq", "-o", "trace.txt", "-e", "trace=fsync,rename", "-E",
                                    no_leak_check}});
    ASSERT_EQ(r.status, 0) << r.console;
    ASSERT_EQ(dir.read("NODELIST.191"), new_list());
    std::istringstream trace(dir.read("trace.txt"));
    // The trace is read in the order of the calls, so `flushed` at the moment of the rename says
    // whether a successful fsync came before it. An fsync after the rename is too late to help.
    bool flushed = false, renamed = false;
    for (std::string line; std::getline(trace, line);) {
        // The new list is an unnamed file ("#inode (deleted)"), or where
        // the file system has none, a hidden .karven- file; either is
        // named by a rename of a hidden name.
        const bool on_new_file = line.find("/#") != std::string::npos || line.find("/.karven-") != std::string::npos;
        // Only a call that returned 0 counts; an fsync that failed gives no assurance that the
        // data is on disk.
        if (on_new_file && line.find(" fsync(") != std::string::npos && line.find(") = 0") != std::string::npos)
            flushed = true;
        // The closing parenthesis after the quoted name ties it to the last argument, the target
        // of the rename. A rename away from NODELIST.191 would not match.
        if (line.find(" rename(") != std::string::npos && line.find(".karven-") != std::string::npos &&
            line.find("\"NODELIST.191\")") != std::string::npos) {
            EXPECT_TRUE(flushed) << "renamed before it was flushed:\n" << dir.read("trace.txt");
            renamed = true;
        }
    }
    // Without this the test would pass on a trace that holds no such rename, because the check
    // inside the loop would never have run.
    EXPECT_TRUE(renamed) << "no rename of the temporary file seen:\n" << dir.read("trace.txt");
}

// ------------------------------------------------------------- errors

struct refusal_case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> args;  // /C /Oout.txt are added
    // Most messages begin and end with "\n" and so pin whole lines. The edited_old_list case gives
    // only the later part, since the CRC the program works out for the damaged result is not
    // predicted here.
    std::string message;            // what the console must hold
    std::function<void(const scratch_dir&)> prepare = nullptr;
};

void PrintTo(const refusal_case& c, std::ostream* os) { *os << c.name; }

class UpdateRefusal : public ::testing::TestWithParam<refusal_case> {};

// Status 1, the message, and nothing written: no new list, no listing.
TEST_P(UpdateRefusal, WritesNothing) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const refusal_case& c = GetParam();
    scratch_dir dir;
    for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
    if (c.prepare) c.prepare(dir);
    if (IsSkipped() || HasFatalFailure()) return;
    // Taken after `prepare`, so that an archive it made, or a plain file zip moved away, belongs
    // to the expected state. Taken earlier, it would report the fixture's own changes as the
    // program's.
    const std::vector<std::string> before = dir.names();
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"/C", "/Oout.txt"});
    const program_result r = run_karven(dir, {.args = args, .clock = monday});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.console, HasSubstr(c.message));
    EXPECT_THAT(r.console, HasSubstr("KARVEN ABORTS\n"));
    // The names are compared as a whole, so a new list, a listing or any other file that
    // dir.names() reports makes the test fail.
    EXPECT_EQ(dir.names(), before);
}

// The old list and a diff whose lines behind its first are `edits`.
std::vector<std::pair<std::string, std::string>> with_edits(const std::vector<std::string>& edits) {
    std::vector<std::string> lines = {first_line(old_list())};
    lines.insert(lines.end(), edits.begin(), edits.end());
    return {{"NODELIST.184", old_list()}, {"NODEDIFF.191", diff_file(lines)}};
}
const std::vector<std::string> list_args = {"/INODELIST.184", "/UNODEDIFF.191"};
// Computed at program start from week_191 and `dos`, which must therefore stay above it in this
// file. It carries the right CRC, so cases that use it can fail only by their commands.
const std::string new_first = first_line(new_list());

// A ZIP whose member's middle byte is turned, so that reading it fails.
std::function<void(const scratch_dir&)> damaged_zip(const std::string& file, const std::string& zip) {
    // The lambda is kept in the case and called long after damaged_zip has returned, so it must
    // hold its own copies of both names. Capturing by reference would leave it pointing at
    // temporaries that are gone.
    return [=](const scratch_dir& dir) {
        if (!have_command("zip")) GTEST_SKIP() << "zip is not installed (Debian package zip)";
        // -0 stores the bytes uncompressed, so that a changed byte is a changed byte of the member
        // and does not upset a decompressor. -m takes the plain file away, so the program cannot
        // fall back on it.
        ASSERT_TRUE(run_in(dir, "zip -q -0 -m " + zip + " " + file));
        std::string bytes = dir.read(zip);
        // Turning one bit is enough, because a ZIP keeps a CRC-32 of each member. In
        // damaged_zipped_old_list the 3000 semicolons put the middle of the archive well behind
        // the list's Ctrl-Z: the read must fail even though the damaged byte lies after the end of
        // the list's text.
        bytes[bytes.size() / 2] ^= 0x20;
        dir.write(zip, bytes);
    };
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UpdateRefusal,
    ::testing::Values(
        refusal_case{"diff_for_another_week",
                     {{"NODELIST.184", old_list()}, {"NODEDIFF.198", diff_file({header_of(191) + " : 7", "D1"})}},
                     {"/INODELIST.184", "/UNODEDIFF.198"},
                     "\n*** NODEDIFF.198 does not fit NODELIST.184: it is for day 191 ***\n"},
        refusal_case{"no_list_in_the_folder_fits",
                     {{"NODELIST.177", old_list()}, {"NODEDIFF.198", diff_file({header_of(191) + " : 7", "D1"})}},
                     {"/UNODEDIFF.198"},
                     "\n*** Error: no nodelist in this folder fits NODEDIFF.198: it is for day 191 ***\n"},
        // A name found in the other letter case is the diff asked for, not one a wildcard met.
        refusal_case{"empty_diff_found_in_the_other_case", {{"NODELIST.184", old_list()}, {"NODEDIFF.191", ""}},
                     {"/INODELIST.184", "/Unodediff.191"}, "\n*** Error: NODEDIFF.191 is empty ***\n"},
        refusal_case{"no_command", with_edits({"D1", "A1", new_first, "X3"}), list_args,
                     "\n*** Error in NODEDIFF.191 line 5: >X3< is no command (A, C or D and a count) ***\n"},
        refusal_case{"command_with_a_blank", with_edits({"D1", "A1", new_first, "C 6"}), list_args,
                     "\n*** Error in NODEDIFF.191 line 5: >C 6< is no command (A, C or D and a count) ***\n"},
        refusal_case{"count_of_zero", with_edits({"D1", "C0"}), list_args,
                     "\n*** Error in NODEDIFF.191 line 3: >C0< has a count of 0 ***\n"},
        refusal_case{"copy_past_the_old_end", with_edits({"D1", "A1", new_first, "C8"}), list_args,
                     "\n*** Error in NODEDIFF.191 line 5: the command runs past the end of NODELIST.184, which has 8 "
                     "lines ***\n"},
        refusal_case{"delete_past_the_old_end", with_edits({"D9"}), list_args,
                     "\n*** Error in NODEDIFF.191 line 2: the command runs past the end of NODELIST.184, which has 8 "
                     "lines ***\n"},
        refusal_case{"add_past_the_diff_end", with_edits({"D1", "A3", new_first, ";S one"}), list_args,
                     "\n*** Error in NODEDIFF.191 line 3: the command adds more lines than follow it ***\n"},
        refusal_case{"old_lines_left_over", with_edits({"D1", "A1", new_first, "C3"}), list_args,
                     "\n*** Error in NODEDIFF.191 line 5: it ends, but NODELIST.184 goes on at line 5 ***\n"},
        refusal_case{"wrong_crc_in_the_added_first_line",
                     {{"NODELIST.184", old_list()},
                      {"NODEDIFF.191", diff_file(diff_184_191(dos, header_of(191) + " : 12345"))}},
                     list_args,
                     // Written with the five digits of the stated CRC.
                     "\n*** Error: the CRC of NODELIST.191 made with NODEDIFF.191 is " +
                         crc_written_with(static_cast<unsigned>(stated_crc_of(new_list())), 5) +
                         ", its first line says 12345: NODELIST.184 may have been edited or damaged ***\n"},
        refusal_case{"edited_old_list",
                     {{"NODELIST.184", [] {
                           // "Sid" and "Kid" are equally long, and the first line and the number
                           // of lines stay as they were, so the diff applies without complaint and
                           // only the CRC tells. The edit must be in a line the diff copies; in
                           // First_BBS, which it deletes, it would leave no trace in the new list.
                           std::string edited = old_list();
                           return edited.replace(edited.find("Sid_Second"), 3, "Kid");
                       }()},
                      {"NODEDIFF.191", diff_to_191()}},
                     list_args,
                     "its first line says " + std::to_string(stated_crc_of(new_list())) +
                         ": NODELIST.184 may have been edited or damaged ***\n"},
        refusal_case{"new_first_line_without_crc",
                     {{"NODELIST.184", old_list()}, {"NODEDIFF.191", diff_file(diff_184_191(dos, header_of(191)))}},
                     list_args,
                     "\n*** Error in NODEDIFF.191: the first line of the list it makes states no CRC ***\n"},
        refusal_case{"no_day_for_the_new_list",
                     {{"NODELIST.184", old_list()},
                      {"NODEDIFF.TXT", diff_file({first_line(old_list()), "D1", "A1", ";A A list without its day", "C7"})}},
                     {"/INODELIST.184", "/UNODEDIFF.TXT"},
                     "\n*** Error: NODEDIFF.TXT names no day for the list it makes, in its first line or its name ***\n"},
        refusal_case{"empty_diff", {{"NODELIST.184", old_list()}, {"NODEDIFF.191", ""}}, list_args,
                     "\n*** Error: NODEDIFF.191 is empty ***\n"},
        refusal_case{"missing_diff", {{"NODELIST.184", old_list()}}, list_args,
                     "\n*** Error opening NODEDIFF.191 ***\n    No such file or directory\n"},
        refusal_case{"damaged_zipped_diff",
                     {{"NODELIST.184", old_list()}, {"NODEDIFF.191", diff_to_191()}},
                     {"/INODELIST.184", "/UNODEDIFF.Z91"},
                     "\n*** Error reading NODEDIFF.Z91 ***\n",
                     damaged_zip("NODEDIFF.191", "NODEDIFF.Z91")},
        refusal_case{"damaged_zipped_old_list",
                     {{"NODELIST.184", old_list() + std::string(3000, ';') + "\r\n"}, {"NODEDIFF.191", diff_to_191()}},
                     {"/INODELIST.Z84", "/UNODEDIFF.191"},
                     "\n*** Error reading NODELIST.Z84 ***\n",
                     damaged_zip("NODELIST.184", "NODELIST.Z84")},
        refusal_case{"two_diffs_make_the_same_list_into_two",
                     {{"NODELIST.184", old_list()}, {"NODEDIFF.191", diff_to_191()},
                      {"nodediff.x91", diff_file(diff_184_191(dos, header_of(192) + " : 1"))}},
                     {"/INODELIST.184", "/UNODEDIFF.*"},
                     "\n*** Error: NODEDIFF.191 and nodediff.x91 are two different nodediffs for day 184: remove the "
                     "wrong one ***\n"},
        refusal_case{"two_diffs_for_two_lists_of_one_day",
                     {{"NODELIST.184", old_list()}, {"NODEDIFF.191", diff_to_191()},
                      {"NODEDIFF.X91", diff_file({header_of(184) + " : 7", "D1", "A1", header_of(191) + " : 7"})}},
                     {"/INODELIST.184", "/UNODEDIFF.191", "/UNODEDIFF.X91"},
                     "\n*** Error: NODEDIFF.191 and NODEDIFF.X91 are two different nodediffs for day 184: remove the "
                     "wrong one ***\n"},
        refusal_case{"wildcard_matches_no_nodediff",
                     {{"NODELIST.184", old_list()}, {"NODEDIFF.TXT", dos_text({"The diffs of the week", "are here"})},
                      {"NODEDIFF.000", ""}},
                     {"/INODELIST.184", "/UNODEDIFF.*"},
                     "\n*** Error: none of the files /U names is a nodediff ***\n"},
        refusal_case{"gap_without_i_fits_no_list",
                     {{"NODELIST.184", old_list()},
                      {"NODEDIFF.205", diff_file({header_of(198) + " : 7", "D1", "A1", header_of(205) + " : 7"})}},
                     {"/UNODEDIFF.*"},
                     "\n*** Error: no nodelist in this folder fits NODEDIFF.205: it is for day 198 ***\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// ------------------------------------------------------------- round trips

// Random list pairs and the diff between them, made by a plain line diff
// (the longest common subsequence): applying it gives the new list byte for
// byte, whatever the line ends, the final Ctrl-Z and the final line end.
std::vector<std::string> line_diff(const std::vector<std::string>& from, const std::vector<std::string>& to) {
    // common[i][j] is the length of the longest common subsequence of from[i..] and to[j..]. The
    // extra row and column stay 0 and stand for an exhausted list, so the recurrence needs no
    // special case at the ends.
    const std::size_t n = from.size(), m = to.size();
    std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
    // The table is filled from the end because each cell needs its neighbours at i + 1 and j + 1.
    // The test i-- > 0 comes before the decrement takes effect, which is how an unsigned index can
    // count down to 0 and stop.
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            common[i][j] = from[i] == to[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    std::vector<std::string> commands;
    std::vector<std::string> added;
    char run = 0;
    std::size_t count = 0;
    // Writes the finished run as one command, then the lines it adds, the order a diff needs. The
    // count is 0 when the first step starts or when both lists are empty; the early return then
    // keeps a command without a letter, or with a count of 0, out of the diff.
    auto flush = [&] {
        if (count == 0) return;
        commands.push_back(run + std::to_string(count));
        commands.insert(commands.end(), added.begin(), added.end());
        added.clear();
        count = 0;
    };
    // Equal operations in a row are gathered into one command, so three copied lines become C3 and
    // not three times C1. A change of operation closes the run before the new one starts counting.
    auto step = [&](char op) {
        if (op != run) flush();
        run = op;
        ++count;
    };
    std::size_t i = 0, j = 0;
    // From {x, a, b} to {y, a, c} this gives D1, A1 y, C1, D1, A1 c. On a tie it deletes before it
    // adds. Every pass uses up a line of `from`, of `to` or of both, so the C and D counts sum to
    // the length of the old list, as the program demands.
    while (i < n || j < m) {
        if (i < n && j < m && from[i] == to[j]) {
            step('C');
            ++i, ++j;
        } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
            step('D');
            ++i;
        } else {
            // step must come before the push: if a D or C run is open, step flushes it together
            // with whatever is in `added`. Pushed first, the new line would be written under that
            // other command.
            step('A');
            added.push_back(to[j++]);
        }
    }
    // The last run has no change of operation behind it to close it, so without this call the
    // final command would be missing.
    flush();
    return commands;
}

struct round_trip_case {
    const char* name;
    // Fixed, so a failing pair comes back on the next run. The standard lays down the numbers
    // std::mt19937 yields, and the test reduces them with % and not with a library distribution,
    // so the pairs are the same with every standard library.
    unsigned seed;
    list_form form;
};

void PrintTo(const round_trip_case& c, std::ostream* os) { *os << c.name; }

class UpdateRoundTrip : public ::testing::TestWithParam<round_trip_case> {};

TEST_P(UpdateRoundTrip, GivesTheNewListByteForByte) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const round_trip_case& c = GetParam();
    // Few distinct lines, so that many are alike and the diff has choices.
    const std::vector<std::string> pool = {
        ";S comment", ";A another comment", "Host,102,Bay_Net,Bay_City,Hal_Host,1-555-555-0102,9600,CM",
        ",1,One_BBS,Bay_City,Ann_One,1-555-555-0103,2400", ",2,Two_BBS,Bay_City,Bo_Two,1-555-555-0104,33600,CM",
        ",3," + std::string(300, 'L') + ",Far,Al_Long,-Unpublished-,300", "Hub,10000,Big_Hub,Town,Hu_B,1-555-555-0200,9600",
        ";"};
    std::mt19937 random(c.seed);
    // All six pairs draw from one generator, so each depends on the draws before it. A changed
    // draw or an extra line in the pool alters the later pairs too.
    for (int pair = 0; pair < 6; ++pair) {
        SCOPED_TRACE("pair " + std::to_string(pair));
        std::vector<std::string> old_body, new_body;
        // The size is 0 to 39. With 0 the loop over old lines never runs, so both lists consist of
        // their first lines alone, the smallest diff there is.
        const std::size_t size = random() % 40;
        for (std::size_t k = 0; k < size; ++k) old_body.push_back(pool[random() % pool.size()]);
        for (const std::string& l : old_body) {
            // Of the rolls 0 to 9, 0 to 5 keep the line, 6 and 7 replace it by one from the pool,
            // and 8 and 9 drop it. After each old line, new ones are inserted as long as a draw in
            // five says so, which now and then gives several in a row.
            const auto roll = static_cast<unsigned>(random() % 10);
            if (roll < 6) new_body.push_back(l);
            else if (roll < 8) new_body.push_back(pool[random() % pool.size()]);
            while (random() % 5 == 0) new_body.push_back(pool[random() % pool.size()]);
        }
        const std::string old_file = list_file(header_of(184), old_body, c.form);
        const std::string new_file = list_file(header_of(191), new_body, c.form);
        // Unlike the bodies, these hold the first lines as well: a diff counts the first line like
        // any other, so the exchange of the two must come out of line_diff as commands.
        std::vector<std::string> from = {first_line(old_file)}, to = {first_line(new_file)};
        from.insert(from.end(), old_body.begin(), old_body.end());
        to.insert(to.end(), new_body.begin(), new_body.end());
        // The old first line opens the diff as its mark of which list it is for, and is not a
        // command. The same line is deleted again by the first command that follows.
        std::vector<std::string> diff = {first_line(old_file)};
        for (const std::string& l : line_diff(from, to)) diff.push_back(l);

        // A new folder for each pair, since a NODELIST.191 left from the pair before would send
        // the program down its path for a list that is there already.
        scratch_dir dir;
        dir.write("NODELIST.184", old_file);
        dir.write("NODEDIFF.191", diff_file(diff));
        const program_result r = run_karven(dir, {.args = {"/INODELIST.184", "/UNODEDIFF.191"}, .clock = monday});
        ASSERT_EQ(r.status, 0) << r.console;
        const std::string made = dir.read("NODELIST.191");
        ASSERT_TRUE(made == new_file) << describe_difference(new_file, made);
    }
}

// Each form of line end, Ctrl-Z and final line end has its own seed, so the forms are also tried
// on different lists. In the last case the file ends on the final character of its last line, with
// nothing after it.
INSTANTIATE_TEST_SUITE_P(
    Pairs, UpdateRoundTrip,
    ::testing::Values(round_trip_case{"crlf_ctrl_z", 1, {"\r\n", true, true}},
                      round_trip_case{"crlf_ctrl_z_other_seed", 2, {"\r\n", true, true}},
                      round_trip_case{"crlf_without_ctrl_z", 3, {"\r\n", false, true}},
                      round_trip_case{"lf_without_ctrl_z", 4, {"\n", false, true}},
                      round_trip_case{"lf_ctrl_z", 5, {"\n", true, true}},
                      round_trip_case{"no_final_line_end", 6, {"\r\n", true, false}},
                      round_trip_case{"lf_no_final_line_end", 7, {"\n", false, false}}),
    [](const auto& row) { return std::string(row.param.name); });

// ------------------------------------------------ /O naming a file read

struct read_file_case {
    const char* name;
    std::vector<std::string> args;  // behind the list, the diffs and /C
    // The name is shown as it was typed, so "./NODEDIFF.191" keeps its "./" although the file is
    // recognised as one that is read.
    std::string shown;              // the /O name as the refusal gives it
};

void PrintTo(const read_file_case& c, std::ostream* os) { *os << c.name; }

class OutputNamingAFileRead : public ::testing::TestWithParam<read_file_case> {};

// The old list, each nodediff (also one skipped as older), under any name
// or link, replaced or appended to: refused before anything is written.
TEST_P(OutputNamingAFileRead, IsRefusedAndNothingIsWritten) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const read_file_case& c = GetParam();
    scratch_dir dir;
    // The wildcard /UNODEDIFF.1* meets both diffs. NODEDIFF.184 is for day 177 and would be passed
    // over as older, but it counts as a file that is read and must be protected as well.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"NODELIST.184", old_list()},
        {"NODEDIFF.191", diff_to_191()},
        {"NODEDIFF.184", diff_file({header_of(177) + " : 1", "D1", "A1", header_of(184) + " : 1", "C99"})}};
    for (const auto& [name, bytes] : files) dir.write(name, bytes);
    // A hard link is a second name for the same file, with no path that leads from one to the
    // other, so comparing names or resolved paths would not reveal it. Neither twin.txt nor
    // old.lnk matches the wildcard, so they come into play only through /O.
    ASSERT_EQ(::link((dir.path + "/NODEDIFF.191").c_str(), (dir.path + "/twin.txt").c_str()), 0);
    ASSERT_EQ(::symlink("NODELIST.184", (dir.path + "/old.lnk").c_str()), 0);
    const std::vector<std::string> before = dir.names();
    // /C asks for a listing, so that there is something to write to the /O file. The case's own
    // arguments come last and carry the /O, with /A before it where the listing is to be appended.
    std::vector<std::string> args = {"/INODELIST.184", "/UNODEDIFF.1*", "/C"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const program_result r = run_karven(dir, {.args = args, .clock = monday});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.console, HasSubstr("Using OUTPUT FILE : " + c.shown + "\n\n*** Error: OUTPUT FILE " + c.shown +
                                     " is the INPUT FILE ***\n\nKARVEN ABORTS\n"));
    EXPECT_EQ(dir.names(), before);
    // Unchanged names alone would not show that an input had been emptied or appended to, so the
    // bytes are compared too.
    for (const auto& [name, bytes] : files) EXPECT_TRUE(dir.read(name) == bytes) << name << " changed";
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, OutputNamingAFileRead,
    ::testing::Values(read_file_case{"old_list", {"/ONODELIST.184"}, "NODELIST.184"},
                      read_file_case{"old_list_appended", {"/A", "/ONODELIST.184"}, "NODELIST.184"},
                      read_file_case{"old_list_through_a_link", {"/Oold.lnk"}, "old.lnk"},
                      read_file_case{"diff", {"/ONODEDIFF.191"}, "NODEDIFF.191"},
                      read_file_case{"diff_appended_by_another_path", {"/A", "/O./NODEDIFF.191"}, "./NODEDIFF.191"},
                      read_file_case{"diff_through_a_hard_link", {"/Otwin.txt"}, "twin.txt"},
                      read_file_case{"diff_skipped_as_older", {"/ONODEDIFF.184"}, "NODEDIFF.184"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace karven::test
