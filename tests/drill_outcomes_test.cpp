// A drill's results: outcome names, the episode log's rows and file, the Wilson interval, the
// quantiles and the end-of-run summary.

#include <brela/drill/drill.h>
#include <brela/drill/drill_summary.h>
#include <brela/drill/episode_log.h>
#include <brela/drill/outcome.h>

#include "test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace brela;

namespace {

// Builds the plain episode that the other helpers refine: causedBy, launchedAt and custom each
// take an Episode by value and return the changed copy, so calls nest in any order and a table
// entry reads as one expression. Only number, cycles and outcome are set here; cause and launch
// keep the defaults of Episode, which the log rows below print as "none". An end of -1 goes with
// an episode still open. The results go through rowOf or summaryOf, which turn them into the exact
// text the tests compare.
Episode episode(int number, long setup, long end, Outcome outcome)
{
    Episode e;
    e.number = number;
    e.setup_cycle = setup;
    e.end_cycle = end;
    e.outcome = outcome;
    return e;
}

// Sets side and number together without checking them, so a test can also build causes that make
// no sense, such as a number with a neutral side or a number 12.
Episode causedBy(Episode e, SideID side, int unum)
{
    e.side = side;
    e.unum = unum;
    return e;
}

// Sets the three launch fields as a group. The cycle is absolute, like setup_cycle, not counted
// from the set-up: 124 for a set-up at 120 is a launch four cycles in.
Episode launchedAt(Episode e, long cycle, double speed, double deviation)
{
    e.launch_cycle = cycle;
    e.launch_speed = speed;
    e.launch_deviation = deviation;
    return e;
}

// Replaces whatever outcome the episode was built with, which is why callers can pass
// Outcome::NONE to episode(). The index refers to the drill's end.custom list and is not checked,
// so tests can point it past the end.
Episode custom(Episode e, int index)
{
    e.outcome = Outcome::CUSTOM;
    e.custom_index = index;
    return e;
}

// The order of the two conditions matters: custom(e, 0) means "kept" and custom(e, 1) means
// "ball_lost". An index from 2 up names no condition, which the tests for the fallback name
// "custom" rely on.
Drill drillNamed(const std::string& name)
{
    Drill d;
    d.name = name;
    CustomCondition kept;
    kept.name = "kept";
    CustomCondition lost;
    lost.name = "ball_lost";
    d.end.custom.push_back(kept);
    d.end.custom.push_back(lost);
    return d;
}

// A fresh stream gives the row default formatting; the test of a caller's own number format
// therefore calls printRow directly.
std::string rowOf(const Drill& drill, const Episode& e)
{
    std::ostringstream os;
    DrillEpisodeLog::printRow(os, drill, e);
    return os.str();
}

// Adds the episodes in the order given and prints once. The result is an empty string when the
// summary has nothing to report.
std::string summaryOf(const Drill& drill, const std::vector<Episode>& episodes)
{
    DrillSummary summary;
    for (const Episode& e : episodes) {
        summary.add(e);
    }
    std::ostringstream os;
    summary.print(os, drill);
    return os.str();
}

} // namespace

TEST(OutcomeTest, NamesGoBothWays)
{
    // Walks the outcomes by number, so it relies on the enumerators running without a gap from 0
    // to OUTCOME_COUNT - 1. A new outcome inside that range is covered without a change here.
    for (int i = 0; i < OUTCOME_COUNT; ++i) {
        const Outcome outcome = static_cast<Outcome>(i);
        Outcome back = Outcome::STOPPED;
        ASSERT_TRUE(outcomeFromName(outcomeName(outcome), back)) << outcomeName(outcome);
        EXPECT_EQ(outcome, back);
    }
    EXPECT_STREQ("out_of_bounds", outcomeName(Outcome::OUT_OF_BOUNDS));
    // A value just past the counted ones must still give a printable name, not a null pointer or a
    // read beyond a table.
    EXPECT_STREQ("none", outcomeName(static_cast<Outcome>(OUTCOME_COUNT)));

    // Names match exactly: another case, a plural, a mere beginning or a trailing blank is
    // refused. On refusal the output argument must keep its value, so a caller's preset survives a
    // bad name.
    for (const char* name : {"Goal", "goals", "", "out_of", "goal "}) {
        Outcome untouched = Outcome::REACHED;
        EXPECT_FALSE(outcomeFromName(name, untouched)) << '"' << name << '"';
        EXPECT_EQ(Outcome::REACHED, untouched);
    }
    Outcome untouched = Outcome::REACHED;
    EXPECT_FALSE(outcomeFromName(nullptr, untouched));
}

