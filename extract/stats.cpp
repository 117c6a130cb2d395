// extract/stats: counting the selected entries by kind, place, reach,
// protocol, speed and flag.
//
// One pass, as the records make it, with the counts kept where a line
// costs least, so that a list of a hundred megabytes is counted in about
// the time it takes to list it: the entries between two head entries
// (a stretch of one zone, region and net) add to one counter, summed into
// the zones, regions and nets at the end; a flag or a speed of up to seven
// bytes is a number in a small open table, which also keeps what each
// flag says of the Internet, found when the flag is first met. The flags,
// speeds and reach of each entry need no other entry, so they are counted
// on threads of their own, by stretches of lines, while the pass follows
// the zones, regions and nets.
#include "extract/stats.hpp"

#include "extract/entries.hpp"
#include "nodelist/address.hpp"
#include "nodelist/entry_text.hpp"
#include "nodelist/line_reader.hpp"
#include "nodelist/list_names.hpp"
#include "platform/bytes.hpp"
#include "platform/messages.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <csignal>
#include <memory>
#include <span>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace karven {

namespace {

// What a flag's name says of the Internet, letter case ignored: the bits
// of the protocols it names (binkp, telnet, ifcico, vmodem, FTP, with
// their older names), a bit for any IP flag or INA, and one for a binkp
// flag, whose value may name a port of its own.
constexpr unsigned char internet_mark = 0x80;
constexpr unsigned char binkp_mark = 0x40;

constexpr unsigned char protocol_mark(figure_protocol p) { return static_cast<unsigned char>(1u << static_cast<unsigned>(p)); }

unsigned char internet_marks(std::string_view name) {
    if (name.size() < 2 || name.size() > 6) return 0;
    char upper[6];
    for (std::size_t i = 0; i < name.size(); ++i) upper[i] = upper_ascii(name[i]);
    const std::string_view u(upper, name.size());
    struct named {
        std::string_view name;
        unsigned char marks;
    };
    constexpr unsigned char ibn = protocol_mark(figure_protocol::ibn) | binkp_mark;
    constexpr unsigned char itn = protocol_mark(figure_protocol::itn), ifc = protocol_mark(figure_protocol::ifc);
    constexpr unsigned char ivm = protocol_mark(figure_protocol::ivm), ift = protocol_mark(figure_protocol::ift);
    static constexpr named names[] = {
        {"IBN", ibn}, {"BND", ibn}, {"ITN", itn}, {"TEL", itn}, {"TELNET", itn}, {"IFC", ifc},
        {"IVM", ivm}, {"VMD", ivm}, {"IFT", ift}, {"IP", 0},    {"TCP", 0},      {"INA", 0},
    };
    for (const named& n : names)
        if (n.name == u) return n.marks | internet_mark;
    return 0;
}

unsigned char no_marks(std::string_view) { return 0; }

using marks_of_text = unsigned char (*)(std::string_view text);

// Texts counted by the entries that carry them. A text of one to seven
// bytes is kept as a number (its bytes and its length) in an open table;
// a longer one, and the empty one, in a map. `last` is the number of the
// entry that last counted the text, so that an entry counts it once.
struct text_tally {
    std::vector<std::uint64_t> keys = std::vector<std::uint64_t>(1024, 0);
    std::vector<long long> counts = std::vector<long long>(1024, 0);
    std::vector<long long> last = std::vector<long long>(1024, -1);
    std::vector<unsigned char> marks = std::vector<unsigned char>(1024, 0);
    std::size_t used = 0;
    struct long_text {
        long long count = 0;
        long long last = -1;
        unsigned char marks = 0;
    };
    std::unordered_map<std::string, long_text> long_texts;
};

constexpr std::size_t packed_most = 7;

// The bytes in the low bytes, the length in the top one: never 0.
std::uint64_t pack(std::string_view text) {
    std::uint64_t key = static_cast<std::uint64_t>(text.size()) << 56;
    for (std::size_t i = 0; i < text.size(); ++i)
        key |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[i])) << (8 * i);
    return key;
}

