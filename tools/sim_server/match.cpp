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
const double CHASE_STOP_DIST = 0.5; // a runner stops this close to the ball, well within reach
const double TACKLE_CHANCE = 0.1;   // per step, for a runner within tackle reach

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
    return p;
}

Match::Match(const Physics& physics, std::vector<PlayerTypeValues> types,
             const std::string& left_team, int left_players, const std::string& right_team,
             int right_players, long cycles, Rng& rng, MatchEvents& events)
    : M_physics(physics)
    , M_types(std::move(types))
    , M_team_names{left_team, right_team}
    , M_cycles(cycles)
    , M_rng(rng)
    , M_events(events)
{
    if (M_types.empty()) {
        M_types.push_back(PlayerTypeValues());
    }
    const int counts[2] = {std::clamp(left_players, 0, 11), std::clamp(right_players, 0, 11)};
    M_players.reserve(22);
    for (int s = 0; s < 2; ++s) {
        const int side = s == 0 ? 1 : -1;
        for (int unum = 1; unum <= counts[s]; ++unum) {
            Player p;
            p.side = side;
            p.unum = unum;
            p.home = HOME_POSITIONS[unum - 1] * static_cast<double>(side);
            M_players.push_back(p);
        }
    }
    sendHome();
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
    M_side = side;
    announce(text);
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
    for (Player& p : M_players) {
        p.kicked = false;
    }

    kickOrStop();
    moveBallOneStep();
    movePlayers();
    refereeBall();
    noteReaches();

    if (clockRuns() && M_cycle >= M_cycles) {
        setMode(TIME_OVER, 0, "time_over");
    }
}

void Match::endPause()
{
    if (M_pause_restart == "kick_off") {
        M_ball_pos = Vector2D(0.0, 0.0);
        M_ball_vel = Vector2D(0.0, 0.0);
        M_last_touch = 0;
        sendHome();
    }
    setMode(SET_PLAY, M_side, M_pause_restart + suffix(M_side));
}

void Match::kickOrStop()
{
    Player* kicker = nullptr;
    double best = 0.0;
    for (Player& p : M_players) {
        if (p.tackle_left > 0 || !mayKick(p)) {
            continue;
        }
        const double d = p.pos.dist(M_ball_pos);
        if (d < kickableAreaOf(p) && (!kicker || d < best)) {
            kicker = &p;
            best = d;
        }
    }

    if (kicker) {
        if (M_kind == BEFORE_KICK_OFF) {
            M_ball_vel = Vector2D(0.0, 0.0); // no kicks before kick-off: the ball is only stopped
            return;
        }
        const Vector2D goal(PITCH_HALF_LENGTH * kicker->side, 0.0);
        const AngleDeg dir = (goal - M_ball_pos).th() + M_rng.uniform(-45.0, 45.0);
        const double speed = M_rng.uniform(0.75, 1.0) * M_physics.ball_speed_max;
        M_ball_vel = Vector2D::polar2vector(speed, dir);
        kicker->kicked = true;
        M_last_touch = kicker->side;
        if (M_kind == SET_PLAY) {
            setMode(PLAY_ON, 0, "play_on");
        }
        return;
    }

    if (M_kind != PLAY_ON) {
        return;
    }
    // A runner that is close but not yet within reach sometimes goes for the ball with a tackle.
    for (Player& p : M_players) {
        if (p.tackle_left > 0) {
            continue;
        }
        const double d = p.pos.dist(M_ball_pos);
        if (d < kickableAreaOf(p) || d >= M_physics.tackle_dist) {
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
        return;
    }
}

void Match::moveBallOneStep()
{
    const double speed = M_ball_vel.r();
    if (speed > M_physics.ball_speed_max) {
        M_ball_vel *= M_physics.ball_speed_max / speed;
    }
    M_ball_pos += M_ball_vel;
    M_ball_vel *= M_physics.ball_decay;
}

void Match::movePlayers()
{
    const Player* runner[2] = {nullptr, nullptr};
    double runner_dist[2] = {0.0, 0.0};
    for (const Player& p : M_players) {
        const int s = sideIndex(p.side);
        if (p.tackle_left > 0 || !mayChase(p.side)) {
            continue;
        }
        const double d = p.pos.dist(M_ball_pos);
        if (!runner[s] || d < runner_dist[s]) {
            runner[s] = &p;
            runner_dist[s] = d;
        }
    }

    for (Player& p : M_players) {
        if (p.tackle_left > 0) {
            --p.tackle_left;
            p.vel = Vector2D(0.0, 0.0);
            continue;
        }
        const bool runs = runner[sideIndex(p.side)] == &p;
        const Vector2D target = runs ? M_ball_pos : p.home;
        const double stop = runs ? CHASE_STOP_DIST : 0.0;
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
        p.pos += move;
        p.vel = move * M_physics.player_decay;
    }
}

void Match::refereeBall()
{
    if (M_kind != PLAY_ON && M_kind != SET_PLAY) {
        return;
    }
    const double x = M_ball_pos.x;
    const double y = M_ball_pos.y;
    const double sx = x >= 0.0 ? 1.0 : -1.0;
    const double sy = y >= 0.0 ? 1.0 : -1.0;

    if (std::fabs(x) > PITCH_HALF_LENGTH) {
        const int defender = x > 0.0 ? -1 : 1; // whose goal line it is
        M_ball_vel = Vector2D(0.0, 0.0);
        if (std::fabs(y) < M_physics.goal_width * 0.5) {
            const int scorer = -defender;
            const int goals = ++M_score[sideIndex(scorer)];
            M_last_touch = 0;
            M_pause_restart = "kick_off";
            M_pause_left = GOAL_PAUSE;
            setMode(PAUSE, defender,
                    std::string("goal") + suffix(scorer) + "_" + std::to_string(goals));
        }
        else if (M_last_touch == defender) {
            M_ball_pos = Vector2D(sx * (PITCH_HALF_LENGTH - 1.0), sy * (PITCH_HALF_WIDTH - 1.0));
            setMode(SET_PLAY, -defender, std::string("corner_kick") + suffix(-defender));
        }
        else {
            M_ball_pos = Vector2D(sx * (PITCH_HALF_LENGTH - 5.5), sy * 9.16);
            setMode(SET_PLAY, defender, std::string("goal_kick") + suffix(defender));
        }
    }
    else if (std::fabs(y) > PITCH_HALF_WIDTH) {
        const int side = M_last_touch != 0 ? -M_last_touch : (x >= 0.0 ? 1 : -1);
        M_ball_pos = Vector2D(x, sy * PITCH_HALF_WIDTH);
        M_ball_vel = Vector2D(0.0, 0.0);
        setMode(SET_PLAY, side, std::string("kick_in") + suffix(side));
    }
}

void Match::noteReaches()
{
    for (Player& p : M_players) {
        const bool at_ball = p.pos.dist(M_ball_pos) < kickableAreaOf(p);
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
        setMode(SET_PLAY, 1, "kick_off_l");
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
    // Fouls stop the clock for a while; then the other team takes a free kick.
    static const char* const S_fouls[] = {"offside",   "foul_charge",     "foul_push",
                                          "back_pass", "free_kick_fault", "catch_fault"};
    for (const char* name : S_fouls) {
        if (base == name) {
            M_pause_restart = "free_kick";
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
    M_ball_vel = vel;
    M_last_touch = 0;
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
    if (body) {
        p.body = AngleDeg(*body).degree();
    }
    p.vel = vel ? *vel : Vector2D(0.0, 0.0);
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
        if (p.unum == 1) {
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
