#include "match.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

using brela::AngleDeg;
using brela::Vector2D;

namespace simserver {

namespace {

const double PITCH_HALF_LENGTH = 52.5;
const double PITCH_HALF_WIDTH = 34.0;
const double PITCH_MARGIN = 5.0;
const double PENALTY_AREA_LENGTH = 16.5;
const double PENALTY_AREA_HALF_WIDTH = 20.16;
const double GOAL_AREA_LENGTH = 5.5;
const double CHASE_STOP_DIST = 0.5; // a runner stops this close to the ball, well within reach
const double TACKLE_CHANCE = 0.1;   // per step, for a runner within tackle reach

const double SHOT_ERROR_DEG = 6.0;   // enough to miss a post now and then from afar
const double PRESS_DIST = 4.0;       // an opponent this close makes the holder look for a pass
const double OPEN_MARGIN = 3.0;      // how much more room a teammate needs to be worth the pass
const double BACK_PASS_CHANCE = 0.2; // of a pass to the keeper when no field player is open
const double CLEAR_CHANCE = 0.4;     // of a long clearance by a pressed holder in its own half
const double PASS_MIN_DIST = 3.0;
const double PASS_MAX_DIST = 30.0;
const double PASS_ARRIVAL_SPEED = 1.0; // the ball's speed when it reaches the receiver
const double PASS_ERROR_DEG = 3.0;
const double DRIBBLE_SPEED_RATE = 0.6; // of the dribbler's top speed: pressers can catch up
const double DRIBBLE_LEAD = 0.6;       // the ball kept this far ahead, well within reach
const double DODGE_DIST = 5.0;         // a dribbler turns away from an opponent this close ahead
const double DODGE_DEG = 45.0;
const double GUARD_DIST = 2.5; // a goalkeeper's distance from its goal's centre towards the ball
const double NO_OPPONENT = 1000.0;

// The left team's positions; the right team holds the mirror image.
const Vector2D HOME_POSITIONS[11] = {
    {-49.0, 0.0}, {-35.0, -20.0}, {-36.0, -7.0},  {-36.0, 7.0}, {-35.0, 20.0}, {-22.0, -14.0},
    {-24.0, 0.0}, {-22.0, 14.0},  {-10.0, -18.0}, {-10.5, 0.0}, {-10.0, 18.0},
};

const char* suffix(int side)
{
    return side > 0 ? "_l" : "_r";
}

int sideIndex(int side)
{
    return side > 0 ? 0 : 1;
}

Vector2D clampToArea(const Vector2D& pos)
{
    return Vector2D(
        std::clamp(pos.x, -PITCH_HALF_LENGTH - PITCH_MARGIN, PITCH_HALF_LENGTH + PITCH_MARGIN),
        std::clamp(pos.y, -PITCH_HALF_WIDTH - PITCH_MARGIN, PITCH_HALF_WIDTH + PITCH_MARGIN));
}

//! within the penalty area in front of the goal of side
bool inPenaltyArea(const Vector2D& pos, int side)
{
    const double depth = PITCH_HALF_LENGTH + side * pos.x; // from that goal's line
    return depth >= 0.0 && depth <= PENALTY_AREA_LENGTH &&
           std::fabs(pos.y) <= PENALTY_AREA_HALF_WIDTH;
}

//! the formation spot of a player; the goalkeeper takes the one in front of the goal
Vector2D formationSpot(int side, int unum, int goalie)
{
    int slot = unum;
    if (goalie > 0 && unum == goalie) {
        slot = 1;
    }
    else if (goalie > 0 && unum == 1) {
        slot = goalie;
    }
    return HOME_POSITIONS[slot - 1] * static_cast<double>(side);
}

void appendNumbers(std::string& out, const double* values, int n)
{
    char buf[32];
    for (int i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof(buf), " %g", values[i]);
        out += buf;
    }
}

} // namespace

Physics Physics::from(const ParamSet& sparam)
{
    Physics p;
    p.ball_decay = sparam.real("ball_decay");
    p.ball_speed_max = sparam.real("ball_speed_max");
    p.ball_size = sparam.real("ball_size");
    p.goal_width = sparam.real("goal_width");
    p.player_decay = sparam.real("player_decay");
    p.max_dash_power = sparam.real("max_dash_power");
    p.tackle_dist = sparam.real("tackle_dist");
    p.tackle_cycles = static_cast<int>(sparam.real("tackle_cycles"));
    p.catch_area_l = sparam.real("catchable_area_l");
    p.catch_ban_cycle = static_cast<int>(sparam.real("catch_ban_cycle"));
    p.side_dash_rate = sparam.real("side_dash_rate");
    p.drop_ball_time = static_cast<int>(sparam.real("drop_ball_time"));
    // the named form counts seconds of ten cycles
    p.extra_time =
        std::lround(sparam.real("nr_extra_halfs") * sparam.real("extra_half_time") * 10.0);
    return p;
}

