// The column layout splits an ordinary line at once and writes its flags in
// one piece; whatever the line, the result must be what reading the fields
// one by one with get_field and formatting each gives.
#include "layouts/layouts.hpp"
#include "nodelist/tokenizer.hpp"
#include "support/capture.hpp"
#include "support/line_scanners.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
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
    const int widths[6][2] = {{5, 5}, {25, 24}, {21, 20}, {21, 20}, {16, 15}, {6, 5}};
    for (int k = 0; k < 6; ++k) {
        get_field(field, line.field_pos, 81);
        if (!(terse && k == 2)) out += formatted(field, widths[k][0], widths[k][1]);
    }
    if (!terse)
        while (get_field(field, line.field_pos, 81)) out += std::string(" ") + field;
    return out + "\r\n";
}

// The cursor where the reading of fields one by one leaves it.
std::size_t cursor_one_by_one(const std::string& entry, bool terse) {
    columns_one_by_one(entry, terse);
    return line.field_pos;
}

// The line as write_entry writes it. With `slack`, bytes that look like more
// fields stand behind the line, as lines in the reader's buffer have their
// neighbours behind them; they must never show.
std::string columns_written(const std::string& entry, bool terse, std::size_t slack) {
    entry_layout layout;
    layout.terse = terse;
    // Exactly as large as the line and its slack, so that a sanitized
    // build catches any read behind them.
    const std::size_t size = entry.size() + slack;
    std::unique_ptr<char[]> storage(new char[size > 0 ? size : 1]);
    entry.copy(storage.get(), entry.size());
    for (std::size_t i = 0; i < slack; ++i) storage[entry.size() + i] = ",X _;"[i % 5];
    std::string written = capture_output([&](text_output& out) {
        set_line_text(std::string_view(storage.get(), entry.size()), slack);
        write_entry(out, layout);
    });
    set_line_text({});
    return written;
}

// The line as the listing of every net writes it: found and scanned by
// `scan_next` in the reader's buffer, its CR LF folded as the reader folds
// it, and the scan handed to the layout with it.
std::string columns_written_scanned(const std::string& entry, bool terse, line_scanner scan_next) {
    entry_layout layout;
    layout.terse = terse;
    std::string block = entry + ",X _;\n,Y_Z,\r\n" + std::string(64, '_');
    line_scan scan;
    const line_sight sight = scan_next(block.data(), entry.size(), scan);
    std::size_t length = sight.end;
    if (length >= 2 && block[length - 2] == '\r' && block[length - 1] == '\n') block[--length - 1] = '\n';
    std::string written = capture_output([&](text_output& out) {
        set_line_text(std::string_view(block.data(), length), block.size() - length);
        if (sight.scanned) line.scan = &scan;
        write_entry(out, layout);
    });
    set_line_text({});
    return written;
}

// The CR LF of a line end folded into one line feed, as the reader does.
std::string folded(std::string entry) {
    if (entry.size() >= 2 && entry.ends_with("\r\n")) entry.erase(entry.size() - 2, 1);
    return entry;
}

// Every scanner's line gives what reading its fields one by one gives.
void expect_scanned_columns(const std::string& entry, bool terse) {
    const std::string expected = columns_one_by_one(folded(entry), terse);
    for (const auto& [name, scan_next] : line_scanners())
        ASSERT_EQ(columns_written_scanned(entry, terse, scan_next), expected)
            << name << " scan, line: " << testing::PrintToString(entry) << (terse ? " terse" : "");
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
            for (std::size_t slack : {0u, 64u})
                ASSERT_EQ(columns_written(entry, terse, slack), expected)
                    << "line: " << testing::PrintToString(entry) << (terse ? " terse" : "") << " slack " << slack;
            expect_scanned_columns(entry, terse);
        }
    }
}

TEST(ColumnLayout, LongAndPlainFlags) {
    const std::string fixed = ",1,S,L,Y,P,300,";
    std::string many;  // short flags, more bytes than one flag may hold
    for (int k = 0; k < 30; ++k) many += "XA" + std::to_string(k) + ",";
    for (const std::string& flags :
         {std::string("CM,XA,V34"), std::string(80, 'F'), std::string(81, 'F'), std::string(79, 'F') + ",G",
          std::string("A__B,C_D"), std::string("CM,"), many.substr(0, 90), many.substr(0, 100) + "Z", many,
          many.substr(0, 40) + std::string(80, 'F') + ",CM", many.substr(0, 40) + std::string(81, 'F') + ",CM",
          many.substr(0, 40) + std::string(80, 'F'), many.substr(0, 40) + std::string(81, 'F'),
          std::string(80, 'F') + "," + std::string(80, 'G')}) {
        const std::string entry = fixed + flags + "\n";
        for (std::size_t slack : {0u, 64u})
            EXPECT_EQ(columns_written(entry, false, slack), columns_one_by_one(entry, false)) << flags;
        expect_scanned_columns(entry, false);
    }
}

