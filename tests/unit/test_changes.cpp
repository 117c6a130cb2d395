// The comparison of two lists: entries paired by address, each field that
// changed, flags in and out one by one, moves, additions and removals,
// within a selection.
#include "extract/changes.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace karven::test {
namespace {

// Zone and host lines have node 0 here, so the tests expect them as "2:2/0" and "2:5030/0".
std::string address_text(const entry_address& a) {
    return std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
}

// One change a line: "kind address[ from old] field old>new ...".
std::vector<std::string> describe(const std::vector<entry_change>& changes) {
    std::vector<std::string> lines;
    for (const entry_change& c : changes) {
        std::string text = std::string(change_name(c.kind)) + " " + address_text(c.address);
        // Only a move shows two addresses, the new one first; for every other kind the one address
        // is enough.
        if (c.kind == change_kind::moved) text += " from " + address_text(c.old_address);
        // The value is left blank on the side that lacks it: "flag XA>" is a flag gone, "flag
        // >V34" one that came in, "keyword >Down" a keyword where there was none.
        for (const field_change& f : c.fields) text += std::string(" ") + field_name(f.field) + " " + f.old_value + ">" + f.new_value;
        lines.push_back(text);
    }
    return lines;
}

// Stands at the top of both lists, so it adds no change of its own. Its last line sets the place
// for the tails: a node line that starts one belongs to 2:5020 until a tail brings its own Host
// line.
const std::string list_head =
    ";A FidoNet Nodelist for Friday, May 2, 2014 -- Day number 122 : 12345\n"
    "Zone,2,Europe,Europe,Z2C,-Unpublished-,300,CM\n"
    "Region,50,Russia,Moscow,R50C,7-495-000-0000,33600,CM\n"
    "Host,5020,Moscow_Net,Moscow,NC,7-495-000-0001,33600,CM,XA\n";

// The selection is applied to each list before the comparison, so an entry chosen on one side only
// has no partner there. Both texts are locals that live until describe has built its strings, so
// the result holds even if entries refer to the list text.
std::vector<std::string> changes_of(const std::string& old_tail, const std::string& new_tail, const selection& chosen = {}) {
    const std::string old_list = list_head + old_tail;
    const std::string new_list = list_head + new_tail;
    const listed_entries a = take_listed_entries(old_list, chosen);
    const listed_entries b = take_listed_entries(new_list, chosen);
    return describe(compare_entries(a.entries, b.entries));
}

// The expected lines are compared as a whole vector, so their order counts as well as their text.
struct change_case {
    const char* name;
    std::string old_tail, new_tail;
    std::vector<std::string> expected;
};

TEST(CompareEntries, FindsEachKindOfChange) {
    // Both lines start with a comma, that is with an empty keyword; a case puts "Down", "Hold" or
    // "Pvt" in front to give the entry one.
    const std::string node = ",1200,Station,Moscow,Ivan_Petrov,7-495-111-2233,33600,CM,XA,IBN\n";
    const std::string other = ",1300,Other,Tver,Petr_Ivanov,7-482-111-2233,9600,MO\n";
    // Flags pair by their whole text and by count, not by place. From CM,XA,IBN to
    // IBN,CM,IBN:f1200.example.org,V34, CM and IBN pair although they swapped places, XA is left
    // over in the old list, and the longer IBN: flag and V34 in the new one. In the move case
    // system, sysop and phone agree, so 2:5020/1200 and 2:5030/77 make one change that also
    // carries the new location and flags; with another phone the same kind of pair stays a removal
    // and an addition.
    const change_case cases[] = {
        {"nothing changed", node + other, node + other, {}},
        {"order alone is no change", node + other, other + node, {}},
        {"phone", node, ",1200,Station,Moscow,Ivan_Petrov,-Unpublished-,33600,CM,XA,IBN\n",
         {"changed 2:5020/1200 phone 7-495-111-2233>-Unpublished-"}},
        {"system, location, sysop, speed",
         node, ",1200,Station_2,Tver,Ivan_Sidorov,7-495-111-2233,9600,CM,XA,IBN\n",
         {"changed 2:5020/1200 system Station>Station_2 location Moscow>Tver sysop Ivan_Petrov>Ivan_Sidorov speed 33600>9600"}},
        {"keyword in and out", node + other,
         "Down" + node + other.substr(0, 0) + "Pvt,1300,Other,Tver,Petr_Ivanov,7-482-111-2233,9600,MO\n",
         {"changed 2:5020/1200 keyword >Down", "changed 2:5020/1300 keyword >Pvt"}},
        {"keyword changed and dropped", "Hold" + node + "Down" + other, "Pvt" + node + other,
         {"changed 2:5020/1200 keyword Hold>Pvt", "changed 2:5020/1300 keyword Down>"}},
        {"flags in and out, order of the rest kept", node,
         ",1200,Station,Moscow,Ivan_Petrov,7-495-111-2233,33600,IBN,CM,IBN:f1200.example.org,V34\n",
         {"changed 2:5020/1200 flag XA> flag >IBN:f1200.example.org flag >V34"}},
        {"a flag written twice counts twice", node, ",1200,Station,Moscow,Ivan_Petrov,7-495-111-2233,33600,CM,XA,IBN,CM\n",
         {"changed 2:5020/1200 flag >CM"}},
        {"empty flags are none", node, ",1200,Station,Moscow,Ivan_Petrov,7-495-111-2233,33600,CM,,XA,IBN,\n", {}},
        {"added and removed", node, other, {"removed 2:5020/1200", "added 2:5020/1300"}},
        {"a move to another net is one change",
         node + other,
         other + "Host,5030,Tver_Net,Tver,NC,7-482-000-0001,33600,CM\n"
                 ",77,Station,Tver,Ivan_Petrov,7-495-111-2233,33600,CM,IBN,V34\n",
         {"added 2:5030/0", "moved 2:5030/77 from 2:5020/1200 location Moscow>Tver flag XA> flag >V34"}},
        {"same system and sysop but another phone is no move", node,
         ",1201,Station,Moscow,Ivan_Petrov,7-495-999-2233,33600,CM,XA,IBN\n",
         {"removed 2:5020/1200", "added 2:5020/1201"}},
        {"an address listed twice pairs in turn", node + node, node + ",1200,Station,Moscow,Ivan_Petrov,-Unpublished-,33600\n",
         {"changed 2:5020/1200 phone 7-495-111-2233>-Unpublished- flag CM> flag XA> flag IBN>"}},
        {"an entry whose number is none is not compared", node + ",x,Bad,Bad,Bad,Bad,300\n", node, {}},
    };
    // EXPECT_EQ lets the loop go on after a failure, so one run reports every failing case by
    // name.
    for (const change_case& c : cases) EXPECT_EQ(changes_of(c.old_tail, c.new_tail), c.expected) << c.name;
}

// Addresses, not positions: a list of another zone shares no entry, and
// the same net in two zones is two nets.
TEST(CompareEntries, ListsOfDifferentZonesCompareByAddress) {
    // The host and node lines are the same text in both zones, so only the zone number tells those
    // entries apart; the zone lines differ in system and sysop as well.
    const std::string zone1 =
        "Zone,1,North_America,Somewhere,Z1C,-Unpublished-,300,CM\n"
        "Host,5020,Net_5020,Town,NC,-Unpublished-,300\n"
        ",1200,Station,Moscow,Ivan_Petrov,7-495-111-2233,33600\n";
    const std::string zone2 =
        "Zone,2,Europe,Europe,Z2C,-Unpublished-,300,CM\n"
        "Host,5020,Net_5020,Town,NC,-Unpublished-,300\n"
        ",1200,Station,Moscow,Ivan_Petrov,7-495-111-2233,33600\n";
    // Zone 2 comes first, so the entries of zone 1 stand at other positions than in the old list
    // and can pair by address only.
    const std::string both = zone2 + zone1;
    const listed_entries a = take_listed_entries(zone1, {});
    const listed_entries b = take_listed_entries(both, {});
    // The zone 2 twin has the system, sysop and phone of 1:5020/1200 and still counts as added,
    // not moved: the old address is present in the new list, so that entry is already paired.
    EXPECT_EQ(describe(compare_entries(a.entries, b.entries)),
              (std::vector<std::string>{"added 2:2/0", "added 2:5020/0", "added 2:5020/1200"}))
        << "1:5020/1200 is unchanged: its twin of zone 2 is another node";
    // With zone 1 gone from the new list the same twins are left over on both sides and become
    // moves. The zone lines share neither system nor sysop, so they stay one removal and one
    // addition.
    const listed_entries c = take_listed_entries(zone2, {});
    EXPECT_EQ(describe(compare_entries(a.entries, c.entries)),
              (std::vector<std::string>{"removed 1:1/0", "added 2:2/0", "moved 2:5020/0 from 1:5020/0",
                                        "moved 2:5020/1200 from 1:5020/1200"}));
}

TEST(CompareEntries, ComparesWithinTheSelection) {
    const std::string old_tail = ",1200,Station,Moscow,Ivan_Petrov,7-495-111-2233,33600\n"
                                 "Host,5030,Tver_Net,Tver,NC,7-482-000-0001,33600,CM\n"
                                 ",1,Tver_One,Tver,Sysop,7-482-000-0002,33600\n";
    const std::string new_tail = ",1200,Station,Moscow,Ivan_Petrov,-Unpublished-,33600\n"
                                 "Host,5030,Tver_Net,Tver,NC,7-482-000-0001,33600,CM\n"
                                 ",1,Tver_One,Tver,Sysop,-Unpublished-,33600\n";
    // The phone of 2:5020/1200 changes too but lies outside net 5030, and the host line of 5030 is
    // chosen but unchanged, which leaves one change.
    selection net;
    net.net_mode = true;
    net.net = "5030";
    EXPECT_EQ(changes_of(old_tail, new_tail, net),
              (std::vector<std::string>{"changed 2:5030/1 phone 7-482-000-0002>-Unpublished-"}));
    // "STATION" finds "Station" in either case. The system name is the same in both lists, so the
    // entry is chosen on both sides and its phone shows as changed.
    selection search;
    search.search = true;
    search.search_text = "STATION";
    EXPECT_EQ(changes_of(old_tail, new_tail, search),
              (std::vector<std::string>{"changed 2:5020/1200 phone 7-495-111-2233>-Unpublished-"}));
}

// A list compared with one of another zone shares no address: every entry
// is left over on both sides and looked up once among the other side's by
// what marks a move, not against each of them.
TEST(CompareEntries, ListsSharingNothingCompareInLinearTime) {
    // With 40001 entries a side, checking each leftover against all of the other side would take
    // about 1.6 billion steps, enough to break the time limit below.
    const int count = 40000;
    std::string zone1 = "Zone,1,Z1,Somewhere,Zed,-Unpublished-,300\n";
    std::string zone3 = "Zone,3,Z3,Somewhere,Zed,-Unpublished-,300\n";
    for (int n = 1; n <= count; ++n) {
        const std::string number = std::to_string(n);
        // The sysop is the same in both lists, but system and phone differ for every number, so no
        // pair may pass for a move.
        zone1 += "," + number + ",Node_" + number + ",Town,Sysop_" + number + ",1-555-" + number + ",300\n";
        zone3 += "," + number + ",Other_" + number + ",Town,Sysop_" + number + ",3-555-" + number + ",300\n";
    }
    // The clock starts once the texts are built; reading both lists is timed along with comparing
    // them.
    const auto start = std::chrono::steady_clock::now();
    const listed_entries a = take_listed_entries(zone1, {});
    const listed_entries b = take_listed_entries(zone3, {});
    const std::vector<entry_change> changes = compare_entries(a.entries, b.entries);
    const auto took = std::chrono::steady_clock::now() - start;
    // The 40000 nodes and the zone line are each removed once and added once, 80002 changes in
    // all; a single false move would replace two of them by one.
    EXPECT_EQ(changes.size(), 2u * (count + 1));
    // Tens of milliseconds in a release build, seconds under the sanitizers;
    // a lookup against every leftover takes far longer.
#if defined(__SANITIZE_ADDRESS__)
    const double most = 20.0;
#else
    const double most = 2.0;
#endif
    EXPECT_LT(std::chrono::duration<double>(took).count(), most);
}

}  // namespace
}  // namespace karven::test
