// nodelist/crc: the CRC-16 that a nodelist's first line states, checked.
//
// Nodelist makers end the first line with " : " and the CRC-16 (polynomial
// 0x1021, start value 0, bits not reflected) of every byte behind that
// line, up to the end of the file or a Ctrl-Z, each line end counted as CR
// LF whether or not its CR is there. A crc_check is fed the file's bytes in
// blocks of any size as the reader gets them, and tells at the end whether
// the nodelist is what its maker wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace karven {

struct crc_check {
    enum class stage : std::uint8_t {
        first_line,  // looking for the end of the first line
        body,        // the first line states a CRC: computing it
        ended,       // the file ended: value is the nodelist's CRC
        off,         // nothing to check, or the pass was cut short
    };
    stage at = stage::first_line;
    bool comment = false;     // the first line begins with ";"
    std::string line_end;     // the last bytes of the first line read so far
    unsigned stated = 0;      // the CRC the first line states
    unsigned stated_digits = 0;  // how many digits it is written with
    std::uint16_t value = 0;  // the CRC of the bytes behind the first line so far
    char last = '\n';         // the last of those bytes, to tell a LF without CR
};

// CRC-16 (0x1021, not reflected) of `count` bytes, going on from `crc`.
[[nodiscard]] std::uint16_t update_crc16(std::uint16_t crc, const char* bytes, std::size_t count);
// The same folded 128 bits at a time, as a processor that multiplies
// carry-less only so takes it (the tables where it cannot at all), and by
// the tables alone.
[[nodiscard]] std::uint16_t update_crc16_by_narrow_folds(std::uint16_t crc, const char* bytes, std::size_t count);
[[nodiscard]] std::uint16_t update_crc16_by_tables(std::uint16_t crc, const char* bytes, std::size_t count);

// What `count` zero bytes more make of a CRC.
[[nodiscard]] std::uint16_t shift_crc(std::uint16_t crc, std::size_t count);

// The CRC a first line (as read, without its line end) states: " : " and
// one to five digits at its end.
[[nodiscard]] std::optional<unsigned> stated_crc(std::string_view first_line);

// A CRC written with `digits` digits, leading zeros included, as first
// lines write theirs ("00984"); a longer value is written whole.
[[nodiscard]] std::string crc_text(unsigned value, unsigned digits);

// The next bytes of the file, Ctrl-Z and what follows it left out.
void add_crc_bytes(crc_check& check, const char* bytes, std::size_t count);

// The file has ended: the CRC is whole.
void end_crc_bytes(crc_check& check);

// The pass stopped before the end: nothing will be checked.
inline void drop_crc_check(crc_check& check) {
    if (check.at != crc_check::stage::ended) check.at = crc_check::stage::off;
}

[[nodiscard]] inline bool wants_crc_bytes(const crc_check& check) {
    return check.at == crc_check::stage::first_line || check.at == crc_check::stage::body;
}

// True when the whole file was read and its CRC is not the stated one.
[[nodiscard]] inline bool crc_differs(const crc_check& check) {
    return check.at == crc_check::stage::ended && check.value != check.stated;
}

}  // namespace karven
