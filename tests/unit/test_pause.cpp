// The pause prompt: it takes exactly one typed line, however long, and
// leaves whatever follows for whoever reads standard input next.
#include "driver/files.hpp"
#include "support/capture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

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

struct pause_case {
    const char* name;
    std::string typed;
    std::string left_over;
};

void PrintTo(const pause_case& c, std::ostream* os) { *os << c.name; }

class PauseForReturn : public ::testing::TestWithParam<pause_case> {};

TEST_P(PauseForReturn, ConsumesOneLine) {
    const pause_case& c = GetParam();
    typed_input input(c.typed);
    std::string shown = capture_console([] { pause_for_return(); });
    EXPECT_EQ(shown, "\nPress RETURN to continue: \n");
    std::string left = typed_input::rest();
    EXPECT_EQ(left.size(), c.left_over.size());
    EXPECT_EQ(left, c.left_over);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, PauseForReturn,
    ::testing::Values(pause_case{"empty_line", "\nnext line\n", "next line\n"},
                      pause_case{"typed_word", "go on\nsecond\nthird\n", "second\nthird\n"},
                      pause_case{"dos_line_end", "yes\r\nrest", "rest"},
                      pause_case{"reply_of_100_kb", std::string(100 * 1024, 'y') + "\nafter\n", "after\n"},
                      pause_case{"end_of_input_without_line_end", "partial", ""},
                      pause_case{"nothing_typed", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace karven::test
