// The list in numbers (--stats) and its page with charts (--html): the
// figures of a small list against counts worked out by hand, for the
// whole list and for a selection; the page read back by a strict HTML5
// parser and opened in headless Chromium, which must load it with no
// console message and no request to the network, and whose DOM must hold
// the bars and tables of those figures.
#include "support/data_readers.hpp"
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace karven::test {
namespace {

// Zone 1 behind an entry of no zone, with its own node, region 10 and the
// nets 102 and 103 of it, then zone 2, whose name is cp866 ("Москва").
// Line by line: kind; reached by; speed; flags, each counted once an entry.
const std::vector<std::string> nodelist = {
    ";A Figures test list for Friday, January 4, 1991 -- Day number 004",
    ",9,Before_Zone,Nowhere,No_One,1-555-555-0009,300",                            // node, dial-up
    "Zone,1,Zone_One,Somewhere,Zed_Smith,1-555-555-0001,9600,CM,XA",               // dial-up
    ",2,Zone_Node,Somewhere,Ann_Jones,-Unpublished-,2400",                         // node, neither
    "Region,10,Region_Ten,Somewhere,Rex_Brown,1-555-555-0010,9600,CM,INA:r10.example.org",  // Internet
    "Host,102,Net_<102>_&_Co,Some_City,Hal_White,1-555-555-0102,33600,CM,XA,IBN:24555",      // IBN, a port
    "Hub,100,Hub_Node,Some_City,Hugo_Green,000-10-0-0-100,33600,CM,IBN:hub.example.org:24556,IBN,INA:hub.example.org",
    ",1,First_Node,Some_City,Fay_Black,1-555-555-1001,14400,XA,V34,ITN:2323,IFC",   // node, ITN, IFC
    "Pvt,7,Private_Node,Some_City,Pia_Rose,-Unpublished-,300,ibn,IVM",             // IBN (any case), IVM
    "Hold,8,Held_Node,Some_City,Hy_Lo,1-555-555-1008,9600,XA,XA",                  // dial-up
    "Down,9,Down_Node,Some_City,Di_Dee,000-10-0-0-9,9600",                         // neither: no number to dial
    "Host,103,Net_103,Other_City,Otto_King,1-555-555-0103,9600,BND,IFT,IP,IBN:[2001:db8::1]",  // IBN (old name too), IFT; no port
    ",1,Other_Node,Other_City,Olga_Hill,1-555-555-1031,2400,U,NEC",                // node, dial-up
    "Boss,5,Boss_Line,Other_City,Bo_Ss,1-555-555-1035,2400",                       // other, dial-up
    "Zone,2,\x8C\xAE\xE1\xAA\xA2\xA0,Elsewhere,Zoe_Park,2-555-555-0002,9600,CM,TELNET",  // ITN by its old name
    ",1,Z2_Node,Elsewhere,Zack_Reed,2-555-555-0021,",                              // node, dial-up, no speed
};

const std::string list_name = "NODELIST.004";

struct place_expected {
    std::string zone, number, name, entries;
};

struct count_expected {
    std::string text, entries;
};

const std::vector<std::pair<std::string, std::string>> kinds_expected = {
    {"Zone", "2"}, {"Region", "1"}, {"Host", "2"}, {"Hub", "1"}, {"node", "5"},
    {"Pvt", "1"},  {"Hold", "1"},   {"Down", "1"}, {"other", "1"},
};
const std::vector<place_expected> zones_expected = {{"1", "", "Zone One", "12"}, {"2", "", "Москва", "2"}};
const std::vector<place_expected> regions_expected = {{"1", "10", "Region Ten", "10"}};
const std::vector<place_expected> nets_expected = {
    {"1", "102", "Net <102> & Co", "6"}, {"1", "103", "Net 103", "3"}, {"1", "1", "Zone One", "2"},
    {"2", "2", "Москва", "2"},           {"1", "10", "Region Ten", "1"},
};
const std::vector<std::pair<std::string, std::string>> protocols_expected = {
    {"IBN", "4"}, {"IBN:port", "2"}, {"ITN", "2"}, {"IFC", "1"}, {"IVM", "1"}, {"IFT", "1"},
};
const std::vector<count_expected> speeds_expected = {{"300", "2"},   {"2400", "3"},  {"9600", "6"},
                                                     {"14400", "1"}, {"33600", "2"}, {"", "1"}};
const std::vector<count_expected> flags_expected = {
    {"CM", "5"},  {"XA", "4"},  {"IBN", "3"}, {"INA", "2"}, {"BND", "1"},    {"IFC", "1"},
    {"IFT", "1"}, {"IP", "1"},  {"ITN", "1"}, {"IVM", "1"}, {"NEC", "1"},    {"TELNET", "1"},
    {"U", "1"},   {"V34", "1"}, {"ibn", "1"},
};

program_result run_in_fixture(const scratch_dir& dir, std::vector<std::string> args) {
    dir.write(list_name, dos_text(nodelist));
    args.insert(args.begin(), {"-q", "--charset=cp866", "/I" + list_name});
    return run_karven(dir, {args});
}

json_value read_figures(const std::string& text) {
    json_value v;
    std::string error;
    EXPECT_TRUE(read_json(text, v, error)) << error << ": " << text;
    EXPECT_EQ(v.type, json_value::kind::object);
    return v;
}

void expect_places(const json_value& places, const std::vector<place_expected>& expected, const std::string& number) {
    ASSERT_EQ(places.items.size(), expected.size()) << number;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const json_value& p = places.items[i];
        EXPECT_EQ(p["zone"].text, expected[i].zone) << number << " " << i;
        if (!number.empty()) {
            EXPECT_EQ(p[number].text, expected[i].number) << number << " " << i;
        }
        EXPECT_EQ(p["name"].text, expected[i].name) << number << " " << i;
        EXPECT_EQ(p["entries"].text, expected[i].entries) << number << " " << i;
    }
}

void expect_counts(const json_value& counts, const std::string& member, const std::vector<count_expected>& expected) {
    ASSERT_EQ(counts.items.size(), expected.size()) << member;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const json_value& c = counts.items[i];
        if (expected[i].text.empty()) EXPECT_EQ(c[member].type, json_value::kind::null) << member << " " << i;
        else EXPECT_EQ(c[member].text, expected[i].text) << member << " " << i;
        EXPECT_EQ(c["entries"].text, expected[i].entries) << member << " " << c[member].text;
    }
}

