// Runs the trainer program as a child process with its standard output and standard error
// going to files of a fresh temporary folder, which is also its working folder; with one_file,
// both go to the standard output's file, as a reader of both streams sees them. Every wait is
// bounded; a child still running when the object goes away is killed.

#ifndef BRELA_TESTS_E2E_TRAINER_PROCESS_H
#define BRELA_TESTS_E2E_TRAINER_PROCESS_H

#include "../test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

class TrainerProcess
{
private:
    std::string M_dir;
    pid_t M_pid;
    bool M_exited;
    int M_status;

public:
    TrainerProcess(const std::string& program, const std::vector<std::string>& args,
                   bool one_file = false)
        : M_pid(-1)
        , M_exited(false)
        , M_status(0)
    {
        char dir_template[] = "/tmp/brela_e2e_XXXXXX";
        if (!::mkdtemp(dir_template)) {
            return;
        }
        M_dir = dir_template;
        const std::string out_path = M_dir + "/stdout";
        const std::string err_path = M_dir + "/stderr";

        // Everything the child needs is prepared before fork.
        std::vector<std::string> all;
        all.push_back(program);
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) {
            argv.push_back(&a[0]);
        }
        argv.push_back(nullptr);

        M_pid = ::fork();
        if (M_pid == 0) {
            const int out_fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err_fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int null_fd = ::open("/dev/null", O_RDONLY);
            if (out_fd < 0 || err_fd < 0 || null_fd < 0 || ::dup2(out_fd, 1) < 0 ||
                ::dup2(one_file ? out_fd : err_fd, 2) < 0 || ::dup2(null_fd, 0) < 0 ||
                ::chdir(M_dir.c_str()) != 0)
            {
                ::_exit(127);
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }

    ~TrainerProcess()
    {
        if (M_pid > 0 && !M_exited) {
            ::kill(M_pid, SIGKILL);
            ::waitpid(M_pid, &M_status, 0);
        }
        if (!M_dir.empty()) {
            std::remove((M_dir + "/stdout").c_str());
            std::remove((M_dir + "/stderr").c_str());
            ::rmdir(M_dir.c_str());
        }
    }

    TrainerProcess(const TrainerProcess&) = delete;
    TrainerProcess& operator=(const TrainerProcess&) = delete;

    bool started() const { return M_pid > 0; }

    //! true once the child has ended, waiting at most timeout_msec
    bool wait(int timeout_msec)
    {
        if (M_pid <= 0) {
            return false;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_msec);
        while (!M_exited) {
            const pid_t r = ::waitpid(M_pid, &M_status, WNOHANG);
            if (r == M_pid) {
                M_exited = true;
                break;
            }
            if (r < 0 || std::chrono::steady_clock::now() >= end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    //! the exit status, or -1 when the child did not end by returning or exit()
    int exitStatus() const
    {
        return (M_exited && WIFEXITED(M_status)) ? WEXITSTATUS(M_status) : -1;
    }

    void signal(int sig)
    {
        if (M_pid > 0 && !M_exited) {
            ::kill(M_pid, sig);
        }
    }

    std::string out() const { return brela_test::fileContents(M_dir + "/stdout"); }
    std::string err() const { return brela_test::fileContents(M_dir + "/stderr"); }
    std::vector<std::string> outLines() const { return brela_test::splitLines(out()); }
    std::vector<std::string> errLines() const { return brela_test::splitLines(err()); }
};

} // namespace e2e

#endif
