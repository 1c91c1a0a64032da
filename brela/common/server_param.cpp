// -*-c++-*-

#include <brela/common/server_param.h>

#include <brela/param/param_map.h>
#include <brela/param/rcss_param_parser.h>
#include <brela/util/read_value.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace brela {

// Keeps the soccer server's match settings in one process-wide object, replaces them from the
// server's message and works out dash directions from the current values. Construction gives the
// members their defaults, then ties message names to member addresses in a ParamMap. parse() fills
// the same members by name for newer protocol versions or by position for older ones, and toStr()
// writes the mapped ones out again. A few members are computed from others, so both the defaults
// and each parse end in setAdditionalParam(). The dash methods only read, and their results follow
// whatever was parsed last.
ServerParam& ServerParam::instance()
{
    // Built on the first call and then kept, so the member addresses handed to the map stay valid
    // for as long as the object lives. Since C++11 the language also guarantees that concurrent
    // first calls construct it just once.
    static ServerParam s_instance;
    return s_instance;
}

// The map is allocated in the initialiser list because createMap() dereferences it in the body. It
// starts out empty, under the same name that toStr() puts on its message.
ServerParam::ServerParam()
    : M_param_map(new ParamMap("server_param"))
{
    // Values come before bindings, so each member already holds its default when its address goes
    // into the map. setDefaultParam() does not touch the map itself.
    setDefaultParam();
    createMap();
}

// Defined here, where ParamMap is complete, for the scoped pointer.
ServerParam::~ServerParam() {}

