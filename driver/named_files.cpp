// driver/named_files: wildcards matched in a folder, letter case ignored.
#include "driver/named_files.hpp"

#include "driver/files.hpp"
#include "platform/folder.hpp"
#include "platform/messages.hpp"
#include "platform/output.hpp"

#include <cerrno>
#include <fnmatch.h>
#include <unistd.h>

namespace karven {

// Resolves a typed name to files: a name holding a wildcard is matched against its folder's files
// and can add several, while a plain one adds one file, as typed or in another letter case.
bool is_name_pattern(const std::string& name) { return name.find_first_of("*?[") != std::string::npos; }

bool file_exists(const std::string& name) { return ::access(name.c_str(), F_OK) == 0; }

bool find_named_files(const std::string& typed, std::vector<named_file>& names) {
    if (is_name_pattern(typed)) {
        const std::string folder = folder_part(typed), pattern = base_name(typed);
        std::size_t found = 0;
        for (const std::string& name : list_folder(folder)) {
            // FNM_PERIOD makes a leading dot match only a typed one, so "*" passes over ".old".
            if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) != 0) continue;
            names.push_back({folder + name, true});
            ++found;
        }
        if (found == 0) say("\n*** Error: no file matches %s ***\n", shown_name(typed));
        return found > 0;
    }
    if (file_exists(typed)) {
        names.push_back({typed, false});
        return true;
    }
    // Reached only when the exact name is missing; the first variant that exists wins, upper case
    // before lower.
    for (const std::string& name : other_case_names(typed)) {
        if (!file_exists(name)) continue;
        names.push_back({name, false});
        return true;
    }
    report_open_failure(typed, ENOENT);
    return false;
}

}  // namespace karven
