// Test support: how a nodelist file is read and split, written out step by
// step from the file format and the tokenizer's rules, to tell what the
// program must write for nodelists of any content (garbage included).
//
// - The file ends at its first Ctrl-Z; a line ends behind its line feed; a
//   CR right before the line feed is dropped; any other CR is a byte of the
//   line. A last line without a line feed is a line.
// - A field read (get_field) follows the tokenizer's seven steps. The text
//   of a line ends at its end or at its first NUL: reads behind it give an
//   empty field and result 0.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace karven::test {

// The lines of `file` as the program reads them, each with its "\n" when it
// had one.
inline std::vector<std::string> lines_as_read(std::string_view file) {
    if (std::size_t z = file.find('\x1a'); z != std::string_view::npos) file = file.substr(0, z);
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < file.size()) {
        std::size_t lf = file.find('\n', from);
        if (lf == std::string_view::npos) {
            lines.emplace_back(file.substr(from));
            break;
        }
        std::size_t stop = lf;
        if (stop > from && file[stop - 1] == '\r') --stop;
        lines.push_back(std::string(file.substr(from, stop - from)) + "\n");
        from = lf + 1;
    }
    return lines;
}

// One line split the way get_field splits it.
class field_reader {
public:
    explicit field_reader(std::string_view line, bool keep_underscores = false)
        : text_(line.substr(0, line.find('\0'))), keep_(keep_underscores) {}

    std::size_t pos = 0;  // the cursor

    // Reads the field at `start` into `field`, keeping at most size - 1
    // characters; true when the cursor moved.
    bool get(std::string& field, std::size_t start, std::size_t size) {
        field.clear();
        pos = start;
        if (at(pos) == '\0' || (at(pos) == ',' && at(pos + 1) == ',')) {
            ++pos;
            return false;
        }
        if (pos > 0)
            while (is_separator(at(pos))) ++pos;
        while (!is_stop(at(pos)) && field.size() + 1 < size) {
            field += at(pos) == '_' && !keep_ ? ' ' : at(pos);
            ++pos;
        }
        while (!is_field_end(at(pos))) ++pos;
        while (is_separator(at(pos))) ++pos;
        return pos != start;
    }

    // The next field, from the cursor.
    bool next(std::string& field, std::size_t size) { return get(field, pos, size); }

private:
    char at(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }
    static bool is_separator(char c) { return c == ' ' || c == ','; }
    static bool is_field_end(char c) { return c == ',' || c == ';' || c == '\n' || c == '\0'; }
    static bool is_stop(char c) { return c == ' ' || is_field_end(c); }

    std::string_view text_;
    bool keep_;
};

// The keyword and number fields of a line, as the scans read them (size 81).
// Underscores in them are kept or read as blanks as the layout of the entry
// written last left the tokenizer: kept at the start, blanks behind a raw
// line, a dialing record or positional columns, kept behind the column
// layout and a label.
struct line_head {
    bool has_first_field = false;
    std::string keyword;
    bool has_number = false;
    std::string number;
};

inline line_head head_of(std::string_view line, bool keep_underscores = true) {
    line_head h;
    field_reader r(line, keep_underscores);
    h.has_first_field = r.get(h.keyword, 0, 81);
    if (h.has_first_field) h.has_number = r.next(h.number, 81);
    return h;
}

inline bool is_head_entry(const std::string& keyword) {
    return keyword == "Zone" || keyword == "Region" || keyword == "Host";
}

// "%W.Ps": at most `precision` characters, right-aligned in `width` columns.
inline std::string right_aligned(const std::string& text, std::size_t width, std::size_t precision) {
    std::string kept = text.substr(0, precision);
    return std::string(kept.size() < width ? width - kept.size() : 0, ' ') + kept;
}

// The column layout of one line ("" for a line without a first field).
inline std::string columns_of(std::string_view line) {
    field_reader r(line);
    std::string f;
    if (!r.get(f, 0, 81)) return "";
    std::string out = right_aligned(f, 4, 4);
    const std::size_t widths[][2] = {{5, 5}, {25, 24}, {21, 20}, {21, 20}, {16, 15}, {6, 5}};
    for (const auto& w : widths) {
        r.next(f, 81);
        out += right_aligned(f, w[0], w[1]);
    }
    while (r.next(f, 81)) out += " " + f;
    return out + "\n";
}

// The comment lines of the chosen kinds: ";" in column 0, a kind letter in
// column 1.
inline std::string chosen_comments(const std::vector<std::string>& lines, std::string_view kinds) {
    std::string out;
    for (const std::string& l : lines)
        if (l.size() >= 2 && l[0] == ';' && l[1] != '\0' && kinds.find(l[1]) != std::string_view::npos) out += l;
    return out;
}

// The lines of a zone as /K<zone> copies them: from the first Zone entry of
// that number up to the next Zone entry, lines without a first field left
// out. Empty when there is no such zone.
inline std::string zone_lines(const std::vector<std::string>& lines, const std::string& zone) {
    std::string out;
    bool inside = false;
    for (const std::string& l : lines) {
        const line_head h = head_of(l);
        if (!h.has_first_field) continue;
        if (inside && h.keyword == "Zone") break;
        if (!inside && h.keyword == "Zone" && h.has_number && h.number == zone) inside = true;
        if (inside) out += l;
    }
    return out;
}

