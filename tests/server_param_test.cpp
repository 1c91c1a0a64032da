/*
 * Feeds text messages to the one process-wide ServerParam object and checks its getters, its
 * printed form and the values it derives from other fields. Versions from 8 up use the named form
 * of the message, lower ones the positional form, where a value is known only by its place. Since
 * the object outlives each test, a snapshot of its printed text is taken before main and parsed
 * back by the fixture before every test. Table-driven tests repeat that step for each row. One
 * table of places serves both to build positional messages and to work out what the printed text
 * must then hold.
 */
#include <brela/common/server_param.h>

#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using brela::ServerParam;

namespace {

using brela_test::fixtureMessage;

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Taken before main, so before any test has changed the process-wide object.
struct Initial
{
    // The printed form is itself a valid named message, which is why this one string can serve as
    // the expected defaults and as the input that restores them.
    std::string text = ServerParam::i().toStr();
    // This value and several of the reals below have no entry in the printed text, so they are
    // saved through their getters.
    int lcm_step = ServerParam::i().lcmStep();
    // The order must match the list of expected numbers in DefaultsInNameOrder, which compares the
    // two by index.
    std::vector<double> reals = {
        ServerParam::i().controlRadiusWidth(),
        ServerParam::i().defaultKickableArea(),
        ServerParam::i().dirQuantizeStep(),
        ServerParam::i().distQuantizeSteqLeft(),
        ServerParam::i().distQuantizeStepRight(),
        ServerParam::i().landmarkDistQuantizeStepLeft(),
        ServerParam::i().landmarkDistQuantizeStepRight(),
        ServerParam::i().dirQuantizeStepLeft(),
        ServerParam::i().dirQuantizeStepRight(),
        ServerParam::i().catchableArea(),
        ServerParam::i().defaultRealSpeedMax(),
    };
};
const Initial S_INITIAL;

// The entries are sorted by name. Numbers are printed in their shortest form, flags as true/false
// or on/off depending on the entry, and texts in double quotes even when empty. An added, removed
// or renamed parameter has to be entered here at its sorted position.
const char* const DEFAULT_TEXT =
    "(server_param (audio_cut_dist 50)(auto_mode false)(back_dash_rate 0.5)(back_passes true)"
    "(ball_accel_max 2.7)(ball_decay 0.94)(ball_rand 0.05)(ball_size 0.085)"
    "(ball_speed_max 2.7)(ball_stuck_area 3)(ball_weight 0.2)(catch_ban_cycle 5)"
    "(catch_probability 1)(catchable_area_l 2)(catchable_area_w 1)(ckick_margin 1)"
    "(clang_advice_win 1)(clang_define_win 1)(clang_del_win 1)(clang_info_win 1)"
    "(clang_mess_delay 50)(clang_mess_per_cycle 1)(clang_meta_win 1)(clang_rule_win 1)"
    "(clang_win_size 300)(coach off)(coach_msg_file \"\")(coach_port 6001)(coach_w_referee off)"
    "(connect_wait 300)(control_radius 2)(dash_angle_step 180)(dash_power_rate 0.006)"
    "(drop_ball_time 200)(effort_dec 0.005)(effort_dec_thr 0.3)(effort_inc 0.01)"
    "(effort_inc_thr 0.6)(effort_init 1)(effort_min 0.6)(extra_half_time 100)"
    "(extra_stamina 0)(forbid_kick_off_offside true)(free_kick_faults true)"
    "(freeform_send_period 20)(freeform_wait_period 600)(fullstate_l false)"
    "(fullstate_r false)(game_log_compression 0)(game_log_dated true)(game_log_dir \"./\")"
    "(game_log_fixed false)(game_log_fixed_name \"rcssserver\")(game_log_version 3)"
    "(game_logging true)(game_over_wait 100)(goal_width 14.02)(goalie_max_moves 2)"
    "(half_time 300)(hear_decay 1)(hear_inc 1)(hear_max 1)(inertia_moment 5)(keepaway false)"
    "(keepaway_length 20)(keepaway_log_dated true)(keepaway_log_dir \"./\")"
    "(keepaway_log_fixed false)(keepaway_log_fixed_name \"rcssserver\")(keepaway_logging true)"
    "(keepaway_start -1)(keepaway_width 20)(kick_off_wait 100)(kick_power_rate 0.027)"
    "(kick_rand 0)(kick_rand_factor_l 1)(kick_rand_factor_r 1)(kickable_margin 0.7)"
    "(landmark_file \"~/.rcssserver-landmark.xml\")(log_date_format \"%Y%m%d%H%M-\")"
    "(log_times false)(max_back_tackle_power 50)(max_dash_angle 0)(max_dash_power 100)"
    "(max_goal_kicks 3)(max_monitors -1)(max_tackle_power 100)(maxmoment 180)(maxneckang 90)"
    "(maxneckmoment 180)(maxpower 100)(min_catch_probability 0)(min_dash_angle 0)"
    "(min_dash_power -100)(minmoment -180)(minneckang -90)(minneckmoment -180)(minpower -100)"
    "(module_dir \"\")(nr_extra_halfs 2)(nr_normal_halfs 2)(offside_active_area_size 2.5)"
    "(offside_kick_margin 9.15)(olcoach_port 6002)(old_coach_hear off)"
    "(pen_allow_mult_kicks true)(pen_before_setup_wait 30)(pen_coach_moves_players true)"
    "(pen_dist_x 42.5)(pen_max_extra_kicks 10)(pen_max_goalie_dist_x 14)(pen_nr_kicks 5)"
    "(pen_random_winner false)(pen_ready_wait 50)(pen_setup_wait 100)(pen_taken_wait 200)"
    "(penalty_shoot_outs true)(player_accel_max 1)(player_decay 0.4)(player_rand 0.05)"
    "(player_size 0.3)(player_speed_max 1.2)(player_speed_max_min 0.8)(player_weight 60)"
    "(point_to_ban 5)(point_to_duration 20)(port 6000)(prand_factor_l 1)(prand_factor_r 1)"
    "(profile false)(proper_goal_kicks false)(quantize_step 0.1)(quantize_step_l 0.01)"
    "(record_messages false)(recover_dec 0.002)(recover_dec_thr 0.3)(recover_init 1)"
    "(recover_min 0.5)(recv_step 10)(reliable_catch_area_l 0)(replay \"\")"
    "(say_coach_cnt_max 128)(say_coach_msg_size 128)(say_msg_size 10)(send_comms false)"
    "(send_step 150)(send_vi_step 100)(sense_body_step 100)(side_dash_rate 0.25)"
    "(simulator_step 100)(slow_down_factor 1)(slowness_on_top_for_left_team 1)"
    "(slowness_on_top_for_right_team 1)(stamina_capacity -1)(stamina_inc_max 45)"
    "(stamina_max 4000)(start_goal_l 0)(start_goal_r 0)(stopped_ball_vel 0.01)"
    "(synch_micro_sleep 1)(synch_mode false)(synch_offset 60)(synch_see_offset 30)"
    "(tackle_back_dist 0.5)(tackle_cycles 10)(tackle_dist 2)(tackle_exponent 6)"
    "(tackle_power_rate 0.027)(tackle_width 1)(team_actuator_noise false)(team_l_start \"\")"
    "(team_r_start \"\")(text_log_compression 0)(text_log_dated true)(text_log_dir \"./\")"
    "(text_log_fixed false)(text_log_fixed_name \"rcssserver\")(text_logging true)"
    "(use_offside true)(verbose false)(visible_angle 90)(visible_distance 3)(wind_ang 0)"
    "(wind_dir 0)(wind_force 0)(wind_none off)(wind_rand 0)(wind_random off))";

// Every test starts from the registered defaults; there is no reset, so they are read back.
class ServerParamTest : public testing::Test
{
protected:
    // Restores the defaults through parse and not through reset, so a fault in reset shows up only
    // in the test written for it. The tests with tables also call this by hand between rows.
    void SetUp() override
    {
        testing::internal::CaptureStderr();
        // Version 8.0 selects the named form, which is the one toStr writes.
        const bool ok = ServerParam::instance().parse(S_INITIAL.text.c_str(), 8.0);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok);
        ASSERT_EQ("", err);
        // This covers only what the text contains. Values without an entry, such as lcmStep, are
        // not compared here, so tests about their defaults must read S_INITIAL and not the live
        // object.
        ASSERT_EQ(S_INITIAL.text, ServerParam::i().toStr());
    }

