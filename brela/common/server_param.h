// -*-c++-*-

#ifndef BRELA_COMMON_SERVER_PARAM_H
#define BRELA_COMMON_SERVER_PARAM_H

#include <boost/scoped_ptr.hpp>

#include <string>

namespace brela {

namespace rcg {
// A forward declaration is enough here because convertFrom() and convertTo() take the record by
// reference. A source file that builds such a record or reads its members must include its full
// definition itself.
struct server_params_t;
}

// ParamMap stays incomplete in this header, so including it does not pull in the map's own
// declarations. The price is that code which creates or deletes the map must sit where the full
// type is visible. That is why the constructor and destructor are declared below without bodies.
class ParamMap;

/*!
  \brief the simulator server's parameter set, one per process.

  Starts with the server's defaults and is overwritten by each "(server_param " message the
  server sends. Readers use i(); only the trainer's message handling writes through instance().
*/
class ServerParam
{
public:
    // Fixed field geometry and limits: never announced by the server.
    static constexpr int DEFAULT_MAX_PLAYER = 11;
    // These members are static constexpr, so they exist without a ServerParam object and can be
    // used in constant expressions. Since C++17, which the inline strings below already require,
    // such members are implicitly inline. Binding one to a const double& therefore needs no
    // separate definition in a source file.
    static constexpr double DEFAULT_PITCH_LENGTH = 105.0;
    // Pitch sizes are full extents, not distances from the centre. pitchHalfLength() and
    // pitchHalfWidth() halve them, giving 52.5 and 34.0, so keep whole values here or the halves
    // will be wrong.
    static constexpr double DEFAULT_PITCH_WIDTH = 68.0;
    static constexpr double DEFAULT_PITCH_MARGIN = 5.0;
    // The penalty circle radius and the offside kick margin have the same value, 9.15, but the
    // three constants are independent. The offside margin belongs to a registered parameter that a
    // server message may change, while the two radii stay fixed, so do not use one in place of
    // another.
    static constexpr double DEFAULT_CENTER_CIRCLE_R = 9.15;
    static constexpr double DEFAULT_PENALTY_AREA_LENGTH = 16.5;
    static constexpr double DEFAULT_PENALTY_AREA_WIDTH = 40.32;
    static constexpr double DEFAULT_PENALTY_CIRCLE_R = 9.15;
    static constexpr double DEFAULT_PENALTY_SPOT_DIST = 11.0;
    static constexpr double DEFAULT_GOAL_AREA_LENGTH = 5.5;
    static constexpr double DEFAULT_GOAL_AREA_WIDTH = 18.32;
    static constexpr double DEFAULT_GOAL_DEPTH = 2.44;
    static constexpr double DEFAULT_CORNER_ARC_R = 1.0;
    // Goal depth and post radius are compile-time constants, but the goal width further down is a
    // registered parameter. Code that works out the goal's shape therefore mixes fixed values with
    // one that can change at run time.
    static constexpr double DEFAULT_GOAL_POST_RADIUS = 0.06;
    static constexpr double DEFAULT_WIND_WEIGHT = 10000.0;

