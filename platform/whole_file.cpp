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
#include <cstring>
#include <dirent.h>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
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

// The start of every temporary name: ".karven-<pid>-", so that a later run
// can tell the leftovers of a run that was killed from those of one that
// still runs.
std::string temp_prefix(const std::string& folder) {
    return folder + "/.karven-" + std::to_string(static_cast<long>(::getpid())) + "-";
}

// The process id in a name of the form ".karven-<pid>-....tmp", or 0 when
// the name is not of that form.
pid_t temp_owner(const char* name) {
    static constexpr char start[] = ".karven-";
    if (std::strncmp(name, start, sizeof start - 1) != 0) return 0;
    const char* p = name + sizeof start - 1;
    long long pid = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9' && p - digits < 10) pid = pid * 10 + (*p++ - '0');
    const std::size_t length = std::strlen(name);
    if (p == digits || *p != '-' || length < 4 || std::strcmp(name + length - 4, ".tmp") != 0) return 0;
    return static_cast<pid_t>(pid);
}

bool process_is_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Removes one leftover, when no process holds its lock: a run holds the
// lock on each of its temporary files, so that a run elsewhere with the
// same process id (another pid namespace, another machine on the same
// network folder) keeps its file.
void remove_leftover(int dir, const char* name) {
    const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat open_file {}, named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &open_file) == 0 && S_ISREG(open_file.st_mode) &&
        ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == open_file.st_dev &&
        named.st_ino == open_file.st_ino)
        (void)::unlinkat(dir, name, 0);
    ::close(fd);
}

// Removes what runs that no longer exist (killed by SIGKILL, or by a power
// cut) left in `folder`: only names of our own form, only of dead process
// ids, never one that a live run holds.
void remove_leftovers(const std::string& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    DIR* entries = ::fdopendir(dir);
    if (!entries) {
        ::close(dir);
        return;
    }
    const pid_t self = ::getpid();
    while (const dirent* e = ::readdir(entries)) {
        const pid_t owner = temp_owner(e->d_name);
        if (owner > 0 && owner != self && process_is_gone(owner)) remove_leftover(dir, e->d_name);
    }
    ::closedir(entries);
}

// A named temporary file in `folder` that no tosser takes and no listing is
// mistaken for: hidden, not an 8.3 name, not ending in .PKT. Returns the
// descriptor, or -1 with errno set.
int make_named_temp(const std::string& folder, std::string& path) {
    std::string name = temp_prefix(folder) + "XXXXXX.tmp";
    sigset_t old;
    block_signals(old);
    int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
    const int error = errno;
    if (fd >= 0) {
        (void)::flock(fd, LOCK_EX | LOCK_NB);
        path = name;
        remember_temp(path);
    }
    unblock_signals(old);
    errno = error;
    return fd;
}

