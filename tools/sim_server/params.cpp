/*
 * Builds the text of the server_param, player_param and player_type messages and the numbers that
 * stand behind it. A ParamSet starts from a table of ordered name and value texts, takes changes
 * through set, and gives out numbers through real by parsing that same text. The named form prints
 * a set directly, while the positional form first goes through serverParamPositional or
 * playerParamPositional, which pick, order and derive the values, and then through
 * positionalMessage. makePlayerTypes copies numbers out of both sets, so a setting must be changed
 * before that call to reach the player types.
 */
#include "params.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace simserver {

namespace {

// Names and values in the order and form of a real server's message. The flag marks the names
// that a version 8 client was sent as well.
std::vector<ParamSet::Entry> serverParamTable()
{
    // Values are text and go into the messages as they stand, so string parameters carry their own
    // double quotes: game_log_dir prints as (game_log_dir "./"). ParamSet::real parses from the
    // front of the text and yields 0 for such a quoted value. The positional form looks values up
    // by name, so renaming an entry here without its twin in SERVER_POSITIONAL turns that position
    // into 0.
    return {
        {"audio_cut_dist", "50", true},
        {"auto_mode", "0", false},
        {"back_dash_rate", "0.7", false},
        {"back_passes", "1", true},
        {"ball_accel_max", "2.7", true},
        {"ball_decay", "0.94", true},
        {"ball_rand", "0.05", true},
        {"ball_size", "0.085", true},
        {"ball_speed_max", "3", true},
        {"ball_stuck_area", "3", false},
        {"ball_weight", "0.2", true},
        {"catch_ban_cycle", "5", true},
        {"catch_probability", "1", true},
        {"catchable_area_l", "1.2", true},
        {"catchable_area_w", "1", true},
        {"ckick_margin", "1", true},
        {"clang_advice_win", "1", true},
        {"clang_define_win", "1", true},
        {"clang_del_win", "1", true},
        {"clang_info_win", "1", true},
        {"clang_mess_delay", "50", true},
        {"clang_mess_per_cycle", "1", true},
        {"clang_meta_win", "1", true},
        {"clang_rule_win", "1", true},
        {"clang_win_size", "300", true},
        {"coach", "1", true},
        {"coach_port", "16001", true},
        {"coach_w_referee", "1", true},
        {"connect_wait", "300", false},
        {"control_radius", "2", true},
        {"dash_angle_step", "1", false},
        {"dash_power_rate", "0.006", true},
        {"drop_ball_time", "100", true},
        {"effort_dec", "0.005", true},
        {"effort_dec_thr", "0.3", true},
        {"effort_inc", "0.01", true},
        {"effort_inc_thr", "0.6", true},
        {"effort_init", "1", true},
        {"effort_min", "0.6", true},
        {"extra_half_time", "100", false},
        {"extra_stamina", "50", false},
        {"forbid_kick_off_offside", "1", true},
        {"free_kick_faults", "1", true},
        {"freeform_send_period", "20", true},
        {"freeform_wait_period", "600", true},
        {"fullstate_l", "1", true},
        {"fullstate_r", "1", true},
        {"game_log_compression", "0", true},
        {"game_log_dated", "1", true},
        {"game_log_dir", "\"./\"", true},
        {"game_log_fixed", "0", true},
        {"game_log_fixed_name", "\"rcssserver\"", true},
        {"game_log_version", "6", true},
        {"game_logging", "0", true},
        {"game_over_wait", "100", false},
        {"goal_width", "14.02", true},
        {"goalie_max_moves", "2", true},
        {"half_time", "300", true},
        {"hear_decay", "1", true},
        {"hear_inc", "1", true},
        {"hear_max", "1", true},
        {"inertia_moment", "5", true},
        {"keepaway", "0", false},
        {"keepaway_length", "20", false},
        {"keepaway_log_dated", "1", false},
        {"keepaway_log_dir", "\"./\"", false},
        {"keepaway_log_fixed", "0", false},
        {"keepaway_log_fixed_name", "\"rcssserver\"", false},
        {"keepaway_logging", "0", false},
        {"keepaway_start", "-1", false},
        {"keepaway_width", "20", false},
        {"kick_off_wait", "100", false},
        {"kick_power_rate", "0.027", true},
        {"kick_rand", "0.1", true},
        {"kick_rand_factor_l", "1", true},
        {"kick_rand_factor_r", "1", true},
        {"kickable_margin", "0.7", true},
        {"landmark_file", "\"~/.rcssserver-landmark.xml\"", true},
        {"log_date_format", "\"%Y%m%d%H%M%S-\"", true},
        {"log_times", "0", true},
        {"max_back_tackle_power", "0", false},
        {"max_dash_angle", "180", false},
        {"max_dash_power", "100", false},
        {"max_goal_kicks", "3", true},
        {"max_tackle_power", "100", false},
        {"maxmoment", "180", true},
        {"maxneckang", "90", true},
        {"maxneckmoment", "180", true},
        {"maxpower", "100", true},
        {"min_dash_angle", "-180", false},
        {"min_dash_power", "0", false},
        {"minmoment", "-180", true},
        {"minneckang", "-90", true},
        {"minneckmoment", "-180", true},
        {"minpower", "-100", true},
        {"nr_extra_halfs", "2", false},
        {"nr_normal_halfs", "2", false},
        {"offside_active_area_size", "2.5", true},
        {"offside_kick_margin", "9.15", true},
        {"olcoach_port", "16002", true},
        {"old_coach_hear", "0", true},
        {"pen_allow_mult_kicks", "1", false},
        {"pen_before_setup_wait", "10", false},
        {"pen_coach_moves_players", "1", false},
        {"pen_dist_x", "42.5", false},
        {"pen_max_extra_kicks", "5", false},
        {"pen_max_goalie_dist_x", "14", false},
        {"pen_nr_kicks", "5", false},
        {"pen_random_winner", "0", false},
        {"pen_ready_wait", "10", false},
        {"pen_setup_wait", "70", false},
        {"pen_taken_wait", "150", false},
        {"penalty_shoot_outs", "1", false},
        {"player_accel_max", "1", true},
        {"player_decay", "0.4", true},
        {"player_rand", "0.1", true},
        {"player_size", "0.3", true},
        {"player_speed_max", "1.05", true},
        {"player_speed_max_min", "0.75", false},
        {"player_weight", "60", true},
        {"point_to_ban", "5", true},
        {"point_to_duration", "20", true},
        {"port", "16000", true},
        {"prand_factor_l", "1", true},
        {"prand_factor_r", "1", true},
        {"profile", "0", true},
        {"proper_goal_kicks", "0", true},
        {"quantize_step", "0.1", true},
        {"quantize_step_l", "0.01", true},
        {"record_messages", "0", true},
        {"recover_dec", "0.002", true},
        {"recover_dec_thr", "0.3", true},
        {"recover_init", "1", false},
        {"recover_min", "0.5", true},
        {"recv_step", "10", true},
        {"say_coach_cnt_max", "128", true},
        {"say_coach_msg_size", "128", true},
        {"say_msg_size", "10", true},
        {"send_comms", "0", true},
        {"send_step", "150", true},
        {"send_vi_step", "100", true},
        {"sense_body_step", "100", true},
        {"side_dash_rate", "0.4", false},
        {"simulator_step", "100", true},
        {"slow_down_factor", "1", true},
        {"slowness_on_top_for_left_team", "1", true},
        {"slowness_on_top_for_right_team", "1", true},
        {"stamina_capacity", "130600", false},
        {"stamina_inc_max", "45", true},
        {"stamina_max", "8000", true},
        {"start_goal_l", "0", true},
        {"start_goal_r", "0", true},
        {"stopped_ball_vel", "0.01", true},
        {"synch_micro_sleep", "1", true},
        {"synch_mode", "0", true},
        {"synch_offset", "60", true},
        {"synch_see_offset", "0", false},
        {"tackle_back_dist", "0", true},
        {"tackle_cycles", "10", true},
        {"tackle_dist", "2", true},
        {"tackle_exponent", "6", true},
        {"tackle_power_rate", "0.027", true},
        {"tackle_width", "1.25", true},
        {"team_actuator_noise", "0", true},
        {"team_l_start", "\"\"", false},
        {"team_r_start", "\"\"", false},
        {"text_log_compression", "0", true},
        {"text_log_dated", "1", true},
        {"text_log_dir", "\"./\"", true},
        {"text_log_fixed", "0", true},
        {"text_log_fixed_name", "\"rcssserver\"", true},
        {"text_logging", "0", true},
        {"use_offside", "1", true},
        {"verbose", "0", true},
        {"visible_angle", "90", true},
        {"visible_distance", "3", true},
        {"wind_ang", "0", true},
        {"wind_dir", "0", true},
        {"wind_force", "0", true},
        {"wind_none", "0", true},
        {"wind_rand", "0", true},
        {"wind_random", "0", true},
    };
}

// makePlayerTypes draws from the new_dash_power_rate_delta pair and
// new_stamina_inc_max_delta_factor. The entries of the same names without new_ are sent but have
// no part in that calculation, so changing them alters the message and leaves the generated types
// as they were.
std::vector<ParamSet::Entry> playerParamTable()
{
    return {
        {"allow_mult_default_type", "0", false},
        {"dash_power_rate_delta_max", "0", true},
        {"dash_power_rate_delta_min", "0", true},
        {"effort_max_delta_factor", "-0.004", true},
        {"effort_min_delta_factor", "-0.004", true},
        {"extra_stamina_delta_max", "50", true},
        {"extra_stamina_delta_min", "0", true},
        {"inertia_moment_delta_factor", "25", true},
        {"kick_rand_delta_factor", "1", true},
        {"kickable_margin_delta_max", "0.1", true},
        {"kickable_margin_delta_min", "-0.1", true},
        {"new_dash_power_rate_delta_max", "0.0008", true},
        {"new_dash_power_rate_delta_min", "-0.0012", true},
        {"new_stamina_inc_max_delta_factor", "-6000", true},
        {"player_decay_delta_max", "0.1", true},
        {"player_decay_delta_min", "-0.1", true},
        {"player_size_delta_factor", "-100", true},
        {"player_speed_max_delta_max", "0", true},
        {"player_speed_max_delta_min", "0", true},
        {"player_types", "18", true},
        {"pt_max", "1", true},
        {"random_seed", "-1", true},
        {"stamina_inc_max_delta_factor", "0", true},
        {"subs_max", "3", true},
    };
}

// Positional server_param: a name of the named form, or a value only this form carries.
struct Positional
{
    const char* name;
    const char* fixed; // null: the named value
};

const Positional SERVER_POSITIONAL[] = {
    {"goal_width", nullptr},
    {"inertia_moment", nullptr},
    {"player_size", nullptr},
    {"player_decay", nullptr},
    {"player_rand", nullptr},
    {"player_weight", nullptr},
    {"player_speed_max", nullptr},
    {"player_accel_max", nullptr},
    {"stamina_max", nullptr},
    {"stamina_inc_max", nullptr},
    {"recover_init", nullptr},
    {"recover_dec_thr", nullptr},
    {"recover_min", nullptr},
    {"recover_dec", nullptr},
    {"effort_init", nullptr},
    {"effort_dec_thr", nullptr},
    {"effort_min", nullptr},
    {"effort_dec", nullptr},
    {"effort_inc_thr", nullptr},
    {"effort_inc", nullptr},
    {"kick_rand", nullptr},
    {"team_actuator_noise", nullptr},
    {"prand_factor_l", nullptr},
    {"prand_factor_r", nullptr},
    {"kick_rand_factor_l", nullptr},
    {"kick_rand_factor_r", nullptr},
    {"ball_size", nullptr},
    {"ball_decay", nullptr},
    {"ball_rand", nullptr},
    {"ball_weight", nullptr},
    {"ball_speed_max", nullptr},
    {"ball_accel_max", nullptr},
    {"dash_power_rate", nullptr},
    {"kick_power_rate", nullptr},
    {"kickable_margin", nullptr},
    {"control_radius", nullptr},
    {"control_radius_width", ""}, // derived below
    {"maxpower", nullptr},
    {"minpower", nullptr},
    {"maxmoment", nullptr},
    {"minmoment", nullptr},
    {"maxneckmoment", nullptr},
    {"minneckmoment", nullptr},
    {"maxneckang", nullptr},
    {"minneckang", nullptr},
    {"visible_angle", nullptr},
    {"visible_distance", nullptr},
    {"wind_dir", nullptr},
    {"wind_force", nullptr},
    {"wind_ang", nullptr},
    {"wind_rand", nullptr},
    {"kickable_area", ""}, // derived below
    {"catchable_area_l", nullptr},
    {"catchable_area_w", nullptr},
    {"catch_probability", nullptr},
    {"goalie_max_moves", nullptr},
    {"ckick_margin", nullptr},
    {"offside_active_area_size", nullptr},
    {"wind_none", nullptr},
    {"wind_random", nullptr},
    {"say_coach_cnt_max", nullptr},
    {"say_coach_msg_size", nullptr},
    {"clang_win_size", nullptr},
    {"clang_define_win", nullptr},
    {"clang_meta_win", nullptr},
    {"clang_advice_win", nullptr},
    {"clang_info_win", nullptr},
    {"clang_mess_delay", nullptr},
    {"clang_mess_per_cycle", nullptr},
    {"half_time", ""}, // derived below: this form counts cycles, the named form seconds
    {"simulator_step", nullptr},
    {"send_step", nullptr},
    {"recv_step", nullptr},
    {"sense_body_step", nullptr},
    {"lcm_step", "300"},
    {"say_msg_size", nullptr},
    {"hear_max", nullptr},
    {"hear_inc", nullptr},
    {"hear_decay", nullptr},
    {"catch_ban_cycle", nullptr},
    {"slow_down_factor", nullptr},
    {"use_offside", nullptr},
    {"forbid_kick_off_offside", nullptr},
    {"offside_kick_margin", nullptr},
    {"audio_cut_dist", nullptr},
    {"quantize_step", nullptr},
    {"quantize_step_l", nullptr},
    {"dir_quantize_step", "-1"},
    {"dist_quantize_step_l", "-1"},
    {"dist_quantize_step_r", "-1"},
    {"landmark_dist_quantize_step_l", "-1"},
    {"landmark_dist_quantize_step_r", "-1"},
    {"dir_quantize_step_l", "-1"},
    {"dir_quantize_step_r", "-1"},
    {"coach", nullptr},
    {"coach_w_referee", nullptr},
    {"old_coach_hear", nullptr},
    {"send_vi_step", nullptr},
    {"start_goal_l", nullptr},
    {"start_goal_r", nullptr},
    {"fullstate_l", nullptr},
    {"fullstate_r", nullptr},
    {"drop_ball_time", nullptr},
};

// Order is the meaning here too: the defaults print as 18 3 1 0 0 0 -0.1 0.1 25 and so on. A name
// that playerParamTable lacks would go out as 0 instead of failing, so a misspelling here is
// silent.
const char* const PLAYER_POSITIONAL[] = {
    "player_types",
    "subs_max",
    "pt_max",
    "player_speed_max_delta_min",
    "player_speed_max_delta_max",
    "stamina_inc_max_delta_factor",
    "player_decay_delta_min",
    "player_decay_delta_max",
    "inertia_moment_delta_factor",
    "dash_power_rate_delta_min",
    "dash_power_rate_delta_max",
    "player_size_delta_factor",
    "kickable_margin_delta_min",
    "kickable_margin_delta_max",
    "kick_rand_delta_factor",
    "extra_stamina_delta_min",
    "extra_stamina_delta_max",
    "effort_max_delta_factor",
    "effort_min_delta_factor",
};

// The value the trainer will read back from the printed text.
double rounded(double value)
{
    // A trip through the text drops the digits that printing drops, so 1.0/3 becomes 0.333333.
    // Without it the simulator would calculate with slightly different numbers than the ones it
    // announces.
    return std::strtod(formatNumber(value).c_str(), nullptr);
}

} // namespace

