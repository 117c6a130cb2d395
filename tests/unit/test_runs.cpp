// Runs that follow one another in one process: each starts afresh, whatever
// the run before it met.
#include "driver/driver.hpp"
#include "support/capture.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace karven::test {
namespace {

// Standard output goes to `path` while the object lives.
class standard_output_to {
public:
    // The default flags start from an empty file; passing O_WRONLY alone opens a target that must
    // already exist, such as a device.
    explicit standard_output_to(const std::string& path, int flags = O_WRONLY | O_CREAT | O_TRUNC) {
        // Both output buffers are emptied while descriptor 1 still has its old target, or text
        // printed earlier would land in `path`.
        std::cout.flush();
        std::fflush(stdout);
        // The duplicate keeps the old target open, so the destructor can put it back on descriptor
        // 1.
        saved_ = ::dup(STDOUT_FILENO);
        const int fd = ::open(path.c_str(), flags, 0644);
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
    ~standard_output_to() {
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
    // Each object owns its saved descriptor; a copy would restore and close it a second time.
    standard_output_to(const standard_output_to&) = delete;
    standard_output_to& operator=(const standard_output_to&) = delete;

private:
    int saved_ = -1;
};

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Takes the words by value because argv points into their characters, which must be writable and
// outlive the call.
int run(std::vector<std::string> words) {
    words.insert(words.begin(), "karven");
    std::vector<char*> argv;
    // The pointers are taken after the insertion above, which may move the strings.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return run_karven(static_cast<int>(words.size()), argv.data());
}

class RunsInOneProcess : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the X characters in place, so this has to be a writable array.
        char name[] = "/tmp/karven-runs-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir_ = name;
        std::ofstream(dir_ + "/NODELIST.TXT", std::ios::binary)
            << "Host,102,Bay_Net,Port_Ellery,Marla_Fenwick,1-555-0120,9600,CM\r\n"
               ",1,Quiet_Harbor,Port_Ellery,Bert_Oakes,1-555-0122,2400,XA\r\n";
    }
    void TearDown() override {
        // rmdir removes an empty directory only, so a test that writes another file must add its
        // name here.
        for (const char* name : {"NODELIST.TXT", "console.txt", "again.txt"}) ::unlink((dir_ + "/" + name).c_str());
        ::rmdir(dir_.c_str());
    }

    // Net 102 to the terminal; returns the status and what the terminal got.
    int list_to_terminal(const std::string& terminal, std::string& shown) {
        int status;
        {
            // The inner block ends the redirection before the file is read back.
            standard_output_to redirect(terminal);
            status = run({"/I" + dir_ + "/NODELIST.TXT", "/N102", "/OCON"});
        }
        shown = read_file(terminal);
        return status;
    }

    std::string dir_;
    pinned_clock clock_{1991, 3, 8, 9, 30, 0};
};

TEST_F(RunsInOneProcess, TerminalThatFailedInTheRunBeforeIsWrittenAgain) {
    std::string sound;
    ASSERT_EQ(list_to_terminal(dir_ + "/console.txt", sound), 0);
    ASSERT_NE(sound.find("LISTING FOR NET102"), std::string::npos) << sound;

    {
        // The terminal refuses every byte: the run reports its failed output.
        standard_output_to full("/dev/full", O_WRONLY);
        EXPECT_EQ(run({"/I" + dir_ + "/NODELIST.TXT", "/N102", "/OCON"}), 1);
    }

    std::string again;
    EXPECT_EQ(list_to_terminal(dir_ + "/again.txt", again), 0);
    // Equal text shows that the failed run left no error state behind in the output stream.
    EXPECT_EQ(again, sound);
}

}  // namespace
}  // namespace karven::test
