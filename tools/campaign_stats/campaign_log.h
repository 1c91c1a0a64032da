// The episode logs that campaign_stats reads: a campaign's merged log (DIR/episodes.csv, with
// run and seed in front of each row), or a single run's log; and, for the live view, a run's
// log while the trainer still writes it.

#ifndef BRELA_TOOLS_CAMPAIGN_STATS_CAMPAIGN_LOG_H
#define BRELA_TOOLS_CAMPAIGN_STATS_CAMPAIGN_LOG_H

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace campaignstats {

//! outcome index of an episode still open when its run ended (outcome "none")
constexpr int OPEN = -1;
//! outcome index of an episode the match's schedule cut (outcome "interrupted")
constexpr int INTERRUPTED = -2;

//! The name of every outcome the statistics leave out, and whether name is one.
bool leftOut(const std::string& name);

struct LoggedEpisode
{
    std::int64_t run = 0; //!< 0 in a single run's log
    int number = 0;       //!< the episode's number in its run
    int outcome = OPEN;   //!< into CampaignLog::names, or OPEN or INTERRUPTED
    std::int64_t length = -1;
    std::int64_t line = 0; //!< where the row is in the file
};

struct CampaignLog
{
    std::string path;  //!< the file read
    std::string drill; //!< empty without rows
    bool merged = false;
    //! the outcomes of the ended episodes that count, in the order the file first shows them
    std::vector<std::string> names;
    std::vector<LoggedEpisode> episodes;

    //! the index of an outcome name, added when new
    int index(const std::string& name);
};

/*!
  Reads a log: a campaign's folder (its episodes.csv) or a file. The first line says which
  log it is: "run,seed," and the drill log's header, or the drill log's header alone. Every
  row is checked as campaign_merge checks a run's rows, all rows must name the same drill,
  and run numbers must be whole numbers. Blank lines are skipped. False with one line
  "PATH:LINE: what is wrong" (or "PATH: ..." for the file as a whole) on a fault.
*/
bool readCampaignLog(const std::string& file_or_dir, CampaignLog& log, std::string& error);
bool readCampaignLog(std::istream& in, const std::string& path, CampaignLog& log,
                     std::string& error);

/*!
  The indices of names in the order the runner checks the outcomes: goal, captured, reached,
  untouched, out_of_bounds, out_of_region, out_of_time, then the drill's own conditions in the
  order given, then stopped.
*/
std::vector<int> checkOrder(const std::vector<std::string>& names);

//! A log's episodes counted over a list of outcomes.
struct Tally
{
    std::int64_t ended = 0; //!< the ended episodes that count
    std::int64_t interrupted = 0;
    std::int64_t open = 0;
    std::vector<std::int64_t> counts;  //!< by outcome of the list
    std::vector<std::int64_t> lengths; //!< of the ended episodes that count, sorted
    std::int64_t runs = 0;
};

//! where each of log's outcomes is in names (which holds them all)
std::vector<int> indicesIn(const CampaignLog& log, const std::vector<std::string>& names);

/*!
  Counts log's episodes; index gives each of log's outcomes its place in a list of outcomes
  (indicesIn), outcomes the list's size.
*/
Tally tally(const CampaignLog& log, const std::vector<int>& index, std::size_t outcomes);

//! Counts of a log that may be growing.
struct LiveCounts
{
    std::int64_t rows = 0;
    std::int64_t open = 0;
    std::int64_t interrupted = 0;
    //! ended episodes that count, by outcome name
    std::vector<std::pair<std::string, std::int64_t>> outcomes;
};

/*!
  Adds the rows of a run's episode log that the trainer may still be writing: only whole
  lines count (a last line without its line end is being written), rows that do not have the
  log's 11 columns are passed over, and a file that does not start with the log's header (or
  does not exist yet) adds nothing. Only the outcome column is read: this runs every second
  over every run. buffer is scratch room kept between calls.
*/
void countLiveLog(const std::string& path, LiveCounts& counts, std::string& buffer);

//! the same over text already read (whole lines only)
void countLiveText(const char* text, std::size_t size, LiveCounts& counts);

} // namespace campaignstats

#endif
