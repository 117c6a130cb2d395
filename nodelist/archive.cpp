// nodelist/archive: archive kinds by their first bytes, and one member
// read through libarchive.
//
// libarchive reads the archive file through callbacks of ours that use
// pread, so it can seek as ZIP's central directory and 7-Zip's header at
// the end need. A rewind opens the archive again and walks to the member;
// nothing is unpacked to disk and no more than one block is held.
//
// libarchive is loaded when the first archive is opened. Linked in, it and
// the libraries it brings (libxml2, ICU, the compressors) would cost every
// run some 3.7 MB of memory and about 2 ms to start, also the run on a
// plain nodelist, which is nearly every run.
#include "nodelist/archive.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace karven {

namespace {

// The functions of libarchive that the reader calls.
struct library {
    decltype(&::archive_read_new) read_new;
    decltype(&::archive_read_free) read_free;
    decltype(&::archive_read_support_format_zip) support_zip;
    decltype(&::archive_read_support_format_7zip) support_7zip;
    decltype(&::archive_read_support_format_lha) support_lha;
    decltype(&::archive_read_support_format_rar) support_rar;
    decltype(&::archive_read_support_format_rar5) support_rar5;
    decltype(&::archive_read_support_format_tar) support_tar;
    decltype(&::archive_read_support_format_raw) support_raw;
    decltype(&::archive_read_support_format_empty) support_empty;
    decltype(&::archive_read_support_filter_gzip) support_gzip;
    decltype(&::archive_read_support_filter_bzip2) support_bzip2;
    decltype(&::archive_read_support_filter_xz) support_xz;
    decltype(&::archive_read_support_filter_zstd) support_zstd;
    decltype(&::archive_format) format;
    decltype(&::archive_read_set_read_callback) set_read_callback;
    decltype(&::archive_read_set_seek_callback) set_seek_callback;
    decltype(&::archive_read_set_skip_callback) set_skip_callback;
    decltype(&::archive_read_set_callback_data) set_callback_data;
    decltype(&::archive_read_open1) open1;
    decltype(&::archive_read_next_header) next_header;
    decltype(&::archive_read_data) read_data;
    decltype(&::archive_error_string) error_string;
    decltype(&::archive_set_error) set_error;
    decltype(&::archive_entry_filetype) entry_filetype;
    decltype(&::archive_entry_pathname) entry_pathname;
    decltype(&::archive_entry_is_data_encrypted) entry_is_data_encrypted;
};

library lib;

template <typename Function>
bool find_function(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    return function != nullptr;
}

// Loads libarchive once; afterwards `lib` holds its functions. Returns
// false, with the reason, when it cannot be loaded.
bool load_library(std::string& error) {
    static std::string failure;
    static bool loaded = false;
    if (loaded) return true;
    if (!failure.empty()) {
        error = failure;
        return false;
    }
    void* handle = ::dlopen("libarchive.so.13", RTLD_NOW | RTLD_LOCAL);
    if (handle &&
        find_function(handle, "archive_read_new", lib.read_new) &&
        find_function(handle, "archive_read_free", lib.read_free) &&
        find_function(handle, "archive_read_support_format_zip", lib.support_zip) &&
        find_function(handle, "archive_read_support_format_7zip", lib.support_7zip) &&
        find_function(handle, "archive_read_support_format_lha", lib.support_lha) &&
        find_function(handle, "archive_read_support_format_rar", lib.support_rar) &&
        find_function(handle, "archive_read_support_format_rar5", lib.support_rar5) &&
        find_function(handle, "archive_read_support_format_tar", lib.support_tar) &&
        find_function(handle, "archive_read_support_format_raw", lib.support_raw) &&
        find_function(handle, "archive_read_support_format_empty", lib.support_empty) &&
        find_function(handle, "archive_read_support_filter_gzip", lib.support_gzip) &&
        find_function(handle, "archive_read_support_filter_bzip2", lib.support_bzip2) &&
        find_function(handle, "archive_read_support_filter_xz", lib.support_xz) &&
        find_function(handle, "archive_read_support_filter_zstd", lib.support_zstd) &&
        find_function(handle, "archive_format", lib.format) &&
        find_function(handle, "archive_read_set_read_callback", lib.set_read_callback) &&
        find_function(handle, "archive_read_set_seek_callback", lib.set_seek_callback) &&
        find_function(handle, "archive_read_set_skip_callback", lib.set_skip_callback) &&
        find_function(handle, "archive_read_set_callback_data", lib.set_callback_data) &&
        find_function(handle, "archive_read_open1", lib.open1) &&
        find_function(handle, "archive_read_next_header", lib.next_header) &&
        find_function(handle, "archive_read_data", lib.read_data) &&
        find_function(handle, "archive_error_string", lib.error_string) &&
        find_function(handle, "archive_set_error", lib.set_error) &&
        find_function(handle, "archive_entry_filetype", lib.entry_filetype) &&
        find_function(handle, "archive_entry_pathname", lib.entry_pathname) &&
        find_function(handle, "archive_entry_is_data_encrypted", lib.entry_is_data_encrypted)) {
        loaded = true;
        return true;
    }
    const char* why = ::dlerror();
    failure = std::string("archives are read with libarchive (libarchive13), which cannot be loaded: ") +
              (why ? why : "a function is missing");
    error = failure;
    return false;
}

struct archive_freer {
    void operator()(archive* handle) const { lib.read_free(handle); }
};

using archive_handle = std::unique_ptr<archive, archive_freer>;

// The archive file as libarchive's callbacks see it.
struct file_source {
    int fd = -1;
    la_int64_t offset = 0;
    la_int64_t size = 0;
    std::array<char, 64 * 1024> block{};
};

la_ssize_t read_source(archive* handle, void* data, const void** buffer) {
    file_source& source = *static_cast<file_source*>(data);
    for (;;) {
        const ssize_t n = ::pread(source.fd, source.block.data(), source.block.size(), source.offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            lib.set_error(handle, errno, "%s", std::strerror(errno));
            return ARCHIVE_FATAL;
        }
        source.offset += n;
        *buffer = source.block.data();
        return n;
    }
}

la_int64_t seek_source(archive*, void* data, la_int64_t offset, int whence) {
    file_source& source = *static_cast<file_source*>(data);
    const la_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? source.offset : source.size;
    if (base + offset < 0) return ARCHIVE_FATAL;
    source.offset = base + offset;
    return source.offset;
}

la_int64_t skip_source(archive*, void* data, la_int64_t request) {
    file_source& source = *static_cast<file_source*>(data);
    const la_int64_t step = std::clamp<la_int64_t>(source.size - source.offset, 0, request);
    source.offset += step;
    return step;
}

// libarchive's description of its last failure, without the line end some
// of them carry. Some readers fail without one (7-Zip, when the header at
// the archive's end is missing).
std::string library_error(archive* handle) {
    const char* text = handle ? lib.error_string(handle) : nullptr;
    std::string error = text ? text : "";
    error.erase(error.find_last_not_of(" \r\n") + 1);
    return error.empty() ? "the archive is damaged or cut short" : error;
}

bool has_numbered_extension(std::string_view name) {
    name = name.substr(name.rfind('/') + 1);
    if (name.size() < 4 || name[name.size() - 4] != '.') return false;
    return std::all_of(name.end() - 3, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

struct archive_member {
    file_source source;
    archive_handle handle;
    file_kind kind = file_kind::zip;
    std::size_t index = 0;  // the member's place among the archive's entries
    std::string name;
    std::string failure;  // why the archive cannot be read again, after a failed rewind
};

void archive_member_closer::operator()(archive_member* member) const { delete member; }

namespace {

bool is_compressed(file_kind kind) {
    return kind == file_kind::gzip || kind == file_kind::bzip2 || kind == file_kind::xz || kind == file_kind::zstd;
}

// A filter's or format's support: ARCHIVE_WARN says that libarchive reads it
// through an outside program, which serves as well.
bool supported(int result) { return result == ARCHIVE_OK || result == ARCHIVE_WARN; }

// What the reader knows: the archive formats, or for a compressed file its
// filters, tar inside, the raw format for any other file inside, and the
// empty format for nothing inside (which the raw format does not take).
bool support_kind(archive* handle, file_kind kind) {
    if (is_compressed(kind))
        return supported(lib.support_gzip(handle)) && supported(lib.support_bzip2(handle)) &&
               supported(lib.support_xz(handle)) && supported(lib.support_zstd(handle)) &&
               lib.support_tar(handle) == ARCHIVE_OK && lib.support_raw(handle) == ARCHIVE_OK &&
               lib.support_empty(handle) == ARCHIVE_OK;
    return lib.support_zip(handle) == ARCHIVE_OK && lib.support_7zip(handle) == ARCHIVE_OK &&
           lib.support_lha(handle) == ARCHIVE_OK && lib.support_rar(handle) == ARCHIVE_OK &&
           lib.support_rar5(handle) == ARCHIVE_OK && lib.support_tar(handle) == ARCHIVE_OK;
}

// A new libarchive reader on the archive, at its first entry.
bool open_reader(archive_member& member, std::string& error) {
    member.handle.reset(lib.read_new());
    archive* handle = member.handle.get();
    if (!handle) {
        error = "out of memory";
        return false;
    }
    member.source.offset = 0;
    const bool ready = support_kind(handle, member.kind) &&
                       lib.set_read_callback(handle, read_source) == ARCHIVE_OK &&
                       lib.set_seek_callback(handle, seek_source) == ARCHIVE_OK &&
                       lib.set_skip_callback(handle, skip_source) == ARCHIVE_OK &&
                       lib.set_callback_data(handle, &member.source) == ARCHIVE_OK &&
                       lib.open1(handle) == ARCHIVE_OK;
    if (!ready) error = library_error(handle);
    return ready;
}

// The next entry's header; false at the end (error empty) or on a failure.
bool next_entry(archive* handle, archive_entry*& entry, std::string& error) {
    const int result = lib.next_header(handle, &entry);
    if (result == ARCHIVE_OK || result == ARCHIVE_WARN) return true;
    if (result != ARCHIVE_EOF) error = library_error(handle);
    return false;
}

// Walks the entries and picks the member; the reader is left at the end.
bool choose_member(archive_member& member, std::string& error) {
    std::size_t files = 0;
    bool numbered = false;
    bool encrypted = false;
    archive_entry* entry = nullptr;
    for (std::size_t index = 0; next_entry(member.handle.get(), entry, error); ++index) {
        if (lib.entry_filetype(entry) != AE_IFREG) continue;
        const char* path = lib.entry_pathname(entry);
        const std::string name = path ? path : "";
        if (files++ == 0 || (!numbered && has_numbered_extension(name))) {
            numbered = has_numbered_extension(name);
            encrypted = lib.entry_is_data_encrypted(entry) > 0;
            member.index = index;
            member.name = name;
        }
    }
    if (!error.empty()) return false;
    // The one file of a compressed file: libarchive calls it "data".
    if (files == 1 && lib.format(member.handle.get()) == ARCHIVE_FORMAT_RAW) member.name.clear();
    if (files == 0 && lib.format(member.handle.get()) == ARCHIVE_FORMAT_EMPTY) error = "the compressed file is empty";
    else if (files == 0) error = "the archive holds no file";
    else if (encrypted) error = member.name + " is encrypted in the archive";
    return error.empty();
}

// A new reader, at the start of the member's data.
bool reach_member(archive_member& member, std::string& error) {
    if (!open_reader(member, error)) return false;
    archive_entry* entry = nullptr;
    for (std::size_t index = 0; index <= member.index; ++index) {
        if (!next_entry(member.handle.get(), entry, error)) {
            if (error.empty()) error = "the archive ends before " + (member.name.empty() ? "its file" : member.name);
            return false;
        }
    }
    return true;
}

// A POSIX or GNU tar header: "ustar" at 257, and the sum of the header's
// bytes (its checksum field counted as blanks) as its checksum field
// states it in octal, so that no text that happens to hold "ustar" there
// is taken for one.
bool is_tar_header(std::span<const char> head) {
    constexpr std::size_t header = 512, sum_at = 148, sum_size = 8;
    if (head.size() < header || std::string_view(head.data() + 257, 5) != "ustar") return false;
    unsigned long sum = 0;
    for (std::size_t i = 0; i < header; ++i)
        sum += i >= sum_at && i < sum_at + sum_size ? ' ' : static_cast<unsigned char>(head[i]);
    std::size_t i = sum_at;
    while (i < sum_at + sum_size && head[i] == ' ') ++i;
    unsigned long stated = 0;
    const std::size_t digits = i;
    for (; i < sum_at + sum_size && head[i] >= '0' && head[i] <= '7'; ++i) stated = stated * 8 + static_cast<unsigned long>(head[i] - '0');
    return i > digits && stated == sum;
}

}  // namespace

file_kind recognise_file(std::span<const char> head) {
    auto byte = [&](std::size_t i) { return i < head.size() ? static_cast<unsigned char>(head[i]) : -1; };
    auto starts = [&](std::string_view magic) {
        return head.size() >= magic.size() && std::equal(magic.begin(), magic.end(), head.begin());
    };
    if (starts("PK\x03\x04") || starts("PK\x05\x06") || starts("PK\x07\x08")) return file_kind::zip;
    if (starts("7z\xBC\xAF\x27\x1C")) return file_kind::seven_zip;
    if (starts("Rar!\x1A\x07")) return file_kind::rar;
    if (is_tar_header(head)) return file_kind::tar;
    // LHA: a header size and checksum, then a method such as "-lh5-".
    if (byte(2) == '-' && byte(3) == 'l' && (byte(4) == 'h' || byte(4) == 'z') && byte(6) == '-')
        return file_kind::lha;
    // ARJ: the header id 0x60 0xEA and a header of at most 2600 bytes.
    if (starts("\x1F\x8B")) return file_kind::gzip;
    if (starts("BZh") && byte(3) >= '1' && byte(3) <= '9') return file_kind::bzip2;
    if (starts(std::string_view("\xFD" "7zXZ\0", 6))) return file_kind::xz;
    if (starts("\x28\xB5\x2F\xFD")) return file_kind::zstd;
    if (byte(0) == 0x60 && byte(1) == 0xEA && byte(3) >= 0 && byte(2) + 256 * byte(3) <= 2600) return file_kind::arj;
    // ARC: a Ctrl-Z, a method byte, and the member's name of up to 12
    // characters with its NUL.
    if (byte(0) == 0x1A && byte(1) >= 1 && byte(1) <= 0x1F && byte(2) > ' ') {
        for (std::size_t i = 3; i < 15; ++i) {
            if (byte(i) == 0) return file_kind::arc;
            if (byte(i) < ' ') break;
        }
    }
    return file_kind::text;
}

std::string_view describe_kind(file_kind kind) {
    switch (kind) {
        case file_kind::text: return "";
        case file_kind::zip: return "a ZIP archive";
        case file_kind::seven_zip: return "a 7-Zip archive";
        case file_kind::lha: return "an LHA archive";
        case file_kind::rar: return "a RAR archive";
        case file_kind::tar: return "a tar archive";
        case file_kind::arc: return "an ARC archive";
        case file_kind::arj: return "an ARJ archive";
        case file_kind::gzip: return "a gzip-compressed file";
        case file_kind::bzip2: return "a bzip2-compressed file";
        case file_kind::xz: return "an xz-compressed file";
        case file_kind::zstd: return "a zstd-compressed file";
    }
    return "";
}

archive_member_handle open_archive_member(int fd, file_kind kind, std::string& error) {
    if (!load_library(error)) return nullptr;
    archive_member_handle member(new archive_member);
    member->source.fd = fd;
    member->kind = kind;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size < 0 || ::lseek(fd, 0, SEEK_SET) < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    member->source.size = size;
    if (!open_reader(*member, error) || !choose_member(*member, error) || !reach_member(*member, error))
        return nullptr;
    return member;
}

const std::string& member_name(const archive_member& member) { return member.name; }

long read_member(archive_member& member, char* to, std::size_t size, std::string& error) {
    if (!member.handle) {
        error = member.failure;
        return -1;
    }
    const la_ssize_t n = lib.read_data(member.handle.get(), to, size);
    if (n < 0) {
        error = library_error(member.handle.get());
        return -1;
    }
    return static_cast<long>(n);
}

bool rewind_member(archive_member& member, std::string& error) {
    member.failure.clear();
    if (reach_member(member, member.failure)) return true;
    member.handle.reset();
    error = member.failure;
    return false;
}

}  // namespace karven