    // Defaults of the registered parameters, in registration order.
    static constexpr double DEFAULT_GOAL_WIDTH = 14.02;
    // From here on the constants are starting values, not the values in force. Code that wants the
    // current setting must call the matching getter, because comparing against a DEFAULT_ constant
    // ignores what the server has announced.
    static constexpr double DEFAULT_INERTIA_MOMENT = 5.0;
    static constexpr double DEFAULT_PLAYER_SIZE = 0.3;
    static constexpr double DEFAULT_PLAYER_DECAY = 0.4;
    static constexpr double DEFAULT_PLAYER_RAND = 0.05;
    static constexpr double DEFAULT_PLAYER_WEIGHT = 60.0;
    static constexpr double DEFAULT_PLAYER_SPEED_MAX = 1.2;
    static constexpr double DEFAULT_PLAYER_ACCEL_MAX = 1.0;
    // The recovery and effort thresholds are fractions of this amount. Raising it shifts the
    // products returned by recoverDecThrValue(), effortDecThrValue() and effortIncThrValue() even
    // when the fractions stay the same.
    static constexpr double DEFAULT_STAMINA_MAX = 4000.0;
    static constexpr double DEFAULT_STAMINA_INC_MAX = 45.0;
    static constexpr double DEFAULT_RECOVER_INIT = 1.0;
    // A fraction of the maximum stamina, not a stamina amount. With the defaults it stands for 0.3
    // * 4000 = 1200, which is the number to compare a player's stamina with.
    static constexpr double DEFAULT_RECOVER_DEC_THR = 0.3;
    static constexpr double DEFAULT_RECOVER_MIN = 0.5;
    static constexpr double DEFAULT_RECOVER_DEC = 0.002;
    static constexpr double DEFAULT_EFFORT_INIT = 1.0;
    static constexpr double DEFAULT_EFFORT_DEC_THR = 0.3;
    static constexpr double DEFAULT_EFFORT_MIN = 0.6;
    static constexpr double DEFAULT_EFFORT_DEC = 0.005;
    // This is twice the effort decrease threshold. With the default maximum stamina the two
    // correspond to 2400 and 1200, which leaves a band between them rather than one shared
    // switching point.
    static constexpr double DEFAULT_EFFORT_INC_THR = 0.6;
    static constexpr double DEFAULT_EFFORT_INC = 0.01;
    static constexpr double DEFAULT_KICK_RAND = 0.0;
    static constexpr bool DEFAULT_TEAM_ACTUATOR_NOISE = false;
    static constexpr double DEFAULT_PLAYER_RAND_FACTOR_L = 1.0;
    static constexpr double DEFAULT_PLAYER_RAND_FACTOR_R = 1.0;
    static constexpr double DEFAULT_KICK_RAND_FACTOR_L = 1.0;
    static constexpr double DEFAULT_KICK_RAND_FACTOR_R = 1.0;
    static constexpr double DEFAULT_BALL_SIZE = 0.085;
    static constexpr double DEFAULT_BALL_DECAY = 0.94;
    static constexpr double DEFAULT_BALL_RAND = 0.05;
    static constexpr double DEFAULT_BALL_WEIGHT = 0.2;
    static constexpr double DEFAULT_BALL_SPEED_MAX = 2.7;
    static constexpr double DEFAULT_BALL_ACCEL_MAX = 2.7;
    static constexpr double DEFAULT_DASH_POWER_RATE = 0.006;
    static constexpr double DEFAULT_KICK_POWER_RATE = 0.027;
    static constexpr double DEFAULT_KICKABLE_MARGIN = 0.7;
    static constexpr double DEFAULT_CONTROL_RADIUS = 2.0;
    static constexpr double DEFAULT_MAX_POWER = 100.0;
    // The lower limits for power, moment and neck angle are signed values, not magnitudes. Clamp
    // with them directly, as in max(min, value), because negating them first would turn the lower
    // bound into a positive one.
    static constexpr double DEFAULT_MIN_POWER = -100.0;
    static constexpr double DEFAULT_MAX_MOMENT = 180.0;
    static constexpr double DEFAULT_MIN_MOMENT = -180.0;
    static constexpr double DEFAULT_MAX_NECK_MOMENT = 180.0;
    static constexpr double DEFAULT_MIN_NECK_MOMENT = -180.0;
    static constexpr double DEFAULT_MAX_NECK_ANGLE = 90.0;
    static constexpr double DEFAULT_MIN_NECK_ANGLE = -90.0;
    static constexpr double DEFAULT_VISIBLE_ANGLE = 90.0;
    static constexpr double DEFAULT_VISIBLE_DISTANCE = 3.0;
    static constexpr double DEFAULT_WIND_DIR = 0.0;
    static constexpr double DEFAULT_WIND_FORCE = 0.0;
    static constexpr double DEFAULT_WIND_ANGLE = 0.0;
    static constexpr double DEFAULT_WIND_RAND = 0.0;
    static constexpr double DEFAULT_CATCH_AREA_L = 2.0;
    static constexpr double DEFAULT_CATCH_AREA_W = 1.0;
    static constexpr double DEFAULT_CATCH_PROBABILITY = 1.0;
    static constexpr int DEFAULT_GOALIE_MAX_MOVES = 2;
    static constexpr double DEFAULT_CORNER_KICK_MARGIN = 1.0;
    static constexpr double DEFAULT_OFFSIDE_ACTIVE_AREA_SIZE = 2.5;
    static constexpr bool DEFAULT_WIND_NONE = false;
    static constexpr bool DEFAULT_USE_WIND_RANDOM = false;
    static constexpr int DEFAULT_COACH_SAY_COUNT_MAX = 128;
    static constexpr int DEFAULT_COACH_SAY_MSG_SIZE = 128;
    static constexpr int DEFAULT_CLANG_WIN_SIZE = 300;
    static constexpr int DEFAULT_CLANG_DEFINE_WIN = 1;
    static constexpr int DEFAULT_CLANG_META_WIN = 1;
    static constexpr int DEFAULT_CLANG_ADVICE_WIN = 1;
    static constexpr int DEFAULT_CLANG_INFO_WIN = 1;
    static constexpr int DEFAULT_CLANG_MESS_DELAY = 50;
    static constexpr int DEFAULT_CLANG_MESS_PER_CYCLE = 1;
    static constexpr int DEFAULT_HALF_TIME = 300;
    static constexpr int DEFAULT_SIMULATOR_STEP = 100;
    static constexpr int DEFAULT_SEND_STEP = 150;
    static constexpr int DEFAULT_RECV_STEP = 10;
    static constexpr int DEFAULT_SENSE_BODY_STEP = 100;
    static constexpr int DEFAULT_PLAYER_SAY_MSG_SIZE = 10;
    static constexpr int DEFAULT_PLAYER_HEAR_MAX = 1;
    static constexpr int DEFAULT_PLAYER_HEAR_INC = 1;
    static constexpr int DEFAULT_PLAYER_HEAR_DECAY = 1;
    static constexpr int DEFAULT_CATCH_BAN_CYCLE = 5;
    static constexpr int DEFAULT_SLOW_DOWN_FACTOR = 1;
    static constexpr bool DEFAULT_USE_OFFSIDE = true;
    static constexpr bool DEFAULT_KICKOFF_OFFSIDE = true;
    static constexpr double DEFAULT_OFFSIDE_KICK_MARGIN = 9.15;
    static constexpr double DEFAULT_AUDIO_CUT_DIST = 50.0;
    static constexpr double DEFAULT_DIST_QUANTIZE_STEP = 0.1;
    static constexpr double DEFAULT_LANDMARK_DIST_QUANTIZE_STEP = 0.01;
    static constexpr bool DEFAULT_COACH_MODE = false;
    static constexpr bool DEFAULT_COACH_WITH_REFEREE_MODE = false;
    static constexpr bool DEFAULT_USE_OLD_COACH_HEAR = false;
    static constexpr double DEFAULT_SLOWNESS_ON_TOP_FOR_LEFT_TEAM = 1.0;
    static constexpr double DEFAULT_SLOWNESS_ON_TOP_FOR_RIGHT_TEAM = 1.0;
    static constexpr int DEFAULT_START_GOAL_L = 0;
    static constexpr int DEFAULT_START_GOAL_R = 0;
    static constexpr bool DEFAULT_FULLSTATE_L = false;
    static constexpr bool DEFAULT_FULLSTATE_R = false;
    static constexpr int DEFAULT_DROP_BALL_TIME = 200;
    static constexpr bool DEFAULT_SYNCH_MODE = false;
    static constexpr int DEFAULT_SYNCH_OFFSET = 60;
    static constexpr int DEFAULT_SYNCH_MICRO_SLEEP = 1;
    static constexpr int DEFAULT_POINT_TO_BAN = 5;
    static constexpr int DEFAULT_POINT_TO_DURATION = 20;
    // The three ports are consecutive by default but are separate parameters. Nothing in this
    // header derives one from another, so changing the player port leaves the trainer and online
    // coach ports at 6001 and 6002.
    static constexpr int DEFAULT_PLAYER_PORT = 6000;
    static constexpr int DEFAULT_TRAINER_PORT = 6001;
    static constexpr int DEFAULT_ONLINE_COACH_PORT = 6002;
    static constexpr bool DEFAULT_VERBOSE_MODE = false;
    static constexpr int DEFAULT_COACH_SEND_VI_STEP = 100;
    inline static const std::string DEFAULT_REPLAY_FILE = "";
    // The tilde is stored as an ordinary character. Neither std::string nor the standard file
    // streams expand it to a home directory, so code that opens the path returned by
    // landmarkFile() has to do the expansion first.
    inline static const std::string DEFAULT_LANDMARK_FILE = "~/.rcssserver-landmark.xml";
    static constexpr bool DEFAULT_SEND_COMMS = false;
    static constexpr bool DEFAULT_TEXT_LOGGING = true;
    static constexpr bool DEFAULT_GAME_LOGGING = true;
    static constexpr int DEFAULT_GAME_LOG_VERSION = 3;
    // A std::string member cannot be initialized in the class as plain static const, and inline is
    // what permits it without a definition elsewhere. Unlike the numeric constants, these strings
    // are built at run time during static initialization, so they cannot be used in constant
    // expressions.
    inline static const std::string DEFAULT_TEXT_LOG_DIR = "./";
    inline static const std::string DEFAULT_GAME_LOG_DIR = "./";
    inline static const std::string DEFAULT_TEXT_LOG_FIXED_NAME = "rcssserver";
    inline static const std::string DEFAULT_GAME_LOG_FIXED_NAME = "rcssserver";
    static constexpr bool DEFAULT_USE_TEXT_LOG_FIXED = false;
    static constexpr bool DEFAULT_USE_GAME_LOG_FIXED = false;
    static constexpr bool DEFAULT_USE_TEXT_LOG_DATED = true;
    static constexpr bool DEFAULT_USE_GAME_LOG_DATED = true;
    // The pattern uses strftime-style conversions for year, month, day, hour and minute with no
    // separators, followed by a hyphen. The hyphen is part of the text, so it separates the date
    // from whatever is appended to it.
    inline static const std::string DEFAULT_LOG_DATE_FORMAT = "%Y%m%d%H%M-";
    static constexpr bool DEFAULT_LOG_TIMES = false;
    static constexpr bool DEFAULT_RECORD_MESSAGE = false;
    static constexpr int DEFAULT_TEXT_LOG_COMPRESSION = 0;
    static constexpr int DEFAULT_GAME_LOG_COMPRESSION = 0;
    static constexpr bool DEFAULT_USE_PROFILE = false;
    static constexpr double DEFAULT_TACKLE_DIST = 2.0;
    static constexpr double DEFAULT_TACKLE_BACK_DIST = 0.5;
    static constexpr double DEFAULT_TACKLE_WIDTH = 1.0;
    static constexpr double DEFAULT_TACKLE_EXPONENT = 6.0;
    static constexpr int DEFAULT_TACKLE_CYCLES = 10;
    static constexpr double DEFAULT_TACKLE_POWER_RATE = 0.027;
    static constexpr int DEFAULT_FREEFORM_WAIT_PERIOD = 600;
    static constexpr int DEFAULT_FREEFORM_SEND_PERIOD = 20;
    static constexpr bool DEFAULT_FREE_KICK_FAULTS = true;
    static constexpr bool DEFAULT_BACK_PASSES = true;
    static constexpr bool DEFAULT_PROPER_GOAL_KICKS = false;
    static constexpr double DEFAULT_STOPPED_BALL_VEL = 0.01;
    static constexpr int DEFAULT_MAX_GOAL_KICKS = 3;
    static constexpr int DEFAULT_CLANG_DEL_WIN = 1;
    static constexpr int DEFAULT_CLANG_RULE_WIN = 1;
    static constexpr bool DEFAULT_AUTO_MODE = false;
    static constexpr int DEFAULT_KICK_OFF_WAIT = 100;
    static constexpr int DEFAULT_CONNECT_WAIT = 300;
    static constexpr int DEFAULT_GAME_OVER_WAIT = 100;
    inline static const std::string DEFAULT_TEAM_L_START = "";
    inline static const std::string DEFAULT_TEAM_R_START = "";
    static constexpr bool DEFAULT_KEEPAWAY_MODE = false;
    static constexpr double DEFAULT_KEEPAWAY_LENGTH = 20.0;
    static constexpr double DEFAULT_KEEPAWAY_WIDTH = 20.0;
    static constexpr bool DEFAULT_KEEPAWAY_LOGGING = true;
    inline static const std::string DEFAULT_KEEPAWAY_LOG_DIR = "./";
    inline static const std::string DEFAULT_KEEPAWAY_LOG_FIXED_NAME = "rcssserver";
    static constexpr bool DEFAULT_KEEPAWAY_LOG_FIXED = false;
    static constexpr bool DEFAULT_KEEPAWAY_LOG_DATED = true;
    static constexpr int DEFAULT_KEEPAWAY_START = -1;
    static constexpr int DEFAULT_NR_NORMAL_HALFS = 2;
    static constexpr int DEFAULT_NR_EXTRA_HALFS = 2;
    static constexpr bool DEFAULT_PENALTY_SHOOT_OUTS = true;
    static constexpr int DEFAULT_PEN_BEFORE_SETUP_WAIT = 30;
    static constexpr int DEFAULT_PEN_SETUP_WAIT = 100;
    static constexpr int DEFAULT_PEN_READY_WAIT = 50;
    static constexpr int DEFAULT_PEN_TAKEN_WAIT = 200;
    static constexpr int DEFAULT_PEN_NR_KICKS = 5;
    static constexpr int DEFAULT_PEN_MAX_EXTRA_KICKS = 10;
    static constexpr double DEFAULT_PEN_DIST_X = 42.5;
    static constexpr bool DEFAULT_PEN_RANDOM_WINNER = false;
    static constexpr double DEFAULT_PEN_MAX_GOALIE_DIST_X = 14.0;
    static constexpr bool DEFAULT_PEN_ALLOW_MULT_KICKS = true;
    static constexpr bool DEFAULT_PEN_COACH_MOVES_PLAYERS = true;
    inline static const std::string DEFAULT_MODULE_DIR = "";
    static constexpr double DEFAULT_BALL_STUCK_AREA = 3.0;
    inline static const std::string DEFAULT_COACH_MSG_FILE = "";
    static constexpr double DEFAULT_MAX_TACKLE_POWER = 100.0;
    static constexpr double DEFAULT_MAX_BACK_TACKLE_POWER = 50.0;
    static constexpr double DEFAULT_PLAYER_SPEED_MAX_MIN = 0.8;
    static constexpr double DEFAULT_EXTRA_STAMINA = 0.0;
    static constexpr int DEFAULT_SYNCH_SEE_OFFSET = 30;
    // The constants from here to MIN_DASH_POWER carry no DEFAULT_ prefix although they sit in the
    // same list of starting values. A search for DEFAULT_ will miss them, and they must not be
    // mistaken for fixed limits: each has a field and a getter below.
    static constexpr int EXTRA_HALF_TIME = 100;
    static constexpr double STAMINA_CAPACITY = -1.0;
    static constexpr double MAX_DASH_ANGLE = 0.0;
    // Both dash angle limits start at 0 degrees, so the starting range is a single direction. Code
    // that loops from the minimum to the maximum must cope with a range of zero width.
    static constexpr double MIN_DASH_ANGLE = 0.0;
    // The step is larger than the whole starting range of 0 degrees. A loop that starts at the
    // minimum and adds this step visits one angle, 0, and then passes the maximum.
    static constexpr double DASH_ANGLE_STEP = 180.0;
    static constexpr double SIDE_DASH_RATE = 0.25;
    static constexpr double BACK_DASH_RATE = 0.5;
    // The dash power limits start at the same values as the general power limits, 100 and -100,
    // but are stored separately. A message that changes one pair does not by itself change the
    // other.
    static constexpr double MAX_DASH_POWER = 100.0;
    static constexpr double MIN_DASH_POWER = -100.0;
    // Shorter spelling of DEFAULT_SYNCH_MODE that readers also use.
    static constexpr bool DEFAULT_SYNC_MODE = DEFAULT_SYNCH_MODE;

private:
    // The scoped_ptr is the sole owner of the map and deletes it together with this object. Being
    // declared first, it is constructed before the parameters and destroyed after them, so the
    // map's destructor must not read the string fields, which no longer exist by then.
    boost::scoped_ptr<ParamMap> M_param_map;