Match::Match(const Physics& physics, std::vector<PlayerTypeValues> types, const TeamSetup& left,
             const TeamSetup& right, const Schedule& schedule, Rng& rng, MatchEvents& events)
    : M_physics(physics)
    , M_types(std::move(types))
    , M_team_names{left.name, right.name}
    , M_shoot_distance{left.shoot_distance, right.shoot_distance}
    , M_schedule(schedule)
    , M_end_cycle(schedule.cycles)
    , M_rng(rng)
    , M_events(events)
{
    if (M_types.empty()) {
        M_types.push_back(PlayerTypeValues());
    }
    const TeamSetup* setups[2] = {&left, &right};
    M_players.reserve(22);
    for (int s = 0; s < 2; ++s) {
        const int side = s == 0 ? 1 : -1;
        const int goalie = std::clamp(setups[s]->goalie, 0, 11);
        // a drill fields exactly the players it lists, whatever their numbers
        bool fielded[12] = {};
        for (const int unum : setups[s]->unums) {
            fielded[std::clamp(unum, 0, 11)] = true;
        }
        for (int unum = 1; unum <= 11; ++unum) {
            fielded[unum] = setups[s]->unums.empty() ? unum <= setups[s]->players : fielded[unum];
        }
        for (int unum = 1; unum <= 11; ++unum) {
            if (!fielded[unum]) {
                continue;
            }
            Player p;
            p.side = side;
            p.unum = unum;
            p.goalie = unum == goalie;
            p.home = formationSpot(side, unum, goalie);
            M_players.push_back(p);
        }
    }
    sendHome();
    M_path.fill(M_ball_pos);
    M_ball_dist2.fill(0.0);
}

const std::string& Match::teamName(int side) const
{
    static const std::string S_none;
    for (const Player& p : M_players) {
        if (p.side == side) {
            return M_team_names[sideIndex(side)];
        }
    }
    return S_none;
}

void Match::sendHome()
{
    for (Player& p : M_players) {
        p.pos = p.home;
        p.vel = Vector2D(0.0, 0.0);
        p.body = p.side > 0 ? 0.0 : 180.0;
        p.tackle_left = 0;
    }
}

double Match::speedOf(const Player& p) const
{
    return M_types[p.type].realSpeedMax(M_physics.max_dash_power);
}

double Match::kickableAreaOf(const Player& p) const
{
    return M_types[p.type].kickableArea(M_physics.ball_size);
}

double Match::dashAccelOf(const Player& p) const
{
    const PlayerTypeValues& t = M_types[p.type];
    return t.effort_max * M_physics.max_dash_power * t.dash_power_rate;
}

bool Match::mayKick(const Player& p) const
{
    switch (M_kind) {
    case BEFORE_KICK_OFF:
    case PLAY_ON:
        return true;
    case SET_PLAY:
        return p.side == M_side;
    default:
        return false;
    }
}

bool Match::mayChase(int side) const
{
    return M_kind == BEFORE_KICK_OFF || M_kind == PLAY_ON || (M_kind == SET_PLAY && side == M_side);
}

void Match::announce(const std::string& text)
{
    M_events.refereeSays(text);
    M_events.note("mode " + text);
}

void Match::setMode(Kind kind, int side, const std::string& text)
{
    M_kind = kind;
    M_mode_text = text;
    M_side = side;
    if (kind == SET_PLAY) {
        M_set_play_cycle = M_cycle;
    }
    if (kind == PLAY_ON) {
        M_ball_free_since = M_cycle;
    }
    announce(text);
}

void Match::dropBall()
{
    M_ball_pos.x = std::max(-PITCH_HALF_LENGTH, std::min(PITCH_HALF_LENGTH, M_ball_pos.x));
    M_ball_pos.y = std::max(-PITCH_HALF_WIDTH, std::min(PITCH_HALF_WIDTH, M_ball_pos.y));
    M_ball_vel = Vector2D(0.0, 0.0);
    M_last_touch = 0;
    M_last_kicker = -1;
    M_receiver = -1;
    announce("drop_ball");
    setMode(PLAY_ON, 0, "play_on");
}

void Match::callTime()
{
    if (M_schedule.half_time > 0 && !M_half_time_done && M_cycle >= M_schedule.half_time) {
        // the second half is kicked off by the other side, once the trainer starts it
        M_half_time_done = true;
        announce("half_time");
        M_kick_off_side = -1;
        placeForKickOff();
        setMode(BEFORE_KICK_OFF, 0, "before_kick_off");
        return;
    }
    if (M_cycle < M_end_cycle) {
        return;
    }
    if (M_schedule.extra_time && !M_extra && M_score[0] == M_score[1]) {
        M_extra = true;
        M_end_cycle += M_physics.extra_time;
        announce("time_extended");
        M_kick_off_side = 1;
        placeForKickOff();
        setMode(BEFORE_KICK_OFF, 0, "before_kick_off");
        return;
    }
    setMode(TIME_OVER, 0, "time_over");
}

