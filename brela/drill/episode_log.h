// The episode log of a drill: a CSV file with a header row and one row per episode, flushed
// as written, so that a run that is killed keeps every episode it finished.

#ifndef BRELA_DRILL_EPISODE_LOG_H
#define BRELA_DRILL_EPISODE_LOG_H

#include <brela/drill/outcome.h>
#include <brela/drill/row_file.h>

#include <iosfwd>
#include <string>

namespace brela {

struct Drill;

/*!
  Columns: drill, episode, setup_cycle, launch_cycle, end_cycle, cycles, outcome, side, unum,
  launch_speed, launch_deviation. What did not happen is "none": the launch columns of a
  drill without a launch, the end of an episode still open when the run ended (outcome
  "none"), an unknown cause. side is "l" or "r". A custom outcome is written by its name.
*/
class DrillEpisodeLog
{
private:
    RowFile M_file;

public:
    static const char* const HEADER;

    DrillEpisodeLog() = default;
    DrillEpisodeLog(const DrillEpisodeLog&) = delete;
    DrillEpisodeLog& operator=(const DrillEpisodeLog&) = delete;

    //! truncates the file and writes the header; one line on standard error when it cannot
    bool open(const std::string& path);
    bool isOpen() const { return M_file.isOpen(); }
    const std::string& path() const { return M_file.path(); }

    /*!
      Appends one row. A failed write is reported once and closes the log: a row that may be
      cut short is worse than none after it.
    */
    bool write(const Drill& drill, const Episode& episode);

    //! one row without its line end
    static std::ostream& printRow(std::ostream& os, const Drill& drill, const Episode& episode);

private:
    //! ends the row and reports a failed write (which closes the log)
    bool endRow();
};

} // namespace brela

#endif
