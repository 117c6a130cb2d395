// The run as a whole: banner, usage, the driver's order and its endings.
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>
#include <unistd.h>

namespace karven::test {
namespace {

// Compared byte for byte as the whole answer to a help request, and again as the tail of
// usage_text. A change to the program's usage screen therefore has to be made here too, down to
// the blank line before "Refer to".
const std::string usage_pieces =
    "FORMAT IS:\n  KARVEN <arguments>    WHERE:\n "
    "  Arguments: \n"
    "   /I<input_file> /O<output_file> /N<net number> /Csufae /D /L\n"
    "   /S<system info> /K<zone>,<region>,<net> /Pnscypbf /T /A /R /Q\n"
    "   /U<nodediff>\n"
    "   /E<echo_area>,<host_zone>,<host_net>,<host_node>,<your_zone>,<your_net>,<your_node>[,<password>]\n"
    "   /E<echo_area>,<host_zone>:<host_net>/<host_node>,<your_zone>:<your_net>/<your_node>[,<password>]\n"
    "   /F<zone:net/node> /J /V\n"
    "   /W<old list> --changes=<old list> --only-changes\n"
    "   --history=<folder or wildcard>\n"
    "   /X<pointlist> --points=<pointlist> --points-zone=<zone> --with-points\n"
    "   --update=<nodediff> --find=<address> --json --csv --quiet\n"
    "   --stats --html=<file> --sqlite=<database>\n"
    "   --charset=<name> --to-utf8 --help --version\n\n"
    "Refer to program documentation for detailed explanations and examples.\n"
    "See man karven for the details.\n";
// Joins the error headline to the same screen. A help request expects usage_pieces without this
// headline, because asking for help is no error and ends with status 0, while a run without
// arguments ends with status 1.
const std::string usage_text = "\n*** ERROR *** NO ARGUMENTS SPECIFIED, KARVEN ABORTS\n\n" + usage_pieces;

// An empty argument list is an error, so the usage screen stands between the banner and the
// closing line. The clock is set by hand, which is why the banner can be expected as a fixed text.
TEST(Driver, NoArgumentsPrintsUsageAndCreatesNothing) {
    // The skip returns from the test at once. Without faketime the run would carry the real date
    // and the fixed banner could not match.
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    program_result r = run_karven(dir, {.args = {}, .clock = "1991-03-01 09:05:00"});
    std::string expected = banner("Fri Mar 01 09:05:00 1991") + usage_text + "\nKARVEN ends.\n";
    // Standard output, where a listing would have gone, is a pipe here.
    EXPECT_EQ(r.errors, expected) << describe_difference(expected, r.errors);
    EXPECT_EQ(r.console, "");
    EXPECT_EQ(r.status, 1);
    // The test itself writes no file, so one name in the folder would be something the run had
    // made.
    EXPECT_TRUE(dir.names().empty());
}

// Help and version as a Linux user asks for them, wherever they stand: the
// answer alone, nothing opened or read, status 0.
TEST(Driver, HelpAndVersionAnswerAtOnce) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    // A question pairs the arguments with the complete standard output. There is no banner and no
    // "KARVEN ends." in the answer, so a script can read the version line as it is.
    struct question {
        std::vector<std::string> args;
        std::string answer;
    };
    // The rows mix one and two dashes, slashes, and capital and small letters. Some put the
    // question behind /N102, /C or /Oout.txt, to show that switches standing before it are not
    // acted on.
    for (const question& q : {question{{"--help"}, usage_pieces}, question{{"-h"}, usage_pieces},
                              question{{"/H"}, usage_pieces}, question{{"/?"}, usage_pieces},
                              question{{"-?"}, usage_pieces}, question{{"--HeLp"}, usage_pieces},
                              question{{"/N102", "/Oout.txt", "-H"}, usage_pieces},
                              question{{"-help"}, usage_pieces}, question{{"-HELP"}, usage_pieces},
                              question{{"--version"}, "KARVEN 2.00\n"}, question{{"-version"}, "KARVEN 2.00\n"},
                              question{{"--Version"}, "KARVEN 2.00\n"},
                              question{{"/C", "/Oout.txt", "--version"}, "KARVEN 2.00\n"}}) {
        // Each question gets a folder of its own, so a file made by one row cannot hide in or
        // disturb the check of the next.
        scratch_dir dir;
        dir.write("NODELIST.060", dos_text({";S a comment"}));
        program_result r = run_karven(dir, {.args = q.args, .input = "\n"});
        EXPECT_EQ(r.console, q.answer) << q.args.back() << ": " << describe_difference(q.answer, r.console);
        EXPECT_EQ(r.errors, "") << q.args.back();
        EXPECT_EQ(r.status, 0) << q.args.back();
        // The nodelist is the one file left, so the rows with /Oout.txt also prove that the output
        // was not created before the question was answered.
        EXPECT_EQ(dir.names(), std::vector<std::string>{"NODELIST.060"}) << q.args.back();
    }
}

// A run that asks for no extraction still opens its files and ends
// normally.
struct ending_case {
    // The lambda at the end of the table turns this into the test's name. GoogleTest takes
    // letters, digits and underscores there and wants each name to be unique within the suite.
    const char* name;
    std::vector<std::string> args;
    std::string typed;     // standard input
    std::string messages;  // behind the banner
    // Compared as a vector, so the order counts: the rows list names in byte order, capitals
    // before small letters, as in "NODELIST.060" before "bad...".
    std::vector<std::string> names;  // the directory afterwards
    // This and the two fields below have defaults, so a row may stop early. The fields are filled
    // by position, so a new one belongs at the end or the existing rows shift.
    int status = 0;                  // 2 after a refused switch
    bool into_a_file = false;        // else the listing goes to standard output, the messages to standard error
    std::string other_file = "";     // a file beside the nodelist
};

// GoogleTest finds this overload through the namespace of the type, so it has to stay in the same
// one. Without it a failing row would be shown as raw bytes instead of by its name.
void PrintTo(const ending_case& c, std::ostream* os) { *os << c.name; }

// Adds nothing to its base. Its name ties the TEST_P body to the table that is instantiated for
// it.
class RunWithoutExtraction : public ::testing::TestWithParam<ending_case> {};

const std::string default_nodelist = "NO INPUT FILE SPECIFIED, TRYING INPUT FILE : NODELIST.060\n";
const std::string to_terminal = "NO OUTPUT FILE SPECIFIED, SENDING OUTPUT TO TERMINAL\n";
// A run without an extraction still reaches "Processing...". A refused run does not, so
// refused_end lacks that line, and its rows expect no line about the input or output file either.
const std::string no_extraction_end = "\nProcessing...\n\nNo Extraction Function Specified\n\nKARVEN ends.\n";
const std::string refused_end = "\nNothing read or written: a switch above was refused\n\nKARVEN ends.\n";

// The text is the one the program prints, not the one typed: a switch is shown in capitals, so
// "/b" is expected as "/B". The bare words that ignored() reports keep their case.
std::string invalid_switch(const std::string& text) { return "WARNING Invalid Switch Specified >" + text + "<\n\n"; }

std::string ignored(const std::string& text) { return "WARNING Argument ignored >" + text + "<\n\n"; }

// 10,000 arguments: invalid switches, bare words and layout switches in turn.
std::vector<std::string> many_arguments() {
    // The remainder of i by 3 picks the kind: 0 gives "/b", 1 gives "nodes", 2 gives "/L".
    // many_warnings() relies on this cycle and on the count of 10,000, so the two functions must
    // change together.
    std::vector<std::string> args;
    for (int i = 0; i < 10000; ++i) args.push_back(i % 3 == 0 ? "/b" : i % 3 == 1 ? "nodes" : "/L");
    return args;
}
std::string many_warnings() {
    std::string text;
    // One step covers one cycle, and "/L" is valid and draws no warning. The last step is i =
    // 9999, which is a "/b" with no argument behind it, so the bound check leaves out its "nodes".
    // That makes 3334 invalid switches and 3333 ignored words.
    for (int i = 0; i < 10000; i += 3) text += invalid_switch("/B") + (i + 1 < 10000 ? ignored("nodes") : "");
    return text;
}

// 102,400 characters. The rows that use it expect the warning to show 144 of them: "-Z" and 142
// more for the switch, 144 for the bare word.
const std::string huge(100 * 1024, 'z');

TEST_P(RunWithoutExtraction, SaysSoAndSucceeds) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const ending_case& c = GetParam();
    scratch_dir dir;
    dir.write("NODELIST.060", dos_text({";S a comment", ",1,Some_BBS,Town,Sysop,-Unpublished-,300"}));
    // Written before the run, because a bare argument that names an existing file gets the extra
    // hint to use /I. The row with the escape byte needs the file under its raw name, while the
    // message must show "?" in that place.
    if (!c.other_file.empty()) dir.write(c.other_file, "");
    program_result r = run_karven(dir, {.args = c.args, .clock = "1991-03-04 12:00:00", .input = c.typed});
    std::string expected = banner("Mon Mar 04 12:00:00 1991") + c.messages;
    // The messages change streams with the output: with a listing file named they go to standard
    // output, otherwise to standard error, which keeps them out of a listing. The other stream
    // must then be empty, which is checked below.
    const std::string& messages = c.into_a_file ? r.console : r.errors;
    EXPECT_EQ(messages, expected) << describe_difference(expected, messages);
    EXPECT_EQ(c.into_a_file ? r.errors : r.console, "");
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(dir.names(), c.names);
    if (dir.exists("out.txt")) {
        EXPECT_EQ(dir.read("out.txt"), "") << "a run without extraction writes nothing";
    }
}

