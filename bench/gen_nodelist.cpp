// gen_nodelist: writes a made-up FidoNet nodelist of a chosen size.
//
// Usage: gen_nodelist <size> [seed]
//   size  a byte count with an optional K or M suffix (500K, 10M, 100M),
//         or a count of entry lines followed by "e" (20000e); the list ends
//         with the first net that reaches the target, so it runs a little over
//   seed  an unsigned number, 1 when left out
//
// The list goes to standard output in the weekly nodelist text format
// (FTS-0005): a header of ";A", ";S", ";U", ";F", ";E" and "; " comment
// lines, four zones (zone 2 the biggest, with about 45% of the entries),
// regions, hosts with 3 to 10 nodes and a hub in the bigger nets, Pvt, Hold
// and Down entries, "-Unpublished-" phones, modem flags and IP flags (INA,
// IBN, ITN, IMI and others), and comment lines of every kind scattered
// between the nets. Every line ends in CR LF and the file ends with Ctrl-Z.
// Entry lines are at most 157 characters long and about 2% of them are
// longer than 144; comment lines stay shorter than 144. No field is empty
// (except the keyword of an ordinary node) and no field holds a blank. The
// first line carries the day number and the CRC-16 of the rest of the file.
//
// Words a benchmark can search for:
//   "Karvenfield" stands in about 1% of the entry lines, as the location or
//   inside the system name, and in no comment line and no flag;
//   "Quorthwick" stands in no line at all.
// Every entry line holds an underscore, since each sysop name is First_Last.
//
// The same size and seed give the same bytes on every machine: the random
// numbers come from splitmix64 below, not from the library's distributions,
// whose output differs between library versions.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t longest_entry = 157;
constexpr std::size_t usual_entry = 128;
constexpr std::size_t block = 1 << 20;
constexpr int zone_count = 4;
constexpr std::string_view search_word = "Karvenfield";

class random_source {
public:
    explicit random_source(std::uint64_t seed) : state_(seed) {}

    // splitmix64: one 64-bit step per number.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // A number in [0, n); the bias of the remainder is below 2^-50 here.
    std::uint64_t below(std::uint64_t n) { return next() % n; }

    int between(int low, int high) { return low + static_cast<int>(below(static_cast<std::uint64_t>(high - low + 1))); }

    bool per_mille(unsigned p) { return below(1000) < p; }

    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& list) {
        return list[below(N)];
    }

private:
    std::uint64_t state_;
};

// Where the bytes go: counted and folded into the CRC on the first pass,
// written to standard output on the second.
class byte_sink {
public:
    explicit byte_sink(bool writes) : writes_(writes) {
        if (writes_) buffer_.reserve(block + 4096);
    }
    ~byte_sink() { flush(); }

    void put(std::string_view text) {
        bytes_ += text.size();
        if (writes_) {
            buffer_.append(text);
            if (buffer_.size() >= block) flush();
        } else {
            add_to_crc(text);
        }
    }

    // A whole line: the text, then CR LF.
    void put_line(std::string_view text) {
        put(text);
        put("\r\n");
    }

    void flush() {
        if (!buffer_.empty()) std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
        buffer_.clear();
    }

    [[nodiscard]] std::uint64_t bytes() const { return bytes_; }
    [[nodiscard]] std::uint16_t crc() const { return crc_; }

private:
    // CRC-16 with the polynomial 0x1021 and start value 0, as nodelists use.
    static constexpr std::array<std::uint16_t, 256> make_crc_table() {
        std::array<std::uint16_t, 256> table{};
        for (unsigned i = 0; i < 256; ++i) {
            unsigned crc = i << 8;
            for (int bit = 0; bit < 8; ++bit) crc = crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1;
            table[i] = static_cast<std::uint16_t>(crc);
        }
        return table;
    }

    void add_to_crc(std::string_view text) {
        static constexpr std::array<std::uint16_t, 256> table = make_crc_table();
        for (char c : text)
            crc_ = static_cast<std::uint16_t>((crc_ << 8) ^ table[((crc_ >> 8) ^ static_cast<unsigned char>(c)) & 0xFF]);
    }