// Gives the members their values for the time before a message arrives, and for settings that a
// message leaves out. parse() does not call this first, so a second message is laid over the
// values left by the previous one, not over fresh defaults.
void ServerParam::setDefaultParam()
{
    // Texts are assigned from literals: the first instance() call may come from another unit's
    // static initialisation, before the DEFAULT_ string constants have been built.
    M_goal_width = DEFAULT_GOAL_WIDTH;
    M_inertia_moment = DEFAULT_INERTIA_MOMENT;
    M_player_size = DEFAULT_PLAYER_SIZE;
    // Share of its speed a player keeps from one cycle to the next. setAdditionalParam() divides
    // by one minus this value, which is why it treats 1.0 and above separately.
    M_player_decay = DEFAULT_PLAYER_DECAY;
    M_player_rand = DEFAULT_PLAYER_RAND;
    M_player_weight = DEFAULT_PLAYER_WEIGHT;
    M_player_speed_max = DEFAULT_PLAYER_SPEED_MAX;
    M_player_accel_max = DEFAULT_PLAYER_ACCEL_MAX;
    M_stamina_max = DEFAULT_STAMINA_MAX;
    M_stamina_inc_max = DEFAULT_STAMINA_INC_MAX;
    M_recover_init = DEFAULT_RECOVER_INIT;
    M_recover_dec_thr = DEFAULT_RECOVER_DEC_THR;
    M_recover_min = DEFAULT_RECOVER_MIN;
    M_recover_dec = DEFAULT_RECOVER_DEC;
    M_effort_init = DEFAULT_EFFORT_INIT;
    M_effort_dec_thr = DEFAULT_EFFORT_DEC_THR;
    M_effort_min = DEFAULT_EFFORT_MIN;
    M_effort_dec = DEFAULT_EFFORT_DEC;
    M_effort_inc_thr = DEFAULT_EFFORT_INC_THR;
    M_effort_inc = DEFAULT_EFFORT_INC;
    M_kick_rand = DEFAULT_KICK_RAND;
    M_team_actuator_noise = DEFAULT_TEAM_ACTUATOR_NOISE;
    M_player_rand_factor_l = DEFAULT_PLAYER_RAND_FACTOR_L;
    M_player_rand_factor_r = DEFAULT_PLAYER_RAND_FACTOR_R;
    M_kick_rand_factor_l = DEFAULT_KICK_RAND_FACTOR_L;
    M_kick_rand_factor_r = DEFAULT_KICK_RAND_FACTOR_R;
    M_ball_size = DEFAULT_BALL_SIZE;
    M_ball_decay = DEFAULT_BALL_DECAY;
    M_ball_rand = DEFAULT_BALL_RAND;
    M_ball_weight = DEFAULT_BALL_WEIGHT;
    M_ball_speed_max = DEFAULT_BALL_SPEED_MAX;
    M_ball_accel_max = DEFAULT_BALL_ACCEL_MAX;
    M_dash_power_rate = DEFAULT_DASH_POWER_RATE;
    M_kick_power_rate = DEFAULT_KICK_POWER_RATE;
    M_kickable_margin = DEFAULT_KICKABLE_MARGIN;
    M_control_radius = DEFAULT_CONTROL_RADIUS;
    // Not the power used for the top speed: setAdditionalParam() takes M_max_dash_power, so a
    // changed "maxpower" leaves M_real_speed_max as it was.
    M_max_power = DEFAULT_MAX_POWER;
    M_min_power = DEFAULT_MIN_POWER;
    M_max_moment = DEFAULT_MAX_MOMENT;
    M_min_moment = DEFAULT_MIN_MOMENT;
    M_max_neck_moment = DEFAULT_MAX_NECK_MOMENT;
    M_min_neck_moment = DEFAULT_MIN_NECK_MOMENT;
    M_max_neck_angle = DEFAULT_MAX_NECK_ANGLE;
    M_min_neck_angle = DEFAULT_MIN_NECK_ANGLE;
    M_visible_angle = DEFAULT_VISIBLE_ANGLE;
    M_visible_distance = DEFAULT_VISIBLE_DISTANCE;
    M_wind_dir = DEFAULT_WIND_DIR;
    M_wind_force = DEFAULT_WIND_FORCE;
    M_wind_angle = DEFAULT_WIND_ANGLE;
    M_wind_rand = DEFAULT_WIND_RAND;
    M_catch_area_l = DEFAULT_CATCH_AREA_L;
    M_catch_area_w = DEFAULT_CATCH_AREA_W;
    M_catch_probability = DEFAULT_CATCH_PROBABILITY;
    M_goalie_max_moves = DEFAULT_GOALIE_MAX_MOVES;
    M_corner_kick_margin = DEFAULT_CORNER_KICK_MARGIN;
    M_offside_active_area_size = DEFAULT_OFFSIDE_ACTIVE_AREA_SIZE;
    M_wind_none = DEFAULT_WIND_NONE;
    M_use_wind_random = DEFAULT_USE_WIND_RANDOM;
    M_coach_say_count_max = DEFAULT_COACH_SAY_COUNT_MAX;
    M_coach_say_msg_size = DEFAULT_COACH_SAY_MSG_SIZE;
    M_clang_win_size = DEFAULT_CLANG_WIN_SIZE;
    M_clang_define_win = DEFAULT_CLANG_DEFINE_WIN;
    M_clang_meta_win = DEFAULT_CLANG_META_WIN;
    M_clang_advice_win = DEFAULT_CLANG_ADVICE_WIN;
    M_clang_info_win = DEFAULT_CLANG_INFO_WIN;
    M_clang_mess_delay = DEFAULT_CLANG_MESS_DELAY;
    M_clang_mess_per_cycle = DEFAULT_CLANG_MESS_PER_CYCLE;
    M_half_time = DEFAULT_HALF_TIME;
    M_simulator_step = DEFAULT_SIMULATOR_STEP;
    M_send_step = DEFAULT_SEND_STEP;
    M_recv_step = DEFAULT_RECV_STEP;
    M_sense_body_step = DEFAULT_SENSE_BODY_STEP;
    M_player_say_msg_size = DEFAULT_PLAYER_SAY_MSG_SIZE;
    M_player_hear_max = DEFAULT_PLAYER_HEAR_MAX;
    M_player_hear_inc = DEFAULT_PLAYER_HEAR_INC;
    M_player_hear_decay = DEFAULT_PLAYER_HEAR_DECAY;
    M_catch_ban_cycle = DEFAULT_CATCH_BAN_CYCLE;
    M_slow_down_factor = DEFAULT_SLOW_DOWN_FACTOR;
    M_use_offside = DEFAULT_USE_OFFSIDE;
    M_kickoff_offside = DEFAULT_KICKOFF_OFFSIDE;
    M_offside_kick_margin = DEFAULT_OFFSIDE_KICK_MARGIN;
    M_audio_cut_dist = DEFAULT_AUDIO_CUT_DIST;
    // Sent as "quantize_step", while the landmark step below is sent as "quantize_step_l". In that
    // key the final l does not select the _l member further down, M_dist_quantize_step_l, which
    // has no key at all.
    M_dist_quantize_step = DEFAULT_DIST_QUANTIZE_STEP;
    M_landmark_dist_quantize_step = DEFAULT_LANDMARK_DIST_QUANTIZE_STEP;
    M_coach_mode = DEFAULT_COACH_MODE;
    M_coach_with_referee_mode = DEFAULT_COACH_WITH_REFEREE_MODE;
    M_use_old_coach_hear = DEFAULT_USE_OLD_COACH_HEAR;
    M_slowness_on_top_for_left_team = DEFAULT_SLOWNESS_ON_TOP_FOR_LEFT_TEAM;
    M_slowness_on_top_for_right_team = DEFAULT_SLOWNESS_ON_TOP_FOR_RIGHT_TEAM;
    M_start_goal_l = DEFAULT_START_GOAL_L;
    M_start_goal_r = DEFAULT_START_GOAL_R;
    M_fullstate_l = DEFAULT_FULLSTATE_L;
    M_fullstate_r = DEFAULT_FULLSTATE_R;
    M_drop_ball_time = DEFAULT_DROP_BALL_TIME;
    M_synch_mode = DEFAULT_SYNCH_MODE;
    M_synch_offset = DEFAULT_SYNCH_OFFSET;
    M_synch_micro_sleep = DEFAULT_SYNCH_MICRO_SLEEP;
    M_point_to_ban = DEFAULT_POINT_TO_BAN;
    M_point_to_duration = DEFAULT_POINT_TO_DURATION;
    // The three port members and their keys are named differently: "port" is this one,
    // "coach_port" fills M_trainer_port and "olcoach_port" fills M_online_coach_port.
    M_player_port = DEFAULT_PLAYER_PORT;
    M_trainer_port = DEFAULT_TRAINER_PORT;
    M_online_coach_port = DEFAULT_ONLINE_COACH_PORT;
    M_verbose_mode = DEFAULT_VERBOSE_MODE;
    M_coach_send_vi_step = DEFAULT_COACH_SEND_VI_STEP;
    M_replay_file = "";
    // The tilde is stored as plain text. Expanding it is normally a shell's work, and nothing in
    // this class does it.
    M_landmark_file = "~/.rcssserver-landmark.xml";
    M_send_comms = DEFAULT_SEND_COMMS;
    M_text_logging = DEFAULT_TEXT_LOGGING;
    M_game_logging = DEFAULT_GAME_LOGGING;
    M_game_log_version = DEFAULT_GAME_LOG_VERSION;
    M_text_log_dir = "./";
    M_game_log_dir = "./";
    M_text_log_fixed_name = "rcssserver";
    M_game_log_fixed_name = "rcssserver";
    M_use_text_log_fixed = DEFAULT_USE_TEXT_LOG_FIXED;
    M_use_game_log_fixed = DEFAULT_USE_GAME_LOG_FIXED;
    M_use_text_log_dated = DEFAULT_USE_TEXT_LOG_DATED;
    M_use_game_log_dated = DEFAULT_USE_GAME_LOG_DATED;
    // A pattern in strftime style: a four-digit year, then two digits each for month, day, hour
    // and minute, then a dash. That makes twelve digits before the dash, in an order where sorting
    // by text is also sorting by time.
    M_log_date_format = "%Y%m%d%H%M-";
    M_log_times = DEFAULT_LOG_TIMES;
    M_record_message = DEFAULT_RECORD_MESSAGE;
    M_text_log_compression = DEFAULT_TEXT_LOG_COMPRESSION;
    M_game_log_compression = DEFAULT_GAME_LOG_COMPRESSION;
    M_use_profile = DEFAULT_USE_PROFILE;
    M_tackle_dist = DEFAULT_TACKLE_DIST;
    M_tackle_back_dist = DEFAULT_TACKLE_BACK_DIST;
    M_tackle_width = DEFAULT_TACKLE_WIDTH;
    M_tackle_exponent = DEFAULT_TACKLE_EXPONENT;
    M_tackle_cycles = DEFAULT_TACKLE_CYCLES;
    M_tackle_power_rate = DEFAULT_TACKLE_POWER_RATE;
    M_freeform_wait_period = DEFAULT_FREEFORM_WAIT_PERIOD;
    M_freeform_send_period = DEFAULT_FREEFORM_SEND_PERIOD;
    M_free_kick_faults = DEFAULT_FREE_KICK_FAULTS;
    M_back_passes = DEFAULT_BACK_PASSES;
    M_proper_goal_kicks = DEFAULT_PROPER_GOAL_KICKS;
    M_stopped_ball_vel = DEFAULT_STOPPED_BALL_VEL;
    M_max_goal_kicks = DEFAULT_MAX_GOAL_KICKS;
    M_clang_del_win = DEFAULT_CLANG_DEL_WIN;
    M_clang_rule_win = DEFAULT_CLANG_RULE_WIN;
    M_auto_mode = DEFAULT_AUTO_MODE;
    M_kick_off_wait = DEFAULT_KICK_OFF_WAIT;
    M_connect_wait = DEFAULT_CONNECT_WAIT;
    M_game_over_wait = DEFAULT_GAME_OVER_WAIT;
    M_team_l_start = "";
    M_team_r_start = "";
    M_keepaway_mode = DEFAULT_KEEPAWAY_MODE;
    M_keepaway_length = DEFAULT_KEEPAWAY_LENGTH;
    M_keepaway_width = DEFAULT_KEEPAWAY_WIDTH;
    M_keepaway_logging = DEFAULT_KEEPAWAY_LOGGING;
    M_keepaway_log_dir = "./";
    M_keepaway_log_fixed_name = "rcssserver";
    M_keepaway_log_fixed = DEFAULT_KEEPAWAY_LOG_FIXED;
    M_keepaway_log_dated = DEFAULT_KEEPAWAY_LOG_DATED;
    M_keepaway_start = DEFAULT_KEEPAWAY_START;
    M_nr_normal_halfs = DEFAULT_NR_NORMAL_HALFS;
    M_nr_extra_halfs = DEFAULT_NR_EXTRA_HALFS;
    M_penalty_shoot_outs = DEFAULT_PENALTY_SHOOT_OUTS;
    M_pen_before_setup_wait = DEFAULT_PEN_BEFORE_SETUP_WAIT;
    M_pen_setup_wait = DEFAULT_PEN_SETUP_WAIT;
    M_pen_ready_wait = DEFAULT_PEN_READY_WAIT;
    M_pen_taken_wait = DEFAULT_PEN_TAKEN_WAIT;
    M_pen_nr_kicks = DEFAULT_PEN_NR_KICKS;
    M_pen_max_extra_kicks = DEFAULT_PEN_MAX_EXTRA_KICKS;
    M_pen_dist_x = DEFAULT_PEN_DIST_X;
    M_pen_random_winner = DEFAULT_PEN_RANDOM_WINNER;
    M_pen_max_goalie_dist_x = DEFAULT_PEN_MAX_GOALIE_DIST_X;
    M_pen_allow_mult_kicks = DEFAULT_PEN_ALLOW_MULT_KICKS;
    M_pen_coach_moves_players = DEFAULT_PEN_COACH_MOVES_PLAYERS;
    M_module_dir = "";
    M_ball_stuck_area = DEFAULT_BALL_STUCK_AREA;
    M_coach_msg_file = "";
    M_max_tackle_power = DEFAULT_MAX_TACKLE_POWER;
    M_max_back_tackle_power = DEFAULT_MAX_BACK_TACKLE_POWER;
    M_player_speed_max_min = DEFAULT_PLAYER_SPEED_MAX_MIN;
    M_extra_stamina = DEFAULT_EXTRA_STAMINA;
    M_synch_see_offset = DEFAULT_SYNCH_SEE_OFFSET;
    // From here on the constants carry no DEFAULT_ prefix, but they play the same part. These
    // settings have keys in createMap() and no field in parseV7(), so after an old positional
    // message they still hold what they held before it.
    M_extra_half_time = EXTRA_HALF_TIME;
    M_stamina_capacity = STAMINA_CAPACITY;
    // The two limits and the step drive normalizeDashAngle() and discretizeDashAngle(), and the
    // side and back rates below drive dashDirRate(). All of them are in degrees or plain factors,
    // and a named message can change each one.
    M_max_dash_angle = MAX_DASH_ANGLE;
    M_min_dash_angle = MIN_DASH_ANGLE;
    M_dash_angle_step = DASH_ANGLE_STEP;
    M_side_dash_rate = SIDE_DASH_RATE;
    M_back_dash_rate = BACK_DASH_RATE;
    // Enters the top speed in setAdditionalParam(). As the positional format has no field for it,
    // the speed derived after such a message combines the message's dash rate, decay and effort
    // with the power already stored here.
    M_max_dash_power = MAX_DASH_POWER;
    M_min_dash_power = MIN_DASH_POWER;
    M_max_monitors = -1;
    M_min_catch_probability = 0.0;
    M_reliable_catch_area_l = 0.0;
    // Needs the control radius and player size assigned above, so it cannot move ahead of them.
    // The same holds for the kickable area on the next line, which adds up three earlier members.
    M_control_radius_width = M_control_radius - M_player_size;
    M_kickable_area = M_kickable_margin + M_ball_size + M_player_size;
    // This member and the quantize steps below, down to M_dir_quantize_step_r, have no key in
    // createMap(). Only parseV7() can replace them, as fields 75 and 88 to 94, so a named message
    // leaves them unchanged and toStr() cannot reach them through the map.
    M_lcm_step = 300;
    M_dir_quantize_step = 0.1;
    M_dist_quantize_step_l = 0.1;
    M_dist_quantize_step_r = 0.1;
    M_landmark_dist_quantize_step_l = 0.01;
    M_landmark_dist_quantize_step_r = 0.01;
    M_dir_quantize_step_l = 0.1;
    M_dir_quantize_step_r = 0.1;
    // A starting value that matches the formula in setAdditionalParam() for a catch area of length
    // 2 and width 1: 2 squared plus 0.5 squared is 4.25. The call below computes it again from the
    // actual members.
    M_catchable_area = std::sqrt(4.25);
    M_real_speed_max = 1.0;

    // Has to stay last, since it reads sizes, margins, catch area, dash power, effort and decay.
    // Called earlier, it would compute from members that have no value yet.
    setAdditionalParam();
}

