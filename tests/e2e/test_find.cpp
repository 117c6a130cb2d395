// The look-up by address (/F): a node card for each entry an address
// names, in every form of address, and the not-found message.
#include "support/data_readers.hpp"
#include "support/nodelist_expect.hpp"
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karven::test {
namespace {

// Zone 1 with region 10 (an independent node, then net 102 with a hub and
// its Pvt, Down and Internet nodes), then zone 2 with a net 102 of its own.
const std::vector<std::string> nodelist = {
    ";A Test nodelist for Friday, January 4, 1991 -- Day number 004",
    "Zone,1,Zone_One,Somewhere,Zed_Smith,1-555-555-0001,9600,CM,XA",
    "Region,10,Region_Ten,Somewhere,Rex_Brown,1-555-555-0010,9600,CM",
    ",5,Indep_Node,Somewhere,Ian_Grey,1-555-555-0005,2400",
    "Host,102,Net_102,Some_City,Hal_White,1-555-555-0102,9600,CM,XA",
    "Hub,100,Hub_Node,Some_City,Hugo_Green,1-555-555-1100,9600,CM,IBN:24555,INA:hub.example.org",
    ",1,First_Node,Some_City,Fay_Black,000-10-0-0-1,2400,XA,IBN,ITN:60177",
    "Pvt,7,Private_Node,Some_City,Pia_Rose,-Unpublished-,2400,IBN:own.example.net:2000",
    "Down,8,Down_Node,Some_City,Dan_Dunn,1-555-555-1108,2400,XYZZY,TuB",
    ",9,node9.example.com,Some_City,Nina_Nine,1-555-555-1109,33600,CM,IBN,U,NEC,ZZZ",
    ",10,Lower_Flags,Some_City,Lou_Low,1-555-555-1110,2400,IBN,IBN:24555,u,ZZZ,INA:lou.example.org,INA:two.example.org",
    "Zone,2,Zone_Two,Elsewhere,Zoe_Park,2-555-555-0002,9600,CM",
    "Host,102,Net_Two_102,Far,Hank_Far,2-555-555-0102,9600,CM",
    ",1,Far_First,Far,Frank_Far,2-555-555-1021,9600,CM",
};

// The lines from the nearest level up to the zone, shared by the cards of the nodes that follow
// the Hub line of net 102 and by the hub's own card, which names itself as its hub. The cards of
// the Host and of the nodes in region 10 spell out their own lines, since they have no Hub line.
const std::string net_102_above =
    "  Hub       1:102/100  Hub Node\n"
    "  Host      1:102/0  Net 102\n"
    "  Region    1:10/0  Region Ten\n"
    "  Zone      1:1/0  Zone One\n";

// The whole card, up to the blank line that closes it, so cards can be joined with + when a
// look-up finds several. The nodelist entry names no Internet host: the phone number 000-10-0-0-1
// without its 000 gives 10.0.0.1. IBN has no port and so gets 24554, while ITN:60177 brings its
// own.
const std::string first_node_card =
    "Node 1:102/1, node\n"
    "  System    First Node\n"
    "  Location  Some City\n"
    "  Sysop     Fay Black\n"
    "  Phone     000-10-0-0-1\n"
    "  Speed     2400\n" +
    net_102_above +
    "  Flags\n"
    "    XA               file and update requests, Bark and WaZOO\n"
    "    IBN              binkp over the Internet\n"
    "    ITN:60177        telnet: 60177\n"
    "  Internet\n"
    "    binkp   10.0.0.1:24554\n"
    "    telnet  10.0.0.1:60177\n\n";

// Zone 2 has neither a region nor a hub in the nodelist, and the card leaves those lines out
// instead of writing them empty. The Internet part is missing too, as CM is the entry's one flag
// and gives no way to connect.
const std::string zone_two_node_card =
    "Node 2:102/1, node\n"
    "  System    Far First\n"
    "  Location  Far\n"
    "  Sysop     Frank Far\n"
    "  Phone     2-555-555-1021\n"
    "  Speed     9600\n"
    "  Host      2:102/0  Net Two 102\n"
    "  Zone      2:2/0  Zone Two\n"
    "  Flags\n"
    "    CM               accepts mail 24 hours a day\n\n";

// The wording follows the number of addresses asked for, not of cards found: /F102/1 asks for one
// address and yields two cards, still under this message.
const std::string one_node = "\nLooking up one node\n";
// Used from two addresses on, whether they come as two switches or inside one argument, and also
// when one of them is not found.
const std::string nodes = "\nLooking up the nodes\n";

// One row of the table below. The rows fill it by position, so the order of the fields matters; a
// new field belongs at the end, with a default, or every row has to change.
struct find_case {
    const char* name;
    // The arguments of one run, one string each; a string may hold blanks, as in the row with two
    // addresses in one argument.
    std::vector<std::string> switches;
    // Notes on dropped points and domains come first, then the looking-up line, then the addresses
    // not found.
    std::string messages;
    // The cards in the order expected, with plain \n line ends, although the raw OUT.TXT that the
    // tests further down read has \r\n. Empty when nothing is found.
    std::string output;
    // 0 when every address is found, so most rows leave it out; 2 as soon as one address is not,
    // even if the card of another is written.
    int status = 0;
};

// GoogleTest finds this by argument-dependent look-up, so it has to stay in the namespace of
// find_case. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const find_case& c, std::ostream* os) { *os << c.name; }

// Carries the row type and nothing else. Its tests run as Addresses/FindNode, which keeps them
// apart from the plain TEST of suite FindNode below.
class FindNode : public ::testing::TestWithParam<find_case> {};

TEST_P(FindNode, WritesTheCardOfEachEntryTheAddressNames) {
    // GTEST_SKIP returns from the test body, so this has to stand before the first run of the
    // program.
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const find_case& c = GetParam();
    expect_fixture_run(dos_text(nodelist), c.switches, "", c.messages, c.output, c.status);
}

// Each row compares the complete text, so a changed flag description shows up in several rows. The
// lambda at the end makes the row name part of the test name: names must be unique and hold just
// letters, digits and underscores. Some values to trace: in TuB the u is 20:30 and the B 01:00, a
// span across midnight; IBN:own.example.net:2000 names host and port at once; in the row with the
// lower-case u, INA is still explained as an IP flag although it stands behind the u, while ZZZ
// there becomes an unknown user flag.
INSTANTIATE_TEST_SUITE_P(
    Addresses, FindNode,
    ::testing::Values(
        // A node with its host in the phone number (country code 000) and
        // a port of its own for telnet.
        find_case{"node", {"/F1:102/1"}, one_node, first_node_card},
        find_case{"hub_with_port_and_ina",
                  {"--find", "1:102/100"},
                  one_node,
                  "Node 1:102/100, Hub\n"
                  "  System    Hub Node\n"
                  "  Location  Some City\n"
                  "  Sysop     Hugo Green\n"
                  "  Phone     1-555-555-1100\n"
                  "  Speed     9600\n" +
                      net_102_above +
                      "  Flags\n"
                      "    CM               accepts mail 24 hours a day\n"
                      "    IBN:24555        binkp over the Internet: 24555\n"
                      "    INA:hub.example.org  Internet host of every IP flag that names none: hub.example.org\n"
                      "  Internet\n"
                      "    binkp   hub.example.org:24555\n\n"},
        // zone:net is the net's Host.
        find_case{"host_by_zone_and_net",
                  {"/F1:102"},
                  one_node,
                  "Node 1:102/0, Host\n"
                  "  System    Net 102\n"
                  "  Location  Some City\n"
                  "  Sysop     Hal White\n"
                  "  Phone     1-555-555-0102\n"
                  "  Speed     9600\n"
                  "  Host      1:102/0  Net 102\n"
                  "  Region    1:10/0  Region Ten\n"
                  "  Zone      1:1/0  Zone One\n"
                  "  Flags\n"
                  "    CM               accepts mail 24 hours a day\n"
                  "    XA               file and update requests, Bark and WaZOO\n\n"},
        find_case{"region_and_its_own_node",
                  {"/F1:10/0", "/F1:10/5"},
                  nodes,
                  "Node 1:10/0, Region\n"
                  "  System    Region Ten\n"
                  "  Location  Somewhere\n"
                  "  Sysop     Rex Brown\n"
                  "  Phone     1-555-555-0010\n"
                  "  Speed     9600\n"
                  "  Region    1:10/0  Region Ten\n"
                  "  Zone      1:1/0  Zone One\n"
                  "  Flags\n"
                  "    CM               accepts mail 24 hours a day\n\n"
                  "Node 1:10/5, node\n"
                  "  System    Indep Node\n"
                  "  Location  Somewhere\n"
                  "  Sysop     Ian Grey\n"
                  "  Phone     1-555-555-0005\n"
                  "  Speed     2400\n"
                  "  Region    1:10/0  Region Ten\n"
                  "  Zone      1:1/0  Zone One\n\n"},
        find_case{"zone",
                  {"/F2:2/0"},
                  one_node,
                  "Node 2:2/0, Zone\n"
                  "  System    Zone Two\n"
                  "  Location  Elsewhere\n"
                  "  Sysop     Zoe Park\n"
                  "  Phone     2-555-555-0002\n"
                  "  Speed     9600\n"
                  "  Zone      2:2/0  Zone Two\n"
                  "  Flags\n"
                  "    CM               accepts mail 24 hours a day\n\n"},
        find_case{"pvt_with_its_own_host_and_port",
                  {"/F1:102/7"},
                  one_node,
                  "Node 1:102/7, Pvt\n"
                  "  System    Private Node\n"
                  "  Location  Some City\n"
                  "  Sysop     Pia Rose\n"
                  "  Phone     -Unpublished-\n"
                  "  Speed     2400\n" +
                      net_102_above +
                      "  Flags\n"
                      "    IBN:own.example.net:2000  binkp over the Internet: own.example.net:2000\n"
                      "  Internet\n"
                      "    binkp   own.example.net:2000\n\n"},
        find_case{"down_with_an_unknown_flag",
                  {"/F1:102/8"},
                  one_node,
                  "Node 1:102/8, Down\n"
                  "  System    Down Node\n"
                  "  Location  Some City\n"
                  "  Sysop     Dan Dunn\n"
                  "  Phone     1-555-555-1108\n"
                  "  Speed     2400\n" +
                      net_102_above +
                      "  Flags\n"
                      "    XYZZY            unknown flag\n"
                      "    TuB              online from 20:30 to 01:00 UTC\n\n"},
        find_case{"system_name_that_is_a_host_and_user_flags",
                  {"/F1:102/9"},
                  one_node,
                  "Node 1:102/9, node\n"
                  "  System    node9.example.com\n"
                  "  Location  Some City\n"
                  "  Sysop     Nina Nine\n"
                  "  Phone     1-555-555-1109\n"
                  "  Speed     33600\n" +
                      net_102_above +
                      "  Flags\n"
                      "    CM               accepts mail 24 hours a day\n"
                      "    IBN              binkp over the Internet\n"
                      "    U                user flags follow\n"
                      "    NEC              Network EchoMail Coordinator\n"
                      "    ZZZ              user flag, unknown\n"
                      "  Internet\n"
                      "    binkp   node9.example.com:24554\n\n"},
        // A lower-case "u" starts the user flags too; each port of binkp is
        // a way of its own; the first INA gives the host.
        find_case{"lower_case_user_flags_two_ports_two_hosts",
                  {"/F1:102/10"},
                  one_node,
                  "Node 1:102/10, node\n"
                  "  System    Lower Flags\n"
                  "  Location  Some City\n"
                  "  Sysop     Lou Low\n"
                  "  Phone     1-555-555-1110\n"
                  "  Speed     2400\n" +
                      net_102_above +
                      "  Flags\n"
                      "    IBN              binkp over the Internet\n"
                      "    IBN:24555        binkp over the Internet: 24555\n"
                      "    u                user flags follow\n"
                      "    ZZZ              user flag, unknown\n"
                      "    INA:lou.example.org  Internet host of every IP flag that names none: lou.example.org\n"
                      "    INA:two.example.org  Internet host of every IP flag that names none: two.example.org\n"
                      "  Internet\n"
                      "    binkp   lou.example.org:24554\n"
                      "    binkp   lou.example.org:24555\n\n"},
        // Several addresses in one argument, by blanks or commas; a domain
        // is dropped with a note, as a point is.
        find_case{"several_in_one_argument_and_a_domain",
                  {"/F1:102/1, 2:102/1@fidonet"},
                  "\nNote: domains are not in the nodelist; 2:102/1@FIDONET is looked up as 2:102/1\n" + nodes,
                  first_node_card + zone_two_node_card},
        find_case{"point_and_domain",
                  {"--find=1:102/1.4@fidonet"},
                  "\nNote: points and domains are not in the nodelist; 1:102/1.4@FIDONET is looked up as 1:102/1\n" +
                      one_node,
                  first_node_card},
        // net/node: every zone's.
        find_case{"net_and_node_in_two_zones", {"/F102/1"}, one_node, first_node_card + zone_two_node_card},
        find_case{"point_is_dropped_with_a_note",
                  {"/F1:102/1.4"},
                  "\nNote: points are not in the nodelist; 1:102/1.4 is looked up as 1:102/1\n" + one_node,
                  first_node_card},
        // Not found: said, status 2; found in part: the rest is written.
        find_case{"not_found", {"/F2:5020/9999"}, one_node + "\nNode 2:5020/9999 not found in NODELIST.004\n", "", 2},
        find_case{"one_of_two_not_found",
                  {"/F3:1/1", "/F2:102/1"},
                  nodes + "\nNode 3:1/1 not found in NODELIST.004\n",
                  zone_two_node_card,
                  2}),
    [](const auto& row) { return std::string(row.param.name); });

// A look-up that finds nothing leaves last week's output as it was.
TEST(FindNode, NothingFoundLeavesTheOldOutput) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write(fixture_name, dos_text(nodelist));
    // Put there beforehand so that an output file opened or emptied too early would show as a
    // change.
    dir.write("OUT.TXT", "last week\r\n");
    // The same unknown address as a plain look-up and with /J and /A added. The first element has
    // to spell out its type, because the type of the list is deduced from it and bare nested
    // braces give nothing to deduce. The three runs share one directory, so text overwritten by
    // one would fail the later ones as well.
    for (const std::vector<std::string>& request :
         {std::vector<std::string>{"/F9:9/9"}, {"/F9:9/9", "/J"}, {"/F9:9/9", "/A"}}) {
        const program_result r = run_on_fixture(dir, request);
        EXPECT_EQ(r.status, 2);
        // The last switch in the failure text tells which of the three requests it was.
        EXPECT_EQ(dir.read("OUT.TXT"), "last week\r\n") << request.back();
    }
}

// An entry whose number field is no number from 0 to 65535 has no
// address: /F never finds it, nor the nodes behind a Host of no number,
// and a Hub of no number is no node's hub. The records show it with no
// node and no address, its number field as it stands.
TEST(BadNumberField, GivesNoAddressToTheEntryNorTakesAnother) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    // Each value is one that a lax reader could take for a number. Stopping at the first bad
    // character would make 1 of "1e3" and "1 ", and skipping blanks 1 of " 1". 4294967297 is 2^32
    // + 1 and wraps to 1 in 32 bits; 65536 is one past the top and wraps to 0 in 16 bits. A field
    // misread as 1 would turn Impostor into a second 1:102/1.
    for (const std::string field : {"abc", "1e3", "0x1", "", " 1", "-5", "99999999999", "4294967297", "65536", "1 "}) {
        // The > and < make an empty field or a blank at either end visible in the failure text.
        SCOPED_TRACE("number field >" + field + "<");
        scratch_dir dir;
        // The bad field stands in a node, a Hub and a Host line, each after good entries whose
        // numbers must not be changed by it. Impostor and Behind_Bad_Host are the two that could
        // pass for 1:102/1, the second if the bad Host line were ignored and net 102 went on; both
        // have "fake" in their Internet host, which the check on the card looks for.
        dir.write(fixture_name,
                  dos_text({";A Test nodelist for Friday, January 4, 1991 -- Day number 004",
                            "Zone,1,Zone_One,Somewhere,Zed_Smith,1-555-555-0001,9600,CM",
                            "Host,102,Net_102,Some_City,Hal_White,1-555-555-0102,9600,CM",
                            "Hub,100,Hub_Node,Some_City,Hugo_Green,1-555-555-1100,9600,CM",
                            ",1,Real_One,Some_City,Ray_Real,1-555-555-1001,2400,IBN:real.example.org",
                            "," + field + ",Impostor,Some_City,Ivan_Fake,1-555-555-6666,2400,IBN:fake.example.org",
                            "Hub," + field + ",Bad_Hub,Some_City,Bea_Bad,1-555-555-1200,9600,CM",
                            ",3,Behind_Bad_Hub,Some_City,Bo_Hind,1-555-555-1003,2400",
                            "Host," + field + ",Bad_Net,Other_City,Ned_Bad,1-555-555-0999,9600,CM",
                            ",1,Behind_Bad_Host,Other_City,Bob_Hind,1-555-555-9001,2400,IBN:fake2.example.org"}));

        // ASSERT, not EXPECT: after a failed run, OUT.TXT would say nothing about this look-up.
        ASSERT_EQ(run_on_fixture(dir, {"/F1:102/1"}).status, 0);
        std::string card = dir.read("OUT.TXT");
        // First and last match at the same place means one card at most; the next check makes sure
        // there is one. "Hub Node" in the card does not count, since a line end follows it and not
        // a blank.
        EXPECT_EQ(card.find("Node "), card.rfind("Node ")) << card;
        EXPECT_NE(card.find("Node 1:102/1, node\r\n  System    Real One\r\n"), std::string::npos) << card;
        EXPECT_EQ(card.find("fake"), std::string::npos) << card;

        // Node 3 stands behind the bad Hub. It keeps its address, but must not be given to hub
        // 100, the last good one before it.
        ASSERT_EQ(run_on_fixture(dir, {"/F1:102/3"}).status, 0);
        card = dir.read("OUT.TXT");
        EXPECT_NE(card.find("Node 1:102/3, node\r\n"), std::string::npos) << card;
        // The blanks on both sides pick out the label of a Hub line; the system name "Behind Bad
        // Hub" does not match.
        EXPECT_EQ(card.find("  Hub "), std::string::npos) << card;
        EXPECT_NE(card.find("  Host      1:102/0  Net 102\r\n"), std::string::npos) << card;

        // The records of line 5 on: zone, net, node, address, hub; "null"
        // for none.
        ASSERT_EQ(run_on_fixture(dir, {"/J"}).status, 0);
        const std::string json = dir.read("OUT.TXT");
        std::vector<std::string> got;
        // The output holds one JSON object a line. The loop reads up to the line end and goes on
        // behind it, so it relies on the last record having a line end too.
        for (std::size_t from = 0; from < json.size();) {
            const std::size_t end = json.find('\n', from);
            json_value v;
            std::string error;
            ASSERT_TRUE(read_json(json.substr(from, end - from), v, error)) << error;
            from = end + 1;
            // Turns a JSON null into the word null, so that a missing value differs from an empty
            // string in the compared row.
            const auto text = [&](const char* key) { return v[key].type == json_value::kind::null ? "null" : v[key].text; };
            std::string row = text("zone") + " " + text("net") + " " + text("node") + " " + text("address") + " " +
                              text("hub") + " " + v["system"].text;
            // The number field as it stands is added just for entries without a node number; the
            // rows of good entries end with the system name.
            if (v["node"].type == json_value::kind::null) row += " >" + v["number"].text + "<";
            got.push_back(row);
        }
        // Nine entries, as the comment line on top of the nodelist gives no record. It must hold
        // before the first three are skipped below.
        ASSERT_EQ(got.size(), 9u);
        // Zone, Host and good Hub are skipped. Impostor stays in net 102 under hub 100 but has no
        // node. The bad Hub ends hub 100, so it and node 3 have none. The bad Host ends net 102:
        // the node behind it keeps its number 1, but without a net there is no address.
        EXPECT_EQ(std::vector<std::string>(got.begin() + 3, got.end()),
                  (std::vector<std::string>{"1 102 1 1:102/1 100 Real One",
                                            "1 102 null null 100 Impostor >" + field + "<",
                                            "1 102 null null null Bad Hub >" + field + "<",
                                            "1 102 3 1:102/3 null Behind Bad Hub",
                                            "1 null null null null Bad Net >" + field + "<",
                                            "1 null 1 null null Behind Bad Host"}));

        ASSERT_EQ(run_on_fixture(dir, {"/V"}).status, 0);
        std::vector<std::vector<std::string>> rows;
        std::string error;
        ASSERT_TRUE(read_csv(dir.read("OUT.TXT"), rows, error)) << error;
        // One row more than the JSON records, for the column heads in rows[0]. So rows[5] is
        // Impostor and rows[9] the last entry, and the count has to be right before they are
        // indexed.
        ASSERT_EQ(rows.size(), 10u);
        // In CSV a missing value is an empty field, not null. Of the seven columns compared, the
        // third is the net, the fourth the node and the last the system name: Impostor has net 102
        // and no node.
        EXPECT_EQ(std::vector<std::string>(rows[5].begin(), rows[5].begin() + 7),
                  (std::vector<std::string>{"1", "", "102", "", "", "", "Impostor"}));
        // The reverse of Impostor: the node number 1 is there and the net is empty.
        EXPECT_EQ(std::vector<std::string>(rows[9].begin(), rows[9].begin() + 7),
                  (std::vector<std::string>{"1", "", "", "1", "", "", "Behind Bad Host"}));
    }
}

}  // namespace
}  // namespace karven::test