TEST(WilsonIntervalTest, MatchesKnownValues)
{
    struct Case
    {
        int successes;
        int n;
        double share;
        double low;
        double high;
    };
    // The figures follow from the Wilson formula with z = 1.96, z² about 3.8415. For 0 of 10 the
    // upper end is z² / (n + z²) = 3.8415 / 13.8415 = 0.277533, and 10 of 10 mirrors it with 1 -
    // 0.277533 = 0.722467 as the lower end.
    const Case cases[] = {
        {0, 10, 0.0, 0.0, 0.277533},
        {10, 10, 1.0, 0.722467, 1.0},
        {5, 10, 0.5, 0.236593, 0.763407},
        {1, 1000, 0.001, 0.000177, 0.005643},
        {21, 57, 0.368421, 0.255236, 0.498222},
        // nothing observed: no share, and nothing ruled out
        {0, 0, 0.0, 0.0, 1.0},
        // counts outside 0..n are held to it
        {12, 10, 1.0, 0.722467, 1.0},
        {-3, 10, 0.0, 0.0, 0.277533},
        {3, -1, 0.0, 0.0, 1.0},
    };
    for (const Case& c : cases) {
        const ShareInterval s = wilsonInterval(c.successes, c.n);
        EXPECT_NEAR(c.share, s.share, 1e-6) << c.successes << " of " << c.n;
        EXPECT_NEAR(c.low, s.low, 1e-6) << c.successes << " of " << c.n;
        EXPECT_NEAR(c.high, s.high, 1e-6) << c.successes << " of " << c.n;
        // These bounds are checked without a tolerance, unlike the values above: rounding must not
        // push an end past 0 or 1, or past the share itself, as could happen at 0 of 10 or 10 of
        // 10.
        EXPECT_LE(0.0, s.low);
        EXPECT_LE(s.low, s.share);
        EXPECT_LE(s.share, s.high);
        EXPECT_LE(s.high, 1.0);
    }
}

TEST(QuantileTest, InterpolatesBetweenTheNearestRanks)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        std::vector<long> values;
        double p;
        double expected;
    };
    // The rank is p * (n - 1) in the sorted values, counted from 0, with linear interpolation. For
    // 10, 20, 30, 40 and p 0.9 it is 2.7, giving 30 + 0.7 * 10 = 37; for 0, 0, 30 it is 1.8,
    // giving 0.8 * 30 = 24. No values give -1, which cannot be mistaken for a length, and a NaN p
    // counts as the low end.
    const Case cases[] = {
        {{}, 0.5, -1.0},
        {{7}, 0.5, 7.0},
        {{7}, 0.9, 7.0},
        {{3, 3, 3, 3}, 0.9, 3.0},
        {{5, 1, 5, 5}, 0.5, 5.0},
        {{40, 10, 30, 20}, 0.5, 25.0},
        {{40, 10, 30, 20}, 0.9, 37.0},
        {{40, 10, 30, 20}, 0.0, 10.0},
        {{40, 10, 30, 20}, 1.0, 40.0},
        {{0, 0, 30}, 0.9, 24.0},
        // outside [0, 1] the nearest end
        {{40, 10, 30, 20}, 1.5, 40.0},
        {{40, 10, 30, 20}, -0.5, 10.0},
        {{40, 10, 30, 20}, nan, 10.0},
    };
    for (const Case& c : cases) {
        // quantile sorts the vector it is handed, so it gets a copy of the const table entry; the
        // last check of the loop holds it to that side effect.
        std::vector<long> values = c.values;
        EXPECT_DOUBLE_EQ(c.expected, quantile(values, c.p))
            << values.size() << " values, p " << c.p;
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    }
}

