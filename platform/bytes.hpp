// platform/bytes: byte scans sixteen bytes at a time.
//
// The hot paths (splitting fields, copying them into the output, searching
// for a text) spend most of their time finding the next separator, copying
// short runs of text and looking for a few bytes. With SSE2 (every x86-64)
// these run on sixteen bytes at once; elsewhere a plain loop does the same.
// Nothing here reads or writes outside the ranges it is given.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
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

// Finds the first `wanted` commas of text[0, length) and stores their
// positions. Returns how many it found, or -1 when a blank, ";" or NUL comes
// before the last of them. `slack` bytes behind `length` may be read.
inline int find_first_commas(const char* text, std::size_t length, std::size_t slack, std::size_t* commas,
                             int wanted) {
    int found = 0;
    std::size_t pos = 0;
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' '), comma = _mm_set1_epi8(','), semicolon = _mm_set1_epi8(';'),
                  nul = _mm_setzero_si128();
    for (; pos < length && pos + 16 <= length + slack; pos += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + pos));
        const unsigned inside = length - pos >= 16 ? 0xFFFFu : (1u << (length - pos)) - 1;
        const unsigned comma_bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, comma))) & inside;
        const unsigned bad_bits =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(b, blank), _mm_cmpeq_epi8(b, semicolon)), _mm_cmpeq_epi8(b, nul)))) &
            inside;
        // Commas and bad bytes in the order they stand.
        for (unsigned bits = comma_bits | bad_bits; bits != 0; bits &= bits - 1) {
            const unsigned at = static_cast<unsigned>(__builtin_ctz(bits));
            if (bad_bits & (1u << at)) return -1;
            commas[found++] = pos + at;
            if (found == wanted) return found;
        }
    }
#else
    (void)slack;
#endif
    for (; pos < length; ++pos) {
        const char c = text[pos];
        if (c == ' ' || c == ';' || c == '\0') return -1;
        if (c == ',') {
            commas[found++] = pos;
            if (found == wanted) return found;
        }
    }
    return found;
}

// Copies a run of flags written "A,B,C" as "A B C", each underscore as a
// blank: the form the column layout writes them in. Returns false, having
// written junk, when the run is not that simple: it holds a blank, ";",
// NUL, two commas in a row, or ends in a comma. `spare` bytes behind the
// source may be read; with at least 16 the copy works in sixteen-byte steps
// and writes up to 15 bytes of junk behind the destination.
inline bool copy_plain_flags(char* to, const char* from, std::size_t count, std::size_t spare) {
    if (count > 0 && from[count - 1] == ',') return false;
    std::size_t i = 0;
#if defined(__SSE2__)
    if (spare >= 16) {
        const __m128i blank = _mm_set1_epi8(' '), comma = _mm_set1_epi8(','), semicolon = _mm_set1_epi8(';'),
                      low_line = _mm_set1_epi8('_'), nul = _mm_setzero_si128();
        for (; i < count; i += 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
            const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 1));
            const __m128i is_comma = _mm_cmpeq_epi8(b, comma);
            const __m128i bad = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(b, blank), _mm_cmpeq_epi8(b, semicolon)),
                _mm_or_si128(_mm_cmpeq_epi8(b, nul), _mm_and_si128(is_comma, _mm_cmpeq_epi8(after, comma))));
            // The run does not end in a comma, so a pair of commas reaching
            // behind it cannot start inside it.
            const unsigned inside = count - i >= 16 ? 0xFFFFu : (1u << (count - i)) - 1;
            const unsigned bad_bits = static_cast<unsigned>(_mm_movemask_epi8(bad)) & inside;
            if (bad_bits != 0) return false;
            const __m128i to_blank = _mm_or_si128(is_comma, _mm_cmpeq_epi8(b, low_line));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                             _mm_or_si128(_mm_and_si128(to_blank, blank), _mm_andnot_si128(to_blank, b)));
        }
        return true;
    }
#endif
    for (; i < count; ++i) {
        const char c = from[i];
        if (c == ' ' || c == ';' || c == '\0' || (c == ',' && i + 1 < count && from[i + 1] == ',')) return false;
        to[i] = c == ',' || c == '_' ? ' ' : c;
    }
    return true;
}

inline char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

// True when the needle (upper case) stands at `at`, letter case ignored.
inline bool matches_at(const char* at, std::string_view needle) {
    for (std::size_t i = 0; i < needle.size(); ++i)
        if (upper_ascii(at[i]) != needle[i]) return false;
    return true;
}

// Where the needle (upper case) first stands in the haystack, in any letter
// case, as if the haystack were compared in an upper-case copy (only a to z
// change case); npos when nowhere. No copy is made: candidates are found
// sixteen positions at a time by the needle's first and last byte, each
// compared in both letter cases.
inline std::size_t find_ignoring_case(std::string_view haystack, std::string_view needle) {
    const std::size_t m = needle.size();
    if (m == 0 || m > haystack.size()) return std::string_view::npos;
    const char* h = haystack.data();
    if (m == 1 && !(needle[0] >= 'A' && needle[0] <= 'Z')) {  // one byte of one case: "_" for every net
        const void* at = std::memchr(h, needle[0], haystack.size());
        return at ? static_cast<std::size_t>(static_cast<const char*>(at) - h) : std::string_view::npos;
    }
    const std::size_t last_start = haystack.size() - m;  // the last position a match can start at
    std::size_t i = 0;
#if defined(__SSE2__)
    auto fold_mask = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? 0x20 : 0); };
    const __m128i first_mask = _mm_set1_epi8(fold_mask(needle[0]));
    const __m128i first = _mm_set1_epi8(static_cast<char>(needle[0] | fold_mask(needle[0])));
    const __m128i last_mask = _mm_set1_epi8(fold_mask(needle[m - 1]));
    const __m128i last = _mm_set1_epi8(static_cast<char>(needle[m - 1] | fold_mask(needle[m - 1])));
    for (; i + 16 <= last_start + 1; i += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + m - 1));
        __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, first_mask), first),
                                     _mm_cmpeq_epi8(_mm_or_si128(b, last_mask), last));
        unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(hits));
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
