// fuzz_tokenizer: the field tokenizer on arbitrary line bytes.
//
// Input: one byte k, then k % 16 + 1 control bytes, then the line. The line
// is put into a heap block of exactly its size and the number of bytes
// behind it that may be read (k / 16 chooses it; those bytes hold stops and
// text that must never show), so that any read further on is caught. The
// line is split three times over, each time from start 0 or
// 2 (the switch parser's start) and on from line.field_pos; every call
// takes its buffer size and keep_underscores from the next control byte.
// Every call is checked against:
//   - find_field from the same start (same cursor, same result, and the
//     copied text is the span's text cut to size - 1, underscores turned
//     into blanks while they are not kept);
//   - a plain model of the tokenizer's rules, one character at a time (the
//     empty-field test, leading separators, the copy, the rest of the field,
//     the trailing separators), with the text ending at its first NUL;
//   - the destination: NUL-terminated within its size, written nowhere else;
//   - the cursor: never behind the start, and past it after a true result;
//     a result of false leaves an empty field; no field stands behind the
//     first ";", newline or NUL;
//   - termination: a split ends within length + 2 calls, and stays ended
//     (false, empty fields) after it; after a true result the cursor never
//     rests on a comma, so only the start of a split can hold the two
//     commas of an empty field that does not end it.
#include "nodelist/tokenizer.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

using karven::line;

[[noreturn]] void fail(const char* what, std::size_t start, std::size_t size) {
    std::fprintf(stderr, "tokenizer check failed: %s (start %zu, size %zu, line length %zu)\n", what, start, size,
                 line.node_line.size());
    std::abort();
}

#define CHECK(condition, start, size) \
    do {                              \
        if (!(condition)) fail(#condition, start, size); \
    } while (0)

constexpr std::size_t sizes[16] = {1, 2, 3, 5, 7, 16, 21, 25, 81, 4, 6, 15, 17, 32, 64, 200};
constexpr std::size_t slacks[16] = {0, 0, 0, 0, 1, 2, 7, 8, 15, 16, 17, 31, 32, 48, 64, 100};
constexpr char slack_fill[] = "X,y;\n _z\0";

bool is_stop(char c) { return c == ' ' || c == ',' || c == ';' || c == '\n' || c == '\0'; }

// The tokenizer's rules, written out one character at a time over a text
// that reads as NUL from `end` on.
struct model {
    std::string_view text;
    std::size_t end;

    char at(std::size_t i) const { return i < end ? text[i] : '\0'; }

    bool get_field(std::string& dest, std::size_t start, std::size_t size, bool keep, std::size_t& pos) const {
        pos = start;
        dest.clear();
        if ((at(pos) == ',' && at(pos + 1) == ',') || at(pos) == '\0') {
            ++pos;
            return false;
        }
        if (pos > 0)
            while (at(pos) == ' ' || at(pos) == ',') ++pos;
        while (!is_stop(at(pos)) && dest.size() < size - 1) {
            dest += at(pos) == '_' && !keep ? ' ' : at(pos);
            ++pos;
        }
        while (at(pos) != ',' && at(pos) != ';' && at(pos) != '\n' && at(pos) != '\0') ++pos;
        while (at(pos) == ' ' || at(pos) == ',') ++pos;
        return pos != start;
    }
};

// The first ";", newline or NUL at or behind `from`; the length when none.
std::size_t first_end(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i)
        if (text[i] == ';' || text[i] == '\n' || text[i] == '\0') return i;
    return text.size();
}

std::size_t first_nul(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i)
        if (text[i] == '\0') return i;
    return text.size();
}

