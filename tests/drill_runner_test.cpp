// The drill runner on small hand-made situations: a recording DrillActions and a world built
// from global views.

#include <brela/coach/global_visual_sensor.h>
#include <brela/coach/global_world_model.h>
#include <brela/common/server_param.h>
#include <brela/drill/drill.h>
#include <brela/drill/drill_runner.h>
#include <brela/drill/setup_log.h>
#include <brela/geom/angle_deg.h>
#include <brela/util/random.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

using namespace brela;

namespace {

struct Body
{
    SideID side;
    int unum;
    double x;
    double y;
    bool goalie;
    bool kicked = false; //!< the view's kick mark
    double body = 0.0;   //!< degrees
};

// Left 1 and 2, the right goalkeeper 1 and right 2; the ball far from everyone.
const std::vector<Body> FIELD = {
    {LEFT, 1, 10.0, 0.0, false},
    {LEFT, 2, 10.0, 10.0, false},
    {RIGHT, 1, 50.0, 0.0, true},
    {RIGHT, 2, 30.0, 0.0, false},
};

// A spot within kickable distance of a body of FIELD.
Vector2D at(SideID side, int unum)
{
    for (const Body& b : FIELD) {
        if (b.side == side && b.unum == unum) {
            return Vector2D(b.x + 0.5, b.y);
        }
    }
    return Vector2D(0.0, 0.0);
}

const Vector2D FREE_BALL(20.0, -20.0);

class Recorder : public DrillActions
{
public:
    std::vector<std::string> commands;
    std::vector<std::string> waits;
    std::vector<std::string> notices;
    std::vector<Episode> episodes;

    void recover() override { commands.push_back("recover"); }
    void kickOff() override { commands.push_back("kick_off"); }
    void moveBall(const Vector2D& pos, const Vector2D& vel) override
    {
        std::ostringstream os;
        os << "ball " << pos.x << ' ' << pos.y << ' ' << vel.x << ' ' << vel.y;
        commands.push_back(os.str());
    }
    void changeMode(PlayMode mode) override
    {
        commands.push_back("mode " + std::to_string(static_cast<int>(mode)));
    }
    void movePlayer(const std::string& team, int unum, const Vector2D& pos,
                    const AngleDeg& body) override
    {
        std::ostringstream os;
        os << "player " << team << ' ' << unum << ' ' << pos.x << ' ' << pos.y << ' '
           << body.degree();
        commands.push_back(os.str());
    }
    void say(const std::string& text) override { commands.push_back("say " + text); }
    void waiting(const std::string& reason) override { waits.push_back(reason); }
    void notice(const std::string& text) override { notices.push_back(text); }
    void episodeEnded(const Episode& episode) override { episodes.push_back(episode); }
};

// The world the runner looks at, fed with global views in the server's form.
class Pitch
{
public:
    GlobalVisualSensor sensor;
    GlobalWorldModel world;

    Pitch() { world.init(NEUTRAL, 999); }

