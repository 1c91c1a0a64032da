#include <brela/coach/global_visual_sensor.h>
#include <brela/coach/global_world_model.h>
#include <brela/coach/player_type_analyzer.h>
#include <brela/common/player_param.h>
#include <brela/common/player_type.h>
#include <brela/common/server_param.h>
#include <brela/geom/angle_deg.h>
#include <brela/util/game_mode.h>

#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

using namespace brela;

namespace {

// Seven types with the default server and player parameters (player random factor 0.05).
// Decays come in pairs too close to tell apart by decay alone (0.50/0.51, 0.60/0.61, 0.30/0.31);
// within a pair, one type accelerates harder and the other turns further.
struct TypeFigures
{
    double decay;
    double inertia;
    double dash_power_rate;
    double kickable_margin; // kickable area = 0.385 + margin
};

const TypeFigures TYPES[7] = {
    {0.40, 5.0, 0.0060, 0.70}, // the default type
    {0.50, 9.0, 0.0060, 0.80}, {0.51, 6.0, 0.0050, 0.72}, {0.60, 12.0, 0.0056, 0.90},
    {0.61, 8.0, 0.0046, 0.62}, {0.30, 3.0, 0.0070, 0.66}, {0.31, 1.5, 0.0062, 0.76},
};

class TestTypes : public testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_EQ(PlayerParam::i().playerTypes(), 7);
        for (int id = 1; id < 7; ++id) {
            const TypeFigures& t = TYPES[id];
            PlayerTypeSet::instance().insert(PlayerType(ServerParam::i(), id, 1.2, 45.0, t.decay,
                                                        t.inertia, t.dash_power_rate, 0.3,
                                                        t.kickable_margin, 0.0, 0.0, 1.0, 0.6));
        }
        const PlayerType* type0 = PlayerTypeSet::i().get(0);
        ASSERT_NE(type0, nullptr);
        ASSERT_DOUBLE_EQ(type0->playerDecay(), TYPES[0].decay);
        ASSERT_DOUBLE_EQ(type0->inertiaMoment(), TYPES[0].inertia);
        ASSERT_DOUBLE_EQ(type0->kickableArea(), 1.085);
        ASSERT_NE(PlayerTypeSet::i().get(6), nullptr);
    }
};

testing::Environment* const g_test_types = testing::AddGlobalTestEnvironment(new TestTypes);

struct Player
{
    const char* team;
    int unum;
    Vector2D pos;
    Vector2D vel;
    double body;
    const char* marks;
};

// The view in the form of the protocol version: below 7 the angles come before the velocity
// and there are no marks.
std::string seeGlobal(const long cycle, const Vector2D& ball, const Vector2D& ball_vel,
                      const std::vector<Player>& players, const double version = 13.0)
{
    const bool v7 = version >= 7.0;
    std::ostringstream os;
    os << std::setprecision(17);
    os << (v7 ? "(see_global " : "(see ") << cycle
       << (v7 ? " ((g l) -52.5 0) ((g r) 52.5 0) ((b) "
              : " ((goal l) -52.5 0) ((goal r) 52.5 0) ((ball) ")
       << ball.x << ' ' << ball.y << ' ' << ball_vel.x << ' ' << ball_vel.y << ")";
    for (const Player& p : players) {
        os << (v7 ? " ((p \"" : " ((player ") << p.team << (v7 ? "\" " : " ") << p.unum
           << (p.unum == 1 ? " goalie" : "") << ") " << p.pos.x << ' ' << p.pos.y;
        if (v7) {
            os << ' ' << p.vel.x << ' ' << p.vel.y << ' ' << p.body << " 0" << p.marks << ")";
        }
        else {
            os << ' ' << p.body << " 0 " << p.vel.x << ' ' << p.vel.y << ")";
        }
    }
    os << ")";
    return os.str();
}

// Reports carry the reporting source line; tests see it as '#'.
std::string maskLineNumbers(const std::string& text)
{
    return brela_test::maskLineNumbers(text, "player_type_analyzer ");
}

