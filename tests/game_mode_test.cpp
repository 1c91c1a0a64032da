/*
 * Tests the class that turns referee texts into the current play mode with its side, time and
 * score. One table pairs the known texts with type and side, another gives for each type its
 * classifications, server mode and printed form. The tests feed texts to update and read the state
 * back, with smaller tables for refused texts, goal scores and a goalie catch, where the mode
 * before matters. At the end recorded sessions are replayed through a single mode object, so there
 * the order of the calls counts.
 */
#include <brela/util/game_mode.h>

#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using brela::GameMode;
using brela::GameTime;
using brela::LEFT;
using brela::NEUTRAL;
using brela::PlayMode;
using brela::RIGHT;
using brela::SideID;

namespace {

typedef GameMode GM;

struct TextCase
{
    const char* text;
    GM::Type type;
    // The side the mode is stored with, which is not always the letter in the text: foul_l becomes
    // a free kick for the right.
    SideID side;
};

// Every referee text the table knows.
const TextCase TABLE[] = {
    {"before_kick_off", GM::BeforeKickOff, NEUTRAL},
    {"time_over", GM::TimeOver, NEUTRAL},
    {"play_on", GM::PlayOn, NEUTRAL},
    {"kick_off_l", GM::KickOff_, LEFT},
    {"kick_off_r", GM::KickOff_, RIGHT},
    {"kick_in_l", GM::KickIn_, LEFT},
    {"kick_in_r", GM::KickIn_, RIGHT},
    {"free_kick_l", GM::FreeKick_, LEFT},
    {"free_kick_r", GM::FreeKick_, RIGHT},
    {"corner_kick_l", GM::CornerKick_, LEFT},
    {"corner_kick_r", GM::CornerKick_, RIGHT},
    {"goal_kick_l", GM::GoalKick_, LEFT},
    {"goal_kick_r", GM::GoalKick_, RIGHT},
    {"drop_ball", GM::PlayOn, NEUTRAL},
    {"offside_l", GM::OffSide_, LEFT},
    {"offside_r", GM::OffSide_, RIGHT},
    {"penalty_kick_l", GM::PenaltyKick_, LEFT},
    {"penalty_kick_r", GM::PenaltyKick_, RIGHT},
    {"first_half_over", GM::FirstHalfOver, NEUTRAL},
    {"pause", GM::Pause, NEUTRAL},
    {"human_judge", GM::Human, NEUTRAL},
    {"foul_charge_l", GM::FoulCharge_, LEFT},
    {"foul_charge_r", GM::FoulCharge_, RIGHT},
    {"foul_push_l", GM::FoulPush_, LEFT},
    {"foul_push_r", GM::FoulPush_, RIGHT},
    {"foul_multiple_attack_l", GM::FoulMultipleAttacker_, LEFT},
    {"foul_multiple_attack_r", GM::FoulMultipleAttacker_, RIGHT},
    {"foul_ballout_l", GM::FoulBallOut_, LEFT},
    {"foul_ballout_r", GM::FoulBallOut_, RIGHT},
    {"back_pass_l", GM::BackPass_, LEFT},
    {"back_pass_r", GM::BackPass_, RIGHT},
    {"free_kick_fault_l", GM::FreeKickFault_, LEFT},
    {"free_kick_fault_r", GM::FreeKickFault_, RIGHT},
    {"catch_fault_l", GM::CatchFault_, LEFT},
    {"catch_fault_r", GM::CatchFault_, RIGHT},
    {"indirect_free_kick_l", GM::IndFreeKick_, LEFT},
    {"indirect_free_kick_r", GM::IndFreeKick_, RIGHT},
    {"penalty_setup_l", GM::PenaltySetup_, LEFT},
    {"penalty_setup_r", GM::PenaltySetup_, RIGHT},
    {"penalty_ready_l", GM::PenaltyReady_, LEFT},
    {"penalty_ready_r", GM::PenaltyReady_, RIGHT},
    {"penalty_taken_l", GM::PenaltyTaken_, LEFT},
    {"penalty_taken_r", GM::PenaltyTaken_, RIGHT},
    {"penalty_miss_l", GM::PenaltyMiss_, LEFT},
    {"penalty_miss_r", GM::PenaltyMiss_, RIGHT},
    {"penalty_score_l", GM::PenaltyScore_, LEFT},
    {"penalty_score_r", GM::PenaltyScore_, RIGHT},
    {"half_time", GM::FirstHalfOver, NEUTRAL},
    {"time_extended", GM::ExtendHalf, NEUTRAL},
    {"time_up_without_a_team", GM::TimeOver, NEUTRAL},
    {"time_up", GM::TimeOver, NEUTRAL},
    {"foul_l", GM::FreeKick_, RIGHT},
    {"foul_r", GM::FreeKick_, LEFT},
    {"goalie_catch_ball_l", GM::GoalieCatch_, LEFT},
    {"goalie_catch_ball_r", GM::GoalieCatch_, RIGHT},
    {"penalty_onfield_l", GM::PenaltyOnfield_, LEFT},
    {"penalty_onfield_r", GM::PenaltyOnfield_, RIGHT},
    {"penalty_foul_l", GM::PenaltyFoul_, LEFT},
    {"penalty_foul_r", GM::PenaltyFoul_, RIGHT},
    {"penalty_winner_l", GM::TimeOver, NEUTRAL},
    {"penalty_winner_r", GM::TimeOver, NEUTRAL},
    {"penalty_draw", GM::TimeOver, NEUTRAL},
};

TEST(GameModeTest, StartsBeforeKickOff)
{
    const GameMode mode;
    EXPECT_EQ(mode.type(), GM::BeforeKickOff);
    EXPECT_EQ(mode.side(), NEUTRAL);
    EXPECT_EQ(mode.time(), GameTime(-1, 0));
    EXPECT_EQ(mode.scoreLeft(), 0);
    EXPECT_EQ(mode.scoreRight(), 0);
    std::ostringstream os;
    mode.print(os);
    EXPECT_EQ(os.str(), "[-1, 0] before_kick_off Neutral\n");
}

TEST(GameModeTest, TranslatesEveryRefereeText)
{
    // The count is fixed by hand, so a row added to the table or lost from it has to be matched
    // here.
    ASSERT_EQ(sizeof(TABLE) / sizeof(TABLE[0]), 62u);
    for (const TextCase& c : TABLE) {
        SCOPED_TRACE(c.text);
        GameMode mode;
        const GM::Pair p = mode.parse(c.text);
        EXPECT_EQ(p.first, c.type);
        EXPECT_EQ(p.second, c.side);

        // update takes the translation over and stamps the time.
        EXPECT_TRUE(mode.update(c.text, GameTime(42, 3)));
        EXPECT_EQ(mode.type(), c.type);
        EXPECT_EQ(mode.side(), c.side);
        EXPECT_EQ(mode.time(), GameTime(42, 3));
        // None of these texts carries a score, penalty_score_l and its like included, so both
        // counts stay 0.
        EXPECT_EQ(mode.scoreLeft(), 0);
        EXPECT_EQ(mode.scoreRight(), 0);
    }
}

// The referee's text of the mode heard reads back as the same mode; of several texts for one
// mode it is the first the table lists, and a goal's is without its score.
TEST(GameModeTest, TheRefereeTextOfAModeReadsBackAsThatMode)
{
    // Goes from text to mode to text to mode: foul_l is heard as a free kick for the right and
    // gives free_kick_r. The modes are compared and not the texts, as several texts share one
    // mode.
    for (const TextCase& c : TABLE) {
        SCOPED_TRACE(c.text);
        GameMode mode;
        ASSERT_TRUE(mode.update(c.text, GameTime(1, 0)));
        const std::string text = mode.refereeText();
        GameMode again;
        ASSERT_TRUE(again.update(text, GameTime(1, 0))) << text;
        EXPECT_EQ(again.type(), c.type) << text;
        EXPECT_EQ(again.side(), c.side) << text;
    }
    // Here the text itself is pinned down: drop_ball and time_up come back under another name,
    // time_extended under its own, and goal_r_3 without its score.
    const struct
    {
        const char* heard;
        const char* text;
    } named[] = {
        {"drop_ball", "play_on"},           {"foul_l", "free_kick_r"},
        {"time_up", "time_over"},           {"penalty_draw", "time_over"},
        {"half_time", "first_half_over"},   {"goalie_catch_ball_l", "goalie_catch_ball_l"},
        {"time_extended", "time_extended"}, {"goal_r_3", "goal_r"},
    };
    for (const auto& c : named) {
        GameMode mode;
        ASSERT_TRUE(mode.update(c.heard, GameTime(1, 0)));
        EXPECT_STREQ(mode.refereeText(), c.text) << c.heard;
    }
    EXPECT_STREQ(GameMode().refereeText(), "before_kick_off");
}

TEST(GameModeTest, TextThatIsNotAPlayModeChangesNothing)
{
    // Matching is exact: a capital, a blank on either side, a newline or a missing side letter is
    // enough to refuse a text. The zero byte needs the explicit length of 8, because a string
    // built from the literal alone would stop before it and be a plain play_on, which is accepted.
    // goal_x_3 fails on its side letter.
    const std::string texts[] = {
        "",
        "Play_on",
        "play_on ",
        " play_on",
        "kick_off",
        "foul",
        "goal",
        "goal_",
        "goa",
        "yellow_card_l_4",
        "drop_ball\n",
        std::string("play_on\0", 8),
        "goal_x_3",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        GameMode mode;
        // Two updates give the state values that a new object does not have: the goal sets the
        // left score to 2, the kick-off sets type, side and time. A refused text that reset one of
        // them would then show.
        ASSERT_TRUE(mode.update("goal_l_2", GameTime(9, 0)));
        ASSERT_TRUE(mode.update("kick_off_r", GameTime(10, 1)));

        // MODE_MAX with a neutral side is how parse says that it knows no such text.
        const GM::Pair p = mode.parse(text);
        EXPECT_EQ(p.first, GM::MODE_MAX);
        EXPECT_EQ(p.second, NEUTRAL);

        // The time offered here, 11, must not be taken over either: a refused call leaves the time
        // of the last accepted one.
        EXPECT_FALSE(mode.update(text, GameTime(11, 0)));
        EXPECT_EQ(mode.type(), GM::KickOff_);
        EXPECT_EQ(mode.side(), RIGHT);
        EXPECT_EQ(mode.time(), GameTime(10, 1));
        EXPECT_EQ(mode.scoreLeft(), 2);
        EXPECT_EQ(mode.scoreRight(), 0);
    }
}

TEST(GameModeTest, GoalTextsCarryTheScore)
{
    // The score is read from the second character after the side letter; the first is skipped
    // whatever it is, so goal_lX7 gives 7. From there a blank or a plus sign may lead, reading
    // stops at the first character that is no digit, no digits at all give 0, and a huge number is
    // held at INT_MAX.
    const struct
    {
        const char* text;
        GM::Type type;
        SideID side;
        // The score after the text. A goal changes only the count of the side it names; the other
        // keeps its 1 or 2 from the setup.
        int left;
        int right;
    } cases[] = {
        {"goal_l_3", GM::AfterGoal_, LEFT, 3, 2},
        {"goal_r_12", GM::AfterGoal_, RIGHT, 1, 12},
        {"goal_l_x", GM::AfterGoal_, LEFT, 0, 2},
        {"goal_r_", GM::AfterGoal_, RIGHT, 1, 0},
        {"goal_lX7", GM::AfterGoal_, LEFT, 7, 2},
        {"goal_l_ 4", GM::AfterGoal_, LEFT, 4, 2},
        {"goal_r_+5abc", GM::AfterGoal_, RIGHT, 1, 5},
        {"goal_l_99999999999999999999", GM::AfterGoal_, LEFT, INT_MAX, 2},
        // Nothing after the side letter: no score to read, the last one stays.
        {"goal_l", GM::AfterGoal_, LEFT, 1, 2},
        {"goal_r", GM::AfterGoal_, RIGHT, 1, 2},
        // A goal kick is looked up in the table before the goal prefix is tried.
        {"goal_kick_l", GM::GoalKick_, LEFT, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        GameMode mode;
        // Start from 1 to 2, so that a count that is kept, one that is set and one that falls to 0
        // can be told apart.
        ASSERT_TRUE(mode.update("goal_l_1", GameTime(1, 0)));
        ASSERT_TRUE(mode.update("goal_r_2", GameTime(2, 0)));

        EXPECT_TRUE(mode.update(c.text, GameTime(3, 0)));
        EXPECT_EQ(mode.type(), c.type);
        EXPECT_EQ(mode.side(), c.side);
        EXPECT_EQ(mode.scoreLeft(), c.left);
        EXPECT_EQ(mode.scoreRight(), c.right);
    }
}

// The catch is kept only if all three agree: both numbers of the time, the side, and the new type
// being a plain free kick. (50, 0) against (50, 1) is enough to lose it, and so is an indirect
// free kick. Otherwise the second text replaces it as usual.
TEST(GameModeTest, GoalieCatchSurvivesTheSameCycleFreeKickOfItsTeam)
{
    const struct
    {
        const char* catch_text;
        GameTime catch_time;
        const char* next_text;
        GameTime next_time;
        GM::Type type;
        SideID side;
    } cases[] = {
        {"goalie_catch_ball_l", {50, 0}, "free_kick_l", {50, 0}, GM::GoalieCatch_, LEFT},
        {"goalie_catch_ball_r", {50, 2}, "free_kick_r", {50, 2}, GM::GoalieCatch_, RIGHT},
        // "foul_l" is a free kick for the right team.
        {"goalie_catch_ball_r", {50, 0}, "foul_l", {50, 0}, GM::GoalieCatch_, RIGHT},
        {"goalie_catch_ball_l", {50, 0}, "free_kick_l", {51, 0}, GM::FreeKick_, LEFT},
        {"goalie_catch_ball_l", {50, 0}, "free_kick_l", {50, 1}, GM::FreeKick_, LEFT},
        {"goalie_catch_ball_l", {50, 0}, "free_kick_r", {50, 0}, GM::FreeKick_, RIGHT},
        {"goalie_catch_ball_l", {50, 0}, "indirect_free_kick_l", {50, 0}, GM::IndFreeKick_, LEFT},
        {"goalie_catch_ball_l", {50, 0}, "play_on", {50, 0}, GM::PlayOn, NEUTRAL},
        {"kick_in_l", {50, 0}, "free_kick_l", {50, 0}, GM::FreeKick_, LEFT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.catch_text << " " << c.catch_time << ", "
                                        << c.next_text << " " << c.next_time);
        GameMode mode;
        ASSERT_TRUE(mode.update(c.catch_text, c.catch_time));
        // True even when the catch is kept, so the result tells that the text was known, not that
        // the mode changed.
        EXPECT_TRUE(mode.update(c.next_text, c.next_time));
        EXPECT_EQ(mode.type(), c.type);
        EXPECT_EQ(mode.side(), c.side);
        EXPECT_EQ(mode.time(), c.next_time);
    }
}

enum SetPlay
{
    // No team at all, although some of these modes do have a side, such as penalty_taken_r.
    Never,
    Same,  // a set play for the team on the mode's side
    Other, // the mode names the offender: a set play for the other team
};

// Expected answers for one mode type. The side is not listed: the test takes it from the mode
// after the update and derives the set play answers and the printed side from it.
struct TypeCase
{
    const char* text;
    GM::Type type;
    bool stopped;
    bool game_end;
    bool penalty;
    SetPlay set_play;
    // PM_MAX is expected for types without a server play mode of their own, such as GoalieCatch_
    // or ExtendHalf.
    PlayMode server_mode;
    // Exactly what stands between the time and the side word, leading blank included: for play_on
    // the whole line is "[7, 2] play_on Neutral".
    const char* printed;
    const char* mirror_text; // the same type for the other side, if it has one
    PlayMode mirror_server_mode;
};

// One row per mode type: classifications, server play mode and printed form.
const TypeCase TYPES[] = {
    {"before_kick_off", GM::BeforeKickOff, true, false, false, Never, brela::PM_BeforeKickOff,
     " before_kick_off", nullptr, brela::PM_Null},
    {"time_over", GM::TimeOver, false, true, false, Never, brela::PM_TimeOver, " game_over",
     nullptr, brela::PM_Null},
    {"play_on", GM::PlayOn, false, false, false, Never, brela::PM_PlayOn, " play_on", nullptr,
     brela::PM_Null},
    {"kick_off_l", GM::KickOff_, false, false, false, Same, brela::PM_KickOff_Left, " kick_off",
     "kick_off_r", brela::PM_KickOff_Right},
    {"kick_in_r", GM::KickIn_, false, false, false, Same, brela::PM_KickIn_Right, " kick_in",
     "kick_in_l", brela::PM_KickIn_Left},
    {"free_kick_l", GM::FreeKick_, false, false, false, Same, brela::PM_FreeKick_Left, " free_kick",
     "free_kick_r", brela::PM_FreeKick_Right},
    {"corner_kick_r", GM::CornerKick_, false, false, false, Same, brela::PM_CornerKick_Right,
     " corner_kick", "corner_kick_l", brela::PM_CornerKick_Left},
    {"goal_kick_l", GM::GoalKick_, false, false, false, Same, brela::PM_GoalKick_Left, " goal_kick",
     "goal_kick_r", brela::PM_GoalKick_Right},
    {"goal_r_1", GM::AfterGoal_, true, false, false, Never, brela::PM_AfterGoal_Right, "goal_?",
     "goal_l_1", brela::PM_AfterGoal_Left},
    {"offside_l", GM::OffSide_, true, false, false, Other, brela::PM_OffSide_Left, " offside",
     "offside_r", brela::PM_OffSide_Right},
    {"penalty_kick_r", GM::PenaltyKick_, false, false, false, Never, brela::PM_PK_Right,
     " Unexpected playmode", "penalty_kick_l", brela::PM_PK_Left},
    {"first_half_over", GM::FirstHalfOver, false, false, false, Never, brela::PM_FirstHalfOver,
     " half_time", nullptr, brela::PM_Null},
    {"pause", GM::Pause, false, false, false, Never, brela::PM_Pause, " Unexpected playmode",
     nullptr, brela::PM_Null},
    {"human_judge", GM::Human, false, false, false, Never, brela::PM_Human, " Unexpected playmode",
     nullptr, brela::PM_Null},
    {"foul_charge_r", GM::FoulCharge_, true, false, false, Other, brela::PM_Foul_Charge_Right,
     " foul_charge", "foul_charge_l", brela::PM_Foul_Charge_Left},
    {"foul_push_l", GM::FoulPush_, true, false, false, Other, brela::PM_Foul_Push_Left,
     " foul_push", "foul_push_r", brela::PM_Foul_Push_Right},
    {"foul_multiple_attack_r", GM::FoulMultipleAttacker_, false, false, false, Never,
     brela::PM_Foul_MultipleAttacker_Right, " Unexpected playmode", "foul_multiple_attack_l",
     brela::PM_Foul_MultipleAttacker_Left},
    {"foul_ballout_l", GM::FoulBallOut_, false, false, false, Never, brela::PM_Foul_BallOut_Left,
     " Unexpected playmode", "foul_ballout_r", brela::PM_Foul_BallOut_Right},
    {"back_pass_r", GM::BackPass_, true, false, false, Other, brela::PM_Back_Pass_Right,
     " back_pass", "back_pass_l", brela::PM_Back_Pass_Left},
    {"free_kick_fault_l", GM::FreeKickFault_, true, false, false, Other,
     brela::PM_Free_Kick_Fault_Left, " free_kick_fault", "free_kick_fault_r",
     brela::PM_Free_Kick_Fault_Right},
    {"catch_fault_r", GM::CatchFault_, true, false, false, Other, brela::PM_CatchFault_Right,
     " catch_fault", "catch_fault_l", brela::PM_CatchFault_Left},
    {"indirect_free_kick_l", GM::IndFreeKick_, false, false, false, Same,
     brela::PM_IndFreeKick_Left, " indirect_free_kick", "indirect_free_kick_r",
     brela::PM_IndFreeKick_Right},
    {"penalty_setup_r", GM::PenaltySetup_, false, false, true, Never, brela::PM_PenaltySetup_Right,
     " penalty_setup_", "penalty_setup_l", brela::PM_PenaltySetup_Left},
    {"penalty_ready_l", GM::PenaltyReady_, false, false, true, Never, brela::PM_PenaltyReady_Left,
     " penalty_ready", "penalty_ready_r", brela::PM_PenaltyReady_Right},
    {"penalty_taken_r", GM::PenaltyTaken_, false, false, true, Never, brela::PM_PenaltyTaken_Right,
     "penalty_taken", "penalty_taken_l", brela::PM_PenaltyTaken_Left},
    {"penalty_miss_l", GM::PenaltyMiss_, false, false, true, Never, brela::PM_PenaltyMiss_Left,
     "penalty_miss", "penalty_miss_r", brela::PM_PenaltyMiss_Right},
    {"penalty_score_r", GM::PenaltyScore_, false, false, true, Never, brela::PM_PenaltyScore_Right,
     "penalty_score", "penalty_score_l", brela::PM_PenaltyScore_Left},
    {"penalty_onfield_r", GM::PenaltyOnfield_, false, false, true, Never, brela::PM_MAX,
     "penalty_onfield_l", "penalty_onfield_l", brela::PM_MAX},
    {"penalty_foul_r", GM::PenaltyFoul_, false, false, true, Never, brela::PM_MAX, "penalty_foul_l",
     "penalty_foul_l", brela::PM_MAX},
    {"goalie_catch_ball_l", GM::GoalieCatch_, false, false, false, Same, brela::PM_MAX,
     " goalie_catch", "goalie_catch_ball_r", brela::PM_MAX},
    {"time_extended", GM::ExtendHalf, false, false, false, Never, brela::PM_MAX, " time_extend",
     nullptr, brela::PM_Null},
};

// The blank in front belongs to the result, as the word is appended straight to the printed mode.
// Anything but left and right counts as neutral.
const char* sideText(const SideID side)
{
    return side == LEFT ? " Left" : side == RIGHT ? " Right" : " Neutral";
}

TEST(GameModeTest, ClassifiesMapsAndPrintsEveryType)
{
    // Every type but MODE_MAX appears once.
    ASSERT_EQ(sizeof(TYPES) / sizeof(TYPES[0]), static_cast<size_t>(GM::MODE_MAX));
    for (size_t i = 0; i < sizeof(TYPES) / sizeof(TYPES[0]); ++i) {
        const TypeCase& c = TYPES[i];
        SCOPED_TRACE(c.text);
        // The rows must stand in the order of the enum. Together with the row count above this
        // proves that every type has exactly one row, so a new type needs its row at the matching
        // place.
        ASSERT_EQ(c.type, static_cast<GM::Type>(i));

        GameMode mode;
        ASSERT_TRUE(mode.update(c.text, GameTime(7, 2)));
        ASSERT_EQ(mode.type(), c.type);
        const SideID side = mode.side();

        EXPECT_EQ(mode.isServerCycleStoppedMode(), c.stopped);
        EXPECT_EQ(mode.isGameEndMode(), c.game_end);
        EXPECT_EQ(mode.isPenaltyKickMode(), c.penalty);
        for (const SideID team : {LEFT, RIGHT, NEUTRAL}) {
            SCOPED_TRACE(team);
            // With Other each team that is not the stored side passes, NEUTRAL too: for offside_l
            // that is right and neutral. With Same only the side itself passes: for kick_off_l
            // that is left.
            const bool expected =
                (c.set_play == Same && team == side) || (c.set_play == Other && team != side);
            EXPECT_EQ(mode.isTeamsSetPlay(team), expected);
            EXPECT_EQ(mode.isOurSetPlay(team), expected);
        }
        EXPECT_EQ(mode.getServerPlayMode(), c.server_mode);

        std::ostringstream os;
        mode.print(os);
        EXPECT_EQ(os.str(), std::string("[7, 2]") + c.printed + sideText(side) + "\n");

        // Types without a side have no mirrored text. For the others the second text must keep the
        // type and flip the side, and with it the server mode, except where both sides give
        // PM_MAX.
        if (c.mirror_text != nullptr) {
            ASSERT_TRUE(mode.update(c.mirror_text, GameTime(8, 0)));
            ASSERT_EQ(mode.type(), c.type);
            EXPECT_EQ(mode.side(), side == LEFT ? RIGHT : LEFT);
            EXPECT_EQ(mode.getServerPlayMode(), c.mirror_server_mode);
        }
    }
}

struct Call
{
    long cycle;
    std::string text;
};

// The referee's calls in a captured session, as "(hear referee CYCLE TEXT)".
std::vector<Call> refereeCalls(const std::string& file)
{
    std::vector<Call> calls;
    for (const std::string& line : brela_test::fixtureMessages(file)) {
        long cycle = 0;
        // Room for 63 characters and the closing zero; the width in the format below must stay one
        // less than this size.
        char text[64];
        // Both conversions have to succeed, so messages that do not begin this way are passed
        // over. "(hear referee 0 play_on)" gives 0 and play_on. Calls that are no play mode, such
        // as cards, are kept too, since replay expects an entry for each call.
        if (std::sscanf(line.c_str(), "(hear referee %ld %63[^)])", &cycle, text) == 2) {
            calls.push_back(Call{cycle, text});
        }
    }
    return calls;
}

// The mode after one call. If the call is refused, type and side repeat the entry before it.
struct Expected
{
    bool accepted;
    GM::Type type;
    SideID side;
};

// Sends a recording's calls in order through one GameMode and compares the state after each. The
// object is shared by all calls because a refused one can only be judged against the mode that the
// call before it left.
void replay(const std::string& file, const std::vector<Expected>& expected)
{
    const std::vector<Call> calls = refereeCalls(file);
    // The list is indexed by the number of the call, so the sizes must agree before the loop. A
    // failed ASSERT returns from this function only; the caller still goes on with its next
    // recording.
    ASSERT_EQ(calls.size(), expected.size());
    GameMode mode;
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(testing::Message() << file << ": " << calls[i].cycle << " " << calls[i].text);
        EXPECT_EQ(mode.update(calls[i].text, GameTime(calls[i].cycle, 0)), expected[i].accepted);
        EXPECT_EQ(mode.type(), expected[i].type);
        EXPECT_EQ(mode.side(), expected[i].side);
    }
}

TEST(GameModeTest, FollowsCapturedRefereeCalls)
{
    // The foul names the offender, left, and the kick that follows goes to the right. Between them
    // the refused card must leave the foul standing.
    replay("v13_match_start.log", {
                                      {true, GM::KickOff_, LEFT},
                                      {true, GM::PlayOn, NEUTRAL},
                                      {true, GM::FoulCharge_, LEFT},
                                      // a card is not a play mode
                                      {false, GM::FoulCharge_, LEFT},
                                      {true, GM::IndFreeKick_, RIGHT},
                                      {true, GM::PlayOn, NEUTRAL},
                                      {true, GM::GoalKick_, LEFT},
                                      {true, GM::PlayOn, NEUTRAL},
                                      {true, GM::KickIn_, LEFT},
                                      {true, GM::PlayOn, NEUTRAL},
                                  });
    // Two PlayOn entries follow each other: a call that leaves type and side as they were is still
    // accepted.
    replay("v8_session.log", {
                                 {true, GM::KickOff_, LEFT},
                                 {true, GM::PlayOn, NEUTRAL},
                                 {true, GM::PlayOn, NEUTRAL},
                                 {true, GM::FreeKickFault_, LEFT},
                                 {true, GM::FreeKick_, RIGHT},
                                 {true, GM::PlayOn, NEUTRAL},
                             });
}

} // namespace
