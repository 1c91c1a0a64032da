// Drills against the match's schedule and a server that dies, end to end: sample_trainer against
// the stand-in simulator sim_server with half time, extra time and a death mid-match; every
// wait bounded, every child killed when its test ends.

#include "e2e/drill_match.h"
#include "e2e/programs.h"
#include "e2e/trainer_process.h"
#include "e2e/udp_tap.h"
#include "test_support.h"

#include <brela/coach/global_object.h>
#include <brela/coach/global_visual_sensor.h>
#include <brela/util/game_time.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#if !defined(BRELA_SIM_SERVER) || !defined(BRELA_SAMPLE_TRAINER) || !defined(BRELA_DRILLS_DIR)

TEST(DrillMatchE2E, NotBuilt)
{
    GTEST_SKIP() << "needs sim_server (BRELA_BUILD_TOOLS) and sample_trainer";
}

#else

namespace {

using brela_test::countOf;
using brela_test::endsWith;
using brela_test::startsWith;
using brela_test::TempDir;
using e2e::drillFile;
using e2e::EpisodeRow;
using e2e::MatchRun;
using e2e::trainerProgram;

long countMatching(const std::vector<std::string>& lines, const std::string& head,
                   const std::string& tail)
{
    return std::count_if(lines.begin(), lines.end(), [&head, &tail](const std::string& line) {
        return startsWith(line, head) && endsWith(line, tail);
    });
}

/*
  One match of the seeded stand-in simulator (sim_args added to its own, later ones winning)
  against sample_trainer (args, the simulator's port added), with an episode log; with tap,
  the exchange between them is recorded. The stand-in ends cleanly.
*/
MatchRun play(TempDir& dir, const std::vector<std::string>& args,
              const std::vector<std::string>& sim_args, bool tap = false)
{
    const std::string csv = dir.file("episodes.csv");
    MatchRun run = e2e::play(dir, trainerProgram(), e2e::withArgs({"--episode-log", csv}, args),
                             sim_args, csv, tap);
    EXPECT_EQ(0, run.sim_status) << run.sim_err;
    return run;
}

//! the step of the simulator's first log line with this text after "step S cycle C "; -1: none
long stepOf(const std::vector<std::string>& sim_log, const std::string& event)
{
    for (const std::string& line : sim_log) {
        long step = 0;
        long cycle = 0;
        int at = 0;
        if (std::sscanf(line.c_str(), "step %ld cycle %ld %n", &step, &cycle, &at) == 2 &&
            line.compare(static_cast<std::size_t>(at), std::string::npos, event) == 0)
        {
            return step;
        }
    }
    return -1;
}

class DrillMatchE2ETest : public e2e::ProgramsTest
{
protected:
    TempDir M_dir;

