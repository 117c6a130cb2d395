// extract/entries: head entries, entry output and the header line.
#include "extract/entries.hpp"

#include "driver/files.hpp"
#include "driver/run_options.hpp"
#include "layouts/layouts.hpp"
#include "nodelist/line_reader.hpp"
#include "nodelist/tokenizer.hpp"
#include "platform/output.hpp"

#include <cstring>
#include <string>

namespace karven {

bool is_head_keyword(std::string_view keyword) {
    if (keyword.size() == 4) return std::memcmp(keyword.data(), "Host", 4) == 0 || std::memcmp(keyword.data(), "Zone", 4) == 0;
    return keyword.size() == 6 && std::memcmp(keyword.data(), "Region", 6) == 0;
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

constexpr std::string_view title = "                LISTING FOR NET", via = " via Nodelist: ";

// The header's end for a nodelist name and line end: " via Nodelist: ",
// the name, two line ends. A listing of every net writes one header for
// each net, all with the same end, which is put together once.
std::string_view header_end(std::string_view name, std::string_view line_end) {
    static std::string end, made_for_name, made_for_line_end;
    if (end.empty() || name != made_for_name || line_end != made_for_line_end) {
        made_for_name = name;
        made_for_line_end = line_end;
        end = std::string(via) + std::string(name) + std::string(line_end) + std::string(line_end);
    }
    return end;
}

}  // namespace

void write_listing_header(bool after_empty_line, std::string_view net) {
    // "\n                LISTING FOR NET%s via Nodelist: %s%s\n\n" (the search) or
    // the same without the first "\n" (the net listing), with the net, the
    // base name and the extension (with its ".") of the nodelist's name; the
    // directory is not shown; for an archive, the member's.
    std::string_view name = archive_member_name(nodelist_file);
    if (name.empty()) name = options.in_name;
    std::size_t slash = name.rfind('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    text_output& out = *out_file;
    if (out.fd < 0) return;
    const std::string_view line_end = out.crlf ? "\r\n" : "\n";
    // In one piece where it can be: the net is a field and the name a file
    // name, so neither holds a NUL, and a name without a line feed needs no
    // translation.
    if (name.size() <= 2048 && name.find('\n') == std::string_view::npos) {
        const std::string_view end = header_end(name, line_end);
        const std::size_t size = (after_empty_line ? line_end.size() : 0) + title.size() + net.size() + end.size();
        char* at = reserve_output(out, size);
        for (std::string_view piece : {after_empty_line ? line_end : std::string_view(), title, net, end}) {
            if (piece.empty()) continue;  // an empty view may have no bytes to point at
            std::memcpy(at, piece.data(), piece.size());
            at += piece.size();
        }
        commit_output(out, size);
        return;
    }
    if (after_empty_line) put_line_end(out);
    put_bytes(out, title);
    put_text(out, net);
    put_bytes(out, via);
    put_text(out, name);  // the base name and the extension
    put_line_end(out);
    put_line_end(out);
}

}  // namespace karven
