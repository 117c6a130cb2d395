// layouts/figures: the nodelist in numbers, and the reports that show them.
//
// The figures are counted by the extraction (extract/stats) over the
// entries a run selects, and written here as a text report for people or as
// one JSON object; the page with charts is layouts/html_page. Names stay in
// the list's bytes, as it writes them (underscores and all), until a report
// writes them.
#pragma once

#include "platform/output.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace karven {

// The kinds of entry by their keyword; `other` is a keyword FTS-0005 does
// not know.
enum class figure_kind { zone, region, host, hub, node, pvt, hold, down, other };
constexpr std::size_t figure_kind_count = 9;

// "Zone", "Region", "Host", "Hub", "node", "Pvt", "Hold", "Down", "other".
[[nodiscard]] std::string_view figure_kind_name(figure_kind kind);

// A zone (number 0), a region or a net and the entries in it; `name` is
// the system name of its Zone, Region or Host entry.
struct place_count {
    int zone = -1;
    int number = -1;  // the region's or the net's; for a zone its own
    std::string name;
    long long entries = 0;
};

// A flag or a speed and the entries that carry it.
struct text_count {
    std::string text;
    long long entries = 0;
};

// The Internet protocols counted: binkp, binkp with a port in its flag,
// telnet, ifcico, vmodem and FTP.
enum class figure_protocol { ibn, ibn_port, itn, ifc, ivm, ift };
constexpr std::size_t figure_protocol_count = 6;

// "IBN", "IBN:port", "ITN", "IFC", "IVM", "IFT".
[[nodiscard]] std::string_view figure_protocol_flag(figure_protocol p);
// "binkp", "binkp on a port of its own", "telnet", ...
[[nodiscard]] std::string_view figure_protocol_meaning(figure_protocol p);

struct list_figures {
    std::string list_name;  // the nodelist's name as the header lines show it
    int day = -1;           // its day number; -1 when not known
    long long entries = 0;
    std::array<long long, figure_kind_count> kinds{};
    // Largest first, then by number.
    std::vector<place_count> zones, regions, nets;
    long long outside_zones = 0;  // entries before the first Zone entry, or of a zone of no number
    long long internet = 0;       // an IP flag (IBN, ITN, IFC, IVM, IFT, IP and their old names) or INA
    long long dial_up = 0;        // no such flag, and a phone number to dial
    long long unreachable = 0;    // neither: no such flag, and no number (-Unpublished-, 000-...)
    std::array<long long, figure_protocol_count> protocols{};
    std::vector<text_count> speeds;  // by speed, the slowest first; text that is no number last
    std::vector<text_count> flags;   // the most used first, at most most_used_flags
};

constexpr std::size_t most_used_flags = 20;

// "2:5020" (with the zone) or "2".
[[nodiscard]] std::string place_label(const place_count& p, bool with_zone);

// `text` of the list with its underscores as blanks.
[[nodiscard]] std::string blanked_name(std::string_view text);

// `text` of the list in UTF-8, converted from the list's character set.
[[nodiscard]] std::string list_text_in_utf8(std::string_view text);

// The figures as a text report, in the list's bytes like the other text
// layouts.
void write_figures_text(text_output& out, const list_figures& f);

// The figures as one JSON object on one line, its text in UTF-8.
void write_figures_json(text_output& out, const list_figures& f);

// The figures of the weeks of a history, a week a row: the head line,
// then one row per week (its date, its file and the counts of its entries
// by kind, reach and protocol).
void write_week_figures_head(text_output& out);
void write_week_figures_row(text_output& out, std::string_view date, std::string_view list, const list_figures& f);

// The same as one JSON array, an element per week: the week's figures
// object with its "date" and "file" first. `first` opens the array; the
// end closes it (an empty array when no week was written).
void write_week_figures_json(text_output& out, std::string_view date, std::string_view list, const list_figures& f,
                             bool first);
void write_week_figures_json_end(text_output& out, bool any);

}  // namespace karven
