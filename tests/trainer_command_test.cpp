/*
 * Checks the text that trainer commands write to a stream, together with their names, types and
 * error reports. Accepted commands sit in a table that pairs each with its exact expected text,
 * and one loop renders and compares them. Refused commands go through a second table, whose rows
 * expect no text and one line on stderr. Further tests cover appending to a stream that already
 * holds text, the play modes and the uniform number range. The player type limit comes from the
 * process-wide PlayerParam, so the tests share that state: some expectations need seven types, and
 * the test that loads another count puts seven back at its end.
 */
#include <brela/common/player_param.h>
#include <brela/trainer/trainer_command.h>

#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace brela;

namespace {

// Holding commands through the base class lets one table mix all the concrete types. The pointee
// is const, so the tests can use only const members such as toStr, name and type.
typedef std::shared_ptr<const TrainerCommand> CommandPtr;

// Uses a fresh stream on each call, so number formatting starts from the standard defaults and no
// text carries over. A refused command comes back as an empty string.
std::string render(const TrainerCommand& com)
{
    std::ostringstream os;
    com.toStr(os);
    return os.str();
}

struct WireCase
{
    // Shown by SCOPED_TRACE when a row fails; it plays no part in the comparison.
    const char* label;
    CommandPtr command;
    // Compared in full, so spacing, brackets and number format all count.
    const char* wire;
    const char* name;
    // Not unique to a row: the ball and the player moves share both the name "move" and the type
    // MOVE.
    TrainerCommand::Type type;
};

// Rows must be commands that render without writing to stderr, since the loop using them expects
// that to stay empty; refused ones belong in the table of the refusal test. The row with type id 6
// is accepted only while PlayerParam reports more than six types.
std::vector<WireCase> wireCases()
{
    using C = TrainerCommand;
    // Same numbers as the rows that pass x and y separately, so the vector and the number
    // constructors must give identical text.
    const Vector2D pos(-10.0, 5.25);
    // A plain angle of -360 means "no angle", and the velocity then goes too, because the text has
    // no place for a velocity without an angle. Other plain numbers are normalised: 450 - 360
    // gives 90. AngleDeg(-360.0) has already become the direction 0 by the time the command sees
    // it, so a 0 is written. For the ball, a 0 stands between position and velocity, as in "0 0 0
    // 1.5 -2", and an invalid velocity shortens the text to the position alone.
    return {
        {"init default version", std::make_shared<TrainerInitCommand>(13.0), "(init (version 13))",
         "init", C::INIT},
        {"init fractional version", std::make_shared<TrainerInitCommand>(13.5),
         "(init (version 13.5))", "init", C::INIT},
        {"check_ball", std::make_shared<TrainerCheckBallCommand>(), "(check_ball)", "check_ball",
         C::CHECK_BALL},
        {"look", std::make_shared<TrainerLookCommand>(), "(look)", "look", C::LOOK},
        {"team_names", std::make_shared<TrainerTeamNamesCommand>(), "(team_names)", "team_names",
         C::TEAM_NAMES},
        {"ear on", std::make_shared<TrainerEarCommand>(true), "(ear on)", "ear", C::EAR},
        {"ear off", std::make_shared<TrainerEarCommand>(false), "(ear off)", "ear", C::EAR},
        {"eye on", std::make_shared<TrainerEyeCommand>(true), "(eye on)", "eye", C::EYE},
        {"eye off", std::make_shared<TrainerEyeCommand>(false), "(eye off)", "eye", C::EYE},
        {"kick off", std::make_shared<TrainerKickOffCommand>(), "(start)", "start", C::START},
        {"change_mode", std::make_shared<TrainerChangeModeCommand>(PM_FreeKick_Right),
         "(change_mode free_kick_r)", "change_mode", C::CHANGE_MODE},
        {"recover", std::make_shared<TrainerRecoverCommand>(), "(recover)", "recover", C::RECOVER},
        {"done", std::make_shared<TrainerDoneCommand>(), "(done)", "done", C::DONE},
        {"compression", std::make_shared<TrainerCompressionCommand>(6), "(compression 6)",
         "compression", C::COMPRESSION},
        {"compression level is not checked", std::make_shared<TrainerCompressionCommand>(-1),
         "(compression -1)", "compression", C::COMPRESSION},
        {"say goes out unquoted", std::make_shared<TrainerSayCommand>("hello \"x\" (y)"),
         "(say hello \"x\" (y))", "say", C::SAY},
        {"say empty", std::make_shared<TrainerSayCommand>(""), "(say )", "say", C::SAY},

        // ball
        {"ball at the centre", std::make_shared<TrainerMoveBallCommand>(0.0, 0.0),
         "(move (ball) 0 0)", "move", C::MOVE},
        {"ball from a vector", std::make_shared<TrainerMoveBallCommand>(Vector2D(52.5, -34.0)),
         "(move (ball) 52.5 -34)", "move", C::MOVE},
        {"ball with velocity", std::make_shared<TrainerMoveBallCommand>(0.0, 0.0, 1.5, -2.0),
         "(move (ball) 0 0 0 1.5 -2)", "move", C::MOVE},
        {"ball with velocity vector",
         std::make_shared<TrainerMoveBallCommand>(Vector2D(0.0, 0.0), Vector2D(1.5, -2.0)),
         "(move (ball) 0 0 0 1.5 -2)", "move", C::MOVE},
        {"ball with invalid velocity",
         std::make_shared<TrainerMoveBallCommand>(Vector2D(1.0, 2.0), Vector2D::INVALIDATED),
         "(move (ball) 1 2)", "move", C::MOVE},

        // player
        {"player position", std::make_shared<TrainerMovePlayerCommand>("abc", 3, -10.0, 5.25),
         "(move (player abc 3) -10 5.25)", "move", C::MOVE},
        {"player position vector", std::make_shared<TrainerMovePlayerCommand>("abc", 3, pos),
         "(move (player abc 3) -10 5.25)", "move", C::MOVE},
        {"player with angle",
         std::make_shared<TrainerMovePlayerCommand>("abc", 3, -10.0, 5.25, AngleDeg(90.0)),
         "(move (player abc 3) -10 5.25 90)", "move", C::MOVE},
        {"player vector with angle",
         std::make_shared<TrainerMovePlayerCommand>("abc", 3, pos, AngleDeg(90.0)),
         "(move (player abc 3) -10 5.25 90)", "move", C::MOVE},
        {"player with angle and velocity",
         std::make_shared<TrainerMovePlayerCommand>("abc", 3, -10.0, 5.25, AngleDeg(90.0), 0.5,
                                                    0.0),
         "(move (player abc 3) -10 5.25 90 0.5 0)", "move", C::MOVE},
        {"player vector with angle and velocity numbers",
         std::make_shared<TrainerMovePlayerCommand>("abc", 3, pos, AngleDeg(90.0), 0.5, 0.0),
         "(move (player abc 3) -10 5.25 90 0.5 0)", "move", C::MOVE},
        {"player vector with angle and velocity vector",
         std::make_shared<TrainerMovePlayerCommand>("abc", 3, pos, AngleDeg(90.0),
                                                    Vector2D(0.5, 0.0)),
         "(move (player abc 3) -10 5.25 90 0.5 0)", "move", C::MOVE},
        {"player with angle and invalid velocity",
         std::make_shared<TrainerMovePlayerCommand>("abc", 3, pos, AngleDeg(90.0),
                                                    Vector2D::INVALIDATED),
         "(move (player abc 3) -10 5.25 90)", "move", C::MOVE},
        {"player velocity without angle is dropped",
         std::make_shared<TrainerMovePlayerCommand>(
             "abc", 3, pos, TrainerMovePlayerCommand::NO_ANGLE, Vector2D(0.5, 0.0)),
         "(move (player abc 3) -10 5.25)", "move", C::MOVE},
        {"player angle exactly -360",
         std::make_shared<TrainerMovePlayerCommand>("abc", 3, -10.0, 5.25, -360.0),
         "(move (player abc 3) -10 5.25)", "move", C::MOVE},
        {"player angle exactly -360 with velocity numbers",
         std::make_shared<TrainerMovePlayerCommand>("abc", 3, -10.0, 5.25, -360.0, 0.5, 0.0),
         "(move (player abc 3) -10 5.25)", "move", C::MOVE},
        {"player angle 0 is written",
         std::make_shared<TrainerMovePlayerCommand>("abc", 3, pos, AngleDeg(0.0)),
         "(move (player abc 3) -10 5.25 0)", "move", C::MOVE},
        {"player AngleDeg normalises",
         std::make_shared<TrainerMovePlayerCommand>("abc", 3, pos, AngleDeg(270.0)),
         "(move (player abc 3) -10 5.25 -90)", "move", C::MOVE},
        {"player numeric angle normalises",
         std::make_shared<TrainerMovePlayerCommand>("abc", 3, pos, 450.0),
         "(move (player abc 3) -10 5.25 90)", "move", C::MOVE},
        {"player AngleDeg of -360 is a direction of 0",
         std::make_shared<TrainerMovePlayerCommand>("abc", 3, pos, AngleDeg(-360.0)),
         "(move (player abc 3) -10 5.25 0)", "move", C::MOVE},
        {"player lowest number", std::make_shared<TrainerMovePlayerCommand>("L", 1, 0.0, 0.0),
         "(move (player L 1) 0 0)", "move", C::MOVE},
        {"player highest number", std::make_shared<TrainerMovePlayerCommand>("R", 11, 0.0, 0.0),
         "(move (player R 11) 0 0)", "move", C::MOVE},

        // player type
        {"player type unknown id", std::make_shared<TrainerChangePlayerTypeCommand>("abc", 2, -1),
         "(change_player_type abc 2 -1)", "change_player_type", C::CHANGE_PLAYER_TYPE},
        {"player type last default id",
         std::make_shared<TrainerChangePlayerTypeCommand>("abc", 11, 6),
         "(change_player_type abc 11 6)", "change_player_type", C::CHANGE_PLAYER_TYPE},
        {"player type number not checked",
         std::make_shared<TrainerChangePlayerTypeCommand>("abc", 0, 0),
         "(change_player_type abc 0 0)", "change_player_type", C::CHANGE_PLAYER_TYPE},

        // default number format: six significant digits, %g style
        {"six significant digits, rounded",
         std::make_shared<TrainerMoveBallCommand>(1.0 / 3.0, -2.0 / 3.0),
         "(move (ball) 0.333333 -0.666667)", "move", C::MOVE},
        {"small and large magnitudes in exponent form",
         std::make_shared<TrainerMoveBallCommand>(0.00001, 1234567.0),
         "(move (ball) 1e-05 1.23457e+06)", "move", C::MOVE},
        {"whole values without a point", std::make_shared<TrainerMoveBallCommand>(100000.0, -52.5),
         "(move (ball) 100000 -52.5)", "move", C::MOVE},
    };
}

} // namespace

