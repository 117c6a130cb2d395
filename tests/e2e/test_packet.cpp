// Runs that write an echomail packet: its name, its place, its message text.
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace karven::test {
namespace {

// Packs a value as two bytes, low byte first, which is how the packet keeps its numbers: 2400 is
// 0x0960 and becomes 0x60 0x09. The byte-for-byte expectation below is built from these.
std::string word(std::uint16_t value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// Reads such a word back. Both bytes go through unsigned char, because a plain char may be signed
// and a low byte like 0xB0 would then fill the upper half with ones. There is no range check, so
// callers first make sure the packet is long enough.
std::uint16_t word_at(const std::string& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                      static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

const std::vector<std::string> net_102 = {
    ";S A small nodelist for packet runs",
    "Zone,1,Zone_One,Somewhere,Zed_Zonal,1-555-555-0100,9600,CM",
    "Region,10,Region_Ten,Somewhere,Rae_Regal,1-555-555-0101,9600,CM",
    "Host,102,Bay_Net,Bay_City_MI,Hal_Host,1-555-555-0102,9600,CM,XA",
    ",1,First_BBS,Bay_City_MI,Fay_First,1-555-555-0103,2400",
    ",2,Second_BBS,Bay_City_MI,Sid_Second,1-555-555-0104,9600,CM",
};

// Behind the area name stand two addresses of zone, net and node. The two nets and the two nodes
// all differ, so a packet that mixes up the addresses does not compare equal.
const std::string echo_switch = "/EKARVEN.NODES,1,123,45,1,124,67";
// The length is given because the text holds NULs, at the first of which a plain literal would
// end: 4 bytes for "All", 7 for "KARVEN" and 16 for the subject, each with its NUL, make 27.
const std::string name_fields("All\0KARVEN\0Nodelist Update\0", 27);
// What follows the message text when the packet is made with echo_switch. It starts with its own
// CR LF: behind a finished line that gives a blank line, behind an unfinished one it is the
// missing line end. The three NULs are added by length, as a literal would lose them.
const std::string trailer = std::string("\r\n--- <KARVEN v2.00> ---\r\n\r\n") +
                            " * Origin: via -<KARVEN v2.00>- (1:124/67)\r\n" + std::string("\0\0\0", 3);

// A packet ends with the origin line's CR LF, the NUL and the zero word.
bool is_closed_packet(const std::string& bytes) {
    // The size is tested first because both substr calls depend on it: more than 0x77 + 5 bytes
    // means at least 125, enough for the six of "AREA: " at 119, and size() - 5 cannot wrap
    // around. The text starts at 0x77 in each packet, since all that stands before it has a fixed
    // length here.
    return bytes.size() > 0x77 + 5 && bytes.substr(0x77, 6) == "AREA: " &&
           bytes.substr(bytes.size() - 5) == std::string("\r\n\0\0\0", 5);
}

// A clock reading and what must come of it. The name is day, hour, minute and second with two
// digits each; year and month stand only in the header, where months count from 0, so March is 2.
struct name_case {
    const char* name;
    std::string clock;
    std::string packet_name;
    std::uint16_t year, month, day, hour, minute, second;
};

// GoogleTest finds this by argument type and prints the case's name in its reports, where it would
// otherwise dump the bytes of the struct. The other case types below have one for the same reason.
void PrintTo(const name_case& c, std::ostream* os) { *os << c.name; }

class PacketName : public ::testing::TestWithParam<name_case> {};

TEST_P(PacketName, ComesFromTheClockLikeTheHeaderDate) {
    // The packet's name and date come from the clock, so nothing here can be compared without a
    // fixed one; the test is skipped then, not failed.
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const name_case& c = GetParam();
    scratch_dir dir;
    dir.write("NODELIST.001", dos_text(net_102));
    program_result r = run_karven(dir, {.args = {"/INODELIST.001", "/N102", echo_switch}, .clock = c.clock});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.console.find("Using OUTPUT FILE : " + c.packet_name + "\n"), std::string::npos) << r.console;
    // No output switch is given, so the packet lands in the working directory itself. The
    // comparison also shows that no temporary file stays behind. Digits sort before letters, hence
    // the packet comes first.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{c.packet_name, "NODELIST.001"}));
    const std::string packet = dir.read(c.packet_name);
    // This has to be an ASSERT: word_at below indexes the packet without looking at its length.
    ASSERT_TRUE(is_closed_packet(packet));
    EXPECT_EQ(word_at(packet, 0x04), c.year);
    EXPECT_EQ(word_at(packet, 0x06), c.month);
    EXPECT_EQ(word_at(packet, 0x08), c.day);
    EXPECT_EQ(word_at(packet, 0x0A), c.hour);
    EXPECT_EQ(word_at(packet, 0x0C), c.minute);
    EXPECT_EQ(word_at(packet, 0x0E), c.second);
}

// The cases cover leading zeros in every part of the name, January as month 0 and December as
// month 11, and the last second before a year ends.
INSTANTIATE_TEST_SUITE_P(
    Clocks, PacketName,
    ::testing::Values(name_case{"morning", "1991-03-21 09:30:05", "21093005.PKT", 1991, 2, 21, 9, 30, 5},
                      name_case{"new_year_2000", "2000-01-01 00:00:00", "01000000.PKT", 2000, 0, 1, 0, 0, 0},
                      name_case{"tenth_of_october", "1991-10-10 10:10:10", "10101010.PKT", 1991, 9, 10, 10, 10, 10},
                      name_case{"last_second_of_a_year", "1999-12-31 23:59:59", "31235959.PKT", 1999, 11, 31, 23,
                                59, 59}),
    [](const auto& row) { return std::string(row.param.name); });

// The output value is put in front of the packet name as it is, so whether it names a folder
// depends on its closing slash alone.
struct prefix_case {
    const char* name;
    std::string out_switch;
    // mkdir makes one level at a time, so a parent has to stand before its child, as "Spool"
    // before "Spool/Inbound".
    std::vector<std::string> directories;  // made before the run, in this order
    std::string packet_path;
    std::string top_entry;  // what the packet adds to the scratch directory
};

void PrintTo(const prefix_case& c, std::ostream* os) { *os << c.name; }

class PacketPrefix : public ::testing::TestWithParam<prefix_case> {};

TEST_P(PacketPrefix, PutsThePacketNameDirectlyBehindTheOutputValue) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const prefix_case& c = GetParam();
    scratch_dir dir;
    dir.write("NODELIST.001", dos_text(net_102));
    for (const std::string& d : c.directories) ASSERT_EQ(::mkdir((dir.path + "/" + d).c_str(), 0755), 0) << d;
    program_result r = run_karven(
        dir, {.args = {"/INODELIST.001", c.out_switch, "/N102", echo_switch}, .clock = "1991-03-21 09:30:05"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.console.find("Using OUTPUT FILE : " + c.packet_path + "\n"), std::string::npos) << r.console;
    ASSERT_TRUE(dir.exists(c.packet_path)) << c.packet_path;
    EXPECT_TRUE(is_closed_packet(dir.read(c.packet_path)));
    std::vector<std::string> expected_names = {"NODELIST.001", c.top_entry};
    // names() is compared as a sorted list, so the expected names are sorted as well and a new
    // case may use an entry that falls on either side of the nodelist.
    std::sort(expected_names.begin(), expected_names.end());
    EXPECT_EQ(dir.names(), expected_names);
}

// The second case is the one to keep in mind: "/Oout" without a slash does not mean a folder, it
// gives the file out21093005.PKT next to the nodelist.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, PacketPrefix,
    ::testing::Values(prefix_case{"directory_with_slash", "/Oout/", {"out"}, "out/21093005.PKT", "out"},
                      prefix_case{"no_separator_added", "/Oout", {}, "out21093005.PKT", "out21093005.PKT"},
                      prefix_case{"nested_directory_case_kept", "/OSpool/Inbound/", {"Spool", "Spool/Inbound"},
                                  "Spool/Inbound/21093005.PKT", "Spool"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(PacketMessage, HoldsTheAreaLineTheTextAndTheTrailer) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write("NODELIST.001", dos_text(net_102));
    // The numbers are typed with leading zeros on purpose. The header words and the kludge lines
    // hold them as plain numbers (2:124/67), while the origin line repeats them as typed
    // (2:0124/0067).
    program_result r = run_karven(dir, {.args = {"/INODELIST.001", "/EKARVEN.NODES,1,0123,0045,2,0124,0067", "/CS"},
                                        .clock = "2000-01-01 00:00:00"});
    const std::string console = banner("Sat Jan 01 00:00:00 2000") +
                                "Using INPUT FILE : NODELIST.001\n"
                                "Using OUTPUT FILE : 01000000.PKT\n"
                                "\nProcessing...\n"
                                "\nExtracting Comments from: NODELIST.001\n"
                                "\nKARVEN ends.\n";
    EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
    EXPECT_EQ(r.status, 0);

    std::string expected;
    // The packet header starts here. The first word is the node of the first address, the second
    // that of the second address; then come year, month from 0, day, hour, minute and second, at
    // offsets 0x04 to 0x0E.
    expected += word(45) + word(67) + word(2000) + word(0) + word(1) + word(0) + word(0) + word(0);
    // The nets of the two addresses stand at 0x14 and 0x16. The ten NULs behind them run from 0x18
    // to 0x21, and the last eight of these are the password field at 0x1A, empty in this run.
    expected += word(2400) + word(2) + word(123) + word(124) + std::string(10, '\0') + word(0) + word(0);
    expected += std::string(20, '\0');
    // The message's own header begins at 0x3A and repeats both nodes and both nets. With its 14
    // bytes, the 20 of the date and the 27 of the names it ends at 0x77, where the text begins.
    expected += word(2) + word(45) + word(67) + word(123) + word(124) + word(0) + word(0);
    // Nineteen characters and a NUL: the year has two digits, so 2000 is "00", and two blanks
    // stand before the time.
    expected += std::string("01 Jan 00  00:00:00") + '\0';
    expected += name_fields;
    expected += "AREA: KARVEN.NODES\r\n";
    expected += kludge_lines("2:124/67");
    expected += ";S A small nodelist for packet runs\r\n";
    expected += "\r\n--- <KARVEN v2.00> ---\r\n\r\n";
    // This line is spelled out instead of using trailer, which holds the address of echo_switch
    // without leading zeros.
    expected += " * Origin: via -<KARVEN v2.00>- (2:0124/0067)\r\n";
    expected += std::string("\0\0\0", 3);
    // The serial in the MSGID differs from run to run, so it is masked before the comparison;
    // every other byte must match.
    const std::string packet = with_msgid_serial_masked(dir.read("01000000.PKT"));
    EXPECT_EQ(packet, expected) << describe_difference(expected, packet);
}

// The two ways a nodelist can stop in the middle of its last line: the file simply ends, or a
// Ctrl-Z follows the text. Both must give the same packet.
struct unterminated_case {
    const char* name;
    std::string end_of_file;  // what follows the last line's text
};

void PrintTo(const unterminated_case& c, std::ostream* os) { *os << c.name; }

class PacketUnterminatedText : public ::testing::TestWithParam<unterminated_case> {};

TEST_P(PacketUnterminatedText, IsEndedByTheTearLinesLeadingLineEnd) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const unterminated_case& c = GetParam();
    const std::string last = ",3,Third_BBS,Bay_City_MI,Tia_Third,1-555-555-0105,300";
    scratch_dir dir;
    // The last line is added by hand because it must have no line end, so that "300" is followed
    // by the end of the file or by the Ctrl-Z.
    dir.write("NODELIST.001", dos_text(net_102, false) + last + c.end_of_file);
    program_result r = run_karven(
        dir, {.args = {"/INODELIST.001", "/N102", "/R", echo_switch}, .clock = "1991-03-21 09:30:05"});
    EXPECT_EQ(r.status, 0);
    // With /R the lines of the net appear as they stand in the nodelist, below the heading. The
    // trailer follows the last line directly: its CR LF ends that line, so there is no blank line
    // before the tear line, and the Ctrl-Z must not show up in the text.
    const std::string text = "AREA: KARVEN.NODES\r\n" + kludge_lines("1:124/67") +
                             "                LISTING FOR NET102 via Nodelist: NODELIST.001\r\n\r\n" +
                             net_102[3] + "\r\n" + net_102[4] + "\r\n" + net_102[5] + "\r\n" + last + trailer;
    const std::string packet = with_msgid_serial_masked(dir.read("21093005.PKT"));
    // substr throws when its start lies behind the end, so a packet that is too short has to stop
    // the test here with a readable message.
    ASSERT_GE(packet.size(), 0x77u);
    EXPECT_EQ(packet.substr(0x77), text) << describe_difference(text, packet.substr(0x77));
}

INSTANTIATE_TEST_SUITE_P(Ends, PacketUnterminatedText,
                         ::testing::Values(unterminated_case{"end_of_file", ""},
                                           unterminated_case{"ctrl_z", "\x1a"}),
                         [](const auto& row) { return std::string(row.param.name); });

// The parameter tells whether the second run is given /A. The result must be the same either way,
// because a packet is never appended to another.
class PacketSameSecond : public ::testing::TestWithParam<bool> {};

TEST_P(PacketSameSecond, SecondRunTakesTheNextSecondsName) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const bool append = GetParam();
    scratch_dir dir;
    dir.write("NODELIST.001", dos_text(net_102));
    const run_request run{.args = {"/INODELIST.001", "/N102", echo_switch}, .clock = "1991-03-21 09:30:05"};
    program_result first = run_karven(dir, run);
    EXPECT_EQ(first.status, 0);
    // Read before the second run starts, so that the later comparison can show that this run left
    // the first packet alone.
    const std::string first_packet = dir.read("21093005.PKT");
    ASSERT_TRUE(is_closed_packet(first_packet));

    // Clock and arguments are copied from the first run, so both want the name 21093005.PKT. The
    // second finds it taken and counts on to 21093006.PKT.
    run_request again = run;
    if (append) again.args.insert(again.args.begin(), "/A");
    program_result second = run_karven(dir, again);
    EXPECT_EQ(second.status, 0);
    EXPECT_NE(second.console.find("Using OUTPUT FILE : 21093006.PKT\n"), std::string::npos) << second.console;
    EXPECT_EQ(second.console.find("Appending"), std::string::npos) << second.console;
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"21093005.PKT", "21093006.PKT", "NODELIST.001"}));
    const std::string kept = dir.read("21093005.PKT");
    EXPECT_EQ(kept, first_packet) << describe_difference(first_packet, kept);
    // Same clock reading, same listing: the same packet under the new name,
    // but for the MSGID, which no other run has, also in the same second.
    const std::string second_packet = dir.read("21093006.PKT");
    // This covers the header too: the second packet is named for second 6, yet its header still
    // holds second 5, as only the name moves on.
    EXPECT_EQ(with_msgid_serial_masked(second_packet), with_msgid_serial_masked(first_packet))
        << describe_difference(first_packet, second_packet);
    const std::size_t msgid = first_packet.find("\x01MSGID: 1:124/67 ");
    ASSERT_NE(msgid, std::string::npos);
    // The text searched for has 17 characters, so 25 reach over the eight of the serial behind it.
    // The same offset serves for both packets because everything before the serial is equal.
    EXPECT_NE(second_packet.substr(msgid, 25), first_packet.substr(msgid, 25));
}

