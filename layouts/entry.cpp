// layouts/entry: the dispatcher, the raw line, the dialing record and the
// column layout.
//
// The column layout is the hot path of a listing of every net, so fields go
// straight into the output buffer: no formatted print per field.
#include "layouts/layouts.hpp"

#include "driver/files.hpp"
#include "driver/run_options.hpp"
#include "nodelist/tokenizer.hpp"
#include "platform/bytes.hpp"
#include "platform/output.hpp"

#include <cstring>

namespace karven {

bool entry_layout_is_raw() { return (options.opt_raw || options.opt_shrink) && !(options.opt_shrink && options.opt_dial); }

void write_entry() {
    line.field_pos = 0;
    line.keep_underscores = false;
    if (!line.node_line.empty() && line.node_line[0] == ';') return;

    if (entry_layout_is_raw()) {
        put_text(*out_file, line.node_line);
    } else if (options.opt_shrink && options.opt_dial) {
        write_dial_entry();
    } else if (options.opt_positional) {
        write_positional_entry();
    } else if (options.opt_dial) {
        write_dial_entry();
    } else {
        write_column_entry();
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

void write_dial_entry() {
    entry_fields f;
    read_entry_fields(f);
    // "%s,%s,%s,,,,,,,,,,,,\n": fifteen fields, twelve of them empty.
    print(*out_file, "%s,%s,%s,,,,,,,,,,,,\n", f.system, f.phone, f.baud);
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

constexpr std::size_t column_width = 4 + 5 + 25 + 21 + 21 + 16 + 5;
constexpr std::size_t terse_width = column_width - 21;
constexpr std::size_t widest_column = 25;
constexpr char blanks[] = "                                ";  // more than the widest column
static_assert(sizeof blanks - 1 >= widest_column + 1);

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

    // Reads the next field and places it.
    void place_next(std::size_t width, std::size_t precision) {
        field_span field;
        next(field);
        place(field, width, precision);
    }
};

constexpr int fixed_fields = 7;  // keyword to baud rate

// The first seven fields of an ordinary line, found at once: when no blank,
// ";", NUL or pair of commas comes before its seventh comma (or its end),
// they are the pieces between its commas, as the tokenizer would read them.
// `pos` is left where the tokenizer's cursor would stand.
bool split_fixed_fields(field_span (&fields)[fixed_fields], std::size_t& pos) {
    const std::string_view text = line.node_line;
    const std::size_t body = !text.empty() && text.back() == '\n' ? text.size() - 1 : text.size();
    std::size_t commas[fixed_fields];
    const int found = find_first_commas(text.data(), body, text.size() - body + line.readable_past_end, commas, fixed_fields);
    if (found < fixed_fields - 1) return false;
    std::size_t begin = 0;
    for (int k = 0; k < fixed_fields; ++k) {
        const std::size_t end = k < found ? commas[k] : body;
        if (k > 0 && end == begin) return false;  // two commas in a row
        fields[k] = field_span{begin, end - begin};
        begin = end + 1;
    }
    pos = found == fixed_fields ? commas[fixed_fields - 1] : body;
    while (pos < text.size() && (text[pos] == ',' || text[pos] == ' ')) ++pos;
    return true;
}

// " %s": one blank, then the flag.
void put_flag(text_output& out, const field_span& field) {
    const std::size_t n = kept_length(field, column_field_size);
    char* p = reserve_output(out, 1 + n + junk_room);
    p[0] = ' ';
    copy_field_text(p + 1, field, n);
    commit_output(out, n + 1);
}

// The flags from `pos` to the end of the line, when they are as simple as
// nodelist flags usually are, in one piece: " %s" for each flag. Leaves the
// cursor where the flag loop would; returns false, having written nothing,
// for any other run of flags.
bool put_plain_flags(text_output& out, std::size_t& pos) {
    const std::string_view text = line.node_line;
    const std::size_t body = !text.empty() && text.back() == '\n' ? text.size() - 1 : text.size();
    if (pos < body) {
        const std::size_t count = body - pos;
        if (count > column_field_size - 1) return false;  // a flag might be cut
        char* p = reserve_output(out, 1 + count + junk_room);
        p[0] = ' ';
        if (!copy_plain_flags(p + 1, text.data() + pos, count, text.size() - body + line.readable_past_end)) return false;
        commit_output(out, 1 + count);
        pos = body;
    }
    // The read that finds no further flag.
    if (pos >= text.size()) ++pos;
    return true;
}

// Reads the seven fixed fields, at once where the line allows it. Returns
// false when the line has no first field.
bool read_fixed_fields(field_span (&fields)[fixed_fields], std::size_t& pos) {
    if (split_fixed_fields(fields, pos)) return true;
    const char* text = line.node_line.data();
    const std::size_t length = line.node_line.size();
    pos = 0;
    if (!scan_field(text, length, line.readable_past_end, pos, fields[0])) return false;
    for (int k = 1; k < fixed_fields; ++k) scan_field(text, length, line.readable_past_end, pos, fields[k]);
    return true;
}

}  // namespace

void write_column_entry() {
    text_output& out = *out_file;
    line.field_pos = 0;
    line.keep_underscores = false;

    column_row row{reserve_output(out, column_width + sizeof blanks + junk_room)};
    field_span fixed[fixed_fields];
    if (read_fixed_fields(fixed, row.pos)) {
        const bool terse = options.opt_terse;
        row.place(fixed[0], 4, 4);                      // keyword "%4.4s"
        row.place(fixed[1], 5, 4);                      // number "%5.4s"
        row.place(fixed[2], 25, 24);                    // system name "%25.24s"
        if (!terse) row.place(fixed[3], 21, 20);        // location "%21.20s"
        row.place(fixed[4], 21, 20);                    // sysop name "%21.20s"
        row.place(fixed[5], 16, 15);                    // phone "%16.15s"
        row.place(fixed[6], 5, 4);                      // baud rate "%5.4s"
        commit_output(out, terse ? terse_width : column_width);
        field_span flag;
        if (!terse && !put_plain_flags(out, row.pos))
            while (row.next(flag)) put_flag(out, flag);
        put_line_end(out);
    }
    line.field_pos = row.pos;
    line.keep_underscores = true;
}

}  // namespace karven
