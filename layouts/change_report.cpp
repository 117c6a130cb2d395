// layouts/change_report: the report, the JSON records and the CSV rows of
// the changes between two lists.
#include "layouts/change_report.hpp"

#include "layouts/data_records.hpp"
#include "nodelist/address.hpp"
#include "nodelist/entry_text.hpp"

#include <string>

namespace karven {

namespace {

// The system, location and sysop names are written with blanks for their
// underscores, as the column layout writes them.
bool shows_blanks(changed_field f) {
    // The text, JSON and CSV writers of a field change all ask here, so the three agree on which
    // values lose their underscores. Phone, speed and flags keep theirs, since an underscore there
    // may be part of the value.
    return f == changed_field::system || f == changed_field::location || f == changed_field::sysop;
}

std::string address_of(const entry_address& a) { return format_address(a.zone, a.net, a.node); }

// A field as the report shows it: "(none)" when it is empty.
std::string shown(std::string_view value, bool blanks) {
    // Tested first so that an empty side of a change stays visible, as in "(none) -> 9600". Only
    // the text report uses this word; the JSON and CSV writers pass the empty value on.
    if (value.empty()) return "(none)";
    std::string text(value);
    if (blanks)
        for (char& c : text)
            if (c == '_') c = ' ';
    return text;
}

// An added or removed entry in a few words: its keyword when it has one,
// system, location, sysop, phone, speed and flags.
std::string describe_entry(std::string_view line) {
    const entry_text e = split_entry(line);
    std::string text;
    // Keyword and flags are left out when empty, unlike the five fields between them, which show
    // "(none)" and so keep their positions in the list.
    if (!e.keyword.empty()) text.append(e.keyword).append(" ");
    text += shown(e.system, true) + ", " + shown(e.location, true) + ", " + shown(e.sysop, true) + ", " +
            shown(e.phone, false) + ", " + shown(e.speed, false);
    if (!e.flags.empty()) text.append(", ").append(e.flags);
    return text;
}

void write_field_line(text_output& out, std::string_view prefix, const std::string& address, const field_change& f) {
    // A flag change has one side filled, and the empty side gives the sign: old empty and new "CM"
    // prints +CM, old "CM" and new empty prints -CM.
    if (f.field == changed_field::flag) {
        print(out, "%s%s  %c%s\n", prefix, address, f.new_value.empty() ? '-' : '+', f.new_value.empty() ? f.old_value : f.new_value);
        return;
    }
    const bool blanks = shows_blanks(f.field);
    print(out, "%s%s  %s %s -> %s\n", prefix, address, field_name(f.field), shown(f.old_value, blanks), shown(f.new_value, blanks));
}

// The header lines in front of a change whose zone, region or net is not
// the one before's.
struct group_headers {
    // While this is set, last holds no real address, so the first change writes its headers
    // whatever its numbers are.
    bool first = true;
    entry_address last;

