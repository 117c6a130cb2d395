// The JSON and CSV writers on hostile entries: every byte a damaged list
// can hold still gives valid JSON (read back by a strict reader) and CSV
// (read back by RFC 4180's rules), with each field whole and in UTF-8.
#include "platform/output.hpp"
#include "layouts/data_records.hpp"
#include "nodelist/place.hpp"
#include "platform/charset.hpp"
#include "support/capture.hpp"
#include "support/data_readers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karven::test {
namespace {

// An entry's line as the scan hands it over: `slack` readable bytes
// behind its body, and with slack the line's scan, which the one-pass
// writer takes when the line has no stop byte.
struct padded_line {
    // Declared before text and so built before it, since the constructor splits a view of these
    // bytes.
    std::string storage;
    entry_text text;
    line_scan scan{};
    // Null sends the entry to the general writer. Otherwise it points at this object's own scan,
    // so a copy of the object would still point into the one it was copied from.
    const line_scan* scanned = nullptr;
    padded_line(const std::string& body, std::size_t slack) : storage(body + std::string(slack, '\x7f')) {
        // The view ends with the body, so the filler bytes can't become part of the last field.
        text = split_entry(std::string_view(storage).substr(0, body.size()));
        // The scan is made just for lines with at least 16 bytes of slack and a body below
        // line_scan::most. A line that fails either test, or has a stop byte, leaves scanned null.
        if (slack >= 16 && body.size() < line_scan::most) {
            scan_line(storage.data(), body.size(), scan);
            if (!scan.has_stop) scanned = &scan;
        }
    }
};

// The address in the records comes from here and not from the line: the cases whose line says
// ",1," are still expected to give 2:5020/1200.
node_place sample_place() {
    node_place p;
    p.zone = 2;
    p.region = 50;
    p.net = 5020;
    p.node = 1200;
    p.hub = 1000;
    return p;
}

std::string json_of(const std::string& body, std::size_t slack) {
    padded_line l(body, slack);
    return capture_output([&](text_output& out) { write_json_entry(out, l.text, sample_place(), 122, slack, l.scanned); });
}

std::string csv_of(const std::string& body, std::size_t slack) {
    padded_line l(body, slack);
    return capture_output([&](text_output& out) { write_csv_entry(out, l.text, sample_place(), 122, slack, l.scanned); });
}

// U+FFFD, the replacement character, in UTF-8.
const std::string fffd = "\xEF\xBF\xBD";

struct hostile_case {
    const char* name;
    // The charset the line's bytes are read in; the expected fields below are UTF-8 whatever it
    // is.
    const char* charset;
    std::string line;
    // In UTF-8, as a reader gets them back.
    std::string system, location, sysop, phone;
    // Without the empty flags, which both writers leave out.
    std::vector<std::string> flags;
};

class HostileEntry : public ::testing::TestWithParam<hostile_case> {};

// Gives the CSV form of an expected field. JSON can escape a NUL and hand it back, while the CSV
// must hold none and shows U+FFFD in its place.
std::string with_nul_replaced(std::string text) {
    std::string out;
    for (char c : text) out += c == '\0' ? fffd : std::string(1, c);
    return out;
}

TEST_P(HostileEntry, GivesValidJsonAndCsvWithEveryFieldWhole) {
    const hostile_case& c = GetParam();
    ASSERT_TRUE(choose_charset(list_chars, c.charset));
    // Without slack the general writer runs; with 64 bytes a line that has no stop byte and isn't
    // too long takes the one-pass writer. Both must meet the same expectations.
    for (std::size_t slack : {std::size_t(0), std::size_t(64)}) {
        const std::string json = json_of(c.line, slack);
        // An empty string has no last character, so the test has to end before back() is called.
        ASSERT_FALSE(json.empty());
        EXPECT_EQ(json.back(), '\n');
        // The first line feed must also be the last byte, which shows that none from the entry got
        // through unescaped.
        EXPECT_EQ(json.find('\n'), json.size() - 1) << "one record, one line";
        json_value v;
        std::string error;
        ASSERT_TRUE(read_json(json, v, error)) << error << "\n" << json;
        EXPECT_EQ(v["system"].text, c.system);
        EXPECT_EQ(v["location"].text, c.location);
        EXPECT_EQ(v["sysop"].text, c.sysop);
        EXPECT_EQ(v["phone"].text, c.phone);
        EXPECT_EQ(v["address"].text, "2:5020/1200");
        EXPECT_EQ(v["hub"].text, "1000");
        std::vector<std::string> flags;
        for (const json_value& f : v["flags"].items) flags.push_back(f.text);
        EXPECT_EQ(flags, c.flags);

        const std::string csv = csv_of(c.line, slack);
        std::vector<std::vector<std::string>> rows;
        ASSERT_TRUE(read_csv(csv, rows, error)) << error << "\n" << csv;
        // One row, as the entry writer puts out no heading. This and the field count must hold
        // before the fields are picked by number.
        ASSERT_EQ(rows.size(), 1u) << csv;
        ASSERT_EQ(rows[0].size(), 14u) << csv;
        EXPECT_TRUE(is_valid_utf8(csv));
        EXPECT_EQ(csv.find('\0'), std::string::npos);
        EXPECT_EQ(rows[0][4], "2:5020/1200");
        EXPECT_EQ(rows[0][6], with_nul_replaced(c.system));
        EXPECT_EQ(rows[0][7], with_nul_replaced(c.location));
        EXPECT_EQ(rows[0][8], with_nul_replaced(c.sysop));
        EXPECT_EQ(rows[0][9], with_nul_replaced(c.phone));
        // All flags share one CSV field, joined by commas, so the reader gets them back as one
        // text: "XA,CM,INA:f.example.org".
        std::string joined;
        for (const std::string& f : c.flags) joined += (joined.empty() ? "" : ",") + with_nul_replaced(f);
        EXPECT_EQ(rows[0][11], joined);
    }
    (void)choose_charset(list_chars, "CP437");
}

const std::string long_name(5000, 'L');

// A literal with its NUL bytes.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
    // N counts the terminator the compiler adds, so N - 1 keeps the NULs inside the literal and
    // drops the one at its end.
    return std::string(text, N - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, HostileEntry,
    ::testing::Values(
        hostile_case{"plain", "CP437", ",1200,MSX_Vision,Moscow,Oleg_B,7-495-604,9600,XA,CM,INA:f.example.org",
                     "MSX Vision", "Moscow", "Oleg B", "7-495-604", {"XA", "CM", "INA:f.example.org"}},
        hostile_case{"quotes_and_backslashes", "CP437", ",1,Say_\"Hi\"\\,C:\\FIDO,O'Brien,1,300,X\"Y,A\\B",
                     "Say \"Hi\"\\", "C:\\FIDO", "O'Brien", "1", {"X\"Y", "A\\B"}},
        // No other byte needs escaping: the one-pass writer must not take it.
        hostile_case{"backslash_alone", "CP437", ",1200,C:\\FIDO,Here,Sysop,1-2,300,CM", "C:\\FIDO", "Here", "Sysop",
                     "1-2", {"CM"}},
        hostile_case{"nul_and_control_characters", "CP437", bytes(",1,A\0B,T\tab,\x01\x1f\x7f,\r5,300,F\x1b"),
                     std::string("A\0B", 3), "T\tab", "\x01\x1f\x7f", "\r5", {"F\x1b"}},
        hostile_case{"code_page_bytes", "CP437", ",1,Bj\x94rn's_BBS,M\x81nchen,\xB3\xC4\xDB,1,300,U\x99",
                     "Bj\xC3\xB6rn's BBS", "M\xC3\xBCnchen", "\xE2\x94\x82\xE2\x94\x80\xE2\x96\x88", "1",
                     {"U\xC3\x96"}},
        hostile_case{"invalid_utf8", "UTF-8", ",1,M\xC3\xBCnchen,\xFF\xC3,\xED\xA0\x80,\xC0\xAF,300,\xF8",
                     "M\xC3\xBCnchen", fffd + fffd, fffd + fffd + fffd, fffd + fffd, {fffd}},
        hostile_case{"empty_fields_and_flags", "CP437", ",1,,,,,300,,CM,,,IBN,", "", "", "", "", {"CM", "IBN"}},
        hostile_case{"commas_missing", "CP437", ",1,Only_System", "Only System", "", "", "", {}},
        hostile_case{"line_longer_than_the_room", "CP437", ",1," + long_name + ",\"" + long_name + "\",s,p,300,F",
                     long_name, "\"" + long_name + "\"", "s", "p", {"F"}}),
    [](const auto& row) { return std::string(row.param.name); });

// The one-pass writer of a plain line writes the bytes the general one
// writes, for every kind of plain line.
TEST(PlainEntry, IsWrittenAsTheGeneralWayWritesIt) {
    ASSERT_TRUE(choose_charset(list_chars, "CP437"));
    const std::vector<std::string> lines = {
        ",1200,MSX_Vision,Moscow,Oleg_Blashuck,7-495-604-1642,9600,XA,CM,V32T,V34,H16,IBN,INA:f1200.metal.ru",
        "Host,5020,NET_Moscow,Moscow,Host_Name,7-495-1,33600,CM",
        "Zone,2,Eur,B,Ward_Dossche,32-3-4480880,0300",
        ",7,No_Flags,Here,There,1-1-1,300",
        ",8,Flag_With_Underscore,Here,There,1-1-1,14400,U,X_Y_Z",
        ",9,Short",
        ",10,A,B,C,D,speedy",
        std::string(",11,") + std::string(200, 'S') + ",L,S,P,300,F1,F2",
        ",12,A,B,C,D,300,,CM",   // an empty flag: left out
        ",13,A,B,C,D,300,CM,",
    };
    for (const std::string& line : lines) {
        EXPECT_EQ(json_of(line, 64), json_of(line, 0)) << line;
        EXPECT_EQ(csv_of(line, 64), csv_of(line, 0)) << line;
    }
    // Zone 0 and no region, as a damaged list may have them: the same too.
    for (std::size_t slack : {std::size_t(0), std::size_t(64)}) {
        padded_line l(lines[0], slack);
        node_place place = sample_place();
        place.zone = 0;
        place.region = -1;
        EXPECT_NE(capture_output([&](text_output& out) { write_json_entry(out, l.text, place, 122, slack, l.scanned); })
                      .find("\"region\":null,\"net\":5020,\"node\":1200,\"address\":\"0:5020/1200\""),
                  std::string::npos);
        EXPECT_EQ(capture_output([&](text_output& out) { write_csv_entry(out, l.text, place, 122, slack, l.scanned); }).substr(0, 26),
                  "0,,5020,1200,0:5020/1200,,");
    }
    // A speed that is a number is one; any other is text.
    json_value v;
    std::string error;
    ASSERT_TRUE(read_json(json_of(lines[2], 64), v, error)) << error;
    EXPECT_EQ(v["speed"].type, json_value::kind::string) << "0300 is no JSON number";
    ASSERT_TRUE(read_json(json_of(lines[1], 64), v, error)) << error;
    EXPECT_EQ(v["speed"].type, json_value::kind::number);
    EXPECT_EQ(v["speed"].text, "33600");
}

// An entry of no number has node and address null, its number field as
// it stands; one with a number, the Host's 0 too, has no such member. In
// both writers, and in CSV the node and address are empty.
TEST(RecordOfNoNumber, HasNoNodeNorAddress) {
    ASSERT_TRUE(choose_charset(list_chars, "CP437"));
    const std::string line = ",1e3,Sys\"tem,Here,Sysop,1-2,300,CM";
    for (std::size_t slack : {std::size_t(0), std::size_t(64)}) {
        for (const auto& [node, expected] : {std::pair{-1, std::string("\"node\":null,\"number\":\"1e3\",\"address\":null,")},
                                             {0, std::string("\"node\":0,\"address\":\"2:5020/0\",")}}) {
            padded_line l(line, slack);
            node_place place = sample_place();
            place.node = node;
            const std::string json =
                capture_output([&](text_output& out) { write_json_entry(out, l.text, place, 122, slack, l.scanned); });
            EXPECT_NE(json.find(expected), std::string::npos) << json;
            const std::string csv = capture_output([&](text_output& out) { write_csv_entry(out, l.text, place, 122, slack, l.scanned); });
            EXPECT_EQ(csv.substr(0, 14), node < 0 ? "2,50,5020,,,,\"" : "2,50,5020,0,2:") << csv;
        }
    }
    // Behind a Host of no number: a node number, no net, no address.
    padded_line l(",7,A,B,C,D,300,CM", 64);
    node_place place = sample_place();
    place.net = -1;
    place.node = 7;
    const std::string json = capture_output([&](text_output& out) { write_json_entry(out, l.text, place, 122, 64, l.scanned); });
    EXPECT_NE(json.find("\"net\":null,\"node\":7,\"address\":null,"), std::string::npos) << json;
}

TEST(CommentRecord, HoldsTheTextBehindTheKind) {
    ASSERT_TRUE(choose_charset(list_chars, "CP437"));
    const std::string out = capture_output([](text_output& to) {
        write_json_comment(to, ";S Nodes in M\x81nchen \"here\"\r\n");
        write_json_comment(to, ";A\n");
    });
    EXPECT_EQ(out, "{\"comment\":\"Nodes in M\xC3\xBCnchen \\\"here\\\"\",\"kind\":\"S\"}\n"
                   "{\"comment\":\"\",\"kind\":\"A\"}\n");
}

}  // namespace
}  // namespace karven::test