// The same from one load of eight bytes, where they may be read.
std::uint64_t pack_loaded(const char* text, std::size_t size) {
    std::uint64_t word;
    std::memcpy(&word, text, 8);  // the first byte lowest, on this little-endian machine
    const std::uint64_t kept = size == 0 ? 0 : ~0ull >> (64 - 8 * size);
    return (word & kept) | static_cast<std::uint64_t>(size) << 56;
}

std::string unpack(std::uint64_t key) {
    std::string text(static_cast<std::size_t>(key >> 56), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>((key >> (8 * i)) & 0xFF);
    return text;
}

std::size_t slot_of(std::uint64_t key, std::size_t mask) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & mask;
}

std::size_t probe(const std::vector<std::uint64_t>& keys, std::uint64_t key) {
    const std::size_t mask = keys.size() - 1;
    std::size_t s = slot_of(key, mask);
    while (keys[s] != key && keys[s] != 0) s = (s + 1) & mask;
    return s;
}

void grow(text_tally& t) {
    text_tally bigger;
    const std::size_t size = t.keys.size() * 2;
    bigger.keys.assign(size, 0);
    bigger.counts.assign(size, 0);
    bigger.last.assign(size, -1);
    bigger.marks.assign(size, 0);
    for (std::size_t i = 0; i < t.keys.size(); ++i) {
        if (t.keys[i] == 0) continue;
        const std::size_t s = probe(bigger.keys, t.keys[i]);
        bigger.keys[s] = t.keys[i];
        bigger.counts[s] = t.counts[i];
        bigger.last[s] = t.last[i];
        bigger.marks[s] = t.marks[i];
    }
    t.keys = std::move(bigger.keys);
    t.counts = std::move(bigger.counts);
    t.last = std::move(bigger.last);
    t.marks = std::move(bigger.marks);
}

// The slot of a packed text, made (and marked) when the text is new.
std::size_t packed_slot(text_tally& t, std::uint64_t key, marks_of_text marks) {
    std::size_t s = probe(t.keys, key);
    if (t.keys[s] != 0) [[likely]]
        return s;
    if ((t.used + 1) * 2 > t.keys.size()) {
        grow(t);
        s = probe(t.keys, key);
    }
    ++t.used;
    t.keys[s] = key;
    t.marks[s] = marks(unpack(key));
    return s;
}

// Counts `text` for entry number `entry`, once. Returns the text's marks,
// or 0 when the entry has counted it already.
unsigned char count_text(text_tally& t, std::string_view text, long long entry, marks_of_text marks,
                         const char* readable) {
    if (!text.empty() && text.size() <= packed_most) {
        const std::uint64_t key = text.data() + 8 <= readable ? pack_loaded(text.data(), text.size()) : pack(text);
        const std::size_t s = packed_slot(t, key, marks);
        if (t.last[s] == entry) return 0;
        t.last[s] = entry;
        ++t.counts[s];
        return t.marks[s];
    }
    const auto [at, added] = t.long_texts.try_emplace(std::string(text));
    text_tally::long_text& l = at->second;
    if (added) l.marks = marks(text);
    if (l.last == entry) return 0;
    l.last = entry;
    ++l.count;
    return l.marks;
}

std::vector<text_count> tallied(const text_tally& t) {
    std::vector<text_count> all;
    for (std::size_t i = 0; i < t.keys.size(); ++i)
        if (t.keys[i] != 0) all.push_back({unpack(t.keys[i]), t.counts[i]});
    for (const auto& [text, l] : t.long_texts) all.push_back({text, l.count});
    return all;
}

bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "24555", "host:24555", "[v6]:24555": a flag's value that names a port.
bool names_own_port(std::string_view value) {
    if (all_digits(value)) return true;
    const std::size_t colon = value.rfind(':');
    if (colon == std::string_view::npos) return false;
    if (value[0] == '[' && value.find(']') != colon - 1) return false;
    return all_digits(value.substr(colon + 1));
}

// A phone number that is dialed: it begins with a digit, and is no
// Internet address (country code 000).
bool is_dialed(std::string_view phone) {
    return !phone.empty() && phone[0] >= '0' && phone[0] <= '9' && !phone.starts_with("000-");
}