void Match::step()
{
    if (M_kind == TIME_OVER) {
        return;
    }
    ++M_steps;
    if (M_kind == PAUSE && --M_pause_left <= 0) {
        endPause();
    }
    if (clockRuns()) {
        ++M_cycle;
    }
    // A set play nobody takes (its side has no one near, or no one at all) ends in a dropped
    // ball, where the ball is, as the real referee does.
    if (M_kind == SET_PLAY && M_physics.drop_ball_time > 0 &&
        M_cycle - M_set_play_cycle >= M_physics.drop_ball_time)
    {
        dropBall();
    }
    // So does a ball in extra time that nobody has had within reach for as long, as the
    // captured real referee does with idle players.
    else if (M_extra && M_kind == PLAY_ON && M_physics.drop_ball_time > 0 &&
             M_cycle - M_ball_free_since >= M_physics.drop_ball_time)
    {
        dropBall();
    }
    for (Player& p : M_players) {
        p.kicked = false;
        if (p.catch_ban > 0) {
            --p.catch_ban;
        }
    }

    if (!catchBall()) {
        kickOrStop();
    }
    moveBallOneStep();
    movePlayers();
    refereeBall();
    noteReaches();

    if (clockRuns()) {
        callTime();
    }
}

void Match::placeForKickOff()
{
    M_ball_pos = Vector2D(0.0, 0.0);
    M_ball_vel = Vector2D(0.0, 0.0);
    M_last_touch = 0;
    M_last_kicker = -1;
    M_receiver = -1;
    // a kick-off needs every player in its own half: the trainer's spots are forgotten
    for (Player& p : M_players) {
        int goalie = 0;
        for (const Player& q : M_players) {
            goalie = q.side == p.side && q.goalie ? q.unum : goalie;
        }
        p.home = formationSpot(p.side, p.unum, goalie);
    }
    sendHome();
}

void Match::endPause()
{
    if (M_pause_restart == "kick_off") {
        placeForKickOff();
    }
    setMode(SET_PLAY, M_side, M_pause_restart + suffix(M_side));
}

bool Match::keepsGoal(const Player& p) const
{
    // A goalkeeper the trainer placed out of its area plays as a field player there.
    return p.goalie && inPenaltyArea(p.home, p.side);
}

bool Match::catchBall()
{
    if (M_kind != PLAY_ON) {
        return false;
    }
    for (std::size_t i = 0; i < M_players.size(); ++i) {
        Player& p = M_players[i];
        if (!p.goalie || p.tackle_left > 0 || p.catch_ban > 0 ||
            M_last_kicker == static_cast<int>(i) || !inPenaltyArea(M_ball_pos, p.side) ||
            p.pos.dist(M_ball_pos) > M_physics.catch_area_l)
        {
            continue;
        }
        const bool back_pass = M_last_kicker >= 0 && M_players[M_last_kicker].side == p.side;
        M_ball_vel = Vector2D(0.0, 0.0);
        M_last_touch = p.side;
        M_last_kicker = static_cast<int>(i);
        M_receiver = -1;
        p.catch_ban = M_physics.catch_ban_cycle;
        announce(std::string("goalie_catch_ball") + suffix(p.side));
        if (back_pass) {
            // the keeper may not take a teammate's kick in its hands
            M_pause_restart = "indirect_free_kick";
            M_pause_left = FOUL_PAUSE;
            setMode(PAUSE, -p.side, std::string("back_pass") + suffix(p.side));
        }
        else {
            setMode(SET_PLAY, p.side, std::string("free_kick") + suffix(p.side));
        }
        return true;
    }
    return false;
}

void Match::kickOrStop()
{
    Player* kicker = nullptr;
    double best = 0.0;
    for (std::size_t i = 0; i < M_players.size(); ++i) {
        Player& p = M_players[i];
        // a pass on its way is the receiver's: the passer does not play it again
        const bool passed = M_receiver >= 0 && M_last_kicker == static_cast<int>(i);
        if (p.tackle_left > 0 || !mayKick(p) || passed) {
            continue;
        }
        const double d2 = p.pos.dist2(M_ball_pos);
        const double reach = kickableAreaOf(p);
        if (d2 < reach * reach && (!kicker || d2 < best)) {
            kicker = &p;
            best = d2;
        }
    }

    if (kicker) {
        if (M_kind == BEFORE_KICK_OFF) {
            M_ball_vel = Vector2D(0.0, 0.0); // no kicks before kick-off: the ball is only stopped
            return;
        }
        const bool set_play = M_kind == SET_PLAY;
        playBall(*kicker);
        if (set_play) {
            setMode(PLAY_ON, 0, "play_on");
        }
        return;
    }

    if (M_kind != PLAY_ON) {
        return;
    }
    // A runner that is close but not yet within reach sometimes goes for the ball with a tackle.
    for (std::size_t i = 0; i < M_players.size(); ++i) {
        Player& p = M_players[i];
        if (p.tackle_left > 0) {
            continue;
        }
        const double d2 = p.pos.dist2(M_ball_pos);
        const double reach = kickableAreaOf(p);
        if (d2 < reach * reach || d2 >= M_physics.tackle_dist * M_physics.tackle_dist) {
            continue;
        }
        if (M_rng.uniform(0.0, 1.0) >= TACKLE_CHANCE) {
            continue;
        }
        const Vector2D goal(PITCH_HALF_LENGTH * p.side, 0.0);
        const AngleDeg dir = (goal - M_ball_pos).th() + M_rng.uniform(-30.0, 30.0);
        const double speed = M_rng.uniform(0.5, 0.75) * M_physics.ball_speed_max;
        M_ball_vel = Vector2D::polar2vector(speed, dir);
        p.tackle_left = M_physics.tackle_cycles;
        p.vel = Vector2D(0.0, 0.0);
        M_last_touch = p.side;
        M_last_kicker = static_cast<int>(i);
        M_receiver = -1;
        return;
    }
}

