// How a drill's episode ended, and the record of one episode.

#ifndef BRELA_DRILL_OUTCOME_H
#define BRELA_DRILL_OUTCOME_H

#include <brela/util/types.h>

namespace brela {

//! The ways an episode ends, in the order the runner checks them (drill.h, EndConditions).
enum class Outcome
{
    NONE = 0, //!< not ended (yet): an episode still open when the run ends
    GOAL,
    CAPTURED,
    REACHED,
    UNTOUCHED,
    OUT_OF_BOUNDS,
    OUT_OF_REGION,
    OUT_OF_TIME,
    CUSTOM, //!< one of the drill's own conditions, named by Episode::custom_index
    STOPPED,
    /*!
      Not the drill's: the match's own schedule cut the episode (half time), or the clock
      stood still too long for any condition to end it. Logged, but kept out of the shares.
    */
    INTERRUPTED,
};

constexpr int OUTCOME_COUNT = static_cast<int>(Outcome::INTERRUPTED) + 1;

//! "goal", "captured", "reached", "untouched", "out_of_bounds", "out_of_region",
//! "out_of_time", "custom", "stopped", "interrupted"; "none" for NONE
const char* outcomeName(Outcome outcome);

//! the outcome of that name; false when the name is none of them (nor "none")
bool outcomeFromName(const char* name, Outcome& outcome);

/*!
  One episode: cycles are the server's, -1 where something has not happened. Plain data, so
  that recording one allocates nothing.
*/
struct Episode
{
    int number = 0; //!< 1 for the first episode of a run
    long setup_cycle = -1;
    long launch_cycle = -1;
    long end_cycle = -1;
    Outcome outcome = Outcome::NONE;
    int custom_index = -1;   //!< into EndConditions::custom, when outcome is CUSTOM
    SideID side = NEUTRAL;   //!< who caused the end; NEUTRAL when not known
    int unum = Unum_Unknown; //!< Unum_Unknown when not known
    double launch_speed = 0.0;
    double launch_deviation = 0.0; //!< degrees

    bool launched() const { return launch_cycle >= 0; }
    bool ended() const { return outcome != Outcome::NONE; }
    //! cycles from the set-up to the end; -1 while not ended
    long length() const { return ended() && setup_cycle >= 0 ? end_cycle - setup_cycle : -1; }
};

} // namespace brela

#endif
