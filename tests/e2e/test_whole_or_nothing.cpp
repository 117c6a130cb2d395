// What a failed or interrupted run leaves behind: a packet appears only
// when it is whole, a listing file is replaced only by a whole new one, an
// appended file gets whole lines, and a closed console costs no file
// output. Each case is a real fault: a signal in the middle of a large run,
// a full file system, a console pipe that closed, a nodelist that cannot be
// read to its end or that shrinks while it is read.
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace karven::test {
namespace {

const std::string monday = "1991-03-04 12:00:00";
const std::string echo = "/EKARVEN.NODES,1,102,0,1,102,57";

const std::string& big_nodelist() {
    static const std::string bytes = generated_nodelist("24M", 1);
    return bytes;
}

// The names in a folder that are no one's but a run's temporary files.
std::vector<std::string> temp_files(const scratch_dir& dir, const std::string& folder = "") {
    std::vector<std::string> found;
    const std::string path = folder.empty() ? dir.path : dir.path + "/" + folder;
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(path.c_str()), ::closedir);
    if (!d) return found;
    while (dirent* e = ::readdir(d.get())) {
        const std::string name = e->d_name;
        if (name.rfind(".karven-", 0) == 0) found.push_back(name);
    }
    return found;
}

bool folder_is_empty(const std::string& path) {
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(path.c_str()), ::closedir);
    if (!d) return false;
    while (dirent* e = ::readdir(d.get()))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) return false;
    return true;
}

std::size_t file_size(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

// A run started in the background, its standard input and output as given
// (-1: /dev/null), its standard error into a pipe; with `hang_up_ignored`,
// as nohup starts it.
struct background_run {
    pid_t pid = -1;
    int errors = -1;
};

background_run start_run(const scratch_dir& dir, const std::vector<std::string>& args, int out = -1, int in = -1,
                         bool hang_up_ignored = false) {
    int err[2];
    if (::pipe(err) != 0) return {};
    ::signal(SIGPIPE, SIG_IGN);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(in >= 0 ? in : null, STDIN_FILENO);
        ::dup2(out >= 0 ? out : null, STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::close(err[0]);
        if (hang_up_ignored) ::signal(SIGHUP, SIG_IGN);
        exec_karven(dir, monday, args);
    }
    ::close(err[1]);
    return {pid, err[0]};
}

std::string read_all(int fd) {
    std::string bytes;
    char chunk[65536];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<std::size_t>(n));
    return bytes;
}

struct finished_run {
    int status = -1;
    std::string errors;
};

finished_run finish_run(background_run& run) {
    finished_run done;
    done.errors = read_all(run.errors);
    ::close(run.errors);
    done.status = wait_for_exit(run.pid);
    return done;
}

