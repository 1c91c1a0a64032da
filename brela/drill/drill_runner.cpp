#include <brela/drill/drill_runner.h>

#include <brela/coach/global_object.h>
#include <brela/coach/global_world_model.h>
#include <brela/common/server_param.h>
#include <brela/util/random.h>

#include <cmath>
#include <sstream>

namespace brela {

namespace {

int sideIndex(SideID side)
{
    return side == LEFT ? 0 : 1;
}

const char* sideName(SideID side)
{
    return side == LEFT ? "left" : "right";
}

SideID opposite(SideID side)
{
    return side == LEFT ? RIGHT : side == RIGHT ? LEFT : NEUTRAL;
}

const std::string& teamName(const GlobalWorldModel& world, SideID side)
{
    return side == LEFT ? world.teamNameLeft() : world.teamNameRight();
}

bool matches(const PlayerRef& who, SideID side, int unum)
{
    if (who.side == NEUTRAL) {
        return true;
    }
    return who.side == side && (who.unum == Unum_Unknown || who.unum == unum);
}

double drawBetween(double min, double max)
{
    if (!(max > min)) {
        return min;
    }
    UniformReal rng(min, max);
    return rng();
}

// The launch speed from [speed_min, speed_max); speed_max 0 is the server's maximum. A range
// that is empty once known (a server whose maximum is not above the minimum, or not finite)
// cannot be drawn from: launch at its maximum when that is a usable speed.
double drawSpeed(const Launch& launch)
{
    const double speed_max =
        launch.speed_max > 0.0 ? launch.speed_max : ServerParam::i().ballSpeedMax();
    if (std::isfinite(speed_max) && speed_max > launch.speed_min) {
        return drawBetween(launch.speed_min, speed_max);
    }
    if (std::isfinite(speed_max) && speed_max > 0.0) {
        return speed_max;
    }
    return launch.speed_min;
}

// Behind a goal line between the posts: not out, a goal may be on its way.
bool behindGoalMouth(const Vector2D& ball)
{
    return std::fabs(ball.x) > ServerParam::pitchHalfLength() &&
           std::fabs(ball.y) <= ServerParam::i().goalHalfWidth();
}

bool outOfField(const Vector2D& ball)
{
    const bool out = std::fabs(ball.x) > ServerParam::pitchHalfLength() ||
                     std::fabs(ball.y) > ServerParam::pitchHalfWidth();
    return out && !behindGoalMouth(ball);
}

// The cycle at which regular time ends by the server's parameters (its half_time is in seconds);
// -1 when they set no end.
long regularTimeEnd()
{
    const ServerParam& param = ServerParam::i();
    if (param.halfTime() <= 0 || param.simulatorStep() <= 0 || param.nrNormalHalfs() <= 0) {
        return -1;
    }
    return static_cast<long>(param.halfTime()) * 1000L / param.simulatorStep() *
           param.nrNormalHalfs();
}

// The match's own schedule, not the play: its halves, its end, extra time and penalties.
bool scheduled(GameMode::Type type)
{
    switch (type) {
    case GameMode::BeforeKickOff:
    case GameMode::TimeOver:
    case GameMode::FirstHalfOver:
    case GameMode::ExtendHalf:
    case GameMode::PenaltySetup_:
    case GameMode::PenaltyReady_:
    case GameMode::PenaltyTaken_:
    case GameMode::PenaltyMiss_:
    case GameMode::PenaltyScore_:
    case GameMode::PenaltyOnfield_:
    case GameMode::PenaltyFoul_:
        return true;
    default:
        return false;
    }
}

bool restartsFromOutside(GameMode::Type type)
{
    return type == GameMode::KickIn_ || type == GameMode::CornerKick_ ||
           type == GameMode::GoalKick_;
}

// The side a call names as the offender; NEUTRAL when it names none.
SideID offender(GameMode::Type type, SideID side)
{
    switch (type) {
    case GameMode::OffSide_:
    case GameMode::FoulCharge_:
    case GameMode::FoulPush_:
    case GameMode::FoulMultipleAttacker_:
    case GameMode::FoulBallOut_:
    case GameMode::BackPass_:
    case GameMode::FreeKickFault_:
    case GameMode::CatchFault_:
        return side;
    case GameMode::FreeKick_:
    case GameMode::IndFreeKick_:
        // the kick goes to the side that suffered the offence
        return opposite(side);
    default:
        return NEUTRAL;
    }
}

} // namespace

DrillRunner::DrillRunner(const Drill& drill, DrillActions& actions)
    : M_drill(drill)
    , M_actions(actions)
    , M_phase(Phase::WAITING)
    , M_episode_limit(0)
    , M_finished(0)
    , M_interrupted(0)
    , M_episode()
    , M_setup_stopped(0)
    , M_wait_count(0)
    , M_waiting_said(false)
    , M_restart_clock(false)
    , M_spots()
    , M_ball_spot(0.0, 0.0)
    , M_parked()
    , M_park_spots()
    , M_park_rule()
    , M_park_count(0)
    , M_moves()
    , M_move_count(0)
    , M_ball_vel(0.0, 0.0)
    , M_launch_target(0.0, 0.0)
    , M_replay(nullptr)
    , M_calls()
    , M_call_count(0)
    , M_match_over(false)
    , M_match_end(GameMode::MODE_MAX)
    , M_match_end_said(false)
    , M_half_time(false)
    , M_dropped_calls(0)
    , M_captured_steps(0)
    , M_last_touch_cycle(0)
    , M_last_toucher()
    , M_last_unum{{Unum_Unknown, Unum_Unknown}}
{}

void DrillRunner::refereeCall(const GameMode& mode, long cycle)
{
    if (M_phase == Phase::FINISHED) {
        return;
    }
    // A drawn regular time ends in "time_extended" on a real server, then extra time and
    // penalties: a drill that kept setting up play_on would never let the match end.
    if (!M_match_over &&
        (mode.isGameEndMode() || mode.type() == GameMode::ExtendHalf || mode.isPenaltyKickMode()))
    {
        M_match_over = true;
        M_match_end = mode.type();
    }
    if (mode.type() == GameMode::FirstHalfOver) {
        M_half_time = true;
    }
    if (M_call_count >= MAX_CALLS) {
        ++M_dropped_calls;
        return;
    }
    Call& call = M_calls[M_call_count++];
    call.type = mode.type();
    call.side = mode.side();
    call.mode = mode.getServerPlayMode();
    call.cycle = cycle;
}

void DrillRunner::step(const GlobalWorldModel& world, const GameTime& now)
{
    const long cycle = now.cycle();

    // Regular time ends at a cycle the server's parameters fix, whatever the score. Unheard (the
    // ear off), or heard only after this view, its end must not be overridden: a set-up's
    // play_on would restart a drawn match into extra time.
    if (!M_match_over) {
        const long regular_end = regularTimeEnd();
        if (regular_end >= 0 && cycle >= regular_end) {
            M_match_over = true;
            M_match_end = GameMode::TimeOver;
            if (M_phase != Phase::FINISHED) {
                std::ostringstream os;
                os << "regular time is over (cycle " << cycle << "): the run ends";
                M_actions.notice(os.str());
            }
        }
    }

    // Time over may come in the same drain as the last view: an episode can still end on that
    // view, but nothing more is set up or launched in a match that is over.
    if (M_match_over) {
        if (M_phase == Phase::WATCHING && episodeOpen()) {
            watchBall(world, cycle);
            EndFound found;
            if (checkEnd(world, cycle, M_episode.setup_cycle, found)) {
                endEpisode(found);
            }
        }
        if (M_match_end != GameMode::TimeOver && !M_match_end_said && M_phase != Phase::FINISHED) {
            M_match_end_said = true;
            M_actions.notice(M_match_end == GameMode::ExtendHalf
                                 ? "regular time is over (time_extended): the run ends"
                                 : "the match is in its penalties: the run ends");
        }
        M_call_count = 0;
        M_half_time = false;
        return;
    }

    switch (M_phase) {
    case Phase::FINISHED:
        break;
    case Phase::WAITING: {
        if (M_waiting_said) {
            if (!playersReady(world, nullptr)) {
                break;
            }
        }
        else {
            std::string reason;
            if (!playersReady(world, &reason)) {
                M_waiting_said = true;
                M_actions.waiting(reason);
                break;
            }
        }
        if (M_drill.start == Drill::Start::AT_ONCE) {
            setUp(world, now);
            break;
        }
        M_phase = Phase::IDLE;
        // the first look at the end conditions is this very step
        [[fallthrough]];
    }
    case Phase::IDLE: {
        watchBall(world, cycle);
        EndFound found;
        if (checkEnd(world, cycle, -1, found)) {
            setUp(world, now);
        }
        break;
    }
    case Phase::LAUNCH: {
        EndFound found;
        if (interrupts(now, found)) {
            endEpisode(found);
            if (M_phase != Phase::FINISHED) {
                setUp(world, now);
            }
        }
        else if (M_match_over) {
            // the end of regular time, seen in this step: nothing more is set up or launched
        }
        else if (M_drill.launch.restart_on_touch && findKickablePlayer(world)) {
            setUp(world, now);
        }
        else if (++M_wait_count >= M_drill.launch.after_cycles) {
            launch(world, cycle);
        }
        break;
    }
    case Phase::WATCHING: {
        watchBall(world, cycle);
        EndFound found;
        if (checkEnd(world, cycle, M_episode.setup_cycle, found) || interrupts(now, found)) {
            endEpisode(found);
            if (M_phase != Phase::FINISHED) {
                setUp(world, now);
            }
        }
        break;
    }
    }

    // calls belong to the step that follows them
    M_call_count = 0;
    M_half_time = false;
}

bool DrillRunner::interrupts(const GameTime& now, EndFound& found)
{
    // The clock's standing steps within this episode: a set-up made while it stood counts on
    // from there.
    const long still =
        now.cycle() == M_episode.setup_cycle ? now.stopped() - M_setup_stopped : now.stopped();
    if (!M_half_time && still < STILL_CLOCK_STEPS) {
        return false;
    }
    if (!M_half_time) {
        std::ostringstream os;
        os << "episode " << M_episode.number << " interrupted: the clock stood still for " << still
           << " steps";
        M_actions.notice(os.str());
    }
    found.outcome = Outcome::INTERRUPTED;
    found.cycle = now.cycle();
    found.caused_by = PlayerRef();
    return true;
}

bool DrillRunner::playersReady(const GlobalWorldModel& world, std::string* reason) const
{
    bool side_used[2] = {false, false};
    for (const PlayerPlacement& p : M_drill.players) {
        if (p.player.side != LEFT && p.player.side != RIGHT) {
            continue;
        }
        side_used[sideIndex(p.player.side)] = true;
        if (!findPlayer(world, p.player)) {
            if (reason) {
                std::ostringstream os;
                os << "waiting for " << sideName(p.player.side) << ' ' << p.player.unum
                   << " on the field";
                *reason = os.str();
            }
            return false;
        }
    }
    for (const Parking& park : M_drill.parking) {
        if (park.side == LEFT || park.side == RIGHT) {
            side_used[sideIndex(park.side)] = true;
        }
    }
    for (const SideID side : {LEFT, RIGHT}) {
        if (side_used[sideIndex(side)] && teamName(world, side).empty()) {
            if (reason) {
                *reason = std::string("waiting for the ") + sideName(side) + " team's name";
            }
            return false;
        }
    }
    return true;
}

const SetupRecord* DrillRunner::replayedSetup() const
{
    if (!M_replay || M_episode.number < 1 ||
        static_cast<std::size_t>(M_episode.number) > M_replay->size())
    {
        return nullptr;
    }
    return &(*M_replay)[static_cast<std::size_t>(M_episode.number) - 1];
}

void DrillRunner::sendMove(const GlobalWorldModel& world, const PlayerRef& who, const Vector2D& pos,
                           const AngleDeg& body, bool parked)
{
    const std::string& team = teamName(world, who.side);
    if (M_move_count < static_cast<int>(M_moves.size())) {
        Move& move = M_moves[static_cast<std::size_t>(M_move_count++)];
        move.player = who;
        move.pos = pos;
        move.body = body.degree();
        move.parked = parked;
    }
    M_actions.movePlayer(team, who.unum, pos, body);
}

void DrillRunner::setUp(const GlobalWorldModel& world, const GameTime& now)
{
    // a set-up during the wait for the launch repeats the open episode (restart_on_touch)
    if (M_phase != Phase::LAUNCH) {
        M_episode = Episode();
        M_episode.number = M_finished + 1;
        M_wait_count = 0;
    }
    M_episode.setup_cycle = now.cycle();
    M_setup_stopped = now.stopped();
    M_last_touch_cycle = now.cycle();
    M_launch_target = Vector2D(0.0, 0.0);

    const SetupRecord* const replay = replayedSetup();
    const std::size_t listed = std::min(M_drill.players.size(), M_spots.size());
    const BallPlacement& ball = M_drill.ball;
    bool ball_at_player = false;
    for (std::size_t i = 0; i < listed && ball.at_player.unum != Unum_Unknown; ++i) {
        if (M_drill.players[i].player == ball.at_player) {
            ball_at_player = true;
            break;
        }
    }

    if (replay) {
        // Nothing is drawn: the record is the set-up. A listed player's spot is kept for a
        // launch at that player.
        M_ball_spot = replay->ball_pos;
        M_ball_vel = replay->ball_vel;
        for (std::size_t i = 0; i < listed; ++i) {
            const PlayerRef& who = M_drill.players[i].player;
            const GlobalPlayerObject* seen = findPlayer(world, who);
            M_spots[i] = seen ? seen->pos() : Vector2D(0.0, 0.0);
            for (const SetupPlayer& p : replay->players) {
                if (p.side == who.side && p.unum == who.unum) {
                    M_spots[i] = p.pos;
                    break;
                }
            }
        }
        M_park_count = 0;
    }
    else {
        // Every draw before the first command, in the documented order.
        for (std::size_t i = 0; i < listed; ++i) {
            M_spots[i] = M_drill.players[i].area.draw();
        }
        if (ball_at_player) {
            for (std::size_t i = 0; i < listed; ++i) {
                if (M_drill.players[i].player == ball.at_player) {
                    M_ball_spot = M_spots[i] + ball.offset;
                    break;
                }
            }
        }
        else {
            M_ball_spot = ball.area.draw();
        }
        M_ball_vel = ball.velocity;

        M_park_count = 0;
        for (std::size_t rule = 0; rule < M_drill.parking.size(); ++rule) {
            const Parking& park = M_drill.parking[rule];
            for (const GlobalPlayerObject& p : world.players()) {
                if (p.side() != park.side || M_park_count >= static_cast<int>(M_parked.size())) {
                    continue;
                }
                bool is_listed = false;
                bool is_parked = false;
                for (std::size_t i = 0; i < listed && !is_listed; ++i) {
                    is_listed = M_drill.players[i].player == PlayerRef(p.side(), p.unum());
                }
                for (int i = 0; i < M_park_count && !is_parked; ++i) {
                    is_parked = M_parked[i] == PlayerRef(p.side(), p.unum());
                }
                if (is_listed || is_parked) {
                    continue;
                }
                M_parked[M_park_count] = PlayerRef(p.side(), p.unum());
                M_park_spots[M_park_count] = park.area.draw();
                M_park_rule[M_park_count] = static_cast<int>(rule);
                ++M_park_count;
            }
        }
    }

    if (M_drill.recover) {
        M_actions.recover();
    }
    // Its change of play mode restarts the clock for any other drill. The kick-off first: it
    // may put the ball on the centre spot.
    if (M_restart_clock && M_drill.play_mode == PM_Null) {
        M_actions.kickOff();
    }
    M_restart_clock = false;
    if (M_drill.place_ball) {
        M_actions.moveBall(M_ball_spot, M_ball_vel);
    }
    if (M_drill.play_mode != PM_Null) {
        M_actions.changeMode(M_drill.play_mode);
    }

    // The direction a player keeps: its own as last seen (the server takes a velocity only
    // after a direction, so the move that stops it carries one all the same).
    auto ownBody = [&world](const PlayerRef& who) {
        const GlobalPlayerObject* p = findPlayer(world, who);
        return p ? p->body() : AngleDeg();
    };
    M_move_count = 0;
    if (replay) {
        for (const SetupPlayer& p : replay->players) {
            const PlayerRef who(p.side, p.unum);
            if ((p.side != LEFT && p.side != RIGHT) || teamName(world, p.side).empty()) {
                continue;
            }
            sendMove(world, who, p.pos, p.body ? AngleDeg(*p.body) : ownBody(who), p.parked);
        }
    }
    else {
        // Facing a point P is (spot - P).th() - 180: towards the centre that is spot.th() - 180.
        auto facingOf = [&](const PlayerRef& who, const Vector2D& spot, const Facing& facing) {
            switch (facing.kind) {
            case Facing::NONE:
                break;
            case Facing::ANGLE:
                return AngleDeg(facing.angle);
            case Facing::POINT:
                return (spot - facing.point).th() - 180.0;
            case Facing::BALL:
                return (spot - M_ball_spot).th() - 180.0;
            }
            return ownBody(who);
        };
        for (std::size_t i = 0; i < listed; ++i) {
            const PlayerPlacement& p = M_drill.players[i];
            sendMove(world, p.player, M_spots[i], facingOf(p.player, M_spots[i], p.facing), false);
        }
        for (int i = 0; i < M_park_count; ++i) {
            const Facing& facing = M_drill.parking[M_park_rule[i]].facing;
            sendMove(world, M_parked[i], M_park_spots[i],
                     facingOf(M_parked[i], M_park_spots[i], facing), true);
        }
    }

    if (!M_drill.say.empty()) {
        M_actions.say(M_drill.say);
    }

    M_phase = M_drill.launch.enabled ? Phase::LAUNCH : Phase::WATCHING;
    M_captured_steps = 0;
    M_last_toucher = PlayerRef();
    M_last_unum[0] = Unum_Unknown;
    M_last_unum[1] = Unum_Unknown;
    // the ball put at a player's feet is that player's until someone else touches it
    if (ball_at_player && ball.offset.r() < ServerParam::i().defaultKickableArea() &&
        (ball.at_player.side == LEFT || ball.at_player.side == RIGHT))
    {
        M_last_toucher = ball.at_player;
        M_last_unum[sideIndex(ball.at_player.side)] = ball.at_player.unum;
    }
    M_actions.episodeSetUp(M_episode);
}

void DrillRunner::launch(const GlobalWorldModel& world, long cycle)
{
    const Launch& launch = M_drill.launch;

    const SetupRecord* const replay = replayedSetup();
    if (replay && replay->launch) {
        // as recorded: the same numbers give the same velocity as the run that drew them
        M_launch_target = replay->launch->target;
        const double deviation = replay->launch->deviation;
        const AngleDeg direction = (M_launch_target - M_ball_spot).th() + deviation;
        const double speed = replay->launch->speed;
        M_actions.moveBall(M_ball_spot, Vector2D::polar2vector(speed, direction));
        M_episode.launch_cycle = cycle;
        M_episode.launch_speed = speed;
        M_episode.launch_deviation = deviation;
        M_phase = Phase::WATCHING;
        M_actions.episodeLaunched(M_episode);
        return;
    }

    Vector2D target = launch.target_point;
    if (launch.at_player) {
        bool placed = false;
        for (std::size_t i = 0; i < M_drill.players.size() && i < M_spots.size(); ++i) {
            if (M_drill.players[i].player == launch.target_player) {
                target = M_spots[i];
                placed = true;
                break;
            }
        }
        if (!placed) {
            if (const GlobalPlayerObject* p = findPlayer(world, launch.target_player)) {
                target = p->pos();
            }
        }
    }

    // The deviation is drawn before the speed: a seeded run depends on that order.
    const double deviation = drawBetween(launch.deviation_min, launch.deviation_max);
    const AngleDeg direction = (target - M_ball_spot).th() + deviation;
    const double speed = drawSpeed(launch);
    M_actions.moveBall(M_ball_spot, Vector2D::polar2vector(speed, direction));

    M_launch_target = target;
    M_episode.launch_cycle = cycle;
    M_episode.launch_speed = speed;
    M_episode.launch_deviation = deviation;
    M_phase = Phase::WATCHING;
    M_actions.episodeLaunched(M_episode);
}

void DrillRunner::setupRecord(SetupRecord& record) const
{
    record.drill.assign(M_drill.name);
    record.episode = M_episode.number;
    record.ball_pos = M_ball_spot;
    record.ball_vel = M_ball_vel;
    record.players.resize(static_cast<std::size_t>(M_move_count));
    for (int i = 0; i < M_move_count; ++i) {
        const Move& move = M_moves[static_cast<std::size_t>(i)];
        SetupPlayer& p = record.players[static_cast<std::size_t>(i)];
        p.side = move.player.side;
        p.unum = move.player.unum;
        p.pos = move.pos;
        p.body = move.body;
        p.parked = move.parked;
    }
    if (M_episode.launched()) {
        SetupLaunch launch;
        launch.target = M_launch_target;
        launch.speed = M_episode.launch_speed;
        launch.deviation = M_episode.launch_deviation;
        record.launch = launch;
    }
    else {
        record.launch.reset();
    }
}

void DrillRunner::watchBall(const GlobalWorldModel& world, long cycle)
{
    // A player marked as having kicked touched the ball last, even when the ball is already
    // out of its reach (a shot taken in the first cycle of an episode); else the one who has it.
    const GlobalPlayerObject* toucher = nullptr;
    for (const GlobalPlayerObject& p : world.players()) {
        if (p.kicked()) {
            toucher = &p;
            break;
        }
    }
    if (!toucher) {
        toucher = findKickablePlayer(world);
    }
    if (toucher) {
        M_last_touch_cycle = cycle;
    }
    if (toucher && (toucher->side() == LEFT || toucher->side() == RIGHT)) {
        M_last_toucher = PlayerRef(toucher->side(), toucher->unum());
        M_last_unum[sideIndex(toucher->side())] = toucher->unum();
    }

    const EndConditions& end = M_drill.end;
    if (end.captured) {
        const bool holds = findKickablePlayer(world, PlayerRef(end.captured_side, Unum_Unknown));
        M_captured_steps = holds ? M_captured_steps + 1 : 0;
    }
}

bool DrillRunner::checkEnd(const GlobalWorldModel& world, long cycle, long since_cycle,
                           EndFound& found)
{
    const EndConditions& end = M_drill.end;
    const Call* const calls_begin = M_calls.data();
    const Call* const calls_end = M_calls.data() + M_call_count;
    auto counts = [since_cycle](const Call& call) { return call.cycle > since_cycle; };

    // 1. goal
    if (end.goal) {
        for (const Call* c = calls_begin; c != calls_end; ++c) {
            if (c->type == GameMode::AfterGoal_ && counts(*c)) {
                found.outcome = Outcome::GOAL;
                found.cycle = c->cycle;
                found.caused_by = PlayerRef(c->side, (c->side == LEFT || c->side == RIGHT)
                                                         ? M_last_unum[sideIndex(c->side)]
                                                         : Unum_Unknown);
                return true;
            }
        }
    }

    // 2. captured: the goalkeeper's catch first, its call being the earlier news
    if (end.captured) {
        const Call* catch_call = nullptr;
        bool annulled = false;
        for (const Call* c = calls_begin; c != calls_end; ++c) {
            if (!counts(*c) || c->side != end.captured_side) {
                continue;
            }
            if (c->type == GameMode::GoalieCatch_ && !catch_call) {
                catch_call = c;
            }
            else if (c->type == GameMode::BackPass_ || c->type == GameMode::CatchFault_) {
                annulled = true;
            }
        }
        if (catch_call && !annulled) {
            found.outcome = Outcome::CAPTURED;
            found.cycle = catch_call->cycle;
            found.caused_by = PlayerRef(end.captured_side, Unum_Unknown);
            for (const PlayerPlacement& p : M_drill.players) {
                if (p.goalie && p.player.side == end.captured_side) {
                    found.caused_by.unum = p.player.unum;
                }
            }
            if (found.caused_by.unum == Unum_Unknown) {
                for (const GlobalPlayerObject& p : world.players()) {
                    if (p.side() == end.captured_side && p.goalie()) {
                        found.caused_by.unum = p.unum();
                        break;
                    }
                }
            }
            return true;
        }
        if (M_captured_steps >= end.captured_cycles) {
            const GlobalPlayerObject* holder =
                findKickablePlayer(world, PlayerRef(end.captured_side, Unum_Unknown));
            found.outcome = Outcome::CAPTURED;
            found.cycle = cycle;
            found.caused_by = PlayerRef(end.captured_side, holder ? holder->unum() : Unum_Unknown);
            return true;
        }
    }

    // 3. reached
    if (end.reached) {
        if (const GlobalPlayerObject* p = findKickablePlayer(world, end.reached_by)) {
            found.outcome = Outcome::REACHED;
            found.cycle = cycle;
            found.caused_by = PlayerRef(p->side(), p->unum());
            return true;
        }
    }

    // 4. untouched: only an episode that has been set up counts from somewhere
    if (end.untouched > 0 && since_cycle >= 0 && cycle - M_last_touch_cycle >= end.untouched) {
        found.outcome = Outcome::UNTOUCHED;
        found.cycle = cycle;
        return true;
    }

    // 5. out_of_bounds: the referee's call, or the ball seen out before it comes
    if (end.out_of_bounds) {
        for (const Call* c = calls_begin; c != calls_end; ++c) {
            if (restartsFromOutside(c->type) && counts(*c)) {
                found.outcome = Outcome::OUT_OF_BOUNDS;
                found.cycle = c->cycle;
                found.caused_by = M_last_toucher;
                return true;
            }
        }
        if (outOfField(world.ball().pos())) {
            found.outcome = Outcome::OUT_OF_BOUNDS;
            found.cycle = cycle;
            found.caused_by = M_last_toucher;
            return true;
        }
    }

    // 6. out_of_region
    if (end.out_of_region) {
        const Vector2D& ball = world.ball().pos();
        if (!end.region.contains(ball) && !behindGoalMouth(ball)) {
            found.outcome = Outcome::OUT_OF_REGION;
            found.cycle = cycle;
            found.caused_by = M_last_toucher;
            return true;
        }
    }

    // 7. out_of_time: only an episode that has been set up has a clock
    if (end.time_limit > 0 && since_cycle >= 0 && cycle - since_cycle >= end.time_limit) {
        found.outcome = Outcome::OUT_OF_TIME;
        found.cycle = cycle;
        return true;
    }

    // 8. the user's own
    if (!end.custom.empty()) {
        DrillContext context;
        context.world = &world;
        context.cycle = cycle;
        context.setup_cycle = since_cycle;
        context.launch_cycle = M_episode.launch_cycle;
        for (std::size_t i = 0; i < end.custom.size(); ++i) {
            const CustomCondition& condition = end.custom[i];
            PlayerRef caused_by;
            if (condition.holds && condition.holds(context, caused_by)) {
                found.outcome = Outcome::CUSTOM;
                found.custom_index = static_cast<int>(i);
                found.cycle = cycle;
                found.caused_by = caused_by;
                return true;
            }
        }
    }

    // 9. stopped; a catch only when no other call of the step says more (a back pass that
    // annuls it names the offender)
    if (end.stopped) {
        const Call* stop = nullptr;
        for (const Call* c = calls_begin; c != calls_end; ++c) {
            if (!counts(*c) || c->type == GameMode::PlayOn || scheduled(c->type) ||
                (M_drill.play_mode != PM_Null && c->mode == M_drill.play_mode))
            {
                continue;
            }
            if (!stop ||
                (stop->type == GameMode::GoalieCatch_ && c->type != GameMode::GoalieCatch_)) {
                stop = c;
            }
        }
        if (stop) {
            found.outcome = Outcome::STOPPED;
            found.cycle = stop->cycle;
            found.caused_by = PlayerRef(offender(stop->type, stop->side), Unum_Unknown);
            return true;
        }
    }

    return false;
}

void DrillRunner::endEpisode(const EndFound& found)
{
    M_episode.end_cycle = found.cycle;
    M_episode.outcome = found.outcome;
    M_episode.custom_index = found.custom_index;
    M_episode.side = found.caused_by.side;
    M_episode.unum = found.caused_by.side == NEUTRAL ? Unum_Unknown : found.caused_by.unum;
    ++M_finished;
    if (found.outcome == Outcome::INTERRUPTED) {
        ++M_interrupted;
        M_restart_clock = true;
    }
    M_actions.episodeEnded(M_episode);
    // the episodes asked for are the drill's: an interrupted one measured nothing
    if (M_episode_limit > 0 && M_finished - M_interrupted >= M_episode_limit) {
        M_phase = Phase::FINISHED;
    }
    // each replayed set-up is one episode, whatever its end
    if (M_replay && static_cast<std::size_t>(M_finished) >= M_replay->size()) {
        M_phase = Phase::FINISHED;
    }
}

const GlobalPlayerObject* findKickablePlayer(const GlobalWorldModel& world, const PlayerRef& who)
{
    const Vector2D& ball = world.ball().pos();

    const GlobalPlayerObject* nearest = nullptr;
    double nearest_dist = 0.0;
    for (const GlobalPlayerObject& p : world.players()) {
        if (!matches(who, p.side(), p.unum())) {
            continue;
        }
        const double dist = p.pos().dist(ball);
        if (dist < world.kickableArea(p) && (!nearest || dist < nearest_dist)) {
            nearest = &p;
            nearest_dist = dist;
        }
    }
    return nearest;
}

const GlobalPlayerObject* findPlayer(const GlobalWorldModel& world, const PlayerRef& who)
{
    for (const GlobalPlayerObject& p : world.players()) {
        if (p.side() == who.side && p.unum() == who.unum) {
            return &p;
        }
    }
    return nullptr;
}

} // namespace brela
