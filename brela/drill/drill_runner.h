// Plays a Drill, one step per game time: waits for its players, sets each episode up,
// launches the ball, watches the end conditions and reports every finished episode. It
// talks to the server only through DrillActions, so that it can be driven without one.

#ifndef BRELA_DRILL_DRILL_RUNNER_H
#define BRELA_DRILL_DRILL_RUNNER_H

#include <brela/drill/drill.h>
#include <brela/drill/outcome.h>
#include <brela/drill/setup_log.h>
#include <brela/geom/angle_deg.h>
#include <brela/geom/vector_2d.h>
#include <brela/util/game_mode.h>
#include <brela/util/game_time.h>
#include <brela/util/types.h>

#include <array>
#include <string>
#include <vector>

namespace brela {

class GlobalPlayerObject;
class GlobalWorldModel;

/*!
  What the runner needs from a trainer. DrillTrainer implements it with the trainer's
  commands; tests implement it with a recorder.
*/
class DrillActions
{
public:
    virtual ~DrillActions() = default;

    virtual void recover() = 0;
    //! "(start)": restarts a clock that stands still before a kick-off
    virtual void kickOff() = 0;
    virtual void moveBall(const Vector2D& pos, const Vector2D& vel) = 0;
    virtual void changeMode(PlayMode mode) = 0;
    //! the player comes to rest there, facing body: the move carries body and velocity 0 0
    virtual void movePlayer(const std::string& team_name, int unum, const Vector2D& pos,
                            const AngleDeg& body) = 0;
    virtual void say(const std::string& text) = 0;

    //! the drill waits for its players or the team names: reason is one line, said once
    virtual void waiting(const std::string& reason) = 0;
    //! something the user should know of the run (an episode interrupted, the match's end):
    //! one line
    virtual void notice(const std::string& text) = 0;
    //! an episode has ended (its record is complete)
    virtual void episodeEnded(const Episode& episode) = 0;

    //! an episode's set-up has gone out, the drill's say included; again for a repeated
    //! set-up of the same episode (restart_on_touch). Nothing by default.
    virtual void episodeSetUp(const Episode& /*episode*/) {}
    //! the episode's ball has been launched. Nothing by default.
    virtual void episodeLaunched(const Episode& /*episode*/) {}
};

class DrillRunner
{
public:
    enum class Phase
    {
        WAITING,  //!< for the players the drill moves, or the team names
        IDLE,     //!< Start::AFTER_END: for the end conditions to hold a first time
        LAUNCH,   //!< set up, the launch still to come
        WATCHING, //!< the end conditions are checked every step
        FINISHED, //!< the episode limit is reached; the runner does nothing more
    };

    //! the referee's calls heard between two steps; more in one step are dropped (counted)
    static constexpr int MAX_CALLS = 16;
    //! steps of an episode with the clock standing still after which it ends interrupted
    static constexpr long STILL_CLOCK_STEPS = 100;

private:
    struct Call
    {
        GameMode::Type type;
        SideID side;
        PlayMode mode; //!< as a trainer would set it, to compare with the set-up's mode
        long cycle;
    };

    const Drill& M_drill;
    DrillActions& M_actions;

    Phase M_phase;
    int M_episode_limit; //!< 0: none
    int M_finished;      //!< ended episodes, interrupted ones included
    int M_interrupted;
    Episode M_episode;    //!< the open episode (number 0 before the first set-up)
    long M_setup_stopped; //!< the stopped steps of the game time of the set-up
    int M_wait_count;     //!< steps waited for the launch
    bool M_waiting_said;
    //! the next set-up restarts a clock that stands still (after an interrupted episode)
    bool M_restart_clock;

    // Spots of the current set-up, indexed like Drill::players.
    std::array<Vector2D, 2 * MAX_PLAYER> M_spots;
    Vector2D M_ball_spot;
    // The parked players of the current set-up and their spots.
    std::array<PlayerRef, 2 * MAX_PLAYER> M_parked;
    std::array<Vector2D, 2 * MAX_PLAYER> M_park_spots;
    std::array<int, 2 * MAX_PLAYER> M_park_rule; //!< index into Drill::parking
    int M_park_count;

    //! a player's move as the current set-up sent it
    struct Move
    {
        PlayerRef player;
        Vector2D pos;
        double body = 0.0; //!< degrees
        bool parked = false;
    };
    std::array<Move, 2 * MAX_PLAYER> M_moves; //!< in the order sent
    int M_move_count;
    Vector2D M_ball_vel;      //!< the velocity the set-up gave the ball
    Vector2D M_launch_target; //!< of the current episode's launch

    //! the set-ups played instead of drawn ones (not owned); null: draw
    const std::vector<SetupRecord>* M_replay;

    std::array<Call, MAX_CALLS> M_calls;
    int M_call_count;
    //! the referee ended the match: time over, or the end of a drawn regular time
    //! ("time_extended") and the extra time and penalties that follow it
    bool M_match_over;
    GameMode::Type M_match_end; //!< the call that ended it
    bool M_match_end_said;
    bool M_half_time; //!< heard since the last step
    int M_dropped_calls;

