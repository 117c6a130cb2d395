// Choosing and opening the nodelist and the output, run through the
// program: every message on the way, the file that was read, the file that
// was written, the exit status.
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace karven::test {
namespace {

// Monday 4 March 1991: the most recent Friday is day 60, a packet made at
// noon is named 04120000.PKT.
const std::string monday = "1991-03-04 12:00:00";
// The same instant as the clock string above, written the way the greeting prints it. The two must
// change together, since the program derives its greeting from the faked clock.
const std::string monday_greeting = "Mon Mar 04 12:00:00 1991";
// Built from monday_greeting, so it has to stay below it: constants in one source file are
// initialized from top to bottom.
const std::string monday_banner = banner(monday_greeting);

const std::string processing = "\nProcessing...\n";
const std::string no_extraction = "\nNo Extraction Function Specified\n";
const std::string ends = "\nKARVEN ends.\n";
// Follows the warning about a refused switch. The rows that expect it also expect status 2 and no
// output file.
const std::string switch_refused = "\nNothing read or written: a switch above was refused\n";
const std::string aborts = "KARVEN ABORTS\n";
const std::string to_terminal = "NO OUTPUT FILE SPECIFIED, SENDING OUTPUT TO TERMINAL\n";
const std::string invalid_output = "INVALID OUTPUT FILE SPECIFIED, SENDING OUTPUT TO TERMINAL\n";
const std::string no_such_file = "No such file or directory";
const std::string is_a_directory = "Is a directory";
const std::string name_too_long = "File name too long";
// The system's error text on a line of its own, indented by four blanks. The expected texts depend
// on the exact spacing, because whole console outputs are compared.
std::string reason(const std::string& text) { return "    " + text + "\n"; }
// Ends with a blank line of its own, so callers append aborts directly, without another line
// break.
std::string device_error(const std::string& why) { return "\n*** Error Opening Output Device ***\n" + reason(why) + "\n"; }
// With this switch the run writes a packet named after the clock, and /O no longer gives the whole
// file name but only what stands in front of the packet name.
const std::string echo = "/EFIDONET,1,100,1,1,100,2";

std::string using_input(const std::string& name) { return "Using INPUT FILE : " + name + "\n"; }
// Used when no /I is given. The name passed in is the first one tried, NODELIST.ddd in upper case,
// even when another name is opened in the end.
std::string default_input(const std::string& name) {
    return "NO INPUT FILE SPECIFIED, TRYING INPUT FILE : " + name + "\n";
}
// The reason defaults to a missing file, the usual failure in the rows below. A row that puts a
// directory under the name passes is_a_directory instead.
std::string error_opening(const std::string& name, const std::string& why = no_such_file) {
    return "\n*** Error opening " + name + " ***\n" + reason(why);
}
std::string trying_input(const std::string& name) { return "Trying INPUT FILE : " + name + "\n"; }
std::string using_output(const std::string& name) { return "Using OUTPUT FILE : " + name + "\n"; }
// Printed behind the using_output line, not instead of it, so an appending run expects both.
std::string appending(const std::string& name) { return "Appending to OUTPUT FILE : " + name + "\n"; }
std::string extracting(const std::string& name) { return "\nExtracting Comments from: " + name + "\n"; }

// A nodelist whose comment lines name the file, so that the output shows
// which file was read.
std::string nodelist_named(const std::string& name) {
    // Only the first line and the ;S line are expected in the output. The plain comment and the
    // two data lines are there to show that /C leaves them out. Any change to these lines has to
    // be matched in comments_of().
    return dos_text({";A Nodelist " + name, "; plain comment, never copied", "Zone,1,North_Land,Somewhere,Zed_Sysop,1-555-555-0100,9600,CM",
                     ",100,First_BBS,Town,Joe_Sysop,1-555-555-0101,2400", ";S from " + name});
}
// What /C copies from nodelist_named(name), as text with LF line ends.
std::string comments_of(const std::string& name) { return ";A Nodelist " + name + "\n;S from " + name + "\n"; }

// A file given by its name relative to the scratch directory and its exact bytes. It serves both
// for files made before a run and for contents expected after it.
struct file_bytes {
    std::string name;
    std::string bytes;
};

// Returns void because the ASSERT macros of GoogleTest can only be used in functions that return
// nothing.
void populate(const scratch_dir& dir, const std::vector<file_bytes>& files, const std::vector<std::string>& dirs) {
    // Directories come before files, since a file such as Lists/NODELIST.122 needs its folder to
    // exist. Each mkdir makes one level only, so a parent would have to be listed ahead of its
    // child.
    for (const std::string& d : dirs) ASSERT_EQ(::mkdir((dir.path + "/" + d).c_str(), 0755), 0) << d;
    for (const file_bytes& f : files) dir.write(f.name, f.bytes);
}

// Works on its own copy, so a caller's list keeps its order. The order is by byte value: digits
// come before upper case and upper case before lower case, as in 04120000.PKT, NODELIST.060,
// out.txt.
std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// ---------------------------------------------------------------- input

struct input_case {
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // only letters, digits and underscores.
    const char* name;
    std::string clock;
    std::string greeting;  // the clock as the greeting shows it
    // Made before the nodelists. Besides holding files, a directory may carry a nodelist's name to
    // check that it is not taken for one.
    std::vector<std::string> dirs;
    std::vector<std::string> nodelists;  // files written with nodelist_named()
    std::vector<std::string> args;       // /C and /Oout.txt are added
    std::string console;                 // behind the banner
    // In the rows below, 0 when a nodelist was read, 1 when none could be opened and 2 when a
    // switch was refused.
    int status;
    std::string read_from;  // the nodelist whose comments reach out.txt; "" for none
};

// The /I name fails, and so do the names tried behind it: one error names
// them all, with the reason they share or each one's own.
std::string retries_fail(const std::string& name, const std::string& reasons) {
    // The wording for total failure differs from that of a retry that succeeds. There the error
    // for the first name stands before the Trying lines; here all the Trying lines come first and
    // one error closes them. For NL that error names NL, NL.060 and NL.Z60. The suffixes are
    // fixed, so this fits only runs whose most recent Friday is day 60.
    return using_input(name) + trying_input(name + ".060") + trying_input(name + ".Z60") + "\n*** Error opening " + name +
           ", " + name + ".060 or " + name + ".Z60 ***\n" + reasons + "\n" + aborts + ends;
}
// No list under the default names, nor any other weekly-named one.
const std::string no_list_here =
    "\n*** Error: no nodelist to read in this folder: tried NODELIST.060, nodelist.060, NODELIST.Z60 and nodelist.z60, "
    "and found no other list named NODELIST.ddd or NODELIST.Zdd in either letter case ***\n";
// Behind NODELIST.060, the other names the default nodelist may have.
std::string default_names_tried(const std::string& up_to) {
    // Gives the Trying lines up to and including up_to. For NODELIST.Z60 these are nodelist.060
    // and NODELIST.Z60. An empty up_to matches no name, so all three lines come out, as needed
    // when the program goes on to search the folder.
    std::string text;
    // Each literal is turned into a std::string, so the comparison with up_to is by text and not
    // by pointer.
    for (const std::string name : {"nodelist.060", "NODELIST.Z60", "nodelist.z60"}) {
        text += trying_input(name);
        // The test comes after the line is added, because the name that opens is announced as
        // well.
        if (name == up_to) break;
    }
    return text;
}

// GoogleTest finds this function by the type of its argument, so it must stay in the same
// namespace as input_case. It shows the row's name in reports in place of a dump of the struct.
void PrintTo(const input_case& c, std::ostream* os) { *os << c.name; }

// Carries no state. It only ties the row type to the TEST_P below and gives the suite its name.
class InputSelection : public ::testing::TestWithParam<input_case> {};

TEST_P(InputSelection, OpensTheNodelist) {
    // The greeting, the day number in the nodelist name and the expected messages all follow from
    // the clock, so the test can't be judged without a faked one.
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const input_case& c = GetParam();
    scratch_dir dir;
    std::vector<file_bytes> files;
    // Each file's comments hold its own name, so out.txt tells which of several similar names was
    // opened, even when they differ only in letter case.
    for (const std::string& n : c.nodelists) files.push_back({n, nodelist_named(n)});
    populate(dir, files, c.dirs);
    std::vector<std::string> args = c.args;
    // Added behind the row's own switches. /C gives the run something to copy, and /O sends it to
    // a file that can be compared apart from the messages.
    args.push_back("/C");
    args.push_back("/Oout.txt");

    program_result r = run_karven(dir, {.args = args, .clock = c.clock});
    std::string expected = banner(c.greeting) + c.console;
    EXPECT_EQ(r.console, expected) << describe_difference(expected, r.console);
    EXPECT_EQ(r.status, c.status);
    // No nodelist was read, so out.txt must not exist at all; even an empty one would show that
    // the output was opened too early.
    if (c.read_from.empty()) {
        EXPECT_FALSE(dir.exists("out.txt")) << "an aborted run opened its output";
    } else {
        // The file has CR LF line ends, while comments_of() gives LF, so the expected text is
        // converted before the comparison.
        std::string want = crlf(comments_of(c.read_from));
        EXPECT_EQ(dir.read("out.txt"), want) << describe_difference(want, dir.read("out.txt"));
    }
}

// Expected when a name given with /I exists only in another letter case. For the default name the
// program prints Trying lines instead.
std::string found_as(const std::string& name) { return "Found as " + name + "\n"; }
// Stands in for the plain Using line when the list was picked by searching the folder, after all
// the default names had failed.
std::string newest(const std::string& name) { return "Using INPUT FILE : " + name + " (the newest in this folder)\n"; }

// At 102400 bytes this is far beyond what Linux accepts as a file name or path, so opening fails
// with its own reason. It still fits in one command line argument, which Linux limits to 128 KiB.
// The names with a suffix added fail alike, so one shared reason is expected.
const std::string long_name(100 * 1024, 'n');

// The rest of the console once a nodelist has opened. The output is named only after that point,
// which is why the failing rows have no using_output line.
std::string opened(const std::string& name) {
    return using_output("out.txt") + processing + extracting(name) + ends;
}

// The archive name keeps the last two digits of the day, so day 361 gives Z61. In the folder
// search on Monday, day 63, NODELIST.070 lies ahead of today and loses to nodelist.053, and
// NODELIST.z60 is passed over for its mixed case. On 2 January 1992, z59 counts as day 359 of 1991
// and beats 354, while 003 is still to come and 1991 had no day 366. The year 2100 is no leap
// year, so 31 December, a Friday, is day 365.
INSTANTIATE_TEST_SUITE_P(
    Nodelists, InputSelection,
    ::testing::Values(
        input_case{"named_file_opens", monday, monday_greeting, {}, {"NL.TXT", "NODELIST.060"}, {"/INL.TXT"},
                   using_input("NL.TXT") + opened("NL.TXT"), 0, "NL.TXT"},
        input_case{"name_keeps_its_case", monday, monday_greeting, {}, {"Nodes.Txt", "NODES.TXT"}, {"/INodes.Txt"},
                   using_input("Nodes.Txt") + opened("Nodes.Txt"), 0, "Nodes.Txt"},
        input_case{"name_with_blanks_and_commas", monday, monday_greeting, {}, {"week 9, final"}, {"/I week 9, final"},
                   using_input("week 9, final") + opened("week 9, final"), 0, "week 9, final"},
        input_case{"retry_with_day_number", monday, monday_greeting, {}, {"NODELIST.060"}, {"/INODELIST"},
                   using_input("NODELIST") + error_opening("NODELIST") + trying_input("NODELIST.060") +
                       opened("NODELIST.060"),
                   0, "NODELIST.060"},
        input_case{"retry_appends_to_the_whole_name", monday, monday_greeting, {}, {"NODELIST.123.060", "NODELIST.060"},
                   {"/INODELIST.123"},
                   using_input("NODELIST.123") + error_opening("NODELIST.123") + trying_input("NODELIST.123.060") +
                       opened("NODELIST.123.060"),
                   0, "NODELIST.123.060"},
        input_case{"named_file_and_retry_fail", monday, monday_greeting, {}, {"NODELIST.060"}, {"/INODELIST.123"},
                   retries_fail("NODELIST.123", reason(no_such_file)), 1, ""},
        input_case{"named_file_and_retries_fail_each_for_its_reason", monday, monday_greeting, {"NL.060"}, {"NODELIST.060"},
                   {"/INL"},
                   retries_fail("NL", reason("NL: " + no_such_file) + reason("NL.060: " + is_a_directory) +
                                          reason("NL.Z60: " + no_such_file)),
                   1, ""},
        input_case{"named_file_found_as_the_weekly_archive_name", monday, monday_greeting, {}, {"NODELIST.Z60"},
                   {"/INODELIST"},
                   using_input("NODELIST") + error_opening("NODELIST") + trying_input("NODELIST.060") +
                       trying_input("NODELIST.Z60") + opened("NODELIST.Z60"),
                   0, "NODELIST.Z60"},
        input_case{"named_file_found_in_lower_case", monday, monday_greeting, {}, {"nodelist.122", "NODELIST.060"},
                   {"/INODELIST.122"}, using_input("NODELIST.122") + found_as("nodelist.122") + opened("nodelist.122"),
                   0, "nodelist.122"},
        input_case{"named_file_found_in_upper_case_in_its_folder", monday, monday_greeting, {"Lists"},
                   {"Lists/NODELIST.122", "Lists/nodelist.122"}, {"/ILists/Nodelist.122"},
                   using_input("Lists/Nodelist.122") + found_as("Lists/NODELIST.122") + opened("Lists/NODELIST.122"),
                   0, "Lists/NODELIST.122"},
        // A refused /I reads nothing and leaves the output unmade.
        input_case{"empty_name_is_refused", monday, monday_greeting, {}, {".060", "NODELIST.060"}, {"/I"},
                   "WARNING Empty value for >/I<\n\n" + switch_refused + ends, 2, ""},
        input_case{"directory_is_not_a_nodelist", monday, monday_greeting, {"NLDIR"}, {"NLDIR.060"}, {"/INLDIR"},
                   using_input("NLDIR") + error_opening("NLDIR", is_a_directory) + trying_input("NLDIR.060") +
                       opened("NLDIR.060"),
                   0, "NLDIR.060"},
        input_case{"name_of_100_kb", monday, monday_greeting, {}, {"NODELIST.060"}, {"/I" + long_name},
                   retries_fail(long_name, reason(name_too_long)), 1, ""},
        input_case{"default_name", monday, monday_greeting, {}, {"NODELIST.060", "NODELIST.063"}, {},
                   default_input("NODELIST.060") + opened("NODELIST.060"), 0, "NODELIST.060"},
        input_case{"default_name_on_a_friday", "1992-01-03 08:00:00", "Fri Jan 03 08:00:00 1992", {}, {"NODELIST.003", "NODELIST.361"}, {},
                   default_input("NODELIST.003") + opened("NODELIST.003"), 0, "NODELIST.003"},
        input_case{"default_name_after_a_common_year", "2101-01-01 00:00:00", "Sat Jan 01 00:00:00 2101", {}, {"NODELIST.365", "NODELIST.366"},
                   {}, default_input("NODELIST.365") + opened("NODELIST.365"), 0, "NODELIST.365"},
        input_case{"wildcard_name_is_refused", monday, monday_greeting, {}, {"NODELIST.060", "NL1"}, {"/INL?"},
                   "Wildcards are not allowed\n" + switch_refused + ends, 2, ""},
        input_case{"default_name_in_lower_case", monday, monday_greeting, {}, {"nodelist.060", "NODELIST.Z60"}, {},
                   default_input("NODELIST.060") + default_names_tried("nodelist.060") + opened("nodelist.060"), 0,
                   "nodelist.060"},
        input_case{"default_name_of_the_weekly_archive", monday, monday_greeting, {}, {"NODELIST.Z60", "nodelist.z60"},
                   {}, default_input("NODELIST.060") + default_names_tried("NODELIST.Z60") + opened("NODELIST.Z60"), 0,
                   "NODELIST.Z60"},
        input_case{"default_name_of_the_weekly_archive_in_lower_case", monday, monday_greeting, {},
                   {"nodelist.z60", "NODELIST.z60"}, {},
                   default_input("NODELIST.060") + default_names_tried("nodelist.z60") + opened("nodelist.z60"), 0,
                   "nodelist.z60"},
        input_case{"newest_list_when_this_fridays_is_missing", monday, monday_greeting, {},
                   {"NODELIST.046", "nodelist.053", "NODELIST.Z39", "NODELIST.070", "NODELIST.z60"}, {},
                   default_input("NODELIST.060") + default_names_tried("") + newest("nodelist.053") +
                       opened("nodelist.053"),
                   0, "nodelist.053"},
        // Thursday 2 January 1992: this Friday is day 361 of 1991.
        // Monday is day 63: a list of today's day is the newest there is.
        input_case{"newest_list_of_today_when_fridays_is_missing", monday, monday_greeting, {},
                   {"NODELIST.053", "NODELIST.063", "nodelist.062"}, {},
                   default_input("NODELIST.060") + default_names_tried("") + newest("NODELIST.063") +
                       opened("NODELIST.063"),
                   0, "NODELIST.063"},
        input_case{"newest_list_across_new_year", "1992-01-02 12:00:00", "Thu Jan 02 12:00:00 1992", {},
                   {"NODELIST.354", "nodelist.z59", "NODELIST.003", "NODELIST.366"}, {},
                   "NO INPUT FILE SPECIFIED, TRYING INPUT FILE : NODELIST.361\n" + trying_input("nodelist.361") +
                       trying_input("NODELIST.Z61") + trying_input("nodelist.z61") + newest("nodelist.z59") +
                       opened("nodelist.z59"),
                   0, "nodelist.z59"},
        input_case{"newest_list_of_one_day_is_the_plain_one", monday, monday_greeting, {"NODELIST.053"},
                   {"nodelist.z53", "nodelist.053", "NODELIST.046"}, {},
                   default_input("NODELIST.060") + default_names_tried("") + newest("nodelist.053") +
                       opened("nodelist.053"),
                   0, "nodelist.053"},
        input_case{"default_name_missing", monday, monday_greeting, {}, {"NODELIST", "Nodelist.060"}, {},
                   default_input("NODELIST.060") + default_names_tried("") + no_list_here + reason(no_such_file) + "\n" +
                       aborts + ends,
                   1, ""},
        input_case{"default_name_a_directory", monday, monday_greeting, {"NODELIST.060", "nodelist.z60"}, {}, {},
                   default_input("NODELIST.060") + default_names_tried("") + no_list_here +
                       reason("NODELIST.060: " + is_a_directory) + reason("nodelist.060: " + no_such_file) +
                       reason("NODELIST.Z60: " + no_such_file) + reason("nodelist.z60: " + is_a_directory) + "\n" +
                       aborts + ends,
                   1, ""}),
    [](const auto& row) { return std::string(row.param.name); });

// An empty nodelist holds nothing to copy: the run says so and makes no file.
TEST(EmptyNodelist, FindsNothingAndMakesNoFile) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    // A file of no bytes still opens, so the default name is accepted at once and no other name is
    // tried.
    dir.write("NODELIST.060", "");
    program_result r = run_karven(dir, {.args = {"/C", "/Oout.txt"}, .clock = monday});
    // The output is announced although it is never made: the name is settled before the reading
    // starts, and the file waits for the first text.
    std::string expected = monday_banner + default_input("NODELIST.060") + using_output("out.txt") + processing +
                           extracting("NODELIST.060") + "\nNo comment lines in NODELIST.060\n" + ends;
    EXPECT_EQ(r.console, expected) << describe_difference(expected, r.console);
    // Finding nothing to copy has status 2 and no abort line, unlike a nodelist that can't be
    // opened, which gives 1.
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(dir.exists("out.txt"));
}

// --------------------------------------------------------------- output

struct output_case {
    // Also the last part of the test's name, with the same limits as in input_case.
    const char* name;
    std::vector<std::string> dirs;
    // NODELIST.060 is added by the test itself and must not be listed here, but it does have to
    // appear in names.
    std::vector<file_bytes> files;  // beside NODELIST.060, before the run
    std::vector<std::string> args;
    // Some rows put text here to show that the run neither waits for an answer nor changes its
    // output when input is there to be read.
    std::string typed;        // standard input
    // Compared with standard output, or with standard error when listing is set.
    std::string console;      // behind the banner and the input line
    // In the rows below, 0 when the output went where it was asked to go, 2 when the program fell
    // back to the terminal and 1 when it aborted.
    int status;
    // Exact bytes, line ends included. Packets are not listed here when the run has just made
    // them; those rows check only that the name exists.
    std::vector<file_bytes> contents;  // files whose bytes are checked after the run
    // The complete list, so a stray file left by the run fails the test just as a missing one
    // does. The order doesn't matter, as the test sorts it.
    std::vector<std::string> names;    // every name in the directory after the run
    // Needed because names lists only the top level: a packet in out/ shows there as no more than
    // out. The default lets the other rows leave it off.
    std::string inside = "";           // a file made inside a directory of `names`
    // What standard output gets when the switches send the listing there:
    // the listing alone, the messages going to standard error.
    std::string listing = "";
};

void PrintTo(const output_case& c, std::ostream* os) { *os << c.name; }

class OutputSelection : public ::testing::TestWithParam<output_case> {};

TEST_P(OutputSelection, OpensTheOutput) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const output_case& c = GetParam();
    scratch_dir dir;
    std::vector<file_bytes> files = c.files;
    // Every row reads the same default nodelist, so a difference between rows can only come from
    // the output side.
    files.push_back({"NODELIST.060", nodelist_named("NODELIST.060")});
    populate(dir, files, c.dirs);

    program_result r = run_karven(dir, {.args = c.args, .clock = monday, .input = c.typed});
    std::string expected = monday_banner + default_input("NODELIST.060") + c.console;
    // When the terminal is the chosen output, the listing has standard output to itself and the
    // messages move to standard error. A fallback after a failed /O is different: the messages
    // stay on standard output with the listing among them, and such rows use shown and leave
    // listing empty.
    const std::string& messages = c.listing.empty() ? r.console : r.errors;
    EXPECT_EQ(messages, expected) << describe_difference(expected, messages);
    if (!c.listing.empty()) {
        EXPECT_EQ(r.console, c.listing);
    }
    EXPECT_EQ(r.status, c.status);
    // Covers the files that had to stay untouched as well as those that were written, such as OUT
    // FILE beside Out File.
    for (const file_bytes& f : c.contents) {
        std::string got = dir.read(f.name);
        EXPECT_EQ(got, f.bytes) << f.name << ": " << describe_difference(f.bytes, got);
    }
    EXPECT_EQ(dir.names(), sorted(c.names));
    if (!c.inside.empty()) {
        EXPECT_TRUE(dir.exists(c.inside)) << c.inside;
    }
}