    // Registered parameters, in registration order.
    double M_goal_width;
    // The numeric and bool fields have no initializers here, so each holds an indeterminate value
    // until the constructor or setDefaultParam() assigns it. When adding a parameter, add its
    // starting value, field and getter at the same position in each list, and assign the field
    // along with the others.
    double M_inertia_moment;
    double M_player_size;
    double M_player_decay;
    double M_player_rand;
    double M_player_weight;
    double M_player_speed_max;
    double M_player_accel_max;
    double M_stamina_max;
    double M_stamina_inc_max;
    double M_recover_init;
    double M_recover_dec_thr;
    double M_recover_min;
    double M_recover_dec;
    double M_effort_init;
    double M_effort_dec_thr;
    double M_effort_min;
    double M_effort_dec;
    double M_effort_inc_thr;
    double M_effort_inc;
    double M_kick_rand;
    bool M_team_actuator_noise;
    double M_player_rand_factor_l;
    double M_player_rand_factor_r;
    double M_kick_rand_factor_l;
    double M_kick_rand_factor_r;
    double M_ball_size;
    double M_ball_decay;
    double M_ball_rand;
    double M_ball_weight;
    double M_ball_speed_max;
    double M_ball_accel_max;
    double M_dash_power_rate;
    double M_kick_power_rate;
    double M_kickable_margin;
    double M_control_radius;
    double M_max_power;
    double M_min_power;
    double M_max_moment;
    double M_min_moment;
    double M_max_neck_moment;
    double M_min_neck_moment;
    double M_max_neck_angle;
    double M_min_neck_angle;
    double M_visible_angle;
    double M_visible_distance;
    double M_wind_dir;
    double M_wind_force;
    double M_wind_angle;
    double M_wind_rand;
    double M_catch_area_l;
    double M_catch_area_w;
    double M_catch_probability;
    int M_goalie_max_moves;
    double M_corner_kick_margin;
    double M_offside_active_area_size;
    bool M_wind_none;
    bool M_use_wind_random;
    int M_coach_say_count_max;
    int M_coach_say_msg_size;
    int M_clang_win_size;
    int M_clang_define_win;
    int M_clang_meta_win;
    int M_clang_advice_win;
    int M_clang_info_win;
    int M_clang_mess_delay;
    int M_clang_mess_per_cycle;
    int M_half_time;
    int M_simulator_step;
    int M_send_step;
    int M_recv_step;
    int M_sense_body_step;
    int M_player_say_msg_size;
    int M_player_hear_max;
    int M_player_hear_inc;
    int M_player_hear_decay;
    int M_catch_ban_cycle;
    int M_slow_down_factor;
    bool M_use_offside;
    bool M_kickoff_offside;
    double M_offside_kick_margin;
    double M_audio_cut_dist;
    // This common step is a separate field from the left and right steps near the end of the
    // class. distQuantizeStep() reads this one and never falls back to a side's value, so a reader
    // must pick the getter that suits its team.
    double M_dist_quantize_step;
    double M_landmark_dist_quantize_step;
    bool M_coach_mode;
    bool M_coach_with_referee_mode;
    bool M_use_old_coach_hear;
    double M_slowness_on_top_for_left_team;
    double M_slowness_on_top_for_right_team;
    int M_start_goal_l;
    int M_start_goal_r;
    bool M_fullstate_l;
    bool M_fullstate_r;
    int M_drop_ball_time;
    bool M_synch_mode;
    int M_synch_offset;
    int M_synch_micro_sleep;
    int M_point_to_ban;
    int M_point_to_duration;
    int M_player_port;
    int M_trainer_port;
    int M_online_coach_port;
    bool M_verbose_mode;
    int M_coach_send_vi_step;
    std::string M_replay_file;
    std::string M_landmark_file;
    bool M_send_comms;
    bool M_text_logging;
    bool M_game_logging;
    int M_game_log_version;
    std::string M_text_log_dir;
    std::string M_game_log_dir;
    std::string M_text_log_fixed_name;
    std::string M_game_log_fixed_name;
    bool M_use_text_log_fixed;
    bool M_use_game_log_fixed;
    bool M_use_text_log_dated;
    bool M_use_game_log_dated;
    std::string M_log_date_format;
    bool M_log_times;
    bool M_record_message;
    int M_text_log_compression;
    int M_game_log_compression;
    bool M_use_profile;
    double M_tackle_dist;
    double M_tackle_back_dist;
    double M_tackle_width;
    double M_tackle_exponent;
    int M_tackle_cycles;
    double M_tackle_power_rate;
    int M_freeform_wait_period;
    int M_freeform_send_period;
    bool M_free_kick_faults;
    bool M_back_passes;
    bool M_proper_goal_kicks;
    double M_stopped_ball_vel;
    int M_max_goal_kicks;
    int M_clang_del_win;
    int M_clang_rule_win;
    bool M_auto_mode;
    int M_kick_off_wait;
    int M_connect_wait;
    int M_game_over_wait;
    std::string M_team_l_start;
    std::string M_team_r_start;
    bool M_keepaway_mode;
    double M_keepaway_length;
    double M_keepaway_width;
    bool M_keepaway_logging;
    std::string M_keepaway_log_dir;
    std::string M_keepaway_log_fixed_name;
    bool M_keepaway_log_fixed;
    bool M_keepaway_log_dated;
    int M_keepaway_start;
    int M_nr_normal_halfs;
    int M_nr_extra_halfs;
    bool M_penalty_shoot_outs;
    int M_pen_before_setup_wait;
    int M_pen_setup_wait;
    int M_pen_ready_wait;
    int M_pen_taken_wait;
    int M_pen_nr_kicks;
    int M_pen_max_extra_kicks;
    double M_pen_dist_x;
    bool M_pen_random_winner;
    double M_pen_max_goalie_dist_x;
    bool M_pen_allow_mult_kicks;
    bool M_pen_coach_moves_players;
    std::string M_module_dir;
    double M_ball_stuck_area;
    std::string M_coach_msg_file;
    double M_max_tackle_power;
    double M_max_back_tackle_power;
    double M_player_speed_max_min;
    double M_extra_stamina;
    int M_synch_see_offset;
    int M_extra_half_time;
    double M_stamina_capacity;
    double M_max_dash_angle;
    double M_min_dash_angle;
    double M_dash_angle_step;
    double M_side_dash_rate;
    double M_back_dash_rate;
    double M_max_dash_power;
    double M_min_dash_power;
    // There is no matching constant in the lists above for this field or the two after it. Their
    // starting values have to be assigned directly, so look at the code that assigns defaults
    // rather than at this header when you need them.
    int M_max_monitors;
    double M_min_catch_probability;
    double M_reliable_catch_area_l;