INSTANTIATE_TEST_SUITE_P(Runs, PacketSameSecond, ::testing::Values(false, true),
                         [](const auto& row) { return std::string(row.param ? "with_append" : "plain"); });

// One system call of a run as strace records it: the call with its
// arguments and result, and the lines of the record where it began and
// where it returned (apart when another thread's call came between).
struct traced_call {
    // The part before the opening parenthesis, such as "write".
    std::string name;
    // The call from its name to its result, without the process id. For a call recorded in two
    // parts these are joined, so that a search in the text sees arguments and result together.
    std::string text;
    // Counted from 0. Both are the same for a call recorded in one line. Two calls are surely one
    // after the other only if the first one's returned is smaller than the second one's began.
    std::size_t began = 0, returned = 0;
};

// The calls of a record made with strace -f (a process id ahead of each
// line); signals and exits are left out.
std::vector<traced_call> read_trace(const std::string& path) {
    // A call is added when its result is known, so the list is in the order in which the calls
    // returned.
    std::vector<traced_call> calls;
    // One entry for each id is enough: with strace -f each thread has its own id, and a thread is
    // in one system call at a time.
    std::map<std::string, traced_call> unfinished;  // by process id
    std::ifstream in(path);
    std::string line;
    // The number goes up for skipped lines as well, so it stays the position in the record and can
    // be shown in a failure message.
    for (std::size_t number = 0; std::getline(in, line); ++number) {
        const std::size_t gap = line.find(' ');
        if (gap == std::string::npos) continue;
        const std::string pid = line.substr(0, gap);
        std::string rest = line.substr(line.find_first_not_of(' ', gap));
        if (rest.rfind("<... ", 0) == 0) {
            const std::size_t resumed = rest.find(" resumed>");
            auto started = unfinished.find(pid);
            // A second half whose first half is not known is dropped, as its arguments cannot be
            // recovered.
            if (resumed == std::string::npos || started == unfinished.end()) continue;
            traced_call call = started->second;
            unfinished.erase(started);
            // " resumed>" has nine characters; what follows them is the rest of the arguments and
            // the result. The name and the starting line come from the saved first half.
            call.text += rest.substr(resumed + 9);
            call.returned = number;
            calls.push_back(call);
            continue;
        }
        const std::size_t paren = rest.find('(');
        // The check for a parenthesis alone would not do: a line such as "+++ killed by SIGABRT
        // (core dumped) +++" has one too, so exit and signal lines are also told by how they
        // begin.
        if (paren == std::string::npos || rest.rfind("+++", 0) == 0 || rest.rfind("---", 0) == 0) continue;
        traced_call call{rest.substr(0, paren), rest, number, number};
        const std::string pending = " <unfinished ...>";
        // The size is compared first, since the subtraction would wrap around for a line shorter
        // than the ending.
        if (rest.size() > pending.size() && rest.compare(rest.size() - pending.size(), pending.size(), pending) == 0) {
            // The marker is cut off so that the second half can be joined directly to the
            // arguments. The call waits in unfinished until its result appears.
            call.text.resize(rest.size() - pending.size());
            unfinished[pid] = call;
        } else {
            calls.push_back(call);
        }
    }
    return calls;
}