    // Parses on the shared object and returns its result. A caller that passes no err also demands
    // that nothing was written to standard error, which for a named message means that no pair was
    // refused. A caller that expects output passes err and checks the text itself.
    static bool parse(const std::string& msg, double version, std::string* err = nullptr)
    {
        // Only one capture of standard error can be active at a time, so a test must not call this
        // helper between its own capture and the matching read.
        testing::internal::CaptureStderr();
        const bool result = ServerParam::instance().parse(msg.c_str(), version);
        const std::string text = testing::internal::GetCapturedStderr();
        if (err) {
            *err = text;
        }
        else {
            // This check is not fatal, so the result of the parse still reaches the caller.
            EXPECT_EQ("", text) << msg;
        }
        return result;
    }
};

TEST_F(ServerParamTest, InstanceIsSingle)
{
    // Comparing addresses shows that changes made through instance() are seen through i(), which
    // the other tests rely on.
    EXPECT_EQ(&ServerParam::instance(), &ServerParam::i());
}

TEST_F(ServerParamTest, ResetGivesTheDefaultsBack)
{
    // The message changes a real number, a flag written as 1 and a whole number, so reset has
    // fields of different kinds to restore.
    ASSERT_TRUE(parse("(server_param (goal_width 20)(synch_mode 1)(simulator_step 20))", 8.0));
    // Makes sure the message took effect; otherwise the checks after reset could pass without
    // reset doing anything.
    ASSERT_TRUE(ServerParam::i().synchMode());
    ServerParam::instance().reset();
    EXPECT_EQ(S_INITIAL.text, ServerParam::i().toStr());
    EXPECT_FALSE(ServerParam::i().synchMode());
}

