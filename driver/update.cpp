// driver/update: the diffs found and put in order, the old list chosen,
// each new list named and written whole.
#include "driver/update.hpp"

#include "driver/files.hpp"
#include "driver/newest_list.hpp"
#include "driver/run_options.hpp"
#include "driver/run_status.hpp"
#include "nodelist/nodediff.hpp"
#include "platform/clock.hpp"
#include "platform/folder.hpp"
#include "platform/output.hpp"
#include "platform/whole_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fnmatch.h>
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
};

bool has_wildcard(const std::string& name) { return name.find_first_of("*?[") != std::string::npos; }

bool file_exists(const std::string& name) { return ::access(name.c_str(), F_OK) == 0; }

// "day 191", as the list's first line dates it.
std::string day_text(const std::optional<list_date>& date) {
    if (!date) return "a list without a day number";
    char text[16];
    std::snprintf(text, sizeof text, "day %03d", date->day);
    return text;
}

int fail_update() {
    say("\n");
    return abort_run();
}

// The files a /U value names: those its wildcards match in its folder
// (letter case ignored), or the one file, found also under its name in the
// other letter case. Returns false after saying what is missing.
bool find_diff_files(const std::string& typed, std::vector<std::string>& names) {
    if (has_wildcard(typed)) {
        const std::string folder = folder_part(typed), pattern = base_name(typed);
        std::size_t found = 0;
        for (const std::string& name : list_folder(folder)) {
            if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) != 0) continue;
            names.push_back(folder + name);
            ++found;
        }
        if (found == 0) say("\n*** Error: no file matches %s ***\n", shown_name(typed));
        return found > 0;
    }
    if (file_exists(typed)) {
        names.push_back(typed);
        return true;
    }
    for (const std::string& name : other_case_names(typed)) {
        if (!file_exists(name)) continue;
        names.push_back(name);
        return true;
    }
    report_open_failure(typed, ENOENT);
    return false;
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
// name of the file inside). Returns false when they cannot be read; with
// `report`, after saying why.
bool read_head(const std::string& name, nodediff_head& head, bool report, std::string* member = nullptr) {
    text_input in;
    if (report ? !open_to_read(in, name) : open_input(in, name) != 0 || !(in.kind == file_kind::text || in.member)) {
        close_input(in);
        return false;
    }
    if (member) *member = archive_member_name(in);
    const diff_fault fault = read_nodediff_head(in, head);
    if (report && fault == diff_fault::empty_diff) say("\n*** Error: %s is empty ***\n", shown_name(name));
    else if (report) report_read_failure(in, name);
    close_input(in);
    return fault == diff_fault::none;
}

bool read_diff_head(diff_file& diff) {
    if (!read_head(diff.name, diff.head, true, &diff.member)) return false;
    diff.from = read_list_date(diff.head.old_first_line);
    return true;
}

// Every diff that the /U switches name, each once, with its first lines.
bool gather_diffs(std::vector<diff_file>& diffs) {
    std::vector<std::string> names;
    for (const std::string& typed : options.diff_names)
        if (!find_diff_files(typed, names)) return false;
    for (const std::string& name : names) {
        if (std::any_of(diffs.begin(), diffs.end(), [&](const diff_file& d) { return d.name == name; })) continue;
        diffs.push_back({name, {}, {}, {}});
        if (!read_diff_head(diffs.back())) return false;
    }
    return true;
}