bool is_one_of(const std::string& name, const std::vector<std::string>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A packet large enough to be written by the writer thread in several
// pieces: every byte of it is written and then flushed to disk under its
// temporary name, and only then is it given its name. A tosser that finds
// the name after a crash finds the whole packet behind it.
TEST(PacketOnDisk, IsFlushedBeforeItTakesItsName) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    if (!have_command("strace")) GTEST_SKIP() << "strace is not installed (apt-get install strace)";
    scratch_dir dir;
    // Having strace is not enough, because a container or a kernel setting may forbid tracing. A
    // trial run of a harmless command tells a missing permission from a failure of the program.
    if (!run_in(dir, "strace -o /dev/null true"))
        GTEST_SKIP() << "strace cannot trace a process here (ptrace is not permitted)";
    // The size matters: the listing must be longer than one write, or the check for several pieces
    // below fails.
    dir.write("NODELIST.001", generated_nodelist("2M", 1));
    ASSERT_EQ(::mkdir((dir.path + "/in").c_str(), 0755), 0);
    // LeakSanitizer cannot work under ptrace: a sanitized build leaves the
    // leak check to the other runs.
    const std::string no_leak_check = "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0";
    // The write and naming calls are listed in all their forms, so the test does not depend on
    // which one is used. sync_file_range is recorded but not accepted as a flush below, since it
    // does not promise that the file survives a crash.
    const std::string traced = "write,writev,pwrite64,pwritev,pwritev2,fsync,fdatasync,sync_file_range,"
                               "rename,renameat,renameat2,link,linkat";
    // Two of the options carry the test: -f also records the other threads, without which the
    // writer thread's calls would be missing, and -y shows the path behind each descriptor, by
    // which the writes are matched to the packet. -E sets the sanitizer options for the traced
    // program only.
    const program_result r = run_karven(dir, {.args = {"/INODELIST.001", "/N*", echo_switch, "/Oin/"},
                                              .clock = "1991-03-21 09:30:05",
                                              .runner = {"strace", "-f", "-y", "-qq", "-o", "trace.log",
                                                         "-e", "trace=" + traced, "-E", no_leak_check}});
    ASSERT_EQ(r.status, 0) << r.console;
    ASSERT_TRUE(is_closed_packet(dir.read("in/21093005.PKT")));
    const std::vector<traced_call> calls = read_trace(dir.path + "/trace.log");

    // The call that named the packet, and the temporary name it had.
    const auto naming = std::find_if(calls.begin(), calls.end(), [](const traced_call& c) {
        // The name is searched for with its quotes, so only a call with exactly this path as an
        // argument matches, not one that merely mentions a longer path.
        return is_one_of(c.name, {"rename", "renameat", "renameat2", "link", "linkat"}) &&
               c.text.find("\"in/21093005.PKT\"") != std::string::npos;
    });
    ASSERT_NE(naming, calls.end()) << "no call named the packet in the record of the run";
    // The packet was made without a name in the inbound and is linked by a
    // descriptor (strace -y shows such a file as "in/#inode"), or made under
    // a hidden temporary name and renamed.
    std::string temp, on_temp;  // how the record shows the file before it has its name
    if (naming->text.find("\"/proc/self/fd/") != std::string::npos) {
        temp = "the unnamed file";
        on_temp = "/in/#";
    } else {
        // The temporary name runs from ".karven-" to the closing quote of the argument. In a
        // rename the old path comes first, so the first match is the right one.
        const std::size_t temp_begin = naming->text.find(".karven-");
        ASSERT_NE(temp_begin, std::string::npos) << naming->text;
        temp = naming->text.substr(temp_begin, naming->text.find('"', temp_begin) - temp_begin);
        on_temp = "/in/" + temp + ">";  // strace -y shows a descriptor's file so
    }

    std::size_t writes = 0, last_write = 0;
    for (const traced_call& c : calls)
        if (is_one_of(c.name, {"write", "writev", "pwrite64", "pwritev", "pwritev2"}) &&
            c.text.find(on_temp) != std::string::npos) {
            ++writes;
            // The line where the write returned counts, not where it began: a flush that starts
            // while a write is still under way need not include its data.
            last_write = std::max(last_write, c.returned);
        }
    // With a single write the test would say nothing about a packet written in pieces, so such a
    // run counts as a failure.
    ASSERT_GT(writes, 1u) << "the packet was not written in pieces under " << temp;
    const bool flushed = std::any_of(calls.begin(), calls.end(), [&](const traced_call& c) {
        return is_one_of(c.name, {"fsync", "fdatasync"}) && c.text.find(on_temp) != std::string::npos &&
               c.text.find(") = 0") != std::string::npos && c.began > last_write && c.returned < naming->began;
    });
    // The positions count from 0; adding 1 gives the line numbers an editor shows for the record.
    EXPECT_TRUE(flushed) << "no flush to disk of " << temp << " between its last write (record line "
                         << last_write + 1 << ") and its naming (line " << naming->began + 1 << ")";
}

