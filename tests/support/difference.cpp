// Test support: where two byte strings part, readably.
#include "support/difference.hpp"

#include <cstdio>
#include <sstream>

namespace karven::test {

// When one string is the start of the other, `at` is the length of the shorter one, and its side
// simply ends there.
std::string describe_difference(const std::string& expected, const std::string& actual) {
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    if (at == expected.size() && at == actual.size()) return "identical";
    auto show = [at](const std::string& s) {
        std::string out;
        // The test keeps the unsigned subtraction from wrapping near the start. For `at` = 100 the
        // window covers bytes 76 to 139.
        std::size_t from = at > 24 ? at - 24 : 0;
        for (std::size_t i = from; i < s.size() && i < at + 40; ++i) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            char hex[8];
            // A backslash is written in hex too, so a \x in the message always stands for an
            // escaped byte.
            if (c >= 0x20 && c < 0x7f && c != '\\') out += static_cast<char>(c);
            else {
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                out += hex;
            }
            // Marks the spot just before byte `at`; a difference at byte 0 gets no mark.
            if (i + 1 == at) out += "|>";
        }
        return out;
    };
    std::ostringstream msg;
    msg << "first difference at byte " << at << " (expected " << expected.size() << " bytes, got " << actual.size()
        << ")\n  expected: ..." << show(expected) << "\n  actual:   ..." << show(actual);
    return msg.str();
}

}  // namespace karven::test