    bool writes_;
    std::string buffer_;
    std::uint64_t bytes_ = 0;
    std::uint16_t crc_ = 0;
};

// The size asked for: bytes, or entry lines.
struct target {
    std::uint64_t amount = 0;
    bool counts_entries = false;
};

// ---------------------------------------------------------------- words

constexpr std::array<std::string_view, 40> name_starts = {
    "Silver", "Copper", "Lonely", "Night", "Harbor", "Prairie", "Thunder", "Maple", "Granite", "Crystal",
    "Rusty", "Golden", "Misty", "Cedar", "Windy", "Quiet", "Iron", "Velvet", "Amber", "Hidden",
    "Northern", "Southern", "Eastern", "Western", "Blue", "Red", "Green", "Midnight", "Starlight", "Old",
    "Lost", "Twin", "Broken", "Paper", "Electric", "Lunar", "Solar", "Arctic", "Desert", "Coastal"};

constexpr std::array<std::string_view, 40> name_middles = {
    "Falcon", "Anchor", "Lantern", "Dragon", "Harbour", "Castle", "Tower", "Meadow", "Bridge", "Orchard",
    "Forge", "Comet", "Beacon", "Canyon", "River", "Valley", "Ridge", "Harvest", "Compass", "Lighthouse",
    "Wizard", "Pirate", "Rocket", "Garden", "Station", "Outpost", "Crossing", "Library", "Workshop", "Cellar",
    "Attic", "Junction", "Frontier", "Island", "Summit", "Gateway", "Circuit", "Modem", "Terminal", "Archive"};

constexpr std::array<std::string_view, 16> name_ends = {
    "BBS", "Mailer", "Online", "Point", "Line", "Node", "Exchange", "Systems",
    "Net", "Mail", "Board", "Connection", "Link", "Hub", "Club", "Express"};

constexpr std::array<std::string_view, 36> town_starts = {
    "Port", "Fort", "Lake", "Mount", "New", "North", "South", "East", "West", "Glen", "Cape", "Saint",
    "Elm", "Oak", "Pine", "Ash", "Birch", "Willow", "Stone", "Clear", "Spring", "Fair", "Green", "High",
    "Long", "Red", "White", "Black", "Rock", "Sand", "Shady", "Sunny", "Cold", "Fox", "Bear", "Wolf"};

constexpr std::array<std::string_view, 24> town_ends = {
    "field", "ville", "ton", "burg", "wood", "dale", "ford", "brook", "haven", "port", "mouth", "bridge",
    "creek", "hill", "view", "water", "stead", "borough", "land", "moor", "gate", "crest", "side", "well"};

// Region codes by zone: a state or province, a country, a country.
constexpr std::array<std::string_view, 24> zone1_regions = {
    "MI", "OH", "KS", "OK", "ME", "TX", "CA", "WA", "OR", "NY", "PA", "FL",
    "GA", "IL", "MN", "CO", "AZ", "NM", "ON", "QC", "BC", "AB", "MB", "NS"};
constexpr std::array<std::string_view, 16> zone2_regions = {
    "DE", "NL", "BE", "SE", "NO", "FI", "DK", "UK", "IT", "ES", "AT", "CH", "CZ", "PL", "HU", "PT"};
constexpr std::array<std::string_view, 8> zone3_regions = {"NSW", "VIC", "QLD", "WA", "SA", "TAS", "NZ", "ACT"};
constexpr std::array<std::string_view, 8> zone4_regions = {"BR", "AR", "CL", "UY", "PE", "CO", "VE", "MX"};

constexpr std::array<std::string_view, 48> first_names = {
    "Harriet", "Ozzie", "Dana", "Marla", "Bertram", "Ivy", "Cal", "Nora", "Hank", "Quentin", "Gloria", "Felix",
    "Wendell", "Sadie", "Colm", "Josie", "Moses", "Rhoda", "Earl", "Lorna", "Tobias", "Abigail", "Lyle", "June",
    "Vince", "Ingrid", "Barnaby", "Greta", "Otis", "Sigurd", "Liv", "Kjell", "Ragna", "Elin", "Nils", "Maja",
    "Oskar", "Gerhard", "Ursula", "Ludwig", "Hedwig", "Dieter", "Maisie", "Clancy", "Nell", "Tilly", "Percy", "Aroha"};