// The zone numbers of the Zone entries whose number can be read, in file
// order, each once.
inline std::vector<std::string> zone_numbers(const std::vector<std::string>& lines) {
    std::vector<std::string> zones;
    for (const std::string& l : lines) {
        const line_head h = head_of(l);
        if (h.keyword != "Zone" || !h.has_number) continue;
        bool seen = false;
        for (const std::string& z : zones) seen = seen || z == h.number;
        if (!seen) zones.push_back(h.number);
    }
    return zones;
}

// What /N* writes: every entry line, section by section, each section under
// its header line unless `headers` is false; `entry` gives the layout (from
// the line, or from the line and its section's number, as a label shows
// it), which leaves underscores kept (`keeps_underscores`) or read as
// blanks. Empty when the list has no entry.
template <typename Layout>
std::string all_nets(const std::vector<std::string>& lines, const std::string& file_name, Layout entry,
                     bool keeps_underscores, bool headers = true) {
    std::string out, current_net;
    bool header_written = false;
    bool keep = true;
    for (const std::string& l : lines) {
        const line_head h = head_of(l, keep);
        if (!h.has_first_field) continue;
        if (is_head_entry(h.keyword) && h.has_number) {
            current_net = h.number;
            header_written = false;
        }
        if (!header_written && headers)
            out += "\n                LISTING FOR NET" + current_net + " via Nodelist: " + file_name + "\n\n";
        header_written = true;
        if constexpr (std::is_invocable_v<Layout, const std::string&, const std::string&>) out += entry(l, current_net);
        else out += entry(l);
        keep = keeps_underscores;
    }
    return out;
}

// CRC-16 with the polynomial 0x1021 and start value 0, a bit at a time.
inline std::uint16_t crc16_bitwise(std::string_view bytes) {
    unsigned crc = 0;
    for (char byte : bytes) {
        crc ^= static_cast<unsigned>(static_cast<unsigned char>(byte)) << 8;
        for (int bit = 0; bit < 8; ++bit) crc = crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1;
        crc &= 0xFFFF;
    }
    return static_cast<std::uint16_t>(crc);
}

// The text behind a first line that the CRC is taken over: up to the
// Ctrl-Z, every LF without a CR before it given one.
inline std::string crc_body(std::string_view file) {
    if (std::size_t z = file.find('\x1a'); z != std::string_view::npos) file = file.substr(0, z);
    std::size_t lf = file.find('\n');
    std::string body;
    if (lf == std::string_view::npos) return body;
    for (std::size_t i = lf + 1; i < file.size(); ++i) {
        if (file[i] == '\n' && file[i - 1] != '\r') body += '\r';
        body += file[i];
    }
    return body;
}

// The CRC that the first line of `file` states, as it writes it ("00984"),
// or "" when it states none.
inline std::string stated_crc_text_of(std::string_view file) {
    std::string line(file.substr(0, std::min(file.find('\x1a'), file.find('\n'))));
    if (!line.empty() && line.back() == '\r' && file.find('\n') < file.find('\x1a')) line.pop_back();
    const std::size_t digits = line.size() - line.find_last_not_of("0123456789") - 1;
    if (line.empty() || line[0] != ';' || digits == 0 || digits > 5 || line.size() < digits + 3 ||
        line.compare(line.size() - digits - 3, 3, " : ") != 0)
        return "";
    return line.substr(line.size() - digits);
}

// The CRC that the first line of `file` states, or -1 when it states none.
inline long stated_crc_of(std::string_view file) {
    const std::string text = stated_crc_text_of(file);
    return text.empty() ? -1 : std::stol(text);
}

// `crc` written with at least `digits` digits, as a first line writes it.
inline std::string crc_written_with(unsigned crc, std::size_t digits) {
    std::string text = std::to_string(crc);
    return std::string(digits > text.size() ? digits - text.size() : 0, '0') + text;
}

// `body` behind a first line of `header` and the CRC the body has.
inline std::string with_crc_header(const std::string& header, const std::string& body) {
    return header + " : " + std::to_string(crc16_bitwise(crc_body("\n" + body))) + "\r\n" + body;
}

// The warning a whole run over `file` gives about its CRC; empty when the
// first line states none or the right one.
inline std::string crc_warning(std::string_view file) {
    const long stated = stated_crc_of(file);
    const unsigned actual = crc16_bitwise(crc_body(file));
    if (stated < 0 || stated == static_cast<long>(actual)) return "";
    const std::size_t digits = stated_crc_text_of(file).size();
    return "\nWARNING Nodelist CRC is " + crc_written_with(actual, digits) + ", its first line says " +
           crc_written_with(static_cast<unsigned>(stated), digits) +
           ": the nodelist may be damaged\n";
}

}  // namespace karven::test
