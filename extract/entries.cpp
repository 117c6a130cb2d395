// extract/entries: head entries, entry output and the header line.
#include "extract/entries.hpp"

#include "driver/files.hpp"
#include "driver/run_options.hpp"
#include "layouts/layouts.hpp"
#include "platform/output.hpp"

namespace karven {

bool is_head_keyword(std::string_view keyword) {
    return keyword == "Host" || keyword == "Zone" || keyword == "Region";
}

void write_selected_entry() {
    if (options.opt_labels) write_label_entry(options.net_number);
    else write_entry();
}

void write_listing_header(std::string_view format, std::string_view net) {
    // The base name and the extension (with its ".") of the nodelist's name;
    // the directory is not shown.
    std::string_view name = options.in_name;
    std::size_t slash = name.rfind('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) dot = name.size();
    print(*out_file, format, net, name.substr(0, dot), name.substr(dot));
}

}  // namespace karven
