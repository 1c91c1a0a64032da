// The drill layer's front door: its options, a drill file that cannot be used, and a run fed
// with global views: the waiting line, the episodes, stop() and the end of the run.

#include <brela/common/basic_client.h>
#include <brela/drill/drill_trainer.h>
#include <brela/drill/setup_log.h>
#include <brela/drill/state_log.h>
#include <brela/param/cmd_line_parser.h>
#include <brela/param/param_map.h>
#include <brela/param/param_unsigned.h>
#include <brela/util/random.h>

#include "test_support.h"

#include <boost/random/mersenne_twister.hpp>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <list>
#include <sstream>
#include <string>
#include <vector>

using namespace brela;
using brela_test::splitLines;

namespace {

using brela_test::StreamCapture;

class TestDrillTrainer : public DrillTrainer
{
public:
    std::vector<Episode> ended;
    int stop_after = 0; //!< stop() from the end of this episode
    int run_ends = 0;
    int summary_episodes = -1;

    using TrainerAgent::action;
    using TrainerAgent::parse;

protected:
    void handleEpisodeEnd(const Episode& episode) override
    {
        ended.push_back(episode);
        if (stop_after > 0 && episode.number >= stop_after) {
            stop();
        }
    }

    void handleRunEnd(const DrillSummary& summary) override
    {
        ++run_ends;
        summary_episodes = summary.episodes();
    }
};

bool initTrainer(DrillTrainer& trainer, BasicClient& client, std::vector<std::string> args)
{
    args.insert(args.begin(), "trainer");
    std::vector<const char*> argv;
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    return trainer.init(&client, static_cast<int>(argv.size()), argv.data());
}

TEST(DrillOptionsTest, AnUnsignedOptionRejectsWhatIsNotAWholeNumber)
{
    const char* const bad[] = {"-1", "+3", "1.5", "abc", "4294967296", " 7", ""};
    for (const char* value : bad) {
        unsigned n = 5;
        ParamMap map("Drill options");
        map.add(ParamPtr(new ParamUnsigned("episodes", "", &n, "", "")));
        CmdLineParser parser(std::list<std::string>{"--episodes", value});
        testing::internal::CaptureStderr();
        parser.parse(map);
        EXPECT_EQ(std::string("bad lexical cast: source type value could not be interpreted as "
                              "target  [") +
                      value +
                      "]\n***ERROR*** CmdLineParser. Invalid value. name=[episodes] value=[" +
                      value + "]\n***ERROR*** CmdLineParser. Option [--episodes] value [" + value +
                      "]: expected a whole number from 0 to 4294967295\n",
                  testing::internal::GetCapturedStderr())
            << value;
        EXPECT_TRUE(parser.failed()) << value;
        EXPECT_EQ(1, parser.rejected()) << value;
        EXPECT_EQ(5u, n) << value;
    }

    unsigned n = 0;
    ParamMap map;
    map.add(ParamPtr(new ParamUnsigned("episodes", "", &n, "", "")));
    CmdLineParser parser(std::list<std::string>{"--episodes", "4294967295"});
    parser.parse(map);
    EXPECT_FALSE(parser.failed());
    EXPECT_EQ(4294967295u, n);
}

TEST(DrillOptionsTest, HelpListsTheGroupAndASeedRepeatsTheDraws)
{
    {
        TestDrillTrainer trainer;
        BasicClient client;
        StreamCapture cap;
        EXPECT_FALSE(initTrainer(trainer, client, {"--help"}));
        const std::string help = cap.outText();
        const std::string::size_type group =
            help.find("\n Drill options:\n  --seed <Value> (=clock) ");
        ASSERT_NE(std::string::npos, group) << help;
        for (const char* entry : {"\n  --episode-log <Value> (=\"\") ",
                                  "\n  --episodes <Value> (=0) ", "\n  --drill <Value> (=\"\") "})
        {
            EXPECT_NE(std::string::npos, help.find(entry, group)) << entry;
        }
    }

    for (int run = 0; run < 2; ++run) {
        TestDrillTrainer trainer;
        BasicClient client;
        StreamCapture cap;
        ASSERT_TRUE(initTrainer(trainer, client, {"--seed", "4000000000"}));
        boost::mt19937 expected(4000000000u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(expected(), RandomEngine::instance().get()()) << "run " << run;
        }
        EXPECT_FALSE(trainer.hasDrill());
    }
}

TEST(DrillOptionsTest, ADrillFileThatCannotBeUsedRefusesTheStartInOneLine)
{
    brela_test::TempDir dir;
    const std::string file = dir.file("bad.toml");
    struct Case
    {
        const char* text; //!< null: nothing written
        std::string path;
        std::string line_start;
    };
    const Case cases[] = {
        {nullptr, file + ".missing", file + ".missing: cannot be read: "},
        {"name = \"x\"\nspeed = 3\n[end]\nreached = {}\n", file, file + ":2:"},
        {"name = \"x\"\n", file, file + ":1:1: end: "},
        {nullptr, "", "trainer: ***ERROR*** --drill: an empty path names no drill file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "nothing written to " + c.path);
        if (c.text) {
            std::ofstream(file) << c.text;
        }
        TestDrillTrainer trainer;
        BasicClient client;
        client.setServerAlive(true);
        StreamCapture cap;
        EXPECT_FALSE(initTrainer(trainer, client, {"--drill", c.path}));
        const std::vector<std::string> err = cap.err();
        ASSERT_EQ(1u, err.size());
        EXPECT_EQ(0u, err[0].find(c.line_start)) << err[0];
        EXPECT_FALSE(client.isServerAlive()) << "the loop never starts";
        EXPECT_FALSE(trainer.hasDrill());
    }

    // the same file, usable, is the drill of the run
    std::ofstream(file) << ("name = \"from_file\"\n[[setup.players]]\nside = \"left\"\nunum = 1\n"
                            "spot = [10.0, 0.0]\n[end]\nout_of_time = 2\n");
    TestDrillTrainer trainer;
    BasicClient client;
    StreamCapture cap;
    ASSERT_TRUE(initTrainer(trainer, client, {"--drill", file}));
    ASSERT_TRUE(trainer.hasDrill());
    EXPECT_EQ("from_file", trainer.drill().name);
    ASSERT_NE(nullptr, trainer.runner());
    EXPECT_TRUE(cap.err().empty());
}

std::string view(long cycle, bool with_right_2)
{
    std::ostringstream os;
    os << "(see_global " << cycle << " ((g r) 52.5 0) ((g l) -52.5 0) ((b) 20 20 0 0)"
       << " ((p \"Lions\" 1) 10 0 0 0 0 0)";
    if (with_right_2) {
        os << " ((p \"Rooks\" 2) 30 0 0 0 180 0)";
    }
    os << ')';
    return os.str();
}

Drill timedDrill()
{
    Drill drill;
    drill.name = "timed";
    PlayerPlacement a;
    a.player = PlayerRef(LEFT, 1);
    a.area = Area::point(Vector2D(10.0, 0.0));
    PlayerPlacement b;
    b.player = PlayerRef(RIGHT, 2);
    b.area = Area::point(Vector2D(30.0, 0.0));
    drill.players = {a, b};
    drill.end.time_limit = 2;
    return drill;
}

struct RunResult
{
    std::vector<std::string> err;
    std::vector<std::string> out;
    std::string log;
    bool alive_after = true;
};

// Views of cycles 1 to last (right 2 arrives at cycle 3), the trainer acting on each as the
// loop does without synchronous mode, then the end of the run, twice as the loop may.
RunResult run(TestDrillTrainer& trainer, const std::vector<std::string>& more_args, long last,
              long stop_at = 0, long time_over_at = 0, const char* end_call = "time_over")
{
    RunResult result;
    brela_test::TempDir dir;
    const std::string log = dir.file("episodes.csv");
    BasicClient client;
    StreamCapture cap;
    std::vector<std::string> args = {"--episode-log", log};
    args.insert(args.end(), more_args.begin(), more_args.end());
    trainer.setDrill(timedDrill());
    EXPECT_TRUE(initTrainer(trainer, client, args));
    client.setServerAlive(true);
    for (long cycle = 1; cycle <= last && client.isServerAlive(); ++cycle) {
        trainer.parse(view(cycle, cycle >= 3).c_str());
        if (cycle == time_over_at) {
            // in the same drain as the view, as a real server's last cycle often comes
            trainer.parse(
                ("(hear " + std::to_string(cycle) + " referee " + end_call + ")").c_str());
        }
        trainer.action();
        if (cycle == stop_at) {
            trainer.stop();
        }
    }
    result.alive_after = client.isServerAlive();
    trainer.handleExit();
    trainer.handleExit();
    result.err = cap.err();
    result.out = cap.out();
    result.log = brela_test::fileContents(log);
    return result;
}

TEST(DrillTrainerRunTest, WaitsOncePlaysAndStopsFromAnEpisodesEnd)
{
    TestDrillTrainer trainer;
    trainer.stop_after = 2;
    const RunResult r = run(trainer, {}, 20);

    // set up at 3, out of time at 5 and set up again, out of time at 7: stop, no set-up
    ASSERT_EQ(2u, trainer.ended.size());
    EXPECT_EQ(7, trainer.ended[1].end_cycle);
    EXPECT_FALSE(r.alive_after);
    EXPECT_EQ(1, trainer.run_ends);
    EXPECT_EQ(2, trainer.summary_episodes);
    EXPECT_EQ(2, trainer.runner()->finishedEpisodes());
    EXPECT_FALSE(trainer.runner()->episodeOpen());

    EXPECT_EQ("drill,episode,setup_cycle,launch_cycle,end_cycle,cycles,outcome,side,unum,"
              "launch_speed,launch_deviation\n"
              "timed,1,3,none,5,2,out_of_time,none,none,none,none\n"
              "timed,2,5,none,7,2,out_of_time,none,none,none,none\n",
              r.log);
    std::vector<std::string> lines;
    for (const std::string& line : r.err) {
        if (line.find("drill") != std::string::npos) {
            lines.push_back(line);
        }
    }
    ASSERT_EQ(4u, lines.size()) << "one waiting line, one summary for two calls of the end";
    EXPECT_EQ("trainer: [1, 0] drill: waiting for right 2 on the field", lines[0]);
    EXPECT_EQ("trainer: drill summary: timed, 2 episodes", lines[1]);
    EXPECT_EQ(0u, lines[2].find("trainer: drill summary: out_of_time 2 (100.0 %")) << lines[2];
    EXPECT_EQ("trainer: finished.", r.err.back());
}

TEST(DrillTrainerRunTest, EndsAfterTheEpisodesAskedForOrKeepsAStoppedEpisodeOpen)
{
    {
        TestDrillTrainer trainer;
        const RunResult r = run(trainer, {"--episodes", "3"}, 40);
        EXPECT_EQ(3u, trainer.ended.size());
        EXPECT_FALSE(r.alive_after);
        EXPECT_TRUE(trainer.runner()->finished());
        EXPECT_EQ(4u, splitLines(r.log).size()) << r.log;
    }
    {
        TestDrillTrainer trainer;
        const RunResult r = run(trainer, {}, 40, 6);
        EXPECT_FALSE(r.alive_after);
        ASSERT_EQ(1u, trainer.ended.size());
        EXPECT_EQ(1, trainer.run_ends);
        const std::vector<std::string> rows = splitLines(r.log);
        ASSERT_EQ(3u, rows.size()) << r.log;
        EXPECT_EQ("timed,2,5,none,none,none,none,none,none,none,none", rows[2]);
    }
}

// The last view and time over in one drain: the episode that ends on that view is logged, and
// no further one is set up in a match that is over.
TEST(DrillTrainerRunTest, TimeOverSetsUpNoFurtherEpisode)
{
    TestDrillTrainer trainer;
    const RunResult r = run(trainer, {}, 20, 0, 5);
    EXPECT_EQ("drill,episode,setup_cycle,launch_cycle,end_cycle,cycles,outcome,side,unum,"
              "launch_speed,launch_deviation\n"
              "timed,1,3,none,5,2,out_of_time,none,none,none,none\n",
              r.log);
    EXPECT_EQ(1, trainer.runner()->finishedEpisodes());
    EXPECT_FALSE(trainer.runner()->episodeOpen());
}

// A drawn regular time ends in "time_extended", then extra time: the drill does not play on
// into it, and the run ends as at time over, the open episode kept as it stands.
TEST(DrillTrainerRunTest, TheEndOfADrawnRegularTimeEndsTheRun)
{
    TestDrillTrainer trainer;
    const RunResult r = run(trainer, {}, 20, 0, 6, "time_extended");
    EXPECT_FALSE(r.alive_after);
    EXPECT_EQ("drill,episode,setup_cycle,launch_cycle,end_cycle,cycles,outcome,side,unum,"
              "launch_speed,launch_deviation\n"
              "timed,1,3,none,5,2,out_of_time,none,none,none,none\n"
              "timed,2,5,none,none,none,none,none,none,none,none\n",
              r.log);
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(),
                            "trainer: [6, 0] drill: regular time is over (time_extended): the run "
                            "ends"));
    EXPECT_EQ(0, trainer.exitStatus());
    EXPECT_EQ(1, trainer.run_ends);
}

