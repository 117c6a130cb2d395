// The pause prompt at a real terminal (a pseudo-terminal the test opens):
// it is shown, and one typed line taken, only when standard input and
// standard output are both the terminal; the line is taken whole, however
// long, and nothing behind it. Standard error is the terminal, as a shell
// leaves it.
#include "support/line_model.hpp"
#include "support/nodelist_expect.hpp"
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace karven::test {
namespace {

const std::string prompt = "\nPress RETURN to continue: ";

struct terminal_run {
    std::string shown;   // what the program wrote on its standard output
    std::string at_terminal;  // what it wrote on the terminal when that is not its standard output
    int status = -1;
    std::string unread;  // what was typed at the terminal and not read
};

// Runs the program with the terminal as standard input, standard output or
// both (the other one a pipe). The typed bytes go to the terminal once the
// prompt shows (at once when the output is a pipe), or into the input pipe.
terminal_run run_at_terminal(const scratch_dir& dir, const std::vector<std::string>& args, const std::string& typed,
                             bool input_is_terminal, bool output_is_terminal) {
    terminal_run result;
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "openpty: " << std::strerror(errno);
        return result;
    }
    // No echo and no line-end translation: the bytes pass as they are.
    termios mode{};
    ::tcgetattr(slave, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(slave, TCSANOW, &mode);
    int output[2], input[2];
    if (::pipe(output) != 0 || ::pipe(input) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return result;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(input_is_terminal ? slave : input[0], STDIN_FILENO);
        ::dup2(output_is_terminal ? slave : output[1], STDOUT_FILENO);
        ::dup2(slave, STDERR_FILENO);
        for (int fd : {master, slave, output[0], output[1], input[0], input[1]}) ::close(fd);
        exec_karven(dir, "1991-03-04 12:00:00", args);
    }
    ::close(output[1]);
    ::close(input[0]);
    if (!input_is_terminal) {
        (void)!::write(input[1], typed.data(), typed.size());
    }
    ::close(input[1]);

    const int from = output_is_terminal ? master : output[0];
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    ::fcntl(from, F_SETFL, O_NONBLOCK);
    std::string pending = input_is_terminal && !output_is_terminal ? typed : "";
    bool typed_yet = !input_is_terminal || !output_is_terminal;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    bool exited = false;
    char chunk[4096];
    while (!exited && std::chrono::steady_clock::now() < give_up) {
        pollfd fds[2] = {{from, POLLIN, 0}, {master, static_cast<short>(pending.empty() ? 0 : POLLOUT), 0}};
        ::poll(fds, 2, 20);
        for (ssize_t n; (n = ::read(from, chunk, sizeof chunk)) > 0;) result.shown.append(chunk, static_cast<std::size_t>(n));
        if (!output_is_terminal)
            for (ssize_t n; (n = ::read(master, chunk, sizeof chunk)) > 0;)
                result.at_terminal.append(chunk, static_cast<std::size_t>(n));
        if (!typed_yet && result.shown.find(prompt) != std::string::npos) {
            pending = typed;
            typed_yet = true;
        }
        if (!pending.empty()) {
            const ssize_t n = ::write(master, pending.data(), pending.size());
            if (n > 0) pending.erase(0, static_cast<std::size_t>(n));
        }
        exited = ::waitpid(pid, &status, WNOHANG) == pid;
    }
    if (!exited) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "the program did not end; it showed:\n" << result.shown;
    }
    for (ssize_t n; (n = ::read(from, chunk, sizeof chunk)) > 0;) result.shown.append(chunk, static_cast<std::size_t>(n));
    if (!output_is_terminal)
        for (ssize_t n; (n = ::read(master, chunk, sizeof chunk)) > 0;)
            result.at_terminal.append(chunk, static_cast<std::size_t>(n));
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // What the program left in the terminal's input.
    ::fcntl(slave, F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = ::read(slave, chunk, sizeof chunk)) > 0;) result.unread.append(chunk, static_cast<std::size_t>(n));
    ::close(master);
    ::close(slave);
    ::close(output[0]);
    return result;
}

struct pause_case {
    const char* name;
    bool input_is_terminal, output_is_terminal;
    std::string typed;
    bool prompted;
    std::string unread;  // at the terminal afterwards
};

void PrintTo(const pause_case& c, std::ostream* os) { *os << c.name; }

class PauseAtTerminal : public ::testing::TestWithParam<pause_case> {};

