// The trainer's outgoing vocabulary: one class per command, each rendering its own wire text.
// Numbers are written with whatever format the target stream has; the agent renders into a
// fresh stream, so the server sees the default format (six significant digits, %g style).

#ifndef BRELA_TRAINER_TRAINER_COMMAND_H
#define BRELA_TRAINER_TRAINER_COMMAND_H

#include <brela/geom/angle_deg.h>
#include <brela/geom/vector_2d.h>
#include <brela/util/types.h>

#include <ostream>
#include <string>

namespace brela {

class TrainerCommand
{
public:
    enum Type
    {
        INIT = 0,
        CHECK_BALL = 1,
        LOOK = 2,
        TEAM_NAMES = 3,
        EAR = 4,
        EYE = 5,
        START = 6,
        CHANGE_MODE = 7,
        MOVE = 8,
        RECOVER = 9,
        CHANGE_PLAYER_TYPE = 10,
        SAY = 11,
        COMPRESSION = 12,
        DONE = 13,
        ILLEGAL = 14,
    };

    virtual ~TrainerCommand() {}

    virtual Type type() const = 0;

    // Appends the wire text; a command whose arguments the server would refuse appends nothing.
    virtual std::ostream& toStr(std::ostream& to) const = 0;

    virtual std::string name() const = 0;
};

class TrainerInitCommand : public TrainerCommand
{
private:
    double M_version;

public:
    explicit TrainerInitCommand(const double& version);

    Type type() const override { return INIT; }
    std::ostream& toStr(std::ostream& to) const override;
    std::string name() const override { return "init"; }
};

class TrainerCheckBallCommand : public TrainerCommand
{
public:
    TrainerCheckBallCommand() {}

    Type type() const override { return CHECK_BALL; }
    std::ostream& toStr(std::ostream& to) const override;
    std::string name() const override { return "check_ball"; }
};

class TrainerLookCommand : public TrainerCommand
{
public:
    TrainerLookCommand() {}

    Type type() const override { return LOOK; }
    std::ostream& toStr(std::ostream& to) const override;
    std::string name() const override { return "look"; }
};

class TrainerTeamNamesCommand : public TrainerCommand
{
public:
    TrainerTeamNamesCommand() {}

    Type type() const override { return TEAM_NAMES; }
    std::ostream& toStr(std::ostream& to) const override;
    std::string name() const override { return "team_names"; }
};

class TrainerEarCommand : public TrainerCommand
{
private:
    bool M_on;

public:
    explicit TrainerEarCommand(bool on);

    Type type() const override { return EAR; }
    std::ostream& toStr(std::ostream& to) const override;
    std::string name() const override { return "ear"; }
};

class TrainerEyeCommand : public TrainerCommand
{
private:
    bool M_on;

public:
    explicit TrainerEyeCommand(bool on);

    Type type() const override { return EYE; }
    std::ostream& toStr(std::ostream& to) const override;
    std::string name() const override { return "eye"; }
};

class TrainerKickOffCommand : public TrainerCommand
{
public:
    TrainerKickOffCommand() {}

    Type type() const override { return START; }
    std::ostream& toStr(std::ostream& to) const override;
    std::string name() const override { return "start"; }
};

class TrainerChangeModeCommand : public TrainerCommand
{
private:
    PlayMode M_playmode;

public:
    explicit TrainerChangeModeCommand(PlayMode mode);

    Type type() const override { return CHANGE_MODE; }
    // Modes outside the server's range render with an empty mode name.
    std::ostream& toStr(std::ostream& to) const override;
    std::string name() const override { return "change_mode"; }
};

//! the text change_mode gives a play mode ("play_on", "goal_l", …); "" for PM_Null and for
//! numbers outside the server's range
const char* playModeName(PlayMode mode);

//! the play mode whose change_mode text is name; false when none has it ("" included)
bool playModeFromName(const std::string& name, PlayMode& mode);

class TrainerMoveBallCommand : public TrainerCommand
{
private:
    Vector2D M_pos;
    Vector2D M_vel; // invalid when the ball is moved without a velocity

public:
    TrainerMoveBallCommand(const double& x, const double& y);
    explicit TrainerMoveBallCommand(const Vector2D& pos);
    TrainerMoveBallCommand(const double& x, const double& y, const double& vx, const double& vy);
    TrainerMoveBallCommand(const Vector2D& pos, const Vector2D& vel);