// Runs every accepted row through the virtual interface. EXPECT is used rather than ASSERT, so one
// bad row does not hide the results of those after it.
TEST(TrainerCommandTest, RendersWireTextNameAndType)
{
    for (const WireCase& c : wireCases()) {
        SCOPED_TRACE(c.label);
        // Capturing has to start before the command renders and end before the next row, as
        // googletest allows one stderr capture at a time.
        testing::internal::CaptureStderr();
        const std::string wire = render(*c.command);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.wire, wire);
        // Silence matters also where input is left out, such as an invalid velocity: the command
        // drops it without a report.
        EXPECT_EQ("", err);
        EXPECT_EQ(c.name, c.command->name());
        EXPECT_EQ(c.type, c.command->type());
    }
}

// Callers can chain commands into one message, which needs toStr to add to what is there and hand
// back the same stream.
TEST(TrainerCommandTest, ToStrAppendsToTheGivenStreamAndReturnsIt)
{
    std::ostringstream os;
    // Text placed first would be lost if a command reset or overwrote the stream.
    os << "x";
    const TrainerLookCommand look;
    const TrainerMoveBallCommand ball(1.0, 2.0);
    std::ostream& r1 = look.toStr(os);
    std::ostream& r2 = ball.toStr(os);
    // Compares addresses, so a different stream with equal contents would still fail.
    EXPECT_EQ(&os, &r1);
    EXPECT_EQ(&os, &r2);
    // No separator appears between the commands; each one ends with its own closing bracket.
    EXPECT_EQ("x(look)(move (ball) 1 2)", os.str());
}

