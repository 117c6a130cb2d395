// What a failed or interrupted run leaves behind: a packet appears only
// when it is whole, a listing file is replaced only by a whole new one, an
// appended file gets whole lines, and a closed console costs no file
// output. Each case is a real fault: a signal in the middle of a large run,
// a full file system, a console pipe that closed, a nodelist that cannot be
// read to its end or that shrinks while it is read.
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <linux/capability.h>
#include <string_view>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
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

// The names in a folder, sorted; none for a folder that cannot be read.
std::vector<std::string> names_in(const std::string& path) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(path.c_str()), ::closedir);
    while (dirent* e = d ? ::readdir(d.get()) : nullptr)
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    std::sort(names.begin(), names.end());
    return names;
}

bool folder_is_empty(const std::string& path) { return ::access(path.c_str(), R_OK) == 0 && names_in(path).empty(); }

std::size_t file_size(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

// What a background run's child sets up before the program starts.
struct child_setup {
    long file_size_limit = 0;  // RLIMIT_FSIZE in bytes; 0: none
    bool obey_permissions = false;  // as root: lose the right to write where permission bits forbid it
    std::string tmpdir;             // TMPDIR; empty: as inherited
    bool hang_up_ignored = false;   // SIGHUP ignored, as nohup starts a program
    bool without_proc = false;      // as root: in a mount namespace of its own with /proc unmounted
};

// A run started in the background, its standard input and output as given
// (-1: /dev/null), its standard error into a pipe, and set up as `setup`
// says.
struct background_run {
    pid_t pid = -1;
    int errors = -1;
};

void set_up_child(const child_setup& setup) {
    if (setup.file_size_limit > 0) {
        const struct rlimit limit {static_cast<rlim_t>(setup.file_size_limit), static_cast<rlim_t>(setup.file_size_limit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Root ignores permission bits by CAP_DAC_OVERRIDE; without it in the
    // bounding set, the program it starts has it not.
    if (setup.obey_permissions && ::geteuid() == 0) ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    if (!setup.tmpdir.empty()) ::setenv("TMPDIR", setup.tmpdir.c_str(), 1);
    if (setup.hang_up_ignored) ::signal(SIGHUP, SIG_IGN);
    if (setup.without_proc &&
        // /proc made private, not "/": in a chroot "/" is no mount point.
        (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/proc", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
         ::umount2("/proc", MNT_DETACH) != 0)) {
        std::fprintf(stderr, "cannot run without /proc here: %s\n", std::strerror(errno));
        ::_exit(125);
    }
}

background_run start_run(const scratch_dir& dir, const std::vector<std::string>& args, int out = -1, int in = -1,
                         const child_setup& setup = {}) {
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
        set_up_child(setup);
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

// True when the run holds an unnamed or removed file with bytes in it (the
// output it is making) in a scratch folder, or has made `grown` longer
// than `size`. A removed file the run inherited from whoever started the
// tests lies elsewhere, and says nothing of the output.
bool writes_output(pid_t pid, const std::string& grown, std::size_t size) {
    if (!grown.empty() && file_size(grown) > size) return true;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(fds.c_str()), ::closedir);
    while (dirent* e = d ? ::readdir(d.get()) : nullptr) {
        char target[4096];
        const std::string fd = fds + "/" + e->d_name;
        const ssize_t n = ::readlink(fd.c_str(), target, sizeof target - 1);
        const std::string_view path(target, n > 0 ? static_cast<std::size_t>(n) : 0);
        if (!path.starts_with("/tmp/karven-test-") || !path.ends_with(" (deleted)")) continue;
        if (file_size(fd) > 0) return true;
    }
    return false;
}

// Waits until the run has written part of its output (see writes_output),
// then stops it there. False when it never did.
bool stop_while_writing(pid_t pid, const std::string& grown = "", std::size_t size = 0) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < give_up) {
        if (writes_output(pid, grown, size)) {
            ::kill(pid, SIGSTOP);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// As root, whether a run without CAP_DAC_OVERRIDE is kept out of `folder`
// (0555): a child that has dropped it tries to make a file there.
bool permissions_hold(const std::string& folder) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        set_up_child({.obey_permissions = true});
        // The bounding set rules only after exec: a shell tries it.
        ::execl("/bin/sh", "sh", "-c", ("! touch '" + folder + "/probe' 2>/dev/null").c_str(), nullptr);
        ::_exit(127);
    }
    return wait_for_exit(pid) == 0;
}

// A run whose console is read, stopped once it writes its output (see
// writes_output) to have `meanwhile` done to it or its folders, then let
// go on. Without `meanwhile` it is not stopped.
struct paused_run {
    bool caught = true;  // it was stopped while writing
    std::string console;
    finished_run done;
};

paused_run run_paused(const scratch_dir& dir, const std::vector<std::string>& args,
                      const std::function<void(pid_t)>& meanwhile, const child_setup& setup = {},
                      const std::string& grown = "", std::size_t size = 0) {
    paused_run result;
    int console[2];
    if (::pipe(console) != 0) return result;
    background_run run = start_run(dir, args, console[1], -1, setup);
    ::close(console[1]);
    if (meanwhile) {
        result.caught = stop_while_writing(run.pid, grown, size);
        meanwhile(run.pid);
        ::kill(run.pid, SIGCONT);
    }
    result.console = read_all(console[0]);
    ::close(console[0]);
    result.done = finish_run(run);
    return result;
}

// ------------------------------------------------------- signals mid-run

enum class output_kind { new_file, replaced, hard_linked, locked_folder, appended, appended_new, packet };

struct signal_case {
    std::string name;
    int signal;  // 0: no signal, a file-size limit the output passes
    output_kind output;
};

void PrintTo(const signal_case& c, std::ostream* os) { *os << c.name; }

// Every signal that ends a run by another's hand, by every kind of output;
// SIGKILL only where the output is an unnamed file until it is whole (an
// append cannot be undone by a run that is killed). An appended file that
// the run made is removed again.
std::vector<signal_case> signal_cases() {
    const std::pair<const char*, int> signals[] = {{"interrupt", SIGINT}, {"terminate", SIGTERM}, {"hang_up", SIGHUP},
                                                   {"quit", SIGQUIT},     {"file_size_limit", 0}, {"kill", SIGKILL}};
    const std::pair<const char*, output_kind> outputs[] = {
        {"new_file", output_kind::new_file},       {"replaced", output_kind::replaced},
        {"hard_linked", output_kind::hard_linked}, {"locked_folder", output_kind::locked_folder},
        {"appended", output_kind::appended},       {"appended_new", output_kind::appended_new},
        {"packet", output_kind::packet}};
    std::vector<signal_case> cases;
    for (const auto& [signal_name, sig] : signals)
        for (const auto& [output_name, output] : outputs)
            if (!(sig == SIGKILL && (output == output_kind::appended || output == output_kind::appended_new)))
                cases.push_back({std::string(signal_name) + "_" + output_name, sig, output});
    return cases;
}

class SignalMidRun : public ::testing::TestWithParam<signal_case> {};

// The run ends by the signal (or fails at the limit); the target is byte
// for byte as it was, and no folder holds anything new: not the output
// folder, nor the inbound, nor TMPDIR.
TEST_P(SignalMidRun, LeavesNoPartOfTheOutput) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const signal_case& c = GetParam();
    const std::string old = "last week's listing\r\n";
    scratch_dir dir;
    dir.write("NODELIST.BIG", big_nodelist());
    for (const char* folder : {"in", "tmp", "locked"}) ASSERT_EQ(::mkdir((dir.path + "/" + folder).c_str(), 0755), 0);
    std::string target = "all.txt";
    std::vector<std::string> args = {"/INODELIST.BIG", "/N*"};
    switch (c.output) {
        case output_kind::new_file: target = "new.txt"; break;
        case output_kind::replaced: dir.write(target, old); break;
        case output_kind::hard_linked:
            dir.write(target, old);
            ASSERT_EQ(::link((dir.path + "/all.txt").c_str(), (dir.path + "/other.txt").c_str()), 0);
            break;
        case output_kind::locked_folder:
            target = "locked/all.txt";
            dir.write(target, old);
            ASSERT_EQ(::chmod((dir.path + "/locked").c_str(), 0555), 0);
            if (!permissions_hold(dir.path + "/locked")) {
                ::chmod((dir.path + "/locked").c_str(), 0755);
                GTEST_SKIP() << "cannot take the right to write into a folder 0555 from the run here";
            }
            break;
        case output_kind::appended: dir.write(target, old); args.push_back("/A"); break;
        case output_kind::appended_new: target = "new.txt"; args.push_back("/A"); break;
        case output_kind::packet: target = "in/04120000.PKT"; args.push_back(echo); break;
    }
    args.push_back(c.output == output_kind::packet ? "/Oin/" : "/O" + target);
    const std::vector<std::string> names_before = dir.names();

    const child_setup setup{.file_size_limit = c.signal == 0 ? 4 << 20 : 0,
                            .obey_permissions = c.output == output_kind::locked_folder,
                            .tmpdir = dir.path + "/tmp"};
    const bool appends = c.output == output_kind::appended || c.output == output_kind::appended_new;
    std::function<void(pid_t)> send;
    if (c.signal != 0) send = [&](pid_t pid) { ::kill(pid, c.signal); };
    const paused_run run = run_paused(dir, args, send, setup, appends ? dir.path + "/" + target : "",
                                      c.output == output_kind::appended ? old.size() : 0);
    const finished_run& done = run.done;
    const std::string& text = run.console;
    const bool caught = run.caught;
    ::chmod((dir.path + "/locked").c_str(), 0755);
    ASSERT_TRUE(caught) << "the run never wrote its output";
    if (c.signal != 0) {
        EXPECT_EQ(done.status, 128 + c.signal) << text;
    } else {
        EXPECT_EQ(done.status, 1) << text;
        const std::string shown = c.output == output_kind::packet ? "in/04120000.PKT" : target;
        EXPECT_NE(text.find("\n*** Error writing " + shown + " ***\n    File too large\n"), std::string::npos) << text;
    }
    const bool had_file = c.output != output_kind::new_file && c.output != output_kind::appended_new &&
                          c.output != output_kind::packet;
    EXPECT_EQ(dir.exists(target), had_file);
    if (had_file) {
        EXPECT_EQ(dir.read(target), old);
    }
    if (c.output == output_kind::hard_linked) {
        EXPECT_EQ(dir.read("other.txt"), old);
    }
    EXPECT_EQ(dir.names(), names_before);
    EXPECT_TRUE(folder_is_empty(dir.path + "/in"));
    EXPECT_TRUE(folder_is_empty(dir.path + "/tmp"));
    EXPECT_EQ(temp_files(dir, "locked"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalMidRun, ::testing::ValuesIn(signal_cases()),
                         [](const auto& row) { return row.param.name; });

// The output folder moved away while the run writes: the output cannot get
// its name, the run fails, and the moved folder holds nothing of it.
TEST(MovedFolder, KeepsNothingOfTheOutput) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    for (bool packet : {false, true}) {
        SCOPED_TRACE(packet ? "packet" : "listing");
        scratch_dir dir;
        dir.write("NODELIST.BIG", big_nodelist());
        ASSERT_EQ(::mkdir((dir.path + "/out").c_str(), 0755), 0);
        dir.write("out/all.txt", "last week's listing\r\n");
        std::vector<std::string> args = {"/INODELIST.BIG", "/N*", packet ? "/Oout/" : "/Oout/all.txt"};
        if (packet) args.push_back(echo);
        const paused_run run = run_paused(dir, args, [&](pid_t) {
            ASSERT_EQ(::rename((dir.path + "/out").c_str(), (dir.path + "/moved").c_str()), 0);
        });
        const finished_run& done = run.done;
        const std::string& text = run.console;
        const bool caught = run.caught;
        ASSERT_TRUE(caught) << "the run never wrote its output";
        EXPECT_EQ(done.status, 1) << text;
        const std::string name = packet ? "out/04120000.PKT" : "out/all.txt";
        EXPECT_NE(text.find("\n*** Error writing " + name + " ***\n    No such file or directory\n"), std::string::npos)
            << text;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"NODELIST.BIG", "moved"}));
        EXPECT_EQ(dir.read("moved/all.txt"), "last week's listing\r\n");
        EXPECT_EQ(names_in(dir.path + "/moved"), std::vector<std::string>{"all.txt"});
    }
}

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

    background_run run = start_run(dir, args, -1, -1, {.hang_up_ignored = true});
    const bool caught = stop_while_writing(run.pid);
    ::kill(run.pid, SIGHUP);
    ::kill(run.pid, SIGCONT);
    const finished_run done = finish_run(run);
    ASSERT_TRUE(caught) << "the run never wrote its output";
    EXPECT_EQ(done.status, 0) << done.errors;
    const std::string want = with_msgid_serial_masked(reference.read(written)),
                      got = with_msgid_serial_masked(dir.read(written));
    EXPECT_GT(want.size(), big_nodelist().size() / 2);
    EXPECT_TRUE(got == want) << describe_difference(want, got);
    EXPECT_TRUE(temp_files(dir).empty());
    EXPECT_TRUE(temp_files(dir, "in").empty());
}

