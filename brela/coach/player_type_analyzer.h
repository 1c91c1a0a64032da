#ifndef BRELA_COACH_PLAYER_TYPE_ANALYZER_H
#define BRELA_COACH_PLAYER_TYPE_ANALYZER_H

#include <brela/coach/global_object.h>
#include <brela/geom/vector_2d.h>
#include <brela/util/game_time.h>
#include <brela/util/types.h>

#include <vector>

namespace brela {

class GlobalWorldModel;
class PlayerType;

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
    //! What the checks need of one player type, worked out once per analysis, not per player.
    struct TypeFigures
    {
        const PlayerType* type; //!< null when the type set has no type of that id
        double max_accel;       //!< the largest acceleration of a dash at full effort
        double accel_reach;     //!< max_accel + 0.0001: an acceleration within it needs no noise
        double max_move;        //!< the farthest move in one cycle, noise included
    };

    const GlobalWorldModel& M_world;
    GameTime M_updated_time;
    PlayMode M_playmode;
    GlobalBallObject M_prev_ball;
    Data M_teammate_data[MAX_PLAYER];
    Data M_opponent_data[MAX_PLAYER];
    std::vector<int> M_opponent_type_used_count;
    //! by type id, for the analysis under way; grows with the type count, kept across cycles
    std::vector<TypeFigures> M_type_figures;
    //! every id below the type count has a type in the set
    bool M_all_types_known;
    //! the smallest accel_reach and max_move of the types: a player within both moved as any
    //! type can
    double M_least_accel_reach;
    double M_least_max_move;
    //! the positions of the teammates with a valid number, for the collision check
    std::vector<Vector2D> M_teammate_positions;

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

    //! fills M_type_figures for the current type set and parameters
    void computeTypeFigures();

    /*!
      Calls strike(figures) for every type still possible for the player that the type set
      holds, and rules the type out when it returns true.
    */
    template<typename Predicate>
    void strikeOutTypes(Data& data, Predicate strike) const;
};

} // namespace brela

#endif