std::string formatNumber(double value)
{
    // The longest %g output is a short mantissa with sign and exponent, such as -1.23457e-308, so
    // 32 bytes leave ample room.
    char buf[32];
    // %g keeps six significant digits and strips trailing zeros: 3.0 prints as 3 and 0.00612345678
    // as 0.00612346. Whole numbers of up to six digits stay exact, such as 130600, but 1234567
    // turns into 1.23457e+06.
    std::snprintf(buf, sizeof(buf), "%g", value);
    return buf;
}

// The order of entries is kept as given and becomes the order of the named message.
ParamSet::ParamSet(const char* head, std::vector<Entry> entries)
    : M_head(head)
    , M_entries(std::move(entries))
{}

// A linear search in which the first of two equal names would win. The pointer refers to the text
// inside the set, so it must not outlive the set, and a later set on that name changes what it
// points to. Null means the name is unknown.
const std::string* ParamSet::find(const std::string& name) const
{
    for (const Entry& e : M_entries) {
        if (e.name == name) {
            return &e.value;
        }
    }
    return nullptr;
}

// Replaces the text of an existing entry and never adds one, so the list of names and their order
// in the message stay fixed. False tells the caller that the name is unknown and nothing was
// changed. The text is not checked: a string value must come with its quotes.
bool ParamSet::set(const std::string& name, const std::string& value)
{
    for (Entry& e : M_entries) {
        if (e.name == name) {
            e.value = value;
            return true;
        }
    }
    return false;
}

