// The trainer program against the stand-in simulator: the drill runs episode after episode.

#include "e2e/programs.h"
#include "e2e/trainer_process.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#if !defined(BRELA_SIM_SERVER) || !defined(BRELA_SAMPLE_TRAINER)

TEST(SimEndToEnd, NotBuilt)
{
    GTEST_SKIP() << "needs sim_server (BRELA_BUILD_TOOLS) and sample_trainer";
}

#else

namespace {

using Ms = std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

using brela_test::endsWith;
using brela_test::fileContents;
using brela_test::normalizedDeg;
using brela_test::splitLines;
using brela_test::startsWith;
using brela_test::TempDir;
using e2e::TrainerProcess;

//! the child's exit status, or -1 when it is still running after the time-out
int finished(TrainerProcess& child, int timeout_ms)
{
    return child.wait(timeout_ms) ? child.exitStatus() : -1;
}

struct Variant
{
    const char* version;
    bool ear;
    int compression;
    int synch_timeout_ms;
};

//! one command the simulator logged, with the step in which it arrived
struct Logged
{
    long step;
    std::string text;
};

std::vector<Logged> loggedCommands(const std::string& log)
{
    std::vector<Logged> commands;
    for (const std::string& line : splitLines(log)) {
        long step = 0;
        long cycle = 0;
        int at = 0;
        if (std::sscanf(line.c_str(), "step %ld cycle %ld command %n", &step, &cycle, &at) == 2 &&
            at > 0) {
            commands.push_back({step, line.substr(static_cast<std::size_t>(at))});
        }
    }
    return commands;
}

/*!
  Runs the trainer against the simulator in synchronous mode and checks every episode of the
  drill: one or more resets (recover, ball to the centre at rest, play_on, player 1 placed at rest
  20 m out facing the centre, the say), then, four or more actions after the episode's first reset,
  the ball launched towards player 1's spot.
*/
//! the port a simulator started with "--port 0" announces, or "" when it does not in time
std::string portText(TrainerProcess& sim)
{
    const int port = e2e::announcedPort(sim);
    return port > 0 ? std::to_string(port) : std::string();
}

void runDrill(const Variant& v)
{
    TempDir dir;
    const std::string log_path = dir.file("sim.log");
    TrainerProcess sim(BRELA_SIM_SERVER,
                       {"--port", "0", "--synch", "--synch-timeout-ms",
                        std::to_string(v.synch_timeout_ms), "--seed", "17", "--cycles", "1000",
                        "--log", log_path, "--max-seconds", "120"});

    const std::string port = portText(sim);
    ASSERT_FALSE(port.empty()) << sim.err();

    std::vector<std::string> args = {
        "-h", "127.0.0.1", "-p",     port, "-t", "LeftTeam", "--server_wait_seconds",
        "2",  "-v",        v.version};
    if (v.ear) {
        args.insert(args.end(), {"--use_ear", "true"});
    }
    if (v.compression > 0) {
        args.insert(args.end(), {"--compression", std::to_string(v.compression)});
    }
    const auto start = SteadyClock::now();
    TrainerProcess trainer(BRELA_SAMPLE_TRAINER, args);
    const int status = finished(trainer, 90000);
    const auto elapsed = SteadyClock::now() - start;
    EXPECT_EQ(finished(sim, 10000), 0) << sim.err();
    const std::string log = fileContents(log_path);
    ::unlink(log_path.c_str());
    ASSERT_EQ(status, 0) << trainer.err();
    EXPECT_LT(elapsed, std::chrono::seconds(60));

    // standard error: the life-cycle lines and nothing else; the drill may wait for its player
    // in the first views; with the ear off, time over goes unheard and the trainer cannot tell
    // the simulator's stop after it from a lost server
    int inits = 0;
    int finishes = 0;
    int compressions = 0;
    int waits = 0;
    int unknown_ends = 0;
    for (const std::string& line : splitLines(trainer.err())) {
        if (line == "trainer: send init") {
            ++inits;
        }
        else if (line == "trainer: finished.") {
            ++finishes;
        }
        else if (startsWith(line, "trainer: [") &&
                 endsWith(line, "] waiting for player 1 of team LeftTeam on the field"))
        {
            ++waits;
        }
        else if (!v.ear && startsWith(line, "trainer: the server fell silent at cycle ") &&
                 endsWith(line, "; with the ear off, whether the match had ended is not known"))
        {
            ++unknown_ends;
        }
        else if (v.compression > 0 && startsWith(line, "trainer: [") &&
                 endsWith(line, "] set compression level " + std::to_string(v.compression)))
        {
            ++compressions;
        }
        else {
            ADD_FAILURE() << "unexpected line on standard error: " << line;
        }
    }
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(finishes, 1);
    EXPECT_LE(waits, 1);
    EXPECT_EQ(unknown_ends, v.ear ? 0 : 1);
    EXPECT_EQ(compressions, v.compression > 0 ? 1 : 0);

    // standard output: the commands sent and the drill's own lines
    std::vector<std::string> sent;
    int set_lines = 0;
    int start_lines = 0;
    for (const std::string& line : splitLines(trainer.out())) {
        if (startsWith(line, "OK send command [") && line.back() == ']') {
            sent.push_back(line.substr(17, line.size() - 18));
        }
        set_lines += line == "trainer: actionImpl set ball center" ? 1 : 0;
        start_lines += line == "trainer: actionImpl start ball" ? 1 : 0;
    }

    std::vector<std::string> setup = {std::string("(init (version ") + v.version + "))",
                                      "(eye on)"};
    if (v.ear) {
        setup.push_back("(ear on)");
    }
    if (v.compression > 0) {
        setup.push_back("(compression " + std::to_string(v.compression) + ")");
    }
    ASSERT_GT(sent.size(), setup.size());
    ASSERT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + setup.size()), setup);

    // the simulator received every command after the registration, in the same order
    const std::vector<Logged> logged = loggedCommands(log);
    ASSERT_EQ(logged.size(), sent.size() - 1);
    for (std::size_t i = 0; i < logged.size(); ++i) {
        ASSERT_EQ(logged[i].text, sent[i + 1]) << "command " << i;
    }

    int resets = 0;
    int launches = 0;
    long first_reset_step = -1;
    double bearing = 0.0;
    for (std::size_t i = setup.size(); i < sent.size(); ++i) {
        const long step = logged[i - 1].step;
        if (sent[i] == "(recover)") {
            ASSERT_LE(i + 5, sent.size()) << "a reset cut short at command " << i;
            EXPECT_EQ(sent[i + 1], "(move (ball) 0 0 0 0 0)");
            EXPECT_EQ(sent[i + 2], "(change_mode play_on)");
            double x = 0.0;
            double y = 0.0;
            double body = 0.0;
            int consumed = 0;
            ASSERT_EQ(std::sscanf(sent[i + 3].c_str(),
                                  "(move (player LeftTeam 1) %lf %lf %lf 0 0)%n", &x, &y, &body,
                                  &consumed),
                      3)
                << sent[i + 3];
            EXPECT_EQ(static_cast<int>(sent[i + 3].size()), consumed) << "at rest: " << sent[i + 3];
            EXPECT_NEAR(std::hypot(x, y), 20.0, 1e-3) << sent[i + 3];
            bearing = std::atan2(y, x) * 180.0 / M_PI;
            EXPECT_NEAR(normalizedDeg(body - (bearing - 180.0)), 0.0, 1e-3) << sent[i + 3];
            EXPECT_EQ(sent[i + 4], "(say move player)");
            if (first_reset_step < 0) {
                first_reset_step = step;
            }
            ++resets;
            i += 4;
            continue;
        }

        double vx = 0.0;
        double vy = 0.0;
        ASSERT_EQ(std::sscanf(sent[i].c_str(), "(move (ball) 0 0 0 %lf %lf)", &vx, &vy), 2)
            << "unexpected command " << sent[i];
        ASSERT_GE(first_reset_step, 0) << "a launch without a reset: " << sent[i];
        const double speed = std::hypot(vx, vy);
        EXPECT_GE(speed, 2.0 - 1e-4) << sent[i];
        EXPECT_LT(speed, 3.0 + 1e-4) << sent[i];
        const double dir = std::atan2(vy, vx) * 180.0 / M_PI;
        EXPECT_LE(std::fabs(normalizedDeg(dir - bearing)), 50.0 + 1e-3) << sent[i];
        EXPECT_GE(step - first_reset_step, 4) << "launch " << launches << " at step " << step;
        first_reset_step = -1;
        ++launches;
    }
    EXPECT_GE(launches, 20);
    EXPECT_EQ(set_lines, resets);
    EXPECT_EQ(start_lines, launches);
}

} // namespace