// A right-team player far from everything, so that both team names are known.
const Player FAR_TEAMMATE = {"RightTeam", 9, Vector2D(30.0, 25.0), Vector2D(0.0, 0.0), 0.0, ""};

// One world model fed as the trainer feeds it, with our side neutral: the opponents are the left
// team.
class Match
{
public:
    GlobalWorldModel M_world;
    GlobalVisualSensor M_sensor;
    GameMode M_mode;
    std::string M_err;
    double M_protocol; // the form of the views

    explicit Match(const int client_version = 999, const SideID our_side = NEUTRAL,
                   const double protocol = 13.0)
        : M_protocol(protocol)
    {
        M_world.init(our_side, client_version);
    }

    void setMode(const char* text, const GameTime& t)
    {
        ASSERT_TRUE(M_mode.update(text, t)) << text;
        M_world.updatePlayMode(M_mode, t);
    }

    // Feeds one view; returns what was written to standard output.
    std::string see(const GameTime& t, const Vector2D& ball, const Vector2D& ball_vel,
                    std::vector<Player> players)
    {
        players.push_back(FAR_TEAMMATE);
        const std::string msg = seeGlobal(t.cycle(), ball, ball_vel, players, M_protocol);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        M_sensor.parse(msg.c_str(), M_protocol, t);
        M_world.updateAfterSeeGlobal(M_sensor, t);
        M_err += testing::internal::GetCapturedStderr();
        return testing::internal::GetCapturedStdout();
    }

    std::string see(const GameTime& t, const std::vector<Player>& players)
    {
        return see(t, Vector2D(0.0, 0.0), Vector2D(0.0, 0.0), players);
    }

    const PlayerTypeAnalyzer& analyzer() const { return M_world.playerTypeAnalyzer(); }

    std::vector<int> possibleTypes(const int unum) const
    {
        std::vector<int> result;
        const PlayerTypeAnalyzer::Data* data = analyzer().opponentData(unum);
        for (std::size_t id = 0; id < data->invalid_flags_.size(); ++id) {
            if (data->invalid_flags_[id] == 0) {
                result.push_back(static_cast<int>(id));
            }
        }
        return result;
    }
};

const std::vector<int> ALL_TYPES = {0, 1, 2, 3, 4, 5, 6};

std::string determined(const long cycle, const int unum, const int type)
{
    std::ostringstream os;
    os << "[" << cycle << ", 0] RightTeam Coach: determined opponent " << unum << " type = " << type
       << "\n";
    return os.str();
}

// The physics of type t for two cycles: glide at 0.5 m/cycle while turning with the full moment,
// then dash with full power along the new body direction.
std::vector<Player> moveByType(const int unum, const Vector2D& start, const int t)
{
    const TypeFigures& type = TYPES[t];
    const Vector2D vel0(0.5, 0.0);
    const double turn = 180.0 / (1.0 + type.inertia * vel0.r());
    const Vector2D accel = Vector2D::polar2vector(100.0 * type.dash_power_rate, AngleDeg(turn));

    const Player glide = {"LeftTeam", unum, start + vel0, vel0 * type.decay, turn, ""};
    const Vector2D moved = glide.vel + accel;
    return {{"LeftTeam", unum, start, vel0, 0.0, ""},
            glide,
            {"LeftTeam", unum, glide.pos + moved, moved * type.decay, turn, ""}};
}