    /*
      A drill whose episodes end only by the clock: left 1 placed 60 m from the ball at rest, and
      out_of_time after 45 cycles, too few to reach it. Nothing ends an episode while the clock
      stands and nobody can score. Set up every 45 cycles from cycle 0, an episode is open at
      cycles 150, 200 and 6000 (with the ear off, one that ended at the end of regular time
      itself would be followed by a set-up whose play_on starts extra time: nothing tells the
      trainer yet that the clock will stand there).
    */
    std::string clockDrill()
    {
        const std::string path = M_dir.file("clock.toml");
        std::ofstream(path) << "name = \"clock\"\n"
                               "[setup]\nplay_mode = \"play_on\"\n"
                               "[setup.ball]\nspot = [-30.0, 0.0]\n"
                               "[[setup.players]]\nside = \"left\"\nunum = 1\n"
                               "spot = [30.0, 0.0]\nface = \"ball\"\n"
                               "[end]\nout_of_time = 45\n";
        return path;
    }
};

const std::string INTERRUPTED_SUMMARY =
    "trainer: drill summary: interrupted 1 (by the match's schedule or a clock that stood still; "
    "not in the shares)";

// Half time cuts the open episode, which ends interrupted at the half-time cycle; the next set-up
// follows in that cycle and its play_on starts the second half. With the ear on the referee's
// half_time says so at once; with it off the trainer learns it from a clock that stands for 100
// steps (the stand-in's players chase the ball while it stands: only a drill that cannot end
// then, such as one ended by the clock, shows the rule).
TEST_F(DrillMatchE2ETest, HalfTimeInterruptsTheOpenEpisodeAndTheRunGoesOnIntoTheSecondHalf)
{
    struct Case
    {
        const char* name;
        std::string drill;
        long stood; //!< steps the clock stood at half time before the next set-up
    };
    const Case cases[] = {{"ear on (referee conditions)", drillFile("half_field_attack.toml"), 0},
                          {"ear off", clockDrill(), 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MatchRun run =
            play(M_dir, {"-t", "LeftTeam", "--seed", "3", "--drill", c.drill},
                 {"--synch", "--cycles", "400", "--half-time", "150", "--drill", c.drill});
        EXPECT_EQ(0, run.trainer_status);

        std::size_t cut = run.rows.size();
        for (std::size_t i = 0; i < run.rows.size(); ++i) {
            if (run.rows[i].outcome() == "interrupted") {
                EXPECT_EQ(run.rows.size(), cut) << "a second one: " << run.rows[i].text;
                cut = i;
            }
        }
        ASSERT_LT(cut + 1, run.rows.size()) << "no interrupted episode followed by another";
        EXPECT_EQ(150, run.rows[cut].end()) << run.rows[cut].text;
        EXPECT_EQ(150, run.rows[cut + 1].setup()) << run.rows[cut + 1].text;
        long second_half = 0;
        for (std::size_t i = cut + 1; i < run.rows.size(); ++i) {
            second_half += run.rows[i].end() > 150 ? 1 : 0;
        }
        EXPECT_GE(second_half, 2) << "episodes ended in the second half";

        // in the simulator: half time, then the set-up's play_on once the clock has stood
        const auto halfTime =
            std::find_if(run.sim_log.begin(), run.sim_log.end(), [](const std::string& line) {
                return endsWith(line, " cycle 150 mode half_time");
            });
        ASSERT_NE(run.sim_log.end(), halfTime);
        const auto restart = std::find_if(halfTime, run.sim_log.end(), [](const std::string& line) {
            return endsWith(line, " mode play_on");
        });
        ASSERT_NE(run.sim_log.end(), restart);
        long half_time_step = -1;
        long restart_step = -1;
        long restart_cycle = -1;
        std::sscanf(halfTime->c_str(), "step %ld ", &half_time_step);
        std::sscanf(restart->c_str(), "step %ld cycle %ld ", &restart_step, &restart_cycle);
        EXPECT_EQ(150, restart_cycle) << *restart;
        EXPECT_EQ(c.stood, restart_step - half_time_step) << *halfTime << " / " << *restart;
        EXPECT_TRUE(endsWith(run.sim_log.back(), " cycle 400 end time_over")) << run.sim_log.back();

        const std::string still = "] drill: episode " + run.rows[cut].f[1] +
                                  " interrupted: the clock stood still for 100 steps";
        EXPECT_EQ(c.stood > 0 ? 1 : 0, countMatching(run.err, "trainer: [150, 100", still));
        EXPECT_EQ(1, countOf(run.err, INTERRUPTED_SUMMARY));
    }
}

// A drawn regular time ends in "time_extended" and extra time on the stand-in (--extra-time): the
// run ends there with status 0, the open episode logged as none, and the match is never
// restarted into extra time. With the ear on the trainer hears the call; with it off it knows
// the cycle from the server's parameters (the stand-in announces halves of its --cycles).
TEST_F(DrillMatchE2ETest, ADrawnRegularTimeEndsTheRunWithStatusZero)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> trainer_args;
        std::vector<std::string> sim_args;
        std::string notice_head; //!< the notice line, up to the steps the clock stood
        std::string notice_tail;
        long end; //!< the cycle of regular time's end
    };
    const Case cases[] = {
        {"ear on",
         {"--use_ear", "true"},
         {"--cycles", "200"},
         "trainer: [200, ",
         "] drill: regular time is over (time_extended): the run ends",
         200},
        {"ear off",
         {},
         {"--cycles", "200"},
         "trainer: [200, ",
         "] drill: regular time is over (cycle 200): the run ends",
         200},
    };
    const std::string drill = clockDrill();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"-t", "LeftTeam", "--seed", "3", "--drill", drill};
        args.insert(args.end(), c.trainer_args.begin(), c.trainer_args.end());
        std::vector<std::string> sim_args = {"--synch", "--extra-time", "--drill", drill};
        sim_args.insert(sim_args.end(), c.sim_args.begin(), c.sim_args.end());
        const MatchRun run = play(M_dir, args, sim_args);
        EXPECT_EQ(0, run.trainer_status);

        // a draw: no goal, and regular time ended in time_extended
        for (const std::string& line : run.sim_log) {
            EXPECT_EQ(std::string::npos, line.find(" mode goal_")) << line;
        }
        const long extended = stepOf(run.sim_log, "mode time_extended");
        ASSERT_GE(extended, 0) << "no time_extended";
        for (const std::string& line : run.sim_log) {
            long step = 0;
            if (std::sscanf(line.c_str(), "step %ld ", &step) == 1 && step >= extended) {
                EXPECT_EQ(std::string::npos, line.find(" mode play_on")) << "restarted: " << line;
            }
        }

        ASSERT_GE(run.rows.size(), 2u);
        const EpisodeRow& open = run.rows.back();
        EXPECT_EQ("none", open.outcome()) << open.text;
        EXPECT_EQ(-1, open.end()) << open.text;
        EXPECT_LT(open.setup(), c.end) << open.text;
        for (std::size_t i = 0; i + 1 < run.rows.size(); ++i) {
            EXPECT_EQ("out_of_time", run.rows[i].outcome()) << run.rows[i].text;
        }
        EXPECT_EQ(1, countMatching(run.err, c.notice_head, c.notice_tail));
        ASSERT_FALSE(run.err.empty());
        EXPECT_EQ("trainer: finished.", run.err.back()) << "a server lost or unheard";
    }
}

