// driver/weeks: the history's files found, dated and put in order; each
// week opened, unpacked or made from a diff only when it is asked for.
#include "driver/weeks.hpp"

#include "driver/files.hpp"
#include "nodelist/list_names.hpp"
#include "nodelist/nodediff.hpp"
#include "platform/clock.hpp"
#include "platform/folder.hpp"
#include "platform/messages.hpp"
#include "platform/output.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace karven {

struct week_memory {
    int fd = -1;
    week_memory() = default;
    week_memory(const week_memory&) = delete;
    week_memory& operator=(const week_memory&) = delete;
    ~week_memory() {
        if (fd >= 0) ::close(fd);
    }
};

week_list::week_list(week_list&& other) noexcept { *this = std::move(other); }

week_list& week_list::operator=(week_list&& other) noexcept {
    if (this == &other) return *this;
    close_input(input);
    year = other.year;
    day = other.day;
    name = std::move(other.name);
    origin = other.origin;
    first_line = std::move(other.first_line);
    input = std::move(other.input);
    memory = std::move(other.memory);
    other.input.fd = -1;
    return *this;
}

week_list::~week_list() { close_input(input); }

namespace {

using memory_handle = std::shared_ptr<week_memory>;

// A name that opens the bytes in memory with an offset of its own, so that
// the reader of a week and the diff made from it never move each other's.
std::string memory_path(const week_memory& memory) { return "/proc/self/fd/" + std::to_string(memory.fd); }

memory_handle new_memory(std::string& reason) {
    auto memory = std::make_shared<week_memory>();
    memory->fd = ::memfd_create("karven-week", MFD_CLOEXEC);
    if (memory->fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    return memory;
}

std::string day_of_year_text(int year, int day) {
    char text[32];
    if (year > 0) std::snprintf(text, sizeof text, "day %03d of %d", day, year);
    else std::snprintf(text, sizeof text, "day %03d", day);
    return text;
}

// The year of day `day` by the file's time: the one whose day lies nearest
// to it, since a list is saved within days of its date, also across New Year.
int year_by_file_time(const std::string& name, int day) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return 0;
    const local_time saved = to_local_time(st.st_mtime);
    const int ahead = day - saved.year_day;
    if (ahead > 183) return saved.year - 1;
    if (ahead < -183) return saved.year + 1;
    return saved.year;
}

// The day a name's three-digit extension gives (of the archive's member
// when it has one, else of the file); -1 when neither gives a day of a year.
int day_of_names(const week_file& file) {
    for (const std::string& name : {file.member, file.name}) {
        const int day = name.empty() ? -1 : read_list_day("", name);
        if (day >= 1 && day <= 366) return day;
    }
    return -1;
}

bool is_before(const week_file& a, const week_file& b) { return a.year != b.year ? a.year < b.year : a.day < b.day; }

bool same_date(const week_file& a, const week_file& b) { return a.year == b.year && a.day == b.day; }

bool is_name_pattern(const std::string& name) { return name.find_first_of("*?[") != std::string::npos; }

// The files the history is read from. Returns false after saying that
// there is none.
bool find_history_files(const std::string& typed, std::vector<std::string>& names) {
    struct stat st {};
    if (::stat(typed.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        const std::string folder = typed.ends_with('/') ? typed : typed + "/";
        for (const std::string& name : list_folder(folder)) names.push_back(folder + name);
        if (names.empty()) say("\n*** Error: the folder %s holds no file ***\n", shown_name(typed));
        return !names.empty();
    }
    if (is_name_pattern(typed)) {
        const std::string folder = folder_part(typed), pattern = base_name(typed);
        for (const std::string& name : list_folder(folder))
            if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0) names.push_back(folder + name);
        if (names.empty()) say("\n*** Error: no file matches %s ***\n", shown_name(typed));
        return !names.empty();
    }
    if (::access(typed.c_str(), F_OK) != 0) {
        report_open_failure(typed, errno);
        return false;
    }
    names.push_back(typed);
    return true;
}

void warn_unreadable(const std::string& name, std::string_view reason) {
    if (reason.empty()) warn("\nWARNING %s cannot be read: the history goes on without it\n", shown_name(name));
    else warn("\nWARNING %s cannot be read (%s): the history goes on without it\n", shown_name(name), reason);
}

// Opens a list or a diff of the history. Returns false with `reason` set
// when it cannot be read.
bool open_history_file(text_input& in, const std::string& name, std::string& reason) {
    if (const int error = open_input(in, name); error != 0) {
        reason = std::strerror(error);
        return false;
    }
    if (in.kind == file_kind::text || in.member) return true;
    reason = is_readable_archive(in.kind) ? in.reason : std::string(describe_kind(in.kind)) + ", which cannot be unpacked";
    close_input(in);
    return false;
}

enum class head_kind { list, diff, other, unreadable };

// Reads the first lines of a file of the history and what they make it.
head_kind read_file_head(week_file& file, std::string& reason) {
    text_input in;
    if (!open_history_file(in, file.name, reason)) return head_kind::unreadable;
    note_input_file(in.fd);
    file.archived = in.kind != file_kind::text;
    file.member = std::string(archive_member_name(in));
    nodediff_head head;
    const diff_fault fault = read_nodediff_head(in, head);
    if (fault == diff_fault::diff_unreadable) reason = in.reason.empty() ? "a read failed" : in.reason;
    close_input(in);
    if (fault == diff_fault::diff_unreadable) return head_kind::unreadable;
    if (fault == diff_fault::empty_diff) return head_kind::other;
    file.first_line = head.old_first_line;
    file.is_diff = head.has_commands;
    file.new_first_line = head.new_first_line;
    file.new_first_line_known = head.new_first_line_known;
    const std::optional<list_date> date = read_list_date(file.first_line);
    file.day = date ? date->day : -1;
    if (!date && !file.first_line.starts_with(';')) return head_kind::other;
    if (file.day < 0) file.day = day_of_names(file);
    if (file.day < 0) return file.is_diff ? head_kind::diff : head_kind::other;
    file.year = date && date->year > 0 ? date->year : year_by_file_time(file.name, file.day);
    return file.is_diff ? head_kind::diff : head_kind::list;
}

// Sorts the lists by date and keeps one list a date: a copy of one (the
// list beside its archive) is passed over, a different list for the same
// date is warned of.
void order_lists(week_source& weeks) {
    std::stable_sort(weeks.lists.begin(), weeks.lists.end(), is_before);
    std::vector<week_file> kept;
    for (week_file& file : weeks.lists) {
        if (kept.empty() || !same_date(kept.back(), file)) {
            kept.push_back(std::move(file));
        } else if (kept.back().first_line == file.first_line) {
            progress("Skipping %s: it is the same week's list as %s\n", shown_name(file.name), shown_name(kept.back().name));
        } else {
            warn("\nWARNING %s is a second list for %s, beside %s: the history goes on without it\n", shown_name(file.name),
                 day_of_year_text(file.year, file.day), shown_name(kept.back().name));
            ++weeks.files_left_out;
        }
    }
    weeks.lists = std::move(kept);
}

// The diff that edits the week given last, when one is left.
std::optional<std::size_t> fitting_diff(const week_source& weeks) {
    for (std::size_t i = 0; i < weeks.diffs.size(); ++i)
        if (!weeks.diff_used[i] && weeks.diffs[i].first_line == weeks.last.first_line) return i;
    return std::nullopt;
}

// Marks the diff used, and with it every other diff that makes the same
// list from the same one (a diff beside its archive).
void use_diff(week_source& weeks, std::size_t index) {
    const week_file& diff = weeks.diffs[index];
    weeks.diff_used[index] = true;
    for (std::size_t i = 0; i < weeks.diffs.size(); ++i) {
        const week_file& other = weeks.diffs[i];
        if (weeks.diff_used[i] || other.first_line != diff.first_line) continue;
        weeks.diff_used[i] = true;
        progress("Skipping %s: it edits the list %s edits\n", shown_name(other.name), shown_name(diff.name));
    }
}

// The date of the list a diff makes from the week given last: its first
// line's, else the diff's name's day; a day without a year is in the week's
// year, or the next one when the days have turned over.
week_file date_made(const week_source& weeks, const week_file& diff) {
    week_file made = diff;
    made.first_line = diff.new_first_line;
    const std::optional<list_date> date =
        diff.new_first_line_known ? read_list_date(diff.new_first_line) : std::optional<list_date>();
    made.day = date ? date->day : day_of_names(diff);
    if (made.day < 0) {
        // Neither says: the list a week on.
        made.day = weeks.last.day + 7;
        if (made.day > days_in_year(weeks.last.year)) made.day -= days_in_year(weeks.last.year);
    }
    made.year = date && date->year > 0 ? date->year : weeks.last.year + (made.day <= weeks.last.day ? 1 : 0);
    return made;
}

// Opens the week's list at `path` and makes it the week given last.
bool give_week(week_source& weeks, const week_file& file, const std::string& path, memory_handle memory,
               week_origin origin, week_list& week) {
    if (const int error = open_input(week.input, path); error != 0) {
        warn_unreadable(file.name, std::strerror(error));
        ++weeks.files_left_out;
        return false;
    }
    week.year = file.year;
    week.day = file.day;
    week.name = file.name;
    week.origin = origin;
    week.first_line = file.first_line;
    week.memory = memory;
    weeks.last = file;
    weeks.last_path = path;
    weeks.last_memory = std::move(memory);
    weeks.started = true;
    ++weeks.weeks_given;
    return true;
}

// A stream that writes into the bytes in memory.
void start_memory_stream(text_output& out, const week_memory& memory, const std::string& name) {
    start_file_stream(out, ::fcntl(memory.fd, F_DUPFD_CLOEXEC, 0), name);
}

// Closes the stream into memory. Returns false, with `reason` set, when
// it could not write all.
bool close_memory_stream(text_output& out, std::string& reason) {
    if (close_output(out, true)) return true;
    reason = out.error != 0 ? std::strerror(out.error) : "it could not be kept in memory";
    return false;
}

// The file an archive holds, unpacked into memory, whole: a damaged
// archive is found here, before its week is given.
memory_handle unpack(const week_file& file, std::string& reason) {
    text_input in;
    if (!open_history_file(in, file.name, reason)) return nullptr;
    if (!in.member) {
        reason = "it is no archive any longer";
        close_input(in);
        return nullptr;
    }
    memory_handle memory = new_memory(reason);
    if (memory) {
        text_output out;
        start_memory_stream(out, *memory, file.name);
        std::vector<char> block(1 << 18);
        long n = 0;
        while ((n = read_member(*in.member, block.data(), block.size(), reason)) > 0)
            put_bytes(out, std::string_view(block.data(), static_cast<std::size_t>(n)));
        if (!close_memory_stream(out, reason) || n < 0) memory.reset();
    }
    close_input(in);
    return memory;
}

bool take_list(week_source& weeks, const week_file& file, week_list& week) {
    if (!file.archived) return give_week(weeks, file, file.name, nullptr, week_origin::list, week);
    std::string reason;
    memory_handle memory = unpack(file, reason);
    if (!memory) {
        warn_unreadable(file.name, reason);
        ++weeks.files_left_out;
        return false;
    }
    const std::string path = memory_path(*memory);
    return give_week(weeks, file, path, std::move(memory), week_origin::archive, week);
}

std::string_view describe_fault(diff_fault fault) {
    switch (fault) {
        case diff_fault::none: return "";
        case diff_fault::empty_diff: return "it is empty";
        case diff_fault::first_line_differs: return "its first line is not the list's";
        case diff_fault::not_a_command: return "a line where a command belongs is none";
        case diff_fault::zero_count: return "a command has a count of 0";
        case diff_fault::past_old_end: return "a command runs past the end of the list";
        case diff_fault::past_diff_end: return "a command adds more lines than follow it";
        case diff_fault::old_lines_left: return "it ends before the list does";
        case diff_fault::no_crc: return "the list it makes states no CRC";
        case diff_fault::crc_differs: return "the list it makes does not have the CRC its first line states";
        case diff_fault::old_unreadable: return "the list could not be read";
        case diff_fault::diff_unreadable: return "it could not be read";
    }
    return "";
}

// The week the diff makes from the week given last, in memory. Returns
// false after warning that the diff is left out.
bool take_diff(week_source& weeks, std::size_t index, week_list& week) {
    use_diff(weeks, index);
    const week_file& diff = weeks.diffs[index];
    week_file made = date_made(weeks, diff);
    std::string reason;
    text_input old_list, diff_input;
    memory_handle memory = new_memory(reason);
    if (memory && open_history_file(diff_input, diff.name, reason)) {
        if (open_input(old_list, weeks.last_path) != 0) {
            reason = describe_fault(diff_fault::old_unreadable);
        } else {
            text_output out;
            start_memory_stream(out, *memory, diff.name);
            const diff_outcome outcome = apply_nodediff(old_list, diff_input, out);
            if (outcome.fault != diff_fault::none) {
                reason = describe_fault(outcome.fault);
                close_output(out, false);
            } else {
                (void)close_memory_stream(out, reason);
            }
        }
    }
    close_input(old_list);
    close_input(diff_input);
    if (!memory || !reason.empty()) {
        warn("\nWARNING %s cannot be applied to %s (%s): the history goes on without it\n", shown_name(diff.name),
             shown_name(weeks.last.name), reason);
        ++weeks.files_left_out;
        return false;
    }
    const std::string path = memory_path(*memory);
    if (!made.new_first_line_known) {
        week_file read_back;
        read_back.name = path;
        std::string ignored;
        if (read_file_head(read_back, ignored) == head_kind::list) made.first_line = read_back.first_line;
    }
    return give_week(weeks, made, path, std::move(memory), week_origin::diff, week);
}

void warn_unused_diffs(week_source& weeks) {
    for (std::size_t i = 0; i < weeks.diffs.size(); ++i) {
        if (weeks.diff_used[i]) continue;
        const week_file& diff = weeks.diffs[i];
        const std::string edits = diff.day > 0 ? day_of_year_text(diff.year, diff.day) : "a list without a day number";
        warn("\nWARNING %s edits no list of the history that could be read (it is for %s): left out\n",
             shown_name(diff.name), edits);
        weeks.diff_used[i] = true;
        ++weeks.files_left_out;
    }
}

}  // namespace

