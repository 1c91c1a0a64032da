// Conversions of the parameter sets to and from their game-log records. They live apart from the
// parameter classes so those do not depend on the record layouts.

#include <brela/common/player_param.h>
#include <brela/common/player_type.h>
#include <brela/common/server_param.h>
#include <brela/rcg/types.h>
#include <brela/rcg/util.h>

#include <arpa/inet.h>

#include <cmath>
#include <cstdint>

namespace brela {

// Moves three kinds of parameter sets (the server's settings, the settings for player variation
// and single player types) between their in-memory members and the fixed-size records of the game
// log. Each direction is a flat, field-by-field copy through the rcg helpers, so a read and its
// matching write must pair the same member with the same record field and use helpers of the same
// kind. Reading a ServerParam or a PlayerType ends with a call that sets up derived values, which
// must stay after the copies; PlayerParam has no such step. Writing leaves the object unchanged
// and fills a record owned by the caller.
void ServerParam::convertFrom(const rcg::server_params_t& from)
{
    // Reals sit in the record as value * 65536 in a big-endian 32-bit integer. The bytes 00 01 80
    // 00 are 98304 and give 1.5. The Int32 fields of this record go through nltohd, while its
    // Int16 fields need one of the 16-bit helpers.
    M_goal_width = rcg::nltohd(from.goal_width);
    M_inertia_moment = rcg::nltohd(from.inertia_moment);
    M_player_size = rcg::nltohd(from.player_size);
    M_player_decay = rcg::nltohd(from.player_decay);
    M_player_rand = rcg::nltohd(from.player_rand);
    M_player_weight = rcg::nltohd(from.player_weight);
    M_player_speed_max = rcg::nltohd(from.player_speed_max);
    M_player_accel_max = rcg::nltohd(from.player_accel_max);
    M_stamina_max = rcg::nltohd(from.stamina_max);
    // The record calls this field stamina_inc, without the _max of the member. convertTo() uses
    // the same pairing, so renaming on one side has to keep both methods in step.
    M_stamina_inc_max = rcg::nltohd(from.stamina_inc);
    M_recover_init = rcg::nltohd(from.recover_init);
    M_recover_dec_thr = rcg::nltohd(from.recover_dec_thr);
    M_recover_min = rcg::nltohd(from.recover_min);
    M_recover_dec = rcg::nltohd(from.recover_dec);
    M_effort_init = rcg::nltohd(from.effort_init);
    M_effort_dec_thr = rcg::nltohd(from.effort_dec_thr);
    M_effort_min = rcg::nltohd(from.effort_min);
    M_effort_dec = rcg::nltohd(from.effort_dec);
    M_effort_inc_thr = rcg::nltohd(from.effort_inc_thr);
    M_effort_inc = rcg::nltohd(from.effort_inc);
    M_kick_rand = rcg::nltohd(from.kick_rand);
    // The first Int16 among Int32 neighbours, hence the change of helper. The choice has to follow
    // the width declared in server_params_t, and here also the member's meaning as a flag rather
    // than a number.
    M_team_actuator_noise = rcg::nstohb(from.team_actuator_noise);
    M_player_rand_factor_l = rcg::nltohd(from.player_rand_factor_l);
    M_player_rand_factor_r = rcg::nltohd(from.player_rand_factor_r);
    M_kick_rand_factor_l = rcg::nltohd(from.kick_rand_factor_l);
    M_kick_rand_factor_r = rcg::nltohd(from.kick_rand_factor_r);
    M_ball_size = rcg::nltohd(from.ball_size);
    M_ball_decay = rcg::nltohd(from.ball_decay);
    M_ball_rand = rcg::nltohd(from.ball_rand);
    M_ball_weight = rcg::nltohd(from.ball_weight);
    M_ball_speed_max = rcg::nltohd(from.ball_speed_max);
    M_ball_accel_max = rcg::nltohd(from.ball_accel_max);
    M_dash_power_rate = rcg::nltohd(from.dash_power_rate);
    M_kick_power_rate = rcg::nltohd(from.kick_power_rate);
    M_kickable_margin = rcg::nltohd(from.kickable_margin);
    M_control_radius = rcg::nltohd(from.control_radius);
    // Holds the record's value only until setAdditionalParam() runs at the end of this method, so
    // a changed record field has no effect on the final member.
    M_control_radius_width = rcg::nltohd(from.control_radius_width);
    M_max_power = rcg::nltohd(from.max_power);
    M_min_power = rcg::nltohd(from.min_power);
    M_max_moment = rcg::nltohd(from.max_moment);
    M_min_moment = rcg::nltohd(from.min_moment);
    M_max_neck_moment = rcg::nltohd(from.max_neck_moment);
    M_min_neck_moment = rcg::nltohd(from.min_neck_moment);
    M_max_neck_angle = rcg::nltohd(from.max_neck_angle);
    M_min_neck_angle = rcg::nltohd(from.min_neck_angle);
    M_visible_angle = rcg::nltohd(from.visible_angle);
    M_visible_distance = rcg::nltohd(from.visible_distance);
    M_wind_dir = rcg::nltohd(from.wind_dir);
    M_wind_force = rcg::nltohd(from.wind_force);
    M_wind_angle = rcg::nltohd(from.wind_ang);
    M_wind_rand = rcg::nltohd(from.wind_rand);
    M_kickable_area = rcg::nltohd(from.kickable_area);
    M_catch_area_l = rcg::nltohd(from.catch_area_l);
    M_catch_area_w = rcg::nltohd(from.catch_area_w);
    M_catch_probability = rcg::nltohd(from.catch_probability);
    // Counts are stored as plain 16-bit integers without the fixed-point scale: a count of 2 is
    // stored as 2, whereas a real 2.0 would be stored as 131072.
    M_goalie_max_moves = rcg::nstohi(from.goalie_max_moves);
    M_corner_kick_margin = rcg::nltohd(from.corner_kick_margin);
    M_offside_active_area_size = rcg::nltohd(from.offside_active_area);
    M_wind_none = rcg::nstohb(from.wind_none);
    M_use_wind_random = rcg::nstohb(from.use_wind_random);
    M_coach_say_count_max = rcg::nstohi(from.coach_say_count_max);
    M_coach_say_msg_size = rcg::nstohi(from.coach_say_msg_size);
    M_clang_win_size = rcg::nstohi(from.clang_win_size);
    M_clang_define_win = rcg::nstohi(from.clang_define_win);
    M_clang_meta_win = rcg::nstohi(from.clang_meta_win);
    M_clang_advice_win = rcg::nstohi(from.clang_advice_win);
    M_clang_info_win = rcg::nstohi(from.clang_info_win);
    M_clang_mess_delay = rcg::nstohi(from.clang_mess_delay);
    M_clang_mess_per_cycle = rcg::nstohi(from.clang_mess_per_cycle);
    // No unit conversion takes place here or in convertTo(): the number in the record is the
    // number the member holds, whatever unit the member is kept in.
    M_half_time = rcg::nstohi(from.half_time);
    M_simulator_step = rcg::nstohi(from.simulator_step);
    M_send_step = rcg::nstohi(from.send_step);
    M_recv_step = rcg::nstohi(from.recv_step);
    M_sense_body_step = rcg::nstohi(from.sense_body_step);
    M_lcm_step = rcg::nstohi(from.lcm_step);
    M_player_say_msg_size = rcg::nstohi(from.player_say_msg_size);
    M_player_hear_max = rcg::nstohi(from.player_hear_max);
    M_player_hear_inc = rcg::nstohi(from.player_hear_inc);
    M_player_hear_decay = rcg::nstohi(from.player_hear_decay);
    M_catch_ban_cycle = rcg::nstohi(from.catch_ban_cycle);
    M_slow_down_factor = rcg::nstohi(from.slow_down_factor);
    M_use_offside = rcg::nstohb(from.use_offside);
    M_kickoff_offside = rcg::nstohb(from.kickoff_offside);
    // Back to 32-bit reals after the run of Int16 fields. The copy follows the order of the
    // record, which makes it easy to compare the two line by line.
    M_offside_kick_margin = rcg::nltohd(from.offside_kick_margin);
    M_audio_cut_dist = rcg::nltohd(from.audio_cut_dist);
    M_dist_quantize_step = rcg::nltohd(from.dist_quantize_step);
    M_landmark_dist_quantize_step = rcg::nltohd(from.landmark_dist_quantize_step);
    M_dir_quantize_step = rcg::nltohd(from.dir_quantize_step);
    M_dist_quantize_step_l = rcg::nltohd(from.dist_quantize_step_l);
    M_dist_quantize_step_r = rcg::nltohd(from.dist_quantize_step_r);
    M_landmark_dist_quantize_step_l = rcg::nltohd(from.landmark_dist_quantize_step_l);
    M_landmark_dist_quantize_step_r = rcg::nltohd(from.landmark_dist_quantize_step_r);
    M_dir_quantize_step_l = rcg::nltohd(from.dir_quantize_step_l);
    M_dir_quantize_step_r = rcg::nltohd(from.dir_quantize_step_r);
    M_coach_mode = rcg::nstohb(from.coach_mode);
    M_coach_with_referee_mode = rcg::nstohb(from.coach_with_referee_mode);
    M_use_old_coach_hear = rcg::nstohb(from.use_old_coach_hear);
    // The names differ on the two sides: the record's online_coach_look_step is the member
    // M_coach_send_vi_step.
    M_coach_send_vi_step = rcg::nstohi(from.online_coach_look_step);
    M_slowness_on_top_for_left_team = rcg::nltohd(from.slowness_on_top_for_left_team);
    M_slowness_on_top_for_right_team = rcg::nltohd(from.slowness_on_top_for_right_team);
    M_keepaway_length = rcg::nltohd(from.ka_length);
    M_keepaway_width = rcg::nltohd(from.ka_width);
    // A value outside its plausible window is taken as unset: the member keeps its value.
    double v = rcg::nltohd(from.ball_stuck_area);
    // Only the magnitude is limited here, so zero and negative values are accepted. A stored
    // 65536000 decodes to exactly 1000.0 and is refused, because the bound is exclusive.
    if (std::fabs(v) < 1000.0) {
        M_ball_stuck_area = v;
    }
    v = rcg::nltohd(from.max_tackle_power);
    // Zero lies outside this window, so a record whose field is 0 leaves the power the object
    // already had. The accepted range is above 0 and below 200; 100.0 is taken, 200.0 is not.
    if (0.0 < v && std::fabs(v) < 200.0) {
        M_max_tackle_power = v;
    }
    v = rcg::nltohd(from.max_back_tackle_power);
    if (0.0 < v && std::fabs(v) < 200.0) {
        M_max_back_tackle_power = v;
    }
    v = rcg::nltohd(from.tackle_dist);
    // Unlike the two powers above, zero counts as a real setting here: a field of 0 overwrites the
    // member with 0.0. The upper bound of 3.0 is exclusive.
    if (0.0 <= v && std::fabs(v) < 3.0) {
        M_tackle_dist = v;
    }
    v = rcg::nltohd(from.tackle_back_dist);
    // Same rule as for tackle_dist, with a tighter upper bound: 0.5 is taken, while 1.0 leaves the
    // member as it was.
    if (0.0 <= v && std::fabs(v) < 1.0) {
        M_tackle_back_dist = v;
    }
    v = rcg::nltohd(from.tackle_width);
    // Zero is refused again, so the width can't become 0 through a record; 1.25 is taken and 2.0
    // is not. Since a refused value keeps the member, the result of the whole method depends on
    // the state the object had before the call.
    if (0.0 < v && std::fabs(v) < 2.0) {
        M_tackle_width = v;
    }
    // From here on the fields are copied without a window again, so whatever the record holds
    // replaces the member.
    M_start_goal_l = rcg::nstohi(from.start_goal_l);
    M_start_goal_r = rcg::nstohi(from.start_goal_r);
    M_fullstate_l = rcg::nstohb(from.fullstate_l);
    M_fullstate_r = rcg::nstohb(from.fullstate_r);
    M_drop_ball_time = rcg::nstohi(from.drop_ball_time);
    M_synch_mode = rcg::nstohb(from.synch_mode);
    M_synch_offset = rcg::nstohi(from.synch_offset);
    M_synch_micro_sleep = rcg::nstohi(from.synch_micro_sleep);
    M_point_to_ban = rcg::nstohi(from.point_to_ban);
    M_point_to_duration = rcg::nstohi(from.point_to_duration);

    // the record's kickable_area and control_radius_width are superseded by the derived values
    setAdditionalParam();
}

// Mirror of convertFrom() that assigns each named field of the record. The padding bytes between
// fields aren't assigned, so they keep what the caller's memory held; a caller that wants
// identical bytes for identical parameters has to clear the record first.
void ServerParam::convertTo(rcg::server_params_t& to) const
{
    // Scaling to 1/65536 steps loses precision for most fractions: 0.4 * 65536 is 26214.4, which
    // an integer can't hold, so a value read back may differ by less than one step, about
    // 0.000015.
    to.goal_width = rcg::hdtonl(M_goal_width);
    to.inertia_moment = rcg::hdtonl(M_inertia_moment);
    to.player_size = rcg::hdtonl(M_player_size);
    to.player_decay = rcg::hdtonl(M_player_decay);
    to.player_rand = rcg::hdtonl(M_player_rand);
    to.player_weight = rcg::hdtonl(M_player_weight);
    to.player_speed_max = rcg::hdtonl(M_player_speed_max);
    to.player_accel_max = rcg::hdtonl(M_player_accel_max);
    // A real must lie from -32768 to just under 32768 to fit its field. A stamina of 4000 becomes
    // 262144000, but 40000 would need 2621440000, which exceeds the Int32 maximum of 2147483647.
    to.stamina_max = rcg::hdtonl(M_stamina_max);
    to.stamina_inc = rcg::hdtonl(M_stamina_inc_max);
    to.recover_init = rcg::hdtonl(M_recover_init);
    to.recover_dec_thr = rcg::hdtonl(M_recover_dec_thr);
    to.recover_min = rcg::hdtonl(M_recover_min);
    to.recover_dec = rcg::hdtonl(M_recover_dec);
    to.effort_init = rcg::hdtonl(M_effort_init);
    to.effort_dec_thr = rcg::hdtonl(M_effort_dec_thr);
    to.effort_min = rcg::hdtonl(M_effort_min);
    to.effort_dec = rcg::hdtonl(M_effort_dec);
    to.effort_inc_thr = rcg::hdtonl(M_effort_inc_thr);
    to.effort_inc = rcg::hdtonl(M_effort_inc);
    to.kick_rand = rcg::hdtonl(M_kick_rand);
    to.team_actuator_noise = rcg::hbtons(M_team_actuator_noise);
    to.player_rand_factor_l = rcg::hdtonl(M_player_rand_factor_l);
    to.player_rand_factor_r = rcg::hdtonl(M_player_rand_factor_r);
    to.kick_rand_factor_l = rcg::hdtonl(M_kick_rand_factor_l);
    to.kick_rand_factor_r = rcg::hdtonl(M_kick_rand_factor_r);
    to.ball_size = rcg::hdtonl(M_ball_size);
    to.ball_decay = rcg::hdtonl(M_ball_decay);
    to.ball_rand = rcg::hdtonl(M_ball_rand);
    to.ball_weight = rcg::hdtonl(M_ball_weight);
    to.ball_speed_max = rcg::hdtonl(M_ball_speed_max);
    to.ball_accel_max = rcg::hdtonl(M_ball_accel_max);
    to.dash_power_rate = rcg::hdtonl(M_dash_power_rate);
    to.kick_power_rate = rcg::hdtonl(M_kick_power_rate);
    to.kickable_margin = rcg::hdtonl(M_kickable_margin);
    to.control_radius = rcg::hdtonl(M_control_radius);
    // Writes the member as it stands, including a value derived by setAdditionalParam(). Reading
    // the record back derives it anew, so this field serves other readers of the log rather than
    // convertFrom().
    to.control_radius_width = rcg::hdtonl(M_control_radius_width);
    to.max_power = rcg::hdtonl(M_max_power);
    to.min_power = rcg::hdtonl(M_min_power);
    to.max_moment = rcg::hdtonl(M_max_moment);
    to.min_moment = rcg::hdtonl(M_min_moment);
    to.max_neck_moment = rcg::hdtonl(M_max_neck_moment);
    to.min_neck_moment = rcg::hdtonl(M_min_neck_moment);
    to.max_neck_angle = rcg::hdtonl(M_max_neck_angle);
    to.min_neck_angle = rcg::hdtonl(M_min_neck_angle);
    to.visible_angle = rcg::hdtonl(M_visible_angle);
    to.visible_distance = rcg::hdtonl(M_visible_distance);
    to.wind_dir = rcg::hdtonl(M_wind_dir);
    to.wind_force = rcg::hdtonl(M_wind_force);
    to.wind_ang = rcg::hdtonl(M_wind_angle);
    to.wind_rand = rcg::hdtonl(M_wind_rand);
    to.kickable_area = rcg::hdtonl(M_kickable_area);
    to.catch_area_l = rcg::hdtonl(M_catch_area_l);
    to.catch_area_w = rcg::hdtonl(M_catch_area_w);
    to.catch_probability = rcg::hdtonl(M_catch_probability);
    // The Int16 target limits whole numbers to -32768 through 32767, although the member is
    // handled as an int.
    to.goalie_max_moves = rcg::hitons(M_goalie_max_moves);
    to.corner_kick_margin = rcg::hdtonl(M_corner_kick_margin);
    to.offside_active_area = rcg::hdtonl(M_offside_active_area_size);
    to.wind_none = rcg::hbtons(M_wind_none);
    to.use_wind_random = rcg::hbtons(M_use_wind_random);
    to.coach_say_count_max = rcg::hitons(M_coach_say_count_max);
    to.coach_say_msg_size = rcg::hitons(M_coach_say_msg_size);
    to.clang_win_size = rcg::hitons(M_clang_win_size);
    to.clang_define_win = rcg::hitons(M_clang_define_win);
    to.clang_meta_win = rcg::hitons(M_clang_meta_win);
    to.clang_advice_win = rcg::hitons(M_clang_advice_win);
    to.clang_info_win = rcg::hitons(M_clang_info_win);
    to.clang_mess_delay = rcg::hitons(M_clang_mess_delay);
    to.clang_mess_per_cycle = rcg::hitons(M_clang_mess_per_cycle);
    to.half_time = rcg::hitons(M_half_time);
    to.simulator_step = rcg::hitons(M_simulator_step);
    to.send_step = rcg::hitons(M_send_step);
    to.recv_step = rcg::hitons(M_recv_step);
    to.sense_body_step = rcg::hitons(M_sense_body_step);
    to.lcm_step = rcg::hitons(M_lcm_step);
    to.player_say_msg_size = rcg::hitons(M_player_say_msg_size);
    to.player_hear_max = rcg::hitons(M_player_hear_max);
    to.player_hear_inc = rcg::hitons(M_player_hear_inc);
    to.player_hear_decay = rcg::hitons(M_player_hear_decay);
    to.catch_ban_cycle = rcg::hitons(M_catch_ban_cycle);
    to.slow_down_factor = rcg::hitons(M_slow_down_factor);
    to.use_offside = rcg::hbtons(M_use_offside);
    to.kickoff_offside = rcg::hbtons(M_kickoff_offside);
    to.offside_kick_margin = rcg::hdtonl(M_offside_kick_margin);
    to.audio_cut_dist = rcg::hdtonl(M_audio_cut_dist);
    to.dist_quantize_step = rcg::hdtonl(M_dist_quantize_step);
    to.landmark_dist_quantize_step = rcg::hdtonl(M_landmark_dist_quantize_step);
    to.dir_quantize_step = rcg::hdtonl(M_dir_quantize_step);
    to.dist_quantize_step_l = rcg::hdtonl(M_dist_quantize_step_l);
    to.dist_quantize_step_r = rcg::hdtonl(M_dist_quantize_step_r);
    to.landmark_dist_quantize_step_l = rcg::hdtonl(M_landmark_dist_quantize_step_l);
    to.landmark_dist_quantize_step_r = rcg::hdtonl(M_landmark_dist_quantize_step_r);
    to.dir_quantize_step_l = rcg::hdtonl(M_dir_quantize_step_l);
    to.dir_quantize_step_r = rcg::hdtonl(M_dir_quantize_step_r);
    to.coach_mode = rcg::hbtons(M_coach_mode);
    to.coach_with_referee_mode = rcg::hbtons(M_coach_with_referee_mode);
    to.use_old_coach_hear = rcg::hbtons(M_use_old_coach_hear);
    // Keep this pairing equal to the one in convertFrom(); the two names give no hint that they
    // belong together.
    to.online_coach_look_step = rcg::hitons(M_coach_send_vi_step);
    to.slowness_on_top_for_left_team = rcg::hdtonl(M_slowness_on_top_for_left_team);
    to.slowness_on_top_for_right_team = rcg::hdtonl(M_slowness_on_top_for_right_team);
    to.ka_length = rcg::hdtonl(M_keepaway_length);
    to.ka_width = rcg::hdtonl(M_keepaway_width);
    // This field and the five after it are written without the windows that convertFrom() applies.
    // A max_tackle_power of 0 is therefore stored as 0, yet a reader ignores it and keeps its own
    // member.
    to.ball_stuck_area = rcg::hdtonl(M_ball_stuck_area);
    to.max_tackle_power = rcg::hdtonl(M_max_tackle_power);
    to.max_back_tackle_power = rcg::hdtonl(M_max_back_tackle_power);
    to.tackle_dist = rcg::hdtonl(M_tackle_dist);
    to.tackle_back_dist = rcg::hdtonl(M_tackle_back_dist);
    to.tackle_width = rcg::hdtonl(M_tackle_width);
    to.start_goal_l = rcg::hitons(M_start_goal_l);
    to.start_goal_r = rcg::hitons(M_start_goal_r);
    to.fullstate_l = rcg::hbtons(M_fullstate_l);
    to.fullstate_r = rcg::hbtons(M_fullstate_r);
    to.drop_ball_time = rcg::hitons(M_drop_ball_time);
    to.synch_mode = rcg::hbtons(M_synch_mode);
    to.synch_offset = rcg::hitons(M_synch_offset);
    to.synch_micro_sleep = rcg::hitons(M_synch_micro_sleep);
    to.point_to_ban = rcg::hitons(M_point_to_ban);
    to.point_to_duration = rcg::hitons(M_point_to_duration);
}

// Copies the record without range checks or derived values, so apart from
// M_allow_mult_default_type the members handled here depend on the record alone and not on earlier
// state.
void PlayerParam::convertFrom(const rcg::player_params_t& from)
{
    M_player_types = rcg::nstohi(from.player_types);
    // substitute_max in the record corresponds to M_subs_max.
    M_subs_max = rcg::nstohi(from.substitute_max);
    M_pt_max = rcg::nstohi(from.pt_max);
    // The fixed-point form is signed, so a delta below zero survives: -0.5 is stored as -32768,
    // bytes FF FF 80 00.
    M_player_speed_max_delta_min = rcg::nltohd(from.player_speed_max_delta_min);
    M_player_speed_max_delta_max = rcg::nltohd(from.player_speed_max_delta_max);
    M_stamina_inc_max_delta_factor = rcg::nltohd(from.stamina_inc_max_delta_factor);
    M_player_decay_delta_min = rcg::nltohd(from.player_decay_delta_min);
    M_player_decay_delta_max = rcg::nltohd(from.player_decay_delta_max);
    M_inertia_moment_delta_factor = rcg::nltohd(from.inertia_moment_delta_factor);
    M_dash_power_rate_delta_min = rcg::nltohd(from.dash_power_rate_delta_min);
    M_dash_power_rate_delta_max = rcg::nltohd(from.dash_power_rate_delta_max);
    M_player_size_delta_factor = rcg::nltohd(from.player_size_delta_factor);
    M_kickable_margin_delta_min = rcg::nltohd(from.kickable_margin_delta_min);
    M_kickable_margin_delta_max = rcg::nltohd(from.kickable_margin_delta_max);
    M_kick_rand_delta_factor = rcg::nltohd(from.kick_rand_delta_factor);
    M_extra_stamina_delta_min = rcg::nltohd(from.extra_stamina_delta_min);
    M_extra_stamina_delta_max = rcg::nltohd(from.extra_stamina_delta_max);
    M_effort_max_delta_factor = rcg::nltohd(from.effort_max_delta_factor);
    M_effort_min_delta_factor = rcg::nltohd(from.effort_min_delta_factor);
    // The seed is a whole 32-bit number, so it gets only the byte swap and no division. Through
    // nltohd a seed of 1 would turn into 1/65536. The casts move the bit pattern through the
    // unsigned type ntohl works on, so a negative seed such as -1 comes back as -1.
    M_random_seed = static_cast<int>(ntohl(static_cast<std::uint32_t>(from.random_seed)));
    // These new_ fields have members of their own; they don't replace the values without the
    // prefix read above.
    M_new_dash_power_rate_delta_min = rcg::nltohd(from.new_dash_power_rate_delta_min);
    M_new_dash_power_rate_delta_max = rcg::nltohd(from.new_dash_power_rate_delta_max);
    M_new_stamina_inc_max_delta_factor = rcg::nltohd(from.new_stamina_inc_max_delta_factor);
    // allow_mult_default_type is written but deliberately not read back
}

// Fills the named parameters only. The sparelong and spareshort fields and the padding keep the
// caller's bytes, so the record should be cleared before the call if it is to be written out.
void PlayerParam::convertTo(rcg::player_params_t& to) const
{
    to.player_types = rcg::hitons(M_player_types);
    to.substitute_max = rcg::hitons(M_subs_max);
    to.pt_max = rcg::hitons(M_pt_max);
    to.player_speed_max_delta_min = rcg::hdtonl(M_player_speed_max_delta_min);
    to.player_speed_max_delta_max = rcg::hdtonl(M_player_speed_max_delta_max);
    to.stamina_inc_max_delta_factor = rcg::hdtonl(M_stamina_inc_max_delta_factor);
    to.player_decay_delta_min = rcg::hdtonl(M_player_decay_delta_min);
    to.player_decay_delta_max = rcg::hdtonl(M_player_decay_delta_max);
    to.inertia_moment_delta_factor = rcg::hdtonl(M_inertia_moment_delta_factor);
    to.dash_power_rate_delta_min = rcg::hdtonl(M_dash_power_rate_delta_min);
    to.dash_power_rate_delta_max = rcg::hdtonl(M_dash_power_rate_delta_max);
    to.player_size_delta_factor = rcg::hdtonl(M_player_size_delta_factor);
    to.kickable_margin_delta_min = rcg::hdtonl(M_kickable_margin_delta_min);
    to.kickable_margin_delta_max = rcg::hdtonl(M_kickable_margin_delta_max);
    to.kick_rand_delta_factor = rcg::hdtonl(M_kick_rand_delta_factor);
    to.extra_stamina_delta_min = rcg::hdtonl(M_extra_stamina_delta_min);
    to.extra_stamina_delta_max = rcg::hdtonl(M_extra_stamina_delta_max);
    to.effort_max_delta_factor = rcg::hdtonl(M_effort_max_delta_factor);
    to.effort_min_delta_factor = rcg::hdtonl(M_effort_min_delta_factor);
    // Counterpart of the ntohl() step in convertFrom(): byte order only, with no scaling, so the
    // full 32-bit range of seeds is kept.
    to.random_seed = static_cast<rcg::Int32>(htonl(static_cast<std::uint32_t>(M_random_seed)));
    to.new_dash_power_rate_delta_min = rcg::hdtonl(M_new_dash_power_rate_delta_min);
    to.new_dash_power_rate_delta_max = rcg::hdtonl(M_new_dash_power_rate_delta_max);
    to.new_stamina_inc_max_delta_factor = rcg::hdtonl(M_new_stamina_inc_max_delta_factor);
    // Because convertFrom() skips this field, the flag doesn't survive a trip through the record:
    // the reading object keeps the value it had before.
    to.allow_mult_default_type = rcg::hbtons(M_allow_mult_default_type);
}

// Builds a complete type from one record. Each initializer reads only from the record and not from
// another member, so the order in which the class declares its members doesn't affect the result.
// The spare fields are ignored.
PlayerType::PlayerType(const ServerParam& param, const rcg::player_type_t& from)
    : M_id(rcg::nstohi(from.id))
    , M_player_speed_max(rcg::nltohd(from.player_speed_max))
    , M_stamina_inc_max(rcg::nltohd(from.stamina_inc_max))
    , M_player_decay(rcg::nltohd(from.player_decay))
    , M_inertia_moment(rcg::nltohd(from.inertia_moment))
    , M_dash_power_rate(rcg::nltohd(from.dash_power_rate))
    , M_player_size(rcg::nltohd(from.player_size))
    , M_kickable_margin(rcg::nltohd(from.kickable_margin))
    , M_kick_rand(rcg::nltohd(from.kick_rand))
    , M_extra_stamina(rcg::nltohd(from.extra_stamina))
    , M_effort_max(rcg::nltohd(from.effort_max))
    , M_effort_min(rcg::nltohd(from.effort_min))
{
    // Has to run in the body, after the initializers have filled the members. It is also the only
    // use of param, so the same record combined with other server settings may give other derived
    // values.
    initAdditionalParams(param);
}

// Writes the twelve values that the constructor reads and nothing derived, so a reader needs a
// ServerParam to complete the type. The ten spare fields and the padding after id are left as the
// caller had them.
void PlayerType::convertTo(rcg::player_type_t& to) const
{
    // The id is a plain 16-bit integer, the one unscaled field here; the reals below follow the
    // same 1/65536 steps as in ServerParam.
    to.id = rcg::hitons(M_id);
    to.player_speed_max = rcg::hdtonl(M_player_speed_max);
    to.stamina_inc_max = rcg::hdtonl(M_stamina_inc_max);
    to.player_decay = rcg::hdtonl(M_player_decay);
    to.inertia_moment = rcg::hdtonl(M_inertia_moment);
    to.dash_power_rate = rcg::hdtonl(M_dash_power_rate);
    to.player_size = rcg::hdtonl(M_player_size);
    to.kickable_margin = rcg::hdtonl(M_kickable_margin);
    to.kick_rand = rcg::hdtonl(M_kick_rand);
    to.extra_stamina = rcg::hdtonl(M_extra_stamina);
    to.effort_max = rcg::hdtonl(M_effort_max);
    to.effort_min = rcg::hdtonl(M_effort_min);
}

} // namespace brela
