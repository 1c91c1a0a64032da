/*
 * Checks how the coach's world model turns parsed global visual messages and referee play modes
 * into player records, team names, player types, freeform permission and ball queries. Most tests
 * build a message with seeGlobal(), parse it into a sensor and hand that sensor to the model, then
 * read the model back or compare the text it printed. Two tests replay a captured match instead,
 * stamping each message with a cycle and a stopped count. The server and player parameters are
 * process-wide and loaded once before the tests, since expected counts, kickable distances and
 * time windows depend on them.
 */
#include <brela/coach/global_visual_sensor.h>
#include <brela/coach/global_world_model.h>
#include <brela/common/player_param.h>
#include <brela/common/player_type.h>
#include <brela/common/server_param.h>
#include <brela/util/game_mode.h>

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace brela;

namespace {

using brela_test::fixtureMessages;

using brela_test::startsWith;

// The parameter sets are process-wide: this file runs with the ones of the captured match
// (18 player types with distinct kickable areas; field, ball and freeform values as the defaults).
class MatchParameters : public testing::Environment
{
public:
    // Relies on the log giving server_param before the player_type lines, because each type is
    // computed from the server values current at that moment. A fatal failure here makes
    // googletest skip the tests instead of running them on the wrong parameters.
    void SetUp() override
    {
        const std::vector<std::string> lines = fixtureMessages("v13_match_start.log");
        ASSERT_FALSE(lines.empty());
        for (const std::string& line : lines) {
            if (startsWith(line, "(server_param ")) {
                ASSERT_TRUE(ServerParam::instance().parse(line.c_str(), 13.0));
                // The default type is derived from the server parameters, so it is rebuilt as soon
                // as they change and before the other types are inserted.
                PlayerTypeSet::instance().resetDefaultType(ServerParam::i());
            }
            else if (startsWith(line, "(player_param ")) {
                ASSERT_TRUE(PlayerParam::instance().parse(line.c_str(), 13.0));
            }
            else if (startsWith(line, "(player_type ")) {
                PlayerTypeSet::instance().insert(PlayerType(ServerParam::i(), line.c_str(), 13.0));
            }
        }
        // Eighteen types means ids 0 to 17. The tests below depend on it: they size their count
        // vectors to 18, use 17 as the highest legal id and expect 18 to be refused.
        ASSERT_EQ(PlayerParam::i().playerTypes(), 18);
        ASSERT_NE(PlayerTypeSet::i().get(17), nullptr);
    }
};

// The initializer registers the environment before main() runs the tests. googletest takes
// ownership of the object, so nothing here may delete it.
testing::Environment* const g_match_parameters =
    testing::AddGlobalTestEnvironment(new MatchParameters);

// Filled by brace lists in the tests, so the order of the fields matters: a new field in the
// middle would shift the values of every existing list.
struct Player
{
    const char* team;
    int unum;
    double x;
    double y;
    double vx;
    double vy;
    double body;
    // Written straight after the number, so a non-empty value must bring its own leading space, as
    // in " goalie".
    const char* extra; // words after the uniform number, such as the goalie mark
    // Also needs its own leading space. An angle such as " 45" means pointing, "t" tackling and
    // "k" kicked, and they can be combined as in " 30 k".
    const char* marks; // words after the six numbers
};

// A global visual message in the version 7 form.
std::string seeGlobal(const long cycle, const Vector2D& ball, const Vector2D& ball_vel,
                      const std::vector<Player>& players)
{
    std::ostringstream os;
    // Seventeen significant digits let a double survive the trip through text unchanged. The
    // kickable test places a player exactly at the limit distance, which the default six digits
    // would move to one side.
    os << std::setprecision(17);
    os << "(see_global " << cycle << " ((g l) -52.5 0) ((g r) 52.5 0) ((b) " << ball.x << ' '
       << ball.y << ' ' << ball_vel.x << ' ' << ball_vel.y << ")";
    for (const Player& p : players) {
        // The sixth number is fixed at 0, which is why Player has no field for it.
        os << " ((p \"" << p.team << "\" " << p.unum << p.extra << ") " << p.x << ' ' << p.y << ' '
           << p.vx << ' ' << p.vy << ' ' << p.body << " 0" << p.marks << ")";
    }
    os << ")";
    return os.str();
}

// For tests where the ball does not matter: it rests at the centre spot. Distances to the ball are
// then simply distances to the origin.
std::string seeGlobal(const long cycle, const std::vector<Player>& players)
{
    return seeGlobal(cycle, Vector2D(0.0, 0.0), Vector2D(0.0, 0.0), players);
}

// Starts from a fresh mode on each call, so the result does not depend on an earlier one. The
// check is EXPECT because the fatal ASSERT form cannot be used in a function that returns a value.
GameMode modeOf(const char* text, const GameTime& t)
{
    GameMode mode;
    EXPECT_TRUE(mode.update(text, t));
    return mode;
}

class GlobalWorldModelTest : public testing::Test
{
protected:
    GlobalWorldModel M_world;
    GlobalVisualSensor M_sensor;