TEST(PlayerTypeAnalyzer, DeterminesTheTypeThatExplainsTheMotion)
{
    struct Case
    {
        int type;
        std::vector<int> after_turn; // the types the turn leaves possible
        long decided_at;
    };
    const Case cases[] = {
        {0, {0}, 1}, {1, {1, 2}, 2}, {2, {2}, 1}, {3, {3, 4}, 2},
        {4, {4}, 1}, {5, {5, 6}, 2}, {6, {6}, 1},
    };

    // the views of a trainer below version 7 carry the same motion in their own order
    for (const double protocol : {13.0, 6.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.type) + " in the form of version " +
                         std::to_string(protocol));
            Match match(999, NEUTRAL, protocol);
            match.M_world.setPlayerType(LEFT, 5, Hetero_Unknown);
            ASSERT_EQ(match.analyzer().heteroID(5), Hetero_Unknown);
            ASSERT_EQ(match.possibleTypes(5), ALL_TYPES);

            const std::vector<Player> views = moveByType(5, Vector2D(-10.0, 5.0), c.type);
            match.setMode("play_on", GameTime(0, 0));
            std::string out;
            for (long cycle = 0; cycle < 3; ++cycle) {
                out += match.see(GameTime(cycle, 0), {views[cycle]});
                if (cycle == 1) {
                    EXPECT_EQ(match.possibleTypes(5), c.after_turn);
                }
                EXPECT_EQ(match.analyzer().heteroID(5), cycle < c.decided_at ? -1 : c.type);
            }

            EXPECT_EQ(out, determined(c.decided_at, 5, c.type));
            EXPECT_EQ(match.possibleTypes(5), std::vector<int>(1, c.type));
            EXPECT_EQ(match.M_world.heteroID(LEFT, 5), c.type);
            EXPECT_EQ(match.M_world.playerTypeUsedCountLeft()[c.type], c.type == 0 ? 11 : 1);
            EXPECT_EQ(match.M_err, "");
        }
    }
}

// A player of the default type gliding and turning a little every cycle: any two consecutive views
// of it leave the default type alone.
std::vector<Player> glideByDefaultType(const int unum, const int n)
{
    std::vector<Player> views;
    Vector2D pos(-10.0, 5.0);
    Vector2D vel(0.5, 0.0);
    for (int i = 0; i < n; ++i) {
        views.push_back({"LeftTeam", unum, pos, vel, 10.0 * i, ""});
        pos += vel;
        vel *= TYPES[0].decay;
    }
    return views;
}

TEST(PlayerTypeAnalyzer, AnalysesOnlyConsecutiveViewsUnderOneSetOfRules)
{
    struct Step
    {
        GameTime time;
        const char* mode; // announced just before the view; null: unchanged
    };
    struct Case
    {
        std::vector<Step> steps;
        int decided_at; // index of the view after which the type is known; -1: never
    };
    const GameTime t0(0, 0), t1(1, 0), t2(2, 0), t3(3, 0);
    const Case cases[] = {
        {{{t0, "play_on"}, {t1, nullptr}, {t2, nullptr}}, 1},
        // After a gap the view is only recorded; the next one is compared with it.
        {{{t0, "play_on"}, {t2, nullptr}, {t3, nullptr}}, 2},
        // A stopped clock counts as consecutive too.
        {{{t0, "play_on"}, {GameTime(0, 1), nullptr}}, 1},
        {{{t0, "kick_in_l"}, {t1, nullptr}}, 1},
        {{{t0, "free_kick_r"}, {t1, nullptr}}, 1},
        {{{t0, "corner_kick_l"}, {t1, nullptr}}, 1},
        {{{t0, "goal_kick_r"}, {t1, nullptr}}, 1},
        // The first view under a new mode is not compared with the one before.
        {{{t0, "kick_in_l"}, {t1, "play_on"}, {t2, nullptr}}, 2},
        {{{t0, "before_kick_off"}, {t1, nullptr}, {t2, nullptr}}, -1},
        {{{t0, "kick_off_l"}, {t1, nullptr}, {t2, nullptr}}, -1},
        {{{t0, "offside_r"}, {t1, nullptr}, {t2, nullptr}}, -1},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps.front().mode);
        Match match;
        match.M_world.setPlayerType(LEFT, 5, Hetero_Unknown);
        const std::vector<Player> views = glideByDefaultType(5, static_cast<int>(c.steps.size()));

        int decided_at = -1;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            if (c.steps[i].mode) {
                match.setMode(c.steps[i].mode, c.steps[i].time);
            }
            match.see(c.steps[i].time, {views[i]});
            EXPECT_EQ(match.analyzer().updatedTime(), c.steps[i].time);
            if (decided_at < 0 && match.analyzer().heteroID(5) != Hetero_Unknown) {
                decided_at = static_cast<int>(i);
            }
        }
        EXPECT_EQ(decided_at, c.decided_at);
        if (decided_at >= 0) {
            EXPECT_EQ(match.analyzer().heteroID(5), Hetero_Default);
        }

        // The previous view is recorded whether or not it was analysed.
        const PlayerTypeAnalyzer::Data* data = match.analyzer().opponentData(5);
        EXPECT_EQ(data->pos_.x, views.back().pos.x);
        EXPECT_EQ(data->vel_.x, views.back().vel.x);
        EXPECT_EQ(data->body_, views.back().body);
        EXPECT_EQ(match.analyzer().teammateData(9)->pos_.x, FAR_TEAMMATE.pos.x);
    }
}

