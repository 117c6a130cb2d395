// platform/entropy: what sets one run apart from every other, also from one
// started in the same second: the clock's part of a second, the process id
// and random bytes from the kernel. Nothing is kept between runs.
//
// Tests pin it with set_entropy_source(); the program itself always reads
// the system's.
#pragma once

#include <cstdint>

namespace karven {

struct run_entropy {
    long nanoseconds = 0;     // of the system clock's present second
    long process_id = 0;
    std::uint64_t random = 0;  // from getrandom; 0 when the kernel gives none
};

using entropy_source = run_entropy (*)();

// One reading, from the system or the pinned source.
[[nodiscard]] run_entropy read_entropy();

// nullptr restores the system's.
void set_entropy_source(entropy_source source);

}  // namespace karven