void Match::touch(const Player& p, int receiver)
{
    M_last_touch = p.side;
    M_last_kicker = static_cast<int>(&p - M_players.data());
    M_receiver = receiver;
}

void Match::playBall(Player& p)
{
    p.kicked = true;
    const double max_speed = M_physics.ball_speed_max;
    const auto kickAt = [this](const Vector2D& to, double speed, double error_deg) {
        const AngleDeg dir = (to - M_ball_pos).th() + M_rng.uniform(-error_deg, error_deg);
        M_ball_vel = Vector2D::polar2vector(speed, dir);
    };
    const auto pass = [&](int mate) {
        const Vector2D& to = M_players[mate].pos;
        kickAt(to, passVelocity(to).r(), PASS_ERROR_DEG);
        touch(p, mate);
    };

    Vector2D target;
    const bool keeper = keepsGoal(p) && inPenaltyArea(M_ball_pos, p.side);
    if (!keeper && shotTarget(p, &target)) {
        kickAt(target, max_speed, SHOT_ERROR_DEG);
        touch(p, -1);
        return;
    }
    const Vector2D goal(PITCH_HALF_LENGTH * p.side, 0.0);
    if (keeper || M_kind == SET_PLAY) {
        // no dribbling from a set play or out of the keeper's hands: to the most open
        // teammate, or well away
        const int mate = passTarget(p, 0.0);
        if (mate >= 0) {
            pass(mate);
            return;
        }
        kickAt(goal, M_rng.uniform(0.75, 1.0) * max_speed, 45.0);
        touch(p, -1);
        return;
    }
    const double room = opennessOf(p.pos, p.side);
    if (room <= PRESS_DIST) {
        const int mate = passTarget(p, room + OPEN_MARGIN);
        if (mate >= 0) {
            pass(mate);
            return;
        }
        // a defender under pressure near its own goal often just kicks the ball away upfield
        if (p.side * M_ball_pos.x < 0.0 && M_rng.uniform(0.0, 1.0) < CLEAR_CHANCE) {
            kickAt(goal, M_rng.uniform(0.7, 1.0) * max_speed, 30.0);
            touch(p, -1);
            return;
        }
    }

    // Dribble: the ball a little ahead of where the player will be after this step.
    Vector2D dir = goal - p.pos;
    dir.setLength(1.0);
    const Player* nearest = nullptr;
    double nearest_dist = DODGE_DIST;
    for (const Player& o : M_players) {
        const double d = o.pos.dist(p.pos);
        if (o.side != p.side && d < nearest_dist) {
            nearest = &o;
            nearest_dist = d;
        }
    }
    if (nearest) {
        const double off = ((nearest->pos - p.pos).th() - dir.th()).degree();
        if (std::fabs(off) < 60.0) {
            dir.rotate(off > 0.0 ? -DODGE_DEG : DODGE_DEG);
        }
    }
    const double ahead = speedOf(p) * DRIBBLE_SPEED_RATE + DRIBBLE_LEAD;
    M_ball_vel = p.pos + dir * ahead - M_ball_pos;
    touch(p, -1);
}

Vector2D Match::passVelocity(const Vector2D& to) const
{
    // the ball slows by (1 - decay) for each metre it goes
    const double speed = PASS_ARRIVAL_SPEED + (1.0 - M_physics.ball_decay) * M_ball_pos.dist(to);
    return Vector2D::polar2vector(std::min(speed, M_physics.ball_speed_max),
                                  (to - M_ball_pos).th());
}

double Match::opennessOf(const Vector2D& pos, int side) const
{
    double room2 = NO_OPPONENT * NO_OPPONENT;
    for (const Player& o : M_players) {
        if (o.side != side) {
            room2 = std::min(room2, o.pos.dist2(pos));
        }
    }
    return std::sqrt(room2);
}

