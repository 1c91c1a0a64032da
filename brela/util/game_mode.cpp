/*
 * Keeps track of the current play mode as the referee announces it. update() hands the text to
 * parse(), which finds a mode type and side in a shared table or, for goals, by prefix, storing
 * the score on the way; update() then records type, side and time. The query methods read only
 * that stored type and side, so their answers hold until the next accepted text. The table also
 * works in reverse, giving each listed mode one fixed text for refereeText(). Sides need care:
 * some modes store the offender's side, others the side that gets the ball.
 */
#include <brela/util/game_mode.h>

#include <climits>
#include <cstdlib>

namespace brela {

namespace {

/*!
  Process-wide holder of the referee-text table, built on first use.
*/
class MapHolder
{
private:
    // Several texts may lead to the same type and side here, whereas M_texts keeps just one text
    // for each such pair.
    GameMode::PlayModeMap M_map;
    //! each mode's text, by type and side (right, neutral, left): the first of its texts added
    const char* M_texts[GameMode::MODE_MAX][3];

    MapHolder();
    void add(const char* text, GameMode::Type type, SideID side);

public:
    MapHolder(const MapHolder&) = delete;
    MapHolder& operator=(const MapHolder&) = delete;

    static const MapHolder& instance()
    {
        // A function-local static is built at the first call, so a GameMode used while other
        // globals are being set up still finds a complete table. Since C++11 the language also
        // ensures a single construction when threads arrive together.
        static MapHolder s_instance;
        return s_instance;
    }

