// The listing of every net reads each line once: scan_next_line finds its
// end and scans it for the column layout in the same
// pass, and read_head_keyword rules out most lines by their first byte.
// Both must give what the plain rules give, for any bytes.
#include "extract/entries.hpp"
#include "nodelist/tokenizer.hpp"
#include "platform/bytes.hpp"
#include "support/line_scanners.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace karven::test {
namespace {

bool is_stop(unsigned char c) { return c <= ' ' || c == ';'; }

// Checks one scanner on the text in `block` (63 readable bytes behind it)
// against the rules: the line ends behind its first "\n", else at the end;
// a scan it claims holds the
// line's commas and blanked text, and is claimed for every short line
// without a stop byte.
void check_scan(const char* name, line_scanner scan_next, const std::string& block, std::size_t limit) {
    const std::string where = std::string(name) + " on " + testing::PrintToString(block.substr(0, limit));
    line_scan scan;
    std::memset(&scan, 0x55, sizeof scan);  // what an earlier line left
    const line_sight sight = scan_next(block.data(), limit, scan);

    const std::size_t newline = block.substr(0, limit).find('\n');
    const std::size_t end = newline == std::string::npos ? limit : newline + 1;
    ASSERT_EQ(sight.end, end) << where;

    std::size_t body = end;
    if (body > 0 && block[body - 1] == '\n') {
        --body;
        if (body > 0 && block[body - 1] == '\r') --body;
    }
    bool has_stop = false;
    for (std::size_t i = 0; i < body; ++i) has_stop |= is_stop(static_cast<unsigned char>(block[i]));
    if (body < line_scan::most && !has_stop) {
        ASSERT_TRUE(sight.scanned) << where;
    }
    if (!sight.scanned) return;
    ASSERT_LT(body, line_scan::most) << where;
    ASSERT_FALSE(has_stop) << where;
    ASSERT_FALSE(scan.has_stop) << where;
    for (std::size_t i = 0; i < line_scan::most; ++i) {
        const bool comma = (scan.commas[i / 64] >> (i % 64)) & 1;
        ASSERT_EQ(comma, i < body && block[i] == ',') << where << " at " << i;
        if (i < body) {
            ASSERT_EQ(scan.blanked[i], block[i] == ',' || block[i] == '_' ? ' ' : block[i]) << where << " at " << i;
        }
    }
}

std::uint64_t next_random(std::uint64_t& state) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state >> 33;
}

// A line of `length` bytes drawn from `alphabet`, then what follows it.
std::string random_block(std::uint64_t& state, std::size_t length, const std::string& alphabet) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[next_random(state) % alphabet.size()];
    return text;
}

TEST(ScanNextLine, FindsTheLineAndScansItAsThePlainRulesSay) {
    // Mostly entry bytes, so that many lines get scanned; the rest end a
    // line, stop a field, or are bytes above 127.
    const std::string entry_bytes = "Ab9-_,,,,_";
    const std::string odd_bytes = std::string("\n\r ;\t\x1a\xe9", 7) + std::string(1, '\0');
    std::uint64_t state = 99;
    for (int round = 0; round < 4000; ++round) {
        const std::size_t length = next_random(state) % 260;
        std::string block = random_block(state, length, entry_bytes);
        const int defects = static_cast<int>(next_random(state) % 3);
        for (int k = 0; k < defects && !block.empty(); ++k)
            block[next_random(state) % block.size()] = odd_bytes[next_random(state) % odd_bytes.size()];
        switch (next_random(state) % 4) {
            case 0: block += "\r\n"; break;
            case 1: block += "\n"; break;
            case 2: block += "\r"; break;  // a CR at the end of the text, with no LF
            default: break;                // the last line, without a line end
        }
        const std::size_t limit = block.size();
        // Behind the text: the next line, or bytes that are not the file's,
        // which must not count.
        block += random_block(state, 64, "_\n,;\r a");
        for (const auto& [name, scan_next] : line_scanners()) check_scan(name, scan_next, block, limit);
    }
}

TEST(ScanNextLine, LineEndsAtTheEdgesOfItsSteps) {
    for (std::size_t length :
         {0u, 1u, 31u, 32u, 62u, 63u, 64u, 65u, 126u, 127u, 128u, 189u, 190u, 191u, 192u, 193u, 250u})
        for (const std::string line_end : {"\n", "\r\n", "\r", ""})
            for (const char* behind : {"_,_\n", "\r\n;;"}) {
                std::string text = ",1,S_N" + std::string(length, 'x');
                text.resize(length);
                const std::string block = text + line_end + behind + std::string(64, '_');
                for (const auto& [name, scan_next] : line_scanners())
                    check_scan(name, scan_next, block, text.size() + line_end.size());
            }
}

// read_head_keyword against the tokenizer: the first field as find_field
// reads it, and whether it is a head keyword.
TEST(HeadKeyword, IsWhatTheFirstFieldSays) {
    const std::string lines[] = {
        "",          "\n",         ";S comment", ",,",       ",,1",      ",",       ",\n",      ",1,S",
        "Hub,1,S",   "Host,1,S",   "Host",       "Hostx,1",  "Zone,2",   "Zone 2",  "Region,5", "Regio,5",
        "Pvt,1",     " Host,1",    "Host ,1",    "\rHost,1", "R",        "Z,1",     "H\n",      std::string(1, '\0'),
        std::string("Zo\0ne", 5),  "Down,1,S",   "\x1a",     ",x,Host",  "Hold,,",  "Zone,,1",
        "Host,",     "Host, 1",    "Region,",    "Region, 5", "Zone,\n", "Host;1",  "Region,5,R", "Host,\n1",
    };
    for (const std::string& text : lines) {
        set_line_text(text);
        field_span keyword;
        const bool found = find_field(0, keyword);
        const bool head = found && is_head_keyword(std::string_view(text).substr(keyword.begin, keyword.length));
        const std::size_t cursor = line.field_pos;
        set_line_text(text);
        bool read_head = !head;
        EXPECT_EQ(read_head_keyword(read_head), found) << testing::PrintToString(text);
        EXPECT_EQ(read_head, head) << testing::PrintToString(text);
        if (head) {
            EXPECT_EQ(line.field_pos, cursor) << testing::PrintToString(text);
        }
    }
    set_line_text({});
}

}  // namespace
}  // namespace karven::test
