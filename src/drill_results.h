// What the program's own drill measures: the episode being played, the episode log in its
// own columns and the summary at the end of a run. The options that ask for them belong to
// the drill layer's "Drill options".

#ifndef DRILL_RESULTS_H
#define DRILL_RESULTS_H

#include "episode_log.h"

#include <brela/util/types.h>

#include <ostream>
#include <string>

namespace brela {
class GlobalPlayerObject;
class GlobalWorldModel;
} // namespace brela

/*!
  Follows the drill's episodes. The drill tells it when it resets, launches and sees a player
  with the ball; it writes each finished episode to the episode log and sums them up when the
  run ends. Nothing is followed, written or printed unless some drill option was given, so a
  run without them behaves as before.
*/
class DrillResults
{
private:
    unsigned M_max_episodes; //!< 0: no limit

    bool M_tracking;
    bool M_log_wanted; //!< a log path was given for a tracked run
    EpisodeLog M_log;
    DrillSummary M_summary;
    DrillEpisode M_episode; //!< the open episode, when M_open
    bool M_open;
    int M_finished;
    bool M_ended; //!< end() has run

public:
    DrillResults();
    DrillResults(const DrillResults&) = delete;
    DrillResults& operator=(const DrillResults&) = delete;

    /*!
      Starts following the episodes when tracking (some drill option was given): at most
      max_episodes of them (0: no limit), written to log_path when it is not empty.
      \return false, reported on standard error, when the log cannot be opened
    */
    bool start(bool tracking, unsigned max_episodes, const std::string& log_path);

    bool tracking() const { return M_tracking; }
    bool logging() const { return M_log.isOpen(); }
    //! a log was asked for and a write to it failed (reported when it did)
    bool logLost() const { return M_log_wanted && !M_log.isOpen(); }
    unsigned maxEpisodes() const { return M_max_episodes; }
    int finishedEpisodes() const { return M_finished; }
    const DrillSummary& summary() const { return M_summary; }

    //! the run has finished the episodes it was asked for
    bool done() const;

    //! the open episode's number; 0 between episodes and when not tracking
    int openEpisode() const { return M_open ? M_episode.number : 0; }

    //! a launched ball that nobody has reached yet
    bool awaitingReach() const { return M_open && M_episode.launched(); }

    //! The ball is put back and player 1 placed; a reset before the launch starts the
    //! episode over.
    void reset(long cycle, double spot_x, double spot_y);
    void launch(long cycle, double offset_deg, double speed);

    /*!
      Closes the open launched episode: reached at that cycle by that player (side NEUTRAL
      when not known). Returns true when the run has now finished the episodes it was asked
      for.
    */
    bool reach(long cycle, brela::SideID side, int unum, bool targeted);

    /*!
      The end of the run, once: an open episode is written with nobody as the reaching
      player, and the summary goes to os when there was an episode.
    */
    void end(std::ostream& os);

private:
    void closeEpisode();
};

//! Whether player is number 1 of the team named team_name, which the drill launches at.
bool isTargetedPlayer(const brela::GlobalWorldModel& world, const brela::GlobalPlayerObject& player,
                      const std::string& team_name);

#endif
