// platform/folder: readdir, with stat for the kind of each entry.
#include "platform/folder.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace karven {

std::vector<std::string> list_folder(const std::string& folder) {
    std::vector<std::string> names;
    // "/fido" and "/fido/" both give "/fido/"; an empty folder stays empty, so its entries are
    // looked up by bare name.
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    DIR* dir = ::opendir(prefix.empty() ? "." : prefix.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st {};
        const std::string name = entry->d_name;
        // stat follows links, so a dangling link fails here and is left out, as are "." and "..",
        // which are directories.
        if (::stat((prefix + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
    }
    ::closedir(dir);
    // readdir promises no order; this one is by byte value, upper case before lower.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// Fills `to` from `fd` as far as the file goes. Returns the count, or -1.
long read_fully(int fd, char* to, std::size_t size) {
    std::size_t done = 0;
    // One read may return less than asked for; filling the buffer keeps the chunks of both files
    // aligned for the comparison.
    while (done < size) {
        const ssize_t n = ::read(fd, to + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

}  // namespace

bool have_same_bytes(const std::string& path, const std::string& other) {
    const int a = ::open(path.c_str(), O_RDONLY | O_CLOEXEC), b = ::open(other.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat sa {}, sb {};
    // Files of different length are settled here, without reading or allocating buffers.
    bool same = a >= 0 && b >= 0 && ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_size == sb.st_size;
    constexpr std::size_t chunk = 1 << 18;
    std::vector<char> one(same ? chunk : 0), two(same ? chunk : 0);
    while (same) {
        const long n = read_fully(a, one.data(), chunk), m = read_fully(b, two.data(), chunk);
        same = n >= 0 && n == m && std::memcmp(one.data(), two.data(), static_cast<std::size_t>(n)) == 0;
        // A file of 300000 bytes takes rounds of 262144, 37856 and 0 bytes; the empty round ends
        // the loop with `same` still true.
        if (n <= 0) break;
    }
    if (a >= 0) ::close(a);
    if (b >= 0) ::close(b);
    return same;
}

std::string base_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folder_part(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // The slash is kept, so this part followed by base_name gives the path back.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace karven