// A log that stops taking rows part way (here a file size limit after the header and one row)
// is reported once; the run goes on, and its status tells a script the log is not whole.
TEST(DrillTrainerRunTest, AnEpisodeLogLostPartWayEndsTheRunWithStatusOne)
{
    const std::size_t header = std::string(DrillEpisodeLog::HEADER).size() + 1;
    const std::size_t row =
        std::string("timed,1,3,none,5,2,out_of_time,none,none,none,none\n").size();
    rlimit saved;
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &saved));
    rlimit limited = saved;
    limited.rlim_cur = header + row + row / 2;
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN); // EFBIG instead of the signal
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &limited));
    TestDrillTrainer trainer;
    const RunResult r = run(trainer, {"--episodes", "3"}, 40);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(3, trainer.runner()->finishedEpisodes());
    EXPECT_EQ(1, trainer.exitStatus());
    int reports = 0;
    for (const std::string& line : r.err) {
        reports += line.find("failed to write the episode log") != std::string::npos;
    }
    EXPECT_EQ(1, reports);
    EXPECT_EQ(1, trainer.run_ends) << "the summary still comes";
}

// The texts of the commands the trainer sent (or tried to: the tests have no server), in order.
std::vector<std::string> commandsOf(const std::vector<std::string>& out)
{
    std::vector<std::string> commands;
    for (const std::string& line : out) {
        const std::string::size_type open = line.find(" command [");
        if (open != std::string::npos && line.back() == ']') {
            commands.push_back(line.substr(open + 10, line.size() - open - 11));
        }
    }
    return commands;
}