// Waits until the run has written part of its output into a temporary
// file in `folder`, then stops it there. False when it never did.
bool stop_while_writing(const scratch_dir& dir, const std::string& folder, pid_t pid) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < give_up) {
        for (const std::string& name : temp_files(dir, folder)) {
            const std::string path = dir.path + "/" + (folder.empty() ? "" : folder + "/") + name;
            if (file_size(path) > 0) {
                ::kill(pid, SIGSTOP);
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// ------------------------------------------------------- signals mid-run

struct signal_case {
    const char* name;
    int signal;
    bool packet;
};

void PrintTo(const signal_case& c, std::ostream* os) { *os << c.name; }

class SignalMidRun : public ::testing::TestWithParam<signal_case> {};

// The run ends by the signal; the old listing is as it was, no packet
// appears and no temporary file is left.
TEST_P(SignalMidRun, LeavesNoPartOfTheOutput) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const signal_case& c = GetParam();
    scratch_dir dir;
    dir.write("NODELIST.BIG", big_nodelist());
    dir.write("all.txt", "last week's listing\r\n");
    ASSERT_EQ(::mkdir((dir.path + "/in").c_str(), 0755), 0);
    std::vector<std::string> args = {"/INODELIST.BIG", "/N*"};
    if (c.packet) args.insert(args.end(), {echo, "/Oin/"});
    else args.push_back("/Oall.txt");

    background_run run = start_run(dir, args);
    const bool caught = stop_while_writing(dir, c.packet ? "in" : "", run.pid);
    ::kill(run.pid, c.signal);
    ::kill(run.pid, SIGCONT);
    const finished_run done = finish_run(run);
    ASSERT_TRUE(caught) << "the run never wrote its output";
    EXPECT_EQ(done.status, 128 + c.signal);
    EXPECT_EQ(dir.read("all.txt"), "last week's listing\r\n");
    EXPECT_TRUE(temp_files(dir).empty());
    EXPECT_TRUE(temp_files(dir, "in").empty());
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"NODELIST.BIG", "all.txt", "in"}));
    EXPECT_TRUE(folder_is_empty(dir.path + "/in"));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalMidRun,
                         ::testing::Values(signal_case{"interrupt_listing", SIGINT, false},
                                           signal_case{"terminate_listing", SIGTERM, false},
                                           signal_case{"hang_up_listing", SIGHUP, false},
                                           signal_case{"interrupt_packet", SIGINT, true},
                                           signal_case{"terminate_packet", SIGTERM, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Started under nohup, the run lets a hang-up pass: it writes its output
// whole, as a run that none arrived in does, and ends with status 0.
class HangUpIgnored : public ::testing::TestWithParam<bool> {};

TEST_P(HangUpIgnored, LetsTheRunFinishItsOutput) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const bool packet = GetParam();
    std::vector<std::string> args = {"/INODELIST.BIG", "/N*"};
    if (packet) args.insert(args.end(), {echo, "/Oin/"});
    else args.push_back("/Oall.txt");
    const std::string written = packet ? "in/04120000.PKT" : "all.txt";
    scratch_dir reference, dir;
    for (const scratch_dir* d : {&reference, &dir}) {
        d->write("NODELIST.BIG", big_nodelist());
        d->write("all.txt", "last week's listing\r\n");
        ASSERT_EQ(::mkdir((d->path + "/in").c_str(), 0755), 0);
    }
    ASSERT_EQ(run_karven(reference, {.args = args, .clock = monday}).status, 0);

    background_run run = start_run(dir, args, -1, -1, true);
    const bool caught = stop_while_writing(dir, packet ? "in" : "", run.pid);
    ::kill(run.pid, SIGHUP);
    ::kill(run.pid, SIGCONT);
    const finished_run done = finish_run(run);
    ASSERT_TRUE(caught) << "the run never wrote its output";
    EXPECT_EQ(done.status, 0) << done.errors;
    const std::string want = reference.read(written), got = dir.read(written);
    EXPECT_GT(want.size(), big_nodelist().size() / 2);
    EXPECT_TRUE(got == want) << describe_difference(want, got);
    EXPECT_TRUE(temp_files(dir).empty());
    EXPECT_TRUE(temp_files(dir, "in").empty());
}

INSTANTIATE_TEST_SUITE_P(Outputs, HangUpIgnored, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "packet" : "listing"); });

// A packet name taken by someone else while the run writes: the packet
// gets the next free name and the console says so.
TEST(PacketName, TakenDuringTheRunGivesWayToTheNext) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write("NODELIST.BIG", big_nodelist());
    ASSERT_EQ(::mkdir((dir.path + "/in").c_str(), 0755), 0);
    int console[2];
    ASSERT_EQ(::pipe(console), 0);
    background_run run = start_run(dir, {"/INODELIST.BIG", "/N*", echo, "/Oin/"}, console[1]);
    ::close(console[1]);
    const bool caught = stop_while_writing(dir, "in", run.pid);
    dir.write("in/04120000.PKT", "another run's packet");
    ::kill(run.pid, SIGCONT);
    const std::string text = read_all(console[0]);
    ::close(console[0]);
    const finished_run done = finish_run(run);
    ASSERT_TRUE(caught) << "the run never wrote its output";
    EXPECT_EQ(done.status, 0) << text;
    EXPECT_NE(text.find("Using OUTPUT FILE : in/04120000.PKT\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Packet written as in/04120001.PKT\n\nKARVEN ends.\n"), std::string::npos) << text;
    EXPECT_EQ(dir.read("in/04120000.PKT"), "another run's packet");
    EXPECT_GT(file_size(dir.path + "/in/04120001.PKT"), big_nodelist().size());
    EXPECT_TRUE(temp_files(dir, "in").empty());
}

// ------------------------------------------------------ a full disk