TEST(PlayerTypeAnalyzer, GoalieIsOfTheDefaultTypeOnceAnalysed)
{
    Match match;
    match.M_world.setPlayerType(LEFT, 1, Hetero_Unknown);
    const Player goalie = {"LeftTeam", 1, Vector2D(-50.0, 0.0), Vector2D(0.0, 0.0), 0.0, ""};

    match.setMode("play_on", GameTime(0, 0));
    match.see(GameTime(0, 0), {goalie});
    EXPECT_EQ(match.analyzer().heteroID(1), Hetero_Unknown);
    EXPECT_EQ(match.M_world.heteroID(LEFT, 1), Hetero_Unknown);

    EXPECT_EQ(match.see(GameTime(1, 0), {goalie}), "");
    EXPECT_EQ(match.analyzer().heteroID(1), Hetero_Default);
    EXPECT_EQ(match.M_world.heteroID(LEFT, 1), Hetero_Default);
}

TEST(PlayerTypeAnalyzer, KickStrikesOutTypesThatCouldNotReachTheBall)
{
    // Kickable areas: 1.085, 1.185, 1.105, 1.285, 1.005, 1.045, 1.145; the kicker stood 1.12 m
    // from the ball.
    const std::vector<int> reaching = {1, 3, 6};
    const Player near_teammate = {"RightTeam", 4, Vector2D(0.0, 0.0), Vector2D(), 0.0, ""};

    struct Case
    {
        const char* what;
        int client_version;
        Vector2D kicker;
        bool ball_kicked;
        bool teammate_near;
        bool teammate_kicks;
        std::vector<int> expected;
        double protocol; // the form of the views
    };
    const Vector2D kicker(-20.0, 10.0);
    const Case cases[] = {
        {"sole kicker", 999, kicker, true, false, false, reaching, 13.0},
        {"bystander in reach", 999, kicker, true, true, false, reaching, 13.0},
        {"two kickers", 999, kicker, true, true, true, ALL_TYPES, 13.0},
        {"ball not kicked", 999, kicker, false, false, false, ALL_TYPES, 13.0},
        {"near a post", 999, Vector2D(50.5, 6.0), true, false, false, ALL_TYPES, 13.0},
        {"near the opposite post", 999, Vector2D(-50.5, -6.0), true, false, false, ALL_TYPES, 13.0},
        {"beyond the post's reach", 999, Vector2D(49.9, 6.0), true, false, false, reaching, 13.0},
        {"sole player in reach", 12, kicker, true, false, false, reaching, 13.0},
        {"two players in reach", 12, kicker, true, true, false, ALL_TYPES, 13.0},
        {"sole player in reach, older views", 6, kicker, true, false, false, reaching, 6.0},
        // the trainer's world counts on kick marks, which views below version 7 never carry:
        // such a kick is not taken for one, and nothing is struck out on it
        {"no mark in the older views", 999, kicker, true, false, false, ALL_TYPES, 6.0},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Match match(c.client_version, NEUTRAL, c.protocol);
        const Vector2D ball = c.kicker - Vector2D(1.12, 0.0);
        const Vector2D ball_vel = c.ball_kicked ? Vector2D(1.0, 0.3) : Vector2D(0.0, 0.0);
        // The old protocol has no kick mark: whoever stood within reach may have kicked.
        const char* mark = c.client_version >= 13 ? " k" : "";

        Player kicker = {"LeftTeam", 7, c.kicker, Vector2D(0.0, 0.0), 0.0, ""};
        Player teammate = near_teammate;
        teammate.pos = c.teammate_near ? ball + Vector2D(0.0, 1.0) : Vector2D(-40.0, -30.0);

        match.setMode("play_on", GameTime(0, 0));
        match.see(GameTime(0, 0), ball, Vector2D(0.0, 0.0), {kicker, teammate});
        kicker.marks = mark;
        if (c.teammate_kicks) {
            teammate.marks = mark;
        }
        match.see(GameTime(1, 0), ball, ball_vel, {kicker, teammate});

        EXPECT_EQ(match.possibleTypes(7), c.expected);
        EXPECT_EQ(match.analyzer().opponentData(7)->maybe_collide_,
                  c.kicker.absX() > 50.0 && c.kicker.absY() < 7.0);
        EXPECT_EQ(match.M_err, "");
    }
}

