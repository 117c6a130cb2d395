// nodelist/flags: what the flags of a nodelist entry mean, and how the
// Internet flags say a node is reached.
//
// The authorized flags and user flags of FTS-5001 and those in use since
// (INA, ICM, INO4, PING). A flag may carry a value behind a colon
// ("IBN:host:port", "INA:host"); online times (Txy) and mail hours (#nn,
// !nn) are read from the flag itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace karven {

// What `flag` means, in a few words; empty when the flag is not known.
[[nodiscard]] std::string describe_flag(std::string_view flag);

// One way to reach a node over the Internet.
struct internet_route {
    std::string_view protocol;  // "binkp", "telnet", ...
    std::string host;           // empty when the entry names none
    std::string port;
};

// The routes that the Internet flags of an entry name, in their order,
// one for each protocol, host and port. The host is the flag's own, else that of INA,
// else the system name when it is a host name, else the address a phone
// number with country code 000 holds; the port is the flag's, else the
// protocol's default.
[[nodiscard]] std::vector<internet_route> find_internet_routes(std::string_view flags, std::string_view system,
                                                               std::string_view phone);

}  // namespace karven