// A small tmpfs, mounted by the test (as root); skipped where it cannot be.
class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
        disk = dir.path + "/disk";
        ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
        if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "); run as root to test a full disk";
        mounted = true;
        dir.write("NODELIST.BIG", generated_nodelist("2M", 1));
        ASSERT_EQ(::mkdir((disk + "/in").c_str(), 0755), 0);
    }
    void TearDown() override {
        if (mounted) ::umount2(disk.c_str(), MNT_DETACH);
    }

    // Fills what is left of the disk.
    void fill() {
        const int fd = ::open((disk + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }

    void expect_nothing_left(const program_result& r, const std::string& name) {
        EXPECT_EQ(r.status, 1);
        const std::string message = "\n*** Error writing " + name + " ***\n    No space left on device\n";
        EXPECT_NE(r.console.find(message), std::string::npos) << r.console;
        EXPECT_EQ(dir.read("disk/all.txt"), "last week's listing\r\n");
        EXPECT_TRUE(temp_files(dir, "disk").empty());
        EXPECT_TRUE(folder_is_empty(disk + "/in"));
    }

    scratch_dir dir;
    std::string disk;
    bool mounted = false;
};

TEST_F(FullDisk, KeepsTheOldListingAndMakesNoPacket) {
    dir.write("disk/all.txt", "last week's listing\r\n");
    for (bool already_full : {false, true}) {
        SCOPED_TRACE(already_full ? "already full" : "fills up");
        if (already_full) fill();
        expect_nothing_left(run_karven(dir, {.args = {"/INODELIST.BIG", "/N*", "/Odisk/all.txt"}}), "disk/all.txt");
        const program_result packet = run_karven(dir, {.args = {"/INODELIST.BIG", "/N*", echo, "/Odisk/in/"}});
        expect_nothing_left(packet, "disk/in/04120000.PKT");
    }
}

// --------------------------------------------- the console pipe closes

// Standard output is a pipe whose reader has gone (`| head -1` once head
// has its line): a file or packet output is written all the same, exactly
// as without the pipe; output to the console stops with the error where it
// can be seen.
TEST(ClosedConsole, CostsNoFileOutput) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    for (bool packet : {false, true}) {
        SCOPED_TRACE(packet ? "packet" : "listing");
        const std::vector<std::string> args =
            packet ? std::vector<std::string>{"/INODELIST.BIG", "/C", "/N*", echo, "/Oin/"}
                   : std::vector<std::string>{"/INODELIST.BIG", "/C", "/N*", "/Oall.txt"};
        const std::string written = packet ? "in/04120000.PKT" : "all.txt";
        scratch_dir reference, dir;
        for (const scratch_dir* d : {&reference, &dir}) {
            d->write("NODELIST.BIG", generated_nodelist("4M", 1));
            ASSERT_EQ(::mkdir((d->path + "/in").c_str(), 0755), 0);
        }
        ASSERT_EQ(run_karven(reference, {.args = args, .clock = monday}).status, 0);

        int console[2];
        ASSERT_EQ(::pipe(console), 0);
        ::close(console[0]);
        background_run run = start_run(dir, args, console[1]);
        ::close(console[1]);
        const finished_run done = finish_run(run);
        EXPECT_EQ(done.status, 0);
        const std::string want = reference.read(written), got = dir.read(written);
        EXPECT_GT(want.size(), 1000u);
        EXPECT_TRUE(got == want) << describe_difference(want, got);
    }
}

TEST(ClosedConsole, AsTheOutputEndsTheRun) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    for (const char* output : {"/OCON", "/O-"}) {
        scratch_dir dir;
        dir.write("NODELIST.BIG", generated_nodelist("4M", 1));
        int console[2];
        ASSERT_EQ(::pipe(console), 0);
        ::close(console[0]);
        background_run run = start_run(dir, {"/INODELIST.BIG", "/N*", output}, console[1]);
        ::close(console[1]);
        const finished_run done = finish_run(run);
        EXPECT_EQ(done.status, 1) << output;
        EXPECT_EQ(done.errors, "\n*** Error writing CON ***\n    Broken pipe\n") << output;
    }
}

// ------------------------------------------ a nodelist that fails midway

