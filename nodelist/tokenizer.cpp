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

inline unsigned char class_at(std::string_view text, std::size_t i) {
    return classes[static_cast<unsigned char>(i < text.size() ? text[i] : '\0')];
}

}  // namespace

bool get_field(char* dest, std::size_t start, std::size_t size) {
    const std::string_view text = line.node_line;
    std::size_t pos = start;
    dest[0] = '\0';

    // An empty field between two leading commas, or the end of the text.
    const char here = pos < text.size() ? text[pos] : '\0';
    if (here == '\0' || (here == ',' && pos + 1 < text.size() && text[pos + 1] == ',')) {
        // At a NUL the text is over: every later read gives nothing.
        line.field_pos = here == '\0' ? (pos < text.size() ? text.size() + 1 : pos + 1) : pos + 1;
        return false;
    }

    if (pos > 0)
        while (class_at(text, pos) & separator) ++pos;

    std::size_t copied = 0;
    const char blank_for_underscore = line.keep_underscores ? '_' : ' ';
    while (copied + 1 < size && !(class_at(text, pos) & copy_stop)) {
        const char c = text[pos++];
        dest[copied++] = c == '_' ? blank_for_underscore : c;
    }
    dest[copied] = '\0';

    while (!(class_at(text, pos) & field_end)) ++pos;
    while (class_at(text, pos) & separator) ++pos;

    line.field_pos = pos;
    return pos != start;
}

}  // namespace karven
