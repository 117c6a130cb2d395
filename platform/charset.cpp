// platform/charset: code pages through iconv, UTF-8 checked by hand.
#include "platform/charset.hpp"

#include "platform/bytes.hpp"

#include <cerrno>
#include <cstdint>
#include <clocale>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <uchardet/uchardet.h>

namespace karven {

// Turns text in a chosen character set into UTF-8 and searches it without regard to letter case.
// choose_charset prepares a list_charset: for UTF-8 only its name, a flag and an ASCII fold table,
// for a single-byte code page also the UTF-8 form of each byte from 128 up, obtained through
// iconv. Conversion and searching then work from those tables without calling iconv again.
// Conversion can change the set it is given: while the set is still marked as guessing, the first
// sequence that is not UTF-8 makes convert_high_byte choose CP437, and the rest of the text goes
// through that table.
list_charset list_chars;

namespace {

constexpr char replacement[] = "\xEF\xBF\xBD";  // U+FFFD

bool is_utf8_name(std::string_view name) {
    std::string n;
    for (char c : name)
        if (c != '-' && c != '_') n += upper_ascii(c);
    return n == "UTF8";
}

// The length of the whole UTF-8 sequence at `p` (of `left` bytes), 0 when
// it is no valid sequence, or -1 when `left` cuts off what would be one.
int sequence_length(const unsigned char* p, std::size_t left) {
    const unsigned char c = p[0];
    int n;
    unsigned low = 0x80, high = 0xBF;  // the second byte's range
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII. An ASCII
    // byte also ends up at 0, so callers deal with bytes below 0x80 first.
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) low = 0xA0;        // no overlong form
        else if (c == 0xED) high = 0x9F;  // no surrogate
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) low = 0x90;
        else if (c == 0xF4) high = 0x8F;  // up to U+10FFFF
    } else {
        return 0;
    }
    for (int i = 1; i < n; ++i) {
        // Tested before p[i] is read, so nothing behind `left` is touched. E2 82 with two bytes
        // left gives -1, while E0 80 gives 0 because its second byte is already out of range.
        if (static_cast<std::size_t>(i) >= left) return -1;
        if (p[i] < (i == 1 ? low : 0x80) || p[i] > (i == 1 ? high : 0xBF)) return 0;
    }
    return n;
}

// The code point of a UTF-8 text of one to three bytes.
char32_t decode(const char* text, std::size_t length) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    if (length == 1) return p[0];
    if (length == 2) return (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
    return (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
}

// The upper case of a lower-case letter of the Latin, Greek and Cyrillic
// alphabets that code pages hold; the code point itself for anything else.
char32_t simple_upper(char32_t c) {
    // 0xF7 is the division sign, and 0x3C2 is the final sigma, which has no capital 0x20 below it.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) || (c >= 0x430 && c <= 0x44F))
        return c - 0x20;
    if (c == 0xFF) return 0x178;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if (c == 0x3AC) return 0x386;
    if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
    if (c == 0x3CC) return 0x38C;
    if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
    // Latin Extended-A and the Cyrillic supplement: pairs of neighbours.
    const bool odd = c % 2 == 1;
    if ((c >= 0x100 && c <= 0x137 && odd) || (c >= 0x14A && c <= 0x177 && odd) || (c >= 0x460 && c <= 0x481 && odd) ||
        (c >= 0x490 && c <= 0x4BF && odd))
        return c - 1;
    // In these two ranges the capital has the odd number, the reverse of the ranges above: 0x142
    // becomes 0x141.
    if ((c >= 0x139 && c <= 0x148 && !odd) || (c >= 0x179 && c <= 0x17E && !odd)) return c - 1;
    return c;
}

void fold_ascii(list_charset& cs) {
    for (std::size_t b = 0; b < 256; ++b) cs.fold[b] = static_cast<unsigned char>(upper_ascii(static_cast<char>(b)));
}

// Each byte of the code page whose letter has an upper case in the page
// folds to that byte.
void fold_code_page(list_charset& cs) {
    fold_ascii(cs);
    for (std::size_t b = 0; b < 128; ++b) {
        const char32_t up = simple_upper(decode(cs.high[b].data(), cs.high_length[b]));
        if (up == decode(cs.high[b].data(), cs.high_length[b])) continue;
        for (std::size_t u = 0; u < 128; ++u)
            if (decode(cs.high[u].data(), cs.high_length[u]) == up) cs.fold[128 + b] = static_cast<unsigned char>(128 + u);
    }
}

// Converts one byte with `cd`; 0 when it does not convert, -1 when the set
// takes more than one byte for a character.
int convert_one(iconv_t cd, unsigned char byte, char (&out)[8]) {
    char in = static_cast<char>(byte);
    char* from = &in;
    std::size_t from_left = 1;
    char* to = out;
    std::size_t to_left = sizeof out;
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // EINVAL means the input ended inside a character, so the byte is only the start of a longer
    // one. Other failures count as a byte the set does not define.
    if (::iconv(cd, &from, &from_left, &to, &to_left) == static_cast<std::size_t>(-1)) return errno == EINVAL ? -1 : 0;
    // Some converters hold a character back in case a combining one follows; this call makes them
    // write it out.
    if (::iconv(cd, nullptr, nullptr, &to, &to_left) == static_cast<std::size_t>(-1)) return 0;
    return static_cast<int>(sizeof out - to_left);
}

}  // namespace

