// nodelist/crc: the CRC-16 by sixteen tables, and the first line's claim.
//
// The CRC runs on the hot path of every run that reads a whole nodelist,
// so it takes sixteen bytes a step ("slicing by sixteen"): table k holds
// what a byte does to the CRC when k more bytes follow it, and the sixteen
// lookups of a step are independent of each other. The tables take 8 KiB.
// A long run is cut into four lanes whose steps interleave, and the lanes'
// CRCs are joined by polynomial arithmetic. Where the processor multiplies
// polynomials itself (PCLMULQDQ, on x86-64 since 2010), a long run is
// instead folded sixteen bytes at a time, four blocks side by side, and
// only the last sixteen bytes go through the tables.
#include "nodelist/crc.hpp"

#include "platform/bytes.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace karven {

namespace {

// How many digits end `text` (counted up to six: a CRC has at most five).
std::size_t trailing_digits(std::string_view text) {
    std::size_t digits = 0;
    while (digits < text.size() && digits <= 5 && text[text.size() - 1 - digits] >= '0' &&
           text[text.size() - 1 - digits] <= '9')
        ++digits;
    return digits;
}

using crc_table = std::array<std::uint16_t, 256>;

constexpr std::size_t step = 16;

constexpr std::array<crc_table, step> make_tables() {
    std::array<crc_table, step> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit) crc = crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1;
        t[0][i] = static_cast<std::uint16_t>(crc);
    }
    for (std::size_t k = 1; k < step; ++k)
        for (unsigned i = 0; i < 256; ++i) {
            const unsigned before = t[k - 1][i];
            t[k][i] = static_cast<std::uint16_t>((before << 8) ^ t[0][before >> 8]);
        }
    return t;
}

constexpr std::array<crc_table, step> tables = make_tables();

std::uint16_t add_byte(std::uint16_t crc, unsigned char byte) {
    return static_cast<std::uint16_t>((crc << 8) ^ tables[0][((crc >> 8) ^ byte) & 0xFF]);
}

std::uint16_t add_step(std::uint16_t crc, const unsigned char* p) {
    // The CRC so far is folded into the first two bytes of the step.
    unsigned next = tables[step - 1][(crc >> 8) ^ p[0]] ^ tables[step - 2][(crc & 0xFF) ^ p[1]];
    for (std::size_t k = 2; k < step; ++k) next ^= tables[step - 1 - k][p[k]];
    return static_cast<std::uint16_t>(next);
}

// One chain of steps waits on each step's lookups; runs this long are
// taken as four chains side by side (about a third faster).
constexpr std::size_t lanes_from = 4096;

// a times b, polynomials over GF(2) modulo x^16 + x^12 + x^5 + 1.
std::uint16_t multiply(std::uint16_t a, std::uint16_t b) {
    unsigned product = 0;
    for (int bit = 15; bit >= 0; --bit) {
        product <<= 1;
        if (product & 0x10000) product ^= 0x11021;
        if ((b >> bit) & 1) product ^= a;
    }
    return static_cast<std::uint16_t>(product);
}

// Enough of the first line's end for " : " and five digits, a CR, and one
// byte more to tell five digits from six.
constexpr std::size_t line_end_kept = 10;

void keep_first_line(crc_check& check, const char* bytes, std::size_t count) {
    if (count == 0) return;
    if (check.line_end.empty()) check.comment = bytes[0] == ';';
    const std::size_t keep = std::min(count, line_end_kept);
    check.line_end.append(bytes + count - keep, keep);
    if (check.line_end.size() > line_end_kept) check.line_end.erase(0, check.line_end.size() - line_end_kept);
}

// The first line is over: a header with a CRC starts the count, any other
// line ends the check. A CR is part of the line unless a LF follows it.
void close_first_line(crc_check& check, bool at_lf) {
    std::string_view line = check.line_end;
    if (at_lf && line.ends_with('\r')) line.remove_suffix(1);
    const std::optional<unsigned> stated = check.comment ? stated_crc(line) : std::nullopt;
    const std::size_t digits = trailing_digits(line);  // `line` is gone once line_end is cleared
    check.line_end.clear();
    check.line_end.shrink_to_fit();
    if (stated) {
        check.stated = *stated;
        check.stated_digits = static_cast<unsigned>(digits);
        check.at = crc_check::stage::body;
    } else {
        check.at = crc_check::stage::off;
    }
}

