// driver/named_files: the files a switch names, its wildcards expanded.
//
// /U and --points take names with wildcards ("*", "?", "["), matched in
// the folder the name gives, letter case ignored, since a shell that did
// not expand them (cron, a batch file) passes them on. A name without one
// names one file, found also under its name in the other letter case.
#pragma once

#include <string>
#include <vector>

namespace karven {

// "*", "?" or "[": a value that fnmatch reads as a pattern.
[[nodiscard]] bool is_name_pattern(const std::string& name);

[[nodiscard]] bool file_exists(const std::string& name);

// A file a value names, and whether a wildcard found it.
struct named_file {
    std::string name;
    bool by_wildcard = false;
};

// Adds the files `typed` names to `names`: those its wildcards match in
// its folder, or the one file. Returns false after saying what is missing.
bool find_named_files(const std::string& typed, std::vector<named_file>& names);

}  // namespace karven
