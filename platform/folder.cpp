// platform/folder: readdir, with stat for the kind of each entry.
#include "platform/folder.hpp"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace karven {

std::vector<std::string> list_folder(const std::string& folder) {
    std::vector<std::string> names;
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    DIR* dir = ::opendir(prefix.empty() ? "." : prefix.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st {};
        const std::string name = entry->d_name;
        if (::stat((prefix + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string base_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folder_part(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace karven
