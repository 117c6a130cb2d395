// layouts/change_report: what changed between two lists, written for people
// (a report grouped by zone, region and net, one line a change) and as
// data (JSON Lines and CSV).
//
// Fields are shown as the other layouts show them: the system, location
// and sysop names with their underscores as blanks, the rest as the list
// writes them; text in the list's bytes, records in UTF-8.
#pragma once

#include "nodelist/entry_changes.hpp"
#include "platform/output.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace karven {

// The two lists as the report names them, and what of them was compared
// ("net 5020"; empty for the whole list).
struct change_report_head {
    std::string old_name;
    std::string new_name;
    std::string scope;
};

// "Changes from OLD to NEW: 1 added, 2 removed, 0 moved, 3 changed" (with
// " in <scope>" behind "Changes" when it has one) and an empty line.
void write_change_summary(text_output& out, const change_report_head& head, const change_counts& counts);

// The changes, a header line for each zone, region and net they are in,
// one line a change; "Nothing changed." when there is none.
void write_change_lines(text_output& out, const std::vector<entry_change>& changes);

// The lines of one change as write_change_lines writes them (no header
// line), each behind `prefix`.
void write_one_change(text_output& out, const entry_change& change, std::string_view prefix = {});

// The summary and the lines.
void write_change_report(text_output& out, const change_report_head& head, const std::vector<entry_change>& changes);

// One JSON record a change, a field of a changed entry each; `date` (when
// not empty) is the first member of each.
void write_change_json(text_output& out, const std::vector<entry_change>& changes, std::string_view date = {});

// The CSV header row, with a first column "date" when `with_date`, and
// one row a change (a field of a changed entry each).
void write_change_csv_header(text_output& out, bool with_date = false);
void write_change_csv(text_output& out, const std::vector<entry_change>& changes, std::string_view date = {},
                      bool with_date = false);

}  // namespace karven
