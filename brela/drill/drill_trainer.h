// The front door of the drill layer: a trainer that plays a Drill, writes its episode log,
// sums it up at the end of the run and can end the run from inside a cycle.

#ifndef BRELA_DRILL_DRILL_TRAINER_H
#define BRELA_DRILL_DRILL_TRAINER_H

#include <brela/drill/drill.h>
#include <brela/drill/drill_runner.h>
#include <brela/drill/drill_summary.h>
#include <brela/drill/episode_log.h>
#include <brela/param/param_map.h>
#include <brela/trainer/trainer_agent.h>

#include <boost/scoped_ptr.hpp>

#include <string>

namespace brela {

/*!
  A trainer that plays one drill.

  Its options (group "Drill options", read from the command line and the configuration file
  like every other option): --drill FILE (a drill file, which replaces any drill set in
  code), --seed N (the random draws repeat a run), --episodes N (the run ends after N ended
  episodes), --episode-log FILE (one CSV row per episode).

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
    ParamMap M_drill_options;
    bool M_options_added;
    // the entries, to tell a given value from a default
    ParamPtr M_seed_param;
    ParamPtr M_episodes_param;
    ParamPtr M_log_param;
    ParamPtr M_drill_param;

    DrillEpisodeLog M_log;
    DrillSummary M_summary;
    bool M_stopped;
    bool M_run_ended;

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
    //! --seed, --episodes or --episode-log was given
    bool drillOptionsGiven() const;

protected:
    //! plays the drill's step for this game time
    void actionImpl() override;

    //! after each ended episode, once its row is written
    virtual void handleEpisodeEnd(const Episode& episode);
    //! once, at the end of the run, after the summary has been printed
    virtual void handleRunEnd(const DrillSummary& summary);

    //! referee calls reach the runner through this hook of the trainer agent
    void handleRefereeCall(const GameMode& mode, const GameTime& time) override;

private:
    //! the runner, the log and the ear for the drill set; false when the drill cannot be played
    bool prepareRun();
    void endRun();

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
};

} // namespace brela

#endif