// The number is stored in its printed form, so real returns the rounded value afterwards: setting
// 0.12345678 reads back as 0.123457.
bool ParamSet::set(const std::string& name, double value)
{
    return set(name, formatNumber(value));
}

// An unknown name gives 0.0, the same as a parameter whose value is 0; use find where the
// difference matters.
double ParamSet::real(const std::string& name) const
{
    const std::string* value = find(name);
    return value ? std::strtod(value->c_str(), nullptr) : 0.0;
}

std::string ParamSet::namedMessage(double version) const
{
    // The named form has a space after the head and none between the entries: (server_param
    // (audio_cut_dist 50)(back_passes 1) and so on for version 8.
    std::string msg = "(" + M_head + " ";
    for (const Entry& e : M_entries) {
        // Clients below version 9 get just the entries flagged in_v8. With version 8 auto_mode is
        // left out, with version 9 it is sent. This threshold differs from the one in
        // PlayerTypeValues::message, which switches form at 8.
        if (version < 9.0 && !e.in_v8) {
            continue;
        }
        msg += '(';
        msg += e.name;
        msg += ' ';
        msg += e.value;
        msg += ')';
    }
    msg += ')';
    return msg;
}

// Uses just the head of this set; the values come from the caller, in the order they are to be
// printed. They should be the list derived from the same set, or the head and the numbers will not
// belong together. An empty list gives the head alone in parentheses.
std::string ParamSet::positionalMessage(const std::vector<std::string>& values) const
{
    std::string msg = "(" + M_head;
    for (const std::string& v : values) {
        msg += ' ';
        msg += v;
    }
    msg += ')';
    return msg;
}

