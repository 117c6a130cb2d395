// make_nodediff: makes next week's list of a nodelist, and the nodediff between them.
//
// Usage: make_nodediff <old list> <new list> <nodediff> [seed]
//
// The new list is the old one a week on: its first line names the day
// number seven days later, in the next year past the year's last day (and
// the CRC of the rest), and of the lines
// behind it about 1% are changed (their speed field replaced), 0.3% left
// out and 0.3% new lines put in, spread over the whole list, as a week
// changes a real nodelist. The nodediff is the FTS-5000 editing script
// that makes the new list of the old one: the old first line, then A, C
// and D commands. Every line ends in CR LF; the new list ends with a Ctrl-Z
// when the old one does, and so does the nodediff. The same list and seed
// give the same files.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

// splitmix64, as in gen_nodelist.
struct random_source {
    std::uint64_t state;
    std::uint64_t below(std::uint64_t n) {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return (z ^ (z >> 31)) % n;
    }
};

std::uint16_t crc16(std::string_view bytes) {
    static const auto table = [] {
        std::vector<std::uint16_t> t(256);
        for (unsigned i = 0; i < 256; ++i) {
            unsigned crc = i << 8;
            for (int bit = 0; bit < 8; ++bit) crc = crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1;
            t[i] = static_cast<std::uint16_t>(crc);
        }
        return t;
    }();
    std::uint16_t crc = 0;
    for (char c : bytes)
        crc = static_cast<std::uint16_t>((crc << 8) ^ table[((crc >> 8) ^ static_cast<unsigned char>(c)) & 0xFF]);
    return crc;
}

// The editing script, one run of a command at a time.
struct script {
    std::string text;
    char run = 0;
    std::size_t count = 0;
    std::string added;

    void step(char op, std::string_view line = {}) {
        if (op != run) flush();
        run = op;
        ++count;
        if (op == 'A') added.append(line).append("\r\n");
    }
    void flush() {
        if (count > 0) text += run + std::to_string(count) + "\r\n" + added;
        added.clear();
        count = 0;
    }
};

// The line with its last field but one (the speed, in an entry) replaced.
std::string changed(std::string_view line, random_source& random) {
    static constexpr const char* speeds[] = {"300", "2400", "9600", "14400", "33600"};
    const std::size_t last = line.rfind(',');
    if (last == std::string_view::npos || line.empty() || line[0] == ';') return std::string(line) + "_";
    return std::string(line.substr(0, last + 1)) + speeds[random.below(5)];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: make_nodediff <old list> <new list> <nodediff> [seed]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail()) {
        std::fprintf(stderr, "make_nodediff: cannot read %s\n", argv[1]);
        return 1;
    }
    random_source random{argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 1};

    const std::size_t end = std::min(old.find('\x1a'), old.size());
    const bool ctrl_z = end < old.size();
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < end;) {
        const std::size_t lf = std::min(old.find('\n', at), end);
        std::string_view l(old.data() + at, lf - at);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        lines.push_back(l);
        at = lf + 1;
    }
    if (lines.empty()) {
        std::fprintf(stderr, "make_nodediff: %s is empty\n", argv[1]);
        return 1;
    }

    // The first line a week on: "Day number ddd" seven days later.
    std::string first(lines[0].substr(0, lines[0].rfind(" : ")));
    const std::size_t day_at = first.find("Day number ");
    if (day_at == std::string::npos) {
        std::fprintf(stderr, "make_nodediff: the first line of %s has no day number\n", argv[1]);
        return 1;
    }
    int day = std::atoi(first.c_str() + day_at + 11) + 7;
    // The year before "Day number", when the line writes one, turns over
    // with the days.
    const std::size_t year_at = first.find_last_of("0123456789", day_at);
    const bool has_year = year_at != std::string::npos && year_at >= 3 &&
                          first.find_first_not_of("0123456789", year_at - 3) == year_at + 1;
    const int year = has_year ? std::atoi(first.c_str() + year_at - 3) : 0;
    const int year_days = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0) ? 366 : 365;
    if (day > year_days) {
        day -= year_days;
        if (has_year) first.replace(year_at - 3, 4, std::to_string(year + 1));
    }
    char day_text[8];
    std::snprintf(day_text, sizeof day_text, "%03d", day);
    first.replace(day_at + 11, 3, day_text);

    script diff;  // of the lines behind the first
    std::string body;
    body.reserve(old.size() + old.size() / 50);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::uint64_t roll = random.below(1000);
        if (roll < 3) {
            diff.step('D');
            continue;
        }
        if (roll < 6) {
            const std::string fresh = ",9" + std::to_string(i % 10000) + ",New_Node,Somewhere,New_Sysop,-Unpublished-,300";
            diff.step('A', fresh);
            body.append(fresh).append("\r\n");
        }
        if (roll >= 990) {
            const std::string line = changed(lines[i], random);
            diff.step('D');
            diff.step('A', line);
            body.append(line).append("\r\n");
            continue;
        }
        diff.step('C');
        body.append(lines[i]).append("\r\n");
    }
    first += " : " + std::to_string(crc16(body));
    diff.flush();
    const std::string script_text =
        std::string(lines[0]) + "\r\nD1\r\nA1\r\n" + first + "\r\n" + diff.text + (ctrl_z ? "\x1a" : "");

    std::ofstream new_list(argv[2], std::ios::binary), nodediff(argv[3], std::ios::binary);
    new_list << first << "\r\n" << body << (ctrl_z ? "\x1a" : "");
    nodediff << script_text;
    new_list.close();
    nodediff.close();
    if (!new_list || !nodediff) {
        std::fprintf(stderr, "make_nodediff: cannot write the new list or the nodediff\n");
        return 1;
    }
    return 0;
}