figure_kind kind_figure(entry_kind kind) {
    switch (kind) {
        case entry_kind::zone: return figure_kind::zone;
        case entry_kind::region: return figure_kind::region;
        case entry_kind::host: return figure_kind::host;
        case entry_kind::hub: return figure_kind::hub;
        case entry_kind::node: return figure_kind::node;
        case entry_kind::pvt: return figure_kind::pvt;
        case entry_kind::hold: return figure_kind::hold;
        case entry_kind::down: return figure_kind::down;
        case entry_kind::other: break;
    }
    return figure_kind::other;
}

// The speed, reach and flags of entries, counted. An entry is given as
// its speed, whether its phone number is dialed, and its flags field.
struct alignas(64) reach_counts {
    text_tally flags, speeds;
    std::array<long long, figure_protocol_count> protocols{};
    std::array<long long, figure_kind_count> kinds{};  // of the lines counted whole
    long long internet = 0, dial_up = 0, unreachable = 0;
    long long entry = 0;

    // `readable`: the end of the bytes that may be read behind the texts.
    void add(std::string_view speed, bool dialed, std::string_view flag_field, const char* readable) {
        (void)count_text(speeds, speed, entry, no_marks, readable);
        unsigned marks = 0;
        // The commas eight bytes a step, where the bytes may be read.
        const char* text = flag_field.data();
        std::size_t from = 0;
        for (std::size_t at = 0; at < flag_field.size(); at += 8) {
            std::uint64_t commas;
            if (text + at + 8 <= readable) {
                std::uint64_t word;
                std::memcpy(&word, text + at, 8);
                // Each byte's own test, with no carry from one byte to the next.
                constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
                const std::uint64_t x = word ^ 0x2C2C2C2C2C2C2C2Cull;
                commas = ~(((x & low7) + low7) | x) & ~low7;
            } else {
                commas = 0;
                for (std::size_t k = 0; k < 8 && at + k < flag_field.size(); ++k)
                    if (text[at + k] == ',') commas |= 0x80ull << (8 * k);
            }
            for (; commas != 0; commas &= commas - 1) {
                const std::size_t comma = at + static_cast<std::size_t>(std::countr_zero(commas)) / 8;
                if (comma >= flag_field.size()) break;
                marks |= count_flag(flag_field.substr(from, comma - from), readable);
                from = comma + 1;
            }
        }
        if (from < flag_field.size()) marks |= count_flag(flag_field.substr(from), readable);
        for (std::size_t p = 0; p < figure_protocol_count; ++p) protocols[p] += (marks >> p) & 1;
        if (marks & internet_mark) ++internet;
        else if (dialed) ++dial_up;
        else ++unreachable;
        ++entry;
    }

    // Counts one flag by its name, the text up to a colon. Returns its
    // marks, with the port bit where a binkp flag names a port.
    unsigned count_flag(std::string_view flag, const char* readable) {
        if (flag.empty()) return 0;
        std::size_t colon = 0;
        if (flag.data() + 8 <= readable) {
            // The first colon among the first eight bytes, in one step.
            std::uint64_t word;
            std::memcpy(&word, flag.data(), 8);
            const std::uint64_t x = word ^ 0x3A3A3A3A3A3A3A3Aull;
            const std::uint64_t zero = (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
            colon = std::min(zero == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(zero)) / 8, flag.size());
        } else {
            while (colon < flag.size() && colon <= packed_most && flag[colon] != ':') ++colon;
        }
        if (colon > packed_most) colon = std::min(flag.find(':'), flag.size());
        if (colon == 0) return 0;
        const unsigned marks = count_text(flags, flag.substr(0, colon), entry, internet_marks, readable);
        if (!(marks & binkp_mark) || colon >= flag.size()) return marks;
        return names_own_port(flag.substr(colon + 1)) ? marks | protocol_mark(figure_protocol::ibn_port) : marks;
    }
};