constexpr std::array<std::string_view, 48> last_names = {
    "Quill", "Paddock", "Whitcombe", "Fenwick", "Oakes", "Stroud", "Marchetti", "Delacroix", "Pellegrino",
    "Longfellow", "Abernathy", "Brandvold", "Crane", "Okonkwo", "Ferris", "Tamberlane", "Appleyard",
    "Blackwood", "Whitlow", "Vickery", "Grange", "Sorensen", "Haverford", "Batiste", "Ramsbottom", "Holloway",
    "Fisk", "Lindqvist", "Pemberton", "Ambjornsen", "Sandvold", "Torvaldsen", "Hoel", "Marstrand", "Aberg",
    "Lindgren", "Fjelstad", "Mullenbach", "Vogt", "Kranzler", "Wolkenstein", "Tregarthen", "Overflow",
    "Yarraman", "Marchbanks", "Dunmore", "Whitfield", "Templeton"};

constexpr std::array<std::string_view, 12> host_words = {
    "bbs", "mail", "fido", "node", "binkp", "ftn", "gate", "hub", "point", "board", "echo", "net"};

constexpr std::array<std::string_view, 4> domains = {"example.org", "example.net", "example.com", "example.edu"};

constexpr std::array<std::string_view, 10> hour_flags = {"#02", "#09", "#18", "#20", "!02", "Txy", "Tab", "TBT", "TLX", "Tgv"};

constexpr std::array<std::string_view, 12> user_flags = {"U", "ENC", "PING", "NEC", "REC", "U,PING",
                                                         "U,ENC",  "NC",  "ZEC", "U,NEC", "U,REC", "U,NC"};

// Comment lines scattered between the nets: none holds a search word.
constexpr std::array<std::string_view, 8> net_notes = {
    ";S  Net %N asks callers to use BinkP where they can.",
    ";S  Net %N: the host polls its hubs every four hours.",
    ";S  Mail for Net %N goes through the host outside zone mail hour.",
    ";E  Net %N: segment received late, last week's entries retained.",
    ";E  Net %N: one entry with a bad phone field was left out.",
    ";U  Net %N keeps its own point list; ask the host for it.",
    ";F  Net %N has a new coordinator from next week on.",
    ";   Net %N segment follows."};

// ---------------------------------------------------------------- fields

std::string make_number_text(long long n) { return std::to_string(n); }

std::string_view pick_region_code(random_source& rng, int zone) {
    switch (zone) {
        case 1: return rng.pick(zone1_regions);
        case 2: return rng.pick(zone2_regions);
        case 3: return rng.pick(zone3_regions);
        default: return rng.pick(zone4_regions);
    }
}

std::string make_town(random_source& rng, int zone) {
    std::string town(rng.pick(town_starts));
    if (rng.per_mille(500)) {
        town += rng.pick(town_ends);
    } else {
        std::string_view second = rng.pick(town_starts);
        town += '_';
        town += second;
        town += rng.pick(town_ends);
    }
    town += '_';
    town += pick_region_code(rng, zone);
    return town;
}

// Each random draw is a statement of its own: the operands of one
// expression may be evaluated in any order, and the bytes must not depend
// on the compiler.
std::string make_system_name(random_source& rng) {
    const std::uint64_t style = rng.below(10);
    std::string name;
    if (style < 5) {
        name = rng.pick(name_starts);
        name += '_';
        name += rng.pick(name_middles);
        name += '_';
        name += rng.pick(name_ends);
    } else if (style < 8) {
        name = rng.pick(name_middles);
        name += '_';
        name += rng.pick(name_ends);
    } else if (style < 9) {
        name = "The_";
        name += rng.pick(name_starts);
        name += '_';
        name += rng.pick(name_middles);
    } else {
        name = rng.pick(host_words);
        name += make_number_text(rng.between(1, 99));
        name += '.';
        name += rng.pick(domains);
    }
    return name;
}