TEST_F(ServerParamTest, DefaultsInNameOrder)
{
    EXPECT_EQ(DEFAULT_TEXT, S_INITIAL.text);

    // 300 is the least common multiple of the default step lengths 10, 100 and 150.
    EXPECT_EQ(300, S_INITIAL.lcm_step);
    // Several of these follow from the defaults in the text: 1.7 is control radius 2 - player size
    // 0.3, and 1.085 is margin 0.7 + ball 0.085 + player 0.3. The catchable area is the root of 2
    // * 2 + 0.5 * 0.5, with half the catch width. The top speed is 100 * 0.006 / (1 - 0.4) = 1.
    const std::vector<double> reals = {1.7, 1.085,           0.1, 0.1, 0.1, 0.01, 0.01, 0.1,
                                       0.1, std::sqrt(4.25), 1.0};
    // Fatal, because the loop below indexes both lists with the same counter.
    ASSERT_EQ(reals.size(), S_INITIAL.reals.size());
    for (std::size_t k = 0; k < reals.size(); ++k) {
        EXPECT_DOUBLE_EQ(reals[k], S_INITIAL.reals[k]) << "unregistered value #" << k;
    }
}

TEST_F(ServerParamTest, ConstantsAndComputedValues)
{
    const ServerParam& p = ServerParam::i();

    // texts are set from their own literals; they must agree with the constants
    EXPECT_EQ(ServerParam::DEFAULT_REPLAY_FILE, p.replayFile());
    EXPECT_EQ(ServerParam::DEFAULT_LANDMARK_FILE, p.landmarkFile());
    EXPECT_EQ(ServerParam::DEFAULT_TEXT_LOG_DIR, p.textLogDir());
    EXPECT_EQ(ServerParam::DEFAULT_GAME_LOG_DIR, p.gameLogDir());
    EXPECT_EQ(ServerParam::DEFAULT_TEXT_LOG_FIXED_NAME, p.textLogFixedName());
    EXPECT_EQ(ServerParam::DEFAULT_GAME_LOG_FIXED_NAME, p.gameLogFixedName());
    EXPECT_EQ(ServerParam::DEFAULT_LOG_DATE_FORMAT, p.logDateFormat());
    EXPECT_EQ(ServerParam::DEFAULT_TEAM_L_START, p.teamLeftStartCommand());
    EXPECT_EQ(ServerParam::DEFAULT_TEAM_R_START, p.teamRightStartCommand());
    EXPECT_EQ(ServerParam::DEFAULT_KEEPAWAY_LOG_DIR, p.keepawayLogDir());
    EXPECT_EQ(ServerParam::DEFAULT_KEEPAWAY_LOG_FIXED_NAME, p.keepawayLogFixedName());
    EXPECT_EQ(ServerParam::DEFAULT_MODULE_DIR, p.moduleDir());
    EXPECT_EQ(ServerParam::DEFAULT_COACH_MSG_FILE, p.coachMsgFile());

    EXPECT_EQ(ServerParam::DEFAULT_GOAL_WIDTH, p.goalWidth());
    EXPECT_EQ(ServerParam::DEFAULT_SYNC_MODE, p.synchMode());
    EXPECT_EQ(ServerParam::EXTRA_HALF_TIME, p.extraHalfTime());
    EXPECT_EQ(ServerParam::STAMINA_CAPACITY, p.staminaCapacity());
    EXPECT_EQ(ServerParam::MAX_DASH_POWER, p.maxDashPower());
    EXPECT_EQ(-1, p.maxMonitors());
    EXPECT_EQ(p.effortInit(), p.defaultEffortMax());

    EXPECT_EQ(11, ServerParam::maxPlayer());
    EXPECT_DOUBLE_EQ(52.5, p.pitchHalfLength());
    EXPECT_DOUBLE_EQ(34.0, p.pitchHalfWidth());
    // Half of the goal width 14.02.
    EXPECT_DOUBLE_EQ(7.01, p.goalHalfWidth());
    // Thresholds are stored as shares of the maximum stamina and returned here as amounts: 4000 *
    // 0.3 = 1200, and 4000 * 0.6 = 2400 for the effort increase.
    EXPECT_DOUBLE_EQ(1200.0, p.recoverDecThrValue());
    EXPECT_DOUBLE_EQ(1200.0, p.effortDecThrValue());
    EXPECT_DOUBLE_EQ(2400.0, p.effortIncThrValue());
}