TEST(SimEndToEnd, DrillRunsEpisodeAfterEpisode)
{
    runDrill({"13", true, 0, 5000});
}

TEST(SimEndToEnd, DrillRunsWithCompression)
{
    // The trainer's first "(done)" goes out plain before it learns that compression is on, and
    // the simulator drops it; the trainer sends it again compressed once the confirmation comes.
    runDrill({"13", false, 6, 1000});
}

TEST(SimEndToEnd, DrillRunsWithTheOlderMessageForms)
{
    const Variant variants[] = {
        {"7", true, 0, 5000},
        {"6", false, 0, 5000},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.version);
        runDrill(v);
    }
}

#ifdef BRELA_SYNCH_CLIENT

namespace {

//! the simulator's event log of one synchronous match against the given client
std::string matchLog(TempDir& dir, const char* client, std::vector<std::string> args)
{
    const std::string log_path = dir.file("replay_sim.log");
    TrainerProcess sim(BRELA_SIM_SERVER, {"--port", "0", "--synch", "--seed", "5", "--cycles",
                                          "300", "--log", log_path, "--max-seconds", "60"});
    const std::string port = portText(sim);
    EXPECT_FALSE(port.empty()) << sim.err();
    for (std::string& a : args) {
        if (a == "PORT") {
            a = port;
        }
    }
    TrainerProcess peer(client, args);
    EXPECT_EQ(finished(peer, 60000), 0) << peer.err();
    EXPECT_EQ(finished(sim, 10000), 0) << sim.err();
    const std::string log = fileContents(log_path);
    ::unlink(log_path.c_str());
    return log;
}

} // namespace

// The throughput benchmark compares the trainer with a client that replays its commands; that
// comparison holds only while the replay makes the server play the very same match.
TEST(SimEndToEnd, AReplayOfTheTrainersCommandsPlaysTheSameMatch)
{
    TempDir dir;
    const std::string recorded =
        matchLog(dir, BRELA_SAMPLE_TRAINER,
                 {"-h", "127.0.0.1", "-p", "PORT", "-t", "LeftTeam", "--server_wait_seconds", "1"});
    ASSERT_GE(loggedCommands(recorded).size(), 100u);
    const std::string commands = dir.file("commands.log");
    {
        std::ofstream out(commands);
        out << recorded;
    }

    for (const char* mode : {"", "--select-drain", "--poll-batch"}) {
        SCOPED_TRACE(mode);
        std::vector<std::string> args = {"--port", "PORT",     "--idle-seconds",
                                         "1",      "--replay", commands};
        if (*mode != '\0') {
            args.push_back(mode);
        }
        EXPECT_EQ(splitLines(matchLog(dir, BRELA_SYNCH_CLIENT, args)), splitLines(recorded));
    }
    ::unlink(commands.c_str());
}

#endif

#endif