TEST(Figures, OfTheWholeListAreTheCountsByHand) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    const program_result r = run_in_fixture(dir, {"--stats", "/J", "/OFIG.JSON"});
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string text = dir.read("FIG.JSON");
    ASSERT_TRUE(text.ends_with("}\r\n"));
    ASSERT_EQ(text.find('\n'), text.size() - 1) << "one object on one line";
    const json_value f = read_figures(text);
    EXPECT_NE(text.find("\"name\":\"Zone One\""), std::string::npos) << "a blank is no escape";
    EXPECT_EQ(f["list"].text, list_name);
    EXPECT_EQ(f["day"].text, "4");
    EXPECT_EQ(f["entries"].text, "15");
    ASSERT_EQ(f["kinds"].members.size(), kinds_expected.size());
    for (std::size_t i = 0; i < kinds_expected.size(); ++i) {
        EXPECT_EQ(f["kinds"].members[i].first, kinds_expected[i].first);
        EXPECT_EQ(f["kinds"].members[i].second.text, kinds_expected[i].second) << kinds_expected[i].first;
    }
    expect_places(f["zones"], zones_expected, "");
    expect_places(f["regions"], regions_expected, "region");
    expect_places(f["nets"], nets_expected, "net");
    EXPECT_EQ(f["outside_zones"].text, "1");
    EXPECT_EQ(f["reach"]["internet"].text, "7");
    EXPECT_EQ(f["reach"]["dial_up_only"].text, "6");
    EXPECT_EQ(f["reach"]["neither"].text, "2");
    for (const auto& [flag, entries] : protocols_expected) EXPECT_EQ(f["protocols"][flag].text, entries) << flag;
    expect_counts(f["speeds"], "speed", speeds_expected);
    expect_counts(f["flags"], "flag", flags_expected);
}

// The text report says the same in the list's own bytes, as the other
// text layouts do.
TEST(Figures, TextReportShowsTheSameCounts) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    const program_result r = run_in_fixture(dir, {"--stats", "/OFIG.TXT"});
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string text = without_cr(dir.read("FIG.TXT"));
    for (const std::string line : {
             "Figures of NODELIST.004, day 4: 15 entries\n",
             "\nEntries by kind\n  Zone                 2\n  Region               1\n  Host                 2\n"
             "  Hub                  1\n  node                 5\n  Pvt                  1\n  Hold                 1\n"
             "  Down                 1\n  other                1\n",
             "  Zone           Entries  Name\n  1                   12  Zone One\n"
             "  2                    2  \x8C\xAE\xE1\xAA\xA2\xA0\n  no zone              1\n",
             "  1:102                6  Net <102> & Co\n  1:103                3  Net 103\n",
             "  Internet             7  an IP flag or INA\n",
             "  IBN:port             2  binkp on a port of its own\n",
             "  33600                2\n  (none)               1\n",
             "  TELNET               1\n  U                    1\n  V34                  1\n  ibn                  1\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
}

// A selection is counted alone, and one that finds nothing writes nothing.
struct selected_figures {
    const char* selection;
    const char* entries;
    const char* zones;  // the zone column of the zones, in their order
    int status;
};

const selected_figures selections[] = {
    {"/N102", "6", "1", 0},
    {"/K1,10", "11", "1", 0},  // the Zone entry and the region
    {"/K2", "2", "2", 0},
    {"/SNode", "8", "1,2", 0},  // the eight ..._Node systems
    {"/N999", "", "", 2},
};

TEST(Figures, CountTheSelectionAlone) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    for (const selected_figures& s : selections) {
        scratch_dir dir;
        dir.write("FIG.JSON", "last week's\r\n");
        const program_result r = run_in_fixture(dir, {"--stats", "/J", s.selection, "/OFIG.JSON"});
        EXPECT_EQ(r.status, s.status) << s.selection << "\n" << r.console;
        if (s.status != 0) {
            EXPECT_EQ(dir.read("FIG.JSON"), "last week's\r\n") << s.selection;
            EXPECT_NE(r.console.find("Net 999 not found in NODELIST.004"), std::string::npos) << r.console;
            continue;
        }
        const json_value f = read_figures(dir.read("FIG.JSON"));
        std::string zones;
        for (const json_value& z : f["zones"].items) zones += (zones.empty() ? "" : ",") + z["zone"].text;
        EXPECT_EQ(zones, s.zones) << s.selection;
        long long sum = 0;
        for (const auto& k : f["kinds"].members) sum += std::stoll(k.second.text);
        EXPECT_EQ(std::to_string(sum), f["entries"].text) << s.selection;
        EXPECT_EQ(f["entries"].text, s.entries) << s.selection;
    }
}