#if defined(__x86_64__)
// Thirty-two bytes a step, where the processor has AVX2: in a nodelist
// with CR LF line ends the whole file is scanned for a LF without its CR.
// Returns the LF found, or nullptr with `p` left where fewer than 32 bytes
// are left to look at.
[[gnu::target("avx2")]] const char* find_lone_lf_wide(const char*& p, const char* end) {
    const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
    for (; p + 32 <= end; p += 32) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i previous = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1));
        const unsigned lone = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_andnot_si256(_mm256_cmpeq_epi8(previous, cr), _mm256_cmpeq_epi8(here, lf))));
        if (lone != 0) return p + __builtin_ctz(lone);
    }
    return nullptr;
}

#endif

// The first LF in [from, end) without a CR right before it, or `end`;
// `before` is the byte in front of `from`. Sixteen or thirty-two bytes a
// step.
const char* find_lone_lf(const char* from, const char* end, char before) {
    const char* p = from;
    if (p < end) {
        if (*p == '\n' && before != '\r') return p;
        ++p;
    }
#if defined(__x86_64__)
    if (has_avx2())
        if (const char* lone = find_lone_lf_wide(p, end)) return lone;
#endif
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; p + 16 <= end; p += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i previous = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
        const unsigned lone = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_andnot_si128(_mm_cmpeq_epi8(previous, cr), _mm_cmpeq_epi8(here, lf))));
        if (lone != 0) return p + __builtin_ctz(lone);
    }
#endif
    for (; p < end; ++p)
        if (*p == '\n' && p[-1] != '\r') return p;
    return end;
}

// The CRC of body bytes, going on from `crc`, with a CR put in front of
// each LF that has none; `before` is the byte in front of them. The bytes
// go to the CRC in runs that end only there, so that a file with CR LF
// line ends is taken in whole blocks.
std::uint16_t add_body_in_runs(std::uint16_t crc, const char* bytes, std::size_t count, char before) {
    const char* end = bytes + count;
    const char* run = bytes;  // the first byte not yet added
    for (const char* lf = find_lone_lf(bytes, end, before); lf < end; lf = find_lone_lf(lf + 1, end, '\n')) {
        crc = add_byte(update_crc16(crc, run, static_cast<std::size_t>(lf - run)), '\r');
        run = lf;
    }
    return update_crc16(crc, run, static_cast<std::size_t>(end - run));
}

#if defined(__x86_64__)

// Runs at least this long are folded.
constexpr std::size_t fold_from = 64;

bool can_fold() {
    static const bool supported = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
    return supported;
}

// x^n modulo the polynomial, for n a multiple of 8.
std::uint16_t power_of_x(std::size_t n) { return shift_crc(1, n / 8); }

[[gnu::target("ssse3")]] inline __m128i reversed_bytes() {
    return _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
}

// Sixteen bytes as a 128-bit polynomial, the first byte's top bit highest.
[[gnu::target("ssse3")]] inline __m128i load(const unsigned char* q) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), reversed_bytes());
}

// The CRC of the blocks an accumulator stands for: the accumulator times
// x^16, its sixteen bytes put through the tables.
[[gnu::target("ssse3")]] inline std::uint16_t crc_of_accumulator(__m128i a) {
    unsigned char last[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(last), _mm_shuffle_epi8(a, reversed_bytes()));
    return add_step(0, last);
}

// A_hi by_hi + A_lo by_lo, each product of 64 by 16 bits.
[[gnu::target("pclmul")]] inline __m128i fold(__m128i a, __m128i by) {
    return _mm_xor_si128(_mm_clmulepi64_si128(a, by, 0x11), _mm_clmulepi64_si128(a, by, 0x00));
}

