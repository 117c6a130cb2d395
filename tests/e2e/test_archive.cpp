// The nodelist read from inside an archive, run through the program: the
// archives are packed by the test with Debian's archivers, or written from
// their first bytes; a kind whose archiver is not installed is skipped.
#include "support/line_model.hpp"
#include "support/nodelist_expect.hpp"
#include "support/run_program.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karven::test {
namespace {

const std::string monday = "1991-03-04 12:00:00";
const std::string monday_banner = banner("Mon Mar 04 12:00:00 1991");
const std::string aborts = "\nKARVEN ABORTS\n\nKARVEN ends.\n";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// What a run over the archive prints, from what the same run over the
// unpacked NODELIST.122 printed: the archive's name where the file's was,
// and the member named once it is open.
// A compressed file (`compressed`: how) is named with the way it is packed.
std::string console_for_archive(const std::string& plain, const std::string& archive, const std::string& member,
                                const char* compressed = nullptr) {
    const std::string reading = compressed ? "Reading " + archive + " as " + compressed + "\n"
                                           : "Reading " + member + " from archive " + archive + "\n";
    std::string text = replaced(plain, "Using INPUT FILE : NODELIST.122\n", "Using INPUT FILE : " + archive + "\n" + reading);
    return replaced(text, "Extracting Comments from: NODELIST.122\n", "Extracting Comments from: " + archive + "\n");
}

// ---------------------------------------------------------------- kinds

struct archive_kind {
    const char* name;
    const char* tool;     // the archiver's command
    const char* package;  // the Debian package that has it
    const char* archive;  // the archive's name
    std::string pack;     // packs NODELIST.122 into it
    // A compressed single file: how it is described. Its header lines name
    // the compressed file, which names no member.
    const char* compressed = nullptr;
};

void PrintTo(const archive_kind& c, std::ostream* os) { *os << c.name; }

class ArchiveKind : public ::testing::TestWithParam<archive_kind> {};

// Two passes (the comments, then a rewind and every net) and a listing that
// stops early give the same bytes as the unpacked file, with the member's
// name in the header lines. The nodelist is larger than the reader's block.
TEST_P(ArchiveKind, ListsWhatTheUnpackedFileLists) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const archive_kind& c = GetParam();
    if (!have_command(c.tool))
        GTEST_SKIP() << c.tool << " is not installed (Debian package " << c.package << "): " << c.name
                     << " archives are not tested";
    scratch_dir dir;
    const std::string nodelist = generated_nodelist("1500K", 5);
    ASSERT_GT(nodelist.size(), 1u << 20);
    dir.write("NODELIST.122", nodelist);
    ASSERT_TRUE(run_in(dir, c.pack)) << c.pack;
    // The comments, a rewind and every net under header lines; a shrunk zone.
    for (const std::vector<std::string>& extraction : {std::vector<std::string>{"/C", "/N*"}, {"/K2", "/R"}}) {
        SCOPED_TRACE(extraction[0]);
        const bool headers = extraction[0] == "/C";
        std::vector<std::string> args = {"/INODELIST.122", "/Oplain.txt"};
        args.insert(args.end(), extraction.begin(), extraction.end());
        const program_result plain = run_karven(dir, {.args = args, .clock = monday});
        ASSERT_EQ(plain.status, 0) << plain.console;
        args[0] = std::string("/I") + c.archive;
        args[1] = "/Opacked.txt";
        const program_result packed = run_karven(dir, {.args = args, .clock = monday});
        const std::string console = replaced(console_for_archive(plain.console, c.archive, "NODELIST.122", c.compressed),
                                             "plain.txt", "packed.txt");
        EXPECT_EQ(packed.console, console) << describe_difference(console, packed.console);
        EXPECT_EQ(packed.status, 0);
        std::string expected = dir.read("plain.txt");
        ASSERT_EQ(expected.find("via Nodelist: NODELIST.122\r\n") != std::string::npos, headers);
        for (std::size_t at; c.compressed && (at = expected.find("via Nodelist: NODELIST.122\r\n")) != std::string::npos;)
            expected.replace(at, 26, std::string("via Nodelist: ") + c.archive);
        const std::string written = dir.read("packed.txt");
        EXPECT_TRUE(written == expected) << describe_difference(expected, written);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ArchiveKind,
    ::testing::Values(archive_kind{"ZIP", "zip", "zip", "NODELIST.Z22", "zip -q NODELIST.Z22 NODELIST.122"},
                      archive_kind{"ZIP_stored", "zip", "zip", "nodelist.z22", "zip -q -0 nodelist.z22 NODELIST.122"},
                      archive_kind{"7-Zip", "7z", "p7zip-full", "NODELIST.7Z", "7z a -bd NODELIST.7Z NODELIST.122"},
                      archive_kind{"LHA", "lha", "jlha-utils", "NODELIST.LZH", "lha a NODELIST.LZH NODELIST.122"},
                      archive_kind{"RAR", "rar", "rar (non-free)", "NODELIST.R22", "rar a -idq NODELIST.R22 NODELIST.122"},
                      archive_kind{"gzip", "gzip", "gzip", "NODELIST.Z22", "(gzip -c NODELIST.122 > NODELIST.Z22)", "a gzip-compressed file"},
                      archive_kind{"bzip2", "bzip2", "bzip2", "NODELIST.B22", "(bzip2 -c NODELIST.122 > NODELIST.B22)", "a bzip2-compressed file"},
                      archive_kind{"xz", "xz", "xz-utils", "nodelist.xz", "(xz -c NODELIST.122 > nodelist.xz)", "an xz-compressed file"},
                      archive_kind{"zstd", "zstd", "zstd", "NODELIST.ZST", "(zstd -q -c NODELIST.122 > NODELIST.ZST)", "a zstd-compressed file"},
                      archive_kind{"tar", "tar", "tar", "NODELIST.TAR", "tar cf NODELIST.TAR NODELIST.122"},
                      archive_kind{"tar_posix", "tar", "tar", "nodelist.tar", "tar --format=posix -cf nodelist.tar NODELIST.122"},
                      archive_kind{"tar_gzip", "tar", "tar", "nodelist.tgz", "tar czf nodelist.tgz NODELIST.122"},
                      archive_kind{"tar_xz", "tar", "tar", "NODELIST.TXZ", "tar cJf NODELIST.TXZ NODELIST.122"}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == '-') ch = '_';
        return name;
    });