    void see(const GameTime& t, const Vector2D& ball, const std::vector<Body>& bodies = FIELD)
    {
        std::ostringstream os;
        os << std::setprecision(17) << "(see_global " << t.cycle()
           << " ((g r) 52.5 0) ((g l) -52.5 0) ((b) " << ball.x << ' ' << ball.y << " 0 0)";
        for (const Body& b : bodies) {
            os << " ((p \"" << (b.side == LEFT ? "Lions" : "Rooks") << "\" " << b.unum
               << (b.goalie ? " goalie" : "") << ") " << b.x << ' ' << b.y << " 0 0 " << b.body
               << " 0" << (b.kicked ? " k)" : ")");
        }
        os << ')';
        sensor.parse(os.str().c_str(), 13.0, t);
        // the tests skip cycles, which the world reports
        testing::internal::CaptureStderr();
        world.updateAfterSeeGlobal(sensor, t);
        testing::internal::GetCapturedStderr();
    }
};

GameMode call(const char* text)
{
    GameMode mode;
    EXPECT_TRUE(mode.update(text, GameTime(0, 0)));
    return mode;
}

// left 1 and the right goalkeeper placed where FIELD has them, the ball on a free spot; the
// test turns on the conditions it needs
Drill smallDrill()
{
    Drill drill;
    drill.name = "small";
    PlayerPlacement attacker;
    attacker.player = PlayerRef(LEFT, 1);
    attacker.area = Area::point(Vector2D(10.0, 0.0));
    PlayerPlacement keeper;
    keeper.player = PlayerRef(RIGHT, 1);
    keeper.area = Area::point(Vector2D(50.0, 0.0));
    keeper.goalie = true;
    drill.players = {attacker, keeper};
    drill.ball.area = Area::point(FREE_BALL);
    return drill;
}

struct Step
{
    Vector2D ball;
    std::vector<std::pair<const char*, long>> calls; //!< heard before this step's view
};

struct EndCase
{
    const char* name;
    void (*enable)(EndConditions& end);
    std::vector<Step> steps; //!< from cycle 11 on; the set-up is at cycle 10
    Outcome outcome;
    long end_cycle;
    SideID side;
    int unum;
};

void goalAndStopped(EndConditions& end)
{
    end.goal = true;
    end.stopped = true;
}

void capturedByRight(EndConditions& end)
{
    end.captured = true;
    end.captured_side = RIGHT;
    end.captured_cycles = 2;
    end.stopped = true;
}

void reachedByLeft(EndConditions& end)
{
    end.reached = true;
    end.reached_by = PlayerRef(LEFT, Unum_Unknown);
    end.out_of_bounds = true;
}

void boundsAndRegion(EndConditions& end)
{
    end.out_of_bounds = true;
    end.out_of_region = true;
    end.region = Area::rectangle(Vector2D(0.0, -34.0), Vector2D(52.5, 34.0));
}

void untouchedAndBounds(EndConditions& end)
{
    end.untouched = 3;
    end.out_of_bounds = true;
}

void timeAndCustom(EndConditions& end)
{
    end.time_limit = 3;
    CustomCondition far;
    far.name = "far";
    far.holds = [](const DrillContext& context, PlayerRef& caused_by) {
        caused_by = PlayerRef(RIGHT, 2);
        return context.world->ball().pos().x > 40.0;
    };
    end.custom.push_back(far);
    end.stopped = true;
}

const std::vector<EndCase> END_CASES = {
    {"goal names the scoring side and its last player with the ball",
     goalAndStopped,
     {{at(LEFT, 2), {}}, {FREE_BALL, {{"goal_l_1", 12}, {"kick_off_r", 12}}}},
     Outcome::GOAL,
     12,
     LEFT,
     2},
    {"goal whose side never had the ball names no player",
     goalAndStopped,
     {{at(RIGHT, 2), {}}, {FREE_BALL, {{"goal_l_1", 12}}}},
     Outcome::GOAL,
     12,
     LEFT,
     Unum_Unknown},
    {"calls of the set-up's own cycle belong to the previous play",
     goalAndStopped,
     {{FREE_BALL, {{"goal_l_1", 10}, {"play_on", 10}}}, {FREE_BALL, {{"offside_l", 12}}}},
     Outcome::STOPPED,
     12,
     LEFT,
     Unum_Unknown},
    {"a free kick names the other side as the offender",
     goalAndStopped,
     {{FREE_BALL, {{"free_kick_r", 11}}}},
     Outcome::STOPPED,
     11,
     LEFT,
     Unum_Unknown},
    {"the set-up's own play mode and play_on do not stop an episode",
     goalAndStopped,
     {{FREE_BALL, {{"play_on", 11}}}, {FREE_BALL, {{"foul_charge_r", 12}}}},
     Outcome::STOPPED,
     12,
     RIGHT,
     Unum_Unknown},
    {"captured after the side holds the ball for the cycles asked",
     capturedByRight,
     {{at(RIGHT, 2), {}}, {FREE_BALL, {}}, {at(RIGHT, 2), {}}, {at(RIGHT, 2), {}}},
     Outcome::CAPTURED,
     14,
     RIGHT,
     2},
    {"the goalkeeper's catch is a capture before the free kick that follows it",
     capturedByRight,
     {{FREE_BALL, {{"goalie_catch_ball_r", 11}, {"free_kick_r", 11}}}},
     Outcome::CAPTURED,
     11,
     RIGHT,
     1},
    {"a catch annulled by a back pass is a stop, not a capture",
     capturedByRight,
     {{at(RIGHT, 1), {{"goalie_catch_ball_r", 11}, {"back_pass_r", 11}}}},
     Outcome::STOPPED,
     11,
     RIGHT,
     Unum_Unknown},
    {"reached by a player of the side, before the ball's leaving the field",
     reachedByLeft,
     {{at(RIGHT, 2), {}}, {at(LEFT, 2), {{"kick_in_r", 12}}}},
     Outcome::REACHED,
     12,
     LEFT,
     2},
    {"the ball seen out of the field, caused by its last player",
     boundsAndRegion,
     {{at(LEFT, 2), {}}, {Vector2D(30.0, 34.5), {}}},
     Outcome::OUT_OF_BOUNDS,
     12,
     LEFT,
     2},
    {"a corner kick is out of bounds; a ball behind the goal mouth is not",
     boundsAndRegion,
     {{Vector2D(53.0, 3.0), {}}, {Vector2D(53.0, 3.0), {{"corner_kick_l", 12}}}},
     Outcome::OUT_OF_BOUNDS,
     12,
     NEUTRAL,
     Unum_Unknown},
    {"out of the region inside the field",
     boundsAndRegion,
     {{at(RIGHT, 2), {}}, {Vector2D(-0.5, 0.0), {}}},
     Outcome::OUT_OF_REGION,
     12,
     RIGHT,
     2},
    {"untouched from the last touch, before the ball's leaving the field",
     untouchedAndBounds,
     {{FREE_BALL, {}},
      {at(LEFT, 2), {}},
      {FREE_BALL, {}},
      {FREE_BALL, {}},
      {Vector2D(30.0, 34.5), {}}},
     Outcome::UNTOUCHED,
     15,
     NEUTRAL,
     Unum_Unknown},
    {"untouched from the set-up",
     untouchedAndBounds,
     {{FREE_BALL, {}}, {FREE_BALL, {}}, {FREE_BALL, {}}},
     Outcome::UNTOUCHED,
     13,
     NEUTRAL,
     Unum_Unknown},
    {"out of time before a custom condition of the same step",
     timeAndCustom,
     {{FREE_BALL, {}}, {FREE_BALL, {}}, {Vector2D(45.0, 0.0), {}}},
     Outcome::OUT_OF_TIME,
     13,
     NEUTRAL,
     Unum_Unknown},
    {"a custom condition before stopped",
     timeAndCustom,
     {{Vector2D(45.0, 0.0), {{"offside_r", 11}}}},
     Outcome::CUSTOM,
     11,
     RIGHT,
     2},
};

TEST(DrillRunnerTest, EachEndConditionInItsOrder)
{
    for (const EndCase& c : END_CASES) {
        SCOPED_TRACE(c.name);
        Drill drill = smallDrill();
        c.enable(drill.end);
        Recorder rec;
        DrillRunner runner(drill, rec);
        Pitch pitch;

        pitch.see(GameTime(10, 0), FREE_BALL);
        runner.step(pitch.world, GameTime(10, 0));
        ASSERT_EQ(runner.phase(), DrillRunner::Phase::WATCHING);
        ASSERT_EQ(runner.episode().setup_cycle, 10);

        long cycle = 11;
        for (const Step& s : c.steps) {
            ASSERT_TRUE(rec.episodes.empty()) << "ended before cycle " << cycle;
            for (const auto& heard : s.calls) {
                runner.refereeCall(call(heard.first), heard.second);
            }
            pitch.see(GameTime(cycle, 0), s.ball);
            runner.step(pitch.world, GameTime(cycle, 0));
            ++cycle;
        }

        ASSERT_EQ(rec.episodes.size(), 1u);
        const Episode& e = rec.episodes.front();
        EXPECT_EQ(e.number, 1);
        EXPECT_EQ(static_cast<int>(e.outcome), static_cast<int>(c.outcome));
        EXPECT_EQ(e.setup_cycle, 10);
        EXPECT_EQ(e.end_cycle, c.end_cycle);
        EXPECT_EQ(e.side, c.side);
        EXPECT_EQ(e.unum, c.unum);
        if (c.outcome == Outcome::CUSTOM) {
            EXPECT_EQ(e.custom_index, 0);
        }
        // the next episode is set up in the step that ended this one
        EXPECT_EQ(runner.episode().number, 2);
        EXPECT_EQ(runner.episode().setup_cycle, cycle - 1);
    }
}

// A goal leaves the clock standing: the set-up comes in a stopped step of the goal's cycle,
// and the play_on that answers it is stamped with that cycle too.
TEST(DrillRunnerTest, SetUpWhileTheClockStandsStill)
{
    Drill drill = smallDrill();
    drill.end.goal = true;
    drill.end.stopped = true;
    drill.end.time_limit = 50;
    Recorder rec;
    DrillRunner runner(drill, rec);
    Pitch pitch;

    pitch.see(GameTime(10, 0), FREE_BALL);
    runner.step(pitch.world, GameTime(10, 0));
    runner.refereeCall(call("goal_l_1"), 20);
    pitch.see(GameTime(20, 0), FREE_BALL);
    runner.step(pitch.world, GameTime(20, 0));
    ASSERT_EQ(rec.episodes.size(), 1u);
    EXPECT_EQ(rec.episodes[0].outcome, Outcome::GOAL);
    EXPECT_EQ(runner.episode().setup_cycle, 20);

    runner.refereeCall(call("play_on"), 20);
    pitch.see(GameTime(20, 1), FREE_BALL);
    runner.step(pitch.world, GameTime(20, 1));
    pitch.see(GameTime(21, 0), FREE_BALL);
    runner.step(pitch.world, GameTime(21, 0));
    EXPECT_EQ(rec.episodes.size(), 1u);
    EXPECT_TRUE(runner.episodeOpen());
}

// Who scored, when nobody is seen with the ball: the player the set-up gave it to, or the one
// the view marks as having kicked.
TEST(DrillRunnerTest, AGoalNamesTheShooterSeenOnlyByTheSetUpOrItsKick)
{
    for (const bool at_feet : {true, false}) {
        SCOPED_TRACE(at_feet ? "the ball at left 1's feet" : "left 2 marked as kicking");
        Drill drill = smallDrill();
        drill.end.goal = true;
        if (at_feet) {
            drill.ball.at_player = PlayerRef(LEFT, 1);
            drill.ball.offset = Vector2D(0.6, 0.0);
        }
        Recorder rec;
        DrillRunner runner(drill, rec);
        Pitch pitch;
        pitch.see(GameTime(10, 0), FREE_BALL);
        runner.step(pitch.world, GameTime(10, 0));

        std::vector<Body> bodies = FIELD;
        bodies[1].kicked = !at_feet;
        pitch.see(GameTime(11, 0), FREE_BALL, bodies);
        runner.step(pitch.world, GameTime(11, 0));
        runner.refereeCall(call("goal_l_1"), 12);
        pitch.see(GameTime(12, 0), Vector2D(53.0, 0.0));
        runner.step(pitch.world, GameTime(12, 0));

        ASSERT_EQ(rec.episodes.size(), 1u);
        EXPECT_EQ(rec.episodes[0].outcome, Outcome::GOAL);
        EXPECT_EQ(rec.episodes[0].side, LEFT);
        EXPECT_EQ(rec.episodes[0].unum, at_feet ? 1 : 2);
    }
}

// Today's intercept drill as data: the ball at the centre, left 1 on a ring of 20 m facing the
// centre, a launch at it, reached by anyone, and a first set-up when a player first has the ball.
Drill interceptDrill()
{
    Drill drill;
    drill.name = "intercept";
    drill.start = Drill::Start::AFTER_END;
    drill.recover = true;
    drill.say = "move player";
    PlayerPlacement target;
    target.player = PlayerRef(LEFT, 1);
    target.area = Area::ring(Vector2D(0.0, 0.0), 20.0, 20.0);
    target.facing = Facing::towardsPoint(Vector2D(0.0, 0.0));
    drill.players = {target};
    drill.launch.enabled = true;
    drill.launch.at_player = true;
    drill.launch.target_player = PlayerRef(LEFT, 1);
    drill.launch.deviation_min = -50.0;
    drill.launch.deviation_max = 50.0;
    drill.launch.restart_on_touch = true;
    drill.end.reached = true;
    return drill;
}

TEST(DrillRunnerTest, InterceptDrillRepeatsTodaysDrawsAndCommands)
{
    const Drill drill = interceptDrill();
    Recorder rec;
    DrillRunner runner(drill, rec);
    Pitch pitch;

    // Nobody has the ball: the drill waits for its end conditions, sending nothing.
    long cycle = 1;
    for (; cycle <= 3; ++cycle) {
        pitch.see(GameTime(cycle, 0), FREE_BALL);
        runner.step(pitch.world, GameTime(cycle, 0));
    }
    EXPECT_EQ(runner.phase(), DrillRunner::Phase::IDLE);
    EXPECT_TRUE(rec.commands.empty());

    // The same draws as today's drill, in the same order, from the same seed.
    RandomEngine::instance().seed(42);
    UniformReal unit(0.0, 1.0);
    const AngleDeg spot_dir = unit() * 360.0;
    const Vector2D spot = Vector2D::polar2vector(20.0, spot_dir);
    UniformReal deviation_rng(-50.0, 50.0);
    const double deviation = deviation_rng();
    UniformReal speed_rng(2.0, ServerParam::i().ballSpeedMax());
    const double speed = speed_rng();
    RandomEngine::instance().seed(42);

    std::ostringstream player_move;
    player_move << "player Lions 1 " << spot.x << ' ' << spot.y << ' '
                << (spot.th() - 180.0).degree();
    const std::vector<std::string> setup = {"recover", "ball 0 0 0 0", "mode 3", player_move.str(),
                                            "say move player"};

    pitch.see(GameTime(cycle, 0), at(LEFT, 2));
    runner.step(pitch.world, GameTime(cycle, 0));
    EXPECT_EQ(rec.commands, setup);
    EXPECT_TRUE(rec.episodes.empty()) << "the first reach starts the drill, it ends nothing";
    const long setup_cycle = cycle++;

    // three steps waited, then the launch in the fourth
    for (int i = 0; i < 3; ++i, ++cycle) {
        pitch.see(GameTime(cycle, 0), FREE_BALL);
        runner.step(pitch.world, GameTime(cycle, 0));
    }
    EXPECT_EQ(rec.commands.size(), setup.size());
    pitch.see(GameTime(cycle, 0), FREE_BALL);
    runner.step(pitch.world, GameTime(cycle, 0));
    std::ostringstream launch;
    const Vector2D vel = Vector2D::polar2vector(speed, spot.th() + deviation);
    launch << "ball 0 0 " << vel.x << ' ' << vel.y;
    ASSERT_EQ(rec.commands.size(), setup.size() + 1);
    EXPECT_EQ(rec.commands.back(), launch.str());
    EXPECT_EQ(runner.episode().launch_cycle, cycle);
    EXPECT_DOUBLE_EQ(runner.episode().launch_speed, speed);
    EXPECT_DOUBLE_EQ(runner.episode().launch_deviation, deviation);
    const long launch_cycle = cycle++;

    pitch.see(GameTime(cycle, 0), at(RIGHT, 2));
    runner.step(pitch.world, GameTime(cycle, 0));
    ASSERT_EQ(rec.episodes.size(), 1u);
    EXPECT_EQ(rec.episodes[0].outcome, Outcome::REACHED);
    EXPECT_EQ(rec.episodes[0].setup_cycle, setup_cycle);
    EXPECT_EQ(rec.episodes[0].launch_cycle, launch_cycle);
    EXPECT_EQ(rec.episodes[0].end_cycle, cycle);
    EXPECT_EQ(rec.episodes[0].side, RIGHT);
    EXPECT_EQ(rec.episodes[0].unum, 2);
    EXPECT_EQ(runner.episode().number, 2);
    EXPECT_EQ(runner.phase(), DrillRunner::Phase::LAUNCH);
}

// A player with the ball before the launch sets the episode up again, without ending it and
// without starting the count to the launch again.
TEST(DrillRunnerTest, RestartOnTouchKeepsTheEpisodeAndTheLaunchCount)
{
    Drill drill = interceptDrill();
    drill.start = Drill::Start::AT_ONCE;
    Recorder rec;
    DrillRunner runner(drill, rec);
    Pitch pitch;

    pitch.see(GameTime(10, 0), FREE_BALL);
    runner.step(pitch.world, GameTime(10, 0));
    ASSERT_EQ(rec.commands.size(), 5u);

    const std::vector<Vector2D> balls = {FREE_BALL, FREE_BALL, at(LEFT, 2), FREE_BALL, FREE_BALL};
    long cycle = 11;
    for (const Vector2D& ball : balls) {
        pitch.see(GameTime(cycle, 0), ball);
        runner.step(pitch.world, GameTime(cycle, 0));
        ++cycle;
    }
    // set-up at 10, waited 11 and 12, set up again at 13, waited 14, launched at 15
    EXPECT_EQ(rec.commands.size(), 11u);
    EXPECT_EQ(rec.commands[5], "recover");
    EXPECT_TRUE(rec.episodes.empty());
    EXPECT_EQ(runner.episode().number, 1);
    EXPECT_EQ(runner.episode().setup_cycle, 13);
    EXPECT_EQ(runner.episode().launch_cycle, 15);
    EXPECT_EQ(runner.phase(), DrillRunner::Phase::WATCHING);
}

TEST(DrillRunnerTest, WaitsOnceForItsPlayersWithoutCommands)
{
    Drill drill = smallDrill();
    drill.end.stopped = true;
    Recorder rec;
    DrillRunner runner(drill, rec);
    Pitch pitch;

    const std::vector<Body> without_keeper = {FIELD[0], FIELD[1], FIELD[3]};
    for (long cycle = 1; cycle <= 3; ++cycle) {
        pitch.see(GameTime(cycle, 0), FREE_BALL, without_keeper);
        runner.refereeCall(call("offside_l"), cycle);
        runner.step(pitch.world, GameTime(cycle, 0));
    }
    EXPECT_EQ(rec.waits, std::vector<std::string>{"waiting for right 1 on the field"});
    EXPECT_TRUE(rec.commands.empty());
    EXPECT_EQ(runner.phase(), DrillRunner::Phase::WAITING);

    pitch.see(GameTime(4, 0), FREE_BALL);
    runner.step(pitch.world, GameTime(4, 0));
    EXPECT_EQ(runner.phase(), DrillRunner::Phase::WATCHING);
    EXPECT_EQ(rec.commands.front(), "ball 20 -20 0 0");
    EXPECT_EQ(rec.waits.size(), 1u);
    EXPECT_TRUE(rec.episodes.empty()) << "calls heard while waiting belong to no episode";
}

TEST(DrillRunnerTest, PlacesParksAndFacesInTheDocumentedOrder)
{
    Drill drill;
    drill.name = "placing";
    drill.play_mode = PM_Null;
    PlayerPlacement a;
    a.player = PlayerRef(LEFT, 1);
    a.area = Area::rectangle(Vector2D(0.0, -10.0), Vector2D(20.0, 10.0));
    a.facing = Facing::towardsBall();
    drill.players = {a};
    drill.ball.at_player = PlayerRef(LEFT, 1);
    drill.ball.offset = Vector2D(0.7, 0.0);
    drill.ball.velocity = Vector2D(1.0, 0.0);
    Parking park;
    park.side = RIGHT;
    park.area = Area::circle(Vector2D(40.0, 0.0), 5.0);
    park.facing = Facing::towardsAngle(180.0);
    drill.parking = {park};
    drill.end.stopped = true;

    RandomEngine::instance().seed(7);
    UniformReal x_rng(0.0, 20.0);
    const double x = x_rng();
    UniformReal y_rng(-10.0, 10.0);
    const double y = y_rng();
    RandomEngine::instance().seed(7);

    Recorder rec;
    DrillRunner runner(drill, rec);
    Pitch pitch;
    pitch.see(GameTime(1, 0), FREE_BALL);
    runner.step(pitch.world, GameTime(1, 0));

    // no recover, no play mode, no say: the ball, left 1, then the right side parked
    ASSERT_EQ(rec.commands.size(), 4u);
    std::ostringstream ball;
    ball << "ball " << x + 0.7 << ' ' << y << " 1 0";
    EXPECT_EQ(rec.commands[0], ball.str());
    std::ostringstream player;
    player << "player Lions 1 " << x << ' ' << y << ' ' << 0.0;
    EXPECT_EQ(rec.commands[1], player.str()) << "facing the ball at its feet: +x";
    for (int i : {2, 3}) {
        std::istringstream in(rec.commands[i]);
        std::string word, team;
        int unum = 0;
        double px = 0.0, py = 0.0, angle = 0.0;
        in >> word >> team >> unum >> px >> py >> angle;
        EXPECT_EQ(team, "Rooks");
        EXPECT_EQ(unum, i == 2 ? 1 : 2);
        EXPECT_LE(Vector2D(px, py).dist(Vector2D(40.0, 0.0)), 5.0);
        EXPECT_DOUBLE_EQ(std::fabs(angle), 180.0);
    }
}

TEST(DrillRunnerTest, EpisodeLimitFinishesWithoutAnotherSetUp)
{
    Drill drill = smallDrill();
    drill.end.stopped = true;
    Recorder rec;
    DrillRunner runner(drill, rec);
    runner.setEpisodeLimit(2);
    Pitch pitch;

    for (long cycle = 1; cycle <= 5; ++cycle) {
        runner.refereeCall(call("offside_r"), cycle);
        pitch.see(GameTime(cycle, 0), FREE_BALL);
        runner.step(pitch.world, GameTime(cycle, 0));
    }
    EXPECT_EQ(rec.episodes.size(), 2u);
    EXPECT_TRUE(runner.finished());
    EXPECT_FALSE(runner.episodeOpen());
    EXPECT_EQ(runner.finishedEpisodes(), 2);
    // set-ups at 1 and 2 only: one ball move each
    int ball_moves = 0;
    for (const std::string& c : rec.commands) {
        ball_moves += c.compare(0, 5, "ball ") == 0;
    }
    EXPECT_EQ(ball_moves, 2);
}

// A set-up stops every player it moves: the move always carries a direction (the server takes
// a velocity only after one), for a player without a facing of its own the one it has.
TEST(DrillRunnerTest, PlayersWithoutAFacingKeepTheirBodyDirection)
{
    Drill drill = smallDrill();
    drill.play_mode = PM_Null;
    drill.players.resize(1); // left 1, facing none
    Parking park;
    park.side = RIGHT;
    park.area = Area::point(Vector2D(40.0, 0.0));
    drill.parking = {park};
    drill.end.stopped = true;
    std::vector<Body> field = FIELD;
    field[0].body = 45.0;
    field[2].body = -90.0;
    field[3].body = 180.0;

    Recorder rec;
    DrillRunner runner(drill, rec);
    Pitch pitch;
    pitch.see(GameTime(1, 0), FREE_BALL, field);
    runner.step(pitch.world, GameTime(1, 0));
    EXPECT_EQ((std::vector<std::string>{"ball 20 -20 0 0", "player Lions 1 10 0 45",
                                        "player Rooks 1 40 0 -90", "player Rooks 2 40 0 180"}),
              rec.commands);
}

// Half time stops the clock until someone kicks off: the open episode ends interrupted, by
// nobody, whatever the calls would say to `stopped`, and the next set-up follows in the same
// step and restarts the clock (its play_on, or a kick-off when it leaves the mode alone). An
// interrupted episode is not one of those asked for.
TEST(DrillRunnerTest, HalfTimeInterruptsTheEpisodeAndTheNextSetUpRestartsTheClock)
{
    for (const PlayMode mode : {PM_PlayOn, PM_Null}) {
        SCOPED_TRACE(mode == PM_Null ? "play mode left alone" : "play_on");
        Drill drill = smallDrill();
        drill.play_mode = mode;
        drill.launch.enabled = true; // the half may end before the launch, too
        drill.launch.after_cycles = 2;
        drill.end.stopped = true;
        Recorder rec;
        DrillRunner runner(drill, rec);
        runner.setEpisodeLimit(2);
        Pitch pitch;

        // 1: cut while it waits for its launch; 2: cut while watched; 3 and 4: offsides
        const std::vector<std::pair<GameTime, std::vector<const char*>>> steps = {
            {GameTime(10, 0), {}},
            {GameTime(11, 0), {"half_time", "before_kick_off"}},
            {GameTime(11, 1), {}},
            {GameTime(12, 0), {}},
            {GameTime(30, 0), {"half_time", "before_kick_off"}},
            {GameTime(31, 0), {}},
            {GameTime(32, 0), {}},
            {GameTime(33, 0), {"offside_l"}},
            {GameTime(34, 0), {}},
            {GameTime(35, 0), {}},
            {GameTime(36, 0), {"offside_r"}},
        };
        std::vector<std::size_t> setup_starts;
        for (const auto& step : steps) {
            for (const char* text : step.second) {
                runner.refereeCall(call(text), step.first.cycle());
            }
            pitch.see(step.first, FREE_BALL);
            const std::size_t before = rec.commands.size();
            runner.step(pitch.world, step.first);
            if (rec.commands.size() > before + 1) {
                setup_starts.push_back(before);
            }
        }

        ASSERT_EQ(4u, rec.episodes.size());
        for (int i : {0, 1}) {
            const Episode& e = rec.episodes[static_cast<std::size_t>(i)];
            EXPECT_EQ(Outcome::INTERRUPTED, e.outcome);
            EXPECT_EQ(NEUTRAL, e.side);
            EXPECT_EQ(Unum_Unknown, e.unum);
        }
        EXPECT_EQ(11, rec.episodes[0].end_cycle);
        EXPECT_FALSE(rec.episodes[0].launched());
        EXPECT_EQ(30, rec.episodes[1].end_cycle);
        EXPECT_EQ(Outcome::STOPPED, rec.episodes[2].outcome);
        EXPECT_EQ(33, rec.episodes[2].end_cycle);
        EXPECT_EQ(Outcome::STOPPED, rec.episodes[3].outcome);
        EXPECT_EQ(4, rec.episodes[3].number);
        EXPECT_TRUE(runner.finished());
        EXPECT_EQ(2, runner.interruptedEpisodes());
        EXPECT_TRUE(rec.notices.empty());

        ASSERT_EQ(4u, setup_starts.size()); // at 10, 11, 30 and 33
        for (std::size_t i = 0; i < setup_starts.size(); ++i) {
            const std::string& first = rec.commands[setup_starts[i]];
            const bool restarts = i == 1 || i == 2;
            if (mode == PM_Null) {
                EXPECT_EQ(restarts ? "kick_off" : "ball 20 -20 0 0", first) << "set-up " << i;
            }
            else {
                EXPECT_EQ("ball 20 -20 0 0", first) << "set-up " << i;
                EXPECT_EQ("mode 3", rec.commands[setup_starts[i] + 1]) << "set-up " << i;
            }
        }
    }
}

// No episode hangs on a clock that never restarts (half time unheard, with the ear off): after
// 100 steps of it standing still within the episode, counted from a set-up made while it
// stood, the episode ends interrupted with a notice, and the next set-up kicks off.
TEST(DrillRunnerTest, AnEpisodeOnAStillClockIsInterruptedAfterAHundredSteps)
{
    Drill drill = smallDrill();
    drill.play_mode = PM_Null;
    drill.end.untouched = 500; // holds for no step here: the clock stands
    Recorder rec;
    DrillRunner runner(drill, rec);
    Pitch pitch;

    pitch.see(GameTime(20, 5), FREE_BALL);
    runner.step(pitch.world, GameTime(20, 5));
    for (long s = 6; s < 105; ++s) {
        pitch.see(GameTime(20, s), FREE_BALL);
        runner.step(pitch.world, GameTime(20, s));
    }
    EXPECT_TRUE(rec.episodes.empty());
    rec.commands.clear();
    pitch.see(GameTime(20, 105), FREE_BALL);
    runner.step(pitch.world, GameTime(20, 105));

    ASSERT_EQ(1u, rec.episodes.size());
    EXPECT_EQ(Outcome::INTERRUPTED, rec.episodes[0].outcome);
    EXPECT_EQ(20, rec.episodes[0].end_cycle);
    EXPECT_EQ(
        std::vector<std::string>{"episode 1 interrupted: the clock stood still for 100 steps"},
        rec.notices);
    ASSERT_FALSE(rec.commands.empty());
    EXPECT_EQ("kick_off", rec.commands.front());

    // the clock runs again, then stands from a new cycle on: counted from that cycle's start
    for (long s = 0; s < 100; ++s) {
        pitch.see(GameTime(21, s), FREE_BALL);
        runner.step(pitch.world, GameTime(21, s));
    }
    EXPECT_EQ(1u, rec.episodes.size());
    pitch.see(GameTime(21, 100), FREE_BALL);
    runner.step(pitch.world, GameTime(21, 100));
    EXPECT_EQ(2u, rec.episodes.size());
}

// Unheard (the ear off), the end of regular time is the cycle the server's parameters end it
// at: the run ends there with the episode open, where a clock standing at half time restarts.
// The parameters of a match of 2 × 30 cycles, as in the capture of one.
TEST(DrillRunnerTest, TheCycleOfRegularTimesEndEndsTheRun)
{
    ServerParam::instance().parse("(server_param (half_time 3)(simulator_step 100)"
                                  "(nr_normal_halfs 2))",
                                  13.0);
    for (const long cycle : {30L, 60L}) {
        SCOPED_TRACE(cycle);
        Drill drill = smallDrill();
        drill.launch.enabled = true; // cut while it waits for its launch
        drill.launch.after_cycles = 200;
        drill.end.stopped = true;
        Recorder rec;
        DrillRunner runner(drill, rec);
        Pitch pitch;
        pitch.see(GameTime(cycle - 1, 0), FREE_BALL);
        runner.step(pitch.world, GameTime(cycle - 1, 0));
        ASSERT_TRUE(runner.episodeOpen());
        for (long s = 0; s <= DrillRunner::STILL_CLOCK_STEPS; ++s) {
            pitch.see(GameTime(cycle, s), FREE_BALL);
            runner.step(pitch.world, GameTime(cycle, s));
        }
        if (cycle == 30) {
            EXPECT_FALSE(runner.matchOver());
            ASSERT_EQ(1u, rec.episodes.size());
            EXPECT_EQ(Outcome::INTERRUPTED, rec.episodes[0].outcome);
        }
        else {
            EXPECT_TRUE(runner.matchOver());
            EXPECT_TRUE(rec.episodes.empty());
            EXPECT_TRUE(runner.episodeOpen());
            EXPECT_EQ(std::vector<std::string>{"regular time is over (cycle 60): the run ends"},
                      rec.notices);
            const std::size_t commands = rec.commands.size();
            pitch.see(GameTime(cycle + 1, 0), FREE_BALL);
            runner.step(pitch.world, GameTime(cycle + 1, 0));
            EXPECT_EQ(commands, rec.commands.size());
        }
    }
    ServerParam::instance().parse("(server_param (half_time 300))", 13.0);
}

// The referee's end of regular time is the match's end, drawn or not: nothing more is set up,
// the open episode stays open (the schedule's calls are no `stopped`), and the runner says so
// once.
TEST(DrillRunnerTest, TheEndOfRegularTimeEndsTheRunWithTheEpisodeOpen)
{
    struct Case
    {
        std::vector<const char*> calls;
        const char* notice; //!< null: none
    };
    const Case cases[] = {
        {{"time_extended", "before_kick_off"},
         "regular time is over (time_extended): the run ends"},
        {{"penalty_setup_l"}, "the match is in its penalties: the run ends"},
        {{"time_up"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calls.front());
        Drill drill = smallDrill();
        drill.end.stopped = true;
        drill.end.time_limit = 50;
        Recorder rec;
        DrillRunner runner(drill, rec);
        Pitch pitch;
        pitch.see(GameTime(58, 0), FREE_BALL);
        runner.step(pitch.world, GameTime(58, 0));
        const std::size_t setup_commands = rec.commands.size();

        for (const char* text : c.calls) {
            runner.refereeCall(call(text), 60);
        }
        EXPECT_TRUE(runner.matchOver());
        for (long cycle = 60; cycle <= 70; ++cycle) {
            pitch.see(GameTime(cycle, 0), FREE_BALL);
            runner.step(pitch.world, GameTime(cycle, 0));
        }
        EXPECT_TRUE(rec.episodes.empty());
        EXPECT_TRUE(runner.episodeOpen());
        EXPECT_EQ(setup_commands, rec.commands.size());
        EXPECT_EQ(c.notice ? std::vector<std::string>{c.notice} : std::vector<std::string>{},
                  rec.notices);
    }
}

TEST(DrillRunnerTest, CallsBeyondRoomAreDroppedAndCounted)
{
    Drill drill = smallDrill();
    drill.end.goal = true;
    Recorder rec;
    DrillRunner runner(drill, rec);
    Pitch pitch;
    pitch.see(GameTime(1, 0), FREE_BALL);
    runner.step(pitch.world, GameTime(1, 0));

    for (int i = 0; i < DrillRunner::MAX_CALLS; ++i) {
        runner.refereeCall(call("play_on"), 2);
    }
    runner.refereeCall(call("goal_l_1"), 2);
    EXPECT_EQ(runner.droppedCalls(), 1);
    pitch.see(GameTime(2, 0), FREE_BALL);
    runner.step(pitch.world, GameTime(2, 0));
    EXPECT_TRUE(rec.episodes.empty());
}

// A recorder that also keeps each episode's set-up as the runner tells it, at the set-up and
// again at the launch.
class SetupRecorder : public Recorder
{
public:
    const DrillRunner* runner = nullptr;
    std::vector<SetupRecord> setups;

    void episodeSetUp(const Episode& episode) override
    {
        commands.push_back("setup " + std::to_string(episode.number));
        setups.emplace_back();
        runner->setupRecord(setups.back());
    }
    void episodeLaunched(const Episode& episode) override
    {
        commands.push_back("launch " + std::to_string(episode.number));
        runner->setupRecord(setups.back());
    }
};

// Left 1 with the ball at its feet, right 2 without a facing, the rest of the right side
// parked; a launch at a point after two steps; out of time after three.
Drill replayDrill()
{
    Drill drill;
    drill.name = "replay";
    PlayerPlacement left;
    left.player = PlayerRef(LEFT, 1);
    left.area = Area::rectangle(Vector2D(0.0, -10.0), Vector2D(20.0, 10.0));
    left.facing = Facing::towardsBall();
    PlayerPlacement right;
    right.player = PlayerRef(RIGHT, 2);
    right.area = Area::circle(Vector2D(30.0, 0.0), 3.0);
    drill.players = {left, right};
    drill.ball.at_player = PlayerRef(LEFT, 1);
    drill.ball.offset = Vector2D(0.7, 0.0);
    drill.ball.velocity = Vector2D(0.5, 0.0);
    Parking park;
    park.side = RIGHT;
    park.area = Area::circle(Vector2D(40.0, 0.0), 5.0);
    park.facing = Facing::towardsAngle(180.0);
    drill.parking = {park};
    drill.launch.enabled = true;
    drill.launch.after_cycles = 2;
    drill.launch.target_point = Vector2D(52.5, 0.0);
    drill.launch.speed_min = 1.0;
    drill.launch.speed_max = 2.0;
    drill.launch.deviation_min = -20.0;
    drill.launch.deviation_max = 20.0;
    drill.end.time_limit = 3;
    return drill;
}

// Two episodes, cycles 1 to 7: set up at 1 and 4, launched at 3 and 6, out of time at 4 and 7.
void playTwoEpisodes(DrillRunner& runner)
{
    Pitch pitch;
    for (long cycle = 1; cycle <= 7; ++cycle) {
        pitch.see(GameTime(cycle, 0), FREE_BALL);
        runner.step(pitch.world, GameTime(cycle, 0));
    }
}

std::string lineOf(const SetupRecord& record)
{
    std::string line;
    SetupLog::format(record, line);
    return line;
}

// What the runner tells of a set-up is what it sent: the moves in their order with the body
// direction each carried, the parked ones marked, and the launch's target and draws. Played
// back, those set-ups give the same commands, the same episodes and the same records, with no
// draw at all, and the run ends once the last has ended.
TEST(DrillRunnerTest, RecordedSetUpsReplayTheSameCommandsWithoutADraw)
{
    const Drill drill = replayDrill();
    RandomEngine::instance().seed(7);
    SetupRecorder drawn;
    DrillRunner first(drill, drawn);
    drawn.runner = &first;
    first.setEpisodeLimit(2);
    playTwoEpisodes(first);
    ASSERT_TRUE(first.finished());
    ASSERT_EQ(2u, drawn.setups.size());
    ASSERT_EQ(2u, drawn.episodes.size());

    const SetupRecord& r = drawn.setups[0];
    EXPECT_EQ("replay", r.drill);
    EXPECT_EQ(1, r.episode);
    EXPECT_FALSE(r.seed);
    ASSERT_EQ(3u, r.players.size());
    EXPECT_EQ(LEFT, r.players[0].side);
    EXPECT_EQ(1, r.players[0].unum);
    EXPECT_EQ(r.ball_pos.x, r.players[0].pos.x + 0.7);
    EXPECT_EQ(r.ball_pos.y, r.players[0].pos.y);
    EXPECT_EQ(0.5, r.ball_vel.x);
    EXPECT_EQ(0.0, r.ball_vel.y);
    EXPECT_DOUBLE_EQ(0.0, *r.players[0].body) << "facing the ball at its feet";
    EXPECT_EQ(RIGHT, r.players[1].side);
    EXPECT_EQ(2, r.players[1].unum);
    EXPECT_EQ(0.0, *r.players[1].body) << "its own, as seen";
    EXPECT_FALSE(r.players[1].parked);
    EXPECT_EQ(1, r.players[2].unum);
    EXPECT_TRUE(r.players[2].parked);
    EXPECT_DOUBLE_EQ(180.0, std::fabs(*r.players[2].body));
    ASSERT_TRUE(r.launch);
    EXPECT_EQ(52.5, r.launch->target.x);
    EXPECT_EQ(0.0, r.launch->target.y);
    EXPECT_EQ(drawn.episodes[0].launch_speed, r.launch->speed);
    EXPECT_EQ(drawn.episodes[0].launch_deviation, r.launch->deviation);
    std::ostringstream launch;
    const Vector2D vel = Vector2D::polar2vector(
        r.launch->speed, (r.launch->target - r.ball_pos).th() + r.launch->deviation);
    launch << "ball " << r.ball_pos.x << ' ' << r.ball_pos.y << ' ' << vel.x << ' ' << vel.y;
    const std::vector<std::string>& sent = drawn.commands;
    const auto at_launch = std::find(sent.begin(), sent.end(), "launch 1");
    ASSERT_NE(sent.end(), at_launch);
    EXPECT_EQ(launch.str(), *(at_launch - 1)) << "the launch's move, then its hook";
    EXPECT_EQ("setup 1", sent[5]) << "after the set-up's commands";

    RandomEngine::instance().seed(99);
    const double untouched = UniformReal(0.0, 1.0)();
    RandomEngine::instance().seed(99);
    SetupRecorder replayed;
    DrillRunner second(drill, replayed);
    replayed.runner = &second;
    second.setReplay(&drawn.setups);
    playTwoEpisodes(second);
    EXPECT_EQ(untouched, UniformReal(0.0, 1.0)()) << "nothing drawn";
    EXPECT_TRUE(second.finished());
    EXPECT_EQ(drawn.commands, replayed.commands);
    ASSERT_EQ(2u, replayed.setups.size());
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(lineOf(drawn.setups[i]), lineOf(replayed.setups[i]));
        const Episode& a = drawn.episodes[i];
        const Episode& b = replayed.episodes[i];
        EXPECT_EQ(a.setup_cycle, b.setup_cycle);
        EXPECT_EQ(a.launch_cycle, b.launch_cycle);
        EXPECT_EQ(a.end_cycle, b.end_cycle);
        EXPECT_EQ(a.launch_speed, b.launch_speed);
        EXPECT_EQ(a.launch_deviation, b.launch_deviation);
    }
}

// A record is played as it stands: a player the drill neither lists nor parks is moved all the
// same (with its own direction when the record has none), a parked player left out of it is
// not moved, and a set-up recorded before its launch gets a drawn one.
TEST(DrillRunnerTest, AReplayedSetUpMovesWhatItRecordsAndDrawsAMissingLaunch)
{
    const Drill drill = replayDrill();
    std::vector<SetupRecord> setups(1);
    SetupRecord& r = setups[0];
    r.drill = "replay";
    r.episode = 12;
    r.ball_pos = Vector2D(5.7, 1.0);
    r.players.resize(3);
    r.players[0].side = LEFT;
    r.players[0].unum = 1;
    r.players[0].pos = Vector2D(5.0, 1.0);
    r.players[0].body = 10.0;
    r.players[1].side = RIGHT;
    r.players[1].unum = 2;
    r.players[1].pos = Vector2D(31.0, -1.0);
    r.players[1].body = -170.0;
    r.players[2].side = LEFT;
    r.players[2].unum = 2;
    r.players[2].pos = Vector2D(-3.0, 4.0);

    std::vector<Body> field = FIELD;
    field[1].body = 60.0;
    Recorder rec;
    DrillRunner runner(drill, rec);
    runner.setReplay(&setups);
    Pitch pitch;
    RandomEngine::instance().seed(5);
    UniformReal deviation(-20.0, 20.0);
    const double drawn_deviation = deviation();
    RandomEngine::instance().seed(5);
    for (long cycle = 1; cycle <= 3; ++cycle) {
        pitch.see(GameTime(cycle, 0), FREE_BALL, field);
        runner.step(pitch.world, GameTime(cycle, 0));
    }
    ASSERT_EQ(6u, rec.commands.size());
    EXPECT_EQ((std::vector<std::string>{"ball 5.7 1 0 0", "mode 3", "player Lions 1 5 1 10",
                                        "player Rooks 2 31 -1 -170", "player Lions 2 -3 4 60"}),
              std::vector<std::string>(rec.commands.begin(), rec.commands.begin() + 5));
    EXPECT_EQ(1, runner.episode().number) << "numbered as played, not as recorded";
    EXPECT_EQ(drawn_deviation, runner.episode().launch_deviation);
    EXPECT_FALSE(runner.finished());
}

TEST(AreaTest, DrawsInsideAndContainsItsEdges)
{
    RandomEngine::instance().seed(3);
    const Area rect = Area::rectangle(Vector2D(5.0, 2.0), Vector2D(-5.0, -2.0));
    EXPECT_EQ(rect.min.x, -5.0);
    EXPECT_EQ(rect.max.y, 2.0);
    const Area ring = Area::ring(Vector2D(10.0, 10.0), 3.0, 4.0);
    const Area disc = Area::circle(Vector2D(-10.0, 0.0), 2.0);
    int outer_half = 0;
    for (int i = 0; i < 2000; ++i) {
        EXPECT_TRUE(rect.contains(rect.draw()));
        EXPECT_TRUE(ring.contains(ring.draw()));
        const Vector2D p = disc.draw();
        EXPECT_TRUE(disc.contains(p));
        outer_half += p.dist(disc.center) > std::sqrt(2.0);
    }
    // uniform over the area: the outer half of the disc's area gets half the draws
    EXPECT_NEAR(outer_half, 1000, 120);

    EXPECT_TRUE(rect.contains(Vector2D(5.0, -2.0)));
    EXPECT_FALSE(rect.contains(Vector2D(5.01, 0.0)));
    EXPECT_TRUE(ring.contains(Vector2D(13.0, 10.0)));
    EXPECT_FALSE(ring.contains(Vector2D(12.9, 10.0)));
    EXPECT_TRUE(Area::point(Vector2D(1.0, 1.0)).contains(Vector2D(1.0, 1.0)));

    // a fixed spot, a flat rectangle and a ring without width draw nothing
    RandomEngine::instance().seed(9);
    const double first = UniformReal(0.0, 1.0)();
    RandomEngine::instance().seed(9);
    Area::point(Vector2D(1.0, 2.0)).draw();
    const Vector2D flat = Area::rectangle(Vector2D(1.0, 2.0), Vector2D(1.0, 2.0)).draw();
    EXPECT_EQ(flat.x, 1.0);
    EXPECT_DOUBLE_EQ(UniformReal(0.0, 1.0)(), first);
}

} // namespace