    // The side is neutral, as for a trainer. The model then treats the left team as opponents and
    // the right team as teammates, and many expectations below rest on that.
    GlobalWorldModelTest() { M_world.init(NEUTRAL, 999); }

    // The sensor must be parsed before the model is updated, because the model takes its players
    // from the sensor. Both calls get the same time.
    void see(const GameTime& t, const std::string& msg)
    {
        M_sensor.parse(msg.c_str(), 13.0, t);
        M_world.updateAfterSeeGlobal(M_sensor, t);
    }

    // The same, returning what went to standard error.
    std::string seeCaptured(const GameTime& t, const std::string& msg)
    {
        // googletest allows one stderr capture at a time, so see() must not start its own, and
        // each capture has to be closed before the next begins.
        testing::internal::CaptureStderr();
        see(t, msg);
        return testing::internal::GetCapturedStderr();
    }

    std::string setPlayerTypeCaptured(const SideID side, const int unum, const int type)
    {
        testing::internal::CaptureStderr();
        M_world.setPlayerType(side, unum, type);
        return testing::internal::GetCapturedStderr();
    }
};

// Reduces the records to (side, uniform number) pairs, so that one comparison checks both the
// members and the order of a list.
std::vector<std::pair<int, int>> keys(const GlobalWorldModel::PlayerPtrCont& players)
{
    std::vector<std::pair<int, int>> result;
    for (const GlobalPlayerObject* p : players) {
        result.emplace_back(p->side(), p->unum());
    }
    return result;
}

// Reports carry the reporting source line; tests see it as '#'.
std::string maskLineNumbers(const std::string& text)
{
    // Two passes are needed because the reports come in two forms: "global_world_model:" followed
    // by the number, and "global_world_model " with a space.
    return brela_test::maskLineNumbers(brela_test::maskLineNumbers(text, "global_world_model:"),
                                       "global_world_model ");
}

// Feeds three views and follows two players: left 2 is in all of them, right 3 only in the first
// and the last.
TEST_F(GlobalWorldModelTest, MergeKeepsRecordsAndCountsConsecutiveMarks)
{
    see(GameTime(0, 0), seeGlobal(0, {{"L", 2, -10, 0, 0, 0, 0, "", " 45"},
                                      {"R", 3, 10, 0, 0, 0, 180, "", " t"},
                                      {"L", 1, -50, 0, 0, 0, 0, " goalie", ""}}));
    ASSERT_EQ(M_world.players().size(), 3u);
    // This pointer is kept across the next two updates and compared again below, so the model must
    // neither move nor recreate the record of a player who stays in view.
    const GlobalPlayerObject* left2 = M_world.playersLeft().front();
    ASSERT_EQ(left2->unum(), 2);
    EXPECT_EQ(left2->pointtoCycle(), 1);

    // Right 3 is missing once: its record is dropped and the next sighting starts afresh.
    see(GameTime(1, 0), seeGlobal(1, {{"L", 1, -50, 0, 0, 0, 0, " goalie", ""},
                                      {"L", 2, -9, 0, 0, 0, 0, "", " 40 k"}}));
    // Left 2 now comes before left 1, the reverse of the previous message, so the checks below can
    // tell message order from the order of the old list.
    see(GameTime(2, 0), seeGlobal(2, {{"L", 2, -8, 0, 0, 0, 0, "", " 35"},
                                      {"L", 1, -50, 0, 0, 0, 0, " goalie", ""},
                                      {"R", 3, 11, 1, 0, 0, 180, "", " t"},
                                      {"R", 5, 20, 0, 0, 0, 180, "", ""}}));

    const std::vector<std::pair<int, int>> left = {{LEFT, 2}, {LEFT, 1}};
    const std::vector<std::pair<int, int>> right = {{RIGHT, 3}, {RIGHT, 5}};
    EXPECT_EQ(keys(M_world.playersLeft()), left);
    EXPECT_EQ(keys(M_world.playersRight()), right);
    // Compares addresses, not contents: for the neutral side opponents() has to hand out the very
    // list of the left team.
    EXPECT_EQ(&M_world.opponents(), &M_world.playersLeft());
    EXPECT_EQ(&M_world.teammates(), &M_world.playersRight());

    // The list follows the message order, and a record that stayed is the same object.
    std::vector<const GlobalPlayerObject*> order;
    for (const GlobalPlayerObject& p : M_world.players()) {
        order.push_back(&p);
    }
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], left2);
    EXPECT_EQ(order[1], M_world.playersLeft()[1]);
    EXPECT_EQ(order[2], M_world.playersRight()[0]);
    EXPECT_EQ(order[3], M_world.playersRight()[1]);

    // Left 2 pointed in all three views, at 45, 40 and 35 degrees, so the count is 3 and the angle
    // is the latest. The kick mark was only in the second view and must not linger.
    EXPECT_EQ(left2->pointtoCycle(), 3);
    EXPECT_DOUBLE_EQ(left2->pointtoAngle().degree(), 35.0);
    EXPECT_FALSE(left2->kicked());
    EXPECT_DOUBLE_EQ(left2->pos().x, -8.0);
    EXPECT_EQ(M_world.opponent(2), left2);
    EXPECT_EQ(M_world.teammate(2), nullptr);
    // Right 3 tackled in views 0 and 2 but was absent from view 1, so its count is 1 and not 2.
    EXPECT_EQ(M_world.teammate(3)->tackleCycle(), 1);
    EXPECT_DOUBLE_EQ(M_world.teammate(3)->pos().y, 1.0);
}