// The shared memory bound: a second pass over a zipped list reads the
// member again, and neither pass keeps a copy of it. A zipped list costs
// what the plain file costs, and libarchive with its libraries, which a
// run on a plain file never loads: their cost is measured on a small list.
TEST(ArchiveMemory, TwoPassesOverAZipTakeNoMoreThanOverTheFile) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    if (!have_command("zip")) GTEST_SKIP() << "zip is not installed (Debian package zip)";
    scratch_dir dir;
    dir.write("BIG.122", generated_nodelist("16M", 7));
    dir.write("SMALL.122", generated_nodelist("100K", 7));
    ASSERT_TRUE(run_in(dir, "zip -q BIG.ZIP BIG.122 && zip -q SMALL.ZIP SMALL.122"));
    auto peak = [&](const char* name) {
        const run_request request{.args = {std::string("/I") + name, "/Oout.txt", "/C", "/N*"},
                                  .clock = monday, .measure_memory = true};
        const program_result result = run_karven(dir, request);
        EXPECT_EQ(result.status, 0) << name << ": " << result.console;
        return result.max_rss_kb;
    };
    const long big_file = peak("BIG.122"), big_zip = peak("BIG.ZIP");
    const long library = peak("SMALL.ZIP") - peak("SMALL.122");
    EXPECT_LT(big_zip, big_file + library + 4096)
        << big_zip << " KiB from the ZIP against " << big_file << " KiB from the file and " << library
        << " KiB for loading libarchive";
}

// ---------------------------------------------------------------- members

struct member_case {
    const char* name;
    std::vector<std::string> files;  // packed in this order, each a small nodelist naming itself
    std::string chosen;              // the member that is read
};