TEST(DrillEpisodeLogTest, WritesARowForEachKindOfEpisode)
{
    const Drill drill = drillNamed("half_field_attack");
    struct Case
    {
        const char* what;
        Episode episode;
        const char* row;
    };
    const Case cases[] = {
        {"launched and reached",
         causedBy(launchedAt(episode(3, 120, 140, Outcome::REACHED), 124, 2.5, -12.25), LEFT, 1),
         "half_field_attack,3,120,124,140,20,reached,l,1,2.5,-12.25"},
        {"no launch, the scoring side known but not the player",
         causedBy(episode(1, 10, 55, Outcome::GOAL), RIGHT, Unum_Unknown),
         "half_field_attack,1,10,none,55,45,goal,r,none,none,none"},
        {"still open at the end, launched",
         launchedAt(episode(7, 300, -1, Outcome::NONE), 304, 2.3456789, 100.0 / 3.0),
         "half_field_attack,7,300,304,none,none,none,none,none,2.34568,33.3333"},
        {"still open at the end, before its launch", episode(8, 400, -1, Outcome::NONE),
         "half_field_attack,8,400,none,none,none,none,none,none,none,none"},
        {"an end cycle of an open episode is not written", episode(9, 500, 510, Outcome::NONE),
         "half_field_attack,9,500,none,none,none,none,none,none,none,none"},
        {"custom outcome by its name", custom(episode(4, 200, 230, Outcome::NONE), 1),
         "half_field_attack,4,200,none,230,30,ball_lost,none,none,none,none"},
        {"custom outcome the drill does not name", custom(episode(5, 240, 241, Outcome::NONE), 5),
         "half_field_attack,5,240,none,241,1,custom,none,none,none,none"},
        {"unknown cause: a number without a side is no cause",
         causedBy(episode(6, 250, 450, Outcome::OUT_OF_TIME), NEUTRAL, 5),
         "half_field_attack,6,250,none,450,200,out_of_time,none,none,none,none"},
        {"a number outside 1..11 is unknown",
         causedBy(episode(10, 600, 612, Outcome::STOPPED), LEFT, 12),
         "half_field_attack,10,600,none,612,12,stopped,l,none,none,none"},
    };
    // The cycles column is end minus setup, 140 - 120 = 20 in the first case. An open episode
    // writes "none" for end, length and outcome but keeps its launch. Side and number fall back
    // separately: a bad number leaves the side standing, while a neutral side drops the number
    // too.
    for (const Case& c : cases) {
        EXPECT_EQ(c.row, rowOf(drill, c.episode)) << c.what;
    }

    // the caller's number format neither leaks into a row nor is changed by it
    std::ostringstream os;
    // With this format the launch figures of the chosen case would come out as 2.35 and 33.33; the
    // row must still show the six significant digits 2.34568 and 33.3333, and the stream must get
    // its settings back.
    os << std::fixed << std::setprecision(2);
    DrillEpisodeLog::printRow(os, drill, cases[2].episode);
    EXPECT_EQ(cases[2].row, os.str());
    EXPECT_EQ(2, os.precision());
    EXPECT_TRUE(os.flags() & std::ios_base::fixed);

    // a name set in code cannot break the columns
    EXPECT_EQ("a_b_c,1,0,none,5,5,goal,none,none,none,none",
              rowOf(drillNamed("a,b\nc"), episode(1, 0, 5, Outcome::GOAL)));
}

TEST(DrillEpisodeLogTest, WritesTheHeaderAndFlushesEveryRow)
{
    const std::string path = brela_test::tempPath("drill_episodes.csv");
    const Drill drill = drillNamed("keepaway");
    {
        // The inner block closes the log before the file is read as a whole. The reads inside it
        // happen with the log open, so they pass only if each write has been flushed.
        DrillEpisodeLog log;
        ASSERT_TRUE(log.open(path));
        EXPECT_EQ(path, log.path());
        EXPECT_EQ("drill,episode,setup_cycle,launch_cycle,end_cycle,cycles,outcome,side,unum,"
                  "launch_speed,launch_deviation\n",
                  brela_test::readFile(path));

        EXPECT_TRUE(log.write(drill, causedBy(episode(1, 0, 38, Outcome::CAPTURED), RIGHT, 2)));
        // on disk while the log is still open: a killed run keeps it
        EXPECT_EQ(std::string(DrillEpisodeLog::HEADER) + "\nkeepaway,1,0,none,38,38,captured,r,2,"
                                                         "none,none\n",
                  brela_test::readFile(path));
        EXPECT_TRUE(log.write(drill, episode(2, 38, -1, Outcome::NONE)));
    }
    const std::vector<std::string> lines = brela_test::splitLines(brela_test::readFile(path));
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("keepaway,2,38,none,none,none,none,none,none,none,none", lines[2]);

    // opening again starts the file over
    DrillEpisodeLog again;
    ASSERT_TRUE(again.open(path));
    // One line means the header alone: the rows of the earlier log are gone, and a run without
    // episodes still leaves a file with named columns.
    EXPECT_EQ(1u, brela_test::splitLines(brela_test::readFile(path)).size());
    std::remove(path.c_str());
}

