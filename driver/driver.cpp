// driver: the fixed sequence of a run.
#include "driver/driver.hpp"

#include "driver/figures_run.hpp"
#include "driver/database_run.hpp"
#include "driver/changes_run.hpp"
#include "driver/files.hpp"
#include "driver/history.hpp"
#include "driver/points.hpp"
#include "driver/run_options.hpp"
#include "platform/messages.hpp"
#include "driver/switches.hpp"
#include "driver/update.hpp"
#include "extract/entries.hpp"
#include "extract/extract.hpp"
#include "nodelist/line_reader.hpp"
#include "nodelist/tokenizer.hpp"
#include "packet/packet.hpp"
#include "platform/bytes.hpp"
#include "platform/charset.hpp"
#include "platform/clock.hpp"
#include "platform/whole_file.hpp"
#include "platform/output.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace karven {

namespace {

run_pointlists pointlists;  // what the run read of its pointlists

// "Www Mmm DD HH:MM:SS YYYY\n"
std::string format_greeting_time(const local_time& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d\n", weekday_names[t.weekday],
                  month_names[t.month], t.day, t.hour, t.minute, t.second, t.year);
    return text;
}

// From "FORMAT IS:" on; a run without arguments puts its error line first.
void print_usage() {
    say("FORMAT IS:\n  KARVEN <arguments>    WHERE:\n ");
    say("  Arguments: \n");
    say("   /I<input_file> /O<output_file> /N<net number> /Csufae /D /L\n");
    say("   /S<system info> /K<zone>,<region>,<net> /Pnscypbf /T /A /R /Q\n");
    say("   /U<nodediff>\n");
    say("   /E<echo_area>,<host_zone>,<host_net>,<host_node>,<your_zone>,<your_net>,<your_node>[,<password>]\n");
    say("   /E<echo_area>,<host_zone>:<host_net>/<host_node>,<your_zone>:<your_net>/<your_node>[,<password>]\n");
    say("   /F<zone:net/node> /J /V\n");
    say("   /W<old list> --changes=<old list> --only-changes\n");
    say("   --history=<folder or wildcard>\n");
    say("   /X<pointlist> --points=<pointlist> --points-zone=<zone> --with-points\n");
    say("   --update=<nodediff> --find=<address> --json --csv --quiet\n");
    say("   --stats --html=<file> --sqlite=<database>\n");
    say("   --charset=<name> --to-utf8 --help --version\n\n");
    say("Refer to program documentation for detailed explanations and examples.\n");
    say("See man karven for the details.\n");
}

// `argument` is `word` ("HELP") behind "--" or "-", in any letter case.
bool is_long_word(std::string_view argument, std::string_view word) {
    if (argument.starts_with("--")) argument.remove_prefix(2);
    else if (argument.starts_with("-")) argument.remove_prefix(1);
    else return false;
    return argument.size() == word.size() && matches_at(argument.data(), word);
}

// The words a Linux user types for help, in any letter case.
bool asks_for_help(std::string_view argument) {
    if (is_long_word(argument, "HELP")) return true;
    return argument.size() == 2 && (argument[0] == '-' || argument[0] == '/') &&
           (upper_ascii(argument[1]) == 'H' || argument[1] == '?');
}

// --help and --version answer at once, opening and reading nothing.
// Returns the exit status, or -1 when the command line asks for neither.
int answer_help_or_version(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (asks_for_help(argv[i])) {
            print_usage();
            return 0;
        }
        // -v alone is /V, the CSV records.
        if (is_long_word(argv[i], "VERSION")) {
            say("KARVEN 2.00\n");
            return 0;
        }
    }
    return -1;
}

void reset_run() {
    reset_run_options();
    reset_run_points();
    pointlists = run_pointlists{};
    reset_messages();
    reset_line_state();
    close_input(nodelist_file);
    nodelist_file = text_input{};
    if (is_open(output_file_stream)) close_output(output_file_stream, false);
    (void)close_run_database(false);
    output_file_stream = text_output{};
    run_output = nullptr;
    // A terminal that failed in an earlier run starts again with no failure.
    console = text_output{};
    open_console(console, "CON");
    error_console = text_output{};
    show_names_in(nullptr);
}

// True once nothing more is to be read or written: the nodelist could not
// be read to its end, or the output could not be written.
bool stopped() { return stopped_early(nodelist_file) || (run_output && run_output->failed); }

