#ifndef SIM_SERVER_MATCH_H
#define SIM_SERVER_MATCH_H

#include "params.h"
#include "rng.h"

#include <brela/geom/vector_2d.h>

#include <array>
#include <string>
#include <vector>

namespace simserver {

//! what the match tells the world: the referee's calls and events worth a log line
class MatchEvents
{
public:
    virtual ~MatchEvents() = default;
    //! a play mode change, in the referee's words ("play_on", "goal_l_1", ...)
    virtual void refereeSays(const std::string& mode_text) = 0;
    //! an event for the log ("reach LeftTeam 10", ...)
    virtual void note(const std::string& event) = 0;
};

//! the physics the match runs on, read from the announced parameters
struct Physics
{
    double ball_decay = 0.94;
    double ball_speed_max = 3.0;
    double ball_size = 0.085;
    double goal_width = 14.02;
    double player_decay = 0.4;
    double max_dash_power = 100.0;
    double tackle_dist = 2.0;
    int tackle_cycles = 10;
    double catch_area_l = 1.2;
    int catch_ban_cycle = 5;
    double side_dash_rate = 0.4;
    int drop_ball_time = 100; //!< cycles a set play may wait for its kick
    //! cycles of extra time: the announced nr_extra_halfs halves of extra_half_time seconds
    long extra_time = 2000;

    static Physics from(const ParamSet& sparam);
};

//! one side's make-up
struct TeamSetup
{
    std::string name;
    int players = 11;       //!< numbered 1 to players, unless unums says otherwise
    int goalie = 1;         //!< the goalkeeper's uniform number; 0: none
    std::vector<int> unums; //!< when not empty: exactly these uniform numbers take the field
    //! how near the goal's centre its players shoot: the knob that makes two versions of a team
    double shoot_distance = 22.0;
};

//! the match's clock: when the referee calls half time and the end
struct Schedule
{
    long cycles = 6000;      //!< the end of regular time
    long half_time = 0;      //!< the cycle of half time; 0: none
    bool extra_time = false; //!< a draw at the end of regular time goes into extra time
};

/*!
  \brief a match of two teams: clock, play modes, ball and players.

  A player with the ball within reach shoots when the goal is near and the line is clear, passes
  to a clearly more open teammate when an opponent closes in, and otherwise dribbles towards the
  opponent's goal. Without the ball, the team that last touched it sends the nearest player (or
  the pass's receiver) after it and the other team presses with its nearest two; everyone else
  holds the spot the trainer last moved them to. A goalkeeper placed in its penalty area guards
  its goal, runs out to balls heading at it or loose in its area and catches them there. The
  referee calls goals, balls out of the field, the keeper's catches, back passes to the keeper,
  half time and the end of the match, or extra time after a draw. The clock stands still before
  kick-off (also after half time and before extra time) and while a goal or a foul is being
  dealt with.
*/
class Match
{
public:
    enum Kind
    {
        BEFORE_KICK_OFF,
        PLAY_ON,
        SET_PLAY, //!< the team of the mode's side restarts with a kick
        PAUSE,    //!< clock stopped after a goal or a foul, then a restart follows
        TIME_OVER,
    };

    struct Player
    {
        int side = 0; //!< 1 left, -1 right
        int unum = 0;
        int type = 0;
        brela::Vector2D pos;
        brela::Vector2D vel;
        brela::Vector2D home; //!< the spot the player holds: its last trainer-given position
        double body = 0.0;
        bool goalie = false;
        bool kicked = false;  //!< kicked in the last step
        int tackle_left = 0;  //!< steps the player still lies in a tackle
        bool at_ball = false; //!< within its kickable area after the last step
        int catch_ban = 0;    //!< steps before a goalkeeper may catch again
    };

    static const int GOAL_PAUSE = 50;
    static const int FOUL_PAUSE = 30;
    //! steps of the ball's course looked ahead by the players who go for it
    static const int PATH_STEPS = 40;

private:
    Physics M_physics;
    std::vector<PlayerTypeValues> M_types;
    std::string M_team_names[2];   //!< left, right
    double M_shoot_distance[2];    //!< left, right
    std::vector<Player> M_players; //!< the left team first, each in uniform number order
    Schedule M_schedule;
    long M_end_cycle; //!< of regular time, then of extra time
    Rng& M_rng;
    MatchEvents& M_events;