bool choose_charset(list_charset& cs, std::string_view name) {
    if (name.empty()) return false;  // iconv would take the locale's
    list_charset chosen;
    if (is_utf8_name(name)) {
        chosen.name = "UTF-8";
        chosen.utf8 = true;
        fold_ascii(chosen);
        cs = chosen;
        return true;
    }
    chosen.name = name;
    iconv_t cd = ::iconv_open("UTF-8", chosen.name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    char out[8];
    // ASCII must stay ASCII: a set that gives its own meaning to a byte
    // below 128 (UTF-7's "+", ISO-2022-JP's ESC) would read another list.
    bool single_byte = true;
    for (std::size_t b = 0; b < 128 && single_byte; ++b)
        single_byte = convert_one(cd, static_cast<unsigned char>(b), out) == 1 && out[0] == static_cast<char>(b);
    for (std::size_t b = 128; b < 256 && single_byte; ++b) {
        const int n = convert_one(cd, static_cast<unsigned char>(b), out);
        if (n < 0) single_byte = false;
        const bool converted = n > 0 && n <= 3;
        std::memcpy(chosen.high[b - 128].data(), converted ? out : replacement,
                    converted ? static_cast<std::size_t>(n) : 3);
        chosen.high_length[b - 128] = static_cast<unsigned char>(converted ? n : 3);
    }
    ::iconv_close(cd);
    if (!single_byte) return false;
    fold_code_page(chosen);
    cs = chosen;
    return true;
}

std::string detect_code_page(std::string_view sample) {
    // The sets lists are written in that the detector tells apart well.
    // It has no model of cp437: a German or Swedish list in it is answered
    // as ISO-8859-1, ISO-8859-2, IBM852, windows-1257 and the like, which
    // therefore count as unsure; box drawing alone it takes for EUC-JP.
    static constexpr std::string_view trusted[] = {"UTF-8",   "IBM866", "WINDOWS-1251", "KOI8-R", "KOI8-U",
                                                   "IBM855",  "ISO-8859-5", "MAC-CYRILLIC", "IBM437"};
    if (sample.empty()) return {};
    uchardet_t detector = uchardet_new();
    if (!detector) return {};
    std::string answer;
    if (uchardet_handle_data(detector, sample.data(), sample.size()) == 0) {
        uchardet_data_end(detector);
        const char* name = uchardet_get_charset(detector);
        answer = name ? name : "";
    }
    uchardet_delete(detector);
    answer = upper_case(answer);
    for (std::string_view name : trusted)
        if (answer == name) return answer;
    return {};
}

// A sequence cut off by the end of the text still counts as valid; `tail` then holds its length in
// bytes, so that the caller can tell it from a complete text. Otherwise `tail` is 0.
bool is_utf8(std::string_view text, std::size_t& tail) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    tail = 0;
    for (std::size_t i = 0; i < n;) {
        // Sixteen ASCII bytes at a time: most of a list.
        if (i + 16 <= n) {
            std::uint64_t words[2];
            std::memcpy(words, p + i, 16);
            // One set top bit among the sixteen bytes sends the loop to the bytewise path below.
            if (((words[0] | words[1]) & 0x8080808080808080u) == 0) {
                i += 16;
                continue;
            }
        }
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const int length = sequence_length(p + i, n - i);
        if (length < 0) {
            tail = n - i;
            return true;
        }
        if (length == 0) return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

// `*from` must be 0x80 or above, since it indexes the table less 128. Returns the bytes consumed
// and moves `to` behind the bytes produced.
std::size_t convert_high_byte(list_charset& cs, const char* from, std::size_t left, char*& to) {
    const auto byte = static_cast<unsigned char>(*from);
    if (cs.utf8) {
        const int length = sequence_length(reinterpret_cast<const unsigned char*>(from), left);
        if (length > 0) {
            std::memcpy(to, from, static_cast<std::size_t>(length));
            to += length;
            return static_cast<std::size_t>(length);
        }
        if (!cs.guessing) {
            std::memcpy(to, replacement, 3);
            to += 3;
            return 1;
        }
        // Not UTF-8 after all.
        (void)choose_charset(cs, "CP437");
    }
    // Three bytes are written whatever the entry's length, so `to` needs room for three even when
    // it advances by less.
    std::memcpy(to, cs.high[byte - 128].data(), 3);
    to += cs.high_length[byte - 128];
    return 1;
}

// `to` needs up to three bytes for each byte of `text`. With `keep_tail`, a UTF-8 sequence cut off
// at the end is left unconverted and `taken` stops before it, so the caller can put it in front of
// the next piece.
char* convert_to_utf8(list_charset& cs, std::string_view text, char* to, bool keep_tail, std::size_t& taken) {
    const char* p = text.data();
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        if (static_cast<unsigned char>(p[i]) < 0x80) {
            *to++ = p[i++];
            continue;
        }
        if (keep_tail && cs.utf8 && sequence_length(reinterpret_cast<const unsigned char*>(p + i), n - i) < 0) break;
        i += convert_high_byte(cs, p + i, n - i, to);
    }
    taken = i;
    return to;
}

namespace {

// True for the UTF-8 of a C1 control, U+0080 to U+009F.
bool is_c1(std::string_view utf8) {
    return utf8.size() == 2 && utf8[0] == '\xC2' && static_cast<unsigned char>(utf8[1]) < 0xA0;
}

}  // namespace

std::string name_to_utf8(std::string_view name, const list_charset& cs) {
    std::size_t tail = 0;
    const bool utf8 = cs.utf8 || (is_utf8(name, tail) && tail == 0);
    std::string shown;
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    for (std::size_t i = 0; i < name.size();) {
        std::size_t length = 1;
        std::string_view piece = name.substr(i, 1);
        if (p[i] >= 0x80 && utf8) {
            const int n = sequence_length(p + i, name.size() - i);
            if (n > 0) length = static_cast<std::size_t>(n);
            piece = n > 0 ? name.substr(i, length) : std::string_view(replacement, 3);
        } else if (p[i] >= 0x80) {
            piece = std::string_view(cs.high[p[i] - 128].data(), cs.high_length[p[i] - 128]);
        }
        shown += is_c1(piece) ? std::string_view("?") : piece;
        i += length;
    }
    return shown;
}

std::string without_c1(std::string_view name, const list_charset& cs) {
    std::string kept;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (cs.utf8 && is_c1(name.substr(i, 2))) {
            kept += '?';
            ++i;
        } else if (!cs.utf8 && b >= 0x80 && is_c1({cs.high[b - 128].data(), cs.high_length[b - 128]})) {
            kept += '?';
        } else {
            kept += name[i];
        }
    }
    return kept;
}

