// The list's character sets: code pages turned into UTF-8 through iconv,
// UTF-8 lists checked sequence by sequence, the letter-case pairs of a
// code page, and a search text typed in UTF-8 made into the list's bytes.
#include "platform/charset.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karven::test {
namespace {

// Converts the text as the last piece, so a sequence cut off at its end is replaced and not held
// back, and all bytes must be taken. The buffer is sized for the largest growth per byte and then
// cut to the end that was returned.
std::string to_utf8(list_charset& cs, const std::string& text) {
    std::string out(text.size() * utf8_growth + 4, '\0');
    std::size_t taken = 0;
    char* end = convert_to_utf8(cs, text, out.data(), false, taken);
    out.resize(static_cast<std::size_t>(end - out.data()));
    EXPECT_EQ(taken, text.size());
    return out;
}

// U+FFFD in UTF-8.
const std::string replacement = "\xEF\xBF\xBD";

struct conversion_case {
    const char* charset;
    std::string list_bytes;
    std::string utf8;
};

TEST(ListCharset, ConvertsEachSetToUtf8) {
    // A hex escape takes in every hex digit after it, so "\xFF" and "b" are separate literals;
    // joined, the b would belong to the number.
    const std::vector<conversion_case> cases = {
        {"cp437", "Bj\x94rn M\x81nchen", "Bj\xC3\xB6rn M\xC3\xBC" "nchen"},
        {"CP437", "\xB3\xC4\xDB", "\xE2\x94\x82\xE2\x94\x80\xE2\x96\x88"},  // box drawing and a block
        {"cp866", "\x8C\xAE\xE1\xAA\xA2\xA0", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"},  // Москва
        {"cp850", "\x90t\x82", "\xC3\x89t\xC3\xA9"},
        {"latin1", "caf\xE9", "caf\xC3\xA9"},
        {"utf-8", "M\xC3\xBCnchen", "M\xC3\xBCnchen"},
        {"UTF8", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        // Bytes that are no UTF-8: each one a U+FFFD, never dropped.
        {"utf-8", "a\xFF" "b", "a" + replacement + "b"},
        {"utf-8", "\xC0\x80", replacement + replacement},          // overlong
        {"utf-8", "\xED\xA0\x80", replacement + replacement + replacement},  // a surrogate
        {"utf-8", "\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},  // above U+10FFFF
        {"utf-8", "end\xC3", "end" + replacement},                 // cut off at the end
        {"utf-8", "\xE2\x82" "x", replacement + replacement + "x"},
    };
    for (const conversion_case& c : cases) {
        // A fresh set for each case, so no state carries over from the one before.
        list_charset cs;
        ASSERT_TRUE(choose_charset(cs, c.charset)) << c.charset;
        EXPECT_EQ(to_utf8(cs, c.list_bytes), c.utf8) << c.charset << " " << c.list_bytes;
    }
}

// A packet's CHRS kludge names the set as FTS-5003 does, whichever of
// iconv's names it was chosen by.
TEST(ListCharset, IsNamedForTheChrsKludgeByWhatItsBytesMean) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"cp437", "CP437 2"},   {"IBM437", "CP437 2"},      {"cp866", "CP866 2"},    {"IBM866", "CP866 2"},
        {"866", "CP866 2"},     {"cp850", "CP850 2"},       {"latin1", "LATIN-1 2"}, {"ISO-8859-1", "LATIN-1 2"},
        {"WINDOWS-1251", "CP1251 2"}, {"KOI8-R", "KOI8-R 2"}, {"koi8-u", "KOI8-U 2"}, {"ISO-8859-15", "LATIN-9 2"},
        // Two-byte UTF-8 for every letter, as in latin1: told apart by the letters.
        {"ISO-8859-2", "LATIN-2 2"}, {"latin5", "LATIN-5 2"},
        {"utf-8", "UTF-8 4"},   {"UTF8", "UTF-8 4"},
        // No identifier of its own: iconv's name, in upper case.
        {"iso-8859-5", "ISO-8859-5 2"}, {"MAC-CYRILLIC", "MAC-CYRILLIC 2"},
    };
    for (const auto& [name, identifier] : cases) {
        list_charset cs;
        ASSERT_TRUE(choose_charset(cs, name)) << name;
        EXPECT_EQ(chrs_identifier(cs), identifier) << name;
    }
}

TEST(ListCharset, RefusesWhatIsNoSingleByteSetNorUtf8) {
    list_charset cs;
    for (const char* name : {"klingon", "UTF-16", "UCS-4", "SHIFT_JIS", "", "UTF-7", "ISO-2022-JP", "UTF-16LE", "CP1047"})
        EXPECT_FALSE(choose_charset(cs, name)) << name;
    EXPECT_EQ(cs.name, "CP437") << "a refused name changed the set";
}

// With `true`, more text is to follow. E2 82 begins a three-byte sequence, so only "ab" is taken
// and the caller keeps the last two bytes for the next piece. With `false`, as in to_utf8, such a
// remainder becomes U+FFFD.
TEST(ListCharset, KeepsASequenceCutAtTheEndForTheNextPiece) {
    list_charset cs;
    ASSERT_TRUE(choose_charset(cs, "utf-8"));
    const std::string text = "ab\xE2\x82";
    std::string out(32, '\0');
    std::size_t taken = 0;
    char* end = convert_to_utf8(cs, text, out.data(), true, taken);
    EXPECT_EQ(std::string(out.data(), end), "ab");
    EXPECT_EQ(taken, 2u);
    std::size_t tail = 0;
    // A sequence merely cut off at the end still counts as UTF-8; `tail` gives the length of the
    // unfinished part.
    EXPECT_TRUE(is_utf8(text, tail));
    EXPECT_EQ(tail, 2u);
    // C3 needs a continuation byte, which "(" is not. Forty letters on either side put the pair
    // well inside the text, so the check must find it away from both ends.
    EXPECT_FALSE(is_utf8(std::string(40, 'a') + "\xC3(" + std::string(40, 'b'), tail));
    EXPECT_TRUE(is_utf8(std::string(40, 'a') + "\xC3\xBC" + std::string(40, 'b'), tail));
}

// The steps share one set and depend on their order: valid UTF-8 leaves the guess standing, then
// 94, which cannot start a sequence, settles it as cp437.
TEST(ListCharset, AGuessOfUtf8TurnsToCp437AtTheFirstByteThatIsNone) {
    list_charset cs;
    ASSERT_TRUE(choose_charset(cs, "utf-8"));
    cs.guessing = true;
    EXPECT_EQ(to_utf8(cs, "M\xC3\xBCnchen"), "M\xC3\xBCnchen");
    EXPECT_EQ(to_utf8(cs, "Bj\x94rn"), "Bj\xC3\xB6rn");
    EXPECT_FALSE(cs.utf8);
    // The bytes C3 BC, read as ü in the first step, are now two box-drawing characters.
    EXPECT_EQ(to_utf8(cs, "\xC3\xBC"), "\xE2\x94\x9C\xE2\x95\x9D") << "from then on the list is cp437";
}

struct fold_case {
    const char* charset;
    std::string needle_typed;  // UTF-8, as typed
    std::string haystack;      // the list's bytes
    bool found;
};

// Follows a search text on its way: from the typed UTF-8 to the list's bytes, through the fold
// table, then into the search over unfolded list text.
TEST(ListCharset, SearchTextTypedInUtf8FindsTheListsLettersInEitherCase) {
    const std::vector<fold_case> cases = {
        {"cp437", "BJ\xC3\xB6RN", "x,Bj\x94rn_Felten", true},   // ö typed, ö in the list
        {"cp437", "BJ\xC3\x96RN", "x,BJ\x94RN", true},           // Ö typed, ö in the list
        {"cp437", "M\xC3\x9CNCHEN", "M\x81nchen", true},
        {"cp437", "BJ\xC3\xB6RN", "Bjorn", false},
        {"cp866", "\xD0\x9C\xD0\x9E\xD0\xA1\xD0\x9A\xD0\x92\xD0\x90", "\x8C\xAE\xE1\xAA\xA2\xA0", true},  // МОСКВА, Москва
        {"cp866", "\xD1\x91", "\xF0", true},  // ё finds Ё
        {"latin1", "CAF\xC3\xA9", "Caf\xC9", true},
    };
    ::setenv("LC_ALL", "C.UTF-8", 1);
    for (const fold_case& c : cases) {
        list_charset cs;
        ASSERT_TRUE(choose_charset(cs, c.charset));
        // For cp437 the two typed bytes C3 B6 become the single byte 94.
        std::string needle = locale_to_list(c.needle_typed, cs);
        // find_folding gets a needle that is already folded. The cast matters where char is
        // signed: 94 would be negative and index before the table.
        for (char& ch : needle) ch = static_cast<char>(cs.fold[static_cast<unsigned char>(ch)]);
        EXPECT_TRUE(has_high_letter(needle, cs)) << c.needle_typed;
        // The "Bjorn" case expects no match: folding joins upper and lower case, not ö and o.
        EXPECT_EQ(find_folding(c.haystack, needle, cs) != std::string::npos, c.found) << c.charset << " " << c.needle_typed;
    }
    list_charset cs;
    ASSERT_TRUE(choose_charset(cs, "cp437"));
    // A byte above 7F is not enough; it must belong to a letter pair.
    EXPECT_FALSE(has_high_letter("\xB3\xC4", cs)) << "box drawing has no letter case";
}

}  // namespace
}  // namespace karven::test
