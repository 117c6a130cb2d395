// driver: a whole run of the program.
//
// The driver prints the banner, has the switches read and the files opened,
// runs the requested extraction functions in their fixed order over the one
// nodelist into the one output, closes both and prints the end message. It
// is the only place that decides what a run does.
#pragma once

#include "extract/extract.hpp"

namespace karven {

struct packet_setup;

// Runs the program once with the given arguments (argv[0] is not looked
// at) and returns the exit status: 0, or 1 when the run aborted or the
// output could not be written. Every process-wide record is reset first, so
// runs may follow one another in one process.
[[nodiscard]] int run_karven(int argc, char** argv);

// The list's character set, read from nodelist_file (which it leaves at
// its start) unless --charset names it, and what is converted from it: the
// search text into it; into UTF-8 the records, and the other layouts on a
// UTF-8 terminal or with --to-utf8 (a packet keeps the list's bytes).
void settle_charset();

// What the switches take from the nodelist (/N, /S, /K, /F, /C, /J, /V),
// once the nodelist is open (an archive names its member) and the search
// text is in the list's bytes.
[[nodiscard]] selection selection_of_switches();

// The packet that /E asked for, its addresses read once.
[[nodiscard]] packet_setup packet_of_switches();

}  // namespace karven