ParamSet makeServerParams()
{
    return ParamSet("server_param", serverParamTable());
}

ParamSet makePlayerParams()
{
    return ParamSet("player_param", playerParamTable());
}

// Walks SERVER_POSITIONAL and pushes exactly one text per entry, which keeps the positions right
// whatever branch is taken. Values are read from sparam at the time of the call, so changes made
// with set show up both in the copied and in the derived ones.
std::vector<std::string> serverParamPositional(const ParamSet& sparam)
{
    std::vector<std::string> values;
    for (const Positional& p : SERVER_POSITIONAL) {
        const std::string name = p.name;
        if (name == "control_radius_width") {
            // The width of the ring around a player's body: 2 - 0.3 gives 1.7 with the defaults.
            values.push_back(
                formatNumber(sparam.real("control_radius") - sparam.real("player_size")));
        }
        else if (name == "half_time") {
            // Seconds become milliseconds and are divided by the cycle length: 300 * 1000 / 100
            // gives 3000 cycles. A part cycle is dropped, so a step of 70 gives 4285. The check on
            // step avoids a division by zero, for a missing step as well, and falls back to 3000.
            // The cast to an integer keeps a large count from being printed with an exponent.
            const double step = sparam.real("simulator_step");
            values.push_back(std::to_string(static_cast<long long>(
                step > 0.0 ? std::floor(sparam.real("half_time") * 1000.0 / step) : 3000.0)));
        }
        else if (name == "kickable_area") {
            // The same sum as PlayerTypeValues::kickableArea, here for the default player: 0.7 +
            // 0.085 + 0.3 gives 1.085. A change to one formula belongs in the other too.
            values.push_back(formatNumber(sparam.real("kickable_margin") +
                                          sparam.real("ball_size") + sparam.real("player_size")));
        }
        else if (p.fixed) {
            values.push_back(p.fixed);
        }
        else {
            // The stored text is copied without parsing, so it matches the named form digit for
            // digit. A missing name still fills its place with 0, because skipping it would move
            // the later values one position forward.
            const std::string* value = sparam.find(name);
            values.push_back(value ? *value : "0");
        }
    }
    return values;
}