TEST_F(ServerParamTest, NamedFormFromRealServer)
{
    const std::string msg = fixtureMessage("v13_match_start.log", "(server_param ");
    // As no err is passed, every name in the recorded message must be known and every value
    // accepted.
    EXPECT_TRUE(parse(msg, 13.0));

    const ServerParam& p = ServerParam::i();
    // Apart from the empty team start command, the values checked from here on differ from the
    // defaults, for example 0.7 against 0.5 here, so a field that was skipped would be noticed.
    EXPECT_DOUBLE_EQ(0.7, p.backDashRate());
    EXPECT_DOUBLE_EQ(0.4, p.sideDashRate());
    EXPECT_DOUBLE_EQ(1.0, p.dashAngleStep());
    EXPECT_DOUBLE_EQ(-180.0, p.minDashAngle());
    EXPECT_DOUBLE_EQ(180.0, p.maxDashAngle());
    EXPECT_DOUBLE_EQ(0.0, p.minDashPower());
    EXPECT_DOUBLE_EQ(3.0, p.ballSpeedMax());
    EXPECT_DOUBLE_EQ(1.05, p.defaultPlayerSpeedMax());
    EXPECT_DOUBLE_EQ(0.75, p.playerSpeedMaxMin());
    EXPECT_DOUBLE_EQ(8000.0, p.staminaMax());
    EXPECT_DOUBLE_EQ(130600.0, p.staminaCapacity());
    EXPECT_DOUBLE_EQ(50.0, p.defaultExtraStamina());
    EXPECT_DOUBLE_EQ(0.1, p.defaultKickRand());
    EXPECT_DOUBLE_EQ(0.1, p.playerRand());
    EXPECT_DOUBLE_EQ(1.2, p.catchAreaLength());
    EXPECT_DOUBLE_EQ(1.25, p.tackleWidth());
    EXPECT_DOUBLE_EQ(0.0, p.maxBackTacklePower());
    EXPECT_EQ(16000, p.playerPort());
    EXPECT_EQ(16001, p.trainerPort());
    EXPECT_EQ(16002, p.onlineCoachPort());
    EXPECT_EQ(6, p.gameLogVersion());
    EXPECT_EQ(70, p.penSetupWait());
    EXPECT_EQ(0, p.synchSeeOffset());
    EXPECT_TRUE(p.coachMode());
    EXPECT_TRUE(p.coachWithRefereeMode());
    EXPECT_TRUE(p.fullstateLeft());
    EXPECT_TRUE(p.fullstateRight());
    EXPECT_FALSE(p.gameLogging());
    EXPECT_FALSE(p.keepawayLogging());
    EXPECT_EQ("%Y%m%d%H%M%S-", p.logDateFormat());
    EXPECT_EQ("", p.teamLeftStartCommand());

    // derived from the new values
    EXPECT_DOUBLE_EQ(1.3, p.catchableArea());
    // The result stays under the new speed limit of 1.05, so it comes from the dash power and
    // decay and not from the limit.
    EXPECT_DOUBLE_EQ(1.0, p.defaultRealSpeedMax());
    EXPECT_DOUBLE_EQ(1.085, p.defaultKickableArea());

    // the printed form reads back to itself
    const std::string printed = p.toStr();
    // Matching two or three neighbouring entries at once checks their order as well as the quotes
    // around texts.
    EXPECT_TRUE(contains(printed, "(log_date_format \"%Y%m%d%H%M%S-\")(log_times false)"));
    EXPECT_TRUE(contains(printed, "(coach on)(coach_msg_file \"\")(coach_port 16001)"));
    // The printed text must be accepted without a single complaint, so every form that toStr
    // writes has to be one that parse can read.
    EXPECT_TRUE(parse(printed, 8.0));
    EXPECT_EQ(printed, p.toStr());
}

TEST_F(ServerParamTest, LaterMessageKeepsWhatItDoesNotName)
{
    // The order of the two messages matters: the newer one sets fields that the older one does not
    // name, and these must survive the second parse.
    ASSERT_TRUE(parse(fixtureMessage("v13_match_start.log", "(server_param "), 13.0));
    ASSERT_TRUE(parse(fixtureMessage("v8_session.log", "(server_param "), 8.0));

    const ServerParam& p = ServerParam::i();
    // not in the version 8 message
    EXPECT_DOUBLE_EQ(0.7, p.backDashRate());
    // The default is -1, so this shows that the second parse did not start by resetting the
    // object.
    EXPECT_DOUBLE_EQ(130600.0, p.staminaCapacity());
    EXPECT_EQ(70, p.penSetupWait());
    // in both
    EXPECT_DOUBLE_EQ(1.05, p.defaultPlayerSpeedMax());
    EXPECT_EQ(16001, p.trainerPort());
    EXPECT_DOUBLE_EQ(1.25, p.tackleWidth());
}

TEST_F(ServerParamTest, NamesOutsideTheSetAreReportedAndSkipped)
{
    std::string msg = fixtureMessage("v13_match_start.log", "(server_param ");
    // The insertion below goes just in front of the last character, which keeps the new pairs
    // inside the message only if that character is the closing parenthesis.
    ASSERT_EQ(')', msg.back());
    msg.insert(msg.size() - 1, "(illegal_defense_duration 20)(max_catch_angle 90)");
    // One unknown name goes in front of all the known ones, so the known pairs after it show that
    // parsing continues past a refused name.
    msg.insert(std::string("(server_param ").size(), "(fixed_teamname_l \"\")");

    std::string err;
    EXPECT_TRUE(parse(msg, 19.0, &err));
    // The whole output is compared, so the three lines must come in message order and no other
    // name may be reported. The quotes of the empty text are already removed, which gives
    // value=[].
    EXPECT_EQ("***ERROR*** RCSSParamParser. unknown parameter name or invalid value. "
              "name=[fixed_teamname_l] value=[]\n"
              "***ERROR*** RCSSParamParser. unknown parameter name or invalid value. "
              "name=[illegal_defense_duration] value=[20]\n"
              "***ERROR*** RCSSParamParser. unknown parameter name or invalid value. "
              "name=[max_catch_angle] value=[90]\n",
              err);
    EXPECT_DOUBLE_EQ(0.7, ServerParam::i().backDashRate());
    EXPECT_DOUBLE_EQ(130600.0, ServerParam::i().staminaCapacity());
}

