// nodelist/tokenizer: get_field over the current line.
#include "nodelist/tokenizer.hpp"

#include <array>

namespace karven {

line_state line;

void reset_line_state() { line = line_state{}; }

namespace {

// Character classes, looked up once per character on the hot path.
enum : unsigned char {
    separator = 1,  // blank or comma: skipped between fields
    copy_stop = 2,  // blank, comma, ";", "\n", NUL: ends the copied part
    field_end = 4,  // comma, ";", "\n", NUL: ends the field
};

constexpr std::array<unsigned char, 256> make_classes() {
    std::array<unsigned char, 256> c{};
    c[' '] = separator | copy_stop;
    c[','] = separator | copy_stop | field_end;
    c[';'] = copy_stop | field_end;
    c['\n'] = copy_stop | field_end;
    c['\0'] = copy_stop | field_end;
    return c;
}

constexpr std::array<unsigned char, 256> classes = make_classes();

inline unsigned char class_of(char c) { return classes[static_cast<unsigned char>(c)]; }

}  // namespace

bool find_field(std::size_t start, field_span& text_span) {
    const char* text = line.node_line.data();
    const std::size_t length = line.node_line.size();
    std::size_t pos = start;
    text_span = field_span{pos, 0};

    // An empty field between two leading commas, or the end of the text.
    const char here = pos < length ? text[pos] : '\0';
    if (here == '\0' || (here == ',' && pos + 1 < length && text[pos + 1] == ',')) {
        // At a NUL the text is over: every later read gives nothing.
        line.field_pos = here == '\0' && pos < length ? length + 1 : pos + 1;
        return false;
    }

    if (pos > 0)
        while (pos < length && (class_of(text[pos]) & separator)) ++pos;

    // The end of the text reads as NUL, which stops every loop below.
    text_span.begin = pos;
    while (pos < length && !(class_of(text[pos]) & copy_stop)) ++pos;
    text_span.length = pos - text_span.begin;

    // The rest of the field, and the separators behind it. A buffer too small
    // for the whole field changes what is copied, never where the cursor goes.
    while (pos < length && !(class_of(text[pos]) & field_end)) ++pos;
    while (pos < length && (class_of(text[pos]) & separator)) ++pos;

    line.field_pos = pos;
    return pos != start;
}

bool get_field(char* dest, std::size_t start, std::size_t size) {
    field_span span;
    const bool moved = find_field(start, span);
    const std::size_t n = span.length < size - 1 ? span.length : size - 1;
    const char* from = line.node_line.data() + span.begin;
    const char blank_for_underscore = line.keep_underscores ? '_' : ' ';
    for (std::size_t i = 0; i < n; ++i) dest[i] = from[i] == '_' ? blank_for_underscore : from[i];
    dest[n] = '\0';
    return moved;
}

}  // namespace karven
