// The drill's results: one record per ball, the CSV log they are written to, and the summary
// statistics printed at the end of a run.

#ifndef EPISODE_LOG_H
#define EPISODE_LOG_H

#include <brela/drill/row_file.h>

#include <iosfwd>
#include <string>
#include <vector>

/*!
  One ball of the drill: placed at a reset, launched a few cycles later, and reached when a
  player next has it within kicking reach. Cycles are the server's; -1 marks what has not
  happened (yet).
*/
struct DrillEpisode
{
    int number;
    long reset_cycle;
    long launch_cycle;
    double spot_x; //!< where player 1 was put
    double spot_y;
    double speed;      //!< of the launch
    double offset_deg; //!< launch direction minus the bearing of the spot
    long reach_cycle;
    int reach_side; //!< a brela::SideID; NEUTRAL (0) when no player is known to have reached
    int reach_unum;
    bool targeted; //!< the reaching player was the one the ball was launched at

    DrillEpisode();

    bool launched() const { return launch_cycle >= 0; }
    bool reached() const { return reach_cycle >= 0; }
    //! reached by a known player, the one the ball was launched at
    bool reachedByTarget() const { return reached() && reach_side != 0 && targeted; }
    //! cycles from the launch to the reach; -1 unless both happened
    long cyclesToReach() const;
};

/*!
  The episode log: a CSV file with a header row and one row per episode. Every row is
  flushed as it is written, so a run that is killed keeps each episode it finished.
*/
class EpisodeLog
{
private:
    brela::RowFile M_file;

public:
    static const char* const HEADER;

    EpisodeLog() = default;
    EpisodeLog(const EpisodeLog&) = delete;
    EpisodeLog& operator=(const EpisodeLog&) = delete;

    //! Truncates the file and writes the header; reports on standard error when it cannot.
    bool open(const std::string& path);
    bool isOpen() const { return M_file.isOpen(); }
    const std::string& path() const { return M_file.path(); }

    /*!
      Appends one row. A failed write is reported once and closes the log: a row that may be
      cut short is worse than none after it.
    */
    bool write(const DrillEpisode& episode);

    //! One row without its line end; what has not happened is written as "none".
    static std::ostream& printRow(std::ostream& os, const DrillEpisode& episode);

private:
    //! ends the row and reports a failed write (which closes the log)
    bool endRow();
};

/*!
  Counts of the finished episodes and the distribution of the cycles the players needed to
  reach a launched ball.
*/
class DrillSummary
{
private:
    int M_episodes = 0;
    int M_launched = 0;
    int M_reached = 0;
    int M_targeted = 0;
    std::vector<long> M_cycles_to_reach;

public:
    void add(const DrillEpisode& episode);

    int episodes() const { return M_episodes; }
    //! the episodes whose ball was launched: an episode the run ended before its launch is not
    int launched() const { return M_launched; }
    int reached() const { return M_reached; }
    int targeted() const { return M_targeted; }
    //! share of the launched balls that the targeted player reached; 0 without a launch
    double targetedShare() const;

    /*!
      The p-quantile (p in [0, 1]) of the cycles to reach, interpolated linearly between the
      two nearest ranks; -1 when no launched ball was reached.
    */
    double cyclesQuantile(double p) const;

    /*!
      The "trainer: drill summary" lines; nothing without episodes. The first counts episodes
      (each ball once, however often players then touch it) and which of them were launched.
    */
    std::ostream& print(std::ostream& os) const;
};

#endif
