#ifndef SIM_SERVER_OPTIONS_H
#define SIM_SERVER_OPTIONS_H

#include "faults.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace simserver {

//! the simulator's settings, all from the command line
struct Options
{
    int port = 6001;             //!< the registration port; 0 picks a free one
    int player_port = -1;        //!< where player clients register; 0 picks a free one; -1: none
    int step_ms = 100;           //!< length of a cycle without synchronous mode
    bool synch = false;          //!< advance when the trainer answers "(think)" with "(done)"
    int synch_timeout_ms = 1000; //!< longest wait for "(done)"
    std::string left_team = "LeftTeam";
    std::string right_team = "RightTeam";
    int left_players = 11;
    int right_players = 11;
    double left_shoot_distance = 22.0; //!< metres from the goal's centre
    double right_shoot_distance = 22.0;
    int left_goalie = 1; //!< uniform number of the goalkeeper; 0: none
    int right_goalie = 1;
    //! when not empty: exactly these uniform numbers take the field (a drill's players)
    std::vector<int> left_unums;
    std::vector<int> right_unums;
    long cycles = 6000;      //!< the end of regular time: time_over, or extra time
    long half_time = 0;      //!< the referee calls half_time at this cycle; 0: never
    bool extra_time = false; //!< a draw at cycles goes into extra time
    long die_at = -1;        //!< the server stops dead when its clock reaches this; -1: never
    bool seed_given = false;
    std::uint32_t seed = 0;
    std::string log_path;            //!< one line per notable event; empty: no log
    double max_seconds = 0.0;        //!< wall-time limit; 0: none
    double idle_exit_seconds = 10.0; //!< stop when the trainer is silent this long; 0: never
    FaultOptions faults;
};

enum class ParseResult
{
    RUN,
    HELP,
    ERROR,
};

/*!
  \brief reads the command line into opts.
  \param error receives a one-line explanation when the result is ERROR
*/
ParseResult parseOptions(int argc, const char* const* argv, Options& opts, std::string& error);

void printUsage(std::ostream& os);

} // namespace simserver

#endif