void PrintTo(const member_case& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> net_of(const std::string& file) {
    return {";S from " + file, "Host,102,Net_Of_" + std::to_string(file.size()) + ",Bay_City,Hal_Host,1-555-555-0102,9600",
            ",1,First_BBS,Bay_City,Fay_First,1-555-555-0103,2400"};
}

class ArchiveMember : public ::testing::TestWithParam<member_case> {};

TEST_P(ArchiveMember, IsTheOnlyFileOrTheFirstWithADayNumber) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    if (!have_command("zip")) GTEST_SKIP() << "zip is not installed (Debian package zip)";
    const member_case& c = GetParam();
    scratch_dir dir;
    std::string names;
    for (const std::string& f : c.files) {
        if (f.find('/') != std::string::npos) {
            ASSERT_TRUE(run_in(dir, "mkdir -p '" + f.substr(0, f.rfind('/')) + "'"));
        }
        dir.write(f, dos_text(net_of(f)));
        names += " '" + f + "'";
    }
    ASSERT_TRUE(run_in(dir, "zip -q -D NL.ZIP" + names));
    const program_result r = run_karven(dir, {.args = {"/INL.ZIP", "/OOUT.TXT", "/C", "/N102", "/R"}, .clock = monday});
    const std::string console = monday_banner + "Using INPUT FILE : NL.ZIP\nReading " + c.chosen +
                                " from archive NL.ZIP\nUsing OUTPUT FILE : OUT.TXT\n\nProcessing...\n"
                                "\nExtracting Comments from: NL.ZIP\n\nFormatting List for Net102 \n\nKARVEN ends.\n";
    EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> lines = net_of(c.chosen);
    const std::string base = c.chosen.substr(c.chosen.rfind('/') + 1);
    const std::string expected =
        crlf(lines[0] + "\n\f\n" + listing_header("102", base) + lines[1] + "\n" + lines[2] + "\n");
    EXPECT_EQ(dir.read("OUT.TXT"), expected) << describe_difference(expected, dir.read("OUT.TXT"));
}