// The whole list is counted in a pass of its own, which must count as the
// selection's pass does: /S- selects every entry of the generated list,
// each of which has a phone number with a dash. Its flags and speeds are
// counted by stretches of lines on as many threads as there are
// processors to spare, none on one processor: the counts are the same on
// one, two and all of them.
TEST(Figures, OfTheWholeListAreThoseOfASelectionOfEveryEntry) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write("NODELIST.GEN", generated_nodelist("2M", 3));
    const program_result every = run_karven(dir, {{"-q", "/INODELIST.GEN", "--stats", "/J", "/S-", "/OEVERY.JSON"}});
    ASSERT_EQ(every.status, 0) << every.console;
    const json_value f = read_figures(dir.read("EVERY.JSON"));
    EXPECT_GT(f["nets"].items.size(), 100u);
    EXPECT_EQ(f["flags"].items.size(), 20u);
    cpu_set_t allowed;
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::string two_processors;
    int found = 0;
    for (std::size_t cpu = 0; cpu < CPU_SETSIZE && found < 2; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) two_processors += (found++ ? "," : "") + std::to_string(cpu);
    struct {
        std::string processors;
        bool one_processor;
        std::vector<std::string> runner;
    } const rows[] = {
        {"all", false, {}},
        {"one", true, {}},
        {"two", false, {"taskset", "-c", two_processors}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.processors + " processors");
        if (!row.runner.empty() && (CPU_COUNT(&allowed) < 2 || !have_command("taskset"))) continue;
        run_request request{{"-q", "/INODELIST.GEN", "--stats", "/J", "/OWHOLE.JSON"}};
        request.one_processor = row.one_processor;
        request.runner = row.runner;
        const program_result whole = run_karven(dir, request);
        ASSERT_EQ(whole.status, 0) << whole.console;
        EXPECT_EQ(dir.read("WHOLE.JSON"), dir.read("EVERY.JSON"));
    }
}

// Of more than twenty flags, the twenty carried by the most entries: flag
// Fk is on 23 - k of 22 entries.
TEST(Figures, ListTheTwentyMostUsedFlags) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    std::vector<std::string> lines = {";A List for Friday, January 4, 1991 -- Day number 004", "Zone,1,Z,P,S,1-1,300"};
    for (int i = 1; i <= 22; ++i) {
        std::string l = "," + std::to_string(i) + ",S,P,S,1-1,300";
        for (int k = 1; k <= 23 - i; ++k) l += ",F" + std::string(k < 10 ? "0" : "") + std::to_string(k);
        lines.push_back(l);
    }
    scratch_dir dir;
    dir.write("NODELIST.004", dos_text(lines));
    const program_result r = run_karven(dir, {{"-q", "/INODELIST.004", "--stats", "/J", "/OFIG.JSON"}});
    ASSERT_EQ(r.status, 0) << r.console;
    const json_value f = read_figures(dir.read("FIG.JSON"));
    ASSERT_EQ(f["flags"].items.size(), 20u);
    for (std::size_t k = 1; k <= 20; ++k) {
        EXPECT_EQ(f["flags"].items[k - 1]["flag"].text, (k < 10 ? "F0" : "F") + std::to_string(k));
        EXPECT_EQ(f["flags"].items[k - 1]["entries"].text, std::to_string(23 - k));
    }
}

// Flags are split at their commas alone, empty ones skipped: a dash behind
// a comma (a byte one above it), a colon's value, a long line's last flag.
TEST(Figures, SplitTheFlagsAtTheirCommasAlone) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write("NODELIST.004", dos_text({";A List -- Day number 004", "Zone,1,Z,P,S,1-1,300,A,-B,,C:-,D",
                                        ",2,N,P,S,1-1,300,--,E,,,F" + std::string(200, 'G') + ",-B"}));
    const program_result r = run_karven(dir, {{"-q", "/INODELIST.004", "--stats", "/J", "/OFIG.JSON"}});
    ASSERT_EQ(r.status, 0) << r.console;
    std::string flags;
    const json_value figures = read_figures(dir.read("FIG.JSON"));
    for (const json_value& f : figures["flags"].items)
        flags += f["flag"].text + "=" + f["entries"].text + " ";
    EXPECT_EQ(flags, "-B=2 --=1 A=1 C=1 D=1 E=1 F" + std::string(200, 'G') + "=1 ");
}

// ---------------------------------------------------------------- the page

