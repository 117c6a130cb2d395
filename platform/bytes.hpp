// platform/bytes: byte scans sixteen bytes at a time.
//
// The hot paths (splitting fields, copying them into the output, searching
// for a text) spend most of their time finding the next separator, copying
// short runs of text and looking for a few bytes. With SSE2 (every x86-64)
// these run on sixteen bytes at once; elsewhere a plain loop does the same.
// Nothing here reads or writes outside the ranges it is given.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>  // AVX2, used where the processor has it
#endif

namespace karven {

// The first position from `pos` up to `length` whose byte is a blank, a
// comma, ";", "\n" or NUL; `length` when there is none. `slack` bytes behind
// `length` may be read; they are not looked at.
inline std::size_t find_field_stop(const char* text, std::size_t pos, std::size_t length, std::size_t slack = 0) {
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' '), comma = _mm_set1_epi8(','), semicolon = _mm_set1_epi8(';'),
                  newline = _mm_set1_epi8('\n'), nul = _mm_setzero_si128();
    for (; pos < length && pos + 16 <= length + slack; pos += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + pos));
        const __m128i stops = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, blank), _mm_cmpeq_epi8(b, comma)),
                         _mm_or_si128(_mm_cmpeq_epi8(b, semicolon), _mm_cmpeq_epi8(b, newline))),
            _mm_cmpeq_epi8(b, nul));
        unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(stops));
        if (pos + 16 > length) bits |= ~0u << (length - pos);  // the end of the text stops too
        if (bits != 0) return pos + static_cast<std::size_t>(__builtin_ctz(bits));
    }
#else
    (void)slack;
#endif
    for (; pos < length; ++pos) {
        const char c = text[pos];
        if (c == ' ' || c == ',' || c == ';' || c == '\n' || c == '\0') return pos;
    }
    return length;
}

// Copies `count` bytes, each underscore written as `underscore`. When
// `spare` (the bytes readable behind the source) is at least 15, the copy
// works in sixteen-byte steps and writes up to 15 bytes of junk behind the
// destination, which must have room for them.
inline void copy_text(char* to, const char* from, std::size_t count, char underscore, std::size_t spare) {
    std::size_t i = 0;
#if defined(__SSE2__)
    if (spare >= 15) {
        const __m128i low_line = _mm_set1_epi8('_');
        const __m128i replacement = _mm_set1_epi8(underscore);
        for (; i < count; i += 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
            const __m128i is_low_line = _mm_cmpeq_epi8(b, low_line);
            const __m128i out = _mm_or_si128(_mm_and_si128(is_low_line, replacement), _mm_andnot_si128(is_low_line, b));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), out);
        }
        return;
    }
#endif
    for (; i < count; ++i) to[i] = from[i] == '_' ? underscore : from[i];
}

// A line seen in one pass: where its commas stand, one bit a position,
// whether it holds a byte that stops a field other than a comma, and its
// text with each comma and underscore written as a blank, the form the
// column layout writes fields and flags in.
struct line_scan {
    static constexpr std::size_t most = 192;  // the longest line it takes
    static constexpr std::size_t words = most / 64;
    std::uint64_t commas[words];
    // A blank, ";", "\n" or NUL, or any other byte below the blank: a line
    // without one splits at its commas alone.
    bool has_stop;
    // Readable 32 bytes behind the line, whatever its length; only the
    // line's own bytes are set.
    alignas(16) char blanked[most + 32];
};

// Whether the processor has AVX2, which some scans take where it is there.
inline bool has_avx2() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
#else
    return false;
#endif
}

namespace bytes_detail {

// The bits of `length` positions from the start of the 64-position word `w`.
inline std::uint64_t word_inside(std::size_t length, std::size_t w) {
    return length >= 64 * (w + 1) ? ~std::uint64_t(0)
           : length <= 64 * w     ? 0
                                  : (std::uint64_t(1) << (length - 64 * w)) - 1;
}

// Keeps the commas of the first `length` positions.
inline void keep_commas_inside(line_scan& scan, std::size_t length) {
    for (std::size_t w = 0; w < line_scan::words; ++w) scan.commas[w] &= word_inside(length, w);
}

}  // namespace bytes_detail

// Scans text[0, length), length at most line_scan::most. The bytes up to the
// next multiple of 16 behind `length` are read and not looked at.
inline void scan_line(const char* text, std::size_t length, line_scan& scan) {
    std::uint64_t stops[line_scan::words] = {};
    for (std::size_t w = 0; w < line_scan::words; ++w) scan.commas[w] = 0;
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' '), comma = _mm_set1_epi8(','), semicolon = _mm_set1_epi8(';'),
                  low_line = _mm_set1_epi8('_');
    for (std::size_t at = 0; at < length; at += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const __m128i is_comma = _mm_cmpeq_epi8(b, comma);
        const __m128i is_stop = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(b, blank), b), _mm_cmpeq_epi8(b, semicolon));
        const __m128i to_blank = _mm_or_si128(is_comma, _mm_cmpeq_epi8(b, low_line));
        _mm_store_si128(reinterpret_cast<__m128i*>(scan.blanked + at),
                        _mm_or_si128(_mm_and_si128(to_blank, blank), _mm_andnot_si128(to_blank, b)));
        // Whole words, so that no word is read back from narrower stores.
        const unsigned shift = at % 64;
        scan.commas[at / 64] |= std::uint64_t(static_cast<std::uint16_t>(_mm_movemask_epi8(is_comma))) << shift;
        stops[at / 64] |= std::uint64_t(static_cast<std::uint16_t>(_mm_movemask_epi8(is_stop))) << shift;
    }