// Each chained call registers one message key with the address of the member that holds its value,
// so parsing by name and toStr() work on the same storage without a second list. Keys are the
// server's spelling and often differ from the members: "ckick_margin" is M_corner_kick_margin,
// "prand_factor_l" is M_player_rand_factor_l, and "forbid_kick_off_offside" goes to
// M_kickoff_offside without being inverted. Five flags are bound through BoolSwitch instead of a
// bare pointer. Values computed by setAdditionalParam() are left out on purpose of the list, being
// results and not settings. The constructor calls this once.
void ServerParam::createMap()
{
    // clang-format off
    M_param_map->add()
        ("goal_width", "", &M_goal_width, "")
        ("inertia_moment", "", &M_inertia_moment, "")
        ("player_size", "", &M_player_size, "")
        ("player_decay", "", &M_player_decay, "")
        ("player_rand", "", &M_player_rand, "")
        ("player_weight", "", &M_player_weight, "")
        ("player_speed_max", "", &M_player_speed_max, "")
        ("player_accel_max", "", &M_player_accel_max, "")
        ("stamina_max", "", &M_stamina_max, "")
        ("stamina_inc_max", "", &M_stamina_inc_max, "")
        ("recover_init", "", &M_recover_init, "")
        ("recover_dec_thr", "", &M_recover_dec_thr, "")
        ("recover_min", "", &M_recover_min, "")
        ("recover_dec", "", &M_recover_dec, "")
        ("effort_init", "", &M_effort_init, "")
        ("effort_dec_thr", "", &M_effort_dec_thr, "")
        ("effort_min", "", &M_effort_min, "")
        ("effort_dec", "", &M_effort_dec, "")
        ("effort_inc_thr", "", &M_effort_inc_thr, "")
        ("effort_inc", "", &M_effort_inc, "")
        ("kick_rand", "", &M_kick_rand, "")
        ("team_actuator_noise", "", &M_team_actuator_noise, "")
        ("prand_factor_l", "", &M_player_rand_factor_l, "")
        ("prand_factor_r", "", &M_player_rand_factor_r, "")
        ("kick_rand_factor_l", "", &M_kick_rand_factor_l, "")
        ("kick_rand_factor_r", "", &M_kick_rand_factor_r, "")
        ("ball_size", "", &M_ball_size, "")
        ("ball_decay", "", &M_ball_decay, "")
        ("ball_rand", "", &M_ball_rand, "")
        ("ball_weight", "", &M_ball_weight, "")
        ("ball_speed_max", "", &M_ball_speed_max, "")
        ("ball_accel_max", "", &M_ball_accel_max, "")
        ("dash_power_rate", "", &M_dash_power_rate, "")
        ("kick_power_rate", "", &M_kick_power_rate, "")
        ("kickable_margin", "", &M_kickable_margin, "")
        ("control_radius", "", &M_control_radius, "")
        ("maxpower", "", &M_max_power, "")
        ("minpower", "", &M_min_power, "")
        ("maxmoment", "", &M_max_moment, "")
        ("minmoment", "", &M_min_moment, "")
        ("maxneckmoment", "", &M_max_neck_moment, "")
        ("minneckmoment", "", &M_min_neck_moment, "")
        ("maxneckang", "", &M_max_neck_angle, "")
        ("minneckang", "", &M_min_neck_angle, "")
        ("visible_angle", "", &M_visible_angle, "")
        ("visible_distance", "", &M_visible_distance, "")
        ("wind_dir", "", &M_wind_dir, "")
        ("wind_force", "", &M_wind_force, "")
        ("wind_ang", "", &M_wind_angle, "")
        ("wind_rand", "", &M_wind_rand, "")
        ("catchable_area_l", "", &M_catch_area_l, "")
        ("catchable_area_w", "", &M_catch_area_w, "")
        ("catch_probability", "", &M_catch_probability, "")
        ("goalie_max_moves", "", &M_goalie_max_moves, "")
        ("ckick_margin", "", &M_corner_kick_margin, "")
        ("offside_active_area_size", "", &M_offside_active_area_size, "")
        ("wind_none", "", BoolSwitch(&M_wind_none), "")
        ("wind_random", "", BoolSwitch(&M_use_wind_random), "")
        ("say_coach_cnt_max", "", &M_coach_say_count_max, "")
        ("say_coach_msg_size", "", &M_coach_say_msg_size, "")
        ("clang_win_size", "", &M_clang_win_size, "")
        ("clang_define_win", "", &M_clang_define_win, "")
        ("clang_meta_win", "", &M_clang_meta_win, "")
        ("clang_advice_win", "", &M_clang_advice_win, "")
        ("clang_info_win", "", &M_clang_info_win, "")
        ("clang_mess_delay", "", &M_clang_mess_delay, "")
        ("clang_mess_per_cycle", "", &M_clang_mess_per_cycle, "")
        ("half_time", "", &M_half_time, "")
        ("simulator_step", "", &M_simulator_step, "")
        ("send_step", "", &M_send_step, "")
        ("recv_step", "", &M_recv_step, "")
        ("sense_body_step", "", &M_sense_body_step, "")
        ("say_msg_size", "", &M_player_say_msg_size, "")
        ("hear_max", "", &M_player_hear_max, "")
        ("hear_inc", "", &M_player_hear_inc, "")
        ("hear_decay", "", &M_player_hear_decay, "")
        ("catch_ban_cycle", "", &M_catch_ban_cycle, "")
        ("slow_down_factor", "", &M_slow_down_factor, "")
        ("use_offside", "", &M_use_offside, "")
        ("forbid_kick_off_offside", "", &M_kickoff_offside, "")
        ("offside_kick_margin", "", &M_offside_kick_margin, "")
        ("audio_cut_dist", "", &M_audio_cut_dist, "")
        ("quantize_step", "", &M_dist_quantize_step, "")
        ("quantize_step_l", "", &M_landmark_dist_quantize_step, "")
        ("coach", "", BoolSwitch(&M_coach_mode), "")
        ("coach_w_referee", "", BoolSwitch(&M_coach_with_referee_mode), "")
        ("old_coach_hear", "", BoolSwitch(&M_use_old_coach_hear), "")
        ("slowness_on_top_for_left_team", "", &M_slowness_on_top_for_left_team, "")
        ("slowness_on_top_for_right_team", "", &M_slowness_on_top_for_right_team, "")
        ("start_goal_l", "", &M_start_goal_l, "")
        ("start_goal_r", "", &M_start_goal_r, "")
        ("fullstate_l", "", &M_fullstate_l, "")
        ("fullstate_r", "", &M_fullstate_r, "")
        ("drop_ball_time", "", &M_drop_ball_time, "")
        ("synch_mode", "", &M_synch_mode, "")
        ("synch_offset", "", &M_synch_offset, "")
        ("synch_micro_sleep", "", &M_synch_micro_sleep, "")
        ("point_to_ban", "", &M_point_to_ban, "")
        ("point_to_duration", "", &M_point_to_duration, "")
        ("port", "", &M_player_port, "")
        ("coach_port", "", &M_trainer_port, "")
        ("olcoach_port", "", &M_online_coach_port, "")
        ("verbose", "", &M_verbose_mode, "")
        ("send_vi_step", "", &M_coach_send_vi_step, "")
        ("replay", "", &M_replay_file, "")
        ("landmark_file", "", &M_landmark_file, "")
        ("send_comms", "", &M_send_comms, "")
        ("text_logging", "", &M_text_logging, "")
        ("game_logging", "", &M_game_logging, "")
        ("game_log_version", "", &M_game_log_version, "")
        ("text_log_dir", "", &M_text_log_dir, "")
        ("game_log_dir", "", &M_game_log_dir, "")
        ("text_log_fixed_name", "", &M_text_log_fixed_name, "")
        ("game_log_fixed_name", "", &M_game_log_fixed_name, "")
        ("text_log_fixed", "", &M_use_text_log_fixed, "")
        ("game_log_fixed", "", &M_use_game_log_fixed, "")
        ("text_log_dated", "", &M_use_text_log_dated, "")
        ("game_log_dated", "", &M_use_game_log_dated, "")
        ("log_date_format", "", &M_log_date_format, "")
        ("log_times", "", &M_log_times, "")
        ("record_messages", "", &M_record_message, "")
        ("text_log_compression", "", &M_text_log_compression, "")
        ("game_log_compression", "", &M_game_log_compression, "")
        ("profile", "", &M_use_profile, "")
        ("tackle_dist", "", &M_tackle_dist, "")
        ("tackle_back_dist", "", &M_tackle_back_dist, "")
        ("tackle_width", "", &M_tackle_width, "")
        ("tackle_exponent", "", &M_tackle_exponent, "")
        ("tackle_cycles", "", &M_tackle_cycles, "")
        ("tackle_power_rate", "", &M_tackle_power_rate, "")
        ("freeform_wait_period", "", &M_freeform_wait_period, "")
        ("freeform_send_period", "", &M_freeform_send_period, "")
        ("free_kick_faults", "", &M_free_kick_faults, "")
        ("back_passes", "", &M_back_passes, "")
        ("proper_goal_kicks", "", &M_proper_goal_kicks, "")
        ("stopped_ball_vel", "", &M_stopped_ball_vel, "")
        ("max_goal_kicks", "", &M_max_goal_kicks, "")
        ("clang_del_win", "", &M_clang_del_win, "")
        ("clang_rule_win", "", &M_clang_rule_win, "")
        ("auto_mode", "", &M_auto_mode, "")
        ("kick_off_wait", "", &M_kick_off_wait, "")
        ("connect_wait", "", &M_connect_wait, "")
        ("game_over_wait", "", &M_game_over_wait, "")
        ("team_l_start", "", &M_team_l_start, "")
        ("team_r_start", "", &M_team_r_start, "")
        ("keepaway", "", &M_keepaway_mode, "")
        ("keepaway_length", "", &M_keepaway_length, "")
        ("keepaway_width", "", &M_keepaway_width, "")
        ("keepaway_logging", "", &M_keepaway_logging, "")
        ("keepaway_log_dir", "", &M_keepaway_log_dir, "")
        ("keepaway_log_fixed_name", "", &M_keepaway_log_fixed_name, "")
        ("keepaway_log_fixed", "", &M_keepaway_log_fixed, "")
        ("keepaway_log_dated", "", &M_keepaway_log_dated, "")
        ("keepaway_start", "", &M_keepaway_start, "")
        ("nr_normal_halfs", "", &M_nr_normal_halfs, "")
        ("nr_extra_halfs", "", &M_nr_extra_halfs, "")
        ("penalty_shoot_outs", "", &M_penalty_shoot_outs, "")
        ("pen_before_setup_wait", "", &M_pen_before_setup_wait, "")
        ("pen_setup_wait", "", &M_pen_setup_wait, "")
        ("pen_ready_wait", "", &M_pen_ready_wait, "")
        ("pen_taken_wait", "", &M_pen_taken_wait, "")
        ("pen_nr_kicks", "", &M_pen_nr_kicks, "")
        ("pen_max_extra_kicks", "", &M_pen_max_extra_kicks, "")
        ("pen_dist_x", "", &M_pen_dist_x, "")
        ("pen_random_winner", "", &M_pen_random_winner, "")
        ("pen_max_goalie_dist_x", "", &M_pen_max_goalie_dist_x, "")
        ("pen_allow_mult_kicks", "", &M_pen_allow_mult_kicks, "")
        ("pen_coach_moves_players", "", &M_pen_coach_moves_players, "")
        ("module_dir", "", &M_module_dir, "")
        ("ball_stuck_area", "", &M_ball_stuck_area, "")
        ("coach_msg_file", "", &M_coach_msg_file, "")
        ("max_tackle_power", "", &M_max_tackle_power, "")
        ("max_back_tackle_power", "", &M_max_back_tackle_power, "")
        ("player_speed_max_min", "", &M_player_speed_max_min, "")
        ("extra_stamina", "", &M_extra_stamina, "")
        ("synch_see_offset", "", &M_synch_see_offset, "")
        ("extra_half_time", "", &M_extra_half_time, "")
        ("stamina_capacity", "", &M_stamina_capacity, "")
        ("max_dash_angle", "", &M_max_dash_angle, "")
        ("min_dash_angle", "", &M_min_dash_angle, "")
        ("dash_angle_step", "", &M_dash_angle_step, "")
        ("side_dash_rate", "", &M_side_dash_rate, "")
        ("back_dash_rate", "", &M_back_dash_rate, "")
        ("max_dash_power", "", &M_max_dash_power, "")
        ("min_dash_power", "", &M_min_dash_power, "")
        ("max_monitors", "", &M_max_monitors, "")
        ("min_catch_probability", "", &M_min_catch_probability, "")
        ("reliable_catch_area_l", "", &M_reliable_catch_area_l, "");
    // clang-format on
}