// The page parsed by html5lib with strict=True, which stops at the first
// parse error: returns the parser's complaint, or "ok". Debian's html5lib
// is the system Python's, whatever python3 the PATH finds first.
std::string strict_parse(const scratch_dir& dir, const std::string& name) {
    const std::string command = "/usr/bin/python3 -c 'import html5lib,sys; html5lib.HTMLParser(strict=True).parse(open(sys.argv[1],\"rb\")); print(\"ok\")' " +
                                name + " > parse.txt 2>&1";
    (void)run_in(dir, "{ " + command + "; }");
    return dir.read("parse.txt");
}

bool have_html5lib() { return std::system("/usr/bin/python3 -c 'import html5lib' >/dev/null 2>&1") == 0; }

// Headless Chromium on a file of the scratch folder, with a profile of
// its own and nothing of its own going to the network; the sandbox needs
// a user who is not root.
std::string chromium(const scratch_dir& dir, const std::string& what, const std::string& page) {
    std::string command = "chromium --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking "
                          "--disable-component-update --disable-sync --user-data-dir=" + dir.path + "/profile ";
    if (::geteuid() == 0) command += "--no-sandbox ";
    return command + what + " file://" + dir.path + "/" + page;
}

struct browser_view {
    std::string dom;
    std::vector<std::string> console;   // the page's console messages
    std::vector<std::string> requests;  // URLs the page asked for beyond its own file
};

// Loads the page, dumping its DOM, with the console on standard error
// and the network's events in a log.
browser_view open_in_browser(const scratch_dir& dir, const std::string& page) {
    const std::string command = chromium(dir, "--enable-logging=stderr --v=0 --log-net-log=" + dir.path + "/net.json --dump-dom", page);
    EXPECT_TRUE(run_in(dir, "{ " + command + " > dom.html 2> browser.log; }")) << command;
    browser_view view;
    view.dom = dir.read("dom.html");
    const std::string log = dir.read("browser.log");
    for (std::size_t at = log.find(":CONSOLE"); at != std::string::npos; at = log.find(":CONSOLE", at + 1))
        view.console.push_back(log.substr(at, log.find('\n', at) - at));
    // A request made for the page has the page's file:// origin in its
    // isolation key; the browser's own (its updater, its clock) have none.
    json_value net;
    std::string error;
    EXPECT_TRUE(read_json(dir.read("net.json"), net, error)) << error;
    for (const json_value& e : net["events"].items) {
        const json_value& p = e["params"];
        const std::string url = p["url"].text;
        if (!url.empty() && !url.starts_with("file:") && p["network_isolation_key"].text.find("file://") != std::string::npos)
            view.requests.push_back(url);
    }
    return view;
}

// The bars of a chart in the DOM, by the svg's id: their heights.
std::vector<double> bar_heights(const std::string& dom, const std::string& chart) {
    const std::size_t from = dom.find("<svg id=\"" + chart + "\"");
    const std::size_t to = dom.find("</svg>", from);
    if (from == std::string::npos || to == std::string::npos) return {};
    const std::string svg = dom.substr(from, to - from);
    std::vector<double> heights;
    const std::regex rect("<rect [^>]*height=\"([0-9.]+)\"");
    for (auto i = std::sregex_iterator(svg.begin(), svg.end(), rect); i != std::sregex_iterator(); ++i)
        heights.push_back(std::stod((*i)[1]));
    EXPECT_EQ(svg.find("<rect "), svg.find("<rect class=\"bar\"")) << "every rect is a bar";
    return heights;
}

// The rows of a table in the DOM, by its id: the text of each cell.
std::vector<std::vector<std::string>> table_rows(const std::string& dom, const std::string& table) {
    const std::size_t from = dom.find("<table id=\"" + table + "\"");
    const std::size_t to = dom.find("</table>", from);
    if (from == std::string::npos || to == std::string::npos) return {};
    const std::string body = dom.substr(dom.find("<tbody>", from), to - from);
    std::vector<std::vector<std::string>> rows;
    const std::regex row("<tr>(.*?)</tr>"), cell("<td[^>]*>(.*?)</td>");
    for (auto i = std::sregex_iterator(body.begin(), body.end(), row); i != std::sregex_iterator(); ++i) {
        const std::string cells = (*i)[1];
        rows.emplace_back();
        for (auto c = std::sregex_iterator(cells.begin(), cells.end(), cell); c != std::sregex_iterator(); ++c)
            rows.back().push_back((*c)[1]);
    }
    return rows;
}

// Each bar's height over the first's is its figure over the first's.
void expect_heights_in_ratio(const std::vector<double>& heights, const std::vector<double>& figures, const std::string& chart) {
    ASSERT_EQ(heights.size(), figures.size()) << chart;
    ASSERT_GT(heights[0], 0) << chart;
    for (std::size_t i = 0; i < figures.size(); ++i)
        EXPECT_NEAR(heights[i] / heights[0], figures[i] / figures[0], 1e-3) << chart << " bar " << i;
}

class FiguresPage : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
        if (!have_command("chromium")) GTEST_SKIP() << "chromium is not installed (apt-get install chromium)";
        if (!have_html5lib()) GTEST_SKIP() << "html5lib is not installed (apt-get install python3-html5lib)";
    }
};