// Three kinds of row: bare words and invalid switches, which are refused with status 2; valid
// switches that ask for nothing, status 0; and the oversized inputs. In the row with /Oout.txt the
// folder still holds the nodelist alone, so the output is not even created.
INSTANTIATE_TEST_SUITE_P(
    Endings, RunWithoutExtraction,
    ::testing::Values(
        ending_case{"bare_argument", {"nodes.txt"}, "\n", ignored("nodes.txt") + refused_end, {"NODELIST.060"}, 2},
        ending_case{"bare_argument_naming_a_file", {"NODELIST.060"}, "\n",
                    "WARNING Argument ignored >NODELIST.060<\n    (use /INODELIST.060 to read it)\n\n" + refused_end,
                    {"NODELIST.060"}, 2},
        ending_case{"bare_argument_naming_a_file_shown_safely", {"bad\x1b[2Jname"}, "\n",
                    "WARNING Argument ignored >bad?[2Jname<\n    (use /Ibad?[2Jname to read it)\n\n" + refused_end,
                    {"NODELIST.060", "bad\x1b[2Jname"}, 2, false, "bad\x1b[2Jname"},
        ending_case{"nothing_asked", {"/L"}, "\n", default_nodelist + to_terminal + no_extraction_end, {"NODELIST.060"}, 0},
        ending_case{"layout_switches_into_a_file", {"/L", "/D", "/Oout.txt"}, "", default_nodelist + no_extraction_end,
                    {"NODELIST.060"}, 0, true},
        ending_case{"ten_thousand_arguments", many_arguments(), "\n", many_warnings() + refused_end, {"NODELIST.060"},
                    2},
        ending_case{"invalid_switch_of_100_kb", {"-z" + huge}, "\n",
                    invalid_switch("-Z" + std::string(142, 'Z')) + refused_end, {"NODELIST.060"}, 2},
        ending_case{"bare_argument_of_100_kb", {huge}, "\n", ignored(std::string(144, 'z')) + refused_end,
                    {"NODELIST.060"}, 2}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace karven::test

namespace karven::test {
namespace {

// The exit status a script or cron job reads: 1 for a run that stopped or
// lost output or input, 2 for one that went to its end without doing all
// that was asked, 0 for everything else.
struct status_case {
    const char* name;
    std::vector<std::string> args;
    int status;
    // Searched for as a substring, so it should be text that no other cause would print. The
    // closing line is enough for the first row because its status is 0.
    std::string shown;  // a part of the messages that says why
};

void PrintTo(const status_case& c, std::ostream* os) { *os << c.name; }

class ExitStatus : public ::testing::TestWithParam<status_case> {};

TEST_P(ExitStatus, SaysWhatHappened) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const status_case& c = GetParam();
    scratch_dir dir;
    // Zone 1, region 10, net 102 and node 1 are what the rows aim at. /K1,11,102 finds the net but
    // not its region and stays at 0, while /K1,10,999, /K1,99 and /K9 each miss what they name and
    // give 2.
    dir.write("NODELIST.060", dos_text({";S a comment", "Zone,1,Zone_One,Place,Zed,1-555,9600",
                                        "Region,10,Region_Ten,Place,Rae,1-555,9600",
                                        "Host,102,Net_102,Place,Hal,1-555,9600", ",1,Node_One,Place,Nod,1-555,2400"}));
    program_result r = run_karven(dir, {.args = c.args});
    // On standard output beside a file's listing, else on standard error.
    const std::string messages = r.console + r.errors;
    // The joined messages are printed on failure, since a wrong status alone would not tell which
    // step of the run went another way.
    EXPECT_EQ(r.status, c.status) << messages;
    EXPECT_NE(messages.find(c.shown), std::string::npos) << messages;
    // No row makes a packet: a refused /E makes none.
    for (const std::string& name : dir.names()) EXPECT_FALSE(name.ends_with(".PKT")) << name;
}

// /dev/full opens but fails each write with "No space left on device", and /proc/self/mem opens
// but fails when read from its start, so both rows fail after the open. In "/O", "-q" and in "/N",
// "/C" the second argument is a switch of its own and leaves the first without a value. 65536 is
// one more than 16 bits hold, and NSCYPBFNS has nine letters where seven are used.
INSTANTIATE_TEST_SUITE_P(
    Table, ExitStatus,
    ::testing::Values(
        status_case{"done_as_asked", {"/N102", "/Oout.txt"}, 0, "\nKARVEN ends.\n"},
        status_case{"no_extraction_asked", {"/Oout.txt"}, 0, "No Extraction Function Specified"},
        status_case{"informative_shrink_warnings", {"/K1,10", "/Oout.txt"}, 0, "WARNING Net Number NOT Specified"},
        status_case{"net_found_without_its_region", {"/K1,11,102", "/Oout.txt"}, 0,
                    "WARNING - REGION not found before NET"},
        status_case{"no_arguments", {}, 1, "NO ARGUMENTS SPECIFIED"},
        status_case{"no_nodelist", {"/INOSUCH", "/N102"}, 1, "KARVEN ABORTS"},
        status_case{"output_not_written", {"/N102", "/O/dev/full"}, 1, "*** Error writing /dev/full ***"},
        status_case{"nodelist_not_read", {"/I/proc/self/mem", "/N102", "/Oout.txt"}, 1, "*** Error reading"},
        status_case{"invalid_switch", {"/N102", "/B", "/Oout.txt"}, 2, "WARNING Invalid Switch Specified >/B<"},
        status_case{"bare_argument", {"/N102", "NODELIST.060", "/Oout.txt"}, 2, "WARNING Argument ignored"},
        status_case{"empty_output_name", {"/N102", "/O", "-q"}, 2, "WARNING Empty value for >/O<"},
        status_case{"wildcards", {"/N102", "/Oout*.txt"}, 2, "Wildcards are not allowed"},
        status_case{"null_net", {"/N", "/C", "/Oout.txt"}, 2, "WARNING NULL Net Number Specified"},
        status_case{"shrink_without_zone", {"/K", "/C", "/Oout.txt"}, 2,
                    "WARNING No Zone, Region or Net Information Specified"},
        status_case{"incomplete_echo", {"/EAREA,1,102", "/C", "/Oout.txt"}, 2, "WARNING Incomplete ECHO information."},
        status_case{"echo_address_out_of_range", {"/EAREA,1,102,0,1,102,65536", "/N102", "/Oout.txt"}, 2,
                    "WARNING Invalid ECHO address >65536<"},
        status_case{"echo_address_negative", {"/EAREA,-1,102,0,1,102,7", "/N102", "/Oout.txt"}, 2,
                    "WARNING Invalid ECHO address >-1<"},
        status_case{"positional_letters_past_seven", {"/N102", "/PNSCYPBFNS", "/Oout.txt"}, 2,
                    "WARNING Only seven positional letters are used >NSCYPBFNS<"},
        status_case{"invalid_positional_letter", {"/N102", "/PNXY", "/Oout.txt"}, 2,
                    "WARNING Invalid Positional Switch Specified >X<"},
        status_case{"output_sent_to_the_terminal", {"/N102", "/Onodir/out.txt"}, 2,
                    "SENDING OUTPUT TO TERMINAL\n    No such file or directory\n"},
        status_case{"net_not_found", {"/N999", "/Oout.txt"}, 2, "Net 999 not found in NODELIST.060"},
        status_case{"shrunk_net_not_found", {"/K1,10,999", "/Oout.txt"}, 2, "WARNING - NET 999 not found"},
        status_case{"shrunk_region_not_found", {"/K1,99", "/Oout.txt"}, 2, "WARNING - REGION 99 not found"},
        status_case{"shrunk_zone_not_found", {"/K9", "/Oout.txt"}, 2, "WARNING - ZONE 9 not found"},
        status_case{"search_found_nothing", {"/SNOSUCH", "/Oout.txt"}, 2, "Unable to find listing for >NOSUCH<"},
        status_case{"both_apply", {"/C", "/V", "/O/dev/full"}, 1, "*** Error writing /dev/full ***"}),
    [](const auto& row) { return std::string(row.param.name); });

// A value may also be the argument behind its switch letter, as other
// programs take it: the run is the one with the value written behind the
// letter. In the dash form that argument is the value whatever it begins
// with; in the slash form, and for /C, one that begins with "/" or "-" is
// not taken.
struct separate_case {
    const char* name;
    // The argument list under test. The joined list beside it is run as the yardstick, so a row
    // needs no expected text of its own.
    std::vector<std::string> separate;
    std::vector<std::string> joined;
};

void PrintTo(const separate_case& c, std::ostream* os) { *os << c.name; }

class SeparateValue : public ::testing::TestWithParam<separate_case> {};

TEST_P(SeparateValue, IsTakenAsIfJoined) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const separate_case& c = GetParam();
    // Two folders, because both runs write the same file names and the second would otherwise
    // overwrite or find what the first had made.
    scratch_dir one, other;
    for (const scratch_dir* d : {&one, &other}) {
        // The lines serve particular rows: ";F" for the comment kind F, "Some_Hub_City" for the
        // search for "hub", the phone numbers for "-555", and zone 1 with region 10 for the
        // shrink.
        const std::string nodelist = dos_text({";S a comment", ";F a footnote", "Zone,1,Zone_One,Place,Zed,1-555,9600",
                                               "Region,10,Region_Ten,Place,Rae,1-555,9600",
                                               "Host,102,Net_102,Some_Hub_City,Hal,1-555,9600",
                                               ",1,Node_One,Place,Nod,1-555,2400"});
        // The same bytes go under both names, since some rows name Nodes.Txt or match it with
        // "Nodes*" and the others leave the run to find NODELIST.060 by itself.
        d->write("Nodes.Txt", nodelist);
        d->write("NODELIST.060", nodelist);
    }
    program_result a = run_karven(one, {.args = c.separate});
    program_result b = run_karven(other, {.args = c.joined});
    EXPECT_EQ(a.console, b.console) << describe_difference(b.console, a.console);
    EXPECT_EQ(a.errors, b.errors) << describe_difference(b.errors, a.errors);
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(one.names(), other.names());
    // The echo row makes a packet, so this loop covers packets as well as listings. The serial of
    // a message id is masked on both sides, so two runs may differ there and nowhere else.
    for (const std::string& name : one.names())
        EXPECT_EQ(with_msgid_serial_masked(one.read(name)), with_msgid_serial_masked(other.read(name))) << name;
}

// In the row with "-o", "-", "-n", "102", "-s", "-555" the dash form takes values that begin with
// a dash. In "-c", "-n102" the second argument stays a switch, because comment kinds are optional
// and /C is complete without them.
INSTANTIATE_TEST_SUITE_P(
    Switches, SeparateValue,
    ::testing::Values(
        separate_case{"input_output_and_net", {"-i", "Nodes.Txt", "-o", "out.txt", "-n", "102"},
                      {"/INodes.Txt", "/Oout.txt", "/N102"}},
        separate_case{"search", {"-s", "hub", "/Oout.txt"}, {"/Shub", "/Oout.txt"}},
        separate_case{"comments", {"/c", "F", "/Oout.txt"}, {"/CF", "/Oout.txt"}},
        separate_case{"positional", {"-P", "NSY", "/N102", "/Oout.txt"}, {"/PNSY", "/N102", "/Oout.txt"}},
        separate_case{"shrink", {"-k", "1,10", "/Oout.txt"}, {"/K1,10", "/Oout.txt"}},
        separate_case{"echo", {"-e", "AREA,1,102,0,1,102,57", "/N102"}, {"/EAREA,1,102,0,1,102,57", "/N102"}},
        separate_case{"all_nets", {"/N", "*", "/Oout.txt"}, {"/N*", "/Oout.txt"}},
        separate_case{"wildcard_in_the_value", {"-i", "Nodes*", "/N102", "/Oout.txt"},
                      {"/INodes*", "/N102", "/Oout.txt"}},
        separate_case{"dash_values_of_any_beginning", {"-o", "-", "-n", "102", "-s", "-555"}, {"/O-", "/N102", "/S-555"}},
        separate_case{"kinds_not_taken_from_a_switch", {"-c", "-n102", "/Oout.txt"}, {"/C", "/N102", "/Oout.txt"}},
        separate_case{"slash_value_not_taken", {"/O", "/N102"}, {"/O", "/N102"}}),
    [](const auto& row) { return std::string(row.param.name); });

// A shell user's habits: paths of the dash form's next argument, an empty
// /O or /I value, which is refused.
TEST(ShellHabits, DashFormPathsAndEmptyValues) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    const std::string nodelist = dos_text({"Host,102,Net_102,Place,Hal,1-555,9600", ",1,Node_One,Place,Nod,1-555,2400"});
    dir.write("Nodes.Txt", nodelist);
    dir.write("NODELIST.060", nodelist);
    // Absolute paths begin with "/", so this run works only because the dash form takes the next
    // argument as a value whatever it looks like. Behind /I or /O the same path would be read as a
    // switch.
    program_result by_path = run_karven(dir, {.args = {"-i", dir.path + "/Nodes.Txt", "-n", "102", "-o", dir.path + "/net.txt"}});
    EXPECT_EQ(by_path.status, 0) << by_path.console;
    EXPECT_NE(by_path.console.find("Using OUTPUT FILE : " + dir.path + "/net.txt\n"), std::string::npos) << by_path.console;
    // The nodelist writes Node_One with an underscore and the listing shows a space, so this finds
    // the formatted entry and not a copy of the input line.
    EXPECT_NE(dir.read("net.txt").find("Node One"), std::string::npos);

    // An empty value is refused: nothing is listed, to standard output or
    // to the /O file.
    program_result no_name = run_karven(dir, {.args = {"-i", "Nodes.Txt", "/N102", "/O"}});
    EXPECT_EQ(no_name.status, 2);
    EXPECT_NE(no_name.errors.find("WARNING Empty value for >/O<\n\n\nNothing read or written"), std::string::npos)
        << no_name.errors;
    EXPECT_EQ(no_name.console, "");

    // The first run made net.txt. It has to go, or the list of names at the end could not show
    // that the refused run below made none.
    std::remove((dir.path + "/net.txt").c_str());
    // Here /Onet.txt is valid, so the messages come on standard output although the run is
    // refused. The warning shows "-i" as it was typed.
    program_result no_input = run_karven(dir, {.args = {"/N102", "/Onet.txt", "-i"}});
    EXPECT_EQ(no_input.status, 2);
    EXPECT_NE(no_input.console.find("WARNING Empty value for >-i<\n\n\nNothing read or written"), std::string::npos)
        << no_input.console;
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"NODELIST.060", "Nodes.Txt"}));

}