INSTANTIATE_TEST_SUITE_P(
    Choice, ArchiveMember,
    ::testing::Values(member_case{"only_file", {"nodes.txt"}, "nodes.txt"},
                      member_case{"first_with_a_three_digit_extension",
                                  {"README.TXT", "NODEDIFF.A22", "NODELIST.115", "NODELIST.122"}, "NODELIST.115"},
                      member_case{"else_the_first", {"NODELIST.1234", "NODELIST.12", "FILES.BBS"}, "NODELIST.1234"},
                      member_case{"in_a_folder_named_by_its_base_name", {"README", "week/NODELIST.122"},
                                  "week/NODELIST.122"}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder entry is no file: the only file behind it is read.
TEST(ArchiveMember, FolderEntriesAreNotFiles) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    if (!have_command("zip")) GTEST_SKIP() << "zip is not installed (Debian package zip)";
    scratch_dir dir;
    ASSERT_TRUE(run_in(dir, "mkdir -p week/empty"));
    dir.write("week/NODELIST.122", dos_text(net_of("week/NODELIST.122")));
    ASSERT_TRUE(run_in(dir, "zip -q -r NL.ZIP week"));
    const program_result r = run_karven(dir, {.args = {"/INL.ZIP", "/OOUT.TXT", "/C"}, .clock = monday});
    EXPECT_NE(r.console.find("Reading week/NODELIST.122 from archive NL.ZIP\n"), std::string::npos) << r.console;
    EXPECT_EQ(dir.read("OUT.TXT"), ";S from week/NODELIST.122\r\n");
    EXPECT_EQ(r.status, 0);
}

// ---------------------------------------------------------------- damage

struct damage_case {
    const char* name;
    std::string pack;
    double cut_at;     // keep this share of the archive; 1 for all of it
    bool flip_middle;  // turn the bits of the byte in the middle of the member's data
    bool found_at_open;
};

void PrintTo(const damage_case& c, std::ostream* os) { *os << c.name; }

class DamagedArchive : public ::testing::TestWithParam<damage_case> {};

// A damaged archive is a read error with libarchive's reason, status 1.
// Damage found while the archive is opened stops the run before the output
// is opened; damage in the member's data shows when it is read, and the
// output made up to there is not kept.
TEST_P(DamagedArchive, IsAReadErrorWithTheReason) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    if (!have_command("zip")) GTEST_SKIP() << "zip is not installed (Debian package zip)";
    const damage_case& c = GetParam();
    scratch_dir dir;
    dir.write("NODELIST.122", generated_nodelist("300K", 2));
    ASSERT_TRUE(run_in(dir, c.pack));
    std::string bytes = dir.read("NL.ZIP");
    const std::size_t data = 30 + std::string("NODELIST.122").size();  // behind the first local header
    if (c.flip_middle) bytes[data + (bytes.size() - data) / 2] ^= 0xFF;
    bytes.resize(static_cast<std::size_t>(static_cast<double>(bytes.size()) * c.cut_at));
    dir.write("NL.ZIP", bytes);

    const program_result r = run_karven(dir, {.args = {"/INL.ZIP", "/OOUT.TXT", "/C"}, .clock = monday});
    EXPECT_EQ(r.status, 1);
    const std::string error = "\n*** Error reading NL.ZIP ***\n    ";
    const std::size_t at = r.console.find(error);
    ASSERT_NE(at, std::string::npos) << r.console;
    const std::size_t reason_end = r.console.find('\n', at + error.size());
    const std::string reason = r.console.substr(at + error.size(), reason_end - at - error.size());
    EXPECT_FALSE(reason.empty());
    const std::string console =
        c.found_at_open
            ? monday_banner + "Using INPUT FILE : NL.ZIP\n" + error + reason + "\n" + aborts
            : monday_banner +
                  "Using INPUT FILE : NL.ZIP\nReading NODELIST.122 from archive NL.ZIP\nUsing OUTPUT FILE : OUT.TXT\n"
                  "\nProcessing...\n\nExtracting Comments from: NL.ZIP\n" +
                  error + reason + "\n\nKARVEN ends.\n";
    EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
    EXPECT_FALSE(dir.exists("OUT.TXT")) << "a run that could not read its nodelist left an output file";
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"NL.ZIP", "NODELIST.122"}));
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedArchive,
    ::testing::Values(damage_case{"flipped_byte_in_a_stored_member", "zip -q -0 NL.ZIP NODELIST.122", 1, true, false},
                      damage_case{"flipped_byte_in_a_deflated_member", "zip -q NL.ZIP NODELIST.122", 1, true, false},
                      damage_case{"cut_in_the_member", "zip -q NL.ZIP NODELIST.122", 0.6, false, true},
                      damage_case{"cut_in_a_stored_member", "zip -q -0 NL.ZIP NODELIST.122", 0.6, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct refused_case {
    const char* name;
    std::string bytes;     // the archive's bytes
    std::string reason;    // the line behind the error, "" for none
    std::string message;   // the error line's text behind the name
};

void PrintTo(const refused_case& c, std::ostream* os) { *os << c.name; }

class RefusedArchive : public ::testing::TestWithParam<refused_case> {};

// An archive that cannot be read is refused when it is opened: the run
// stops before the output is opened.
TEST_P(RefusedArchive, StopsTheRunBeforeTheOutput) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const refused_case& c = GetParam();
    scratch_dir dir;
    dir.write("NODELIST.A22", c.bytes);
    const program_result r = run_karven(dir, {.args = {"/INODELIST.A22", "/OOUT.TXT", "/N102"}, .clock = monday});
    const std::string console = monday_banner + "Using INPUT FILE : NODELIST.A22\n\n*** Error reading NODELIST.A22" +
                                c.message + " ***\n" + (c.reason.empty() ? "" : "    " + c.reason + "\n") + aborts;
    EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(dir.exists("OUT.TXT"));
}

// An ARC header: the marker, a method, the member's name and its NUL.
const std::string arc_bytes = std::string("\x1a\x08NODELIST.122\0\x10\0\0\0", 19) + std::string(20, 'x');
// An ARJ main header: the id 0x60 0xEA and the header's size.
const std::string arj_bytes = std::string("\x60\xea\x22\x00\x1e\x0b\x01\x02", 8) + std::string(40, '\0');
// The end record of a ZIP that holds nothing.
const std::string empty_zip = std::string("PK\x05\x06", 4) + std::string(18, '\0');
// What "gzip -c < /dev/null" writes.
const std::string gzip_of_nothing = std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x03\x00", 12) + std::string(8, '\0');

INSTANTIATE_TEST_SUITE_P(
    Kinds, RefusedArchive,
    ::testing::Values(refused_case{"arc", arc_bytes, "", ": an ARC archive; unpack it first"},
                      refused_case{"arj", arj_bytes, "", ": an ARJ archive; unpack it first"},
                      refused_case{"zip_without_a_file", empty_zip, "the archive holds no file", ""},
                      refused_case{"gzip_of_nothing", gzip_of_nothing, "the compressed file is empty", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct made_refusal {
    const char* tool;
    std::string pack;
    std::string kind;
};

void PrintTo(const made_refusal& c, std::ostream* os) { *os << c.tool; }

class RefusedMadeArchive : public ::testing::TestWithParam<made_refusal> {};

// The same for archives that the old archivers and zip's encryption made,
// a compressed file cut short and a compressed tar that holds no file.
TEST_P(RefusedMadeArchive, IsRefusedWithItsKind) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    const made_refusal& c = GetParam();
    if (!have_command(c.tool)) GTEST_SKIP() << c.tool << " is not installed: its archives are not tested";
    scratch_dir dir;
    dir.write("NODELIST.122", generated_nodelist("20K", 1));
    ASSERT_TRUE(run_in(dir, c.pack));
    const program_result r = run_karven(dir, {.args = {"/INL.OLD", "/OOUT.TXT", "/N102"}, .clock = monday});
    const std::string console = monday_banner + "Using INPUT FILE : NL.OLD\n\n*** Error reading NL.OLD" + c.kind + aborts;
    EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(dir.exists("OUT.TXT"));
}

INSTANTIATE_TEST_SUITE_P(
    Archivers, RefusedMadeArchive,
    ::testing::Values(made_refusal{"arc", "arc a NL.ARC NODELIST.122 && mv NL.ARC NL.OLD",
                                   ": an ARC archive; unpack it first ***\n"},
                      made_refusal{"arj", "arj a NL.ARJ NODELIST.122 && mv NL.ARJ NL.OLD",
                                   ": an ARJ archive; unpack it first ***\n"},
                      made_refusal{"zip", "zip -q -P secret NL.OLD NODELIST.122",
                                   " ***\n    NODELIST.122 is encrypted in the archive\n"},
                      made_refusal{"gzip", "(gzip -c NODELIST.122 | head -c 3000 > NL.OLD)",
                                   " ***\n    truncated gzip input\n"},
                      made_refusal{"tar", "mkdir week && tar czf NL.OLD week", " ***\n    the archive holds no file\n"}),
    [](const auto& info) { return std::string(info.param.tool); });

// ---------------------------------------------------------------- names

// A file is an archive by its first bytes, whatever its name.
TEST(ArchiveName, TellsNothing) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    if (!have_command("zip")) GTEST_SKIP() << "zip is not installed (Debian package zip)";
    scratch_dir dir;
    const std::vector<std::string> net = net_of("NODELIST.060");
    dir.write("NODELIST.060", dos_text(net));
    ASSERT_TRUE(run_in(dir, "zip -q nodelist.txt NODELIST.060 && mv NODELIST.060 NODELIST.Z60"));
    dir.write("NODELIST.060", dir.read("nodelist.txt"));

    // The default name, a ZIP.
    const program_result by_default = run_karven(dir, {.args = {"/OOUT.TXT", "/C"}, .clock = monday});
    EXPECT_EQ(by_default.console, monday_banner + "NO INPUT FILE SPECIFIED, TRYING INPUT FILE : NODELIST.060\n"
                                                  "Reading NODELIST.060 from archive NODELIST.060\n"
                                                  "Using OUTPUT FILE : OUT.TXT\n\nProcessing...\n"
                                                  "\nExtracting Comments from: NODELIST.060\n\nKARVEN ends.\n");
    EXPECT_EQ(dir.read("OUT.TXT"), crlf(net[0] + "\n"));
    // A ZIP named like text, and text named like a ZIP.
    for (const std::string& name : {std::string("nodelist.txt"), std::string("NODELIST.Z60")}) {
        const program_result r = run_karven(dir, {.args = {"/I" + name, "/OOUT.TXT", "/C"}, .clock = monday});
        const bool zipped = name == "nodelist.txt";
        EXPECT_EQ(r.console.find("from archive") != std::string::npos, zipped) << r.console;
        EXPECT_EQ(dir.read("OUT.TXT"), crlf(net[0] + "\n")) << name;
        EXPECT_EQ(r.status, 0);
    }
}

// A text that has "ustar" where a tar header has it, and digits where the
// header's checksum stands, is still text: the checksum does not fit.
TEST(ArchiveName, TextLikeATarHeaderIsText) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    scratch_dir dir;
    std::string comment = ";S Phones of net 102: ";
    comment += std::string(148 - comment.size(), '.') + "12345670, 1-555-0120" + std::string(257 - 168, '.') + "ustar 00";
    std::vector<std::string> lines = {comment, "Host,102,Bay_Net,Port_Ellery,Marla_Fenwick,1-555-0120,9600,CM"};
    for (int node = 1; node <= 9; ++node) lines.push_back("," + std::to_string(node) + ",Node,Port_Ellery,Sysop,1-555-0121,9600");
    const std::string list = dos_text(lines);
    ASSERT_GE(list.size(), 512u) << "a tar header's length";
    ASSERT_EQ(list.substr(148, 8), "12345670");
    ASSERT_EQ(list.substr(257, 5), "ustar");
    dir.write("NODELIST.122", list);
    const program_result r = run_karven(dir, {.args = {"/INODELIST.122", "/OOUT.TXT", "/C"}, .clock = monday});
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(r.console.find("archive"), std::string::npos) << r.console;
    EXPECT_EQ(dir.read("OUT.TXT"), crlf(comment + "\n"));
}

// The output may not be the archive the nodelist is read from.
TEST(ArchiveName, IsRefusedAsTheOutput) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    if (!have_command("zip")) GTEST_SKIP() << "zip is not installed (Debian package zip)";
    scratch_dir dir;
    dir.write("NODELIST.122", dos_text(net_of("NODELIST.122")));
    ASSERT_TRUE(run_in(dir, "zip -q NL.ZIP NODELIST.122 && ln -s NL.ZIP LINK.ZIP"));
    const std::string zip = dir.read("NL.ZIP");
    const program_result r = run_karven(dir, {.args = {"/INL.ZIP", "/OLINK.ZIP", "/N102"}, .clock = monday});
    const std::string console = monday_banner +
                                "Using INPUT FILE : NL.ZIP\nReading NODELIST.122 from archive NL.ZIP\n"
                                "Using OUTPUT FILE : LINK.ZIP\n\n*** Error: OUTPUT FILE LINK.ZIP is the INPUT FILE ***\n"
                                "\nKARVEN ABORTS\n\nKARVEN ends.\n";
    EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(dir.read("NL.ZIP") == zip);
}

