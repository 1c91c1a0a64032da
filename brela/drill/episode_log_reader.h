// Reading an episode log back (the CSV that DrillEpisodeLog writes), for tools that merge runs
// or sum them up after the fact. A log comes from a file that another program wrote, perhaps
// cut short by a kill: every column is checked, and a row that does not hold is refused with
// the place it was found.

#ifndef BRELA_DRILL_EPISODE_LOG_READER_H
#define BRELA_DRILL_EPISODE_LOG_READER_H

#include <brela/drill/outcome.h>

#include <functional>
#include <iosfwd>
#include <string>

namespace brela {

//! One row of an episode log.
struct EpisodeLogRow
{
    std::string drill;
    /*!
      As written: a built-in outcome's name, the name of a drill's own condition, or "none"
      for an episode still open when the run ended.
    */
    std::string outcome;
    /*!
      The episode; a drill's own condition gives Outcome::CUSTOM with custom_index -1, since
      the log names the condition and not its place in the drill.
    */
    Episode episode;
};

/*!
  Reads one row (without its line end) into row. False, with what is wrong in one phrase that
  names the column, when the row does not have the log's columns and values: 11 columns, a
  drill name of letters, digits, '_' and '-', an episode number from 1, cycles from 0 (or
  "none" where something may not have happened), cycles equal to end_cycle - setup_cycle, an
  end cycle exactly when an outcome is given, side "l", "r" or "none", unum 1..11 or "none",
  finite launch numbers or "none". row is undefined after a refused row.
*/
bool parseEpisodeLogRow(const std::string& line, EpisodeLogRow& row, std::string& error);

//! called with each row's text as written (no line end) and what it holds
using EpisodeLogRowHandler = std::function<void(const std::string& text, const EpisodeLogRow& row)>;

/*!
  Reads a whole log: its first line must be DrillEpisodeLog::HEADER; then every non-blank
  line is a row (a '\r' before the line end is dropped). Stops at the first fault with one
  line in error: "PATH:LINE: what is wrong" (path only names the input).
*/
bool readEpisodeLog(std::istream& in, const std::string& path, const EpisodeLogRowHandler& handler,
                    std::string& error);

//! the same from a file; an unreadable file is "PATH: cannot read it"
bool readEpisodeLogFile(const std::string& path, const EpisodeLogRowHandler& handler,
                        std::string& error);

} // namespace brela

#endif
