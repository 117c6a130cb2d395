// extract/comments: the comment lines of the chosen kinds.
//
// A comment line starts with ";" and its kind letter stands right behind it;
// the lines are copied unchanged, in file order. Plain comments (";" and a
// blank) are never copied.
#include "extract/extract.hpp"

#include "driver/files.hpp"
#include "driver/run_options.hpp"
#include "nodelist/line_reader.hpp"
#include "nodelist/tokenizer.hpp"
#include "platform/output.hpp"

namespace karven {

void extract_comments() {
    say("\nExtracting Comments from: %s\n", options.in_name);
    const std::string_view kinds = options.comment_kinds;
    while (read_line(nodelist_file)) {
        const std::string_view text = line.node_line;
        if (text.size() >= 2 && text[0] == ';' && text[1] != '\0' && kinds.find(text[1]) != std::string_view::npos)
            put_text(*out_file, text);
    }
}

}  // namespace karven
