// The parts of the look-up by address that read the nodelist's own
// format: typed addresses, what each flag means, and the Internet routes
// an entry's flags name.
#include "nodelist/address.hpp"
#include "nodelist/flags.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karven::test {
namespace {

// One row of the table below, filled by position, so the order of the fields matters. A row for a
// refused text gives just the text and false; its other fields keep their defaults and are not
// compared.
struct address_case {
    std::string text;
    bool valid;
    // A zone of -1 stands for "none typed": "5020/1200" expects zone -1, net 5020, node 1200. Node
    // 0 is what a bare "2:5020" must give, the same as "2:5020/0".
    int zone = -1, net = -1, node = 0;
    // Whether a point was typed, not its value: "5020/1200.0" expects true although the point is
    // 0.
    bool point = false;
    bool domain = false;
};

TEST(TypedAddress, ReadsEachFormAndRefusesTheRest) {
    const std::vector<address_case> cases = {
        {"2:5020/1200", true, 2, 5020, 1200},
        {"5020/1200", true, -1, 5020, 1200},   // any zone
        {"2:5020", true, 2, 5020, 0},          // the net's Host
        {"2:5020/0", true, 2, 5020, 0},
        {"2:5020/1200.7", true, 2, 5020, 1200, true},
        {"5020/1200.0", true, -1, 5020, 1200, true},
        {"32767:32767/32767", true, 32767, 32767, 32767},
        {"65535:65535/65535", true, 65535, 65535, 65535},
        {"2:5020/1200@fidonet", true, 2, 5020, 1200, false, true},
        {"2:5020/1200.7@fsx-net.org", true, 2, 5020, 1200, true, true},
        {"5020/1200@FIDONET", true, -1, 5020, 1200, false, true},
        {"1:65536/1", false},    // above 65535
        {"65536:1/1", false},
        {"1:1/99999", false},
        {"2:5020/1200@", false},
        {"2:5020/1200@fido@net", false},
        {"2:5020/1200@fido/net", false},
        {"@fidonet", false},
        {"5020", false},         // a bare number is no address
        {"5020.3", false},
        {"2:", false},
        {":5020/1", false},
        {"2:5020/", false},
        {"2:5020/1/2", false},
        {"2:50x0/1", false},
        {"2:5020/1.", false},
        {"123456:1/1", false},   // six digits
        {"2:5020/-1", false},
        {"", false},
    };
    for (const address_case& c : cases) {
        // A new address for each row, so that a field parse_address left unset could not pass on a
        // value from the row before.
        node_address a;
        EXPECT_EQ(parse_address(c.text, a), c.valid) << c.text;
        // After a refusal the contents of the address are left unchecked; the test holds
        // parse_address to its return value alone.
        if (!c.valid) continue;
        EXPECT_EQ(a.zone, c.zone) << c.text;
        EXPECT_EQ(a.net, c.net) << c.text;
        EXPECT_EQ(a.node, c.node) << c.text;
        EXPECT_EQ(a.had_point, c.point) << c.text;
        EXPECT_EQ(a.had_domain, c.domain) << c.text;
    }
    // The table checks that a point was seen; its number is checked here.
    node_address point;
    ASSERT_TRUE(parse_address("2:5020/1200.17", point));
    EXPECT_EQ(point.point, 17);
    // A zone of -1 drops the zone and its colon, while node 0 is still written, so a typed
    // "2:5020" would be shown as "2:5020/0".
    EXPECT_EQ(format_address(2, 5020, 1200), "2:5020/1200");
    EXPECT_EQ(format_address(-1, 5020, 0), "5020/0");
}

TEST(FlagMeaning, ComesFromTheTableOrTheFlagsOwnText) {
    // The T rows count hours from A = 00:00 to X = 23:00, and a small letter adds 30 minutes: in
    // "TuB" the u is 20:30 and the B is 01:00, a span across midnight. "TYZ" has no meaning
    // because Y lies past X, and "#24" because the hours end at 23. A flag without a meaning gives
    // an empty text.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"CM", "accepts mail 24 hours a day"},
        {"V32b", "ITU-T V.32 bis, 14400 bps full duplex"},  // any letter case
        {"V32B", "ITU-T V.32 bis, 14400 bps full duplex"},
        {"XA", "file and update requests, Bark and WaZOO"},
        {"INA:f1.example.org", "Internet host of every IP flag that names none: f1.example.org"},
        {"IBN:24555", "binkp over the Internet: 24555"},
        {"ICM", "IP continuous mail"},
        {"INO4", "no incoming IPv4"},
        {"PING", "answers PING and TRACE netmail"},
        {"TEL", "telnet (old form of ITN)"},
        {"U", "user flags follow"},
        {"NEC", "Network EchoMail Coordinator"},
        {"UNEC", "user flag NEC: Network EchoMail Coordinator"},  // the old form without a comma
        {"TuB", "online from 20:30 to 01:00 UTC"},
        {"TAX", "online from 00:00 to 23:00 UTC"},
        {"#02", "mail hour from 02:00 (Bell 212A) UTC"},
        {"#02!09", "mail hour from 02:00 (Bell 212A), 09:00 (not Bell 212A) UTC"},
        {"GUUCP", "gateway to domain UUCP"},
        // Not known: no meaning.
        {"TYZ", ""},
        {"T1A", ""},
        {"#24", ""},
        {"#2", ""},
        {"XYZZY", ""},
        {"G-X", ""},
        {"", ""},
    };
    for (const auto& [flag, meaning] : cases) EXPECT_EQ(describe_flag(flag), meaning) << flag;
}

