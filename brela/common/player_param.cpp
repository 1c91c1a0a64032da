/*
 * Holds the player_param settings as plain fields, filled with defaults and then overwritten from
 * a server message. A map ties each parameter name to the address of its field, and both the named
 * message format and toStr() work through that map. parse() picks the format by protocol version:
 * named values from 8.0 on, and a fixed sequence of values before that. Whichever path ran, it
 * then checks the player type count, because other code sizes its tables by it.
 */
#include <brela/common/player_param.h>

#include <brela/param/param_map.h>
#include <brela/param/rcss_param_parser.h>
#include <brela/util/read_value.h>

#include <iostream>
#include <sstream>

namespace brela {

// Every field has a defined value before createMap() passes its address to the map.
PlayerParam::PlayerParam()
    : M_param_map(new ParamMap("player_param"))
{
    setDefaultParam();
    createMap();
}

PlayerParam::~PlayerParam() {}

// The object is built on the first call and shared by all callers; the language makes that first
// construction happen once even if threads race for it.
PlayerParam& PlayerParam::instance()
{
    static PlayerParam s_instance;
    return s_instance;
}

// These values matter after parsing too: the older message format carries no
// allow_mult_default_type, random_seed or new_ parameters, so those fields keep what they held
// before.
void PlayerParam::setDefaultParam()
{
    M_player_types = DEFAULT_PLAYER_TYPES;
    M_subs_max = DEFAULT_SUBS_MAX;
    M_pt_max = DEFAULT_PT_MAX;
    M_allow_mult_default_type = DEFAULT_ALLOW_MULT_DEFAULT_TYPE;
    M_player_speed_max_delta_min = DEFAULT_PLAYER_SPEED_MAX_DELTA_MIN;
    M_player_speed_max_delta_max = DEFAULT_PLAYER_SPEED_MAX_DELTA_MAX;
    M_stamina_inc_max_delta_factor = DEFAULT_STAMINA_INC_MAX_DELTA_FACTOR;
    M_player_decay_delta_min = DEFAULT_PLAYER_DECAY_DELTA_MIN;
    M_player_decay_delta_max = DEFAULT_PLAYER_DECAY_DELTA_MAX;
    M_inertia_moment_delta_factor = DEFAULT_INERTIA_MOMENT_DELTA_FACTOR;
    M_dash_power_rate_delta_min = DEFAULT_DASH_POWER_RATE_DELTA_MIN;
    M_dash_power_rate_delta_max = DEFAULT_DASH_POWER_RATE_DELTA_MAX;
    M_player_size_delta_factor = DEFAULT_PLAYER_SIZE_DELTA_FACTOR;
    M_kickable_margin_delta_min = DEFAULT_KICKABLE_MARGIN_DELTA_MIN;
    M_kickable_margin_delta_max = DEFAULT_KICKABLE_MARGIN_DELTA_MAX;
    M_kick_rand_delta_factor = DEFAULT_KICK_RAND_DELTA_FACTOR;
    M_extra_stamina_delta_min = DEFAULT_EXTRA_STAMINA_DELTA_MIN;
    M_extra_stamina_delta_max = DEFAULT_EXTRA_STAMINA_DELTA_MAX;
    M_effort_max_delta_factor = DEFAULT_EFFORT_MAX_DELTA_FACTOR;
    M_effort_min_delta_factor = DEFAULT_EFFORT_MIN_DELTA_FACTOR;
    M_random_seed = DEFAULT_RANDOM_SEED;
    M_new_dash_power_rate_delta_min = DEFAULT_NEW_DASH_POWER_RATE_DELTA_MIN;
    M_new_dash_power_rate_delta_max = DEFAULT_NEW_DASH_POWER_RATE_DELTA_MAX;
    M_new_stamina_inc_max_delta_factor = DEFAULT_NEW_STAMINA_INC_MAX_DELTA_FACTOR;
}

// The map gets addresses inside this very object, so it is tied to this instance. A new parameter
// needs an entry here as well as a default above; without the entry, neither the named format nor
// toStr() can reach it.
void PlayerParam::createMap()
{
    M_param_map->add()                                                              //
        ("player_types", "", &M_player_types, "")                                   //
        ("subs_max", "", &M_subs_max, "")                                           //
        ("pt_max", "", &M_pt_max, "")                                               //
        ("allow_mult_default_type", "", &M_allow_mult_default_type, "")             //
        ("player_speed_max_delta_min", "", &M_player_speed_max_delta_min, "")       //
        ("player_speed_max_delta_max", "", &M_player_speed_max_delta_max, "")       //
        ("stamina_inc_max_delta_factor", "", &M_stamina_inc_max_delta_factor, "")   //
        ("player_decay_delta_min", "", &M_player_decay_delta_min, "")               //
        ("player_decay_delta_max", "", &M_player_decay_delta_max, "")               //
        ("inertia_moment_delta_factor", "", &M_inertia_moment_delta_factor, "")     //
        ("dash_power_rate_delta_min", "", &M_dash_power_rate_delta_min, "")         //
        ("dash_power_rate_delta_max", "", &M_dash_power_rate_delta_max, "")         //
        ("player_size_delta_factor", "", &M_player_size_delta_factor, "")           //
        ("kickable_margin_delta_min", "", &M_kickable_margin_delta_min, "")         //
        ("kickable_margin_delta_max", "", &M_kickable_margin_delta_max, "")         //
        ("kick_rand_delta_factor", "", &M_kick_rand_delta_factor, "")               //
        ("extra_stamina_delta_min", "", &M_extra_stamina_delta_min, "")             //
        ("extra_stamina_delta_max", "", &M_extra_stamina_delta_max, "")             //
        ("effort_max_delta_factor", "", &M_effort_max_delta_factor, "")             //
        ("effort_min_delta_factor", "", &M_effort_min_delta_factor, "")             //
        ("random_seed", "", &M_random_seed, "")                                     //
        ("new_dash_power_rate_delta_min", "", &M_new_dash_power_rate_delta_min, "") //
        ("new_dash_power_rate_delta_max", "", &M_new_dash_power_rate_delta_max, "") //
        ("new_stamina_inc_max_delta_factor", "", &M_new_stamina_inc_max_delta_factor, "");
}

// Returns false for a null message or a failed read. A failure does not roll back the fields, so
// values read before the bad one may already have changed.
bool PlayerParam::parse(const char* msg, const double& version)
{
    if (!msg) {
        return false;
    }

    // Saved first because both formats write straight into the member, leaving no other copy to
    // return to.
    const int old_player_types = M_player_types;
    bool result = false;
    if (version >= 8.0) {
        RCSSParamParser parser(msg);
        result = parser.parse(*M_param_map);
    }
    else {
        result = parseV7(msg);
    }

    // The count sizes per-type tables of the world model and bounds every type loop; a wire
    // value in the millions would exhaust memory, so it is refused like an unreadable value.
    if (M_player_types > MAX_PLAYER_TYPES) {
        std::cerr << "***ERROR*** PlayerParam. player_types out of range: " << M_player_types
                  << ", kept " << old_player_types << std::endl;
        // Only the count is restored; the other values from the same message stay, and the return
        // value still reports just whether the text could be read.
        M_player_types = old_player_types;
    }
    return result;
}

// Reads values by position, so they carry no names and one missing value would shift all that
// follow. The sequence is a head word, three integers and sixteen reals.
bool PlayerParam::parseV7(const char* msg)
{
    std::istringstream is(msg);

    // Takes the first word, up to a space, only to step past it; its content is not checked.
    std::string head;
    is >> head;

    // The order of entries in these two arrays is the order on the wire. Moving one would silently
    // put values into the wrong fields.
    int* const ints[] = {&M_player_types, &M_subs_max, &M_pt_max};
    double* const reals[] = {
        &M_player_speed_max_delta_min,   &M_player_speed_max_delta_max,
        &M_stamina_inc_max_delta_factor, &M_player_decay_delta_min,
        &M_player_decay_delta_max,       &M_inertia_moment_delta_factor,
        &M_dash_power_rate_delta_min,    &M_dash_power_rate_delta_max,
        &M_player_size_delta_factor,     &M_kickable_margin_delta_min,
        &M_kickable_margin_delta_max,    &M_kick_rand_delta_factor,
        &M_extra_stamina_delta_min,      &M_extra_stamina_delta_max,
        &M_effort_max_delta_factor,      &M_effort_min_delta_factor,
    };

    for (int* field : ints) {
        if (!detail::readValue(is, field)) {
            // Stops at the first unreadable value; the fields after it keep their earlier values.
            return false;
        }
    }
    for (double* field : reals) {
        if (!detail::readValue(is, field)) {
            return false;
        }
    }

    // good() is also false once reading has hit the end of the text, so the last number needs
    // something after it, such as the closing parenthesis.
    return is.good();
}

// Uses the same map as the named format, so the text reflects the current field values, including
// defaults that no message has replaced.
std::string PlayerParam::toStr() const
{
    return toParamMessage("player_param", *M_param_map);
}

} // namespace brela