INSTANTIATE_TEST_SUITE_P(Outputs, HangUpIgnored, ::testing::Bool(),
                         [](const auto& row) { return std::string(row.param ? "packet" : "listing"); });

// A packet name taken by someone else while the run writes: the packet
// gets the next free name and the console says so.
TEST(PacketName, TakenDuringTheRunGivesWayToTheNext) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write("NODELIST.BIG", big_nodelist());
    ASSERT_EQ(::mkdir((dir.path + "/in").c_str(), 0755), 0);
    const paused_run run = run_paused(dir, {"/INODELIST.BIG", "/N*", echo, "/Oin/"},
                                      [&](pid_t) { dir.write("in/04120000.PKT", "another run's packet"); });
    const finished_run& done = run.done;
    const std::string& text = run.console;
    const bool caught = run.caught;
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

TEST_F(FullDisk, KeepsTheOldListingAppendsNothingAndMakesNoPacket) {
    dir.write("disk/all.txt", "last week's listing\r\n");
    for (bool already_full : {false, true}) {
        SCOPED_TRACE(already_full ? "already full" : "fills up");
        if (already_full) fill();
        expect_nothing_left(run_karven(dir, {.args = {"/INODELIST.BIG", "/N*", "/Odisk/all.txt"}}), "disk/all.txt");
        expect_nothing_left(run_karven(dir, {.args = {"/INODELIST.BIG", "/N*", "/A", "/Odisk/all.txt"}}),
                            "disk/all.txt");
        const program_result packet = run_karven(dir, {.args = {"/INODELIST.BIG", "/N*", echo, "/Odisk/in/"}});
        expect_nothing_left(packet, "disk/in/04120000.PKT");
    }
}