TEST(DrillEpisodeLogTest, ReportsAFailureOnceAndStopsWriting)
{
    const Drill drill = drillNamed("shot_on_goal");
    const Episode e = episode(1, 0, 12, Outcome::GOAL);

    DrillEpisodeLog missing;
    // The capture spans the failed open and the write after it, so comparing the whole text proves
    // that the write adds no second message.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(missing.open("/nonexistent-folder/episodes.csv"));
    EXPECT_FALSE(missing.isOpen());
    EXPECT_FALSE(missing.write(drill, e));
    EXPECT_EQ(
        "trainer: ***ERROR*** cannot open the episode log [/nonexistent-folder/episodes.csv]: "
        "No such file or directory\n",
        testing::internal::GetCapturedStderr());

    // Skipping leaves the test here, after the checks for the missing folder have already run.
    if (::access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "no /dev/full on this machine";
    }
    // the device takes the open but no byte written to it
    DrillEpisodeLog full;
    testing::internal::CaptureStderr();
    // Opening already fails because the header is written and flushed there; without the flush the
    // error would stay hidden in the buffer until later. The two writes that follow must return
    // false without another message.
    EXPECT_FALSE(full.open("/dev/full"));
    EXPECT_FALSE(full.isOpen());
    EXPECT_FALSE(full.write(drill, e));
    EXPECT_FALSE(full.write(drill, e));
    EXPECT_EQ("trainer: ***ERROR*** failed to write the episode log [/dev/full]: No space left "
              "on device\n",
              testing::internal::GetCapturedStderr());
}

TEST(DrillSummaryTest, PrintsEachOutcomeThatHappenedInCheckingOrder)
{
    // The episodes are added in a different order from the one printed, so the expected text shows
    // that the lines follow the order of the outcomes, with custom ends between captured and
    // stopped.
    const Drill drill = drillNamed("half_field_attack");
    // lengths 10, 20, 30, 40, 50 and an open episode, which does not count
    const std::vector<Episode> episodes = {
        episode(1, 0, 40, Outcome::STOPPED),
        causedBy(episode(2, 40, 50, Outcome::GOAL), LEFT, 2),
        custom(episode(3, 50, 100, Outcome::NONE), 1),
        episode(4, 100, 130, Outcome::GOAL),
        causedBy(episode(5, 130, 150, Outcome::CAPTURED), RIGHT, 1),
        episode(6, 150, -1, Outcome::NONE),
    };
    // Shares are over the five ended episodes, so 2 goals make 40.0 %. The sorted lengths are 10
    // to 50 in tens: the 90th percentile has rank 0.9 * 4 = 3.6, which gives 40 + 0.6 * 10 = 46.
    EXPECT_EQ("trainer: drill summary: half_field_attack, 5 episodes\n"
              "trainer: drill summary: goal 2 (40.0 %, 95 % interval 11.8 to 76.9 %)\n"
              "trainer: drill summary: captured 1 (20.0 %, 95 % interval 3.6 to 62.4 %)\n"
              "trainer: drill summary: ball_lost 1 (20.0 %, 95 % interval 3.6 to 62.4 %)\n"
              "trainer: drill summary: stopped 1 (20.0 %, 95 % interval 3.6 to 62.4 %)\n"
              "trainer: drill summary: episode length median 30 cycles, 90th percentile 46 "
              "cycles\n",
              summaryOf(drill, episodes));

    DrillSummary summary;
    for (const Episode& e : episodes) {
        summary.add(e);
    }
    EXPECT_EQ(5, summary.episodes());
    EXPECT_EQ(2, summary.count(Outcome::GOAL));
    // The open episode was added too, yet it is counted neither here nor in episodes().
    EXPECT_EQ(0, summary.count(Outcome::NONE));
    // CUSTOM counts the custom ends together, while customCount splits them by the index of their
    // condition.
    EXPECT_EQ(1, summary.count(Outcome::CUSTOM));
    EXPECT_EQ(0, summary.customCount(0));
    EXPECT_EQ(1, summary.customCount(1));
    EXPECT_DOUBLE_EQ(0.4, summary.share(Outcome::GOAL).share);
    EXPECT_DOUBLE_EQ(30.0, summary.lengthQuantile(0.5));

    // the caller's format is kept, and a custom end that names no condition still counts
    std::ostringstream os;
    os << std::fixed << std::setprecision(3);
    // The sixth ended episode, 20 cycles long, moves each single share to 1 of 6 = 16.7 %. The
    // lengths become 10, 20, 20, 30, 40, 50, so the median is 25 and the 90th percentile, at rank
    // 4.5, is 45.
    summary.add(custom(episode(7, 150, 170, Outcome::NONE), 9));
    summary.print(os, drill);
    EXPECT_EQ(3, os.precision());
    EXPECT_NE(std::string::npos, os.str().find("ball_lost 1 (16.7 %, 95 % interval 3.0 to 56.4 %)\n"
                                               "trainer: drill summary: custom 1 (16.7 %"))
        << os.str();
    EXPECT_NE(std::string::npos, os.str().find("median 25 cycles, 90th percentile 45 cycles\n"))
        << os.str();
}

