// driver/history: the weeks read in turn, each compared with the week
// before, and the changes written as they are found (a node's history
// once all weeks are read, since its first and last lists head it).
#include "driver/history.hpp"

#include "driver/changes_run.hpp"
#include "driver/database_run.hpp"
#include "driver/driver.hpp"
#include "driver/figures_run.hpp"
#include "driver/files.hpp"
#include "driver/run_options.hpp"
#include "driver/weeks.hpp"
#include "extract/changes.hpp"
#include "extract/extract.hpp"
#include "layouts/change_report.hpp"
#include "layouts/data_records.hpp"
#include "nodelist/address.hpp"
#include "packet/packet.hpp"
#include "platform/clock.hpp"
#include "platform/folder.hpp"
#include "platform/messages.hpp"
#include "platform/output.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace karven {

// Turns a folder of weekly lists into a report of what changed, each week compared with the last
// one that could be read before it. Control enters at run_history, which opens the week source and
// the output, takes the first week and hands it to one writer: database, figures, node histories
// or weekly changes. Node histories are gathered in memory and written after the last week, while
// weekly changes go out from the callback given to visit_history_weeks. Both loops expect the
// first week to be already in `week`, and fetch the next one only at the end of a pass.
std::string iso_date(int year, int day) {
    char text[32];
    if (year <= 0) {
        std::snprintf(text, sizeof text, "day %03d", day);
        return text;
    }
    static constexpr int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Takes whole months off the day until the rest fits in one. Day 60 of 2016 leaves 29 after
    // January, which fits the leap February: 2016-02-29. In 2014 the 29 exceeds 28, so 1 is left
    // for March: 2014-03-01. Stopping at index 11 gives December whatever remains and keeps the
    // table from being read past its end.
    int month = 0, left = day;
    for (; month < 11; ++month) {
        const int days = month_days[month] + (month == 1 && days_in_year(year) == 366 ? 1 : 0);
        if (left <= days) break;
        left -= days;
    }
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month + 1, left);
    return text;
}

