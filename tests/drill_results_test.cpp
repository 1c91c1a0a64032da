// The program's own drill results: the episode rows, the episode log file, the summary
// statistics, the episode bookkeeping, and who the drill counts as having reached the ball.

#include "drill_results.h"
#include "episode_log.h"
#include "test_support.h"

#include <brela/coach/global_visual_sensor.h>
#include <brela/coach/global_world_model.h>
#include <brela/common/player_type.h>
#include <brela/drill/drill_runner.h>
#include <brela/util/game_time.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using brela_test::readFile;

// The common starting point of the tests: an episode launched four cycles after its reset and not
// reached. The reach fields keep their defaults, which stand for an unreached ball, so a test sets
// only the fields that its own stage needs.
DrillEpisode launchedEpisode()
{
    DrillEpisode e;
    e.number = 3;
    e.reset_cycle = 120;
    e.launch_cycle = 124;
    e.spot_x = -14.1421;
    e.spot_y = 14.1421;
    e.speed = 2.5;
    e.offset_deg = -12.25;
    return e;
}

// Formats one episode through the same function the log uses. The row comes back without a line
// end, so a test that compares whole file contents adds it itself.
std::string rowOf(const DrillEpisode& e)
{
    std::ostringstream os;
    EpisodeLog::printRow(os, e);
    return os.str();
}

TEST(EpisodeRowTest, WritesEachStageOfAnEpisode)
{
    struct Case
    {
        const char* what;
        DrillEpisode episode;
        const char* row;
    };
    std::vector<Case> cases;

    // The row's cycles to reach are derived from the launch and not from the reset: 139 - 124 =
    // 15.
    DrillEpisode targeted = launchedEpisode();
    targeted.reach_cycle = 139;
    targeted.reach_side = brela::LEFT;
    targeted.reach_unum = 1;
    targeted.targeted = true;
    cases.push_back({"reached by the targeted player", targeted,
                     "3,120,124,-14.1421,14.1421,2.5,-12.25,139,15,l,1,yes"});

    // Here targeted keeps its default, so the last column reads no, and the cycles to reach are
    // 130 - 124 = 6.
    DrillEpisode other = launchedEpisode();
    other.reach_cycle = 130;
    other.reach_side = brela::RIGHT;
    other.reach_unum = 7;
    cases.push_back(
        {"reached by another player", other, "3,120,124,-14.1421,14.1421,2.5,-12.25,130,6,r,7,no"});

    cases.push_back({"launched, never reached", launchedEpisode(),
                     "3,120,124,-14.1421,14.1421,2.5,-12.25,none,none,none,none,no"});

    // A launch cycle of -1 means not launched. The speed and offset are still set in this episode,
    // yet the row must show none for them, while the reset cycle and the spot are kept.
    DrillEpisode waiting = launchedEpisode();
    waiting.launch_cycle = -1;
    cases.push_back({"reset, not launched", waiting,
                     "3,120,none,-14.1421,14.1421,none,none,none,none,none,none,no"});

    // A reach in the launch cycle itself gives 0 cycles, which must stay distinct from none. With
    // no known side the row names no player, and the targeted column reads no even though the flag
    // is set.
    DrillEpisode unknown = launchedEpisode();
    unknown.reach_cycle = 124;
    unknown.reach_side = brela::NEUTRAL;
    unknown.targeted = true;
    cases.push_back({"reached in the launch cycle by nobody known", unknown,
                     "3,120,124,-14.1421,14.1421,2.5,-12.25,124,0,none,none,no"});

    for (const Case& c : cases) {
        EXPECT_EQ(c.row, rowOf(c.episode)) << c.what;
    }
}

TEST(EpisodeLogTest, WritesTheHeaderAndFlushesEveryRow)
{
    brela_test::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.file("episodes.csv");
    {
        // Opening the log must replace what the file already holds; if it appended, this line
        // would precede the header in the comparison below.
        std::ofstream stale(path.c_str());
        stale << "left over from an earlier run\n";
    }

    EpisodeLog log;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(log.open(path));
    DrillEpisode first = launchedEpisode();
    first.number = 1;
    EXPECT_TRUE(log.write(first));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());

    // Still open: what a reader sees now is what a killed run would leave.
    EXPECT_EQ(std::string(EpisodeLog::HEADER) + "\n" + rowOf(first) + "\n", readFile(path));
    // The comparison above uses HEADER on both sides and would pass whatever its text. Spelling
    // the columns out here makes a renamed or reordered one fail.
    EXPECT_EQ("episode,reset_cycle,launch_cycle,spot_x,spot_y,speed,offset_deg,reach_cycle,"
              "cycles_to_reach,reached_side,reached_unum,targeted",
              std::string(EpisodeLog::HEADER));
}