// A nodelist piped in cannot be read a second time: the listing behind the
// comments fails. Nothing more is written, no packet appears, no file is
// made, and no search says it found nothing.
TEST(ReadError, LeavesNoOutputAndNoVerdict) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const std::string nodelist = generated_nodelist("1M", 1);
    struct request {
        std::vector<std::string> args;
        std::vector<std::string> names;  // the folder afterwards
    };
    for (const request& q : {request{{"/I/dev/stdin", "/C", "/N*", "/EAREA,2,20,0,2,201,5", "/Oin/"}, {"in"}},
                             request{{"/I-", "/C", "/SBjorn", "/Op.out"}, {"in"}},
                             request{{"/I/dev/stdin", "/C", "/SBjorn", "/Oold.out"}, {"in", "old.out"}}}) {
        scratch_dir dir;
        ASSERT_EQ(::mkdir((dir.path + "/in").c_str(), 0755), 0);
        dir.write("old.out", "kept\r\n");
        const program_result r = run_karven(dir, {.args = q.args, .clock = monday, .input = nodelist});
        const std::string name = q.args.front().substr(2);
        EXPECT_EQ(r.status, 1) << q.args.back();
        EXPECT_NE(r.console.find("\n*** Error reading " + name + " ***\n    Illegal seek\n\nKARVEN ends.\n"),
                  std::string::npos)
            << r.console;
        EXPECT_EQ(r.console.find("Unable to find"), std::string::npos) << r.console;
        std::vector<std::string> names = q.names;
        if (q.names.size() == 1) names.push_back("old.out");
        EXPECT_EQ(dir.names(), names);
        EXPECT_EQ(dir.read("old.out"), "kept\r\n");
        EXPECT_TRUE(folder_is_empty(dir.path + "/in"));
    }
}

// A nodelist cut short while it is read: the run stops once the first
// block's comments have filled the console pipe, the file is emptied, and
// the run goes on to find it short.
TEST(ReadError, NodelistThatShrinksIsNotTakenAsComplete) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    std::string nodelist;
    while (nodelist.size() < (8u << 20)) nodelist += ";S a comment line that fills the console pipe\r\n";
    dir.write("NODELIST.060", nodelist);
    int console[2];
    ASSERT_EQ(::pipe(console), 0);
    background_run run = start_run(dir, {"/INODELIST.060", "/C"}, console[1]);
    ::close(console[1]);
    // The pipe fills up and the run waits in its write, having read a
    // block or two of the eight megabytes.
    std::string text;
    char chunk[4096];
    ssize_t n = ::read(console[0], chunk, sizeof chunk);
    if (n > 0) text.append(chunk, static_cast<std::size_t>(n));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(::truncate((dir.path + "/NODELIST.060").c_str(), 0), 0);
    text += read_all(console[0]);
    ::close(console[0]);
    const finished_run done = finish_run(run);
    EXPECT_EQ(done.status, 1);
    const std::string tail = "\n*** Error reading NODELIST.060 ***\n\nKARVEN ends.\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// ------------------------------- /O naming what standard output writes

