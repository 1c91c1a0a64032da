// Outcome detection from a real session: the messages a real server sent a trainer that set up a
// half-field attack every 6 s (three attackers of the left side against the right goalkeeper and
// two defenders) go, in order, to a trainer agent that plays the same drill with a runner that
// sends nothing. Its episodes start where the session's trainer set one up, and what the runner
// detects is checked against the referee's calls of the session.

#include <brela/drill/drill.h>
#include <brela/drill/drill_runner.h>
#include <brela/trainer/trainer_agent.h>

#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace brela;

namespace {

// Records the episodes; sends nothing, so that the session's own commands shape the world.
class Recorder : public DrillActions
{
public:
    std::vector<Episode> episodes;
    int commands = 0;

    void recover() override { ++commands; }
    void kickOff() override { ++commands; }
    void moveBall(const Vector2D&, const Vector2D&) override { ++commands; }
    void changeMode(PlayMode) override { ++commands; }
    void movePlayer(const std::string&, int, const Vector2D&, const AngleDeg&) override
    {
        ++commands;
    }
    void say(const std::string&) override { ++commands; }
    void waiting(const std::string&) override {}
    void notice(const std::string&) override {}
    void episodeEnded(const Episode& episode) override { episodes.push_back(episode); }
};

struct HeardCall
{
    GameMode::Type type;
    SideID side;
    long cycle;
};

/*
  The trainer agent of the test. The session's trainer set an episode up every 6 s, whatever
  had happened; a runner sets the next one up at once. So each of the session's set-ups gets a
  runner of its own, limited to one episode and stepped first in the game time of that set-up;
  the agent steps it, and hands it the referee's calls, from then on.
*/
class TraceTrainer : public TrainerAgent
{
private:
    const Drill& M_drill;
    Recorder& M_recorder;
    std::unique_ptr<DrillRunner> M_runner;

public:
    std::vector<HeardCall> calls;
    std::vector<long> setup_cycles;

    TraceTrainer(const Drill& drill, Recorder& recorder)
        : M_drill(drill)
        , M_recorder(recorder)
    {}

    using TrainerAgent::action;
    using TrainerAgent::parse;

    void setUpNow()
    {
        M_runner.reset(new DrillRunner(M_drill, M_recorder));
        M_runner->setEpisodeLimit(1);
        setup_cycles.push_back(currentTime().cycle());
        M_runner->step(world(), currentTime());
    }

    bool episodeOpen() const { return M_runner && M_runner->episodeOpen(); }

protected:
    void actionImpl() override
    {
        if (M_runner) {
            M_runner->step(world(), currentTime());
        }
    }

