// nodelist/flags: the flag table, the flags read from their own text, and
// the Internet routes.
#include "nodelist/flags.hpp"

#include "platform/bytes.hpp"

#include <algorithm>
#include <cstdio>

namespace karven {

namespace {

// One row of flag_table. The name is a flag without its colon and value, since table_meaning
// compares it with what flag_name cuts out.
struct flag_meaning {
    std::string_view name;
    std::string_view meaning;
};

// FTS-5001's authorized flags and user flags, their older Internet forms,
// and the flags in use since. Looked up in any letter case.
constexpr flag_meaning flag_table[] = {
    {"CM", "accepts mail 24 hours a day"},
    {"MO", "no human callers"},
    {"LO", "accepts calls only from listed FidoNet addresses"},
    {"V21", "CCITT V.21, 300 bps full duplex"},
    {"V22", "CCITT V.22, 1200 bps full duplex"},
    {"V29", "CCITT V.29, 9600 bps half duplex"},
    {"V32", "CCITT V.32, 9600 bps full duplex"},
    {"V32B", "ITU-T V.32 bis, 14400 bps full duplex"},
    {"V32T", "V.32 Terbo"},
    {"V33", "CCITT V.33"},
    {"V34", "CCITT V.34"},
    {"HST", "USR Courier HST"},
    {"H14", "USR Courier HST 14.4"},
    {"H16", "USR Courier HST 16.8"},
    {"H96", "Hayes V9600"},
    {"MAX", "Microcom AX/96xx series"},
    {"PEP", "Packet Ensemble Protocol"},
    {"CSP", "Compucom Speedmodem"},
    {"ZYX", "Zyxel series"},
    {"VFC", "V.Fast Class"},
    {"Z19", "Zyxel 19,200 modem protocol"},
    {"V90C", "ITU-T V.90 modem client"},
    {"V90S", "ITU-T V.90 server"},
    {"X2C", "US Robotics x2 client"},
    {"X2S", "US Robotics x2 server"},
    {"MNP", "Microcom Networking Protocol error correction"},
    {"V42", "LAP-M error correction with fallback to MNP"},
    {"MN", "no compression supported"},
    {"V42B", "ITU-T V.42 bis data compression"},
    {"XA", "file and update requests, Bark and WaZOO"},
    {"XB", "Bark file and update requests, WaZOO file requests"},
    {"XC", "Bark file requests, WaZOO file and update requests"},
    {"XP", "Bark file and update requests"},
    {"XR", "Bark and WaZOO file requests"},
    {"XW", "WaZOO file requests"},
    {"XX", "WaZOO file and update requests"},
    {"V110L", "ITU-T V.110 19k2 async"},
    {"V110H", "ITU-T V.110 38k4 async"},
    {"V120L", "ITU-T V.120 56k async"},
    {"V120H", "ITU-T V.120 64k async"},
    {"X75", "ITU-T X.75 SLP, 64 kbit/s B channel"},
    {"ISDN", "other ISDN configurations"},
    {"IBN", "binkp over the Internet"},
    {"IFC", "raw ifcico over the Internet"},
    {"ITN", "telnet"},
    {"IVM", "vmodem"},
    {"IFT", "FTP"},
    {"ITX", "TransX encoding for email tunneling"},
    {"IUC", "UUEncode for email tunneling"},
    {"IMI", "MIME encoding for email tunneling"},
    {"ISE", "SEAT receipts for anonymous mail"},
    {"IP", "TCP/IP connects by a protocol no other flag covers"},
    {"IEM", "Internet address of the system (deprecated)"},
    {"BND", "binkp over the Internet (old form of IBN)"},
    {"TEL", "telnet (old form of ITN)"},
    {"TELNET", "telnet (old form of ITN)"},
    {"VMD", "vmodem (old form of IVM)"},
    {"TCP", "TCP/IP (old form of IP)"},
    {"INA", "Internet host of every IP flag that names none"},
    {"ICM", "IP continuous mail"},
    {"INO4", "no incoming IPv4"},
    {"PING", "answers PING and TRACE netmail"},
    {"U", "user flags follow"},
    {"ZEC", "Zone EchoMail Coordinator"},
    {"REC", "Regional EchoMail Coordinator"},
    {"NEC", "Network EchoMail Coordinator"},
    {"SDS", "Software Distribution System"},
    {"SMH", "Secure Mail Hub"},
    {"NC", "Network Coordinator, not at the net's /0"},
};

// Serves two tables: in protocols, name is the protocol's own name and port its default, while in
// old_protocol_names name holds the newer flag to look up instead and port stays empty.
struct protocol {
    std::string_view flag;
    std::string_view name;
    std::string_view port;
};

// find_protocol hands out pointers to these rows, and the routes returned to callers keep views of
// their names, so the table must have static lifetime.
constexpr protocol protocols[] = {
    {"IBN", "binkp", "24554"}, {"ITN", "telnet", "23"}, {"IFC", "ifcico", "60179"},
    {"IVM", "vmodem", "3141"}, {"IFT", "FTP", "21"},
};

// The older names of the protocol flags.
constexpr protocol old_protocol_names[] = {{"BND", "IBN", ""}, {"TEL", "ITN", ""}, {"TELNET", "ITN", ""}, {"VMD", "IVM", ""}};

// The sizes are compared first because std::equal reads as many characters of b as a has.
bool same_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper_ascii(x) == upper_ascii(y); });
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Empty text counts as not being digits; std::all_of alone would say true for it.
bool all_digits(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), is_digit); }
bool is_alnum(char c) { return is_digit(c) || (upper_ascii(c) >= 'A' && upper_ascii(c) <= 'Z'); }