bool has_high_byte(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

// The lines of the list that hold bytes above 127, as many as the
// detector needs: entry lines, and comment lines for a list whose entries
// have none (the box drawing of comments misleads the detector).
struct charset_sample {
    std::string entries;
    std::string comments;
};

constexpr std::size_t sample_size = 64 * 1024;

// Adds the lines of `block` that hold a byte above 127 to the sample.
// Returns true once both parts are full.
bool add_high_lines(charset_sample& sample, std::string_view block) {
    for (std::size_t at = 0; at < block.size(); ++at) {
        if (static_cast<unsigned char>(block[at]) < 0x80) continue;
        const std::size_t begin = line_begin(block, at);
        const std::size_t end = line_end(block, at);
        std::string& part = block[begin] == ';' ? sample.comments : sample.entries;
        if (part.size() < sample_size) part.append(block.substr(begin, end - begin));
        if (sample.entries.size() >= sample_size && sample.comments.size() >= sample_size) return true;
        at = end - 1;
    }
    return false;
}

// The detector's code page for the sampled lines; cp437, which it does not
// know, when it is unsure.
std::string detected_code_page(const charset_sample& sample) {
    const std::string name = detect_code_page(sample.entries.empty() ? sample.comments : sample.entries);
    return name.empty() || name == "UTF-8" ? "CP437" : name;
}

// A list that cannot be read twice is judged by its first bytes, which
// stay to be read: UTF-8 when they are, or when they hold no byte above
// 127 (then until a byte shows it is not, and cp437 from there on), else
// the detector's code page.
void detect_piped_charset() {
    // A sequence cut at the end of the bytes is not judged (is_utf8's tail).
    const std::span<const char> head = peek_first_bytes(nodelist_file);
    const std::string_view text(head.data(), head.size());
    std::size_t tail = 0;
    if (is_utf8(text, tail)) {
        (void)choose_charset(list_chars, "UTF-8");
        list_chars.guessing = true;
        return;
    }
    charset_sample sample;
    (void)add_high_lines(sample, text);
    (void)choose_charset(list_chars, detected_code_page(sample));
}

// Reads the nodelist to tell its character set, and goes back to its
// start: UTF-8 when every byte above 127 is, else the code page that the
// detector reads in a sample of the lines.
void detect_charset() {
    if (!can_rewind(nodelist_file)) {
        detect_piped_charset();
        return;
    }
    // Blocks end at a line end, which no UTF-8 sequence holds, so none is
    // cut between two blocks; one cut at the end of the file is no UTF-8.
    bool utf8 = true;
    bool sampled = false;
    charset_sample sample;
    for (std::span<char> block; (utf8 || !sampled) && !(block = read_block(nodelist_file)).empty();) {
        const std::string_view text(block.data(), block.size());
        std::size_t tail = 0;
        utf8 = utf8 && is_utf8(text, tail) && tail == 0;
        sampled = sampled || add_high_lines(sample, text);
    }
    rewind_input(nodelist_file);
    (void)choose_charset(list_chars, utf8 ? "UTF-8" : detected_code_page(sample));
}

}  // namespace

// The list's character set, and what is converted from it: the search
// text into it; into UTF-8 the records, and the other layouts on a UTF-8
// terminal or with --to-utf8. A packet names the set of its text, so it
// is found for a packet too.
void settle_charset() {
    const bool data = options.data != run_options::data_layout::none || options.opt_sqlite;
    const bool utf8_terminal = run_output == &console && ::isatty(console.fd) && locale_charset() == "UTF-8";
    const bool convert_output = !data && (utf8_terminal || options.opt_to_utf8);
    const bool search_text = asks_search(options) && has_high_byte(options.search_text);
    const bool page = !options.page_name.empty();  // in UTF-8
    if (options.charset != "auto") (void)choose_charset(list_chars, options.charset);
    else if (data || page || convert_output || search_text || options.opt_echo) detect_charset();
    else (void)choose_charset(list_chars, "CP437");
    if (search_text) {
        std::string text = locale_to_list(options.search_text, list_chars);
        for (char& c : text) c = static_cast<char>(list_chars.fold[static_cast<unsigned char>(c)]);
        options.search_text = text;
    }
    if (convert_output && run_output) run_output->to_utf8 = &list_chars;
}

