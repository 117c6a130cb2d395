// Test support: what the program should write for the lines of a small
// nodelist, built from the lines' own fields, and the nodelist fixtures'
// common run.
//
// The fixtures are well-formed entry lines: fields separated by single
// commas, no blanks, no empty field between two others, no semicolon. For
// such lines the fields are simply the texts between the commas.
#pragma once

#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace karven::test {

inline std::vector<std::string> split_fields(const std::string& entry) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
        std::size_t comma = entry.find(',', from);
        fields.push_back(entry.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    fields.resize(std::max<std::size_t>(fields.size(), 7));
    return fields;
}

// Underscores written as blanks, as every layout but the raw one does.
inline std::string blanked(std::string text) {
    for (char& c : text)
        if (c == '_') c = ' ';
    return text;
}

// Lines `numbers` (counted from 1) of `lines`, each in a layout.
template <typename Layout>
std::string lines_in_layout(const std::vector<std::string>& lines, const std::vector<int>& numbers, Layout layout) {
    std::string text;
    for (int n : numbers) text += layout(lines.at(static_cast<std::size_t>(n - 1)));
    return text;
}

// The same lines as they stand, each with its line end.
inline std::string raw_lines(const std::vector<std::string>& lines, const std::vector<int>& numbers) {
    return lines_in_layout(lines, numbers, [](const std::string& l) { return l + "\n"; });
}

// "%4.4s%5.5s%25.24s%21.20s%21.20s%16.15s%6.5s" and " %s" for each flag.
inline std::string column_entry(const std::string& entry) {
    std::vector<std::string> f = split_fields(blanked(entry));
    char text[512];
    std::snprintf(text, sizeof text, "%4.4s%5.5s%25.24s%21.20s%21.20s%16.15s%6.5s", f[0].c_str(), f[1].c_str(),
                  f[2].c_str(), f[3].c_str(), f[4].c_str(), f[5].c_str(), f[6].c_str());
    std::string out = text;
    for (std::size_t i = 7; i < f.size(); ++i) out += " " + f[i];
    return out + "\n";
}

// The terse columns: no location, no flags.
inline std::string terse_entry(const std::string& entry) {
    std::vector<std::string> f = split_fields(blanked(entry));
    char text[512];
    std::snprintf(text, sizeof text, "%4.4s%5.5s%25.24s%21.20s%16.15s%6.5s\n", f[0].c_str(), f[1].c_str(),
                  f[2].c_str(), f[4].c_str(), f[5].c_str(), f[6].c_str());
    return text;
}

// The positional layout of the letters S and P: "%25.24s%16.15s".
inline std::string system_and_phone(const std::string& entry) {
    std::vector<std::string> f = split_fields(blanked(entry));
    char text[128];
    std::snprintf(text, sizeof text, "%25.24s%16.15s\n", f[2].c_str(), f[5].c_str());
    return text;
}

// System name, phone and baud rate (read into 25, 16 and 5 bytes), then
// twelve empty fields.
inline std::string dial_entry(const std::string& entry) {
    std::vector<std::string> f = split_fields(blanked(entry));
    return f[2].substr(0, 24) + "," + f[5].substr(0, 15) + "," + f[6].substr(0, 5) + std::string(12, ',') + "\n";
}

// Sysop, system and net/node address, each after SO, centred on 17
// columns and followed by an empty line. The net is cut to five
// characters; a Zone, Region or Host entry is node 0 of its own number.
inline std::string label_entry(const std::string& entry, const std::string& net) {
    std::vector<std::string> f = split_fields(blanked(entry));
    auto centred = [](const std::string& text) {
        std::size_t indent = text.size() < 17 ? (17 - text.size()) / 2 : 0;
        return "\x0e" + std::string(indent, ' ') + text + "\n\n";
    };
    const bool head = f[0] == "Zone" || f[0] == "Region" || f[0] == "Host";
    const std::string number = head ? "0" : f[1].substr(0, 5);
    const std::string shown_net = head ? f[1].substr(0, 5) : net.substr(0, 5);
    return centred(f[4].substr(0, 20)) + centred(f[2].substr(0, 24)) + "\x0e" +
           std::string((17 - number.size()) / 2 - 2, ' ') + shown_net + "/" + number + "\n\n";
}

// The header line of the net listing.
inline std::string listing_header(const std::string& net, const std::string& file_name) {
    return "                LISTING FOR NET" + net + " via Nodelist: " + file_name + "\n\n";
}

// The header line of a section in the search: an empty line first.
inline std::string search_header(const std::string& net, const std::string& file_name) {
    return "\n" + listing_header(net, file_name);
}

// Lines each ended by a LF alone, as a nodelist kept on this host may be;
// with `mixed`, every other line ends in CR LF.
inline std::string unix_text(const std::vector<std::string>& lines, bool mixed = false) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += lines[i] + (mixed && i % 2 ? "\r\n" : "\n");
    return text;
}

// The fixtures' run: the nodelist NODELIST.004 and the output OUT.TXT in
// the scratch directory, then the request's own switches.
inline const std::string fixture_name = "NODELIST.004";

inline program_result run_on_fixture(const scratch_dir& dir, const std::vector<std::string>& request) {
    std::vector<std::string> args = {"/I" + fixture_name, "/OOUT.TXT"};
    args.insert(args.end(), request.begin(), request.end());
    return run_karven(dir, {.args = args, .clock = "1991-03-04 12:00:00"});
}

// The console of such a run: the switch warnings, the two file lines, the
// extraction functions' messages and the end.
inline std::string fixture_console(const std::string& switch_warnings, const std::string& messages) {
    return banner("Mon Mar 04 12:00:00 1991") + switch_warnings + "Using INPUT FILE : " + fixture_name +
           "\nUsing OUTPUT FILE : OUT.TXT\n\nProcessing...\n" + messages + "\nKARVEN ends.\n";
}

// Runs the fixtures' run on `nodelist` and checks it whole: the console
// text, the output bytes (`output` given with "\n" line ends) and the exit
// status (2 when nothing was found; a run that found nothing at all makes
// no output file).
inline void expect_fixture_run(const std::string& nodelist, const std::vector<std::string>& switches,
                               const std::string& switch_warnings, const std::string& messages,
                               const std::string& output, int status = 0) {
    scratch_dir dir;
    dir.write(fixture_name, nodelist);
    program_result r = run_on_fixture(dir, switches);
    const std::string console = fixture_console(switch_warnings, messages);
    EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
    const std::string expected = crlf(output);
    const std::string written = dir.read("OUT.TXT");
    EXPECT_EQ(written, expected) << describe_difference(expected, written);
    EXPECT_EQ(r.status, status);
    if (status == 2 && output.empty()) {
        EXPECT_FALSE(dir.exists("OUT.TXT")) << "a run that found nothing made a file";
    }
}

// One run on a nodelist of its own (long lines, letter case, number text,
// the end of the file): the bytes, the switches, and what the run must
// print and write. The listing's and the search's rows are one table.
struct edge_case {
    const char* name;
    std::string nodelist;  // the file's bytes
    std::vector<std::string> switches;
    std::string messages;
    std::string output;  // with "\n" line ends
    int status = 0;  // 2 when nothing was found
};

inline void PrintTo(const edge_case& c, std::ostream* os) { *os << c.name; }

class NodelistEdge : public ::testing::TestWithParam<edge_case> {};

}  // namespace karven::test
