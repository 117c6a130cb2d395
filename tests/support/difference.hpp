// Test support: a readable account of where two byte strings differ, for
// the messages of failed byte-for-byte comparisons.
#pragma once

#include <string>

namespace karven::test {

// The first differing byte's index and the bytes around it on both sides,
// control bytes in hex; "identical" when there is no difference.
std::string describe_difference(const std::string& expected, const std::string& actual);

}  // namespace karven::test