std::vector<std::string> saysOf(const std::vector<std::string>& out)
{
    std::vector<std::string> says;
    for (const std::string& c : commandsOf(out)) {
        if (c.compare(0, 5, "(say ") == 0) {
            says.push_back(c.substr(5, c.size() - 6));
        }
    }
    return says;
}

// With --signals: each set-up says so after its commands, each end before the next set-up's
// commands, with the log row's outcome and cycles; an episode still open when the run is stopped
// is ended with none and the cycles it ran (set up at 5, stopped at 6), as the run's last word.
TEST(DrillTrainerRunTest, SignalsTellEachSetUpAndEndInTheirPlace)
{
    TestDrillTrainer trainer;
    const RunResult r = run(trainer, {"--signals"}, 40, 6);
    EXPECT_EQ((std::vector<std::string>{"(drill timed episode 1 setup)",
                                        "(drill timed episode 1 end out_of_time none none 2)",
                                        "(drill timed episode 2 setup)",
                                        "(drill timed episode 2 end none none none 1)"}),
              saysOf(r.out));
    const std::vector<std::string> commands = commandsOf(r.out);
    const auto end = std::find(commands.begin(), commands.end(),
                               "(say (drill timed episode 1 end out_of_time none none 2))");
    ASSERT_NE(commands.end(), end);
    ASSERT_GE(commands.end() - end, 6);
    EXPECT_EQ(0u, end[1].find("(move (ball) ")) << "the next set-up after the end";
    EXPECT_EQ("(say (drill timed episode 2 setup))", end[5]);
    EXPECT_EQ("(say (drill timed episode 2 end none none none 1))", commands.back())
        << "the last word of the run";

    // without the option: nothing said
    TestDrillTrainer quiet;
    EXPECT_TRUE(saysOf(run(quiet, {}, 40, 6).out).empty());
}

