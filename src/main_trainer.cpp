#include "sample_trainer.h"

#include <brela/common/basic_client.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

#include <unistd.h>

namespace {

SampleTrainer agent;

// Set by the signal handler; read by main once the agent has been initialised and again after
// the client loop has returned.
volatile std::sig_atomic_t g_killed = 0;

/*
  Only async-signal-safe work here: one write(2), a flag, and a stop request that makes the
  client loop leave at its next wait. main does the rest:
  - a signal during the loop: the loop ends, run() calls handleExit(), which finalises the agent
    and prints "trainer: finished." after our line; main only turns the status into 1;
  - a signal before the loop (during the option step or the banners): main finalises the agent
    itself and returns 1 without connecting; one landing just after that check is still seen
    by run(), which then stops before its first wait;
  - a signal after the loop has already ended normally: the status is 1, with no second
    "trainer: finished." (that line has been printed once, before ours).
  A second signal prints nothing more.
*/
void sig_exit_handle(int)
{
    if (g_killed) {
        return;
    }
    g_killed = 1;
    static const char S_MESSAGE[] = "Killed. Exiting trainer...\n";
    const int saved_errno = errno;
    ssize_t written = ::write(STDERR_FILENO, S_MESSAGE, sizeof(S_MESSAGE) - 1);
    (void)written;
    brela::BasicClient::requestStop();
    errno = saved_errno;
}

void printBanners()
{
    std::cout << "*****************************************************************\n"
                 " This program is modified by the brela developers.\n"
                 " Copyright (C) 2026 the brela developers.\n"
                 " brela project\n"
                 " All rights reserved.\n"
                 "*****************************************************************\n"
              << std::flush;
    std::cout << "*****************************************************************\n"
                 " This program is based on the brela base library.\n"
                 " Copyright (C) 2026 the brela developers.\n"
                 " brela project\n"
                 " All rights reserved.\n"
                 "*****************************************************************\n"
              << std::flush;
}

} // namespace

int main(int argc, char** argv)
{
    struct sigaction sig_action;
    std::memset(&sig_action, 0, sizeof(sig_action));
    sig_action.sa_handler = &sig_exit_handle;
    sigemptyset(&sig_action.sa_mask);
    // No SA_RESTART: the loop's select() must return EINTR so that it notices the stop.
    sig_action.sa_flags = 0;
    if (sigaction(SIGINT, &sig_action, nullptr) != 0 //
        || sigaction(SIGTERM, &sig_action, nullptr) != 0 ||
        sigaction(SIGHUP, &sig_action, nullptr) != 0)
    {
        std::cerr << "main_trainer.cpp: " << __LINE__
                  << ": could not set signal handler: " << std::strerror(errno) << std::endl;
        return 1;
    }

    brela::BasicClient client;

    const bool initialised = agent.init(&client, argc, argv);
    if (!g_killed && initialised) {
        printBanners();
    }

    if (g_killed) {
        agent.finalize();
        return 1;
    }
    if (!initialised) {
        return agent.exitStatus();
    }

    client.run(&agent);

    return g_killed ? 1 : agent.exitStatus();
}
