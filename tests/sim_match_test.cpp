// The stand-in simulator's match on its own: its players and its referee, driven by the
// trainer's own commands the way a drill sets up its episodes.

#include <gtest/gtest.h>

#ifndef BRELA_SIM_SERVER_CORE

// Plays the simulator's match inside the test process, with no program or socket in between. Drill
// owns the match and the command handler, sends every setup through that handler as trainer text,
// and records what the match reports back through MatchEvents. A test places ball and players,
// changes the play mode, then advances the match itself with stepUntilCall, and judges by the
// recorded calls and notes, the players' flags or the global view. playEpisode and playDrill
// repeat that cycle to count how drills end. When the simulator core is not built, a single
// skipped test remains.
TEST(SimMatch, NotBuilt)
{
    GTEST_SKIP() << "the stand-in simulator is built with the tools (BRELA_BUILD_TOOLS)";
}

#else

#include "match.h"
#include "params.h"
#include "protocol.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using brela::Vector2D;
using simserver::Match;
using simserver::TeamSetup;

namespace {

const char* const LEFT = "LeftTeam";
const char* const RIGHT = "RightTeam";

//! a match with its referee's calls and log events recorded, spoken to in the trainer's words
class Drill : public simserver::MatchEvents
{
public:
    // The cycle is kept with the text so that a test can check that two calls came at the same
    // moment, or that the clock stood still between them.
    struct Call
    {
        long cycle;
        std::string text;

        bool operator==(const Call& other) const
        {
            return cycle == other.cycle && text == other.text;
        }
    };

    std::vector<Call> calls;
    // Log events as plain text, for example "reach LeftTeam 2". A test clears the list to judge
    // what follows from then on.
    std::vector<std::string> notes;

private:
    // Members are built in this order and destroyed in reverse, so the protocol, which is built on
    // the match, is gone before the match is.
    simserver::Rng M_rng;
    simserver::ParamSet M_sparam;
    std::unique_ptr<Match> M_match;
    std::unique_ptr<simserver::Protocol> M_protocol;

public:
    // Fields each side by a count, with an empty list of numbers. The schedule ends at cycle
    // 100000, has 0 for half time, which means none is called, and no extra time, so the clock
    // does not get in a drill's way.
    Drill(int left_players, int left_goalie, int right_players, int right_goalie,
          std::uint32_t seed = 1)
        : Drill(TeamSetup{LEFT, left_players, left_goalie, {}},
                TeamSetup{RIGHT, right_players, right_goalie, {}},
                simserver::Schedule{100000, 0, false}, seed)
    {}

    // The seed starts the generator that the player types are drawn from and that the match is
    // given as well, so it settles both. The match must exist before the protocol is built on it.
    Drill(const TeamSetup& left, const TeamSetup& right, const simserver::Schedule& schedule,
          std::uint32_t seed = 1)
        : M_rng(seed)
        , M_sparam(simserver::makeServerParams())
    {
        const simserver::ParamSet pparam = simserver::makePlayerParams();
        M_match = std::make_unique<Match>(simserver::Physics::from(M_sparam),
                                          simserver::makePlayerTypes(M_sparam, pparam, M_rng), left,
                                          right, schedule, M_rng, *this);
        M_protocol = std::make_unique<simserver::Protocol>(*M_match, 13.0);
    }

    void refereeSays(const std::string& mode_text) override
    {
        // M_match is still null while Match's constructor runs, so the referee must make no call
        // before construction is over.
        calls.push_back({M_match->cycle(), mode_text});
    }
    void note(const std::string& event) override { notes.push_back(event); }

    const Match& match() const { return *M_match; }

    const Match::Player& player(const char* team, int unum) const
    {
        // The team is compared by address, not by text: pass LEFT or RIGHT themselves. A different
        // pointer, even to the same letters, may be taken for the right side.
        const int side = team == LEFT ? 1 : -1;
        for (const Match::Player& p : M_match->players()) {
            if (p.side == side && p.unum == unum) {
                return p;
            }
        }
        // A number that is not fielded fails the test without stopping it. The first player is
        // returned because a reference is needed, so at least one player must be on the field.
        ADD_FAILURE() << "no player " << team << " " << unum;
        return M_match->players().front();
    }

    std::string reply(const std::string& text) { return M_protocol->handle(text).reply; }

    void command(const std::string& text)
    {
        const std::string answer = reply(text);
        // Replies differ after "(ok", so just these three characters are compared. A warning or an
        // error fails here, next to the command that caused it, and not later as an odd match.
        EXPECT_EQ(answer.compare(0, 3, "(ok"), 0) << text << ": " << answer;
    }