TEST(EpisodeLogTest, ReportsAFileThatCannotBeOpenedOnceAndWritesNothing)
{
    EpisodeLog log;
    // The capture spans the failed open and both writes, so the exact comparison below proves that
    // the later writes add no message of their own.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(log.open("/nonexistent-folder/episodes.csv"));
    EXPECT_FALSE(log.isOpen());
    EXPECT_FALSE(log.write(launchedEpisode()));
    EXPECT_FALSE(log.write(launchedEpisode()));
    EXPECT_EQ(
        "trainer: ***ERROR*** cannot open the episode log [/nonexistent-folder/episodes.csv]: "
        "No such file or directory\n",
        testing::internal::GetCapturedStderr());
}

TEST(EpisodeLogTest, ReportsAFailedWriteOnceAndStopsWriting)
{
    // On Linux /dev/full can be opened, but writes to it fail as if the disk were full, which
    // gives a write error without filling a disk.
    if (::access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "no /dev/full on this machine";
    }
    EpisodeLog log;
    testing::internal::CaptureStderr();
    // It is the header's write that fails here, so open already returns false and gives the write
    // message, not the one for a file that cannot be opened. The write after it fails silently.
    EXPECT_FALSE(log.open("/dev/full"));
    EXPECT_FALSE(log.write(launchedEpisode()));
    EXPECT_EQ("trainer: ***ERROR*** failed to write the episode log [/dev/full]\n",
              testing::internal::GetCapturedStderr());
}

// Builds an episode reached the given number of cycles after its launch at 124, so 10 gives a
// reach at 134. The player's number follows the targeted flag, to keep the two consistent.
DrillEpisode reachedAfter(long cycles, bool targeted)
{
    DrillEpisode e = launchedEpisode();
    e.reach_cycle = e.launch_cycle + cycles;
    e.reach_side = brela::LEFT;
    e.reach_unum = targeted ? 1 : 4;
    e.targeted = targeted;
    return e;
}

