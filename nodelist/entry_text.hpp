// nodelist/entry_text: a nodelist entry split at its commas, as FTS-0005
// writes it: keyword, number, system name, location, sysop name, phone,
// speed, then the flags. Every field is kept whole, an empty one included,
// and nothing is copied: the parts point into the line.
#pragma once

#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace karven {

struct entry_text {
    std::string_view body;  // the whole line, without its line end
    std::string_view keyword, number, system, location, sysop, phone, speed;
    std::string_view flags;  // everything behind the speed's comma; empty when none
};

// Splits `body` at the first `found` (up to 7) of its commas, at `commas`.
// A field the line does not reach is empty, at the body's end.
inline void split_at(entry_text& e, std::string_view body, const std::size_t* commas, int found) {
    std::string_view* fixed[] = {&e.keyword, &e.number, &e.system, &e.location, &e.sysop, &e.phone, &e.speed};
    e.body = body;
    for (std::string_view* field : fixed) *field = body.substr(body.size());
    e.flags = body.substr(body.size());
    std::size_t pos = 0;
    for (int k = 0; k < 7; ++k) {
        const std::size_t end = k < found ? commas[k] : body.size();
        *fixed[k] = body.substr(pos, end - pos);
        if (k >= found) return;
        pos = end + 1;
    }
    if (pos < body.size()) e.flags = body.substr(pos);
}

// Splits `body`, a line without its line end; `slack` bytes behind it may
// be read (and are not used). A line of up to 256 bytes with 15 bytes of
// slack is looked at 16 bytes a step.
inline entry_text split_entry(std::string_view body, std::size_t slack = 0) {
    entry_text e;
    e.body = body;
    std::size_t commas[7];
    int found = 0;
#if defined(__SSE2__)
    if (body.size() <= 256 && slack >= 15) {
        const __m128i comma = _mm_set1_epi8(',');
        for (std::size_t at = 0; at < body.size() && found < 7; at += 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(body.data() + at));
            unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, comma)));
            if (body.size() - at < 16) bits &= (1u << (body.size() - at)) - 1;
            for (; bits != 0 && found < 7; bits &= bits - 1) commas[found++] = at + static_cast<unsigned>(__builtin_ctz(bits));
        }
        split_at(e, body, commas, found);
        return e;
    }
#endif
    (void)slack;
    for (std::size_t pos = 0; pos < body.size() && found < 7; ++pos)
        if (body[pos] == ',') commas[found++] = pos;
    split_at(e, body, commas, found);
    return e;
}

// The next flag of `rest` (the flags field), which it leaves behind that
// flag; empty flags (",,", a trailing comma) are skipped. Returns false
// when no flag is left.
inline bool next_flag(std::string_view& rest, std::string_view& flag) {
    while (!rest.empty()) {
        std::size_t comma = 0;
        while (comma < rest.size() && rest[comma] != ',') ++comma;
        flag = rest.substr(0, comma);
        rest = comma == rest.size() ? std::string_view() : rest.substr(comma + 1);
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