// The set-up log has one line per episode, written at its set-up for a drill without a launch:
// the seed, the ball, and each moved player with the direction its move carried. The state log
// has a record for each game time, in the episode whose set-up came before it, and the modes as
// heard, a goalkeeper's catch included.
TEST(DrillTrainerRunTest, SetUpAndStateLogsOfARun)
{
    brela_test::TempDir dir;
    const std::string setups = dir.file("setups.jsonl");
    const std::string states = dir.file("states.npy");
    TestDrillTrainer trainer;
    const RunResult r = run(trainer, {"--seed", "12", "--setup-log", setups, "--state-log", states},
                            8, 0, 6, "goalie_catch_ball_l");
    EXPECT_EQ(0, trainer.exitStatus());

    std::vector<SetupRecord> records;
    std::string error;
    ASSERT_TRUE(readSetupLog(setups, records, error)) << error;
    ASSERT_EQ(3u, records.size()) << "set up at 3, 5 and 7";
    for (std::size_t i = 0; i < records.size(); ++i) {
        const SetupRecord& rec = records[i];
        EXPECT_EQ("timed", rec.drill);
        EXPECT_EQ(12u, rec.seed.value_or(0));
        EXPECT_EQ(static_cast<int>(i) + 1, rec.episode);
        EXPECT_EQ(0.0, rec.ball_pos.x);
        ASSERT_EQ(2u, rec.players.size());
        EXPECT_EQ(10.0, rec.players[0].pos.x);
        EXPECT_EQ(0.0, rec.players[0].body.value_or(-1.0)) << "its own, as seen";
        EXPECT_EQ(RIGHT, rec.players[1].side);
        EXPECT_EQ(180.0, std::fabs(rec.players[1].body.value_or(0.0)));
        EXPECT_FALSE(rec.launch);
    }

    const std::string bytes = brela_test::readFile(states);
    ASSERT_EQ(StateLog::HEADER_SIZE + 8 * StateLog::RECORD_SIZE, bytes.size());
    EXPECT_NE(std::string::npos, bytes.find("'shape': (8,)")) << "the count, at the close";
    const int episodes[] = {0, 0, 0, 1, 1, 2, 2, 3};
    for (std::size_t k = 0; k < 8; ++k) {
        const char* record = bytes.data() + StateLog::HEADER_SIZE + k * StateLog::RECORD_SIZE;
        std::int32_t cycle = 0;
        std::int32_t episode = 0;
        std::memcpy(&cycle, record, 4);
        std::memcpy(&episode, record + 8, 4);
        EXPECT_EQ(static_cast<std::int32_t>(k) + 1, cycle);
        EXPECT_EQ(episodes[k], episode) << "cycle " << cycle;
        const std::string mode(record + 12, ::strnlen(record + 12, 24));
        EXPECT_EQ(k >= 5 ? "goalie_catch_ball_l" : "before_kick_off", mode) << "cycle " << cycle;
    }
}

