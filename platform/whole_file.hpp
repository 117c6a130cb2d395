// platform/whole_file: output files that are whole or absent, whatever ends
// the run.
//
// A listing that replaces a file, and a packet, are written to an unnamed
// file in the target's folder (O_TMPFILE) that gets its name only when the
// run has succeeded, so that nothing is left behind by a signal, SIGKILL, a
// power cut or a folder moved away; where the file system cannot make an
// unnamed file, a hidden named one is the fallback, removed by a failed or
// interrupted run. Where nothing can be made beside the target (a folder
// without write right) or the target has other hard links, the listing is
// made in an unnamed file under TMPDIR and copied over the target when
// whole, with signals held off meanwhile. An appended file's length is
// noted when it is opened, and a failed or interrupted run cuts it back.
#pragma once

#include "platform/output.hpp"

#include <string>
#include <sys/types.h>
#include <vector>

namespace karven {

// Opens `path` for output with CR LF line ends, replacing what the file
// holds when the run is done. The new file (a symbolic link's target keeps
// the link) takes the old file's permission bits, owner and group; a FIFO
// and a device are written in place. Returns 0 or the errno value.
[[nodiscard]] int open_replacing(text_output& out, const std::string& path);

// Opens `path` for appending (made when missing, and removed again when the
// run keeps nothing), with CR LF line ends and whole lines in every write.
// Returns 0 or the errno value.
[[nodiscard]] int open_appending(text_output& out, const std::string& path);

// Opens a new file that is to get the first of `names` that is free when
// it is closed: made in the folder of the first, flushed to disk and then
// linked to its name, never over a file. Returns 0 or the errno value.
[[nodiscard]] int open_new_file(text_output& out, std::vector<std::string> names);

// Opens a file that is to take the name `path`, replacing any file there,
// only when it is whole and on disk: made in the same folder (never written
// in place nor copied over the old file), flushed to disk, then put in its
// place. Returns 0 or the errno value.
[[nodiscard]] int open_new_version(text_output& out, const std::string& path);

// Opens a file beside `path` under a name of its own, for a library that
// writes a file by its name (an SQLite database), to replace `path` when
// it is whole and on disk: settle_file puts it in place, or removes it. A
// symbolic link's target is replaced and the link stays; the new file
// takes the old one's permission bits, owner and group. Where a file of
// this name cannot be made beside (a folder without write right), or the
// old file has other hard links (EMLINK), or is no regular file (EISDIR,
// EINVAL), the error is returned and nothing is copied over the old file,
// which a reader may hold open. Returns 0 or the errno value.
[[nodiscard]] int open_named_replacing(text_output& out, const std::string& path);

// True when the file `out` writes (all its bytes handed to the system)
// holds the same bytes as the file `path`.
[[nodiscard]] bool holds_same_bytes(const text_output& out, const std::string& path);

// One write to an appended file, counted in out.appended before a signal
// can see the file. Returns what write() returns.
ssize_t append_bytes(text_output& out, const char* data, std::size_t size);

// Closes the file of `out`, whose writes are all done. With `keep`, the file
// takes its place; without it, the target stays as it was and an appended
// file loses what this run appended (one that the run made is removed). Returns 0 or the errno value of the
// first failure.
[[nodiscard]] int settle_file(text_output& out, bool keep);

// Lets a write to a closed pipe fail with EPIPE, and an over-large write
// with EFBIG, instead of ending the process; has SIGINT, SIGTERM, SIGHUP
// and SIGQUIT (where not ignored) undo the output file's part-written state
// before they end the process as they would have.
void prepare_signals();

}  // namespace karven
