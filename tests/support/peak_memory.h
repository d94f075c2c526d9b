#pragma once
// The peak memory a piece of work adds, measured in a child process so that nothing the parent
// holds or frees counts: the child resets its peak, runs the work and reports the peak above
// what it held before.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace peak_memory {

// A "VmRSS:" or "VmHWM:" line of /proc/self/status, in bytes.
inline long long Status_Bytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::strlen(field))) * 1024;
    return -1;
}

// The bytes by which the peak resident size grew while `work` ran in a forked child, with
// `work`'s result; nothing when the child failed.
inline std::optional<std::pair<long long, bool>> Peak_Growth(const std::function<bool()>& work) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        close(fds[0]);
        {
            std::ofstream clear("/proc/self/clear_refs");
            clear << "5";  // the peak resident size starts again from the current one
        }
        const long long before = Status_Bytes("VmRSS:");
        const bool done = work();
        const long long peak = Status_Bytes("VmHWM:");
        const long long result[2] = {peak - before, done ? 1 : 0};
        const bool written = write(fds[1], result, sizeof result) == static_cast<ssize_t>(sizeof result);
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    long long result[2] = {0, 0};
    const bool read_all = read(fds[0], result, sizeof result) == static_cast<ssize_t>(sizeof result);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!read_all || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return std::pair{result[0], result[1] != 0};
}

}  // namespace peak_memory