struct route_case {
    const char* name;
    std::string flags, system, phone;
    // Compared as a whole list, so order and number count too. A route without a host is still
    // expected, with nothing before the colon, as in "binkp :24554".
    std::vector<std::string> routes;  // "protocol host:port"
};

TEST(InternetRoutes, TakeTheHostFromTheFlagThenInaThenSystemThenPhone) {
    // What follows a flag's colon may be a port, a host or both: "IBN:24555" keeps the host from
    // INA, while "ITN:bbs.example.net" overrides INA and keeps telnet's port 23. Brackets keep the
    // colons of an IPv6 host apart from the one before the port. A phone of "000-65-218-223-109"
    // loses its 000 and gives 65.218.223.109. Repeats are dropped after host and port are filled
    // in: of the four IBN forms in same_host_named_or_not_is_one_line, three come to
    // h.example.org:24554, leaving two routes in the order first met.
    const std::vector<route_case> cases = {
        {"flag_alone_takes_ina", "CM,IBN,INA:f1.example.org", "My BBS", "1-555", {"binkp f1.example.org:24554"}},
        {"flag_with_port", "IBN:24555,INA:f1.example.org", "x", "1", {"binkp f1.example.org:24555"}},
        {"flag_with_own_host_and_port", "IBN:own.example.net:2000,INA:other.example.org", "x", "1",
         {"binkp own.example.net:2000"}},
        {"flag_with_own_host", "ITN:bbs.example.net,INA:other.example.org", "x", "1", {"telnet bbs.example.net:23"}},
        {"system_name_is_a_host", "IFC,IVM", "node.example.com", "1", {"ifcico node.example.com:60179",
                                                                         "vmodem node.example.com:3141"}},
        {"phone_with_country_code_000", "IFT", "x", "000-65-218-223-109", {"FTP 65.218.223.109:21"}},
        {"no_host_anywhere", "IBN", "My_BBS", "7-495-555", {"binkp :24554"}},
        {"ipv6_host_and_port", "IBN:[2001:db8::1]:24555", "x", "1", {"binkp [2001:db8::1]:24555"}},
        // Each port its own line; the same way twice, by an old name too, one.
        {"every_port_its_own_line", "BND,IBN:2,ITN,TELNET:9,IBN", "h.example.org", "1",
         {"binkp h.example.org:24554", "binkp h.example.org:2", "telnet h.example.org:23", "telnet h.example.org:9"}},
        {"same_host_named_or_not_is_one_line", "IBN,IBN:h.example.org,IBN:24554,IBN:h.example.org:24555",
         "h.example.org", "1", {"binkp h.example.org:24554", "binkp h.example.org:24555"}},
        {"first_ina_gives_the_host", "IBN,INA:first.example.org,INA:second.example.org", "x", "1",
         {"binkp first.example.org:24554"}},
        {"no_internet_flags", "CM,XA,V34", "h.example.org", "000-1-2-3-4", {}},
        {"system_with_underscore_is_no_host", "IBN", "my_bbs.example.org", "1", {"binkp :24554"}},
    };
    for (const route_case& c : cases) {
        std::vector<std::string> got;
        // Each route is joined into one text, so a wrong protocol, host or port shows up in the
        // printed difference of the two lists.
        for (const internet_route& r : find_internet_routes(c.flags, c.system, c.phone))
            got.push_back(std::string(r.protocol) + " " + r.host + ":" + r.port);
        EXPECT_EQ(got, c.routes) << c.name;
    }
}

}  // namespace
}  // namespace karven::test