namespace {

struct chrs_name {
    std::string_view identifier;  // FTS-5003's
    std::string_view iconv_name;
};

// The sets nodelists are written in first, so that a run mostly builds one
// table to compare.
constexpr chrs_name chrs_names[] = {
    {"CP437", "CP437"},       {"CP866", "CP866"},       {"CP850", "CP850"},       {"LATIN-1", "ISO-8859-1"},
    {"CP1251", "CP1251"},     {"KOI8-R", "KOI8-R"},     {"KOI8-U", "KOI8-U"},     {"CP852", "CP852"},
    {"CP855", "CP855"},       {"CP857", "CP857"},       {"CP860", "CP860"},       {"CP861", "CP861"},
    {"CP862", "CP862"},       {"CP863", "CP863"},       {"CP865", "CP865"},       {"CP869", "CP869"},
    {"CP1125", "CP1125"},     {"CP1250", "CP1250"},     {"CP1252", "CP1252"},     {"LATIN-2", "ISO-8859-2"},
    {"LATIN-5", "ISO-8859-9"}, {"LATIN-9", "ISO-8859-15"},
};

bool same_bytes(const list_charset& a, const list_charset& b) { return a.high == b.high && a.high_length == b.high_length; }

}  // namespace

std::string chrs_identifier(const list_charset& cs) {
    if (cs.utf8) return "UTF-8 4";
    // By what the bytes mean, not by the name: iconv knows each set by
    // several.
    for (const chrs_name& known : chrs_names) {
        list_charset candidate;
        if (choose_charset(candidate, known.iconv_name) && same_bytes(candidate, cs))
            return std::string(known.identifier) + " 2";
    }
    return upper_case(cs.name) + " 2";
}