namespace {

// Names in messages to a terminal whose locale is UTF-8 are shown in
// UTF-8, in the named character set, cp437 until the list's is found, and
// the list's from then on.
void show_names_on_terminal() {
    if (!::isatty(messages.stream->fd) || locale_charset() != "UTF-8") return;
    if (options.charset == "auto" || !choose_charset(list_chars, options.charset)) (void)choose_charset(list_chars, "CP437");
    show_names_in(&list_chars);
}

// /F looks nodes up by address and takes no other selection.
void warn_about_unused_selection() {
    if (options.opt_find && (asks_search_or_every_net(options) || options.net_mode))
        warn("WARNING /F looks nodes up by their address: /N, /S and /K are not used with it\n\n");
}

// Records of /J and /V: with /C alone only the comment records (in JSON;
// CSV has no place for them).
bool lists_records() {
    if (options.data == run_options::data_layout::none || options.opt_find) return false;
    return asks_search_or_every_net(options) || options.net_mode || !options.opt_comments ||
           options.data == run_options::data_layout::csv;
}

// Runs one listing from the start of the nodelist, behind a form feed when
// `form_feed`. After a failure nothing more goes into the output. Returns
// whether it found anything.
template <typename Listing>
bool run_listing(bool form_feed, Listing list) {
    rewind_input(nodelist_file);
    if (stopped()) return false;
    if (form_feed) put_text(*run_output, "\f\n");
    const bool listed = list();
    if (!listed && !stopped()) note_shortfall();
    return listed;
}

}  // namespace

// The packet that /E asked for, its addresses read once; its text is in
// UTF-8 where records or --to-utf8 convert it.
packet_setup packet_of_switches() {
    const bool utf8_text = options.data != run_options::data_layout::none || run_output->to_utf8;
    return {options.echo_area, read_packet_address(options.host_zone, options.host_net, options.host_node),
            read_packet_address(options.your_zone, options.your_net, options.your_node), options.packet_password,
            utf8_text ? std::string("UTF-8 4") : chrs_identifier(list_chars)};
}

namespace {

records_form records_of(run_options::data_layout data) {
    switch (data) {
        case run_options::data_layout::json: return records_form::json;
        case run_options::data_layout::csv: return records_form::csv;
        case run_options::data_layout::none: break;
    }
    return records_form::none;
}

}  // namespace

selection selection_of_switches() {
    selection chosen;
    chosen.opened_name = options.in_name;
    const std::string_view member = archive_member_name(nodelist_file);
    chosen.list_name = member.empty() ? options.in_name : std::string(member);
    chosen.net = options.net_number;
    chosen.net_zone = options.net_zone;
    chosen.net_mode = options.net_mode;
    chosen.every_net = asks_every_net(options);
    chosen.search = asks_search(options);
    chosen.search_text = options.search_text;
    chosen.shrink = options.opt_shrink;
    chosen.all_regions = options.all_regions;
    chosen.all_nets = options.all_nets;
    chosen.shrink_zone = options.shrink_zone;
    chosen.shrink_region = options.shrink_region;
    chosen.shrink_net = options.shrink_net;
    chosen.comment_kinds = options.comment_kinds;
    chosen.find_addresses = options.find_addresses;
    chosen.records = records_of(options.data);
    chosen.with_points = options.opt_with_points;
    chosen.points = pointlists.read ? &run_points : nullptr;
    chosen.list_is_pointlist = pointlists.nodelist_is_pointlist;
    return chosen;
}

