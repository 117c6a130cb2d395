// gen_pointlist: writes a made-up Boss-format pointlist for the nodes of a
// nodelist.
//
// Usage: gen_pointlist <nodelist> <size> [seed]
//   nodelist  a nodelist file (gen_nodelist's), whose plain nodes and hubs
//             become the bosses
//   size      a byte count with an optional K or M suffix (1M); the list
//             ends with the first boss whose points reach it
//   seed      an unsigned number, 1 when left out
//
// The list goes to standard output: a ";A" first line with a day number,
// then for about every third node of the nodelist, in its order, a line
// "Boss,zone:net/node" and 1 to 30 points numbered upwards with gaps, some
// of them Pvt, with "-Unpublished-" or IP phones and a few flags. Lines
// end in CR LF and the file ends with Ctrl-Z. The same nodelist, size and
// seed give the same bytes on every machine (splitmix64, as gen_nodelist).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace {

struct random_numbers {
    std::uint64_t state;
    // splitmix64: one 64-bit step per number.
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    std::uint64_t below(std::uint64_t n) { return next() % n; }
};

bool parse_size(const char* text, std::size_t& size) {
    char* end = nullptr;
    const unsigned long long n = std::strtoull(text, &end, 10);
    if (end == text) return false;
    std::size_t scale = 1;
    if (*end == 'K' || *end == 'k') scale = 1024, ++end;
    else if (*end == 'M' || *end == 'm') scale = 1024 * 1024, ++end;
    if (*end != '\0' || n == 0) return false;
    size = static_cast<std::size_t>(n) * scale;
    return true;
}

int print_usage() {
    std::fputs("usage: gen_pointlist <nodelist> <size> [seed]\n", stderr);
    return 2;
}

// The number field of a nodelist line: its second field.
int number_of(std::string_view line) {
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) return -1;
    int n = 0;
    std::size_t at = comma + 1;
    if (at >= line.size() || line[at] < '0' || line[at] > '9') return -1;
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) n = n * 10 + (line[at] - '0');
    return n;
}

constexpr const char* names[] = {"Anna", "Boris", "Clara", "Denis", "Elena", "Fedor", "Galina", "Igor", "Jana", "Kirill"};
constexpr const char* places[] = {"Moscow", "Tula", "Kazan", "Perm", "Omsk", "Tver", "Pskov", "Karvenfield"};

struct pointlist_writer {
    random_numbers rng;
    std::string out;
    std::size_t written = 0;

    void put_line(const std::string& line) {
        out += line;
        out += "\r\n";
        if (out.size() >= 1 << 16) flush();
    }
    void flush() {
        written += out.size();
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
    }
    std::size_t size() const { return written + out.size(); }

    std::string point_line(int number) {
        const char* sysop = names[rng.below(std::size(names))];
        const char* place = places[rng.below(std::size(places))];
        const bool pvt = rng.below(10) == 0;
        const bool ip = !pvt && rng.below(4) == 0;
        std::string line = pvt ? "Pvt," : ",";
        line += std::to_string(number) + "," + sysop + "s_Point_" + std::to_string(number) + "," + place + "," +
                sysop + "_" + std::string(names[rng.below(std::size(names))]) + "ov,";
        line += ip ? "000-10-" + std::to_string(rng.below(256)) + "-" + std::to_string(rng.below(256)) + "-" +
                         std::to_string(1 + rng.below(254))
                   : std::string("-Unpublished-");
        line += ",300";
        if (ip) line += ",IBN,ITN";
        else if (rng.below(2) == 0) line += ",MO";
        return line;
    }

    void write_boss(int zone, int net, int node) {
        put_line("Boss," + std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(node));
        const int count = 1 + static_cast<int>(rng.below(30));
        int number = 0;
        for (int i = 0; i < count; ++i) {
            number += 1 + static_cast<int>(rng.below(3));
            put_line(point_line(number));
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::size_t goal = 0;
    std::uint64_t seed = 1;
    if (argc < 3 || argc > 4 || !parse_size(argv[2], goal)) return print_usage();
    if (argc == 4) seed = std::strtoull(argv[3], nullptr, 10);
    std::ifstream nodelist(argv[1], std::ios::binary);
    if (!nodelist) {
        std::fprintf(stderr, "gen_pointlist: cannot read %s\n", argv[1]);
        return 2;
    }
    pointlist_writer w{{seed}, {}, 0};
    w.put_line(";A Made-up pointlist for Friday, January 4, 1991 -- Day number 004");
    int zone = -1, net = -1;
    for (std::string line; w.size() < goal && std::getline(nodelist, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        const int number = number_of(line);
        if (number < 0) continue;
        if (line.starts_with("Zone,")) zone = net = number;
        else if (line.starts_with("Region,") || line.starts_with("Host,")) net = number;
        else if ((line[0] == ',' || line.starts_with("Hub,")) && zone >= 0 && w.rng.below(3) == 0) w.write_boss(zone, net, number);
    }
    w.out += "\x1a";
    w.flush();
    return std::fflush(stdout) == 0 ? 0 : 1;
}