// With two players of the same side and number, the first in the message continues the existing
// record, so its pointing count goes from 1 to 2. The second gets a record of its own that starts
// at 1.
TEST_F(GlobalWorldModelTest, DuplicateUniformNumbersStayTwoRecords)
{
    see(GameTime(0, 0), seeGlobal(0, {{"L", 3, -10, 0, 0, 0, 0, "", " 10"}}));
    const GlobalPlayerObject* first = &M_world.players().front();

    see(GameTime(1, 0),
        seeGlobal(1, {{"L", 3, -9, 0, 0, 0, 0, "", " 10"}, {"L", 3, -5, 0, 0, 0, 0, "", " 10"}}));
    ASSERT_EQ(M_world.playersLeft().size(), 2u);
    EXPECT_EQ(M_world.playersLeft()[0], first);
    EXPECT_EQ(first->pointtoCycle(), 2);
    EXPECT_EQ(M_world.playersLeft()[1]->pointtoCycle(), 1);
    EXPECT_DOUBLE_EQ(M_world.playersLeft()[1]->pos().x, -5.0);
}

TEST_F(GlobalWorldModelTest, RepeatedTimeIsMergedOnlyOnce)
{
    seeCaptured(GameTime(5, 0), seeGlobal(5, {{"L", 4, -10, 0, 0, 0, 0, "", " 10"}}));
    // A play mode with a later time comes between the two views. The report below still names [5,
    // 0], so the check for a repeated view uses the time of the last view and not that of the play
    // mode.
    M_world.updatePlayMode(modeOf("play_on", GameTime(6, 0)), GameTime(6, 0));

    const std::string err = seeCaptured(
        GameTime(5, 0),
        seeGlobal(5, {{"L", 4, 30, 0, 0, 0, 0, "", " 10"}, {"R", 1, 40, 0, 0, 0, 0, "", ""}}));

    // A repeated time gives the same report as a gap, and the message is not merged: left 4 stays
    // at -10 instead of 30, and right 1 is not added.
    EXPECT_EQ(maskLineNumbers(err),
              "global_world_model # missed cycles? last updated time = [5, 0] current = [5, 0]\n");
    EXPECT_EQ(M_world.time(), GameTime(5, 0));
    ASSERT_EQ(M_world.players().size(), 1u);
    EXPECT_DOUBLE_EQ(M_world.players().front().pos().x, -10.0);
    EXPECT_EQ(M_world.players().front().pointtoCycle(), 1);
}

// A step to the next cycle, or to the next stopped count within a cycle, is no gap: [10, 3] to
// [11, 0] is silent. [10, 1] to [10, 3] skips a stopped cycle and is reported.
TEST_F(GlobalWorldModelTest, ReportsGapsBetweenVisualUpdates)
{
    struct Case
    {
        GameTime previous; // (-1, 0): no earlier visual update
        GameTime current;
        bool report;
    };
    const Case cases[] = {
        // No gap before the first view, whatever cycle the trainer joins at.
        {GameTime(-1, 0), GameTime(0, 0), false},  {GameTime(-1, 0), GameTime(500, 0), false},
        {GameTime(-1, 0), GameTime(1, 0), false},  {GameTime(10, 0), GameTime(11, 0), false},
        {GameTime(10, 0), GameTime(10, 1), false}, {GameTime(10, 3), GameTime(11, 0), false},
        {GameTime(10, 2), GameTime(10, 0), false}, {GameTime(10, 0), GameTime(12, 0), true},
        {GameTime(10, 1), GameTime(10, 3), true},  {GameTime(10, 0), GameTime(10, 0), true},
        {GameTime(10, 4), GameTime(12, 5), false},
    };

    for (const Case& c : cases) {
        // Each case needs its own model, since the last visual time would otherwise carry over
        // from the case before.
        GlobalWorldModel world;
        GlobalVisualSensor sensor;
        const std::string msg = seeGlobal(c.current.cycle(), {});
        if (c.previous.cycle() >= 0) {
            testing::internal::CaptureStderr();
            // The sensor has not parsed anything yet. This call only sets the time of the earlier
            // update, and its output is dropped so that the capture below holds the second report
            // alone.
            world.updateAfterSeeGlobal(sensor, c.previous);
            testing::internal::GetCapturedStderr();
        }
        sensor.parse(msg.c_str(), 13.0, c.current);

        testing::internal::CaptureStderr();
        world.updateAfterSeeGlobal(sensor, c.current);
        const std::string err = testing::internal::GetCapturedStderr();

        std::ostringstream expected;
        if (c.report) {
            expected << "global_world_model # missed cycles? last updated time = " << c.previous
                     << " current = " << c.current << "\n";
        }
        EXPECT_EQ(maskLineNumbers(err), expected.str()) << c.previous << " -> " << c.current;
        // The visual time moves on even when a gap was reported, so one gap does not cause further
        // reports.
        EXPECT_EQ(world.seeTime(), c.current);
    }
}