    // Unregistered: read only from the positional form and game-log records, or derived.
    double M_control_radius_width;
    // Values in this group are stored, not worked out in their getters. Assigning a registered
    // field such as the kickable margin does not update them, so code that changes an input must
    // also refresh what depends on it.
    double M_kickable_area;
    int M_lcm_step;
    double M_dir_quantize_step;
    // The quantization steps come in left and right versions because the two teams can have
    // different ones. Keep each pair together when assigning: setting one side alone leaves the
    // other at its previous value.
    double M_dist_quantize_step_l;
    double M_dist_quantize_step_r;
    double M_landmark_dist_quantize_step_l;
    double M_landmark_dist_quantize_step_r;
    double M_dir_quantize_step_l;
    double M_dir_quantize_step_r;
    double M_catchable_area;
    double M_real_speed_max;

    // The constructor is private, so code outside the class cannot create a second parameter set
    // and has to go through instance() or i(). This keeps all readers looking at the same values.
    ServerParam();
    // With copying deleted, callers must bind a reference, as in const ServerParam& SP =
    // ServerParam::i(). Writing auto SP = ServerParam::i() asks for a copy and does not compile.
    ServerParam(const ServerParam&) = delete;
    ServerParam& operator=(const ServerParam&) = delete;

    // reset() relies on this method alone, so it must assign whatever a message or a game-log
    // record can change, including the stored derived values. A field left out would carry the
    // previous session's value into the next one.
    void setDefaultParam();
    // reset() does not call this directly. The fields keep their addresses for the lifetime of the
    // object, since it can be neither copied nor assigned, so restoring defaults does not in
    // itself require a new map.
    void createMap();
    // It returns nothing, so a caller cannot learn of a problem from its result. Values that
    // depend on registered parameters have to be computed after those parameters are set, or they
    // would reflect the earlier settings.
    void setAdditionalParam();
    // Being private, this is not an entry point for outside callers, who use parse() and pass the
    // protocol version along. It receives the message text alone, so the choice of this form has
    // to be made before the call.
    bool parseV7(const char* msg);

public:
    // The body must be defined in a source file that sees the full ParamMap type. If the
    // destructor were left implicit, files including this header would instantiate scoped_ptr's
    // delete on an incomplete type, which Boost rejects at compile time.
    ~ServerParam();

