#ifndef BRELA_UTIL_GAME_MODE_H
#define BRELA_UTIL_GAME_MODE_H

#include <brela/util/game_time.h>
#include <brela/util/types.h>

#include <map>
#include <ostream>
#include <string>
#include <utility>

namespace brela {

/*!
  The current play mode as the referee announced it: its type, the side it concerns, when it
  was last confirmed and the score of the last goal announcement.
*/
class GameMode
{
public:
    //! A trailing underscore marks the modes that belong to one side.
    enum Type
    {
        BeforeKickOff = 0,
        TimeOver = 1,
        PlayOn = 2,
        KickOff_ = 3,
        KickIn_ = 4,
        FreeKick_ = 5,
        CornerKick_ = 6,
        GoalKick_ = 7,
        AfterGoal_ = 8,
        OffSide_ = 9,
        PenaltyKick_ = 10,
        FirstHalfOver = 11,
        Pause = 12,
        Human = 13,
        FoulCharge_ = 14,
        FoulPush_ = 15,
        FoulMultipleAttacker_ = 16,
        FoulBallOut_ = 17,
        BackPass_ = 18,
        FreeKickFault_ = 19,
        CatchFault_ = 20,
        IndFreeKick_ = 21,
        PenaltySetup_ = 22,
        PenaltyReady_ = 23,
        PenaltyTaken_ = 24,
        PenaltyMiss_ = 25,
        PenaltyScore_ = 26,
        PenaltyOnfield_ = 27,
        PenaltyFoul_ = 28,
        GoalieCatch_ = 29,
        ExtendHalf = 30,
        MODE_MAX = 31,
    };

    typedef std::pair<Type, SideID> Pair;

    //! Referee text to mode type and side.
    typedef std::map<std::string, Pair> PlayModeMap;

private:
    GameTime M_time;
    Type M_type;
    SideID M_side;
    int M_score_left;
    int M_score_right;

public:
    GameMode();

    const GameTime& time() const { return M_time; }
    Type type() const { return M_type; }
    SideID side() const { return M_side; }
    int scoreLeft() const { return M_score_left; }
    int scoreRight() const { return M_score_right; }

    /*!
      Applies a referee text heard at \p current.
      \return false when the text is not a play mode; then nothing changes.
    */
    bool update(const std::string& mode_str, const GameTime& current);

    /*!
      Translates a referee text; (MODE_MAX, NEUTRAL) when it is not a play mode.
      A goal text also stores the announced score.
    */
    Pair parse(const std::string& mode_str);

    bool isServerCycleStoppedMode() const;
    bool isGameEndMode() const;
    bool isPenaltyKickMode() const;
    bool isTeamsSetPlay(const SideID team_side) const;
    bool isOurSetPlay(const SideID our_side) const { return isTeamsSetPlay(our_side); }

    //! as a trainer would set it; PM_MAX for the modes a trainer cannot set (a goalie's
    //! catch, time_extended)
    PlayMode getServerPlayMode() const;

    /*!
      The referee's text for this mode, without a goal's score: "play_on", "kick_in_l",
      "goalie_catch_ball_r", "time_extended", "goal_l"; of a mode the referee has several texts
      for, the first one the table lists (play_on, not drop_ball). Empty for MODE_MAX. No
      allocation: the text lives as long as the program.
    */
    const char* refereeText() const;

    std::ostream& print(std::ostream& os) const;
};

} // namespace brela

#endif
