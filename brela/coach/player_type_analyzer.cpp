/*
 * Narrows down the player type of each opponent by elimination: a type is struck out when what the
 * player was seen to do exceeds what that type could have done. update() takes one new view of the
 * match, and analyze() compares it with the values stored from the view before. The checks first
 * mark players whose motion has some other possible cause, then strike out types in per-player
 * flags that add up over many cycles. When one type is left, it becomes the player's type.
 * updateLastData() runs last, because it overwrites the values the checks compare against.
 */
#include <brela/coach/player_type_analyzer.h>

#include <brela/coach/global_world_model.h>
#include <brela/common/player_param.h>
#include <brela/common/player_type.h>
#include <brela/common/server_param.h>
#include <brela/geom/angle_deg.h>
#include <brela/util/game_mode.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

namespace brela {

namespace {

// Uniform numbers count from 1 while the data arrays count from 0, so callers test the number here
// before they index with unum - 1.
inline bool isValidUnum(const int unum)
{
    return 1 <= unum && unum <= MAX_PLAYER;
}

// Clamped at zero because the result is used as a vector size, where a negative count would turn
// into a huge unsigned one.
inline int numPlayerTypes()
{
    return std::max(0, PlayerParam::i().playerTypes());
}

inline double square(const double v)
{
    return v * v;
}

} // namespace

// The invalid position and the body angle of -360 mark a player not seen yet; the checks test for
// them before comparing with stored values. The type starts as the default, and analyze() decides
// only players of unknown type, so nothing is determined for an opponent until setUnknownType() is
// called on its record.
PlayerTypeAnalyzer::Data::Data()
    : turned_(false)
    , kicked_(false)
    , tackling_(false)
    , maybe_referee_(false)
    , maybe_collide_(false)
    , maybe_kick_(false)
    , pos_(Vector2D::INVALIDATED)
    , vel_(0.0, 0.0)
    , body_(-360.0)
    , invalid_flags_(numPlayerTypes(), 0)
    , type_(Hetero_Default)
{}

void PlayerTypeAnalyzer::Data::setDefaultType()
{
    invalid_flags_.assign(numPlayerTypes(), 0);
    type_ = Hetero_Default;
}

// Clearing the flags throws away all evidence gathered so far, so the elimination starts again
// from the full set of types.
void PlayerTypeAnalyzer::Data::setUnknownType()
{
    invalid_flags_.assign(numPlayerTypes(), 0);
    type_ = Hetero_Unknown;
}

// The world is only bound here and not read: the analyzer is itself a member of the model, whose
// later members are not constructed yet at this point.
PlayerTypeAnalyzer::PlayerTypeAnalyzer(const GlobalWorldModel& world)
    : M_world(world)
    , M_updated_time(-1, 0)
    , M_playmode(PM_BeforeKickOff)
    , M_prev_ball()
    , M_opponent_type_used_count()
    , M_type_figures()
    , M_all_types_known(false)
    , M_least_accel_reach(0.0)
    , M_least_max_move(0.0)
    , M_teammate_positions()
{
    M_teammate_positions.reserve(MAX_PLAYER * 2);
}

// Returns null for a number out of range. The pointer leads into the analyzer's own array, so it
// lives as long as the analyzer, but its contents change with later updates.
const PlayerTypeAnalyzer::Data* PlayerTypeAnalyzer::teammateData(const int unum) const
{
    return isValidUnum(unum) ? &M_teammate_data[unum - 1] : nullptr;
}

const PlayerTypeAnalyzer::Data* PlayerTypeAnalyzer::opponentData(const int unum) const
{
    return isValidUnum(unum) ? &M_opponent_data[unum - 1] : nullptr;
}

// Has to run after the world model has taken in its new view, since time, mode, ball and players
// are all read from there. The stored values are refreshed even when nothing is analyzed, so the
// next call has a fresh view to compare with.
void PlayerTypeAnalyzer::update()
{
    const GameTime& now = M_world.time();
    // A second call for the same time must do nothing: the stored values already come from this
    // view, and comparing it with itself would show every player standing still.
    if (M_updated_time == now) {
        return;
    }

    const PlayerParam& PP = PlayerParam::i();
    const int max_types = numPlayerTypes();

    // The flags were sized with the number of types known at construction, which may have changed
    // since. Resizing keeps the flags already set and adds new types as still possible.
    for (int i = 0; i < MAX_PLAYER; ++i) {
        if (static_cast<int>(M_teammate_data[i].invalid_flags_.size()) != max_types) {
            M_teammate_data[i].invalid_flags_.resize(max_types, 0);
        }
        if (static_cast<int>(M_opponent_data[i].invalid_flags_.size()) != max_types) {
            M_opponent_data[i].invalid_flags_.resize(max_types, 0);
        }
    }

    // Only one player of the default type may play: nobody else can be of it.
    if (!PP.allowMultDefaultType() && PP.ptMax() == 1 && max_types > 0) {
        // Set again on each update, because setUnknownType() clears this flag along with the
        // others when an analysis restarts.
        for (int i = 0; i < MAX_PLAYER; ++i) {
            M_teammate_data[i].invalid_flags_[0] = 1;
            M_opponent_data[i].invalid_flags_[0] = 1;
        }
    }

    if (static_cast<int>(M_opponent_type_used_count.size()) != max_types) {
        // Type 0 starts with one user already counted, so with a limit of three users per type,
        // two more determined opponents fill it.
        M_opponent_type_used_count.resize(max_types, 0);
        if (max_types > 0) {
            M_opponent_type_used_count[0] = 1;
        }
    }

    // Must be worked out before M_updated_time is overwritten just below, as it compares the new
    // time with the old one.
    const bool consecutive = (now.cycle() == M_updated_time.cycle() + 1 ||
                              now.stopped() == M_updated_time.stopped() + 1);
    M_updated_time = now;

    // Only two consecutive views under one and the same play mode can be compared.
    if (consecutive) {
        const PlayMode pm = M_world.gameMode().getServerPlayMode();
        if (pm != M_playmode) {
            // After a change of mode only the new mode is noted; the analysis resumes with the
            // next consecutive view, if the mode is still the same then.
            M_playmode = pm;
        }
        else {
            switch (M_world.gameMode().type()) {
            case GameMode::PlayOn:
            case GameMode::KickIn_:
            case GameMode::FreeKick_:
            case GameMode::CornerKick_:
            case GameMode::GoalKick_:
                analyze();
                break;
            default:
                break;
            }
        }
    }

    updateLastData();
}

// Starts the analysis of one opponent afresh. Only the flags and the type are cleared; the stored
// position, velocity and body angle stay, so the next view can still be compared.
void PlayerTypeAnalyzer::reset(const int unum)
{
    if (!isValidUnum(unum)) {
        std::cerr << "player_type_analyzer " << __LINE__ << " Illegal unum = " << unum << std::endl;
        return;
    }

    M_opponent_data[unum - 1].setUnknownType();
}

int PlayerTypeAnalyzer::heteroID(const int unum) const
{
    if (!isValidUnum(unum)) {
        std::cerr << "PlayerTypeAnalyzer::heteroID() Illegal unum " << unum << std::endl;
        return Hetero_Unknown;
    }

    return M_opponent_data[unum - 1].type_;
}

// Works out once per analysis the figures that do not depend on a player, so that the checks need
// not derive them again for each pair of player and type. The two least values are the limits of
// the weakest type: a player within both is within the limits of every known type.
void PlayerTypeAnalyzer::computeTypeFigures()
{
    const ServerParam& SP = ServerParam::i();
    const double prand = SP.playerRand();
    const double max_dash_power = SP.maxDashPower();
    const PlayerTypeSet& types = PlayerTypeSet::i();

    const int max_types = numPlayerTypes();
    M_type_figures.resize(static_cast<std::size_t>(max_types));
    M_all_types_known = true;
    // Starting from infinity lets the first known type set the minimum.
    M_least_accel_reach = std::numeric_limits<double>::infinity();
    M_least_max_move = std::numeric_limits<double>::infinity();
    for (int id = 0; id < max_types; ++id) {
        TypeFigures& f = M_type_figures[static_cast<std::size_t>(id)];
        f.type = types.find(id);
        // The other figures of a missing type are left as they are, so they may be read only after
        // its type pointer has been tested, as strikeOutTypes() does.
        if (!f.type) {
            M_all_types_known = false;
            continue;
        }
        const PlayerType& type = *f.type;
        const double dash_rate = type.dashRate(type.effortMax());
        f.max_accel = max_dash_power * dash_rate;
        f.accel_reach = f.max_accel + 0.0001;
        // The farthest move in one cycle: top speed with noise, after decay, plus a full-power
        // dash, with noise once more on the sum. For a top speed of 1.0, noise 0.1, decay 0.4 and
        // a dash gain of 0.6 this gives (1.0 * 1.1 * 0.4 + 0.6) * 1.1 = 1.144.
        f.max_move = ((type.realSpeedMax() * (prand + 1.0)) * type.playerDecay() +
                      dash_rate * max_dash_power) *
                     (prand + 1.0);
        // a type with a NaN figure strikes nothing out by it, so bounds nothing either
        if (f.accel_reach < M_least_accel_reach) {
            M_least_accel_reach = f.accel_reach;
        }
        if (f.max_move < M_least_max_move) {
            M_least_max_move = f.max_move;
        }
    }
}

// Applies one test to each type still possible for the player. Flags only go from 0 to 1 here, so
// evidence from earlier cycles is kept, and types already struck out are not tested again. A
// missing type is never struck out by such a test.
template<typename Predicate>
void PlayerTypeAnalyzer::strikeOutTypes(Data& data, Predicate strike) const
{
    // The smaller of both sizes keeps the index valid in the figures and in the flags.
    const int max_types = std::min(static_cast<int>(M_type_figures.size()),
                                   static_cast<int>(data.invalid_flags_.size()));
    for (int id = 0; id < max_types; ++id) {
        if (data.invalid_flags_[id] != 0) {
            continue;
        }
        const TypeFigures& figures = M_type_figures[static_cast<std::size_t>(id)];
        if (!figures.type) {
            // reports the missing type, as every look-up of it does
            PlayerTypeSet::i().get(id);
            continue;
        }
        if (strike(figures)) {
            data.invalid_flags_[id] = 1;
        }
    }
}

// The order of the checks matters. Turn, tackle, referee and collision marks come first, because
// checkKick() reads the turn, tackle and collision marks, and the checks after it also need the
// kick marks. The type is decided at the end, once all evidence of this cycle is in.
void PlayerTypeAnalyzer::analyze()
{
    computeTypeFigures();

    checkTurn();
    checkTackle();
    checkReferee();
    checkCollisions();
    checkKick();
    checkPlayerDecay();
    checkPlayerSpeedMax();
    checkTurnMoment();

    const int max_types = numPlayerTypes();

    for (const GlobalPlayerObject* p : M_world.opponents()) {
        const int unum = p->unum();
        if (!isValidUnum(unum)) {
            std::cerr << "player_type_analyzer " << __LINE__ << " Illegal uniform number " << unum
                      << std::endl;
            continue;
        }

        Data& data = M_opponent_data[unum - 1];

        // A goalie is given the default type outright, whatever its flags say.
        if (p->goalie()) {
            data.type_ = Hetero_Default;
            continue;
        }

        // With no type at all there is nothing to decide.
        if (data.type_ != Hetero_Unknown || data.maybe_referee_ || max_types == 0) {
            continue;
        }

        const int n_flags = std::min(max_types, static_cast<int>(data.invalid_flags_.size()));
        int invalid_count = 0;
        int candidate = Hetero_Unknown;
        for (int id = 0; id < n_flags; ++id) {
            if (data.invalid_flags_[id] != 0) {
                ++invalid_count;
            }
            else {
                candidate = id;
            }
        }

        // With every type struck out the evidence contradicts itself, so it is dropped and the
        // elimination begins anew.
        if (invalid_count == max_types) {
            std::cout << M_world.time() << ' ' << M_world.ourTeamName()
                      << " Coach: no player type for opponent " << unum << ". restart analysis.\n";
            data.setUnknownType();
        }
        else if (invalid_count == max_types - 1 && candidate != Hetero_Unknown) {
            std::cout << M_world.time() << ' ' << M_world.ourTeamName()
                      << " Coach: determined opponent " << unum << " type = " << candidate << '\n';
            data.type_ = candidate;

            // Once a type has as many users as the rules allow, no other undecided opponent can
            // have it. Opponents later in this loop already see the new flag in this pass, which
            // may leave them with a single type too.
            if (++M_opponent_type_used_count[candidate] >= PlayerParam::i().ptMax()) {
                for (int i = 0; i < MAX_PLAYER; ++i) {
                    Data& other = M_opponent_data[i];
                    if (other.type_ == Hetero_Unknown &&
                        candidate < static_cast<int>(other.invalid_flags_.size())) {
                        other.invalid_flags_[candidate] = 1;
                    }
                }
            }
        }
    }
}

// Marks both teams, since checkKick() rules out turning players on either side as kickers. The
// marks are cleared for every number first, so a player missing from this view does not keep an
// old one.
void PlayerTypeAnalyzer::checkTurn()
{
    for (int i = 0; i < MAX_PLAYER; ++i) {
        M_teammate_data[i].turned_ = false;
        M_opponent_data[i].turned_ = false;
    }

    const GlobalWorldModel::PlayerPtrCont* const teams[2] = {&M_world.teammates(),
                                                             &M_world.opponents()};
    Data* const data[2] = {M_teammate_data, M_opponent_data};

    for (int team = 0; team < 2; ++team) {
        for (const GlobalPlayerObject* p : *teams[team]) {
            if (!isValidUnum(p->unum())) {
                continue;
            }
            Data& d = data[team][p->unum() - 1];
            // The body angle is compared with the one of the previous view; a change of up to half
            // a degree does not count as a turn.
            if (d.body_ != -360.0 && std::fabs(d.body_ - p->body().degree()) > 0.5) {
                d.turned_ = true;
            }
        }
    }
}

void PlayerTypeAnalyzer::checkTackle()
{
    for (int i = 0; i < MAX_PLAYER; ++i) {
        M_teammate_data[i].tackling_ = false;
        M_opponent_data[i].tackling_ = false;
    }

    for (const GlobalPlayerObject* p : M_world.teammates()) {
        if (isValidUnum(p->unum())) {
            M_teammate_data[p->unum() - 1].tackling_ = p->isTackling();
        }
    }
    for (const GlobalPlayerObject* p : M_world.opponents()) {
        if (isValidUnum(p->unum())) {
            M_opponent_data[p->unum() - 1].tackling_ = p->isTackling();
        }
    }
}

// A player moved by the referee covers a distance that says nothing about its type. The marks err
// on the side of caution: a wrong mark only costs one cycle of evidence.
void PlayerTypeAnalyzer::checkReferee()
{
    for (int i = 0; i < MAX_PLAYER; ++i) {
        M_opponent_data[i].maybe_referee_ = false;
    }

    const ServerParam& SP = ServerParam::i();
    const GameMode& mode = M_world.gameMode();

    // The referee clears the ball's surroundings and, at a goal kick, the enlarged penalty area.
    const double penalty_x = SP.pitchHalfLength() - SP.penaltyAreaLength() - 2.0;
    const double penalty_y = SP.penaltyAreaWidth() * 0.5 + 2.0;
    const bool our_set_play = mode.isOurSetPlay(M_world.ourSide());
    const Vector2D& ball_pos = M_world.ball().pos();

    for (const GlobalPlayerObject* p : M_world.opponents()) {
        if (!isValidUnum(p->unum())) {
            continue;
        }
        Data& d = M_opponent_data[p->unum() - 1];
        const Vector2D& pos = p->pos();

        if (our_set_play && (pos.dist2(ball_pos) < 12.0 * 12.0 ||
                             (mode.type() == GameMode::GoalKick_ && pos.absX() > penalty_x &&
                              pos.absY() < penalty_y)))
        {
            d.maybe_referee_ = true;
        }

        // Checked in every analyzed mode, not only at our set plays: a player more than three
        // metres outside the pitch is marked as well.
        if (pos.absX() > SP.pitchHalfLength() + 3.0 || pos.absY() > SP.pitchHalfWidth() + 3.0) {
            d.maybe_referee_ = true;
        }
    }
}

// Marks opponents whose velocity may have been changed by touching the ball, another player or a
// goal post. Only opponents are marked, as only their types are worked out.
void PlayerTypeAnalyzer::checkCollisions()
{
    for (int i = 0; i < MAX_PLAYER; ++i) {
        M_opponent_data[i].maybe_collide_ = false;
    }

    const ServerParam& SP = ServerParam::i();
    // Distances are compared squared to save the square root. With a player radius of 0.3 and a
    // ball radius of 0.085 the limit is 0.405, that is 0.164 squared.
    const double ball_collide_dist2 = square(SP.defaultPlayerSize() + SP.ballSize() + 0.02);
    const double player_collide_dist2 = square(SP.defaultPlayerSize() * 2.0 + 0.02);
    // One post stands for all four: the loop at the end folds each player into the positive
    // quadrant with absolute coordinates.
    const Vector2D pole_pos(SP.pitchHalfLength() - SP.goalPostRadius(),
                            SP.goalHalfWidth() + SP.goalPostRadius());
    // A generous margin: a player pushed by a post may come from well around it.
    const double pole_collide_dist2 = square(SP.goalPostRadius() + SP.defaultPlayerSize() + 2.0);

    const GlobalWorldModel::PlayerPtrCont& opponents = M_world.opponents();
    const Vector2D& ball_pos = M_world.ball().pos();

    for (const GlobalPlayerObject* p : opponents) {
        if (isValidUnum(p->unum()) && p->pos().dist2(ball_pos) < ball_collide_dist2) {
            M_opponent_data[p->unum() - 1].maybe_collide_ = true;
        }
    }

    const std::size_t n = opponents.size();
    for (std::size_t i = 0; i < n; ++i) {
        const GlobalPlayerObject* p = opponents[i];
        if (!isValidUnum(p->unum())) {
            continue;
        }
        // Starting at i + 1 visits each pair once, so a hit has to mark both players.
        for (std::size_t j = i + 1; j < n; ++j) {
            const GlobalPlayerObject* q = opponents[j];
            if (q->unum() == p->unum()) {
                continue;
            }
            if (p->pos().dist2(q->pos()) < player_collide_dist2) {
                M_opponent_data[p->unum() - 1].maybe_collide_ = true;
                if (isValidUnum(q->unum())) {
                    M_opponent_data[q->unum() - 1].maybe_collide_ = true;
                }
            }
        }
    }

    // gathered once: the loop below visits each of them for every opponent
    M_teammate_positions.clear();
    for (const GlobalPlayerObject* t : M_world.teammates()) {
        if (isValidUnum(t->unum())) {
            M_teammate_positions.push_back(t->pos());
        }
    }
    for (const GlobalPlayerObject* p : opponents) {
        if (!isValidUnum(p->unum()) || M_opponent_data[p->unum() - 1].maybe_collide_) {
            continue;
        }
        const Vector2D& pos = p->pos();
        for (const Vector2D& t : M_teammate_positions) {
            if (pos.dist2(t) < player_collide_dist2) {
                M_opponent_data[p->unum() - 1].maybe_collide_ = true;
                break;
            }
        }
    }

    for (const GlobalPlayerObject* p : opponents) {
        if (!isValidUnum(p->unum()) || M_opponent_data[p->unum() - 1].maybe_collide_) {
            continue;
        }
        const Vector2D abs_pos(p->pos().absX(), p->pos().absY());
        if (abs_pos.dist2(pole_pos) < pole_collide_dist2) {
            M_opponent_data[p->unum() - 1].maybe_collide_ = true;
        }
    }
}

// Looks for the one player who must have kicked the ball, then strikes out the types whose
// kickable area is too small for the distance it kicked from.
void PlayerTypeAnalyzer::checkKick()
{
    for (int i = 0; i < MAX_PLAYER; ++i) {
        M_teammate_data[i].kicked_ = false;
        M_teammate_data[i].maybe_kick_ = false;
        M_opponent_data[i].kicked_ = false;
        M_opponent_data[i].maybe_kick_ = false;
    }

    const int max_types = numPlayerTypes();

    // Kept for the life of the process: later changes of the type set are not followed.
    static double S_max_kickable_area2 = -1.0;
    // The negative start value means not computed yet. If no type is found it stays negative, so
    // nobody counts as within reach, and the next call tries again.
    if (S_max_kickable_area2 < 0.0) {
        for (int id = 0; id < max_types; ++id) {
            const PlayerType* type = PlayerTypeSet::i().get(id);
            if (type) {
                S_max_kickable_area2 = std::max(S_max_kickable_area2, square(type->kickableArea()));
            }
        }
    }

    const ServerParam& SP = ServerParam::i();
    const GlobalBallObject& ball = M_world.ball();

    // Where the ball would be now if nobody had touched it. At a speed of 2.0 and a ball noise of
    // 0.05, each coordinate may be off by 0.1: a ball moving along x that covered 2.05 passes as
    // untouched, one that covered 2.15 was kicked.
    const Vector2D new_ball_pos = M_prev_ball.pos() + M_prev_ball.vel();
    const Vector2D new_ball_vel = M_prev_ball.vel() * SP.ballDecay();
    const double rand_max = SP.ballRand() * M_prev_ball.vel().r();
    const double vel_rand_max = SP.ballDecay() * rand_max;

    const bool ball_kicked = (std::fabs(ball.pos().x - new_ball_pos.x) > rand_max ||
                              std::fabs(ball.pos().y - new_ball_pos.y) > rand_max ||
                              std::fabs(ball.vel().x - new_ball_vel.x) > vel_rand_max ||
                              std::fabs(ball.vel().y - new_ball_vel.y) > vel_rand_max);

    int kicker_count = 0;
    int kicker_idx = -1;

    if (M_world.clientVersion() > 12) {
        for (const GlobalPlayerObject* p : M_world.teammates()) {
            if (isValidUnum(p->unum()) && p->kicked()) {
                Data& d = M_teammate_data[p->unum() - 1];
                d.maybe_kick_ = true;
                d.kicked_ = true;
                ++kicker_count;
            }
        }
        for (const GlobalPlayerObject* p : M_world.opponents()) {
            if (isValidUnum(p->unum()) && p->kicked()) {
                Data& d = M_opponent_data[p->unum() - 1];
                d.maybe_kick_ = true;
                d.kicked_ = true;
                ++kicker_count;
                kicker_idx = p->unum() - 1;
            }
        }
    }
    else {
        // Without the kick mark, anyone who stood within reach of the ball may have kicked it.
        for (int i = 0; i < MAX_PLAYER; ++i) {
            Data& d = M_teammate_data[i];
            // The stored positions are those of the previous view, as is the ball's: the kick
            // happened from there. In this branch kicked_ stays false, as a kick is only possible
            // and not certain, so checkPlayerDecay() does not rely on it.
            if (!d.turned_ && !d.tackling_ && d.pos_.valid() &&
                d.pos_.dist2(M_prev_ball.pos()) < S_max_kickable_area2)
            {
                d.maybe_kick_ = true;
                ++kicker_count;
            }
        }
        for (int i = 0; i < MAX_PLAYER; ++i) {
            Data& d = M_opponent_data[i];
            if (!d.turned_ && !d.tackling_ && d.pos_.valid() &&
                d.pos_.dist2(M_prev_ball.pos()) < S_max_kickable_area2)
            {
                d.maybe_kick_ = true;
                ++kicker_count;
                kicker_idx = i;
            }
        }
    }

    // A kick is used only when it can be put down to exactly one player. A lone teammate leaves
    // kicker_idx negative, as only opponents set it.
    if (!ball_kicked || kicker_count != 1 || kicker_idx < 0) {
        return;
    }

    Data& kicker = M_opponent_data[kicker_idx];
    // Without a previous position the kicker's distance to the ball is unknown.
    if (kicker.maybe_collide_ || !kicker.pos_.valid()) {
        return;
    }

    const double ball_dist = M_prev_ball.pos().dist(kicker.pos_);
    // A kick from 1.2 away strikes out a type with a kickable area of 1.085 and keeps one with
    // 1.25.
    strikeOutTypes(kicker, [ball_dist](const TypeFigures& f) {
        return ball_dist > f.type->kickableArea() + 0.001;
    });
}

// Uses cycles in which a player turned, kicked or tackled, and so did not dash: its new velocity
// then comes from the old one, noise and decay, which shows how large its decay can be.
void PlayerTypeAnalyzer::checkPlayerDecay()
{
    const double prand = ServerParam::i().playerRand();

    for (const GlobalPlayerObject* p : M_world.opponents()) {
        if (!isValidUnum(p->unum())) {
            continue;
        }
        Data& d = M_opponent_data[p->unum() - 1];

        // Only a player that did something other than dashing moved by its decay alone.
        if (d.maybe_collide_ || d.maybe_referee_) {
            continue;
        }
        if (!d.turned_ && !d.kicked_ && !d.tackling_) {
            continue;
        }
        if (!d.pos_.valid() || d.pos_.dist2(p->pos()) < 0.0001) {
            continue;
        }

        const double rand_max = prand * d.vel_.r();
        // For a player almost at rest the allowed noise is so small that rounding errors could
        // strike out the right type.
        if (rand_max < 0.00001) {
            continue;
        }

        const Vector2D& vel = p->vel();
        strikeOutTypes(d, [&vel, &d, rand_max](const TypeFigures& f) {
            const double decay = f.type->playerDecay();
            // Solves velocity = (old velocity + noise) * decay for the noise. With an old speed of
            // 0.5, noise 0.1 and a new speed of 0.2, up to 0.05 is allowed: decay 0.4 needs no
            // noise and stays, while decay 0.6 needs 0.1 / 0.6 = 0.167 and is struck out.
            const Vector2D rand_vec = (vel - d.vel_ * decay) / decay;
            return rand_vec.r() > rand_max + 0.0000001;
        });
    }
}

// The counterpart of checkPlayerDecay(): it takes players with no turn, kick or tackle, who may
// have dashed, and strikes out types too weak for the acceleration or the distance seen.
void PlayerTypeAnalyzer::checkPlayerSpeedMax()
{
    const ServerParam& SP = ServerParam::i();
    const double prand = SP.playerRand();

    for (const GlobalPlayerObject* p : M_world.opponents()) {
        if (!isValidUnum(p->unum())) {
            continue;
        }
        Data& d = M_opponent_data[p->unum() - 1];

        if (d.turned_ || d.kicked_ || d.tackling_ || d.maybe_referee_ || d.maybe_collide_ ||
            d.maybe_kick_ || !d.pos_.valid())
        {
            continue;
        }

        const Vector2D last_move = p->pos() - d.pos_;
        const double last_move_dist = last_move.r();
        // The stored velocity is what the player would have moved by without a dash, so the rest
        // of the move is its acceleration. A move of 0.9 with a stored velocity of 0.3 the same
        // way leaves 0.6.
        const double last_accel_r = (last_move - d.vel_).r();
        const double current_speed = p->vel().r();
        // The noise allowance is never negative then, so an acceleration within a type's
        // reach without it is within it with it: the two divisions are not needed.
        const bool noise_adds = (prand >= 0.0);

        // Most players move well within what every type can: then no type is struck out, and
        // the types need not be gone through one by one (unless one is missing: its look-up
        // reports it).
        if (noise_adds && M_all_types_known && last_accel_r <= M_least_accel_reach &&
            last_move_dist <= M_least_max_move)
        {
            continue;
        }

        strikeOutTypes(d, [&](const TypeFigures& f) {
            // The acceleration already fits this type, so only the distance can still strike it
            // out.
            if (noise_adds && last_accel_r <= f.accel_reach) {
                return last_move_dist > f.max_move;
            }
            const double decay = f.type->playerDecay();
            // A type that keeps no speed carries no velocity noise into the next cycle.
            const double last_max_noise =
                (decay > 0.0 ? prand * current_speed / decay : 0.0) / (prand + 1.0);
            if (last_accel_r > f.max_accel + last_max_noise + 0.0001) {
                return true;
            }
            return last_move_dist > f.max_move;
        });
    }
}

// Strikes out types whose inertia would not have let the player turn as far as it did at its
// previous speed. A player at rest tells nothing between types, as inertia then drops out of the
// formula.
void PlayerTypeAnalyzer::checkTurnMoment()
{
    const ServerParam& SP = ServerParam::i();
    const double prand = SP.playerRand();
    const double max_moment = std::max(std::fabs(SP.maxMoment()), std::fabs(SP.minMoment()));

    for (const GlobalPlayerObject* p : M_world.opponents()) {
        if (!isValidUnum(p->unum())) {
            continue;
        }
        Data& d = M_opponent_data[p->unum() - 1];
        if (!d.turned_) {
            continue;
        }

        const double player_speed = d.vel_.r();
        const double turn_angle = AngleDeg(p->body().degree() - d.body_).abs();

        strikeOutTypes(d, [&](const TypeFigures& f) {
            // With a moment of 180, inertia 5 and speed 0.4 the widest turn is 180 / (1 + 2) = 60
            // degrees. Noise of 0.1 and the margin raise the limit to about 67, so a turn of 70
            // strikes the type out.
            const double max_turn = max_moment / (1.0 + f.type->inertiaMoment() * player_speed);
            return turn_angle > (prand + 1.0) * max_turn + 1.0001;
        });
    }
}

// Makes the current view the base for the next comparison. Teammates are stored too, because
// checkTurn() and checkKick() compare them as well.
void PlayerTypeAnalyzer::updateLastData()
{
    M_prev_ball = M_world.ball();

    for (const GlobalPlayerObject* p : M_world.teammates()) {
        if (isValidUnum(p->unum())) {
            Data& d = M_teammate_data[p->unum() - 1];
            d.pos_ = p->pos();
            d.vel_ = p->vel();
            d.body_ = p->body().degree();
        }
    }
    for (const GlobalPlayerObject* p : M_world.opponents()) {
        if (isValidUnum(p->unum())) {
            Data& d = M_opponent_data[p->unum() - 1];
            d.pos_ = p->pos();
            d.vel_ = p->vel();
            d.body_ = p->body().degree();
        }
    }
}

} // namespace brela