    void moveBall(double x, double y, double vx = 0.0, double vy = 0.0)
    {
        char text[128];
        // The 0 between position and velocity is the angle: the command's form wants one before a
        // velocity can follow. The format rounds to two decimals, so finer positions do not reach
        // the match.
        std::snprintf(text, sizeof(text), "(move (ball) %.2f %.2f 0 %.2f %.2f)", x, y, vx, vy);
        command(text);
    }

    void movePlayer(const char* team, int unum, double x, double y)
    {
        char text[128];
        // Each side faces the goal it attacks, 0 degrees for the left and 180 for the right. No
        // velocity is sent, so a player moved while running keeps the one it had.
        std::snprintf(text, sizeof(text), "(move (player %s %d) %.2f %.2f %d)", team, unum, x, y,
                      team == LEFT ? 0 : 180);
        command(text);
    }

    //! steps until the referee calls anything but play_on; the calls of that step, or none
    //! when the match went on for max_steps (calls keeps them all)
    std::vector<Call> stepUntilCall(int max_steps)
    {
        for (int i = 0; i < max_steps; ++i) {
            // Counted just before the step, so calls made earlier by a command, such as the
            // play_on of a change_mode, are not among those returned.
            const std::size_t before = calls.size();
            M_match->step();
            const std::vector<Call> made(calls.begin() + before, calls.end());
            for (const Call& c : made) {
                if (c.text != "play_on") {
                    // The step's calls are returned together, play_on included: a dropped ball
                    // gives drop_ball and play_on. A step whose one call is play_on does not end
                    // the search.
                    return made;
                }
            }
        }
        return std::vector<Call>();
    }

    //! the whole state a trainer sees, as the global view words it
    std::string view() const
    {
        std::string out;
        M_match->appendView(out, "see_global", true);
        return out;
    }
};

std::vector<std::string> textsOf(const std::vector<Drill::Call>& calls)
{
    std::vector<std::string> texts;
    for (const Drill::Call& c : calls) {
        texts.push_back(c.text);
    }
    return texts;
}

} // namespace

TEST(SimMatchPlayers, AShotFromCloseInFrontOfAnEmptyGoalGoesIn)
{
    const struct
    {
        double x;
        double y;
    } spots[] = {{41.0, 0.0}, {42.0, 5.0}, {41.5, -6.0}};
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        for (const auto& at : spots) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " at " + std::to_string(at.x) + " " +
                         std::to_string(at.y));
            Drill drill(1, 0, 0, 0, seed);
            drill.moveBall(at.x, at.y);
            // 0.6 m behind the ball is within kicking reach, so the player can shoot in the very
            // first step.
            drill.movePlayer(LEFT, 1, at.x - 0.6, at.y);
            drill.command("(change_mode play_on)");

            // at once and at full speed
            EXPECT_TRUE(drill.stepUntilCall(1).empty());
            EXPECT_TRUE(drill.player(LEFT, 1).kicked);
            // The kick gives the top speed of 3.0 and the same step then decays it by 0.94, which
            // leaves 2.82.
            EXPECT_NEAR(drill.match().ballVel().r(), 3.0 * 0.94, 1e-9);
            // Twenty steps are ample. Shot straight ahead from x 41, the ball is at 44.00, 46.82,
            // 49.47, 51.96 and 54.30 after one to five cycles, and the goal line is at 52.5.
            const std::vector<Drill::Call> calls = drill.stepUntilCall(20);
            ASSERT_EQ(textsOf(calls), std::vector<std::string>{"goal_l_1"});

            // the clock stands still after the goal
            const long cycle = drill.match().cycle();
            EXPECT_TRUE(drill.stepUntilCall(10).empty());
            EXPECT_EQ(drill.match().cycle(), cycle);
        }
    }
}

TEST(SimMatchPlayers, AFreeHolderDribblesKeepingTheBallWithinReach)
{
    Drill drill(1, 0, 1, 0);
    // The one opponent starts about 36 m from the ball, so the holder is under no pressure during
    // these 15 steps.
    drill.movePlayer(RIGHT, 1, -40.0, 30.0);
    drill.moveBall(-20.0, 0.0);
    drill.movePlayer(LEFT, 1, -20.6, 0.0);
    drill.command("(change_mode play_on)");
    // Copied out as a number, because player() returns a reference into the match and the next
    // step moves what it refers to.
    double last_x = drill.player(LEFT, 1).pos.x;
    for (int i = 0; i < 15; ++i) {
        EXPECT_TRUE(drill.stepUntilCall(1).empty());
        const Match::Player& holder = drill.player(LEFT, 1);
        EXPECT_TRUE(holder.kicked) << "step " << i;
        EXPECT_TRUE(holder.at_ball) << "step " << i;
        EXPECT_GT(holder.pos.x, last_x + 0.3) << "step " << i;
        last_x = holder.pos.x;
    }
}