// The fields of a scanned line that has seven commas, taken from the
// words of its scan in turn: most lines of a list. Returns false for a
// line of fewer commas, which is split otherwise.
inline bool split_at_seven_commas(entry_text& e, std::string_view body, const line_scan& scan) {
    static_assert(line_scan::words == 3);
    std::uint64_t w0 = scan.commas[0], w1 = scan.commas[1], w2 = scan.commas[2];
    std::size_t at[7];
    for (std::size_t& a : at) {
        if (w0 == 0 && w1 == 0 && w2 == 0) return false;
        if (w0 != 0) {
            a = static_cast<std::size_t>(std::countr_zero(w0));
            w0 &= w0 - 1;
        } else if (w1 != 0) {
            a = 64 + static_cast<std::size_t>(std::countr_zero(w1));
            w1 &= w1 - 1;
        } else {
            a = 128 + static_cast<std::size_t>(std::countr_zero(w2));
            w2 &= w2 - 1;
        }
    }
    e.body = body;
    e.keyword = body.substr(0, at[0]);
    e.number = body.substr(at[0] + 1, at[1] - at[0] - 1);
    e.system = body.substr(at[1] + 1, at[2] - at[1] - 1);
    e.location = body.substr(at[2] + 1, at[3] - at[2] - 1);
    e.sysop = body.substr(at[3] + 1, at[4] - at[3] - 1);
    e.phone = body.substr(at[4] + 1, at[5] - at[4] - 1);
    e.speed = body.substr(at[5] + 1, at[6] - at[5] - 1);
    e.flags = body.substr(at[6] + 1);
    return true;
}

// The flags and speeds cost more than the rest of the count, and need no
// entry but their own: they are counted on threads of their own, by jobs
// of work each thread counts whole, into counts of its own that are added
// up at the end (in any order: they are sums). A job of the whole list is
// a stretch of its lines as the list holds them; one of a selection holds
// its entries packed, each the speed's length and bytes, a byte for a
// dialed phone number, the flags' length and bytes.
struct reach_job {
    std::vector<char> bytes;
    std::size_t used = 0;
    bool lines = false;
};

constexpr std::size_t job_size = 256 * 1024;
// Behind the last byte, for a word's load and for scan_next_line, which
// reads up to 63 bytes behind its text.
constexpr std::size_t job_slack = 64;
// The most threads that count beside the scan: the scan's own pace sets
// the time once three or four keep up with it.
constexpr unsigned most_counting_threads = 4;
// The most jobs on hand at once, being filled, waiting or counted.
constexpr std::size_t most_jobs = 32;

void count_packed(reach_counts& counts, const reach_job& b) {
    const char* at = b.bytes.data();
    const char* end = at + b.used;
    const char* readable = b.bytes.data() + b.bytes.size();
    while (at < end) {
        std::uint32_t size;
        std::memcpy(&size, at, 4);
        const std::string_view speed(at + 4, size);
        at += 4 + size;
        const bool dialed = *at++ != 0;
        std::memcpy(&size, at, 4);
        counts.add(speed, dialed, std::string_view(at + 4, size), readable);
        at += 4 + size;
    }
}

// The fields of a line that scan_next_line found: from its scan when it
// has one, else split anew.
void split_line(entry_text& e, std::string_view body, const line_sight& sight, const line_scan& scan) {
    std::size_t commas[7];
    if (sight.scanned && split_at_seven_commas(e, body, scan)) return;
    if (sight.scanned) split_at(e, body, commas, first_commas(scan, commas, 7));
    else e = split_entry(body);
}

// Counts the entries of whole lines of the list, text[0, size), of which
// job_slack bytes behind may be read.
void count_lines(reach_counts& counts, const char* text, std::size_t size) {
    line_scan scan;
    entry_text e{};
    const char* readable = text + size + job_slack;
    for (std::size_t begin = 0; begin < size;) {
        const line_sight sight = scan_next_line(text + begin, size - begin, scan);
        const std::string_view body(text + begin, line_body_length(text + begin, sight.end));
        begin += sight.end;
        if (body.empty() || body[0] == ';') continue;
        split_line(e, body, sight, scan);
        ++counts.kinds[static_cast<std::size_t>(kind_figure(kind_of(e.keyword)))];
        counts.add(e.speed, is_dialed(e.phone), e.flags, readable);
    }
}

