// layouts/entry: the dispatcher, the raw line, the dialing record and the
// column layout.
//
// The column layout is the hot path of a listing of every net, so fields go
// straight into the output buffer: no formatted print per field.
#include "layouts/layouts.hpp"

#include "driver/files.hpp"
#include "driver/run_options.hpp"
#include "nodelist/tokenizer.hpp"
#include "platform/output.hpp"

#include <cstring>

namespace karven {

void write_entry() {
    line.field_pos = 0;
    line.keep_underscores = false;
    if (!line.node_line.empty() && line.node_line[0] == ';') return;

    if (options.opt_raw || options.opt_shrink) {
        if (options.opt_shrink && options.opt_dial) write_dial_entry();
        else put_text(*out_file, line.node_line);
    } else if (options.opt_positional) {
        write_positional_entry();
    } else if (options.opt_dial) {
        write_dial_entry();
    } else {
        write_column_entry();
    }
}

void write_dial_entry() {
    char keyword[7], number[5], system[25], location[21], sysop[21], phone[16], baud[5];
    line.field_pos = 0;
    get_field(keyword, 0, sizeof keyword);
    get_field(number, line.field_pos, sizeof number);
    get_field(system, line.field_pos, sizeof system);
    get_field(location, line.field_pos, sizeof location);
    get_field(sysop, line.field_pos, sizeof sysop);
    get_field(phone, line.field_pos, sizeof phone);
    get_field(baud, line.field_pos, sizeof baud);
    // "%s,%s,%s,,,,,,,,,,,,\n": fifteen fields, twelve of them empty.
    print(*out_file, "%s,%s,%s,,,,,,,,,,,,\n", system, phone, baud);
}

namespace {

constexpr std::size_t column_field_size = 81;  // the buffer every field is read into

// Writes a field "%W.Ps", or " %s" when `whole`, as it would stand in a
// buffer of the column layout's size: straight from the line into the
// output.
void put_column(text_output& out, field_span field, std::size_t width, std::size_t precision, bool whole = false) {
    std::size_t n = field.length < column_field_size - 1 ? field.length : column_field_size - 1;
    if (whole) width = n + 1;
    else if (n > precision) n = precision;
    const std::size_t pad = n < width ? width - n : 0;
    char* p = reserve_output(out, pad + n);
    std::memset(p, ' ', pad);
    const char* from = line.node_line.data() + field.begin;
    const char blank_for_underscore = line.keep_underscores ? '_' : ' ';
    for (std::size_t i = 0; i < n; ++i) p[pad + i] = from[i] == '_' ? blank_for_underscore : from[i];
    commit_output(out, pad + n);
}

// Reads the next field and writes it "%W.Ps".
void write_next_column(text_output& out, std::size_t width, std::size_t precision) {
    field_span field;
    find_field(line.field_pos, field);
    put_column(out, field, width, precision);
}

}  // namespace

void write_column_entry() {
    text_output& out = *out_file;
    field_span field;
    line.field_pos = 0;
    line.keep_underscores = false;

    if (find_field(0, field)) {
        put_column(out, field, 4, 4);        // keyword "%4.4s"
        write_next_column(out, 5, 4);        // number "%5.4s"
        write_next_column(out, 25, 24);      // system name "%25.24s"
        if (options.opt_terse) find_field(line.field_pos, field);  // the location is not shown
        else write_next_column(out, 21, 20);  // location "%21.20s"
        write_next_column(out, 21, 20);      // sysop name "%21.20s"
        write_next_column(out, 16, 15);      // phone "%16.15s"
        write_next_column(out, 5, 4);        // baud rate "%5.4s"
        if (!options.opt_terse) {
            while (find_field(line.field_pos, field)) put_column(out, field, 0, 0, true);  // " %s"
        }
        put_line_end(out);
    }
    line.keep_underscores = true;
}

}  // namespace karven
