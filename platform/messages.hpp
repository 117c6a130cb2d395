// platform/messages: the run's messages on the console, and what the exit
// status will say.
//
// The messages go to standard output, or to standard error when the
// listing has standard output to itself; progress lines are dropped under
// --quiet. A run that stops ("KARVEN ABORTS"), cannot write its output in
// full or cannot read the nodelist to its end exits with 1. A run that goes
// to its end but did not do everything that was asked (a refused switch, an
// output sent to the terminal instead of a file, nothing found) exits with
// 2. Everything else exits with 0; where 1 and 2 both apply, 1.
#pragma once

#include "platform/output.hpp"

#include <string_view>

namespace karven {

// Where a run's messages go and which of them are shown.
struct message_choice {
    text_output* stream = &console;  // the console, or error_console
    bool quiet = false;              // progress lines are dropped
};

extern message_choice messages;

// Keeps the messages from now on in their stream's buffer (the console's,
// or standard error's where standard output cannot be written), until the
// run knows where its listing goes.
void hold_messages();
// Sends the messages from now on, and those held, to standard error when
// the listing goes to standard output and that is no terminal; else to
// the console, as before. A later call may still move them to standard
// error, never back.
void choose_message_stream(bool listing_on_standard_output);

// Makes the messages printed so far visible, behind the listing bytes
// the console holds when the two go to different streams: where both
// reach one file or terminal, they arrive in the order they were written.
void show_messages();

// Prints a console message and makes it visible at once.
template <typename... Args>
void say(std::string_view format, const Args&... args) {
    print(*messages.stream, format, args...);
    show_messages();
}

// Prints a progress line, one that tells how the run goes (the banner, the
// files used, each step), dropped under --quiet, which keeps the warnings
// and errors that say() prints.
template <typename... Args>
void progress(std::string_view format, const Args&... args) {
    if (!messages.quiet) say(format, args...);
}

struct run_status {
    bool shortfall = false;  // not everything was done as asked
};

extern run_status status;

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

// Sends the messages to the console again, shown, with no shortfall noted:
// as a run starts.
void reset_messages();

}  // namespace karven
