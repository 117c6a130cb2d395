// The entry layouts: what write_entry writes for one nodelist line in each
// layout the switches choose, the positional columns and their warning, and
// the mailing labels. Every expected text is built from the column widths of
// each layout and compared byte for byte with the output file (CR LF).
#include "driver/run_options.hpp"
#include "driver/switches.hpp"
#include "layouts/layouts.hpp"
#include "nodelist/tokenizer.hpp"
#include "support/capture.hpp"
#include "support/difference.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace karven::test {
namespace {

// Each input line below ends in a bare LF or in nothing, so an expected text that ends in this
// also shows that the layout turned the LF into CR LF.
const std::string eol = "\r\n";

// Columns are right-aligned, so the padding stands before the text. "Sample BBS" has 10 characters
// in a column of 25 and is therefore written as b(15) followed by the name.
std::string b(std::size_t n) { return std::string(n, ' '); }

// The console text for one unknown positional letter, with its leading line feed and the blank
// line behind it. Only reading the switch is expected to give it; the tests that call write_entry
// with unknown letters expect an empty console.
std::string warning(char letter) {
    return std::string("\nWARNING Invalid Positional Switch Specified >") + letter + "<\n\n";
}

// An ordinary node: empty keyword, number 12, then system name, location,
// sysop name, phone number, baud rate and the flags CM and XA.
const std::string sample = ",12,Sample_BBS,Any_Town_ST,Pat_Sysop,1-555-555-0100,300,CM,XA\n";
// Has neither flags nor a line feed, so that with_flags and whole_line can append their own. It
// must stay equal to the start of `sample`, because the expected columns built for `sample` are
// reused for lines built from this.
const std::string sample_fields = ",12,Sample_BBS,Any_Town_ST,Pat_Sysop,1-555-555-0100,300";

// The sample in the column layout: 104 characters.
const std::string column_sample = b(4) + b(3) + "12" + b(15) + "Sample BBS" + b(10) + "Any Town ST" + b(12) +
                                  "Pat Sysop" + b(2) + "1-555-555-0100" + b(3) + "300" + " CM" + " XA";
// The sample's columns up to the baud rate, for entries without flags: 98.
const std::string column_no_flags = b(4) + b(3) + "12" + b(15) + "Sample BBS" + b(10) + "Any Town ST" + b(12) +
                                    "Pat Sysop" + b(2) + "1-555-555-0100" + b(3) + "300";
// The sample in the terse layout: 77 characters.
const std::string terse_sample =
    b(4) + b(3) + "12" + b(15) + "Sample BBS" + b(12) + "Pat Sysop" + b(2) + "1-555-555-0100" + b(3) + "300";
// The raw layout keeps commas, underscores and field lengths as they are; the line end is the one
// difference from `sample`.
const std::string sample_raw = ",12,Sample_BBS,Any_Town_ST,Pat_Sysop,1-555-555-0100,300,CM,XA" + eol;
// Two commas separate the three fields and twelve follow them, 14 in all. That is why an empty
// line in the dialing layout is expected as exactly 14 commas.
const std::string dial_sample = "Sample BBS,1-555-555-0100,300" + std::string(12, ',');
// The sample under the letters NSCYPBF: 127 characters.
const std::string nscypbf_sample = b(10) + "12" + b(15) + "Sample BBS" + b(10) + "Any Town ST" + b(12) + "Pat Sysop" +
                                   b(2) + "1-555-555-0100" + b(3) + "300" + " CM XA" + b(20);

// A 157-character entry: the sample's fields and 25 flags.
const std::string whole_line_flags =
    "CM,XA,MO,LO,V32B,V42B,V32T,VFC,MNP,H96,HST,ZYX,PEP,CSP,XB,XC,XP,XR,XW,XX,UISDNA,UISDNB,UISDNC,GUUCP,K";
// 55 characters of fields, one comma and 101 of flags make the 157, not counting the line feed.
// The column layout has to write all 25 flags, while the positional flags text has to stop early,
// so one line serves both limits.
const std::string whole_line = sample_fields + "," + whole_line_flags + "\n";
// Its flags in the positional flags text: 80 characters, up to UISDNA, which
// is the last that fits within 81.
const std::string whole_line_flags_text =
    "CM XA MO LO V32B V42B V32T VFC MNP H96 HST ZYX PEP CSP XB XC XP XR XW XX UISDNA ";

// Fields cut by their widths.
const std::string long_fields =
    ",12,Sample_BBS_With_A_Very_Long_Name,Any_Town_In_A_Long_Name,Pat_Sysop_Has_A_Long_Name,1-555-555-0100-999,"
    "115200,CM\n";

// The leading ";" makes it a comment. Every layout is expected to write nothing at all for it, not
// even a line end.
const std::string comment = ";S Nodelist for Friday\n";
// The keyword has six letters, more than the four characters the keyword gets in the column layout
// and in the positional N column, so both must cut it to "Regi".
const std::string region = "Region,5,Sample_Region,Any_Town_ST,Pat_Sysop,1-555-555-0100,9600,CM\n";

// With its blank it takes 41 of the 81 characters of the flags text and leaves 40. A second flag
// of 39 characters and its blank fit exactly; one of 40 would need 41 and is dropped.
const std::string a40(40, 'A');
// 30 characters, longer than any padded column but below the 80 that one field may hold, so the
// column layout must write it uncut.
const std::string long_flag = "U" + std::string(29, 'X');
// Five characters more than a field read keeps. The surplus must be skipped and not taken for
// another flag: with XA behind it, the column layout gives 80 Z, a blank and XA.
const std::string flag_85(85, 'Z');

// One value for each combination of switches, not for each result: shrink, shrink_terse and
// shrink_positional are all expected to end in the raw layout. A new value also needs its case in
// layout_name and in choose.
enum class layout { column, terse, dial, raw, positional, shrink, shrink_terse, shrink_dial, shrink_positional };

const char* layout_name(layout l) {
    switch (l) {
        case layout::column: return "column";
        case layout::terse: return "terse";
        case layout::dial: return "dial";
        case layout::raw: return "raw";
        case layout::positional: return "positional";
        case layout::shrink: return "shrink";
        case layout::shrink_terse: return "shrink_terse";
        case layout::shrink_dial: return "shrink_dial";
        case layout::shrink_positional: return "shrink_positional";
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above.
    // Leaving out a default lets a compiler that checks switches point at an enumerator without a
    // case.
    return "?";
}

// The layout that the switches of `l` choose.
entry_layout choose(layout l, const std::string& letters) {
    // A local object, so the global `options` stays untouched and the layout depends on nothing
    // but the mode and letters of the case.
    run_options o;
    // Set in every mode, not just the positional one. The shrink_positional row passes NSCYPBF and
    // still expects a raw line, which shows that the letters alone do not decide.
    o.positional_letters = letters;
    switch (l) {
        // No switch is set here: the column layout is what choose_entry_layout has to give for
        // default options.
        case layout::column: break;
        case layout::terse: o.opt_terse = true; break;
        case layout::dial: o.opt_dial = true; break;
        case layout::raw: o.opt_raw = true; break;
        case layout::positional: o.opt_positional = true; break;
        case layout::shrink: o.opt_shrink = true; break;
        case layout::shrink_terse: o.opt_shrink = o.opt_terse = true; break;
        case layout::shrink_dial: o.opt_shrink = o.opt_dial = true; break;
        case layout::shrink_positional: o.opt_shrink = o.opt_positional = true; break;
    }
    return choose_entry_layout(o);
}

// One row of the write_entry tables. The members are filled by position, so a new one belongs at
// the end or every row has to change.
struct entry_case {
    const char* name;
    layout mode;
    std::string letters;  // positional letters, as stored
    // Given with its line feed where the case wants one. Some rows leave it out on purpose,
    // because the raw layout then writes no line end while dialing and positional records still
    // get theirs.
    std::string line;
    std::string expected;  // output file bytes
    // Empty in every row, also where the letters include the unknown X or Q; a row would fail if
    // write_entry printed anything to the console.
    std::string console;   // console text
    // True for the column and terse layouts unless the line is a comment; false for dialing, raw
    // and positional lines and for comments in every layout. It is a fixed result of the call, not
    // the value found before it, as both starting values must lead to it.
    bool keep_after;       // keep_underscores after write_entry
};

// GoogleTest finds this by argument-dependent lookup and prints the name and layout of a failing
// row instead of the raw bytes of the struct.
void PrintTo(const entry_case& c, std::ostream* os) { *os << c.name << " (" << layout_name(c.mode) << ")"; }

class WriteEntry : public ::testing::TestWithParam<entry_case> {
protected:
    // `line` is global and the test changes it, so the state is reset after each case, also after
    // a failed one; no row can then depend on the row that ran before it.
    void TearDown() override {
        reset_run_options();
        reset_line_state();
    }
};

// Runs each case from both values of keep_underscores: the layout must not
// depend on what an earlier caller left there.
TEST_P(WriteEntry, WritesTheLineInItsLayout) {
    const entry_case& c = GetParam();
    for (bool keep_before : {true, false}) {
        SCOPED_TRACE(keep_before ? "keep_underscores 1 before" : "keep_underscores 0 before");
        const entry_layout chosen = choose(c.mode, c.letters);
        // Needed in both rounds: reading fields moves the cursor in `line`, and the second round
        // has to start again at the first field.
        set_line(c.line);
        // Assigned after set_line, so that the layout meets exactly this value whatever set_line
        // leaves in the flag.
        line.keep_underscores = keep_before;
        std::string out;
        // The file capture runs inside the console capture, so a single call of write_entry yields
        // both texts. `out` is declared outside because the inner lambda has to hand its result
        // past the outer one.
        std::string console_text =
            capture_console([&] { out = capture_output([&](text_output& to) { write_entry(to, chosen); }); });
        // EXPECT rather than ASSERT: when the bytes differ, the console text and the flag are
        // still compared, and the second round still runs.
        EXPECT_EQ(out, c.expected) << describe_difference(c.expected, out);
        EXPECT_EQ(console_text, c.console) << describe_difference(c.console, console_text);
        EXPECT_EQ(line.keep_underscores, c.keep_after);
    }
}

// Flags of a line for the positional flags text: `flags` joined by commas.
std::string with_flags(const std::vector<std::string>& flags) {
    // with_flags({"CM", "XA"}) gives exactly `sample`, and an empty list gives the sample without
    // flags. Each flag brings its own comma in front, so no trailing comma stands before the line
    // feed.
    std::string text = sample_fields;
    for (const std::string& f : flags) text += "," + f;
    return text + "\n";
}

// The widths add up as follows. Column: 4 + 5 + 25 + 21 + 21 + 16 + 6 = 98, and " CM XA" makes
// 104. Terse leaves out the location of 21 and the flags, which gives 77. Positional NSCYPBF: 12 +
// 25 + 21 + 21 + 16 + 6 + 26 = 127, where N joins a keyword of 7 and a number of 5.
INSTANTIATE_TEST_SUITE_P(
    WorkedExample, WriteEntry,
    ::testing::Values(
        entry_case{"column_104_characters", layout::column, "", sample, column_sample + eol, "", true},
        entry_case{"terse_77_characters", layout::terse, "", sample, terse_sample + eol, "", true},
        entry_case{"dialing_twelve_trailing_commas", layout::dial, "", sample, dial_sample + eol, "", false},
        entry_case{"raw_keeps_underscores", layout::raw, "", sample, sample_raw, "", false},
        entry_case{"positional_nscypbf_127_characters", layout::positional, "NSCYPBF", sample, nscypbf_sample + eol,
                   "", false},
        entry_case{"positional_psn", layout::positional, "PSN", sample,
                   b(2) + "1-555-555-0100" + b(15) + "Sample BBS" + b(10) + "12" + eol, "", false},
        entry_case{"positional_yxb_skips_x", layout::positional, "YXB", sample,
                   b(12) + "Pat Sysop" + b(3) + "300" + eol, "", false}),
    [](const auto& row) { return std::string(row.param.name); });

// Lines without content part the layouts. Column and terse write nothing when there is no first
// field, which also holds for two commas at the start, although one comma merely means an empty
// keyword. Dialing and positional still write a record of full shape, 14 commas or 127 blanks. Raw
// copies what is there: a line end for "\n", nothing for an empty line.
INSTANTIATE_TEST_SUITE_P(
    CommentAndEmptyLines, WriteEntry,
    ::testing::Values(
        entry_case{"comment_column", layout::column, "", comment, "", "", false},
        entry_case{"comment_terse", layout::terse, "", comment, "", "", false},
        entry_case{"comment_dial", layout::dial, "", comment, "", "", false},
        entry_case{"comment_raw", layout::raw, "", comment, "", "", false},
        entry_case{"comment_positional", layout::positional, "NSCYPBF", comment, "", "", false},
        entry_case{"comment_positional_bad_letter", layout::positional, "X", comment, "", "", false},
        entry_case{"comment_shrink", layout::shrink, "", comment, "", "", false},
        entry_case{"comment_shrink_dial", layout::shrink_dial, "", comment, "", "", false},
        entry_case{"newline_column", layout::column, "", "\n", "", "", true},
        entry_case{"newline_terse", layout::terse, "", "\n", "", "", true},
        entry_case{"newline_dial", layout::dial, "", "\n", std::string(14, ',') + eol, "", false},
        entry_case{"newline_raw", layout::raw, "", "\n", eol, "", false},
        entry_case{"newline_shrink", layout::shrink, "", "\n", eol, "", false},
        entry_case{"newline_positional", layout::positional, "NSCYPBF", "\n", b(127) + eol, "", false},
        entry_case{"empty_column", layout::column, "", "", "", "", true},
        entry_case{"empty_dial", layout::dial, "", "", std::string(14, ',') + eol, "", false},
        entry_case{"empty_raw", layout::raw, "", "", "", "", false},
        entry_case{"empty_positional", layout::positional, "NSCYPBF", "", b(127) + eol, "", false},
        entry_case{"two_leading_commas_column", layout::column, "", ",,12,Sample_BBS\n", "", "", true},
        entry_case{"raw_without_newline", layout::raw, "", ",12,Sample_BBS", ",12,Sample_BBS", "", false}),
    [](const auto& row) { return std::string(row.param.name); });

// A column that keeps one character less than its width holds a blank in front even when its text
// is cut: the system name is cut to 24 in a column of 25, the phone to 15 in 16, the speed to 5 in
// 6. Dialing records cut at the same lengths but do not pad. Flags in the column layout have no
// column width; only the limit of 80 for one field cuts them.
INSTANTIATE_TEST_SUITE_P(
    FieldWidths, WriteEntry,
    ::testing::Values(
        entry_case{"cut_fields_column", layout::column, "", long_fields,
                   b(4) + b(3) + "12" + " Sample BBS With A Very L" + " Any Town In A Long N" +
                       " Pat Sysop Has A Long" + " 1-555-555-0100-" + " 11520" + " CM" + eol,
                   "", true},
        entry_case{"cut_fields_terse", layout::terse, "", long_fields,
                   b(4) + b(3) + "12" + " Sample BBS With A Very L" + " Pat Sysop Has A Long" + " 1-555-555-0100-" +
                       " 11520" + eol,
                   "", true},
        entry_case{"cut_fields_dial", layout::dial, "", long_fields,
                   "Sample BBS With A Very L,1-555-555-0100-,11520" + std::string(12, ',') + eol, "", false},
        entry_case{"cut_fields_positional", layout::positional, "NSCYPBF", long_fields,
                   b(10) + "12" + " Sample BBS With A Very L" + " Any Town In A Long N" + " Pat Sysop Has A Long" +
                       " 1-555-555-0100-" + " 11520" + " CM " + b(22) + eol,
                   "", false},
        entry_case{"no_flags_column", layout::column, "", sample_fields + "\n", column_no_flags + eol, "", true},
        entry_case{"region_keyword_cut_to_four", layout::column, "", region,
                   "Regi" + b(4) + "5" + b(12) + "Sample Region" + b(10) + "Any Town ST" + b(12) + "Pat Sysop" +
                       b(2) + "1-555-555-0100" + "  9600" + " CM" + eol,
                   "", true},
        entry_case{"region_keyword_positional_n", layout::positional, "NB", region,
                   b(3) + "Regi" + b(4) + "5" + "  9600" + eol, "", false},
        entry_case{"long_flag_whole_in_column", layout::column, "", with_flags({"CM", long_flag, "XA"}),
                   column_no_flags + " CM " + long_flag + " XA" + eol, "", true},
        entry_case{"flag_over_80_cut_to_80_in_column", layout::column, "", with_flags({flag_85, "XA"}),
                   column_no_flags + " " + std::string(80, 'Z') + " XA" + eol, "", true},
        entry_case{"whole_157_character_line_column", layout::column, "", whole_line,
                   column_no_flags +
                       " CM XA MO LO V32B V42B V32T VFC MNP H96 HST ZYX PEP CSP XB XC XP XR XW XX UISDNA UISDNB UISDNC"
                       " GUUCP K" +
                       eol,
                   "", true},
        entry_case{"whole_157_character_line_terse", layout::terse, "", whole_line, terse_sample + eol, "", true}),
    [](const auto& row) { return std::string(row.param.name); });

// Numbers go up to 32767 and speeds up to 33600: a number of five
// characters fills its column, a speed of five keeps a blank before it, and
// a longer value (a damaged list) is cut at five. Columns: keyword 1-4,
// number 5-9, ..., phone 77-92, baud rate 93-98.
std::string entry_of(const std::string& keyword, const std::string& number, const std::string& baud) {
    // Number and speed are the values under test; the fields between them stay fixed so that
    // `middle` fits every such entry. The flag CM at the end shows in the column rows that the
    // text behind the speed is not pushed out of place.
    return keyword + "," + number + ",Sample_BBS,Any_Town_ST,Pat_Sysop,1-555-555-0100," + baud + ",CM\n";
}
// The columns between number and speed: 25 + 21 + 21 + 16 = 83 characters. A number or speed that
// took one character too many would shift this block or what follows it.
const std::string middle = b(15) + "Sample BBS" + b(10) + "Any Town ST" + b(12) + "Pat Sysop" + b(2) + "1-555-555-0100";
// The same stretch without the location column, 62 characters, as the terse layout has it.
const std::string terse_middle = b(15) + "Sample BBS" + b(12) + "Pat Sysop" + b(2) + "1-555-555-0100";
// The phone number has fifteen characters, the most its column keeps, and the number and the speed
// have five each, so three columns are at their limit in one line.
const std::string full_phone_entry = ",11200,Sample_BBS,Any_Town_ST,Pat_Sysop,7-495-797-26813,33600,CM\n";
// Stops before the phone column, unlike `middle`, because the rows spell out the phone with the
// one blank left in front of it.
const std::string full_phone_middle = b(15) + "Sample BBS" + b(10) + "Any Town ST" + b(12) + "Pat Sysop";
const std::string full_phone_terse_middle = b(15) + "Sample BBS" + b(12) + "Pat Sysop";

// The number column has no blank of its own: a number of five stands directly behind the keyword,
// as in " Hub12000". The positional N column differs only in its keyword part, 7 characters wide
// instead of 4, which is why the same entry starts with four blanks there and with one here.
INSTANTIATE_TEST_SUITE_P(
    FourAndFiveCharacters, WriteEntry,
    ::testing::Values(
        entry_case{"node_of_four_column", layout::column, "", entry_of("", "1200", "9600"),
                   b(4) + " 1200" + middle + "  9600 CM" + eol, "", true},
        entry_case{"node_of_five_column", layout::column, "", entry_of("", "11200", "33600"),
                   b(4) + "11200" + middle + " 33600 CM" + eol, "", true},
        entry_case{"hub_of_five_column", layout::column, "", entry_of("Hub", "12000", "14400"),
                   " Hub12000" + middle + " 14400 CM" + eol, "", true},
        entry_case{"host_of_five_column", layout::column, "", entry_of("Host", "10000", "2400"),
                   "Host10000" + middle + "  2400 CM" + eol, "", true},
        entry_case{"six_characters_cut_at_five_column", layout::column, "", entry_of("", "123456", "115200"),
                   b(4) + "12345" + middle + " 11520 CM" + eol, "", true},
        entry_case{"node_of_four_terse", layout::terse, "", entry_of("", "1200", "9600"),
                   b(4) + " 1200" + terse_middle + "  9600" + eol, "", true},
        entry_case{"hub_of_five_terse", layout::terse, "", entry_of("Hub", "12000", "33600"),
                   " Hub12000" + terse_middle + " 33600" + eol, "", true},
        entry_case{"speed_of_four_dial", layout::dial, "", entry_of("", "1200", "9600"),
                   "Sample BBS,1-555-555-0100,9600" + std::string(12, ',') + eol, "", false},
        entry_case{"speed_of_five_dial", layout::dial, "", entry_of("", "11200", "33600"),
                   "Sample BBS,1-555-555-0100,33600" + std::string(12, ',') + eol, "", false},
        entry_case{"speed_of_six_cut_dial", layout::dial, "", entry_of("", "11200", "115200"),
                   "Sample BBS,1-555-555-0100,11520" + std::string(12, ',') + eol, "", false},
        entry_case{"node_and_speed_of_four_positional", layout::positional, "NB", entry_of("", "1200", "9600"),
                   b(7) + " 1200" + "  9600" + eol, "", false},
        entry_case{"hub_and_speed_of_five_positional", layout::positional, "NB", entry_of("Hub", "12000", "33600"),
                   b(4) + "Hub" + "12000" + " 33600" + eol, "", false},
        entry_case{"host_of_five_positional_no_flags", layout::positional, "NF", entry_of("Host", "10000", "300"),
                   b(3) + "Host" + "10000" + " CM" + b(23) + eol, "", false},
        entry_case{"six_characters_cut_at_five_positional", layout::positional, "NB",
                   entry_of("", "123456", "115200"), b(7) + "12345" + " 11520" + eol, "", false},
        // A phone of fifteen characters and a speed of five stay apart.
        entry_case{"full_phone_and_speed_of_five_column", layout::column, "", full_phone_entry,
                   b(4) + "11200" + full_phone_middle + " 7-495-797-26813" + " 33600" + " CM" + eol, "", true},
        entry_case{"full_phone_and_speed_of_five_terse", layout::terse, "", full_phone_entry,
                   b(4) + "11200" + full_phone_terse_middle + " 7-495-797-26813" + " 33600" + eol, "", true},
        entry_case{"full_phone_and_speed_of_five_positional", layout::positional, "PB", full_phone_entry,
                   " 7-495-797-26813" + std::string(" 33600") + eol, "", false}),
    [](const auto& row) { return std::string(row.param.name); });

// The flags text holds the flags in line order, each with one blank behind
// it, up to 81 characters; from the first flag that does not fit, no flag is
// written. The letters around F write their fields as always.
INSTANTIATE_TEST_SUITE_P(
    PositionalColumns, WriteEntry,
    ::testing::Values(
        entry_case{"flags_text_of_exactly_81", layout::positional, "FB", with_flags({a40, std::string(39, 'B')}),
                   " " + a40 + " " + std::string(39, 'B') + " " + "   300" + eol, "", false},
        entry_case{"flag_one_past_81_dropped", layout::positional, "FB", with_flags({a40, std::string(40, 'B')}),
                   " " + a40 + " " + "   300" + eol, "", false},
        entry_case{"flags_after_the_first_misfit_dropped", layout::positional, "FB",
                   with_flags({a40, std::string(37, 'B'), "CCCCC", "D"}),
                   " " + a40 + " " + std::string(37, 'B') + " " + "   300" + eol, "", false},
        entry_case{"flag_over_80_read_as_80", layout::positional, "F", with_flags({flag_85}),
                   " " + std::string(80, 'Z') + " " + eol, "", false},
        entry_case{"whole_157_character_line", layout::positional, "NSCYPBF", whole_line,
                   nscypbf_sample.substr(0, 101) + " " + whole_line_flags_text + eol, "", false},
        entry_case{"no_flags_f_is_26_blanks", layout::positional, "BFB", sample_fields + "\n",
                   "   300" + b(26) + "   300" + eol, "", false},
        entry_case{"letter_repeated", layout::positional, "SS", sample,
                   b(15) + "Sample BBS" + b(15) + "Sample BBS" + eol, "", false},
        entry_case{"empty_letter_string", layout::positional, "", sample, eol, "", false},
        entry_case{"every_letter_invalid", layout::positional, "XQ", sample, eol, "", false}),
    [](const auto& row) { return std::string(row.param.name); });

// /K writes raw lines unless /D asks for dialing records.
INSTANTIATE_TEST_SUITE_P(
    ShrunkNodelist, WriteEntry,
    ::testing::Values(
        entry_case{"shrink_alone_raw", layout::shrink, "", sample, sample_raw, "", false},
        entry_case{"shrink_with_terse_raw", layout::shrink_terse, "", sample, sample_raw, "", false},
        entry_case{"shrink_with_positional_raw", layout::shrink_positional, "NSCYPBF", sample, sample_raw,
                   "", false},
        entry_case{"shrink_with_dial_dialing", layout::shrink_dial, "", sample, dial_sample + eol, "", false}),
    [](const auto& row) { return std::string(row.param.name); });

// A listing of a whole nodelist writes far more than the output buffer
// holds: entries that straddle a buffer boundary come out whole.
TEST(ColumnListing, ManyEntriesPastTheOutputBuffer) {
    // A default entry_layout is the column layout, so no options are needed.
    const entry_layout columns;
    std::string expected;
    std::string out = capture_output([&](text_output& to) {
        for (int i = 0; i < 2000; ++i) {
            // Set again for each entry, as write_entry reads through the one global `line` and
            // leaves its cursor behind the fields it has read. The two entries differ in length,
            // 106 and 202 characters with their line ends.
            set_line(sample);
            write_entry(to, columns);
            set_line(whole_line);
            write_entry(to, columns);
        }
    });
    std::string whole_flags = whole_line_flags;
    // The column layout writes one blank before each flag and no comma, so all 25 flags appear as
    // the original list with blanks in place of commas. The limit of 81 characters belongs to the
    // positional flags text and does not apply here.
    for (char& c : whole_flags)
        if (c == ',') c = ' ';
    for (int i = 0; i < 2000; ++i) expected += column_sample + eol + column_no_flags + " " + whole_flags + eol;
    // Guards the test itself: 2000 rounds of 106 + 202 characters give 616,000, well above
    // 262,144. With fewer rounds or shorter lines the comparison could pass without testing a full
    // buffer.
    ASSERT_GT(expected.size(), 256u * 1024u);
    EXPECT_EQ(out, expected) << describe_difference(expected, out);
    reset_line_state();
}

// The letters are checked when /P is read (once a run): the layout writes
// no column for an unknown one and says nothing, entry after entry.
TEST(PositionalWarning, IsNotRepeatedForEveryEntry) {
    run_options o;
    o.opt_positional = true;
    // Set directly instead of through read_switch, so the check made when the switch is read does
    // not run. X stands between two known letters and Q at the end, so that a gap in either place
    // would show.
    o.positional_letters = "YXBQ";
    const entry_layout positional = choose_entry_layout(o);
    std::string out;
    std::string console_text = capture_console([&] {
        out = capture_output([&](text_output& to) {
            set_line(sample);
            write_entry(to, positional);
            // A second, different entry, because a warning given once for each entry could only be
            // told from a single one by writing more than one.
            set_line(region);
            write_entry(to, positional);
        });
    });
    // Each line is the Y column of 21 and the B column of 6, with nothing for X or Q. The line end
    // follows the speed directly.
    std::string expected_out = b(12) + "Pat Sysop" + b(3) + "300" + eol + b(12) + "Pat Sysop" + "  9600" + eol;
    // Left empty on purpose: the console must stay silent for both entries.
    std::string expected_console;
    EXPECT_EQ(out, expected_out) << describe_difference(expected_out, out);
    EXPECT_EQ(console_text, expected_console) << describe_difference(expected_console, console_text);
    reset_run_options();
}

// The letters as the /P switch stores them: upper-cased, at most seven
// (more are warned of), ending at a comma.
struct letters_case {
    const char* name;
    // As typed, with its leading "/" or "-"; both forms are accepted.
    std::string argument;
    // What must be stored after reading. An unknown letter is kept here, as "YXB" shows, and is
    // passed over only when the entry is written.
    std::string letters;
    std::string expected;
    // The defaults of this member and the next let ordinary rows stop after the expected text;
    // only rows with a warning or a refused switch fill them in.
    std::string console = "";
    bool chosen = true;  // the positional layout is chosen
};

void PrintTo(const letters_case& c, std::ostream* os) { *os << c.name << " " << c.argument; }

class PositionalSwitch : public ::testing::TestWithParam<letters_case> {
protected:
    void TearDown() override {
        // Matters here more than in WriteEntry: read_switch changes the global options, and
        // letters left there would choose the layout of later tests that use them.
        reset_run_options();
        reset_line_state();
    }
};

TEST_P(PositionalSwitch, SelectsTheColumns) {
    const letters_case& c = GetParam();
    // The test also starts from default options, so that what it finds in `options` comes from
    // this one argument.
    reset_run_options();
    std::string console_text = capture_console([&] { read_switch(c.argument); });
    EXPECT_EQ(console_text, c.console);
    // Checked apart from the letters, because a refused "/P" has to leave the positional layout
    // off and not turn it on with an empty letter string.
    EXPECT_EQ(options.opt_positional, c.chosen);
    EXPECT_EQ(options.positional_letters, c.letters);
    set_line(sample);
    // Built from the global options that read_switch filled, so the row covers the whole way from
    // the argument to the bytes written.
    const entry_layout chosen = choose_entry_layout(options);
    std::string out = capture_output([&](text_output& to) { write_entry(to, chosen); });
    EXPECT_EQ(out, c.expected) << describe_difference(c.expected, out);
}

// The warning for eight letters quotes all of them although only seven are stored, so the final S
// gives no second system name column. A bare "/P" falls back to the column layout. In "/Pys,c" the
// comma ends the letters, and the c behind it adds no location column.
INSTANTIATE_TEST_SUITE_P(
    Letters, PositionalSwitch,
    ::testing::Values(letters_case{"lower_case", "/pnscypbf", "NSCYPBF", nscypbf_sample + eol},
                      letters_case{"mixed_case_dash", "-PnScYpBf", "NSCYPBF", nscypbf_sample + eol},
                      letters_case{"eight_letters_keep_seven", "/PNSCYPBFS", "NSCYPBF", nscypbf_sample + eol,
                                   "WARNING Only seven positional letters are used >NSCYPBFS<\n\n"},
                      letters_case{"empty_letter_string_refused", "/P", "", column_sample + eol,
                                   "WARNING Empty value for >/P<\n\n", false},
                      letters_case{"invalid_letter_warned_when_read", "/Pyxb", "YXB",
                                   b(12) + "Pat Sysop" + b(3) + "300" + eol, warning('X')},
                      letters_case{"comma_ends_letters", "/Pys,c", "YS",
                                   b(12) + "Pat Sysop" + b(15) + "Sample BBS" + eol}),
    [](const auto& row) { return std::string(row.param.name); });

// One line of a label: SO, the indentation, the text and an empty line.
std::string label_line(std::size_t indent, const std::string& text) { return "\x0e" + b(indent) + text + eol + eol; }

struct label_case {
    const char* name;
    std::string line;
    // Written before the slash and cut to five characters, but otherwise unchanged. It is ignored
    // for a Zone, Region or Host line, whose own number takes its place.
    std::string net_text;
    std::string expected;
};

void PrintTo(const label_case& c, std::ostream* os) { *os << c.name; }

class LabelEntry : public ::testing::TestWithParam<label_case> {
protected:
    // Only the line state is reset, as this test takes a default entry_layout and does not touch
    // the options.
    void TearDown() override { reset_line_state(); }
};

// The label reads its fields with underscores as blanks whatever the flag
// was, and leaves keep_underscores at 1.
TEST_P(LabelEntry, WritesThreeCentredLines) {
    const label_case& c = GetParam();
    for (bool keep_before : {true, false}) {
        SCOPED_TRACE(keep_before ? "keep_underscores 1 before" : "keep_underscores 0 before");
        // Set again in each round, since writing a label reads the fields of `line` and the second
        // round needs them from the start.
        set_line(c.line);
        line.keep_underscores = keep_before;
        std::string out = capture_output([&](text_output& to) { write_label_entry(to, entry_layout{}, c.net_text); });
        EXPECT_EQ(out, c.expected) << describe_difference(c.expected, out);
        // Checked in both rounds, so a label that merely restored the earlier value would fail in
        // the round that starts from false.
        EXPECT_TRUE(line.keep_underscores);
    }
}

std::string label_for(const std::string& sysop, const std::string& system, const std::string& number) {
    // The parameters come in the order of the label's lines, sysop, system, number, while the
    // entry needs number, system, location, sysop. The empty keyword makes it an ordinary node, so
    // its number appears behind the slash.
    return "," + number + "," + system + ",Any_Town_ST," + sysop + ",1-555-555-0100,300,CM\n";
}

// The indentation of the two names agrees with half of 17 minus the length, rounded down and not
// below 0: 9 characters give 4, 15 give 1, 16 or more give 0, and an empty name gives 8. The third
// line depends only on the digits of the node number, not on the net text: none or 1 give 6, 2 or
// 3 give 5, 4 or 5 give 4. Names are cut at 20 for the sysop and 24 for the system. A missing
// field still gets its line, so a label keeps three.
INSTANTIATE_TEST_SUITE_P(
    Labels, LabelEntry,
    ::testing::Values(
        label_case{"worked_example_250_12", sample, "250",
                   label_line(4, "Pat Sysop") + label_line(3, "Sample BBS") + label_line(5, "250/12")},
        label_case{"sysop_of_15_indented_1", label_for("Patricia_Sysops", "Sample_BBS", "12"), "250",
                   label_line(1, "Patricia Sysops") + label_line(3, "Sample BBS") + label_line(5, "250/12")},
        label_case{"sysop_of_16_indented_0", label_for("Patricia_Q_Sysop", "Sample_BBS", "12"), "250",
                   label_line(0, "Patricia Q Sysop") + label_line(3, "Sample BBS") + label_line(5, "250/12")},
        label_case{"sysop_of_17_indented_0", label_for("Patricia_Q_Sysops", "Sample_BBS", "12"), "250",
                   label_line(0, "Patricia Q Sysops") + label_line(3, "Sample BBS") + label_line(5, "250/12")},
        label_case{"sysop_of_20_indented_0", label_for("Patricia_Q_Sysop_III", "Sample_BBS", "12"), "250",
                   label_line(0, "Patricia Q Sysop III") + label_line(3, "Sample BBS") + label_line(5, "250/12")},
        label_case{"sysop_of_26_cut_to_20", label_for("Patricia_Quinn_Sysop_Third", "Sample_BBS", "12"), "250",
                   label_line(0, "Patricia Quinn Sysop") + label_line(3, "Sample BBS") + label_line(5, "250/12")},
        label_case{"system_of_24_whole", label_for("Pat_Sysop", "Sample_Bulletin_Board_XY", "12"), "250",
                   label_line(4, "Pat Sysop") + label_line(0, "Sample Bulletin Board XY") + label_line(5, "250/12")},
        label_case{"system_of_30_cut_to_24", label_for("Pat_Sysop", "Sample_Bulletin_Board_System_X", "12"), "250",
                   label_line(4, "Pat Sysop") + label_line(0, "Sample Bulletin Board Sy") + label_line(5, "250/12")},
        label_case{"number_of_1_digit_indented_6", label_for("Pat_Sysop", "Sample_BBS", "7"), "250",
                   label_line(4, "Pat Sysop") + label_line(3, "Sample BBS") + label_line(6, "250/7")},
        label_case{"number_of_3_digits_indented_5", label_for("Pat_Sysop", "Sample_BBS", "123"), "250",
                   label_line(4, "Pat Sysop") + label_line(3, "Sample BBS") + label_line(5, "250/123")},
        label_case{"number_of_4_digits_indented_4", label_for("Pat_Sysop", "Sample_BBS", "1234"), "250",
                   label_line(4, "Pat Sysop") + label_line(3, "Sample BBS") + label_line(4, "250/1234")},
        label_case{"number_of_5_digits_indented_4", label_for("Pat_Sysop", "Sample_BBS", "11200"), "5020",
                   label_line(4, "Pat Sysop") + label_line(3, "Sample BBS") + label_line(4, "5020/11200")},
        label_case{"number_of_6_cut_to_5", label_for("Pat_Sysop", "Sample_BBS", "123456"), "250",
                   label_line(4, "Pat Sysop") + label_line(3, "Sample BBS") + label_line(4, "250/12345")},
        label_case{"empty_net_text", sample, "",
                   label_line(4, "Pat Sysop") + label_line(3, "Sample BBS") + label_line(5, "/12")},
        label_case{"net_text_written_unchanged", sample, "1_2*",
                   label_line(4, "Pat Sysop") + label_line(3, "Sample BBS") + label_line(5, "1_2*/12")},
        // A head entry is node 0 of its own net, whatever net text it is given.
        label_case{"host_entry_is_node_0", "Host,5020,Sample_Host,Any_Town_ST,Pat_Sysop,1-555-555-0100,9600\n",
                   "5020", label_line(4, "Pat Sysop") + label_line(3, "Sample Host") + label_line(6, "5020/0")},
        label_case{"region_entry_is_node_0", "Region,50,Sample_Region,Any_Town_ST,Pat_Sysop,1-555-555-0100,9600\n",
                   "2", label_line(4, "Pat Sysop") + label_line(2, "Sample Region") + label_line(6, "50/0")},
        label_case{"zone_entry_is_node_0", "Zone,2,Sample_Zone,Any_Town_ST,Pat_Sysop,1-555-555-0100,9600\n", "",
                   label_line(4, "Pat Sysop") + label_line(3, "Sample Zone") + label_line(6, "2/0")},
        label_case{"host_number_cut_to_5", "Host,123456,Sample_Host,Any_Town_ST,Pat_Sysop\n", "123456",
                   label_line(4, "Pat Sysop") + label_line(3, "Sample Host") + label_line(6, "12345/0")},
        label_case{"longer_keyword_is_no_head", "RegionX,12,Sample_BBS,Any_Town_ST,Pat_Sysop\n", "250",
                   label_line(4, "Pat Sysop") + label_line(3, "Sample BBS") + label_line(5, "250/12")},
        label_case{"net_text_of_6_cut_to_5", sample, "123456",
                   label_line(4, "Pat Sysop") + label_line(3, "Sample BBS") + label_line(5, "12345/12")},
        label_case{"missing_sysop_name", ",12,Sample_BBS,Any_Town_ST\n", "250",
                   label_line(8, "") + label_line(3, "Sample BBS") + label_line(5, "250/12")},
        label_case{"empty_line", "\n", "250", label_line(8, "") + label_line(8, "") + label_line(6, "250/")}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace karven::test
