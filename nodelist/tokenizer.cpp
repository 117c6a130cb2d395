// nodelist/tokenizer: get_field over the current line.
#include "nodelist/tokenizer.hpp"

namespace karven {

line_state line;

void reset_line_state() { line = line_state{}; }

bool get_field(char* dest, std::size_t start, std::size_t size) {
    field_span span;
    const bool moved = find_field(start, span);
    // size must be at least 1, as size - 1 wraps round at 0. With size 4, a field of ten
    // characters gives three and the NUL; the cursor is already behind the whole field.
    const std::size_t n = span.length < size - 1 ? span.length : size - 1;
    const char* from = line.node_line.data() + span.begin;
    const char blank_for_underscore = line.keep_underscores ? '_' : ' ';
    for (std::size_t i = 0; i < n; ++i) dest[i] = from[i] == '_' ? blank_for_underscore : from[i];
    dest[n] = '\0';
    return moved;
}

// `field` must come from the current line, since it holds offsets into it, not text.
void assign_field(std::string& dest, const field_span& field, std::size_t size) {
    dest.assign(line.node_line.data() + field.begin, field.length < size - 1 ? field.length : size - 1);
    if (!line.keep_underscores)
        for (char& c : dest)
            if (c == '_') c = ' ';
}

}  // namespace karven
