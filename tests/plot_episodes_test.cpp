// scripts/plot-episodes on small logs: the intercept log's picture, a drill log's and a
// campaign's rolling shares, and the logs it must refuse.

#include "e2e/trainer_process.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Column names of a single-run drill log, 11 in all. A campaign log is made by putting "run,seed,"
// in front, which gives 13. The text ends in a newline, so rows can be appended to it directly.
const char* const DRILL_HEADER = "drill,episode,setup_cycle,launch_cycle,end_cycle,cycles,outcome,"
                                 "side,unum,launch_speed,launch_deviation\n";

std::string writeLog(const std::string& name, const std::string& text)
{
    const std::string path = brela_test::tempPath(name);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the script is started on the path.
    std::ofstream(path) << text;
    return path;
}

bool isPng(const std::string& path)
{
    // Compares the first eight bytes with the PNG signature. Empty or shorter contents compare
    // unequal, so an unwritten picture gives false.
    return brela_test::fileContents(path).compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
}

// Runs the script as a child process on files named through file(), and removes those files after
// the test. Without gnuplot each test is skipped, not failed.
class PlotEpisodesTest : public testing::Test
{
protected:
    std::vector<std::string> M_files;

    void SetUp() override
    {
        // "command -v" is built into the shell, hence the run through /bin/sh. It exits with 0
        // when gnuplot is found on the PATH.
        e2e::TrainerProcess probe("/bin/sh", {"-c", "command -v gnuplot"});
        if (!probe.wait(30000) || probe.exitStatus() != 0) {
            GTEST_SKIP() << "gnuplot is missing (scripts/setup installs it)";
        }
    }

    void TearDown() override
    {
        for (const std::string& f : M_files) {
            // The result is ignored on purpose: a path may stand for output that the script
            // refused to write.
            std::remove(f.c_str());
        }
    }

    // Registers a path for removal and returns it. With text the file is written at once; with
    // empty text the path is only reserved for the script's output, so an empty log cannot be made
    // this way.
    std::string file(const std::string& name, const std::string& text = std::string())
    {
        M_files.push_back(text.empty() ? brela_test::tempPath(name) : writeLog(name, text));
        return M_files.back();
    }

    //! the script's exit status, its standard error in err
    int plot(const std::vector<std::string>& args, std::string& err)
    {
        e2e::TrainerProcess script(BRELA_PLOT_EPISODES, args);
        // EXPECT, because ASSERT returns without a value and so cannot be used in a function that
        // returns int.
        EXPECT_TRUE(script.wait(120000)) << "plot-episodes did not end";
        err = script.err();
        return script.exitStatus();
    }
};

} // namespace

TEST_F(PlotEpisodesTest, DrawsTheInterceptLogAsBefore)
{
    const std::string log =
        file("intercept.csv",
             "episode,reset_cycle,launch_cycle,spot_x,spot_y,speed,offset_deg,reach_cycle,"
             "cycles_to_reach,reached_side,reached_unum,targeted\n"
             "1,10,14,-20,0,2.5,-3,30,16,l,1,yes\n"
             "2,30,34,0,20,2.1,12,61,27,r,4,no\n"
             "3,61,65,14.1,-14.1,2.7,40,none,none,none,none,no\n");
    const std::string png = file("intercept.png");
    std::string err;
    EXPECT_EQ(0, plot({log, png}, err)) << err;
    EXPECT_TRUE(isPng(png));

    // speeds in the server's unit
    const std::string svg = file("intercept.svg");
    // ASSERT, since the search below means nothing without a picture. SVG is used because its
    // labels are plain text that can be searched, unlike those in a PNG.
    ASSERT_EQ(0, plot({log, svg}, err)) << err;
    EXPECT_NE(std::string::npos, brela_test::readFile(svg).find("launch speed (m/cycle)"));
}

