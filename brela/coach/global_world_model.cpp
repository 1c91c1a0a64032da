/*
 * Keeps the coach's picture of the match and answers questions about it. Each parsed visual
 * message is merged into one list that owns the player records; two side lists point into it and
 * serve the teammate and opponent lookups. The player type tables take explicit assignments and,
 * after a merge, the analyzer's results for the opponent, and the per-type counts are rebuilt from
 * them. Play mode updates supply the times and allowance that decide when a freeform message may
 * be sent. Our side has to be set through init() first, because the side-dependent accessors treat
 * anything but LEFT as right.
 */
#include <brela/coach/global_world_model.h>

#include <brela/coach/global_visual_sensor.h>
#include <brela/common/player_param.h>
#include <brela/common/player_type.h>
#include <brela/common/server_param.h>
#include <brela/geom/rect_2d.h>
#include <brela/geom/size_2d.h>

#include <algorithm>
#include <iostream>

namespace brela {

namespace {

inline bool isValidUnum(const int unum)
{
    return 1 <= unum && unum <= MAX_PLAYER;
}

} // namespace

// Both times start at cycle -1, which tells updateAfterSeeGlobal() that there is no earlier visual
// to measure a gap from. The used counts start as a single entry of MAX_PLAYER, in step with the
// tables filled with Hetero_Default.
GlobalWorldModel::GlobalWorldModel()
    : M_client_version(0)
    , M_audio_memory()
    , M_time(-1, 0)
    , M_see_time(-1, 0)
    , M_our_side(NEUTRAL)
    , M_team_name_left()
    , M_team_name_right()
    , M_game_mode()
    , M_ball()
    , M_players()
    , M_players_left()
    , M_players_right()
    , M_player_type_analyzer(*this)
    , M_change_count_left(0)
    , M_change_count_right(0)
    , M_player_type_used_count_left(1, MAX_PLAYER)
    , M_player_type_used_count_right(1, MAX_PLAYER)
    , M_last_playon_start(0)
    , M_freeform_allowed_count(ServerParam::i().coachSayCountMax())
    , M_freeform_send_count(0)
{
    std::fill(M_player_types_left, M_player_types_left + MAX_PLAYER, Hetero_Default);
    std::fill(M_player_types_right, M_player_types_right + MAX_PLAYER, Hetero_Default);
    // Room for a full field on either side, so that the per-cycle rebuild never allocates.
    M_players_left.reserve(MAX_PLAYER * 2);
    M_players_right.reserve(MAX_PLAYER * 2);
}

void GlobalWorldModel::init(const SideID side, const int client_version)
{
    M_our_side = side;
    M_client_version = client_version;
}

void GlobalWorldModel::setAudioMemory(boost::shared_ptr<AudioMemory> memory)
{
    M_audio_memory = memory;
}

// Sets the allowance from the current parameters, replacing the value read at construction and any
// extra added by updatePlayMode(). The number already sent is left as it is.
void GlobalWorldModel::initFreeformCount()
{
    M_freeform_allowed_count = ServerParam::i().coachSayCountMax();
}

void GlobalWorldModel::setTeamName(const SideID side, const std::string& name)
{
    if (name.empty()) {
        std::cerr << "global_world_model:" << __LINE__ << " *** ERROR *** Empty team name "
                  << std::endl;
    }

    switch (side) {
    case LEFT:
        M_team_name_left = name;
        break;
    case RIGHT:
        M_team_name_right = name;
        break;
    default:
        std::cerr << "global_world_model:" << __LINE__
                  << " *** ERROR *** Invalid side = " << static_cast<int>(side) << std::endl;
        break;
    }
}

// Checks side, number and type in turn and changes nothing if one of them fails. Hetero_Unknown is
// accepted besides the ids 0 to playerTypes() - 1, so that a change to a type not yet known can be
// recorded.
void GlobalWorldModel::setPlayerType(const SideID side, const int unum, const int type)
{
    if (side != LEFT && side != RIGHT) {
        std::cerr << "global_world_model:" << __LINE__
                  << " ***ERROR*** Illegal side = " << static_cast<int>(side) << std::endl;
        return;
    }

    if (!isValidUnum(unum)) {
        std::cerr << "global_world_model:" << __LINE__ << " ***ERROR*** Illegal unum " << unum
                  << std::endl;
        return;
    }

    if (type != Hetero_Unknown && (type < 0 || type >= PlayerParam::i().playerTypes())) {
        std::cerr << "global_world_model:" << __LINE__ << " ***ERROR*** Illegal player type id "
                  << type << std::endl;
        return;
    }

    if (side == LEFT) {
        M_player_types_left[unum - 1] = type;
        // Assignments at cycle 0 or earlier are initial setup and leave the change count alone.
        if (time().cycle() > 0) {
            ++M_change_count_left;
        }
    }
    else {
        M_player_types_right[unum - 1] = type;
        if (time().cycle() > 0) {
            ++M_change_count_right;
        }
    }

    updatePlayerTypeUsedCount(side);

    // The next merge copies any id the analyzer holds into the opponent table, so an estimate from
    // before the change would overwrite the unknown entry just stored.
    if (side != ourSide() && type == Hetero_Unknown) {
        M_player_type_analyzer.reset(unum);
    }
}

// Recounts the whole table instead of adjusting single entries, so the counts cannot drift from
// it. With three types, a table holding 2 twice and 0 elsewhere gives MAX_PLAYER - 2, 0 and 2.
void GlobalWorldModel::updatePlayerTypeUsedCount(const SideID side)
{
    const int* types = (side == LEFT ? M_player_types_left : M_player_types_right);
    std::vector<int>& counts =
        (side == LEFT ? M_player_type_used_count_left : M_player_type_used_count_right);

    // A table entry may name a type the current parameters no longer have: it is not counted.
    const int max_types = std::max(0, PlayerParam::i().playerTypes());
    counts.assign(max_types, 0);
    for (int i = 0; i < MAX_PLAYER; ++i) {
        if (0 <= types[i] && types[i] < max_types) {
            ++counts[types[i]];
        }
    }
}

void GlobalWorldModel::updatePlayMode(const GameMode& game_mode, const GameTime& current)
{
    // M_see_time stays untouched here; otherwise a visual arriving for this same time would be
    // taken for a repeat and dropped.
    M_time = current;
    M_game_mode = game_mode;

    if (game_mode.type() == GameMode::BeforeKickOff) {
        M_change_count_left = 0;
        M_change_count_right = 0;

        const ServerParam& SP = ServerParam::i();
        // Without a positive regular playing time no new game starts, and the modulo is undefined.
        const long normal_time = static_cast<long>(SP.nrNormalHalfs()) * SP.halfTime();
        // Two halves of 3000 cycles make normal_time 6000, so waiting for kick-off at 6000 or
        // 12000 extends the allowance and at 3000 does not. Cycle 0 needs its own test, as its
        // remainder is 0 too.
        if (current.cycle() > 0 && normal_time > 0 && current.cycle() % normal_time == 0) {
            std::cerr << "coach: " << current << " add new freeform allowed" << std::endl;
            M_freeform_allowed_count += SP.coachSayCountMax();
        }
    }
    else if (game_mode.type() == GameMode::PlayOn) {
        M_last_playon_start = current.cycle();
    }
}

void GlobalWorldModel::updateAfterSeeGlobal(const GlobalVisualSensor& see_global,
                                            const GameTime& current)
{
    // Three steps count as normal: the next cycle, the next stopped count, and play resuming
    // within the same cycle, as from 120 with stopped 4 to 120 with stopped 0. A jump from 120 to
    // 123 without a stoppage is reported. The warning does not prevent the merge.
    if (M_see_time.cycle() >= 0 && current.cycle() != M_see_time.cycle() + 1 &&
        current.stopped() != M_see_time.stopped() + 1 &&
        !(current.cycle() == M_see_time.cycle() && M_see_time.stopped() > 0 &&
          current.stopped() == 0))
    {
        std::cerr << "global_world_model " << __LINE__
                  << " missed cycles? last updated time = " << M_see_time
                  << " current = " << current << std::endl;
    }

    M_time = current;

    // Merging the same time twice would lengthen the pointing and tackling runs by two for one
    // observation.
    if (M_see_time == current) {
        return;
    }
    M_see_time = current;

    // The sensor's names are empty until a message supplies them, and an empty one must not wipe a
    // name given through setTeamName().
    if (!see_global.teamNameLeft().empty()) {
        M_team_name_left = see_global.teamNameLeft();
    }
    if (!see_global.teamNameRight().empty()) {
        M_team_name_right = see_global.teamNameRight();
    }

    M_ball = see_global.ball();

    // Players that stay on the field keep their node, so their counters and addresses survive;
    // the nodes are moved, never copied.
    PlayerCont merged;
    for (const GlobalPlayerObject& p : see_global.players()) {
        PlayerCont::iterator it = M_players.begin();
        // Side and number together identify a player across messages. A matched node leaves
        // M_players, so later searches grow shorter and a node is updated at most once per
        // message.
        while (it != M_players.end() && (it->side() != p.side() || it->unum() != p.unum())) {
            ++it;
        }

        if (it != M_players.end()) {
            it->update(p);
            merged.splice(merged.end(), M_players, it);
        }
        else {
            // A newcomer is stored as read: its counts of 1 or 0 are already correct run lengths
            // for a first sighting.
            merged.push_back(p);
        }
    }
    // After the swap merged holds the players this message did not show, and they are destroyed on
    // return. The side lists may still point at them, so both are rebuilt before the analyzer,
    // which refers back to this model, is run.
    M_players.swap(merged);

    M_players_left.clear();
    M_players_right.clear();
    for (const GlobalPlayerObject& p : M_players) {
        if (p.side() == LEFT) {
            M_players_left.push_back(&p);
        }
        else {
            // The sensor gives every record it returns either LEFT or RIGHT, so what remains here
            // is the right team.
            M_players_right.push_back(&p);
        }
    }

    M_player_type_analyzer.update();

    int* opponent_types = (ourSide() == LEFT ? M_player_types_right : M_player_types_left);
    for (int unum = 1; unum <= MAX_PLAYER; ++unum) {
        const int id = M_player_type_analyzer.heteroID(unum);
        // Where the analyzer has no answer the entry stays, which preserves a type set through
        // setPlayerType(). Writing the table directly also keeps inferred types out of the change
        // counts.
        if (id != Hetero_Unknown) {
            opponent_types[unum - 1] = id;
        }
    }
    updatePlayerTypeUsedCount(ourSide() == LEFT ? RIGHT : LEFT);
}

const std::string& GlobalWorldModel::ourTeamName() const
{
    return (ourSide() == LEFT ? M_team_name_left : M_team_name_right);
}

const GlobalWorldModel::PlayerPtrCont& GlobalWorldModel::teammates() const
{
    return (ourSide() == LEFT ? M_players_left : M_players_right);
}

const GlobalWorldModel::PlayerPtrCont& GlobalWorldModel::opponents() const
{
    return (ourSide() == LEFT ? M_players_right : M_players_left);
}

// Gives null when the last merged visual did not contain this number. The pointer leads into
// M_players and is good only until a merge in which the player is absent.
const GlobalPlayerObject* GlobalWorldModel::teammate(const int unum) const
{
    for (const GlobalPlayerObject* p : teammates()) {
        if (p->unum() == unum) {
            return p;
        }
    }
    return nullptr;
}

const GlobalPlayerObject* GlobalWorldModel::opponent(const int unum) const
{
    for (const GlobalPlayerObject* p : opponents()) {
        if (p->unum() == unum) {
            return p;
        }
    }
    return nullptr;
}

int GlobalWorldModel::heteroID(const SideID side, const int unum) const
{
    if (side != LEFT && side != RIGHT) {
        std::cerr << "global_world_model:" << __LINE__
                  << " ***ERROR*** Invalid side = " << static_cast<int>(side) << std::endl;
        return Hetero_Unknown;
    }

    // The number is used as an index after subtracting 1, so it must be checked before either
    // table is read.
    if (!isValidUnum(unum)) {
        std::cerr << "global_world_model:" << __LINE__ << " ***ERROR*** Invalid unum = " << unum
                  << std::endl;
        return Hetero_Unknown;
    }

    return (side == LEFT ? M_player_types_left[unum - 1] : M_player_types_right[unum - 1]);
}

bool GlobalWorldModel::canSendFreeform() const
{
    // A negative allowance means no limit; an allowance of 0 forbids sending altogether.
    if (M_freeform_allowed_count >= 0 && M_freeform_send_count >= M_freeform_allowed_count) {
        return false;
    }

    if (gameMode().type() != GameMode::PlayOn) {
        return true;
    }

    const ServerParam& SP = ServerParam::i();
    const long playon_period = time().cycle() - M_last_playon_start;
    if (playon_period <= SP.freeformWaitPeriod()) {
        return false;
    }

    // A zero wait period means there is nothing to wait for (and no period to divide by).
    if (SP.freeformWaitPeriod() == 0) {
        return true;
    }

    // Sending is open at the start of each wait period. With a wait of 600 and a send period of
    // 20, cycles 1200 to 1219 after the start of play are open; the first window is only 601 to
    // 619, because the check above still refuses 600.
    return playon_period % SP.freeformWaitPeriod() < SP.freeformSendPeriod();
}

double GlobalWorldModel::kickableArea(const GlobalPlayerObject& p) const
{
    const int id = heteroID(p.side(), p.unum());
    // An unknown type, or an id without an entry in the type set, falls back to the server's
    // default area.
    if (id != Hetero_Unknown) {
        if (const PlayerType* type = PlayerTypeSet::i().get(id)) {
            return type->kickableArea();
        }
    }
    return ServerParam::i().defaultKickableArea();
}

bool GlobalWorldModel::existKickablePlayer() const
{
    for (const GlobalPlayerObject& p : M_players) {
        if (p.pos().dist(M_ball.pos()) < kickableArea(p)) {
            return true;
        }
    }

    return false;
}

const GlobalPlayerObject* GlobalWorldModel::getPlayerNearestTo(const Vector2D& point) const
{
    // The limit is a squared distance, about 447 from the point. With no player nearer than that,
    // or none at all, the result is null; on a tie the earlier one in the list wins.
    double min_dist2 = 200000.0;
    const GlobalPlayerObject* nearest = nullptr;

    for (const GlobalPlayerObject& p : M_players) {
        const double d2 = p.pos().dist2(point);
        if (d2 < min_dist2) {
            min_dist2 = d2;
            nearest = &p;
        }
    }

    return nearest;
}

BallStatus GlobalWorldModel::getBallStatus() const
{
    // Built once from the fixed field measures and the goal width and ball size of the first call.
    static const double BALL_SIZE = ServerParam::i().ballSize();
    static const double HALF_LENGTH = ServerParam::DEFAULT_PITCH_LENGTH * 0.5;
    static const double HALF_WIDTH = ServerParam::DEFAULT_PITCH_WIDTH * 0.5;
    static const double WIDTH =
        ServerParam::i().goalWidth() * 0.5 + ServerParam::DEFAULT_GOAL_POST_RADIUS;
    // The goals begin a full ball size beyond the goal line, the pitch ends half a ball size
    // beyond it. With a half length of 52.5 and a ball size of 0.085, the right goal starts at
    // 52.585 and the pitch ends at 52.5425, so a ball at 52.56 is out of the field but in no goal.
    static const Rect2D GOAL_L(
        Vector2D(-HALF_LENGTH - ServerParam::DEFAULT_GOAL_DEPTH - BALL_SIZE, -WIDTH),
        Size2D(ServerParam::DEFAULT_GOAL_DEPTH, WIDTH * 2.0));
    static const Rect2D GOAL_R(Vector2D(HALF_LENGTH + BALL_SIZE, -WIDTH),
                               Size2D(ServerParam::DEFAULT_GOAL_DEPTH, WIDTH * 2.0));
    static const Rect2D PITCH(
        Vector2D(-HALF_LENGTH - BALL_SIZE * 0.5, -HALF_WIDTH - BALL_SIZE * 0.5),
        Size2D(ServerParam::DEFAULT_PITCH_LENGTH + BALL_SIZE,
               ServerParam::DEFAULT_PITCH_WIDTH + BALL_SIZE));

    const Vector2D& pos = M_ball.pos();
    // A ball inside a goal is also outside the pitch rectangle, so the goals must be tested first
    // or it would be reported as out of the field.
    if (GOAL_L.contains(pos)) {
        return Ball_GoalL;
    }
    if (GOAL_R.contains(pos)) {
        return Ball_GoalR;
    }
    if (!PITCH.contains(pos)) {
        return Ball_OutOfField;
    }
    return Ball_InField;
}

std::ostream& GlobalWorldModel::print(std::ostream& os) const
{
    os << "coach world " << M_time << '\n';
    os << "Ball: " << M_ball.pos() << ' ' << M_ball.vel() << '\n';
    for (const GlobalPlayerObject& p : M_players) {
        p.print(os) << '\n';
    }
    return os << std::flush;
}

} // namespace brela
