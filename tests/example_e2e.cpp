// The example trainer, as built against the installed package, against the stand-in simulator:
// it must kick the match off and put the ball back whenever the referee says it left the field.
// CTest runs it once the package test has built the example (BRELA_EXAMPLE_TRAINER names it).

#include "e2e/programs.h"
#include "e2e/trainer_process.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using brela_test::splitLines;
using brela_test::startsWith;
using e2e::TrainerProcess;

namespace {

struct Event
{
    std::string kind; // "mode" or "command"
    std::string text;
};

// "step S cycle C mode TEXT" and "step S cycle C command TEXT" lines of the simulator's log.
std::vector<Event> loggedEvents(const std::string& log)
{
    std::vector<Event> events;
    for (const std::string& line : splitLines(log)) {
        long step = 0;
        long cycle = 0;
        int at = 0;
        char kind[16] = {0};
        if (std::sscanf(line.c_str(), "step %ld cycle %ld %15s %n", &step, &cycle, kind, &at) ==
                3 &&
            at > 0 && (std::string(kind) == "mode" || std::string(kind) == "command"))
        {
            events.push_back({kind, line.substr(static_cast<std::size_t>(at))});
        }
    }
    return events;
}

bool ballLeftTheField(const std::string& mode)
{
    for (const char* call : {"kick_in_", "corner_kick_", "goal_kick_", "goal_l_", "goal_r_"}) {
        if (startsWith(mode, call)) {
            return true;
        }
    }
    return false;
}

} // namespace

TEST(ExampleTrainer, KicksOffAndPutsTheBallBackWhenItLeavesTheField)
{
    const char* example = std::getenv("BRELA_EXAMPLE_TRAINER");
    ASSERT_TRUE(example && ::access(example, X_OK) == 0)
        << "BRELA_EXAMPLE_TRAINER names no program";

    const std::string log_path = brela_test::tempPath("example_e2e_sim.log");
    // Eleven attackers against a lone goalkeeper send the ball out of the field often, by goals
    // and goal kicks, within 600 cycles (a full match may keep the ball in play that long).
    TrainerProcess sim(e2e::simProgram(), {"--port", "0", "--synch", "--seed", "1", "--cycles",
                                           "600", "--right-players", "1", "--log", log_path,
                                           "--idle-exit-seconds", "3", "--max-seconds", "120"});
    const int port = e2e::announcedPort(sim);
    ASSERT_GT(port, 0) << sim.err();
    TrainerProcess trainer(
        example, {"-h", "127.0.0.1", "-p", std::to_string(port), "--server_wait_seconds", "2"});
    ASSERT_TRUE(trainer.wait(90000)) << "the example did not end";
    ASSERT_TRUE(sim.wait(10000));
    EXPECT_EQ(0, trainer.exitStatus()) << trainer.err();
    EXPECT_EQ(0, sim.exitStatus()) << sim.err();
    EXPECT_TRUE(startsWith(sim.out(), "sim_server: port ")) << sim.out();
    EXPECT_NE(std::string::npos, sim.out().find("sim_server: stopped (time_over) ")) << sim.out();

    // Its standard error: the life-cycle lines only; a kick-off before the first view is no gap.
    EXPECT_EQ((std::vector<std::string>{"trainer: send init", "trainer: finished."}),
              trainer.errLines());
    // It prints the cycle, the team names and the ball, up to the end of the match.
    EXPECT_NE(std::string::npos, trainer.out().find("custom_trainer: [599, 0] LeftTeam - "
                                                    "RightTeam, ball ("))
        << trainer.out().substr(0, 2000);

    const std::vector<Event> events = loggedEvents(brela_test::fileContents(log_path));
    std::remove(log_path.c_str());
    ASSERT_FALSE(events.empty());

    // The ear first, then the kick-off, which the referee calls.
    std::size_t i = 0;
    while (i < events.size() && events[i].kind == "command" && events[i].text == "(eye on)") {
        ++i;
    }
    ASSERT_LT(i + 2, events.size());
    EXPECT_EQ("(ear on)", events[i].text);
    EXPECT_EQ("(start)", events[i + 1].text);
    EXPECT_EQ("kick_off_l", events[i + 2].text);

    // Every call of a ball out of the field is answered by the ball on the centre spot and play
    // on, before anything else happens.
    int out_calls = 0;
    for (std::size_t k = 0; k < events.size(); ++k) {
        if (events[k].kind != "mode" || !ballLeftTheField(events[k].text)) {
            continue;
        }
        ++out_calls;
        ASSERT_LT(k + 3, events.size()) << events[k].text;
        EXPECT_EQ("(move (ball) 0 0 0 0 0)", events[k + 1].text) << "after " << events[k].text;
        EXPECT_EQ("(change_mode play_on)", events[k + 2].text) << "after " << events[k].text;
        EXPECT_EQ("play_on", events[k + 3].text) << "after " << events[k].text;
    }
    EXPECT_GE(out_calls, 2);
}