void count_job(reach_counts& counts, const reach_job& job) {
    if (job.lines) count_lines(counts, job.bytes.data(), job.used);
    else count_packed(counts, job);
}

// Adds the texts counted in `from` to those of `to`.
void add_tally(text_tally& to, const text_tally& from, marks_of_text marks) {
    for (std::size_t i = 0; i < from.keys.size(); ++i)
        if (from.keys[i] != 0) to.counts[packed_slot(to, from.keys[i], marks)] += from.counts[i];
    for (const auto& [text, l] : from.long_texts) {
        text_tally::long_text& into = to.long_texts[text];
        into.count += l.count;
        into.marks = l.marks;
    }
}

void add_counts(reach_counts& to, const reach_counts& from) {
    add_tally(to.flags, from.flags, internet_marks);
    add_tally(to.speeds, from.speeds, no_marks);
    for (std::size_t p = 0; p < figure_protocol_count; ++p) to.protocols[p] += from.protocols[p];
    for (std::size_t k = 0; k < figure_kind_count; ++k) to.kinds[k] += from.kinds[k];
    to.internet += from.internet;
    to.dial_up += from.dial_up;
    to.unreachable += from.unreachable;
}

// The processors this process may run on.
unsigned usable_processors() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
}

// The counting threads and the jobs they share with the scan. With no
// thread (one processor, where a thread gains nothing, or none could be
// made) the scan's thread counts each job as it is handed over.
struct reach_counter {
    std::vector<std::unique_ptr<reach_counts>> counts;  // one a thread, apart in memory
    std::mutex lock;
    std::condition_variable work_waiting, spare_waiting;
    std::size_t jobs_made = 0;
    std::deque<std::unique_ptr<reach_job>> full;
    std::vector<std::unique_ptr<reach_job>> spare;
    std::unique_ptr<reach_job> filling = std::make_unique<reach_job>();  // entries packed
    bool ended = false;
    std::vector<std::thread> threads;

    explicit reach_counter(unsigned thread_count) {
        counts.push_back(std::make_unique<reach_counts>());
        filling->bytes.resize(job_size + job_slack);
        if (thread_count == 0) return;
        // The threads take no signal sent to the process: a handler runs on
        // the program's own thread.
        sigset_t all, kept;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, &kept);
        for (unsigned i = 0; i < thread_count; ++i) {
            if (i > 0) counts.push_back(std::make_unique<reach_counts>());
            try {
                threads.emplace_back([this, c = counts.back().get()] { count_handed_over(*c); });
            } catch (const std::system_error&) {
                if (i > 0) counts.pop_back();
                break;
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &kept, nullptr);
    }
    reach_counter(const reach_counter&) = delete;
    reach_counter& operator=(const reach_counter&) = delete;
    ~reach_counter() { finish(); }