// With LF line ends, as the terminal gets it. Rows that look into a file wrap it in crlf().
const std::string listed = comments_of("NODELIST.060");
// The end of the messages when the comments go elsewhere, to a file or to a standard output that
// is kept apart.
const std::string written = extracting("NODELIST.060") + ends;
// The same ending with the comments in between, for runs that fell back to the terminal.
const std::string shown = extracting("NODELIST.060") + listed + ends;
// Text the program would not write itself, so a replaced file can be told from one appended to. It
// ends its line, so that appended comments start on a new one.
const std::string old_bytes = "kept line\r\n";

// In the packet rows /O is a plain prefix: out/ gives out/04120000.PKT, out gives out04120000.PKT,
// and CON is no longer the console but gives CON04120000.PKT. A name already taken, by a file or a
// directory, moves the packet on by one second to 04120001.PKT. /A changes nothing there, so no
// Appending line is expected. A bad directory aborts a packet run with status 1, whereas a plain
// output falls back to the terminal with status 2.
INSTANTIATE_TEST_SUITE_P(
    Outputs, OutputSelection,
    ::testing::Values(
        output_case{"named_file_replaced", {}, {{"out.txt", old_bytes}}, {"/C", "/Oout.txt"}, "",
                    using_output("out.txt") + processing + written, 0, {{"out.txt", crlf(listed)}},
                    {"NODELIST.060", "out.txt"}},
        output_case{"named_file_appended_to", {}, {{"out.txt", old_bytes}}, {"/A", "/C", "/Oout.txt"}, "",
                    using_output("out.txt") + appending("out.txt") + processing + written, 0,
                    {{"out.txt", old_bytes + crlf(listed)}}, {"NODELIST.060", "out.txt"}},
        output_case{"append_creates_missing_file", {}, {}, {"/Oout.txt", "/C", "/a"}, "",
                    using_output("out.txt") + appending("out.txt") + processing + written, 0,
                    {{"out.txt", crlf(listed)}}, {"NODELIST.060", "out.txt"}},
        output_case{"named_file_keeps_its_case_and_blanks", {}, {{"OUT FILE", old_bytes}}, {"/C", "/OOut File"}, "",
                    using_output("Out File") + processing + written, 0,
                    {{"Out File", crlf(listed)}, {"OUT FILE", old_bytes}}, {"NODELIST.060", "OUT FILE", "Out File"}},
        output_case{"append_without_output_file_changes_nothing", {}, {}, {"/A", "/C"}, "\n",
                    to_terminal + processing + written, 0, {}, {"NODELIST.060"}, "", listed},
        // Standard input is a pipe: no one can answer a prompt there.
        output_case{"terminal_without_a_person_is_not_paused", {}, {}, {"/C"}, "go ahead\nmore\n",
                    to_terminal + processing + written, 0, {}, {"NODELIST.060"}, "", listed},
        output_case{"console_name_upper_case", {}, {}, {"/C", "/OCON"}, "",
                    using_output("CON") + processing + written, 0, {}, {"NODELIST.060"}, "", listed},
        output_case{"console_name_any_case", {}, {}, {"/C", "/OcoN"}, "", using_output("coN") + processing + written,
                    0, {}, {"NODELIST.060"}, "", listed},
        output_case{"console_name_with_append", {}, {}, {"/C", "/Ocon", "/A"}, "",
                    using_output("con") + appending("con") + processing + written, 0, {}, {"NODELIST.060"}, "",
                    listed},
        output_case{"missing_directory_falls_back_to_terminal", {}, {}, {"/C", "/Onodir/out.txt"}, "\n",
                    using_output("nodir/out.txt") + invalid_output + reason(no_such_file) + processing + shown, 2, {},
                    {"NODELIST.060"}},
        output_case{"directory_falls_back_to_terminal", {"outdir"}, {}, {"/C", "/Ooutdir"}, "\n",
                    using_output("outdir") + invalid_output + reason(is_a_directory) + processing + shown, 2, {},
                    {"NODELIST.060", "outdir"}},
        output_case{"name_of_100_kb_falls_back_to_terminal", {}, {}, {"/C", "/O" + long_name}, "\n",
                    using_output(long_name) + invalid_output + reason(name_too_long) + processing + shown, 2, {},
                    {"NODELIST.060"}},
        output_case{"packet_under_its_own_name", {}, {}, {echo, "/C"}, "",
                    using_output("04120000.PKT") + processing + written, 0, {},
                    {"04120000.PKT", "NODELIST.060"}},
        output_case{"packet_in_directory_prefix", {"out"}, {}, {echo, "/C", "/Oout/"}, "",
                    using_output("out/04120000.PKT") + processing + written, 0, {},
                    {"NODELIST.060", "out"}, "out/04120000.PKT"},
        output_case{"packet_behind_name_prefix", {}, {}, {echo, "/C", "/Oout"}, "",
                    using_output("out04120000.PKT") + processing + written, 0, {},
                    {"NODELIST.060", "out04120000.PKT"}},
        output_case{"console_name_only_a_packet_prefix", {}, {}, {echo, "/C", "/OCON"}, "",
                    using_output("CON04120000.PKT") + processing + written, 0, {},
                    {"CON04120000.PKT", "NODELIST.060"}},
        output_case{"packet_append_has_no_effect", {}, {{"04120000.PKT", old_bytes}}, {"/A", echo, "/C"}, "",
                    using_output("04120001.PKT") + processing + written, 0,
                    {{"04120000.PKT", old_bytes}}, {"04120000.PKT", "04120001.PKT", "NODELIST.060"}},
        output_case{"packet_in_missing_directory_aborts", {}, {}, {echo, "/C", "/Onodir/"}, "",
                    using_output("nodir/04120000.PKT") + device_error(no_such_file) + aborts + ends, 1, {},
                    {"NODELIST.060"}},
        output_case{"packet_name_taken_by_a_directory", {"04120000.PKT"}, {}, {echo, "/C"}, "",
                    using_output("04120001.PKT") + processing + written, 0, {},
                    {"04120000.PKT", "04120001.PKT", "NODELIST.060"}}),
    [](const auto& row) { return std::string(row.param.name); });

