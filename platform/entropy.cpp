// platform/entropy: clock_gettime, getpid and getrandom behind a replaceable source.
#include "platform/entropy.hpp"

#include <cstring>
#include <ctime>
#include <sys/random.h>
#include <unistd.h>

namespace karven {

namespace {

entropy_source pinned_source = nullptr;

// Never waits: before the kernel's pool is ready (early in a boot) the
// bytes stay 0, and the clock and the process id still tell runs apart.
// Once it is, so few bytes come whole, never cut short by a signal.
std::uint64_t random_word() {
    unsigned char bytes[8] = {};
    const ssize_t got = ::getrandom(bytes, sizeof bytes, GRND_NONBLOCK);
    std::uint64_t word = 0;
    if (got == static_cast<ssize_t>(sizeof bytes)) std::memcpy(&word, bytes, sizeof word);
    return word;
}

run_entropy read_system_entropy() {
    run_entropy e;
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) == 0) e.nanoseconds = now.tv_nsec;
    e.process_id = static_cast<long>(::getpid());
    e.random = random_word();
    return e;
}

}  // namespace

run_entropy read_entropy() { return pinned_source ? pinned_source() : read_system_entropy(); }

void set_entropy_source(entropy_source source) { pinned_source = source; }

}  // namespace karven