    int M_captured_steps;
    long M_last_touch_cycle;  //!< the set-up's, or the last step a player touched the ball
    PlayerRef M_last_toucher; //!< the last player who touched the ball (see watchBall)
    //! the last of each side (left, right) with the ball within kickable area; a goal names
    //! the scorer's side's
    std::array<int, 2> M_last_unum;

public:
    //! both must outlive the runner
    DrillRunner(const Drill& drill, DrillActions& actions);

    DrillRunner(const DrillRunner&) = delete;
    DrillRunner& operator=(const DrillRunner&) = delete;

    //! ends the run (phase FINISHED) once this many episodes have ended, interrupted ones
    //! not counted; 0: never
    void setEpisodeLimit(int episodes) { M_episode_limit = episodes; }

    //! ends the run now (phase FINISHED): no further set-up; an open episode stays open
    void finish() { M_phase = Phase::FINISHED; }

    /*!
      Plays these set-ups, in order, instead of drawing them: episode k is set up as
      setups[k - 1] (its repeated set-ups too), with no draw at all: the ball's spot and
      velocity, each recorded player's spot and body direction (every recorded player is
      moved, listed, parked or neither; one of a side whose team is not known is left out),
      and at the launch the recorded speed and deviation towards the recorded target (a set-up
      recorded without a launch gets a drawn one). The run ends (phase FINISHED) once the
      last of them has ended. Set before the first step; setups must outlive the runner; null
      draws again.
    */
    void setReplay(const std::vector<SetupRecord>* setups) { M_replay = setups; }
    bool replaying() const { return M_replay != nullptr; }

    /*!
      The current episode's set-up as sent, into record: the drill's name, the episode, the
      ball's spot and velocity, every moved player (side, number, spot, the body direction its
      move carried, parked or not) in the order moved, and the launch once there was one
      (none before). The seed is left as it is. record's storage is reused: no allocation
      once it has held a set-up as large.
    */
    void setupRecord(SetupRecord& record) const;
    //! where the current episode's launch was aimed, before its deviation
    const Vector2D& launchTarget() const { return M_launch_target; }

    //! a referee play-mode call, as heard; kept for the next step
    void refereeCall(const GameMode& mode, long cycle);

    /*!
      One step, once per game time, with the world model up to date: the drill's commands go
      out through DrillActions within it.
    */
    void step(const GlobalWorldModel& world, const GameTime& now);

    Phase phase() const { return M_phase; }
    bool finished() const { return M_phase == Phase::FINISHED; }
    /*!
      The referee ended the match (see M_match_over): the runner sets nothing up any more, and
      the run is over once the step of that call has looked at the open episode.
    */
    bool matchOver() const { return M_match_over; }
    //! ended episodes, interrupted ones included
    int finishedEpisodes() const { return M_finished; }
    int interruptedEpisodes() const { return M_interrupted; }
    //! the open episode, when one has been set up and not ended
    const Episode& episode() const { return M_episode; }
    bool episodeOpen() const { return M_episode.number > 0 && !M_episode.ended(); }
    int droppedCalls() const { return M_dropped_calls; }

private:
    //! what ends an episode in this step, when something does
    struct EndFound
    {
        Outcome outcome = Outcome::NONE;
        int custom_index = -1;
        PlayerRef caused_by;
        long cycle = -1;
    };

    bool playersReady(const GlobalWorldModel& world, std::string* reason) const;
    void setUp(const GlobalWorldModel& world, const GameTime& now);
    //! the set-up replayed for the episode being set up; null when drawing
    const SetupRecord* replayedSetup() const;
    //! one player's move, sent and kept for setupRecord()
    void sendMove(const GlobalWorldModel& world, const PlayerRef& who, const Vector2D& pos,
                  const AngleDeg& body, bool parked);
    void launch(const GlobalWorldModel& world, long cycle);
    //! who touched the ball in this step: the first player the view marks as having kicked,
    //! else the nearest with the ball within its kickable area; also the captured count
    void watchBall(const GlobalWorldModel& world, long cycle);
    //! half time, or a clock that stood still too long, cuts the open episode in this step
    bool interrupts(const GameTime& now, EndFound& found);
    //! calls stamped after since_cycle count
    bool checkEnd(const GlobalWorldModel& world, long cycle, long since_cycle, EndFound& found);
    void endEpisode(const EndFound& found);
};

/*!
  The player with the ball within its kickable area (its player type's, the server's default
  for an unknown type), the nearest to the ball when there are several, the earlier in the
  world's list on a tie; only players of side (any side when NEUTRAL), and only number unum
  when it is known. Null when there is none.
*/
const GlobalPlayerObject* findKickablePlayer(const GlobalWorldModel& world,
                                             const PlayerRef& who = PlayerRef());

//! the player of that side and number on the field, or null
const GlobalPlayerObject* findPlayer(const GlobalWorldModel& world, const PlayerRef& who);

} // namespace brela

#endif