bool Match::laneClear(const Vector2D& vel, double length, int side, bool shot) const
{
    // where the ball will be, step by step, until it has gone the length; an opponent that can
    // be there by then cuts it off (a shot leaves the keeper to its fate)
    std::array<Vector2D, PATH_STEPS> path;
    int steps = 0;
    Vector2D pos = M_ball_pos;
    Vector2D v = vel;
    for (double gone = 0.0; steps < PATH_STEPS && gone < length; ++steps) {
        pos += v;
        gone += v.r();
        v *= M_physics.ball_decay;
        path[steps] = pos;
    }
    for (const Player& o : M_players) {
        if (o.side == side || o.tackle_left > 0 || (shot && keepsGoal(o))) {
            continue;
        }
        const double speed = speedOf(o);
        const double reach = kickableAreaOf(o);
        for (int n = 0; n < steps; ++n) {
            const double r = (n + 1) * speed + reach;
            if (o.pos.dist2(path[n]) <= r * r) {
                return false;
            }
        }
    }
    return true;
}

int Match::passTarget(const Player& holder, double min_openness)
{
    // the keeper only now and then when no field player will do: a back pass it then catches
    // is a foul
    int best[2] = {-1, -1}; // field player, keeper
    double best_room[2] = {min_openness, min_openness};
    for (std::size_t i = 0; i < M_players.size(); ++i) {
        const Player& mate = M_players[i];
        if (&mate == &holder || mate.side != holder.side || mate.tackle_left > 0) {
            continue;
        }
        const double d = mate.pos.dist(M_ball_pos);
        if (d < PASS_MIN_DIST || d > PASS_MAX_DIST) {
            continue;
        }
        const int k = keepsGoal(mate) ? 1 : 0;
        const double room = opennessOf(mate.pos, mate.side);
        if (room >= best_room[k] &&
            laneClear(passVelocity(mate.pos), d - kickableAreaOf(mate), holder.side, false))
        {
            best[k] = static_cast<int>(i);
            best_room[k] = room;
        }
    }
    if (best[0] >= 0 || best[1] < 0) {
        return best[0];
    }
    return M_rng.uniform(0.0, 1.0) < BACK_PASS_CHANCE ? best[1] : -1;
}

bool Match::shotTarget(const Player& p, Vector2D* target)
{
    const Vector2D goal(PITCH_HALF_LENGTH * p.side, 0.0);
    if (M_ball_pos.dist(goal) > M_shoot_distance[p.side > 0 ? 0 : 1]) {
        return false;
    }
    // the far side from the keeper, well inside the post
    double keeper_y = M_rng.uniform(-1.0, 1.0);
    for (const Player& o : M_players) {
        if (o.side != p.side && keepsGoal(o)) {
            keeper_y = o.pos.y;
        }
    }
    const double half = M_physics.goal_width * 0.5;
    const double aim = M_rng.uniform(half - 3.5, half - 1.0);
    for (const double sign : {keeper_y > 0.0 ? -1.0 : 1.0, keeper_y > 0.0 ? 1.0 : -1.0}) {
        const Vector2D to(goal.x, sign * aim);
        const Vector2D vel =
            Vector2D::polar2vector(M_physics.ball_speed_max, (to - M_ball_pos).th());
        if (laneClear(vel, M_ball_pos.dist(to), p.side, true)) {
            *target = to;
            return true;
        }
    }
    return false;
}

int Match::interceptStep(const Player& p, double reach) const
{
    const double speed = speedOf(p);
    for (int n = 0; n <= PATH_STEPS; ++n) {
        const double r = (n + 1) * speed + reach;
        if (p.pos.dist2(M_path[n]) <= r * r) {
            return n;
        }
    }
    return -1;
}