// --------------------------------------------- the console pipe closes

// Standard output is a pipe whose reader has gone (`| head -1` once head
// has its line): a file or packet output is written all the same, exactly
// as without the pipe; a listing to the console ends the run at once and
// quietly, as it ends cat: status 141, no error message, no closing line.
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
        const std::string want = with_msgid_serial_masked(reference.read(written)),
                          got = with_msgid_serial_masked(dir.read(written));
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
        EXPECT_EQ(done.status, 128 + SIGPIPE) << output;
        const std::string messages = banner("Mon Mar 04 12:00:00 1991") + "Using INPUT FILE : NODELIST.BIG\n" +
                                     "Using OUTPUT FILE : " + std::string(output + 2) +
                                     "\n\nProcessing...\nFormatting System Information For ALL Nets\n";
        EXPECT_EQ(done.errors, messages) << describe_difference(messages, done.errors);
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
// the run goes on to find it short, which standard error says.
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
    const std::string tail =
        "\n*** Error reading NODELIST.060 ***\n    the file was cut short while it was read\n\nKARVEN ends.\n";
    ASSERT_GE(done.errors.size(), tail.size());
    EXPECT_EQ(done.errors.substr(done.errors.size() - tail.size()), tail);
    EXPECT_EQ(text.find("KARVEN"), std::string::npos) << "standard output carries the comments alone";
}

