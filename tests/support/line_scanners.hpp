// The ways of scan_next_line that this processor can run.
#pragma once

#include "platform/bytes.hpp"

#include <utility>
#include <vector>

namespace karven::test {

using line_scanner = line_sight (*)(const char*, std::size_t, line_scan&);

inline std::vector<std::pair<const char*, line_scanner>> line_scanners() {
    std::vector<std::pair<const char*, line_scanner>> all{{"plain", scan_next_line_plain}};
#if defined(__x86_64__) || defined(__i386__)
    if (has_avx2()) all.emplace_back("wide", scan_next_line_wide);
#endif
    return all;
}

}  // namespace karven::test