Vector2D Match::goalieTarget(const Player& p, double* stop) const
{
    const double line_x = -PITCH_HALF_LENGTH * p.side; // its own goal line
    const Vector2D goal(line_x, 0.0);
    *stop = 0.0;
    if (mayChase(p.side) && M_kind != BEFORE_KICK_OFF) {
        // a ball heading at the goal: meet it on its way while within the area, or on the line
        int cross = 0; // the step in which it crosses the line, if it is still in front of it
        for (int n = 0; n <= PATH_STEPS && cross == 0; ++n) {
            if (-p.side * M_path[n].x >= PITCH_HALF_LENGTH) {
                cross = n > 0 ? n : -1;
            }
        }
        if (cross > 0) {
            const Vector2D& a = M_path[cross - 1];
            const Vector2D& b = M_path[cross];
            const double y = a.y + (b.y - a.y) * (line_x - a.x) / (b.x - a.x);
            const double half = M_physics.goal_width * 0.5;
            if (std::fabs(y) < half + 1.0) {
                // it stays near its line, and moves along it slower than out from it
                const double speed = speedOf(p);
                const double side_speed = speed * M_physics.side_dash_rate;
                const double reach = M_physics.catch_area_l * 0.9;
                for (int n = 0; n < cross; ++n) {
                    const Vector2D gap = M_path[n] - p.pos;
                    if (p.side * (M_path[n].x - line_x) <= GOAL_AREA_LENGTH &&
                        std::fabs(gap.x) <= (n + 1) * speed + reach &&
                        std::fabs(gap.y) <= (n + 1) * side_speed + reach)
                    {
                        return M_path[n];
                    }
                }
                return Vector2D(line_x + 0.5 * p.side, std::clamp(y, -half, half));
            }
        }
        // a ball loose in the area: the keeper goes for it when no teammate is nearer
        if (inPenaltyArea(M_ball_pos, p.side)) {
            const double d2 = M_ball_dist2[&p - M_players.data()];
            bool nearest = true;
            for (std::size_t i = 0; i < M_players.size(); ++i) {
                const Player& q = M_players[i];
                nearest =
                    nearest && (q.side != p.side || q.tackle_left > 0 || M_ball_dist2[i] >= d2);
            }
            if (nearest) {
                const int n = interceptStep(p, CHASE_STOP_DIST);
                *stop = CHASE_STOP_DIST;
                return M_path[n < 0 ? PATH_STEPS : n];
            }
        }
    }
    Vector2D dir = M_ball_pos - goal;
    if (dir.r() < 0.01) {
        dir = Vector2D(p.side, 0.0);
    }
    Vector2D guard = goal + dir.setLength(GUARD_DIST);
    if (p.side * (guard.x - line_x) < 0.5) {
        guard.x = line_x + 0.5 * p.side;
    }
    return guard;
}

void Match::moveBallOneStep()
{
    const double speed = M_ball_vel.r();
    if (speed > M_physics.ball_speed_max) {
        M_ball_vel *= M_physics.ball_speed_max / speed;
    }
    M_ball_prev = M_ball_pos;
    M_ball_pos += M_ball_vel;
    M_ball_vel *= M_physics.ball_decay;
}

void Match::movePlayers()
{
    // where the ball will be, step by step, if nobody touches it
    Vector2D pos = M_ball_pos;
    Vector2D vel = M_ball_vel;
    for (Vector2D& at : M_path) {
        at = pos;
        pos += vel;
        vel *= M_physics.ball_decay;
    }
    for (std::size_t i = 0; i < M_players.size(); ++i) {
        M_ball_dist2[i] = M_players[i].pos.dist2(M_ball_pos);
    }

    // Who goes for the ball: the pass's receiver or the nearest of the team that touched it
    // last; the nearest two of the other team, pressing. The keepers decide for themselves.
    int runners[2][2] = {{-1, -1}, {-1, -1}};
    for (int s = 0; s < 2; ++s) {
        const int side = s == 0 ? 1 : -1;
        if (!mayChase(side)) {
            continue;
        }
        const int wanted = M_kind == PLAY_ON && M_last_touch == -side ? 2 : 1;
        int count = 0;
        if (M_receiver >= 0 && M_players[M_receiver].side == side &&
            M_players[M_receiver].tackle_left == 0) {
            runners[s][count++] = M_receiver;
        }
        while (count < wanted) {
            int best = -1;
            double best_dist = 0.0;
            for (std::size_t i = 0; i < M_players.size(); ++i) {
                const Player& p = M_players[i];
                const int index = static_cast<int>(i);
                if (p.side != side || p.tackle_left > 0 || keepsGoal(p) || index == runners[s][0]) {
                    continue;
                }
                if (best < 0 || M_ball_dist2[i] < best_dist) {
                    best = index;
                    best_dist = M_ball_dist2[i];
                }
            }
            if (best < 0) {
                break;
            }
            runners[s][count++] = best;
        }
    }

    for (std::size_t i = 0; i < M_players.size(); ++i) {
        Player& p = M_players[i];
        if (p.tackle_left > 0) {
            --p.tackle_left;
            p.vel = Vector2D(0.0, 0.0);
            continue;
        }
        const int s = sideIndex(p.side);
        const int index = static_cast<int>(i);
        Vector2D target = p.home;
        double stop = 0.0;
        if (keepsGoal(p)) {
            target = goalieTarget(p, &stop);
        }
        else if (runners[s][0] == index || runners[s][1] == index) {
            const int n = interceptStep(p, CHASE_STOP_DIST);
            target = M_path[n < 0 ? PATH_STEPS : n];
            stop = CHASE_STOP_DIST;
        }
        // where the player means to be after this step, from where its velocity carries it
        const Vector2D diff = target - p.pos;
        const double dist = diff.r();
        Vector2D move(0.0, 0.0);
        if (dist > stop) {
            const double len = std::min(speedOf(p), dist - stop);
            move = diff * (len / dist);
            if (len > 0.01) {
                p.body = move.th().degree();
            }
        }
        if (keepsGoal(p)) {
            // A keeper faces the ball and moves along its line with side dashes: it cannot
            // cover the whole goal in the time a shot takes.
            const double side_speed = speedOf(p) * M_physics.side_dash_rate;
            move.y = std::clamp(move.y, -side_speed, side_speed);
            p.body = (M_ball_pos - p.pos).th().degree();
        }
        // The velocity it has carries it on; its dash can change that by no more than the dash's
        // acceleration, so a player moved while running drifts on before it stops.
        Vector2D accel = move - p.vel;
        const double max_accel = dashAccelOf(p);
        if (accel.r() > max_accel) {
            accel *= max_accel / accel.r();
        }
        Vector2D vel = p.vel + accel;
        const double max_speed = M_types[p.type].player_speed_max;
        if (vel.r() > max_speed) {
            vel *= max_speed / vel.r();
        }
        p.pos += vel;
        p.vel = vel * M_physics.player_decay;
    }
}