// Interrupted episodes say nothing of the drill: listed apart, out of the shares, the episode
// count the shares are over and the lengths; a run of nothing else still says so.
TEST(DrillSummaryTest, ListsInterruptedEpisodesApartFromTheShares)
{
    const Drill drill = drillNamed("intercept");
    const std::vector<Episode> episodes = {
        episode(1, 0, 10, Outcome::REACHED),
        episode(2, 10, 30, Outcome::INTERRUPTED),
        episode(3, 30, 50, Outcome::UNTOUCHED),
        episode(4, 50, 900, Outcome::INTERRUPTED),
    };
    // Only the lengths 10 and 20 enter the quantiles: 15 is halfway and 19 is 10 + 0.9 * 10. Had
    // the interruption of 850 cycles counted, it would have swamped the 90th percentile.
    EXPECT_EQ("trainer: drill summary: intercept, 2 episodes\n"
              "trainer: drill summary: reached 1 (50.0 %, 95 % interval 9.5 to 90.5 %)\n"
              "trainer: drill summary: untouched 1 (50.0 %, 95 % interval 9.5 to 90.5 %)\n"
              "trainer: drill summary: interrupted 2 (by the match's schedule or a clock that "
              "stood still; not in the shares)\n"
              "trainer: drill summary: episode length median 15 cycles, 90th percentile 19 "
              "cycles\n",
              summaryOf(drill, episodes));
    DrillSummary summary;
    for (const Episode& e : episodes) {
        summary.add(e);
    }
    EXPECT_EQ(2, summary.episodes());
    EXPECT_EQ(2, summary.interrupted());
    EXPECT_DOUBLE_EQ(0.5, summary.share(Outcome::REACHED).share);

    // With no episode to share over, the outcome and length lines are left out, so neither a
    // division by zero nor the -1 of an empty quantile reaches the text.
    EXPECT_EQ("trainer: drill summary: intercept, 0 episodes\n"
              "trainer: drill summary: interrupted 1 (by the match's schedule or a clock that "
              "stood still; not in the shares)\n",
              summaryOf(drill, {episode(1, 0, 10, Outcome::INTERRUPTED)}));
}

TEST(DrillSummaryTest, PrintsNothingWithoutAnEndedEpisode)
{
    const Drill drill = drillNamed("intercept");
    EXPECT_EQ("", summaryOf(drill, {}));
    // A launch alone does not make an episode count; without an end there is no outcome and no
    // length.
    EXPECT_EQ("", summaryOf(drill, {launchedAt(episode(1, 0, -1, Outcome::NONE), 4, 2.0, 0.0)}));
    EXPECT_DOUBLE_EQ(-1.0, DrillSummary().lengthQuantile(0.5));
    // A single episode takes the singular "episode", and both quantiles are its own length. One
    // success of one leaves a wide interval: the lower end is 1 / (1 + 3.8415), or 20.7 %.
    EXPECT_EQ("trainer: drill summary: intercept, 1 episode\n"
              "trainer: drill summary: reached 1 (100.0 %, 95 % interval 20.7 to 100.0 %)\n"
              "trainer: drill summary: episode length median 12 cycles, 90th percentile 12 "
              "cycles\n",
              summaryOf(drill, {episode(1, 0, 12, Outcome::REACHED)}));
}