// "-" as the output is standard output, exactly as CON; under /E, like
// CON, it is only the packet name's prefix.
TEST(DashOutput, IsTheConsoleOrAPrefix) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write("NODELIST.060", dos_text({"Host,102,Net_102,Place,Hal,1-555,9600", ",1,Node_One,Place,Nod,1-555,2400"}));
    program_result dash = run_karven(dir, {.args = {"/O-", "/N102"}});
    program_result con = run_karven(dir, {.args = {"/OCON", "/N102"}});
    std::string expected = con.errors;
    // The two runs may differ in this one line. "FILE : CON" and its line end are 11 characters,
    // the length replaced. If the line were missing, find would return npos and replace would
    // throw, which fails the test.
    expected.replace(expected.find("FILE : CON\n"), 11, "FILE : -\n");
    EXPECT_EQ(dash.errors, expected) << describe_difference(expected, dash.errors);
    EXPECT_EQ(dash.console, con.console);
    EXPECT_NE(dash.console.find("LISTING FOR NET102"), std::string::npos);
    EXPECT_EQ(dash.status, 0);
    program_result packet = run_karven(dir, {.args = {"/O-", "/N102", "/EAREA,1,102,0,1,102,57"}});
    EXPECT_EQ(packet.status, 0) << packet.console;
    // "-" is the prefix and 04120000 is the run's clock: day 04, 12:00:00. No other file appears,
    // so the dash was not taken as the name of a listing.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"-04120000.PKT", "NODELIST.060"}));
}

}  // namespace
}  // namespace karven::test