namespace {

// A week as the report names it: "NODEDIFF.129 of 2014-05-09".
struct week_label {
    std::string name;
    std::string date;
};

week_label label_of(const week_list& week) { return {week.name, iso_date(week.year, week.day)}; }

// Dereferences run_output, so it may be called only once the output is open.
std::string shown_label(const week_label& label) { return listed_name(base_name(label.name), *run_output) + " of " + label.date; }

// One change of a node, and the week it was seen in.
struct dated_change {
    week_label week;
    entry_change change;
};

// What is known of one /F node so far.
struct node_history {
    std::string typed;
    node_address wanted;
    std::optional<week_label> first, last;
    std::size_t weeks_in = 0;
    std::vector<dated_change> changes;
};

// A negative wanted zone stands for any zone; net and node must always be equal.
bool matches(const node_address& wanted, const entry_address& a) {
    return (wanted.zone < 0 || wanted.zone == a.zone) && wanted.net == a.net && wanted.node == a.node;
}

// True when the change is of the node: at its address, or a move away
// from it.
bool concerns(const node_address& wanted, const entry_change& c) {
    return matches(wanted, c.address) || (c.kind == change_kind::moved && matches(wanted, c.old_address));
}

// Follows the node into this week's list: whether it is listed, and the
// changes of the week that are its own.
void follow_node(node_history& node, const listed_entries& week, const std::vector<entry_change>& changes,
                 const week_label& label) {
    // Changes are collected before the test for being listed, since a change can concern the node
    // in a week whose list no longer holds it. They are copied because the week's own vector is
    // gone after the pass.
    for (const entry_change& c : changes)
        if (concerns(node.wanted, c)) node.changes.push_back({label, c});
    const bool listed =
        std::any_of(week.entries.begin(), week.entries.end(), [&](const listed_entry& e) { return matches(node.wanted, e.address); });
    if (!listed) return;
    // The first label is set once and the last one overwritten each time, so gaps show only in the
    // count: a node in weeks 1, 2 and 4 has first 1, last 4 and weeks_in 3.
    if (!node.first) node.first = label;
    node.last = label;
    ++node.weeks_in;
}

std::string address_text(const node_history& node) {
    const node_address& a = node.wanted;
    return format_address(a.zone, a.net, a.node);
}

void write_node_text(text_output& out, const node_history& node, std::size_t weeks, const week_label& from,
                     const week_label& to) {
    print(out, "History of %s in %s lists from %s to %s\n", address_text(node), std::to_string(weeks), from.date, to.date);
    // first and last are set together, so this return also guards the dereference of both below.
    if (!node.first) {
        print(out, "Not listed in any of them\n\n");
        return;
    }
    print(out, "First listed in %s, last in %s, listed in %s of the lists\n\n", shown_label(*node.first), shown_label(*node.last),
          std::to_string(node.weeks_in));
    for (const dated_change& c : node.changes) write_one_change(out, c.change, c.week.date + "  ");
    if (node.changes.empty()) print(out, "Nothing changed.\n");
    put_text(out, "\n");
}

void write_node_json(text_output& out, const node_history& node, std::size_t weeks) {
    // Each change is passed on alone with its own date, because a node's changes come from
    // different weeks. The summary object follows them; its first and last keys are left out for a
    // node that was never listed.
    for (const dated_change& c : node.changes) write_change_json(out, {c.change}, c.week.date);
    put_bytes(out, "{\"history\":\"");
    put_bytes(out, address_text(node));
    put_bytes(out, "\",\"lists\":");
    put_bytes(out, std::to_string(weeks));
    put_bytes(out, ",\"listed\":");
    put_bytes(out, std::to_string(node.weeks_in));
    if (node.first) {
        put_bytes(out, ",\"first\":\"" + node.first->date + "\",\"first_list\":");
        write_json_text(out, base_name(node.first->name));
        put_bytes(out, ",\"last\":\"" + node.last->date + "\",\"last_list\":");
        write_json_text(out, base_name(node.last->name));
    }
    put_bytes(out, "}\n");
}

// The entries of a week that the selection takes.
listed_entries read_week_entries(week_list& week, const selection& chosen) {
    progress("Reading %s, %s\n", shown_name(week.name), iso_date(week.year, week.day));
    return read_listed_entries(week.input, chosen);
}

// The node histories of /F, written once every week is read.
bool write_node_histories(week_source& weeks, week_list& week, text_output& out, const selection& whole) {
    std::vector<node_history> nodes;
    for (const std::string& typed : options.find_addresses) {
        node_history node{typed, {}, {}, {}, 0, {}};
        (void)parse_address(typed, node.wanted);  // checked when the switch was read
        nodes.push_back(std::move(node));
    }
    listed_entries previous;
    std::optional<week_label> from, to;
    std::size_t count = 0;
    for (bool more = is_open(week.input); more; more = next_week(weeks, week)) {
        listed_entries entries = read_week_entries(week, whole);
        // A week that cannot be read leaves previous, count and the labels as they were, so the
        // next readable week is compared with the last good one.
        if (report_week_read_failure(weeks, week)) continue;
        const week_label label = label_of(week);
        // With count at 0 there is no earlier list; comparing with the empty one would turn the
        // whole first list into changes.
        const std::vector<entry_change> changes =
            count > 0 ? compare_entries(previous.entries, entries.entries) : std::vector<entry_change>();
        for (node_history& node : nodes) follow_node(node, entries, changes, label);
        if (!from) from = label;
        to = label;
        ++count;
        // The move comes last, as the comparison and follow_node above still need the entries.
        previous = std::move(entries);
    }
    // Without a single readable week nothing is written, and from and to, dereferenced below,
    // would be empty.
    if (count == 0) return false;
    bool any = false;
    const records_form form = whole.records;
    // A positive append_start suppresses the header row, so that rows added behind earlier output
    // get no second one.
    if (form == records_form::csv && out.append_start <= 0) write_change_csv_header(out, true);
    for (const node_history& node : nodes) {
        any = any || node.first.has_value();
        if (!node.first) warn("\nNode %s is in none of the %s lists\n", address_text(node), std::to_string(count));
        if (form == records_form::json) write_node_json(out, node, count);
        else if (form == records_form::csv)
            for (const dated_change& c : node.changes) write_change_csv(out, {c.change}, c.week.date, true);
        else write_node_text(out, node, count, *from, *to);
    }
    return any;
}

// The changes of every week against the week before, written week by week.
bool write_weekly_changes(week_source& weeks, week_list& week, text_output& out, const selection& chosen) {
    std::optional<week_label> previous_label;
    bool any_entry = false;
    std::size_t compared = 0;
    const listed_entries last = visit_history_weeks(weeks, week, chosen, [&](const history_week& w) {
        const week_label label{w.week.name, w.date};
        // Remembers whether the selection took an entry in at least one week, which separates a
        // selection that matches nothing from weeks that merely did not change.
        any_entry = any_entry || w.entries.found_any;
        if (w.changes) {
            // The blank line separates text reports from each other, so it is left out before the
            // first one and in the record forms.
            if (compared > 0 && chosen.records == records_form::none) put_text(out, "\n");
            write_changes_as_asked(out, {shown_label(*previous_label), shown_label(label), scope_of(chosen)}, *w.changes,
                                   label.date, compared == 0);
            ++compared;
        }
        // Set only after the report, which needs the label of the week before. The label holds
        // copies of name and date, as the week object is filled anew by next_week.
        previous_label = label;
        // A failed output ends the reading of further weeks.
        return !out.failed;
    });
    // An unset previous_label means that no week was read, and then neither message is given. The
    // folder takes the place of the list name, since the selection failed in all of the lists read
    // and not in one.
    if (previous_label && !any_entry) {
        selection in_history = chosen;
        in_history.list_name = options.history_folder;
        say_nothing_selected(last, in_history);
    }
    else if (previous_label && compared == 0) say("\nOnly one list in the history: nothing to compare it with\n");
    // Two weeks with selected entries count as found even when nothing changed between them; a
    // single week does not, having been compared with nothing.
    return compared > 0 && any_entry;
}

// The switches a history has no use for.
void warn_about_unused_switches() {
    if (options.opt_changes) warn("WARNING --history compares the weeks of its folder: /W is not used with it\n\n");
    if (options.have_input || !options.diff_names.empty())
        warn("WARNING --history reads the lists of its folder: /I and /U are not used with it\n\n");
    if (options.opt_find && (options.net_mode || asks_search_or_every_net(options)))
        warn("WARNING /F follows nodes by their address: /N, /S and /K are not used with it\n\n");
    if (options.opt_comments) warn("WARNING --history compares entries: /C is not used with it\n\n");
    if (options.opt_stats || !options.page_name.empty())
        warn("WARNING --history compares the weeks: --stats and --html are not used with it\n\n");
    if (options.opt_dial || options.opt_terse || options.opt_raw || options.opt_positional || options.opt_labels)
        warn("WARNING --history writes a report of its own: /D, /L, /P, /R and /T are not used with it\n\n");
}

}  // namespace