    const GameMode::PlayModeMap& get() const { return M_map; }
    // Gives "" both for a pair that has no text and for a type or side outside the table, MODE_MAX
    // included. The pointers refer to string literals and stay valid for the whole run.
    const char* text(GameMode::Type type, SideID side) const
    {
        const int t = static_cast<int>(type);
        // Sides are numbered -1, 0 and 1 for right, neutral and left, so adding 1 gives the
        // column: right 0, neutral 1, left 2.
        const int s = static_cast<int>(side) + 1;
        return (0 <= t && t < GameMode::MODE_MAX && 0 <= s && s < 3) ? M_texts[t][s] : "";
    }
};

// The two tables treat repeats differently: a text added twice takes its last meaning in the map,
// while a mode named twice keeps its first text.
void MapHolder::add(const char* text, GameMode::Type type, SideID side)
{
    M_map[text] = GameMode::Pair(type, side);
    // A reference, so that the assignment below changes the table entry and not a local copy of
    // the pointer.
    const char*& name = M_texts[type][static_cast<int>(side) + 1];
    // An empty string means "not named yet". Reading its first character relies on the constructor
    // having filled the array before the first add().
    if (name[0] == '\0') {
        name = text;
    }
}

MapHolder::MapHolder()
{
    typedef GameMode GM;
    // Must run before any add(), since the array's pointers have no value until then. Pairs that
    // never get a text keep the "" set here.
    for (auto& texts : M_texts) {
        for (const char*& text : texts) {
            text = "";
        }
    }
    // The first text of a mode is its name (play_on before drop_ball, free_kick_r before
    // foul_l): the order below matters.

    add("before_kick_off", GM::BeforeKickOff, NEUTRAL);
    add("time_over", GM::TimeOver, NEUTRAL);
    add("play_on", GM::PlayOn, NEUTRAL);
    add("kick_off_l", GM::KickOff_, LEFT);
    add("kick_off_r", GM::KickOff_, RIGHT);
    add("kick_in_l", GM::KickIn_, LEFT);
    add("kick_in_r", GM::KickIn_, RIGHT);
    add("free_kick_l", GM::FreeKick_, LEFT);
    add("free_kick_r", GM::FreeKick_, RIGHT);
    add("corner_kick_l", GM::CornerKick_, LEFT);
    add("corner_kick_r", GM::CornerKick_, RIGHT);
    add("goal_kick_l", GM::GoalKick_, LEFT);
    add("goal_kick_r", GM::GoalKick_, RIGHT);
    // A dropped ball restarts play at once.
    add("drop_ball", GM::PlayOn, NEUTRAL);
    // Offside, like the charge, push, back pass and fault modes below, keeps the side the referee
    // named, which is the offender's; isTeamsSetPlay() turns it round when asked.
    add("offside_l", GM::OffSide_, LEFT);
    add("offside_r", GM::OffSide_, RIGHT);
    add("penalty_kick_l", GM::PenaltyKick_, LEFT);
    add("penalty_kick_r", GM::PenaltyKick_, RIGHT);
    add("first_half_over", GM::FirstHalfOver, NEUTRAL);
    add("pause", GM::Pause, NEUTRAL);
    add("human_judge", GM::Human, NEUTRAL);
    add("foul_charge_l", GM::FoulCharge_, LEFT);
    add("foul_charge_r", GM::FoulCharge_, RIGHT);
    add("foul_push_l", GM::FoulPush_, LEFT);
    add("foul_push_r", GM::FoulPush_, RIGHT);
    add("foul_multiple_attack_l", GM::FoulMultipleAttacker_, LEFT);
    add("foul_multiple_attack_r", GM::FoulMultipleAttacker_, RIGHT);
    add("foul_ballout_l", GM::FoulBallOut_, LEFT);
    add("foul_ballout_r", GM::FoulBallOut_, RIGHT);
    add("back_pass_l", GM::BackPass_, LEFT);
    add("back_pass_r", GM::BackPass_, RIGHT);
    add("free_kick_fault_l", GM::FreeKickFault_, LEFT);
    add("free_kick_fault_r", GM::FreeKickFault_, RIGHT);
    add("catch_fault_l", GM::CatchFault_, LEFT);
    add("catch_fault_r", GM::CatchFault_, RIGHT);
    add("indirect_free_kick_l", GM::IndFreeKick_, LEFT);
    add("indirect_free_kick_r", GM::IndFreeKick_, RIGHT);
    add("penalty_setup_l", GM::PenaltySetup_, LEFT);
    add("penalty_setup_r", GM::PenaltySetup_, RIGHT);
    add("penalty_ready_l", GM::PenaltyReady_, LEFT);
    add("penalty_ready_r", GM::PenaltyReady_, RIGHT);
    add("penalty_taken_l", GM::PenaltyTaken_, LEFT);
    add("penalty_taken_r", GM::PenaltyTaken_, RIGHT);
    add("penalty_miss_l", GM::PenaltyMiss_, LEFT);
    add("penalty_miss_r", GM::PenaltyMiss_, RIGHT);
    add("penalty_score_l", GM::PenaltyScore_, LEFT);
    add("penalty_score_r", GM::PenaltyScore_, RIGHT);
    // first_half_over was added earlier for this mode, so a half_time announcement is read
    // correctly but refereeText() answers "first_half_over".
    add("half_time", GM::FirstHalfOver, NEUTRAL);
    add("time_extended", GM::ExtendHalf, NEUTRAL);
    add("time_up_without_a_team", GM::TimeOver, NEUTRAL);
    add("time_up", GM::TimeOver, NEUTRAL);
    // The side named by a foul is the offender's: the free kick goes to the other team.
    add("foul_l", GM::FreeKick_, RIGHT);
    // Example: "foul_r" is stored as a left free kick, and refereeText() then gives "free_kick_l".
    add("foul_r", GM::FreeKick_, LEFT);
    add("goalie_catch_ball_l", GM::GoalieCatch_, LEFT);
    add("goalie_catch_ball_r", GM::GoalieCatch_, RIGHT);
    add("penalty_onfield_l", GM::PenaltyOnfield_, LEFT);
    add("penalty_onfield_r", GM::PenaltyOnfield_, RIGHT);
    add("penalty_foul_l", GM::PenaltyFoul_, LEFT);
    add("penalty_foul_r", GM::PenaltyFoul_, RIGHT);
    // The winner's side is dropped: both results and the draw become a neutral TimeOver, so
    // isGameEndMode() holds but the mode no longer tells who won.
    add("penalty_winner_l", GM::TimeOver, NEUTRAL);
    add("penalty_winner_r", GM::TimeOver, NEUTRAL);
    add("penalty_draw", GM::TimeOver, NEUTRAL);
    // a goal's text carries the score ("goal_l_2"): parse() reads it apart
    M_texts[GM::AfterGoal_][LEFT + 1] = "goal_l";
    // The goal names are set directly, not through add(), so the map has no goal entries and
    // parse() recognises goals by their prefix alone.
    M_texts[GM::AfterGoal_][RIGHT + 1] = "goal_r";
}

/*!
  Reads the score written after "goal_l_" or "goal_r_": leading blanks, an optional sign,
  then digits; anything else gives 0. A goal text with nothing after the side letter keeps
  the score it had, since it carries none.
*/
void readScore(const std::string& mode_str, int* score)
{
    // The prefix takes indexes 0 to 5, the separator index 6, and the number starts at 7:
    // "goal_l_2" gives 2. For "goal_l_" the start is the string's terminator, which reads as 0.
    // Shorter texts must return here, or the offset would pass the end.
    if (mode_str.size() <= 6) {
        return;
    }
    // The seventh character is the separator, skipped whatever it is.
    const long value = std::strtol(mode_str.c_str() + 7, nullptr, 10);
    // Out-of-range scores would not fit the int; clamp rather than wrap.
    if (value > INT_MAX) {
        *score = INT_MAX;
    }
    else if (value < INT_MIN) {
        *score = INT_MIN;
    }
    else {
        *score = static_cast<int>(value);
    }
}

} // namespace

// Time -1 marks that no announcement has been taken yet; the mode starts as before_kick_off with
// no side.
GameMode::GameMode()
    : M_time(-1, 0)
    , M_type(BeforeKickOff)
    , M_side(NEUTRAL)
    , M_score_left(0)
    , M_score_right(0)
{}

// Not a pure lookup: a goal text also writes that side's score into this object, which is why the
// method is not const. An unknown text gives MODE_MAX and leaves both scores alone.
GameMode::Pair GameMode::parse(const std::string& mode_str)
{
    const PlayModeMap& table = MapHolder::instance().get();
    const PlayModeMap::const_iterator it = table.find(mode_str);
    if (it != table.end()) {
        return it->second;
    }

    // Comparing from position 0 is valid for short and even empty strings, which simply do not
    // match. "goalie_catch_ball_l" cannot be taken for a goal, as its fifth character is "i", not
    // "_".
    if (mode_str.compare(0, 6, "goal_l") == 0) {
        readScore(mode_str, &M_score_left);
        return Pair(AfterGoal_, LEFT);
    }
    if (mode_str.compare(0, 6, "goal_r") == 0) {
        readScore(mode_str, &M_score_right);
        return Pair(AfterGoal_, RIGHT);
    }
    return Pair(MODE_MAX, NEUTRAL);
}

// Returns false for an unknown text and then changes nothing, not even the time, so the previous
// mode stays in force.
bool GameMode::update(const std::string& mode_str, const GameTime& current)
{
    const Pair mode = parse(mode_str);
    if (mode.first == MODE_MAX) {
        return false;
    }

    // The server announces a goalie's catch and then, in the same cycle, the free kick that
    // follows it; the catch is the more telling of the two.
    const bool keep_catch = (M_type == GoalieCatch_ && mode.first == FreeKick_ &&
                             mode.second == M_side && M_time == current);
    // Example: "goalie_catch_ball_l" followed by "free_kick_l" at the same time leaves the catch
    // in place. The free kick replaces it if it comes at a later time or names the other side.
    if (!keep_catch) {
        M_type = mode.first;
        M_side = mode.second;
    }
    // Has to follow the keep_catch test, which compares the previous time with the new one; set
    // earlier, the two would be equal in every call. It is updated even when the catch is kept.
    M_time = current;
    return true;
}

// Depends on the type alone, not the side. Types not listed answer false, so a newly added type
// counts as running until it is put here.
bool GameMode::isServerCycleStoppedMode() const
{
    switch (M_type) {
    case BeforeKickOff:
    case AfterGoal_:
    case OffSide_:
    case FoulCharge_:
    case FoulPush_:
    case BackPass_:
    case FreeKickFault_:
    case CatchFault_:
        return true;
    default:
        return false;
    }
}

bool GameMode::isGameEndMode() const
{
    return M_type == TimeOver;
}

bool GameMode::isPenaltyKickMode() const
{
    // A range test on the enumeration: it relies on the penalty shoot-out types standing together
    // from PenaltySetup_ to PenaltyFoul_. Reordering them or inserting another type between
    // changes the answer.
    return PenaltySetup_ <= M_type && M_type <= PenaltyFoul_;
}

// Expects LEFT or RIGHT: for the offender modes the test is mere inequality, which NEUTRAL would
// also meet. After "offside_l" it is true for RIGHT and false for LEFT.
bool GameMode::isTeamsSetPlay(const SideID team_side) const
{
    switch (M_type) {
    case OffSide_:
    case FoulCharge_:
    case FoulPush_:
    case BackPass_:
    case FreeKickFault_:
    case CatchFault_:
        // The side of these modes is the offender's.
        return team_side != M_side;
    case KickOff_:
    case KickIn_:
    case FreeKick_:
    case CornerKick_:
    case GoalKick_:
    case IndFreeKick_:
    case GoalieCatch_:
        // Here the stored side is the one with the ball. Free kicks that came from "foul_l" or
        // "foul_r" fit as well, because the table swapped their side on reading.
        return team_side == M_side;
    default:
        return false;
    }
}

const char* GameMode::refereeText() const
{
    // This is the mode's fixed name, not necessarily the text received: after "goal_l_2" it is
    // "goal_l", and after "drop_ball" it is "play_on".
    return MapHolder::instance().text(M_type, M_side);
}

PlayMode GameMode::getServerPlayMode() const
{
    // Any side other than LEFT selects the right-hand mode. That works because parse() gives the
    // sided types either LEFT or RIGHT.
    const bool left = (M_side == LEFT);
    switch (M_type) {
    case BeforeKickOff:
        return PM_BeforeKickOff;
    case TimeOver:
        return PM_TimeOver;
    case PlayOn:
        return PM_PlayOn;
    case FirstHalfOver:
        return PM_FirstHalfOver;
    case Pause:
        return PM_Pause;
    case Human:
        return PM_Human;
    case KickOff_:
        return left ? PM_KickOff_Left : PM_KickOff_Right;
    case KickIn_:
        return left ? PM_KickIn_Left : PM_KickIn_Right;
    case FreeKick_:
        return left ? PM_FreeKick_Left : PM_FreeKick_Right;
    case CornerKick_:
        return left ? PM_CornerKick_Left : PM_CornerKick_Right;
    case GoalKick_:
        return left ? PM_GoalKick_Left : PM_GoalKick_Right;
    case AfterGoal_:
        return left ? PM_AfterGoal_Left : PM_AfterGoal_Right;
    case OffSide_:
        return left ? PM_OffSide_Left : PM_OffSide_Right;
    case PenaltyKick_:
        return left ? PM_PK_Left : PM_PK_Right;
    case FoulCharge_:
        return left ? PM_Foul_Charge_Left : PM_Foul_Charge_Right;
    case FoulPush_:
        return left ? PM_Foul_Push_Left : PM_Foul_Push_Right;
    case FoulMultipleAttacker_:
        return left ? PM_Foul_MultipleAttacker_Left : PM_Foul_MultipleAttacker_Right;
    case FoulBallOut_:
        return left ? PM_Foul_BallOut_Left : PM_Foul_BallOut_Right;
    case BackPass_:
        return left ? PM_Back_Pass_Left : PM_Back_Pass_Right;
    case FreeKickFault_:
        return left ? PM_Free_Kick_Fault_Left : PM_Free_Kick_Fault_Right;
    case CatchFault_:
        return left ? PM_CatchFault_Left : PM_CatchFault_Right;
    case IndFreeKick_:
        return left ? PM_IndFreeKick_Left : PM_IndFreeKick_Right;
    case PenaltySetup_:
        return left ? PM_PenaltySetup_Left : PM_PenaltySetup_Right;
    case PenaltyReady_:
        return left ? PM_PenaltyReady_Left : PM_PenaltyReady_Right;
    case PenaltyTaken_:
        return left ? PM_PenaltyTaken_Left : PM_PenaltyTaken_Right;
    case PenaltyMiss_:
        return left ? PM_PenaltyMiss_Left : PM_PenaltyMiss_Right;
    case PenaltyScore_:
        return left ? PM_PenaltyScore_Left : PM_PenaltyScore_Right;
    default:
        // PM_MAX stands for "no such server mode", as for a goalie catch, extended time, or the
        // penalty onfield and foul types. Callers must test for it before using the result as a
        // table index.
        return PM_MAX;
    }
}

// Writes one line of time, mode and side. The wording is separate from refereeText(): TimeOver
// prints as "game_over" here but is "time_over" there, so the line is not input for parse().
std::ostream& GameMode::print(std::ostream& os) const
{
    os << M_time;

    // Some texts have no leading blank; other programs read these lines as they are.
    switch (M_type) {
    case BeforeKickOff:
        os << " before_kick_off";
        break;
    case TimeOver:
        os << " game_over";
        break;
    case PlayOn:
        os << " play_on";
        break;
    case KickOff_:
        os << " kick_off";
        break;
    case KickIn_:
        os << " kick_in";
        break;
    case FreeKick_:
        os << " free_kick";
        break;
    case CornerKick_:
        os << " corner_kick";
        break;
    case GoalKick_:
        os << " goal_kick";
        break;
    case AfterGoal_:
        os << "goal_?";
        break;
    case OffSide_:
        os << " offside";
        break;
    case FirstHalfOver:
        os << " half_time";
        break;
    case FoulCharge_:
        os << " foul_charge";
        break;
    case FoulPush_:
        os << " foul_push";
        break;
    case BackPass_:
        os << " back_pass";
        break;
    case FreeKickFault_:
        os << " free_kick_fault";
        break;
    case CatchFault_:
        os << " catch_fault";
        break;
    case IndFreeKick_:
        os << " indirect_free_kick";
        break;
    case PenaltySetup_:
        os << " penalty_setup_";
        break;
    case PenaltyReady_:
        os << " penalty_ready";
        break;
    case PenaltyTaken_:
        os << "penalty_taken";
        break;
    case PenaltyMiss_:
        os << "penalty_miss";
        break;
    case PenaltyScore_:
        os << "penalty_score";
        break;
    case PenaltyOnfield_:
        os << "penalty_onfield_l";
        break;
    case PenaltyFoul_:
        os << "penalty_foul_l";
        break;
    case GoalieCatch_:
        os << " goalie_catch";
        break;
    case ExtendHalf:
        os << " time_extend";
        break;
    default:
        os << " Unexpected playmode";
        break;
    }

    // The side follows as a word of its own, so a left free kick prints " free_kick Left" after
    // the time.
    switch (M_side) {
    case NEUTRAL:
        os << " Neutral";
        break;
    case LEFT:
        os << " Left";
        break;
    case RIGHT:
        os << " Right";
        break;
    default:
        os << " Unknown Side";
        break;
    }
    return os << '\n';
}

} // namespace brela