TEST_P(PauseAtTerminal, AsksOnlyAPersonAtTheTerminal) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const pause_case& c = GetParam();
    scratch_dir dir;
    dir.write("NODELIST.060", dos_text({";S A comment", ",1,Some_BBS,Town,Sysop,-Unpublished-,300"}));
    const terminal_run r = run_at_terminal(dir, {"/C"}, c.typed, c.input_is_terminal, c.output_is_terminal);
    const std::string listing = ";S A comment\n";
    const std::string before = banner("Mon Mar 04 12:00:00 1991") +
                               "NO INPUT FILE SPECIFIED, TRYING INPUT FILE : NODELIST.060\n"
                               "NO OUTPUT FILE SPECIFIED, SENDING OUTPUT TO TERMINAL\n" +
                               (c.prompted ? prompt + "\n" : "") +
                               "\nProcessing...\n\nExtracting Comments from: NODELIST.060\n";
    const std::string after = "\nKARVEN ends.\n";
    // Standard output redirected gets the listing alone; the messages stay
    // on the terminal.
    const std::string expected = c.output_is_terminal ? before + listing + after : listing;
    EXPECT_EQ(r.shown, expected) << describe_difference(expected, r.shown);
    if (!c.output_is_terminal) {
        EXPECT_EQ(r.at_terminal, before + after);
    }
    EXPECT_EQ(r.status, 0);
    if (c.input_is_terminal) {
        EXPECT_EQ(r.unread.size(), c.unread.size());
        EXPECT_TRUE(r.unread == c.unread) << describe_difference(c.unread, r.unread);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, PauseAtTerminal,
    ::testing::Values(
        pause_case{"takes_the_typed_line", true, true, "go ahead\nmore\n", true, "more\n"},
        pause_case{"takes_an_empty_line", true, true, "\nnext line\n", true, "next line\n"},
        pause_case{"takes_a_dos_line_end", true, true, "yes\r\nrest", true, "rest"},
        pause_case{"takes_a_reply_of_20_kb", true, true, std::string(20 * 1024, 'y') + "\nafter\n", true,
                   "after\n"},
        pause_case{"output_redirected_reads_nothing", true, false, "typed ahead\n", false, "typed ahead\n"},
        pause_case{"input_redirected_shows_nothing", false, true, "piped\n", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The prompt holds the banner above a listing that a person reads at the
// terminal; it is not shown where nothing is listed there for reading: under
// -q, before a card of /F or the records of /J and /V, and in a run that
// only updates the list or extracts nothing.
struct prompt_case {
    const char* name;
    std::vector<std::string> args;
    bool output_is_terminal;
    bool prompted;
    int status = 0;
};

void PrintTo(const prompt_case& c, std::ostream* os) { *os << c.name; }

class PromptAtTerminal : public ::testing::TestWithParam<prompt_case> {};

TEST_P(PromptAtTerminal, ComesOnlyBeforeAListingToRead) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const prompt_case& c = GetParam();
    scratch_dir dir;
    const std::string body = dos_text({";S A list", "Zone,1,Zone_One,Place,Zed,1-555,9600",
                                       "Host,102,Net_102,Place,Hal,1-555,9600", ",1,Node_One,Place,Nod,1-555,2400"});
    const std::string old_list = with_crc_header(";A Friday, July 3, 2015 -- Day number 184", body);
    const std::string new_list = with_crc_header(";A Friday, July 10, 2015 -- Day number 191", body);
    const auto first_line = [](const std::string& file) { return file.substr(0, file.find('\r')); };
    dir.write("NODELIST.184", old_list);
    dir.write("NODEDIFF.191", dos_text({first_line(old_list), "D1", "A1", first_line(new_list), "C4"}));
    const terminal_run r = run_at_terminal(dir, c.args, "\n", true, c.output_is_terminal);
    const std::string& messages = c.output_is_terminal ? r.shown : r.at_terminal;
    EXPECT_EQ(messages.find(prompt) != std::string::npos, c.prompted) << messages;
    EXPECT_EQ(r.status, c.status) << messages;
    if (c.args.back() == "/UNODEDIFF.191") {
        EXPECT_EQ(dir.read("NODELIST.191"), new_list) << messages;
    }
}

const std::string old_list_name = "/INODELIST.184";

INSTANTIATE_TEST_SUITE_P(
    Runs, PromptAtTerminal,
    ::testing::Values(
        prompt_case{"listing", {old_list_name, "/N102"}, true, true},
        prompt_case{"listing_sent_to_the_terminal_for_want_of_a_file", {old_list_name, "/N102", "/Onodir/out.txt"}, true,
                    true, 2},
        prompt_case{"listing_into_a_pipe", {old_list_name, "/N102"}, false, false},
        prompt_case{"listing_after_the_update", {"/UNODEDIFF.191", old_list_name, "/N102"}, true, true},
        prompt_case{"quiet_listing", {"-q", old_list_name, "/N102"}, true, false},
        prompt_case{"quiet_comments", {old_list_name, "/C", "--quiet"}, true, false},
        prompt_case{"find", {old_list_name, "/F1:102/1"}, true, false},
        prompt_case{"json", {old_list_name, "/J"}, true, false},
        prompt_case{"csv", {old_list_name, "/V", "/N102"}, true, false},
        prompt_case{"nothing_asked", {old_list_name, "/L"}, true, false},
        prompt_case{"update_only", {old_list_name, "/UNODEDIFF.191"}, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A list in a code page, shown on a UTF-8 terminal and searched with a
// text typed in UTF-8: the entries show in UTF-8, the search finds the
// list's letters in either case. On a terminal of another character set
// the list's bytes go out as they are.
struct charset_case {
    const char* name;
    const char* locale;
    std::vector<std::string> switches;
    std::string line;                                      // the entry, in the list's bytes
    std::vector<std::pair<std::string, std::string>> shown_as;  // its bytes on the terminal
    std::string file = "NODELIST.060";                     // the list's name
    std::string file_shown = "NODELIST.060";               // as the messages and the header show it
    std::string header_shown;                              // as the header shows it, when it differs
};

void PrintTo(const charset_case& c, std::ostream* os) { *os << c.name; }

class CharsetAtTerminal : public ::testing::TestWithParam<charset_case> {};

std::string replaced(std::string text, const std::vector<std::pair<std::string, std::string>>& pairs) {
    for (const auto& [from, to] : pairs)
        for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
}

TEST_P(CharsetAtTerminal, ShowsTheListInTheTerminalsCharacters) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const charset_case& c = GetParam();
    scratch_dir dir;
    dir.write(c.file, dos_text({"Zone,2,Zone_Two,Somewhere,Zed,1-1,300", c.line, ",9,Other,Town,Nobody,1-2,300"}));
    const char* saved = std::getenv("LC_ALL");
    const std::string saved_value = saved ? saved : "";
    ::setenv("LC_ALL", c.locale, 1);
    std::vector<std::string> args = {"/I" + c.file};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    const terminal_run r = run_at_terminal(dir, args, "", false, true);
    if (saved) ::setenv("LC_ALL", saved_value.c_str(), 1);
    else ::unsetenv("LC_ALL");
    const std::string entry = replaced(column_entry(c.line), c.shown_as);
    EXPECT_NE(r.shown.find(entry), std::string::npos) << describe_difference(entry, r.shown);
    EXPECT_EQ(r.shown.find("Other"), std::string::npos) << "the search found the wrong entry";
    const std::string header = c.header_shown.empty() ? c.file_shown : c.header_shown;
    for (const std::string& naming : {"Using INPUT FILE : " + c.file_shown + "\n", "via Nodelist: " + header + "\n"})
        EXPECT_NE(r.shown.find(naming), std::string::npos) << describe_difference(naming, r.shown);
    EXPECT_EQ(r.status, 0) << r.shown;
}

INSTANTIATE_TEST_SUITE_P(
    Charsets, CharsetAtTerminal,
    ::testing::Values(
        charset_case{"cp437_guessed_searched_in_utf8", "C.UTF-8", {"/Sbj\xC3\xb6rn"},
                     ",2,Bj\x94rn's_BBS,M\x81nchen,Bj\x94rn_Felten,49-89-1,9600,CM",
                     {{"\x94", "\xC3\xB6"}, {"\x81", "\xC3\xBC"}}},
        charset_case{"cp437_searched_in_the_other_case", "C.UTF-8", {"/SM\xC3\x9CNCHEN"},
                     ",2,Bj\x94rn's_BBS,M\x81nchen,Bj\x94rn_Felten,49-89-1,9600,CM",
                     {{"\x94", "\xC3\xB6"}, {"\x81", "\xC3\xBC"}}},
        charset_case{"cp866_named", "C.UTF-8", {"--charset=cp866", "/S\xD0\x9C\xD0\x9E\xD0\xA1\xD0\x9A\xD0\x92\xD0\x90"},
                     ",2,\x8F\xA5\xE0\xA2\xEB\xA9,\x8C\xAE\xE1\xAA\xA2\xA0,\x88\xA2\xA0\xAD,7-495-1,9600,CM",
                     {{"\x8F\xA5\xE0\xA2\xEB\xA9", "\xD0\x9F\xD0\xB5\xD1\x80\xD0\xB2\xD1\x8B\xD0\xB9"},
                      {"\x8C\xAE\xE1\xAA\xA2\xA0", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"},
                      {"\x88\xA2\xA0\xAD", "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD"}}},
        charset_case{"utf8_list_guessed", "C.UTF-8", {"/SM\xC3\xBCNCHEN"},
                     ",2,Bj\xC3\xB6rn's_BBS,M\xC3\xBCnchen,Bj\xC3\xB6rn,49-89-1,9600,CM", {}},
        // A name's bytes go to the terminal in UTF-8 too: converted like
        // the list where they are no UTF-8 (0x9B alone, the 8-bit CSI,
        // is a cent sign in cp437), a C1 control in UTF-8 as "?".
        charset_case{"cp437_name_of_a_cp437_list", "C.UTF-8", {"/Sbj\xC3\xb6rn"},
                     ",2,Bj\x94rn's_BBS,M\x81nchen,Bj\x94rn_Felten,49-89-1,9600,CM",
                     {{"\x94", "\xC3\xB6"}, {"\x81", "\xC3\xBC"}}, "M\x81N\x9B[2J.060",
                     "M\xC3\xBCN\xC2\xA2[2J.060"},
        charset_case{"cp866_name_of_a_named_cp866_list", "C.UTF-8", {"--charset", "cp866", "/S\xD0\x98\xD0\x92\xD0\x90\xD0\x9D"},
                     ",2,\x8F\xA5\xE0\xA2\xEB\xA9,\x8C\xAE\xE1\xAA\xA2\xA0,\x88\xA2\xA0\xAD,7-495-1,9600,CM",
                     {{"\x8F\xA5\xE0\xA2\xEB\xA9", "\xD0\x9F\xD0\xB5\xD1\x80\xD0\xB2\xD1\x8B\xD0\xB9"},
                      {"\x8C\xAE\xE1\xAA\xA2\xA0", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"},
                      {"\x88\xA2\xA0\xAD", "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD"}},
                     "\x8C\xAE\xE1\xAA\xA2\xA0\x9B.060", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0\xD0\xAB.060"},
        // A name in UTF-8 is shown as it is, where the header line, a
        // line of the listing, is converted as the list is.
        charset_case{"utf8_name_of_a_cp437_list", "C.UTF-8", {"/Sbj\xC3\xb6rn"},
                     ",2,Bj\x94rn's_BBS,M\x81nchen,Bj\x94rn_Felten,49-89-1,9600,CM",
                     {{"\x94", "\xC3\xB6"}, {"\x81", "\xC3\xBC"}}, "Z\xC3\xBCrich.060", "Z\xC3\xBCrich.060",
                     "Z\xE2\x94\x9C\xE2\x95\x9Drich.060"},
        charset_case{"latin1_name_whose_byte_is_a_c1_control_there", "C.UTF-8", {"--charset=latin1", "/SNoir"},
                     ",2,Caf\xE9_Noir,Montr\xE9" "al,Fran\xE7ois,1-514-1,9600,CM", {{"\xE9", "\xC3\xA9"}, {"\xE7", "\xC3\xA7"}},
                     "caf\xE9\x9B[2J.060", "caf\xC3\xA9?[2J.060"},
        charset_case{"utf8_name_of_a_utf8_list", "C.UTF-8", {"/SM\xC3\xBCNCHEN"},
                     ",2,Bj\xC3\xB6rn's_BBS,M\xC3\xBCnchen,Bj\xC3\xB6rn,49-89-1,9600,CM", {},
                     "M\xC3\xBC\xC2\x9B[2J.060", "M\xC3\xBC?[2J.060"},
        charset_case{"other_terminal_gets_the_lists_bytes", "C", {"/S'S_BBS"},
                     ",2,Bj\x94rn's_BBS,M\x81nchen,Bj\x94rn_Felten,49-89-1,9600,CM", {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace karven::test
