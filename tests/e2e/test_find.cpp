// The look-up by address (/F): a node card for each entry an address
// names, in every form of address, and the not-found message.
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
    "Zone,2,Zone_Two,Elsewhere,Zoe_Park,2-555-555-0002,9600,CM",
    "Host,102,Net_Two_102,Far,Hank_Far,2-555-555-0102,9600,CM",
    ",1,Far_First,Far,Frank_Far,2-555-555-1021,9600,CM",
};

// The entries above a node that stands behind the hub, nearest first. The hub's own card uses the
// list too, since a head entry appears in its own: 1:102/0 names itself as Host. Underscores of
// the nodelist come out as spaces. Keep it ahead of first_node_card, which copies it while the
// constants are initialized in order.
const std::string net_102_above =
    "  Hub       1:102/100  Hub Node\n"
    "  Host      1:102/0  Net 102\n"
    "  Region    1:10/0  Region Ten\n"
    "  Zone      1:1/0  Zone One\n";

// The phone 000-10-0-0-1 gives the address 10.0.0.1. IBN names no port, so binkp takes its
// standard 24554, while ITN:60177 sets the one for telnet. Flags keep their nodelist order, padded
// to 15 columns with two spaces behind. The empty line at the end closes the card, so cards can be
// joined without a separator.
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

// Neither a region nor a hub stands above this node, so the card goes from Host straight to Zone.
// CM is no Internet flag, so there is no Internet part either.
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

// The wording follows the number of addresses asked for, not of cards found: /F102/1 finds two
// nodes and still prints this one.
const std::string one_node = "\nLooking up one node\n";
// Two addresses bring this heading even if just one of them is found, as with 3:1/1 and 2:102/1.
const std::string nodes = "\nLooking up the nodes\n";

struct find_case {
    // Becomes the end of the test's name, so it must be unique within the suite and hold letters,
    // digits and underscores alone.
    const char* name;
    // Each element is one argument, so the long form --find and its address take two.
    std::vector<std::string> switches;
    // The console text of the look-up in the order printed: the note about a dropped point comes
    // ahead of the heading, a not-found message behind it.
    std::string messages;
    // The cards with "\n" line ends; those of one address follow the order of the nodelist. Empty
    // if no address was found.
    std::string output;
    // One address without an entry is enough for 2, even if the cards of the others are written.
    int status = 0;
};

// GoogleTest finds this by argument-dependent look-up, so it has to stay in the namespace of
// find_case. Without it a failure would show the struct as raw bytes.
void PrintTo(const find_case& c, std::ostream* os) { *os << c.name; }

// The plain test at the end also uses the name FindNode. The two do not clash, because the prefix
// of the instantiation makes this suite Addresses/FindNode.
class FindNode : public ::testing::TestWithParam<find_case> {};

TEST_P(FindNode, WritesTheCardOfEachEntryTheAddressNames) {
    // GTEST_SKIP leaves the function, so without faketime the case counts as skipped and not as
    // failed.
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const find_case& c = GetParam();
    expect_fixture_run(dos_text(nodelist), c.switches, "", c.messages, c.output, c.status);
}

// The Internet host comes from different places. INA gives hub.example.org to the hub's IBN:24555,
// which has a port alone; IBN:own.example.net:2000 brings both; node 9 has neither, and its system
// name serves as host with port 24554. Behind U an unknown flag is a user flag, so ZZZ reads
// differently from XYZZY. In TuB a capital is a full hour and a small letter the half hour after
// it: u is 20:30, B is 01:00.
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
    [](const auto& info) { return std::string(info.param.name); });

// A look-up that finds nothing leaves last week's output as it was.
TEST(FindNode, NothingFoundLeavesTheOldOutput) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    // One directory serves all three requests, and the old text is not put back between them, so
    // it has to outlast each run.
    scratch_dir dir;
    dir.write(fixture_name, dos_text(nodelist));
    dir.write("OUT.TXT", "last week\r\n");
    // The address is absent from the nodelist and is tried alone, with /J and with /A. The first
    // element spells out its type, since nested braces alone give the loop nothing to deduce it
    // from.
    for (const std::vector<std::string>& request :
         {std::vector<std::string>{"/F9:9/9"}, {"/F9:9/9", "/J"}, {"/F9:9/9", "/A"}}) {
        const program_result r = run_on_fixture(dir, request);
        EXPECT_EQ(r.status, 2);
        // The last switch tells the requests apart in a failure: /F9:9/9 for the plain one, then
        // /J and /A.
        EXPECT_EQ(dir.read("OUT.TXT"), "last week\r\n") << request.back();
    }
}

}  // namespace
}  // namespace karven::test
