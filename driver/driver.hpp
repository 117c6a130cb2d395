// driver: a whole run of the program.
//
// The driver prints the banner, has the switches read and the files opened,
// runs the requested extraction functions in their fixed order over the one
// nodelist into the one output, closes both and prints the end message. It
// is the only place that decides what a run does.
#pragma once

#include "extract/extract.hpp"

namespace karven {

// What the switches take from the nodelist (/N, /S, /K, /F, /C, /J, /V),
// once the nodelist is open (an archive names its member) and the search
// text is in the list's bytes.
[[nodiscard]] selection selection_of_switches();

// Runs the program once with the given arguments (argv[0] is not looked
// at) and returns the exit status: 0, or 1 when the run aborted or the
// output could not be written. Every process-wide record is reset first, so
// runs may follow one another in one process.
[[nodiscard]] int run_karven(int argc, char** argv);

}  // namespace karven
