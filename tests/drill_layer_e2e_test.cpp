// The drill layer end to end: sample_trainer with --drill, and a library user's trainer with a
// drill in code, against the stand-in simulator sim_server; every wait bounded, every child
// killed when its test ends.

#include "e2e/drill_match.h"
#include "e2e/programs.h"
#include "e2e/trainer_process.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using brela_test::startsWith;
using brela_test::TempDir;
using e2e::drillFile;
using e2e::EpisodeRow;
using e2e::MatchRun;
using e2e::play;
using e2e::RUN_WAIT_MSEC;
using e2e::TrainerProcess;
using e2e::trainerProgram;

namespace {

//! sample_trainer's options for team LeftTeam, then more
std::vector<std::string> trainerArgs(const std::vector<std::string>& more)
{
    return e2e::withArgs({"-t", "LeftTeam"}, more);
}

class DrillLayerE2ETest : public e2e::ProgramsTest
{
protected:
    TempDir M_dir;
};

// The program's own drill and the same drill as a file: against the seeded simulator in
// synchronous mode, with the same seed, the simulator sees the same commands in the same
// cycles, every move of the player carrying the velocity 0 0 that stops it, and the episodes
// have the same set-up, launch and end cycles and the same player.
TEST_F(DrillLayerE2ETest, TheInterceptFileRepeatsTheProgramsOwnDrill)
{
    const std::vector<std::string> sim_args = {"--synch", "--cycles", "400"};
    const std::string own_csv = M_dir.file("own.csv");
    const std::string file_csv = M_dir.file("file.csv");
    const MatchRun own =
        play(M_dir, trainerProgram(), trainerArgs({"--seed", "31", "--episode-log", own_csv}),
             sim_args, own_csv);
    const MatchRun file = play(M_dir, trainerProgram(),
                               trainerArgs({"--seed", "31", "--episode-log", file_csv, "--drill",
                                            drillFile("intercept.toml")}),
                               sim_args, file_csv);

    EXPECT_EQ(0, own.trainer_status);
    EXPECT_EQ(0, file.trainer_status);
    int commands = 0;
    for (const std::string& line : own.sim_log) {
        commands += line.find(" command (move (ball) 0 0 0 ") != std::string::npos;
    }
    EXPECT_GE(commands, 20) << "launches";
    EXPECT_EQ(own.sim_log, file.sim_log);
    int moves = 0;
    for (const std::string& line : own.sim_log) {
        if (line.find(" command (move (player ") != std::string::npos) {
            ++moves;
            EXPECT_TRUE(line.size() > 5 && line.compare(line.size() - 5, 5, " 0 0)") == 0)
                << "a move that leaves the player its velocity: " << line;
        }
    }
    EXPECT_GE(moves, 20);

    // own: episode,reset_cycle,launch_cycle,spot_x,spot_y,speed,offset_deg,reach_cycle,
    //      cycles_to_reach,reached_side,reached_unum,targeted
    // file: drill,episode,setup_cycle,launch_cycle,end_cycle,cycles,outcome,side,unum,...
    ASSERT_GE(own.rows.size(), 20u);
    ASSERT_EQ(own.rows.size(), file.rows.size());
    for (std::size_t i = 0; i < own.rows.size(); ++i) {
        SCOPED_TRACE(own.rows[i].text + " / " + file.rows[i].text);
        const std::vector<std::string>& a = own.rows[i].f;
        const std::vector<std::string>& b = file.rows[i].f;
        ASSERT_EQ(12u, a.size());
        ASSERT_EQ(11u, b.size());
        EXPECT_EQ("intercept", b[0]);
        EXPECT_EQ(a[0], b[1]);
        EXPECT_EQ(a[1], b[2]) << "set-up";
        EXPECT_EQ(a[2], b[3]) << "launch";
        EXPECT_EQ(a[7], b[4]) << "end";
        EXPECT_EQ(a[9], b[7]) << "side";
        EXPECT_EQ(a[10], b[8]) << "number";
        EXPECT_EQ(a[5], b[9]) << "speed";
        EXPECT_EQ(a[6], b[10]) << "deviation";
        EXPECT_EQ(a[7] == "none" ? "none" : "reached", b[6]);
    }
}

// A library user's trainer with a drill in code ends the run itself after five shots, and its
// end-of-run hook runs after the summary.
TEST_F(DrillLayerE2ETest, ADrillInCodeStopsItselfAndItsEndHookRuns)
{
    const MatchRun run = play(M_dir, BRELA_CUSTOM_DRILL, {},
                              {"--synch", "--left-players", "1", "--right-players", "1"});
    EXPECT_EQ(0, run.trainer_status);
    std::vector<std::string> shots;
    for (const std::string& line : run.out) {
        if (startsWith(line, "custom_drill: ")) {
            shots.push_back(line);
        }
    }
    ASSERT_EQ(6u, shots.size());
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(startsWith(shots[i], "custom_drill: shot " + std::to_string(i + 1) + ": "))
            << shots[i];
    }
    EXPECT_TRUE(startsWith(shots[5], "custom_drill: 5 shots, ")) << shots[5];
    bool summary = false;
    for (const std::string& line : run.err) {
        summary = summary || line == "trainer: drill summary: shooting, 5 episodes";
    }
    EXPECT_TRUE(summary);
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ("trainer: finished.", run.err.back());
}

