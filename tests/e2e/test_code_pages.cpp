// The code page of a list, told without being named: lists in cp866,
// windows-1251, KOI8-R, cp437 and UTF-8, from a file and from a pipe, each
// read into JSON records in the right letters; KARVEN_CHARSET and
// --charset say it instead.
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <iconv.h>
#include <string>
#include <vector>

namespace karven::test {
namespace {

// `text` from one character set into another, as iconv does it.
std::string recode(const std::string& text, const std::string& from, const std::string& to) {
    iconv_t cd = ::iconv_open(to.c_str(), from.c_str());
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from << " to " << to;
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string in = text, out(text.size() * 4 + 16, '\0');
    char* src = in.data();
    std::size_t src_left = in.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    const bool whole = ::iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<std::size_t>(-1);
    ::iconv_close(cd);
    EXPECT_TRUE(whole) << "not all of the text is in " << to << ": " << text;
    out.resize(out.size() - dst_left);
    return out;
}

// Entries as zone 2 lists hold them, and the comments above them.
const std::vector<std::string> russian = {
    ",1200,Станция_Москва,Москва,Иван_Петров,7-495-123-4567,33600,CM,XA,V34,IBN",
    ",1201,Уральский_узел,Екатеринбург,Сергей_Кузнецов,7-343-222-1100,33600,CM,IBN",
    ",1202,Новосибирск_BBS,Новосибирск,Алексей_Смирнов,7-383-210-0000,14400,MO",
    ",1203,Северная_Пальмира,Санкт-Петербург,Наталья_Жукова,7-812-555-0101,33600,CM,V34",
};
const std::vector<std::string> ukrainian = {
    ",1200,Київська_станція,Київ,Олександр_Шевченко,380-44-555-1234,33600,CM",
    ",1201,Одеса_BBS,Одеса,Юрій_Коваленко,380-48-700-1122,9600,XA",
    ",1202,Львівський_вузол,Львів,Богдан_Ґудзь,380-32-240-0000,33600,CM,IBN",
    ",1203,Харків_Point,Харків,Євген_Мельник,380-57-700-1122,9600,XA",
};
const std::vector<std::string> german = {
    ",1200,Björns_Mailbox,München,Björn_Müller,49-89-1234567,33600,CM,XA",
    ",1201,Grüne_Wiese,Köln,Jürgen_Schäfer,49-221-987654,33600,CM",
    ",1202,Bärenhöhle,Nürnberg,Günter_Weiß,49-911-555555,9600,XA",
    ",1203,Straßenbahn,Düsseldorf,Jörg_Größer,49-211-444444,14400,V32B",
};
// The box a zone 2 list draws around its title: taken alone, the detector
// reads box drawing as EUC-JP.
const std::vector<std::string> box_header = {
    ";S ╔══════════════════════════════════════════╗",
    ";S ║  Узловой список сети FidoNet, зона 2     ║",
    ";S ╠══════════════════════════════════════════╣",
    ";S ║                                          ║",
    ";S ║                                          ║",
    ";S ╚══════════════════════════════════════════╝",
};
const std::vector<std::string> german_box = {";S ╔════════════════╗ Straße 5, Düsseldorf", ";S ╚════════════════╝"};

struct code_page_case {
    const char* name;
    const char* code_page;                 // the list's bytes, as iconv names it
    std::vector<std::string> comments;     // in UTF-8
    std::vector<std::string> entries;      // in UTF-8
    bool piped = false;                    // read from standard input
    std::size_t ascii_before = 0;          // this many ASCII entries come first
    std::vector<std::string> switches;
    const char* environment = nullptr;     // KARVEN_CHARSET
    const char* read_as = nullptr;         // when the list is to be read in another set
    int status = 0;
    bool refused = false;                  // the set named is refused: nothing is written
};

void PrintTo(const code_page_case& c, std::ostream* os) { *os << c.name; }

class CodePage : public ::testing::TestWithParam<code_page_case> {};

std::string text_of(std::string field) {
    for (char& ch : field)
        if (ch == '_') ch = ' ';
    return field;
}

// The "system", "location" and "sysop" of a record of the entry `line`.
std::string record_part(const std::string& line) {
    std::vector<std::string> fields;
    for (std::size_t from = 0;;) {
        const std::size_t comma = line.find(',', from);
        fields.push_back(line.substr(from, comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return "\"system\":\"" + text_of(fields[2]) + "\",\"location\":\"" + text_of(fields[3]) + "\",\"sysop\":\"" +
           text_of(fields[4]) + "\"";
}

TEST_P(CodePage, IsToldAndConverted) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const code_page_case& c = GetParam();
    std::vector<std::string> lines = {"Zone,2,Zone_Two,Somewhere,Zed,1-1,300", "Host,5020,Net_5020,Moscow,Host,7-495-1,9600"};
    lines.insert(lines.end(), c.comments.begin(), c.comments.end());
    for (std::size_t n = 1; n <= c.ascii_before; ++n)
        lines.push_back("," + std::to_string(2000 + n) + ",Plain_Node,Some_City,Plain_Sysop,7-495-555-0000,9600,CM");
    lines.insert(lines.end(), c.entries.begin(), c.entries.end());
    const std::string list = recode(dos_text(lines), "UTF-8", c.code_page);

    scratch_dir dir;
    dir.write("NODELIST.TXT", list);
    std::vector<std::string> args = {c.piped ? "/I-" : "/INODELIST.TXT", "/J", "/Oout.json", "-q"};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    if (c.environment) ::setenv("KARVEN_CHARSET", c.environment, 1);
    const program_result r = run_karven(dir, {.args = args, .input = c.piped ? list : std::string()});
    ::unsetenv("KARVEN_CHARSET");
    EXPECT_EQ(r.status, c.status) << r.console;
    if (c.refused) {
        EXPECT_NE(r.console.find("WARNING Unknown character set >"), std::string::npos) << r.console;
        if (c.environment) {
            EXPECT_NE(r.console.find("    (KARVEN_CHARSET in the environment)\n"), std::string::npos) << r.console;
        }
        EXPECT_FALSE(dir.exists("out.json")) << "a refused set writes nothing";
        return;
    }
    const std::string records = dir.read("out.json");
    for (const std::string& entry : c.entries) {
        const std::string expected =
            c.read_as ? recode(recode(entry, "UTF-8", c.code_page), c.read_as, "UTF-8") : entry;
        EXPECT_NE(records.find(record_part(expected)), std::string::npos)
            << record_part(expected) << "\nis not among the records:\n" << records.substr(0, 2000);
    }
    std::size_t count = 0;
    for (char ch : records) count += ch == '\n';
    EXPECT_EQ(count, 2 + c.ascii_before + c.entries.size()) << "each entry is one record";
}

INSTANTIATE_TEST_SUITE_P(
    Lists, CodePage,
    ::testing::Values(
        code_page_case{"cp866_under_a_box_of_comments", "CP866", box_header, russian},
        code_page_case{"cp866_from_a_pipe", "CP866", box_header, russian, true},
        code_page_case{"windows_1251", "WINDOWS-1251", {";A Вузловий список мережі"}, ukrainian},
        code_page_case{"koi8_r", "KOI8-R", {";A Узел работает круглосуточно"}, russian},
        code_page_case{"koi8_r_from_a_pipe", "KOI8-R", {}, russian, true},
        // The detector has no model of cp437: its answer for a German
        // list (ISO-8859-1, IBM852, ...) is not taken, cp437 is.
        code_page_case{"cp437_umlauts_and_boxes", "CP437", german_box, german},
        code_page_case{"cp437_from_a_pipe", "CP437", german_box, german, true},
        code_page_case{"utf8", "UTF-8", box_header, {russian[0], german[0], ukrainian[0], german[3]}},
        code_page_case{"utf8_from_a_pipe", "UTF-8", {}, {russian[1], german[1]}, true},
        // A pipe is judged by its first quarter megabyte: one without a
        // byte above 127 there is UTF-8 until a byte shows it is not, then
        // cp437.
        code_page_case{"pipe_with_cp437_after_the_first_block", "CP437", {}, german, true, 5000},
        code_page_case{"pipe_with_utf8_after_the_first_block", "UTF-8", {}, russian, true, 5000},
        code_page_case{"file_with_cp866_far_from_its_start", "CP866", {}, russian, false, 5000},
        // A file is sampled on past its first block that is no UTF-8.
        code_page_case{"file_with_a_box_first_and_cp866_far_on", "CP866", {box_header[0]}, russian, false, 5000},
        // Named, the set is not guessed; a switch overrides the environment.
        code_page_case{"environment_names_the_set", "CP866", {}, russian, false, 0, {}, "cp437", "CP437"},
        code_page_case{"switch_with_a_blank_overrides_the_environment", "CP866", {}, russian, false, 0,
                       {"--charset", "koi8-r"}, "cp866", "KOI8-R"},
        code_page_case{"environment_with_an_unknown_set_is_refused", "KOI8-R", {}, russian, false, 0, {}, "klingon",
                       nullptr, 2, true},
        // A switch sets the set whatever the environment says.
        code_page_case{"unknown_environment_yields_to_a_switch", "KOI8-R", {}, russian, false, 0, {"--charset=KOI8-R"},
                       "klingon"},
        // A set in which ASCII bytes mean something else is refused.
        code_page_case{"utf7_is_refused", "KOI8-R", {}, russian, false, 0, {"--charset=UTF-7"},
                       nullptr, nullptr, 2, true},
        code_page_case{"iso_2022_jp_is_refused", "CP866", {}, russian, false, 0,
                       {"--charset", "ISO-2022-JP"}, nullptr, nullptr, 2, true}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace karven::test
