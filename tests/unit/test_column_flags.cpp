// The column layout writes the flags of an ordinary line in one piece; the
// result must be what reading them one by one with get_field gives, for any
// run of flags.
#include "driver/files.hpp"
#include "driver/run_options.hpp"
#include "layouts/layouts.hpp"
#include "nodelist/tokenizer.hpp"
#include "support/capture.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace karven::test {
namespace {

// The flags part of the column layout, built field by field: " %s" for each
// flag read with a buffer of 81 bytes, underscores as blanks, CR LF at the end.
std::string flags_one_by_one(const std::string& entry) {
    set_line(entry);
    line.keep_underscores = false;
    char field[82];
    get_field(field, 0, 81);
    for (int i = 0; i < 6; ++i) get_field(field, line.field_pos, 81);
    std::string flags;
    while (get_field(field, line.field_pos, 81)) flags += std::string(" ") + field;
    return flags + "\r\n";
}

// The flags part as write_entry writes it. With `slack`, bytes that look like
// more flags stand behind the line, as lines in the reader's buffer have
// their neighbours behind them; they must never show.
std::string column_flags(const std::string& entry, std::size_t slack) {
    reset_run_options();
    static std::string storage;
    storage = entry;
    for (std::size_t i = 0; i < slack; ++i) storage += ",X _;"[i % 5];
    std::string written = capture_output([&] {
        set_line_text(std::string_view(storage).substr(0, entry.size()), slack);
        write_entry();
    });
    return written.size() >= 97 ? written.substr(97) : written;
}

TEST(ColumnFlags, MatchReadingThemOneByOne) {
    const std::string fixed = ",12,Sample_BBS,Any_Town_ST,Pat_Sysop,1-555-555-0100,300,";
    const char alphabet[] = {'A', 'B', '_', ',', ',', ' ', ';', '\0', '\r', '9'};
    std::uint64_t state = 12345;
    for (int round = 0; round < 1500; ++round) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        std::size_t length = (state >> 33) % 100;
        std::string flags;
        for (std::size_t i = 0; i < length; ++i) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            flags += alphabet[(state >> 33) % sizeof alphabet];
        }
        for (const std::string& ending : {std::string("\n"), std::string()}) {
            const std::string entry = fixed + flags + ending;
            const std::string expected = flags_one_by_one(entry);
            for (std::size_t slack : {0, 64})
                ASSERT_EQ(column_flags(entry, slack), expected) << "flags: " << testing::PrintToString(flags);
        }
    }
}

TEST(ColumnFlags, LongAndPlainFlags) {
    const std::string fixed = ",1,S,L,Y,P,300,";
    for (const std::string& flags : {std::string("CM,XA,V34"), std::string(80, 'F'), std::string(81, 'F'),
                                     std::string(79, 'F') + ",G", std::string("A__B,C_D"), std::string("CM,")}) {
        const std::string entry = fixed + flags + "\n";
        for (std::size_t slack : {0, 64}) EXPECT_EQ(column_flags(entry, slack), flags_one_by_one(entry)) << flags;
    }
}

}  // namespace
}  // namespace karven::test