struct password_case {
    const char* name;
    std::string eighth_field;  // what the /E switch has behind its seven values
    std::string field;         // the eight bytes at 0x1A
};

void PrintTo(const password_case& c, std::ostream* os) { *os << c.name; }

class PacketPassword : public ::testing::TestWithParam<password_case> {};

// The password lands in its field as typed; every other byte of the
// packet is what a packet without one holds.
TEST_P(PacketPassword, FillsTheHeaderFieldAndNothingElse) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const password_case& c = GetParam();
    scratch_dir dir;
    dir.write("NODELIST.001", dos_text(net_102));
    // Each run has its own folder. In a shared one the second run would find the name taken and
    // write 21093006.PKT.
    for (const char* d : {"plain", "with"}) ASSERT_EQ(::mkdir((dir.path + "/" + d).c_str(), 0755), 0);
    program_result plain = run_karven(dir, {.args = {"/INODELIST.001", "/N102", echo_switch, "/Oplain/"},
                                            .clock = "1991-03-21 09:30:05"});
    program_result with = run_karven(dir, {.args = {"/INODELIST.001", "/N102", echo_switch + c.eighth_field, "/Owith/"},
                                           .clock = "1991-03-21 09:30:05"});
    EXPECT_EQ(with.status, 0) << with.console;
    EXPECT_EQ(with.console.find("WARNING"), std::string::npos) << with.console;
    // Checks the table itself: a field of another length would shift every byte behind it in the
    // expected packet.
    ASSERT_EQ(c.field.size(), 8u);
    // The expected packet is the one written without a password, with the eight bytes at 0x1A
    // replaced. Any other byte the password changes therefore shows up, except in the masked MSGID
    // serial, which differs in every run.
    std::string expected = with_msgid_serial_masked(dir.read("plain/21093005.PKT"));
    ASSERT_TRUE(is_closed_packet(expected)) << plain.console;
    expected.replace(0x1A, 8, c.field);
    const std::string packet = with_msgid_serial_masked(dir.read("with/21093005.PKT"));
    EXPECT_EQ(packet, expected) << describe_difference(expected, packet);
}