TEST_F(GlobalWorldModelTest, TeamNames)
{
    // Only a left player is in the message, so only the left name is learnt and the right one
    // stays empty.
    see(GameTime(0, 0), seeGlobal(0, {{"Alpha", 2, -10, 0, 0, 0, 0, "", ""}}));
    EXPECT_EQ(M_world.teamNameLeft(), "Alpha");
    EXPECT_EQ(M_world.teamNameRight(), "");

    testing::internal::CaptureStderr();
    M_world.setTeamName(RIGHT, "Beta");
    M_world.setTeamName(NEUTRAL, "Gamma");
    // An empty name is reported but still stored, which clears "Alpha". An invalid side is
    // reported and changes neither name.
    M_world.setTeamName(LEFT, "");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(maskLineNumbers(err), "global_world_model:# *** ERROR *** Invalid side = 0\n"
                                    "global_world_model:# *** ERROR *** Empty team name \n");
    EXPECT_EQ(M_world.teamNameLeft(), "");
    EXPECT_EQ(M_world.teamNameRight(), "Beta");
    EXPECT_EQ(M_world.ourTeamName(), "Beta");

    // A later message brings the left name back; a name the message lacks is left alone.
    see(GameTime(1, 0), seeGlobal(1, {{"Alpha", 2, -10, 0, 0, 0, 0, "", ""}}));
    EXPECT_EQ(M_world.teamNameLeft(), "Alpha");
    EXPECT_EQ(M_world.teamNameRight(), "Beta");

    // A second init() changes our side and the client version but keeps the names already learnt,
    // so our team is now the left one.
    M_world.init(LEFT, 15);
    EXPECT_EQ(M_world.ourTeamName(), "Alpha");
    EXPECT_EQ(M_world.clientVersion(), 15);
}

TEST_F(GlobalWorldModelTest, PlayerTypesAndTheirCounts)
{
    // Each call returns its own captured text, so the joined string follows the order written here
    // even if the compiler evaluates the operands in another order.
    const std::string err =
        setPlayerTypeCaptured(NEUTRAL, 3, 5) + setPlayerTypeCaptured(LEFT, 0, 5) +
        setPlayerTypeCaptured(RIGHT, 12, 5) + setPlayerTypeCaptured(RIGHT, 3, 18) +
        setPlayerTypeCaptured(RIGHT, 3, -2);
    EXPECT_EQ(maskLineNumbers(err), "global_world_model:# ***ERROR*** Illegal side = 0\n"
                                    "global_world_model:# ***ERROR*** Illegal unum 0\n"
                                    "global_world_model:# ***ERROR*** Illegal unum 12\n"
                                    "global_world_model:# ***ERROR*** Illegal player type id 18\n"
                                    "global_world_model:# ***ERROR*** Illegal player type id -2\n");
    // One element with the value 11, not the two values 1 and 11: all eleven players have type 0.
    // The refused calls above left it untouched, and the vector grows to 18 entries with the first
    // accepted change.
    EXPECT_EQ(M_world.playerTypeUsedCountRight(), std::vector<int>(1, 11));

    // Changes before the game has started are not counted.
    M_world.setPlayerType(RIGHT, 3, 5);
    EXPECT_EQ(M_world.changeCountRight(), 0);
    std::vector<int> counts(18, 0);
    counts[0] = 10;
    counts[5] = 1;
    EXPECT_EQ(M_world.playerTypeUsedCountRight(), counts);

    M_world.updatePlayMode(modeOf("play_on", GameTime(1, 0)), GameTime(1, 0));
    M_world.setPlayerType(RIGHT, 4, 5);
    M_world.setPlayerType(RIGHT, 3, 17);
    M_world.setPlayerType(RIGHT, 6, Hetero_Unknown);
    // Three calls since play_on, so three changes, and the switch to an unknown type counts as
    // one.
    EXPECT_EQ(M_world.changeCountRight(), 3);
    EXPECT_EQ(M_world.changeCountLeft(), 0);
    // Players 4 and 6 left type 0, so 10 becomes 8. Type 5 stays at 1 because player 3 left it
    // while player 4 took it. Player 6 is in no entry, so the counts add up to 10.
    counts[0] = 8;
    counts[17] = 1;
    EXPECT_EQ(M_world.playerTypeUsedCountRight(), counts);
    EXPECT_EQ(M_world.heteroID(RIGHT, 3), 17);
    EXPECT_EQ(M_world.heteroID(RIGHT, 6), Hetero_Unknown);
    EXPECT_EQ(M_world.heteroID(LEFT, 3), Hetero_Default);
    EXPECT_EQ(M_world.playerTypeUsedCountLeft(), std::vector<int>(1, 11));

    // Returning to before_kick_off sets the number of changes back to zero.
    M_world.updatePlayMode(modeOf("before_kick_off", GameTime(2, 0)), GameTime(2, 0));
    EXPECT_EQ(M_world.changeCountRight(), 0);

    // For an invalid side or number the query reports the problem and returns the unknown type, so
    // a caller cannot tell this from a player whose type is really unknown.
    testing::internal::CaptureStderr();
    EXPECT_EQ(M_world.heteroID(NEUTRAL, 3), Hetero_Unknown);
    EXPECT_EQ(M_world.heteroID(LEFT, 0), Hetero_Unknown);
    EXPECT_EQ(M_world.heteroID(RIGHT, 12), Hetero_Unknown);
    EXPECT_EQ(maskLineNumbers(testing::internal::GetCapturedStderr()),
              "global_world_model:# ***ERROR*** Invalid side = 0\n"
              "global_world_model:# ***ERROR*** Invalid unum = 0\n"
              "global_world_model:# ***ERROR*** Invalid unum = 12\n");
}