std::string make_sysop(random_source& rng) {
    std::string sysop(rng.pick(first_names));
    sysop += '_';
    sysop += rng.pick(last_names);
    return sysop;
}

std::string make_digits(random_source& rng, int count) {
    std::string digits;
    for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + rng.below(10));
    return digits;
}

// Telephone numbers in the 555-01xx range kept for fiction.
std::string make_phone(random_source& rng, int zone) {
    static constexpr std::array<std::string_view, 4> zone1_codes = {"1", "1", "1", "1"};
    static constexpr std::array<std::string_view, 8> zone2_codes = {"49", "31", "32", "46", "47", "358", "44", "39"};
    static constexpr std::array<std::string_view, 3> zone3_codes = {"61", "64", "61"};
    static constexpr std::array<std::string_view, 4> zone4_codes = {"55", "54", "56", "598"};
    std::string_view country = zone == 1   ? rng.pick(zone1_codes)
                               : zone == 2 ? rng.pick(zone2_codes)
                               : zone == 3 ? rng.pick(zone3_codes)
                                           : rng.pick(zone4_codes);
    std::string phone(country);
    phone += '-';
    phone += make_digits(rng, zone == 1 ? 3 : 2);
    phone += "-555-01";
    phone += make_digits(rng, 2);
    return phone;
}

std::string make_host_name(random_source& rng) {
    std::string host(rng.pick(host_words));
    host += make_number_text(rng.between(1, 999));
    host += '.';
    host += rng.pick(domains);
    return host;
}

// ---------------------------------------------------------------- entries

enum class reach { dial_up, ip_only };

// One entry under construction: the seven fixed fields, then flags as long
// as they fit in the line's length limit.
class entry_line {
public:
    entry_line(std::string_view keyword, long long number, std::size_t limit) : limit_(limit) {
        text_ = keyword;
        text_ += ',';
        text_ += make_number_text(number);
    }

    void add_field(std::string_view field) {
        text_ += ',';
        text_ += field;
    }

    // Appends a flag when it still fits; returns whether it did.
    bool add_flag(std::string_view flag) {
        if (text_.size() + 1 + flag.size() > limit_) return false;
        add_field(flag);
        return true;
    }

    [[nodiscard]] bool has_flag(std::string_view flag) const {
        for (std::size_t at = text_.find(flag); at != std::string::npos; at = text_.find(flag, at + 1)) {
            const std::size_t after = at + flag.size();
            if (text_[at - 1] == ',' && (after == text_.size() || text_[after] == ',' || text_[after] == ':')) return true;
        }
        return false;
    }

    [[nodiscard]] const std::string& text() const { return text_; }
    [[nodiscard]] bool may_run_long() const { return limit_ == longest_entry; }

private:
    std::string text_;
    std::size_t limit_;
};

class nodelist_writer {
public:
    nodelist_writer(byte_sink& out, std::uint64_t seed, target goal)
        : out_(out), rng_(seed), goal_(goal), first_byte_(out.bytes()) {}

    void write_body() {
        write_prolog();
        static constexpr std::array<int, zone_count> share_percent = {30, 45, 15, 10};
        int reached = 0;
        for (int zone = 1; zone <= zone_count; ++zone) {
            reached += share_percent[static_cast<std::size_t>(zone - 1)];
            write_zone(zone, goal_.amount / 100 * static_cast<std::uint64_t>(reached) +
                                 goal_.amount % 100 * static_cast<std::uint64_t>(reached) / 100);
        }
        write_epilog();
    }

private:
    // Counted from the writer's own first byte, so that both passes see the
    // same progress whatever stands before the body.
    [[nodiscard]] std::uint64_t progress() const {
        return goal_.counts_entries ? entries_ : out_.bytes() - first_byte_;
    }

    void put_entry(const entry_line& entry) {
        out_.put_line(entry.text());
        ++entries_;
    }