// A server that dies mid-match (--die-at 50: nothing of cycle 50 goes out): with the ear on the
// trainer knows the match had not ended, status 3 and its line; with it off it cannot tell,
// status 0 and a last line that says so. The program's own drill ends the same way.
TEST_F(DrillMatchE2ETest, AServerThatDiesMidMatchIsLostOnlyWhenTheEarWasOn)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> trainer_args;
        std::string sim_drill;
        int status;
    };
    const Case cases[] = {
        {"drill with referee conditions",
         {"--drill", drillFile("half_field_attack.toml")},
         drillFile("half_field_attack.toml"),
         3},
        {"own drill, ear on", {"--use_ear", "true"}, drillFile("intercept.toml"), 3},
        {"drill, ear off",
         {"--drill", drillFile("intercept.toml")},
         drillFile("intercept.toml"),
         0},
        {"own drill, ear off", {}, drillFile("intercept.toml"), 0},
    };
    const std::string lost =
        "trainer: ***ERROR*** the server fell silent at cycle 49 before the end of the match";
    const std::string unknown = "trainer: the server fell silent at cycle 49; with the ear off, "
                                "whether the match had ended is not known";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"-t", "LeftTeam", "--seed", "3"};
        args.insert(args.end(), c.trainer_args.begin(), c.trainer_args.end());
        const MatchRun run =
            play(M_dir, args, {"--synch", "--die-at", "50", "--drill", c.sim_drill});
        EXPECT_EQ(c.status, run.trainer_status);
        ASSERT_FALSE(run.sim_log.empty());
        EXPECT_TRUE(endsWith(run.sim_log.back(), " cycle 50 end die-at")) << run.sim_log.back();
        EXPECT_EQ(c.status == 3 ? 1 : 0, countOf(run.err, lost));
        EXPECT_EQ(c.status == 3 ? 0 : 1, countOf(run.err, unknown));
        ASSERT_FALSE(run.err.empty());
        EXPECT_EQ(c.status == 3 ? "trainer: finished." : unknown, run.err.back());
        EXPECT_EQ(1, countOf(run.err, "trainer: finished."));
        EXPECT_FALSE(run.rows.empty()) << "episodes before the death";
    }
}

// A number of a parameter message, "(NAME VALUE)"; NaN when it has none.
double valueOf(const std::string& msg, const std::string& name)
{
    const std::string::size_type at = msg.find("(" + name + " ");
    return at == std::string::npos ? std::nan("") : std::atof(msg.c_str() + at + name.size() + 2);
}