namespace {

// --sqlite: the selection into the database, which has no place for the
// comment lines.
bool store_database(const selection& chosen) {
    if (options.opt_comments) warn("WARNING Comment lines have no place in the database: /C is not used\n\n");
    if (chosen.find_addresses.empty()) progress("\nWriting the entries into the database\n");
    return run_listing(false, [&] { return store_records(nodelist_file, run_database, chosen); });
}

// The requested extraction functions, in their fixed order. Returns false
// when the run found nothing of what it was asked for: then the output is
// not kept (no packet, an /O file left as it was).
bool process() {
    progress("\nProcessing...\n");
    if (!asks_for_extraction()) {
        say("\nNo Extraction Function Specified\n");
        return true;
    }
    warn_about_unused_selection();
    settle_charset();
    const selection chosen = selection_of_switches();
    if (chosen.with_points && !chosen.points)
        warn("WARNING --with-points lists the points of the pointlists read, and none was (--points)\n\n");
    if (options.opt_sqlite) return store_database(chosen);
    if (asks_for_figures(options)) {
        const packet_setup packet = options.opt_echo && run_output ? packet_of_switches() : packet_setup{};
        if (options.opt_echo && run_output) write_packet_header(*run_output, packet);
        const bool counted = run_listing(false, [&] { return write_figures(nodelist_file, run_output, chosen); });
        if (options.opt_echo && run_output && counted && !stopped()) write_message_trailer(*run_output, packet);
        return counted;
    }
    const entry_layout layout = choose_entry_layout(options);
    text_output& out = *run_output;
    const packet_setup packet = options.opt_echo ? packet_of_switches() : packet_setup{};
    if (options.opt_echo) write_packet_header(out, packet);
    if (options.opt_changes) {
        const bool kept = write_changes(out, chosen);
        if (kept && options.opt_echo && !stopped()) write_message_trailer(out, packet);
        return kept;
    }
    const bool records = lists_records();
    const bool listing_asked = options.net_mode || asks_search_or_every_net(options) || options.opt_find || records;
    bool found = false;
    if (options.opt_comments && options.data == run_options::data_layout::csv) {
        warn("WARNING Comment lines have no place in CSV: /C is not used (/J writes them)\n\n");
    } else if (options.opt_comments) {
        found = extract_comments(nodelist_file, out, chosen);
        if (!found && !listing_asked && !stopped()) say("\nNo comment lines in %s\n", nodelist_shown_name(chosen.list_name));
    }
    // A form feed parts the comments from a following listing, except in a
    // packet, before a shrunk nodelist and before records.
    const bool form_feed = options.opt_comments && !options.opt_echo;
    if (options.opt_find || records) {
        found = run_listing(form_feed && options.data == run_options::data_layout::none,
                            [&] { return options.opt_find ? find_nodes(nodelist_file, out, chosen) : list_records(nodelist_file, out, chosen); }) ||
                found;
    } else if (asks_search_or_every_net(options) && !options.opt_shrink) {
        found = run_listing(form_feed, [&] {
                    return chosen.every_net ? list_every_net(nodelist_file, out, chosen, layout)
                                           : search_entries(nodelist_file, out, chosen, layout);
                }) || found;
    } else if (options.net_mode) {
        found = run_listing(form_feed && !options.opt_shrink, [&] { return list_net(nodelist_file, out, chosen, layout); }) || found;
    }
    if (!found && !stopped()) note_shortfall();
    if (options.opt_echo && found && !stopped()) write_message_trailer(out, packet);
    return found;
}

// A nodelist whose CRC is not the one its first line states is reported
// once the extraction is done; the rest of the file is read for it first
// when the extraction stopped early.
void check_nodelist_crc() {
    if (stopped()) return;
    finish_first_pass(nodelist_file);
    const crc_check& crc = nodelist_file.crc;
    if (stopped_early(nodelist_file) || !crc_differs(crc)) return;
    warn("\nWARNING Nodelist CRC is %s, its first line says %s: the nodelist may be damaged\n",
         crc_text(crc.value, crc.stated_digits), crc_text(crc.stated, crc.stated_digits));
}

// A failed write on the terminal is reported where it can still be seen.
void report_console_failure() {
    static constexpr std::string_view message = "\n*** Error writing CON ***\n";
    (void)!::write(STDERR_FILENO, message.data(), message.size());
    if (console.error != 0) {
        const std::string reason = std::string("    ") + std::strerror(console.error) + "\n";
        (void)!::write(STDERR_FILENO, reason.data(), reason.size());
    }
}

// Reports a nodelist that could not be read to its end. Returns false then.
bool close_nodelist() {
    if (!is_open(nodelist_file)) return close_old_list();
    const bool sound = !report_read_failure(nodelist_file, options.in_name);
    close_input(nodelist_file);
    return close_old_list() && sound;
}

// Closes the output; a file written beside its target takes its name only
// when `keep`. Reports an output that could not be written. Returns false
// then.
bool close_run_output(bool keep) {
    if (!run_output) return true;
    text_output& out = *run_output;
    run_output = nullptr;
    const bool kept = keep && !out.failed;
    if (close_output(out, kept)) {
        if (kept && &out == &output_file_stream && options.opt_echo && out.final_path != options.out_name)
            say("Packet written as %s\n", shown_name(out.final_path));
        return true;
    }
    if (&out == &console) {
        report_console_failure();
    } else {
        say("\n*** Error writing %s ***\n", shown_name(options.out_name));
        if (out.error != 0) say_reason(out.error);
    }
    return false;
}

// The /U update, before any file is opened: the lists it makes are the
// ones read. Then the nodelist and the output. Returns 0, or 1 when the run
// must stop.
int update_and_open_files() {
    std::string update_start;
    if (!options.diff_names.empty()) {
        update_request request{options.diff_names, std::nullopt, options.point_names};
        request.started_from = &update_start;
        if (options.have_input) request.old_list = options.in_name;
        const std::optional<update_result> updated = update_lists(request);
        if (!updated) return 1;
        if (updated->nodelist) {
            options.in_name = *updated->nodelist;
            options.have_input = true;
        }
        if (!updated->point_lists.empty()) options.point_names = updated->point_lists;
        options.update_only = !asks_for_listing();
        if (options.update_only) return 0;
    }
    if (options.opt_changes && !open_old_list(update_start)) return 1;
    if (const int opened = open_files(); opened != 0) return opened;
    // The pointlists are read with the nodelist open, whose zone they may take.
    return asks_for_extraction() && !read_run_pointlists(pointlists) ? abort_run() : 0;
}

}  // namespace

