// extract/entries: head entries, entry output and the header line.
#include "extract/entries.hpp"

#include "driver/files.hpp"
#include "driver/run_options.hpp"
#include "layouts/layouts.hpp"
#include "nodelist/line_reader.hpp"
#include "nodelist/tokenizer.hpp"
#include "platform/output.hpp"

#include <cstring>

namespace karven {

bool is_head_keyword(std::string_view keyword) {
    if (keyword.size() == 4) return std::memcmp(keyword.data(), "Host", 4) == 0 || std::memcmp(keyword.data(), "Zone", 4) == 0;
    return keyword.size() == 6 && std::memcmp(keyword.data(), "Region", 6) == 0;
}

bool read_head_keyword(bool& head) {
    // A head keyword is the whole of the first field, so the line begins
    // with it, and most lines begin with something else: a comma, or
    // another keyword. Such a line has a first field unless it is empty,
    // begins a comment or a line end, or begins with an empty field (two
    // commas).
    const std::string_view text = line.node_line;
    const char first = text.empty() ? '\0' : text[0];
    const bool may_be_head = (first == 'H' && text.starts_with("Host")) || (first == 'Z' && text.starts_with("Zone")) ||
                             (first == 'R' && text.starts_with("Region"));
    if (!may_be_head) {
        head = false;
        return !(first == '\0' || first == ';' || first == '\n' || (first == ',' && text.size() > 1 && text[1] == ','));
    }
    field_span keyword;
    const bool found = find_field(0, keyword);
    head = found && is_head_keyword(line.node_line.substr(keyword.begin, keyword.length));
    return found;
}

void write_selected_entry() {
    if (options.opt_labels) write_label_entry(options.net_number);
    else write_entry();
}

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
    constexpr std::string_view title = "                LISTING FOR NET", via = " via Nodelist: ";
    const std::string_view line_end = out.crlf ? "\r\n" : "\n";
    const std::size_t size = (after_empty_line ? 3 : 2) * line_end.size() + title.size() + net.size() + via.size() + name.size();
    // A listing of every net writes one for each net, so it is written in
    // one piece: the net is a field and the name a file name, so neither
    // holds a NUL, and a name without a line feed needs no translation.
    if (size <= 4096 && name.find('\n') == std::string_view::npos) {
        char* at = reserve_output(out, size);
        for (std::string_view piece : {after_empty_line ? line_end : std::string_view(), title, net, via, name, line_end, line_end}) {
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
