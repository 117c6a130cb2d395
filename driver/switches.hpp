// driver/switches: the command-line switches.
//
// parse_command_line reads every argument into run_options, printing the
// warnings for faulty switches (none of which stops the run), then selects
// and opens the nodelist and the output.
#pragma once

#include <ctime>
#include <string>

namespace karven {

// Reads the switches of argv[1..argc-1], then opens the files. Returns 0
// when the run is ready, 1 when it must stop.
[[nodiscard]] int parse_command_line(int argc, char** argv);

// Reads one argument into run_options; used by parse_command_line.
void read_switch(const std::string& argument);

// "DDHHMMSS.PKT" for a clock reading.
[[nodiscard]] std::string make_packet_name(std::time_t when);

}  // namespace karven
