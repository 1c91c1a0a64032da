/*
 * Checks how the single PlayerParam object takes in player_param messages and writes itself back
 * with toStr(). The version passed to parse() selects the form: 7.0 reads values by position, 8.0
 * and 13.0 read name and value pairs. Because the object is shared by the whole process, the
 * fixture restores the defaults before and after each of its tests. Comparing the complete toStr()
 * text shows changes in fields that a test does not mention, and captured stderr shows which
 * problems are reported and which are silent.
 */
#include <brela/common/player_param.h>
#include <brela/common/player_type.h>
#include <brela/common/server_param.h>

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace brela;

namespace {

// Serves both as the expected toStr() output and as the message that restores the defaults. It
// must name every field, since one left out would keep the value of an earlier test, and the pairs
// must stay in the order toStr() writes.
const char* const DEFAULT_TEXT =
    "(player_param (allow_mult_default_type true)(dash_power_rate_delta_max 0)"
    "(dash_power_rate_delta_min 0)(effort_max_delta_factor -0.002)"
    "(effort_min_delta_factor -0.002)(extra_stamina_delta_max 100)(extra_stamina_delta_min 0)"
    "(inertia_moment_delta_factor 25)(kick_rand_delta_factor 0.5)"
    "(kickable_margin_delta_max 0.2)(kickable_margin_delta_min 0)"
    "(new_dash_power_rate_delta_max 0.002)(new_dash_power_rate_delta_min 0)"
    "(new_stamina_inc_max_delta_factor -10000)(player_decay_delta_max 0.2)"
    "(player_decay_delta_min 0)(player_size_delta_factor -100)(player_speed_max_delta_max 0)"
    "(player_speed_max_delta_min 0)(player_types 7)(pt_max 3)(random_seed -1)"
    "(stamina_inc_max_delta_factor 0)(subs_max 3))";

using brela_test::fixtureMessages;

// Splits at white space, so brackets stay attached: the first word of a message is "(player_param"
// and the last may end in ")".
std::vector<std::string> words(const std::string& text)
{
    std::istringstream is(text);
    std::vector<std::string> result;
    std::string word;
    while (is >> word) {
        result.push_back(word);
    }
    return result;
}

// Every test starts from the defaults and leaves them behind for the next one.
class PlayerParamTest : public ::testing::Test
{
protected:
    void SetUp() override { restoreDefaults(); }
    void TearDown() override { restoreDefaults(); }

    // Version 8.0 selects the named form that DEFAULT_TEXT is written in. ASSERT_TRUE leaves the
    // function with a plain return, so the return type has to be void.
    static void restoreDefaults() { ASSERT_TRUE(PlayerParam::instance().parse(DEFAULT_TEXT, 8.0)); }

    static const PlayerParam& param() { return PlayerParam::i(); }
};

} // namespace

// A plain TEST and not TEST_F: the fixture would parse DEFAULT_TEXT first, and the checks would
// then see parsed values in place of the initial ones.
TEST(PlayerParamDefaults, BeforeAnyMessage)
{
    // runs first in a fresh process: nothing has been parsed yet
    const PlayerParam& p = PlayerParam::i();
    EXPECT_EQ(&p, &PlayerParam::instance());

    EXPECT_EQ(p.playerTypes(), 7);
    EXPECT_EQ(p.subsMax(), 3);
    EXPECT_EQ(p.ptMax(), 3);
    EXPECT_TRUE(p.allowMultDefaultType());
    EXPECT_EQ(p.randomSeed(), -1);
    EXPECT_DOUBLE_EQ(p.newStaminaIncMaxDeltaFactor(), -10000.0);
    EXPECT_DOUBLE_EQ(p.effortMinDeltaFactor(), -0.002);

    EXPECT_EQ(PlayerParam::DEFAULT_PLAYER_TYPES, 7);
    EXPECT_EQ(PlayerParam::DEFAULT_RANDOM_SEED, -1);
    EXPECT_DOUBLE_EQ(PlayerParam::DEFAULT_NEW_STAMINA_INC_MAX_DELTA_FACTOR, -10000.0);

    // all 24 fields, in byte order of their names
    EXPECT_EQ(p.toStr(), DEFAULT_TEXT);
}

