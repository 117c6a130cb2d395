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

// Reads the next field with the column layout's buffer size. Returns false
// when there is none.
bool read_column_field(char (&field)[82], std::string_view& text) {
    bool found = get_field(field, line.field_pos, 81);
    text = field;
    return found;
}

}  // namespace

void write_column_entry() {
    text_output& out = *out_file;
    char field[82];
    std::string_view text;
    line.field_pos = 0;
    line.keep_underscores = false;

    if (get_field(field, 0, 81)) {
        put_right(out, field, 4, 4);  // keyword "%4.4s"
        read_column_field(field, text);
        put_right(out, text, 5, 4);  // number "%5.4s"
        read_column_field(field, text);
        put_right(out, text, 25, 24);  // system name "%25.24s"
        read_column_field(field, text);
        if (!options.opt_terse) put_right(out, text, 21, 20);  // location "%21.20s"
        read_column_field(field, text);
        put_right(out, text, 21, 20);  // sysop name "%21.20s"
        read_column_field(field, text);
        put_right(out, text, 16, 15);  // phone "%16.15s"
        read_column_field(field, text);
        put_right(out, text, 5, 4);  // baud rate "%5.4s"
        if (!options.opt_terse) {
            while (read_column_field(field, text)) {  // each flag " %s"
                put_char(out, ' ');
                put_text(out, text);
            }
        }
        put_char(out, '\n');
    }
    line.keep_underscores = true;
}

}  // namespace karven