TEST_F(ServerParamTest, BrokenNamedMessageChangesNothing)
{
    std::string err;
    // The quote after replay is never closed. The goal width before it is well formed, yet it must
    // not be applied, because the message is split completely before any pair is stored.
    EXPECT_FALSE(parse("(server_param (goal_width 20)(replay \"x)", 8.0, &err));
    EXPECT_EQ("***ERROR*** RCSSParamParser. Failed to parse string parameter value for [replay] "
              "in (server_param (goal_width 20)(replay \"x)\n",
              err);
    EXPECT_EQ(S_INITIAL.text, ServerParam::i().toStr());

    // rejected values leave their fields; the message as a whole counts as read
    EXPECT_TRUE(parse("(server_param (kick_rand abc)(coach maybe))", 8.0, &err));
    EXPECT_EQ(S_INITIAL.text, ServerParam::i().toStr());
    // The lines are searched for and not compared as a whole, since a refused value may produce
    // further output besides the parser's own line.
    EXPECT_TRUE(contains(err,
                         "***ERROR*** RCSSParamParser. unknown parameter name or invalid value. "
                         "name=[kick_rand] value=[abc]\n"))
        << err;
    EXPECT_TRUE(contains(err,
                         "***ERROR*** RCSSParamParser. unknown parameter name or invalid value. "
                         "name=[coach] value=[maybe]\n"))
        << err;
}

TEST_F(ServerParamTest, PositionalFormFromRealServer)
{
    // Version 7.0 is below 8, so the same opening word is followed by bare values that are read by
    // place.
    EXPECT_TRUE(parse(fixtureMessage("v7_session.log", "(server_param "), 7.0));

    const ServerParam& p = ServerParam::i();
    EXPECT_DOUBLE_EQ(0.1, p.playerRand());
    EXPECT_DOUBLE_EQ(1.05, p.defaultPlayerSpeedMax());
    EXPECT_DOUBLE_EQ(8000.0, p.staminaMax());
    EXPECT_DOUBLE_EQ(0.1, p.defaultKickRand());
    EXPECT_DOUBLE_EQ(3.0, p.ballSpeedMax());
    EXPECT_DOUBLE_EQ(1.2, p.catchAreaLength());
    EXPECT_EQ(3000, p.halfTime());
    EXPECT_EQ(300, p.lcmStep());
    // These quantize steps have no entry in the printed text, so the getters are the only way to
    // see that their places were read.
    EXPECT_DOUBLE_EQ(-1.0, p.dirQuantizeStep());
    EXPECT_DOUBLE_EQ(-1.0, p.distQuantizeSteqLeft());
    EXPECT_DOUBLE_EQ(-1.0, p.dirQuantizeStepRight());
    EXPECT_TRUE(p.coachMode());
    EXPECT_TRUE(p.coachWithRefereeMode());
    EXPECT_FALSE(p.useOldCoachHear());
    EXPECT_TRUE(p.fullstateLeft());
    EXPECT_TRUE(p.fullstateRight());
    EXPECT_EQ(100, p.dropBallTime());
    EXPECT_DOUBLE_EQ(1.7, p.controlRadiusWidth());
    EXPECT_DOUBLE_EQ(1.085, p.defaultKickableArea());
    // Catch length 1.2 and half of a catch width of 1 give the root of 1.44 + 0.25, which is 1.3.
    EXPECT_DOUBLE_EQ(1.3, p.catchableArea());
}

// Tells how a place is filled and how it is printed later. NUM carries its own number. BOOL and
// SWITCH both carry 0 or 1 in the message, but are printed as true/false and on/off.
enum Kind
{
    NUM,
    BOOL,
    SWITCH
};

struct Position
{
    // Counts from 1, starting with the first value after the opening word. Places 37, 52, 75 and
    // 88 to 94 are missing from the table because they have no name in the printed text; the tests
    // check them through getters.
    int pos;
    const char* name;
    Kind kind;
};

