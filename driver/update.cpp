// driver/update: the diffs found and put in order, the old list chosen,
// each new list named and written whole.
#include "driver/update.hpp"

#include "driver/files.hpp"
#include "driver/named_files.hpp"
#include "driver/newest_list.hpp"
#include "platform/messages.hpp"
#include "nodelist/crc.hpp"
#include "nodelist/list_names.hpp"
#include "nodelist/nodediff.hpp"
#include "nodelist/pointlist.hpp"
#include "platform/clock.hpp"
#include "platform/folder.hpp"
#include "platform/output.hpp"
#include "platform/whole_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace karven {

namespace {

struct diff_file {
    std::string name;
    std::string member;  // the file inside, for an archive
    nodediff_head head;
    std::optional<list_date> from;  // the date of the list it edits
};

// One step of the chain: the diff, and the names of the list it edits and
// of the list it makes.
struct update_step {
    const diff_file* diff;
    std::string old_name;
    std::string new_name;
    bool crc_optional = false;  // a pointlist's first line may state no CRC
};

// "day 191", as the list's first line dates it.
std::string day_text(const std::optional<list_date>& date) {
    if (!date) return "a list without a day number";
    char text[16];
    std::snprintf(text, sizeof text, "day %03d", date->day);
    return text;
}

bool same_date(const std::optional<list_date>& a, const std::optional<list_date>& b) {
    return a && b && a->year == b->year && a->day == b->day;
}

// True when `date` is known and a list of `than` is later.
bool is_older(const std::optional<list_date>& date, const std::optional<list_date>& than) {
    return date && than && is_later(*than, *date);
}

std::nullopt_t fail_update() {
    say("\n");
    (void)abort_run();
    return std::nullopt;
}

// Opens a list or a diff. Returns false after saying why it cannot be read.
bool open_to_read(text_input& in, const std::string& name) {
    if (const int error = open_input(in, name); error != 0) {
        report_open_failure(name, error);
        return false;
    }
    note_input_file(in.fd);
    return check_archive(in, name);
}

// Reads the first lines of a list or a diff (and, for an archive, the
// name of the file inside). Returns diff_fault::none, empty_diff, or
// diff_unreadable for a file that cannot be read; with `report`, after
// saying why.
diff_fault read_head(const std::string& name, nodediff_head& head, bool report, std::string* member = nullptr) {
    text_input in;
    if (report ? !open_to_read(in, name) : open_input(in, name) != 0 || !(in.kind == file_kind::text || in.member)) {
        close_input(in);
        return diff_fault::diff_unreadable;
    }
    if (member) *member = archive_member_name(in);
    const diff_fault fault = read_nodediff_head(in, head);
    if (report) report_read_failure(in, name);
    close_input(in);
    return fault;
}

// Reads the first lines of a diff into `diffs`. A file that a wildcard
// matched and that is empty or no nodediff is passed over with a line that
// says so, since a folder of diffs may hold other files. Returns false
// after saying why the diff cannot be used.
bool add_diff(const named_file& file, std::vector<diff_file>& diffs) {
    diff_file diff{file.name, {}, {}, {}};
    const diff_fault fault = read_head(diff.name, diff.head, true, &diff.member);
    if (fault == diff_fault::diff_unreadable) return false;
    const bool empty = fault == diff_fault::empty_diff;
    if (file.by_wildcard && (empty || !diff.head.has_commands)) {
        progress("Skipping %s: %s\n", shown_name(diff.name),
                 empty ? "it is empty" : "it is no nodediff, its second line is no A, C or D command");
        return true;
    }
    if (empty) {
        say("\n*** Error: %s is empty ***\n", shown_name(diff.name));
        return false;
    }
    diff.from = read_list_date(diff.head.old_first_line);
    diffs.push_back(std::move(diff));
    return true;
}

// Every diff that the /U switches name, each once, with its first lines.
bool gather_diffs(const update_request& request, std::vector<diff_file>& diffs) {
    std::vector<named_file> names;
    for (const std::string& typed : request.diff_names)
        if (!find_named_files(typed, names)) return false;
    std::vector<std::string> seen;
    for (const named_file& file : names) {
        if (std::find(seen.begin(), seen.end(), file.name) != seen.end()) continue;
        seen.push_back(file.name);
        if (!add_diff(file, diffs)) return false;
    }
    if (diffs.empty()) say("\n*** Error: none of the files /U names is a nodediff ***\n");
    return !diffs.empty();
}

// The first line of a list, or nothing when it cannot be read; with
// `report`, after saying why.
std::optional<std::string> first_line_of(const std::string& name, bool report) {
    nodediff_head head;  // a list's first line is read as a diff's is
    if (read_head(name, head, report) != diff_fault::none) return std::nullopt;
    return head.old_first_line;
}

bool fits_a_diff(const std::string& first_line, const std::vector<diff_file>& diffs) {
    return std::any_of(diffs.begin(), diffs.end(), [&](const diff_file& d) { return d.head.old_first_line == first_line; });
}

// The diff that edits the oldest list.
const diff_file& oldest_diff(const std::vector<diff_file>& diffs) {
    return *std::min_element(diffs.begin(), diffs.end(), [](const diff_file& a, const diff_file& b) {
        return a.from && (!b.from || is_later(*b.from, *a.from));
    });
}

// True when `name` may begin with the first line a diff edits: a plain
// file whose first bytes are one, or an archive (read only when asked).
// Spares reading a line of each unrelated file of the folder.
bool may_start_like_a_diff(const std::string& name, const std::vector<diff_file>& diffs) {
    text_input in;
    if (open_input(in, name) != 0) {
        close_input(in);
        return false;
    }
    bool may = in.kind != file_kind::text;
    if (!may) {
        std::size_t longest = 0;
        for (const diff_file& d : diffs) longest = std::max(longest, d.head.old_first_line.size());
        std::string start(longest, '\0');
        const ssize_t got = ::pread(in.fd, start.data(), start.size(), 0);
        start.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        may = std::any_of(diffs.begin(), diffs.end(),
                          [&](const diff_file& d) { return start.starts_with(d.head.old_first_line); });
    }
    close_input(in);
    return may;
}

// The files of the current folder that may be lists: the weekly names
// newest first, then the others in the order of their names.
std::vector<std::string> files_to_look_at() {
    std::vector<std::string> names = list_nodelists_newest_first("", read_local_time());
    for (const std::string& name : list_folder(""))
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    return names;
}

// The list in the current folder, whatever its name, whose first line a
// diff edits and whose second is no command (a diff begins with the same
// line): of several, the one its first line dates latest, then the first
// in the order of files_to_look_at.
bool find_list_by_first_line(const std::vector<diff_file>& diffs, std::string& name, std::string& first_line) {
    std::optional<list_date> best_date;
    for (const std::string& candidate : files_to_look_at()) {
        if (std::any_of(diffs.begin(), diffs.end(), [&](const diff_file& d) { return d.name == candidate; })) continue;
        if (!may_start_like_a_diff(candidate, diffs)) continue;
        nodediff_head head;
        if (read_head(candidate, head, false) != diff_fault::none || head.has_commands ||
            !fits_a_diff(head.old_first_line, diffs))
            continue;
        const std::optional<list_date> date = read_list_date(head.old_first_line);
        if (!name.empty() && !is_older(best_date, date)) continue;
        name = candidate;
        first_line = head.old_first_line;
        best_date = date;
    }
    if (!name.empty()) return true;
    const diff_file& oldest = oldest_diff(diffs);
    say("\n*** Error: no nodelist in this folder fits %s: it is for %s ***\n", shown_name(oldest.name), day_text(oldest.from));
    return false;
}

// The /I list; else the list in the current folder that a diff fits.
// Returns false after saying why there is none.
bool choose_old_list(const update_request& request, const std::vector<diff_file>& diffs, std::string& name,
                     std::string& first_line) {
    if (!request.old_list) return find_list_by_first_line(diffs, name, first_line);
    name = *request.old_list;
    if (name == "-") {
        say("\n*** Error: /U updates a nodelist file; standard input cannot be one ***\n");
        return false;
    }
    const std::vector<std::string> others = other_case_names(name);
    if (auto found = std::find_if(others.begin(), others.end(), file_exists); !file_exists(name) && found != others.end())
        name = *found;
    std::optional<std::string> first = first_line_of(name, true);
    if (first) first_line = *first;
    return first.has_value();
}

// Two diffs for one day that make different lists: which is right cannot
// be told, and neither is applied. Two that make the same list (a diff and
// its archive) are one: the second is passed over. Diffs for lists older
// than `start` are skipped anyway. Returns false after naming both.
bool drop_copies_of_one_day(std::vector<diff_file>& diffs, const std::optional<list_date>& start) {
    std::vector<diff_file> kept;
    for (diff_file& diff : diffs) {
        const auto other = std::find_if(kept.begin(), kept.end(), [&](const diff_file& k) {
            // Without a year, one day number stands for a day of every year.
            return k.head.old_first_line == diff.head.old_first_line || (same_date(k.from, diff.from) && k.from->year != 0);
        });
        if (other == kept.end() || is_older(diff.from, start)) {
            kept.push_back(std::move(diff));
            continue;
        }
        const nodediff_head &a = other->head, &b = diff.head;
        const bool same = a.old_first_line == b.old_first_line && a.new_first_line == b.new_first_line &&
                          a.new_first_line_known == b.new_first_line_known &&
                          (a.new_first_line_known || have_same_bytes(other->name, diff.name));
        if (!same) {
            say("\n*** Error: %s and %s are two different nodediffs for %s: remove the wrong one ***\n",
                shown_name(other->name), shown_name(diff.name), day_text(diff.from));
            return false;
        }
        progress("Skipping %s: it makes the same list as %s\n", shown_name(diff.name), shown_name(other->name));
    }
    diffs = std::move(kept);
    return true;
}

// The old list's name with the new list's day number as its extension:
// the day its first line states, else the diff's (or its member's) own.
std::string new_list_name(const std::string& old_name, const diff_file& diff) {
    std::string day;
    if (const std::optional<list_date> date = read_list_date(diff.head.new_first_line);
        diff.head.new_first_line_known && date)
        day = list_extension(date->day).substr(1);
    if (day.empty()) day = three_digit_extension(diff.name);
    if (day.empty()) day = three_digit_extension(diff.member);
    if (day.empty()) return {};
    const std::string base = base_name(old_name);
    return folder_part(old_name) + base.substr(0, base.rfind('.')) + "." + day;
}

// Says why a diff could not be applied.
void report_fault(const diff_outcome& outcome, const update_step& step, const text_input& old_list,
                  const text_input& diff) {
    const std::string& name = step.diff->name;
    const std::string line = std::to_string(outcome.diff_line);
    switch (outcome.fault) {
        case diff_fault::none: break;
        case diff_fault::empty_diff: say("\n*** Error: %s is empty ***\n", shown_name(name)); break;
        case diff_fault::first_line_differs:
            say("\n*** %s does not fit %s: it is for %s ***\n", shown_name(name), shown_name(step.old_name), day_text(step.diff->from));
            break;
        case diff_fault::not_a_command:
            say("\n*** Error in %s line %s: >%s< is no command (A, C or D and a count) ***\n", shown_name(name), line,
                shown_name(std::string_view(outcome.command).substr(0, 80)));
            break;
        case diff_fault::zero_count:
            say("\n*** Error in %s line %s: >%s< has a count of 0 ***\n", shown_name(name), line, shown_name(outcome.command));
            break;
        case diff_fault::past_old_end:
            say("\n*** Error in %s line %s: the command runs past the end of %s, which has %s lines ***\n", shown_name(name),
                line, shown_name(step.old_name), std::to_string(outcome.old_line));
            break;
        case diff_fault::past_diff_end:
            say("\n*** Error in %s line %s: the command adds more lines than follow it ***\n", shown_name(name), line);
            break;
        case diff_fault::old_lines_left:
            say("\n*** Error in %s line %s: it ends, but %s goes on at line %s ***\n", shown_name(name), line, shown_name(step.old_name),
                std::to_string(outcome.old_line));
            break;
        case diff_fault::no_crc:
            say("\n*** Error in %s: the first line of the list it makes states no CRC ***\n", shown_name(name));
            break;
        case diff_fault::crc_differs:
            say("\n*** Error: the CRC of %s made with %s is %s, its first line says %s: %s may have been edited or "
                "damaged ***\n",
                shown_name(step.new_name), shown_name(name), crc_text(outcome.crc, outcome.stated_digits), crc_text(outcome.stated, outcome.stated_digits), shown_name(step.old_name));
            break;
        case diff_fault::old_unreadable: report_read_failure(old_list, step.old_name); break;
        case diff_fault::diff_unreadable: report_read_failure(diff, name); break;
    }
}

void report_write_failure(const text_output& out, const std::string& name) {
    say("\n*** Error writing %s ***\n", shown_name(name));
    if (out.error != 0) say_reason(out.error);
}

// Makes one list of the chain. Returns false after saying why not; then
// nothing of it is written.
bool make_list(const update_step& step) {
    progress("Updating %s with %s\n", shown_name(step.old_name), shown_name(step.diff->name));
    text_input old_list, diff;
    if (!open_to_read(old_list, step.old_name)) return false;
    if (!open_to_read(diff, step.diff->name)) {
        close_input(old_list);
        return false;
    }
    text_output out;
    if (const int error = open_new_version(out, step.new_name); error != 0) {
        close_input(old_list);
        close_input(diff);
        say("\n*** Error writing %s ***\n", shown_name(step.new_name));
        say_reason(error);
        return false;
    }
    diff_outcome outcome = apply_nodediff(old_list, diff, out);
    // The list is whole by the time its missing CRC is found.
    const bool without_crc = outcome.fault == diff_fault::no_crc && step.crc_optional;
    if (without_crc) outcome.fault = diff_fault::none;
    if (outcome.fault != diff_fault::none) report_fault(outcome, step, old_list, diff);
    close_input(old_list);
    close_input(diff);
    if (outcome.fault != diff_fault::none) {
        close_output(out, false);
        return false;
    }
    if (!flush_output(out)) {
        close_output(out, false);
        report_write_failure(out, step.new_name);
        return false;
    }
    const bool stale = file_exists(step.new_name);
    if (stale && holds_same_bytes(out, step.new_name)) {
        close_output(out, false);
        progress("%s is there already with the same bytes: left as it is\n", shown_name(step.new_name));
        return true;
    }
    if (!close_output(out, true)) {
        report_write_failure(out, step.new_name);
        return false;
    }
    if (stale) progress("Replaced %s, whose bytes were not the list %s makes\n", shown_name(step.new_name), shown_name(step.diff->name));
    if (without_crc) progress("Wrote %s, whose first line states no CRC\n", shown_name(step.new_name));
    else progress("Wrote %s, whose CRC %s is the one its first line states\n", shown_name(step.new_name),
                  crc_text(outcome.crc, outcome.stated_digits));
    return true;
}

// A list of the chain: its name and the date its first line gives it.
struct chain_list {
    std::string name;
    std::optional<list_date> date;
};

// The first list of `lists` that is later than `date`, else nullptr.
const chain_list* later_list(const std::vector<chain_list>& lists, const std::optional<list_date>& date) {
    const auto found = std::find_if(lists.begin(), lists.end(), [&](const chain_list& l) { return is_older(date, l.date); });
    return found == lists.end() ? nullptr : &*found;
}

// Says why each diff left out of the chain was not applied: one for a
// list older than one of the chain is skipped; one for a later list than
// the chain reached means the diff between is missing, and the run ends
// with status 2.
void report_left_diffs(const std::vector<const diff_file*>& left, const std::vector<chain_list>& lists) {
    const chain_list& reached = lists.back();
    const diff_file* first_beyond = nullptr;
    for (const diff_file* d : left) {
        if (is_older(reached.date, d->from)) {
            if (!first_beyond || is_older(d->from, first_beyond->from)) first_beyond = d;
        } else if (const chain_list* later = later_list(lists, d->from)) {
            progress("Skipping %s: it is for %s, and %s is later\n", shown_name(d->name), day_text(d->from), shown_name(later->name));
        } else {
            const auto same = std::find_if(lists.begin(), lists.end(), [&](const chain_list& l) { return same_date(l.date, d->from); });
            progress("Skipping %s: it is for %s, and does not fit %s\n", shown_name(d->name), day_text(d->from),
                     shown_name(same == lists.end() ? lists.front().name : same->name));
        }
    }
    if (first_beyond)
        warn("\nWARNING %s is for %s, but no nodediff makes that list from %s: %s is missing\n", shown_name(first_beyond->name),
             day_text(first_beyond->from), shown_name(reached.name), day_text(first_beyond->from));
    else if (lists.size() == 1)
        progress("No nodediff is later than %s\n", shown_name(reached.name));
}

// Applies the diffs in the order their first lines chain, from the old
// list on, each list made before the next diff is looked for. Returns
// false after saying why a list could not be made; those made before it
// stay, each whole and checked.
bool apply_chain(const std::vector<diff_file>& diffs, const std::string& old_name, const std::string& old_first,
                 bool pointlist, std::string& newest) {
    std::vector<bool> used(diffs.size(), false);
    std::vector<chain_list> lists = {{old_name, read_list_date(old_first)}};
    for (std::string first = old_first;;) {
        std::size_t i = 0;
        while (i < diffs.size() && (used[i] || diffs[i].head.old_first_line != first)) ++i;
        if (i == diffs.size()) break;
        used[i] = true;
        const update_step step{&diffs[i], lists.back().name, new_list_name(lists.back().name, diffs[i]), pointlist};
        if (step.new_name.empty()) {
            say("\n*** Error: %s names no day for the list it makes, in its first line or its name ***\n", shown_name(step.diff->name));
            return false;
        }
        if (step.new_name == step.old_name) {
            say("\n*** Error: %s would make %s again, the list it edits ***\n", shown_name(step.diff->name), shown_name(step.old_name));
            return false;
        }
        if (!make_list(step)) return false;
        // The list as written: its first line is known even when the diff
        // began by copying.
        const std::optional<std::string> made_first = first_line_of(step.new_name, true);
        if (!made_first) return false;
        first = *made_first;
        lists.push_back({step.new_name, read_list_date(first)});
    }
    std::vector<const diff_file*> left;
    for (std::size_t i = 0; i < diffs.size(); ++i)
        if (!used[i]) left.push_back(&diffs[i]);
    report_left_diffs(left, lists);
    newest = lists.back().name;
    return true;
}

void note_files_read(const std::vector<diff_file>& diffs, const std::vector<std::string>& old_names) {
    const auto note = [](const std::string& name) {
        const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return;
        note_input_file(fd);
        ::close(fd);
    };
    for (const std::string& name : old_names) note(name);
    for (const diff_file& diff : diffs) note(diff.name);
}

// A single diff named without a wildcard is the one asked for: one that
// does not fit the old list is an error, not a skip.
bool fits_when_alone(const update_request& request, const std::vector<diff_file>& diffs, const std::string& old_name,
                     const std::string& old_first) {
    const bool catching_up =
        diffs.size() > 1 || std::any_of(request.diff_names.begin(), request.diff_names.end(), is_name_pattern);
    if (catching_up || diffs.front().head.old_first_line == old_first)
        return true;
    say("\n*** %s does not fit %s: it is for %s ***\n", shown_name(diffs.front().name), shown_name(old_name),
        day_text(diffs.front().from));
    return false;
}

}  // namespace