// Sixty packet names from one second on are taken: no packet can be made.
TEST(PacketName, AbortsWhenEveryNameIsTaken) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write("NODELIST.060", nodelist_named("NODELIST.060"));
    std::vector<std::string> names = {"NODELIST.060"};
    // Takes 04120000.PKT to 04120059.PKT, every second of the faked minute, so moving on to the
    // next name can't find a free one.
    for (int s = 0; s < 60; ++s) {
        // A name has 12 characters and a closing null, which fits in the 16 bytes.
        char name[16];
        std::snprintf(name, sizeof name, "041200%02d.PKT", s);
        dir.write(name, old_bytes);
        names.push_back(name);
    }
    program_result r = run_karven(dir, {.args = {echo, "/C"}, .clock = monday});
    // Stops before the two digits of the seconds. Which name the error is reported for depends on
    // the second the run started from, so the test leaves these digits open.
    const std::string head = monday_banner + default_input("NODELIST.060") + "Using OUTPUT FILE : 041200";
    const std::string tail = ".PKT\n" + device_error("File exists") + aborts + ends;
    EXPECT_EQ(r.console.substr(0, head.size()), head) << describe_difference(head, r.console);
    // Must hold before the tail is cut out below: on a shorter text the subtraction would wrap
    // around and substr would throw, hiding the real output. The 2 stands for the digits left
    // open.
    ASSERT_GE(r.console.size(), head.size() + 2 + tail.size());
    EXPECT_EQ(r.console.size(), head.size() + 2 + tail.size()) << r.console;
    EXPECT_EQ(r.console.substr(r.console.size() - tail.size()), tail);
    EXPECT_EQ(r.status, 1);
    // Here sorted() gets a copy, so names still has the nodelist at index 0 for the loop that
    // follows.
    EXPECT_EQ(dir.names(), sorted(names));
    // Starts at 1 to pass over the nodelist. Each file must still hold its old bytes, so a taken
    // name was not overwritten on the way.
    for (std::size_t i = 1; i < names.size(); ++i) EXPECT_EQ(dir.read(names[i]), old_bytes) << names[i];
}

