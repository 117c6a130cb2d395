// platform/clock: the local clock behind a replaceable source.
#include "platform/clock.hpp"

namespace karven {

namespace {
// While null, read_clock() asks the system; it tests this on each call, so a change shows at the
// next reading.
clock_source pinned_source = nullptr;
}

std::time_t read_clock() { return pinned_source ? pinned_source() : std::time(nullptr); }

local_time to_local_time(std::time_t when) {
    std::tm parts{};
    localtime_r(&when, &parts);
    local_time t;
    // tm_year counts from 1900: 91 becomes 1991. The month below stays zero-based, so it indexes
    // month_names directly.
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec;
    t.weekday = parts.tm_wday;
    // tm_yday counts from 0: a leap year's last day, 365, becomes 366.
    t.year_day = parts.tm_yday + 1;
    t.utc_offset = parts.tm_gmtoff;
    return t;
}

void set_clock_source(clock_source source) { pinned_source = source; }

}  // namespace karven
