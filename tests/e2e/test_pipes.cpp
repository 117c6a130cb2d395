// The run in a pipe: standard output carries the listing alone when the
// listing goes there, the messages going to standard error; --quiet keeps
// only the warnings and errors; a reader of standard output that goes away
// ends a listing there at once and quietly, and costs a file nothing.
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace karven::test {
namespace {

// The clock given to the runs whose banner is compared, so that the date in it is known
// beforehand. The banner text below is for this same moment; change both together.
const std::string monday = "1991-03-04 12:00:00";
const std::string monday_banner = banner("Mon Mar 04 12:00:00 1991");

// Net 103 is there to be left out: the runs select net 102 with /N102, so a listing that ignored
// the selection would differ.
const std::string small_nodelist =
    dos_text({";S A comment", "Host,102,Bay_Net,Port_Ellery,Marla_Fenwick,1-555-0120,9600,CM",
              ",1,Quiet_Harbor,Port_Ellery,Bert_Oakes,1-555-0122,2400,XA", "Host,103,Other_Net,Elsewhere,Al,1-555,9600"});

// The listing of `args` as written into a file, with LF line ends.
std::string listing_of(const std::string& nodelist, std::vector<std::string> args) {
    // A directory of its own keeps ref.txt and this copy of the nodelist apart from the files of
    // the calling test.
    scratch_dir dir;
    dir.write("NODELIST.TXT", nodelist);
    // The output switch is added here, so callers pass only the selection. `args` is a copy, and
    // the caller's vector stays as it was.
    args.push_back("/Oref.txt");
    // ASSERT_EQ returns without a value and would not compile in a function that returns a string.
    // After a failure here the test goes on, but is marked as failed.
    EXPECT_EQ(run_karven(dir, {.args = args, .clock = monday}).status, 0);
    return without_cr(dir.read("ref.txt"));
}

struct pipe_case {
    const char* name;
    std::vector<std::string> output;  // the switches that choose the output
    // Holds its own line end. The expected messages go on with another one, which gives the blank
    // line before "Processing...".
    std::string output_line;          // the message that names it
    bool listing_on_standard_output;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name instead of the raw
// bytes of the struct.
void PrintTo(const pipe_case& c, std::ostream* os) { *os << c.name; }

class Pipe : public ::testing::TestWithParam<pipe_case> {};

TEST_P(Pipe, CarriesTheListingAlone) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const pipe_case& c = GetParam();
    const std::vector<std::string> job = {"/INODELIST.TXT", "/N102"};
    const std::string listing = listing_of(small_nodelist, job);
    // Two empty listings would compare equal, so the reference must first be seen to hold the
    // node, its underscore turned into a blank.
    ASSERT_NE(listing.find("Quiet Harbor"), std::string::npos);
    scratch_dir dir;
    dir.write("NODELIST.TXT", small_nodelist);
    std::vector<std::string> args = job;
    args.insert(args.end(), c.output.begin(), c.output.end());
    const program_result r = run_karven(dir, {.args = args, .clock = monday});
    const std::string messages = monday_banner + "Using INPUT FILE : NODELIST.TXT\n" + c.output_line +
                                 "\nProcessing...\n\nFormatting List for Net102 \n\nKARVEN ends.\n";
    EXPECT_EQ(r.status, 0);
    if (c.listing_on_standard_output) {
        EXPECT_EQ(r.console, listing) << describe_difference(listing, r.console);
        EXPECT_EQ(r.errors, messages) << describe_difference(messages, r.errors);
    } else {
        EXPECT_EQ(r.console, messages) << describe_difference(messages, r.console);
        EXPECT_EQ(r.errors, "");
        // The file is compared after its CRs are dropped, as listing_of does with the reference.
        EXPECT_EQ(without_cr(dir.read("out.txt")), listing);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, Pipe,
    ::testing::Values(
        pipe_case{"dash", {"/O-"}, "Using OUTPUT FILE : -\n", true},
        pipe_case{"dash_as_the_next_argument", {"-o", "-"}, "Using OUTPUT FILE : -\n", true},
        pipe_case{"con", {"/Ocon"}, "Using OUTPUT FILE : con\n", true},
        pipe_case{"no_output_named", {}, "NO OUTPUT FILE SPECIFIED, SENDING OUTPUT TO TERMINAL\n", true},
        pipe_case{"a_file", {"/Oout.txt"}, "Using OUTPUT FILE : out.txt\n", false}),
    [](const auto& row) { return std::string(row.param.name); });

// --quiet, -q or /Q, wherever it stands: no banner and no progress lines,
// the warnings and errors as without it.
struct quiet_case {
    const char* name;
    std::vector<std::string> args;
    // Any text but "=" is compared literally.
    std::string console;  // "=" for the listing of net 102
    std::string errors;
    int status;
};

void PrintTo(const quiet_case& c, std::ostream* os) { *os << c.name; }

class Quiet : public ::testing::TestWithParam<quiet_case> {};

TEST_P(Quiet, KeepsOnlyWarningsAndErrors) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const quiet_case& c = GetParam();
    scratch_dir dir;
    dir.write("NODELIST.TXT", small_nodelist);
    const program_result r = run_karven(dir, {.args = c.args, .clock = monday});
    const std::string console = c.console == "=" ? listing_of(small_nodelist, {"/INODELIST.TXT", "/N102"}) : c.console;
    EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
    EXPECT_EQ(r.errors, c.errors) << describe_difference(c.errors, r.errors);
    EXPECT_EQ(r.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Quiet,
    ::testing::Values(
        quiet_case{"into_a_file_says_nothing", {"-q", "/INODELIST.TXT", "/N102", "/Oout.txt"}, "", "", 0},
        quiet_case{"comments_and_a_listing_say_nothing", {"/INODELIST.TXT", "/C", "/N102", "/Oout.txt", "/Q"}, "",
                   "", 0},
        quiet_case{"keeps_a_warning", {"--quiet", "/INODELIST.TXT", "/N102", "/B"}, "",
                   "WARNING Invalid Switch Specified >/B<\n\n\nNothing read or written: a switch above was refused\n", 2},
        // The shrink warnings that only say what a zone alone means go; a
        // zone not found is still said.
        quiet_case{"drops_the_informative_shrink_warnings", {"-q", "/INODELIST.TXT", "/K1", "/Oout.txt"},
                   "WARNING - ZONE 1 not found \n", "", 2},
        quiet_case{"drops_the_informative_shrink_warnings_of_a_region", {"-q", "/INODELIST.TXT", "/K1,2", "/Oout.txt"},
                   "WARNING - ZONE 1 not found \n", "", 2},
        quiet_case{"keeps_an_error", {"/INODELIST.TXT", "/N102", "/O/dev/full", "--QUIET"},
                   "\n*** Error writing /dev/full ***\n    No space left on device\n", "", 1},
        quiet_case{"as_a_value_is_a_name", {"/INODELIST.TXT", "/N102", "-o", "-q"},
                   monday_banner + "Using INPUT FILE : NODELIST.TXT\nUsing OUTPUT FILE : -q\n\nProcessing...\n"
                                   "\nFormatting List for Net102 \n\nKARVEN ends.\n",
                   "", 0}),
    [](const auto& row) { return std::string(row.param.name); });

// The reader of standard output takes a few bytes and goes away, as head
// does.
class ReaderGoesAway : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the tests below need no check
        // of their own.
        if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
        dir.write("NODELIST.TXT", nodelist());
    }
    static const std::string& nodelist() {
        // Built on the first call and then shared by the tests of the same process.
        static const std::string bytes = generated_nodelist("2M", 3);
        return bytes;
    }

    scratch_dir dir;
};

TEST_F(ReaderGoesAway, EndsAListingThereAtOnceAndQuietly) {
    const std::string listing = listing_of(nodelist(), {"/INODELIST.TXT", "/N*"});
    // The listing must be far larger than a pipe can buffer (64 KiB by default on Linux). A short
    // one could be written whole before the reader leaves, and no SIGPIPE would arise.
    ASSERT_GT(listing.size(), 1u << 20);
    const program_result r = run_karven(dir, {.args = {"/INODELIST.TXT", "/N*"}, .clock = monday, .read_most = 4096});
    // The form shells use for a process ended by a signal: SIGPIPE is 13 on Linux, so 128 + 13 =
    // 141.
    EXPECT_EQ(r.status, 128 + SIGPIPE);
    EXPECT_EQ(r.console, listing.substr(0, 4096));
    // There is no "KARVEN ends." here, as the run stops in the middle of the listing.
    const std::string messages = monday_banner +
                                 "Using INPUT FILE : NODELIST.TXT\n"
                                 "NO OUTPUT FILE SPECIFIED, SENDING OUTPUT TO TERMINAL\n"
                                 "\nProcessing...\nFormatting System Information For ALL Nets\n";
    EXPECT_EQ(r.errors, messages) << describe_difference(messages, r.errors);
}

TEST_F(ReaderGoesAway, CostsAFileNothing) {
    const std::string listing = listing_of(nodelist(), {"/INODELIST.TXT", "/N*"});
    const program_result r =
        run_karven(dir, {.args = {"/INODELIST.TXT", "/N*", "/Oall.txt"}, .clock = monday, .read_most = 1});
    EXPECT_EQ(r.status, 0);
    // With the listing in a file, standard output carries the messages. The one byte read is the
    // line end that the banner starts with.
    EXPECT_EQ(r.console, "\n");
    const std::string written = without_cr(dir.read("all.txt"));
    // EXPECT_EQ would print both long strings on a failure; this form prints only the described
    // difference.
    EXPECT_TRUE(written == listing) << describe_difference(listing, written);
}

}  // namespace
}  // namespace karven::test
