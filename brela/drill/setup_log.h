// The set-up log: every episode's set-up as it was drawn, one JSON object a line, so that a
// later run can play the same set-ups again (all of them, or some picked by episode number).
//
//     {"drill":"shot_on_goal","seed":42,"episode":3,
//      "ball":{"pos":[x,y],"vel":[vx,vy]},
//      "players":[{"side":"l","unum":1,"pos":[x,y],"body":deg_or_null,"parked":false}, ...],
//      "launch":{"target":[x,y],"speed":s,"deviation":d} or null}
//
// Numbers are written at full precision: they read back bit for bit.

#ifndef BRELA_DRILL_SETUP_LOG_H
#define BRELA_DRILL_SETUP_LOG_H

#include <brela/drill/row_file.h>
#include <brela/geom/vector_2d.h>
#include <brela/util/types.h>

#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brela {

//! a player moved by the set-up
struct SetupPlayer
{
    SideID side = NEUTRAL; //!< LEFT or RIGHT
    int unum = Unum_Unknown;
    Vector2D pos;
    std::optional<double> body; //!< the direction the move carried, degrees; none without one
    bool parked = false;        //!< moved by a parking rule, not listed by the drill
};

//! the launch an episode got: its target and what was drawn for it
struct SetupLaunch
{
    Vector2D target;
    double speed = 0.0;
    double deviation = 0.0; //!< degrees
};

//! one episode's set-up
struct SetupRecord
{
    std::string drill;
    std::optional<unsigned> seed; //!< --seed, when given
    int episode = 0;
    Vector2D ball_pos;
    Vector2D ball_vel;
    std::vector<SetupPlayer> players;
    std::optional<SetupLaunch> launch; //!< none for a drill without one, or not launched yet
};

/*!
  The log file: truncated when opened, one record a line, each flushed as written. A failed
  write is reported once (one line on standard error) and closes the log.
*/
class SetupLog
{
private:
    RowFile M_file;
    std::string M_line; //!< reused from record to record

public:
    SetupLog() = default;
    SetupLog(const SetupLog&) = delete;
    SetupLog& operator=(const SetupLog&) = delete;

    //! truncates the file; one line on standard error when it cannot
    bool open(const std::string& path);
    bool isOpen() const { return M_file.isOpen(); }
    const std::string& path() const { return M_file.path(); }

    bool write(const SetupRecord& record);

    //! the record's line, without its line end
    static void format(const SetupRecord& record, std::string& line);
};

/*!
  Reads a whole set-up log. A file that cannot be used leaves records untouched and gives one
  line in error, "FILE:LINE: KEY: what is wrong" (KEY a path such as "players[2].unum"):
  not JSON (then "FILE:LINE:COLUMN: not JSON: ..."), a missing, unknown or mistyped key, a
  number not finite or outside -1000..1000, a unum outside 1..11, a side not "l" or "r", a
  player listed twice, an episode below 1 or not above the previous line's, no set-up at all.
  Blank lines are skipped. Nothing is thrown. With lines, it gets each record's line number in
  the file, for the reader's own later refusals.
*/
bool readSetupLog(const std::string& path, std::vector<SetupRecord>& records, std::string& error,
                  std::vector<long>* lines = nullptr);

//! the same from a text in memory; name stands for the file in error lines
bool parseSetupLog(const std::string& text, const std::string& name,
                   std::vector<SetupRecord>& records, std::string& error,
                   std::vector<long>* lines = nullptr);

/*!
  The episodes picked to be replayed, as an option gives them: "3,10-12" is 3, 10, 11 and 12.
  Numbers from 1 up, items ascending, no episode twice.
*/
class EpisodeList
{
public:
    typedef std::pair<int, int> Range; //!< first, last (included)

private:
    std::vector<Range> M_ranges;

public:
    /*!
      Reads text; on a mistake, leaves the list as it was and gives one line in error naming
      the option and its value: "OPTION 'TEXT': what is wrong".
    */
    bool parse(const std::string& text, const std::string& option, std::string& error);

    bool empty() const { return M_ranges.empty(); }
    bool contains(int episode) const;
    //! the highest episode of the list; 0 when empty
    int last() const { return M_ranges.empty() ? 0 : M_ranges.back().second; }
    const std::vector<Range>& ranges() const { return M_ranges; }
};

} // namespace brela

#endif