TEST(PlayerTypeAnalyzer, RestartsWhenNoTypeExplainsTheMotion)
{
    Match match;
    match.M_world.setPlayerType(LEFT, 5, Hetero_Unknown);
    match.setMode("play_on", GameTime(0, 0));

    // No type loses four fifths of its speed in one cycle.
    const Player start = {"LeftTeam", 5, Vector2D(-10.0, 5.0), Vector2D(0.5, 0.0), 0.0, ""};
    const Player slowed = {"LeftTeam", 5, Vector2D(-9.5, 5.0), Vector2D(0.1, 0.0), 10.0, ""};
    const Player glide = {"LeftTeam", 5, Vector2D(-9.4, 5.0), Vector2D(0.04, 0.0), 20.0, ""};

    match.see(GameTime(0, 0), {start});
    EXPECT_EQ(match.see(GameTime(1, 0), {slowed}),
              "[1, 0] RightTeam Coach: no player type for opponent 5. restart analysis.\n");
    EXPECT_EQ(match.possibleTypes(5), ALL_TYPES);
    EXPECT_EQ(match.analyzer().heteroID(5), Hetero_Unknown);

    EXPECT_EQ(match.see(GameTime(2, 0), {glide}), determined(2, 5, 0));
    EXPECT_EQ(match.M_err, "");
}

TEST(PlayerTypeAnalyzer, TypeUsedUpByTheMaximumIsStruckOutForTheOthers)
{
    ASSERT_EQ(PlayerParam::i().ptMax(), 3);
    Match match;
    for (const int unum : {2, 3, 4, 6}) {
        match.M_world.setPlayerType(LEFT, unum, Hetero_Unknown);
    }
    const std::vector<Player> a = moveByType(2, Vector2D(-30.0, -20.0), 2);
    const std::vector<Player> b = moveByType(3, Vector2D(-30.0, 0.0), 2);
    const std::vector<Player> c = moveByType(4, Vector2D(-30.0, 20.0), 2);
    const Player still = {"LeftTeam", 6, Vector2D(-10.0, -20.0), Vector2D(0.0, 0.0), 0.0, ""};
    const Player other = {"LeftTeam", 8, Vector2D(-10.0, 20.0), Vector2D(0.0, 0.0), 0.0, ""};

    match.setMode("play_on", GameTime(0, 0));
    match.see(GameTime(0, 0), {a[0], b[0], c[0], still, other});
    EXPECT_EQ(match.see(GameTime(1, 0), {a[1], b[1], c[1], still, other}),
              determined(1, 2, 2) + determined(1, 3, 2) + determined(1, 4, 2));

    EXPECT_EQ(match.analyzer().opponentTypeUsedCount(), std::vector<int>({1, 0, 3, 0, 0, 0, 0}));
    EXPECT_EQ(match.possibleTypes(6), std::vector<int>({0, 1, 3, 4, 5, 6}));
    EXPECT_EQ(match.possibleTypes(8), ALL_TYPES); // not under analysis
    EXPECT_EQ(match.M_world.playerTypeUsedCountLeft(), std::vector<int>({7, 0, 3, 0, 0, 0, 0}));
}