// Positions of the registered names in the positional form.
const Position POSITIONS[] = {{1, "goal_width", NUM},
                              {2, "inertia_moment", NUM},
                              {3, "player_size", NUM},
                              {4, "player_decay", NUM},
                              {5, "player_rand", NUM},
                              {6, "player_weight", NUM},
                              {7, "player_speed_max", NUM},
                              {8, "player_accel_max", NUM},
                              {9, "stamina_max", NUM},
                              {10, "stamina_inc_max", NUM},
                              {11, "recover_init", NUM},
                              {12, "recover_dec_thr", NUM},
                              {13, "recover_min", NUM},
                              {14, "recover_dec", NUM},
                              {15, "effort_init", NUM},
                              {16, "effort_dec_thr", NUM},
                              {17, "effort_min", NUM},
                              {18, "effort_dec", NUM},
                              {19, "effort_inc_thr", NUM},
                              {20, "effort_inc", NUM},
                              {21, "kick_rand", NUM},
                              {22, "team_actuator_noise", BOOL},
                              {23, "prand_factor_l", NUM},
                              {24, "prand_factor_r", NUM},
                              {25, "kick_rand_factor_l", NUM},
                              {26, "kick_rand_factor_r", NUM},
                              {27, "ball_size", NUM},
                              {28, "ball_decay", NUM},
                              {29, "ball_rand", NUM},
                              {30, "ball_weight", NUM},
                              {31, "ball_speed_max", NUM},
                              {32, "ball_accel_max", NUM},
                              {33, "dash_power_rate", NUM},
                              {34, "kick_power_rate", NUM},
                              {35, "kickable_margin", NUM},
                              {36, "control_radius", NUM},
                              {38, "maxpower", NUM},
                              {39, "minpower", NUM},
                              {40, "maxmoment", NUM},
                              {41, "minmoment", NUM},
                              {42, "maxneckmoment", NUM},
                              {43, "minneckmoment", NUM},
                              {44, "maxneckang", NUM},
                              {45, "minneckang", NUM},
                              {46, "visible_angle", NUM},
                              {47, "visible_distance", NUM},
                              {48, "wind_dir", NUM},
                              {49, "wind_force", NUM},
                              {50, "wind_ang", NUM},
                              {51, "wind_rand", NUM},
                              {53, "catchable_area_l", NUM},
                              {54, "catchable_area_w", NUM},
                              {55, "catch_probability", NUM},
                              {56, "goalie_max_moves", NUM},
                              {57, "ckick_margin", NUM},
                              {58, "offside_active_area_size", NUM},
                              {59, "wind_none", SWITCH},
                              {60, "wind_random", SWITCH},
                              {61, "say_coach_cnt_max", NUM},
                              {62, "say_coach_msg_size", NUM},
                              {63, "clang_win_size", NUM},
                              {64, "clang_define_win", NUM},
                              {65, "clang_meta_win", NUM},
                              {66, "clang_advice_win", NUM},
                              {67, "clang_info_win", NUM},
                              {68, "clang_mess_delay", NUM},
                              {69, "clang_mess_per_cycle", NUM},
                              {70, "half_time", NUM},
                              {71, "simulator_step", NUM},
                              {72, "send_step", NUM},
                              {73, "recv_step", NUM},
                              {74, "sense_body_step", NUM},
                              {76, "say_msg_size", NUM},
                              {77, "hear_max", NUM},
                              {78, "hear_inc", NUM},
                              {79, "hear_decay", NUM},
                              {80, "catch_ban_cycle", NUM},
                              {81, "slow_down_factor", NUM},
                              {82, "use_offside", BOOL},
                              {83, "forbid_kick_off_offside", BOOL},
                              {84, "offside_kick_margin", NUM},
                              {85, "audio_cut_dist", NUM},
                              {86, "quantize_step", NUM},
                              {87, "quantize_step_l", NUM},
                              {95, "coach", SWITCH},
                              {96, "coach_w_referee", SWITCH},
                              {97, "old_coach_hear", SWITCH},
                              {98, "send_vi_step", NUM},
                              {99, "start_goal_l", NUM},
                              {100, "start_goal_r", NUM},
                              {101, "fullstate_l", BOOL},
                              {102, "fullstate_r", BOOL},
                              {103, "drop_ball_time", NUM}};

// Position i carries the number i (bools: i modulo 2), so every field shows where it was read.
std::string positional(int count, bool close = true)
{
    std::ostringstream os;
    os << "(server_param";
    for (int i = 1; i <= count; ++i) {
        // A place without a row in the table stays numeric, so the unnamed places carry their own
        // numbers too.
        bool is_bool = false;
        for (const Position& p : POSITIONS) {
            is_bool |= (p.pos == i && p.kind != NUM);
        }
        // For example, place 21 is written as 21, while place 22 is a flag and becomes 22 % 2 = 0.
        os << ' ' << (is_bool ? i % 2 : i);
    }
    // Without the parenthesis the text ends directly after the last digit, which is a case of its
    // own for the reader.
    if (close) {
        os << ')';
    }
    return os.str();
}

// The counterpart of positional: gives the text that toStr must show once that message was read.
// Place 21 gives "21", place 22 gives "false" and place 95 gives "on". A change to the numbering
// in one of the two functions needs the same change in the other.
std::string printed(const Position& p)
{
    if (p.kind == NUM) {
        return std::to_string(p.pos);
    }
    const bool on = (p.pos % 2 == 1);
    if (p.kind == BOOL) {
        return on ? "true" : "false";
    }
    return on ? "on" : "off";
}

// The value a name has in the initial printed form.
std::string initialValue(const std::string& name)
{
    // The parenthesis and the blank make the match exact: "(coach " does not find "(coach_port ".
    // The name must occur in the text, as the result of the search is used without a check.
    const std::string key = "(" + name + " ";
    const std::string::size_type b = S_INITIAL.text.find(key) + key.size();
    // Cutting at the next closing parenthesis is enough for numbers and flags, the only kinds in
    // the table. A quoted text could contain one itself.
    return S_INITIAL.text.substr(b, S_INITIAL.text.find(')', b) - b);
}

TEST_F(ServerParamTest, PositionalFormReadsEveryPlace)
{
    // 103 is the full number of places; the shorter messages in the cut cases make parse return
    // false.
    EXPECT_TRUE(parse(positional(103), 7.0));

    const std::string text = ServerParam::i().toStr();
    for (const Position& p : POSITIONS) {
        EXPECT_TRUE(contains(text, std::string("(") + p.name + " " + printed(p) + ")"))
            << p.pos << " " << p.name;
    }

    const ServerParam& sp = ServerParam::i();
    // The number is taken from its place as it stands and is not computed from the steps at places
    // 71 to 74.
    EXPECT_EQ(75, sp.lcmStep());
    EXPECT_EQ(88.0, sp.dirQuantizeStep());
    EXPECT_EQ(89.0, sp.distQuantizeSteqLeft());
    EXPECT_EQ(90.0, sp.distQuantizeStepRight());
    EXPECT_EQ(91.0, sp.landmarkDistQuantizeStepLeft());
    EXPECT_EQ(92.0, sp.landmarkDistQuantizeStepRight());
    EXPECT_EQ(93.0, sp.dirQuantizeStepLeft());
    EXPECT_EQ(94.0, sp.dirQuantizeStepRight());
    // places 37 and 52 are derived again: radius 36 - size 3; margin 35 + ball 27 + size 3
    EXPECT_EQ(33.0, sp.controlRadiusWidth());
    // Margin 35 + ball size 27 + player size 3, and not the 52 that the message carries for this
    // value.
    EXPECT_EQ(65.0, sp.defaultKickableArea());
    // Here 27 is half of the catch width at place 54; that the ball size is also 27 is a
    // coincidence of the numbering.
    EXPECT_DOUBLE_EQ(std::sqrt(53.0 * 53.0 + 27.0 * 27.0), sp.catchableArea());
}