TEST_F(FiguresPage, IsStrictHtml5) {
    scratch_dir dir;
    const program_result r = run_in_fixture(dir, {"--html", "page.html"});
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(strict_parse(dir, "page.html"), "ok\n");
    // The parser does catch a fault.
    dir.write("broken.html", "<!DOCTYPE html><html lang=\"en\"><head><title>x</title></head><body><p>x</div></body></html>");
    EXPECT_NE(strict_parse(dir, "broken.html"), "ok\n");
}

TEST_F(FiguresPage, LoadsInChromiumWithItsBarsAndTables) {
    scratch_dir dir;
    const program_result r = run_in_fixture(dir, {"--html=page.html"});
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string page = dir.read("page.html");
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("\r"), std::string::npos);

    const browser_view view = open_in_browser(dir, "page.html");
    EXPECT_TRUE(view.console.empty()) << view.console.front();
    EXPECT_TRUE(view.requests.empty()) << view.requests.front();
    const std::string& dom = view.dom;
    expect_heights_in_ratio(bar_heights(dom, "c-zones"), {12, 2}, "zones");
    expect_heights_in_ratio(bar_heights(dom, "c-regions"), {10}, "regions");
    EXPECT_NE(dom.find(">1:10</text>", dom.find("<svg id=\"c-regions\"")), std::string::npos) << "a region by zone:region";
    expect_heights_in_ratio(bar_heights(dom, "c-reach"), {7, 6, 2}, "reach");
    expect_heights_in_ratio(bar_heights(dom, "c-protocols"), {4, 2, 2, 1, 1, 1}, "protocols");

    using rows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(table_rows(dom, "t-zones"), (rows{{"1", "Zone One", "12"}, {"2", "Москва", "2"}}));
    EXPECT_EQ(table_rows(dom, "t-regions"), (rows{{"1:10", "Region Ten", "10"}}));
    EXPECT_EQ(table_rows(dom, "t-reach"), (rows{{"Internet", "7"}, {"dial-up only", "6"}, {"neither", "2"}}));
    rows nets;
    for (const place_expected& n : nets_expected) {
        std::string name = std::regex_replace(std::regex_replace(n.name, std::regex("&"), "&amp;"), std::regex("<"), "&lt;");
        nets.push_back({n.zone + ":" + n.number, std::regex_replace(name, std::regex(">"), "&gt;"), n.entries});
    }
    EXPECT_EQ(table_rows(dom, "t-nets"), nets);
    rows protocols;
    for (const auto& [flag, entries] : protocols_expected) protocols.push_back({flag, entries});
    rows got = table_rows(dom, "t-protocols");
    for (auto& row : got)
        if (row.size() == 3) row.erase(row.begin() + 1);  // the protocol's name
    EXPECT_EQ(got, protocols);
    rows flags;
    for (const count_expected& c : flags_expected) flags.push_back({c.text, c.entries});
    EXPECT_EQ(table_rows(dom, "t-flags"), flags);
}

TEST_F(FiguresPage, BrowserChecksCatchAScriptAndARequest) {
    scratch_dir dir;
    dir.write("control.html", "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>x</title></head><body>"
                              "<img src=\"http://example.invalid/x.png\" alt=\"x\"><script>console.error(\"seen\")</script>"
                              "</body></html>");
    const browser_view view = open_in_browser(dir, "control.html");
    EXPECT_EQ(view.console.size(), 1u);
    EXPECT_EQ(view.requests, std::vector<std::string>{"http://example.invalid/x.png"});
}

// A screenshot of the page holds more than an empty page's: a PNG of one
// colour packs into a fraction of the bytes of one with text and bars.
TEST_F(FiguresPage, ScreenshotIsNotBlank) {
    scratch_dir dir;
    ASSERT_EQ(run_in_fixture(dir, {"--html=page.html"}).status, 0);
    dir.write("empty.html", "<!DOCTYPE html><html lang=\"en\"><head><title>x</title></head><body></body></html>");
    for (const std::string page : {"page", "empty"})
        ASSERT_TRUE(run_in(dir, chromium(dir, "--window-size=900,1400 --screenshot=" + dir.path + "/" + page + ".png", page + ".html")))
            << page;
    const std::size_t shot = dir.read("page.png").size(), empty = dir.read("empty.png").size();
    EXPECT_GT(shot, 10 * empty) << shot << " bytes against " << empty;
}

// The page is replaced whole, and only by a run that found something; a
// page that cannot be made stops the run before anything is read.
// The counts of the page's tables are marked as numbers, and so set right.
TEST(Figures, PageMarksItsCountColumnsAsNumbers) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    const program_result r = run_in_fixture(dir, {"--html=page.html"});
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string page = dir.read("page.html");
    for (const std::string& table :
         {std::string("<table id=\"t-reach\"><caption>Entries by how they are reached</caption>\n<thead><tr>"
                      "<th scope=\"col\">Reached by</th><th scope=\"col\" class=\"n\">Entries</th></tr></thead>\n<tbody>\n"
                      "<tr><td>Internet</td><td class=\"n\">7</td></tr>\n"
                      "<tr><td>dial-up only</td><td class=\"n\">6</td></tr>\n"
                      "<tr><td>neither</td><td class=\"n\">2</td></tr>\n</tbody></table>"),
          std::string("<table id=\"t-kinds\"><caption>Entries by kind</caption>\n<thead><tr>"
                      "<th scope=\"col\">Kind</th><th scope=\"col\" class=\"n\">Entries</th></tr></thead>\n")})
        EXPECT_NE(page.find(table), std::string::npos) << table << "\n" << page;
}