// Pins the mode names one by one, because a shifted entry in the name lookup would send a valid
// but different mode. PM_Null and values from PM_MAX up still render, with nothing after the
// space.
TEST(TrainerCommandTest, ChangeModeCoversEveryPlayMode)
{
    struct Case
    {
        PlayMode mode;
        const char* wire;
    };
    // Every mode below PM_MAX once, in order, then the out-of-range ones.
    const Case cases[] = {
        {PM_Null, "(change_mode )"},
        {PM_BeforeKickOff, "(change_mode before_kick_off)"},
        {PM_TimeOver, "(change_mode time_over)"},
        {PM_PlayOn, "(change_mode play_on)"},
        {PM_KickOff_Left, "(change_mode kick_off_l)"},
        {PM_KickOff_Right, "(change_mode kick_off_r)"},
        {PM_KickIn_Left, "(change_mode kick_in_l)"},
        {PM_KickIn_Right, "(change_mode kick_in_r)"},
        {PM_FreeKick_Left, "(change_mode free_kick_l)"},
        {PM_FreeKick_Right, "(change_mode free_kick_r)"},
        {PM_CornerKick_Left, "(change_mode corner_kick_l)"},
        {PM_CornerKick_Right, "(change_mode corner_kick_r)"},
        {PM_GoalKick_Left, "(change_mode goal_kick_l)"},
        {PM_GoalKick_Right, "(change_mode goal_kick_r)"},
        {PM_AfterGoal_Left, "(change_mode goal_l)"},
        {PM_AfterGoal_Right, "(change_mode goal_r)"},
        {PM_Drop_Ball, "(change_mode drop_ball)"},
        {PM_OffSide_Left, "(change_mode offside_l)"},
        {PM_OffSide_Right, "(change_mode offside_r)"},
        {PM_PK_Left, "(change_mode penalty_kick_l)"},
        {PM_PK_Right, "(change_mode penalty_kick_r)"},
        {PM_FirstHalfOver, "(change_mode first_half_over)"},
        {PM_Pause, "(change_mode pause)"},
        {PM_Human, "(change_mode human_judge)"},
        {PM_Foul_Charge_Left, "(change_mode foul_charge_l)"},
        {PM_Foul_Charge_Right, "(change_mode foul_charge_r)"},
        {PM_Foul_Push_Left, "(change_mode foul_push_l)"},
        {PM_Foul_Push_Right, "(change_mode foul_push_r)"},
        {PM_Foul_MultipleAttacker_Left, "(change_mode foul_multiple_attack_l)"},
        {PM_Foul_MultipleAttacker_Right, "(change_mode foul_multiple_attack_r)"},
        {PM_Foul_BallOut_Left, "(change_mode foul_ballout_l)"},
        {PM_Foul_BallOut_Right, "(change_mode foul_ballout_r)"},
        {PM_Back_Pass_Left, "(change_mode back_pass_l)"},
        {PM_Back_Pass_Right, "(change_mode back_pass_r)"},
        {PM_Free_Kick_Fault_Left, "(change_mode free_kick_fault_l)"},
        {PM_Free_Kick_Fault_Right, "(change_mode free_kick_fault_r)"},
        {PM_CatchFault_Left, "(change_mode catch_fault_l)"},
        {PM_CatchFault_Right, "(change_mode catch_fault_r)"},
        {PM_IndFreeKick_Left, "(change_mode indirect_free_kick_l)"},
        {PM_IndFreeKick_Right, "(change_mode indirect_free_kick_r)"},
        {PM_PenaltySetup_Left, "(change_mode penalty_setup_l)"},
        {PM_PenaltySetup_Right, "(change_mode penalty_setup_r)"},
        {PM_PenaltyReady_Left, "(change_mode penalty_ready_l)"},
        {PM_PenaltyReady_Right, "(change_mode penalty_ready_r)"},
        {PM_PenaltyTaken_Left, "(change_mode penalty_taken_l)"},
        {PM_PenaltyTaken_Right, "(change_mode penalty_taken_r)"},
        {PM_PenaltyMiss_Left, "(change_mode penalty_miss_l)"},
        {PM_PenaltyMiss_Right, "(change_mode penalty_miss_r)"},
        {PM_PenaltyScore_Left, "(change_mode penalty_score_l)"},
        {PM_PenaltyScore_Right, "(change_mode penalty_score_r)"},
        {PM_MAX, "(change_mode )"},
        {static_cast<PlayMode>(63), "(change_mode )"},
    };
    // One row for each mode below PM_MAX plus two out-of-range rows: the 52 rows here require
    // PM_MAX to be 50. Must come before the loop below, which indexes up to PM_MAX - 1; a failed
    // ASSERT leaves the test before it could read past the array.
    ASSERT_EQ(PM_MAX + 2, static_cast<int>(sizeof(cases) / sizeof(cases[0])));
    // Row i must hold the mode with value i, which rules out swapped, repeated or skipped modes. A
    // new mode therefore needs its row at the matching position.
    for (int i = 0; i < PM_MAX; ++i) {
        ASSERT_EQ(i, cases[i].mode);
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(c.wire, render(TrainerChangeModeCommand(c.mode)));
    }
}