// ------------------------------- /O naming what standard output writes

// The listing goes through the console stream, as with /OCON, so nothing
// lands over anything else; the messages go to standard error, as with
// /OCON into a pipe.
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
        std::string messages = con.errors;
        const std::string shown = "Using OUTPUT FILE : CON\n";
        messages.replace(messages.find(shown), shown.size(), "Using OUTPUT FILE : " + name + "\n");
        EXPECT_EQ(done.errors, messages) << name << ": " << describe_difference(messages, done.errors);
        const std::string got = dir.read("list.txt");
        EXPECT_TRUE(got == con.console) << name << ": " << describe_difference(con.console, got);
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

// Write right on the file but none on its folder: the listing is copied
// over the file, which stays the same file with its permissions.
TEST(ReplacedListing, InAFolderWithoutWriteRightIsCopiedOver) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write("NODELIST.060", generated_nodelist("50k", 1));
    ASSERT_EQ(run_karven(dir, {.args = {"/N102", "/Onew.txt"}, .clock = monday}).status, 0);
    ASSERT_EQ(::mkdir((dir.path + "/locked").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir.path + "/tmp").c_str(), 0755), 0);
    dir.write("locked/list.txt", std::string(200000, 'o'));  // longer than the listing
    ASSERT_EQ(::chmod((dir.path + "/locked/list.txt").c_str(), 0640), 0);
    struct stat before {}, after {};
    ASSERT_EQ(::stat((dir.path + "/locked/list.txt").c_str(), &before), 0);
    ASSERT_EQ(::chmod((dir.path + "/locked").c_str(), 0555), 0);
    if (!permissions_hold(dir.path + "/locked")) {
        ::chmod((dir.path + "/locked").c_str(), 0755);
        GTEST_SKIP() << "cannot take the right to write into a folder 0555 from the run here";
    }
    background_run run = start_run(dir, {"/INODELIST.060", "/N102", "/Olocked/list.txt"}, -1, -1,
                                   {.obey_permissions = true, .tmpdir = dir.path + "/tmp"});
    const finished_run done = finish_run(run);
    ::chmod((dir.path + "/locked").c_str(), 0755);
    EXPECT_EQ(done.status, 0) << done.errors;
    EXPECT_EQ(dir.read("locked/list.txt"), dir.read("new.txt"));
    ASSERT_EQ(::stat((dir.path + "/locked/list.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_TRUE(folder_is_empty(dir.path + "/tmp"));
}

// A listing of just the file-size limit's length fits under it: copied over
// a hard-linked target whole.
TEST(ReplacedListing, OfTheFileSizeLimitsLengthIsCopiedOver) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write("NODELIST.060", generated_nodelist("50k", 1));
    ASSERT_EQ(run_karven(dir, {.args = {"/N102", "/Onew.txt"}, .clock = monday}).status, 0);
    const std::string listing = dir.read("new.txt");
    ASSERT_EQ(::mkdir((dir.path + "/tmp").c_str(), 0755), 0);
    dir.write("one.txt", "old\r\n");
    ASSERT_EQ(::link((dir.path + "/one.txt").c_str(), (dir.path + "/two.txt").c_str()), 0);
    background_run run = start_run(dir, {"/INODELIST.060", "/N102", "/Oone.txt"}, -1, -1,
                                   {.file_size_limit = static_cast<long>(listing.size()), .tmpdir = dir.path + "/tmp"});
    const finished_run done = finish_run(run);
    EXPECT_EQ(done.status, 0) << done.errors;
    EXPECT_EQ(dir.read("two.txt"), listing);
}

// ------------------------------------------------ a symbolic link at /O

struct link_case {
    const char* name;
    mode_t folder_mode;      // of the folder that holds the link
    bool others_folder;      // that folder belongs to another user
    bool others_link;        // the link belongs to another user
    bool link_to_folder;     // the link is a folder on the way, not the file
    bool hard_linked;        // the file it leads to has a second name
    bool followed;
    bool appended = false;   // with /A
};

void PrintTo(const link_case& c, std::ostream* os) { *os << c.name; }

class LinkAtOutput : public ::testing::TestWithParam<link_case> {};

constexpr uid_t other_user = 65534;

// A link is followed where the kernel follows it under fs.protected_symlinks:
// not one in a sticky folder that everyone may write (as /tmp), owned by
// neither this user nor the folder's owner, whatever the setting is. A
// followed link stays a link; a refused one changes nothing and the listing
// goes to the terminal.
TEST_P(LinkAtOutput, IsFollowedOnlyWhereTheKernelWouldFollowIt) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const link_case& c = GetParam();
    if ((c.others_folder || c.others_link) && ::geteuid() != 0)
        GTEST_SKIP() << "a file of another user can be made by root only";
    scratch_dir dir;
    dir.write("NODELIST.060", generated_nodelist("50k", 1));
    ASSERT_EQ(run_karven(dir, {.args = {"/N102", "/Oref.txt"}, .clock = monday}).status, 0);
    const std::string listing = dir.read("ref.txt");
    const std::string old = "last week's listing\r\n";
    ASSERT_EQ(::mkdir((dir.path + "/real").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir.path + "/shared").c_str(), 0755), 0);
    ASSERT_EQ(::chmod((dir.path + "/shared").c_str(), c.folder_mode), 0);
    dir.write("real/net.txt", old);
    if (c.hard_linked) {
        ASSERT_EQ(::link((dir.path + "/real/net.txt").c_str(), (dir.path + "/real/twin.txt").c_str()), 0);
    }
    const std::string link = dir.path + (c.link_to_folder ? "/shared/out" : "/shared/net.txt");
    ASSERT_EQ(::symlink((dir.path + (c.link_to_folder ? "/real" : "/real/net.txt")).c_str(), link.c_str()), 0);
    if (c.others_link) {
        ASSERT_EQ(::lchown(link.c_str(), other_user, other_user), 0);
    }
    if (c.others_folder) {
        ASSERT_EQ(::chown((dir.path + "/shared").c_str(), other_user, other_user), 0);
    }
    struct stat before {}, after {};
    ASSERT_EQ(::stat((dir.path + "/real/net.txt").c_str(), &before), 0);

    const std::string output = c.link_to_folder ? "shared/out/net.txt" : "shared/net.txt";
    std::vector<std::string> args = {"/N102", "/O" + output};
    if (c.appended) args.push_back("/A");
    const program_result r = run_karven(dir, {.args = args, .clock = monday});
    const std::string got = dir.read("real/net.txt");
    if (c.followed) {
        EXPECT_EQ(r.status, 0) << r.console;
        const std::string expected = c.appended ? old + listing : listing;
        EXPECT_TRUE(got == expected) << describe_difference(expected, got);
    } else {
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.console.find("INVALID OUTPUT FILE SPECIFIED, SENDING OUTPUT TO TERMINAL\n    Permission denied\n"),
                  std::string::npos)
            << r.console;
        EXPECT_EQ(got, old);
    }
    ASSERT_EQ(::stat((dir.path + "/real/net.txt").c_str(), &after), 0);
    if (c.hard_linked) {
        // Copied over, so that the other name keeps seeing the file.
        EXPECT_EQ(dir.read("real/twin.txt"), got);
        EXPECT_EQ(after.st_ino, before.st_ino);
    } else if (c.followed && !c.appended) {
        // Made beside the target and renamed over it: never half written.
        EXPECT_NE(after.st_ino, before.st_ino);
    }
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    const std::vector<std::string> real = c.hard_linked ? std::vector<std::string>{"net.txt", "twin.txt"}
                                                        : std::vector<std::string>{"net.txt"};
    EXPECT_EQ(names_in(dir.path + "/real"), real);
    const std::vector<std::string> shared = {c.link_to_folder ? "out" : "net.txt"};
    EXPECT_EQ(names_in(dir.path + "/shared"), shared);
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkAtOutput,
    ::testing::Values(
        //       name                                  mode    folder's link's  to folder hard   followed /A
        link_case{"own_link_in_a_sticky_folder",        01777, false,  false,  false,    false, true},
        link_case{"others_link_in_a_sticky_folder",     01777, false,  true,   false,    false, false},
        link_case{"others_link_in_their_sticky_folder", 01777, true,   true,   false,    false, true},
        link_case{"others_link_in_a_folder_not_sticky", 0777,  false,  true,   false,    false, true},
        link_case{"others_link_in_a_sticky_own_folder", 01775, false,  true,   false,    false, true},
        link_case{"others_folder_link_in_a_sticky_folder", 01777, false, true, true,     false, false},
        link_case{"own_link_to_a_hard_linked_file",     01777, false,  false,  false,    true,  true},
        link_case{"others_link_to_a_hard_linked_file",  01777, false,  true,   false,    true,  false},
        link_case{"own_link_appended_to",               01777, false,  false,  false,    false, true,  true},
        link_case{"others_link_appended_to",            01777, false,  true,   false,    false, false, true}),
    [](const auto& row) { return std::string(row.param.name); });

