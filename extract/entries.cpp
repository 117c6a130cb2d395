// extract/entries: head entries, entry output and the header line.
#include "extract/entries.hpp"

#include "driver/files.hpp"
#include "driver/run_options.hpp"
#include "layouts/layouts.hpp"
#include "nodelist/line_reader.hpp"
#include "nodelist/tokenizer.hpp"
#include "platform/output.hpp"

#include <string>

namespace karven {

bool is_head_keyword(std::string_view keyword) {
    return keyword == "Host" || keyword == "Zone" || keyword == "Region";
}

bool read_possible_head_keyword(bool& head) {
    field_span keyword;
    const bool found = find_field(0, keyword);
    head = found && is_head_keyword(line.node_line.substr(keyword.begin, keyword.length));
    return found;
}

void write_selected_entry() {
    if (options.opt_labels) write_label_entry(options.net_number);
    else write_entry();
}

namespace {

// The header's end for a nodelist name and a line end: " via Nodelist: ",
// the name, two line ends, each line feed of the name written as the line
// end, as put_text writes it. A listing of every net writes one header for
// each net, all with the same end, which is put together once.
std::string_view header_end(std::string_view name, std::string_view line_end) {
    static std::string end, made_for_name, made_for_line_end;
    if (end.empty() || name != made_for_name || line_end != made_for_line_end) {
        made_for_name = name;
        made_for_line_end = line_end;
        end = " via Nodelist: ";
        for (char c : name) {
            if (c == '\n') end += line_end;
            else end += c;
        }
        end += line_end;
        end += line_end;
    }
    return end;
}

}  // namespace

void write_listing_header(bool after_empty_line, std::string_view net) {
    // "\n                LISTING FOR NET%s via Nodelist: %s%s\n\n" (the search) or
    // the same without the first "\n" (the net listing), with the net, the
    // base name and the extension (with its ".") of the nodelist's name; the
    // directory is not shown; for an archive, the member's. The net is a
    // field, so it holds no line feed and no NUL, and a file name holds no
    // NUL: every piece goes out as it stands.
    std::string_view name = archive_member_name(nodelist_file);
    if (name.empty()) name = options.in_name;
    std::size_t slash = name.rfind('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    text_output& out = *out_file;
    const std::string_view line_end = out.crlf ? "\r\n" : "\n";
    if (after_empty_line) put_bytes(out, line_end);
    put_bytes(out, "                LISTING FOR NET");
    put_bytes(out, net);
    put_bytes(out, header_end(name, line_end));
}

}  // namespace karven