// Changes the process-wide player parameters for one test.
class PlayerParamOverride
{
public:
    explicit PlayerParamOverride(const char* msg)
        : M_saved(PlayerParam::i().toStr())
    {
        EXPECT_TRUE(PlayerParam::instance().parse(msg, 13.0));
    }
    ~PlayerParamOverride() { PlayerParam::instance().parse(M_saved.c_str(), 13.0); }

private:
    std::string M_saved;
};

TEST(PlayerTypeAnalyzer, OneDefaultPlayerAndOnePlayerPerType)
{
    const PlayerParamOverride rules("(player_param (allow_mult_default_type 0)(pt_max 1))");
    Match match;
    match.M_world.setPlayerType(LEFT, 5, Hetero_Unknown);
    match.M_world.setPlayerType(LEFT, 6, Hetero_Unknown);
    const std::vector<Player> moving = moveByType(5, Vector2D(-30.0, 0.0), 3);
    const Player still = {"LeftTeam", 6, Vector2D(-10.0, -20.0), Vector2D(0.0, 0.0), 0.0, ""};

    match.setMode("play_on", GameTime(0, 0));
    match.see(GameTime(0, 0), {moving[0], still});
    EXPECT_EQ(match.possibleTypes(6), std::vector<int>({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(match.possibleTypes(5), std::vector<int>({1, 2, 3, 4, 5, 6}));

    match.see(GameTime(1, 0), {moving[1], still});
    EXPECT_EQ(match.see(GameTime(2, 0), {moving[2], still}), determined(2, 5, 3));
    EXPECT_EQ(match.possibleTypes(6), std::vector<int>({1, 2, 4, 5, 6}));
}

TEST(PlayerTypeAnalyzer, MarksOpponentsTheRefereeMayHaveMoved)
{
    struct Case
    {
        const char* mode;
        Vector2D pos;
        bool maybe_referee;
    };
    // Our side is the left one: the right team are the opponents; the ball is at the centre.
    const Case cases[] = {
        {"kick_in_l", Vector2D(5.0, 5.0), true},      {"kick_in_l", Vector2D(20.0, 0.0), false},
        {"kick_in_r", Vector2D(5.0, 5.0), false},     {"goal_kick_l", Vector2D(40.0, 10.0), true},
        {"goal_kick_l", Vector2D(40.0, 25.0), false}, {"goal_kick_r", Vector2D(40.0, 10.0), false},
        {"play_on", Vector2D(56.0, 0.0), true},       {"play_on", Vector2D(0.0, -37.5), true},
        {"play_on", Vector2D(54.0, 36.0), false},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.pos.x));
        Match match(999, LEFT);
        const std::vector<Player> players = {
            {"LeftTeam", 2, Vector2D(-40.0, 0.0), Vector2D(), 0.0, ""},
            {"RightTeam", 5, c.pos, Vector2D(), 0.0, ""},
        };
        match.setMode(c.mode, GameTime(0, 0));
        match.see(GameTime(0, 0), players);
        match.see(GameTime(1, 0), players);
        EXPECT_EQ(match.analyzer().opponentData(5)->maybe_referee_, c.maybe_referee);
    }
}

TEST(PlayerTypeAnalyzer, ReportsIllegalUniformNumbers)
{
    GlobalWorldModel world;
    PlayerTypeAnalyzer analyzer(world);

    testing::internal::CaptureStderr();
    analyzer.reset(0);
    analyzer.reset(12);
    EXPECT_EQ(analyzer.heteroID(12), Hetero_Unknown);
    EXPECT_EQ(analyzer.heteroID(-1), Hetero_Unknown);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(maskLineNumbers(err), "player_type_analyzer # Illegal unum = 0\n"
                                    "player_type_analyzer # Illegal unum = 12\n"
                                    "PlayerTypeAnalyzer::heteroID() Illegal unum 12\n"
                                    "PlayerTypeAnalyzer::heteroID() Illegal unum -1\n");
    EXPECT_EQ(analyzer.opponentData(0), nullptr);
    EXPECT_EQ(analyzer.heteroID(11), Hetero_Default);

    Match match;
    const Player stray = {"LeftTeam", 12, Vector2D(-10.0, 0.0), Vector2D(), 0.0, ""};
    match.setMode("play_on", GameTime(0, 0));
    match.see(GameTime(0, 0), {stray});
    match.see(GameTime(1, 0), {stray});
    EXPECT_EQ(maskLineNumbers(match.M_err), "player_type_analyzer # Illegal uniform number 12\n");
}

TEST(PlayerTypeAnalyzer, SpeedAndDecayChecksFollowWhatThePlayerDid)
{
    struct Case
    {
        const char* what;
        const char* marks;
        Vector2D vel;     // at the first view
        Vector2D move;    // from the first view to the second
        Vector2D new_vel; // at the second view
        std::vector<int> expected;
    };
    const Case cases[] = {
        // Only the strongest type accelerates by 0.7 in one dash.
        {"full dash of type 5",
         "",
         Vector2D(0.0, 0.0),
         Vector2D(0.7, 0.0),
         Vector2D(0.21, 0.0),
         {5}},
        // A plausible acceleration over a distance that only fast types cover.
        {"fast run of type 3",
         "",
         Vector2D(0.7, 0.0),
         Vector2D(1.2, 0.0),
         Vector2D(0.72, 0.0),
         {1, 3, 4}},
        // A tackling player cannot dash: it moved by its decay alone.
        {"tackling glide of type 0",
         " t",
         Vector2D(0.5, 0.0),
         Vector2D(0.5, 0.0),
         Vector2D(0.2, 0.0),
         {0}},
        {"glide", "", Vector2D(0.5, 0.0), Vector2D(0.5, 0.0), Vector2D(0.2, 0.0), ALL_TYPES},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Match match;
        const Vector2D start(-10.0, 5.0);
        match.setMode("play_on", GameTime(0, 0));
        match.see(GameTime(0, 0), {{"LeftTeam", 5, start, c.vel, 0.0, ""}});
        match.see(GameTime(1, 0), {{"LeftTeam", 5, start + c.move, c.new_vel, 0.0, c.marks}});
        EXPECT_EQ(match.possibleTypes(5), c.expected);
    }
}

// A type announced but never received is reported whenever a player is checked against it,
// also for a player whose motion any received type explains.
TEST(PlayerTypeAnalyzer, ATypeMissingFromTheSetIsReportedAtEveryCheck)
{
    ASSERT_TRUE(PlayerParam::instance().parse("(player_param (player_types 8))", 13.0));
    Match match;
    match.setMode("play_on", GameTime(0, 0));
    const Vector2D start(-10.0, 5.0);
    const Vector2D vel(0.5, 0.0);
    for (long cycle = 0; cycle < 3; ++cycle) {
        match.see(GameTime(cycle, 0), {{"LeftTeam", 5, start + vel * cycle, vel, 0.0, ""}});
    }
    const std::size_t before = match.M_err.size();
    match.see(GameTime(3, 0), {{"LeftTeam", 5, start + vel * 3.0, vel, 0.0, ""}});
    EXPECT_EQ(match.M_err.substr(before), "PlayerTypeSet: get : player type id error 7\n");
    EXPECT_EQ(match.possibleTypes(5), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    ASSERT_TRUE(PlayerParam::instance().parse("(player_param (player_types 7))", 13.0));
}

} // namespace
