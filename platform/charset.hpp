// platform/charset: what the nodelist's bytes above 127 mean, and their
// conversion to UTF-8.
//
// A thin layer over glibc's iconv: a single-byte code page (cp437, cp866,
// cp850, latin1, ...) is turned into a table of 256 UTF-8 texts once, so
// that converting a byte is a look-up; a UTF-8 list is checked sequence by
// sequence. A byte that does not convert becomes U+FFFD, never dropped.
// The same table tells which bytes of the code page are a lower- and
// upper-case pair, for a search that ignores letter case.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace karven {

struct list_charset {
    std::string name = "CP437";  // as iconv knows it
    bool utf8 = false;           // the list is UTF-8: its bytes are checked, not looked up
    // Taken as UTF-8 until a byte shows that it is not; then cp437 from there
    // on (a list that cannot be read twice to find out first).
    bool guessing = false;
    std::array<std::array<char, 3>, 128> high{};  // UTF-8 of the bytes 128 to 255
    std::array<unsigned char, 128> high_length{};
    std::array<unsigned char, 256> fold{};  // each byte in upper case: a to z, and the code page's pairs
};

// The nodelist's character set for this run.
extern list_charset list_chars;

// Makes `cs` the character set that iconv knows as `name` ("utf-8", "cp437",
// "cp866", "latin1", any letter case). Returns false when iconv does not
// know it, or it is neither UTF-8 nor a single-byte set whose bytes below
// 128 are ASCII.
[[nodiscard]] bool choose_charset(list_charset& cs, std::string_view name);

// The code page that uchardet reads in `sample` (lines of a list that hold
// bytes above 127), as iconv knows it: UTF-8 or one of the Cyrillic sets
// ("IBM866", "WINDOWS-1251", "KOI8-R", ...). Empty when the detector is
// unsure or names a set it does not tell apart from cp437.
[[nodiscard]] std::string detect_code_page(std::string_view sample);

// True when every byte above 127 of `text` belongs to a whole UTF-8
// sequence. `tail` is set to the bytes at the end that begin a sequence
// that the text cuts off (they are not judged).
[[nodiscard]] bool is_utf8(std::string_view text, std::size_t& tail);

// The most bytes that one byte of the list becomes in UTF-8.
constexpr std::size_t utf8_growth = 3;

// Writes the UTF-8 of `text` at `to` (room for utf8_growth bytes each) and
// returns the end. For a UTF-8 list, a sequence that `text` cuts off at its
// end is converted as a bad byte unless `keep_tail`: then it is not
// written, and `taken` tells how much of `text` was.
char* convert_to_utf8(list_charset& cs, std::string_view text, char* to, bool keep_tail, std::size_t& taken);

// One byte above 127 of the list: its UTF-8, written at `to`, and the
// number of list bytes it took (a UTF-8 sequence: 1 to 4).
std::size_t convert_high_byte(list_charset& cs, const char* from, std::size_t left, char*& to);

// A name (of a file, of an archive's member) in UTF-8 for a terminal: as
// it stands when it is UTF-8 already, as Linux names mostly are; else its
// bytes above 127 converted from `cs` like the list's. A C1 control
// (U+0080 to U+009F, which a terminal may obey: U+009B is CSI), however it
// came, is written as "?".
[[nodiscard]] std::string name_to_utf8(std::string_view name, const list_charset& cs);

// `name` with "?" for each byte (a sequence in a UTF-8 list) that would be
// a C1 control once converted from `cs`.
[[nodiscard]] std::string without_c1(std::string_view name, const list_charset& cs);

// The set's identifier and level as a CHRS kludge names them (FTS-5003):
// "UTF-8 4", "CP437 2", "CP866 2", "LATIN-1 2", "KOI8-R 2" …, whatever
// alias it was chosen by (IBM866, 866, latin1); a set without such an
// identifier by its name, in upper case, at level 2.
[[nodiscard]] std::string chrs_identifier(const list_charset& cs);

// The character set of the user's locale (LC_CTYPE), as iconv knows it.
[[nodiscard]] std::string locale_charset();

// `text`, typed in the locale's character set, in the list's; unchanged when
// it is ASCII, or cannot be converted.
[[nodiscard]] std::string locale_to_list(std::string_view text, const list_charset& cs);

// Where the needle (each byte as cs.fold gives it) first stands in the
// haystack, each byte compared as cs.fold gives it; npos when nowhere.
[[nodiscard]] std::size_t find_folding(std::string_view haystack, std::string_view needle, const list_charset& cs);

// True when some byte of `text` above 127 has another letter case in the
// list's code page.
[[nodiscard]] bool has_high_letter(std::string_view text, const list_charset& cs);

}  // namespace karven
