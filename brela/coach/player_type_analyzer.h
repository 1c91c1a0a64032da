#ifndef BRELA_COACH_PLAYER_TYPE_ANALYZER_H
#define BRELA_COACH_PLAYER_TYPE_ANALYZER_H

#include <brela/coach/global_object.h>
#include <brela/geom/vector_2d.h>
#include <brela/util/game_time.h>
#include <brela/util/types.h>

#include <vector>

namespace brela {

class GlobalWorldModel;

/*!
  Infers the opponents' heterogeneous player types from their motion: every type whose physics
  cannot explain what two consecutive noiseless views show is struck out, and a player whose
  candidates shrink to one type is determined.
 */
class PlayerTypeAnalyzer
{
public:
    //! What is known about one player, one record per uniform number and team.
    struct Data
    {
        bool turned_;        //!< body direction changed by more than 0.5 degree in the last cycle
        bool kicked_;        //!< the view carries the kick mark (client version 13 or later)
        bool tackling_;      //!< seen tackling
        bool maybe_referee_; //!< the referee may have moved the player
        bool maybe_collide_; //!< may have collided with the ball, a player or a goal post
        bool maybe_kick_;    //!< candidate kicker of the last kick
        Vector2D pos_;       //!< position at the previous update
        Vector2D vel_;       //!< velocity at the previous update
        double body_;        //!< body direction at the previous update; -360 = not yet seen
        std::vector<int> invalid_flags_; //!< per type id: non-zero = ruled out
        int type_; //!< 0 until something else is known, -1 while under analysis, or the type found

        Data();

        //! Clears every ruled-out flag and falls back to the default type.
        void setDefaultType();
        //! Clears every ruled-out flag and starts the analysis afresh.
        void setUnknownType();
    };

private:
    const GlobalWorldModel& M_world;
    GameTime M_updated_time;
    PlayMode M_playmode;
    GlobalBallObject M_prev_ball;
    Data M_teammate_data[MAX_PLAYER];
    Data M_opponent_data[MAX_PLAYER];
    std::vector<int> M_opponent_type_used_count;

public:
    explicit PlayerTypeAnalyzer(const GlobalWorldModel& world);

    PlayerTypeAnalyzer(const PlayerTypeAnalyzer&) = delete;
    PlayerTypeAnalyzer& operator=(const PlayerTypeAnalyzer&) = delete;

    //! Called once per accepted visual update of the world model, after its players are merged.
    void update();

    //! Restarts the analysis of the opponent with that uniform number.
    void reset(int unum);

    //! The opponent's type: 0 default, -1 unknown, or the type determined.
    int heteroID(int unum) const;

    //! Read-only views of the state, for diagnostics; null for a number outside 1 to 11.
    const Data* teammateData(int unum) const;
    const Data* opponentData(int unum) const;
    const std::vector<int>& opponentTypeUsedCount() const { return M_opponent_type_used_count; }
    const GameTime& updatedTime() const { return M_updated_time; }
    PlayMode playmode() const { return M_playmode; }

private:
    void analyze();

    void checkTurn();
    void checkTackle();
    void checkReferee();
    void checkCollisions();
    void checkKick();
    void checkPlayerDecay();
    void checkPlayerSpeedMax();
    void checkTurnMoment();

    void updateLastData();
};

} // namespace brela

#endif