// ----------------------------------------- appenders to one file at once

// Ten runs append CSV records to one file at once: the file is one header
// row and the ten listings whole, one behind the other.
TEST(ConcurrentAppends, TakeTurnsWithOneHeaderRow) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    dir.write("NODELIST.060", generated_nodelist("2M", 3));
    const std::vector<std::string> args = {"/INODELIST.060", "/N*", "/V"};
    std::vector<std::string> alone_args = args;
    alone_args.push_back("/Oalone.csv");
    ASSERT_EQ(run_karven(dir, {.args = alone_args, .clock = monday}).status, 0);
    const std::string alone = dir.read("alone.csv");
    const std::size_t header_end = alone.find("\r\n") + 2;
    ASSERT_GT(alone.size(), std::size_t(2) << 20) << "a listing of one buffer shows no interleaving";

    std::vector<std::string> appending = args;
    appending.insert(appending.end(), {"/A", "/Oshared.csv"});
    std::vector<background_run> runs;
    for (int i = 0; i < 10; ++i) runs.push_back(start_run(dir, appending));
    for (background_run& run : runs) EXPECT_EQ(finish_run(run).status, 0);
    std::string expected = alone;
    for (int i = 1; i < 10; ++i) expected += alone.substr(header_end);
    const std::string shared = dir.read("shared.csv");
    EXPECT_TRUE(shared == expected) << describe_difference(expected, shared);
}

