// driver/points: the pointlists opened, read and told of.
#include "driver/points.hpp"

#include "driver/files.hpp"
#include "driver/named_files.hpp"
#include "driver/run_options.hpp"
#include "nodelist/crc.hpp"
#include "nodelist/line_reader.hpp"
#include "platform/messages.hpp"
#include "platform/output.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace karven {

// Holds the points of the whole run, filled from the pointlists the switches name and from the
// nodelist itself when that is one. read_run_pointlists gathers the names, reads each list into
// this table through read_one, finishes the table and only then reports on each file. A list that
// is missing or cannot be read ends the work with false, and reset_run_points empties the table
// again.
point_table run_points;

namespace {

std::string fault_text(const point_fault& f, pointlist_format format) {
    switch (f.kind) {
        case point_fault_kind::no_boss:
            return format == pointlist_format::point ? "a point before any node line: skipped"
                                                     : "a point with no Boss line above it that is an address: skipped";
        case point_fault_kind::bad_boss: return "Boss >" + f.field + "< is no address (zone:net/node), its points are skipped";
        case point_fault_kind::bad_number: return "point number >" + f.field + "< is not 1 to 65535: skipped";
        case point_fault_kind::repeated_number:
            return "point " + f.field + " of this boss is on line " + std::to_string(f.first_line) + " already: skipped";
    }
    return {};
}

// The list's format and points, and each line skipped.
void tell_what_was_read(const pointlist_file& file, int zone) {
    const std::string name = shown_name(file.name);
    progress("Pointlist %s: %s, %s points of %s bosses%s\n", name, describe_format(file.format), std::to_string(file.points),
             std::to_string(file.bosses), file.zone_assumed ? " (no Zone line: zone " + std::to_string(zone) + ")" : "");
    for (const point_fault& f : file.faults)
        warn("WARNING %s line %s: %s\n", name, std::to_string(f.line_number), fault_text(f, file.format));
    // skipped can exceed the faults kept in detail: 25 skipped lines with 20 kept faults give "5
    // more lines".
    if (file.skipped > file.faults.size())
        warn("WARNING %s: %s more lines skipped for the same faults\n", name, std::to_string(file.skipped - file.faults.size()));
    if (file.crc_differs)
        warn("WARNING Pointlist CRC of %s is %s, its first line says %s: the pointlist may be damaged\n", name,
             crc_text(file.crc, file.stated_digits), crc_text(file.stated_crc, file.stated_digits));
}

// Reads one list. Returns false after saying why it could not be read.
bool read_one(const std::string& name, int zone) {
    text_input in;
    if (const int error = open_input(in, name); error != 0) {
        report_open_failure(name, error);
        return false;
    }
    // Noted before anything is read from the list, so that /O can be refused if it names this
    // file.
    note_input_file(in.fd);
    if (!check_archive(in, name)) return false;
    (void)read_pointlist(in, name, zone, run_points);
    // Asked before the input is closed, because it examines the open input. Points read up to a
    // failure stay in run_points.
    const bool failed = report_read_failure(in, name);
    close_input(in);
    return !failed;
}

// The zone of a Point-format list's points before its Zone line.
int default_zone() {
    // A zone of 0 or less counts as not given; next comes the first zone found in the nodelist,
    // and zone 2 when there is none.
    if (options.points_zone > 0) return options.points_zone;
    const int zone = first_zone_in(peek_first_bytes(nodelist_file));
    return zone > 0 ? zone : 2;
}

}  // namespace

bool read_run_pointlists(run_pointlists& lists) {
    std::vector<named_file> names;
    for (const std::string& typed : options.point_names)
        if (!find_named_files(typed, names)) return false;
    const pointlist_format own = recognise_pointlist(peek_first_bytes(nodelist_file));
    // Having no pointlist at all is no error: the result is true and lists stays untouched.
    if (own == pointlist_format::none && names.empty()) return true;
    if (own != pointlist_format::none) {
        lists.nodelist_is_pointlist = true;
        progress("\n%s is a pointlist in %s\n", shown_name(options.in_name), describe_format(own));
        // Standard input cannot be read twice: its points stay unread.
        if (options.in_name == "-") say("    (/F finds the points of a pointlist named with /I or --points, not of standard input)\n");
        else names.insert(names.begin(), {options.in_name, false});
    }
    const int zone = default_zone();
    if (!names.empty()) progress("\nReading the pointlists\n");
    std::vector<std::string> read;
    for (const named_file& n : names) {
        // A name can turn up twice, as when LIST.1 is typed and also matched by LIST.*; reading it
        // again would count its points as given before.
        if (std::find(read.begin(), read.end(), n.name) != read.end()) continue;
        read.push_back(n.name);
        if (!read_one(n.name, zone)) return false;
    }
    finish_point_table(run_points);
    for (const pointlist_file& file : run_points.files) {
        if (file.format == pointlist_format::none) warn("WARNING %s has no Boss or Point lines: it is no pointlist\n", shown_name(file.name));
        else tell_what_was_read(file, zone);
    }
    for (const pointlist_file& file : run_points.files)
        if (file.given_before > 0)
            progress("%s of the points of %s are in a list read before it: those are used\n", std::to_string(file.given_before),
                     shown_name(file.name));
    // Stays false when the only pointlist came from standard input, even though
    // nodelist_is_pointlist is set.
    lists.read = !read.empty();
    return true;
}

void reset_run_points() { run_points = point_table{}; }

}  // namespace karven
