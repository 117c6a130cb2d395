// nodelist/nodediff: the three commands, and the new list's bytes passed
// through a buffer of their own, whose blocks feed the CRC before they go
// to the output.
#include "nodelist/nodediff.hpp"

#include "nodelist/crc.hpp"
#include "nodelist/tokenizer.hpp"
#include "platform/bytes.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace karven {

namespace {

// The CRC folds long blocks fastest: lines are gathered into blocks of
// this size first.
constexpr std::size_t block_size = 256 * 1024;

struct new_list {
    new_list(text_output& output, std::string_view end) : out(output), line_end(end) {}
    text_output& out;
    std::string_view line_end;  // the old list's
    crc_check crc;
    std::vector<char> block = std::vector<char>(block_size);
    std::size_t used = 0;
    bool has_line = false;  // a line is written; its line end waits for the next line
};

void pass_on(new_list& list, const char* bytes, std::size_t count) {
    add_crc_bytes(list.crc, bytes, count);
    put_bytes(list.out, std::string_view(bytes, count));
}

void pass_block(new_list& list) {
    if (list.used > 0) pass_on(list, list.block.data(), list.used);
    list.used = 0;
}

void add_bytes(new_list& list, std::string_view bytes) {
    if (block_size - list.used < bytes.size()) {
        pass_block(list);
        if (bytes.size() >= block_size) {
            pass_on(list, bytes.data(), bytes.size());
            return;
        }
    }
    std::memcpy(list.block.data() + list.used, bytes.data(), bytes.size());
    list.used += bytes.size();
}

void add_line(new_list& list, std::string_view text) {
    if (list.has_line) add_bytes(list, list.line_end);
    add_bytes(list, text);
    list.has_line = true;
}

// One of the two inputs, a line at a time: the line read last, without its
// line end, and how many have been read.
struct line_source {
    explicit line_source(text_input& input) : in(input) {}
    text_input& in;
    std::size_t number = 0;
    std::string_view text;
    bool had_line_end = true;
};

bool next_line(line_source& source) {
    if (!read_line(source.in)) return false;
    ++source.number;
    std::string_view text = line.node_line;
    source.had_line_end = text.ends_with('\n');
    if (source.had_line_end) text.remove_suffix(1);
    source.text = text;
    return true;
}

struct command {
    char letter = 0;
    std::uint64_t count = 0;
};

// "A12", "C3", "D1": the letter and a decimal count, nothing else.
std::optional<command> read_command(std::string_view text) {
    if (text.size() < 2 || (text[0] != 'A' && text[0] != 'C' && text[0] != 'D')) return std::nullopt;
    command c{text[0], 0};
    constexpr std::uint64_t most = UINT64_MAX / 10 - 9;  // a larger count runs past any file anyway
    for (char digit : text.substr(1)) {
        if (digit < '0' || digit > '9') return std::nullopt;
        c.count = c.count < most ? c.count * 10 + static_cast<unsigned>(digit - '0') : most;
    }
    return c;
}

}  // namespace

diff_fault read_nodediff_head(text_input& diff, nodediff_head& head) {
    head = nodediff_head{};
    line_source source(diff);
    if (!next_line(source)) return diff.failed ? diff_fault::diff_unreadable : diff_fault::empty_diff;
    head.old_first_line = source.text;
    // The first line added: behind the first A, where only a D comes before it.
    for (int commands = 0; commands < 2 && next_line(source); ++commands) {
        const std::optional<command> c = read_command(source.text);
        if (!c || c->count == 0) break;
        head.has_commands = true;
        if (c->letter == 'A') {
            if (next_line(source)) {
                head.new_first_line = source.text;
                head.new_first_line_known = true;
            }
            break;
        }
        if (c->letter == 'C') {
            head.new_first_line = head.old_first_line;
            head.new_first_line_known = commands == 0;
            break;
        }
    }
    return diff.failed ? diff_fault::diff_unreadable : diff_fault::none;
}

diff_outcome apply_nodediff(text_input& old_list, text_input& diff, text_output& out) {
    diff_outcome result;
    // The new list's CRC is checked; the inputs' own are not wanted.
    drop_crc_check(old_list.crc);
    drop_crc_check(diff.crc);
    line_source edits(diff), old(old_list);
    auto stop = [&](diff_fault fault, std::size_t at) {
        result.fault = fault;
        result.diff_line = at;
        result.old_line = old.number;
        return result;
    };
    if (!next_line(edits)) return stop(diff.failed ? diff_fault::diff_unreadable : diff_fault::empty_diff, 0);
    if (!next_line(old) || old.text != edits.text)
        return stop(old_list.failed ? diff_fault::old_unreadable : diff_fault::first_line_differs, 1);

    new_list list(out, old_list.line_had_cr ? std::string_view("\r\n") : std::string_view("\n"));
    bool old_line_waits = true;  // the old first line, read for the comparison
    auto take_old_line = [&] {
        if (!old_line_waits) return next_line(old);
        old_line_waits = false;
        return true;
    };
    while (next_line(edits)) {
        const std::size_t at = edits.number;
        const std::optional<command> c = read_command(edits.text);
        if (!c || c->count == 0) {
            result.command = edits.text;
            return stop(c ? diff_fault::zero_count : diff_fault::not_a_command, at);
        }
        for (std::uint64_t n = 0; n < c->count; ++n) {
            if (c->letter == 'A') {
                if (!next_line(edits)) return stop(diff.failed ? diff_fault::diff_unreadable : diff_fault::past_diff_end, at);
                add_line(list, edits.text);
            } else {
                if (!take_old_line()) return stop(old_list.failed ? diff_fault::old_unreadable : diff_fault::past_old_end, at);
                if (c->letter == 'C') add_line(list, old.text);
            }
        }
    }
    if (diff.failed) return stop(diff_fault::diff_unreadable, edits.number);
    if (take_old_line()) return stop(diff_fault::old_lines_left, edits.number);
    if (old_list.failed) return stop(diff_fault::old_unreadable, edits.number);

    if (list.has_line && old.had_line_end) add_bytes(list, list.line_end);
    pass_block(list);
    end_crc_bytes(list.crc);
    if (old_list.ended_by_ctrl_z) put_bytes(out, "\x1a");
    if (list.crc.at != crc_check::stage::ended) return stop(diff_fault::no_crc, edits.number);
    result.crc = list.crc.value;
    result.stated = list.crc.stated;
    result.stated_digits = list.crc.stated_digits;
    if (crc_differs(list.crc)) return stop(diff_fault::crc_differs, edits.number);
    return result;
}

}  // namespace karven
