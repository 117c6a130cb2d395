// driver/run_status: what the exit status of a run will say.
//
// A run that stops ("KARVEN ABORTS"), cannot write its output in full or
// cannot read the nodelist to its end exits with 1. A run that goes to its
// end but did not do everything that was asked (a refused switch, an
// output sent to the terminal instead of a file, nothing found) exits with
// 2. Everything else exits with 0; where 1 and 2 both apply, 1.
#pragma once

#include "platform/output.hpp"

#include <string_view>

namespace karven {

struct run_status {
    bool shortfall = false;  // not everything was done as asked
};

extern run_status status;

void reset_run_status();

// The run goes on, but will end with status 2.
inline void note_shortfall() { status.shortfall = true; }

// A warning on the console about something not done as asked: the run
// goes on and will end with status 2.
template <typename... Args>
void warn(std::string_view format, const Args&... args) {
    say(format, args...);
    note_shortfall();
}

// The line that follows an error message and says why: four blanks and the
// system's description of `error` (an errno value).
void say_reason(int error);
// The same with a description of our own or a library's.
void say_reason(std::string_view description);

}  // namespace karven