TEST_F(GlobalWorldModelTest, OpponentTypesFollowTheAnalyzer)
{
    // With the trainer's neutral side the opponents are the left team.
    M_world.setPlayerType(LEFT, 4, 7);
    M_world.setPlayerType(RIGHT, 4, 7);
    M_world.setPlayerType(LEFT, 5, Hetero_Unknown);
    // An unknown type for an opponent restarts the analyzer for that player. Setting the known
    // type 7 for left 4 leaves the analyzer at the default type.
    EXPECT_EQ(M_world.playerTypeAnalyzer().heteroID(5), Hetero_Unknown);
    EXPECT_EQ(M_world.playerTypeAnalyzer().heteroID(4), Hetero_Default);

    see(GameTime(0, 0), seeGlobal(0, {{"L", 4, -10, 0, 0, 0, 0, "", ""}}));
    // The view copies the analyzer's answer over the type set by hand, so left 4 goes from 7 back
    // to the default. Right 4 is a teammate and keeps its 7.
    EXPECT_EQ(M_world.heteroID(LEFT, 4), Hetero_Default);
    EXPECT_EQ(M_world.heteroID(LEFT, 5), Hetero_Unknown);
    EXPECT_EQ(M_world.heteroID(RIGHT, 4), 7);
    std::vector<int> counts(18, 0);
    // Ten players have type 0; left 5 is unknown and therefore not counted.
    counts[0] = 10;
    EXPECT_EQ(M_world.playerTypeUsedCountLeft(), counts);

    // From our own side: the right team are the opponents, and only an unknown type restarts.
    GlobalWorldModel world;
    world.init(LEFT, 999);
    world.setPlayerType(LEFT, 2, Hetero_Unknown);
    EXPECT_EQ(world.playerTypeAnalyzer().heteroID(2), Hetero_Default);
    world.setPlayerType(RIGHT, 2, 9);
    EXPECT_EQ(world.playerTypeAnalyzer().heteroID(2), Hetero_Default);
    world.setPlayerType(RIGHT, 2, Hetero_Unknown);
    EXPECT_EQ(world.playerTypeAnalyzer().heteroID(2), Hetero_Unknown);
}

