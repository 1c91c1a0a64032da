// The episode signals: what the trainer says to the players when an episode is set up, when
// its ball is launched and when it ends, so that a team's players can tell episodes apart.
//
//     (drill NAME episode N setup)
//     (drill NAME episode N launch)
//     (drill NAME episode N end OUTCOME SIDE UNUM CYCLES)
//
// SIDE is l, r or none; UNUM 1..11 or none; CYCLES the episode's length in cycles. The
// server passes at most 128 characters of a say text to the players and cuts it at a ':' or
// an '=' (it refuses a text holding '"' outright), so a drill whose signals could break that
// way is refused before a run (checkEpisodeSignals). Players hear a signal as
//
//     (hear CYCLE coach "(drill ...)")
//
// which is the only form a real server gives a player for the trainer's say; the trainer
// itself hears its own say back from the referee, and an online coach's messages come under
// another sender name: neither is read here.

#ifndef BRELA_DRILL_EPISODE_SIGNAL_H
#define BRELA_DRILL_EPISODE_SIGNAL_H

#include <brela/util/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace brela {

struct Drill;
struct Episode;

//! the server's say_coach_msg_size: the characters of a say text that reach the players
constexpr std::size_t EPISODE_SIGNAL_MAX = 128;
//! the widest cycle count a signal carries
constexpr long long EPISODE_SIGNAL_MAX_CYCLES = 9999999999LL;

/*
  Writing. Each function renders one signal, without allocating once the target has room
  (a std::string reused from signal to signal keeps its capacity; a char buffer of
  EPISODE_SIGNAL_MAX + 1 holds every signal of a drill that checkEpisodeSignals() passed).
  Numbers are written as given: the reader takes episodes from 1 up and cycles from 0 to
  EPISODE_SIGNAL_MAX_CYCLES. A side other than LEFT or RIGHT is "none", and so is its unum,
  as is a unum outside 1..11.

  The buffer forms write a terminating zero and return the length without it; they return 0
  and leave an empty text when the signal does not fit.
*/
void writeSetupSignal(std::string& out, const std::string& drill, int episode);
void writeLaunchSignal(std::string& out, const std::string& drill, int episode);
void writeEndSignal(std::string& out, const std::string& drill, int episode, const char* outcome,
                    SideID side, int unum, long long cycles);

std::size_t writeSetupSignal(char* buf, std::size_t size, const std::string& drill, int episode);
std::size_t writeLaunchSignal(char* buf, std::size_t size, const std::string& drill, int episode);
std::size_t writeEndSignal(char* buf, std::size_t size, const std::string& drill, int episode,
                           const char* outcome, SideID side, int unum, long long cycles);

/*!
  The end signal of a recorded episode: its outcome by name (a custom one by its condition's
  name), its cause. cycles is given apart, since an episode still open at the end of a run
  (outcome none) has no end cycle of its own.
*/
void writeEndSignal(std::string& out, const Drill& drill, const Episode& episode, long long cycles);

/*!
  The length of the longest signal a drill of that name could send with those outcomes,
  every number at its widest (an int episode, cycles of 10 digits, side and unum "none").
*/
std::size_t longestEpisodeSignal(const std::string& drill,
                                 const std::vector<std::string>& outcomes);

/*!
  Whether every signal a drill could send reaches the players whole and reads back: its
  longest within EPISODE_SIGNAL_MAX characters, and its name and outcome names non-empty and
  of printable ASCII other than blanks, parentheses, '"', ':' and '='.
  \return "" when they do, otherwise the reason, one line
*/
std::string checkEpisodeSignals(const std::string& drill, const std::vector<std::string>& outcomes);

/*!
  The same for a drill: its name, its custom conditions' names and every built-in outcome
  name, whether the drill enables it or not (the widest of them costs a drill at most a few
  characters of name).
*/
std::string checkEpisodeSignals(const Drill& drill);

/*!
  A signal as read by a player. What the kind does not carry is unknown: outcome "", side
  NEUTRAL, unum Unum_Unknown, cycles -1 for a set-up or a launch; side NEUTRAL and unum
  Unum_Unknown for an end that says "none".
*/
struct EpisodeSignal
{
    enum class Kind
    {
        SETUP,
        LAUNCH,
        END,
    };

    Kind kind = Kind::SETUP;
    std::string drill;
    int episode = -1;
    std::string outcome;
    SideID side = NEUTRAL;
    int unum = Unum_Unknown;
    long long cycles = -1;
};

//! "setup", "launch", "end"
const char* episodeSignalKindName(EpisodeSignal::Kind kind);

/*
  Reading. Each reader fills signal and returns true only for a whole signal, exactly as the
  writers put it: no cut text (a signal always ends with its parenthesis), no missing or
  extra field, no unknown kind, no malformed number (signs, leading zeros, out of range), no
  text beyond EPISODE_SIGNAL_MAX characters. Otherwise it returns false, leaves signal in an
  unspecified state and, when why is given, points it at a short reason. Any bytes are safe
  input; nothing is thrown.
*/

//! the bare text "(drill ...)"
bool readSignalText(const char* text, std::size_t size, EpisodeSignal& signal,
                    const char** why = nullptr);
bool readSignalText(const std::string& text, EpisodeSignal& signal, const char** why = nullptr);

//! a player's hear message "(hear CYCLE coach "(drill ...)")"
bool readHeardSignal(const char* message, std::size_t size, EpisodeSignal& signal,
                     const char** why = nullptr);
bool readHeardSignal(const std::string& message, EpisodeSignal& signal, const char** why = nullptr);

//! either form: a hear message when it begins with "(hear ", the bare text otherwise
bool readEpisodeSignal(const char* text, std::size_t size, EpisodeSignal& signal,
                       const char** why = nullptr);
bool readEpisodeSignal(const std::string& text, EpisodeSignal& signal, const char** why = nullptr);

} // namespace brela

#endif