    // The returned reference is writable, and a change made through it is seen by all readers at
    // once. The getters take no lock, so if parameters are overwritten while another thread reads
    // them, the callers must provide the synchronization.
    static ServerParam& instance();
    static const ServerParam& i() { return instance(); }

    //! the defaults again, as before any server's message: a new session in the same process
    void reset() { setDefaultParam(); }

    // Check the result, because the getters give no sign of whether a value came from a message or
    // is still a default. The method is not const, so it cannot be called through i().
    bool parse(const char* msg, const double& version);
    // The text is returned by value, so it is a snapshot that later messages do not alter. The
    // method is const and can be called through i().
    std::string toStr() const;

    // This overwrites the shared parameter set from a game-log record, so it needs the writable
    // instance(). Values that readers copied earlier do not follow the change and must be fetched
    // again.
    void convertFrom(const rcg::server_params_t& from);
    // The opposite direction to convertFrom(): the caller supplies the record to be filled and
    // this object is left unchanged. A parameter added to one conversion normally belongs in the
    // other too, or it is lost on a round trip.
    void convertTo(rcg::server_params_t& to) const;

    // Registered parameters.
    const double& goalWidth() const { return M_goal_width; }
    // Getters whose names begin with "default" return the current field, not the DEFAULT_
    // constant. If the server announces another player size, defaultPlayerSize() returns the
    // announced one.
    const double& defaultInertiaMoment() const { return M_inertia_moment; }
    const double& defaultPlayerSize() const { return M_player_size; }
    const double& defaultPlayerDecay() const { return M_player_decay; }
    const double& playerRand() const { return M_player_rand; }
    const double& playerWeight() const { return M_player_weight; }
    const double& defaultPlayerSpeedMax() const { return M_player_speed_max; }
    const double& playerAccelMax() const { return M_player_accel_max; }
    // The double getters return a reference to the live field. A caller that keeps const double&
    // sees the value change at the next parse() or reset(), while one that stores a plain double
    // keeps the old number. Choose the copy when a calculation must use one consistent value.
    const double& staminaMax() const { return M_stamina_max; }
    const double& defaultStaminaIncMax() const { return M_stamina_inc_max; }
    const double& recoverInit() const { return M_recover_init; }
    const double& recoverDecThr() const { return M_recover_dec_thr; }
    const double& recoverMin() const { return M_recover_min; }
    const double& recoverDec() const { return M_recover_dec; }
    const double& effortInit() const { return M_effort_init; }
    const double& effortDecThr() const { return M_effort_dec_thr; }
    const double& defaultEffortMin() const { return M_effort_min; }
    const double& effortDec() const { return M_effort_dec; }
    const double& effortIncThr() const { return M_effort_inc_thr; }
    const double& effortInc() const { return M_effort_inc; }
    const double& defaultKickRand() const { return M_kick_rand; }
    // Bool and int parameters are returned by value, unlike the doubles and strings. A stored
    // result is therefore a snapshot and does not follow later messages.
    bool teamActuatorNoise() const { return M_team_actuator_noise; }
    const double& playerRandFactorLeft() const { return M_player_rand_factor_l; }
    const double& playerRandFactorRight() const { return M_player_rand_factor_r; }
    const double& kickRandFactorLeft() const { return M_kick_rand_factor_l; }
    const double& kickRandFactorRight() const { return M_kick_rand_factor_r; }
    const double& ballSize() const { return M_ball_size; }
    const double& ballDecay() const { return M_ball_decay; }
    const double& ballRand() const { return M_ball_rand; }
    const double& ballWeight() const { return M_ball_weight; }
    const double& ballSpeedMax() const { return M_ball_speed_max; }
    const double& ballAccelMax() const { return M_ball_accel_max; }
    const double& defaultDashPowerRate() const { return M_dash_power_rate; }
    const double& kickPowerRate() const { return M_kick_power_rate; }
    const double& defaultKickableMargin() const { return M_kickable_margin; }
    const double& controlRadius() const { return M_control_radius; }
    const double& maxPower() const { return M_max_power; }
    const double& minPower() const { return M_min_power; }
    const double& maxMoment() const { return M_max_moment; }
    const double& minMoment() const { return M_min_moment; }
    const double& maxNeckMoment() const { return M_max_neck_moment; }
    const double& minNeckMoment() const { return M_min_neck_moment; }
    const double& maxNeckAngle() const { return M_max_neck_angle; }
    const double& minNeckAngle() const { return M_min_neck_angle; }
    const double& visibleAngle() const { return M_visible_angle; }
    const double& visibleDistance() const { return M_visible_distance; }
    const double& windDir() const { return M_wind_dir; }
    const double& windForce() const { return M_wind_force; }
    const double& windAngle() const { return M_wind_angle; }
    const double& windRand() const { return M_wind_rand; }
    const double& catchAreaLength() const { return M_catch_area_l; }
    const double& catchAreaWidth() const { return M_catch_area_w; }
    const double& catchProbability() const { return M_catch_probability; }
    int goalieMaxMoves() const { return M_goalie_max_moves; }
    const double& cornerKickMargin() const { return M_corner_kick_margin; }
    const double& offsideActiveAreaSize() const { return M_offside_active_area_size; }
    bool windNone() const { return M_wind_none; }
    bool useWindRandom() const { return M_use_wind_random; }
    int coachSayCountMax() const { return M_coach_say_count_max; }
    int coachSayMsgSize() const { return M_coach_say_msg_size; }
    int clangWinSize() const { return M_clang_win_size; }
    int clangDefineWin() const { return M_clang_define_win; }
    int clangMetaWin() const { return M_clang_meta_win; }
    int clangAdviceWin() const { return M_clang_advice_win; }
    int clangInfoWin() const { return M_clang_info_win; }
    int clangMessDelay() const { return M_clang_mess_delay; }
    int clangMessPerCycle() const { return M_clang_mess_per_cycle; }
    int halfTime() const { return M_half_time; }
    int simulatorStep() const { return M_simulator_step; }
    int sendStep() const { return M_send_step; }
    int recvStep() const { return M_recv_step; }
    int senseBodyStep() const { return M_sense_body_step; }
    int playerSayMsgSize() const { return M_player_say_msg_size; }
    int playerHearMax() const { return M_player_hear_max; }
    int playerHearInc() const { return M_player_hear_inc; }
    int playerHearDecay() const { return M_player_hear_decay; }
    int catchBanCycle() const { return M_catch_ban_cycle; }
    int slowDownFactor() const { return M_slow_down_factor; }
    bool useOffside() const { return M_use_offside; }
    bool kickoffOffside() const { return M_kickoff_offside; }
    const double& offsideKickMargin() const { return M_offside_kick_margin; }
    const double& audioCutDist() const { return M_audio_cut_dist; }
    const double& distQuantizeStep() const { return M_dist_quantize_step; }
    const double& landmarkDistQuantizeStep() const { return M_landmark_dist_quantize_step; }
    bool coachMode() const { return M_coach_mode; }
    bool coachWithRefereeMode() const { return M_coach_with_referee_mode; }
    bool useOldCoachHear() const { return M_use_old_coach_hear; }
    const double& slownessOnTopForLeft() const { return M_slowness_on_top_for_left_team; }
    const double& slownessOnTopForRight() const { return M_slowness_on_top_for_right_team; }
    int startGoalLeft() const { return M_start_goal_l; }
    int stargGoalRight() const { return M_start_goal_r; }
    bool fullstateLeft() const { return M_fullstate_l; }
    bool fullstateRight() const { return M_fullstate_r; }
    int dropBallTime() const { return M_drop_ball_time; }
    bool synchMode() const { return M_synch_mode; }
    int synchOffset() const { return M_synch_offset; }
    int synchMicroSleep() const { return M_synch_micro_sleep; }
    int pointToBan() const { return M_point_to_ban; }
    int pointToDuration() const { return M_point_to_duration; }
    int playerPort() const { return M_player_port; }
    int trainerPort() const { return M_trainer_port; }
    int onlineCoachPort() const { return M_online_coach_port; }
    bool verboseMode() const { return M_verbose_mode; }
    int coachSendVIStep() const { return M_coach_send_vi_step; }
    // String getters refer to the stored string itself. A pointer taken from it with c_str() may
    // become invalid when the parameter is assigned again, so copy the string if it has to outlive
    // the next message or reset().
    const std::string& replayFile() const { return M_replay_file; }
    const std::string& landmarkFile() const { return M_landmark_file; }
    bool sendComms() const { return M_send_comms; }
    bool textLogging() const { return M_text_logging; }
    bool gameLogging() const { return M_game_logging; }
    int gameLogVersion() const { return M_game_log_version; }
    const std::string& textLogDir() const { return M_text_log_dir; }
    const std::string& gameLogDir() const { return M_game_log_dir; }
    const std::string& textLogFixedName() const { return M_text_log_fixed_name; }
    const std::string& gameLogFixedName() const { return M_game_log_fixed_name; }
    // This is the flag, while textLogFixedName() returns the name. The name is available whatever
    // the flag says, so a caller has to test the flag before deciding to use it. The game log and
    // keepaway getters are split the same way.
    bool textLogFixed() const { return M_use_text_log_fixed; }
    bool gameLogFixed() const { return M_use_game_log_fixed; }
    bool textLogDated() const { return M_use_text_log_dated; }
    bool gameLogDated() const { return M_use_game_log_dated; }
    const std::string& logDateFormat() const { return M_log_date_format; }
    bool logTimes() const { return M_log_times; }
    bool recordMessage() const { return M_record_message; }
    int textLogCompression() const { return M_text_log_compression; }
    int gameLogCompression() const { return M_game_log_compression; }
    bool useProfile() const { return M_use_profile; }
    const double& tackleDist() const { return M_tackle_dist; }
    const double& tackleBackDist() const { return M_tackle_back_dist; }
    const double& tackleWidth() const { return M_tackle_width; }
    const double& tackleExponent() const { return M_tackle_exponent; }
    int tackleCycles() const { return M_tackle_cycles; }
    const double& tacklePowerRate() const { return M_tackle_power_rate; }
    int freeformWaitPeriod() const { return M_freeform_wait_period; }
    int freeformSendPeriod() const { return M_freeform_send_period; }
    bool freeKickFaults() const { return M_free_kick_faults; }
    bool backPasses() const { return M_back_passes; }
    bool properGoalKicks() const { return M_proper_goal_kicks; }
    const double& stoppedBallVel() const { return M_stopped_ball_vel; }
    int maxGoalKicks() const { return M_max_goal_kicks; }
    bool autoMode() const { return M_auto_mode; }
    int kickOffWait() const { return M_kick_off_wait; }
    int connectWait() const { return M_connect_wait; }
    int gameOverWait() const { return M_game_over_wait; }
    const std::string& teamLeftStartCommand() const { return M_team_l_start; }
    const std::string& teamRightStartCommand() const { return M_team_r_start; }
    bool keepawayMode() const { return M_keepaway_mode; }
    const double& keepawayLength() const { return M_keepaway_length; }
    const double& keepawayWidth() const { return M_keepaway_width; }
    bool keepawayLogging() const { return M_keepaway_logging; }
    const std::string& keepawayLogDir() const { return M_keepaway_log_dir; }
    const std::string& keepawayLogFixedName() const { return M_keepaway_log_fixed_name; }
    bool keepawayLogFixed() const { return M_keepaway_log_fixed; }
    bool keepawayLogDated() const { return M_keepaway_log_dated; }
    int keepawayStart() const { return M_keepaway_start; }
    int nrNormalHalfs() const { return M_nr_normal_halfs; }
    int nrExtraHalfs() const { return M_nr_extra_halfs; }
    bool penaltyShootOuts() const { return M_penalty_shoot_outs; }
    int penBeforeSetupWait() const { return M_pen_before_setup_wait; }
    int penSetupWait() const { return M_pen_setup_wait; }
    int penReadyWait() const { return M_pen_ready_wait; }
    int penTakenWait() const { return M_pen_taken_wait; }
    int penNrKicks() const { return M_pen_nr_kicks; }
    int penMaxExtraKicks() const { return M_pen_max_extra_kicks; }
    const double& penDistX() const { return M_pen_dist_x; }
    bool penRandomWinner() const { return M_pen_random_winner; }
    const double& penMaxGoalieDistX() const { return M_pen_max_goalie_dist_x; }
    bool penAllowMultKicks() const { return M_pen_allow_mult_kicks; }
    bool penCoachMovesPlayers() const { return M_pen_coach_moves_players; }
    const std::string& moduleDir() const { return M_module_dir; }
    const double& ballStuckArea() const { return M_ball_stuck_area; }
    const std::string& coachMsgFile() const { return M_coach_msg_file; }
    const double& maxTacklePower() const { return M_max_tackle_power; }
    const double& maxBackTacklePower() const { return M_max_back_tackle_power; }
    // A separate parameter from defaultPlayerSpeedMax(), with a starting value of 0.8 against 1.2.
    // Neither getter clamps its result to the other.
    const double& playerSpeedMaxMin() const { return M_player_speed_max_min; }
    const double& defaultExtraStamina() const { return M_extra_stamina; }
    int synchSeeOffset() const { return M_synch_see_offset; }
    int extraHalfTime() const { return M_extra_half_time; }
    const double& staminaCapacity() const { return M_stamina_capacity; }
    const double& maxDashAngle() const { return M_max_dash_angle; }
    const double& minDashAngle() const { return M_min_dash_angle; }
    const double& dashAngleStep() const { return M_dash_angle_step; }
    const double& sideDashRate() const { return M_side_dash_rate; }
    const double& backDashRate() const { return M_back_dash_rate; }
    const double& maxDashPower() const { return M_max_dash_power; }
    const double& minDashPower() const { return M_min_dash_power; }
    int maxMonitors() const { return M_max_monitors; }