bool open_week_source(week_source& weeks, const std::string& folder_or_wildcard) {
    weeks = week_source{};
    std::vector<std::string> names;
    if (!find_history_files(folder_or_wildcard, names)) return false;
    for (const std::string& name : names) {
        week_file file;
        file.name = name;
        std::string reason;
        switch (read_file_head(file, reason)) {
            case head_kind::list: weeks.lists.push_back(std::move(file)); break;
            case head_kind::diff: weeks.diffs.push_back(std::move(file)); break;
            case head_kind::other: progress("Skipping %s: it is no nodelist\n", shown_name(name)); break;
            case head_kind::unreadable:
                warn_unreadable(name, reason);
                ++weeks.files_left_out;
                break;
        }
    }
    weeks.diff_used.assign(weeks.diffs.size(), false);
    order_lists(weeks);
    if (weeks.lists.empty()) {
        say("\n*** Error: %s holds no nodelist that can be read ***\n", shown_name(folder_or_wildcard));
        warn_unused_diffs(weeks);
        return false;
    }
    return true;
}

bool next_week(week_source& weeks, week_list& week) {
    week = week_list{};
    while (!weeks.finished) {
        const week_file* list = weeks.next_list < weeks.lists.size() ? &weeks.lists[weeks.next_list] : nullptr;
        if (const std::optional<std::size_t> diff = weeks.started ? fitting_diff(weeks) : std::nullopt) {
            const week_file made = date_made(weeks, weeks.diffs[*diff]);
            if (list && same_date(*list, made)) {
                progress("Skipping %s: %s is that week's list\n", shown_name(made.name), shown_name(list->name));
                use_diff(weeks, *diff);
                continue;
            }
            if (!list || is_before(made, *list)) {
                if (take_diff(weeks, *diff, week)) return true;
                continue;
            }
        }
        if (!list) {
            weeks.finished = true;
            warn_unused_diffs(weeks);
            break;
        }
        ++weeks.next_list;
        if (take_list(weeks, *list, week)) return true;
    }
    return false;
}

bool report_week_read_failure(week_source& weeks, const week_list& week) {
    if (!stopped_early(week.input) && !week.input.too_long) return false;
    const std::string reason = week.input.too_long ? "a line is longer than 64 MiB" : week.input.reason;
    warn_unreadable(week.name, reason);
    ++weeks.files_left_out;
    return true;
}

void close_week_source(week_source& weeks) { weeks = week_source{}; }

std::string week_date_text(const week_list& week) { return day_of_year_text(week.year, week.day); }

}  // namespace karven