TEST_F(PlotEpisodesTest, DrawsEachOutcomesRollingShareOfADrillOrACampaignLog)
{
    // one run: the default window, an open last episode counted in no share
    const std::string log = file("drill.csv", std::string(DRILL_HEADER) +
                                                  "keepaway,1,0,none,40,40,captured,r,1,none,none\n"
                                                  "keepaway,2,40,none,52,12,out_of_region,l,"
                                                  "none,none,none\n"
                                                  "keepaway,3,52,none,none,none,none,none,none,"
                                                  "none,none\n");
    const std::string png = file("drill.png");
    const std::string table = file("drill.tsv");
    std::string err;
    ASSERT_EQ(0, plot({"--data", table, log, png}, err)) << err;
    EXPECT_TRUE(isPng(png));
    // The one row stands at episode 3, the last in the log. Two episodes have ended, one captured
    // and one out_of_region, so each share is 1 of 2, or 50; the open third adds nothing to the
    // divisor.
    EXPECT_EQ("episode\tcaptured\tout_of_region\n3\t50\t50\n", brela_test::readFile(table));

    // an episode the match interrupted counts in no share either; untouched in its order
    const std::string cut =
        file("cut.csv", std::string(DRILL_HEADER) +
                            "keepaway,1,0,none,40,40,out_of_region,l,none,none,none\n"
                            "keepaway,2,40,none,60,20,interrupted,none,none,none,none\n"
                            "keepaway,3,60,none,90,30,untouched,none,none,none,none\n");
    ASSERT_EQ(0, plot({"--data", table, cut, png}, err)) << err;
    // The interrupted episode leaves two, so each share is 50 and not 33.3333. The untouched
    // column comes first although the log has out_of_region first, so columns do not follow the
    // order of the rows.
    EXPECT_EQ("episode\tuntouched\tout_of_region\n3\t50\t50\n", brela_test::readFile(table));

    // two runs merged: a window holds those episodes of every run, the outcomes in the
    // checking order with a drill's own outcome before "stopped"
    const std::string merged =
        file("campaign.csv", "run,seed," + std::string(DRILL_HEADER) +
                                 "1,11,hfa,1,0,none,40,40,stopped,none,none,none,none\n"
                                 "1,11,hfa,2,40,none,50,10,captured,r,1,none,none\n"
                                 "1,11,hfa,3,50,none,100,50,goal,l,none,none,none\n"
                                 "1,11,hfa,4,100,none,none,none,none,none,none,none,none\n"
                                 "2,12,hfa,1,0,4,40,36,goal,l,2,2.5,-10\n"
                                 "2,12,hfa,2,40,44,50,6,goal,r,1,2.5,3\n"
                                 "2,12,hfa,3,50,54,100,46,shot_missed,none,none,2.1,0\n"
                                 "2,12,hfa,4,100,104,120,16,goal,l,3,2.7,1\n");
    const std::string merged_png = file("campaign.svg");
    ASSERT_EQ(0, plot({"--window", "2", "--data", table, merged, merged_png}, err)) << err;
    EXPECT_NE(std::string::npos, brela_test::readFile(merged_png).find("<svg"));
    // Rows begin at episode 2, the first with a full window. There the four episodes are stopped,
    // captured, goal and goal: 50, 25 and 25. At episode 4 the window holds episodes 3 and 4 of
    // both runs, but run 1's fourth is open, so goal is 2 of 3, or 66.6667.
    EXPECT_EQ("episode\tgoal\tcaptured\tshot_missed\tstopped\n"
              "2\t50\t25\t0\t25\n"
              "3\t50\t25\t25\t0\n"
              "4\t66.6667\t0\t33.3333\t0\n",
              brela_test::readFile(table));
}

