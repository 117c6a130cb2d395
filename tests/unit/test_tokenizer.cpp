// get_field, and assign_field behind find_field, against a table of lines.
#include "nodelist/tokenizer.hpp"
#include "support/capture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karven::test {
namespace {

// One expected read: the text after cutting to the row's size, what get_field returns, and
// line.field_pos after the call, from which the next read starts.
struct field_read {
    std::string text;
    bool found;
    std::size_t pos_after;
};

struct tokenizer_case {
    const char* name;
    std::string line;
    std::size_t start;
    // Counts the terminating NUL: with 5, "abcdefghij" is read as "abcd", while the position still
    // moves past the whole field and its comma, to 11.
    std::size_t size;
    bool keep_underscores;
    std::vector<field_read> reads;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// tokenizer_case; a failing row is then printed by its name.
void PrintTo(const tokenizer_case& c, std::ostream* os) { *os << c.name; }

class Tokenizer : public ::testing::TestWithParam<tokenizer_case> {};

TEST_P(Tokenizer, ReadsFieldsInTurn) {
    const tokenizer_case& c = GetParam();
    set_line(c.line);
    line.keep_underscores = c.keep_underscores;
    std::size_t pos = c.start;
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
        field_span span;
        find_field(pos, span);
        // Filled beforehand, so that an assign_field which left the string alone on an empty field
        // would fail the comparison.
        std::string assigned = "left from before";
        assign_field(assigned, span, c.size);
        EXPECT_EQ(assigned, c.reads[i].text) << "read " << i << " into a string";
        char field[128];
        bool found = get_field(field, pos, c.size);
        EXPECT_EQ(std::string(field), c.reads[i].text) << "read " << i;
        EXPECT_EQ(found, c.reads[i].found) << "read " << i;
        EXPECT_EQ(line.field_pos, c.reads[i].pos_after) << "read " << i;
        // Goes on from the position really reached, so one wrong position can make the later reads
        // of the row fail too.
        pos = line.field_pos;
    }
}

// Row names become test names: unique, and of letters, digits and underscores only. The row with
// an embedded NUL passes its length, since the literal would otherwise end at that NUL.
INSTANTIATE_TEST_SUITE_P(
    Lines, Tokenizer,
    ::testing::Values(
        tokenizer_case{"plain_node", ",35,Some_BBS,Town\n", 0, 81, true,
                       {{"", true, 1}, {"35", true, 4}, {"Some_BBS", true, 13}, {"Town", true, 17}, {"", false, 17}}},
        tokenizer_case{"two_leading_commas", ",,b\n", 0, 81, true, {{"", false, 1}, {"b", true, 3}}},
        tokenizer_case{"empty_middle_field_skipped", "a,,b\n", 0, 81, true, {{"a", true, 3}, {"b", true, 4}}},
        tokenizer_case{"blank_inside_field_drops_rest", "a b,c\n", 0, 81, true, {{"a", true, 4}, {"c", true, 5}}},
        tokenizer_case{"underscores_as_blanks", "Some_City_TX,x", 0, 81, false, {{"Some City TX", true, 13}}},
        tokenizer_case{"cut_to_size", "abcdefghij,next", 0, 5, true, {{"abcd", true, 11}, {"next", true, 15}}},
        tokenizer_case{"newline_only", "\n", 0, 81, true, {{"", false, 0}, {"", false, 0}}},
        tokenizer_case{"comment_line", ";S text\n", 0, 81, true, {{"", false, 0}}},
        tokenizer_case{"empty_text", "", 0, 81, true, {{"", false, 1}, {"", false, 2}}},
        tokenizer_case{"switch_value_start_two", "/K ,1,2", 2, 6, true, {{"1", true, 6}, {"2", true, 7}}},
        tokenizer_case{"leading_blank", " x,y\n", 0, 81, true, {{"", true, 3}, {"y", true, 4}}},
        tokenizer_case{"semicolon_ends_text", "a,b;c,d\n", 0, 81, true, {{"a", true, 2}, {"b", true, 3}, {"", false, 3}}},
        tokenizer_case{"past_end_without_newline", "a,b", 0, 81, true,
                       {{"a", true, 2}, {"b", true, 3}, {"", false, 4}, {"", false, 5}}},
        tokenizer_case{"embedded_nul_ends_text", std::string("a,\0b,c\n", 7), 0, 81, true,
                       {{"a", true, 2}, {"", false, 8}, {"", false, 9}}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(TokenizerLongLine, ReadsFieldsPastColumn144) {
    std::string long_line = ",1,Name,Place,Sysop,1-555-555-0100,300";
    while (long_line.size() < 150) long_line += ",CM";
    // The opening text has 38 characters and 38 times ",CM" brings it to 152, so LAST begins at
    // index 153.
    long_line += ",LAST\n";
    set_line(long_line);
    char field[82];
    std::string last;
    // Takes the empty field before the leading comma; the loop then reads on until get_field
    // returns false, which leaves the final field in last.
    get_field(field, 0, 81);
    while (get_field(field, line.field_pos, 81)) last = field;
    EXPECT_EQ(last, "LAST");
}

}  // namespace
}  // namespace karven::test
