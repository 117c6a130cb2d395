// driver: the fixed sequence of a run.
#include "driver/driver.hpp"

#include "driver/files.hpp"
#include "driver/run_options.hpp"
#include "driver/run_status.hpp"
#include "driver/switches.hpp"
#include "extract/extract.hpp"
#include "nodelist/line_reader.hpp"
#include "nodelist/tokenizer.hpp"
#include "packet/packet.hpp"
#include "platform/clock.hpp"
#include "platform/output.hpp"

#include <cstdio>
#include <string>

namespace karven {

namespace {

constexpr const char* weekday_names[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* month_names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "Www Mmm DD HH:MM:SS YYYY\n"
std::string format_greeting_time(const local_time& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %d\n", weekday_names[t.weekday],
                  month_names[t.month], t.day, t.hour, t.minute, t.second, t.year);
    return text;
}

void print_usage() {
    say("\n*** ERROR *** NO ARGUMENTS SPECIFIED, KARVEN ABORTS\n\n");
    say("FORMAT IS:\n  KARVEN <arguments>    WHERE:\n ");
    say("  Arguments: \n");
    say("   /I<input_file> /O<output_file> /N<net number> /Csufae /D /L\n");
    say("   /S<system info> /K<zone>,<region>,<net> /Pnscypbf /T /A /R\n");
    say("   /E<echo_area>,<host_zone>,<host_net>,<host_node>,<your_zone>,<your_net>,<your_node>[,<password>]\n\n");
    say("Refer to program documentation for detailed explanations and examples.\n");
}

void reset_run() {
    reset_run_options();
    reset_run_status();
    reset_line_state();
    reset_listing_state();
    close_input(nodelist_file);
    if (is_open(output_file)) close_output(output_file);
    output_file = text_output{};
    out_file = nullptr;
    // A terminal that failed in an earlier run starts again with no failure.
    console = text_output{};
    open_console(console, "CON");
}

// The requested extraction functions, in their fixed order.
void process() {
    say("\nProcessing...\n");
    if (options.opt_echo) write_packet_header();
    if (options.opt_comments) extract_comments();
    // A form feed parts the comments from a following listing, except in a
    // packet and before a shrunk nodelist.
    if (options.sysinfo_mode && !options.opt_shrink) {
        if (options.opt_comments && !options.opt_echo) put_text(*out_file, "\f\n");
        rewind_input(nodelist_file);
        search_system_info();
    } else if (options.net_mode) {
        if (options.opt_comments && !options.opt_echo && !options.opt_shrink) put_text(*out_file, "\f\n");
        rewind_input(nodelist_file);
        list_net(options.net_number);
    }
    if (!options.opt_comments && !options.net_mode && !options.sysinfo_mode)
        say("\nNo Extraction Function Specified\n");
    if (options.opt_echo) write_message_trailer();
}

// A nodelist whose CRC is not the one its first line states is reported
// once the extraction is done; the rest of the file is read for it first
// when the extraction stopped early.
void check_nodelist_crc() {
    finish_first_pass(nodelist_file);
    const crc_check& crc = nodelist_file.crc;
    if (nodelist_file.failed || !crc_differs(crc)) return;
    say("\nWARNING Nodelist CRC is %s, its first line says %s: the nodelist may be damaged\n",
        std::to_string(crc.value), std::to_string(crc.stated));
    note_shortfall();
}

// Closes both streams; reports a nodelist that could not be read to its end
// and an output that could not be written. Returns false after either.
bool close_files() {
    bool sound = true;
    if (is_open(nodelist_file)) {
        if (nodelist_file.too_long) {
            say("\n*** Error reading %s: a line is longer than 64 MiB ***\n", options.in_name);
            sound = false;
        } else if (nodelist_file.failed) {
            say("\n*** Error reading %s ***\n", options.in_name);
            if (!nodelist_file.reason.empty()) say_reason(nodelist_file.reason);
            sound = false;
        }
        close_input(nodelist_file);
    }
    if (out_file) {
        const bool written = close_output(*out_file);
        if (!written) {
            say("\n*** Error writing %s ***\n", out_file == &console ? std::string("CON") : options.out_name);
            sound = false;
        }
        out_file = nullptr;
    }
    return sound;
}

}  // namespace

int run_karven(int argc, char** argv) {
    reset_run();
    options.net_number = "9999";
    const local_time started = read_local_time();
    say("\n\n\t\t Karven v2.00 NodeList Output Formatter\n\n");
    say("\n\t\tWelcome to KARVEN on %s\n", format_greeting_time(started));

    int result = 1;
    if (argc < 2) print_usage();
    else result = parse_command_line(argc, argv);

    if (options.opt_shrink) {
        options.net_number = options.shrink_net;
        options.net_mode = true;
    }
    if (result == 0) {
        process();
        check_nodelist_crc();
    }
    if (!close_files()) result = 1;
    say("\nKARVEN ends.\n");
    if (result == 0 && status.shortfall) return 2;
    return result;
}

}  // namespace karven
