// What the drill measures: its own options ("Drill options"), the episode being played, the
// episode log and the summary at the end of a run.

#ifndef DRILL_RESULTS_H
#define DRILL_RESULTS_H

#include "episode_log.h"

#include <brela/param/param_map.h>
#include <brela/util/types.h>

#include <ostream>
#include <string>

namespace brela {
class GlobalPlayerObject;
class GlobalWorldModel;
class Vector2D;
} // namespace brela

/*!
  An option holding a whole number from 0 to the largest unsigned value. Anything else (a
  sign, a fraction, too many digits) is reported like a rejected number of any other option.
  Until a value is given, help shows unset_text in place of the number when it is not empty.
*/
class ParamUnsigned : public brela::ParamEntity
{
private:
    unsigned* M_value_ptr;
    std::string M_unset_text;
    bool M_given;

public:
    ParamUnsigned(const std::string& long_name, const std::string& short_name, unsigned* value_ptr,
                  const char* description, const std::string& unset_text);

    bool analyze(const std::string& value_str) override;
    std::ostream& printValue(std::ostream& os) const override;
};

/*!
  Follows the drill's episodes. The drill tells it when it resets, launches and sees a player
  with the ball; it writes each finished episode to the episode log and sums them up when the
  run ends. Nothing is followed, written or printed unless some drill option was given, so a
  run without them behaves as before.
*/
class DrillResults
{
private:
    unsigned M_seed;
    std::string M_episode_log_path;
    unsigned M_max_episodes; //!< 0: no limit
    // the entries of the three options, to tell a given value from a default
    brela::ParamPtr M_seed_param;
    brela::ParamPtr M_log_param;
    brela::ParamPtr M_episodes_param;

    bool M_tracking;
    EpisodeLog M_log;
    DrillSummary M_summary;
    DrillEpisode M_episode; //!< the open episode, when M_open
    bool M_open;
    int M_finished;
    bool M_ended; //!< end() has run

public:
    static const char* const GROUP_NAME;

    DrillResults();
    DrillResults(const DrillResults&) = delete;
    DrillResults& operator=(const DrillResults&) = delete;

    //! Registers --seed, --episode-log and --episodes.
    void createParamMap(brela::ParamMap& param_map);

    /*!
      Takes the parsed options, from the command line or a configuration file: seeds the random
      engine when a seed was given and opens the episode log when one was named. A log that
      cannot be opened is reported once and the drill goes on without it.
    */
    void start();

    bool tracking() const { return M_tracking; }
    bool logging() const { return M_log.isOpen(); }
    unsigned maxEpisodes() const { return M_max_episodes; }
    int finishedEpisodes() const { return M_finished; }
    const DrillSummary& summary() const { return M_summary; }

    //! the run has finished the episodes it was asked for
    bool done() const;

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

/*!
  The player that has the ball within kicking reach, by the world model's own kickable test
  (the player type's kickable area, the server's default for an unknown type); the nearest to
  the ball when there are several, the earlier on a tie. Null when nobody can kick.
*/
const brela::GlobalPlayerObject* findKickablePlayer(const brela::GlobalWorldModel& world);

//! Whether player is number 1 of the team named team_name, which the drill launches at.
bool isTargetedPlayer(const brela::GlobalWorldModel& world, const brela::GlobalPlayerObject& player,
                      const std::string& team_name);

#endif