// A drill file that cannot be used ends the program with status 1 and one line naming the file,
// before any socket is opened.
TEST_F(DrillLayerE2ETest, ADrillFileThatCannotBeUsedEndsWithStatusOneBeforeAnySocket)
{
    const std::string bad = M_dir.file("bad.toml");
    {
        std::ofstream out(bad);
        out << "name = \"bad\"\n[end]\nout_of_time = 0\n";
    }
    for (const std::string& path : {bad, bad + ".missing"}) {
        SCOPED_TRACE(path);
        TrainerProcess trainer(trainerProgram(), {"-p", "1", "--drill", path});
        ASSERT_TRUE(trainer.wait(RUN_WAIT_MSEC));
        EXPECT_EQ(1, trainer.exitStatus());
        const std::vector<std::string> err = trainer.errLines();
        ASSERT_EQ(1u, err.size()) << trainer.err();
        EXPECT_TRUE(startsWith(err[0], path + ":")) << err[0];
        EXPECT_EQ(std::string::npos, trainer.out().find("(init ")) << trainer.out();
    }
}

// The counts of the "trainer: drill summary: OUTCOME N (...)" lines, and how many summary lines
// there are in all.
const char* const SUMMARY_PREFIX = "trainer: drill summary: ";

std::map<std::string, int> summaryCounts(const std::vector<std::string>& err)
{
    std::map<std::string, int> summary;
    for (const std::string& line : err) {
        if (!startsWith(line, SUMMARY_PREFIX)) {
            continue;
        }
        std::istringstream in(line.substr(std::string(SUMMARY_PREFIX).size()));
        std::string outcome;
        int n = 0;
        if (in >> outcome >> n && in.get() == ' ' && in.get() == '(') {
            summary[outcome] = n;
        }
    }
    return summary;
}

int summaryLines(const std::vector<std::string>& err)
{
    return static_cast<int>(std::count_if(err.begin(), err.end(), [](const std::string& line) {
        return startsWith(line, SUMMARY_PREFIX);
    }));
}

struct BuiltIn
{
    const char* file;
    const char* name;
    std::vector<std::string> team;     //!< the simulator's make-up for the drill
    std::vector<std::string> outcomes; //!< what the drill's end conditions can give
};

const std::vector<BuiltIn> BUILT_IN = {
    {"half_field_attack.toml",
     "half_field_attack",
     {"--left-players", "3", "--left-goalie", "0", "--right-players", "3", "--right-goalie", "1"},
     {"goal", "captured", "out_of_bounds", "out_of_region", "out_of_time", "stopped"}},
    {"keepaway.toml",
     "keepaway",
     {"--left-players", "3", "--left-goalie", "0", "--right-players", "2", "--right-goalie", "0"},
     {"captured", "out_of_region", "stopped"}},
    {"shot_on_goal.toml",
     "shot_on_goal",
     {"--left-players", "1", "--left-goalie", "0", "--right-players", "1", "--right-goalie", "1"},
     {"goal", "captured", "out_of_bounds", "out_of_time", "stopped"}},
};