// A set-up repeated before the launch (restart_on_touch) says its signal again with the same
// number but is not a line of its own in the set-up log: the episode's line is written at its
// launch, and one still waiting for it when the run ends is written then, without a launch.
TEST(DrillTrainerRunTest, ARepeatedSetUpAndAnEpisodeWaitingForItsLaunch)
{
    Drill drill;
    drill.name = "touchy";
    PlayerPlacement a;
    a.player = PlayerRef(LEFT, 1);
    a.area = Area::point(Vector2D(10.0, 0.0));
    drill.players = {a};
    drill.ball.area = Area::point(Vector2D(20.0, 20.0));
    drill.launch.enabled = true;
    drill.launch.after_cycles = 2;
    drill.launch.target_point = Vector2D(0.0, 0.0);
    drill.launch.speed_min = 1.0;
    drill.launch.speed_max = 1.0;
    drill.launch.restart_on_touch = true;
    drill.end.time_limit = 3;

    brela_test::TempDir dir;
    const std::string setups = dir.file("setups.jsonl");
    TestDrillTrainer trainer;
    trainer.setDrill(drill);
    BasicClient client;
    StreamCapture cap;
    ASSERT_TRUE(initTrainer(trainer, client, {"--signals", "--setup-log", setups}));
    client.setServerAlive(true);
    // set up at 1, touched at 2 and set up again, launched at 4, out of time at 5 and set up
    // again, stopped at 6 while waiting for the launch
    for (long cycle = 1; cycle <= 6; ++cycle) {
        const std::string ball = cycle == 2 ? "10.5 0" : "20 20";
        trainer.parse(("(see_global " + std::to_string(cycle) +
                       " ((g r) 52.5 0) ((g l) -52.5 0) ((b) " + ball +
                       " 0 0) ((p \"Lions\" 1) 10 0 0 0 0 0))")
                          .c_str());
        trainer.action();
    }
    trainer.stop();
    trainer.handleExit();

    EXPECT_EQ((std::vector<std::string>{"(drill touchy episode 1 setup)",
                                        "(drill touchy episode 1 setup)",
                                        "(drill touchy episode 1 launch)",
                                        "(drill touchy episode 1 end out_of_time none none 3)",
                                        "(drill touchy episode 2 setup)",
                                        "(drill touchy episode 2 end none none none 1)"}),
              saysOf(cap.out()));
    std::vector<SetupRecord> records;
    std::string error;
    ASSERT_TRUE(readSetupLog(setups, records, error)) << error;
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(1, records[0].episode);
    ASSERT_TRUE(records[0].launch);
    EXPECT_EQ(1.0, records[0].launch->speed);
    EXPECT_EQ(2, records[1].episode);
    EXPECT_FALSE(records[1].launch);
    EXPECT_FALSE(records[0].seed) << "no --seed";
}

