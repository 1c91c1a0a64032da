// Runs a program and writes the processor time it used, from the kernel's own accounting of
// the child (wait4), to a file: "USER_US SYSTEM_US", microseconds. The benchmarks divide it by
// the cycles the server played, so that a client's cost per cycle does not depend on how long
// the machine's other work kept it waiting.
//
// usage: cpu_time OUT_FILE PROGRAM [ARGS...]; the exit status is the program's (127 when it
// cannot be started, 128 + N when signal N ended it).

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

long long micros(const timeval& t)
{
    return static_cast<long long>(t.tv_sec) * 1000000LL + t.tv_usec;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: cpu_time OUT_FILE PROGRAM [ARGS...]\n");
        return 2;
    }

    const pid_t child = ::fork();
    if (child < 0) {
        std::fprintf(stderr, "cpu_time: fork: %s\n", std::strerror(errno));
        return 127;
    }
    if (child == 0) {
        ::execvp(argv[2], argv + 2);
        std::fprintf(stderr, "cpu_time: cannot run %s: %s\n", argv[2], std::strerror(errno));
        ::_exit(127);
    }

    int status = 0;
    rusage usage;
    std::memset(&usage, 0, sizeof(usage));
    pid_t waited = -1;
    do {
        waited = ::wait4(child, &status, 0, &usage);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0) {
        std::fprintf(stderr, "cpu_time: wait4: %s\n", std::strerror(errno));
        return 127;
    }

    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::fprintf(stderr, "cpu_time: cannot write %s: %s\n", argv[1], std::strerror(errno));
        return 127;
    }
    std::fprintf(out, "%lld %lld\n", micros(usage.ru_utime), micros(usage.ru_stime));
    std::fclose(out);

    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 127;
}