TEST_F(PlotEpisodesTest, LeavesInterruptedEpisodesOutAndSaysWhatAWindowHolds)
{
    // An episode that the match's schedule cut is in no share; untouched has its place in the
    // checking order, after reached. The title says that a window of a merged log holds its
    // episodes of every run.
    const std::string merged =
        file("cut.csv", "run,seed," + std::string(DRILL_HEADER) +
                            "0,5,pass,1,0,none,30,30,untouched,none,none,none,none\n"
                            "0,5,pass,2,30,none,80,50,interrupted,none,none,none,none\n"
                            "1,6,pass,1,0,none,12,12,out_of_bounds,none,none,none,none\n"
                            "1,6,pass,2,12,none,40,28,reached,l,2,none,none\n");
    const std::string svg = file("cut.svg");
    const std::string table = file("cut.tsv");
    std::string err;
    ASSERT_EQ(0, plot({"--window", "2", "--data", table, merged, svg}, err)) << err;
    // Of the four episodes in the window one is interrupted, so the other three outcomes take 1 of
    // 3 each.
    EXPECT_EQ("episode\treached\tuntouched\tout_of_bounds\n2\t33.3333\t33.3333\t33.3333\n",
              brela_test::readFile(table));
    const std::string picture = brela_test::readFile(svg);
    EXPECT_NE(std::string::npos,
              picture.find("pass: 3 episodes in 2 runs (and 1 interrupted, in no share)"));
    // Here the count is the window's size, 2 episodes times 2 runs, so the interrupted one is
    // included, unlike in the 3 episodes named above.
    EXPECT_NE(std::string::npos,
              picture.find("in a window of the last 2 episodes of each run (4 episodes)"));
}

TEST_F(PlotEpisodesTest, RefusesAMalformedLogWithOneLine)
{
    struct Case
    {
        const char* what;
        std::string log;
        const char* message;
    };
    const Case cases[] = {
        {"no header", "keepaway,1,0,none,40,40,captured,r,1,none,none\n",
         "is not an episode log (its first line is not the header row)"},
        {"a short row", std::string(DRILL_HEADER) + "keepaway,1,0,none,40\n",
         ":2: 5 columns where the header has 11"},
        {"a campaign row without its run",
         "run,seed," + std::string(DRILL_HEADER) +
             "keepaway,1,0,none,40,40,captured,r,1,none,none\n",
         ":2: 11 columns where the header has 13"},
        {"an episode that is no number",
         std::string(DRILL_HEADER) + "keepaway,1,0,none,40,40,captured,r,1,none,none\n" +
             "keepaway,two,40,none,50,10,captured,r,1,none,none\n",
         ":3: episode \"two\" is not a number from 1"},
        {"a cycle that is no number",
         std::string(DRILL_HEADER) + "keepaway,1,0,none,4.5,4,captured,r,1,none,none\n",
         ":2: column 5 \"4.5\" is not a cycle count nor none"},
        {"a side that is none of them",
         std::string(DRILL_HEADER) + "keepaway,1,0,none,40,40,captured,right,1,none,none\n",
         ":2: side \"right\" is not l, r nor none"},
        {"no outcome", std::string(DRILL_HEADER) + "keepaway,1,0,none,40,40,,r,1,none,none\n",
         ":2: no outcome"},
    };
    for (const Case& c : cases) {
        const std::string log = file("bad.csv", c.log);
        const std::string png = file("bad.png");
        std::string err;
        EXPECT_NE(0, plot({log, png}, err)) << c.what;
        const std::vector<std::string> lines = brela_test::splitLines(err);
        // ASSERT, because the checks below index the first line. A second line on standard error,
        // such as one from gnuplot, would fail the case as well.
        ASSERT_EQ(1u, lines.size()) << c.what << ":\n" << err;
        EXPECT_EQ(0u, lines[0].find("plot-episodes: ")) << lines[0];
        EXPECT_NE(std::string::npos, lines[0].find(c.message)) << c.what << ": " << lines[0];
        EXPECT_TRUE(brela_test::fileContents(png).empty()) << c.what;
    }

    std::string err;
    // The option itself is refused here. Only the failing status and the single line are checked,
    // not the wording.
    EXPECT_NE(0, plot({"--window", "0", file("ok.csv", DRILL_HEADER)}, err));
    EXPECT_EQ(1u, brela_test::splitLines(err).size()) << err;
}