// Two packet runs within one second leave two packets; the first stays as
// it was.
TEST(PacketName, OfTheSameSecondGivesWayToTheNext) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write("NODELIST.060", nodelist_named("NODELIST.060"));
    // Used for both runs, so both start at the same faked second and ask for the same packet name
    // first.
    const run_request run{.args = {echo, "/C"}, .clock = monday};
    program_result first = run_karven(dir, run);
    std::string expected = monday_banner + default_input("NODELIST.060") + using_output("04120000.PKT") +
                           processing + written;
    EXPECT_EQ(first.console, expected) << describe_difference(expected, first.console);
    EXPECT_EQ(first.status, 0);
    // Kept so that the bytes can be compared again after the second run.
    const std::string packet = dir.read("04120000.PKT");
    // Looks for a comment line with its CR, as the rest of the packet is not compared with fixed
    // bytes here.
    EXPECT_NE(packet.find(";A Nodelist NODELIST.060\r"), std::string::npos) << "the comments are the message text";

    program_result second = run_karven(dir, run);
    expected = monday_banner + default_input("NODELIST.060") + using_output("04120001.PKT") + processing + written;
    EXPECT_EQ(second.console, expected) << describe_difference(expected, second.console);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(dir.read("04120000.PKT"), packet);
    EXPECT_EQ(dir.names(), sorted({"04120000.PKT", "04120001.PKT", "NODELIST.060"}));
    // The same nodelist and switches must give a packet of the same length. Only the length is
    // compared, not the bytes.
    EXPECT_EQ(dir.read("04120001.PKT").size(), packet.size());
}

