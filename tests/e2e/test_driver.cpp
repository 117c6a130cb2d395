// The run as a whole: banner, usage, the driver's order and its endings.
#include "support/run_program.hpp"

#include <gtest/gtest.h>

namespace karven::test {
namespace {

const std::string usage_text =
    "\n*** ERROR *** NO ARGUMENTS SPECIFIED, KARVEN ABORTS\n\n"
    "FORMAT IS:\n  KARVEN <arguments>    WHERE:\n "
    "  Arguments: \n"
    "   /I<input_file> /O<output_file> /N<net number> /Csufae /D /L\n"
    "   /S<system info> /K<zone>,<region>,<net> /Pnscypbf /T /A /R\n"
    "   /E<echo_area>,<host_net>,<host_node>,<your_net>,<your_node>\n\n"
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

}  // namespace
}  // namespace karven::test