TEST_F(GlobalWorldModelTest, FreeformAllowanceGrowsWithEachNewGame)
{
    // Two halves of 300 cycles: a new game begins at every multiple of 600.
    ASSERT_EQ(ServerParam::i().nrNormalHalfs() * ServerParam::i().halfTime(), 600);
    const int max = ServerParam::i().coachSayCountMax();
    ASSERT_GT(max, 0);
    EXPECT_EQ(M_world.freeformAllowedCount(), max);

    testing::internal::CaptureStderr();
    // Cycle 0 is a multiple of 600 too, but it adds nothing because the first game already has its
    // allowance. Cycle 300 is only the second half.
    M_world.updatePlayMode(modeOf("before_kick_off", GameTime(0, 0)), GameTime(0, 0));
    M_world.updatePlayMode(modeOf("before_kick_off", GameTime(300, 0)), GameTime(300, 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(M_world.freeformAllowedCount(), max);

    testing::internal::CaptureStderr();
    M_world.updatePlayMode(modeOf("before_kick_off", GameTime(600, 0)), GameTime(600, 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "coach: [600, 0] add new freeform allowed\n");
    EXPECT_EQ(M_world.freeformAllowedCount(), 2 * max);

    // Outside play_on only the allowance counts.
    EXPECT_TRUE(M_world.canSendFreeform());
    // Uses up exactly what two games allow, so the next send is refused until cycle 1200 brings
    // another allowance. The stopped count of 3 there does not prevent it.
    for (int i = 0; i < 2 * max; ++i) {
        M_world.incFreeformSendCount();
    }
    EXPECT_FALSE(M_world.canSendFreeform());
    testing::internal::CaptureStderr();
    M_world.updatePlayMode(modeOf("before_kick_off", GameTime(1200, 3)), GameTime(1200, 3));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(M_world.canSendFreeform());
}

TEST_F(GlobalWorldModelTest, FreeformDuringPlayOnOnlyInTheSendWindow)
{
    ASSERT_EQ(ServerParam::i().freeformWaitPeriod(), 600);
    ASSERT_EQ(ServerParam::i().freeformSendPeriod(), 20);

    // Not zero on purpose: the window is measured from the start of play_on and not from cycle 0,
    // so a period of 601 is cycle 701.
    const long start = 100;
    M_world.updatePlayMode(modeOf("play_on", GameTime(start, 0)), GameTime(start, 0));
    EXPECT_EQ(M_world.lastPlayOnStart(), start);

    // Past the first 600 cycles, sending is allowed while the period modulo 600 is below 20: 619
    // leaves 19 and passes, 620 leaves 20 and fails, 1200 leaves 0 and passes. Exactly 600 is
    // still too early.
    const std::pair<long, bool> cases[] = {
        {0, false},    {600, false}, {601, true},  {619, true},   {620, false},
        {1199, false}, {1200, true}, {1219, true}, {1220, false}, {1800, true},
    };
    for (const std::pair<long, bool>& c : cases) {
        const GameTime t(start + c.first, 0);
        testing::internal::CaptureStderr();
        // The view moves the model's time forward. The jumps between periods are reported as gaps,
        // which is expected here, so that output is thrown away.
        see(t, seeGlobal(t.cycle(), {}));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(M_world.canSendFreeform(), c.second) << "play-on period " << c.first;
    }
}

TEST_F(GlobalWorldModelTest, BallStatusByRegion)
{
    // Ball size 0.085, goal width 14.02: goal half width 7.07 with the post.
    const std::pair<Vector2D, BallStatus> cases[] = {
        {Vector2D(0.0, 0.0), Ball_InField},       {Vector2D(52.5, 34.0), Ball_InField},
        {Vector2D(-52.54, -34.04), Ball_InField}, {Vector2D(-52.56, 0.0), Ball_OutOfField},
        {Vector2D(-52.6, 0.0), Ball_GoalL},       {Vector2D(-52.6, 7.1), Ball_OutOfField},
        {Vector2D(-55.0, -7.0), Ball_GoalL},      {Vector2D(-55.03, 0.0), Ball_OutOfField},
        {Vector2D(52.6, 7.0), Ball_GoalR},        {Vector2D(52.58, 0.0), Ball_OutOfField},
        {Vector2D(0.0, 34.05), Ball_OutOfField},  {Vector2D(54.9, -7.0), Ball_GoalR},
    };

    // The cycle must advance for each case, because a view with a repeated time is not merged and
    // the old ball would be tested again.
    long cycle = 0;
    for (const std::pair<Vector2D, BallStatus>& c : cases) {
        see(GameTime(cycle, 0), seeGlobal(cycle, c.first, Vector2D(0.0, 0.0), {}));
        ++cycle;
        EXPECT_EQ(M_world.getBallStatus(), c.second) << c.first;
    }
}

TEST_F(GlobalWorldModelTest, KickablePlayerByItsType)
{
    const double default_area = ServerParam::i().defaultKickableArea();
    const double type1_area = PlayerTypeSet::i().get(1)->kickableArea();
    const double type9_area = PlayerTypeSet::i().get(9)->kickableArea();
    // Type 1 must reach clearly further than the default type and type 9 clearly less. Without
    // these margins the cases could not show which area was used.
    ASSERT_GT(type1_area, default_area + 0.05);
    ASSERT_LT(type9_area, default_area - 0.05);

    EXPECT_FALSE(M_world.existKickablePlayer());

    struct Case
    {
        int type;
        double dist;
        bool kickable;
    };
    // The limit itself is outside: a player at exactly the kickable distance cannot kick. An
    // unknown type uses the default area, so the distance that suits type 1 is too far for it.
    const Case cases[] = {
        {1, type1_area - 0.01, true},
        {1, type1_area, false},
        {Hetero_Unknown, type1_area - 0.01, false},
        {Hetero_Unknown, default_area - 0.001, true},
        {Hetero_Unknown, default_area, false},
        {9, default_area - 0.01, false},
        {9, type9_area - 0.001, true},
    };

    long cycle = 0;
    for (const Case& c : cases) {
        // The right side is used because its type stays as set. For the left side the next view
        // would replace it with the analyzer's answer. Left 2 is 30 away and never within reach.
        M_world.setPlayerType(RIGHT, 6, c.type);
        see(GameTime(cycle, 0), seeGlobal(cycle, {{"L", 2, -30, 0, 0, 0, 0, "", ""},
                                                  {"R", 6, c.dist, 0, 0, 0, 0, "", ""}}));
        ++cycle;
        EXPECT_EQ(M_world.existKickablePlayer(), c.kickable) << c.type << " at " << c.dist;
    }
}

TEST_F(GlobalWorldModelTest, NearestPlayerPrefersTheEarlierOnTies)
{
    EXPECT_EQ(M_world.getPlayerNearestTo(Vector2D(0.0, 0.0)), nullptr);

    see(GameTime(0, 0), seeGlobal(0, {{"L", 7, -3, 0, 0, 0, 0, "", ""},
                                      {"R", 7, 3, 0, 0, 0, 0, "", ""},
                                      {"R", 9, 0, 4, 0, 0, 0, "", ""}}));
    const GlobalWorldModel::PlayerPtrCont& left = M_world.playersLeft();
    const GlobalWorldModel::PlayerPtrCont& right = M_world.playersRight();

    // Left 7 and right 7 are both 3 away, so the one listed first in the message wins.
    EXPECT_EQ(M_world.getPlayerNearestTo(Vector2D(0.0, 0.0)), left[0]);
    EXPECT_EQ(M_world.getPlayerNearestTo(Vector2D(2.0, 0.0)), right[0]);
    EXPECT_EQ(M_world.getPlayerNearestTo(Vector2D(0.0, 3.0)), right[1]);
    // The closest player is 497 away, and the search gives up at such a distance instead of
    // returning whoever is nearest.
    EXPECT_EQ(M_world.getPlayerNearestTo(Vector2D(500.0, 0.0)), nullptr);
}

TEST_F(GlobalWorldModelTest, PrintsTimeBallAndPlayers)
{
    seeCaptured(GameTime(3, 0), seeGlobal(3, Vector2D(1.0, 2.5), Vector2D(0.5, 0.0),
                                          {{"L", 1, -50, 0, 0, 0, 90, " goalie", ""},
                                           {"R", 7, 10, -5, 0.25, 0, -45, "", " 30 k"}}));
    std::ostringstream os;
    M_world.print(os);
    // The arm and kick parts appear only for right 7, whose message carried " 30 k", and the "g"
    // only for the goalie.
    EXPECT_EQ(os.str(), "coach world [3, 0]\n"
                        "Ball: (1, 2.5) (0.5, 0)\n"
                        "Player (l 1 g) (-50, 0) (0, 0) 90 90\n"
                        "Player (r 7) (10, -5) (0.25, 0) -45 -45 arm:cycle=1dir=30 kicked\n");
}

// The captured match, fed as the trainer feeds it: the referee's play modes, and every visual
// message of a new time. Returns what went to standard error; check() runs after each update.
std::string replayCapturedMatch(GlobalWorldModel& world, GlobalVisualSensor& sensor,
                                const std::function<void()>& check)
{
    GameMode mode;
    // Cycle -1 never matches a real message, so the first message at cycle 0 starts with a stopped
    // count of 0.
    GameTime current(-1, 0);
    bool stopped = true; // the clock counts stopped cycles until the referee says otherwise
    std::string err;

    for (const std::string& line : fixtureMessages("v13_match_start.log")) {
        long cycle = -1;
        char text[64];
        // The width 63 leaves room for the terminating zero in text[64]. Lines that do not yield
        // both values are not referee messages and fall through to the visual check.
        if (std::sscanf(line.c_str(), "(hear referee %ld %63[^)]", &cycle, text) == 2) {
            // A referee message in the current cycle keeps the stopped count already reached; a
            // new cycle starts again at 0.
            current.assign(cycle, cycle == current.cycle() ? current.stopped() : 0);
            if (mode.update(text, current)) {
                stopped = mode.isServerCycleStoppedMode();
                world.updatePlayMode(mode, current);
            }
            continue;
        }
        if (std::sscanf(line.c_str(), "(see_global %ld ", &cycle) != 1) {
            continue;
        }
        // While the clock is stopped, each further view of the same cycle adds one: [0, 0], [0,
        // 1], [0, 2]. While it runs, a second view of a cycle gets the same time again and is
        // skipped below, as it would otherwise be reported as a missed cycle.
        current.assign(cycle, cycle == current.cycle() && stopped ? current.stopped() + 1 : 0);
        if (current == world.seeTime()) {
            continue;
        }

        testing::internal::CaptureStderr();
        sensor.parse(line.c_str(), 13.0, current);
        world.updateAfterSeeGlobal(sensor, current);
        err += testing::internal::GetCapturedStderr();
        check();
    }
    return err;
}

// The model ends up with exactly the last message's players, keeps a record for as long as its
// player stays, and counts marks over consecutive messages.
TEST_F(GlobalWorldModelTest, FollowsACapturedMatch)
{
    typedef std::pair<int, int> Key;
    std::map<Key, int> pointing_run;
    std::map<Key, int> tackle_run;
    std::map<Key, const GlobalPlayerObject*> address;
    int visual_updates = 0;
    int kicks = 0;

    const std::string err = replayCapturedMatch(M_world, M_sensor, [&]() {
        ++visual_updates;
        const std::vector<GlobalPlayerObject>& seen = M_sensor.players();
        // The loop below advances the sensor's iterator without an end check, so equal sizes are
        // required first. A failure leaves only this lambda, and the replay goes on.
        ASSERT_EQ(M_world.players().size(), seen.size()) << M_world.time();

        std::map<Key, const GlobalPlayerObject*> next_address;
        std::map<Key, int> next_pointing_run;
        std::map<Key, int> next_tackle_run;
        std::vector<GlobalPlayerObject>::const_iterator s = seen.begin();
        for (const GlobalPlayerObject& p : M_world.players()) {
            const Key key(s->side(), s->unum());
            ASSERT_EQ(Key(p.side(), p.unum()), key);
            EXPECT_EQ(p.pos().x, s->pos().x);
            EXPECT_EQ(p.vel().y, s->vel().y);
            EXPECT_EQ(p.body().degree(), s->body().degree());
            EXPECT_EQ(p.kicked(), s->kicked());
            kicks += s->kicked() ? 1 : 0;

            // A key missing from the old map reads as 0, so the first marked message gives 1. An
            // unmarked message resets the run to 0.
            next_pointing_run[key] = s->isPointing() ? pointing_run[key] + 1 : 0;
            next_tackle_run[key] = s->isTackling() ? tackle_run[key] + 1 : 0;
            EXPECT_EQ(p.pointtoCycle(), next_pointing_run[key]) << M_world.time();
            EXPECT_EQ(p.tackleCycle(), next_tackle_run[key]) << M_world.time();

            // Only players of the previous message are in this map, so someone who returns after
            // an absence may have a new record.
            if (address.count(key) != 0) {
                EXPECT_EQ(address[key], &p);
            }
            next_address[key] = &p;
            ++s;
        }
        // Swapping in the new maps drops players who were not in this message, so their runs start
        // afresh if they come back.
        address.swap(next_address);
        pointing_run.swap(next_pointing_run);
        tackle_run.swap(next_tackle_run);

        EXPECT_EQ(M_world.playersLeft().size(), 11u);
        EXPECT_EQ(M_world.playersRight().size(), 11u);
        for (const GlobalPlayerObject* p : M_world.playersLeft()) {
            EXPECT_EQ(p->side(), LEFT);
        }
    });

    // Guards against an empty replay, in which none of the checks inside the lambda would have
    // run.
    EXPECT_GT(visual_updates, 250);
    EXPECT_GT(kicks, 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(M_world.teamNameLeft(), "LeftTeam");
    EXPECT_EQ(M_world.teamNameRight(), "RightTeam");
    EXPECT_EQ(M_world.gameMode().type(), GameMode::PlayOn);
}

// In the captured match the server gave the left field players the types 1 to 10 in uniform
// number order. Watching them, the analyzer must never rule out a player's true type.
TEST_F(GlobalWorldModelTest, InfersTheOpponentTypesOfACapturedMatch)
{
    // Restarts the analyzer for all left players, who are the opponents of the neutral side.
    for (int unum = 1; unum <= MAX_PLAYER; ++unum) {
        M_world.setPlayerType(LEFT, unum, Hetero_Unknown);
    }

    // Stdout has a capture of its own, separate from stderr, so it can stay open while the replay
    // captures stderr for each update.
    testing::internal::CaptureStdout();
    const std::string err = replayCapturedMatch(M_world, M_sensor, []() {});
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(err, "");
    // Each determined type is the uniform number minus one. Players 3, 6 and 11 have no line
    // because the captured stretch does not settle their types.
    EXPECT_EQ(out, "[30, 0] RightTeam Coach: determined opponent 2 type = 1\n"
                   "[36, 0] RightTeam Coach: determined opponent 10 type = 9\n"
                   "[57, 0] RightTeam Coach: determined opponent 4 type = 3\n"
                   "[58, 0] RightTeam Coach: determined opponent 5 type = 4\n"
                   "[61, 0] RightTeam Coach: determined opponent 7 type = 6\n"
                   "[160, 0] RightTeam Coach: determined opponent 8 type = 7\n"
                   "[169, 0] RightTeam Coach: determined opponent 9 type = 8\n");

    // Player 1 was set to unknown as well, yet ends with the default type and without a line in
    // the output.
    EXPECT_EQ(M_world.heteroID(LEFT, 1), Hetero_Default);
    for (int unum = 2; unum <= MAX_PLAYER; ++unum) {
        const int type = M_world.heteroID(LEFT, unum);
        // Unknown is accepted because some types stay open, but a determined type has to be the
        // right one.
        EXPECT_TRUE(type == unum - 1 || type == Hetero_Unknown) << unum << ": " << type;
        const PlayerTypeAnalyzer::Data* data = M_world.playerTypeAnalyzer().opponentData(unum);
        // The flags are indexed by type id, and 0 means the type is still possible. This covers
        // undetermined players too: for player 3, entry 2 must still be 0.
        EXPECT_EQ(data->invalid_flags_[unum - 1], 0) << unum;
        EXPECT_EQ(data->invalid_flags_[0], 1) << unum; // one default player per team
    }
    EXPECT_EQ(M_world.heteroID(LEFT, 3), Hetero_Unknown);
    EXPECT_EQ(M_world.heteroID(RIGHT, 3), Hetero_Default);
}

} // namespace