// The fields with NULs are given with their length of 8. In ", pw ignored,x;y" the blank ahead of
// the password is passed over and the one behind it ends it, leaving "pw" and six NULs. A password
// that is too long is cut without a warning.
INSTANTIATE_TEST_SUITE_P(
    Fields, PacketPassword,
    ::testing::Values(password_case{"letter_case_kept_and_nul_padded", ",Se_cRet", std::string("Se_cRet\0", 8)},
                      password_case{"eight_characters_fill_the_field", ",PASSWORD", "PASSWORD"},
                      password_case{"longer_cut_to_eight", ",LongerPassword", "LongerPa"},
                      password_case{"ends_at_a_blank_comma_or_semicolon", ", pw ignored,x;y", std::string("pw\0\0\0\0\0\0", 8)},
                      password_case{"empty_field_is_none", ",", std::string(8, '\0')}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace karven::test

namespace karven::test {
namespace {

// A packed message's text ends at its first NUL, so a NUL inside a nodelist
// line must not reach the message: it is written as "?", in raw lines
// copied in one piece as well as in lines written one by one, while a file
// keeps the byte.
TEST(PacketMessage, HoldsNoNulFromTheNodelist) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    // The length counts the NUL, the ninth byte; without it the string would end at "First". It
    // must be corrected whenever the text is changed.
    const std::string with_nul(",1,First\0Node,Some_City,Fay_Black,1-555-555-1001,2400,CM", 56);
    const std::vector<std::string> lines = {"Zone,1,Zone_One,Somewhere,Zed_Zoner,1-555-555-0001,9600", with_nul,
                                            std::string(";S\0comment", 10),
                                            ",2,Second_Node,Some_City,Sy_Second,1-555-555-1002,2400"};
    // The two switches take different ways to the output: /K1 copies the zone's raw lines in large
    // pieces, /C writes the comment lines one by one. Each has to replace the byte.
    for (const std::string& kind : {std::string("/K1"), std::string("/C")}) {
        scratch_dir dir;
        dir.write("NODELIST.001", dos_text(lines));
        program_result r = run_karven(dir, {.args = {"/INODELIST.001", kind, "/EAREA,1,1,1,1,1,2"}});
        EXPECT_EQ(r.status, 0);
        // No clock is given, so the name comes from the default one of run_karven: day 4,
        // 12:00:00.
        const std::string packet = dir.read("04120000.PKT");
        ASSERT_GT(packet.size(), 0x77u + 3u);
        // The three NULs at the end belong to the packet, closing the text and then the packet, so
        // they are left out of the search. The size check above keeps the length from wrapping
        // around.
        const std::string text = packet.substr(0x77, packet.size() - 0x77 - 3);
        EXPECT_EQ(text.find('\0'), std::string::npos) << kind;
        if (kind == "/K1") EXPECT_NE(text.find(",1,First?Node,Some_City"), std::string::npos);
        else EXPECT_NE(text.find(";S?comment\r\n"), std::string::npos);

        program_result to_file = run_karven(dir, {.args = {"/INODELIST.001", kind, "/Olisting.txt"}});
        EXPECT_EQ(to_file.status, 0);
        EXPECT_NE(dir.read("listing.txt").find('\0'), std::string::npos) << kind << ": a file keeps every byte";
    }
}

}  // namespace
}  // namespace karven::test

namespace karven::test {
namespace {

// Two spellings of one /E switch that must lead to the same packet, byte for byte.
struct address_form_case {
    const char* name;
    std::string typed;   // the /E switch with the addresses as people write them
    std::string values;  // the same with the seven values
};

void PrintTo(const address_form_case& c, std::ostream* os) { *os << c.name; }

class PacketAddresses : public ::testing::TestWithParam<address_form_case> {};

TEST_P(PacketAddresses, AsWrittenMakeThePacketOfTheSevenValues) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const address_form_case& c = GetParam();
    scratch_dir dir;
    dir.write("NODELIST.001", dos_text(net_102));
    std::string packets[2];
    // Both runs use the same clock, so each writes 21093005.PKT into a folder of its own. Only the
    // switch differs between them.
    for (int k = 0; k < 2; ++k) {
        const std::string folder = k == 0 ? "typed" : "values";
        ASSERT_EQ(::mkdir((dir.path + "/" + folder).c_str(), 0755), 0);
        program_result r = run_karven(dir, {.args = {"/INODELIST.001", "/N102", k == 0 ? c.typed : c.values,
                                                     "/O" + folder + "/"},
                                            .clock = "1991-03-21 09:30:05"});
        EXPECT_EQ(r.status, 0) << r.console;
        packets[k] = with_msgid_serial_masked(dir.read(folder + "/21093005.PKT"));
    }
    // Two packets that are broken in the same way would pass the comparison, so the shape of one
    // is checked as well.
    EXPECT_TRUE(is_closed_packet(packets[0]));
    EXPECT_EQ(packets[0], packets[1]) << describe_difference(packets[1], packets[0]);
}

// The second case also shows how letter case is treated: "karven.nodes" gives the same packet as
// the area in capitals, while the password stays as typed.
INSTANTIATE_TEST_SUITE_P(
    Forms, PacketAddresses,
    ::testing::Values(
        address_form_case{"host_then_own", "/EKARVEN.NODES,1:123/45,1:124/67", echo_switch},
        address_form_case{"with_a_password", "/Ekarven.nodes,1:123/45,1:124/67,Se_cRet", echo_switch + ",Se_cRet"},
        address_form_case{"leading_zeros_kept_in_the_origin_line", "/EKARVEN.NODES,1:0123/045,2:0124/0067",
                          "/EKARVEN.NODES,1,0123,045,2,0124,0067"}),
    [](const auto& row) { return std::string(row.param.name); });

struct refused_echo_case {
    const char* name;
    std::vector<std::string> args;
    std::string warning;
};

void PrintTo(const refused_echo_case& c, std::ostream* os) { *os << c.name; }

class RefusedEcho : public ::testing::TestWithParam<refused_echo_case> {};

// A run whose packet is refused writes nothing anywhere: no packet, no
// file in place of the inbound folder, no listing on the terminal, which
// cron would mail; it says so and ends with status 2.
TEST_P(RefusedEcho, WritesNothingAnywhere) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const refused_echo_case& c = GetParam();
    scratch_dir dir;
    dir.write("NODELIST.001", dos_text(net_102));
    ASSERT_EQ(::mkdir((dir.path + "/inbound").c_str(), 0755), 0);
    std::vector<std::string> args = {"/INODELIST.001"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    program_result r = run_karven(dir, {.args = args, .clock = "1991-03-21 09:30:05"});
    // Both streams are joined, as the test is about what is said and not on which of them.
    const std::string messages = r.console + r.errors;
    EXPECT_EQ(r.status, 2) << messages;
    EXPECT_NE(messages.find(c.warning), std::string::npos) << messages;
    EXPECT_NE(messages.find("NO VALID ECHO INFORMATION, NOTHING WRITTEN\n"), std::string::npos) << messages;
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"NODELIST.001", "inbound"}));
    // names() lists only the top level, so a packet left inside the folder would not show up
    // there.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path + "/inbound"));
    // Words that would betray a listing or a started extraction: the first three come from the
    // nodelist and the heading of a net, the last from the message of a normal run.
    for (const char* listed : {"Bay", "LISTING", "Zone_One", "Processing"})
        EXPECT_EQ(messages.find(listed), std::string::npos) << listed << " in\n" << messages;
}