namespace karven::test {
namespace {

// A run that was refused a switch, or that was asked for no extraction,
// makes, replaces, appends to and posts nothing: the old /O file and its
// hard-linked twin keep every byte, the inbound stays empty, and no entry
// reaches standard output.
using untouched_case = status_case;  // the same row: arguments, status, why

class UntouchedOutput : public ::testing::TestWithParam<untouched_case> {};

// The closing line is left out, as this is searched for as a part. Where a row puts a warning
// directly before it, the match also proves that nothing was printed between the two.
const std::string refusal = "\nNothing read or written: a switch above was refused\n";

TEST_P(UntouchedOutput, KeepsTheOldFileAndTheInbound) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const untouched_case& c = GetParam();
    scratch_dir dir;
    // The entry names are distinctive on purpose: they are searched for in the messages below, so
    // they must not occur in the program's own texts.
    dir.write("NODELIST.060", dos_text({";S a comment", "Zone,1,Zone_One,Place,Zed,1-555,9600",
                                        "Host,102,Net_102,Place,Hal,1-555,9600", ",1,Node_One,Place,Nod,1-555,2400"}));
    const std::string old_bytes = "last week's listing\r\n\x1a";
    dir.write("week.txt", old_bytes);
    // A second name for the same file on disk. Writing in place would show under both names, while
    // putting a new file in its place would show under week.txt alone.
    ASSERT_EQ(::link((dir.path + "/week.txt").c_str(), (dir.path + "/twin.txt").c_str()), 0);
    ASSERT_TRUE(run_in(dir, "mkdir inbound"));
    // Taken after the fixture is complete and before the run, so the comparison sees the run's
    // doing and not the setup's.
    const std::vector<std::string> before = dir.names();