// --------------------------------------------------------- failed writes

struct write_failure_case {
    // The last part of the test's name, with the same limits as in the other tables.
    const char* name;
    std::vector<std::string> args;
    // There is no status field, as the test expects 1 from each row.
    std::string console;  // behind the banner and the input line
};

void PrintTo(const write_failure_case& c, std::ostream* os) { *os << c.name; }

class FailedWrite : public ::testing::TestWithParam<write_failure_case> {};

// Linux lets /dev/full be opened but fails every write to it for lack of space. The messages
// therefore run normally up to the extraction, and the error comes only when text is written.
TEST_P(FailedWrite, IsReportedAndEndsTheRunWithStatusOne) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const write_failure_case& c = GetParam();
    scratch_dir dir;
    dir.write("NODELIST.060", nodelist_named("NODELIST.060"));
    program_result r = run_karven(dir, {.args = c.args, .clock = monday});
    std::string expected = monday_banner + default_input("NODELIST.060") + c.console;
    EXPECT_EQ(r.console, expected) << describe_difference(expected, r.console);
    EXPECT_EQ(r.status, 1);
}

// Both rows end with the plain closing line and no abort line: the work was started and then
// failed, though the status is still 1. Appending is tested apart from replacing because the
// program announces it with a line of its own.
INSTANTIATE_TEST_SUITE_P(
    FullDevice, FailedWrite,
    ::testing::Values(
        write_failure_case{"replaced_file", {"/C", "/O/dev/full"},
                           using_output("/dev/full") + processing + extracting("NODELIST.060") +
                               "\n*** Error writing /dev/full ***\n" + reason("No space left on device") + ends},
        write_failure_case{"appended_file", {"/A", "/C", "/O/dev/full"},
                           using_output("/dev/full") + appending("/dev/full") + processing +
                               extracting("NODELIST.060") + "\n*** Error writing /dev/full ***\n" +
                               reason("No space left on device") + ends}),
    [](const auto& row) { return std::string(row.param.name); });