// The CRC of `count` bytes (at least fold_from), going on from `crc`. The
// bytes are taken as a polynomial, the first byte's top bit the highest
// term, sixteen bytes a block. An accumulator A of 128 bits stays equal,
// modulo the polynomial, to the blocks taken so far: taking the next block
// B makes it A x^128 + B, where A x^128 = A_hi x^192 + A_lo x^128 and the
// two products with x^192 and x^128 reduced to 16 bits fit in 128 bits
// again. Four accumulators take every fourth block (a step of x^512) and
// are joined at the end; the CRC is then the accumulator times x^16, its
// sixteen bytes put through the tables. The CRC so far goes into the first
// two bytes, as the tables' steps take it.
[[gnu::target("pclmul,ssse3")]] std::uint16_t fold_crc16(std::uint16_t crc, const unsigned char* p,
                                                         std::size_t& count) {
    static const __m128i by_one = _mm_set_epi64x(power_of_x(192), power_of_x(128));
    static const __m128i by_four = _mm_set_epi64x(power_of_x(576), power_of_x(512));
    __m128i a0 = _mm_xor_si128(load(p), _mm_set_epi64x(static_cast<long long>(std::uint64_t(crc) << 48), 0));
    __m128i a1 = load(p + 16), a2 = load(p + 32), a3 = load(p + 48);
    p += 64;
    count -= 64;
    for (; count >= 64; count -= 64, p += 64) {
        a0 = _mm_xor_si128(fold(a0, by_four), load(p));
        a1 = _mm_xor_si128(fold(a1, by_four), load(p + 16));
        a2 = _mm_xor_si128(fold(a2, by_four), load(p + 32));
        a3 = _mm_xor_si128(fold(a3, by_four), load(p + 48));
    }
    __m128i a = _mm_xor_si128(fold(a0, by_one), a1);
    a = _mm_xor_si128(fold(a, by_one), a2);
    a = _mm_xor_si128(fold(a, by_one), a3);
    for (; count >= 16; count -= 16, p += 16) a = _mm_xor_si128(fold(a, by_one), load(p));
    return crc_of_accumulator(a);
}

// Runs at least this long are folded 256 bits at a time where the
// processor multiplies so (VPCLMULQDQ).
constexpr std::size_t wide_fold_from = 128;

bool can_fold_wide() {
    static const bool supported =
        can_fold() && has_avx2() && __builtin_cpu_supports("vpclmulqdq");
    return supported;
}

// Thirty-two bytes as two 128-bit polynomials, one in each half, as load
// takes sixteen.
[[gnu::target("avx2")]] inline __m256i as_polynomials(__m256i bytes) {
    const __m256i reversed = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,  //
                                              15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    return _mm256_shuffle_epi8(bytes, reversed);
}

[[gnu::target("avx2")]] inline __m256i load_wide(const unsigned char* q) {
    return as_polynomials(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)));
}

// fold in each half.
[[gnu::target("vpclmulqdq,avx2")]] inline __m256i fold_wide(__m256i a, __m256i by) {
    return _mm256_xor_si256(_mm256_clmulepi64_epi128(a, by, 0x11), _mm256_clmulepi64_epi128(a, by, 0x00));
}

// The eight accumulators of the wide fold in one, in the order of their
// blocks.
[[gnu::target("vpclmulqdq,avx2,pclmul,ssse3")]] inline __m128i join_accumulators(const __m256i a[4]) {
    static const __m128i by_one = _mm_set_epi64x(power_of_x(192), power_of_x(128));
    __m128i joined = _mm256_castsi256_si128(a[0]);
    for (int k = 0; k < 4; ++k) {
        if (k > 0) joined = _mm_xor_si128(fold(joined, by_one), _mm256_castsi256_si128(a[k]));
        joined = _mm_xor_si128(fold(joined, by_one), _mm256_extracti128_si256(a[k], 1));
    }
    return joined;
}

// fold_crc16 with eight accumulators in the halves of four 256-bit ones,
// each taking every eighth block (a step of x^1024); `count` at least
// wide_fold_from. The eight are joined in the order of their blocks.
[[gnu::target("vpclmulqdq,avx2,pclmul,ssse3")]] std::uint16_t fold_crc16_wide(std::uint16_t crc,
                                                                            const unsigned char* p,
                                                                            std::size_t& count) {
    static const __m128i by_one = _mm_set_epi64x(power_of_x(192), power_of_x(128));
    static const __m256i by_eight =
        _mm256_set_epi64x(power_of_x(1088), power_of_x(1024), power_of_x(1088), power_of_x(1024));
    __m256i a[4];
    a[0] = _mm256_xor_si256(load_wide(p), _mm256_set_epi64x(0, 0, static_cast<long long>(std::uint64_t(crc) << 48), 0));
    for (int k = 1; k < 4; ++k) a[k] = load_wide(p + 32 * k);
    p += 128;
    count -= 128;
    for (; count >= 128; count -= 128, p += 128)
        for (int k = 0; k < 4; ++k) a[k] = _mm256_xor_si256(fold_wide(a[k], by_eight), load_wide(p + 32 * k));
    __m128i joined = join_accumulators(a);
    for (; count >= 16; count -= 16, p += 16) joined = _mm_xor_si128(fold(joined, by_one), load(p));
    return crc_of_accumulator(joined);
}