    const program_result r = run_karven(dir, {.args = c.args});
    const std::string messages = r.console + r.errors;
    EXPECT_EQ(r.status, c.status) << messages;
    EXPECT_NE(messages.find(c.shown), std::string::npos) << messages;
    EXPECT_TRUE(dir.read("week.txt") == old_bytes) << describe_difference(old_bytes, dir.read("week.txt"));
    EXPECT_TRUE(dir.read("twin.txt") == old_bytes) << describe_difference(old_bytes, dir.read("twin.txt"));
    EXPECT_EQ(dir.names(), before);
    // Rows with /Oinbound/ would put a packet inside that folder, so its contents are looked at
    // separately. ls -A also shows names that begin with a dot.
    EXPECT_TRUE(run_in(dir, "test -z \"$(ls -A inbound)\"")) << "the inbound holds a file";
    // Both spellings are looked for, the underscores of the nodelist and the spaces of a listing,
    // so an entry is caught whether it was copied or formatted.
    for (const char* entry : {"Node_One", "Node One", "Net_102", "Net 102", "a comment"})
        EXPECT_EQ(messages.find(entry), std::string::npos) << entry << " was written:\n" << messages;
    EXPECT_EQ(messages.find("Using OUTPUT FILE"), std::string::npos) << messages;
}

// A complete value with its seven parts in range, so the rows that use it are stopped by the other
// switch or by the lack of an extraction and not by /E. The row echo_incomplete gives six parts
// and lacks the last node number.
const std::string echo = "/EAREA,1,102,0,1,102,7";

// The last four rows are refused nothing and end with 0, and they must still leave the folder as
// it was. echo_alone_in_the_current_folder has no /O, so a packet made there would show up among
// the names. 502000 lies above 65535, the highest net number, and 1:-1/1 has a negative net.
INSTANTIATE_TEST_SUITE_P(
    Runs, UntouchedOutput,
    ::testing::Values(
        untouched_case{"find_of_a_bad_address", {"/F1:-1/1", "/Oweek.txt"}, 2, "WARNING Invalid Address >1:-1/1<"},
        untouched_case{"find_without_address", {"/F", "/Oweek.txt"}, 2, "WARNING NULL Address Specified\n\n" + refusal},
        untouched_case{"invalid_switch", {"/N102", "/G", "/Oweek.txt"}, 2, "WARNING Invalid Switch Specified >/G<"},
        untouched_case{"empty_pointlist_name", {"/N102", "/X", "/Oweek.txt"}, 2, "WARNING Empty value for >/X<"},
        untouched_case{"shrink_without_zone", {"/N102", "/K", "/Oweek.txt"}, 2, "WARNING No Zone, Region or Net"},
        untouched_case{"json_of_a_bad_address", {"/J", "/F1:-1/1", "/Oweek.txt"}, 2, refusal},
        untouched_case{"csv_of_junk", {"/V", "/Fjunk", "/Oweek.txt"}, 2, "WARNING Invalid Address >JUNK<"},
        untouched_case{"csv_of_junk_appended", {"/A", "/V", "/Fjunk", "/Oweek.txt"}, 2, refusal},
        untouched_case{"json_of_a_bad_address_to_standard_output", {"/J", "/F1:-1/1"}, 2, refusal},
        untouched_case{"net_above_65535", {"/N502000", "/Oweek.txt"}, 2, "WARNING Invalid Net Number >502000<"},
        untouched_case{"positional_letter_invalid", {"/N102", "/PNXY", "/Oweek.txt"}, 2,
                       "WARNING Invalid Positional Switch Specified >X<"},
        untouched_case{"positional_letters_empty", {"/N102", "/P", "/Oweek.txt"}, 2, "WARNING Empty value for >/P<"},
        untouched_case{"bare_argument", {"/N102", "NODELIST.060", "/Oweek.txt"}, 2, "WARNING Argument ignored"},
        untouched_case{"echo_incomplete", {"/EAREA,1,102,0,1,102", "/N102", "/Oinbound/"}, 2,
                       "WARNING Incomplete ECHO information."},
        untouched_case{"echo_beside_an_invalid_switch", {echo, "/N102", "/B", "/Oinbound/"}, 2, refusal},
        untouched_case{"output_alone", {"/Oweek.txt"}, 0, "\nNo Extraction Function Specified\n"},
        untouched_case{"append_alone", {"/A", "/Oweek.txt"}, 0, "\nNo Extraction Function Specified\n"},
        untouched_case{"echo_alone", {echo, "/Oinbound/"}, 0, "\nNo Extraction Function Specified\n"},
        untouched_case{"echo_alone_in_the_current_folder", {echo}, 0, "\nNo Extraction Function Specified\n"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace karven::test
