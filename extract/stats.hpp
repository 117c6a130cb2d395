// extract/stats: the entries a run selects, counted.
#pragma once

#include "extract/extract.hpp"
#include "layouts/figures.hpp"

namespace karven {

// Counts the entries that /N, /S or /K select (every entry when none is
// given) into `figures`. Returns false, having said what is missing, when
// none was selected.
bool count_selected_entries(text_input& in, const selection& chosen, list_figures& figures);

}  // namespace karven