// A pipe cannot be read twice, so an archive arriving through one is a
// read error, not text.
TEST(ArchiveName, ThroughAPipeIsAReadError) {
    if (!have_faketime()) GTEST_SKIP() << "faketime is not installed";
    if (!have_command("zip")) GTEST_SKIP() << "zip is not installed (Debian package zip)";
    scratch_dir dir;
    dir.write("NODELIST.122", dos_text(net_of("NODELIST.122")));
    ASSERT_TRUE(run_in(dir, "zip -q NL.ZIP NODELIST.122"));
    const program_result r = run_karven(
        dir, {.args = {"/I/dev/stdin", "/OOUT.TXT", "/C"}, .clock = monday, .input = dir.read("NL.ZIP")});
    const std::string console = monday_banner +
                                "Using INPUT FILE : /dev/stdin\nUsing OUTPUT FILE : OUT.TXT\n\nProcessing...\n"
                                "\nExtracting Comments from: /dev/stdin\n\n*** Error reading /dev/stdin ***\n"
                                "    a ZIP archive cannot be read from a pipe: name its file with /I\n\nKARVEN ends.\n";
    EXPECT_EQ(r.console, console) << describe_difference(console, r.console);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.read("OUT.TXT"), "");
}

}  // namespace
}  // namespace karven::test