    void count_handed_over(reach_counts& mine) {
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            work_waiting.wait(held, [&] { return !full.empty() || ended; });
            if (full.empty()) return;
            std::unique_ptr<reach_job> job = std::move(full.front());
            full.pop_front();
            held.unlock();
            count_job(mine, *job);
            job->used = 0;
            held.lock();
            spare.push_back(std::move(job));
            spare_waiting.notify_one();
        }
    }

    // A job to fill: a new one while there are few, else one a thread has
    // given back. The scan waits only when the threads are far behind: on a
    // busy machine a thread that waits may wait long for a processor again.
    std::unique_ptr<reach_job> take_spare(std::unique_lock<std::mutex>& held) {
        if (spare.empty() && jobs_made < most_jobs) {
            ++jobs_made;
            return std::make_unique<reach_job>();
        }
        spare_waiting.wait(held, [&] { return !spare.empty(); });
        std::unique_ptr<reach_job> job = std::move(spare.back());
        spare.pop_back();
        return job;
    }

    void hand_over(std::unique_ptr<reach_job> job, std::unique_lock<std::mutex>& held) {
        full.push_back(std::move(job));
        held.unlock();
        work_waiting.notify_one();
    }

    // Whole lines of the list, text[0, size), of which job_slack bytes
    // behind may be read.
    void add_lines(const char* text, std::size_t size) {
        if (size == 0) return;
        if (threads.empty()) {
            count_lines(*counts[0], text, size);
            return;
        }
        std::unique_lock<std::mutex> held(lock);
        std::unique_ptr<reach_job> job = take_spare(held);
        held.unlock();
        if (job->bytes.size() < size + job_slack) job->bytes.resize(size + job_slack);
        std::memcpy(job->bytes.data(), text, size);
        job->used = size;
        job->lines = true;
        held.lock();
        hand_over(std::move(job), held);
    }

    void hand_over_filling() {
        if (threads.empty()) {
            count_packed(*counts[0], *filling);
            filling->used = 0;
            return;
        }
        std::unique_lock<std::mutex> held(lock);
        std::unique_ptr<reach_job> next = take_spare(held);
        hand_over(std::move(filling), held);
        filling = std::move(next);
        filling->lines = false;
        if (filling->bytes.size() < job_size + job_slack) filling->bytes.resize(job_size + job_slack);
    }

    void add_entry(std::string_view speed, bool dialed, std::string_view flag_field) {
        const std::size_t size = 4 + speed.size() + 1 + 4 + flag_field.size();
        if (filling->used + size > job_size && filling->used > 0) hand_over_filling();
        reach_job& b = *filling;
        if (b.used + size + job_slack > b.bytes.size()) b.bytes.resize(b.used + size + job_slack);
        char* to = b.bytes.data() + b.used;
        const auto speed_size = static_cast<std::uint32_t>(speed.size());
        const auto flags_size = static_cast<std::uint32_t>(flag_field.size());
        std::memcpy(to, &speed_size, 4);
        std::memcpy(to + 4, speed.data(), speed.size());
        to += 4 + speed.size();
        *to++ = dialed ? 1 : 0;
        std::memcpy(to, &flags_size, 4);
        std::memcpy(to + 4, flag_field.data(), flag_field.size());
        b.used += size;
    }

    // Counts what is left; the counts are whole, in counts[0], once this
    // returns.
    void finish() {
        if (filling && filling->used > 0) hand_over_filling();
        if (threads.empty()) return;
        {
            std::lock_guard<std::mutex> held(lock);
            ended = true;
        }
        work_waiting.notify_all();
        for (std::thread& t : threads) t.join();
        threads.clear();
        for (std::size_t i = 1; i < counts.size(); ++i) add_counts(*counts[0], *counts[i]);
        counts.resize(1);
    }
};

// A name kept for a zone, region or net: its place in one text of all names.
struct name_span {
    std::size_t at = 0, size = 0;
};

// A zone, region or net and its entries so far; named where it was first
// met.
struct place_sum {
    int zone, number;
    name_span name;
    long long entries;
};

// The places of one kind, each once, with the last one met at hand.
struct place_sums {
    // An open table of the places' keys and their numbers among the sums
    // plus one (0: a free slot); a list has a hundred thousand nets.
    std::vector<std::uint64_t> keys = std::vector<std::uint64_t>(1024, 0);
    std::vector<std::uint32_t> at = std::vector<std::uint32_t>(1024, 0);
    std::vector<place_sum> sums;

    std::size_t slot(std::uint64_t key) const {
        const std::size_t mask = keys.size() - 1;
        std::size_t s = slot_of(key, mask);
        while (at[s] != 0 && keys[s] != key) s = (s + 1) & mask;
        return s;
    }

    void grow() {
        std::vector<std::uint64_t> old_keys(keys.size() * 2, 0);
        std::vector<std::uint32_t> old_at(at.size() * 2, 0);
        old_keys.swap(keys);
        old_at.swap(at);
        for (std::size_t i = 0; i < old_keys.size(); ++i) {
            if (old_at[i] == 0) continue;
            const std::size_t s = slot(old_keys[i]);
            keys[s] = old_keys[i];
            at[s] = old_at[i];
        }
    }

