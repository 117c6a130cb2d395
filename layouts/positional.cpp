// layouts/positional: the columns that the /P letters choose.
#include "layouts/layouts.hpp"

#include "driver/files.hpp"
#include "driver/run_options.hpp"
#include "nodelist/tokenizer.hpp"
#include "platform/output.hpp"

#include <cstring>

namespace karven {

namespace {

constexpr std::size_t flags_capacity = 81;

// Flags in line order, each followed by one blank, while the text stays
// within its 81 characters; the flags from the first that does not fit on
// are dropped.
std::size_t collect_flags(char (&flags)[flags_capacity + 1]) {
    char flag[81];
    std::size_t length = 0;
    flags[0] = '\0';
    while (get_field(flag, line.field_pos, sizeof flag)) {
        std::size_t n = std::strlen(flag);
        if (length + n + 1 > flags_capacity) {
            while (get_field(flag, line.field_pos, sizeof flag)) {}
            break;
        }
        std::memcpy(flags + length, flag, n);
        flags[length + n] = ' ';
        length += n + 1;
        flags[length] = '\0';
    }
    return length;
}

}  // namespace

void write_positional_entry() {
    char keyword[7], number[5], system[25], location[21], sysop[21], phone[16], baud[5];
    char flags[flags_capacity + 1];
    line.field_pos = 0;
    get_field(keyword, 0, sizeof keyword);
    get_field(number, line.field_pos, sizeof number);
    get_field(system, line.field_pos, sizeof system);
    get_field(location, line.field_pos, sizeof location);
    get_field(sysop, line.field_pos, sizeof sysop);
    get_field(phone, line.field_pos, sizeof phone);
    get_field(baud, line.field_pos, sizeof baud);
    std::size_t flags_length = collect_flags(flags);

    text_output& out = *out_file;
    for (char letter : options.positional_letters) {
        switch (letter) {
            case 'N':
                put_right(out, keyword, 7, 4);  // "%7.4s"
                put_right(out, number, 5, 4);   // "%5.4s"
                break;
            case 'S': put_right(out, system, 25, 24); break;    // "%25.24s"
            case 'C': put_right(out, location, 21, 20); break;  // "%21.20s"
            case 'Y': put_right(out, sysop, 21, 20); break;     // "%21.20s"
            case 'P': put_right(out, phone, 16, 15); break;     // "%16.15s"
            case 'B': put_right(out, baud, 5, 4); break;        // "%5.4s"
            case 'F':
                put_char(out, ' ');  // " %-25s"
                put_left(out, std::string_view(flags, flags_length), 25);
                break;
            default: say("\nWARNING Invalid Positional Switch Specified >%c<\n\n", letter);
        }
    }
    put_char(out, '\n');
}

}  // namespace karven