TEST(SimMatchPlayers, APressedHolderPassesToTheOpenTeammateWhoGetsTheBall)
{
    for (std::uint32_t seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Drill drill(3, 0, 2, 0, seed);
        drill.moveBall(0.5, 0.0);
        drill.movePlayer(LEFT, 1, 0.0, 0.0);
        drill.movePlayer(LEFT, 2, -8.0, 12.0); // open
        drill.movePlayer(LEFT, 3, 9.0, -3.0);  // marked
        drill.movePlayer(RIGHT, 1, 3.0, 1.0);  // closing in on the holder
        drill.movePlayer(RIGHT, 2, 10.0, -4.0);
        drill.command("(change_mode play_on)");

        EXPECT_TRUE(drill.stepUntilCall(1).empty());
        EXPECT_TRUE(drill.player(LEFT, 1).kicked);
        const Vector2D vel = drill.match().ballVel();
        // From the ball at (0.5, 0) the open teammate lies at (-8.5, 12), about 125 degrees, and
        // the marked one at (8.5, -3), about -19 degrees. Five degrees of tolerance tell a pass to
        // the first from a pass to the second or a run at the goal.
        const double towards_mate =
            (vel.th() - (Vector2D(-8.0, 12.0) - Vector2D(0.5, 0.0)).th()).abs();
        EXPECT_LT(towards_mate, 5.0) << "a pass, not a dribble: " << vel.x << " " << vel.y;

        // Notes from the setup and from the kick itself are dropped, so that the first one left
        // names whoever gets to the ball next.
        drill.notes.clear();
        for (int i = 0; i < 20 && drill.notes.empty(); ++i) {
            drill.stepUntilCall(1);
        }
        ASSERT_FALSE(drill.notes.empty());
        EXPECT_EQ(drill.notes.front(), "reach LeftTeam 2");
    }
}

