// Nothing is lost: over generated nodelists, the shrunk nodelist of each
// zone holds exactly the zone's entry lines of the source, byte for byte,
// and the comment extraction exactly the comment lines of the chosen kinds.
// The lists come from the project's nodelist generator, as generated and
// with damage of the kinds a nodelist picks up on the way: lines that lost
// their CR, blank lines, long lines, stray bytes, an unusual end of file.
#include "support/line_model.hpp"
#include "support/nodelist_expect.hpp"
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace karven::test {
namespace {

// The damage, chosen line by line from a seeded sequence (the raw numbers
// of mt19937, the same everywhere).
class damage {
public:
    explicit damage(unsigned seed) : random_(seed) {}

    std::string apply(const std::string& list) {
        std::string body = list.substr(0, list.find('\x1a'));
        std::string out;
        std::size_t from = 0;
        while (from < body.size()) {
            std::size_t lf = body.find('\n', from);
            std::string line = body.substr(from, lf == std::string::npos ? std::string::npos : lf - from + 1);
            from = lf == std::string::npos ? body.size() : lf + 1;
            insert_before(out);
            if (one_in(8) && line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
                line.erase(line.size() - 2, 1);  // LF alone
            else if (one_in(100) && line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
                line.insert(line.size() - 2, "\r");  // CR CR LF: the first CR is a byte of the line
            out += line;
        }
        return out + end_of_file();
    }

private:
    bool one_in(unsigned n) { return random_() % n == 0; }
    std::size_t between(std::size_t low, std::size_t high) { return low + random_() % (high - low + 1); }
    std::string line_end() { return one_in(3) ? "\n" : "\r\n"; }

    void insert_before(std::string& out) {
        // Rarely, a second Zone entry of zone 2, and a Zone entry without a
        // number: both end the zone being copied.
        if (one_in(1500)) out += "Zone,2,Zone_Two_Again,Elsewhere,Zoe_Again,2-555-555-0002,9600" + line_end();
        if (one_in(1500)) out += "Zone;no number" + line_end();
        switch (random_() % 40) {
            case 0:  // a blank line
                out += line_end();
                break;
            case 1:
                out += "," + std::to_string(between(1, 999)) + ",Long_BBS_" + std::string(between(150, 5000), 'x') +
                       ",Long_Town,Lee_Long,1-555-555-0199,9600,CM" + line_end();
                break;
            case 2: {
                std::string flags;
                for (std::size_t i = between(40, 2000); i > 0; --i) flags += ",IBN:host" + std::to_string(i);
                out += ",77,Many_Flags,Flag_Town,Fay_Flag,1-555-555-0177,9600" + flags + line_end();
                break;
            }
            case 3:
                out += std::string(";") + "SUFAEX s"[random_() % 8] + std::string(between(150, 3000), 'c') + line_end();
                break;
            case 4:
                out += ",,5,After_Two_Commas,Nowhere,No_One,-Unpublished-,300" + line_end();
                break;
            case 5:
                out += " Lead,7,Blank_Start,Somewhere,Bea_Blank,1-555-555-0107,2400" + line_end();
                break;
            case 6:
                out += ",8,Cr\rInside,Somewhere,Cy_Return,1-555-555-0108,2400" + line_end();
                break;
            case 7:
                out += "zone,9,Not_A_Zone,Somewhere,Zak_Lower,1-555-555-0109,2400" + line_end();
                break;
            case 8:
                out += std::string(1, '\0') + ",6,Nul_Start,Somewhere,Nu_Ll,1-555-555-0106,2400" + line_end();
                break;
            case 9:
                out += ";" + line_end();
                break;
            default:
                break;
        }
    }

    std::string end_of_file() {
        const std::string last = ",99,Final_Node,Last_Town,Fin_Al,1-555-555-0999,9600,XA";
        switch (random_() % 4) {
            case 0:
                return "\x1a";
            case 1:
                return "";
            case 2:
                return last;  // no line end, no Ctrl-Z
            default:
                return last + "\x1a" + last + "\r\n";  // nothing read behind the Ctrl-Z
        }
    }

    std::mt19937 random_;
};

const std::string shrink_warnings =
    "WARNING Region Number NOT Specified\nKARVEN will include all NETS and REGIONS for the ZONE specified\n\n";

// Every zone's shrunk nodelist is the zone's lines; every choice of
// comment kinds gives exactly those comment lines. Returns the shrunk
// zones one after the other.
std::string check_nothing_lost(const std::string& nodelist) {
    scratch_dir dir;
    dir.write(fixture_name, nodelist);
    const std::vector<std::string> lines = lines_as_read(nodelist);
    const std::vector<std::string> zones = zone_numbers(lines);
    EXPECT_GE(zones.size(), 4u) << "the generator makes four zones";

    std::string all_zones;
    for (const std::string& zone : zones) {
        SCOPED_TRACE("/K" + zone);
        program_result r = run_on_fixture(dir, {"/K" + zone});
        const std::string console =
            fixture_console(shrink_warnings, "\nShrinking List for Zone " + zone + ", All Regions\n");
        EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
        EXPECT_EQ(r.status, 0);
        const std::string expected = crlf(zone_lines(lines, zone));
        const std::string written = dir.read("OUT.TXT");
        EXPECT_TRUE(written == expected) << describe_difference(expected, written);
        all_zones += written;
    }
    for (const char* kinds : {"SUFAE", "S", "E", "AU"}) {
        SCOPED_TRACE(std::string("/C") + kinds);
        program_result r = run_on_fixture(dir, {std::string("/C") + kinds});
        const std::string console = fixture_console("", "\nExtracting Comments from: " + fixture_name + "\n");
        EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
        EXPECT_EQ(r.status, 0);
        const std::string expected = crlf(chosen_comments(lines, kinds));
        const std::string written = dir.read("OUT.TXT");
        EXPECT_FALSE(expected.empty()) << "every kind stands in the list";
        EXPECT_TRUE(written == expected) << describe_difference(expected, written);
    }
    return all_zones;
}

class GeneratedNodelist : public ::testing::TestWithParam<unsigned> {};

TEST_P(GeneratedNodelist, ZonesAndCommentsComeOutWhole) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const std::string nodelist = generated_nodelist("200K", GetParam());
    ASSERT_GT(nodelist.size(), 200000u);
    const std::string all_zones = check_nothing_lost(nodelist);

    // The list is all zones: every entry line stands in the shrunk list of
    // one zone, in file order.
    std::string entries;
    for (const std::string& l : lines_as_read(nodelist))
        if (head_of(l).has_first_field) entries += l;
    EXPECT_TRUE(all_zones == crlf(entries)) << describe_difference(crlf(entries), all_zones);
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedNodelist, ::testing::Range(1u, 9u));

class DamagedNodelist : public ::testing::TestWithParam<unsigned> {};

TEST_P(DamagedNodelist, ZonesAndCommentsComeOutWhole) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const std::string nodelist = damage(GetParam()).apply(generated_nodelist("200K", GetParam()));
    ASSERT_GT(nodelist.size(), 200000u);
    check_nothing_lost(nodelist);
}

INSTANTIATE_TEST_SUITE_P(Seeds, DamagedNodelist, ::testing::Range(101u, 109u));

}  // namespace
}  // namespace karven::test
