// driver/changes_run: a run that writes what changed from an old list to
// the run's list (/W), as a report, records or a packet's message.
//
// The old list is opened before the output, so that /O may not name it,
// and is read once, whole, when the changes are written; the run's list
// too. Both hold only the entries of the selection in memory.
#pragma once

#include "extract/extract.hpp"
#include "layouts/change_report.hpp"
#include "platform/output.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace karven {

// What of the lists is compared, in the summary's words ("net 5020",
// "zone 2, region 50"); empty for the whole list.
[[nodiscard]] std::string scope_of(const selection& chosen);

// Once every switch is read: /W without a name wants the /U update, and
// --only-changes wants /W. Refuses the switch otherwise (a warning).
void check_change_switches();

// Opens the /W list, or without a name `update_start`, the list the /U
// update started from. Returns false (after "KARVEN ABORTS") when it
// cannot be opened or read.
[[nodiscard]] bool open_old_list(const std::string& update_start);

// Writes the changes from the old list to the run's list (open in
// nodelist_file) within `chosen` into `out`. Returns whether the output
// is to be kept: not when the selection found nothing in either list
// (which is said, and the run ends with status 2), when a list could not
// be read, or when --only-changes finds nothing changed (which is said;
// the run has done its job).
[[nodiscard]] bool write_changes(text_output& out, const selection& chosen);

// The changes in the form the switches ask for: the report, or the
// records of /J or /V; records carry `date` when it is not empty. With
// `first_in_output` a CSV header row goes first, unless the output is a
// file appended to that holds rows already.
void write_changes_as_asked(text_output& out, const change_report_head& head, const std::vector<entry_change>& changes,
                            std::string_view date = {}, bool first_in_output = true);

// Closes the old list; says why it could not be read to its end, when it
// could not. Returns false then.
bool close_old_list();

}  // namespace karven
