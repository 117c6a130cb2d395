// Test support: runs a piece of the library with its output captured.
#pragma once

#include <ctime>
#include <functional>
#include <string>

namespace karven {
struct text_output;
}

namespace karven::test {

// Opens a scratch file as an output stream (CR LF line ends, like any
// output file), runs `body` with it, and returns the bytes written.
std::string capture_output(const std::function<void(text_output&)>& body);

// Returns what `body` printed on the console.
std::string capture_console(const std::function<void()>& body);

// Pins the library's clock to a UTC date and time until the object goes.
struct pinned_clock {
    pinned_clock(int year, int month, int day, int hour = 12, int minute = 0, int second = 0);
    ~pinned_clock();
};

// Puts `text` into the current line, as a nodelist line would arrive.
void set_line(const std::string& text);

}  // namespace karven::test