#else
    for (std::size_t at = 0; at < length; ++at) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        const std::uint64_t bit = std::uint64_t(1) << (at % 64);
        if (c == ',') scan.commas[at / 64] |= bit;
        if (c <= ' ' || c == ';') stops[at / 64] |= bit;
        scan.blanked[at] = c == ',' || c == '_' ? ' ' : static_cast<char>(c);
    }
#endif
    bytes_detail::keep_commas_inside(scan, length);
    std::uint64_t any_stop = 0;
    for (std::size_t w = 0; w < line_scan::words; ++w) any_stop |= stops[w] & bytes_detail::word_inside(length, w);
    scan.has_stop = any_stop != 0;
}

// What scan_next_line found of a line.
struct line_sight {
    std::size_t end = 0;  // behind its "\n", else the end of the text
    // `scan` holds the line without its line end (a "\n", or a CR LF): a
    // line of fewer than line_scan::most bytes with no stop byte in it. Else
    // the scan is not to be used.
    bool scanned = false;
};

// The length of a line's text of `length` bytes without its line end: a
// "\n", or a CR LF (a CR counts as a line end only before a LF).
inline std::size_t line_body_length(const char* text, std::size_t length) {
    if (length > 0 && text[length - 1] == '\n') {
        --length;
        if (length > 0 && text[length - 1] == '\r') --length;
    }
    return length;
}

namespace bytes_detail {

// Finds the line's end by a plain search.
inline line_sight find_line(const char* text, std::size_t limit) {
    line_sight sight;
    const void* newline = std::memchr(text, '\n', limit);
    sight.end = newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - text) + 1 : limit;
    return sight;
}

}  // namespace bytes_detail

// scan_next_line for any processor: the line found, then scanned.
inline line_sight scan_next_line_plain(const char* text, std::size_t limit, line_scan& scan) {
    line_sight sight = bytes_detail::find_line(text, limit);
    const std::size_t body = line_body_length(text, sight.end);
    if (body < line_scan::most) {
        scan_line(text, body, scan);
        sight.scanned = !scan.has_stop;
    }
    return sight;
}

#if defined(__x86_64__) || defined(__i386__)
// scan_next_line with AVX2, in one pass of 32 bytes a step. The first stop
// byte of an ordinary line is its line end, so the line end is found among
// the stops; a line with a stop before its end is left to the plain search.
[[gnu::target("avx2")]] inline line_sight scan_next_line_wide(const char* text, std::size_t limit, line_scan& scan) {
    const __m256i blank = _mm256_set1_epi8(' '), comma = _mm256_set1_epi8(','), semicolon = _mm256_set1_epi8(';'),
                  low_line = _mm256_set1_epi8('_');
    for (std::size_t w = 0; w < line_scan::words; ++w) {
        const std::size_t at = 64 * w;
        std::uint64_t commas = 0, stops = 0;
        for (unsigned k = 0; k < 2; ++k) {
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at + 32 * k));
            const __m256i is_comma = _mm256_cmpeq_epi8(b, comma);
            const __m256i is_low_line = _mm256_cmpeq_epi8(b, low_line);
            const __m256i is_stop =
                _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(b, blank), b), _mm256_cmpeq_epi8(b, semicolon));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(scan.blanked + at + 32 * k),
                                _mm256_blendv_epi8(b, blank, _mm256_or_si256(is_comma, is_low_line)));
            commas |= std::uint64_t(static_cast<std::uint32_t>(_mm256_movemask_epi8(is_comma))) << (32 * k);
            stops |= std::uint64_t(static_cast<std::uint32_t>(_mm256_movemask_epi8(is_stop))) << (32 * k);
        }
        scan.commas[w] = commas;
        const std::uint64_t in_text = bytes_detail::word_inside(limit - at, 0);
        std::size_t body = limit;  // where the line's text ends
        line_sight sight;
        if (const std::uint64_t found = stops & in_text; found != 0) {
            const unsigned stop = static_cast<unsigned>(std::countr_zero(found));
            body = at + stop;
            if (text[body] == '\n') sight.end = body + 1;
            else if (text[body] == '\r' && body + 1 < limit && text[body + 1] == '\n') sight.end = body + 2;
            else return bytes_detail::find_line(text, limit);  // a stop inside the line
        } else if (limit - at <= 64) {
            sight.end = limit;  // the last line, without a line end
        } else {
            continue;
        }
        if (body >= line_scan::most) return bytes_detail::find_line(text, limit);
        bytes_detail::keep_commas_inside(scan, body);
        scan.has_stop = false;
        sight.scanned = true;
        return sight;
    }
    return bytes_detail::find_line(text, limit);  // no stop in line_scan::most bytes
}
#endif

