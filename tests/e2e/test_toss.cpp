// A packet made from a listing is taken in by a real tosser (crashmail) and
// the message lands in the echo area with the listing as its text; on a
// link with a packet password, only with the right password.
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace karven::test {
namespace {

bool have_crashmail() {
    static const bool found = std::system("command -v crashmail >/dev/null 2>&1") == 0;
    return found;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> entries(const std::string& directory) {
    std::vector<std::string> found;
    if (DIR* d = ::opendir(directory.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") found.push_back(name);
        }
        ::closedir(d);
    }
    return found;
}

// The text of a NUL-terminated field of a stored message.
std::string field(const std::string& message, std::size_t offset, std::size_t size) {
    if (message.size() < offset) return {};
    std::string text = message.substr(offset, size);
    return text.substr(0, text.find('\0'));
}

// The lines of a text: LF bytes dropped, each CR ends a line. A stored
// message ends its lines with CR (FTS-0001) and keeps the LF of each CR LF
// pair it was given; the listing file has CR LF.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::string current;
    for (char c : text) {
        if (c == '\n') continue;
        if (c == '\r') {
            lines.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) lines.push_back(current);
    return lines;
}

// The message lines without the control lines the tosser adds: kludge lines
// (beginning with Ctrl-A, such as the PATH line) and SEEN-BY lines.
std::vector<std::string> without_control_lines(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (const std::string& l : lines)
        if (l.rfind("\x01", 0) != 0 && l.rfind("SEEN-BY:", 0) != 0) kept.push_back(l);
    return kept;
}

// The lines with the serial of a MSGID line masked.
std::vector<std::string> masked(std::vector<std::string> lines) {
    for (std::string& l : lines) l = with_msgid_serial_masked(l);
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

struct toss_case {
    const char* name;
    std::vector<std::string> listing_args;  // the extraction switches
    std::string area;
    std::string host;  // zone:net/node, the /E origin
    std::string you;   // zone:net/node, the /E destination
    std::string clock;
    std::string date;  // the message date the tosser stores
    std::string packet_password = "";  // the eighth /E value; "" for none
    std::string node_password = "";    // the host's packet password in the tosser's NODE line
    std::string member = "";           // the sample is read from a ZIP under this member name; "" for none
    std::string chrs = "UTF-8 4";      // the CHRS kludge of the message
    // Replacements in the sample that make OLD.357, last week's list, written when there are any.
    std::vector<std::pair<std::string, std::string>> old_list_edits = {};
};

void PrintTo(const toss_case& c, std::ostream* os) { *os << c.name; }

// "/Earea,hz,hn,hf,yz,yn,yf[,password]" from two zone:net/node addresses.
std::string echo_switch(const toss_case& c) {
    auto parts = [](const std::string& a) {
        std::size_t colon = a.find(':'), slash = a.find('/');
        return a.substr(0, colon) + "," + a.substr(colon + 1, slash - colon - 1) + "," + a.substr(slash + 1);
    };
    const std::string password = c.packet_password.empty() ? "" : "," + c.packet_password;
    return "/E" + c.area + "," + parts(c.host) + "," + parts(c.you) + password;
}

// A crashmail configuration for the user's system: its AKA is the packet's
// destination, the host is a known node that feeds the echo area, and the
// area and the bad area are *.MSG directories in the scratch directory.
std::string crashmail_prefs(const std::string& root, const toss_case& c) {
    return "SYSOP \"Karven Test\"\n"
           "LOGFILE \"" + root + "/crashmail.log\"\n"
           "LOGLEVEL 3\n"
           "STATSFILE \"" + root + "/crashmail.stats\"\n"
           "INBOUND \"" + root + "/inbound\"\n"
           "OUTBOUND \"" + root + "/outbound\"\n"
           "TEMPDIR \"" + root + "/temp\"\n"
           "CREATEPKTDIR \"" + root + "/temp\"\n"
           "PACKETDIR \"" + root + "/outbound\"\n"
           "AKA " + c.you + "\n"
           "NODE " + c.host + " \"\" \"" + c.node_password + "\"\n"
           "AREA \"BAD\" " + c.you + " MSG \"" + root + "/bad\"\n"
           "AREA \"" + c.area + "\" " + c.you + " MSG \"" + root + "/echo\"\n"
           "EXPORT " + c.host + "\n";
}

// Has crashmail toss the packet at `path` (in `dir`) for the system of
// `c`. Returns crashmail's report.
std::string toss_packet(const scratch_dir& dir, const toss_case& c, const std::string& path) {
    dir.write("crashmail.prefs", crashmail_prefs(dir.path, c));
    const std::string command = "crashmail SETTINGS '" + dir.path + "/crashmail.prefs' TOSSFILE '" + dir.path + "/" +
                                path + "' >'" + dir.path + "/crashmail.out' 2>&1";
    std::system(command.c_str());
    return dir.read("crashmail.out");
}

// Makes the listing as a file and as a packet from the sample nodelist
// shipped with the program, and has crashmail toss the packet. Returns
// the packet's name, its bytes and crashmail's report.
void make_and_toss(const scratch_dir& dir, const toss_case& c, std::string& packet_name, std::string& sent,
                   std::string& report) {
    const std::string sample = read_file(std::string(KARVEN_SOURCE_DIR) + "/examples/NODELIST.357");
    ASSERT_FALSE(sample.empty());
    dir.write("NODELIST.357", sample);
    for (const char* d : {"inbound", "outbound", "temp", "bad", "echo", "out"})
        ASSERT_EQ(::mkdir((dir.path + "/" + d).c_str(), 0755), 0) << d;
    std::string old_list = sample;
    for (const auto& [from, to] : c.old_list_edits) {
        const std::size_t at = old_list.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        old_list.replace(at, from.size(), to);
    }
    if (!c.old_list_edits.empty()) dir.write("OLD.357", old_list);
    std::string input = "/INODELIST.357";
    if (!c.member.empty()) {
        ASSERT_TRUE(have_command("zip")) << "zip is not installed (Debian package zip)";
        dir.write(c.member, sample);
        ASSERT_TRUE(run_in(dir, "zip -q NODELIST.Z57 ./\"$(printf '" + c.member + "')\""));
        input = "/INODELIST.Z57";
    }

    std::vector<std::string> listing = {input, "/Olisting.txt"};
    listing.insert(listing.end(), c.listing_args.begin(), c.listing_args.end());
    program_result plain = run_karven(dir, {.args = listing, .clock = c.clock});
    ASSERT_EQ(plain.status, 0) << plain.console;

    std::vector<std::string> packet = {input, "/Oout/", echo_switch(c)};
    packet.insert(packet.end(), c.listing_args.begin(), c.listing_args.end());
    program_result made = run_karven(dir, {.args = packet, .clock = c.clock});
    ASSERT_EQ(made.status, 0) << made.console;
    const std::vector<std::string> packets = entries(dir.path + "/out");
    ASSERT_EQ(packets.size(), 1u);
    packet_name = packets[0];
    sent = dir.read("out/" + packet_name);

    report = toss_packet(dir, c, "out/" + packet_name);
}

// Each case's packet is made and tossed before the test looks at it.
class TossRun : public ::testing::TestWithParam<toss_case> {
protected:
    void SetUp() override {
        if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
        if (!have_crashmail()) GTEST_SKIP() << "crashmail is not installed (apt-get install crashmail)";
        make_and_toss(dir, GetParam(), packet, sent, report);
    }

    scratch_dir dir;
    std::string packet;  // its name
    std::string sent;    // its bytes
    std::string report;  // what crashmail printed
};

class Toss : public TossRun {};

TEST_P(Toss, MessageArrivesInTheEchoAreaWithTheListingAsText) {
    const toss_case& c = GetParam();
    EXPECT_TRUE(entries(dir.path + "/bad").empty()) << "the message went to the bad area:\n" << report;
    const std::vector<std::string> stored = entries(dir.path + "/echo");
    ASSERT_EQ(stored.size(), 1u) << "expected one message in the echo area:\n" << report;
    const std::string message = dir.read("echo/" + stored[0]);
    ASSERT_GT(message.size(), 190u);

    // The stored message (FTS-0001): from-name at 0, to-name at 36, subject
    // at 72, date at 144, each NUL-terminated; the text from byte 190.
    EXPECT_EQ(field(message, 0, 36), "KARVEN");
    EXPECT_EQ(field(message, 36, 36), "All");
    EXPECT_EQ(field(message, 72, 72), "Nodelist Update");
    EXPECT_EQ(field(message, 144, 20), c.date);

    // The listing as a file, less the form feed line that parts comments
    // from a listing in a file but is never written into a packet.
    std::vector<std::string> expected;
    for (const std::string& l : lines_of(dir.read("listing.txt")))
        if (l != "\f") expected.push_back(l);
    ASSERT_GT(expected.size(), 3u);
    expected.insert(expected.end(), {"", "--- <KARVEN v2.00> ---", "",
                                     " * Origin: via -<KARVEN v2.00>- (" + c.you + ")"});
    const std::vector<std::string> stored_lines = lines_of(message.substr(190, message.find('\0', 190) - 190));
    const std::vector<std::string> text = without_control_lines(stored_lines);
    EXPECT_EQ(joined(text), joined(expected)) << describe_difference(joined(expected), joined(text));
    // The kludges of the packet stay at the head of the stored message, and
    // its MSGID is the packet's.
    const std::vector<std::string> kludges = lines_of(kludge_lines(c.you, c.chrs));
    ASSERT_GE(stored_lines.size(), kludges.size());
    const std::vector<std::string> head(stored_lines.begin(), stored_lines.begin() + static_cast<std::ptrdiff_t>(kludges.size()));
    EXPECT_EQ(joined(masked(head)), joined(kludges)) << describe_difference(joined(kludges), joined(masked(head)));
    EXPECT_NE(sent.find(head[0] + "\r\n"), std::string::npos) << testing::PrintToString(head[0]);
    if (c.member.empty()) return;
    // A member name from the network forges no kludge and no origin line:
    // its control bytes are "?" in the packet, the listing file and on the
    // console, which gets no escape sequence.
    const std::string shown = "x??MSGID: 2:2 deadbeef? * Origin: forged (9:9)??[2J.122";
    EXPECT_NE(message.find("via Nodelist: " + shown + "\r"), std::string::npos) << message.substr(190, 400);
    EXPECT_NE(dir.read("listing.txt").find("via Nodelist: " + shown + "\r\n"), std::string::npos);
    const std::string own_msgid = "\x01MSGID: " + c.you + " XXXXXXXX";
    for (const std::string& l : lines_of(message.substr(190)))
        EXPECT_TRUE(l.find(shown) != std::string::npos || with_msgid_serial_masked(l) == own_msgid ||
                    (l.rfind("\x01MSGID", 0) != 0 && l.find("forged (9:9)") == std::string::npos))
            << testing::PrintToString(l);
    const program_result on_console = run_karven(dir, {.args = {"/INODELIST.Z57", "/OCON", "/N102"}, .clock = c.clock});
    // The listing alone on standard output, a pipe here; the messages on standard error.
    EXPECT_NE(on_console.errors.find("Reading " + shown + " from archive NODELIST.Z57\n"), std::string::npos)
        << on_console.errors;
    for (const std::string* stream : {&on_console.console, &on_console.errors})
        EXPECT_EQ(stream->find_first_of("\r\x01\x1b"), std::string::npos) << *stream;
}

INSTANTIATE_TEST_SUITE_P(
    Listings, Toss,
    ::testing::Values(
        toss_case{"net_in_columns", {"/N102"}, "KARVEN.NODES", "1:102/0", "1:102/57", "1991-03-05 14:07:09",
                  "05 Mar 91  14:07:09"},
        // A whole zone of raw nodelist lines, one of them longer than 144
        // characters; node numbers and a date of ten put 0x0A bytes into
        // the headers.
        toss_case{"raw_zone_with_0x0A_header_bytes", {"/K1"}, "NODELIST.ZONE1", "1337:12345/10", "1337:54321/10",
                  "1991-10-10 10:10:10", "10 Oct 91  10:10:10"},
        toss_case{"comments_and_terse_net", {"/CSUFAE", "/N240", "/T"}, "R24.NODES", "2:240/0", "2:240/1",
                  "2000-01-01 00:00:00", "01 Jan 00  00:00:00"},
        // The host's link has a packet password: the packet carries it.
        toss_case{"passworded_link", {"/N102"}, "KARVEN.NODES", "1:102/0", "1:102/57", "1991-03-05 14:07:09",
                  "05 Mar 91  14:07:09", "Se_cr3T", "Se_cr3T"},
        // An archive from the network whose member's name is made to
        // forge lines of the message.
        toss_case{"member_name_with_control_bytes", {"/N102"}, "KARVEN.NODES", "1:102/0", "1:102/57",
                  "1991-03-05 14:07:09", "05 Mar 91  14:07:09", "", "",
                  "x\r\x01MSGID: 2:2 deadbeef\r * Origin: forged (9:9)\r\x1b[2J.122"},
        // The week's changes of a net as its message.
        toss_case{"changes_of_a_net", {"/WOLD.357", "/N102"}, "NET102.NEWS", "1:102/0", "1:102/57",
                  "1991-03-05 14:07:09", "05 Mar 91  14:07:09", "", "", "", "UTF-8 4",
                  {{",1,The_Quiet_Harbor,Port_Ellery_MI,Bertram_Oakes,1-555-555-0122",
                    ",1,The_Quiet_Harbor,Port_Ellery_MI,Bertram_Oakes,1-555-555-0199"},
                   {"Hold,15,", ",15,"}}}),
    [](const auto& row) { return std::string(row.param.name); });

class TossRefused : public TossRun {};

// A packet whose password is not the link's is reported and kept out of
// the echo area: crashmail moves it to its inbound as .bad.
TEST_P(TossRefused, WithoutTheLinksPasswordTheMessageStaysOutOfTheArea) {
    EXPECT_NE(report.find("Wrong password"), std::string::npos) << report;
    EXPECT_TRUE(entries(dir.path + "/echo").empty()) << report;
    EXPECT_TRUE(entries(dir.path + "/bad").empty()) << report;
    EXPECT_TRUE(entries(dir.path + "/out").empty()) << report;
    EXPECT_EQ(entries(dir.path + "/inbound"), std::vector<std::string>{packet + ".bad"}) << report;
}

INSTANTIATE_TEST_SUITE_P(
    Passwords, TossRefused,
    ::testing::Values(toss_case{"wrong_password", {"/N102"}, "KARVEN.NODES", "1:102/0", "1:102/57",
                                "1991-03-05 14:07:09", "05 Mar 91  14:07:09", "Sekret", "Secret"},
                      toss_case{"no_password", {"/N102"}, "KARVEN.NODES", "1:102/0", "1:102/57",
                                "1991-03-05 14:07:09", "05 Mar 91  14:07:09", "", "Secret"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace karven::test

namespace karven::test {
namespace {

// A packet run that fails (the nodelist piped in cannot be read a second
// time) leaves nothing in the inbound that the tosser could take.
TEST(TossAfterFailure, FindsNothingToToss) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    if (!have_crashmail()) GTEST_SKIP() << "crashmail is not installed (apt-get install crashmail)";
    const toss_case c{"failed", {"/C", "/N*"}, "KARVEN.NODES", "1:102/0", "1:102/57", "1991-03-05 14:07:09", ""};
    scratch_dir dir;
    for (const char* d : {"inbound", "outbound", "temp", "bad", "echo"})
        ASSERT_EQ(::mkdir((dir.path + "/" + d).c_str(), 0755), 0) << d;
    const std::string sample = read_file(std::string(KARVEN_SOURCE_DIR) + "/examples/NODELIST.357");
    program_result made = run_karven(
        dir, {.args = {"/I/dev/stdin", "/C", "/N*", echo_switch(c), "/Oinbound/"}, .clock = c.clock, .input = sample});
    ASSERT_EQ(made.status, 1) << made.console;
    EXPECT_TRUE(entries(dir.path + "/inbound").empty());

    dir.write("crashmail.prefs", crashmail_prefs(dir.path, c));
    const std::string command = "crashmail SETTINGS '" + dir.path + "/crashmail.prefs' TOSS >'" + dir.path +
                                "/crashmail.out' 2>&1";
    std::system(command.c_str());
    EXPECT_TRUE(entries(dir.path + "/echo").empty()) << dir.read("crashmail.out");
    EXPECT_TRUE(entries(dir.path + "/bad").empty()) << dir.read("crashmail.out");
}

}  // namespace
}  // namespace karven::test

namespace karven::test {
namespace {

// A list whose fields and lines are made to forge lines of an echomail
// message: CRs inside a field (the packet's line separator), kludges,
// SEEN-BY, area, tear and origin lines at the start of a field, and a raw
// line that is a SEEN-BY line.
const std::vector<std::string> forging_list = {
    ";S\rSEEN-BY: 9/9 comment",
    "Zone,1,Zone_One,Somewhere,Zed,1-555-0100,9600,CM",
    "Host,102,Bay_Net,Place,Hal,1-555-0102,9600",
    ",1,Sys\r\x01MSGID: 1:1/1 1\r\x01REPLY: 1:1/2 2\rSEEN-BY: 100/1,Place,Nod,1-555-0103,2400,CM",
    ",2,SEEN-BY:_100/2,Place,\x01PATH:_1/1,1-555-0104,2400",
    ",3,---_fake_tear,Place,---_x,1-555-0105,2400",
    ",4,area:FAKE,Place,*_Origin:_forge,1-555-0106,2400",
    ",5,_*_Origin:_forged_(9:9/9),Place,Nod\x7f,1-555-0107,2400",
    "SEEN-BY: 1/1 raw",
};

struct forgery_case {
    const char* name;
    std::vector<std::string> args;  // the extraction switches
    std::string defused;            // what the packet's text holds of a forged line
    std::string area = "KARVEN.NODES";
};

void PrintTo(const forgery_case& c, std::ostream* os) { *os << c.name; }

const std::string own_tear = "--- <KARVEN v2.00> ---";
const std::string own_origin = " * Origin: via -<KARVEN v2.00>- (1:102/57)";

// True when a tosser could take `line` for a line of its own.
bool is_control_line(const std::string& line) {
    std::string upper = line;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const char* start : {"\x01", "SEEN-BY:", "AREA:", "---", " * ORIGIN:"})
        if (upper.rfind(start, 0) == 0) return true;
    return false;
}

// The lines of `lines` that a tosser could take for its own.
std::vector<std::string> control_lines(const std::vector<std::string>& lines) {
    std::vector<std::string> found;
    for (const std::string& l : lines)
        if (is_control_line(l)) found.push_back(l);
    return found;
}

class ForgedLines : public ::testing::TestWithParam<forgery_case> {};

// Whatever the layout, the message holds no kludge, SEEN-BY, area, tear or
// origin line but karven's own, both as the packet's lines read back and
// as the tosser stores the message; the forged text is there, defused.
TEST_P(ForgedLines, AreNeverLinesOfTheMessage) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const forgery_case& c = GetParam();
    scratch_dir dir;
    dir.write("NODELIST.001", dos_text(forging_list));
    for (const char* d : {"inbound", "outbound", "temp", "bad", "echo", "out"})
        ASSERT_EQ(::mkdir((dir.path + "/" + d).c_str(), 0755), 0) << d;
    std::vector<std::string> args = {"/INODELIST.001", "/Oout/", "/E" + c.area + ",1:102/0,1:102/57"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const program_result made = run_karven(dir, {.args = args, .clock = "1991-03-05 14:07:09"});
    const std::vector<std::string> packets = entries(dir.path + "/out");
    if (c.defused.empty()) {  // an area tag no tosser could take: refused
        EXPECT_EQ(made.status, 2) << made.console;
        EXPECT_NE(made.console.find("WARNING Invalid ECHO area"), std::string::npos) << made.console;
        EXPECT_TRUE(packets.empty());
        return;
    }
    ASSERT_EQ(made.status, 0) << made.console;
    ASSERT_EQ(packets.size(), 1u) << made.console;
    const std::string packet = dir.read("out/" + packets[0]);
    ASSERT_GT(packet.size(), 0x77u + 3u);

    // The text runs to the NUL before the packet's end word.
    const std::size_t end = packet.find('\0', 0x77);
    ASSERT_EQ(end, packet.size() - 3) << "a NUL inside the message text";
    const std::string text = packet.substr(0x77, end - 0x77);
    // Behind karven's own kludge lines, which hold its Ctrl-A bytes.
    const std::string last_kludge = "\x01PID: KARVEN 2.00\r\n";
    const std::size_t kludges_end = text.find(last_kludge);
    ASSERT_NE(kludges_end, std::string::npos) << text;
    for (std::size_t i = kludges_end + last_kludge.size(); i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        const bool line_end = (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ||
                              (b == '\n' && i > 0 && text[i - 1] == '\r');
        EXPECT_TRUE((b >= 32 && b != 127) || line_end) << "byte " << int(b) << " at " << i << " of the text";
    }
    EXPECT_NE(text.find(c.defused), std::string::npos) << text;
    const std::vector<std::string> lines = lines_of(text);
    std::vector<std::string> own = lines_of(kludge_lines("1:102/57"));
    own.insert(own.begin(), "AREA: " + c.area);
    own.insert(own.end(), {own_tear, own_origin});
    EXPECT_EQ(masked(control_lines(lines)), own) << text;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), own_origin);

    if (!have_crashmail()) GTEST_SKIP() << "crashmail is not installed (apt-get install crashmail)";
    const toss_case link{c.name, c.args, c.area, "1:102/0", "1:102/57", "", ""};
    const std::string report = toss_packet(dir, link, "out/" + packets[0]);
    EXPECT_TRUE(entries(dir.path + "/bad").empty()) << report;
    const std::vector<std::string> stored = entries(dir.path + "/echo");
    ASSERT_EQ(stored.size(), 1u) << report;
    const std::string message = dir.read("echo/" + stored[0]);
    ASSERT_GT(message.size(), 190u);
    const std::vector<std::string> kept = lines_of(message.substr(190, message.find('\0', 190) - 190));
    // The tosser adds its SEEN-BY and PATH lines behind the origin line,
    // and takes the area line away: the rest are the packet's lines.
    const auto origin = std::find(kept.begin(), kept.end(), own_origin);
    ASSERT_NE(origin, kept.end()) << joined(kept);
    const std::vector<std::string> body(kept.begin(), origin + 1);
    const std::vector<std::string> own_in_body(own.begin() + 1, own.end());
    EXPECT_EQ(masked(control_lines(body)), own_in_body) << joined(kept);
    for (auto l = origin + 1; l != kept.end(); ++l)
        EXPECT_TRUE(l->rfind("SEEN-BY: ", 0) == 0 || l->rfind("\x01PATH: ", 0) == 0) << testing::PrintToString(*l);
    const std::vector<std::string> sent(lines.begin() + 1, lines.end());
    EXPECT_EQ(joined(body), joined(sent)) << describe_difference(joined(sent), joined(body));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ForgedLines,
    ::testing::Values(
        forgery_case{"columns_cr_inside_a_field", {"/N102"}, "Sys??MSGID:"},
        forgery_case{"terse_kludge_in_a_field", {"/N102", "/T"}, "?PATH: 1/1"},
        forgery_case{"positional", {"/N102", "/PSNB"}, "Sys??MSGID:"},
        forgery_case{"dial_seen_by_starts_a_line", {"/N102", "/D"}, "\r\n SEEN-BY: 100/2,1-555-0104"},
        forgery_case{"dial_tear_starts_a_line", {"/N102", "/D"}, "\r\n --- fake tear,"},
        forgery_case{"dial_area_in_lower_case", {"/N102", "/D"}, "\r\n area:FAKE,"},
        forgery_case{"dial_origin_starts_a_line", {"/N102", "/D"}, "\r\n  * Origin: forged (9:9/9,"},
        forgery_case{"labels_origin_centred", {"/N102", "/L"}, "\r\n  * Origin: forge\r\n"},
        forgery_case{"raw_lines", {"/K1", "/R"}, "Sys??MSGID: 1:1/1 1??REPLY: 1:1/2 2?SEEN-BY: 100/1,"},
        forgery_case{"raw_seen_by_line", {"/N102", "/R"}, "\r\n SEEN-BY: 1/1 raw\r\n"},
        forgery_case{"delete_byte", {"/N102", "/R"}, "Nod?,1-555-0107"},
        forgery_case{"csv_quoted_cr", {"/N102", "/V"}, "\"Sys??MSGID: 1:1/1 1??REPLY: 1:1/2 2?SEEN-BY: 100/1\""},
        forgery_case{"json_lines_one_a_line", {"/N102", "/J"}, "\"day\":1}\r\n{\"zone\":1"},
        forgery_case{"comment_line", {"/C"}, ";S?SEEN-BY: 9/9 comment\r\n"},
        forgery_case{"node_card", {"/F1:102/1"}, "Sys??MSGID: 1:1/1 1??REPLY: 1:1/2 2?SEEN-BY: 100/1\r\n"},
        forgery_case{"search", {"/SPLACE"}, "?PATH: 1/1"},
        forgery_case{"area_with_a_cr", {"/N102"}, "", "KARVEN\r\x01MSGID:"},
        forgery_case{"area_with_a_blank", {"/N102"}, "", "KARVEN NODES"},
        forgery_case{"area_with_a_tab", {"/N102"}, "", "KARVEN\tNODES"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace karven::test