    Type type() const override { return MOVE; }
    std::ostream& toStr(std::ostream& to) const override;
    std::string name() const override { return "move"; }
};

/*!
  Moves one player. The server only accepts a velocity after a body direction, so a velocity
  given without one is dropped from the text.

  Besides the AngleDeg forms, every form with a direction also takes it as a plain number:
  exactly -360 then keeps its meaning of "no direction" (an AngleDeg would have turned it into
  0), and any other number is normalised as an AngleDeg would be.
*/
class TrainerMovePlayerCommand : public TrainerCommand
{
public:
    //! Stored direction that means "no direction given".
    static constexpr double NO_ANGLE = -360.0;

private:
    std::string M_team_name;
    int M_unum;
    Vector2D M_pos;
    double M_angle;
    Vector2D M_vel; // invalid when no velocity is given

public:
    TrainerMovePlayerCommand(const std::string& team_name, int unum, const double& x,
                             const double& y);
    TrainerMovePlayerCommand(const std::string& team_name, int unum, const Vector2D& pos);
    TrainerMovePlayerCommand(const std::string& team_name, int unum, const double& x,
                             const double& y, const AngleDeg& angle);
    TrainerMovePlayerCommand(const std::string& team_name, int unum, const Vector2D& pos,
                             const AngleDeg& angle);
    TrainerMovePlayerCommand(const std::string& team_name, int unum, const double& x,
                             const double& y, const AngleDeg& angle, const double& vx,
                             const double& vy);
    TrainerMovePlayerCommand(const std::string& team_name, int unum, const Vector2D& pos,
                             const AngleDeg& angle, const double& vx, const double& vy);
    TrainerMovePlayerCommand(const std::string& team_name, int unum, const Vector2D& pos,
                             const AngleDeg& angle, const Vector2D& vel);

    TrainerMovePlayerCommand(const std::string& team_name, int unum, const double& x,
                             const double& y, const double& angle);
    TrainerMovePlayerCommand(const std::string& team_name, int unum, const Vector2D& pos,
                             const double& angle);
    TrainerMovePlayerCommand(const std::string& team_name, int unum, const double& x,
                             const double& y, const double& angle, const double& vx,
                             const double& vy);
    TrainerMovePlayerCommand(const std::string& team_name, int unum, const Vector2D& pos,
                             const double& angle, const double& vx, const double& vy);
    TrainerMovePlayerCommand(const std::string& team_name, int unum, const Vector2D& pos,
                             const double& angle, const Vector2D& vel);

    Type type() const override { return MOVE; }
    std::ostream& toStr(std::ostream& to) const override;
    std::string name() const override { return "move"; }

    //! False, with a line on standard error, when the uniform number is outside 1 to MAX_PLAYER.
    bool check() const;
};

class TrainerRecoverCommand : public TrainerCommand
{
public:
    TrainerRecoverCommand() {}

    Type type() const override { return RECOVER; }
    std::ostream& toStr(std::ostream& to) const override;
    std::string name() const override { return "recover"; }
};

/*!
  Changes one player's type. The id must be below PlayerParam::playerTypes() at the time of
  rendering; -1 passes and is sent as it is. The uniform number is not checked.
*/
class TrainerChangePlayerTypeCommand : public TrainerCommand
{
private:
    std::string M_team_name;
    int M_unum;
    int M_type;

public:
    TrainerChangePlayerTypeCommand(const std::string& team_name, int unum, int type);

    Type type() const override { return CHANGE_PLAYER_TYPE; }
    std::ostream& toStr(std::ostream& to) const override;
    std::string name() const override { return "change_player_type"; }
};

//! The message goes out as given: no quoting or escaping.
class TrainerSayCommand : public TrainerCommand
{
private:
    std::string M_message;

public:
    explicit TrainerSayCommand(const std::string& msg);

    Type type() const override { return SAY; }
    std::ostream& toStr(std::ostream& to) const override;
    std::string name() const override { return "say"; }
};

class TrainerCompressionCommand : public TrainerCommand
{
private:
    int M_level;

public:
    explicit TrainerCompressionCommand(int level);

    Type type() const override { return COMPRESSION; }
    std::ostream& toStr(std::ostream& to) const override;
    std::string name() const override { return "compression"; }
};

class TrainerDoneCommand : public TrainerCommand
{
public:
    TrainerDoneCommand() {}

    Type type() const override { return DONE; }
    std::ostream& toStr(std::ostream& to) const override;
    std::string name() const override { return "done"; }
};

} // namespace brela

#endif
