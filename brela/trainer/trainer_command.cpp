/*
 * Turns the trainer's requests to the simulation server into parenthesised text. A command object
 * only stores its arguments when built; the text is made later, when toStr() appends it to the
 * caller's stream. Argument checks wait until then too: a player move or a type change with a
 * refused number puts a line on standard error and adds nothing to the stream. Optional parts of a
 * move are held as marker values, an invalid velocity or NO_ANGLE, which toStr() reads to decide
 * how much to write. One name table serves both directions between play modes and their
 * change_mode text.
 */
#include <brela/trainer/trainer_command.h>

#include <brela/common/player_param.h>

#include <iostream>

namespace brela {

namespace {

// Indexed by PlayMode. Separate from the referee's text table, which maps the other way and
// reads goals with the score attached.
const char* const CHANGE_MODE_NAMES[PM_MAX] = {
    "",                       // PM_Null
    "before_kick_off",        // PM_BeforeKickOff
    "time_over",              // PM_TimeOver
    "play_on",                // PM_PlayOn
    "kick_off_l",             // PM_KickOff_Left
    "kick_off_r",             // PM_KickOff_Right
    "kick_in_l",              // PM_KickIn_Left
    "kick_in_r",              // PM_KickIn_Right
    "free_kick_l",            // PM_FreeKick_Left
    "free_kick_r",            // PM_FreeKick_Right
    "corner_kick_l",          // PM_CornerKick_Left
    "corner_kick_r",          // PM_CornerKick_Right
    "goal_kick_l",            // PM_GoalKick_Left
    "goal_kick_r",            // PM_GoalKick_Right
    "goal_l",                 // PM_AfterGoal_Left
    "goal_r",                 // PM_AfterGoal_Right
    "drop_ball",              // PM_Drop_Ball
    "offside_l",              // PM_OffSide_Left
    "offside_r",              // PM_OffSide_Right
    "penalty_kick_l",         // PM_PK_Left
    "penalty_kick_r",         // PM_PK_Right
    "first_half_over",        // PM_FirstHalfOver
    "pause",                  // PM_Pause
    "human_judge",            // PM_Human
    "foul_charge_l",          // PM_Foul_Charge_Left
    "foul_charge_r",          // PM_Foul_Charge_Right
    "foul_push_l",            // PM_Foul_Push_Left
    "foul_push_r",            // PM_Foul_Push_Right
    "foul_multiple_attack_l", // PM_Foul_MultipleAttacker_Left
    "foul_multiple_attack_r", // PM_Foul_MultipleAttacker_Right
    "foul_ballout_l",         // PM_Foul_BallOut_Left
    "foul_ballout_r",         // PM_Foul_BallOut_Right
    "back_pass_l",            // PM_Back_Pass_Left
    "back_pass_r",            // PM_Back_Pass_Right
    "free_kick_fault_l",      // PM_Free_Kick_Fault_Left
    "free_kick_fault_r",      // PM_Free_Kick_Fault_Right
    "catch_fault_l",          // PM_CatchFault_Left
    "catch_fault_r",          // PM_CatchFault_Right
    "indirect_free_kick_l",   // PM_IndFreeKick_Left
    "indirect_free_kick_r",   // PM_IndFreeKick_Right
    "penalty_setup_l",        // PM_PenaltySetup_Left
    "penalty_setup_r",        // PM_PenaltySetup_Right
    "penalty_ready_l",        // PM_PenaltyReady_Left
    "penalty_ready_r",        // PM_PenaltyReady_Right
    "penalty_taken_l",        // PM_PenaltyTaken_Left
    "penalty_taken_r",        // PM_PenaltyTaken_Right
    "penalty_miss_l",         // PM_PenaltyMiss_Left
    "penalty_miss_r",         // PM_PenaltyMiss_Right
    "penalty_score_l",        // PM_PenaltyScore_Left
    "penalty_score_r",        // PM_PenaltyScore_Right
};

// A plain number keeps the "no direction" marker; everything else is normalised as the
// AngleDeg forms are.
double angleValue(const double& angle)
{
    // This test has to come before the AngleDeg conversion: -360 would come back from it as 0, and
    // toStr() would then write a direction nobody asked for. Exact comparison is enough because
    // the marker is a constant passed through unchanged, not a computed angle.
    if (angle == TrainerMovePlayerCommand::NO_ANGLE) {
        return angle;
    }
    return AngleDeg(angle).degree();
}

} // namespace

TrainerInitCommand::TrainerInitCommand(const double& version)
    : M_version(version)
{}

std::ostream& TrainerInitCommand::toStr(std::ostream& to) const
{
    // The stream's default format drops a zero fraction, so version 13.0 goes out as "(init
    // (version 13))".
    return to << "(init (version " << M_version << "))";
}

std::ostream& TrainerCheckBallCommand::toStr(std::ostream& to) const
{
    return to << "(check_ball)";
}

std::ostream& TrainerLookCommand::toStr(std::ostream& to) const
{
    return to << "(look)";
}

std::ostream& TrainerTeamNamesCommand::toStr(std::ostream& to) const
{
    return to << "(team_names)";
}

TrainerEarCommand::TrainerEarCommand(bool on)
    : M_on(on)
{}

std::ostream& TrainerEarCommand::toStr(std::ostream& to) const
{
    // The brackets around the conditional are required: << binds tighter than ?:, so without them
    // the flag itself would be streamed.
    return to << (M_on ? "(ear on)" : "(ear off)");
}

TrainerEyeCommand::TrainerEyeCommand(bool on)
    : M_on(on)
{}

std::ostream& TrainerEyeCommand::toStr(std::ostream& to) const
{
    return to << (M_on ? "(eye on)" : "(eye off)");
}

std::ostream& TrainerKickOffCommand::toStr(std::ostream& to) const
{
    // The wire word is "start", in line with type() and name(), not with the class name.
    return to << "(start)";
}

TrainerChangeModeCommand::TrainerChangeModeCommand(PlayMode mode)
    : M_playmode(mode)
{}

std::ostream& TrainerChangeModeCommand::toStr(std::ostream& to) const
{
    // The name is looked up at rendering. PM_PlayOn gives "(change_mode play_on)", while PM_Null
    // gives "(change_mode )", since the words around the name are written in either case.
    return to << "(change_mode " << playModeName(M_playmode) << ')';
}

const char* playModeName(PlayMode mode)
{
    // Compared as int: the mode may have been cast from a number outside the enumeration.
    const int index = static_cast<int>(mode);
    // PM_MAX is itself out of range. GameMode::getServerPlayMode() returns it for modes without a
    // server counterpart, and such a value ends up here as "". The result points at static text,
    // so the caller must not free it.
    return (0 <= index && index < PM_MAX) ? CHANGE_MODE_NAMES[index] : "";
}

bool playModeFromName(const std::string& name, PlayMode& mode)
{
    // The scan starts after PM_Null because that entry is "", which would otherwise match an empty
    // name. Matching is exact and case-sensitive: "play_on" stops at index 3, but "goal_l_2" finds
    // nothing, as the table holds goals without a score.
    for (int i = PM_Null + 1; i < PM_MAX; ++i) {
        if (name == CHANGE_MODE_NAMES[i]) {
            // Written only on a match, so after a false result the caller's variable still has its
            // earlier value.
            mode = static_cast<PlayMode>(i);
            return true;
        }
    }
    return false;
}

// The invalid velocity marks "none given"; a zero vector would not do, since it is a real velocity
// and toStr() would send it.
TrainerMoveBallCommand::TrainerMoveBallCommand(const double& x, const double& y)
    : M_pos(x, y)
    , M_vel(Vector2D::INVALIDATED)
{}

TrainerMoveBallCommand::TrainerMoveBallCommand(const Vector2D& pos)
    : M_pos(pos)
    , M_vel(Vector2D::INVALIDATED)
{}

TrainerMoveBallCommand::TrainerMoveBallCommand(const double& x, const double& y, const double& vx,
                                               const double& vy)
    : M_pos(x, y)
    , M_vel(vx, vy)
{}

// Passing Vector2D::INVALIDATED as the velocity has the same effect as the form that takes only a
// position.
TrainerMoveBallCommand::TrainerMoveBallCommand(const Vector2D& pos, const Vector2D& vel)
    : M_pos(pos)
    , M_vel(vel)
{}

std::ostream& TrainerMoveBallCommand::toStr(std::ostream& to) const
{
    // For a ball at (10, -5) this gives "(move (ball) 10 -5)"; with velocity (1.5, 0) added it
    // becomes "(move (ball) 10 -5 0 1.5 0)". The position is written as held, without a check
    // against the field's size.
    to << "(move (ball) " << M_pos.x << ' ' << M_pos.y;
    if (M_vel.valid()) {
        // The 0 fills the place of a player's body direction.
        to << " 0 " << M_vel.x << ' ' << M_vel.y;
    }
    return to << ')';
}

// Neither direction nor velocity is given, so both markers are set and toStr() stops after the
// position. The uniform number is stored unchecked, as in the other forms; check() looks at it
// later.
TrainerMovePlayerCommand::TrainerMovePlayerCommand(const std::string& team_name, int unum,
                                                   const double& x, const double& y)
    : M_team_name(team_name)
    , M_unum(unum)
    , M_pos(x, y)
    , M_angle(NO_ANGLE)
    , M_vel(Vector2D::INVALIDATED)
{}

TrainerMovePlayerCommand::TrainerMovePlayerCommand(const std::string& team_name, int unum,
                                                   const Vector2D& pos)
    : M_team_name(team_name)
    , M_unum(unum)
    , M_pos(pos)
    , M_angle(NO_ANGLE)
    , M_vel(Vector2D::INVALIDATED)
{}

// An AngleDeg has already been normalised, so its degree is stored directly. The marker cannot
// come from this route, which means the AngleDeg forms send a direction.
TrainerMovePlayerCommand::TrainerMovePlayerCommand(const std::string& team_name, int unum,
                                                   const double& x, const double& y,
                                                   const AngleDeg& angle)
    : M_team_name(team_name)
    , M_unum(unum)
    , M_pos(x, y)
    , M_angle(angle.degree())
    , M_vel(Vector2D::INVALIDATED)
{}

TrainerMovePlayerCommand::TrainerMovePlayerCommand(const std::string& team_name, int unum,
                                                   const Vector2D& pos, const AngleDeg& angle)
    : M_team_name(team_name)
    , M_unum(unum)
    , M_pos(pos)
    , M_angle(angle.degree())
    , M_vel(Vector2D::INVALIDATED)
{}

TrainerMovePlayerCommand::TrainerMovePlayerCommand(const std::string& team_name, int unum,
                                                   const double& x, const double& y,
                                                   const AngleDeg& angle, const double& vx,
                                                   const double& vy)
    : M_team_name(team_name)
    , M_unum(unum)
    , M_pos(x, y)
    , M_angle(angle.degree())
    , M_vel(vx, vy)
{}

TrainerMovePlayerCommand::TrainerMovePlayerCommand(const std::string& team_name, int unum,
                                                   const Vector2D& pos, const AngleDeg& angle,
                                                   const double& vx, const double& vy)
    : M_team_name(team_name)
    , M_unum(unum)
    , M_pos(pos)
    , M_angle(angle.degree())
    , M_vel(vx, vy)
{}

TrainerMovePlayerCommand::TrainerMovePlayerCommand(const std::string& team_name, int unum,
                                                   const Vector2D& pos, const AngleDeg& angle,
                                                   const Vector2D& vel)
    : M_team_name(team_name)
    , M_unum(unum)
    , M_pos(pos)
    , M_angle(angle.degree())
    , M_vel(vel)
{}

// A double argument matches this overload exactly and is not converted to AngleDeg on the way.
// That keeps NO_ANGLE intact until angleValue() can recognise it.
TrainerMovePlayerCommand::TrainerMovePlayerCommand(const std::string& team_name, int unum,
                                                   const double& x, const double& y,
                                                   const double& angle)
    : M_team_name(team_name)
    , M_unum(unum)
    , M_pos(x, y)
    , M_angle(angleValue(angle))
    , M_vel(Vector2D::INVALIDATED)
{}

TrainerMovePlayerCommand::TrainerMovePlayerCommand(const std::string& team_name, int unum,
                                                   const Vector2D& pos, const double& angle)
    : M_team_name(team_name)
    , M_unum(unum)
    , M_pos(pos)
    , M_angle(angleValue(angle))
    , M_vel(Vector2D::INVALIDATED)
{}

TrainerMovePlayerCommand::TrainerMovePlayerCommand(const std::string& team_name, int unum,
                                                   const double& x, const double& y,
                                                   const double& angle, const double& vx,
                                                   const double& vy)
    : M_team_name(team_name)
    , M_unum(unum)
    , M_pos(x, y)
    , M_angle(angleValue(angle))
    , M_vel(vx, vy)
{}

TrainerMovePlayerCommand::TrainerMovePlayerCommand(const std::string& team_name, int unum,
                                                   const Vector2D& pos, const double& angle,
                                                   const double& vx, const double& vy)
    : M_team_name(team_name)
    , M_unum(unum)
    , M_pos(pos)
    , M_angle(angleValue(angle))
    , M_vel(vx, vy)
{}

// A velocity passed together with NO_ANGLE is still stored here; it is toStr() that leaves it out.
TrainerMovePlayerCommand::TrainerMovePlayerCommand(const std::string& team_name, int unum,
                                                   const Vector2D& pos, const double& angle,
                                                   const Vector2D& vel)
    : M_team_name(team_name)
    , M_unum(unum)
    , M_pos(pos)
    , M_angle(angleValue(angle))
    , M_vel(vel)
{}

// Looks only at the uniform number, with both ends of the range allowed; team name, position and
// velocity are not examined. It changes nothing in the object, so it can be called before
// rendering, but toStr() calls it again and a bad number is then reported a second time.
bool TrainerMovePlayerCommand::check() const
{
    if (M_unum < 1 || MAX_PLAYER < M_unum) {
        std::cerr << "TranierMovePlayerCommand: illegal uniform number" << std::endl;
        return false;
    }
    return true;
}

std::ostream& TrainerMovePlayerCommand::toStr(std::ostream& to) const
{
    // Checked before the first character is written, so a refused move leaves no half-finished
    // "(move" in the stream. A caller rendering into an empty stream can recognise the refusal by
    // the empty text.
    if (!check()) {
        return to;
    }

    // Player 7 of VESPER_base at (-10, 5), direction 90 and velocity (0.5, 0), gives "(move
    // (player VESPER_base 7) -10 5 90 0.5 0)". The same move with NO_ANGLE gives "(move (player
    // VESPER_base 7) -10 5)".
    to << "(move (player " << M_team_name << ' ' << M_unum << ") " << M_pos.x << ' ' << M_pos.y;
    // The server reads a velocity only after a body direction, so without one it is left out.
    if (M_angle != NO_ANGLE) {
        to << ' ' << M_angle;
        if (M_vel.valid()) {
            to << ' ' << M_vel.x << ' ' << M_vel.y;
        }
    }
    return to << ')';
}

std::ostream& TrainerRecoverCommand::toStr(std::ostream& to) const
{
    return to << "(recover)";
}

TrainerChangePlayerTypeCommand::TrainerChangePlayerTypeCommand(const std::string& team_name,
                                                               int unum, int type)
    : M_team_name(team_name)
    , M_unum(unum)
    , M_type(type)
{}

std::ostream& TrainerChangePlayerTypeCommand::toStr(std::ostream& to) const
{
    // The upper limit is exclusive because ids count from 0: if playerTypes() were 18, then -1 and
    // 0 to 17 would pass and 18 would be refused. The limit is read on each rendering, so the same
    // object can be refused once and accepted later if the number of types has grown.
    if (M_type < -1 || PlayerParam::i().playerTypes() <= M_type) {
        std::cerr << "TranierChangePlayerTypeCommand: illegal type Id" << M_type << std::endl;
        return to;
    }
    // Team name and number stand bare here, without the "(player ...)" group that a move puts
    // round them.
    return to << "(change_player_type " << M_team_name << ' ' << M_unum << ' ' << M_type << ')';
}

TrainerSayCommand::TrainerSayCommand(const std::string& msg)
    : M_message(msg)
{}

std::ostream& TrainerSayCommand::toStr(std::ostream& to) const
{
    return to << "(say " << M_message << ')';
}

TrainerCompressionCommand::TrainerCompressionCommand(int level)
    : M_level(level)
{}

std::ostream& TrainerCompressionCommand::toStr(std::ostream& to) const
{
    // The level is written as given, with no check here. TrainerConfig limits its own option to -1
    // to 9, of which only 1 to 9 ask for a level, so a caller using that setting has to decide
    // whether to send this command.
    return to << "(compression " << M_level << ')';
}

std::ostream& TrainerDoneCommand::toStr(std::ostream& to) const
{
    return to << "(done)";
}

} // namespace brela