// The real server keeps a moved player's velocity unless the move gives one; the stand-in's
// players carry theirs from step to step, so a runner moved without one drifts on.
TEST(SimMatchPlayers, AMoveKeepsTheVelocityUnlessItGivesOne)
{
    // a full dash of the default type from rest: dash_power_rate 0.006 x max_dash_power 100
    const double dash = 0.6;
    const Vector2D put(-10.0, 0.0);
    const struct
    {
        const char* move;
        bool keeps;
        // An angle alone, as in the second case, still leaves the velocity as it was. The vel
        // column is read just where keeps is false.
        Vector2D vel;
    } cases[] = {
        {"(move (player LeftTeam 1) -10 0)", true, {}},
        {"(move (player LeftTeam 1) -10 0 0)", true, {}},
        {"(move (player LeftTeam 1) -10 0 0 0 0)", false, {0.0, 0.0}},
        {"(move (player LeftTeam 1) -10 0 0 0.3 -0.2)", false, {0.3, -0.2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.move);
        Drill drill(1, 0, 0, 0);
        drill.moveBall(30.0, 0.0);
        drill.movePlayer(LEFT, 1, 0.0, 0.0);
        drill.command("(change_mode play_on)");
        // Ten steps of running towards the ball at x 30 build up a velocity that the move can then
        // keep or replace.
        for (int i = 0; i < 10; ++i) {
            EXPECT_TRUE(drill.stepUntilCall(1).empty());
        }
        const Vector2D running = drill.player(LEFT, 1).vel;
        ASSERT_GT(running.x, 0.3) << "running for the ball";

        drill.command(c.move);
        const Match::Player& p = drill.player(LEFT, 1);
        EXPECT_EQ(p.pos.x, put.x);
        EXPECT_EQ(p.pos.y, put.y);
        EXPECT_EQ(p.vel.x, c.keeps ? running.x : c.vel.x);
        EXPECT_EQ(p.vel.y, c.keeps ? running.y : c.vel.y);

        drill.stepUntilCall(1);
        // With more than 0.3 carried over, a dash of 0.6 covers more than 0.9, clear of the 0.7
        // asked for. From a standstill it cannot exceed 0.6. The case that gives 0.3 -0.2 is
        // checked by its velocity and not by distance.
        const double gone = drill.player(LEFT, 1).pos.dist(put);
        if (c.keeps) {
            EXPECT_GT(gone, dash + 0.1) << "carried on by its velocity";
        }
        else if (c.vel.r() == 0.0) {
            EXPECT_LE(gone, dash + 1e-9) << "a dash from rest";
        }
    }
}

// A drill fields the players it lists, whatever their numbers; a goalkeeper other than number 1
// keeps goal and catches as one.
TEST(SimMatchPlayers, OnlyTheListedNumbersTakeTheField)
{
    // The numbers in the last field decide who plays, even with a player count of 0. The right
    // side's third field makes its number 3 the goalkeeper.
    Drill drill(TeamSetup{LEFT, 0, 0, {2, 5}}, TeamSetup{RIGHT, 0, 3, {3}},
                simserver::Schedule{100000, 0, false});
    std::vector<std::string> fielded;
    for (const Match::Player& p : drill.match().players()) {
        fielded.push_back((p.side > 0 ? "l " : "r ") + std::to_string(p.unum) +
                          (p.goalie ? " goalie" : ""));
    }
    EXPECT_EQ(fielded, (std::vector<std::string>{"l 2", "l 5", "r 3 goalie"}));
    EXPECT_EQ(drill.reply("(move (player LeftTeam 1) 0 0)"), "(warning no_such_player)");
    EXPECT_EQ(drill.reply("(move (player RightTeam 1) 0 0)"), "(warning no_such_player)");
    // The reply is compared in full to show that a listed number other than 1 is known to this
    // command too.
    EXPECT_EQ(drill.reply("(change_player_type LeftTeam 5 2)"),
              "(ok change_player_type LeftTeam 5 2)");
    const std::string view = drill.view();
    EXPECT_NE(view.find("((p \"RightTeam\" 3 goalie)"), std::string::npos) << view;
    EXPECT_EQ(view.find("((p \"LeftTeam\" 1)"), std::string::npos) << view;

    drill.movePlayer(LEFT, 2, -30.0, 0.0);
    drill.movePlayer(LEFT, 5, -30.0, 10.0);
    drill.movePlayer(RIGHT, 3, 50.0, 0.0);
    // Rolls straight at the keeper from 10 m away at speed 2, which brings it into reach well
    // within the ten steps allowed below.
    drill.moveBall(40.0, 0.0, 2.0, 0.0);
    drill.command("(change_mode play_on)");
    EXPECT_EQ(textsOf(drill.stepUntilCall(10)),
              (std::vector<std::string>{"goalie_catch_ball_r", "free_kick_r"}));
}

TEST(SimMatchKeeper, CatchesInItsAreaWithTwoCallsInOneCycleAndNotOutsideIt)
{
    const struct
    {
        const char* what;
        Vector2D keeper;
        Vector2D ball;
        Vector2D vel;
        bool caught;
    } cases[] = {
        {"a ball rolling at it", {50.0, 0.0}, {40.0, 0.0}, {2.0, 0.0}, true},
        {"a ball lying beyond its kickable area but within catchable_area_l",
         {50.0, 0.0},
         {48.9, 0.3},
         {0.0, 0.0},
         true},
        {"a ball on the edge of its area", {37.0, 10.0}, {36.2, 10.0}, {0.0, 0.0}, true},
        {"a ball just out of its area", {36.6, 0.0}, {35.8, 0.0}, {0.0, 0.0}, false},
        {"a ball beside its area", {48.0, 19.5}, {48.0, 20.5}, {0.0, 0.0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Drill drill(1, 0, 1, 1);
        drill.movePlayer(LEFT, 1, 0.0, 0.0);
        drill.movePlayer(RIGHT, 1, c.keeper.x, c.keeper.y);
        drill.moveBall(c.ball.x, c.ball.y, c.vel.x, c.vel.y);
        drill.command("(change_mode play_on)");

        // A ball that lies in reach from the start would be caught in the first steps, so three
        // without a call are enough to show that there is no catch.
        const std::vector<Drill::Call> calls = drill.stepUntilCall(c.caught ? 10 : 3);
        if (!c.caught) {
            EXPECT_EQ(textsOf(calls), std::vector<std::string>{});
            continue;
        }
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].text, "goalie_catch_ball_r");
        EXPECT_EQ(calls[1].text, "free_kick_r");
        // Both calls carry one cycle: a client that acts on the first must expect the second
        // without the clock moving.
        EXPECT_EQ(calls[0].cycle, calls[1].cycle);
        EXPECT_EQ(drill.match().ballVel().r(), 0.0);
        EXPECT_LE(drill.match().ballPos().dist(drill.player(RIGHT, 1).pos), 1.2);

        // the keeper then plays the free kick itself
        drill.calls.clear();
        // stepUntilCall returns nothing for a step whose one call is play_on, so the restart is
        // looked for in the recorded calls instead.
        for (int i = 0; i < 3 && drill.calls.empty(); ++i) {
            EXPECT_TRUE(drill.stepUntilCall(1).empty());
        }
        EXPECT_EQ(textsOf(drill.calls), std::vector<std::string>{"play_on"});
        EXPECT_TRUE(drill.player(RIGHT, 1).kicked);
    }
}

// A defender under pressure with no field teammate to pass to sometimes plays the ball back to
// its keeper, who catches it: the real server then calls a back pass and, after a stopped
// while, an indirect free kick for the attackers.
TEST(SimMatchKeeper, CatchingATeammatesPassIsABackPass)
{
    // Whether the defender plays the ball back depends on the seed. Seeds that end another way are
    // skipped, and the count at the end makes sure that the checks ran at least once.
    int back_passes = 0;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        Drill drill(1, 0, 2, 1, seed);
        drill.movePlayer(RIGHT, 1, 50.0, 0.0);
        drill.movePlayer(RIGHT, 2, 42.0, 10.0);
        drill.moveBall(41.4, 10.0);
        drill.movePlayer(LEFT, 1, 39.0, 10.5);
        drill.command("(change_mode play_on)");

        const std::vector<Drill::Call> calls = drill.stepUntilCall(60);
        if (textsOf(calls) != std::vector<std::string>{"goalie_catch_ball_r", "back_pass_r"}) {
            continue;
        }
        ++back_passes;
        SCOPED_TRACE("seed " + std::to_string(seed));
        EXPECT_EQ(calls[0].cycle, calls[1].cycle);
        // One step more than the pause, so that the step that gives the free kick is still inside
        // the search.
        const std::vector<Drill::Call> restart = drill.stepUntilCall(Match::FOUL_PAUSE + 1);
        ASSERT_EQ(restart.size(), 1u);
        EXPECT_EQ(restart[0].text, "indirect_free_kick_l");
        EXPECT_EQ(restart[0].cycle, calls[0].cycle) << "the clock stood still";
    }
    EXPECT_GT(back_passes, 0);
}

