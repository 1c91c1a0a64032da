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
    GameMode::PlayModeMap M_map;

    MapHolder();

public:
    MapHolder(const MapHolder&) = delete;
    MapHolder& operator=(const MapHolder&) = delete;

    static const MapHolder& instance()
    {
        static MapHolder s_instance;
        return s_instance;
    }

    const GameMode::PlayModeMap& get() const { return M_map; }
};

MapHolder::MapHolder()
{
    typedef GameMode GM;
    GameMode::PlayModeMap& m = M_map;

    m["before_kick_off"] = GM::Pair(GM::BeforeKickOff, NEUTRAL);
    m["time_over"] = GM::Pair(GM::TimeOver, NEUTRAL);
    m["play_on"] = GM::Pair(GM::PlayOn, NEUTRAL);
    m["kick_off_l"] = GM::Pair(GM::KickOff_, LEFT);
    m["kick_off_r"] = GM::Pair(GM::KickOff_, RIGHT);
    m["kick_in_l"] = GM::Pair(GM::KickIn_, LEFT);
    m["kick_in_r"] = GM::Pair(GM::KickIn_, RIGHT);
    m["free_kick_l"] = GM::Pair(GM::FreeKick_, LEFT);
    m["free_kick_r"] = GM::Pair(GM::FreeKick_, RIGHT);
    m["corner_kick_l"] = GM::Pair(GM::CornerKick_, LEFT);
    m["corner_kick_r"] = GM::Pair(GM::CornerKick_, RIGHT);
    m["goal_kick_l"] = GM::Pair(GM::GoalKick_, LEFT);
    m["goal_kick_r"] = GM::Pair(GM::GoalKick_, RIGHT);
    // A dropped ball restarts play at once.
    m["drop_ball"] = GM::Pair(GM::PlayOn, NEUTRAL);
    m["offside_l"] = GM::Pair(GM::OffSide_, LEFT);
    m["offside_r"] = GM::Pair(GM::OffSide_, RIGHT);
    m["penalty_kick_l"] = GM::Pair(GM::PenaltyKick_, LEFT);
    m["penalty_kick_r"] = GM::Pair(GM::PenaltyKick_, RIGHT);
    m["first_half_over"] = GM::Pair(GM::FirstHalfOver, NEUTRAL);
    m["pause"] = GM::Pair(GM::Pause, NEUTRAL);
    m["human_judge"] = GM::Pair(GM::Human, NEUTRAL);
    m["foul_charge_l"] = GM::Pair(GM::FoulCharge_, LEFT);
    m["foul_charge_r"] = GM::Pair(GM::FoulCharge_, RIGHT);
    m["foul_push_l"] = GM::Pair(GM::FoulPush_, LEFT);
    m["foul_push_r"] = GM::Pair(GM::FoulPush_, RIGHT);
    m["foul_multiple_attack_l"] = GM::Pair(GM::FoulMultipleAttacker_, LEFT);
    m["foul_multiple_attack_r"] = GM::Pair(GM::FoulMultipleAttacker_, RIGHT);
    m["foul_ballout_l"] = GM::Pair(GM::FoulBallOut_, LEFT);
    m["foul_ballout_r"] = GM::Pair(GM::FoulBallOut_, RIGHT);
    m["back_pass_l"] = GM::Pair(GM::BackPass_, LEFT);
    m["back_pass_r"] = GM::Pair(GM::BackPass_, RIGHT);
    m["free_kick_fault_l"] = GM::Pair(GM::FreeKickFault_, LEFT);
    m["free_kick_fault_r"] = GM::Pair(GM::FreeKickFault_, RIGHT);
    m["catch_fault_l"] = GM::Pair(GM::CatchFault_, LEFT);
    m["catch_fault_r"] = GM::Pair(GM::CatchFault_, RIGHT);
    m["indirect_free_kick_l"] = GM::Pair(GM::IndFreeKick_, LEFT);
    m["indirect_free_kick_r"] = GM::Pair(GM::IndFreeKick_, RIGHT);
    m["penalty_setup_l"] = GM::Pair(GM::PenaltySetup_, LEFT);
    m["penalty_setup_r"] = GM::Pair(GM::PenaltySetup_, RIGHT);
    m["penalty_ready_l"] = GM::Pair(GM::PenaltyReady_, LEFT);
    m["penalty_ready_r"] = GM::Pair(GM::PenaltyReady_, RIGHT);
    m["penalty_taken_l"] = GM::Pair(GM::PenaltyTaken_, LEFT);
    m["penalty_taken_r"] = GM::Pair(GM::PenaltyTaken_, RIGHT);
    m["penalty_miss_l"] = GM::Pair(GM::PenaltyMiss_, LEFT);
    m["penalty_miss_r"] = GM::Pair(GM::PenaltyMiss_, RIGHT);
    m["penalty_score_l"] = GM::Pair(GM::PenaltyScore_, LEFT);
    m["penalty_score_r"] = GM::Pair(GM::PenaltyScore_, RIGHT);
    m["half_time"] = GM::Pair(GM::FirstHalfOver, NEUTRAL);
    m["time_extended"] = GM::Pair(GM::ExtendHalf, NEUTRAL);
    m["time_up_without_a_team"] = GM::Pair(GM::TimeOver, NEUTRAL);
    m["time_up"] = GM::Pair(GM::TimeOver, NEUTRAL);
    // The side named by a foul is the offender's: the free kick goes to the other team.
    m["foul_l"] = GM::Pair(GM::FreeKick_, RIGHT);
    m["foul_r"] = GM::Pair(GM::FreeKick_, LEFT);
    m["goalie_catch_ball_l"] = GM::Pair(GM::GoalieCatch_, LEFT);
    m["goalie_catch_ball_r"] = GM::Pair(GM::GoalieCatch_, RIGHT);
    m["penalty_onfield_l"] = GM::Pair(GM::PenaltyOnfield_, LEFT);
    m["penalty_onfield_r"] = GM::Pair(GM::PenaltyOnfield_, RIGHT);
    m["penalty_foul_l"] = GM::Pair(GM::PenaltyFoul_, LEFT);
    m["penalty_foul_r"] = GM::Pair(GM::PenaltyFoul_, RIGHT);
    m["penalty_winner_l"] = GM::Pair(GM::TimeOver, NEUTRAL);
    m["penalty_winner_r"] = GM::Pair(GM::TimeOver, NEUTRAL);
    m["penalty_draw"] = GM::Pair(GM::TimeOver, NEUTRAL);
}

/*!
  Reads the score written after "goal_l_" or "goal_r_": leading blanks, an optional sign,
  then digits; anything else gives 0. A goal text with nothing after the side letter keeps
  the score it had, since it carries none.
*/
void readScore(const std::string& mode_str, int* score)
{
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

GameMode::GameMode()
    : M_time(-1, 0)
    , M_type(BeforeKickOff)
    , M_side(NEUTRAL)
    , M_score_left(0)
    , M_score_right(0)
{}

GameMode::Pair GameMode::parse(const std::string& mode_str)
{
    const PlayModeMap& table = MapHolder::instance().get();
    const PlayModeMap::const_iterator it = table.find(mode_str);
    if (it != table.end()) {
        return it->second;
    }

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
    if (!keep_catch) {
        M_type = mode.first;
        M_side = mode.second;
    }
    M_time = current;
    return true;
}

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
    return PenaltySetup_ <= M_type && M_type <= PenaltyFoul_;
}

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
        return team_side == M_side;
    default:
        return false;
    }
}

PlayMode GameMode::getServerPlayMode() const
{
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
        return PM_MAX;
    }
}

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
