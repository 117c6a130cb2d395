// driver/figures_run: the page file, and the figures written where asked.
#include "driver/figures_run.hpp"

#include "driver/changes_run.hpp"
#include "driver/files.hpp"
#include "driver/history.hpp"
#include "extract/changes.hpp"
#include "extract/stats.hpp"
#include "layouts/change_report.hpp"
#include "layouts/html_page.hpp"
#include "nodelist/line_reader.hpp"
#include "platform/folder.hpp"
#include "platform/messages.hpp"
#include "platform/whole_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace karven {

namespace {

// Its open state carries the request for a page: open_page_file opens it, the two writers below
// test it with is_open, and close_page_file resets it.
text_output page_stream;

// True when `a` and `b` name one file: the same name, or the same file
// under two names.
bool same_target(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (a == b) return true;
    // A name that no file has yet makes stat fail, so it can match by spelling only. For existing
    // files, device and inode together find links and other paths to the same file.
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
    // Tested before open_replacing, so a refused name is never opened for writing. The nodelist
    // must be open by now, since names_input_file compares with its descriptor. Under /E the
    // output is a packet, and its name is not compared.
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
    // With --html alone the page is still written below, whatever `out` is.
    if (options.opt_stats && out) {
        if (options.data == run_options::data_layout::json) write_figures_json(*out, figures);
        else write_figures_text(*out, figures);
    }
    if (is_open(page_stream)) write_html_page(page_stream, figures);
    return true;
}

namespace {

// The change report of a week as text: written into a buffer that is
// held, never to a file.
std::string change_report_text(const change_report_head& head, const std::vector<entry_change>& changes) {
    text_output held;
    held.fd = STDOUT_FILENO;  // never written: a held stream only buffers
    held.held = true;
    held.buffer.resize(1 << 16);
    write_change_report(held, head, changes);
    // Only the first `used` bytes are text; the buffer itself is at least 65536 bytes long.
    return std::string(held.buffer.data(), held.used);
}

// The figures of a history as they come: the weeks' rows or array
// elements written at once, the page's few figures a week kept.
struct history_counting {
    text_output* out;
    bool json;
    bool page;
    std::size_t weeks = 0;
    history_figures history;
    list_figures last;
    std::string last_name, previous_name;
    std::vector<entry_change> last_changes;
    bool any = false;
};

void count_week(history_counting& h, const history_week& w, const selection& chosen) {
    // A copy, so that each week is counted under its own list name while `chosen` stays as it was
    // for the next week.
    selection of_week = chosen;
    of_week.list_name = w.week.name;
    rewind_input(w.week.input);
    list_figures figures;
    // The count must stand left of ||. The other way round, the first week with an entry would
    // make h.any true and every later week would go uncounted, with empty figures.
    h.any = count_selected_entries(w.week.input, of_week, figures) || h.any;
    const std::string name = base_name(w.week.name);
    if (h.out) {
        if (h.json) write_week_figures_json(*h.out, w.date, name, figures, h.weeks == 0);
        else {
            if (h.weeks == 0) write_week_figures_head(*h.out);
            write_week_figures_row(*h.out, w.date, name, figures);
        }
    }
    // Raised only after the rows are written, because zero marks the first week: it brings the
    // table head, or tells the JSON writer that no element came before.
    ++h.weeks;
    if (!h.page) return;
    week_figures week{w.date, figures.entries, figures.zones, w.changes != nullptr, {}};
    if (w.changes) {
        week.changes = count_changes(*w.changes);
        h.last_changes = *w.changes;
    }
    h.history.weeks.push_back(std::move(week));
    // The old last name moves on before it is overwritten. After weeks A, B and C, previous_name
    // holds B and last_name holds C, the pair that the change report names.
    h.previous_name = std::move(h.last_name);
    h.last_name = name + " of " + w.date;
    // Moved last, since the week's row and its entry in the history read `figures` above.
    h.last = std::move(figures);
}

}  // namespace

bool write_history_figures(week_source& weeks, week_list& week, text_output* out, const selection& chosen) {
    warn_about_unused_switches();
    // The values follow the order of the fields, so a field added in the middle shifts them.
    // Without --stats `out` becomes null, and count_week then writes no rows.
    history_counting h{options.opt_stats ? out : nullptr, options.data == run_options::data_layout::json,
                       is_open(page_stream), 0, {}, {}, {}, {}, {}, false};
    (void)visit_history_weeks(weeks, week, chosen, [&](const history_week& w) {
        count_week(h, w, chosen);
        return !(h.out && h.out->failed);
    });
    // The array is ended even when no week came; the flag tells the writer whether it has
    // elements.
    if (h.out && h.json) write_week_figures_json_end(*h.out, h.weeks > 0);
    if (h.page && h.weeks > 0) {
        // One week alone has no earlier list to compare with, so the report needs at least two.
        if (h.history.weeks.size() > 1)
            h.history.last_changes = list_text_in_utf8(
                change_report_text({h.previous_name, h.last_name, scope_of(chosen)}, h.last_changes));
        write_history_page(page_stream, h.last, h.history);
    }
    // The page above depends on the number of weeks, not on this result: weeks without a selected
    // entry still fill it, and the caller learns of that here.
    return h.any;
}

bool close_page_file(bool keep) {
    if (!is_open(page_stream)) return true;
    // A failed write overrides `keep`, so a page cut short does not take its name.
    const bool kept = keep && !page_stream.failed;
    const int error = page_stream.error;
    const bool closed = close_output(page_stream, kept);
    // An error found in the stream after closing comes first; otherwise the one saved before
    // closing is reported.
    const int reason = page_stream.error != 0 ? page_stream.error : error;
    // Reset on success and failure alike, so a second call returns true at once and a later run in
    // the same process starts without a page.
    page_stream = text_output{};
    if (closed) return true;
    say("\n*** Error writing %s ***\n", shown_name(options.page_name));
    if (reason != 0) say_reason(reason);
    return false;
}

}  // namespace karven
