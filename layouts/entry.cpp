// layouts/entry: the dispatcher, the raw line, the dialing record and the
// column layout.
//
// The column layout is the hot path of a listing of every net, so fields go
// straight into the output buffer: no formatted print per field.
#include "layouts/layouts.hpp"

#include "nodelist/tokenizer.hpp"
#include "platform/bytes.hpp"
#include "platform/output.hpp"

#include <algorithm>
#include <cstring>

namespace karven {

void write_entry(text_output& out, const entry_layout& layout) {
    line.field_pos = 0;
    line.keep_underscores = false;
    if (!line.node_line.empty() && line.node_line[0] == ';') return;

    switch (layout.form) {
        case entry_form::raw: put_text(out, line.node_line); break;
        case entry_form::dial: write_dial_entry(out, layout); break;
        case entry_form::positional: write_positional_entry(out, layout); break;
        case entry_form::columns: write_column_entry(out, layout); break;
    }
}

void read_entry_fields(entry_fields& f, bool through_baud) {
    f.phone[0] = f.baud[0] = '\0';
    line.field_pos = 0;
    get_field(f.keyword, 0, sizeof f.keyword);
    get_field(f.number, line.field_pos, sizeof f.number);
    get_field(f.system, line.field_pos, sizeof f.system);
    get_field(f.location, line.field_pos, sizeof f.location);
    get_field(f.sysop, line.field_pos, sizeof f.sysop);
    if (!through_baud) return;
    get_field(f.phone, line.field_pos, sizeof f.phone);
    get_field(f.baud, line.field_pos, sizeof f.baud);
}

void write_dial_entry(text_output& out, const entry_layout&) {
    entry_fields f;
    read_entry_fields(f);
    // "%s,%s,%s,,,,,,,,,,,,\n": fifteen fields, twelve of them empty.
    print(out, "%s,%s,%s,,,,,,,,,,,,\n", f.system, f.phone, f.baud);
}

namespace {

constexpr std::size_t column_field_size = 81;  // the buffer every field is read into

// The part of a field that a buffer of the column layout's size keeps, at
// most `precision` characters of it.
std::size_t kept_length(const field_span& field, std::size_t precision) {
    std::size_t n = field.length < column_field_size - 1 ? field.length : column_field_size - 1;
    return n < precision ? n : precision;
}

constexpr std::size_t junk_room = 16;  // behind a copy: see copy_text

// Copies a field's text, underscores written as blanks unless they are
// kept. The destination needs junk_room bytes behind the text.
[[gnu::always_inline]] inline void copy_field_text(char* to, const field_span& field, std::size_t n) {
    const char* from = line.node_line.data() + field.begin;
    copy_text(to, from, n, line.keep_underscores ? '_' : ' ',
              line.node_line.size() - field.begin - n + line.readable_past_end);
}

constexpr std::size_t column_width = 4 + 5 + 25 + 21 + 21 + 16 + 6;
constexpr std::size_t widest_column = 25;
constexpr char blanks[] = "                                ";  // more than the widest column
static_assert(sizeof blanks - 1 >= widest_column + 1);
// What write_plain_columns copies at a time: a column's blanks, its field.
constexpr std::size_t column_copy = sizeof blanks - 1;
static_assert(column_copy + line_scan::most <= sizeof line_scan::blanked);
// What it copies of the flags in one piece, when they are no longer and
// the scan has that many bytes behind them: most lines' flags; longer
// ones go sixteen bytes a step.
constexpr std::size_t flags_copy = 96;
static_assert(flags_copy >= column_field_size && flags_copy % 16 == 0);

// The fixed columns, each blanked and then given its field right-aligned
// ("%W.Ps"), straight from the line. A column's copy may spill junk into
// the next column, which blanks it before its own copy. The line is split
// with a cursor of its own, stored back in line.field_pos at the end. The
// row keeps its own copy of the line's place: the stores into the output
// could otherwise stand for stores into `line`, which would then be read
// anew for every field.
struct column_row {
    char* text;
    const std::string_view source = line.node_line;
    const std::size_t slack = line.readable_past_end;
    const char underscore = line.keep_underscores ? '_' : ' ';
    std::size_t used = 0;
    std::size_t pos = 0;

