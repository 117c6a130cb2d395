// The pause prompt away from a terminal: standard input that is a file or
// a pipe belongs to someone else, so nothing is shown and nothing is read.
// (The prompt at a real terminal is run through the program in the
// end-to-end tests.)
#include "driver/files.hpp"
#include "support/capture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace karven::test {
namespace {

// Standard input reads `bytes` from a scratch file while the object lives.
class typed_input {
public:
    explicit typed_input(const std::string& bytes) {
        char name[] = "/tmp/karven-stdin-XXXXXX";
        fd_ = ::mkstemp(name);
        ::unlink(name);
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::lseek(fd_, 0, SEEK_SET);
        saved_ = ::dup(STDIN_FILENO);
        ::dup2(fd_, STDIN_FILENO);
    }
    ~typed_input() {
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
        ::close(fd_);
    }
    typed_input(const typed_input&) = delete;
    typed_input& operator=(const typed_input&) = delete;

    // What standard input still holds.
    static std::string rest() {
        std::string bytes;
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(STDIN_FILENO, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<std::size_t>(n));
        return bytes;
    }

private:
    int fd_ = -1;
    int saved_ = -1;
};

TEST(PauseForReturn, AwayFromATerminalShowsAndReadsNothing) {
    for (const std::string& typed : std::vector<std::string>{"\nnext line\n", "go on\nsecond\n", std::string(100 * 1024, 'y') + "\n", ""}) {
        typed_input input(typed);
        std::string shown = capture_console([] { pause_for_return(); });
        EXPECT_EQ(shown, "");
        EXPECT_EQ(typed_input::rest(), typed);
    }
}

}  // namespace
}  // namespace karven::test