// Each player a set-up moves is at rest: in the view after the set-up its velocity is that of
// one dash from rest at most, whatever it had before (the stand-in, as the real server, keeps
// the velocity of a player moved without one). The exchange is read on the way, through a tap.
TEST_F(DrillMatchE2ETest, TheSetUpsStopThePlayersTheyMove)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> trainer_args;
        std::string sim_drill;
    };
    const Case cases[] = {
        {"the program's own drill", {}, drillFile("intercept.toml")},
        {"intercept.toml", {"--drill", drillFile("intercept.toml")}, drillFile("intercept.toml")},
        {"keepaway.toml", {"--drill", drillFile("keepaway.toml")}, drillFile("keepaway.toml")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"-t", "LeftTeam", "--seed", "3", "--version", "13"};
        args.insert(args.end(), c.trainer_args.begin(), c.trainer_args.end());
        const MatchRun run =
            play(M_dir, args, {"--synch", "--cycles", "400", "--drill", c.sim_drill}, true);
        EXPECT_EQ(0, run.trainer_status);

        // one dash from rest: the fastest type's acceleration, decayed as the view shows it
        double server_decay = std::nan("");
        double max_power = std::nan("");
        double rest = 0.0;
        for (const e2e::Tapped& t : run.tapped) {
            if (!t.from_client && startsWith(t.text, "(server_param ")) {
                server_decay = valueOf(t.text, "player_decay");
                max_power = valueOf(t.text, "max_dash_power");
            }
            else if (!t.from_client && startsWith(t.text, "(player_type ")) {
                const double decay = std::max(valueOf(t.text, "player_decay"), server_decay);
                rest = std::max(rest, valueOf(t.text, "dash_power_rate") *
                                          valueOf(t.text, "effort_max") * max_power * decay);
            }
        }
        ASSERT_GT(rest, 0.1) << "no player types";
        ASSERT_LT(rest, 0.5);

        struct Moved
        {
            std::string team;
            int unum;
            double speed_before;
        };
        std::vector<Moved> moved;
        brela::GlobalVisualSensor view;
        bool seen = false;
        int checked = 0;
        int running = 0; //!< players faster than a dash from rest when moved
        const auto speedIn = [&view](const std::string& team, int unum) {
            const brela::SideID side = team == view.teamNameLeft()    ? brela::LEFT
                                       : team == view.teamNameRight() ? brela::RIGHT
                                                                      : brela::NEUTRAL;
            for (const brela::GlobalPlayerObject& p : view.players()) {
                if (p.side() == side && p.unum() == unum) {
                    return p.vel().r();
                }
            }
            return -1.0;
        };
        for (const e2e::Tapped& t : run.tapped) {
            if (!t.from_client && startsWith(t.text, "(see_global ")) {
                view.parse(t.text.c_str(), 13.0, brela::GameTime(0, 0));
                seen = true;
                for (const Moved& m : moved) {
                    const double speed = speedIn(m.team, m.unum);
                    SCOPED_TRACE(m.team + " " + std::to_string(m.unum) + " in " +
                                 t.text.substr(0, t.text.find(' ', 12)));
                    ASSERT_GE(speed, 0.0) << "not in the view after its set-up";
                    EXPECT_LE(speed, rest + 1e-6) << "moving on after the set-up";
                    running += m.speed_before > rest + 1e-6 ? 1 : 0;
                    ++checked;
                }
                moved.clear();
                continue;
            }
            char team[64] = {0};
            int unum = 0;
            if (t.from_client && seen &&
                std::sscanf(t.text.c_str(), "(move (player %63s %d)", team, &unum) == 2)
            {
                moved.push_back({team, unum, speedIn(team, unum)});
            }
        }
        EXPECT_GE(checked, 20);
        EXPECT_GE(running, 3) << "no set-up caught a player running: the check shows nothing";
    }
}

// The program's own drill waits for player 1 of the team it is given (by default VESPER_base);
// against a match of LeftTeam and RightTeam it says so once, logs no episode, and ends with
// status 2 and a line naming the team and --team_name. Nothing is set up, so the stand-in's
// clock never starts: it stops once the trainer has been silent for a second.
TEST_F(DrillMatchE2ETest, TheOwnDrillWithoutItsTeamEndsWithStatusTwo)
{
    const MatchRun run =
        play(M_dir, {"--seed", "3"}, {"--step-ms", "20", "--idle-exit-seconds", "1"});
    EXPECT_EQ(2, run.trainer_status);
    EXPECT_EQ(1, countMatching(run.err, "trainer: [",
                               "] waiting for player 1 of team VESPER_base on the field"));
    EXPECT_EQ(1, countOf(run.err, "trainer: ***ERROR*** player 1 of team VESPER_base was never on "
                                  "the field; name the team with --team_name (-t)"));
    ASSERT_EQ(1u, run.csv_lines.size()) << "episodes logged";
    EXPECT_TRUE(startsWith(run.csv_lines[0], "episode,reset_cycle,")) << run.csv_lines[0];
    for (const std::string& line : run.sim_log) {
        EXPECT_EQ(std::string::npos, line.find(" command (move ")) << line;
    }
}

} // namespace

#endif