// Without a colon, find gives npos and substr stops at the end, so the whole flag is its name.
// "IBN:host:24555" gives "IBN".
std::string_view flag_name(std::string_view flag) { return flag.substr(0, flag.find(':')); }

std::string_view table_meaning(std::string_view name) {
    for (const flag_meaning& f : flag_table)
        if (same_ignoring_case(f.name, name)) return f.meaning;
    return {};
}

// "A" is 0:00, "a" 0:30, up to "X" 23:00 and "x" 23:30; empty for any
// other letter.
std::string online_letter_time(char c) {
    // Counted in half hours since midnight: "C" is 4 and prints as 02:00, "c" is 5 and prints as
    // 02:30.
    int half_hours;
    if (c >= 'A' && c <= 'X') half_hours = 2 * (c - 'A');
    else if (c >= 'a' && c <= 'x') half_hours = 2 * (c - 'a') + 1;
    else return {};
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", half_hours / 2, half_hours % 2 * 30);
    return text;
}

// "Txy": online from x to y, UTC.
std::string describe_online_times(std::string_view flag) {
    // The letters are not folded to one case, because the case of the last two tells the full hour
    // from the half hour.
    if (flag.size() != 3 || flag[0] != 'T') return {};
    const std::string from = online_letter_time(flag[1]), to = online_letter_time(flag[2]);
    if (from.empty() || to.empty()) return {};
    return "online from " + from + " to " + to + " UTC";
}

// "#02", "!09", "#02#09": mail hours beginning at those UTC hours.
std::string describe_mail_hours(std::string_view flag) {
    // Each hour takes three characters, so a length divisible by three lets the loop take a mark
    // and two digits at every step without running past the end. Empty text would pass that test
    // and is refused first.
    if (flag.empty() || (flag[0] != '#' && flag[0] != '!') || flag.size() % 3 != 0) return {};
    std::string hours;
    for (std::size_t i = 0; i < flag.size(); i += 3) {
        const std::string_view hour = flag.substr(i + 1, 2);
        // The digits are checked before they are used as a number. One bad group, such as "#24",
        // makes the whole flag unknown instead of giving part of the hours.
        if ((flag[i] != '#' && flag[i] != '!') || !all_digits(hour) || (hour[0] - '0') * 10 + (hour[1] - '0') > 23)
            return {};
        hours += std::string(hours.empty() ? "" : ", ") + std::string(hour) + ":00" +
                 (flag[i] == '#' ? " (Bell 212A)" : " (not Bell 212A)");
    }
    return "mail hour from " + hours + " UTC";
}

// "Gx..x": a gateway to domain x..x.
std::string describe_gateway(std::string_view flag) {
    // Accepts any letters and digits behind the G, which is why describe_flag tries it last:
    // "GUUCP" becomes "gateway to domain UUCP".
    if (flag.size() < 2 || upper_ascii(flag[0]) != 'G' || !std::all_of(flag.begin() + 1, flag.end(), is_alnum)) return {};
    return "gateway to domain " + std::string(flag.substr(1));
}

bool is_host_name(std::string_view text) {
    // The dot is what tells a host name from an ordinary system name, which find_internet_routes
    // also passes in here. A dotted numeric address passes too.
    if (text.size() < 3 || text.find('.') == std::string_view::npos) return false;
    if (!is_alnum(text.front()) || !is_alnum(text.back())) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return is_alnum(c) || c == '.' || c == '-'; });
}

// The host that a phone number with country code 000 holds: its address
// with dashes ("000-65-218-223-109"), or a host name.
std::string phone_host(std::string_view phone) {
    if (phone.size() < 5 || phone.substr(0, 4) != "000-") return {};
    std::string host(phone.substr(4));
    // Dashes become dots only when there is nothing but digits and dashes; in a host name a dash
    // belongs to the name and stays.
    if (std::all_of(host.begin(), host.end(), [](char c) { return is_digit(c) || c == '-'; })) {
        std::replace(host.begin(), host.end(), '-', '.');
        return host;
    }
    return is_host_name(host) ? host : std::string();
}