TEST(Figures, PageIsWholeOrLeftAsItWas) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write("page.html", "last week's");
    const program_result none = run_in_fixture(dir, {"--html=page.html", "/N999"});
    EXPECT_EQ(none.status, 2) << none.console;
    EXPECT_EQ(dir.read("page.html"), "last week's");
    const program_result missing = run_in_fixture(dir, {"--html=no/such/page.html"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.console.find("*** Error opening no/such/page.html ***\n    No such file or directory\n"),
              std::string::npos)
        << missing.console;
    const program_result input = run_in_fixture(dir, {"--html=" + list_name});
    EXPECT_EQ(input.status, 1);
    EXPECT_NE(input.console.find("*** Error: PAGE FILE NODELIST.004 is the INPUT FILE ***"), std::string::npos)
        << input.console;
    const program_result made = run_in_fixture(dir, {"--html=page.html"});
    EXPECT_EQ(made.status, 0) << made.console;
    EXPECT_TRUE(dir.read("page.html").starts_with("<!DOCTYPE html>\n"));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{list_name, "page.html"}));
}

// ---------------------------------------------------------------- a history

// Three weeks of a generated list in a folder of their own (HIST): each
// drops some node entries of the week before and adds new ones at the end
// of its last net, so that a week's additions and removals are known; the
// last week adds one whose name holds markup and cp866 ("Москва").
struct history_week_made {
    std::string name, date;
    std::vector<std::string> lines;
    long long added = 0, removed = 0;
};

std::vector<std::string> split_lines(std::string text) {
    if (!text.empty() && text.back() == '\x1A') text.pop_back();
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find("\r\n", at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

std::vector<history_week_made> make_history(const scratch_dir& dir) {
    const struct { const char* name; const char* date; const char* head; } dates[] = {
        {"NODELIST.056", "2022-02-25", "Friday, February 25, 2022 -- Day number 056"},
        {"NODELIST.063", "2022-03-04", "Friday, March 4, 2022 -- Day number 063"},
        {"NODELIST.070", "2022-03-11", "Friday, March 11, 2022 -- Day number 070"},
    };
    std::vector<history_week_made> weeks;
    std::vector<std::string> lines = split_lines(generated_nodelist("150K", 7));
    EXPECT_GT(lines.size(), 500u);
    EXPECT_TRUE(lines.front().starts_with(";A FidoNet Nodelist for Friday, February 25, 2022")) << lines.front();
    for (std::size_t k = 0; k < 3; ++k) {
        history_week_made week{dates[k].name, dates[k].date, {}, 0, 0};
        // Entries are paired by address: an address listed twice is left,
        // since dropping one of them pairs the other anew.
        std::map<std::string, int> listed;
        std::vector<std::string> addresses;
        std::string net;
        for (const std::string& line : lines) {
            const std::size_t comma = line.find(',');
            addresses.emplace_back();
            if (comma == std::string::npos) continue;
            const std::string keyword = line.substr(0, comma), number = line.substr(comma + 1, line.find(',', comma + 1) - comma - 1);
            if (keyword == "Zone") net = number + ":" + number;
            else if (keyword == "Region" || keyword == "Host") net = net.substr(0, net.find(':')) + ":" + number;
            addresses.back() = net + "/" + number;
            ++listed[addresses.back()];
        }
        std::size_t nodes = 0;
        for (std::size_t n = 0; n < lines.size(); ++n) {
            const std::string& line = lines[n];
            const bool dropped = k > 0 && line.starts_with(",") && listed[addresses[n]] == 1 && ++nodes % (30 + k) == 0;
            week.removed += dropped ? 1 : 0;
            if (!dropped) week.lines.push_back(line);
        }
        for (std::size_t i = 0; k > 0 && i < k + 1; ++i) {
            const std::string number = std::to_string(32000 + 10 * k + i);
            const std::string system = k == 2 && i == 0 ? "A_<&>_\x8C\xAE\xE1\xAA\xA2\xA0" : "New_" + number;
            week.lines.push_back("," + number + "," + system + ",Newtown,New_Sysop," + "1-555-" + number + ",9600,CM");
            ++week.added;
        }
        week.lines.front() = ";A FidoNet Nodelist for " + std::string(dates[k].head) + " : 00000";
        dir.write("HIST/" + week.name, dos_text(week.lines));
        lines = week.lines;
        weeks.push_back(std::move(week));
    }
    return weeks;
}

// A week's entries counted here: all of them, and those of each zone.
struct week_expected {
    long long entries = 0;
    std::map<std::string, long long> zones;
};

week_expected count_week(const std::vector<std::string>& lines) {
    week_expected counts;
    std::string zone;
    for (const std::string& line : lines) {
        if (line.empty() || line.starts_with(";")) continue;
        if (line.starts_with("Zone,")) zone = line.substr(5, line.find(',', 5) - 5);
        ++counts.entries;
        ++counts.zones[zone];
    }
    return counts;
}

program_result run_history(const scratch_dir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {"-q", "--charset=cp866", "--history", "HIST"});
    return run_karven(dir, {args, "2023-01-09 12:00:00"});
}

class FiguresHistory : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
        ASSERT_TRUE(run_in(dir, "mkdir HIST"));
        weeks = make_history(dir);
    }
    scratch_dir dir;
    std::vector<history_week_made> weeks;
};

