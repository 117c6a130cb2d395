// platform/messages: where the messages go, and the run's status.
#include "platform/messages.hpp"

#include <cstring>
#include <unistd.h>

namespace karven {

message_choice messages;
run_status status;

void hold_messages() {
    messages.stream = &console;
    // Where standard output cannot be written, standard error is the one
    // place left to see them.
    if (!is_open(console)) {
        open_error_console();
        messages.stream = &error_console;
    }
    messages.stream->held = true;
}

void choose_message_stream(bool listing_on_standard_output) {
    const bool was_held = messages.stream->held;
    messages.stream->held = false;
    if (listing_on_standard_output && messages.stream == &console && !::isatty(STDOUT_FILENO)) {
        open_error_console();
        if (was_held && console.used > 0) {
            // Nothing but messages is in the console's buffer yet.
            put_bytes(error_console, std::string_view(console.buffer.data(), console.used));
            console.used = 0;
        }
        messages.stream = &error_console;
    }
    show_messages();
}

void show_messages() {
    if (messages.stream != &console) flush_output(console);
    flush_output(*messages.stream);
}

void say_reason(int error) { say_reason(std::string_view(std::strerror(error))); }

void say_reason(std::string_view description) { say("    %s\n", description); }

void reset_messages() {
    messages = message_choice{};
    status = run_status{};
}

}  // namespace karven
