// karven_peak_memory: runs a program and reports the largest resident set
// that it and the children it waited for reached.
//
// Usage: karven_peak_memory <report-file> <program> [arguments...]
// Writes the figure in KiB to the report file and exits with the program's
// status (128 + the signal when a signal ended it).
//
// A test process that holds large fixtures cannot measure this itself: a
// child forked from it starts its count at the test's own size. Started
// fresh, this small program forks from its own small image.
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: karven_peak_memory <report-file> <program> [arguments...]\n");
        return 2;
    }
    pid_t pid = ::fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        ::execvp(argv[2], argv + 2);
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid) return 2;
    if (FILE* report = std::fopen(argv[1], "w")) {
        std::fprintf(report, "%ld\n", usage.ru_maxrss);
        std::fclose(report);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