namespace {

// True when the lines of the list show it is a pointlist.
bool is_pointlist(const std::string& name) {
    text_input in;
    const bool pointlist = open_input(in, name) == 0 && recognise_pointlist(peek_first_bytes(in)) != pointlist_format::none;
    close_input(in);
    return pointlist;
}

// A pointlist of the run, and the diffs that chain from it.
struct pointlist_update {
    std::string name;
    std::string first_line;
    std::vector<diff_file> diffs;
};

// Takes out of `pool` the diffs that chain from the list whose first line
// is `first`, as their first lines tell (a diff and its archive alike).
std::vector<diff_file> take_chain(std::vector<diff_file>& pool, std::string first) {
    std::vector<diff_file> chain;
    while (!first.empty()) {
        std::string next;
        for (auto it = pool.begin(); it != pool.end();) {
            if (it->head.old_first_line != first) {
                ++it;
                continue;
            }
            if (next.empty() && it->head.new_first_line_known) next = it->head.new_first_line;
            chain.push_back(std::move(*it));
            it = pool.erase(it);
        }
        first = next == first ? std::string() : next;
    }
    return chain;
}

// The pointlists of the run that diffs fit, each with its diffs. Returns
// false after saying why one cannot be read.
// `names` gets every pointlist the run reads, each once, as named.
bool gather_pointlist_updates(const update_request& request, std::vector<diff_file>& pool,
                              std::vector<pointlist_update>& updates, std::vector<std::string>& names) {
    std::vector<named_file> found;
    for (const std::string& typed : request.point_lists)
        if (!find_named_files(typed, found)) return false;
    for (const named_file& n : found) {
        if (std::find(names.begin(), names.end(), n.name) != names.end()) continue;
        names.push_back(n.name);
        const std::optional<std::string> first = first_line_of(n.name, true);
        if (!first) return false;
        std::vector<diff_file> chain = take_chain(pool, *first);
        if (!chain.empty()) updates.push_back({n.name, *first, std::move(chain)});
    }
    return true;
}

// Applies the diffs to one list, from `old_name` on. Returns false after
// saying why a list could not be made.
bool update_one_list(const update_request& request, std::vector<diff_file>& diffs, const std::string& old_name,
                     const std::string& old_first, bool pointlist, std::string& newest) {
    return drop_copies_of_one_day(diffs, read_list_date(old_first)) && fits_when_alone(request, diffs, old_name, old_first) &&
           apply_chain(diffs, old_name, old_first, pointlist, newest);
}

}  // namespace