void Match::refereeBall()
{
    if (M_kind != PLAY_ON && M_kind != SET_PLAY) {
        return;
    }
    const Vector2D& from = M_ball_prev;
    const Vector2D& to = M_ball_pos;
    if (std::fabs(to.x) <= PITCH_HALF_LENGTH && std::fabs(to.y) <= PITCH_HALF_WIDTH) {
        return;
    }
    // where it left the field: over a goal line unless it crossed a touch line first
    const double sx = to.x >= 0.0 ? 1.0 : -1.0;
    const double sy = to.y >= 0.0 ? 1.0 : -1.0;
    double cross_y = to.y;
    if (std::fabs(from.x) <= PITCH_HALF_LENGTH && std::fabs(to.x) > PITCH_HALF_LENGTH) {
        cross_y = from.y + (to.y - from.y) * (sx * PITCH_HALF_LENGTH - from.x) / (to.x - from.x);
    }
    M_ball_vel = Vector2D(0.0, 0.0);
    M_receiver = -1;

    if (std::fabs(to.x) > PITCH_HALF_LENGTH && std::fabs(cross_y) <= PITCH_HALF_WIDTH) {
        const int defender = to.x > 0.0 ? -1 : 1; // whose goal line it is
        const double cy = cross_y >= 0.0 ? 1.0 : -1.0;
        if (std::fabs(cross_y) < M_physics.goal_width * 0.5) {
            const int scorer = -defender;
            const int goals = ++M_score[sideIndex(scorer)];
            M_last_touch = 0;
            M_last_kicker = -1;
            M_pause_restart = "kick_off";
            M_pause_left = GOAL_PAUSE;
            setMode(PAUSE, defender,
                    std::string("goal") + suffix(scorer) + "_" + std::to_string(goals));
        }
        else if (M_last_touch == defender) {
            M_ball_pos = Vector2D(sx * (PITCH_HALF_LENGTH - 1.0), cy * (PITCH_HALF_WIDTH - 1.0));
            setMode(SET_PLAY, -defender, std::string("corner_kick") + suffix(-defender));
        }
        else {
            M_ball_pos = Vector2D(sx * (PITCH_HALF_LENGTH - GOAL_AREA_LENGTH), cy * 9.16);
            setMode(SET_PLAY, defender, std::string("goal_kick") + suffix(defender));
        }
        return;
    }

    double cross_x = to.x;
    if (std::fabs(from.y) <= PITCH_HALF_WIDTH && std::fabs(to.y) > PITCH_HALF_WIDTH) {
        cross_x = from.x + (to.x - from.x) * (sy * PITCH_HALF_WIDTH - from.y) / (to.y - from.y);
    }
    cross_x = std::clamp(cross_x, -PITCH_HALF_LENGTH, PITCH_HALF_LENGTH);
    const int side = M_last_touch != 0 ? -M_last_touch : (cross_x >= 0.0 ? 1 : -1);
    M_ball_pos = Vector2D(cross_x, sy * PITCH_HALF_WIDTH);
    setMode(SET_PLAY, side, std::string("kick_in") + suffix(side));
}

void Match::noteReaches()
{
    for (Player& p : M_players) {
        const double reach = kickableAreaOf(p);
        const bool at_ball = p.pos.dist2(M_ball_pos) < reach * reach;
        if (at_ball) {
            M_ball_free_since = M_cycle;
        }
        if (at_ball && !p.at_ball) {
            M_events.note("reach " + M_team_names[sideIndex(p.side)] + " " +
                          std::to_string(p.unum));
        }
        p.at_ball = at_ball;
    }
}

void Match::kickOff()
{
    if (M_kind == BEFORE_KICK_OFF) {
        setMode(SET_PLAY, M_kick_off_side, std::string("kick_off") + suffix(M_kick_off_side));
    }
}