// A week a row of the table, and a week an element of the JSON array,
// each with the counts of its own list.
TEST_F(FiguresHistory, StatsAreEveryWeeksOwnCounts) {
    if (!have_command("jq")) GTEST_SKIP() << "jq is not installed";
    ASSERT_EQ(run_history(dir, {"--stats", "/J", "/OWEEKS.JSON"}).status, 0);
    const program_result text = run_history(dir, {"--stats", "/OWEEKS.TXT"});
    ASSERT_EQ(text.status, 0) << text.console;
    ASSERT_TRUE(run_in(dir, "{ jq -r '.[] | \"\\(.date) \\(.file) \\(.entries) \\(.zones | map(\"\\(.zone)=\\(.entries)\") | join(\",\"))\"'"
                            " WEEKS.JSON > got.txt; }"));
    std::string expected, rows;
    for (const history_week_made& w : weeks) {
        const week_expected counts = count_week(w.lines);
        std::vector<std::pair<long long, std::string>> zones;  // the largest first
        for (const auto& [zone, entries] : counts.zones) zones.push_back({-entries, zone});
        std::sort(zones.begin(), zones.end());
        std::string line = w.date + " " + w.name + " " + std::to_string(counts.entries) + " ";
        for (std::size_t i = 0; i < zones.size(); ++i)
            line += (i > 0 ? "," : "") + zones[i].second + "=" + std::to_string(-zones[i].first);
        expected += line + "\n";
        rows += w.date + " " + w.name + " " + std::to_string(counts.entries) + "\n";
    }
    EXPECT_EQ(dir.read("got.txt"), expected);
    // The table: a head line, then date, file and entries of each week.
    std::istringstream table(without_cr(dir.read("WEEKS.TXT")));
    std::string head, got_rows;
    std::getline(table, head);
    EXPECT_TRUE(head.starts_with("Date        List             Entries     Zones")) << head;
    for (std::string date, file, entries, rest; table >> date >> file >> entries && std::getline(table, rest);)
        got_rows += date + " " + file + " " + entries + "\n";
    EXPECT_EQ(got_rows, rows);
}

// A selection that no week has: nothing counted, status 2, no page.
TEST_F(FiguresHistory, SelectionNoWeekHasCountsNothing) {
    const program_result stats = run_history(dir, {"--stats", "/N9999", "/OWEEKS.TXT"});
    EXPECT_EQ(stats.status, 2) << stats.console;
    const program_result page = run_history(dir, {"--html=page.html", "/N9999"});
    EXPECT_EQ(page.status, 2) << page.console;
    EXPECT_FALSE(dir.exists("page.html"));
}

