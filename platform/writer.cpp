// platform/writer: the writer thread and its one hand-over.
#include "platform/writer.hpp"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace karven {

namespace {

// Returns the errno value of a failed write, else 0; a short write goes on
// with the rest.
int write_bytes(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

// How many bytes are written between two starts of the writeback: small
// steps, so that the program's thread seldom waits for one.
constexpr off_t writeback_step = 1 << 20;

// The part of a file whose writeback has been started.
struct flushed_part {
    int fd = -1;
    off_t end = 0;
};

// Starts writing out the file's pages written since the last step, and
// drops the cached pages of the same part of the file it replaces. The
// calls only tell the kernel what is coming, and a descriptor that is not
// a file (a pipe, a terminal) refuses them, which changes nothing.
void start_writeback(flushed_part& part, int fd, int replaced_fd) {
    if (part.fd != fd) part = flushed_part{fd, 0};
    const off_t written = ::lseek(fd, 0, SEEK_CUR);
    if (written < part.end + writeback_step) return;
    (void)::sync_file_range(fd, part.end, written - part.end, SYNC_FILE_RANGE_WRITE);
    if (replaced_fd >= 0) (void)::posix_fadvise(replaced_fd, part.end, written - part.end, POSIX_FADV_DONTNEED);
    part.end = written;
}

struct writer_state {
    std::mutex mutex;
    std::condition_variable changed;
    // The hand-over, guarded by `mutex` while `busy`.
    int fd = -1;
    int replaced_fd = -1;
    const char* data = nullptr;
    std::size_t size = 0;
    int write_error = 0;
    bool busy = false;  // handed over and not yet written
    bool stopping = false;
    // Touched by the program's thread alone.
    int* error = nullptr;     // the error of the stream being written
    std::vector<char> spare;  // the buffer being written, else free
    std::thread thread;
    bool started = false;
    bool inline_writes = false;  // no thread: every write is made at once

    ~writer_state() {
        if (!thread.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        thread.join();
        inline_writes = true;  // for any write made later, while the program ends
    }
};

writer_state writer;

void run_writer() {
    flushed_part flushed;
    std::unique_lock<std::mutex> lock(writer.mutex);
    for (;;) {
        writer.changed.wait(lock, [] { return writer.busy || writer.stopping; });
        if (!writer.busy) return;
        lock.unlock();
        const int error = write_bytes(writer.fd, writer.data, writer.size);
        if (error == 0) start_writeback(flushed, writer.fd, writer.replaced_fd);
        lock.lock();
        writer.write_error = error;
        writer.busy = false;
        writer.changed.notify_all();
    }
}

bool runs_on_one_processor() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return ::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) == 1;
}

// Starts the thread at the first hand-over; without one, writes are inline.
// The thread takes no signal sent to the process, so that a handler runs on
// the program's own thread; a write of its own still meets SIGPIPE.
void start_writer() {
    writer.started = true;
    writer.inline_writes = runs_on_one_processor();
    if (writer.inline_writes) return;
    sigset_t blocked, kept;
    ::sigfillset(&blocked);
    for (int sig : {SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::sigdelset(&blocked, sig);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &kept);
    try {
        writer.thread = std::thread(run_writer);
    } catch (const std::system_error&) {
        writer.inline_writes = true;
    }
    ::pthread_sigmask(SIG_SETMASK, &kept, nullptr);
}

}  // namespace

void finish_writes() {
    if (!writer.error) return;
    std::unique_lock<std::mutex> lock(writer.mutex);
    writer.changed.wait(lock, [] { return !writer.busy; });
    if (writer.write_error != 0 && *writer.error == 0) *writer.error = writer.write_error;
    writer.error = nullptr;
}

void write_now(int fd, const char* data, std::size_t size, int& error) {
    finish_writes();
    if (error == 0) error = write_bytes(fd, data, size);
}

std::size_t write_behind(int fd, int replaced_fd, std::vector<char>& buffer, std::size_t count, std::size_t used,
                         int& error) {
    if (!writer.started) start_writer();
    finish_writes();
    const std::size_t kept = used - count;
    if (writer.inline_writes || error != 0) {
        write_now(fd, buffer.data(), count, error);
        std::memmove(buffer.data(), buffer.data() + count, kept);
        return kept;
    }
    writer.spare.swap(buffer);
    if (buffer.size() < writer.spare.size()) buffer.resize(writer.spare.size());
    std::memcpy(buffer.data(), writer.spare.data() + count, kept);
    {
        std::lock_guard<std::mutex> lock(writer.mutex);
        writer.fd = fd;
        writer.replaced_fd = replaced_fd;
        writer.data = writer.spare.data();
        writer.size = count;
        writer.write_error = 0;
        writer.busy = true;
    }
    writer.error = &error;
    writer.changed.notify_all();
    return kept;
}

}  // namespace karven
