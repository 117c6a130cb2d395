// make_run_input: writes one input of fuzz_run from a readable command line.
//
// Usage: make_run_input <output> <clock> <flags> <nodelist file> [argument...]
//   clock     "YYYY-MM-DD hh:mm:ss", UTC, from 1980 on
//   flags     the run byte of fuzz_run, a number (1: the run is made twice
//             and compared, 2: twice in a row, 4: no nodelist, 8: a "sub"
//             directory, 16: the terminal refuses every write, 32: the
//             run compared with one over the nodelist with CR LF line ends,
//             224: the nodelist behind comment lines, so that the reader's
//             first block of 1 MiB ends in its middle, 240: the nodelist
//             over and over, past 512 KiB, with the terminal refusing every
//             write)
//   argument  "/I@" names the nodelist (NODELIST.ddd of the clock's day),
//             "/U@" names it as a nodediff too, and
//             "/O@" makes the output the nodelist; "/O" with a name from
//             fuzz_run's table (OUT, CON, con, missing/OUT, OUT?, sub/,
//             /dev/full) and "/E" or "/K" with values are written as those
//             kinds; anything else is written as it stands (at most 200
//             characters, no "/" behind the first character)
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

int usage(const char* why) {
    std::fprintf(stderr, "make_run_input: %s\nusage: make_run_input <output> <clock> <flags> <nodelist> [argument...]\n",
                 why);
    return 2;
}

void put_text(std::string& out, std::string_view text) {
    out += static_cast<char>(text.size());
    out += text;
}

std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
        const std::size_t comma = text.find(',', at);
        fields.push_back(text.substr(at, comma - at));
        if (comma == std::string_view::npos) return fields;
        at = comma + 1;
    }
}

// The kind, style and values of one argument; false when it cannot be
// written.
bool encode(std::string& out, std::string_view argument) {
    static constexpr std::string_view outputs[] = {"OUT", "CON", "con", "", "missing/OUT", "@", "OUT?", "sub/", "/dev/full"};
    if (argument == "/I@") {
        out += std::string{4, 0, 0};
        return true;
    }
    if (argument == "/U@") {
        out += std::string{15, 0};
        return true;
    }
    if (argument.starts_with("/O")) {
        for (std::size_t i = 0; i < std::size(outputs); ++i)
            if (argument.substr(2) == outputs[i]) {
                out += std::string{8, 0, static_cast<char>(i)};
                return true;
            }
    }
    if ((argument.starts_with("/E") || argument.starts_with("/K")) && argument.size() > 2) {
        const auto fields = split(argument.substr(2));
        const std::size_t most = argument[1] == 'E' ? 8 : 3, longest = argument[1] == 'E' ? 21 : 6;
        if (fields.size() > most) return false;
        out += static_cast<char>(argument[1] == 'E' ? 3 : 5);
        out += '\0';  // "/" prefix, upper case, "," between values
        out += static_cast<char>(fields.size());
        for (std::string_view f : fields) {
            if (f.size() > longest) return false;
            put_text(out, f);
        }
        return true;
    }
    const bool slash = argument.starts_with("/");
    const std::string_view rest = slash ? argument.substr(1) : argument;
    if (rest.size() > 200 || rest.find('/') != std::string_view::npos) return false;
    out += static_cast<char>(14);
    out += static_cast<char>(slash ? 1 : 0);
    put_text(out, rest);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) return usage("too few arguments");
    std::tm parts{};
    if (std::sscanf(argv[2], "%d-%d-%d %d:%d:%d", &parts.tm_year, &parts.tm_mon, &parts.tm_mday, &parts.tm_hour,
                    &parts.tm_min, &parts.tm_sec) != 6)
        return usage("the clock is not YYYY-MM-DD hh:mm:ss");
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    const std::time_t seconds = timegm(&parts) - 315532800;
    if (seconds < 0 || seconds > 0xFFFFFFFFLL) return usage("the clock is outside 1980 to 2116");
    if (argc - 5 > 9) return usage("at most 9 arguments");

    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>((seconds >> (8 * i)) & 0xFF);
    out += static_cast<char>(std::stoi(argv[3]));
    out += static_cast<char>(argc - 5);
    for (int i = 5; i < argc; ++i)
        if (!encode(out, argv[i])) return usage((std::string("cannot write the argument ") + argv[i]).c_str());

    if (std::string_view(argv[4]) != "-") {
        std::ifstream nodelist(argv[4], std::ios::binary);
        if (!nodelist) return usage("cannot read the nodelist");
        out.append(std::istreambuf_iterator<char>(nodelist), std::istreambuf_iterator<char>());
    }
    std::ofstream(argv[1], std::ios::binary) << out;
    return 0;
}
