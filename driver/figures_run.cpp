// driver/figures_run: the page file, and the figures written where asked.
#include "driver/figures_run.hpp"

#include "driver/files.hpp"
#include "extract/stats.hpp"
#include "layouts/html_page.hpp"
#include "platform/messages.hpp"
#include "platform/whole_file.hpp"

#include <sys/stat.h>

namespace karven {

namespace {

text_output page_stream;

// True when `a` and `b` name one file: the same name, or the same file
// under two names.
bool same_target(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (a == b) return true;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// What the figures leave out of what was asked, said once.
void warn_about_unused_switches() {
    if (options.opt_comments || options.opt_find)
        warn("WARNING --stats and --html count the entries of /N, /S, /K or the whole list: /C and /F are not used "
             "with them\n\n");
    if (options.opt_stats && options.data == run_options::data_layout::csv)
        warn("WARNING The figures have no CSV form: /V is not used (/J writes them as JSON)\n\n");
    if (writes_page_alone(options) && (options.have_output || options.echo_given))
        warn("WARNING --html writes the page alone: /O and /E take the figures of --stats\n\n");
}

}  // namespace

int open_page_file() {
    if (options.page_name.empty()) return 0;
    const std::string& name = options.page_name;
    progress("Using PAGE FILE : %s\n", shown_name(name));
    if (names_input_file(name) || (options.have_output && !options.opt_echo && same_target(name, options.out_name))) {
        say("\n*** Error: PAGE FILE %s is the %s FILE ***\n\n", shown_name(name),
            names_input_file(name) ? "INPUT" : "OUTPUT");
        return abort_run();
    }
    if (const int error = open_replacing(page_stream, name); error != 0) {
        report_open_failure(name, error);
        say("\n");
        return abort_run();
    }
    page_stream.crlf = false;  // a web page has the line ends of the web server's system
    return 0;
}

bool write_figures(text_input& in, text_output* out, const selection& chosen) {
    warn_about_unused_switches();
    list_figures figures;
    if (!count_selected_entries(in, chosen, figures)) return false;
    if (options.opt_stats && out) {
        if (options.data == run_options::data_layout::json) write_figures_json(*out, figures);
        else write_figures_text(*out, figures);
    }
    if (is_open(page_stream)) write_html_page(page_stream, figures);
    return true;
}

bool close_page_file(bool keep) {
    if (!is_open(page_stream)) return true;
    const bool kept = keep && !page_stream.failed;
    const int error = page_stream.error;
    const bool closed = close_output(page_stream, kept);
    const int reason = page_stream.error != 0 ? page_stream.error : error;
    page_stream = text_output{};
    if (closed) return true;
    say("\n*** Error writing %s ***\n", shown_name(options.page_name));
    if (reason != 0) say_reason(reason);
    return false;
}

}  // namespace karven