// The listing and the messages go through one stream, in order, as with
// /OCON: nothing lands over anything else.
TEST(OutputIsStandardOutput, IsTheConsole) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const std::string nodelist = generated_nodelist("200k", 1);
    scratch_dir reference;
    reference.write("NODELIST.060", nodelist);
    const program_result con = run_karven(reference, {.args = {"/INODELIST.060", "/N*", "/OCON"}, .clock = monday});
    ASSERT_EQ(con.status, 0);
    for (const std::string name : {"/dev/stdout", "list.txt", "./list.txt"}) {
        scratch_dir dir;
        dir.write("NODELIST.060", nodelist);
        const int out = ::open((dir.path + "/list.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        background_run run = start_run(dir, {"/INODELIST.060", "/N*", "/O" + name}, out);
        ::close(out);
        const finished_run done = finish_run(run);
        EXPECT_EQ(done.status, 0) << name;
        std::string expected = con.console;
        const std::string shown = "Using OUTPUT FILE : CON\n";
        expected.replace(expected.find(shown), shown.size(), "Using OUTPUT FILE : " + name + "\n");
        const std::string got = dir.read("list.txt");
        EXPECT_TRUE(got == expected) << name << ": " << describe_difference(expected, got);
    }
}

// ----------------------------------------------- an appender beside /A

// Another program appends its own lines to the file while a run appends a
// listing to it: every line of each stays whole.
TEST(AppendBesideAnother, CutsNoLine) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write("NODELIST.BIG", big_nodelist());
    ASSERT_EQ(run_karven(dir, {.args = {"/INODELIST.BIG", "/N*", "/Oalone.txt"}, .clock = monday}).status, 0);

    std::atomic<bool> done{false};
    int other_lines = 0;
    std::thread other([&] {
        const int fd = ::open((dir.path + "/shared.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        while (!done) {
            const std::string line = "OTHER_WRITER_LINE_" + std::to_string(other_lines++) + "\r\n";
            if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        ::close(fd);
    });
    background_run run = start_run(dir, {"/INODELIST.BIG", "/N*", "/A", "/Oshared.txt"});
    const finished_run finished = finish_run(run);
    done = true;
    other.join();
    ASSERT_EQ(finished.status, 0);

    // Our lines, in order, are the listing; the other writer's are whole.
    const std::string shared = dir.read("shared.txt");
    std::string ours;
    int others = 0, between = 0;
    bool ours_before = false;
    for (std::size_t at = 0; at < shared.size();) {
        std::size_t end = shared.find("\r\n", at);
        end = end == std::string::npos ? shared.size() : end + 2;
        const std::string line = shared.substr(at, end - at);
        if (line.rfind("OTHER_WRITER_LINE_", 0) == 0) {
            ++others;
            between += ours_before && end < shared.size();
        } else {
            ASSERT_EQ(line.find("OTHER"), std::string::npos) << "a line cut by the other writer: " << line;
            ours += line;
            ours_before = true;
        }
        at = end;
    }
    EXPECT_EQ(others, other_lines);
    EXPECT_GT(between, 0) << "the two writers never took turns: the test shows nothing";
    const std::string alone = dir.read("alone.txt");
    EXPECT_TRUE(ours == alone) << describe_difference(alone, ours);
}

// -------------------------------------- what a replaced file stays as

TEST(ReplacedListing, KeepsTheLinkAndThePermissions) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write("NODELIST.060", generated_nodelist("50k", 1));
    ASSERT_EQ(run_karven(dir, {.args = {"/N102", "/Onew.txt"}, .clock = monday}).status, 0);
    const std::string listing = dir.read("new.txt");
    ASSERT_FALSE(listing.empty());
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat((dir.path + "/new.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << "a new file's permissions follow the umask";

    // A symbolic link: the file it points to is replaced, the link stays.
    dir.write("real.txt", "old\r\n");
    ASSERT_EQ(::chmod((dir.path + "/real.txt").c_str(), 0640), 0);
    ASSERT_EQ(::symlink("real.txt", (dir.path + "/link.txt").c_str()), 0);
    ASSERT_EQ(run_karven(dir, {.args = {"/N102", "/Olink.txt"}, .clock = monday}).status, 0);
    ASSERT_EQ(::lstat((dir.path + "/link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(dir.read("real.txt"), listing);
    ASSERT_EQ(::stat((dir.path + "/real.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Two hard links: written in place, so both names show the listing.
    dir.write("one.txt", "old\r\n");
    ASSERT_EQ(::link((dir.path + "/one.txt").c_str(), (dir.path + "/two.txt").c_str()), 0);
    ASSERT_EQ(run_karven(dir, {.args = {"/N102", "/Oone.txt"}, .clock = monday}).status, 0);
    EXPECT_EQ(dir.read("two.txt"), listing);

    // A device is written in place, and no file is made beside it.
    ASSERT_EQ(run_karven(dir, {.args = {"/N102", "/O/dev/null"}, .clock = monday}).status, 0);
    EXPECT_TRUE(temp_files(dir).empty());
    std::unique_ptr<DIR, int (*)(DIR*)> dev(::opendir("/dev"), ::closedir);
    while (dirent* e = dev ? ::readdir(dev.get()) : nullptr)
        EXPECT_NE(std::string(e->d_name).rfind(".karven-", 0), 0u) << "/dev/" << e->d_name;
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"NODELIST.060", "link.txt", "new.txt", "one.txt", "real.txt",
                                                     "two.txt"}));
}

// Write right on the file but none on its folder: written in place.
TEST(ReplacedListing, InAFolderWithoutWriteRightIsWrittenInPlace) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    if (::geteuid() == 0) GTEST_SKIP() << "running as root, whom permission bits do not stop from writing";
    scratch_dir dir;
    dir.write("NODELIST.060", generated_nodelist("50k", 1));
    ASSERT_EQ(::mkdir((dir.path + "/locked").c_str(), 0755), 0);
    dir.write("locked/list.txt", "old\r\n");
    ASSERT_EQ(::chmod((dir.path + "/locked").c_str(), 0555), 0);
    const program_result r = run_karven(dir, {.args = {"/N102", "/Olocked/list.txt"}, .clock = monday});
    ::chmod((dir.path + "/locked").c_str(), 0755);
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_NE(dir.read("locked/list.txt"), "old\r\n");
}

}  // namespace
}  // namespace karven::test