// A run whose options cannot be served is refused before the loop, with one line and status 1:
// a set-up log to replay that cannot be used or does not fit the drill, episodes it does not
// hold, a drill too long for its signals, a log that cannot be written.
TEST(DrillOptionsTest, ReplayAndLogOptionsThatCannotBeServedRefuseTheStartInOneLine)
{
    brela_test::TempDir dir;
    const std::string drill = dir.file("d.toml");
    std::ofstream(drill) << "name = \"d\"\n[[setup.players]]\nside = \"left\"\nunum = 1\n"
                            "spot = [10.0, 0.0]\n[end]\nout_of_time = 2\n";
    const std::string long_drill = dir.file("long.toml");
    std::ofstream(long_drill) << "name = \"" << std::string(100, 'n')
                              << "\"\n[end]\nout_of_time = 2\n";
    const std::string setups = dir.file("setups.jsonl");
    const std::string player =
        "\"players\":[{\"side\":\"l\",\"unum\":1,\"pos\":[10,0],\"body\":0,\"parked\":false}]";
    const std::string ball = "\"ball\":{\"pos\":[0,0],\"vel\":[0,0]}";
    const auto line = [&](const std::string& name, int episode, const std::string& players,
                          const std::string& launch) {
        return "{\"drill\":\"" + name + "\",\"seed\":null,\"episode\":" + std::to_string(episode) +
               "," + ball + "," + players + ",\"launch\":" + launch + "}\n";
    };
    const std::string good = line("d", 1, player, "null") + "\n" + line("d", 4, player, "null");
    const std::string missing = dir.file("none") + "/x";

    struct Case
    {
        std::string file_text; //!< written to setups first; empty: the file is left as it is
        std::vector<std::string> args;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"{\n", {"--drill", drill, "--replay-setups", setups}, setups + ":1:2: not JSON: "},
        {good + line("e", 5, player, "null"),
         {"--drill", drill, "--replay-setups", setups},
         setups + ":4: drill: 'e' is not the drill being played ('d')"},
        {line("d", 1, "\"players\":[]", "null"),
         {"--drill", drill, "--replay-setups", setups},
         setups + ":1: players: l 1, a player the drill places, is not in the set-up"},
        {line("d", 1, player, "{\"target\":[1,2],\"speed\":1,\"deviation\":0}"),
         {"--drill", drill, "--replay-setups", setups},
         setups + ":1: launch: the drill being played launches no ball"},
        {good,
         {"--drill", drill, "--replay-setups", setups, "--replay-episodes", "1,3-4"},
         "trainer: ***ERROR*** --replay-episodes '1,3-4': episode 3 is not in " + setups},
        {good,
         {"--drill", drill, "--replay-setups", setups, "--replay-episodes", "4,1"},
         "trainer: ***ERROR*** --replay-episodes '4,1': 1 does not come after 4"},
        {good,
         {"--drill", drill, "--replay-episodes", "1"},
         "trainer: ***ERROR*** --replay-episodes: picks episodes of --replay-setups, which is "
         "not given"},
        {good, {"--drill", drill, "--replay-setups", missing}, missing + ": cannot be read: "},
        {good, {"--drill", long_drill, "--signals"}, "trainer: ***ERROR*** drill nnnnn"},
        {good,
         {"--drill", drill, "--setup-log", missing},
         "trainer: ***ERROR*** cannot open the set-up log [" + missing + "]"},
        {good,
         {"--drill", drill, "--state-log", missing},
         "trainer: ***ERROR*** cannot open the state log [" + missing + "]"},
        {good, {"--state-log", missing}, "trainer: ***ERROR*** cannot open the state log ["},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) {
            shown += a + " ";
        }
        SCOPED_TRACE(shown);
        std::ofstream(setups) << c.file_text;
        TestDrillTrainer trainer;
        BasicClient client;
        StreamCapture cap;
        EXPECT_FALSE(initTrainer(trainer, client, c.args));
        const std::vector<std::string> err = cap.err();
        ASSERT_EQ(1u, err.size()) << cap.outText();
        EXPECT_EQ(0u, err[0].find(c.line)) << err[0];
    }

    // the same file replays; the episodes picked in its order
    std::ofstream(setups) << good;
    TestDrillTrainer trainer;
    BasicClient client;
    StreamCapture cap;
    EXPECT_TRUE(initTrainer(
        trainer, client, {"--drill", drill, "--replay-setups", setups, "--replay-episodes", "4"}));
    ASSERT_NE(nullptr, trainer.runner());
    EXPECT_TRUE(trainer.runner()->replaying());
    EXPECT_TRUE(cap.err().empty());
}

// The options that need a drill refuse a run without one, before any socket; the state log
// does not need one.
TEST(DrillOptionsTest, OptionsOfTheDrillLayerNeedADrill)
{
    brela_test::TempDir dir;
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--signals"}, "--signals"},
        {{"--setup-log", dir.file("s.jsonl")}, "--setup-log"},
        {{"--replay-setups", dir.file("s.jsonl")}, "--replay-setups"},
        {{"--replay-episodes", "1"}, "--replay-episodes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        TestDrillTrainer trainer;
        BasicClient client;
        StreamCapture cap;
        ASSERT_TRUE(initTrainer(trainer, client, c.first)) << "a drill may still come from code";
        EXPECT_FALSE(trainer.handleStart());
        EXPECT_EQ(1, trainer.exitStatus());
        EXPECT_EQ((std::vector<std::string>{"trainer: ***ERROR*** " + c.second +
                                            ": the run plays no drill of the drill layer (give "
                                            "one with --drill)"}),
                  cap.err());
    }
}

} // namespace