// One get_field call from `start`, checked; returns its result.
bool checked_call(std::size_t start, std::uint8_t control, const model& reference, std::size_t& model_pos,
                  std::size_t split_end) {
    const std::size_t size = sizes[control & 15];
    const bool keep = (control & 0x10) != 0;
    const std::string_view text = line.node_line;
    line.keep_underscores = keep;

    karven::field_span span;
    const bool found = karven::find_field(start, span);
    const std::size_t found_pos = line.field_pos;

    auto dest = std::make_unique<char[]>(size);
    std::memset(dest.get(), 0x55, size);
    line.field_pos = 0x7fff;
    const bool moved = karven::get_field(dest.get(), start, size);
    const std::size_t pos = line.field_pos;

    CHECK(line.keep_underscores == keep, start, size);
    CHECK(moved == found && pos == found_pos, start, size);
    CHECK(!moved || pos > start, start, size);
    CHECK(pos >= start, start, size);
    const std::size_t length = strnlen(dest.get(), size);
    CHECK(length < size, start, size);
    CHECK(moved || length == 0, start, size);

    // The copy is the span's text, cut to size - 1.
    CHECK(length == (span.length < size - 1 ? span.length : size - 1), start, size);
    if (span.length > 0) {
        CHECK(span.begin >= start && span.begin + span.length <= text.size(), start, size);
        CHECK(span.begin + span.length <= split_end, start, size);
        for (std::size_t i = 0; i < span.length; ++i) CHECK(!is_stop(text[span.begin + i]), start, size);
        for (std::size_t i = 0; i < length; ++i) {
            const char c = text[span.begin + i];
            CHECK(dest[i] == (c == '_' && !keep ? ' ' : c), start, size);
        }
    }

    // The plain model gives the same field, result and cursor.
    std::string expected;
    std::size_t expected_pos = 0;
    const bool expected_moved = reference.get_field(expected, model_pos, size, keep, expected_pos);
    CHECK(expected_moved == moved, start, size);
    CHECK(expected == std::string_view(dest.get(), length), start, size);
    if (expected_pos <= reference.end) CHECK(pos == expected_pos, start, size);
    else CHECK(pos > reference.end, start, size);
    model_pos = expected_pos;
    return moved;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t control_count = std::min<std::size_t>(data[0] % 16 + 1, size - 1);
    const std::size_t slack = slacks[data[0] / 16];
    const std::uint8_t* control = data + 1;
    const std::size_t line_length = size - 1 - control_count;
    std::size_t next_control = 0;
    auto next = [&]() -> std::uint8_t {
        return control_count == 0 ? 0 : control[next_control++ % control_count];
    };

    auto bytes = std::make_unique<char[]>(line_length + slack);
    std::memcpy(bytes.get(), data + 1 + control_count, line_length);
    for (std::size_t i = 0; i < slack; ++i) bytes[line_length + i] = slack_fill[i % (sizeof slack_fill - 1)];
    karven::set_line_text(std::string_view(bytes.get(), line_length), slack);
    const std::string_view text = line.node_line;

    for (int split = 0; split < 3; ++split) {
        // A new split starts at 0, or at 2 like a switch value.
        const std::size_t first = split > 0 && (next() & 0x20) ? 2 : 0;
        const model reference{text, first_nul(text, first)};
        const std::size_t split_end = first_end(text, first);
        std::size_t model_pos = first;
        std::size_t start = first;
        std::size_t calls = 0;
        bool ended = false;
        for (;;) {
            const std::uint8_t c = next();
            // Two commas at the cursor give an empty field without ending the
            // split; that happens only where a split starts.
            const bool two_commas = reference.at(start) == ',' && reference.at(start + 1) == ',';
            const bool moved = checked_call(start, c, reference, model_pos, split_end);
            CHECK(++calls <= line_length + 2, start, sizes[c & 15]);
            start = line.field_pos;
            if (moved) CHECK(reference.at(start) != ',', start, sizes[c & 15]);
            if (!moved && !two_commas) {
                ended = true;
                break;
            }
            // Now and then a split is left early, as a caller may do.
            if ((c & 0xC0) == 0xC0) break;
        }
        // Once a split has ended it stays ended.
        for (int i = 0; ended && i < 2; ++i) {
            CHECK(!checked_call(start, next(), reference, model_pos, split_end), start, 0);
            start = line.field_pos;
        }
    }
    karven::set_line_text({});
    return 0;
}