[[gnu::target("avx2")]] inline void load_block(__m256i* raw, const unsigned char* p) {
    for (int k = 0; k < 4; ++k) raw[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
}

// The bytes of raw[0] and raw[1] that are `c`, a bit each.
[[gnu::target("avx2")]] inline std::uint64_t bytes_equal(const __m256i* raw, char c) {
    const __m256i of = _mm256_set1_epi8(c);
    return std::uint64_t(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(raw[0], of)))) |
           std::uint64_t(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(raw[1], of)))) << 32;
}

// Whether a 128-byte block, loaded in `raw`, holds a LF without a CR right
// before it; `cr_before` tells whether the byte before the block is a CR,
// and is left telling whether the block's last byte is one.
[[gnu::target("avx2")]] inline bool has_lone_lf(const __m256i raw[4], bool& cr_before) {
    const std::uint64_t lfs[2] = {bytes_equal(raw, '\n'), bytes_equal(raw + 2, '\n')};
    const std::uint64_t crs[2] = {bytes_equal(raw, '\r'), bytes_equal(raw + 2, '\r')};
    const std::uint64_t lone = (lfs[0] & ~(crs[0] << 1 | std::uint64_t(cr_before))) | (lfs[1] & ~(crs[1] << 1 | crs[0] >> 63));
    cr_before = crs[1] >> 63 != 0;
    return lone != 0;
}

// fold_crc16_wide for the body of a nodelist, which counts each LF as CR LF:
// takes the whole 128-byte blocks at the start of [p, p + count) up to the
// first that holds a LF without its CR, looking for one in the same pass.
// `cr_before` tells whether the byte before `p` is a CR. Leaves `count`
// with what it did not take, and returns the CRC of what it took.
[[gnu::target("vpclmulqdq,avx2,pclmul,ssse3")]] std::uint16_t fold_crc16_wide_to_lone_lf(std::uint16_t crc,
                                                                                       const unsigned char* p,
                                                                                       std::size_t& count,
                                                                                       bool cr_before) {
    static const __m256i by_eight =
        _mm256_set_epi64x(power_of_x(1088), power_of_x(1024), power_of_x(1088), power_of_x(1024));
    __m256i raw[4];
    if (count < 128) return crc;
    load_block(raw, p);
    if (has_lone_lf(raw, cr_before)) return crc;
    __m256i a[4];
    for (int k = 0; k < 4; ++k) a[k] = as_polynomials(raw[k]);
    a[0] = _mm256_xor_si256(a[0], _mm256_set_epi64x(0, 0, static_cast<long long>(std::uint64_t(crc) << 48), 0));
    p += 128;
    count -= 128;
    for (; count >= 128; count -= 128, p += 128) {
        load_block(raw, p);
        if (has_lone_lf(raw, cr_before)) break;
        for (int k = 0; k < 4; ++k) a[k] = _mm256_xor_si256(fold_wide(a[k], by_eight), as_polynomials(raw[k]));
    }
    const __m128i joined = join_accumulators(a);
    return crc_of_accumulator(joined);
}

#endif

// Adds body bytes, as add_body_in_runs counts them. With the widest fold,
// the blocks without a LF lacking its CR are folded as they are looked
// through, and only the others go by runs.
void add_body(crc_check& check, const char* bytes, std::size_t count) {
    std::uint16_t crc = check.value;
#if defined(__x86_64__)
    if (can_fold_wide()) {
        const char* p = bytes;
        const char* end = bytes + count;
        char before = check.last;
        while (p < end) {
            std::size_t left = static_cast<std::size_t>(end - p);
            crc = fold_crc16_wide_to_lone_lf(crc, reinterpret_cast<const unsigned char*>(p), left, before == '\r');
            const bool folded = left < static_cast<std::size_t>(end - p);
            if (folded) {
                p = end - left;
                before = p[-1];
            }
            // The block with the LF, or the last bytes; more when no block
            // was folded, as in a file whose every line ends in a LF alone.
            const std::size_t piece = std::min<std::size_t>(left, folded ? 128 : 4096);
            crc = add_body_in_runs(crc, p, piece, before);
            p += piece;
            before = p[-1];
        }
    } else
#endif
        crc = add_body_in_runs(crc, bytes, count, check.last);
    check.value = crc;
    if (count > 0) check.last = bytes[count - 1];
}

}  // namespace