    bool next(field_span& field) { return scan_field(source.data(), source.size(), slack, pos, field); }

    void place(const field_span& field, std::size_t width, std::size_t precision) {
        char* column = text + used;
        std::memcpy(column, blanks, sizeof blanks - 1);
        const std::size_t n = kept_length(field, precision);
        copy_text(column + width - n, source.data() + field.begin, n, underscore,
                  source.size() - field.begin - n + slack);
        used += width;
    }
};

constexpr int fixed_fields = 7;  // keyword to baud rate

// "%W.Ps" of each fixed field: keyword, number, system name, location,
// sysop name, phone, baud rate.
struct column_format {
    std::size_t width;
    std::size_t precision;
};
// A number fills its column: five characters, behind a keyword or the
// column's blank. A speed of five characters keeps a blank before it, so
// that it never runs into a phone number of fifteen.
constexpr column_format fixed_formats[fixed_fields] = {{4, 4}, {5, 5}, {25, 24}, {21, 20}, {21, 20}, {16, 15}, {6, 5}};
constexpr int location_field = 3;

constexpr std::size_t sum_of_widths() {
    std::size_t sum = 0;
    for (const column_format f : fixed_formats) sum += f.width;
    return sum;
}
static_assert(sum_of_widths() == column_width);

// What write_plain_columns writes of each column in one piece: blanks,
// then the field from the blanked line, at least its precision. The field's
// copy spills over into the next column written, which blanks as much first.
struct column_copy_sizes {
    std::size_t blanks;
    std::size_t field;
};
constexpr column_copy_sizes plain_copies[fixed_fields] = {{8, 8}, {8, 8}, {32, 32}, {32, 32}, {32, 32}, {32, 16}, {16, 8}};

constexpr bool plain_copies_cover() {
    std::size_t start = 0;
    for (int k = 0; k < fixed_fields; ++k) {
        const column_copy_sizes c = plain_copies[k];
        if (c.blanks < fixed_formats[k].width || c.field < fixed_formats[k].precision || c.field > column_copy) return false;
        // The next column, and under /T the one behind the location.
        for (int next : {k + 1, k + 2})
            if (next < fixed_fields && (next == k + 1 || k + 1 == location_field) && plain_copies[next].blanks < c.field)
                return false;
        start += fixed_formats[k].width;
        if (start + c.field > column_width + flags_copy) return false;  // within the row's room
    }
    return true;
}
static_assert(plain_copies_cover());

// " %s": one blank, then the flag.
void put_flag(text_output& out, const field_span& field) {
    const std::size_t n = kept_length(field, column_field_size);
    char* p = reserve_output(out, 1 + n + junk_room);
    p[0] = ' ';
    copy_field_text(p + 1, field, n);
    commit_output(out, n + 1);
}

// Where the cursor stands once the flag loop has found no further flag
// behind the flags that end the line.
std::size_t cursor_behind_flags(std::string_view text, std::size_t body) {
    return body < text.size() ? body : body + 1;
}

// Whether each flag of a scanned line, behind the comma at `from`, is short
// enough for the field buffer (column_field_size), which would cut it.
bool flags_fit(const line_scan& scan, std::size_t from, std::size_t body) {
    constexpr std::size_t longest = column_field_size - 1;
    std::size_t last = from;  // the comma before the flag
    for (std::size_t word = from / 64; word < line_scan::words; ++word)
        for (std::uint64_t bits = scan.commas[word]; bits != 0; bits &= bits - 1) {
            const std::size_t at = 64 * word + static_cast<unsigned>(std::countr_zero(bits));
            if (at <= last) continue;
            if (at - last - 1 > longest) return false;
            last = at;
        }
    return body - last - 1 <= longest;
}

// An ordinary line, written in a few passes over the whole of it. One scan
// finds its commas and blanks its commas and underscores. When it has no
// other field stop, no empty field and no flag that the field buffer would
// cut, the fixed fields are the pieces between its first seven commas, and
// its flags, as " %s" writes each of them, are the blanked text from the
// seventh comma on: each column is then one copy, and the flags another.
// Returns false, having written nothing, for any other line (under /T too,
// though the flags are not read there); leaves `pos` where the tokenizer's
// cursor would stand.
bool write_plain_columns(text_output& out, bool terse, std::size_t& pos) {
    const std::string_view text = line.node_line;
    const std::size_t body = !text.empty() && text.back() == '\n' ? text.size() - 1 : text.size();
    if (body > line_scan::most || text.size() - body + line.readable_past_end < 15) return false;
    line_scan own_scan;
    if (!line.scan) scan_line(text.data(), body, own_scan);
    const line_scan& scan = line.scan ? *line.scan : own_scan;
    std::size_t commas[fixed_fields];
    const int found = first_commas(scan, commas, fixed_fields);
    if (found < fixed_fields - 1 || scan.has_stop || has_comma_pair(scan)) return false;
    const bool has_flags = found == fixed_fields;
    const std::size_t fixed_end = has_flags ? commas[fixed_fields - 1] : body;
    if (fixed_end == commas[fixed_fields - 2] + 1) return false;  // an empty baud rate
    std::size_t flags = 0;  // the flags' bytes, their first blank included
    if (has_flags && !terse) {
        flags = body - fixed_end - (text[body - 1] == ',' ? 1 : 0);
        if (flags > column_field_size && !flags_fit(scan, fixed_end, body)) return false;
    }

    char* row = reserve_output(out, column_width + std::max(flags_copy, flags + 16) + 2);
    std::size_t used = 0;
    std::size_t begin = 0;
#pragma GCC unroll 7
    for (int k = 0; k < fixed_fields; ++k) {
        const std::size_t end = k < found ? commas[k] : body;
        if (!(terse && k == location_field)) {
            const column_format f = fixed_formats[k];
            const std::size_t n = end - begin < f.precision ? end - begin : f.precision;
            // Blanks, then the field right-aligned; both spill over into the
            // next column, which is written afterwards.
            std::memcpy(row + used, blanks, plain_copies[k].blanks);
            std::memcpy(row + used + f.width - n, scan.blanked + begin, plain_copies[k].field);
            used += f.width;
        }
        begin = end + 1;
    }
    // The flags' length changes from line to line, so they are copied in
    // as many bytes as the longest takes, where the scan has them, rather
    // than by a loop whose end the processor would mistake.
    if (flags <= flags_copy && fixed_end + flags_copy <= sizeof scan.blanked) {
        std::memcpy(row + used, scan.blanked + fixed_end, flags_copy);
    } else {
        for (std::size_t i = 0; i < flags; i += 16) std::memcpy(row + used + i, scan.blanked + fixed_end + i, 16);
    }
    used += flags;
    if (out.crlf) row[used++] = '\r';
    row[used++] = '\n';
    commit_output(out, used);

    if (!terse) {
        pos = cursor_behind_flags(text, body);
    } else {
        pos = fixed_end;
        while (pos < text.size() && (text[pos] == ',' || text[pos] == ' ')) ++pos;
    }
    return true;
}

// The general way: the fields as the tokenizer reads them, one by one.
void write_columns_by_field(text_output& out, bool terse, std::size_t& pos) {
    column_row row{reserve_output(out, column_width + sizeof blanks + junk_room)};
    field_span field;
    if (row.next(field)) {
        for (int k = 0; k < fixed_fields; ++k) {
            if (k > 0) row.next(field);
            if (!(terse && k == location_field)) row.place(field, fixed_formats[k].width, fixed_formats[k].precision);
        }
        commit_output(out, row.used);
        if (!terse)
            while (row.next(field)) put_flag(out, field);
        put_line_end(out);
    }
    pos = row.pos;
}

}  // namespace

bool write_scanned_column_entry(text_output& out, const entry_layout& layout) {
    std::size_t pos = 0;
    if (!write_plain_columns(out, layout.terse, pos)) return false;
    line.field_pos = pos;
    line.keep_underscores = true;
    return true;
}

void write_column_entry(text_output& out, const entry_layout& layout) {
    line.field_pos = 0;
    line.keep_underscores = false;
    const bool terse = layout.terse;
    std::size_t pos = 0;
    if (!write_plain_columns(out, terse, pos)) write_columns_by_field(out, terse, pos);
    line.field_pos = pos;
    line.keep_underscores = true;
}

}  // namespace karven