// Derives the kickable area, catchable area, control radius width and real top speed from the
// plain settings. It reads none of its own earlier results, so repeating it is harmless, and it
// must run after any change to its inputs or the four values go stale. It also overwrites what
// parseV7() read into two of them.
void ServerParam::setAdditionalParam()
{
    // A distance measured from centre to centre, hence both sizes are added to the margin. For a
    // margin of 0.7, a ball of 0.085 and a player of 0.3 it is 1.085.
    M_kickable_area = M_kickable_margin + M_ball_size + M_player_size;
    // The catch area reaches its full length forward but only half its width to either side, so
    // its farthest corner lies on this diagonal. Length 2 and width 1 give the root of 4 + 0.25,
    // about 2.06.
    M_catchable_area = std::sqrt(std::pow(M_catch_area_l, 2) + std::pow(M_catch_area_w * 0.5, 2));
    M_control_radius_width = M_control_radius - M_player_size;

    // Speed gained in one cycle by a dash at full power with the initial effort. Power 100, rate
    // 0.006 and effort 1.0 give 0.6. Effort lost during a match is not considered, so this
    // describes a fresh player.
    const double accel = (M_max_dash_power * M_dash_power_rate) * M_effort_init;
    // Below 1.0 the divisor is positive and the speed settles at a finite value, so the formula
    // holds.
    if (M_player_decay < 1.0) {
        // The speed at which one cycle's gain just replaces what decay takes away, that is the v
        // solving v = v * decay + accel. With a gain of 0.6 and a decay of 0.4 it is 0.6 / 0.6 =
        // 1.0.
        M_real_speed_max = accel / (1.0 - M_player_decay);
    }
    else {
        // a player that never slows down reaches the speed limit with any forward acceleration;
        // the formula would divide by zero or turn the sign
        M_real_speed_max = (accel > 0.0 ? M_player_speed_max : 0.0);
    }
    // The server's limit wins when the dash could carry the player beyond it. With a gain of 0.6
    // and a decay of 0.5 the formula gives 1.2, and a limit of 1.05 cuts that down; a result of
    // 1.0 would pass unchanged.
    if (M_real_speed_max > M_player_speed_max) {
        M_real_speed_max = M_player_speed_max;
    }
}