// Nothing to write, nothing failed: a run that extracts nothing does not
// open its output, so the full device is no error.
TEST(OutputWithoutText, OnAFullDeviceIsNoFailure) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write("NODELIST.060", nodelist_named("NODELIST.060"));
    // Without /C or another extraction there is no text. Not even the Using OUTPUT FILE line is
    // expected, unlike the run on an empty nodelist, which has a function to carry out and names
    // its output.
    program_result r = run_karven(dir, {.args = {"/O/dev/full"}, .clock = monday});
    std::string expected = monday_banner + default_input("NODELIST.060") + processing + no_extraction + ends;
    EXPECT_EQ(r.console, expected) << describe_difference(expected, r.console);
    EXPECT_EQ(r.status, 0);
}

TEST(UnwritableTerminal, AbortsTheRun) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    // The two ways to end up at the terminal: no /O at all, and an /O that can't be opened.
    // Neither may end well when the terminal itself can't be written.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"/C"}, std::vector<std::string>{"/C", "/Onodir/out.txt"}}) {
        scratch_dir dir;
        dir.write("NODELIST.060", nodelist_named("NODELIST.060"));
        // With standard output closed from the start, using it fails with the system's text for a
        // bad file descriptor, which is expected below.
        program_result r = run_karven(dir, {.args = args, .clock = monday, .input = "\n", .close_stdout = true});
        EXPECT_EQ(r.console, "");
        // The last switch tells the two runs apart in a failure report: /C for the first,
        // /Onodir/out.txt for the second.
        EXPECT_EQ(r.status, 1) << args.back();
        // Said where it can be seen.
        EXPECT_NE(r.errors.find(device_error("Bad file descriptor") + aborts), std::string::npos) << r.errors;
        EXPECT_EQ(dir.names(), sorted({"NODELIST.060"}));
    }
}

