// driver/switches: the command-line switches.
//
// read_switches reads every argument into run_options, printing the
// warnings for faulty switches, none of which stops the run.
#pragma once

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

}  // namespace karven