// Chooses the message format by protocol version and reports whether reading succeeded. A false
// result does not mean that nothing changed: values read before the failure can remain, because
// neither path here works on a copy or restores the old ones.
bool ServerParam::parse(const char* msg, const double& version)
{
    bool result = false;
    // Version 8.0 itself already belongs to the named format; anything lower, such as 7.9, is read
    // by position.
    if (version >= 8.0) {
        RCSSParamParser parser(msg);
        // The map holds pointers into this object, so parsing into it updates the members directly
        // and no copying step follows.
        result = parser.parse(*M_param_map);
    }
    else {
        result = parseV7(msg);
    }

    // Runs whatever the result was. Even a message that broke off may have changed some inputs,
    // and the derived values have to agree with the members as they now stand.
    setAdditionalParam();
    return result;
}

// Reads the old format, in which values have no names and only their order tells them apart. The
// chain of && stops at the first field that cannot be read: if field 41 fails, fields 1 to 40 have
// the new values and the rest keep the old ones. Adding, dropping or swapping a line shifts every
// later value into the wrong member, so the numbering must match the message. The return value
// comes from the state of the stream, not from the result of the chain.
bool ServerParam::parseV7(const char* msg)
{
    // Checked before the stream is built, because making a std::string from a null pointer is
    // undefined behaviour. The members are untouched in this case.
    if (!msg) {
        return false;
    }

    std::istringstream is(msg);
    // Takes the first word of the message, the one before the numbers, out of the way. It is not
    // compared with anything, so calling this with the right kind of message is up to the caller.
    std::string head;
    is >> head;

    // fields 37 and 52 are read for their place only: setAdditionalParam derives them again
    detail::readValue(is, &M_goal_width)                           // 1
        && detail::readValue(is, &M_inertia_moment)                // 2
        && detail::readValue(is, &M_player_size)                   // 3
        && detail::readValue(is, &M_player_decay)                  // 4
        && detail::readValue(is, &M_player_rand)                   // 5
        && detail::readValue(is, &M_player_weight)                 // 6
        && detail::readValue(is, &M_player_speed_max)              // 7
        && detail::readValue(is, &M_player_accel_max)              // 8
        && detail::readValue(is, &M_stamina_max)                   // 9
        && detail::readValue(is, &M_stamina_inc_max)               // 10
        && detail::readValue(is, &M_recover_init)                  // 11
        && detail::readValue(is, &M_recover_dec_thr)               // 12
        && detail::readValue(is, &M_recover_min)                   // 13
        && detail::readValue(is, &M_recover_dec)                   // 14
        && detail::readValue(is, &M_effort_init)                   // 15
        && detail::readValue(is, &M_effort_dec_thr)                // 16
        && detail::readValue(is, &M_effort_min)                    // 17
        && detail::readValue(is, &M_effort_dec)                    // 18
        && detail::readValue(is, &M_effort_inc_thr)                // 19
        && detail::readValue(is, &M_effort_inc)                    // 20
        && detail::readValue(is, &M_kick_rand)                     // 21
        && detail::readValue(is, &M_team_actuator_noise)           // 22
        && detail::readValue(is, &M_player_rand_factor_l)          // 23
        && detail::readValue(is, &M_player_rand_factor_r)          // 24
        && detail::readValue(is, &M_kick_rand_factor_l)            // 25
        && detail::readValue(is, &M_kick_rand_factor_r)            // 26
        && detail::readValue(is, &M_ball_size)                     // 27
        && detail::readValue(is, &M_ball_decay)                    // 28
        && detail::readValue(is, &M_ball_rand)                     // 29
        && detail::readValue(is, &M_ball_weight)                   // 30
        && detail::readValue(is, &M_ball_speed_max)                // 31
        && detail::readValue(is, &M_ball_accel_max)                // 32
        && detail::readValue(is, &M_dash_power_rate)               // 33
        && detail::readValue(is, &M_kick_power_rate)               // 34
        && detail::readValue(is, &M_kickable_margin)               // 35
        && detail::readValue(is, &M_control_radius)                // 36
        && detail::readValue(is, &M_control_radius_width)          // 37
        && detail::readValue(is, &M_max_power)                     // 38
        && detail::readValue(is, &M_min_power)                     // 39
        && detail::readValue(is, &M_max_moment)                    // 40
        && detail::readValue(is, &M_min_moment)                    // 41
        && detail::readValue(is, &M_max_neck_moment)               // 42
        && detail::readValue(is, &M_min_neck_moment)               // 43
        && detail::readValue(is, &M_max_neck_angle)                // 44
        && detail::readValue(is, &M_min_neck_angle)                // 45
        && detail::readValue(is, &M_visible_angle)                 // 46
        && detail::readValue(is, &M_visible_distance)              // 47
        && detail::readValue(is, &M_wind_dir)                      // 48
        && detail::readValue(is, &M_wind_force)                    // 49
        && detail::readValue(is, &M_wind_angle)                    // 50
        && detail::readValue(is, &M_wind_rand)                     // 51
        && detail::readValue(is, &M_kickable_area)                 // 52
        && detail::readValue(is, &M_catch_area_l)                  // 53
        && detail::readValue(is, &M_catch_area_w)                  // 54
        && detail::readValue(is, &M_catch_probability)             // 55
        && detail::readValue(is, &M_goalie_max_moves)              // 56
        && detail::readValue(is, &M_corner_kick_margin)            // 57
        && detail::readValue(is, &M_offside_active_area_size)      // 58
        && detail::readValue(is, &M_wind_none)                     // 59
        && detail::readValue(is, &M_use_wind_random)               // 60
        && detail::readValue(is, &M_coach_say_count_max)           // 61
        && detail::readValue(is, &M_coach_say_msg_size)            // 62
        && detail::readValue(is, &M_clang_win_size)                // 63
        && detail::readValue(is, &M_clang_define_win)              // 64
        && detail::readValue(is, &M_clang_meta_win)                // 65
        && detail::readValue(is, &M_clang_advice_win)              // 66
        && detail::readValue(is, &M_clang_info_win)                // 67
        && detail::readValue(is, &M_clang_mess_delay)              // 68
        && detail::readValue(is, &M_clang_mess_per_cycle)          // 69
        && detail::readValue(is, &M_half_time)                     // 70
        && detail::readValue(is, &M_simulator_step)                // 71
        && detail::readValue(is, &M_send_step)                     // 72
        && detail::readValue(is, &M_recv_step)                     // 73
        && detail::readValue(is, &M_sense_body_step)               // 74
        && detail::readValue(is, &M_lcm_step)                      // 75
        && detail::readValue(is, &M_player_say_msg_size)           // 76
        && detail::readValue(is, &M_player_hear_max)               // 77
        && detail::readValue(is, &M_player_hear_inc)               // 78
        && detail::readValue(is, &M_player_hear_decay)             // 79
        && detail::readValue(is, &M_catch_ban_cycle)               // 80
        && detail::readValue(is, &M_slow_down_factor)              // 81
        && detail::readValue(is, &M_use_offside)                   // 82
        && detail::readValue(is, &M_kickoff_offside)               // 83
        && detail::readValue(is, &M_offside_kick_margin)           // 84
        && detail::readValue(is, &M_audio_cut_dist)                // 85
        && detail::readValue(is, &M_dist_quantize_step)            // 86
        && detail::readValue(is, &M_landmark_dist_quantize_step)   // 87
        && detail::readValue(is, &M_dir_quantize_step)             // 88
        && detail::readValue(is, &M_dist_quantize_step_l)          // 89
        && detail::readValue(is, &M_dist_quantize_step_r)          // 90
        && detail::readValue(is, &M_landmark_dist_quantize_step_l) // 91
        && detail::readValue(is, &M_landmark_dist_quantize_step_r) // 92
        && detail::readValue(is, &M_dir_quantize_step_l)           // 93
        && detail::readValue(is, &M_dir_quantize_step_r)           // 94
        && detail::readValue(is, &M_coach_mode)                    // 95
        && detail::readValue(is, &M_coach_with_referee_mode)       // 96
        && detail::readValue(is, &M_use_old_coach_hear)            // 97
        && detail::readValue(is, &M_coach_send_vi_step)            // 98
        && detail::readValue(is, &M_start_goal_l)                  // 99
        && detail::readValue(is, &M_start_goal_r)                  // 100
        && detail::readValue(is, &M_fullstate_l)                   // 101
        && detail::readValue(is, &M_fullstate_r)                   // 102
        && detail::readValue(is, &M_drop_ball_time)                // 103
        ;

    // a number ending exactly at the end of the text leaves the stream at its end: not a whole
    // message
    return is.good();
}