TEST_F(PlayerParamTest, ResetGivesTheDefaultsBack)
{
    ASSERT_TRUE(PlayerParam::instance().parse("(player_param (player_types 18)(pt_max 1))", 8.0));
    // Makes sure the message really changed something; otherwise the check after reset() would
    // pass even if reset() did nothing.
    ASSERT_NE(param().toStr(), DEFAULT_TEXT);
    PlayerParam::instance().reset();
    EXPECT_EQ(param().toStr(), DEFAULT_TEXT);
}

TEST_F(PlayerParamTest, NamedFormFromRealServers)
{
    // the v13 message lists every name in the order toStr uses
    const std::vector<std::string> v13 = fixtureMessages("v13_match_start.log", "(player_param ");
    // Guards the use of element 0 below and pins the log to a single such message.
    ASSERT_EQ(v13.size(), 1u);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(PlayerParam::instance().parse(v13[0].c_str(), 13.0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // The server writes this flag as 0 while toStr() writes false. After that one replacement the
    // rest must match byte for byte, number formatting included.
    std::string expected = v13[0];
    const std::string off = "(allow_mult_default_type 0)";
    // replace() throws when it is given npos, so a message without the pair has to stop here.
    ASSERT_NE(expected.find(off), std::string::npos);
    expected.replace(expected.find(off), off.size(), "(allow_mult_default_type false)");
    EXPECT_EQ(param().toStr(), expected);

    EXPECT_EQ(param().playerTypes(), 18);
    EXPECT_EQ(param().ptMax(), 1);
    EXPECT_FALSE(param().allowMultDefaultType());
    EXPECT_EQ(param().randomSeed(), 1797300976);
    EXPECT_DOUBLE_EQ(param().newDashPowerRateDeltaMin(), -0.0012);
    EXPECT_DOUBLE_EQ(param().newStaminaIncMaxDeltaFactor(), -6000.0);

    // the v8 message has no allow_mult_default_type: it keeps its value
    restoreDefaults();
    const std::vector<std::string> v8 = fixtureMessages("v8_session.log", "(player_param ");
    ASSERT_EQ(v8.size(), 1u);
    EXPECT_TRUE(PlayerParam::instance().parse(v8[0].c_str(), 8.0));
    // The missing name sorts before the others, so putting its default in front of the unchanged
    // v8 pairs gives the full expected text.
    EXPECT_EQ(param().toStr(), "(player_param (allow_mult_default_type true)" +
                                   v8[0].substr(std::string("(player_param ").size()));
    EXPECT_EQ(param().randomSeed(), 1797301136);
}

TEST_F(PlayerParamTest, NamedFormSetsOnlyWhatItCarries)
{
    testing::internal::CaptureStderr();
    // An unknown name is reported but does not fail the message: parse() returns true and
    // player_types is applied.
    EXPECT_TRUE(PlayerParam::instance().parse("(player_param (player_types 18)(bogus 1))", 8.0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "***ERROR*** RCSSParamParser. unknown parameter name or invalid value. "
              "name=[bogus] value=[1]\n");

    std::string expected = DEFAULT_TEXT;
    // 16 is the length of "(player_types 7)".
    expected.replace(expected.find("(player_types 7)"), 16, "(player_types 18)");
    EXPECT_EQ(param().toStr(), expected);

    // every type id below the new count is now accepted
    testing::internal::CaptureStderr();
    // PlayerType checks its id against the current type count in PlayerParam. With 18 types the
    // valid ids end at 17, and 18 is the first one reported.
    PlayerType last(ServerParam::i(), 17, 1.2, 45.0, 0.4, 5.0, 0.006, 0.3, 0.7, 0.0, 0.0, 1.0, 0.6);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(last.id(), 17);

    testing::internal::CaptureStderr();
    PlayerType beyond(ServerParam::i(), 18, 1.2, 45.0, 0.4, 5.0, 0.006, 0.3, 0.7, 0.0, 0.0, 1.0,
                      0.6);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "PlayerType. Invalid player type id 18\n");
}

TEST_F(PlayerParamTest, VersionSelectsTheForm)
{
    // a named message read positionally fails at its first value and changes nothing
    testing::internal::CaptureStderr();
    // The text "(player_types" stands where the first number is expected, so reading ends before
    // any field is set.
    EXPECT_FALSE(PlayerParam::instance().parse("(player_param (player_types 18))", 7.0));
    EXPECT_EQ(param().toStr(), DEFAULT_TEXT);

    // a positional message has no pairs for the named parser
    EXPECT_FALSE(PlayerParam::instance().parse(
        "(player_param 18 3 1 0 0 0 -0.1 0.1 25 0 0 -100 -0.1 0.1 1 0 50 -0.004 -0.004)", 8.0));
    EXPECT_EQ(param().toStr(), DEFAULT_TEXT);
    // Ends the capture and drops the text; this test checks the results and the state, not the
    // reports.
    testing::internal::GetCapturedStderr();

    EXPECT_TRUE(PlayerParam::instance().parse("(player_param (player_types 18))", 8.0));
    EXPECT_EQ(param().playerTypes(), 18);
}

TEST_F(PlayerParamTest, PositionalFormFromRealServer)
{
    // fields outside the positional form must survive it
    ASSERT_TRUE(PlayerParam::instance().parse(
        "(player_param (allow_mult_default_type false)(random_seed 42)"
        "(new_dash_power_rate_delta_min -0.5)(new_dash_power_rate_delta_max 0.5)"
        "(new_stamina_inc_max_delta_factor -7))",
        8.0));

    const std::vector<std::string> v7 = fixtureMessages("v7_session.log", "(player_param ");
    ASSERT_EQ(v7.size(), 1u);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(PlayerParam::instance().parse(v7[0].c_str(), 7.0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    const std::vector<std::string> w = words(v7[0]);
    // The opening word plus 19 values. The closing bracket is therefore attached to the last
    // value, and strtod() below stops in front of it.
    ASSERT_EQ(w.size(), 20u);
    const PlayerParam& p = param();
    EXPECT_EQ(p.playerTypes(), std::atoi(w[1].c_str()));
    EXPECT_EQ(p.subsMax(), std::atoi(w[2].c_str()));
    EXPECT_EQ(p.ptMax(), std::atoi(w[3].c_str()));
    // The order is that of the positional message, not the byte order used by toStr(). Minimum
    // comes before maximum, except for the two effort factors at the end, where the maximum comes
    // first.
    const double reals[] = {
        p.playerSpeedMaxDeltaMin(), p.playerSpeedMaxDeltaMax(), p.staminaIncMaxDeltaFactor(),
        p.playerDecayDeltaMin(),    p.playerDecayDeltaMax(),    p.inertiaMomentDeltaFactor(),
        p.dashPowerRateDeltaMin(),  p.dashPowerRateDeltaMax(),  p.playerSizeDeltaFactor(),
        p.kickableMarginDeltaMin(), p.kickableMarginDeltaMax(), p.kickRandDeltaFactor(),
        p.extraStaminaDeltaMin(),   p.extraStaminaDeltaMax(),   p.effortMaxDeltaFactor(),
        p.effortMinDeltaFactor(),
    };
    // The words before index 4 are the opening word and the three whole numbers checked above.
    for (int i = 0; i < 16; ++i) {
        EXPECT_DOUBLE_EQ(reals[i], std::strtod(w[4 + i].c_str(), nullptr)) << "value " << 4 + i;
    }
    EXPECT_EQ(p.playerTypes(), 18);
    EXPECT_DOUBLE_EQ(p.effortMinDeltaFactor(), -0.004);

    // The five fields that have no place in the positional form: 19 + 5 makes up all 24. They must
    // still hold what the named message at the start gave them.
    EXPECT_FALSE(p.allowMultDefaultType());
    EXPECT_EQ(p.randomSeed(), 42);
    EXPECT_DOUBLE_EQ(p.newDashPowerRateDeltaMin(), -0.5);
    EXPECT_DOUBLE_EQ(p.newDashPowerRateDeltaMax(), 0.5);
    EXPECT_DOUBLE_EQ(p.newStaminaIncMaxDeltaFactor(), -7.0);
}

TEST_F(PlayerParamTest, PositionalFormStopsAtTheFirstBadValue)
{
    testing::internal::CaptureStderr();

    // the values read before the bad one stay; the bad one keeps its old value
    EXPECT_FALSE(PlayerParam::instance().parse("(player_param 11 4 zz 0.5)", 7.0));
    EXPECT_EQ(param().playerTypes(), 11);
    EXPECT_EQ(param().subsMax(), 4);
    EXPECT_EQ(param().ptMax(), 3);
    EXPECT_DOUBLE_EQ(param().playerSpeedMaxDeltaMin(), 0.0);

    restoreDefaults();
    // The message closes after five values. All five are stored, the sixth field keeps its
    // default, and the result is still false.
    EXPECT_FALSE(PlayerParam::instance().parse("(player_param 12 2 1 0.25 -1)", 7.0));
    EXPECT_EQ(param().playerTypes(), 12);
    EXPECT_DOUBLE_EQ(param().playerSpeedMaxDeltaMin(), 0.25);
    EXPECT_DOUBLE_EQ(param().playerSpeedMaxDeltaMax(), -1.0);
    EXPECT_DOUBLE_EQ(param().staminaIncMaxDeltaFactor(), 0.0);

    // all 19 values read, but the text ends with the last number
    restoreDefaults();
    // The closing bracket is required even though each field already has its value. A false result
    // therefore does not mean that the object is unchanged; a caller who needs the old state must
    // restore it.
    EXPECT_FALSE(PlayerParam::instance().parse(
        "(player_param 9 3 1 0 0 0 -0.1 0.1 25 0 0 -100 -0.1 0.1 1 0 50 -0.004 -0.005", 7.0));
    EXPECT_EQ(param().playerTypes(), 9);
    EXPECT_DOUBLE_EQ(param().effortMinDeltaFactor(), -0.005);

    // One capture spans all three messages: the positional form reports none of these failures, so
    // the return value is the one sign of them.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The type count sizes per-type tables downstream: a count no server uses is refused whole,
// in both forms, and the rest of the message still applies.
TEST_F(PlayerParamTest, OversizedTypeCountIsRefused)
{
    // The version picks the form, the report is the complete stderr text, and player_types is the
    // count expected afterwards. The rows place the limit between 1000, which is accepted, and
    // 1001, which is refused.
    struct
    {
        const char* msg;
        double version;
        const char* report;
        int player_types;
    } const cases[] = {
        {"(player_param (player_types 1001)(subs_max 5))", 8.0,
         "***ERROR*** PlayerParam. player_types out of range: 1001, kept 7\n", 7},
        {"(player_param (player_types 2147483647)(subs_max 5))", 8.0,
         "***ERROR*** PlayerParam. player_types out of range: 2147483647, kept 7\n", 7},
        {"(player_param (player_types 1000)(subs_max 5))", 8.0, "", 1000},
        {"(player_param 2147483647 5 1 0 0 0 -0.1 0.1 25 0 0 -100 -0.1 0.1 1 0 50 -0.004 -0.004 )",
         7.0, "***ERROR*** PlayerParam. player_types out of range: 2147483647, kept 7\n", 7},
    };
    for (const auto& c : cases) {
        // Needed for each row: the report names the count that was kept, and after the row that
        // sets 1000 the last row would otherwise say "kept 1000".
        restoreDefaults();
        testing::internal::CaptureStderr();
        // A refused count does not fail the message, so the return value alone does not reveal it.
        EXPECT_TRUE(PlayerParam::instance().parse(c.msg, c.version)) << c.msg;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.report) << c.msg;
        EXPECT_EQ(param().playerTypes(), c.player_types) << c.msg;
        // In both forms subs_max comes after the refused count, so a 5 here shows that reading
        // went on.
        EXPECT_EQ(param().subsMax(), 5) << c.msg;
    }
}