// Nothing is derived for player_param, so this is a plain lookup in list order, again with 0
// holding the place of a missing name.
std::vector<std::string> playerParamPositional(const ParamSet& pparam)
{
    std::vector<std::string> values;
    for (const char* name : PLAYER_POSITIONAL) {
        const std::string* value = pparam.find(name);
        values.push_back(value ? *value : "0");
    }
    return values;
}

// The speed a player can really reach by dashing at full power, which may lie below the declared
// limit. With the default type and a power of 100, accel is 1 * 100 * 0.006 = 0.6, and 0.6 / (1 -
// 0.4) gives 1.0, less than player_speed_max at 1.05.
double PlayerTypeValues::realSpeedMax(double max_dash_power) const
{
    // effort_max stands for a fully rested player, so the result is an upper bound; a tired player
    // with less effort gets less from the same dash.
    const double accel = effort_max * max_dash_power * dash_power_rate;
    // Adding accel each cycle while keeping the fraction player_decay of the speed settles at
    // accel / (1 - player_decay). With a decay of 1 or more there is no such limit and the
    // division would give infinity or a negative speed, so the declared maximum is taken instead.
    const double top = player_decay < 1.0 ? accel / (1.0 - player_decay) : player_speed_max;
    return std::min(top, player_speed_max);
}