// Splits a flag's value ("host", "port", "host:port", "[v6]:port") into
// host and port.
void split_host_port(std::string_view value, std::string& host, std::string& port) {
    // Cleared first because find_internet_routes passes the same two strings for every flag, and a
    // flag without a value must not inherit the previous one's.
    host.clear();
    port.clear();
    if (value.empty()) return;
    // A value of digits alone is a port: "IBN:24555" leaves the host empty, to be filled from the
    // default later.
    if (all_digits(value)) {
        port = value;
        return;
    }
    std::size_t host_end = value.size();
    // The colons inside brackets belong to the address, so the search for a port starts behind the
    // closing bracket. The brackets stay part of the host; without a closing one the whole value
    // is the host.
    if (value[0] == '[') {
        const std::size_t close = value.find(']');
        host_end = close == std::string_view::npos ? value.size() : close + 1;
    } else if (const std::size_t colon = value.rfind(':'); colon != std::string_view::npos && all_digits(value.substr(colon + 1))) {
        host_end = colon;
    }
    host = value.substr(0, host_end);
    // The length test keeps value[host_end] within the text and asks for at least one character
    // behind the colon.
    if (host_end + 1 < value.size() && value[host_end] == ':') port = value.substr(host_end + 1);
}

const protocol* find_protocol(std::string_view name) {
    // An old name is first swapped for its newer one, so "BND" finds the row of "IBN". No newer
    // name is itself in the old list, so going on with the loop changes nothing more.
    for (const protocol& old : old_protocol_names)
        if (same_ignoring_case(old.flag, name)) name = old.name;
    for (const protocol& p : protocols)
        if (same_ignoring_case(p.flag, name)) return &p;
    return nullptr;
}

}  // namespace

std::string describe_flag(std::string_view flag) {
    // The table goes first because some of its names also fit the patterns below: "TEL" would
    // otherwise read as online from 04:00 to 11:00.
    if (const std::string_view meaning = table_meaning(flag_name(flag)); !meaning.empty()) {
        std::string text(meaning);
        // A colon with nothing behind it adds no text; "IBN:host" appends ": host".
        if (flag.size() > flag_name(flag).size() + 1) text += ": " + std::string(flag.substr(flag_name(flag).size() + 1));
        return text;
    }
    for (const std::string& text : {describe_online_times(flag), describe_mail_hours(flag)})
        if (!text.empty()) return text;
    // The old form of a user flag, "U" and the flag without a comma.
    if (flag.size() > 1 && upper_ascii(flag[0]) == 'U')
        if (const std::string_view meaning = table_meaning(flag.substr(1)); !meaning.empty())
            return "user flag " + std::string(flag.substr(1)) + ": " + std::string(meaning);
    return describe_gateway(flag);
}

// Works in two passes: the flags are read into routes with only their own hosts, then the gaps are
// filled, since an INA may stand behind the flags that depend on it.
std::vector<internet_route> find_internet_routes(std::string_view flags, std::string_view system, std::string_view phone) {
    std::string default_host;
    std::vector<internet_route> routes;
    std::string host, port;
    for (std::size_t pos = 0; pos <= flags.size();) {
        // For the last flag find gives npos, cut to the size; pos then becomes size + 1 and ends
        // the loop.
        const std::size_t comma = std::min(flags.find(',', pos), flags.size());
        const std::string_view flag = flags.substr(pos, comma - pos);
        pos = comma + 1;
        const std::string_view name = flag_name(flag);
        // The test is needed because substr throws when it starts beyond the end, as it would for
        // a flag without a colon.
        const std::string_view value = name.size() < flag.size() ? flag.substr(name.size() + 1) : std::string_view();
        if (same_ignoring_case(name, "INA")) {
            // The first INA that has a value wins; one without a value leaves the place to a later
            // one.
            if (default_host.empty()) default_host = value;
            continue;
        }
        const protocol* p = find_protocol(name);
        if (!p) continue;
        split_host_port(value, host, port);
        routes.push_back({p->name, host, port.empty() ? std::string(p->port) : port});
    }
    // Tried in order of precedence, each only while no host is known. If all fail, the routes are
    // still returned, with an empty host.
    if (default_host.empty() && is_host_name(system)) default_host = system;
    if (default_host.empty()) default_host = phone_host(phone);
    // Every way is listed once: "IBN,IBN:24555" are two, "IBN,BND" one.
    std::vector<internet_route> distinct;
    for (internet_route& r : routes) {
        // Filled in before the comparison, so that with "INA:host,IBN,IBN:host" both IBN flags
        // give the same route and one is kept.
        if (r.host.empty()) r.host = default_host;
        if (std::none_of(distinct.begin(), distinct.end(), [&](const internet_route& d) {
                return d.protocol == r.protocol && d.host == r.host && d.port == r.port;
            }))
            distinct.push_back(r);
    }
    return distinct;
}

}  // namespace karven