    void handleRefereeCall(const GameMode& mode, const GameTime& time) override
    {
        calls.push_back(HeardCall{mode.type(), mode.side(), time.cycle()});
        if (M_runner) {
            M_runner->refereeCall(mode, time.cycle());
        }
    }
};

PlayerPlacement placed(SideID side, int unum, const Area& area, bool goalie = false)
{
    PlayerPlacement p;
    p.player = PlayerRef(side, unum);
    p.area = area;
    p.facing = Facing::towardsAngle(side == LEFT ? 0.0 : 180.0);
    p.goalie = goalie;
    return p;
}

// The session's drill: the ball 0.6 m ahead of left 1, the other attackers behind, the
// goalkeeper on its line and two defenders in front of it.
Drill halfFieldAttack()
{
    Drill drill;
    drill.name = "half_field_attack";
    drill.recover = true;
    drill.players = {
        placed(LEFT, 1, Area::rectangle(Vector2D(25.9, -13.3), Vector2D(36.8, 14.8))),
        placed(LEFT, 2, Area::rectangle(Vector2D(21.5, -6.4), Vector2D(32.4, 12.0))),
        placed(LEFT, 3, Area::rectangle(Vector2D(21.5, -21.5), Vector2D(32.4, -9.4))),
        placed(RIGHT, 1, Area::rectangle(Vector2D(50.0, -2.0), Vector2D(50.0, 2.0)), true),
        placed(RIGHT, 2, Area::rectangle(Vector2D(40.0, 2.0), Vector2D(46.0, 9.0))),
        placed(RIGHT, 3, Area::rectangle(Vector2D(40.0, -10.0), Vector2D(45.0, -2.0))),
    };
    drill.ball.at_player = PlayerRef(LEFT, 1);
    drill.ball.offset = Vector2D(0.6, 0.0);
    drill.end.goal = true;
    drill.end.captured = true;
    drill.end.captured_side = RIGHT;
    drill.end.captured_cycles = 3;
    drill.end.out_of_bounds = true;
    drill.end.out_of_region = true;
    drill.end.region = Area::rectangle(Vector2D(0.0, -34.0), Vector2D(52.5, 34.0));
    drill.end.time_limit = 200;
    drill.end.stopped = true;
    return drill;
}

struct Replay
{
    Recorder recorder;
    std::vector<HeardCall> calls;
    std::vector<long> setup_cycles;
    int received = 0;
};

// Feeds the session's received messages in order; a set-up of the session's trainer (its
// "(recover)", the first command of each) starts a runner in the game time it was sent in.
void replay(const Drill& drill, Replay& out)
{
    TraceTrainer trainer(drill, out.recorder);
    std::ifstream in(brela_test::fixturePath("half_field_session.trace"));
    ASSERT_TRUE(in.is_open());

    // the agent reports what it cannot send (it has no server here) on standard output
    std::ostringstream sink;
    std::streambuf* const old_out = std::cout.rdbuf(sink.rdbuf());
    std::string line;
    while (std::getline(in, line)) {
        const std::string::size_type mark = line.find(' ');
        if (mark == std::string::npos || mark + 3 > line.size()) {
            continue;
        }
        const char direction = line[mark + 1];
        const std::string text = brela_test::unescape(line.substr(mark + 3));
        if (direction == '>') {
            if (brela_test::startsWith(text, "(recover)")) {
                trainer.setUpNow();
            }
            continue;
        }
        trainer.parse(text.c_str());
        ++out.received;
        // as the client loop does without synchronous mode: act once the view of the time is in
        if (trainer.visualSensor().time() == trainer.currentTime()) {
            trainer.action();
        }
    }
    std::cout.rdbuf(old_out);
    out.calls = trainer.calls;
    out.setup_cycles = trainer.setup_cycles;
}

// The outcome the session's referee gives an episode whose call this is, if any.
bool outcomeOfCall(const std::vector<HeardCall>& calls, std::size_t i, Outcome& outcome,
                   SideID& side)
{
    const HeardCall& c = calls[i];
    switch (c.type) {
    case GameMode::AfterGoal_:
        outcome = Outcome::GOAL;
        side = c.side;
        return true;
    case GameMode::GoalieCatch_:
        // a back pass in the same cycle annuls the catch; the back pass is the stop
        for (const HeardCall& other : calls) {
            if (other.cycle == c.cycle && other.type == GameMode::BackPass_) {
                return false;
            }
        }
        outcome = Outcome::CAPTURED;
        side = c.side;
        return true;
    case GameMode::CornerKick_:
    case GameMode::KickIn_:
    case GameMode::GoalKick_:
        outcome = Outcome::OUT_OF_BOUNDS;
        side = NEUTRAL;
        return true;
    case GameMode::FreeKickFault_:
    case GameMode::BackPass_:
        outcome = Outcome::STOPPED;
        side = c.side;
        return true;
    default:
        return false;
    }
}

TEST(DrillTraceTest, OutcomesFromARealSessionAgreeWithItsReferee)
{
    const Drill drill = halfFieldAttack();
    Replay r;
    replay(drill, r);
    ASSERT_GT(r.received, 1000);

    // every set-up of the session started a runner, which set its episode up at once (recover,
    // the ball, the play mode, six players) and, its one episode over, nothing more
    ASSERT_EQ(r.setup_cycles.size(), 18u);
    EXPECT_EQ(r.recorder.commands, 18 * 9);

    // Each call that decides an episode, stamped after the latest set-up before it and before
    // the next, is that episode's end, as the referee saw it.
    std::vector<Episode> expected;
    for (std::size_t s = 0; s < r.setup_cycles.size(); ++s) {
        const long setup = r.setup_cycles[s];
        const long next = s + 1 < r.setup_cycles.size() ? r.setup_cycles[s + 1] : 1L << 30;
        for (std::size_t i = 0; i < r.calls.size(); ++i) {
            Outcome outcome = Outcome::NONE;
            SideID side = NEUTRAL;
            if (r.calls[i].cycle > setup && r.calls[i].cycle <= next &&
                outcomeOfCall(r.calls, i, outcome, side))
            {
                Episode e;
                e.setup_cycle = setup;
                e.end_cycle = r.calls[i].cycle;
                e.outcome = outcome;
                e.side = side;
                expected.push_back(e);
                break;
            }
        }
    }

    int goals = 0;
    for (const Episode& e : expected) {
        SCOPED_TRACE("episode set up at " + std::to_string(e.setup_cycle));
        const Episode* got = nullptr;
        for (const Episode& g : r.recorder.episodes) {
            if (g.setup_cycle == e.setup_cycle) {
                got = &g;
            }
        }
        ASSERT_NE(got, nullptr) << "no end detected";
        EXPECT_EQ(outcomeName(got->outcome), std::string(outcomeName(e.outcome)));
        EXPECT_EQ(got->end_cycle, e.end_cycle);
        if (e.side != NEUTRAL) {
            EXPECT_EQ(got->side, e.side);
        }
        goals += e.outcome == Outcome::GOAL;
    }
    EXPECT_GE(goals, 11);
    EXPECT_GE(expected.size(), 16u);
    // and nothing ended that the referee did not end
    EXPECT_EQ(r.recorder.episodes.size(), expected.size());

    // What the referee's calls name, spelled out: the goalkeeper's catch, the corner kick, the
    // free-kick fault and the back pass, and who caused them.
    struct Named
    {
        long setup;
        Outcome outcome;
        long end;
        SideID side;
        int unum;
    };
    const std::vector<Named> named = {
        {54, Outcome::CAPTURED, 63, RIGHT, 1},
        {137, Outcome::OUT_OF_BOUNDS, 153, RIGHT, 2},
        {196, Outcome::STOPPED, 197, LEFT, Unum_Unknown},
        {251, Outcome::STOPPED, 269, RIGHT, Unum_Unknown},
    };
    for (const Named& n : named) {
        SCOPED_TRACE("episode set up at " + std::to_string(n.setup));
        const Episode* got = nullptr;
        for (const Episode& g : r.recorder.episodes) {
            if (g.setup_cycle == n.setup) {
                got = &g;
            }
        }
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(outcomeName(got->outcome), std::string(outcomeName(n.outcome)));
        EXPECT_EQ(got->end_cycle, n.end);
        EXPECT_EQ(got->side, n.side);
        EXPECT_EQ(got->unum, n.unum);
    }
}

} // namespace