// ------------------------------------------------ output names the input

struct same_file_case {
    const char* name;
    // The directory is known only once the test runs, so a row can't write out a full path itself.
    std::vector<std::string> args;  // "@" stands for the scratch directory's path
    std::string console;            // behind the banner; "@" as in args
};

void PrintTo(const same_file_case& c, std::ostream* os) { *os << c.name; }

class OutputIsTheNodelist : public ::testing::TestWithParam<same_file_case> {};

// Replaces every @ in turn, so @/NODELIST.060 becomes the full path of that file. The search
// starts again from the front each time, so path itself must hold no @, or the loop would not end.
std::string place(std::string text, const std::string& path) {
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, path);
    return text;
}

// There is no Processing line: the refusal comes after the output is named but before any reading
// starts.
std::string refused(const std::string& name) {
    return using_output(name) + "\n*** Error: OUTPUT FILE " + name + " is the INPUT FILE ***\n\n" + aborts + ends;
}

TEST_P(OutputIsTheNodelist, IsRefusedAndLeftIntact) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const same_file_case& c = GetParam();
    scratch_dir dir;
    // Kept to prove afterwards that the refused run changed no byte of the nodelist.
    const std::string nodelist = nodelist_named("NODELIST.060");
    dir.write("NODELIST.060", nodelist);
    // The target is a bare name, which the system resolves from the directory the link lies in.
    ASSERT_EQ(::symlink("NODELIST.060", (dir.path + "/link.txt").c_str()), 0);
    // A hard link is a second name for the same file, with nothing in its path that points to the
    // first. Comparing names, even with links resolved, would not reveal it.
    ASSERT_EQ(::link((dir.path + "/NODELIST.060").c_str(), (dir.path + "/hard.txt").c_str()), 0);
    std::vector<std::string> args;
    // The expected console goes through the same replacement, because the program repeats the path
    // it was given.
    for (const std::string& a : c.args) args.push_back(place(a, dir.path));

    program_result r = run_karven(dir, {.args = args, .clock = monday});
    std::string expected = monday_banner + place(c.console, dir.path);
    EXPECT_EQ(r.console, expected) << describe_difference(expected, r.console);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.read("NODELIST.060"), nodelist);
    // Both links must still be there, and no other file may have been made before the refusal.
    EXPECT_EQ(dir.names(), sorted({"NODELIST.060", "hard.txt", "link.txt"}));
}

