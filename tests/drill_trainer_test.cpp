// The drill layer's front door: its options, a drill file that cannot be used, and a run fed
// with global views: the waiting line, the episodes, stop() and the end of the run.

#include <brela/common/basic_client.h>
#include <brela/drill/drill_trainer.h>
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
#include <csignal>
#include <cstdio>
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

} // namespace