// Writes the current values by way of the map, so it also shows settings that arrived in a
// positional message. It can reach only members registered in createMap(); derived values are
// absent and have to be computed again by whoever reads the text.
std::string ServerParam::toStr() const
{
    return toParamMessage("server_param", *M_param_map);
}

// Limits a direction to the allowed range without wrapping it round. With limits of -180 and 180,
// an input of 270 becomes 180 and not the equivalent -90, so callers should bring angles into one
// turn first. The lower limit is expected not to exceed the upper one.
double ServerParam::normalizeDashAngle(const double& dir) const
{
    // Strict comparisons here and below: a direction exactly on a limit falls through and is
    // returned as given.
    if (dir < M_min_dash_angle) {
        return M_min_dash_angle;
    }
    if (dir > M_max_dash_angle) {
        return M_max_dash_angle;
    }
    return dir;
}

// Moves a direction to the nearest multiple of the step. It does not look at the limits, so a
// rounded value can pass them: with a limit of 170 and a step of 45, 170 becomes 180.
double ServerParam::discretizeDashAngle(const double& dir) const
{
    // A step of zero, one too small to matter or a negative one means no grid. The direction is
    // returned as it is, which also keeps the division below away from zero.
    if (M_dash_angle_step < 1.0e-10) {
        return dir;
    }
    // With a step of 45, 100 / 45 is about 2.22, rounds to 2 and gives 90. In the default rounding
    // mode std::rint sends halves to the even neighbour, so 22.5 goes to 0 while 67.5 goes to 90.
    return M_dash_angle_step * std::rint(dir / M_dash_angle_step);
}