// A file in `folder` to be named when whole: unnamed where the file system
// can make one (`path` left empty) and `named` does not ask for a name,
// else named. Returns the descriptor, or -1 with errno set.
int make_temp_beside(const std::string& folder, std::string& path, bool named = false) {
    path.clear();
    remove_leftovers(folder);
    if (!named && can_name_unnamed_files()) {
        const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // It is seen under a temporary name for a moment when it replaces a file.
            (void)::flock(fd, LOCK_EX | LOCK_NB);
            return fd;
        }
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
    remove_leftovers(folder);
    std::string name = temp_prefix(folder) + "XXXXXX.tmp";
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
// taken first, beyond the file's end without growing it, so that a full
// disk or the file-size limit leaves the old bytes as they were, and a copy
// cut short by SIGKILL leaves no stretch of zeros behind the bytes copied.
int copy_over_target(text_output& out) {
    struct stat listing {}, target {};
    if (::fstat(out.fd, &listing) != 0 || ::fstat(out.replaced_fd, &target) != 0) return errno;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<unsigned long long>(listing.st_size) > limit.rlim_cur)
        return EFBIG;
    if (listing.st_size > target.st_size &&
        ::fallocate(out.replaced_fd, FALLOC_FL_KEEP_SIZE, target.st_size, listing.st_size - target.st_size) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        const int error = errno;
        // The room taken so far beyond the end is given back.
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

// The new file for `path`, made beside `target` (the file itself, or the
// one a link at `path` leads to) and put in its place when whole; the old
// file, if any, open on `old_fd` with its attributes `old`. With `named`
// the new file has a name from the start and is never copied over the old.
int open_beside_target(text_output& out, const std::string& path, const std::string& target, int old_fd,
                       const struct stat* old, bool named = false) {
    std::string temp;
    const int fd = make_temp_beside(folder_of(target), temp, named);
    if (fd < 0) {
        const int error = errno;
        if (!named && old_fd >= 0 && (error == EACCES || error == EPERM)) return open_copying(out, path, old_fd);
        if (old_fd >= 0) ::close(old_fd);
        return error;
    }
    if (old) take_over_attributes(fd, *old);
    else (void)::fchmod(fd, 0666 & ~file_creation_mask());
    start_file_stream(out, fd, path);
    out.placing = file_placing::replace;
    out.temp_path = temp;
    out.final_names = {target};
    out.replaced_fd = old_fd;
    return 0;
}

// True when a link on the way to `path`, as it is written, is one the
// kernel refuses to follow under fs.protected_symlinks: in a sticky folder
// that everyone may write, owned by neither this user nor the folder's
// owner. Such a link is refused whatever that setting is, since whoever
// planted it chose where the output lands.
bool has_protected_link(const std::string& path) {
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        struct stat link {}, folder {};
        if (!part.empty() && ::lstat(part.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
            link.st_uid != ::geteuid() && ::stat(folder_of(part).c_str(), &folder) == 0 &&
            (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) && link.st_uid != folder.st_uid)
            return true;
        if (end == std::string::npos) return false;
    }
}

// The path of the file open on `fd`, as the kernel reached it, when that
// path still names the file; else empty.
std::string path_of_open_file(int fd) {
    char path[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(self.c_str(), path, sizeof path);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path || path[0] != '/') return {};
    const std::string found(path, static_cast<std::size_t>(n));
    struct stat named {}, open_file {};
    if (::stat(found.c_str(), &named) != 0 || ::fstat(fd, &open_file) != 0 || named.st_dev != open_file.st_dev ||
        named.st_ino != open_file.st_ino)
        return {};
    return found;
}

// A symbolic link at `path`: the file it leads to is replaced and the link
// stays. The kernel follows the link, so that its checks (and the user's
// rights on each step) decide, as they would for a write in place.
int open_through_link(text_output& out, const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    // A link to no file: the file is made where it leads, as a write would make it.
    if (fd < 0 && errno == ENOENT) fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return errno;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    if (!S_ISREG(st.st_mode)) {  // a FIFO, a device: written in place
        start_file_stream(out, fd, path);
        out.placing = file_placing::in_place;
        out.final_path = path;
        return 0;
    }
    const std::string target = st.st_nlink > 1 ? std::string() : path_of_open_file(fd);
    if (target.empty()) return open_copying(out, path, fd);
    return open_beside_target(out, path, target, fd, &st);
}

}  // namespace

int open_replacing(text_output& out, const std::string& path) {
    if (has_protected_link(path)) return EACCES;
    struct stat st {};
    const bool exists = ::lstat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return errno;
    if (exists && S_ISLNK(st.st_mode)) return open_through_link(out, path);
    if (exists && !S_ISREG(st.st_mode)) return open_in_place(out, path, O_TRUNC);
    if (!exists) return open_beside_target(out, path, path, -1, nullptr);
    // The old file must be one this run may write, as it would be in place;
    // a link put in its place since it was seen is not followed.
    const int old_fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (old_fd < 0) return errno;
    // A new file in its place would part it from its other names.
    if (st.st_nlink > 1) return open_copying(out, path, old_fd);
    return open_beside_target(out, path, path, old_fd, &st);
}

namespace {

// The file a link at `path` leads to, when that file does not exist yet:
// the link's text, taken from the link's folder when it is relative.
// Empty when it leads on to another link or cannot be read.
std::string dangling_link_target(const std::string& path) {
    char text[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), text, sizeof text);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof text) return {};
    std::string target(text, static_cast<std::size_t>(n));
    if (target[0] != '/') target = folder_of(path) + "/" + target;
    struct stat st {};
    return ::lstat(target.c_str(), &st) != 0 && errno == ENOENT ? target : std::string();
}