    // The server's "effort_init" is every player type's maximum effort.
    const double& defaultEffortMax() const { return M_effort_init; }

    // Unregistered and derived values.
    const double& controlRadiusWidth() const { return M_control_radius_width; }
    // Returns the stored area without recomputing it from sizes and margins. Right after an input
    // field is written, the result is still the old one until the stored value is refreshed.
    const double& defaultKickableArea() const { return M_kickable_area; }
    int lcmStep() const { return M_lcm_step; }
    const double& dirQuantizeStep() const { return M_dir_quantize_step; }
    const double& distQuantizeSteqLeft() const { return M_dist_quantize_step_l; }
    const double& distQuantizeStepRight() const { return M_dist_quantize_step_r; }
    const double& landmarkDistQuantizeStepLeft() const { return M_landmark_dist_quantize_step_l; }
    const double& landmarkDistQuantizeStepRight() const { return M_landmark_dist_quantize_step_r; }
    const double& dirQuantizeStepLeft() const { return M_dir_quantize_step_l; }
    const double& dirQuantizeStepRight() const { return M_dir_quantize_step_r; }
    // A stored value of its own, distinct from catchAreaLength() and catchAreaWidth(), which
    // return the registered dimensions. Changing those two does not alter this result by itself.
    const double& catchableArea() const { return M_catchable_area; }
    const double& defaultRealSpeedMax() const { return M_real_speed_max; }