// A refusal has two sides: the stream stays untouched, so no partial command goes out, and stderr
// gets exactly one line. With seven types the accepted ids run from -1 to 6, so -2 and 7 are the
// nearest refused values on each side.
TEST(TrainerCommandTest, RefusedArgumentsRenderNothingAndReportOneLine)
{
    struct Case
    {
        const char* label;
        CommandPtr command;
        // Matched character by character, with the trailing newline, so rewording a message in the
        // library means changing it here as well.
        const char* error;
    };
    const Vector2D pos(1.0, 2.0);
    const std::vector<Case> cases = {
        {"uniform number 0", std::make_shared<TrainerMovePlayerCommand>("abc", 0, pos),
         "TranierMovePlayerCommand: illegal uniform number\n"},
        {"uniform number 12",
         std::make_shared<TrainerMovePlayerCommand>("abc", 12, pos, AngleDeg(90.0),
                                                    Vector2D(1.0, 0.0)),
         "TranierMovePlayerCommand: illegal uniform number\n"},
        {"negative uniform number", std::make_shared<TrainerMovePlayerCommand>("abc", -1, 0.0, 0.0),
         "TranierMovePlayerCommand: illegal uniform number\n"},
        {"type below -1", std::make_shared<TrainerChangePlayerTypeCommand>("abc", 2, -2),
         "TranierChangePlayerTypeCommand: illegal type Id-2\n"},
        {"type equal to the number of types",
         std::make_shared<TrainerChangePlayerTypeCommand>("abc", 2, PlayerParam::i().playerTypes()),
         "TranierChangePlayerTypeCommand: illegal type Id7\n"},
    };
    // The last row builds its id from the current count, while its expected message has a literal
    // 7. This stops the test early if another count is loaded.
    ASSERT_EQ(7, PlayerParam::i().playerTypes());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::ostringstream os;
        // With text already present, the test can tell "wrote nothing" from "cleared the stream";
        // an empty stream would look the same in both cases.
        os << "kept";
        testing::internal::CaptureStderr();
        c.command->toStr(os);
        EXPECT_EQ(c.error, testing::internal::GetCapturedStderr());
        EXPECT_EQ("kept", os.str());
    }
}

