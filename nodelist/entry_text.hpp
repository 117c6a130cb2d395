// nodelist/entry_text: a nodelist entry split at its commas, as FTS-0005
// writes it: keyword, number, system name, location, sysop name, phone,
// speed, then the flags. Every field is kept whole, an empty one included,
// and nothing is copied: the parts point into the line.
#pragma once

#include <cstring>
#include <string_view>

namespace karven {

struct entry_text {
    std::string_view keyword, number, system, location, sysop, phone, speed;
    std::string_view flags;  // everything behind the speed's comma; empty when none
};

// Splits `body`, a line without its line end.
inline entry_text split_entry(std::string_view body) {
    entry_text e;
    std::string_view* fixed[] = {&e.keyword, &e.number, &e.system, &e.location, &e.sysop, &e.phone, &e.speed};
    std::size_t pos = 0;
    for (std::string_view* field : fixed) {
        if (pos > body.size()) break;
        const void* comma = std::memchr(body.data() + pos, ',', body.size() - pos);
        const std::size_t end = comma ? static_cast<std::size_t>(static_cast<const char*>(comma) - body.data()) : body.size();
        *field = body.substr(pos, end - pos);
        pos = end + 1;
    }
    if (pos < body.size()) e.flags = body.substr(pos);
    return e;
}

// The next flag of `rest` (the flags field), which it leaves behind that
// flag; empty flags (",,", a trailing comma) are skipped. Returns false
// when no flag is left.
inline bool next_flag(std::string_view& rest, std::string_view& flag) {
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        flag = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (!flag.empty()) return true;
    }
    return false;
}

// The line without its line end: a LF, and a CR before it.
inline std::string_view line_body(std::string_view text) {
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    return text;
}

}  // namespace karven
