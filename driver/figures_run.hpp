// driver/figures_run: a run that counts the entries it selects instead of
// listing them: --stats writes the figures to the output (text, or JSON
// with /J), --html FILE a page of them with charts.
#pragma once

#include "driver/run_options.hpp"
#include "driver/weeks.hpp"
#include "extract/extract.hpp"
#include "platform/output.hpp"

namespace karven {

// True when the switches ask for figures: --stats or --html.
[[nodiscard]] inline bool asks_for_figures(const run_options& o) { return o.opt_stats || !o.page_name.empty(); }

// True when the page is all the run writes: --html without --stats.
[[nodiscard]] inline bool writes_page_alone(const run_options& o) { return !o.page_name.empty() && !o.opt_stats; }

// Opens the --html file, which takes its name only when whole; does
// nothing without --html. Returns 0, or 1 (after "KARVEN ABORTS") when
// the run must stop.
[[nodiscard]] int open_page_file();

// Counts the entries the run selects and writes their figures: with
// --stats to `out`, with --html the page. Returns false, having said what
// is missing, when none was selected.
bool write_figures(text_input& in, text_output* out, const selection& chosen);

// The figures of every week of a history (from `week`, the first, on):
// with --stats a table of them, a row a week, to `out` (a JSON array with
// /J); with --html the page of the history. Returns false when no week
// had an entry that the selection takes.
bool write_history_figures(week_source& weeks, week_list& week, text_output* out, const selection& chosen);

// Closes the page file, which takes its name only with `keep`. Returns
// false, having said so, when it could not be written.
bool close_page_file(bool keep);

}  // namespace karven