// Finds the line that starts at text[0]: up to its first "\n", else up to
// `limit`, and scans it for the column layout in the same pass where the
// processor can. Reads up to 63 bytes behind `limit`, not looked at.
inline line_sight scan_next_line(const char* text, std::size_t limit, line_scan& scan) {
#if defined(__x86_64__) || defined(__i386__)
    if (has_avx2()) return scan_next_line_wide(text, limit, scan);
#endif
    return scan_next_line_plain(text, limit, scan);
}

// The first `wanted` commas of a scanned line; returns how many it has.
inline int first_commas(const line_scan& scan, std::size_t* commas, int wanted) {
    int found = 0;
    for (std::size_t word = 0; word < line_scan::words; ++word)
        for (std::uint64_t bits = scan.commas[word]; bits != 0; bits &= bits - 1) {
            commas[found] = 64 * word + static_cast<unsigned>(std::countr_zero(bits));
            if (++found == wanted) return found;
        }
    return found;
}

// Whether a scanned line has two commas in a row.
inline bool has_comma_pair(const line_scan& scan) {
    std::uint64_t pairs = 0;
    for (std::size_t w = 0; w < line_scan::words; ++w) {
        const std::uint64_t next = w + 1 < line_scan::words ? scan.commas[w + 1] << 63 : 0;
        pairs |= scan.commas[w] & ((scan.commas[w] >> 1) | next);
    }
    return pairs != 0;
}

// Letter case of a to z alone: nodelist text, names and switches are
// ASCII whatever the locale.
inline char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }
inline char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
inline std::string upper_case(std::string text) {
    for (char& c : text) c = upper_ascii(c);
    return text;
}
inline std::string lower_case(std::string text) {
    for (char& c : text) c = lower_ascii(c);
    return text;
}

// Whether the byte `c` of a line stands for `wanted`, a byte of a search
// text in upper case: letter case is ignored, and a blank of the text
// stands for a blank or an underscore, as the nodelist writes blanks.
inline bool matches_byte(char c, char wanted) { return upper_ascii(c) == wanted || (wanted == ' ' && c == '_'); }

// True when the needle (upper case) stands at `at`, letter case ignored and
// its blanks matching blanks or underscores.
inline bool matches_at(const char* at, std::string_view needle) {
    for (std::size_t i = 0; i < needle.size(); ++i)
        if (!matches_byte(at[i], needle[i])) return false;
    return true;
}

// Where the needle (upper case) first stands in the haystack, in any letter
// case, as if the haystack were compared in an upper-case copy (only a to z
// change case), a blank of the needle standing for a blank or an
// underscore; npos when nowhere. No copy is made: candidates are found
// sixteen positions at a time by the needle's first and last byte, each
// compared in both letter cases (or as a blank and an underscore).
inline std::size_t find_ignoring_case(std::string_view haystack, std::string_view needle) {
    const std::size_t m = needle.size();
    if (m == 0 || m > haystack.size()) return std::string_view::npos;
    const char* h = haystack.data();
    if (m == 1 && !(needle[0] >= 'A' && needle[0] <= 'Z') && needle[0] != ' ') {  // one byte of one form
        const void* at = std::memchr(h, needle[0], haystack.size());
        return at ? static_cast<std::size_t>(static_cast<const char*>(at) - h) : std::string_view::npos;
    }
    const std::size_t last_start = haystack.size() - m;  // the last position a match can start at
    std::size_t i = 0;
#if defined(__SSE2__)
    // A byte matches when it equals `folded` once OR-ed with `mask`, or
    // equals `other` (an underscore for a blank, else `folded` again).
    struct byte_test {
        __m128i mask, folded, other;
    };
    auto make_test = [](char c) {
        const char mask = c >= 'A' && c <= 'Z' ? 0x20 : 0;
        const char folded = static_cast<char>(c | mask);
        return byte_test{_mm_set1_epi8(mask), _mm_set1_epi8(folded), _mm_set1_epi8(c == ' ' ? '_' : folded)};
    };
    auto test = [](const byte_test& t, __m128i b) {
        return _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(b, t.mask), t.folded), _mm_cmpeq_epi8(b, t.other));
    };
    const byte_test first = make_test(needle[0]), last = make_test(needle[m - 1]);
    for (; i + 16 <= last_start + 1; i += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + m - 1));
        unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(test(first, a), test(last, b))));
        while (bits != 0) {
            std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(bits));
            if (matches_at(h + at, needle)) return at;
            bits &= bits - 1;
        }
    }
#endif
    for (; i <= last_start; ++i)
        if (matches_at(h + i, needle)) return i;
    return std::string_view::npos;
}

}  // namespace karven
