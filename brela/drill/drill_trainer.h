// The front door of the drill layer: a trainer that plays a Drill, writes its episode log,
// sums it up at the end of the run and can end the run from inside a cycle.

#ifndef BRELA_DRILL_DRILL_TRAINER_H
#define BRELA_DRILL_DRILL_TRAINER_H

#include <brela/drill/drill.h>
#include <brela/drill/drill_runner.h>
#include <brela/drill/drill_summary.h>
#include <brela/drill/episode_log.h>
#include <brela/drill/setup_log.h>
#include <brela/drill/state_log.h>
#include <brela/param/param_map.h>
#include <brela/trainer/trainer_agent.h>

#include <boost/scoped_ptr.hpp>

#include <string>
#include <vector>

namespace brela {

/*!
  A trainer that plays one drill.

  Its options (group "Drill options", read from the command line and the configuration file
  like every other option): --drill FILE (a drill file, which replaces any drill set in
  code), --seed N (the random draws repeat a run), --episodes N (the run ends after N ended
  episodes), --episode-log FILE (one CSV row per episode), --signals (the episode signals, as
  a drill file's `signals = true`), --setup-log FILE (each episode's set-up, JSON Lines),
  --replay-setups FILE and --replay-episodes LIST (play recorded set-ups instead of drawing),
  --state-log FILE (every cycle seen, .npy; with or without a drill).

  Episode signals: the set-up's in the step of each set-up, after its commands and the
  drill's own say (a repeated set-up says it again with the same number); the launch's after
  the launch's move; the end's in the step the episode ends, before the next set-up's
  commands. An episode still open when the run ends is ended with outcome, side and unum
  none and the cycles from its set-up to the last cycle seen, before the trainer's "(bye)".

  Set-up log: an episode's line is its first set-up, written at the launch for a drill with
  one (with the launch), at the set-up otherwise; one that ends or is still open at the end
  of the run without a launch is written then, launch null.

  State log: one record for each game time the trainer acts on, written before the drill's
  step; its episode is the one open when that time's view came (0 before the first set-up
  and while the drill waits), so that an episode's records run from the cycle after its
  set-up, the set-up's first effect, to its end cycle. It turns the ear on: the mode is the
  referee's.

  A trainer of one's own derives from it, sets a drill in its constructor or initImpl, and
  may override the hooks; overriding actionImpl() to act around the drill is fine as long as
  it calls DrillTrainer::actionImpl(). The ear is turned on when the drill needs the
  referee's calls. stop() ends the run from inside a cycle; so does the referee's end of the
  match (time over, or "time_extended" and what follows it), which a drill never overrides.
*/
class DrillTrainer : public TrainerAgent, private DrillActions
{
private:
    Drill M_drill;
    bool M_has_drill;
    boost::scoped_ptr<DrillRunner> M_runner;

    // options
    std::string M_drill_file;
    unsigned M_seed;
    unsigned M_max_episodes;
    std::string M_episode_log_path;
    bool M_signals_option;
    std::string M_setup_log_path;
    std::string M_replay_path;
    std::string M_replay_episodes;
    std::string M_state_log_path;
    ParamMap M_drill_options;
    bool M_options_added;
    // the entries, to tell a given value from a default
    ParamPtr M_seed_param;
    ParamPtr M_episodes_param;
    ParamPtr M_log_param;
    ParamPtr M_drill_param;
    ParamPtr M_replay_param;
    ParamPtr M_replay_episodes_param;

    DrillEpisodeLog M_log;
    DrillSummary M_summary;
    bool M_stopped;
    bool M_run_ended;

    bool M_signals;       //!< the run says the episode signals
    std::string M_signal; //!< each signal is rendered here, its storage kept
    bool M_open_end_said; //!< the open episode's end signal, at the end of the run
    SetupLog M_setup_log;
    SetupRecord M_setup_record;               //!< the line being prepared, its storage kept
    int M_setup_episode;                      //!< the episode of M_setup_record; 0: none yet
    bool M_setup_pending;                     //!< M_setup_record waits for its launch
    std::vector<SetupRecord> M_replay_setups; //!< the set-ups the run replays
    StateLog M_state_log;
    bool M_state_log_closed;

public:
    DrillTrainer();
    ~DrillTrainer() override;

    //! the drill to play; before the run starts
    void setDrill(const Drill& drill);
    bool hasDrill() const { return M_has_drill; }
    const Drill& drill() const { return M_drill; }

    //! null before the run has a drill
    const DrillRunner* runner() const { return M_runner.get(); }
    const DrillSummary& summary() const { return M_summary; }

    /*!
      Ends the run from inside a cycle: the episode in progress is closed as it stands (its
      outcome "none"), the loop leaves before its next wait, and the end of the run (log,
      summary, handleRunEnd) happens as after any other end. Called from handleEpisodeEnd(),
      it leaves no episode in progress: the next one is not set up.
    */
    void stop();

    /*!
      Adds the "Drill options" group to the trainer's and reads them; a drill file that cannot
      be used is reported in one line and refuses the start, before any socket is opened.
    */
    bool initImpl(CmdLineParser& cmd_parser) override;
    //! the run gets its drill (set in code or read from --drill) before the registration
    bool handleStart() override;
    void handleExit() override;

    //! the options as read; a trainer without a drill may use them for results of its own
    unsigned maxEpisodes() const { return M_max_episodes; }
    const std::string& episodeLogPath() const { return M_episode_log_path; }
    const std::string& stateLogPath() const { return M_state_log_path; }
    //! --seed, --episodes or --episode-log was given
    bool drillOptionsGiven() const;

protected:
    //! records this game time in the state log, then plays the drill's step
    void actionImpl() override;

    /*!
      Writes this game time's record to the state log, when there is one, with that episode
      number; for a trainer that acts without DrillTrainer::actionImpl() (a drill of its own).
      Once per game time.
    */
    void recordState(int episode);

    /*!
      For a run that plays no drill: false, with one line on standard error, when an option
      that needs one was given (--signals, --setup-log, --replay-setups, --replay-episodes).
    */
    bool checkOptionsWithoutDrill() const;

    //! after each ended episode, once its row is written
    virtual void handleEpisodeEnd(const Episode& episode);
    //! once, at the end of the run, after the summary has been printed
    virtual void handleRunEnd(const DrillSummary& summary);

    //! referee calls reach the runner through this hook of the trainer agent
    void handleRefereeCall(const GameMode& mode, const GameTime& time) override;

private:
    //! the runner, the log and the ear for the drill set; false when the drill cannot be played
    bool prepareRun();
    //! reads --replay-setups, picks --replay-episodes and checks them against the drill
    bool loadReplay();
    //! the open episode's end signal, once, while the server can still hear it
    void sayOpenEnd();
    void writeSetupRecord();
    void endRun();
    //! closes the state log; a log that lost records sets the exit status
    void closeStateLog();

    // DrillActions
    void recover() override;
    void kickOff() override;
    void moveBall(const Vector2D& pos, const Vector2D& vel) override;
    void changeMode(PlayMode mode) override;
    void movePlayer(const std::string& team_name, int unum, const Vector2D& pos,
                    const AngleDeg& body) override;
    void say(const std::string& text) override;
    void waiting(const std::string& reason) override;
    void notice(const std::string& text) override;
    void episodeEnded(const Episode& episode) override;
    void episodeSetUp(const Episode& episode) override;
    void episodeLaunched(const Episode& episode) override;
};

} // namespace brela

#endif