    void write(text_output& out, const entry_address& a) {
        // Each level takes in the one above it, so a new zone also repeats region and net even
        // when their numbers are equal: going from net 100 of zone 1 to net 100 of zone 2 writes a
        // new Net line. It also means that an unchanged net, tested next, implies an unchanged
        // zone and region.
        const bool zone = first || a.zone != last.zone;
        const bool region = zone || a.region != last.region;
        const bool net = region || a.net != last.net;
        if (!net) return;
        if (!first) put_text(out, "\n");
        if (zone) {
            if (a.zone < 0) put_text(out, "No zone\n");
            else print(out, "Zone %s\n", std::to_string(a.zone));
        }
        // A net outside any region has a negative region number and gets no Region line. Going
        // from a region to such a net therefore shows only a blank line and the Net line.
        if (region && a.region >= 0) print(out, "Region %s\n", std::to_string(a.region));
        print(out, "Net %s\n", std::to_string(a.net));
        first = false;
        // Stored only when headers were written. Otherwise zone, region and net are equal anyway,
        // and the node number left in last is never compared.
        last = a;
    }
};

// ------------------------------------------------------------ records

void json_member(text_output& out, std::string_view name, std::string_view value, bool blanks = false) {
    // The comma comes first, so this may only follow a member already written; json_start always
    // leaves one. The name is written without escaping and must be plain text.
    put_bytes(out, ",\"");
    put_bytes(out, name);
    put_bytes(out, "\":");
    write_json_text(out, value, blanks);
}

// Opens the object and leaves it open: the caller adds its members and the closing brace with the
// newline, which makes one object a line. An empty date leaves the member out altogether.
void json_start(text_output& out, std::string_view date, change_kind kind, const entry_address& address) {
    put_bytes(out, "{");
    if (!date.empty()) {
        put_bytes(out, "\"date\":");
        write_json_text(out, date);
        put_bytes(out, ",");
    }
    put_bytes(out, "\"change\":\"");
    put_bytes(out, change_name(kind));
    put_bytes(out, "\",\"address\":\"");
    put_bytes(out, address_of(address));
    put_bytes(out, "\"");
}

void write_json_field(text_output& out, std::string_view date, const entry_change& c, const field_change& f) {
    // The kind is fixed here rather than taken from the change, because a moved entry can have
    // field changes too. These follow its "moved" record as "changed" records under the new
    // address.
    json_start(out, date, change_kind::changed, c.address);
    json_member(out, "field", field_name(f.field));
    const bool blanks = shows_blanks(f.field);
    // Only a flag gets null for a missing side. Another field that is empty is still written as
    // text, since the field itself exists in both lists.
    const bool flag = f.field == changed_field::flag;
    // A flag that came has no old value, one that went no new one.
    if (flag && f.old_value.empty()) put_bytes(out, ",\"old\":null");
    else json_member(out, "old", f.old_value, blanks);
    if (flag && f.new_value.empty()) put_bytes(out, ",\"new\":null");
    else json_member(out, "new", f.new_value, blanks);
    put_bytes(out, "}\n");
}

void write_json_entry_change(text_output& out, std::string_view date, const entry_change& c) {
    json_start(out, date, c.kind, c.address);
    const entry_text e = split_entry(c.line);
    json_member(out, "keyword", e.keyword);
    json_member(out, "system", e.system, true);
    json_member(out, "location", e.location, true);
    json_member(out, "sysop", e.sysop, true);
    json_member(out, "phone", e.phone);
    json_member(out, "speed", e.speed);
    put_bytes(out, ",\"flags\":[");
    std::string_view rest = e.flags, flag;
    // first is cleared in the loop's step, so a comma stands before every flag but the first, and
    // an entry without flags gives an empty array.
    for (bool first = true; next_flag(rest, flag); first = false) {
        if (!first) put_bytes(out, ",");
        write_json_text(out, flag);
    }
    put_bytes(out, "]}\n");
}

void csv_row(text_output& out, std::string_view date, bool with_date, const char* kind, const std::string& address,
             const std::string& from, std::string_view field, std::string_view old_value, std::string_view new_value,
             bool blanks) {
    // with_date decides on the column, not whether the date is empty, so that each row has as many
    // cells as the header written with the same with_date.
    if (with_date) {
        write_csv_text(out, date);
        put_bytes(out, ",");
    }
    // Kind, address, from and field are written as they stand and must hold no comma or quote; the
    // date and the two values go through write_csv_text.
    put_bytes(out, kind);
    put_bytes(out, ",");
    put_bytes(out, address);
    put_bytes(out, ",");
    // Empty cells are no bytes at all (an empty view may have no data).
    if (!from.empty()) put_bytes(out, from);
    put_bytes(out, ",");
    if (!field.empty()) put_bytes(out, field);
    put_bytes(out, ",");
    write_csv_text(out, old_value, blanks);
    put_bytes(out, ",");
    write_csv_text(out, new_value, blanks);
    put_bytes(out, "\r\n");
}

}  // namespace

void write_one_change(text_output& out, const entry_change& c, std::string_view prefix) {
    const std::string address = address_of(c.address);
    if (c.kind == change_kind::added || c.kind == change_kind::removed)
        print(out, "%s%s  %s: %s\n", prefix, address, change_name(c.kind), describe_entry(c.line));
    if (c.kind == change_kind::moved) print(out, "%s%s  moved from %s\n", prefix, address, address_of(c.old_address));
    // Runs for every kind, so a moved entry with changed fields gets its "moved from" line first
    // and then one line for each field.
    for (const field_change& f : c.fields) write_field_line(out, prefix, address, f);
}

void write_change_summary(text_output& out, const change_report_head& head, const change_counts& counts) {
    const std::string scope = head.scope.empty() ? std::string() : " in " + head.scope;
    print(out, "Changes%s from %s to %s: %s added, %s removed, %s moved, %s changed\n\n", scope, head.old_name,
          head.new_name, std::to_string(counts.added), std::to_string(counts.removed), std::to_string(counts.moved),
          std::to_string(counts.changed));
}

void write_change_lines(text_output& out, const std::vector<entry_change>& changes) {
    if (changes.empty()) {
        put_text(out, "Nothing changed.\n");
        return;
    }
    // One object serves the whole list, since it remembers the group before. It compares
    // neighbours only: changes of one net must stand together, or the net's headers are written
    // again.
    group_headers headers;
    for (const entry_change& c : changes) {
        headers.write(out, c.address);
        write_one_change(out, c);
    }
}

void write_change_report(text_output& out, const change_report_head& head, const std::vector<entry_change>& changes) {
    write_change_summary(out, head, count_changes(changes));
    write_change_lines(out, changes);
}

void write_change_json(text_output& out, const std::vector<entry_change>& changes, std::string_view date) {
    for (const entry_change& c : changes) {
        if (c.kind == change_kind::added || c.kind == change_kind::removed) {
            write_json_entry_change(out, date, c);
            // An added or removed entry is complete in one record. A moved one goes on to the loop
            // below for its field changes.
            continue;
        }
        if (c.kind == change_kind::moved) {
            json_start(out, date, c.kind, c.address);
            put_bytes(out, ",\"from\":\"");
            put_bytes(out, address_of(c.old_address));
            put_bytes(out, "\"}\n");
        }
        for (const field_change& f : c.fields) write_json_field(out, date, c, f);
    }
}

void write_change_csv_header(text_output& out, bool with_date) {
    put_bytes(out, with_date ? "date,change,address,from,field,old,new\r\n" : "change,address,from,field,old,new\r\n");
}

void write_change_csv(text_output& out, const std::vector<entry_change>& changes, std::string_view date, bool with_date) {
    for (const entry_change& c : changes) {
        const std::string address = address_of(c.address);
        // An added entry puts its whole line in the new cell, a removed one in the old cell, both
        // with "entry" as the field and underscores kept. An added 2:5020/1 starts
        // "added,2:5020/1,,entry,," and ends with the line. A move fills only the from cell, with
        // the old address.
        if (c.kind == change_kind::added) csv_row(out, date, with_date, "added", address, {}, "entry", {}, c.line, false);
        if (c.kind == change_kind::removed) csv_row(out, date, with_date, "removed", address, {}, "entry", c.line, {}, false);
        if (c.kind == change_kind::moved)
            csv_row(out, date, with_date, "moved", address, address_of(c.old_address), {}, {}, {}, false);
        for (const field_change& f : c.fields)
            csv_row(out, date, with_date, "changed", address, {}, field_name(f.field), f.old_value, f.new_value,
                    shows_blanks(f.field));
    }
}

}  // namespace karven
