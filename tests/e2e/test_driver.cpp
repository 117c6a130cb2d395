// The run as a whole: banner, usage, the driver's order and its endings.
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karven::test {
namespace {

const std::string usage_text =
    "\n*** ERROR *** NO ARGUMENTS SPECIFIED, KARVEN ABORTS\n\n"
    "FORMAT IS:\n  KARVEN <arguments>    WHERE:\n "
    "  Arguments: \n"
    "   /I<input_file> /O<output_file> /N<net number> /Csufae /D /L\n"
    "   /S<system info> /K<zone>,<region>,<net> /Pnscypbf /T /A /R\n"
    "   /E<echo_area>,<host_zone>,<host_net>,<host_node>,<your_zone>,<your_net>,<your_node>[,<password>]\n\n"
    "Refer to program documentation for detailed explanations and examples.\n";

TEST(Driver, NoArgumentsPrintsUsageAndCreatesNothing) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    program_result r = run_karven(dir, {.args = {}, .clock = "1991-03-01 09:05:00"});
    std::string expected = banner("Fri Mar 01 09:05:00 1991") + usage_text + "\nKARVEN ends.\n";
    EXPECT_EQ(r.console, expected) << describe_difference(expected, r.console);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(dir.names().empty());
}

// A run that asks for no extraction still opens its files and ends
// normally.
struct ending_case {
    const char* name;
    std::vector<std::string> args;
    std::string typed;    // standard input
    std::string console;  // behind the banner
    std::vector<std::string> names;  // the directory afterwards
};

void PrintTo(const ending_case& c, std::ostream* os) { *os << c.name; }

class RunWithoutExtraction : public ::testing::TestWithParam<ending_case> {};

const std::string default_nodelist = "NO INPUT FILE SPECIFIED, TRYING INPUT FILE : NODELIST.060\n";
const std::string terminal_and_pause =
    "NO OUTPUT FILE SPECIFIED, SENDING OUTPUT TO TERMINAL\n\nPress RETURN to continue: \n";
const std::string no_extraction_end = "\nProcessing...\n\nNo Extraction Function Specified\n\nKARVEN ends.\n";

std::string invalid_switch(const std::string& text) { return "WARNING Invalid Switch Specified >" + text + "<\n\n"; }

// 10,000 arguments: invalid switches, bare words and layout switches in turn.
std::vector<std::string> many_arguments() {
    std::vector<std::string> args;
    for (int i = 0; i < 10000; ++i) args.push_back(i % 3 == 0 ? "/q" : i % 3 == 1 ? "nodes" : "/L");
    return args;
}
std::string many_warnings() {
    std::string text;
    for (int i = 0; i < 10000; i += 3) text += invalid_switch("/Q");
    return text;
}

const std::string huge(100 * 1024, 'z');

TEST_P(RunWithoutExtraction, SaysSoAndSucceeds) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const ending_case& c = GetParam();
    scratch_dir dir;
    dir.write("NODELIST.060", dos_text({";S a comment", ",1,Some_BBS,Town,Sysop,-Unpublished-,300"}));
    program_result r = run_karven(dir, {.args = c.args, .clock = "1991-03-04 12:00:00", .input = c.typed});
    std::string expected = banner("Mon Mar 04 12:00:00 1991") + c.console;
    EXPECT_EQ(r.console, expected) << describe_difference(expected, r.console);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.names(), c.names);
    if (dir.exists("out.txt")) {
        EXPECT_EQ(dir.read("out.txt"), "") << "a run without extraction writes nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, RunWithoutExtraction,
    ::testing::Values(
        ending_case{"bare_argument", {"nodes.txt"}, "\n", default_nodelist + terminal_and_pause + no_extraction_end,
                    {"NODELIST.060"}},
        ending_case{"layout_switches_into_a_file", {"/L", "/D", "/Oout.txt"}, "",
                    default_nodelist + "Using OUTPUT FILE : out.txt\n" + no_extraction_end, {"NODELIST.060", "out.txt"}},
        ending_case{"ten_thousand_arguments", many_arguments(), "\n",
                    many_warnings() + default_nodelist + terminal_and_pause + no_extraction_end, {"NODELIST.060"}},
        ending_case{"invalid_switch_of_100_kb", {"-z" + huge}, "\n",
                    invalid_switch("-Z" + std::string(142, 'Z')) + default_nodelist + terminal_and_pause +
                        no_extraction_end,
                    {"NODELIST.060"}},
        ending_case{"bare_argument_of_100_kb", {huge}, "\n", default_nodelist + terminal_and_pause + no_extraction_end,
                    {"NODELIST.060"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace karven::test
