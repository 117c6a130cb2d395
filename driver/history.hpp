// driver/history: what changed over the weeks of a folder of nodelists.
//
// With /F, the history of each node: the first and the last list it is in,
// and every change of its entry, dated by the week it was seen in. Else the
// changes of every week in turn against the week before, within the /N,
// /K, /S or /N* selection (the whole list without one), as the change
// report writes them; /J and /V write the same as dated records. The weeks
// come from driver/weeks: only the two weeks compared are held at a time.
#pragma once

#include "driver/weeks.hpp"
#include "extract/changes.hpp"

#include <functional>
#include <string>
#include <vector>

namespace karven {

// Runs the --history of the switches into the run's output (which it
// opens). Returns 0, or 1 (after "KARVEN ABORTS") when the run must stop;
// `found` is set when there was anything to write.
[[nodiscard]] int run_history(bool& found);

// "2014-05-02" of day 122 of 2014; "day 122" when the year is not known.
[[nodiscard]] std::string iso_date(int year, int day);

// One week of the history as the week loop hands it on: its list (the
// input can be rewound and read again), its date, the entries the
// selection takes, and its changes against the week before (null for the
// first week read).
struct history_week {
    week_list& week;
    std::string date;
    const listed_entries& entries;
    const std::vector<entry_change>* changes;
};

// Reads the weeks from `week` (the first, already taken from `weeks`) on,
// each compared with the one before, and hands each to `visit`, which
// returns false to stop. Weeks that cannot be read are warned and left
// out. Returns the last week's entries.
listed_entries visit_history_weeks(week_source& weeks, week_list& week, const selection& chosen,
                                   const std::function<bool(const history_week&)>& visit);

}  // namespace karven
