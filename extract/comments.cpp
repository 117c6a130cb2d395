// extract/comments: the comment lines of the chosen kinds.
//
// A comment line starts with ";" and its kind letter stands right behind it;
// the lines are copied unchanged (with /J as JSON records), in file order. Plain comments (";" and a
// blank) are never copied. Comment lines are few, so the scan jumps from one
// ";" to the next instead of splitting every line.
#include "extract/extract.hpp"

#include "layouts/data_records.hpp"
#include "nodelist/line_reader.hpp"
#include "nodelist/tokenizer.hpp"
#include "platform/messages.hpp"
#include "platform/output.hpp"

#include <cstring>

namespace karven {

namespace {

bool is_chosen_comment(std::string_view text, std::string_view kinds) {
    return text.size() >= 2 && text[0] == ';' && text[1] != '\0' && kinds.find(text[1]) != std::string_view::npos;
}

// Returns whether a line was copied.
bool copy_comments(text_input& in, text_output& out, std::span<char> block, std::string_view kinds, bool as_json) {
    bool copied = false;
    std::size_t pos = 0;
    while (pos < block.size()) {
        auto* semicolon = static_cast<char*>(std::memchr(block.data() + pos, ';', block.size() - pos));
        if (!semicolon) return copied;
        const std::size_t at = static_cast<std::size_t>(semicolon - block.data());
        if (at > 0 && block[at - 1] != '\n') {
            pos = line_end(block, at);  // a ";" inside a line
            continue;
        }
        pos = line_end(block, at);
        take_line(in, block, at, pos);
        if (!is_chosen_comment(line.node_line, kinds)) continue;
        if (as_json) write_json_comment(out, line.node_line);
        else put_text(out, line.node_line);
        copied = true;
    }
    return copied;
}

}  // namespace

bool extract_comments(text_input& in, text_output& out, const selection& chosen) {
    progress("\nExtracting Comments from: %s\n", shown_name(chosen.opened_name));
    const bool as_json = chosen.records == records_form::json;
    bool copied = false;
    for (std::span<char> block; !(block = read_block(in)).empty();)
        copied = copy_comments(in, out, block, chosen.comment_kinds, as_json) || copied;
    return copied;
}

}  // namespace karven