// 65536 is the first number that no longer fits a 16-bit word. The area's literal is split behind
// \x01 because E and A are hex digits and would be read as part of the escape; the message shows
// the byte as "?". In the last case the refused switch also cancels the valid one before it.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedEcho,
    ::testing::Values(
        refused_echo_case{"address_out_of_range_inbound_prefix",
                          {"/N102", "/EAREA,1,102,0,1,102,65536", "/Oinbound/"},
                          "WARNING Invalid ECHO address >65536<"},
        refused_echo_case{"incomplete_without_output", {"/N102", "/EAREA,1,102"}, "WARNING Incomplete ECHO information."},
        refused_echo_case{"incomplete_as_written_to_a_file", {"/C", "/EAREA,1:102/0", "/Oout.txt"},
                          "WARNING Incomplete ECHO information."},
        refused_echo_case{"point_address", {"/N102", "/EAREA,1:102/0,1:102/57.1", "/Oinbound/"},
                          "WARNING Invalid ECHO address >1:102/57.1<"},
        refused_echo_case{"area_with_a_control_byte", {"/N102", "/EAR\x01" "EA,1:102/0,1:102/57", "/Oinbound/"},
                          "WARNING Invalid ECHO area >AR?EA<"},
        refused_echo_case{"accepted_then_refused", {"/N102", "/EAREA,1,102,0,1,102,57", "/EAREA,1,102,0,1,102,X", "-o",
                                                    "inbound/"},
                          "WARNING Invalid ECHO address >X<"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace karven::test

namespace karven::test {
namespace {

// A net of a list in cp866 (Москва, Иван Петров) or in UTF-8.
std::vector<std::string> net_5020(bool utf8) {
    // In UTF-8 each of these letters takes two bytes, in cp866 one, so the city is 12 bytes long
    // in one list and 6 in the other, and a conversion is plain to see.
    const std::string city = utf8 ? "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0" : "\x8C\xAE\xE1\xAA\xA2\xA0";
    const std::string sysop = utf8 ? "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD_\xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2"
                                   : "\x88\xA2\xA0\xAD_\x8F\xA5\xE2\xE0\xAE\xA2";
    return {"Zone,2,Europe,Somewhere,Zed,7-095-000-0000,9600,CM",
            "Host,5020," + city + "_Net," + city + "," + sysop + ",7-495-000-0000,9600,CM",
            ",1200,Station," + city + "," + sysop + ",7-495-111-2233,33600,CM"};
}

// The list's encoding and the switches go in; the CHRS value and the bytes of the city come out.
// Both are checked because a right name over wrongly encoded text would be unreadable to the
// receiver.
struct charset_case {
    const char* name;
    bool utf8_list;
    std::vector<std::string> args;  // besides /I, /E and /N5020
    std::string chrs;
    std::string city;  // how Москва stands in the message
};

void PrintTo(const charset_case& c, std::ostream* os) { *os << c.name; }

class PacketCharset : public ::testing::TestWithParam<charset_case> {};

// CHRS names the set the text is in: the list's code page as it is kept,
// UTF-8 where the text is converted. Only the text is: the headers, whose
// words 5020 and 1200 hold bytes above 127, are those of any packet.
TEST_P(PacketCharset, NamesTheSetOfTheText) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const charset_case& c = GetParam();
    scratch_dir dir;
    dir.write("NODELIST.001", dos_text(net_5020(c.utf8_list)));
    for (const char* d : {"plain", "this"}) ASSERT_EQ(::mkdir((dir.path + "/" + d).c_str(), 0755), 0);
    const std::string echo = "/ER50.NODES,2:5020/0,2:5020/1200";
    std::vector<std::string> args = {"/INODELIST.001", "/N5020", echo, "/Othis/"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    program_result r = run_karven(dir, {.args = args, .clock = "1991-03-21 09:30:05"});
    EXPECT_EQ(r.status, 0) << r.console;
    // A second packet for comparison, from a run in which the text is not converted. Its folder
    // differs, and the clock is the same, so the headers must be equal.
    program_result plain = run_karven(
        dir, {.args = {"/INODELIST.001", "/N5020", echo, "/Oplain/", "--charset=latin1"}, .clock = "1991-03-21 09:30:05"});
    EXPECT_EQ(plain.status, 0) << plain.console;

    const std::string packet = dir.read("this/21093005.PKT");
    ASSERT_TRUE(is_closed_packet(packet));
    // 1200 is 0x04B0 and 5020 is 0x139C, so their low bytes 0xB0 and 0x9C would be changed by a
    // conversion that ran over the whole packet. Here 0x02 holds the node of the second address
    // and 0x14 the net of the first.
    EXPECT_EQ(word_at(packet, 0x02), 1200);
    EXPECT_EQ(word_at(packet, 0x14), 5020);
    EXPECT_EQ(packet.substr(0, 0x77), dir.read("plain/21093005.PKT").substr(0, 0x77));
    const std::string head = "AREA: R50.NODES\r\n" + kludge_lines("2:5020/1200", c.chrs);
    EXPECT_EQ(with_msgid_serial_masked(packet.substr(0x77, head.size())), head);
    // The search starts at 0x77, so bytes of the header cannot be taken for the city.
    EXPECT_NE(packet.find(c.city, 0x77), std::string::npos) << packet.substr(0x77);
}

const std::string moscow_utf8 = "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0";
const std::string moscow_cp866 = "\x8C\xAE\xE1\xAA\xA2\xA0";

// A set named on the command line wins over what is found in the list: with latin1 the same cp866
// bytes go out unchanged under the name LATIN-1. /J converts to UTF-8 without being asked, and a
// list already in UTF-8 is left as it is by --to-utf8.
INSTANTIATE_TEST_SUITE_P(
    Sets, PacketCharset,
    ::testing::Values(charset_case{"cp866_found", false, {}, "CP866 2", moscow_cp866},
                      charset_case{"cp866_named", false, {"--charset=IBM866"}, "CP866 2", moscow_cp866},
                      charset_case{"cp866_to_utf8", false, {"--to-utf8"}, "UTF-8 4", moscow_utf8},
                      charset_case{"cp866_records", false, {"/J"}, "UTF-8 4", moscow_utf8},
                      charset_case{"latin1_named", false, {"--charset=latin1"}, "LATIN-1 2", moscow_cp866},
                      charset_case{"utf8_found", true, {}, "UTF-8 4", moscow_utf8},
                      charset_case{"utf8_to_utf8", true, {"--to-utf8"}, "UTF-8 4", moscow_utf8}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace karven::test