struct CutCase
{
    std::string msg;
    int updated; // places 1..updated carry the new values, the rest their old ones
    const char* what;
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.what;
}

// The fixture is not parameterized itself, so the parameter interface is mixed in. This way the
// defaults are still restored before each case.
class ServerParamCut : public ServerParamTest, public testing::WithParamInterface<CutCase>
{};

TEST_P(ServerParamCut, KeepsWhatWasReadAndFails)
{
    const CutCase& c = GetParam();
    // The helper also requires silence here: a positional message that fails writes nothing to
    // standard error, unlike a named one.
    EXPECT_FALSE(parse(c.msg, 7.0));

    const std::string text = ServerParam::i().toStr();
    for (const Position& p : POSITIONS) {
        // Values read before the stop are kept, with no rollback. After a cut at 50, wind_ang at
        // place 50 shows 50, while wind_rand at place 51 still shows its initial 0.
        const std::string value = (p.pos <= c.updated ? printed(p) : initialValue(p.name));
        EXPECT_TRUE(contains(text, std::string("(") + p.name + " " + value + ")"))
            << p.pos << " " << p.name;
    }
    // derived values follow the fields that were read
    EXPECT_EQ(ServerParam::i().controlRadius() - ServerParam::i().defaultPlayerSize(),
              ServerParam::i().controlRadiusWidth());
}

// Each case gives the message, the last place that must be updated and a label for the test
// output. In the second case all 103 values are stored and parse still returns false, because the
// closing parenthesis is absent.
INSTANTIATE_TEST_SUITE_P(
    Messages, ServerParamCut,
    testing::Values(CutCase{positional(50), 50, "cut after 50 values"},
                    CutCase{positional(103, false), 103, "last number at the end of the text"},
                    // an on/off place takes 0 or 1 only; the refused place keeps its value
                    CutCase{positional(81) + " 2 1)", 81, "2 at an on/off place"},
                    CutCase{positional(5) + " x", 5, "a word in place of a number"}));

TEST_F(ServerParamTest, VersionSelectsTheForm)
{
    struct Case
    {
        const char* msg;
        double version;
        bool result;
        // The width expected afterwards tells apart two kinds of failure. A positional message
        // with the single value 20 fails for lack of the other places but has already stored 20; a
        // message in the wrong form for its version leaves 14.02.
        double goal_width;
    } const cases[] = {
        {"(server_param (goal_width 20))", 8.0, true, 20.0},
        {"(server_param (goal_width 20))", 7.99, false, 14.02},
        {"(server_param 20)", 7.99, false, 20.0},
        {"(server_param 20)", 8.0, false, 14.02},
    };
    for (const Case& c : cases) {
        // Without this, the second row would find the 20 left by the first one instead of the
        // default 14.02.
        SetUp();
        EXPECT_EQ(c.result, parse(c.msg, c.version)) << c.msg << " " << c.version;
        EXPECT_DOUBLE_EQ(c.goal_width, ServerParam::i().goalWidth()) << c.msg << " " << c.version;
    }
}