// Measured between the centres of player and ball, which is why both radii are added to the
// margin. The ball's size is an argument because it belongs to the server parameters and not to
// the player type.
double PlayerTypeValues::kickableArea(double ball_size) const
{
    return player_size + kickable_margin + ball_size;
}

// Versions from 8 on get names, older ones bare values in the same order. The default type prints
// as (player_type (id 0)(player_speed_max 1.05) and so on, or as (player_type 0 1.05 45 0.4 5
// 0.006 0.3 0.7 0.1 50 1 0.6).
std::string PlayerTypeValues::message(double version) const
{
    // This order is the positional form itself, and it must match S_names entry by entry, or
    // version 8 clients would read a value under the wrong name.
    const double values[] = {player_speed_max, stamina_inc_max, player_decay,    inertia_moment,
                             dash_power_rate,  player_size,     kickable_margin, kick_rand,
                             extra_stamina,    effort_max,      effort_min};
    static const char* const S_names[] = {
        "player_speed_max", "stamina_inc_max", "player_decay",    "inertia_moment",
        "dash_power_rate",  "player_size",     "kickable_margin", "kick_rand",
        "extra_stamina",    "effort_max",      "effort_min",
    };

    std::string msg = "(player_type ";
    if (version >= 8.0) {
        msg += "(id " + std::to_string(id) + ")";
        // The 11 is the length of both arrays. A new field needs an entry in each and a higher
        // count here; the loop for older versions follows the array by itself.
        for (int i = 0; i < 11; ++i) {
            msg += '(';
            msg += S_names[i];
            msg += ' ';
            msg += formatNumber(values[i]);
            msg += ')';
        }
    }
    else {
        msg += std::to_string(id);
        for (const double v : values) {
            msg += ' ';
            msg += formatNumber(v);
        }
    }
    msg += ')';
    return msg;
}