TEST(SimMatchReferee, ABallOverTheTouchLineGivesAKickInWhereItCrossed)
{
    const struct
    {
        const char* what;
        std::function<void(Drill&)> setUp;
        const char* call;
        Vector2D spot;
    } cases[] = {
        {"the trainer's ball in the right half",
         [](Drill& d) { d.moveBall(10, 30, 1, 2); },
         "kick_in_l",
         {12.0, 34.0}},
        {"the trainer's ball in the left half",
         [](Drill& d) { d.moveBall(-10, -30, -1, -2); },
         "kick_in_r",
         {-12.0, -34.0}},
        {"a left player's pass to a teammate standing off the field",
         [](Drill& d) {
             d.moveBall(0.0, 30.6);
             d.movePlayer(LEFT, 1, 0.0, 30.0);
             d.movePlayer(LEFT, 2, 0.0, 38.9);
             d.movePlayer(RIGHT, 1, -2.5, 30.0);
         },
         "kick_in_r",
         {0.0, 34.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Drill drill(2, 0, 1, 0);
        drill.movePlayer(LEFT, 1, -30.0, 0.0);
        drill.movePlayer(LEFT, 2, -30.0, 10.0);
        drill.movePlayer(RIGHT, 1, 30.0, 0.0);
        // Runs after the default places are set, so a case can put its players elsewhere. Before
        // this move they stand too far off to touch the ball.
        c.setUp(drill);
        drill.command("(change_mode play_on)");

        EXPECT_EQ(textsOf(drill.stepUntilCall(10)), std::vector<std::string>{c.call});
        EXPECT_NEAR(drill.match().ballPos().x, c.spot.x, 0.6);
        EXPECT_EQ(drill.match().ballPos().y, c.spot.y);
        EXPECT_EQ(drill.match().ballVel().r(), 0.0);
    }
}

// A set play that nobody takes, here a kick-in for a side with no player on the field, would
// stop the match for good: the referee drops the ball where it is after drop_ball_time cycles.
TEST(SimMatchReferee, ASetPlayNobodyTakesEndsInADroppedBall)
{
    Drill drill(1, 0, 0, 0);
    drill.movePlayer(LEFT, 1, -30.0, 0.0);
    drill.moveBall(10.0, 34.0);
    drill.command("(change_mode kick_in_r)");
    // The waiting time is counted from the call, so the cycle is kept here rather than assumed to
    // be 0.
    const long called = drill.match().cycle();

    const std::vector<Drill::Call> calls = drill.stepUntilCall(150);
    EXPECT_EQ(textsOf(calls), (std::vector<std::string>{"drop_ball", "play_on"}));
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().cycle - called, 100); // the announced drop_ball_time
    EXPECT_EQ(drill.match().kind(), Match::PLAY_ON);
    EXPECT_LE(drill.match().ballPos().y, 34.0);

    // the left player may play it now
    EXPECT_TRUE(drill.stepUntilCall(60).empty());
    // The player was placed at (-30, 0), about 52.5 m from (10, 34), so even from there 60 steps
    // of nearly 0.9 m each bring the ball within reach.
    EXPECT_TRUE(drill.player(LEFT, 1).at_ball);
}

TEST(SimMatchReferee, TheTrainerRestartsPlayAtOnceAfterAnyCall)
{
    const struct
    {
        const char* call;
        std::function<void(Drill&)> cause;
    } cases[] = {
        {"goal_l_1", [](Drill& d) { d.moveBall(50.0, 3.0, 3.0, 0.0); }},
        {"goalie_catch_ball_r", [](Drill& d) { d.moveBall(48.9, 0.0); }},
        {"kick_in_r", [](Drill& d) { d.moveBall(-20.0, -33.5, 0.0, -2.0); }},
        {"back_pass_r", [](Drill& d) { d.command("(change_mode back_pass_r)"); }},
        {"offside_l", [](Drill& d) { d.command("(change_mode offside_l)"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        Drill drill(1, 0, 1, 1);
        drill.movePlayer(LEFT, 1, 0.0, 0.0);
        drill.movePlayer(RIGHT, 1, 50.0, 0.0);
        drill.command("(change_mode play_on)");
        drill.stepUntilCall(1);
        // Drops the play_on and whatever the first step brought, so that the front of the list is
        // the call under test.
        drill.calls.clear();
        c.cause(drill);
        drill.stepUntilCall(3);
        ASSERT_FALSE(drill.calls.empty());
        ASSERT_EQ(drill.calls.front().text, c.call);
        const long cycle = drill.match().cycle();

        drill.calls.clear();
        drill.moveBall(-10.0, 5.0);
        drill.movePlayer(LEFT, 1, -11.0, 5.0);
        drill.command("(change_mode play_on)");
        // The command makes this call itself, before any step is taken.
        EXPECT_EQ(textsOf(drill.calls), std::vector<std::string>{"play_on"});
        drill.stepUntilCall(1);
        EXPECT_EQ(drill.match().kind(), Match::PLAY_ON);
        // Exactly one cycle on: nothing of the pause that the call had started is left over.
        EXPECT_EQ(drill.match().cycle(), cycle + 1);
        EXPECT_TRUE(drill.player(LEFT, 1).kicked);
    }
}

// What a drill ends in, judged from what its trainer sees: the referee's calls, the ball and
// who has it within reach.
enum class Outcome
{
    GOAL,
    KEEPER_CATCH,
    DEFENDER_KEEPS, //!< a defender has the ball within reach for a few cycles running
    OUT_OF_FIELD,
    OUT_OF_REGION,
    OTHER_STOP,
    OUT_OF_TIME,
};

Outcome playEpisode(Drill& drill, int cycles, const std::function<bool(const Vector2D&)>& inRegion)
{
    const int defender_cycles = 3;
    // Counts cycles in a row in which some right player, the keeper included, has the ball in
    // reach. It need not be the same one throughout.
    int held = 0;
    for (int i = 0; i < cycles; ++i) {
        const std::vector<Drill::Call> calls = drill.stepUntilCall(1);
        for (const Drill::Call& c : calls) {
            // "goal_kick_r" also begins with "goal_" and must not count as a goal, hence the
            // second comparison.
            if (c.text.compare(0, 5, "goal_") == 0 && c.text.compare(0, 9, "goal_kick") != 0) {
                return Outcome::GOAL;
            }
        }
        // Needs exactly this pair. A catch followed by back_pass_r falls through to OTHER_STOP.
        if (calls.size() == 2 && calls[0].text == "goalie_catch_ball_r" &&
            calls[1].text == "free_kick_r") {
            return Outcome::KEEPER_CATCH;
        }
        for (const Drill::Call& c : calls) {
            for (const char* out : {"kick_in", "corner_kick", "goal_kick"}) {
                if (c.text.compare(0, std::string(out).size(), out) == 0) {
                    return Outcome::OUT_OF_FIELD;
                }
            }
        }
        if (!calls.empty()) {
            return Outcome::OTHER_STOP;
        }
        bool defender = false;
        for (const Match::Player& p : drill.match().players()) {
            defender = defender || (p.side < 0 && p.at_ball);
        }
        held = defender ? held + 1 : 0;
        if (held >= defender_cycles) {
            return Outcome::DEFENDER_KEEPS;
        }
        // Looked at last, so a referee's call or a defender's third cycle wins over a ball that
        // leaves the region in the same step.
        if (!inRegion(drill.match().ballPos())) {
            return Outcome::OUT_OF_REGION;
        }
    }
    return Outcome::OUT_OF_TIME;
}

std::map<Outcome, int> playDrill(Drill& drill, int episodes, int cycles,
                                 const std::function<void(Drill&, simserver::Rng&)>& setUp,
                                 const std::function<bool(const Vector2D&)>& inRegion)
{
    // A generator apart from the match's own: the starting places do not depend on how many
    // numbers the play uses up.
    simserver::Rng draw(7);
    std::map<Outcome, int> outcomes;
    for (int e = 0; e < episodes; ++e) {
        drill.command("(recover)");
        setUp(drill, draw);
        drill.command("(change_mode play_on)");
        // A missing key starts at 0. The same holds for the tests that look up an outcome, so one
        // that never came reads as 0 instead of failing the lookup.
        ++outcomes[playEpisode(drill, cycles, inRegion)];
    }
    return outcomes;
}

// The drills a research setup runs against the stand-in, each with only its own players on the
// field: every outcome the drill knows has to come up now and then.
TEST(SimMatchDrills, EveryOutcomeOfEachDrillHappens)
{
    const auto anywhere = [](const Vector2D&) { return true; };
    {
        SCOPED_TRACE("half-field attack");
        Drill drill(3, 0, 3, 1, 11);
        const auto setUp = [](Drill& d, simserver::Rng& r) {
            const double x = r.uniform(26.0, 37.0);
            const double y = r.uniform(-13.0, 15.0);
            d.moveBall(x, y);
            d.movePlayer(LEFT, 1, x - 0.6, y);
            d.movePlayer(LEFT, 2, x - 5.0, y + r.uniform(6.0, 11.0));
            d.movePlayer(LEFT, 3, x - 5.0, y - r.uniform(6.0, 11.0));
            d.movePlayer(RIGHT, 1, 50.0, r.uniform(-3.0, 3.0));
            d.movePlayer(RIGHT, 2, r.uniform(40.0, 46.0), r.uniform(2.0, 10.0));
            d.movePlayer(RIGHT, 3, r.uniform(40.0, 46.0), r.uniform(-10.0, -2.0));
        };
        std::map<Outcome, int> outcomes =
            playDrill(drill, 600, 200, setUp, [](const Vector2D& b) { return b.x >= 0.0; });
        // OUT_OF_TIME is left out, as the drill does not have to run into its limit.
        for (const Outcome o : {Outcome::GOAL, Outcome::KEEPER_CATCH, Outcome::DEFENDER_KEEPS,
                                Outcome::OUT_OF_FIELD, Outcome::OUT_OF_REGION, Outcome::OTHER_STOP})
        {
            EXPECT_GT(outcomes[o], 0) << "outcome " << static_cast<int>(o);
        }
        // 480 of 600: defenders that win the ball nearly every time would leave too little of the
        // other endings.
        EXPECT_LT(outcomes[Outcome::DEFENDER_KEEPS], 600 * 8 / 10);
    }
    {
        SCOPED_TRACE("keepaway");
        Drill drill(3, 0, 2, 0, 12);
        const auto setUp = [](Drill& d, simserver::Rng& r) {
            // The ball starts at y between -10 and -8, so this shift never puts it outside the
            // square that ends the episode.
            const double shift = r.uniform(-1.0, 1.0);
            d.moveBall(-9.0, -9.0 + shift);
            d.movePlayer(LEFT, 1, -9.5, -9.5 + shift);
            d.movePlayer(LEFT, 2, 9.5, -9.5);
            d.movePlayer(LEFT, 3, -9.5, 9.5);
            d.movePlayer(RIGHT, 1, 9.5, 9.5);
            d.movePlayer(RIGHT, 2, 8.5, 9.5);
        };
        const auto inSquare = [](const Vector2D& b) {
            return std::fabs(b.x) <= 10.0 && std::fabs(b.y) <= 10.0;
        };
        std::map<Outcome, int> outcomes = playDrill(drill, 200, 300, setUp, inSquare);
        EXPECT_GT(outcomes[Outcome::DEFENDER_KEEPS], 0);
        EXPECT_GT(outcomes[Outcome::OUT_OF_REGION], 0);
    }
    {
        SCOPED_TRACE("shot on goal");
        Drill drill(1, 0, 1, 1, 13);
        const auto setUp = [](Drill& d, simserver::Rng& r) {
            const double x = r.uniform(25.0, 35.0);
            const double y = r.uniform(-15.0, 15.0);
            d.moveBall(x, y);
            d.movePlayer(LEFT, 1, x - 0.6, y);
            d.movePlayer(RIGHT, 1, 50.0, r.uniform(-3.0, 3.0));
        };
        std::map<Outcome, int> outcomes = playDrill(drill, 300, 200, setUp, anywhere);
        // At least 61 of the 300 shots each way, so that neither the shooter nor the keeper wins
        // nearly always.
        EXPECT_GT(outcomes[Outcome::GOAL], 300 / 5);
        EXPECT_GT(outcomes[Outcome::KEEPER_CATCH], 300 / 5);
        EXPECT_GT(outcomes[Outcome::OUT_OF_FIELD], 0) << "a shot wide of the post";
    }
}

// The referee's schedule with nobody on the field, the trainer kicking off whenever the clock
// stands still: half time, then at the end a draw goes into extra time (a ball nobody plays is
// dropped every drop_ball_time cycles) when asked for, and ends otherwise.
TEST(SimMatchReferee, HalfTimeAndExtraTimeWaitForTheKickOff)
{
    using Calls = std::vector<Drill::Call>;
    Calls level_extra = {{0, "kick_off_l"},  {30, "half_time"},     {30, "before_kick_off"},
                         {30, "kick_off_r"}, {60, "time_extended"}, {60, "before_kick_off"},
                         {60, "kick_off_l"}, {160, "drop_ball"},    {160, "play_on"}};
    // Nobody plays the ball, so it is dropped every 100 cycles after the kick-off at 60. Extra
    // time is 2 x 100 s of 10 cycles each, 2000 cycles, and ends at 2060, where a last drop comes
    // before time_over.
    for (long cycle = 260; cycle <= 2060; cycle += 100) {
        level_extra.push_back({cycle, "drop_ball"});
        level_extra.push_back({cycle, "play_on"});
    }
    level_extra.push_back({2060, "time_over"}); // 2 extra halves of 100 s
    const Calls regular = {{0, "kick_off_l"},
                           {30, "half_time"},
                           {30, "before_kick_off"},
                           {30, "kick_off_r"},
                           {60, "time_over"}};
    // The ball is put at x 48 in cycle 10 with speed 3: 51 in cycle 11, 53.82 in cycle 12, past
    // the line at 52.5. From 12 to 60 are 48 cycles, too few for a dropped ball.
    const Calls goal = {{0, "kick_off_l"},
                        {10, "play_on"},
                        {12, "goal_l_1"},
                        {12, "kick_off_r"},
                        {60, "time_over"}};
    const struct
    {
        const char* what;
        simserver::Schedule schedule;
        bool score;
        Calls calls;
    } cases[] = {
        {"a draw with extra time", {60, 30, true}, false, level_extra},
        {"a draw without extra time", {60, 30, false}, false, regular},
        {"a win with extra time", {60, 0, true}, true, goal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Drill drill(TeamSetup{LEFT, 0, 0, {}}, TeamSetup{RIGHT, 0, 0, {}}, c.schedule);
        // The bound ends the test should the match never finish. It has to cover stopped steps as
        // well as the 2060 cycles of the longest case.
        for (int i = 0; i < 5000 && !drill.match().over(); ++i) {
            if (drill.match().kind() == Match::BEFORE_KICK_OFF) {
                const long cycle = drill.match().cycle();
                // Three steps without a kick-off show that the wait is open-ended. The same branch
                // handles the start, half time and the start of extra time.
                for (int k = 0; k < 3; ++k) {
                    drill.stepUntilCall(1);
                }
                ASSERT_EQ(drill.match().cycle(), cycle) << "the clock stands still";
                drill.command("(start)");
            }
            // Waits until the kick-off has been given. The change to play_on ends the set play, so
            // the ball is put there once.
            if (c.score && drill.match().cycle() == 10 && drill.match().kind() == Match::SET_PLAY) {
                drill.command("(change_mode play_on)");
                drill.moveBall(48.0, 0.0, 3.0, 0.0);
            }
            drill.stepUntilCall(1);
        }
        EXPECT_TRUE(drill.match().over());
        EXPECT_EQ(drill.calls, c.calls);
    }
}

TEST(SimMatchRun, TheSameSeedPlaysTheSameMatch)
{
    const auto play = [](std::uint32_t seed) {
        Drill drill(11, 1, 11, 1, seed);
        std::vector<std::string> record;
        for (int episode = 0; episode < 4; ++episode) {
            drill.moveBall(30.0, 5.0 - 3.0 * episode);
            drill.movePlayer(LEFT, 9, 29.4, 5.0 - 3.0 * episode);
            drill.command("(change_mode play_on)");
            for (int i = 0; i < 80; ++i) {
                for (const Drill::Call& c : drill.stepUntilCall(1)) {
                    record.push_back(c.text);
                }
                // The view is kept after every step, so two runs have to agree in each position
                // and velocity and not just in the referee's calls.
                record.push_back(drill.view());
            }
        }
        return record;
    };
    const std::vector<std::string> first = play(42);
    EXPECT_EQ(play(42), first);
    // Without this, a match that ignored its seed would pass as well.
    EXPECT_NE(play(43), first);
}

#endif
