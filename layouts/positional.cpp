// layouts/positional: the columns that the /P letters choose.
#include "layouts/layouts.hpp"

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

void write_positional_entry(text_output& out, const entry_layout& layout) {
    entry_fields f;
    read_entry_fields(f);
    char flags[flags_capacity + 1];
    std::size_t flags_length = collect_flags(flags);

    for (char letter : layout.positional_letters) {
        switch (letter) {
            case 'N':
                put_right(out, f.keyword, 7, 4);  // "%7.4s"
                put_right(out, f.number, 5, 5);   // "%5.5s"
                break;
            case 'S': put_right(out, f.system, 25, 24); break;    // "%25.24s"
            case 'C': put_right(out, f.location, 21, 20); break;  // "%21.20s"
            case 'Y': put_right(out, f.sysop, 21, 20); break;     // "%21.20s"
            case 'P': put_right(out, f.phone, 16, 15); break;     // "%16.15s"
            case 'B': put_right(out, f.baud, 6, 5); break;        // "%6.5s": a blank after the phone
            case 'F':
                put_char(out, ' ');  // " %-25s"
                put_left(out, std::string_view(flags, flags_length), 25);
                break;
            default: break;  // refused with a warning when /P was read
        }
    }
    put_char(out, '\n');
}

}  // namespace karven