// Calls check() directly, without rendering, to show that the report comes from the check itself.
// The limits are taken from MAX_PLAYER, so both edges move with it.
TEST(TrainerCommandTest, CheckTellsTheUniformNumberRange)
{
    testing::internal::CaptureStderr();
    EXPECT_TRUE(TrainerMovePlayerCommand("abc", 1, 0.0, 0.0).check());
    EXPECT_TRUE(TrainerMovePlayerCommand("abc", MAX_PLAYER, 0.0, 0.0).check());
    // One capture spans both accepted numbers, so neither may print anything.
    EXPECT_EQ("", testing::internal::GetCapturedStderr());

    // Reading the earlier capture ended it, so the refused number needs a new one.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TrainerMovePlayerCommand("abc", MAX_PLAYER + 1, 0.0, 0.0).check());
    EXPECT_EQ("TranierMovePlayerCommand: illegal uniform number\n",
              testing::internal::GetCapturedStderr());
}

// Loads a count of 18 and tries the ids on either side of the limit: 17 is the last accepted, 18
// the first refused.
TEST(TrainerCommandTest, PlayerTypeBoundFollowsTheAnnouncedNumberOfTypes)
{
    // The captured server announces 18 player types; the bound must be read at render time.
    const std::string param_line =
        brela_test::fixtureMessage("v13_match_start.log", "(player_param ");
    ASSERT_FALSE(param_line.empty());

    // Both commands are built before the new count is loaded. Had the limit been fixed at
    // construction, with seven types, 17 would be refused too.
    const TrainerChangePlayerTypeCommand type17("LeftTeam", 4, 17);
    const TrainerChangePlayerTypeCommand type18("LeftTeam", 4, 18);

    ASSERT_TRUE(PlayerParam::instance().parse(param_line.c_str(), 13.0));
    ASSERT_EQ(18, PlayerParam::i().playerTypes());

    // Starts after the parse, so the captured text holds output from the two renders alone.
    testing::internal::CaptureStderr();
    EXPECT_EQ("(change_player_type LeftTeam 4 17)", render(type17));
    EXPECT_EQ("", render(type18));
    // A single line for two renders shows that id 17 passed silently and only 18 was reported.
    EXPECT_EQ("TranierChangePlayerTypeCommand: illegal type Id18\n",
              testing::internal::GetCapturedStderr());

    // Leave the process-wide set as the other tests expect it.
    ASSERT_TRUE(PlayerParam::instance().parse("(player_param (player_types 7))", 13.0));
    EXPECT_EQ(7, PlayerParam::i().playerTypes());
}