    long M_cycle = 0;
    long M_steps = 0;
    Kind M_kind = BEFORE_KICK_OFF;
    std::string M_mode_text = "before_kick_off"; //!< the referee's name of the current mode
    int M_side = 0;                              //!< side of a set play or a pause's restart
    int M_kick_off_side = 1;                     //!< who kicks off when the trainer starts play
    bool M_half_time_done = false;
    bool M_extra = false;        //!< in extra time
    long M_ball_free_since = 0;  //!< the last cycle of play on in which a player had the ball
    std::string M_pause_restart; //!< the set play after the pause, without side suffix
    int M_pause_left = 0;
    long M_set_play_cycle = 0; //!< when the set play in progress was called
    int M_score[2] = {0, 0};
    // who touched the ball last: a side, and an index in M_players; 0 and -1 after the trainer
    // moves the ball
    int M_last_touch = 0;
    int M_last_kicker = -1;
    int M_receiver = -1; //!< index of the player a pass is meant for, until someone touches it

    brela::Vector2D M_ball_pos;
    brela::Vector2D M_ball_vel;
    brela::Vector2D M_ball_prev; //!< before the last step's move: where it crossed a line

    // kept across steps so that a step allocates nothing
    std::array<brela::Vector2D, PATH_STEPS + 1> M_path; //!< the ball's course, untouched
    std::array<double, 22> M_ball_dist2;                //!< each player's to the moved ball

public:
    Match(const Physics& physics, std::vector<PlayerTypeValues> types, const TeamSetup& left,
          const TeamSetup& right, const Schedule& schedule, Rng& rng, MatchEvents& events);

    //! one simulation step: the clock, kicks, motion and the referee
    void step();

    long cycle() const { return M_cycle; }
    long steps() const { return M_steps; }
    Kind kind() const { return M_kind; }
    //! the current play mode as the referee names it ("before_kick_off", "kick_in_l", ...)
    const std::string& modeText() const { return M_mode_text; }
    bool over() const { return M_kind == TIME_OVER; }
    const brela::Vector2D& ballPos() const { return M_ball_pos; }
    const brela::Vector2D& ballVel() const { return M_ball_vel; }
    const std::vector<Player>& players() const { return M_players; }
    int typeCount() const { return static_cast<int>(M_types.size()); }

    //! the name of a team on the field; empty when that side has no players
    const std::string& teamName(int side) const;

    //! the trainer's commands
    void kickOff();
    bool changeMode(const std::string& text);
    void moveBall(const brela::Vector2D& pos, const brela::Vector2D& vel);
    //! null when there is no such team (no_team) or player
    Player* findPlayer(const std::string& team, int unum, bool* no_team);
    void movePlayer(Player& p, const brela::Vector2D& pos, const double* body,
                    const brela::Vector2D* vel);
    void setPlayerType(Player& p, int type);

    //! "in_field", "goal_l", "goal_r" or "out_of_field"
    const char* ballStatus() const;

    /*!
      \brief appends the global view: "(HEAD CYCLE goals ball players)".
      \param v7 the form of version 7 and later; otherwise the older one, whose players carry
                their angles before their velocity and no marks
    */
    void appendView(std::string& out, const char* head, bool v7) const;

private:
    void setMode(Kind kind, int side, const std::string& text);
    void announce(const std::string& text);
    bool clockRuns() const { return M_kind != BEFORE_KICK_OFF && M_kind != PAUSE; }
    bool mayKick(const Player& p) const;
    bool mayChase(int side) const;
    double speedOf(const Player& p) const;
    double kickableAreaOf(const Player& p) const;
    double dashAccelOf(const Player& p) const;

    void endPause();
    void placeForKickOff();
    void dropBall();
    void callTime();
    bool catchBall();
    void kickOrStop();
    void playBall(Player& p);
    void touch(const Player& p, int receiver);
    void moveBallOneStep();
    void movePlayers();
    void refereeBall();
    void noteReaches();
    void sendHome();

    // what the players see
    bool keepsGoal(const Player& p) const;
    double opennessOf(const brela::Vector2D& pos, int side) const;
    brela::Vector2D passVelocity(const brela::Vector2D& to) const;
    bool laneClear(const brela::Vector2D& vel, double length, int side, bool shot) const;
    int passTarget(const Player& holder, double min_openness);
    bool shotTarget(const Player& p, brela::Vector2D* target);
    int interceptStep(const Player& p, double reach) const;
    brela::Vector2D goalieTarget(const Player& p, double* stop) const;
};

} // namespace simserver

#endif