std::string locale_charset() {
    static const std::string name = [] {
        // Without this the program stays in the "C" locale and nl_langinfo does not report the
        // user's. It runs on the first call only; later locale changes do not alter the stored
        // name.
        std::setlocale(LC_CTYPE, "");
        const char* codeset = ::nl_langinfo(CODESET);
        return std::string(codeset && *codeset ? codeset : "ANSI_X3.4-1968");
    }();
    return name;
}

// Conversion is all or nothing: if iconv cannot open the pair or fails on a character, the text
// comes back unchanged.
std::string locale_to_list(std::string_view text, const list_charset& cs) {
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    const std::string from = locale_charset();
    if (ascii || (cs.utf8 && is_utf8_name(from))) return std::string(text);
    iconv_t cd = ::iconv_open(cs.name.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
    std::string in(text), out(text.size() * 4 + 8, '\0');
    char* src = in.data();
    std::size_t src_left = in.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    const bool converted = ::iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<std::size_t>(-1);
    ::iconv_close(cd);
    if (!converted) return std::string(text);
    out.resize(out.size() - dst_left);
    return out;
}

// The needle must already be folded with the same table, because only the haystack's bytes are
// looked up. In UTF-8 just ASCII letters match in either case, as the table leaves higher bytes
// alone.
std::size_t find_folding(std::string_view haystack, std::string_view needle, const list_charset& cs) {
    const std::size_t m = needle.size();
    if (m == 0 || m > haystack.size()) return std::string_view::npos;
    const auto* h = reinterpret_cast<const unsigned char*>(haystack.data());
    const auto* w = reinterpret_cast<const unsigned char*>(needle.data());
    for (std::size_t i = 0; i + m <= haystack.size(); ++i) {
        if (cs.fold[h[i]] != w[0]) continue;
        std::size_t k = 1;
        while (k < m && cs.fold[h[i + k]] == w[k]) ++k;
        if (k == m) return i;
    }
    return std::string_view::npos;
}

bool has_high_letter(std::string_view text, const list_charset& cs) {
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) continue;
        if (cs.fold[b] != b) return true;
        for (std::size_t other = 128; other < 256; ++other)
            if (other != b && cs.fold[other] == b) return true;
    }
    return false;
}

}  // namespace karven