listed_entries visit_history_weeks(week_source& weeks, week_list& week, const selection& chosen,
                                   const std::function<bool(const history_week&)>& visit) {
    listed_entries previous;
    bool have_previous = false;
    for (bool more = is_open(week.input); more; more = next_week(weeks, week)) {
        listed_entries entries = read_week_entries(week, chosen);
        if (report_week_read_failure(weeks, week)) continue;
        // The optional keeps two cases apart for the visitor: a null pointer when there was no
        // week to compare with, and an empty vector when the comparison found no change.
        std::optional<std::vector<entry_change>> changes;
        if (have_previous) changes = compare_entries(previous.entries, entries.entries);
        // The history_week refers to the locals of this pass, so a visitor must copy what it wants
        // to keep after it returns.
        const bool go_on = visit({week, iso_date(week.year, week.day), entries, changes ? &*changes : nullptr});
        // Done before the stop is acted on, so that the list returned is the one last visited,
        // also when the visitor ended the loop. It is empty when no week could be read.
        previous = std::move(entries);
        have_previous = true;
        if (!go_on) break;
    }
    return previous;
}

int run_history(bool& found) {
    found = false;
    progress("\nReading the history in %s\n", shown_name(options.history_folder));
    week_source weeks;
    if (!open_week_source(weeks, options.history_folder)) {
        say("\n");
        return abort_run();
    }
    // Comes after the week source is opened, and before any branch that writes to run_output.
    if (open_history_output() != 0) return 1;
    progress("\nProcessing...\n");
    const bool figures = asks_for_figures(options);
    if (!figures) warn_about_unused_switches();
    // The first week tells the lists' character set.
    week_list week;
    if (next_week(weeks, week)) {
        // settle_charset takes no argument, so the week's input is lent to the global
        // nodelist_file for the call. The second swap gives it back; without it the loops below
        // would start without the first list.
        std::swap(nodelist_file, week.input);
        settle_charset();
        std::swap(nodelist_file, week.input);
    }
    const selection chosen = selection_of_switches();
    // The database run is not handed run_output and returns before a packet header could be
    // written.
    if (options.opt_sqlite) {
        found = store_weeks(weeks, week, chosen);
        close_week_source(weeks);
        if (!found) note_shortfall();
        return 0;
    }
    // --html alone writes no run output.
    const bool posting = options.opt_echo && run_output;
    const packet_setup packet = posting ? packet_of_switches() : packet_setup{};
    if (posting) write_packet_header(*run_output, packet);
    if (figures) {
        // Takes the pointer itself, as run_output may be null here; the other two branches
        // dereference it.
        found = write_history_figures(weeks, week, run_output, chosen);
    } else if (options.opt_find) {
        // Only the record form is carried over from the switches. follow_node looks for its
        // addresses among the entries read, so a narrowed list would make a node seem unlisted.
        selection whole;
        whole.records = chosen.records;
        found = write_node_histories(weeks, week, *run_output, whole);
    } else {
        found = write_weekly_changes(weeks, week, *run_output, chosen);
    }
    close_week_source(weeks);
    if (!found) note_shortfall();
    if (posting && found && !run_output->failed) write_message_trailer(*run_output, packet);
    return 0;
}

}  // namespace karven
