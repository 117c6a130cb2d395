// driver/switches: the command-line switches.
//
// read_switches reads every argument into run_options, printing the
// warnings for faulty switches, none of which stops the run.
#pragma once

#include "driver/run_options.hpp"
#include "layouts/layouts.hpp"

#include <ctime>
#include <string>
#include <vector>

namespace karven {

// The arguments argv[1..argc-1], each switch joined with its value where
// that is the next argument: "-o" "/tmp/net.txt" gives "-o/tmp/net.txt".
[[nodiscard]] std::vector<std::string> join_switch_values(int argc, char** argv);

// True when one of the arguments is -q, /q or --quiet.
[[nodiscard]] bool asks_for_quiet(const std::vector<std::string>& arguments);

// Reads the arguments into run_options, printing the warnings.
void read_switches(const std::vector<std::string>& arguments);

// Reads one argument into run_options; used by parse_command_line.
void read_switch(const std::string& argument);

// How the entries are written, from the layout switches: /R and /K write
// the lines themselves (/K with /D the dialing records), else /P, /D or
// the columns, /T the terse ones; /L writes labels in place of any.
[[nodiscard]] entry_layout choose_entry_layout(const run_options& o);

}  // namespace karven
