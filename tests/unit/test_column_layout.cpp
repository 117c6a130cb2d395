// The column layout splits an ordinary line at once and writes its flags in
// one piece; whatever the line, the result must be what reading the fields
// one by one with get_field and formatting each gives.
#include "driver/files.hpp"
#include "driver/run_options.hpp"
#include "layouts/layouts.hpp"
#include "nodelist/tokenizer.hpp"
#include "support/capture.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace karven::test {
namespace {

// "%W.Ps"
std::string formatted(const char* text, int width, int precision) {
    char out[128];
    std::snprintf(out, sizeof out, "%*.*s", width, precision, text);
    return out;
}

// The column layout built field by field: every field read with a buffer of
// 81 bytes, underscores as blanks, CR LF at the end; nothing for a line
// without a first field.
std::string columns_one_by_one(const std::string& entry, bool terse) {
    set_line(entry);
    line.keep_underscores = false;
    char field[82];
    if (!get_field(field, 0, 81)) return "";
    std::string out = formatted(field, 4, 4);
    const int widths[6][2] = {{5, 4}, {25, 24}, {21, 20}, {21, 20}, {16, 15}, {5, 4}};
    for (int k = 0; k < 6; ++k) {
        get_field(field, line.field_pos, 81);
        if (!(terse && k == 2)) out += formatted(field, widths[k][0], widths[k][1]);
    }
    if (!terse)
        while (get_field(field, line.field_pos, 81)) out += std::string(" ") + field;
    return out + "\r\n";
}

// The line as write_entry writes it. With `slack`, bytes that look like more
// fields stand behind the line, as lines in the reader's buffer have their
// neighbours behind them; they must never show.
std::string columns_written(const std::string& entry, bool terse, std::size_t slack) {
    reset_run_options();
    options.opt_terse = terse;
    static std::string storage;
    storage = entry;
    for (std::size_t i = 0; i < slack; ++i) storage += ",X _;"[i % 5];
    return capture_output([&] {
        set_line_text(std::string_view(storage).substr(0, entry.size()), slack);
        write_entry();
    });
}

std::uint64_t next_random(std::uint64_t& state) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state >> 33;
}

TEST(ColumnLayout, MatchesReadingFieldsOneByOne) {
    const char alphabet[] = {'A', 'B', '_', ',', ',', ',', ' ', ';', '\0', '\r', '9', 'x'};
    const std::string ordinary = ",12,Sample_BBS,Any_Town_ST,Pat_Sysop,1-555-555-0100,300,";
    std::uint64_t state = 12345;
    for (int round = 0; round < 1500; ++round) {
        // Some lines start as ordinary entries, so that odd bytes land in
        // every field and in the flags.
        std::string entry = next_random(state) % 2 ? ordinary.substr(0, next_random(state) % ordinary.size()) : "";
        const std::size_t length = next_random(state) % 100;
        for (std::size_t i = 0; i < length; ++i) entry += alphabet[next_random(state) % sizeof alphabet];
        if (next_random(state) % 2) entry += '\n';
        for (bool terse : {false, true}) {
            const std::string expected = columns_one_by_one(entry, terse);
            for (std::size_t slack : {0, 64})
                ASSERT_EQ(columns_written(entry, terse, slack), expected)
                    << "line: " << testing::PrintToString(entry) << (terse ? " terse" : "") << " slack " << slack;
        }
    }
}

TEST(ColumnLayout, LongAndPlainFlags) {
    const std::string fixed = ",1,S,L,Y,P,300,";
    for (const std::string& flags : {std::string("CM,XA,V34"), std::string(80, 'F'), std::string(81, 'F'),
                                     std::string(79, 'F') + ",G", std::string("A__B,C_D"), std::string("CM,")}) {
        const std::string entry = fixed + flags + "\n";
        for (std::size_t slack : {0, 64})
            EXPECT_EQ(columns_written(entry, false, slack), columns_one_by_one(entry, false)) << flags;
    }
}

}  // namespace
}  // namespace karven::test