TEST_F(ServerParamTest, NullMessageFails)
{
    EXPECT_FALSE(parse(std::string(), 7.0));
    // The helper takes a std::string, which cannot stand for a null pointer, so null is passed to
    // the object directly.
    EXPECT_FALSE(ServerParam::instance().parse(nullptr, 7.0));
    testing::internal::CaptureStderr();
    // With version 8.0 null reaches the named parser, which reports it like an empty message, with
    // nothing after the final blank.
    EXPECT_FALSE(ServerParam::instance().parse(nullptr, 8.0));
    EXPECT_EQ("***ERROR*** RCSSParamParser. Failed to parse parameter type name. \n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(S_INITIAL.text, ServerParam::i().toStr());
}

TEST_F(ServerParamTest, DerivedValuesFollowEveryUpdate)
{
    struct Case
    {
        const char* msg;
        // Kickable margin + ball size + player size. A player size of 0.5 gives 0.7 + 0.085 + 0.5
        // = 1.285, and a margin of 1 gives 1 + 0.085 + 0.3 = 1.385.
        double kickable_area;
        // Control radius minus player size, so only the first row moves it, to 2 - 0.5 = 1.5.
        double control_radius_width;
        // The distance to a corner of the catch area: the root of the length squared plus half the
        // width squared.
        double catchable_area;
        // Dash power * power rate * initial effort / (1 - decay), capped at the player speed
        // limit. With an initial effort of 0.5 this is 100 * 0.006 * 0.5 / 0.6 = 0.5, although the
        // limit was raised to 2.
        double real_speed_max;
    } const cases[] = {
        {"(server_param (player_size 0.5))", 1.285, 1.5, std::sqrt(4.25), 1.0},
        // 100 * 0.02 / 0.6 = 3.33 is above the speed limit
        {"(server_param (dash_power_rate 0.02))", 1.085, 1.7, std::sqrt(4.25), 1.2},
        // the top speed takes the dash power, not the general power limit
        {"(server_param (maxpower 50))", 1.085, 1.7, std::sqrt(4.25), 1.0},
        {"(server_param (max_dash_power 50))", 1.085, 1.7, std::sqrt(4.25), 0.5},
        {"(server_param (effort_init 0.5)(player_speed_max 2))", 1.085, 1.7, std::sqrt(4.25), 0.5},
        {"(server_param (catchable_area_l 1.2)(catchable_area_w 1)(kickable_margin 1))", 1.385, 1.7,
         1.3, 1.0},
        // no decay: the limit, not a division by zero
        {"(server_param (player_decay 1))", 1.085, 1.7, std::sqrt(4.25), 1.2},
        {"(server_param (player_decay 1.5)(max_dash_power 0))", 1.085, 1.7, std::sqrt(4.25), 0.0},
    };
    for (const Case& c : cases) {
        // Each message names only a few fields and the expected values assume defaults for the
        // rest, so the player size of the first row must not reach the later ones.
        SetUp();
        EXPECT_TRUE(parse(c.msg, 8.0));
        const ServerParam& p = ServerParam::i();
        EXPECT_DOUBLE_EQ(c.kickable_area, p.defaultKickableArea()) << c.msg;
        EXPECT_DOUBLE_EQ(c.control_radius_width, p.controlRadiusWidth()) << c.msg;
        EXPECT_DOUBLE_EQ(c.catchable_area, p.catchableArea()) << c.msg;
        EXPECT_DOUBLE_EQ(c.real_speed_max, p.defaultRealSpeedMax()) << c.msg;
    }
}

TEST_F(ServerParamTest, DashDirectionRate)
{
    // Rounds directions to multiples of 45. The side and back rates differ from each other and
    // from 1, so each result shows which of them was used.
    const char* const wide = "(server_param (min_dash_angle -180)(max_dash_angle 180)"
                             "(dash_angle_step 45)(side_dash_rate 0.4)(back_dash_rate 0.6))";
    // The same limits and rates with a step of 0, which leaves the direction unrounded and so
    // reaches rates between the multiples.
    const char* const smooth = "(server_param (min_dash_angle -180)(max_dash_angle 180)"
                               "(dash_angle_step 0)(side_dash_rate 0.4)(back_dash_rate 0.6))";
    struct Case
    {
        const char* msg; // null: the defaults
        double dir;
        // The rate runs in a straight line from 1 at 0 degrees to the side rate at 90 and on to
        // the back rate at 180, the same for both signs. At 135 it is halfway between 0.4 and 0.6,
        // so 0.5; at 45 it is halfway between 1 and 0.4, so 0.7. The direction is limited and
        // rounded first: 200 becomes 180, and 67.5 / 45 = 1.5 goes to 2, which is 90 degrees.
        double rate;
    } const cases[] = {
        // defaults: every direction is clamped to 0
        {nullptr, 0.0, 1.0},
        {nullptr, 90.0, 1.0},
        {nullptr, -180.0, 1.0},
        {wide, 100.0, 0.4},
        {wide, -100.0, 0.4},
        {wide, 180.0, 0.6},
        {wide, 200.0, 0.6},
        {wide, 0.0, 1.0},
        {wide, 22.5, 1.0}, // ties go to the even multiple
        {wide, 67.5, 0.4},
        {wide, -157.5, 0.6},
        {wide, 135.0, 0.5},
        {smooth, 45.0, 0.7},
        {smooth, -135.0, 0.5},
        // the rate stays within 0.00001 and 1
        {"(server_param (min_dash_angle -180)(max_dash_angle 180)(back_dash_rate 0))", 180.0,
         0.00001},
        {"(server_param (min_dash_angle -180)(max_dash_angle 180)(dash_angle_step 0)"
         "(side_dash_rate 2))",
         45.0, 1.0},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.msg) {
            ASSERT_TRUE(parse(c.msg, 8.0));
        }
        // The tolerance leaves room for rounding in the interpolation and is still far smaller
        // than the lower limit of 0.00001.
        EXPECT_NEAR(c.rate, ServerParam::i().dashDirRate(c.dir), 1e-12)
            << (c.msg ? c.msg : "defaults") << " " << c.dir;
    }
}

// The limits are crossed on purpose, with the minimum above the maximum, since only then does the
// order of the two comparisons change the result.
TEST_F(ServerParamTest, DashAngleLowerBoundIsTestedFirst)
{
    ASSERT_TRUE(
        parse("(server_param (min_dash_angle 10)(max_dash_angle -10)(dash_angle_step 4))", 8.0));
    const ServerParam& p = ServerParam::i();
    // 0 is both below the minimum 10 and above the maximum -10; getting 10 shows that the minimum
    // is tested first.
    EXPECT_EQ(10.0, p.normalizeDashAngle(0.0));
    // 20 is not below 10, so the test against the maximum applies and gives -10.
    EXPECT_EQ(-10.0, p.normalizeDashAngle(20.0));
    // The result lies below the minimum of 10, so rounding to the step does not pull the angle
    // back inside the limits.
    EXPECT_EQ(8.0, p.discretizeDashAngle(10.0)); // 2.5 steps go to the even 2
}

} // namespace
