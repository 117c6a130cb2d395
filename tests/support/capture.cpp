// Test support: output capture through scratch files, a pinned clock.
#include "support/capture.hpp"

#include "nodelist/tokenizer.hpp"
#include "platform/clock.hpp"
#include "platform/messages.hpp"
#include "platform/output.hpp"
#include "platform/whole_file.hpp"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace karven::test {

namespace {

// Rewinds first, because capture_console hands over the descriptor it wrote through, whose offset
// stands at the end. The descriptor stays open for the caller to close.
std::string read_back(int fd) {
    std::string bytes;
    ::lseek(fd, 0, SEEK_SET);
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<std::size_t>(n));
    return bytes;
}

int scratch_file(std::string& path) {
    char name[] = "/tmp/karven-capture-XXXXXX";
    int fd = ::mkstemp(name);
    path = name;
    return fd;
}

// Kept outside pinned_clock because the clock source is a plain function, which can carry no
// object. A second pinned_clock therefore replaces the time of the first.
std::time_t pinned_time = 0;
std::time_t read_pinned() { return pinned_time; }

// Outlives the call to set_line, so the text does not depend on how long the caller's string
// lives. The next set_line overwrites it.
std::string line_storage;

}  // namespace

std::string capture_output(const std::function<void(text_output&)>& body) {
    std::string path;
    int fd = scratch_file(path);
    text_output out;
    (void)open_appending(out, path);  // in place: the bytes are read back through `fd`
    body(out);
    close_output(out);
    std::string bytes = read_back(fd);
    ::close(fd);
    ::unlink(path.c_str());
    return bytes;
}


std::string capture_console(const std::function<void()>& body) {
    std::string path;
    int fd = scratch_file(path);
    text_output saved = console;
    const message_choice saved_choice = messages;
    console = text_output{};
    console.fd = fd;
    console.buffer.resize(4096);
    messages = message_choice{};  // an earlier run may have sent them to standard error
    body();
    // Must come before the saved console is put back: bytes still in the scratch stream's buffer
    // would otherwise never reach the file that read_back reads.
    flush_output(console);
    console = saved;
    messages = saved_choice;
    std::string bytes = read_back(fd);
    ::close(fd);
    ::unlink(path.c_str());
    return bytes;
}

pinned_clock::pinned_clock(int year, int month, int day, int hour, int minute, int second) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0, so March 1991 is stored as 91 and 2.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    pinned_time = ::timegm(&parts);
    set_clock_source(read_pinned);
}

pinned_clock::~pinned_clock() { set_clock_source(nullptr); }

void set_line(const std::string& text) {
    line_storage = text;
    set_line_text(line_storage);
    line.field_pos = 0;
}

}  // namespace karven::test