// The first line of a list, or nothing when it cannot be read; with
// `report`, after saying why.
std::optional<std::string> first_line_of(const std::string& name, bool report) {
    nodediff_head head;  // a list's first line is read as a diff's is
    if (!read_head(name, head, report)) return std::nullopt;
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

// The /I list; else the newest list in the current folder that a diff
// fits. Returns false after saying why there is none.
bool choose_old_list(const std::vector<diff_file>& diffs, std::string& name, std::string& first_line) {
    if (options.have_input) {
        name = options.in_name;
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
    for (const std::string& candidate : list_nodelists_newest_first("", read_local_time())) {
        std::optional<std::string> first = first_line_of(candidate, false);
        if (!first || !fits_a_diff(*first, diffs)) continue;
        name = candidate;
        first_line = *first;
        return true;
    }
    const diff_file& oldest = oldest_diff(diffs);
    say("\n*** Error: no nodelist in this folder fits %s: it is for %s ***\n", shown_name(oldest.name), day_text(oldest.from));
    return false;
}

// Three digits at the end of a name behind its last dot: "198" of
// "NODEDIFF.198"; empty when there are none.
std::string day_extension(const std::string& name) {
    const std::string base = base_name(name);
    const std::size_t dot = base.rfind('.');
    if (dot == std::string::npos || base.size() - dot != 4) return {};
    const std::string digits = base.substr(dot + 1);
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ? digits : "";
}

// The old list's name with the new list's day number as its extension:
// the day its first line states, else the diff's (or its member's) own.
std::string new_list_name(const std::string& old_name, const diff_file& diff) {
    std::string day;
    if (const std::optional<list_date> date = read_list_date(diff.head.new_first_line);
        diff.head.new_first_line_known && date) {
        char text[8];
        std::snprintf(text, sizeof text, "%03d", date->day);
        day = text;
    }
    if (day.empty()) day = day_extension(diff.name);
    if (day.empty()) day = day_extension(diff.member);
    if (day.empty()) return {};
    const std::string base = base_name(old_name);
    return folder_part(old_name) + base.substr(0, base.rfind('.')) + "." + day;
}

// The diffs in the order their first lines chain, from the old list on.
// Diffs that do not chain and are for an older list are skipped with a
// line that says so; one for a later list means a diff is missing between.
// Returns false after saying what is wrong.
bool plan_chain(const std::vector<diff_file>& diffs, const std::string& old_name, const std::string& old_first,
                std::vector<update_step>& steps) {
    std::vector<bool> used(diffs.size(), false);
    std::string list_name = old_name, first = old_first;
    for (bool known = true; known;) {
        std::size_t i = 0;
        while (i < diffs.size() && (used[i] || diffs[i].head.old_first_line != first)) ++i;
        if (i == diffs.size()) break;
        used[i] = true;
        const std::string made = new_list_name(list_name, diffs[i]);
        if (made.empty()) {
            say("\n*** Error: %s names no day for the list it makes, in its first line or its name ***\n", shown_name(diffs[i].name));
            return false;
        }
        if (made == list_name) {
            say("\n*** Error: %s would make %s again, the list it edits ***\n", shown_name(diffs[i].name), shown_name(list_name));
            return false;
        }
        steps.push_back({&diffs[i], list_name, made});
        list_name = made;
        first = diffs[i].head.new_first_line;
        known = diffs[i].head.new_first_line_known;
    }
    const bool catching_up = diffs.size() > 1 || has_wildcard(options.diff_names.front());
    const std::optional<list_date> reached = read_list_date(first);
    for (std::size_t i = 0; i < diffs.size(); ++i) {
        if (used[i]) continue;
        const diff_file& d = diffs[i];
        if (!catching_up) {
            say("\n*** %s does not fit %s: it is for %s ***\n", shown_name(d.name), shown_name(list_name), day_text(d.from));
            return false;
        }
        if (d.from && reached && is_later(*d.from, *reached)) {
            say("\n*** Error: %s is for %s, but no nodediff makes that list from %s: %s is missing ***\n", shown_name(d.name),
                day_text(d.from), shown_name(list_name), day_text(d.from));
            return false;
        }
    }
    for (std::size_t i = 0; i < diffs.size(); ++i)
        if (!used[i]) progress("Skipping %s: it is for %s, and %s is later\n", shown_name(diffs[i].name), day_text(diffs[i].from), shown_name(list_name));
    if (steps.empty()) progress("No nodediff is later than %s\n", shown_name(list_name));
    return true;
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
                shown_name(step.new_name), shown_name(name), std::to_string(outcome.crc), std::to_string(outcome.stated), shown_name(step.old_name));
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
    const diff_outcome outcome = apply_nodediff(old_list, diff, out);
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
    if (file_exists(step.new_name) && holds_same_bytes(out, step.new_name)) {
        close_output(out, false);
        progress("%s is there already with the same bytes: left as it is\n", shown_name(step.new_name));
        return true;
    }
    if (!close_output(out, true)) {
        report_write_failure(out, step.new_name);
        return false;
    }
    progress("Wrote %s, whose CRC %s is the one its first line states\n", shown_name(step.new_name), std::to_string(outcome.crc));
    return true;
}

}  // namespace

int update_nodelist() {
    std::vector<diff_file> diffs;
    std::string old_name, old_first;
    std::vector<update_step> steps;
    if (!gather_diffs(diffs) || !choose_old_list(diffs, old_name, old_first) ||
        !plan_chain(diffs, old_name, old_first, steps))
        return fail_update();
    if (refuse_output_naming_an_input()) return 1;
    for (const update_step& step : steps)
        if (!make_list(step)) return fail_update();
    options.in_name = steps.empty() ? old_name : steps.back().new_name;
    options.have_input = true;
    return 0;
}

}  // namespace karven