std::optional<update_result> update_lists(const update_request& request) {
    std::vector<diff_file> diffs;
    std::vector<pointlist_update> point_updates;
    update_result result;
    if (!gather_diffs(request, diffs) || !gather_pointlist_updates(request, diffs, point_updates, result.point_lists))
        return fail_update();
    // The diffs that no pointlist of the run takes are for the nodelist.
    const bool for_nodelist = !diffs.empty();
    std::string old_name, old_first;
    if (for_nodelist && !choose_old_list(request, diffs, old_name, old_first)) return fail_update();
    // Every file the update reads is known before it writes anything, so
    // that an /O naming one of them is refused with nothing changed.
    std::vector<std::string> old_names;
    if (for_nodelist) old_names.push_back(old_name);
    for (const pointlist_update& u : point_updates) old_names.push_back(u.name);
    note_files_read(diffs, old_names);
    for (const pointlist_update& u : point_updates) note_files_read(u.diffs, {});
    if (refuse_output_naming_an_input()) return std::nullopt;
    for (pointlist_update& u : point_updates) {
        std::string newest;
        if (!update_one_list(request, u.diffs, u.name, u.first_line, true, newest)) return fail_update();
        *std::find(result.point_lists.begin(), result.point_lists.end(), u.name) = newest;
    }
    if (!for_nodelist) return result;
    // A pointlist that the folder's lists gave is one of the run's
    // pointlists; /I names the nodelist, whatever it holds.
    const bool pointlist = is_pointlist(old_name);
    std::string newest;
    if (!update_one_list(request, diffs, old_name, old_first, pointlist, newest)) return fail_update();
    if (pointlist && !request.old_list) result.point_lists.push_back(newest);
    else result.nodelist = newest;
    return result;
}

}  // namespace karven