// A field of `length` characters, mostly letters and underscores, now and
// then a byte that is nothing special to the tokenizer.
std::string random_field(std::uint64_t& state, std::size_t length) {
    const char alphabet[] = {'a', 'Z', '9', '_', '_', '-', '.', '\x80', '\xff', ':', '@', '!'};
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += alphabet[next_random(state) % sizeof alphabet];
    return text;
}

// Entries as nodelists have them, in every size the columns cut or pad,
// with no flag, a few, many, or one longer than a field buffer, some longer
// than the lines the layout splits at once, and now and then one defect
// (an empty field, a blank, a ";", a NUL, a CR, a tab) anywhere in them.
std::string random_entry(std::uint64_t& state) {
    static const char* keywords[] = {"", "", "", "Zone", "Region", "Host", "Hub", "Pvt", "Down", "Holdover"};
    std::string entry = keywords[next_random(state) % 10];
    entry += "," + random_field(state, 1 + next_random(state) % 6);
    for (std::size_t most : {40u, 30u, 30u, 20u, 7u}) entry += "," + random_field(state, 1 + next_random(state) % most);
    const std::size_t flags = next_random(state) % 4 == 0 ? 0 : next_random(state) % (next_random(state) % 3 ? 8 : 30);
    for (std::size_t k = 0; k < flags; ++k) {
        const bool long_flag = next_random(state) % 30 == 0;
        entry += "," + random_field(state, long_flag ? 70 + next_random(state) % 20 : 1 + next_random(state) % 7);
    }
    if (next_random(state) % 4 == 0) {
        static const std::string defects[] = {",", ",,", " ", ";", std::string(1, '\0'), "\r", "\t"};
        entry.insert(next_random(state) % (entry.size() + 1), defects[next_random(state) % 7]);
    }
    if (next_random(state) % 8 == 0) entry += ",";
    return entry;
}

TEST(ColumnLayout, OrdinaryEntriesMatchReadingFieldsOneByOne) {
    std::uint64_t state = 2024;
    for (int round = 0; round < 1000; ++round) {
        std::string entry = random_entry(state);
        if (next_random(state) % 4 != 0) entry += '\n';
        for (bool terse : {false, true}) {
            const std::string expected = columns_one_by_one(entry, terse);
            const std::size_t cursor = cursor_one_by_one(entry, terse);
            for (std::size_t slack : {0u, 15u, 64u}) {
                ASSERT_EQ(columns_written(entry, terse, slack), expected)
                    << "line: " << testing::PrintToString(entry) << (terse ? " terse" : "") << " slack " << slack;
                ASSERT_EQ(line.field_pos, cursor) << "line: " << testing::PrintToString(entry) << (terse ? " terse" : "");
                ASSERT_EQ(line.keep_underscores, entry[0] != ';');
            }
            expect_scanned_columns(entry, terse);
        }
    }
}

// An entry whose flags hold two commas in a row, the first at `at`.
std::string comma_pair_at(std::size_t at) {
    std::string entry = ",1,S,L,Y,P,300,CM";
    entry += "," + std::string(at - entry.size() - 1, 'F') + ",,XA";
    return entry;
}

// An entry of `size` characters: its last flag fills it up.
std::string entry_of_size(std::size_t size) {
    std::string entry = ",1,System_Name,Location,Sysop_Name,1-555-555-0100,9600";
    for (int k = 0; entry.size() + 12 < size; ++k) entry += ",FLAG" + std::to_string(k % 10);
    return entry + "," + std::string(size - entry.size() - 1, 'Z');
}

TEST(ColumnLayout, EdgesOfSplittingALineAtOnce) {
    const std::string cases[] = {
        ",1,S,L,Y,P,",       // no baud rate: the phone's comma ends the line
        ",1,S,L,Y,P,300",    // no flags, no comma behind the baud rate
        ",1,S,L,Y,P,300,",   // a comma behind the baud rate, no flags
        ",1,S,L,Y,P,300,,",  // two of them
        ",1,S,L,Y,P,300,,CM",
        "Zone,1,S,L,Y,P,300,CM,",
        comma_pair_at(63),   // the pair across the first and second scan words
        comma_pair_at(62),
        comma_pair_at(64),
        comma_pair_at(127),  // across the second and third
        entry_of_size(191),
        entry_of_size(192),  // the longest line split at once
        entry_of_size(193),
    };
    for (const std::string& entry : cases)
        for (const std::string& line_end : {std::string(), std::string("\n")})
            for (bool terse : {false, true}) {
                const std::string text = entry + line_end;
                const std::string expected = columns_one_by_one(text, terse);
                const std::size_t cursor = cursor_one_by_one(text, terse);
                for (std::size_t slack : {0u, 15u, 64u}) {
                    EXPECT_EQ(columns_written(text, terse, slack), expected)
                        << testing::PrintToString(text) << (terse ? " terse" : "") << " slack " << slack;
                    EXPECT_EQ(line.field_pos, cursor) << testing::PrintToString(text) << (terse ? " terse" : "");
                }
                expect_scanned_columns(text, terse);
                expect_scanned_columns(entry + "\r\n", terse);
            }
}

}  // namespace
}  // namespace karven::test
