// The header line above each net: written in one piece for an ordinary
// name, and piece by piece for a name too long for one piece; a name's
// control bytes are written as "?". Both ways give the same bytes.
#include "extract/entries.hpp"
#include "support/capture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace karven::test {
namespace {

std::string crlf(std::string text) {
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.insert(at, "\r");
    return text;
}

TEST(ListingHeader, NamesTheNetAndTheNodelistsBaseName) {
    const std::string long_name = std::string(5000, 'N') + ".004";
    const struct {
        std::string in_name;
        std::string shown;
    } cases[] = {
        {"NODELIST.004", "NODELIST.004"},
        {"/var/fido/nodelist/NODELIST.004", "NODELIST.004"},
        {"odd\nname.004", "odd?name.004"},
        {"dir\n/line\r\x01\x1b[2J\x7f.004", "line???[2J?.004"},
        {"/lists/" + long_name + "\n", long_name + "?"},
        {"/lists/" + long_name, long_name},
        {"", ""},
    };
    for (const auto& c : cases)
        for (bool after_empty_line : {false, true}) {
            const std::string expected = crlf(std::string(after_empty_line ? "\n" : "") +
                                              "                LISTING FOR NET2:250/102 via Nodelist: " + c.shown + "\n\n");
            EXPECT_EQ(capture_output([&](text_output& out) { write_listing_header(out, after_empty_line, "2:250/102", c.in_name); }), expected)
                << testing::PrintToString(c.in_name) << (after_empty_line ? " after an empty line" : "");
        }
}

}  // namespace
}  // namespace karven::test