    // The place's number among the sums, made when new (named by `name`).
    template <typename Name>
    std::size_t find(int zone, int number, Name name) {
        const std::uint64_t key =
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(zone)) << 32 | static_cast<std::uint32_t>(number);
        std::size_t s = slot(key);
        if (at[s] != 0) return at[s] - 1;
        if ((sums.size() + 1) * 2 > keys.size()) {
            grow();
            s = slot(key);
        }
        keys[s] = key;
        sums.push_back({zone, number, name(), 0});
        at[s] = static_cast<std::uint32_t>(sums.size());
        return sums.size() - 1;
    }

    // The largest first, then by zone and number. The list has its places
    // by number, mostly, so that order is checked before it is sorted; the
    // count and that rank are then sorted as one pair of numbers.
    std::vector<place_count> largest_first(const std::string& names) {
        std::vector<std::uint32_t> by_number(sums.size());
        for (std::size_t i = 0; i < sums.size(); ++i) by_number[i] = static_cast<std::uint32_t>(i);
        const auto before = [&](std::uint32_t a, std::uint32_t b) {
            const place_sum &x = sums[a], &y = sums[b];
            return x.zone != y.zone ? x.zone < y.zone : x.number < y.number;
        };
        if (!std::is_sorted(by_number.begin(), by_number.end(), before))
            std::sort(by_number.begin(), by_number.end(), before);
        std::vector<std::pair<long long, std::uint32_t>> order(sums.size());
        for (std::size_t rank = 0; rank < sums.size(); ++rank)
            order[rank] = {-sums[by_number[rank]].entries, static_cast<std::uint32_t>(rank)};
        std::sort(order.begin(), order.end());
        std::vector<place_count> places(sums.size());
        for (std::size_t i = 0; i < sums.size(); ++i) {
            const place_sum& p = sums[by_number[order[i].second]];
            places[i] = {p.zone, p.number, names.substr(p.name.at, p.name.size), p.entries};
        }
        return places;
    }
};

// The name of the entry's net: its Host's, else that of the Region or
// Zone entry of its number, which opened it.
const std::string& net_name(const node_place& place) {
    if (place.host_head.number >= 0) return place.host_head.system;
    return place.region_head.number >= 0 ? place.region_head.system : place.zone_head.system;
}

constexpr std::size_t no_place = static_cast<std::size_t>(-1);

// The entries by kind, zone, region and net. The zone, region and net
// change only at a head entry: between two, every entry adds to the same
// three sums.
struct place_counting {
    list_figures& f;
    std::string names;
    place_sums zones, regions, nets;
    int zone = -1, region = -1, net = -1;  // of the last entry
    std::size_t zone_at = no_place, region_at = no_place, net_at = no_place;

    name_span keep(std::string_view name) {
        const name_span span{names.size(), name.size()};
        names.append(name);
        return span;
    }

    // A zone, region or net is named by its head entry, which is above
    // the entry even where a search did not select it.
    void add(const node_place& place, entry_kind kind) {
        ++f.kinds[static_cast<std::size_t>(kind_figure(kind))];
        add(place);
    }

    // The same where the kinds are counted apart.
    void add(const node_place& place) {
        ++f.entries;
        if (place.zone < 0) {
            ++f.outside_zones;
            return;
        }
        if (place.zone != zone || place.region != region || place.net != net) [[unlikely]]
            move_to(place);
        ++zones.sums[zone_at].entries;
        if (region_at != no_place) ++regions.sums[region_at].entries;
        if (net_at != no_place) ++nets.sums[net_at].entries;
    }

    void move_to(const node_place& place) {
        if (place.zone != zone) zone_at = zones.find(place.zone, place.zone, [&] { return keep(place.zone_head.system); });
        if (place.zone != zone || place.region != region)
            region_at = place.region < 0 ? no_place
                                         : regions.find(place.zone, place.region, [&] { return keep(place.region_head.system); });
        net_at = place.net < 0 ? no_place : nets.find(place.zone, place.net, [&] { return keep(net_name(place)); });
        zone = place.zone;
        region = place.region;
        net = place.net;
    }
};

// By speed, the slowest first; text that is no number last, in byte order.
std::vector<text_count> by_speed(const text_tally& t) {
    std::vector<text_count> speeds = tallied(t);
    std::sort(speeds.begin(), speeds.end(), [](const text_count& a, const text_count& b) {
        const bool an = all_digits(a.text), bn = all_digits(b.text);
        if (an != bn) return an;
        if (an && a.text.size() != b.text.size()) return a.text.size() < b.text.size();
        return a.text < b.text;
    });
    return speeds;
}