std::uint16_t update_crc16(std::uint16_t crc, const char* bytes, std::size_t count) {
#if defined(__x86_64__)
    if (count >= wide_fold_from && can_fold_wide()) {
        const std::size_t whole = count;
        crc = fold_crc16_wide(crc, reinterpret_cast<const unsigned char*>(bytes), count);
        return update_crc16_by_tables(crc, bytes + (whole - count), count);
    }
#endif
    return update_crc16_by_narrow_folds(crc, bytes, count);
}

std::uint16_t update_crc16_by_narrow_folds(std::uint16_t crc, const char* bytes, std::size_t count) {
#if defined(__x86_64__)
    if (count >= fold_from && can_fold()) {
        const std::size_t whole = count;
        crc = fold_crc16(crc, reinterpret_cast<const unsigned char*>(bytes), count);
        bytes += whole - count;
    }
#endif
    return update_crc16_by_tables(crc, bytes, count);
}

std::uint16_t update_crc16_by_tables(std::uint16_t crc, const char* bytes, std::size_t count) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    if (count >= lanes_from) {
        // Four lanes, each a quarter of the run, computed side by side and
        // joined: the lanes behind the first start from 0.
        const std::size_t lane = count / 4 / step * step;
        std::uint16_t c0 = crc, c1 = 0, c2 = 0, c3 = 0;
        for (const unsigned char* q = p; q < p + lane; q += step) {
            c0 = add_step(c0, q);
            c1 = add_step(c1, q + lane);
            c2 = add_step(c2, q + 2 * lane);
            c3 = add_step(c3, q + 3 * lane);
        }
        crc = static_cast<std::uint16_t>(shift_crc(c0, 3 * lane) ^ shift_crc(c1, 2 * lane) ^ shift_crc(c2, lane) ^ c3);
        p += 4 * lane;
        count -= 4 * lane;
    }
    for (; count >= step; count -= step, p += step) crc = add_step(crc, p);
    for (; count > 0; --count) crc = add_byte(crc, *p++);
    return crc;
}

std::uint16_t shift_crc(std::uint16_t crc, std::size_t count) {
    // The CRC of a text followed by `count` zero bytes is its CRC times
    // x^(8 count), modulo the polynomial.
    std::uint16_t power = 1, square = 1 << 8;
    for (std::size_t n = count; n > 0; n >>= 1) {
        if (n & 1) power = multiply(power, square);
        square = multiply(square, square);
    }
    return multiply(crc, power);
}

std::optional<unsigned> stated_crc(std::string_view first_line) {
    const std::size_t digits = trailing_digits(first_line);
    if (digits == 0 || digits > 5) return std::nullopt;
    const std::string_view number = first_line.substr(first_line.size() - digits);
    if (!first_line.substr(0, first_line.size() - digits).ends_with(" : ")) return std::nullopt;
    unsigned value = 0;
    for (char c : number) value = value * 10 + static_cast<unsigned>(c - '0');
    return value;
}

std::string crc_text(unsigned value, unsigned digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*u", static_cast<int>(std::min(digits, 5U)), value);
    return text;
}

void add_crc_bytes(crc_check& check, const char* bytes, std::size_t count) {
    if (check.at == crc_check::stage::first_line) {
        const auto* lf = static_cast<const char*>(std::memchr(bytes, '\n', count));
        const std::size_t line = lf ? static_cast<std::size_t>(lf - bytes) : count;
        keep_first_line(check, bytes, line);
        if (!lf) return;
        close_first_line(check, true);
        bytes += line + 1;
        count -= line + 1;
    }
    if (check.at == crc_check::stage::body) add_body(check, bytes, count);
}

void end_crc_bytes(crc_check& check) {
    // A first line without a line end: nothing follows it.
    if (check.at == crc_check::stage::first_line) close_first_line(check, false);
    if (check.at == crc_check::stage::body) check.at = crc_check::stage::ended;
}

}  // namespace karven