// ---------------------------------------- what a killed run leaves behind

// A run that cannot make unnamed files (here: without /proc) writes under a
// temporary name that carries its process id. Killed, it leaves that file;
// the next run that writes in the folder removes it, and no other name:
// not one of a live process, not one whose lock someone holds, not one of
// another form.
TEST(KilledRun, LeftoversAreRemovedByTheNextRun) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    if (::geteuid() != 0) GTEST_SKIP() << "a run without /proc needs root (a mount namespace of its own)";
    scratch_dir dir;
    dir.write("NODELIST.BIG", big_nodelist());
    ASSERT_EQ(::mkdir((dir.path + "/out").c_str(), 0755), 0);
    const std::vector<std::string> args = {"/INODELIST.BIG", "/N*", "/Oout/all.txt"};
    background_run run = start_run(dir, args, -1, -1, {.without_proc = true});
    const std::string prefix = ".karven-" + std::to_string(run.pid) + "-";
    std::string leftover;
    for (const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         leftover.empty() && std::chrono::steady_clock::now() < give_up;
         std::this_thread::sleep_for(std::chrono::microseconds(200)))
        for (const std::string& name : names_in(dir.path + "/out"))
            if (name.rfind(prefix, 0) == 0 && name.ends_with(".tmp") && file_size(dir.path + "/out/" + name) > 0)
                leftover = name;
    ::kill(run.pid, SIGKILL);
    const finished_run killed = finish_run(run);
    if (killed.errors.find("cannot run without /proc here") != std::string::npos) GTEST_SKIP() << killed.errors;
    ASSERT_FALSE(leftover.empty()) << "no temporary file with the process id seen: " << killed.errors;
    ASSERT_EQ(killed.status, 128 + SIGKILL);
    ASSERT_TRUE(dir.exists("out/" + leftover));

    const std::string dead = std::to_string(run.pid), alive = std::to_string(::getpid());
    const std::vector<std::string> kept = {".karven-" + alive + "-abcdef.tmp", ".karven-" + dead + "-locked.tmp",
                                           ".karven-abcdef.tmp", ".karven-" + dead + "-abcdef.txt",
                                           ".karven-" + dead + "x-abcdef.tmp"};
    for (const std::string& name : kept) dir.write("out/" + name, "someone's\n");
    // A process id above any the system gives out is of no live run.
    dir.write("out/.karven-99999999-abcdef.tmp", "a dead run's\n");
    const int held = ::open((dir.path + "/out/.karven-" + dead + "-locked.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    std::vector<std::string> expected = kept;
    expected.push_back("all.txt");
    std::sort(expected.begin(), expected.end());

    const program_result r = run_karven(dir, {.args = args, .clock = monday});
    ::close(held);
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(names_in(dir.path + "/out"), expected);
}

}  // namespace
}  // namespace karven::test