std::vector<text_count> most_used(const text_tally& t) {
    std::vector<text_count> flags = tallied(t);
    std::sort(flags.begin(), flags.end(), [](const text_count& a, const text_count& b) {
        return a.entries != b.entries ? a.entries > b.entries : a.text < b.text;
    });
    if (flags.size() > most_used_flags) flags.resize(most_used_flags);
    return flags;
}

// Every entry of the list, in one pass of its own: the selection's pass
// follows each entry's place and number, where counting needs the places
// of the head entries alone: only a line that may be one is split. Calls
// `add` with each entry's place, and hands the lines, in stretches of up
// to `job_bytes`, to `reach`, which counts their kinds too. Returns
// whether there was an entry.
template <typename Add>
bool visit_every_entry(text_input& in, const std::string& list_name, int& day, reach_counter& reach,
                       std::size_t job_bytes, Add add) {
    bool first = true, found = false;
    node_place place;
    entry_text e{};
    for (std::span<char> block; !(block = read_block(in)).empty();) {
        std::size_t handed = 0;
        for (std::size_t begin = 0; begin < block.size();) {
            // The line's end alone: the fields of a node are counted by
            // `reach`, and its place is that of the entry before it.
            const char* text = block.data() + begin;
            const auto* newline = static_cast<const char*>(std::memchr(text, '\n', block.size() - begin));
            const std::size_t length = newline ? static_cast<std::size_t>(newline - text) + 1 : block.size() - begin;
            begin += length;
            if (begin - handed >= job_bytes) {
                reach.add_lines(block.data() + handed, begin - handed);
                handed = begin;
            }
            const std::string_view body(text, line_body_length(text, length));
            if (first) day = read_list_day(body, nodelist_shown_name(list_name));
            first = false;
            if (body.empty() || body[0] == ';') continue;
            if (may_be_head_entry(body)) {
                // scan_next_line's slack, which the block has behind it.
                e = split_entry(body, block.size() - (begin - length + body.size()) + 63);
                const entry_kind kind = kind_of(e.keyword);
                if (opens_net(kind)) move_to_entry(place, e, kind, read_number(e.number));
            }
            add(place);
            found = true;
        }
        reach.add_lines(block.data() + handed, block.size() - handed);
    }
    return found;
}

unsigned counting_threads() {
    const unsigned processors = usable_processors();
    return processors < 2 ? 0 : std::min(processors - 1, most_counting_threads);
}

}  // namespace

bool count_selected_entries(text_input& in, const selection& chosen, list_figures& figures) {
    progress("\nCounting the entries\n");
    figures = list_figures{};
    figures.list_name = nodelist_shown_name(chosen.list_name);
    place_counting places{figures, {}, {}, {}, {}};
    reach_counter reach(counting_threads());
    bool found;
    const bool whole_list = !(chosen.shrink || chosen.search || chosen.net_mode);
    if (!whole_list) {
        found = visit_selected_entries(in, chosen, figures.day, [&](const entry_text& e, const node_place& place, entry_kind kind) {
            places.add(place, kind);
            reach.add_entry(e.speed, is_dialed(e.phone), e.flags);
            return true;
        });
    } else {
        found = visit_every_entry(in, chosen.list_name, figures.day, reach, job_size,
                                  [&](const node_place& place) { places.add(place); });
        if (!found && !stopped_early(in)) say_no_entries(chosen);
    }
    reach.finish();
    figures.zones = places.zones.largest_first(places.names);
    figures.regions = places.regions.largest_first(places.names);
    figures.nets = places.nets.largest_first(places.names);
    const reach_counts& r = *reach.counts[0];
    figures.protocols = r.protocols;
    if (whole_list) figures.kinds = r.kinds;
    figures.internet = r.internet;
    figures.dial_up = r.dial_up;
    figures.unreachable = r.unreachable;
    figures.speeds = by_speed(r.speeds);
    figures.flags = most_used(r.flags);
    return found;
}

}  // namespace karven
