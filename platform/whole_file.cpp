// platform/whole_file: unnamed and named temporary files, the naming of a
// finished file, the copy over a target, the cut-back of an append, and the
// signals that must leave none of them half done.
#include "platform/whole_file.hpp"

#include "platform/folder.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace karven {

namespace {

// What a signal must undo, readable by a handler: a named temporary file to
// remove, an appended file to cut back.
struct signal_cleanup {
    char* volatile temp_path = nullptr;
    const text_output* volatile appending = nullptr;
};

signal_cleanup cleanup;
std::string temp_path_storage;

constexpr int handled_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void block_signals(sigset_t& old) {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : handled_signals) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &old);
}

void unblock_signals(const sigset_t& old) { sigprocmask(SIG_SETMASK, &old, nullptr); }

// Called with the signals blocked.
void remember_temp(const std::string& path) {
    cleanup.temp_path = nullptr;
    temp_path_storage = path;
    cleanup.temp_path = path.empty() ? nullptr : temp_path_storage.data();
}

// Undoes what this run appended to a file: cuts it back to its length
// before the run, or removes it when the run made it, unless someone else
// has appended to it meanwhile (their lines would go too) or it is no
// longer the file under its name. Uses only calls a signal handler may make.
void cut_back(const text_output& out) {
    struct stat st {}, named {};
    if (out.append_start < 0 || ::fstat(out.fd, &st) != 0 || st.st_size != out.append_start + out.appended) return;
    if (!out.created) {
        if (out.appended > 0) (void)::ftruncate(out.fd, out.append_start);
    } else if (::stat(out.final_path.c_str(), &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino) {
        ::unlink(out.final_path.c_str());
    }
}

extern "C" void clean_up_and_end(int sig) {
    if (char* path = cleanup.temp_path) ::unlink(path);
    if (const text_output* out = cleanup.appending) cut_back(*out);
    if (sig == SIGQUIT) {
        // Its default action dumps core: no core file is left in the folder either.
        const struct rlimit none {};
        ::setrlimit(RLIMIT_CORE, &none);
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);  // delivered with its default action when the handler returns
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t file_creation_mask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// An unnamed file is given its name through /proc; without /proc it could
// never get one.
bool can_name_unnamed_files() {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

// A named temporary file in `folder` that no tosser takes and no listing is
// mistaken for: hidden, not an 8.3 name, not ending in .PKT. Returns the
// descriptor, or -1 with errno set.
int make_named_temp(const std::string& folder, std::string& path) {
    std::string name = folder + "/.karven-XXXXXX.tmp";
    sigset_t old;
    block_signals(old);
    int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
    const int error = errno;
    if (fd >= 0) {
        path = name;
        remember_temp(path);
    }
    unblock_signals(old);
    errno = error;
    return fd;
}

// A file in `folder` to be named when whole: unnamed where the file system
// can make one (`path` left empty), else named. Returns the descriptor, or
// -1 with errno set.
int make_temp_beside(const std::string& folder, std::string& path) {
    path.clear();
    if (can_name_unnamed_files()) {
        const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        if (errno == EACCES || errno == EPERM || errno == ENOENT || errno == ENOTDIR) return -1;
        // Any other failure: a file system without unnamed files.
    }
    return make_named_temp(folder, path);
}

// A file that never needs a name, under TMPDIR (else /tmp), open for
// reading too. Returns the descriptor, or -1 with errno set.
int make_scratch_file() {
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string folder = tmpdir && *tmpdir ? tmpdir : "/tmp";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || errno == EACCES || errno == EPERM || errno == ENOENT || errno == ENOTDIR) return fd;
    std::string name = folder + "/.karven-XXXXXX.tmp";
    sigset_t old;
    block_signals(old);
    fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
    const int error = errno;
    if (fd >= 0) ::unlink(name.c_str());
    unblock_signals(old);
    errno = error;
    return fd;
}

void forget_temp(text_output& out) {
    sigset_t old;
    block_signals(old);
    remember_temp("");
    unblock_signals(old);
    out.temp_path.clear();
}

int open_in_place(text_output& out, const std::string& path, int flags) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
    if (fd < 0) return errno;
    start_file_stream(out, fd, path);
    out.placing = file_placing::in_place;
    out.final_path = path;
    return 0;
}

// The new file stands in for the old one: same permission bits, and the
// same owner and group where this process may give them (else at least the
// group, where it is one of ours).
void take_over_attributes(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    (void)::fchmod(fd, old.st_mode & 07777);
}

// The listing is made under TMPDIR and copied over `target_fd`, the file
// named `path`, when whole.
int open_copying(text_output& out, const std::string& path, int target_fd) {
    const int fd = make_scratch_file();
    if (fd < 0) {
        const int error = errno;
        ::close(target_fd);
        return error;
    }
    start_file_stream(out, fd, path);
    out.placing = file_placing::copy_over;
    out.replaced_fd = target_fd;
    out.final_path = path;
    return 0;
}

// Gives the finished named temporary file the first free one of its names,
// never replacing a file. Returns 0 or the errno value.
int link_to_free_name(text_output& out) {
    for (const std::string& name : out.final_names) {
        if (::renameat2(AT_FDCWD, out.temp_path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
            out.final_path = name;
            return 0;
        }
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return errno;
        // The folder's file system cannot rename without replacing: a hard
        // link cannot replace either.
        if (::link(out.temp_path.c_str(), name.c_str()) == 0) {
            ::unlink(out.temp_path.c_str());
            out.final_path = name;
            return 0;
        }
        if (errno == EEXIST) continue;
        if (errno != EPERM && errno != EOPNOTSUPP) return errno;
        // Nor links (a FAT file system): a plain rename to a name that is
        // free this moment.
        struct stat st {};
        if (::lstat(name.c_str(), &st) == 0) continue;
        if (::rename(out.temp_path.c_str(), name.c_str()) != 0) return errno;
        out.final_path = name;
        return 0;
    }
    return EEXIST;
}

void sync_folder(const std::string& path) {
    int dir = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    (void)::fsync(dir);
    ::close(dir);
}

// Gives a closed named temporary file its name. Returns 0 or the errno value.
int name_temp_file(text_output& out) {
    int error = 0;
    if (out.placing != file_placing::replace) error = link_to_free_name(out);
    else if (::rename(out.temp_path.c_str(), out.final_names.front().c_str()) != 0) error = errno;
    else out.final_path = out.final_names.front();
    if (error == 0 && out.durable) sync_folder(out.final_path);
    return error;
}

// Links the unnamed file open on `fd` to `name`; fails with EEXIST where a
// file has that name.
int link_unnamed(int fd, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// Puts the unnamed file open on `fd` in the place of its target: linked to
// a free hidden name beside it and renamed over it, with the signals held
// off so that the hidden name never stays.
int replace_by_unnamed(text_output& out, int fd) {
    const std::string& target = out.final_names.front();
    sigset_t old;
    block_signals(old);
    int error = EEXIST;
    for (unsigned attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        char tail[48];
        std::snprintf(tail, sizeof tail, "/.karven-%ld-%u.tmp", static_cast<long>(::getpid()), attempt);
        const std::string link_name = folder_of(target) + tail;
        error = link_unnamed(fd, link_name);
        if (error != 0) continue;
        if (::rename(link_name.c_str(), target.c_str()) != 0) {
            error = errno;
            ::unlink(link_name.c_str());
        }
    }
    unblock_signals(old);
    if (error == 0) out.final_path = target;
    if (error == 0 && out.durable) sync_folder(target);
    return error;
}

// Gives the unnamed file open on `fd` its name. Returns 0 or the errno value.
int name_unnamed_file(text_output& out, int fd) {
    if (out.placing == file_placing::replace) return replace_by_unnamed(out, fd);
    for (const std::string& name : out.final_names) {
        const int error = link_unnamed(fd, name);
        if (error == EEXIST) continue;
        if (error != 0) return error;
        out.final_path = name;
        sync_folder(name);
        return 0;
    }
    return EEXIST;
}

// Copies the finished listing over its target, from the first byte, and
// cuts the target to the listing's length. Room for a longer listing is
// taken first, so that a full disk leaves the old bytes as they were.
int copy_over_target(text_output& out) {
    struct stat listing {}, target {};
    if (::fstat(out.fd, &listing) != 0 || ::fstat(out.replaced_fd, &target) != 0) return errno;
    if (listing.st_size > target.st_size &&
        ::fallocate(out.replaced_fd, 0, target.st_size, listing.st_size - target.st_size) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        const int error = errno;
        (void)::ftruncate(out.replaced_fd, target.st_size);
        return error;
    }
    std::vector<char>& block = out.buffer;
    if (block.empty()) block.resize(1 << 20);
    for (off_t at = 0; at < listing.st_size;) {
        const ssize_t n = ::pread(out.fd, block.data(), block.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(out.replaced_fd, block.data() + done, static_cast<std::size_t>(n - done),
                                       at + done);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return errno;
            done += w;
        }
        at += n;
    }
    return ::ftruncate(out.replaced_fd, listing.st_size) == 0 ? 0 : errno;
}

int copy_with_signals_held(text_output& out) {
    sigset_t old;
    block_signals(old);
    const int error = copy_over_target(out);
    unblock_signals(old);
    return error;
}

// An appended file is no longer one a signal must cut back.
void forget_appending(const text_output& out) {
    sigset_t old;
    block_signals(old);
    if (cleanup.appending == &out) cleanup.appending = nullptr;
    unblock_signals(old);
}

bool named_when_whole(const text_output& out) {
    return out.placing == file_placing::replace || out.placing == file_placing::new_name;
}

}  // namespace

int open_replacing(text_output& out, const std::string& path) {
    struct stat st {};
    std::string target = path;
    bool exists = ::lstat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return errno;
    if (exists && S_ISLNK(st.st_mode)) {
        // The file the link points to is replaced; the link stays.
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real) return open_in_place(out, path, O_TRUNC);
        target = real;
        std::free(real);
        exists = ::stat(target.c_str(), &st) == 0;
    }
    if (exists && !S_ISREG(st.st_mode)) return open_in_place(out, path, O_TRUNC);
    int old_fd = -1;
    if (exists) {
        // The old file must be one this run may write, as it would be in place.
        old_fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (old_fd < 0) return errno;
        // A new file in its place would part it from its other names.
        if (st.st_nlink > 1) return open_copying(out, path, old_fd);
    }
    std::string temp;
    int fd = make_temp_beside(folder_of(target), temp);
    if (fd < 0) {
        const int error = errno;
        if (old_fd >= 0 && (error == EACCES || error == EPERM)) return open_copying(out, path, old_fd);
        if (old_fd >= 0) ::close(old_fd);
        return error;
    }
    if (exists) take_over_attributes(fd, st);
    else (void)::fchmod(fd, 0666 & ~file_creation_mask());
    start_file_stream(out, fd, path);
    out.placing = file_placing::replace;
    out.temp_path = temp;
    out.final_names = {target};
    out.replaced_fd = old_fd;
    return 0;
}

int open_appending(text_output& out, const std::string& path) {
    int error = open_in_place(out, path, O_APPEND | O_EXCL);
    if (error == 0) out.created = true;
    else if (error == EEXIST) error = open_in_place(out, path, O_APPEND);
    if (error != 0) return error;
    out.whole_lines = true;
    struct stat st {};
    out.append_start = ::fstat(out.fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : -1;
    out.appended = 0;
    sigset_t old;
    block_signals(old);
    cleanup.appending = &out;
    unblock_signals(old);
    return 0;
}

namespace {

// A file made beside the first of `names`, with the permission bits a new
// file gets, to be placed as `placing` says and flushed to disk first.
int open_beside(text_output& out, std::vector<std::string> names, file_placing placing) {
    std::string temp;
    int fd = make_temp_beside(folder_of(names.front()), temp);
    if (fd < 0) return errno;
    (void)::fchmod(fd, 0666 & ~file_creation_mask());
    start_file_stream(out, fd, names.front());
    out.placing = placing;
    out.temp_path = temp;
    out.final_names = std::move(names);
    out.durable = true;
    return 0;
}

}  // namespace

int open_new_file(text_output& out, std::vector<std::string> names) {
    return open_beside(out, std::move(names), file_placing::new_name);
}

int open_new_version(text_output& out, const std::string& path) {
    return open_beside(out, {path}, file_placing::replace);
}

bool holds_same_bytes(const text_output& out, const std::string& path) {
    // An unnamed file is read through /proc, as it is named through it.
    const std::string own = out.temp_path.empty() ? "/proc/self/fd/" + std::to_string(out.fd) : out.temp_path;
    return have_same_bytes(own, path);
}

ssize_t append_bytes(text_output& out, const char* data, std::size_t size) {
    sigset_t old;
    block_signals(old);
    const ssize_t n = ::write(out.fd, data, size);
    const int error = errno;
    if (n > 0) out.appended += n;
    unblock_signals(old);
    errno = error;
    return n;
}

int settle_file(text_output& out, bool keep) {
    int error = 0;
    if (out.placing == file_placing::copy_over && keep) error = copy_with_signals_held(out);
    // A new file (a packet, a nodelist) is on disk before it gets its name.
    if (out.durable && keep && ::fsync(out.fd) != 0) error = errno;
    if (out.whole_lines) {
        if (!keep) cut_back(out);
        forget_appending(out);
    }
    if (out.replaced_fd >= 0) ::close(out.replaced_fd);
    out.replaced_fd = -1;
    // An unnamed file is named through a second descriptor, so that the
    // close, which reports what a network file system could not write,
    // comes before the name.
    const bool unnamed = named_when_whole(out) && out.temp_path.empty();
    int named_fd = -1;
    if (keep && unnamed && error == 0 && (named_fd = ::fcntl(out.fd, F_DUPFD_CLOEXEC, 0)) < 0) error = errno;
    if (::close(out.fd) != 0 && error == 0) error = errno;
    out.fd = -1;
    out.owns_fd = false;
    if (keep && error == 0 && named_when_whole(out))
        error = unnamed ? name_unnamed_file(out, named_fd) : name_temp_file(out);
    if (named_fd >= 0) ::close(named_fd);
    if (!out.temp_path.empty()) {
        if (!keep || error != 0) ::unlink(out.temp_path.c_str());
        forget_temp(out);
    }
    return error;
}

void prepare_signals() {
    ::signal(SIGPIPE, SIG_IGN);
    // A file-size limit makes the write that passes it fail with EFBIG, a
    // write error like any other, instead of ending the run unannounced.
    ::signal(SIGXFSZ, SIG_IGN);
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int sig : handled_signals) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = clean_up_and_end;
        sigemptyset(&action.sa_mask);
        ::sigaction(sig, &action, nullptr);
    }
}

}  // namespace karven