    void put_note(std::string_view pattern, long long number) {
        std::string line;
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'N') {
                line += make_number_text(number);
                ++i;
            } else {
                line += pattern[i];
            }
        }
        out_.put_line(line);
    }

    // ---- header and trailer comments

    void write_prolog() {
        out_.put_line(";A");
        out_.put_line(";A  Nodelist compiled with NLMAKE 2.14 (Linux), generated list for timing runs.");
        out_.put_line(";A");
        out_.put_line(";A  The Generated Nodelist, a listing of invented systems in an invented network.");
        out_.put_line(";A  .. Every system, place, person and number in it is fictional.");
        out_.put_line(";A");
        out_.put_line(";S");
        out_.put_line(";S  +----------------------------------------------------------------+");
        out_.put_line(";S  |  Segments for the next list are due on Tuesday by 23:55 UTC.   |");
        out_.put_line(";S  +----------------------------------------------------------------+");
        out_.put_line(";S");
        out_.put_line(";S  Flag      Meaning");
        out_.put_line(";S  CM        Node accepts mail 24 hours a day");
        out_.put_line(";S  MO        Node does not accept human callers");
        out_.put_line(";S  XA        Bark and WaZOO file and update requests");
        out_.put_line(";S  IBN       BinkP protocol        ITN   Telnet protocol");
        out_.put_line(";S  INA       Default Internet address for the IP flags");
        out_.put_line(";S");
        out_.put_line(";U  Users: ask your own node for the weekly difference file.");
        out_.put_line(";F  Newsletter contributions go to the editor at zone 1, node 2.");
        out_.put_line(";E  Two region segments arrived late; last week's entries retained.");
        out_.put_line(";");
        out_.put_line("; The zones follow.");
        out_.put_line(";");
    }

    void write_epilog() {
        out_.put_line(";");
        out_.put_line(";S ***                         END OF THE LIST                          ***");
        out_.put_line(";S  Coordinators: send corrections to your region coordinator by Tuesday.");
        out_.put_line(";S  All times are UTC.");
        out_.put_line(";U  End of the Generated Nodelist.");
        out_.put_line(";");
    }

    // ---- the three head levels

    // A zone holds a fixed number of regions, however big the list, and
    // each region closes when the zone's share of the target up to it is met.
    void write_zone(int zone, std::uint64_t zone_goal) {
        static constexpr std::array<std::string_view, zone_count> zone_names = {"North_America", "Europe",
                                                                                "Asia_Pacific", "South_America"};
        static constexpr std::array<int, zone_count> first_region = {10, 20, 50, 80};
        static constexpr std::array<int, zone_count> region_count = {9, 30, 8, 9};
        static constexpr std::array<int, zone_count> first_net = {100, 200, 500, 800};
        const std::size_t z = static_cast<std::size_t>(zone - 1);

        out_.put_line(";");
        put_note("; Zone %N begins here.", zone);
        out_.put_line(";");
        put_entry(make_head("Zone", zone, zone_names[z], zone));
        const int zone_nodes = rng_.between(1, 3);
        for (int n = 1; n <= zone_nodes; ++n) put_entry(make_node("", n, zone, reach::ip_only));

        const std::uint64_t start = progress();
        const std::uint64_t span = zone_goal > start ? zone_goal - start : 0;
        const int regions = region_count[z];
        long long net = first_net[z];
        for (int r = 1; r <= regions; ++r) {
            const std::uint64_t region_goal = start + span / static_cast<std::uint64_t>(regions) * static_cast<std::uint64_t>(r);
            write_region(zone, first_region[z] + r - 1, net, r == regions ? zone_goal : region_goal);
        }
    }

    // Every region gets at least one net, so that a tiny list keeps its shape.
    void write_region(int zone, int region, long long& net, std::uint64_t region_goal) {
        put_entry(make_head("Region", region, "", zone));
        if (rng_.per_mille(300)) put_note(";S  Region %N: segments are due at the regional desk by Monday.", region);
        const int independents = rng_.between(0, 3);
        for (int i = 0; i < independents; ++i)
            put_entry(make_node("", region * 100 + rng_.between(0, 99), zone, reach::dial_up));
        do {
            write_net(zone, net);
            net += rng_.between(1, 2);
        } while (progress() < region_goal);
    }

    void write_net(int zone, long long net) {
        put_entry(make_head("Host", net, "", zone));
        if (rng_.per_mille(40)) put_note(rng_.pick(net_notes), net);

        const int nodes = rng_.between(3, 10);
        const bool has_hub = nodes >= 7;
        long long number = has_hub ? 100 : 0;
        if (has_hub) put_entry(make_node("Hub", number, zone, reach::dial_up));
        for (int i = 0; i < nodes; ++i) {
            number += rng_.between(1, 20);
            put_entry(make_node(pick_keyword(), number, zone, reach::dial_up));
            if (rng_.per_mille(5)) put_note(rng_.pick(net_notes), net);
        }
    }

    std::string_view pick_keyword() {
        const std::uint64_t roll = rng_.below(1000);
        if (roll < 70) return "Pvt";
        if (roll < 110) return "Hold";
        if (roll < 140) return "Down";
        return "";
    }

    // A Zone, Region or Host entry; `title` empty means a made-up name.
    entry_line make_head(std::string_view keyword, long long number, std::string_view title, int zone) {
        entry_line entry(keyword, number, pick_limit());
        std::string name = title.empty() ? make_system_name(rng_) : std::string(title);
        if (keyword == "Host" && title.empty() && rng_.per_mille(300)) name = make_town(rng_, zone) + "_Net";
        entry.add_field(name);
        entry.add_field(pick_location(zone));
        entry.add_field(make_sysop(rng_));
        entry.add_field(make_phone(rng_, zone));
        entry.add_field("33600");
        add_flags(entry, reach::dial_up, true);
        return entry;
    }

    entry_line make_node(std::string_view keyword, long long number, int zone, reach how) {
        if (keyword == "Pvt" || rng_.per_mille(120)) how = reach::ip_only;
        entry_line entry(keyword, number, pick_limit());
        std::string name = make_system_name(rng_);
        std::string location = pick_location(zone);
        if (rng_.per_mille(5)) name = std::string(search_word) + "_" + std::string(rng_.pick(name_ends));
        entry.add_field(name);
        entry.add_field(location);
        entry.add_field(make_sysop(rng_));
        if (how == reach::ip_only) {
            entry.add_field("-Unpublished-");
            entry.add_field("300");
        } else {
            entry.add_field(make_phone(rng_, zone));
            static constexpr std::array<std::string_view, 6> bauds = {"33600", "33600", "14400", "9600", "9600", "2400"};
            entry.add_field(rng_.pick(bauds));
        }
        add_flags(entry, how, false);
        return entry;
    }

    // About one location in two hundred is the search town; together with
    // the system names that carry it, about 1% of the entries.
    std::string pick_location(int zone) {
        if (rng_.per_mille(5)) return std::string(search_word) + "_" + std::string(pick_region_code(rng_, zone));
        return make_town(rng_, zone);
    }

    // Most lines stay short; one in fifty may run to the longest entry.
    std::size_t pick_limit() { return rng_.per_mille(20) ? longest_entry : usual_entry; }

    void add_flags(entry_line& entry, reach how, bool coordinator) {
        if (how == reach::dial_up) add_modem_flags(entry);
        else entry.add_flag("CM");
        if (how == reach::ip_only || coordinator || rng_.per_mille(350)) add_ip_flags(entry);
        if (rng_.per_mille(120)) entry.add_flag(rng_.pick(hour_flags));
        if (coordinator || rng_.per_mille(100)) entry.add_flag(rng_.pick(user_flags));
        if (entry.may_run_long()) fill_with_flags(entry);
    }

    void add_modem_flags(entry_line& entry) {
        if (rng_.per_mille(700)) entry.add_flag("CM");
        entry.add_flag(rng_.per_mille(800) ? "XA" : "XX");
        static constexpr std::array<std::string_view, 6> modems = {"V34", "V32B", "V42B", "VFC", "H16", "V32T"};
        const int count = rng_.between(1, 3);
        for (int i = 0; i < count; ++i) entry.add_flag(modems[static_cast<std::size_t>(i * 2) + rng_.below(2)]);
        if (rng_.per_mille(150)) entry.add_flag("MO");
        if (rng_.per_mille(40)) entry.add_flag("LO");
    }

    void add_ip_flags(entry_line& entry) {
        if (rng_.per_mille(850)) entry.add_flag(rng_.per_mille(900) ? "IBN" : "IBN:24555");
        if (rng_.per_mille(400)) entry.add_flag(rng_.per_mille(800) ? "ITN" : "ITN:60177");
        if (rng_.per_mille(150)) entry.add_flag("IFC");
        if (rng_.per_mille(100)) entry.add_flag("IFT");
        entry.add_flag("INA:" + make_host_name(rng_));
        if (rng_.per_mille(150)) {
            std::string address(rng_.pick(first_names));
            address += '@';
            address += rng_.pick(domains);
            for (char& c : address)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            entry.add_flag((rng_.per_mille(500) ? "IMI:" : "IEM:") + address);
        }
    }

    // The long lines: every flag a busy system might fly, as far as it fits.
    void fill_with_flags(entry_line& entry) {
        static constexpr std::array<std::string_view, 14> extras = {
            "V90C", "X75", "V110L", "V110H", "V120L", "V120H", "IFC", "IFT", "IVM", "IP", "ENC", "PING", "NEC", "U,REC"};
        for (std::string_view flag : extras)
            if (!entry.has_flag(flag)) entry.add_flag(flag);
        entry.add_flag("IMI:fido@" + std::string(rng_.pick(domains)));
    }

    byte_sink& out_;
    random_source rng_;
    target goal_;
    std::uint64_t first_byte_;
    std::uint64_t entries_ = 0;
};