// The page's line chart and its table take the zones by number, whatever
// their size.
TEST_F(FiguresHistory, PageTakesTheZonesByNumber) {
    const program_result r = run_history(dir, {"--html=page.html"});
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string page = dir.read("page.html");
    const std::size_t from = page.find("<svg id=\"c-zone-weeks\"");
    ASSERT_NE(from, std::string::npos);
    const std::string svg = page.substr(from, page.find("</svg>", from) - from);
    std::vector<int> zones;
    const std::regex title("<polyline [^>]*><title>zone ([0-9]+)</title>");
    for (auto i = std::sregex_iterator(svg.begin(), svg.end(), title); i != std::sregex_iterator(); ++i)
        zones.push_back(std::stoi((*i)[1]));
    ASSERT_GE(zones.size(), 2u);
    EXPECT_TRUE(std::is_sorted(zones.begin(), zones.end())) << svg;
    // The largest zone is not the first by number, so that the order is
    // not the largest first by chance.
    const week_expected last = count_week(weeks.back().lines);
    const auto largest = std::max_element(last.zones.begin(), last.zones.end(),
                                          [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_NE(std::stoi(largest->first), zones.front());
}

// The polylines of a line chart, by the svg's id: their titles and their
// points (x, y).
std::map<std::string, std::vector<std::pair<double, double>>> polylines(const std::string& dom, const std::string& chart) {
    const std::size_t from = dom.find("<svg id=\"" + chart + "\"");
    const std::string svg = dom.substr(from, dom.find("</svg>", from) - from);
    std::map<std::string, std::vector<std::pair<double, double>>> lines;
    const std::regex line("<polyline [^>]*points=\"([^\"]*)\"[^>]*><title>([^<]*)</title>"), point("([0-9.]+),([0-9.]+)");
    for (auto i = std::sregex_iterator(svg.begin(), svg.end(), line); i != std::sregex_iterator(); ++i) {
        const std::string points = (*i)[1];
        EXPECT_TRUE(std::regex_match(points, std::regex("[0-9.]+,[0-9.]+( [0-9.]+,[0-9.]+)*"))) << points;
        auto& into = lines[(*i)[2]];
        for (auto p = std::sregex_iterator(points.begin(), points.end(), point); p != std::sregex_iterator(); ++p)
            into.push_back({std::stod((*p)[1]), std::stod((*p)[2])});
    }
    return lines;
}

TEST_F(FiguresHistory, PageDrawsTheWeeksInChromium) {
    if (!have_command("chromium")) GTEST_SKIP() << "chromium is not installed (apt-get install chromium)";
    if (!have_html5lib()) GTEST_SKIP() << "html5lib is not installed (apt-get install python3-html5lib)";
    const program_result r = run_history(dir, {"--html=page.html"});
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(strict_parse(dir, "page.html"), "ok\n");
    const browser_view view = open_in_browser(dir, "page.html");
    EXPECT_TRUE(view.console.empty()) << view.console.front();
    EXPECT_TRUE(view.requests.empty()) << view.requests.front();
    const std::string& dom = view.dom;

    // A line per zone, a point per week, its height over the axis in the
    // ratio of the zone's entries that week: y = base - scale * entries.
    const auto lines = polylines(dom, "c-zone-weeks");
    std::vector<week_expected> counts;
    for (const history_week_made& w : weeks) counts.push_back(count_week(w.lines));
    ASSERT_EQ(lines.size(), counts.back().zones.size());
    std::vector<std::pair<double, double>> value_and_y;
    for (const auto& [zone, entries] : counts.back().zones) {
        const auto found = lines.find("zone " + zone);
        ASSERT_NE(found, lines.end()) << zone;
        ASSERT_EQ(found->second.size(), weeks.size()) << zone;
        for (std::size_t k = 0; k < weeks.size(); ++k)
            value_and_y.push_back({static_cast<double>(counts[k].zones[zone]), found->second[k].second});
    }
    const auto [low, high] = std::minmax_element(value_and_y.begin(), value_and_y.end());
    ASSERT_LT(low->first, high->first);
    const double scale = (low->second - high->second) / (high->first - low->first), base = low->second + scale * low->first;
    EXPECT_NEAR(base, 180, 1e-3) << "the x axis";
    // The x axis names the weeks (there is room for every date of three).
    for (const std::string chart : {"c-zone-weeks", "c-change-weeks"}) {
        const std::size_t at = dom.find("<svg id=\"" + chart + "\"");
        const std::string svg = dom.substr(at, dom.find("</svg>", at) - at);
        for (std::size_t k = chart == "c-zone-weeks" ? 0 : 1; k < weeks.size(); ++k)
            EXPECT_NE(svg.find(">" + weeks[k].date + "</text>"), std::string::npos) << chart << " " << weeks[k].date;
        EXPECT_NE(svg.find(">week</text>"), std::string::npos) << chart;
        EXPECT_NE(svg.find(">entries</text>"), std::string::npos) << chart;
    }
    for (const auto& [value, y] : value_and_y) EXPECT_NEAR(y, base - scale * value, 1e-2) << value;

    // A bar per addition and per removal of each week compared.
    const std::size_t from = dom.find("<svg id=\"c-change-weeks\"");
    const std::string svg = dom.substr(from, dom.find("</svg>", from) - from);
    std::vector<double> heights, figures;
    const std::regex rect("<rect class=\"bar (first|second)\"[^>]*height=\"([0-9.]+)\"");
    for (const std::string series : {"first", "second"})
        for (auto i = std::sregex_iterator(svg.begin(), svg.end(), rect); i != std::sregex_iterator(); ++i)
            if ((*i)[1] == series) heights.push_back(std::stod((*i)[2]));
    std::size_t rects = 0;
    for (std::size_t at = svg.find("<rect"); at != std::string::npos; at = svg.find("<rect", at + 1)) ++rects;
    EXPECT_EQ(rects, heights.size()) << "every rect is a bar";
    std::vector<std::vector<std::string>> rows;
    for (std::size_t k = 1; k < weeks.size(); ++k) figures.push_back(static_cast<double>(weeks[k].added));
    for (std::size_t k = 1; k < weeks.size(); ++k) {
        figures.push_back(static_cast<double>(weeks[k].removed));
        rows.push_back({weeks[k].date, std::to_string(weeks[k].added), std::to_string(weeks[k].removed), "0", "0"});
    }
    expect_heights_in_ratio(heights, figures, "additions and removals");
    EXPECT_EQ(table_rows(dom, "t-change-weeks"), rows);
    EXPECT_EQ(table_rows(dom, "t-zone-weeks").size(), weeks.size());

    // The last week's changes as the report writes them, in UTF-8, escaped;
    // then the last week's own figures.
    const history_week_made& last = weeks.back();
    EXPECT_NE(dom.find("Changes from NODELIST.063 of 2022-03-04 to NODELIST.070 of 2022-03-11: 3 added, " +
                       std::to_string(last.removed) + " removed, 0 moved, 0 changed\n"),
              std::string::npos)
        << dom.substr(dom.find("<pre"), 400);
    EXPECT_NE(dom.find("/32020  added: A &lt;&amp;&gt; Москва, Newtown, New Sysop, 1-555-32020, 9600, CM\n"), std::string::npos);
    long long zone_sum = 0;
    for (const auto& row : table_rows(dom, "t-zones")) zone_sum += std::stoll(row.at(2));
    EXPECT_EQ(zone_sum, count_week(last.lines).entries);
}

}  // namespace
}  // namespace karven::test