// Each built-in drill against the stand-in simulator, in synchronous mode and on a running
// clock: the episodes asked for, each ended by one of the drill's own conditions, and the
// summary's counts those of the log.
TEST_F(DrillLayerE2ETest, EachBuiltInDrillPlaysInBothModesAndItsSummaryAgreesWithItsLog)
{
    struct Mode
    {
        const char* name;
        std::vector<std::string> sim_args;
        int episodes;
    };
    const Mode modes[] = {{"synchronous", {"--synch"}, 12},
                          {"running clock", {"--step-ms", "20"}, 4}};
    for (const BuiltIn& drill : BUILT_IN) {
        for (const Mode& mode : modes) {
            SCOPED_TRACE(std::string(drill.name) + ", " + mode.name);
            const std::string csv = M_dir.file(std::string(drill.name) + mode.name + ".csv");
            std::vector<std::string> sim_args = drill.team;
            sim_args.insert(sim_args.end(), mode.sim_args.begin(), mode.sim_args.end());
            const MatchRun run =
                play(M_dir, trainerProgram(),
                     trainerArgs({"--drill", drillFile(drill.file), "--seed", "3", "--episodes",
                                  std::to_string(mode.episodes), "--episode-log", csv}),
                     sim_args, csv);
            EXPECT_EQ(0, run.trainer_status);

            ASSERT_EQ(static_cast<std::size_t>(mode.episodes), run.rows.size());
            std::map<std::string, int> counts;
            for (std::size_t i = 0; i < run.rows.size(); ++i) {
                const std::vector<std::string>& f = run.rows[i].f;
                ASSERT_EQ(11u, f.size()) << run.rows[i].text;
                EXPECT_EQ(drill.name, f[0]);
                EXPECT_EQ(std::to_string(i + 1), f[1]);
                EXPECT_NE(drill.outcomes.end(),
                          std::find(drill.outcomes.begin(), drill.outcomes.end(), f[6]))
                    << run.rows[i].text;
                EXPECT_LT(std::stol(f[2]), std::stol(f[4])) << "set up before its end";
                EXPECT_EQ(std::to_string(std::stol(f[4]) - std::stol(f[2])), f[5]);
                ++counts[f[6]];
            }

            const std::map<std::string, int> summary = summaryCounts(run.err);
            EXPECT_EQ(counts, summary);
            EXPECT_EQ(static_cast<int>(counts.size()) + 2, summaryLines(run.err));
            EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(),
                                    SUMMARY_PREFIX + std::string(drill.name) + ", " +
                                        std::to_string(mode.episodes) + " episodes"));
        }
    }
}

// What the stand-in makes of a half-field attack is varied enough to be worth measuring: a
// synchronous match of 3,000 cycles ends its episodes in at least four different ways, and the
// summary counts what the log holds.
TEST_F(DrillLayerE2ETest, AHalfFieldAttackOf3000CyclesEndsInAtLeastFourWays)
{
    const std::string csv = M_dir.file("half_field_3000.csv");
    const std::string drill = drillFile("half_field_attack.toml");
    const MatchRun run = play(M_dir, trainerProgram(),
                              trainerArgs({"--drill", drill, "--seed", "11", "--episode-log", csv}),
                              {"--synch", "--cycles", "3000", "--drill", drill}, csv);
    EXPECT_EQ(0, run.trainer_status);
    EXPECT_EQ(0, run.sim_status);

    std::map<std::string, int> counts;
    for (const EpisodeRow& row : run.rows) {
        const std::vector<std::string>& f = row.f;
        ASSERT_EQ(11u, f.size()) << row.text;
        if (f[6] != "none") { // the episode the end of the match cut short
            ++counts[f[6]];
        }
    }
    EXPECT_GE(counts.size(), 4u) << "outcomes: " << counts.size();
    EXPECT_EQ(counts, summaryCounts(run.err));
}

} // namespace
