// driver/changes_run: the /W run.
#include "driver/changes_run.hpp"

#include "driver/figures_run.hpp"
#include "driver/files.hpp"
#include "driver/run_options.hpp"
#include "extract/changes.hpp"
#include "extract/entries.hpp"
#include "layouts/change_report.hpp"
#include "nodelist/line_reader.hpp"
#include "platform/messages.hpp"

namespace karven {

namespace {

// Compares the entries of two lists under one selection and writes what differs. open_old_list
// fills the stream and the name declared here, write_changes reads both lists and hands the result
// to write_changes_as_asked, and close_old_list reports a failed read and clears the stream. The
// calls must come in that order, and the name has to outlive the reading because the closing
// message still uses it.
text_input old_list_file;
std::string old_list_name;  // as opened

}  // namespace

// The shrink case comes first because the driver also sets net_mode for /K, which would otherwise
// be described as a plain net. With net_zone "2" and net "5020" the net part reads "net 2:5020",
// and a search for "abc" there gives: entries holding "abc" in net 2:5020.
std::string scope_of(const selection& chosen) {
    if (chosen.shrink) {
        std::string scope = "zone " + chosen.shrink_zone;
        // all_regions drops the net as well, so zone 2 with all regions reads "zone 2" whatever
        // shrink_net holds.
        if (!chosen.all_regions) scope += ", region " + chosen.shrink_region;
        if (!chosen.all_regions && !chosen.all_nets) scope += ", net " + chosen.shrink_net;
        return scope;
    }
    const std::string net = "net " + (chosen.net_zone.empty() ? std::string() : chosen.net_zone + ":") + chosen.net;
    if (chosen.search) return "entries holding \"" + chosen.search_text + "\"" + (chosen.net_mode ? " in " + net : "");
    if (chosen.net_mode && !chosen.every_net) return net;
    return {};
}

namespace {

// The switches a comparison has no use for.
void warn_about_unused_switches() {
    if (options.opt_find) warn("WARNING /W compares the entries of /N, /S or /K, or all: /F is not used with it\n\n");
    if (options.opt_comments) warn("WARNING /W compares entries: /C is not used with it\n\n");
    if (options.opt_dial || options.opt_terse || options.opt_raw || options.opt_positional || options.opt_labels)
        warn("WARNING /W writes a report of its own: /D, /L, /P, /R and /T are not used with it\n\n");
}

}  // namespace

void check_change_switches() {
    // Only the switches can be tested here: the list /U starts from becomes known later, when the
    // update has run, and reaches open_old_list as update_start.
    if (options.opt_changes && options.changes_old_name.empty() && options.diff_names.empty())
        warn("WARNING /W without a list compares with the list /U starts from: name the old list (/W<old list>) or give /U\n\n");
    if (options.opt_changes && asks_for_figures(options))
        warn("WARNING /W compares lists and --stats or --html counts one: give one of them\n\n");
    if (options.only_changes && !options.opt_changes)
        warn("WARNING --only-changes is for /W: without it there are no changes to look for\n\n");
}

bool open_old_list(const std::string& update_start) {
    // A list named with /W wins over the one the update started from.
    old_list_name = options.changes_old_name.empty() ? update_start : options.changes_old_name;
    if (const int error = open_input(old_list_file, old_list_name); error != 0) {
        report_open_failure(old_list_name, error);
        (void)abort_run();
        return false;
    }
    note_input_file(old_list_file.fd);
    if (!check_archive(old_list_file, old_list_name)) {
        (void)abort_run();
        // A stream still open on this path is closed by close_old_list, which the driver calls
        // even after a failed opening.
        return false;
    }
    return true;
}

bool write_changes(text_output& out, const selection& chosen) {
    warn_about_unused_switches();
    // The copy differs from `chosen` only in its names, so both lists are cut by the same
    // selection and an entry cannot seem changed because the filters differ.
    selection old_chosen = chosen;
    old_chosen.opened_name = old_list_name;
    const std::string_view member = archive_member_name(old_list_file);
    old_chosen.list_name = member.empty() ? old_list_name : std::string(member);
    const change_report_head head{nodelist_shown_name(old_chosen.list_name), nodelist_shown_name(chosen.list_name),
                                  scope_of(chosen)};
    progress("\nComparing %s with %s\n", head.old_name, head.new_name);

    const listed_entries before = read_listed_entries(old_list_file, old_chosen);
    if (stopped_early(old_list_file)) return false;  // close_old_list says why
    // The driver's run_listing rewinds for the other listings, but this path does not go through
    // it.
    rewind_input(nodelist_file);
    const listed_entries now = read_listed_entries(nodelist_file, chosen);
    if (stopped_early(nodelist_file)) return false;
    // One empty side is no failure: a net found in just one of the lists still goes to the
    // comparison.
    if (!before.found_any && !now.found_any) {
        say_nothing_selected(now, chosen);
        note_shortfall();
        return false;
    }
    const std::vector<entry_change> changes = compare_entries(before.entries, now.entries);
    if (changes.empty() && options.only_changes) {
        say("\nNothing changed from %s to %s: %s (--only-changes)\n", head.old_name, head.new_name,
            options.opt_echo ? "no packet written" : "nothing written");
        // No shortfall is noted, unlike above. Returning false also discards the packet header
        // that the driver has already put into `out`.
        return false;
    }
    write_changes_as_asked(out, head, changes);
    return true;
}

void write_changes_as_asked(text_output& out, const change_report_head& head, const std::vector<entry_change>& changes,
                            std::string_view date, bool first_in_output) {
    const bool dated = !date.empty();
    switch (options.data) {
        case run_options::data_layout::none: write_change_report(out, head, changes); break;
        case run_options::data_layout::json: write_change_json(out, changes, date); break;
        case run_options::data_layout::csv:
            // An append_start of 500 means rows are there already and suppresses the header.
            // `dated` goes to header and rows alike, so calls that share one output must agree on
            // having a date.
            if (first_in_output && out.append_start <= 0) write_change_csv_header(out, dated);
            write_change_csv(out, changes, date, dated);
            break;
    }
}

bool close_old_list() {
    if (!is_open(old_list_file)) return true;
    const bool sound = !report_read_failure(old_list_file, old_list_name);
    close_input(old_list_file);
    // The driver's reset_run does not touch this stream, so a later run in the same process relies
    // on its being cleared here.
    old_list_file = text_input{};
    return sound;
}

}  // namespace karven
