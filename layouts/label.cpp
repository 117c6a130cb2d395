// layouts/label: three-line mailing labels for ESC/P printers.
//
// Each text line starts with SO (0x0E), which selects double-width print up
// to the end of the line, is centred on a 17-column line and is followed by
// an empty line. A packet's message is read, not printed: it gets no SO.
#include "layouts/layouts.hpp"

#include "nodelist/place.hpp"
#include "nodelist/tokenizer.hpp"
#include "platform/output.hpp"

#include <cstring>

namespace karven {

namespace {

constexpr std::size_t label_width = 17;
constexpr char shift_out = 0x0E;

std::size_t centring_indent(std::size_t length) { return length < label_width ? (label_width - length) / 2 : 0; }

void start_label_line(text_output& out, std::size_t indent) {
    if (!holds_message_text(out)) put_char(out, shift_out);
    put_blanks(out, indent);
}

void end_label_line(text_output& out) { put_text(out, "\n\n"); }

// Whether the current line is a Zone, Region or Host entry. The keyword is
// read with room for one letter more than "Region", so that no longer
// keyword is cut to one of these.
bool is_head_entry() {
    char keyword[8];
    return get_field(keyword, 0, sizeof keyword) && opens_net(kind_of(keyword));
}

void write_centred_line(text_output& out, std::string_view text) {
    start_label_line(out, centring_indent(text.size()));
    put_text(out, text);
    end_label_line(out);
}

// The sysop's and the system's lines of a label.
void write_name_lines(text_output& out, const entry_fields& f) {
    write_centred_line(out, f.sysop);
    write_centred_line(out, f.system);
}

// The address line centres the node's part alone: the net text and the
// "/" stand in the two columns taken off.
void write_address_line(text_output& out, std::string_view net, std::string_view node) {
    start_label_line(out, (label_width - node.size()) / 2 - 2);
    put_text(out, net);
    put_char(out, '/');
    put_text(out, node);
    end_label_line(out);
}

}  // namespace

void write_label_entry(text_output& out, const entry_layout&, std::string_view net_text) {
    line.keep_underscores = false;
    const bool head = is_head_entry();
    entry_fields f;
    read_entry_fields(f, false);  // the keyword and the location are read, not written
    write_name_lines(out, f);
    // A Zone, Region or Host entry is node 0 of the net of its own number.
    // A net, like every number, has at most five characters.
    const std::string_view net = head ? std::string_view(f.number) : net_text.substr(0, 5);
    const std::string_view node = head ? std::string_view("0") : std::string_view(f.number);
    write_address_line(out, net, node);
    line.keep_underscores = true;
}

void write_point_label(text_output& out, std::string_view net_text, std::string_view node_text) {
    line.keep_underscores = false;
    entry_fields f;
    read_entry_fields(f, false);
    write_name_lines(out, f);
    write_address_line(out, net_text, node_text);
    line.keep_underscores = true;
}

}  // namespace karven