TEST(DrillSummaryTest, QuantilesInterpolateBetweenRanks)
{
    struct Case
    {
        std::vector<long> cycles;
        double median;
        double p90;
    };
    // The quantile q lies at position q * (n - 1) of the sorted values, counted from 0. For 4, 1,
    // 3, 2 the 0.9 quantile is at 2.7, between 3 and 4, hence 3.7; for 0, 0, 30 it is at 1.8,
    // hence 0.8 * 30 = 24. The unsorted rows show that the order of adding does not matter.
    const Case cases[] = {
        {{7}, 7.0, 7.0},
        {{4, 1, 3, 2}, 2.5, 3.7},
        {{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 5.5, 9.1},
        {{0, 0, 30}, 0.0, 24.0},
    };
    for (const Case& c : cases) {
        DrillSummary summary;
        for (long n : c.cycles) {
            summary.add(reachedAfter(n, false));
        }
        EXPECT_DOUBLE_EQ(c.median, summary.cyclesQuantile(0.5)) << c.cycles.size() << " values";
        EXPECT_DOUBLE_EQ(c.p90, summary.cyclesQuantile(0.9)) << c.cycles.size() << " values";
    }
    // With no reach there is no quantile, and -1 says so; 0 could not, being a valid number of
    // cycles.
    EXPECT_DOUBLE_EQ(-1.0, DrillSummary().cyclesQuantile(0.5));
}

TEST(DrillSummaryTest, CountsUnreachedEpisodesButLeavesThemOutOfTheCycles)
{
    DrillSummary summary;
    summary.add(reachedAfter(10, true));
    summary.add(reachedAfter(20, false));
    summary.add(reachedAfter(12, true));
    summary.add(launchedEpisode()); // the run ended before anyone reached it

    EXPECT_EQ(4, summary.episodes());
    EXPECT_EQ(3, summary.reached());
    EXPECT_EQ(2, summary.targeted());
    std::ostringstream os;
    summary.print(os);
    // The share is 2 of 4 launched balls. The cycles come from the three reached ones, 10, 12 and
    // 20: the median is 12, and the 0.9 quantile at position 1.8 is 12 + 0.8 * 8 = 18.4.
    EXPECT_EQ("trainer: drill summary: episodes 4 (4 launched), reached 3, reached by the targeted "
              "player 2 (50.0% of the launched)\n"
              "trainer: drill summary: cycles to reach: median 12, 90th percentile 18.4\n",
              os.str());
}

// The run ended while the last ball waited for its launch: its episode counts, but no share is
// taken over it, and the line says which episodes were launched.
TEST(DrillSummaryTest, TakesTheTargetedShareOverTheLaunchedBalls)
{
    DrillSummary summary;
    summary.add(reachedAfter(10, true));
    DrillEpisode waiting = launchedEpisode();
    waiting.launch_cycle = -1;
    summary.add(waiting);

    EXPECT_EQ(2, summary.episodes());
    EXPECT_EQ(1, summary.launched());
    // One of one launched ball; over both episodes the share would be 0.5.
    EXPECT_DOUBLE_EQ(1.0, summary.targetedShare());
    std::ostringstream os;
    summary.print(os);
    // A find result of 0 means the output starts with this text, which leaves the line on the
    // cycles unchecked.
    EXPECT_EQ(0u, os.str().find("trainer: drill summary: episodes 2 (1 launched), reached 1, "
                                "reached by the targeted player 1 (100.0% of the launched)\n"))
        << os.str();
}

TEST(DrillSummaryTest, PrintsNothingWithoutEpisodesAndNoCyclesWithoutAReach)
{
    std::ostringstream empty;
    DrillSummary().print(empty);
    EXPECT_EQ("", empty.str());

    DrillSummary summary;
    // Launched but never reached: the share is a real 0.0%, while the cycles line must use words
    // instead of printing the -1 of an absent quantile.
    summary.add(launchedEpisode());
    std::ostringstream os;
    os.precision(2); // the caller's format must neither leak in nor be changed
    summary.print(os);
    EXPECT_EQ("trainer: drill summary: episodes 1 (1 launched), reached 0, reached by the targeted "
              "player 0 (0.0% of the launched)\n"
              "trainer: drill summary: cycles to reach: no launched ball was reached\n",
              os.str());
    EXPECT_EQ(2, os.precision());
}

TEST(DrillResultsTest, FollowsNothingWithoutADrillOption)
{
    DrillResults results;
    // With the first argument false the calls that follow are accepted but leave no trace: nothing
    // awaits a reach, no reach asks for the run to stop, and the end prints no summary.
    results.start(false, 0, "");
    results.reset(10, 20.0, 0.0);
    results.launch(14, 5.0, 2.2);
    EXPECT_FALSE(results.awaitingReach());
    EXPECT_FALSE(results.reach(20, brela::LEFT, 1, true));

    std::ostringstream os;
    results.end(os);
    EXPECT_EQ("", os.str());
}

TEST(DrillResultsTest, WritesEachBallOnceWithAResetBeforeTheLaunchStartingItOver)
{
    brela_test::TempDir dir;
    const std::string path = dir.file("episodes.csv");
    DrillResults results;
    // A limit of 0 sets no end to the run, so each reach below returns false.
    results.start(true, 0, path);
    ASSERT_TRUE(results.logging());

    // A player still at the ball before the start of the first episode is no reach.
    EXPECT_FALSE(results.reach(3, brela::LEFT, 9, false));

    results.reset(5, 20.0, 0.0);
    results.reset(6, 0.0, -20.0); // somebody at the ball during the wait: a new spot
    // The arguments are cycle, offset and speed, while the row has the speed before the offset:
    // 2.25,12.5. The row's reset cycle 6 and spot 0,-20 come from the second reset, and the
    // episode number stays 1.
    results.launch(10, 12.5, 2.25);
    EXPECT_TRUE(results.awaitingReach());
    EXPECT_FALSE(results.reach(25, brela::LEFT, 1, true));

    // The next episode may start in the very cycle in which the last one was reached.
    results.reset(25, -20.0, 0.0);
    results.launch(29, -40.0, 2.5);
    EXPECT_FALSE(results.reach(31, brela::RIGHT, 1, true));
    EXPECT_EQ(2, results.finishedEpisodes());

    results.reset(31, 0.0, 20.0);
    // This ball is never reached, so its row can only come from end().
    results.launch(35, 0.5, 2.0);

    std::ostringstream os;
    results.end(os);
    results.end(os); // the loop may end the agent twice

    EXPECT_EQ(std::string(EpisodeLog::HEADER) + "\n" +
                  "1,6,10,0,-20,2.25,12.5,25,15,l,1,yes\n"
                  "2,25,29,-20,0,2.5,-40,31,2,r,1,yes\n"
                  "3,31,35,0,20,2,0.5,none,none,none,none,no\n",
              readFile(path));
    // The reaches took 15 and 2 cycles: the median is 8.5 and the 0.9 quantile 2 + 0.9 * 13 =
    // 13.7. The unreached third ball lowers only the share, 2 of 3. A single copy of the summary
    // shows that the second end() printed nothing.
    EXPECT_EQ("trainer: drill summary: episodes 3 (3 launched), reached 2, reached by the targeted "
              "player 2 (66.7% of the launched)\n"
              "trainer: drill summary: cycles to reach: median 8.5, 90th percentile 13.7\n",
              os.str());
}

TEST(DrillResultsTest, StopsAtTheRequestedNumberOfEpisodes)
{
    DrillResults results;
    results.start(true, 2, "");
    ASSERT_TRUE(results.tracking());
    EXPECT_FALSE(results.logging());

    results.reset(1, 20.0, 0.0);
    results.launch(5, 0.0, 2.0);
    EXPECT_FALSE(results.reach(9, brela::LEFT, 1, true));
    EXPECT_FALSE(results.done());
    results.reset(9, 20.0, 0.0);
    results.launch(13, 0.0, 2.0);
    // The return value is true once the limit is met, telling the caller to stop. A reach by a
    // player who is not the target counts towards the limit as well.
    EXPECT_TRUE(results.reach(20, brela::LEFT, 3, false));
    EXPECT_TRUE(results.done());

    // Whatever the drill does afterwards opens no further episode.
    results.reset(20, 20.0, 0.0);
    results.launch(24, 0.0, 2.0);
    std::ostringstream os;
    results.end(os);
    // Had the last reset and launch opened an episode, end() would have made this 3.
    EXPECT_EQ(2, results.summary().episodes());
    EXPECT_EQ(0u, os.str().find("trainer: drill summary: episodes 2 (2 launched), reached 2,"))
        << os.str();
}

// A world model after one visual message with the ball at the centre spot.
class KickableTest : public testing::Test
{
protected:
    brela::GlobalWorldModel M_world;

    // Takes the players as text in the server's form and updates the world with them. The ball
    // lies at the origin, so a player's distance from it can be read straight off its coordinates.
    // The team named first ends up on the left.
    void see(const std::string& players)
    {
        const std::string msg =
            "(see_global 0 ((g l) -52.5 0) ((g r) 52.5 0) ((b) 0 0 0 0) " + players + ")";
        brela::GlobalVisualSensor sensor;
        const brela::GameTime time(0, 0);
        sensor.parse(msg.c_str(), 13.0, time);
        M_world.updateAfterSeeGlobal(sensor, time);
    }
};

TEST_F(KickableTest, FindsTheNearestPlayerWithinReach)
{
    // Both of the first team's players are within the default reach; the second is nearer.
    see("((p \"Ours\" 1) 0.9 0 0 0 0 0) ((p \"Ours\" 2) 0 0.5 0 0 0 0) "
        "((p \"Theirs\" 1) 0 -0.7 0 0 0 0)");
    ASSERT_TRUE(M_world.existKickablePlayer());
    // The distances are 0.9, 0.5 and 0.7. The expected player is neither first nor last in the
    // message, so picking by order would fail.
    const brela::GlobalPlayerObject* p = findKickablePlayer(M_world);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(brela::LEFT, p->side());
    EXPECT_EQ(2, p->unum());
}

TEST_F(KickableTest, FindsNobodyWhenTheWorldModelSeesNoKicker)
{
    // The edge case: a player exactly at the kickable distance does not count as a kicker. The
    // distance is read from the default player type, so the test follows that type's parameters.
    const double reach = brela::PlayerTypeSet::i().get(0)->kickableArea();
    std::ostringstream players;
    // 17 significant digits carry a double through text unchanged. The default of six could round
    // the distance down and put the player within reach.
    players.precision(17);
    players << "((p \"Ours\" 1) " << reach << " 0 0 0 0 0) ((p \"Theirs\" 5) 10 10 0 0 0 0)";
    see(players.str());
    EXPECT_FALSE(M_world.existKickablePlayer());
    EXPECT_EQ(nullptr, findKickablePlayer(M_world));
}

TEST_F(KickableTest, TheTargetIsNumberOneOfTheNamedTeamOnEitherSide)
{
    // All three stand far from the ball, since being the target depends on team and number and not
    // on reach.
    see("((p \"Ours\" 1) 9 0 0 0 0 0) ((p \"Ours\" 2) 8 0 0 0 0 0) "
        "((p \"Theirs\" 1) -9 0 0 0 0 0)");
    const brela::GlobalWorldModel::PlayerCont& players = M_world.players();
    // The front, next and back elements taken below exist and are three different players only if
    // the size is 3, so a mismatch must end the test here.
    ASSERT_EQ(3u, players.size());
    const brela::GlobalPlayerObject& ours_1 = players.front();
    const brela::GlobalPlayerObject& ours_2 = *std::next(players.begin());
    const brela::GlobalPlayerObject& theirs_1 = players.back();

    EXPECT_TRUE(isTargetedPlayer(M_world, ours_1, "Ours"));
    EXPECT_FALSE(isTargetedPlayer(M_world, ours_2, "Ours"));
    EXPECT_FALSE(isTargetedPlayer(M_world, theirs_1, "Ours"));
    EXPECT_TRUE(isTargetedPlayer(M_world, theirs_1, "Theirs"));
    // A team name that matches neither side gives no target, even for a number 1.
    EXPECT_FALSE(isTargetedPlayer(M_world, ours_1, "Nobody"));
}

} // namespace
