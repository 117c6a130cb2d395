// platform/folder: the files of a folder.
//
// The one place the program lists a folder (the nodelists it may read when
// none is named, the files a wildcard of its own stands for) and compares
// two files.
#pragma once

#include <string>
#include <vector>

namespace karven {

// The names (without the folder) of the regular files in `folder` ("" for
// the current folder), a link counted as what it points to, sorted. A
// folder that cannot be read has none.
[[nodiscard]] std::vector<std::string> list_folder(const std::string& folder);

// True when the two files hold the same bytes; false also when either
// cannot be read.
[[nodiscard]] bool have_same_bytes(const std::string& path, const std::string& other);

// "NODELIST.122" of "/fido/NODELIST.122", and "/fido/" of it ("" for a
// bare name).
[[nodiscard]] std::string base_name(const std::string& path);
[[nodiscard]] std::string folder_part(const std::string& path);

}  // namespace karven
