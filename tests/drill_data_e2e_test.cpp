// The drill layer's data end to end, sample_trainer against the stand-in simulator: a set-up log
// replayed repeats its run, picked set-ups are played as recorded, and a player client hears
// exactly the episode signals the episode log accounts for. Every wait bounded, every child
// killed when its test ends.

#include "e2e/drill_match.h"
#include "e2e/programs.h"
#include "e2e/stand_in.h"
#include "e2e/trainer_process.h"
#include "test_support.h"

#include <brela/drill/episode_signal.h>
#include <brela/drill/setup_log.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using brela_test::fileContents;
using brela_test::splitLines;
using brela_test::startsWith;
using brela_test::TempDir;
using e2e::drillFile;
using e2e::MatchRun;
using e2e::RUN_WAIT_MSEC;
using e2e::TrainerProcess;
using e2e::trainerProgram;

namespace {

//! one match of the stand-in (with a drill's players) against sample_trainer playing it
MatchRun play(TempDir& dir, const std::string& drill, const std::vector<std::string>& more)
{
    return e2e::play(dir, trainerProgram(),
                     e2e::withArgs({"-t", "LeftTeam", "--drill", drill}, more),
                     {"--player-port", "0", "--synch", "--drill", drill});
}

//! the text of each command of the simulator's log that starts with what
std::vector<std::string> commandsOf(const std::vector<std::string>& sim_log, const char* what)
{
    std::vector<std::string> commands;
    for (const std::string& line : sim_log) {
        const std::string::size_type at = line.find(" command ");
        if (at != std::string::npos && line.compare(at + 9, std::strlen(what), what) == 0) {
            commands.push_back(line.substr(at + 9));
        }
    }
    return commands;
}

/*
  The lines of the stand-in's log up to the end of a run's last episode. A trainer that ends its
  run by itself leaves the synchronous stand-in stepping on its timeout until it finds the trainer
  idle, so how many more steps it logs depends on the clock.
*/
std::vector<std::string> untilLastEpisode(const std::vector<std::string>& sim_log,
                                          const std::string& episode_log)
{
    const std::vector<std::string> rows = splitLines(episode_log);
    const long last_end = std::stol(e2e::csvFields(rows.back()).at(4));
    std::vector<std::string> lines;
    for (const std::string& line : sim_log) {
        long step = 0;
        long cycle = 0;
        if (std::sscanf(line.c_str(), "step %ld cycle %ld", &step, &cycle) == 2 &&
            cycle <= last_end) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<brela::SetupRecord> readSetups(const std::string& path)
{
    std::vector<brela::SetupRecord> records;
    std::string error;
    EXPECT_TRUE(brela::readSetupLog(path, records, error)) << error;
    return records;
}

std::string lineOf(const brela::SetupRecord& record)
{
    std::string line;
    brela::SetupLog::format(record, line);
    return line;
}

class DrillDataE2ETest : public e2e::ProgramsTest
{
protected:
    TempDir M_dir;
};

// The intercept drill (drawn spots, a drawn launch) against the seeded stand-in in synchronous
// mode, then its set-up log replayed against a fresh stand-in of the same seed: nothing drawn,
// the same commands in the same cycles, so the same match, and the same episode log and set-up
// log byte for byte. The replay ends by itself after the last recorded episode.
TEST_F(DrillDataE2ETest, AReplayedSetUpLogRepeatsTheRun)
{
    const std::string drill = drillFile("intercept.toml");
    const std::string csv = M_dir.file("drawn.csv");
    const std::string setups = M_dir.file("drawn.jsonl");
    const MatchRun drawn =
        play(M_dir, drill,
             {"--seed", "31", "--episodes", "12", "--episode-log", csv, "--setup-log", setups});
    EXPECT_EQ(0, drawn.trainer_status);
    const std::string drawn_rows = fileContents(csv);
    ASSERT_EQ(13u, splitLines(drawn_rows).size()) << drawn_rows;
    const std::vector<brela::SetupRecord> records = readSetups(setups);
    ASSERT_EQ(12u, records.size());
    for (const brela::SetupRecord& r : records) {
        EXPECT_EQ(31u, r.seed.value_or(0));
        ASSERT_TRUE(r.launch) << lineOf(r);
    }

    const std::string replay_csv = M_dir.file("replayed.csv");
    const std::string replay_setups = M_dir.file("replayed.jsonl");
    const MatchRun replayed = play(M_dir, drill,
                                   {"--seed", "31", "--replay-setups", setups, "--episode-log",
                                    replay_csv, "--setup-log", replay_setups});
    EXPECT_EQ(0, replayed.trainer_status);
    EXPECT_EQ(drawn_rows, fileContents(replay_csv));
    EXPECT_EQ(fileContents(setups), fileContents(replay_setups));
    const std::vector<std::string> drawn_lines = untilLastEpisode(drawn.sim_log, drawn_rows);
    EXPECT_EQ(24u, commandsOf(drawn_lines, "(move (ball) ").size()) << "set-ups and launches";
    EXPECT_EQ(drawn_lines, untilLastEpisode(replayed.sim_log, drawn_rows))
        << "the same commands in the same cycles";
}

// Some set-ups picked by their episode number are played as episodes 1, 2, ... of the
// replaying run, each with the recorded moves and launch: the stand-in's own stream has moved
// on by then, so only the commands, not the outcomes, are the recorded ones.
TEST_F(DrillDataE2ETest, PickedSetUpsArePlayedAsRecorded)
{
    const std::string drill = drillFile("intercept.toml");
    const std::string setups = M_dir.file("drawn.jsonl");
    const MatchRun drawn =
        play(M_dir, drill, {"--seed", "8", "--episodes", "8", "--setup-log", setups});
    EXPECT_EQ(0, drawn.trainer_status);
    const std::vector<brela::SetupRecord> records = readSetups(setups);
    ASSERT_EQ(8u, records.size());

    const std::string csv = M_dir.file("picked.csv");
    const std::string picked_setups = M_dir.file("picked.jsonl");
    const MatchRun picked = play(M_dir, drill,
                                 {"--replay-setups", setups, "--replay-episodes", "2,5-7",
                                  "--episode-log", csv, "--setup-log", picked_setups});
    EXPECT_EQ(0, picked.trainer_status);
    EXPECT_EQ(5u, splitLines(fileContents(csv)).size()) << "the header and four episodes";

    const std::vector<brela::SetupRecord> again = readSetups(picked_setups);
    ASSERT_EQ(4u, again.size());
    const int chosen[] = {2, 5, 6, 7};
    const std::vector<std::string> drawn_players = commandsOf(drawn.sim_log, "(move (player ");
    const std::vector<std::string> drawn_balls = commandsOf(drawn.sim_log, "(move (ball) ");
    const std::vector<std::string> players = commandsOf(picked.sim_log, "(move (player ");
    const std::vector<std::string> balls = commandsOf(picked.sim_log, "(move (ball) ");
    ASSERT_EQ(8u, drawn_players.size()) << "one move a set-up, none repeated";
    ASSERT_EQ(16u, drawn_balls.size()) << "the set-up's and the launch's";
    ASSERT_EQ(4u, players.size());
    ASSERT_EQ(8u, balls.size());
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE("episode " + std::to_string(k + 1));
        brela::SetupRecord expected = records[static_cast<std::size_t>(chosen[k] - 1)];
        ASSERT_EQ(chosen[k], expected.episode);
        expected.episode = static_cast<int>(k) + 1;
        expected.seed.reset(); // the replaying run was given none
        EXPECT_EQ(lineOf(expected), lineOf(again[k]));
        const std::size_t from = static_cast<std::size_t>(chosen[k] - 1);
        EXPECT_EQ(drawn_players[from], players[k]);
        EXPECT_EQ(drawn_balls[2 * from], balls[2 * k]) << "the set-up's ball";
        EXPECT_EQ(drawn_balls[2 * from + 1], balls[2 * k + 1]) << "the launch";
    }
}

// A player of the left team hears every signal of a run with --signals, in synchronous mode
// too: for each row of the episode log a set-up (with its cycle), a launch when there was one
// (with its cycle) and an end with the row's outcome, cause and cycles; an episode the end of
// the run left open is ended with none. Nothing else but the drill's own say.
TEST_F(DrillDataE2ETest, APlayerHearsTheSignalsTheEpisodeLogAccountsFor)
{
    struct Case
    {
        const char* file;
        const char* say; //!< the drill's own
        int episodes;
        bool launches;
    };
    const Case cases[] = {{"half_field_attack.toml", "", 30, false},
                          {"intercept.toml", "move player", 15, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string drill = drillFile(c.file);
        const std::string log = M_dir.file("sim.log");
        const std::string csv = M_dir.file("episodes.csv");
        e2e::StandIn sim(
            e2e::standInArgs(log, {"--player-port", "0", "--synch", "--drill", drill}));
        ASSERT_GT(sim.player_port, 0) << sim.process.out();
        e2e::StandInClient player(sim.player_port);
        player.send("(init LeftTeam (version 18))");
        std::string text;
        ASSERT_TRUE(player.receive(text, 5000));
        ASSERT_TRUE(startsWith(text, "(init l 1 ")) << text;

        TrainerProcess trainer(
            trainerProgram(),
            e2e::trainerArgs(sim.port,
                             {"-t", "LeftTeam", "--drill", drill, "--seed", "3", "--episodes",
                              std::to_string(c.episodes), "--episode-log", csv, "--signals"}));
        // read while the trainer plays, so that no datagram waits long in the socket
        std::vector<std::string> heard;
        for (int idle = 0, polls = 0; idle < 10 && polls < RUN_WAIT_MSEC / 50; ++polls) {
            if (player.receive(text, 50)) {
                heard.push_back(text.substr(0, text.find('\0')));
                idle = 0;
            }
            else if (trainer.wait(0)) {
                ++idle; // drained once the trainer is gone and half a second passed quietly
            }
        }
        ASSERT_TRUE(trainer.wait(RUN_WAIT_MSEC));
        EXPECT_EQ(0, trainer.exitStatus()) << trainer.err();
        EXPECT_TRUE(sim.process.wait(RUN_WAIT_MSEC));

        std::vector<std::string> expected;
        std::vector<std::string> rows = splitLines(fileContents(csv));
        ASSERT_GE(rows.size(), static_cast<std::size_t>(c.episodes) + 1);
        rows.erase(rows.begin());
        bool launched = false;
        for (const std::string& row : rows) {
            // drill,episode,setup_cycle,launch_cycle,end_cycle,cycles,outcome,side,unum,...
            const std::vector<std::string> f = e2e::csvFields(row);
            ASSERT_EQ(11u, f.size()) << row;
            const std::string head = "(drill " + f[0] + " episode " + f[1] + " ";
            expected.push_back(f[2] + " " + head + "setup)");
            if (f[3] != "none") {
                expected.push_back(f[3] + " " + head + "launch)");
                launched = true;
            }
            if (f[6] != "none") {
                expected.push_back(f[4] + " " + head + "end " + f[6] + " " + f[7] + " " + f[8] +
                                   " " + f[5] + ")");
            }
            else {
                expected.push_back("open " + head + "end none none none)");
            }
        }
        EXPECT_EQ(c.launches, launched);

        std::vector<std::string> got;
        for (const std::string& message : heard) {
            brela::EpisodeSignal signal;
            const char* why = nullptr;
            if (!brela::readHeardSignal(message, signal, &why)) {
                EXPECT_EQ(std::string("\"") + c.say + "\")",
                          message.substr(message.find('"'), std::string::npos))
                    << message << ": " << why;
                continue;
            }
            const long cycle = std::atol(message.c_str() + 6);
            std::string line = "(drill " + signal.drill + " episode " +
                               std::to_string(signal.episode) + " " +
                               brela::episodeSignalKindName(signal.kind);
            if (signal.kind == brela::EpisodeSignal::Kind::END && signal.outcome == "none") {
                EXPECT_EQ(brela::NEUTRAL, signal.side);
                EXPECT_GE(signal.cycles, 0);
                got.push_back("open " + line + " none none none)");
                continue;
            }
            if (signal.kind == brela::EpisodeSignal::Kind::END) {
                line += " " + signal.outcome + " " +
                        (signal.side == brela::LEFT    ? "l"
                         : signal.side == brela::RIGHT ? "r"
                                                       : "none") +
                        " " +
                        (signal.unum == brela::Unum_Unknown ? std::string("none")
                                                            : std::to_string(signal.unum)) +
                        " " + std::to_string(signal.cycles);
            }
            got.push_back(std::to_string(cycle) + " " + line + ")");
        }
        EXPECT_EQ(expected, got);
        std::remove(log.c_str());
        std::remove(csv.c_str());
    }
}

// A run asked for what it cannot do is refused before any socket, with one line and status 1:
// the signals of the program's own drill, a set-up log of another drill to replay.
TEST_F(DrillDataE2ETest, OptionsThatCannotBeServedEndTheProgramBeforeAnySocket)
{
    const std::string other = M_dir.file("other.jsonl");
    std::ofstream(other) << "{\"drill\":\"other\",\"seed\":null,\"episode\":1,\"ball\":{\"pos\":"
                            "[0,0],\"vel\":[0,0]},\"players\":[{\"side\":\"l\",\"unum\":1,\"pos\":"
                            "[20,0],\"body\":180,\"parked\":false}],\"launch\":null}\n";
    const struct
    {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"--signals"},
         "trainer: ***ERROR*** --signals: the run plays no drill of the drill layer (give one "
         "with --drill)"},
        {{"--drill", drillFile("intercept.toml"), "--replay-setups", other},
         other + ":1: drill: 'other' is not the drill being played ('intercept')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> args = {"-p", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        TrainerProcess trainer(trainerProgram(), args);
        ASSERT_TRUE(trainer.wait(RUN_WAIT_MSEC));
        EXPECT_EQ(1, trainer.exitStatus());
        EXPECT_EQ(std::vector<std::string>{c.line}, trainer.errLines());
        EXPECT_EQ(std::string::npos, trainer.out().find("(init ")) << trainer.out();
    }
}

} // namespace