// Type 0 is the plain server player, and the others are drawn around it. For each drawn type
// rng.uniform is called five times in a fixed order: speed, decay, dash, kick, stamina. Adding,
// removing or reordering a call changes the types that a given seed produces, and also what later
// users of the same rng get. The default 18 types take 17 * 5 = 85 calls.
std::vector<PlayerTypeValues> makePlayerTypes(const ParamSet& sparam, const ParamSet& pparam,
                                              Rng& rng)
{
    // The base numbers are not passed through rounded, as they are parsed from the parameter text
    // already.
    PlayerTypeValues base;
    base.id = 0;
    base.player_speed_max = sparam.real("player_speed_max");
    base.stamina_inc_max = sparam.real("stamina_inc_max");
    base.player_decay = sparam.real("player_decay");
    base.inertia_moment = sparam.real("inertia_moment");
    base.dash_power_rate = sparam.real("dash_power_rate");
    base.player_size = sparam.real("player_size");
    base.kickable_margin = sparam.real("kickable_margin");
    base.kick_rand = sparam.real("kick_rand");
    base.extra_stamina = sparam.real("extra_stamina");
    // The server parameters have no effort_max; the effort a player starts with serves as its
    // upper limit.
    base.effort_max = sparam.real("effort_init");
    base.effort_min = sparam.real("effort_min");

    // The count includes type 0, so 18 gives the ids 0 to 17. Type 0 is pushed before the loop, so
    // a count of 1, 0 or less, or a missing player_types, still yields one type. An id equals its
    // index in the returned vector.
    const int count = static_cast<int>(pparam.real("player_types"));
    std::vector<PlayerTypeValues> types;
    types.push_back(base);
    for (int id = 1; id < count; ++id) {
        // Starting from a copy means that what is not drawn stays at the default: player_size is
        // the same for all types, and player_size_delta_factor is not applied.
        PlayerTypeValues t = base;
        t.id = id;

        const double speed_delta = rng.uniform(pparam.real("player_speed_max_delta_min"),
                                               pparam.real("player_speed_max_delta_max"));
        t.player_speed_max = rounded(base.player_speed_max + speed_delta);

        // One draw moves two values together, so a gain is paid for elsewhere. A delta of 0.05
        // gives a decay of 0.45, which keeps more speed, and an inertia moment of 5 + 0.05 * 25 =
        // 6.25, which makes turning at speed harder.
        const double decay_delta = rng.uniform(pparam.real("player_decay_delta_min"),
                                               pparam.real("player_decay_delta_max"));
        t.player_decay = rounded(base.player_decay + decay_delta);
        // The unrounded delta is used on purpose of precision in the second value; each result is
        // rounded once, on its own.
        t.inertia_moment =
            rounded(base.inertia_moment + decay_delta * pparam.real("inertia_moment_delta_factor"));

        // Stronger dashes cost recovery, as the factor is negative: a delta of 0.0005 gives a
        // dash_power_rate of 0.0065 and a stamina_inc_max of 45 - 0.0005 * 6000 = 42.
        const double dash_delta = rng.uniform(pparam.real("new_dash_power_rate_delta_min"),
                                              pparam.real("new_dash_power_rate_delta_max"));
        t.dash_power_rate = rounded(base.dash_power_rate + dash_delta);
        t.stamina_inc_max = rounded(base.stamina_inc_max +
                                    dash_delta * pparam.real("new_stamina_inc_max_delta_factor"));

        // A longer reach comes with a less accurate kick: a delta of 0.1 gives a margin of 0.8 and
        // a kick_rand of 0.2, while -0.1 gives 0.6 and 0.
        const double kick_delta = rng.uniform(pparam.real("kickable_margin_delta_min"),
                                              pparam.real("kickable_margin_delta_max"));
        t.kickable_margin = rounded(base.kickable_margin + kick_delta);
        t.kick_rand = rounded(base.kick_rand + kick_delta * pparam.real("kick_rand_delta_factor"));

        // More reserve stamina lowers both effort limits by the same amount while their two
        // factors are equal. A delta of 25 gives an extra_stamina of 75, an effort_max of 1 - 0.1
        // = 0.9 and an effort_min of 0.6 - 0.1 = 0.5.
        const double stamina_delta = rng.uniform(pparam.real("extra_stamina_delta_min"),
                                                 pparam.real("extra_stamina_delta_max"));
        t.extra_stamina = rounded(base.extra_stamina + stamina_delta);
        t.effort_max =
            rounded(base.effort_max + stamina_delta * pparam.real("effort_max_delta_factor"));
        t.effort_min =
            rounded(base.effort_min + stamina_delta * pparam.real("effort_min_delta_factor"));

        types.push_back(t);
    }
    return types;
}

} // namespace simserver