// ---------------------------------------------------------------- first line

// A Friday of 2022, the seed choosing which; 7 January was day 7.
int pick_friday(std::uint64_t seed) { return 7 + 7 * static_cast<int>(seed % 52); }

std::string make_first_line(int day, std::uint16_t crc) {
    static constexpr std::array<std::string_view, 12> months = {"January", "February", "March",     "April",
                                                                "May",     "June",     "July",      "August",
                                                                "September", "October", "November", "December"};
    static constexpr std::array<int, 12> lengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    int rest = day;
    while (rest > lengths[static_cast<std::size_t>(month)]) rest -= lengths[static_cast<std::size_t>(month++)];
    char line[128];
    std::snprintf(line, sizeof line, ";A FidoNet Nodelist for Friday, %s %d, 2022 -- Day number %03d : %05u",
                  std::string(months[static_cast<std::size_t>(month)]).c_str(), rest, day, static_cast<unsigned>(crc));
    return line;
}

// ---------------------------------------------------------------- arguments

bool parse_target(std::string_view text, target& goal) {
    if (text.empty()) return false;
    std::uint64_t scale = 1;
    const char last = text.back();
    if (last == 'e' || last == 'E') goal.counts_entries = true;
    else if (last == 'K' || last == 'k') scale = 1000;
    else if (last == 'M' || last == 'm') scale = 1000 * 1000;
    if (goal.counts_entries || scale != 1) text.remove_suffix(1);
    if (text.empty()) return false;
    std::uint64_t amount = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        amount = amount * 10 + static_cast<std::uint64_t>(c - '0');
    }
    goal.amount = amount * scale;
    return goal.amount > 0;
}

bool parse_seed(std::string_view text, std::uint64_t& seed) {
    if (text.empty()) return false;
    seed = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        seed = seed * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

int print_usage() {
    std::fprintf(stderr,
                 "usage: gen_nodelist <size> [seed]\n"
                 "  size: bytes, with an optional K or M suffix (500K, 100M), or entry lines with e (20000e)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    target goal;
    std::uint64_t seed = 1;
    if (argc < 2 || argc > 3 || !parse_target(argv[1], goal)) return print_usage();
    if (argc == 3 && !parse_seed(argv[2], seed)) return print_usage();

    // The first line carries the CRC of everything behind it, so the list is
    // made twice from the same seed: once to count, once to write.
    byte_sink counter(false);
    nodelist_writer(counter, seed, goal).write_body();

    byte_sink out(true);
    out.put_line(make_first_line(pick_friday(seed), counter.crc()));
    nodelist_writer(out, seed, goal).write_body();
    out.put("\x1a");
    out.flush();
    return std::fflush(stdout) == 0 ? 0 : 1;
}