// The match has to be found whichever side takes the detour: the output may name the nodelist by
// another path or a link, or the nodelist may itself be read through link.txt. In the last row
// /INODELIST leads to NODELIST.060 only by the retry, so the comparison must use the file that was
// opened, not the name that was asked for.
INSTANTIATE_TEST_SUITE_P(
    Names, OutputIsTheNodelist,
    ::testing::Values(
        same_file_case{"default_nodelist_by_its_name", {"/C", "/ONODELIST.060"},
                       default_input("NODELIST.060") + refused("NODELIST.060")},
        same_file_case{"named_nodelist_by_another_path", {"/C", "/INODELIST.060", "/O./NODELIST.060"},
                       using_input("NODELIST.060") + refused("./NODELIST.060")},
        same_file_case{"by_its_full_path_with_append", {"/C", "/A", "/O@/NODELIST.060"},
                       default_input("NODELIST.060") + refused("@/NODELIST.060")},
        same_file_case{"through_a_symbolic_link", {"/C", "/Olink.txt"},
                       default_input("NODELIST.060") + refused("link.txt")},
        same_file_case{"read_through_a_link_written_by_name", {"/C", "/Ilink.txt", "/ONODELIST.060"},
                       using_input("link.txt") + refused("NODELIST.060")},
        same_file_case{"through_a_hard_link", {"/C", "/Ohard.txt"},
                       default_input("NODELIST.060") + refused("hard.txt")},
        same_file_case{"nodelist_found_by_the_retry", {"/C", "/INODELIST", "/ONODELIST.060"},
                       using_input("NODELIST") + error_opening("NODELIST") + trying_input("NODELIST.060") +
                           refused("NODELIST.060")}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace karven::test