// A named file beside `target`, on disk before it takes the target's place.
int open_named_beside(text_output& out, const std::string& path, const std::string& target, int old_fd,
                      const struct stat* old) {
    const int error = open_beside_target(out, path, target, old_fd, old, true);
    out.durable = true;
    return error;
}

}  // namespace

int open_named_replacing(text_output& out, const std::string& path) {
    if (has_protected_link(path)) return EACCES;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? open_named_beside(out, path, path, -1, nullptr) : errno;
    const bool link = S_ISLNK(st.st_mode);
    if (link && ::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return errno;
        // A link to no file: the new file is made where it leads.
        const std::string target = dangling_link_target(path);
        return target.empty() ? ELOOP : open_named_beside(out, path, target, -1, nullptr);
    }
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    // A new file in its place would part it from its other names.
    if (st.st_nlink > 1) return EMLINK;
    char resolved[PATH_MAX];
    if (link && !::realpath(path.c_str(), resolved)) return errno;
    const std::string target = link ? std::string(resolved) : path;
    // The old file must be one this run may write, as it would be in place.
    const int old_fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
    if (old_fd < 0) return errno;
    return open_named_beside(out, path, target, old_fd, &st);
}

namespace {

struct file_identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const file_identity&) const = default;
};

file_identity identity_of(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? file_identity{st.st_dev, st.st_ino} : file_identity{};
}

// The files this run appends to, one entry for each stream.
std::vector<file_identity> appended_files;

// True when `path` still names the file open on `fd`.
bool still_named(int fd, const std::string& path) {
    struct stat named {}, open_file {};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &open_file) == 0 && named.st_dev == open_file.st_dev &&
           named.st_ino == open_file.st_ino;
}

// Opens `path` for appending and takes its lock, which the run holds to its
// last byte: runs that append to one file take turns, whole. A file that
// lost its name while this run waited (a failed run removed the file it had
// made) is let go and the name opened again.
int open_locked_for_appending(text_output& out, const std::string& path) {
    for (int attempt = 0;; ++attempt) {
        int error = open_in_place(out, path, O_APPEND | O_EXCL);
        out.created = error == 0;
        if (error == EEXIST) error = open_in_place(out, path, O_APPEND);
        if (error != 0) return error;
        const file_identity id = identity_of(out.fd);
        // A second stream of this run on the file does not wait for the first.
        const bool ours = std::find(appended_files.begin(), appended_files.end(), id) != appended_files.end();
        int locked = 0;
        while (!ours && (locked = ::flock(out.fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        // A file system without locks is appended to unlocked, as before.
        if (ours || locked != 0 || attempt == 10 || still_named(out.fd, path)) {
            appended_files.push_back(id);
            return 0;
        }
        ::close(out.fd);
        out.fd = -1;
    }
}

}  // namespace

int open_appending(text_output& out, const std::string& path) {
    if (has_protected_link(path)) return EACCES;
    if (const int error = open_locked_for_appending(out, path); error != 0) return error;
    out.whole_lines = true;
    struct stat st {};
    out.append_start = ::fstat(out.fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : -1;
    // Made by this run, but another run appended first: not this run's to remove.
    if (out.append_start != 0) out.created = false;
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
    if (has_protected_link(names.front())) return EACCES;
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
        const auto held = std::find(appended_files.begin(), appended_files.end(), identity_of(out.fd));
        if (held != appended_files.end()) appended_files.erase(held);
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