// Tells what share of a dash's effect is left in a given direction. The rate runs in straight
// lines through three points: 1.0 at 0 degrees, the side rate at 90 and the back rate at 180.
double ServerParam::dashDirRate(const double& dir) const
{
    // The limit is applied before the rounding, so the angle used is a grid value, the one nearest
    // to the limited direction. Dropping the sign makes left and right equal.
    const double a = std::fabs(discretizeDashAngle(normalizeDashAngle(dir)));
    // Take a side rate of 0.4 and a back rate of 0.6. At 45 degrees the second branch gives 0.4 +
    // 0.6 * 0.5 = 0.7, and at 135 the first gives 0.6 - 0.2 * 0.5 = 0.5. Exactly 90 uses the
    // second branch and yields the side rate, the value the first one approaches from above, so
    // there is no jump.
    const double rate = (a > 90.0 ? M_back_dash_rate - (M_back_dash_rate - M_side_dash_rate) *
                                                           (1.0 - (a - 90.0) / 90.0)
                                  : M_side_dash_rate + (1.0 - M_side_dash_rate) * (1.0 - a / 90.0));
    // The rates come from the message and may be zero or above one. The tiny lower bound keeps the
    // result positive, so a caller can divide by it, and the upper bound means that no direction
    // beats a full forward dash.
    return std::min(std::max(rate, 0.00001), 1.0);
}

} // namespace brela
