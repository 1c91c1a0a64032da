// Fixed-size parameter records of the simulator's binary game log.
//
// Every multi-byte field is in network byte order; reals are 32-bit fixed point scaled by
// SHOWINFO_SCALE2. The layouts are a file format: never reorder or resize a field.

#ifndef BRELA_RCG_TYPES_H
#define BRELA_RCG_TYPES_H

#include <cstddef>
#include <cstdint>

namespace brela {
namespace rcg {

// Fixes the byte layout of three game-log records and supplies the scales and version numbers that
// go with them. The records are plain structs of 16-bit and 32-bit signed integers without
// behaviour of their own; the conversion methods of ServerParam, PlayerParam and PlayerType fill
// them and read them field by field. The assertions after the structs pin each record's size and
// the offset of each named field, so a change of layout stops the build instead of producing logs
// that can't be read. Padding is part of the layout and is counted in those offsets.
typedef std::int16_t Int16;
// An exact-width type keeps the records the same size on each platform that builds them. It is
// signed because scaled values may be negative, for instance a minimum moment or a delta below
// zero.
typedef std::int32_t Int32;

//! scale of the 16-bit fixed-point values
constexpr double SHOWINFO_SCALE = 16.0;
// Float form of the scale above, for arithmetic that should stay in float. 16 is a power of two,
// so both forms are exact. With this scale an Int16 covers -2048 to 2047.9375 in steps of 0.0625.
constexpr float SHOWINFO_SCALEF = 16.0f;
//! scale of the 32-bit fixed-point values
constexpr double SHOWINFO_SCALE2 = 65536.0;
// The scale itself is exact in float, but a float has only 24 significant bits. A 32-bit field
// above 16777216, that is a value above 256.0, can lose its lowest bits when it is handled as
// float; the double form holds any Int32 exactly.
constexpr float SHOWINFO_SCALE2F = 65536.0f;

// The version constants rise by one from 1 to 5, so they can be compared by order as well as for
// equality.
constexpr int REC_OLD_VERSION = 1;
constexpr int REC_VERSION_2 = 2;
constexpr int REC_VERSION_3 = 3;
constexpr int REC_VERSION_4 = 4;
constexpr int REC_VERSION_5 = 5;
// A literal of its own, equal to REC_VERSION_5 but not tied to it: adding a later version doesn't
// change the default until this line is edited too.
constexpr int DEFAULT_LOG_VERSION = 5;

constexpr int COLOR_NAME_MAX = 64;

//! game-log record of the server parameter set (ServerParam)
struct server_params_t
{
    // Each 32-bit real of this record reaches from -32768 to just under 32768. The first 21 fields
    // are of this width and fill bytes 0 to 83.
    Int32 goal_width;
    Int32 inertia_moment;
    Int32 player_size;
    Int32 player_decay;
    Int32 player_rand;
    Int32 player_weight;
    Int32 player_speed_max;
    Int32 player_accel_max;
    Int32 stamina_max;
    Int32 stamina_inc;
    Int32 recover_init;
    Int32 recover_dec_thr;
    Int32 recover_min;
    Int32 recover_dec;
    Int32 effort_init;
    Int32 effort_dec_thr;
    Int32 effort_min;
    Int32 effort_dec;
    Int32 effort_inc_thr;
    Int32 effort_inc;
    Int32 kick_rand;
    // A flag stored as a whole 16-bit number, at offset 84. The next Int32 must start at a
    // multiple of 4, so it begins at 88 and bytes 86 and 87 hold no data.
    Int16 team_actuator_noise;
    // 2 bytes of alignment padding
    Int32 player_rand_factor_l;
    Int32 player_rand_factor_r;
    Int32 kick_rand_factor_l;
    Int32 kick_rand_factor_r;
    // The fields from player_rand_factor_l to catch_probability form an unbroken run of 33 Int32
    // values, from offset 88 up to 220, so no padding arises inside it.
    Int32 ball_size;
    Int32 ball_decay;
    Int32 ball_rand;
    Int32 ball_weight;
    Int32 ball_speed_max;
    Int32 ball_accel_max;
    Int32 dash_power_rate;
    Int32 kick_power_rate;
    Int32 kickable_margin;
    Int32 control_radius;
    // A derived value in the log. ServerParam::convertFrom() reads it but then computes its own,
    // so the field matters only to readers that use the record directly.
    Int32 control_radius_width;
    Int32 max_power;
    Int32 min_power;
    Int32 max_moment;
    Int32 min_moment;
    Int32 max_neck_moment;
    Int32 min_neck_moment;
    Int32 max_neck_angle;
    Int32 min_neck_angle;
    Int32 visible_angle;
    Int32 visible_distance;
    Int32 wind_dir;
    Int32 wind_force;
    Int32 wind_ang;
    Int32 wind_rand;
    // Treated like control_radius_width: the value written here is not the one that ServerParam
    // ends up with after reading.
    Int32 kickable_area;
    Int32 catch_area_l;
    Int32 catch_area_w;
    Int32 catch_probability;
    // A lone Int16 between 32-bit fields, at offset 220. As with team_actuator_noise, two unused
    // bytes follow before the next field at 224.
    Int16 goalie_max_moves;
    // 2 bytes of alignment padding
    Int32 corner_kick_margin;
    // Held in ServerParam as M_offside_active_area_size.
    Int32 offside_active_area;
    // Start of a run of 25 Int16 fields that mixes flags with counts and steps. None of them
    // carries the fixed-point scale.
    Int16 wind_none;
    Int16 use_wind_random;
    Int16 coach_say_count_max;
    Int16 coach_say_msg_size;
    Int16 clang_win_size;
    Int16 clang_define_win;
    Int16 clang_meta_win;
    Int16 clang_advice_win;
    Int16 clang_info_win;
    Int16 clang_mess_delay;
    Int16 clang_mess_per_cycle;
    // Being 16 bits wide, this field can't hold more than 32767, and the same limit applies to the
    // step values that follow.
    Int16 half_time;
    Int16 simulator_step;
    Int16 send_step;
    Int16 recv_step;
    Int16 sense_body_step;
    Int16 lcm_step;
    Int16 player_say_msg_size;
    Int16 player_hear_max;
    Int16 player_hear_inc;
    Int16 player_hear_decay;
    Int16 catch_ban_cycle;
    Int16 slow_down_factor;
    Int16 use_offside;
    // The 25th and last field of the run, at offset 280. An odd number of 2-byte fields ends at
    // 282, which isn't a multiple of 4, hence the gap before 284. Removing one field would shift
    // all the later shorts, even where the padding changed too.
    Int16 kickoff_offside;
    // 2 bytes of alignment padding
    Int32 offside_kick_margin;
    Int32 audio_cut_dist;
    Int32 dist_quantize_step;
    Int32 landmark_dist_quantize_step;
    Int32 dir_quantize_step;
    Int32 dist_quantize_step_l;
    Int32 dist_quantize_step_r;
    Int32 landmark_dist_quantize_step_l;
    Int32 landmark_dist_quantize_step_r;
    Int32 dir_quantize_step_l;
    Int32 dir_quantize_step_r;
    // These four Int16 fields take exactly 8 bytes, 328 to 335, so the Int32 after them follows
    // without a gap.
    Int16 coach_mode;
    Int16 coach_with_referee_mode;
    Int16 use_old_coach_hear;
    Int16 online_coach_look_step;
    Int32 slowness_on_top_for_left_team;
    Int32 slowness_on_top_for_right_team;
    Int32 ka_length;
    Int32 ka_width;
    // From here to tackle_width the reader accepts a value only inside a window and otherwise
    // keeps its own setting. Zero in max_tackle_power, max_back_tackle_power or tackle_width
    // therefore acts as "not given", while zero in the other three is a value.
    Int32 ball_stuck_area;
    Int32 max_tackle_power;
    Int32 max_back_tackle_power;
    Int32 tackle_dist;
    Int32 tackle_back_dist;
    Int32 tackle_width;
    // The last ten fields are Int16 and fill bytes 376 to 395. Some are flags and some are
    // numbers, which the type doesn't show; the helper chosen in the conversion tells them apart.
    Int16 start_goal_l;
    Int16 start_goal_r;
    Int16 fullstate_l;
    Int16 fullstate_r;
    Int16 drop_ball_time;
    Int16 synch_mode;
    Int16 synch_offset;
    Int16 synch_micro_sleep;
    Int16 point_to_ban;
    // Ends the record at byte 396, a multiple of the 4-byte alignment, so the compiler adds no
    // padding at the tail.
    Int16 point_to_duration;
};

//! game-log record of the heterogeneous player parameters (PlayerParam)
struct player_params_t
{
    // Three Int16 counts fill 6 bytes, and the first Int32 starts at 8 because of alignment.
    Int16 player_types;
    Int16 substitute_max;
    Int16 pt_max;
    // 2 bytes of alignment padding
    Int32 player_speed_max_delta_min;
    Int32 player_speed_max_delta_max;
    Int32 stamina_inc_max_delta_factor;
    Int32 player_decay_delta_min;
    Int32 player_decay_delta_max;
    Int32 inertia_moment_delta_factor;
    Int32 dash_power_rate_delta_min;
    Int32 dash_power_rate_delta_max;
    Int32 player_size_delta_factor;
    Int32 kickable_margin_delta_min;
    Int32 kickable_margin_delta_max;
    Int32 kick_rand_delta_factor;
    Int32 extra_stamina_delta_min;
    Int32 extra_stamina_delta_max;
    Int32 effort_max_delta_factor;
    Int32 effort_min_delta_factor;
    // A whole 32-bit integer, unlike its neighbours: only the byte order is converted. Applying
    // the 65536 scale here would destroy the seed.
    Int32 random_seed;
    Int32 new_dash_power_rate_delta_min;
    Int32 new_dash_power_rate_delta_max;
    Int32 new_stamina_inc_max_delta_factor;
    // Six reserved 32-bit fields at offsets 88 to 111. The number in the name isn't a count: here
    // it starts at 5, while the spares of player_type_t start at 1. They can't be dropped, since
    // the fields behind them would move.
    Int32 sparelong5;
    Int32 sparelong6;
    Int32 sparelong7;
    Int32 sparelong8;
    Int32 sparelong9;
    Int32 sparelong10;
    // Sits behind the reserved 32-bit fields, at offset 112. It is filled when the record is
    // written, but PlayerParam leaves it unread.
    Int16 allow_mult_default_type;
    // Nine reserved shorts follow the flag. Together the ten Int16 fields take 20 bytes and bring
    // the record to 132. PlayerParam::convertTo() doesn't assign the reserved ones.
    Int16 spareshort2;
    Int16 spareshort3;
    Int16 spareshort4;
    Int16 spareshort5;
    Int16 spareshort6;
    Int16 spareshort7;
    Int16 spareshort8;
    Int16 spareshort9;
    Int16 spareshort10;
};

//! game-log record of one heterogeneous player type (PlayerType)
struct player_type_t
{
    // The type's number, not scaled. It uses 2 bytes, and the reals start at offset 4.
    Int16 id;
    // 2 bytes of alignment padding
    Int32 player_speed_max;
    // An absolute value for this type, not a delta: PlayerType takes it over as it is, whereas
    // player_params_t carries the delta settings.
    Int32 stamina_inc_max;
    Int32 player_decay;
    Int32 inertia_moment;
    Int32 dash_power_rate;
    Int32 player_size;
    Int32 kickable_margin;
    Int32 kick_rand;
    Int32 extra_stamina;
    Int32 effort_max;
    Int32 effort_min;
    // Ten reserved fields take 40 bytes, from 48 up to the end of the record at 88. PlayerType
    // neither reads nor assigns them, so their content is decided by whoever prepares the record.
    Int32 sparelong1;
    Int32 sparelong2;
    Int32 sparelong3;
    Int32 sparelong4;
    Int32 sparelong5;
    Int32 sparelong6;
    Int32 sparelong7;
    Int32 sparelong8;
    Int32 sparelong9;
    Int32 sparelong10;
};

// 77 Int32 fields give 308 bytes and 41 Int16 fields give 82; with three 2-byte gaps that makes
// 396. An Int16 appended at the end would bring the total to 398, rounded up to 400, and fail
// here.
static_assert(sizeof(server_params_t) == 396, "server_params_t must keep its file size");
// The size alone wouldn't notice two fields of equal width that change places, because the total
// stays the same. The offset checks catch that: swapping goal_width and inertia_moment would put
// goal_width at 4.
static_assert(offsetof(server_params_t, goal_width) == 0, "server_params_t::goal_width moved");
static_assert(offsetof(server_params_t, inertia_moment) == 4,
              "server_params_t::inertia_moment moved");
static_assert(offsetof(server_params_t, player_size) == 8, "server_params_t::player_size moved");
static_assert(offsetof(server_params_t, player_decay) == 12, "server_params_t::player_decay moved");
static_assert(offsetof(server_params_t, player_rand) == 16, "server_params_t::player_rand moved");
static_assert(offsetof(server_params_t, player_weight) == 20,
              "server_params_t::player_weight moved");
static_assert(offsetof(server_params_t, player_speed_max) == 24,
              "server_params_t::player_speed_max moved");
static_assert(offsetof(server_params_t, player_accel_max) == 28,
              "server_params_t::player_accel_max moved");
static_assert(offsetof(server_params_t, stamina_max) == 32, "server_params_t::stamina_max moved");
static_assert(offsetof(server_params_t, stamina_inc) == 36, "server_params_t::stamina_inc moved");
static_assert(offsetof(server_params_t, recover_init) == 40, "server_params_t::recover_init moved");
static_assert(offsetof(server_params_t, recover_dec_thr) == 44,
              "server_params_t::recover_dec_thr moved");
static_assert(offsetof(server_params_t, recover_min) == 48, "server_params_t::recover_min moved");
static_assert(offsetof(server_params_t, recover_dec) == 52, "server_params_t::recover_dec moved");
static_assert(offsetof(server_params_t, effort_init) == 56, "server_params_t::effort_init moved");
static_assert(offsetof(server_params_t, effort_dec_thr) == 60,
              "server_params_t::effort_dec_thr moved");
static_assert(offsetof(server_params_t, effort_min) == 64, "server_params_t::effort_min moved");
static_assert(offsetof(server_params_t, effort_dec) == 68, "server_params_t::effort_dec moved");
static_assert(offsetof(server_params_t, effort_inc_thr) == 72,
              "server_params_t::effort_inc_thr moved");
static_assert(offsetof(server_params_t, effort_inc) == 76, "server_params_t::effort_inc moved");
static_assert(offsetof(server_params_t, kick_rand) == 80, "server_params_t::kick_rand moved");
static_assert(offsetof(server_params_t, team_actuator_noise) == 84,
              "server_params_t::team_actuator_noise moved");
// The step from 84 to 88 confirms the padding. A new Int16 placed in that gap would move nothing
// and pass both the offset and the size checks, so the assertions don't detect each possible
// change of meaning.
static_assert(offsetof(server_params_t, player_rand_factor_l) == 88,
              "server_params_t::player_rand_factor_l moved");
static_assert(offsetof(server_params_t, player_rand_factor_r) == 92,
              "server_params_t::player_rand_factor_r moved");
static_assert(offsetof(server_params_t, kick_rand_factor_l) == 96,
              "server_params_t::kick_rand_factor_l moved");
static_assert(offsetof(server_params_t, kick_rand_factor_r) == 100,
              "server_params_t::kick_rand_factor_r moved");
static_assert(offsetof(server_params_t, ball_size) == 104, "server_params_t::ball_size moved");
static_assert(offsetof(server_params_t, ball_decay) == 108, "server_params_t::ball_decay moved");
static_assert(offsetof(server_params_t, ball_rand) == 112, "server_params_t::ball_rand moved");
static_assert(offsetof(server_params_t, ball_weight) == 116, "server_params_t::ball_weight moved");
static_assert(offsetof(server_params_t, ball_speed_max) == 120,
              "server_params_t::ball_speed_max moved");
static_assert(offsetof(server_params_t, ball_accel_max) == 124,
              "server_params_t::ball_accel_max moved");
static_assert(offsetof(server_params_t, dash_power_rate) == 128,
              "server_params_t::dash_power_rate moved");
static_assert(offsetof(server_params_t, kick_power_rate) == 132,
              "server_params_t::kick_power_rate moved");
static_assert(offsetof(server_params_t, kickable_margin) == 136,
              "server_params_t::kickable_margin moved");
static_assert(offsetof(server_params_t, control_radius) == 140,
              "server_params_t::control_radius moved");
static_assert(offsetof(server_params_t, control_radius_width) == 144,
              "server_params_t::control_radius_width moved");
static_assert(offsetof(server_params_t, max_power) == 148, "server_params_t::max_power moved");
static_assert(offsetof(server_params_t, min_power) == 152, "server_params_t::min_power moved");
static_assert(offsetof(server_params_t, max_moment) == 156, "server_params_t::max_moment moved");
static_assert(offsetof(server_params_t, min_moment) == 160, "server_params_t::min_moment moved");
static_assert(offsetof(server_params_t, max_neck_moment) == 164,
              "server_params_t::max_neck_moment moved");
static_assert(offsetof(server_params_t, min_neck_moment) == 168,
              "server_params_t::min_neck_moment moved");
static_assert(offsetof(server_params_t, max_neck_angle) == 172,
              "server_params_t::max_neck_angle moved");
static_assert(offsetof(server_params_t, min_neck_angle) == 176,
              "server_params_t::min_neck_angle moved");
static_assert(offsetof(server_params_t, visible_angle) == 180,
              "server_params_t::visible_angle moved");
static_assert(offsetof(server_params_t, visible_distance) == 184,
              "server_params_t::visible_distance moved");
static_assert(offsetof(server_params_t, wind_dir) == 188, "server_params_t::wind_dir moved");
static_assert(offsetof(server_params_t, wind_force) == 192, "server_params_t::wind_force moved");
static_assert(offsetof(server_params_t, wind_ang) == 196, "server_params_t::wind_ang moved");
static_assert(offsetof(server_params_t, wind_rand) == 200, "server_params_t::wind_rand moved");
static_assert(offsetof(server_params_t, kickable_area) == 204,
              "server_params_t::kickable_area moved");
static_assert(offsetof(server_params_t, catch_area_l) == 208,
              "server_params_t::catch_area_l moved");
static_assert(offsetof(server_params_t, catch_area_w) == 212,
              "server_params_t::catch_area_w moved");
static_assert(offsetof(server_params_t, catch_probability) == 216,
              "server_params_t::catch_probability moved");
static_assert(offsetof(server_params_t, goalie_max_moves) == 220,
              "server_params_t::goalie_max_moves moved");
// 220 plus 2 bytes of data plus 2 of padding gives 224. On a compiler set to pack structs this
// field would land at 222 and the build would stop.
static_assert(offsetof(server_params_t, corner_kick_margin) == 224,
              "server_params_t::corner_kick_margin moved");
static_assert(offsetof(server_params_t, offside_active_area) == 228,
              "server_params_t::offside_active_area moved");
// From here the expected offsets rise by 2 instead of 4, up to kickoff_offside at 280. Widening
// one of these shorts to Int32 would shift the ones behind it and fail at the next line.
static_assert(offsetof(server_params_t, wind_none) == 232, "server_params_t::wind_none moved");
static_assert(offsetof(server_params_t, use_wind_random) == 234,
              "server_params_t::use_wind_random moved");
static_assert(offsetof(server_params_t, coach_say_count_max) == 236,
              "server_params_t::coach_say_count_max moved");
static_assert(offsetof(server_params_t, coach_say_msg_size) == 238,
              "server_params_t::coach_say_msg_size moved");
static_assert(offsetof(server_params_t, clang_win_size) == 240,
              "server_params_t::clang_win_size moved");
static_assert(offsetof(server_params_t, clang_define_win) == 242,
              "server_params_t::clang_define_win moved");
static_assert(offsetof(server_params_t, clang_meta_win) == 244,
              "server_params_t::clang_meta_win moved");
static_assert(offsetof(server_params_t, clang_advice_win) == 246,
              "server_params_t::clang_advice_win moved");
static_assert(offsetof(server_params_t, clang_info_win) == 248,
              "server_params_t::clang_info_win moved");
static_assert(offsetof(server_params_t, clang_mess_delay) == 250,
              "server_params_t::clang_mess_delay moved");
static_assert(offsetof(server_params_t, clang_mess_per_cycle) == 252,
              "server_params_t::clang_mess_per_cycle moved");
static_assert(offsetof(server_params_t, half_time) == 254, "server_params_t::half_time moved");
static_assert(offsetof(server_params_t, simulator_step) == 256,
              "server_params_t::simulator_step moved");
static_assert(offsetof(server_params_t, send_step) == 258, "server_params_t::send_step moved");
static_assert(offsetof(server_params_t, recv_step) == 260, "server_params_t::recv_step moved");
static_assert(offsetof(server_params_t, sense_body_step) == 262,
              "server_params_t::sense_body_step moved");
static_assert(offsetof(server_params_t, lcm_step) == 264, "server_params_t::lcm_step moved");
static_assert(offsetof(server_params_t, player_say_msg_size) == 266,
              "server_params_t::player_say_msg_size moved");
static_assert(offsetof(server_params_t, player_hear_max) == 268,
              "server_params_t::player_hear_max moved");
static_assert(offsetof(server_params_t, player_hear_inc) == 270,
              "server_params_t::player_hear_inc moved");
static_assert(offsetof(server_params_t, player_hear_decay) == 272,
              "server_params_t::player_hear_decay moved");
static_assert(offsetof(server_params_t, catch_ban_cycle) == 274,
              "server_params_t::catch_ban_cycle moved");
static_assert(offsetof(server_params_t, slow_down_factor) == 276,
              "server_params_t::slow_down_factor moved");
static_assert(offsetof(server_params_t, use_offside) == 278, "server_params_t::use_offside moved");
static_assert(offsetof(server_params_t, kickoff_offside) == 280,
              "server_params_t::kickoff_offside moved");
// 280 plus 2 gives 282, rounded up to 284, the third and last gap in this record.
static_assert(offsetof(server_params_t, offside_kick_margin) == 284,
              "server_params_t::offside_kick_margin moved");
static_assert(offsetof(server_params_t, audio_cut_dist) == 288,
              "server_params_t::audio_cut_dist moved");
static_assert(offsetof(server_params_t, dist_quantize_step) == 292,
              "server_params_t::dist_quantize_step moved");
static_assert(offsetof(server_params_t, landmark_dist_quantize_step) == 296,
              "server_params_t::landmark_dist_quantize_step moved");
static_assert(offsetof(server_params_t, dir_quantize_step) == 300,
              "server_params_t::dir_quantize_step moved");
static_assert(offsetof(server_params_t, dist_quantize_step_l) == 304,
              "server_params_t::dist_quantize_step_l moved");
static_assert(offsetof(server_params_t, dist_quantize_step_r) == 308,
              "server_params_t::dist_quantize_step_r moved");
static_assert(offsetof(server_params_t, landmark_dist_quantize_step_l) == 312,
              "server_params_t::landmark_dist_quantize_step_l moved");
static_assert(offsetof(server_params_t, landmark_dist_quantize_step_r) == 316,
              "server_params_t::landmark_dist_quantize_step_r moved");
static_assert(offsetof(server_params_t, dir_quantize_step_l) == 320,
              "server_params_t::dir_quantize_step_l moved");
static_assert(offsetof(server_params_t, dir_quantize_step_r) == 324,
              "server_params_t::dir_quantize_step_r moved");
static_assert(offsetof(server_params_t, coach_mode) == 328, "server_params_t::coach_mode moved");
static_assert(offsetof(server_params_t, coach_with_referee_mode) == 330,
              "server_params_t::coach_with_referee_mode moved");
static_assert(offsetof(server_params_t, use_old_coach_hear) == 332,
              "server_params_t::use_old_coach_hear moved");
static_assert(offsetof(server_params_t, online_coach_look_step) == 334,
              "server_params_t::online_coach_look_step moved");
// Four shorts from 328 end exactly at 336, so here the change of width leaves no gap.
static_assert(offsetof(server_params_t, slowness_on_top_for_left_team) == 336,
              "server_params_t::slowness_on_top_for_left_team moved");
static_assert(offsetof(server_params_t, slowness_on_top_for_right_team) == 340,
              "server_params_t::slowness_on_top_for_right_team moved");
static_assert(offsetof(server_params_t, ka_length) == 344, "server_params_t::ka_length moved");
static_assert(offsetof(server_params_t, ka_width) == 348, "server_params_t::ka_width moved");
static_assert(offsetof(server_params_t, ball_stuck_area) == 352,
              "server_params_t::ball_stuck_area moved");
static_assert(offsetof(server_params_t, max_tackle_power) == 356,
              "server_params_t::max_tackle_power moved");
static_assert(offsetof(server_params_t, max_back_tackle_power) == 360,
              "server_params_t::max_back_tackle_power moved");
static_assert(offsetof(server_params_t, tackle_dist) == 364, "server_params_t::tackle_dist moved");
static_assert(offsetof(server_params_t, tackle_back_dist) == 368,
              "server_params_t::tackle_back_dist moved");
static_assert(offsetof(server_params_t, tackle_width) == 372,
              "server_params_t::tackle_width moved");
// The ten Int32 fields from 336 end at 376, where the closing run of shorts begins.
static_assert(offsetof(server_params_t, start_goal_l) == 376,
              "server_params_t::start_goal_l moved");
static_assert(offsetof(server_params_t, start_goal_r) == 378,
              "server_params_t::start_goal_r moved");
static_assert(offsetof(server_params_t, fullstate_l) == 380, "server_params_t::fullstate_l moved");
static_assert(offsetof(server_params_t, fullstate_r) == 382, "server_params_t::fullstate_r moved");
static_assert(offsetof(server_params_t, drop_ball_time) == 384,
              "server_params_t::drop_ball_time moved");
static_assert(offsetof(server_params_t, synch_mode) == 386, "server_params_t::synch_mode moved");
static_assert(offsetof(server_params_t, synch_offset) == 388,
              "server_params_t::synch_offset moved");
static_assert(offsetof(server_params_t, synch_micro_sleep) == 390,
              "server_params_t::synch_micro_sleep moved");
static_assert(offsetof(server_params_t, point_to_ban) == 392,
              "server_params_t::point_to_ban moved");
// 394 plus 2 bytes is 396, which ties this last offset to the size asserted at the top of the
// group.
static_assert(offsetof(server_params_t, point_to_duration) == 394,
              "server_params_t::point_to_duration moved");

// 26 Int32 fields give 104 bytes and 13 Int16 fields give 26; with one 2-byte gap the sum is 132.
static_assert(sizeof(player_params_t) == 132, "player_params_t must keep its file size");
static_assert(offsetof(player_params_t, player_types) == 0, "player_params_t::player_types moved");
static_assert(offsetof(player_params_t, substitute_max) == 2,
              "player_params_t::substitute_max moved");
static_assert(offsetof(player_params_t, pt_max) == 4, "player_params_t::pt_max moved");
// The three leading shorts end at 6, so this offset of 8 covers the gap behind pt_max.
static_assert(offsetof(player_params_t, player_speed_max_delta_min) == 8,
              "player_params_t::player_speed_max_delta_min moved");
static_assert(offsetof(player_params_t, player_speed_max_delta_max) == 12,
              "player_params_t::player_speed_max_delta_max moved");
static_assert(offsetof(player_params_t, stamina_inc_max_delta_factor) == 16,
              "player_params_t::stamina_inc_max_delta_factor moved");
static_assert(offsetof(player_params_t, player_decay_delta_min) == 20,
              "player_params_t::player_decay_delta_min moved");
static_assert(offsetof(player_params_t, player_decay_delta_max) == 24,
              "player_params_t::player_decay_delta_max moved");
static_assert(offsetof(player_params_t, inertia_moment_delta_factor) == 28,
              "player_params_t::inertia_moment_delta_factor moved");
static_assert(offsetof(player_params_t, dash_power_rate_delta_min) == 32,
              "player_params_t::dash_power_rate_delta_min moved");
static_assert(offsetof(player_params_t, dash_power_rate_delta_max) == 36,
              "player_params_t::dash_power_rate_delta_max moved");
static_assert(offsetof(player_params_t, player_size_delta_factor) == 40,
              "player_params_t::player_size_delta_factor moved");
static_assert(offsetof(player_params_t, kickable_margin_delta_min) == 44,
              "player_params_t::kickable_margin_delta_min moved");
static_assert(offsetof(player_params_t, kickable_margin_delta_max) == 48,
              "player_params_t::kickable_margin_delta_max moved");
static_assert(offsetof(player_params_t, kick_rand_delta_factor) == 52,
              "player_params_t::kick_rand_delta_factor moved");
static_assert(offsetof(player_params_t, extra_stamina_delta_min) == 56,
              "player_params_t::extra_stamina_delta_min moved");
static_assert(offsetof(player_params_t, extra_stamina_delta_max) == 60,
              "player_params_t::extra_stamina_delta_max moved");
static_assert(offsetof(player_params_t, effort_max_delta_factor) == 64,
              "player_params_t::effort_max_delta_factor moved");
static_assert(offsetof(player_params_t, effort_min_delta_factor) == 68,
              "player_params_t::effort_min_delta_factor moved");
// The offset and width are pinned, but not the meaning: nothing here tells that this field is an
// unscaled integer. That rule lives in the conversion code.
static_assert(offsetof(player_params_t, random_seed) == 72, "player_params_t::random_seed moved");
static_assert(offsetof(player_params_t, new_dash_power_rate_delta_min) == 76,
              "player_params_t::new_dash_power_rate_delta_min moved");
static_assert(offsetof(player_params_t, new_dash_power_rate_delta_max) == 80,
              "player_params_t::new_dash_power_rate_delta_max moved");
static_assert(offsetof(player_params_t, new_stamina_inc_max_delta_factor) == 84,
              "player_params_t::new_stamina_inc_max_delta_factor moved");
// Reserved fields are pinned like the used ones. Giving one of them a meaning keeps the layout as
// long as its width stays the same, though this line has to follow if the field is renamed.
static_assert(offsetof(player_params_t, sparelong5) == 88, "player_params_t::sparelong5 moved");
static_assert(offsetof(player_params_t, sparelong6) == 92, "player_params_t::sparelong6 moved");
static_assert(offsetof(player_params_t, sparelong7) == 96, "player_params_t::sparelong7 moved");
static_assert(offsetof(player_params_t, sparelong8) == 100, "player_params_t::sparelong8 moved");
static_assert(offsetof(player_params_t, sparelong9) == 104, "player_params_t::sparelong9 moved");
static_assert(offsetof(player_params_t, sparelong10) == 108, "player_params_t::sparelong10 moved");
// Six reserved fields of 4 bytes from 88 lead to 112, where the closing run of ten shorts starts.
static_assert(offsetof(player_params_t, allow_mult_default_type) == 112,
              "player_params_t::allow_mult_default_type moved");
static_assert(offsetof(player_params_t, spareshort2) == 114, "player_params_t::spareshort2 moved");
static_assert(offsetof(player_params_t, spareshort3) == 116, "player_params_t::spareshort3 moved");
static_assert(offsetof(player_params_t, spareshort4) == 118, "player_params_t::spareshort4 moved");
static_assert(offsetof(player_params_t, spareshort5) == 120, "player_params_t::spareshort5 moved");
static_assert(offsetof(player_params_t, spareshort6) == 122, "player_params_t::spareshort6 moved");
static_assert(offsetof(player_params_t, spareshort7) == 124, "player_params_t::spareshort7 moved");
static_assert(offsetof(player_params_t, spareshort8) == 126, "player_params_t::spareshort8 moved");
static_assert(offsetof(player_params_t, spareshort9) == 128, "player_params_t::spareshort9 moved");
static_assert(offsetof(player_params_t, spareshort10) == 130,
              "player_params_t::spareshort10 moved");

// One Int16 with 2 bytes of padding makes 4, and 21 Int32 fields make 84, together 88.
static_assert(sizeof(player_type_t) == 88, "player_type_t must keep its file size");
static_assert(offsetof(player_type_t, id) == 0, "player_type_t::id moved");
// Without the padding after id this offset would be 2; each later field depends on this 4-byte
// start.
static_assert(offsetof(player_type_t, player_speed_max) == 4,
              "player_type_t::player_speed_max moved");
static_assert(offsetof(player_type_t, stamina_inc_max) == 8,
              "player_type_t::stamina_inc_max moved");
static_assert(offsetof(player_type_t, player_decay) == 12, "player_type_t::player_decay moved");
static_assert(offsetof(player_type_t, inertia_moment) == 16, "player_type_t::inertia_moment moved");
static_assert(offsetof(player_type_t, dash_power_rate) == 20,
              "player_type_t::dash_power_rate moved");
static_assert(offsetof(player_type_t, player_size) == 24, "player_type_t::player_size moved");
static_assert(offsetof(player_type_t, kickable_margin) == 28,
              "player_type_t::kickable_margin moved");
static_assert(offsetof(player_type_t, kick_rand) == 32, "player_type_t::kick_rand moved");
static_assert(offsetof(player_type_t, extra_stamina) == 36, "player_type_t::extra_stamina moved");
static_assert(offsetof(player_type_t, effort_max) == 40, "player_type_t::effort_max moved");
static_assert(offsetof(player_type_t, effort_min) == 44, "player_type_t::effort_min moved");
// The eleven reals from offset 4 end at 48, which is where the reserved area begins.
static_assert(offsetof(player_type_t, sparelong1) == 48, "player_type_t::sparelong1 moved");
static_assert(offsetof(player_type_t, sparelong2) == 52, "player_type_t::sparelong2 moved");
static_assert(offsetof(player_type_t, sparelong3) == 56, "player_type_t::sparelong3 moved");
static_assert(offsetof(player_type_t, sparelong4) == 60, "player_type_t::sparelong4 moved");
static_assert(offsetof(player_type_t, sparelong5) == 64, "player_type_t::sparelong5 moved");
static_assert(offsetof(player_type_t, sparelong6) == 68, "player_type_t::sparelong6 moved");
static_assert(offsetof(player_type_t, sparelong7) == 72, "player_type_t::sparelong7 moved");
static_assert(offsetof(player_type_t, sparelong8) == 76, "player_type_t::sparelong8 moved");
static_assert(offsetof(player_type_t, sparelong9) == 80, "player_type_t::sparelong9 moved");
// The last reserved field covers bytes 84 to 87 and closes the record at 88, so consecutive
// player_type_t records in an array lie without a gap between them.
static_assert(offsetof(player_type_t, sparelong10) == 84, "player_type_t::sparelong10 moved");

} // namespace rcg
} // namespace brela

#endif