int run_karven(int argc, char** argv) {
    reset_run();
    prepare_signals();
    if (const int answered = answer_help_or_version(argc, argv); answered >= 0) return answered;

    options.net_number = "9999";
    const local_time started = read_local_time();
    const std::vector<std::string> arguments = join_switch_values(argc, argv);
    messages.quiet = asks_for_quiet(arguments);
    // Where the messages go follows from where the listing goes, which the
    // switches tell: until they are read, the banner and their warnings wait.
    hold_messages();
    progress("\n\n\t\t Karven v2.00 NodeList Output Formatter\n\n");
    progress("\n\t\tWelcome to KARVEN on %s\n", format_greeting_time(started));
    if (argc < 2) {
        say("\n*** ERROR *** NO ARGUMENTS SPECIFIED, KARVEN ABORTS\n\n");
        print_usage();
    } else {
        read_switches(arguments);
        // The default of --charset for runs that name none (cron's).
        if (const char* name = std::getenv("KARVEN_CHARSET"); name && *name && !options.charset_given) {
            const bool refused_before = status.shortfall;
            read_switch(std::string("--charset=") + name);
            if (status.shortfall && !refused_before) say("    (KARVEN_CHARSET in the environment)\n\n");
        }
    }
    // A refused switch leaves the run undone: what was asked is not known,
    // so nothing is read, made, replaced or posted.
    const bool refused = status.shortfall;
    choose_message_stream(listing_goes_to_standard_output());
    show_names_on_terminal();

    if (options.opt_shrink) {
        options.net_number = options.shrink_net;
        options.net_mode = true;
    }
    int result = argc < 2 ? 1 : 0;
    bool found = false;
    if (result == 0 && refused) {
        // A packet asked for and refused: whatever else the run would write
        // (a listing on the terminal, the /O folder as a file name, an
        // updated nodelist) is not what was asked.
        if (options.echo_given && !options.opt_echo) say("\nNO VALID ECHO INFORMATION, NOTHING WRITTEN\n");
        else say("\nNothing read or written: a switch above was refused\n");
    } else if (result == 0 && options.history_given) {
        result = run_history(found);
    } else if (result == 0) {
        result = update_and_open_files();
    }

    if (result == 0 && !refused && !options.update_only && !options.history_given) {
        found = process();
        check_nodelist_crc();
    }
    if (!close_nodelist()) result = 1;
    // A run that found nothing leaves last week's listing as it was.
    if (!close_run_output(result == 0 && found)) result = 1;
    if (!close_page_file(result == 0 && found)) result = 1;
    if (!close_run_database(result == 0 && found)) result = 1;
    progress("\nKARVEN ends.\n");
    if (result == 0 && status.shortfall) return 2;
    return result;
}

}  // namespace karven
