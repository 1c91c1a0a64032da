// The state log: one record per cycle seen, the ball and every player, in NumPy's .npy format
// (version 1.0), so that numpy reads it with np.load, or memory-maps it, and nothing else is
// needed to study a run.
//
// A record (little-endian, packed; the header's descr says the same to numpy):
//     cycle i4, stopped i4, episode i4 (0 between episodes), mode S24 (the server's play-mode
//     name, "play_on", "kick_in_l", ...), ball_pos f8[2], ball_vel f8[2],
//     players[22] of (side i1, unum i1, pos f8[2], vel f8[2], body f8, neck f8)
// Player slot k holds the left player k + 1 for k < 11 and the right player k - 10 after;
// side is 1 for the left and -1 for the right (SideID). A slot of a player not on the field
// holds side 0, unum 0 and NaN numbers. body is the body direction, neck the face's direction
// relative to it, both in degrees.
//
// Records are buffered and written a buffer at a time; each time, the header's record count is
// rewritten in place (the header has a fixed length, padded with blanks so that the records
// start at a multiple of 64 bytes). A run that is killed leaves a file np.load reads up to its
// last flush, and a reader that takes the count from the file's size up to its last whole
// record.

#ifndef BRELA_DRILL_STATE_LOG_H
#define BRELA_DRILL_STATE_LOG_H

#include <brela/util/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace brela {

class GameMode;
class GameTime;
class GlobalWorldModel;

class StateLog
{
public:
    static constexpr int PLAYER_SLOTS = 2 * MAX_PLAYER;
    static constexpr std::size_t PLAYER_SIZE = 2 + 6 * 8;
    static constexpr std::size_t RECORD_SIZE = 3 * 4 + 24 + 4 * 8 + PLAYER_SLOTS * PLAYER_SIZE;
    //! the magic, the version, the header's length and its text
    static constexpr std::size_t HEADER_SIZE = 384;
    //! the records held before a flush: 6.4 seconds of a match, 75 kB
    static constexpr std::size_t DEFAULT_BUFFER_RECORDS = 64;

private:
    std::string M_path;
    int M_fd;
    std::vector<unsigned char> M_buffer; //!< whole records, allocated at open
    std::size_t M_buffer_records;
    std::size_t M_buffered;
    long long M_flushed;                //!< records on disk
    std::vector<unsigned char> M_empty; //!< a record of absent players, copied at each write
    char M_header[HEADER_SIZE];         //!< rewritten in place at each flush

public:
    explicit StateLog(std::size_t buffer_records = DEFAULT_BUFFER_RECORDS);
    ~StateLog();

    StateLog(const StateLog&) = delete;
    StateLog& operator=(const StateLog&) = delete;

    /*!
      Truncates the file and writes the header (count 0); one line on standard error when it
      cannot. A log already open is closed first.
    */
    bool open(const std::string& path);
    bool isOpen() const { return M_fd >= 0; }
    const std::string& path() const { return M_path; }

    /*!
      Records the world as of now. No allocation, and a system call only when the buffer is
      full. A failed write is reported once (one line on standard error) and closes the log;
      then, and while the log is closed, write returns false.
    */
    bool write(const GlobalWorldModel& world, const GameTime& now, int episode, PlayMode mode);
    //! the same with the mode's name as it is (its first 24 bytes)
    bool write(const GlobalWorldModel& world, const GameTime& now, int episode, const char* mode);
    /*!
      The same with the mode as the trainer heard it: its name as a trainer sets it, and the
      referee's text for what a trainer cannot set ("goalie_catch_ball_l", "time_extended").
    */
    bool write(const GlobalWorldModel& world, const GameTime& now, int episode,
               const GameMode& mode);

    //! writes the buffered records and the count; false (reported) when that fails
    bool flush();
    //! flushes and closes; false when the log was not open or the last flush failed. Called by
    //! the destructor.
    bool close();

    //! records written so far, buffered ones included
    long long count() const { return M_flushed + static_cast<long long>(M_buffered); }

    //! the header for a file of count records: HEADER_SIZE bytes
    static std::string header(long long count);

private:
    bool writeAll(const unsigned char* data, std::size_t size);
    bool writeCount();
    void fail(const char* what, int err);
};

} // namespace brela

#endif