    // Fixed geometry.
    static int maxPlayer() { return DEFAULT_MAX_PLAYER; }
    // The geometry getters are static and return by value, so they can be called as
    // ServerParam::pitchLength() without touching the shared instance. No message or reset() can
    // change their results.
    static double pitchLength() { return DEFAULT_PITCH_LENGTH; }
    static double pitchWidth() { return DEFAULT_PITCH_WIDTH; }
    static double pitchMargin() { return DEFAULT_PITCH_MARGIN; }
    static double centerCircleR() { return DEFAULT_CENTER_CIRCLE_R; }
    static double penaltyAreaLength() { return DEFAULT_PENALTY_AREA_LENGTH; }
    static double penaltyAreaWidth() { return DEFAULT_PENALTY_AREA_WIDTH; }
    static double penaltyCircleR() { return DEFAULT_PENALTY_CIRCLE_R; }
    static double penaltySpotDist() { return DEFAULT_PENALTY_SPOT_DIST; }
    static double goalAreaLength() { return DEFAULT_GOAL_AREA_LENGTH; }
    static double goalAreaWidth() { return DEFAULT_GOAL_AREA_WIDTH; }
    static double goalDepth() { return DEFAULT_GOAL_DEPTH; }
    static double cornerArcR() { return DEFAULT_CORNER_ARC_R; }
    static double goalPostRadius() { return DEFAULT_GOAL_POST_RADIUS; }
    static double windWeight() { return DEFAULT_WIND_WEIGHT; }
    // Computed from the constant on each call: 105.0 * 0.5 = 52.5. There is no stored half value
    // to keep in step if the constant is edited.
    static double pitchHalfLength() { return DEFAULT_PITCH_LENGTH * 0.5; }
    static double pitchHalfWidth() { return DEFAULT_PITCH_WIDTH * 0.5; }

    // Products of the parameters, computed on each call.
    double goalHalfWidth() const { return M_goal_width * 0.5; }
    // Turns the fraction into a stamina amount using both current parameters. The defaults give
    // 0.3 * 4000 = 1200; if the server announces a maximum of 8000, the next call gives 2400
    // without any refresh step.
    double recoverDecThrValue() const { return M_recover_dec_thr * M_stamina_max; }
    double effortDecThrValue() const { return M_effort_dec_thr * M_stamina_max; }
    // The defaults give 0.6 * 4000 = 2400. The result is a temporary value, so unlike the plain
    // double getters it does not track later changes and must be requested again after a message.
    double effortIncThrValue() const { return M_effort_inc_thr * M_stamina_max; }

    // Dash direction rules; angles in degrees.
    double normalizeDashAngle(const double& dir) const;
    // The argument is a const reference and the method is const, so the adjusted angle comes back
    // solely as the return value. Ignoring the result leaves the caller with its original
    // direction.
    double discretizeDashAngle(const double& dir) const;
    double dashDirRate(const double& dir) const;
};

} // namespace brela

#endif
