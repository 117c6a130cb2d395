// platform/writer: writes a full output buffer in the background.
//
// A listing writes more bytes than it reads, and the kernel's part of
// taking them in costs about half as much as formatting them. One thread
// of its own writes the buffer just filled while the program fills the
// other one. It takes one buffer at a time: handing over another waits
// until the first is written, so the bytes reach their descriptors in the
// order they were handed over, whichever stream they belong to. Where the
// program may run on one processor only, nothing is gained by a second
// thread, and every write is made at once.
//
// A file grows by much in one run, so the writer also does on its own
// thread the kernel's work that would otherwise wait for the end. Every
// megabyte it starts writing the file out to its disk: a file renamed
// over another is flushed at the rename (ext4 does so, to keep the new
// data safe). And it drops from the page cache the same part of the file
// that the new one will replace, whose pages the rename would free.
#pragma once

#include <cstddef>
#include <vector>

namespace karven {

// Writes the bytes [0, count) of `buffer` to `fd` and leaves in `buffer`,
// at its start, the bytes [count, used) that were not handed over; returns
// their count. The write goes on in the background: `buffer` is swapped for
// the writer's free one. A failure of the write sets `error` to its errno
// value when the writer is next waited for (by finish_writes, or a later
// hand-over). Nothing is written once `error` is set. `replaced_fd`, when
// not -1, is the file that the one written to `fd` will replace; nothing
// is written to it.
std::size_t write_behind(int fd, int replaced_fd, std::vector<char>& buffer, std::size_t count, std::size_t used,
                         int& error);

// Waits until every byte handed over is in the kernel, and any failure has
// set the error of the stream it came from.
void finish_writes();

// Writes the bytes now, after those handed over; sets `error` when the
// write fails. Returns at once when `error` is already set.
void write_now(int fd, const char* data, std::size_t size, int& error);

}  // namespace karven