bool Match::changeMode(const std::string& text)
{
    if (text == "play_on") {
        setMode(PLAY_ON, 0, text);
        return true;
    }
    if (text == "before_kick_off") {
        setMode(BEFORE_KICK_OFF, 0, text);
        return true;
    }
    if (text == "time_over") {
        setMode(TIME_OVER, 0, text);
        return true;
    }
    if (text == "drop_ball") {
        announce(text); // a dropped ball is in play at once
        setMode(PLAY_ON, 0, "play_on");
        return true;
    }

    if (text.size() < 3) {
        return false;
    }
    const std::string tail = text.substr(text.size() - 2);
    const int side = tail == "_l" ? 1 : tail == "_r" ? -1 : 0;
    if (side == 0) {
        return false;
    }
    const std::string base = text.substr(0, text.size() - 2);

    static const char* const S_set_plays[] = {"kick_off",    "kick_in",   "free_kick",
                                              "corner_kick", "goal_kick", "indirect_free_kick"};
    for (const char* name : S_set_plays) {
        if (base == name) {
            setMode(SET_PLAY, side, text);
            return true;
        }
    }
    // Fouls stop the clock for a while; then the other team takes a free kick, an indirect one
    // after a back pass.
    static const char* const S_fouls[] = {"offside",   "foul_charge",     "foul_push",
                                          "back_pass", "free_kick_fault", "catch_fault"};
    for (const char* name : S_fouls) {
        if (base == name) {
            M_pause_restart = base == "back_pass" ? "indirect_free_kick" : "free_kick";
            M_pause_left = FOUL_PAUSE;
            setMode(PAUSE, -side, text);
            return true;
        }
    }
    return false;
}

void Match::moveBall(const Vector2D& pos, const Vector2D& vel)
{
    M_ball_pos = clampToArea(pos);
    M_ball_prev = M_ball_pos;
    M_ball_vel = vel;
    M_last_touch = 0;
    M_last_kicker = -1;
    M_receiver = -1;
    M_ball_free_since = M_cycle;
}

Match::Player* Match::findPlayer(const std::string& team, int unum, bool* no_team)
{
    int side = 0;
    if (!teamName(1).empty() && team == teamName(1)) {
        side = 1;
    }
    else if (!teamName(-1).empty() && team == teamName(-1)) {
        side = -1;
    }
    *no_team = side == 0;
    for (Player& p : M_players) {
        if (p.side == side && p.unum == unum) {
            return &p;
        }
    }
    return nullptr;
}

void Match::movePlayer(Player& p, const Vector2D& pos, const double* body, const Vector2D* vel)
{
    p.pos = clampToArea(pos);
    p.home = p.pos; // the spot it holds from now on
    if (body) {
        p.body = AngleDeg(*body).degree();
    }
    // without a velocity the player keeps the one it had, as the real server does
    if (vel) {
        p.vel = *vel;
    }
}

void Match::setPlayerType(Player& p, int type)
{
    if (type >= 0 && type < typeCount()) {
        p.type = type;
    }
}

const char* Match::ballStatus() const
{
    const double half_goal = M_physics.goal_width * 0.5;
    if (std::fabs(M_ball_pos.y) < half_goal) {
        if (M_ball_pos.x < -PITCH_HALF_LENGTH) {
            return "goal_l";
        }
        if (M_ball_pos.x > PITCH_HALF_LENGTH) {
            return "goal_r";
        }
    }
    if (std::fabs(M_ball_pos.x) > PITCH_HALF_LENGTH || std::fabs(M_ball_pos.y) > PITCH_HALF_WIDTH) {
        return "out_of_field";
    }
    return "in_field";
}

void Match::appendView(std::string& out, const char* head, bool v7) const
{
    out += '(';
    out += head;
    out += ' ';
    out += std::to_string(M_cycle);
    out += v7 ? " ((g r) 52.5 0) ((g l) -52.5 0) ((b)"
              : " ((goal r) 52.5 0) ((goal l) -52.5 0) ((ball)";
    const double ball[4] = {M_ball_pos.x, M_ball_pos.y, M_ball_vel.x, M_ball_vel.y};
    appendNumbers(out, ball, 4);
    out += ')';

    char buf[48];
    for (const Player& p : M_players) {
        const std::string& name = M_team_names[sideIndex(p.side)];
        out += v7 ? " ((p \"" : " ((player ";
        out += name;
        out += v7 ? "\" " : " ";
        out += std::to_string(p.unum);
        if (p.goalie) {
            out += " goalie";
        }
        out += ')';
        // the real server: X Y VX VY BODY NECK from version 7 on, X Y BODY NECK VX VY before
        std::snprintf(buf, sizeof(buf), " %ld 0", std::lround(AngleDeg(p.body).degree()));
        const double pos[2] = {p.pos.x, p.pos.y};
        const double vel[2] = {p.vel.x, p.vel.y};
        appendNumbers(out, pos, 2);
        if (!v7) {
            out += buf;
        }
        appendNumbers(out, vel, 2);
        if (v7) {
            out += buf;
        }
        if (v7 && p.kicked) {
            out += " k";
        }
        if (v7 && p.tackle_left > 0) {
            out += " t";
        }
        out += ')';
    }
    out += ')';
}

} // namespace simserver
