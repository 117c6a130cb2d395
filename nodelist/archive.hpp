// nodelist/archive: the nodelist read from inside an archive.
//
// A nodelist file is known for an archive by its first bytes, whatever its
// name. ZIP, 7-Zip, LHA, RAR and tar archives are read with libarchive, one
// member from its start to its end, as often as the reader rewinds; ARC and
// ARJ archives, which libarchive cannot read, are only recognised, so that
// they are refused rather than read as text. A file compressed with gzip,
// bzip2, xz or zstd is read through libarchive too: a tar archive inside is
// read as an archive, anything else as the one file it holds. Nothing of
// libarchive shows outside archive.cpp.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace karven {

enum class file_kind { text, zip, seven_zip, lha, rar, tar, arc, arj, gzip, bzip2, xz, zstd };

// How many first bytes recognise_file looks at: a tar header.
constexpr std::size_t recognised_head_size = 512;

// What a file's first bytes (fewer for a short file) say it is.
[[nodiscard]] file_kind recognise_file(std::span<const char> head);

// "a ZIP archive", "an ARC archive", "a gzip-compressed file", ...; empty
// for text.
[[nodiscard]] std::string_view describe_kind(file_kind kind);

[[nodiscard]] inline bool is_readable_archive(file_kind kind) {
    return kind != file_kind::text && kind != file_kind::arc && kind != file_kind::arj;
}

// One member of an archive, open for reading.
struct archive_member;

struct archive_member_closer {
    void operator()(archive_member* member) const;
};

using archive_member_handle = std::unique_ptr<archive_member, archive_member_closer>;

// Opens the archive of that kind in `fd` (a file that can be read at any
// place: it is read with pread) and chooses the member to read: the only
// file; of several, the first whose name has a three-digit extension; else
// the first. Returns nothing, with `error` set, when the archive cannot be
// read or holds no file.
[[nodiscard]] archive_member_handle open_archive_member(int fd, file_kind kind, std::string& error);

// The member's name as the archive stores it; empty for the one file a
// compressed file holds, which has no name of its own.
[[nodiscard]] const std::string& member_name(const archive_member& member);

// Reads up to `size` bytes of the member into `to`. Returns the count, 0 at
// the member's end, or -1 with `error` set (a damaged or truncated archive).
[[nodiscard]] long read_member(archive_member& member, char* to, std::size_t size, std::string& error);

// Goes back to the member's first byte. Returns false, with `error` set,
// when the archive cannot be read again; every later read then fails.
[[nodiscard]] bool rewind_member(archive_member& member, std::string& error);

}  // namespace karven
