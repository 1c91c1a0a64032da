// Where the end-to-end tests find the programs they run, the options they start them with, and
// how they wait on them. The build names the programs (BRELA_SAMPLE_TRAINER, BRELA_SIM_SERVER);
// without that they are looked for in the build folder beside the tests' folder.

#ifndef BRELA_TESTS_E2E_PROGRAMS_H
#define BRELA_TESTS_E2E_PROGRAMS_H

#include "trainer_process.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

#if !defined(BRELA_SAMPLE_TRAINER) || !defined(BRELA_SIM_SERVER)
inline std::string buildFolder()
{
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) {
        return std::string();
    }
    std::string path(buf, static_cast<std::size_t>(n));
    for (int up = 0; up < 2; ++up) {
        const std::string::size_type slash = path.rfind('/');
        if (slash == std::string::npos) {
            return std::string();
        }
        path.erase(slash);
    }
    return path;
}
#endif

inline std::string trainerProgram()
{
#ifdef BRELA_SAMPLE_TRAINER
    return BRELA_SAMPLE_TRAINER;
#else
    return buildFolder() + "/sample_trainer";
#endif
}

inline std::string simProgram()
{
#ifdef BRELA_SIM_SERVER
    return BRELA_SIM_SERVER;
#else
    return buildFolder() + "/tools/sim_server/sim_server";
#endif
}

//! true once pred() holds, false when it still does not after timeout_msec
template<typename Pred>
bool waitUntil(Pred pred, int timeout_msec)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_msec);
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

//! the port a simulator started with "--port 0" announces on its first line; 0 when it has not
//! within the time-out or has ended
inline int announcedPort(TrainerProcess& sim, int timeout_msec = 5000)
{
    const std::string prefix = "sim_server: port ";
    int port = 0;
    waitUntil(
        [&sim, &prefix, &port] {
            const std::string out = sim.out();
            // a whole line only: a number still being written would be read short
            if (out.compare(0, prefix.size(), prefix) == 0 && out.find('\n') != std::string::npos) {
                port = std::atoi(out.c_str() + prefix.size());
            }
            return port > 0 || sim.wait(0);
        },
        timeout_msec);
    return port;
}

inline bool executable(const std::string& path)
{
    return ::access(path.c_str(), X_OK) == 0;
}

//! a test of both programs, skipped where the build made neither or only one of them
class ProgramsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!executable(trainerProgram()) || !executable(simProgram())) {
            GTEST_SKIP() << "needs " << trainerProgram() << " and " << simProgram()
                         << " (the build's tools)";
        }
    }
};

//! args, then more
inline std::vector<std::string> withArgs(std::vector<std::string> args,
                                         const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

//! a trainer's options to play against the server on port of this host, then more
inline std::vector<std::string> trainerArgs(int port, const std::vector<std::string>& more,
                                            int server_wait_seconds = 2)
{
    return withArgs({"-h", "127.0.0.1", "-p", std::to_string(port), "--server_wait_seconds",
                     std::to_string(server_wait_seconds)},
                    more);
}

} // namespace e2e

#endif
