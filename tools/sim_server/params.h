#ifndef SIM_SERVER_PARAMS_H
#define SIM_SERVER_PARAMS_H

#include "rng.h"

#include <string>
#include <vector>

namespace simserver {

/*!
  \brief the parameter sets announced after registration, and the values the match runs on.

  The defaults are those a real server announced in the captured sessions; the match reads its
  physics from here, so what the trainer is told is what the simulator uses.
*/
class ParamSet
{
public:
    struct Entry
    {
        std::string name;
        std::string value; //!< as written in the named form
        bool in_v8;        //!< also announced to a version 8 client
    };

private:
    std::string M_head; //!< "server_param" or "player_param"
    std::vector<Entry> M_entries;

public:
    ParamSet(const char* head, std::vector<Entry> entries);

    //! replaces the text of a known parameter; false for an unknown name
    bool set(const std::string& name, const std::string& value);
    bool set(const std::string& name, double value);

    //! the value of a parameter as a number; 0 for an unknown name
    double real(const std::string& name) const;

    //! the named form: "(head (name value)(name value)...)", fewer names before version 9
    std::string namedMessage(double version) const;

    //! the positional form: "(head v1 v2 ...)" with the values of names, in that order
    std::string positionalMessage(const std::vector<std::string>& values) const;

    const std::string* find(const std::string& name) const;
};

ParamSet makeServerParams();
ParamSet makePlayerParams();

//! the values of the positional server_param message (before version 8), in order
std::vector<std::string> serverParamPositional(const ParamSet& sparam);
//! the values of the positional player_param message, in order
std::vector<std::string> playerParamPositional(const ParamSet& pparam);

//! one heterogeneous player type, with the attributes in message order
struct PlayerTypeValues
{
    int id = 0;
    double player_speed_max = 0.0;
    double stamina_inc_max = 0.0;
    double player_decay = 0.0;
    double inertia_moment = 0.0;
    double dash_power_rate = 0.0;
    double player_size = 0.0;
    double kickable_margin = 0.0;
    double kick_rand = 0.0;
    double extra_stamina = 0.0;
    double effort_max = 0.0;
    double effort_min = 0.0;

    //! top speed of full-power dashes, within the speed limit
    double realSpeedMax(double max_dash_power) const;
    double kickableArea(double ball_size) const;

    std::string message(double version) const;
};

/*!
  \brief the default type (id 0) from the server parameters and the others drawn within the
  player parameters' ranges, as many as "player_types" says.

  Each value is rounded to what its message says, so the trainer and the match agree exactly.
*/
std::vector<PlayerTypeValues> makePlayerTypes(const ParamSet& sparam, const ParamSet& pparam,
                                              Rng& rng);

//! a number the way the server writes it: six significant digits, no trailing zeros
std::string formatNumber(double value);

} // namespace simserver

#endif
