// driver/run_status: the record and the reason lines.
#include "driver/run_status.hpp"

#include "platform/output.hpp"

#include <cstring>

namespace karven {

run_status status;

void reset_run_status() { status = run_status{}; }

void say_reason(int error) { say_reason(std::string_view(std::strerror(error))); }

void say_reason(std::string_view description) { say("    %s\n", description); }

}  // namespace karven
