#include <brela/common/player_param.h>
#include <brela/common/player_type.h>
#include <brela/common/server_param.h>

#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace brela;

namespace {

const ServerParam& sp()
{
    return ServerParam::i();
}

// The attributes of the default type, to be varied one at a time.
struct Attributes
{
    int id = 1;
    double speed_max = 1.2;
    double stamina_inc_max = 45.0;
    double decay = 0.4;
    double inertia_moment = 5.0;
    double dash_power_rate = 0.006;
    double size = 0.3;
    double kickable_margin = 0.7;
    double kick_rand = 0.0;
    double extra_stamina = 0.0;
    double effort_max = 1.0;
    double effort_min = 0.6;

    PlayerType build() const
    {
        return PlayerType(sp(), id, speed_max, stamina_inc_max, decay, inertia_moment,
                          dash_power_rate, size, kickable_margin, kick_rand, extra_stamina,
                          effort_max, effort_min);
    }
};

using brela_test::fixtureMessages;

std::vector<double> attributesOf(const PlayerType& t)
{
    return {t.playerSpeedMax(), t.staminaIncMax(), t.playerDecay(),    t.inertiaMoment(),
            t.dashPowerRate(),  t.playerSize(),    t.kickableMargin(), t.kickRand(),
            t.extraStamina(),   t.effortMax(),     t.effortMin()};
}

const char* const DEFAULT_TYPE_TEXT =
    "(player_type (id 0)(player_speed_max 1.2)(stamina_inc_max 45)(player_decay 0.4)"
    "(inertia_moment 5)(dash_power_rate 0.006)(player_size 0.3)(kickable_margin 0.7)"
    "(kick_rand 0)(extra_stamina 0)(effort_max 1)(effort_min 0.6))";

const char* const DEFAULT_TYPE_PRINT = "player_type id : 0\n"
                                       "  player_speed_max : 1.2\n"
                                       "  stamina_inc_max :  45\n"
                                       "  player_decay : 0.4\n"
                                       "  inertia_moment : 5\n"
                                       "  dash_power_rate : 0.006\n"
                                       "  player_size : 0.3\n"
                                       "  kickable_margin : 0.7\n"
                                       "  kick_rand : 0\n"
                                       "  extra_stamina : 0\n"
                                       "  effort_max : 1\n"
                                       "  effort_min : 0.6\n";

} // namespace

TEST(PlayerTypeDerived, DefaultTypeFigures)
{
    const PlayerType t(sp());
    EXPECT_EQ(t.id(), 0);
    EXPECT_EQ(t.toStr(), DEFAULT_TYPE_TEXT);

    EXPECT_DOUBLE_EQ(t.kickableArea(), 1.085);
    EXPECT_DOUBLE_EQ(t.realSpeedMax(), 1.0);
    EXPECT_DOUBLE_EQ(t.realSpeedMax2(), 1.0);
    EXPECT_DOUBLE_EQ(t.playerSpeedMax2(), 1.44);
    // cycle 5 reaches 0.98976, cycle 6 0.995904
    EXPECT_EQ(t.cyclesToReachMaxSpeed(), 6);

    // stamina never runs out in 50 dashes, so the table is full
    const std::vector<double>& table = t.dashDistanceTable();
    ASSERT_EQ(table.size(), 50u);
    EXPECT_NEAR(table[0], 0.6, 1e-12);
    EXPECT_NEAR(table[1], 1.44, 1e-12);
    EXPECT_NEAR(table[2], 2.376, 1e-12);
    EXPECT_NEAR(table[3], 3.3504, 1e-12);
    EXPECT_NEAR(table[49], 49.3333, 5e-5);
    for (std::size_t i = 1; i < table.size(); ++i) {
        EXPECT_GT(table[i], table[i - 1]);
    }
}

TEST(PlayerTypeDerived, SpeedLimitCapsTheTable)
{
    // a limit below the reachable speed: the acceleration is cut back to meet it exactly
    Attributes a;
    a.speed_max = 0.8;
    const PlayerType t = a.build();
    EXPECT_DOUBLE_EQ(t.realSpeedMax(), 0.8);

    const std::vector<double>& table = t.dashDistanceTable();
    ASSERT_EQ(table.size(), 50u);
    EXPECT_NEAR(table[0], 0.6, 1e-12);
    EXPECT_NEAR(table[1], 0.6 + 0.8, 1e-12);
    EXPECT_NEAR(table[2], 0.6 + 0.8 + 0.8, 1e-12);
    EXPECT_NEAR(table[49], 0.6 + 49 * 0.8, 1e-9);
    EXPECT_EQ(t.cyclesToReachMaxSpeed(), 2);
}

TEST(PlayerTypeDerived, StaminaRunningOutEndsTheTable)
{
    // no stamina regained: 40 dashes of 100 empty the 4000 stamina
    Attributes a;
    a.stamina_inc_max = 0.0;
    const PlayerType t = a.build();
    EXPECT_EQ(t.dashDistanceTable().size(), 40u);
}

TEST(PlayerTypePrediction, CyclesAndPowers)
{
    const PlayerType t(sp());

    struct
    {
        double dist;
        int cycles;
    } const distances[] = {
        {0.0005, 0}, {0.001, 0}, {-5.0, 0},     {0.6, 1},     {0.6009, 1}, {0.602, 2},
        {2.376, 3},  {10.0, 11}, {49.3333, 50}, {100.0, 101}, // 50 table cycles, then ceil(50.6667
                                                              // / 1.0)
    };
    for (const auto& c : distances) {
        EXPECT_EQ(t.cyclesToReachDistance(c.dist), c.cycles) << c.dist;
    }

    EXPECT_EQ(t.cyclesToReachMaxSpeed(100.0), 6);
    EXPECT_EQ(t.cyclesToReachMaxSpeed(-100.0), 6);

    // the formula gives 120, above the maximum dash power
    EXPECT_DOUBLE_EQ(t.getDashPowerToKeepMaxSpeed(sp(), 1.0), 100.0);
    Attributes slow;
    slow.speed_max = 0.5;
    EXPECT_DOUBLE_EQ(slow.build().getDashPowerToKeepMaxSpeed(sp(), 1.0), 50.0);

    // floor(2699 / 55); a backward dash of 50 costs the same 100
    EXPECT_EQ(t.getMaxDashCyclesSavingStamina(sp(), 100.0, 4000.0, 1.0), 49);
    EXPECT_EQ(t.getMaxDashCyclesSavingStamina(sp(), -50.0, 4000.0, 1.0), 49);
    EXPECT_EQ(t.getMaxDashCyclesSavingStamina(sp(), 100.0, 1301.0, 1.0), 0);
    EXPECT_EQ(t.getMaxDashCyclesSavingStamina(sp(), 100.0, 1300.0, 1.0), 0);

    EXPECT_NEAR(t.kickRate(sp(), 0.5, 0.0), 0.027 * (1.0 - 0.25 * 0.115 / 0.7), 1e-12);
    EXPECT_NEAR(t.kickRate(sp(), 0.5, -180.0), 0.027 * (0.75 - 0.25 * 0.115 / 0.7), 1e-12);
    EXPECT_NEAR(t.kickRate(sp(), 0.385, 90.0), 0.027 * 0.875, 1e-12);

    EXPECT_DOUBLE_EQ(t.dashRate(0.8), 0.006 * 0.8);
    // with the default server parameters every dash direction has the full rate
    EXPECT_DOUBLE_EQ(t.dashRate(0.8, 135.0), 0.006 * 0.8);
}

TEST(PlayerTypePrediction, StaminaAfterOneDash)
{
    const PlayerType t(sp());

    // thresholds with the default server parameters: recovery and effort decrease at or below
    // 1200, effort increase at or above 2400
    struct
    {
        double power, stamina, effort, recovery;
        double stamina_after, effort_after, recovery_after;
    } const cases[] = {
        {100.0, 4000.0, 1.0, 1.0, 3945.0, 1.0, 1.0},
        {-50.0, 4000.0, 1.0, 1.0, 3945.0, 1.0, 1.0},  // backward dash costs double
        {0.0, 3000.0, 0.9, 1.0, 3045.0, 0.91, 1.0},   // free
        {10.0, 4000.0, 1.0, 1.0, 4000.0, 1.0, 1.0},   // capped at the maximum
        {100.0, 2500.0, 0.9, 1.0, 2445.0, 0.91, 1.0}, // exactly on the increase threshold
        {100.0, 2499.0, 0.9, 1.0, 2444.0, 0.9, 1.0},
        {100.0, 1300.0, 0.9, 1.0, 1200.0 + 45 * 0.998, 0.895, 0.998}, // exactly on 1200
        {100.0, 1250.0, 0.602, 0.501, 1150.0 + 45 * 0.5, 0.6, 0.5},   // floors
        {100.0, 50.0, 1.0, 1.0, 45 * 0.998, 0.995, 0.998},            // stamina floor at 0
    };
    for (const auto& c : cases) {
        double stamina = c.stamina;
        double effort = c.effort;
        double recovery = c.recovery;
        t.predictStaminaAfterOneDash(sp(), c.power, &stamina, &effort, &recovery);
        EXPECT_NEAR(stamina, c.stamina_after, 1e-9) << c.power << " " << c.stamina;
        EXPECT_NEAR(effort, c.effort_after, 1e-12) << c.power << " " << c.stamina;
        EXPECT_NEAR(recovery, c.recovery_after, 1e-12) << c.power << " " << c.stamina;
    }
}

TEST(PlayerTypePrediction, StaminaAfterWait)
{
    const PlayerType t(sp());

    struct
    {
        int n;
        double stamina, effort, recovery;
        double stamina_after, effort_after;
    } const cases[] = {
        {3, 3000.0, 0.9, 1.0, 3135.0, 0.93},
        {1, 2400.0, 0.9, 1.0, 2445.0, 0.9},   // the threshold itself does not raise effort
        {1, 2401.0, 0.995, 1.0, 2446.0, 1.0}, // raised, then lowered to the maximum
        {2, 1000.0, 0.603, 0.5, 1045.0, 0.6}, // lowered, not below the minimum
        {1, 3990.0, 1.0, 1.0, 4000.0, 1.0},
        {0, 1000.0, 0.7, 1.0, 1000.0, 0.7},
        {-3, 1000.0, 0.7, 1.0, 1000.0, 0.7},
    };
    for (const auto& c : cases) {
        double stamina = c.stamina;
        double effort = c.effort;
        t.predictStaminaAfterWait(sp(), c.n, &stamina, &effort, c.recovery);
        EXPECT_NEAR(stamina, c.stamina_after, 1e-9) << c.n << " " << c.stamina;
        EXPECT_NEAR(effort, c.effort_after, 1e-12) << c.n << " " << c.stamina;
    }
}

TEST(PlayerTypePrediction, StaminaAfterDashesMatchesSingleDashes)
{
    const PlayerType t(sp());

    // the first 49 dashes keep above every threshold and are taken in one step
    const struct
    {
        double power;
        int n;
        double stamina;
    } cases[] = {{100.0, 60, 4000.0}, {100.0, 10, 4000.0}, {-40.0, 80, 3500.0}, {100.0, 5, 1250.0}};
    for (const auto& c : cases) {
        double s1 = c.stamina, e1 = 1.0, r1 = 1.0;
        double s2 = c.stamina, e2 = 1.0, r2 = 1.0;
        t.predictStaminaAfterDashes(sp(), c.power, c.n, &s1, &e1, &r1);
        for (int i = 0; i < c.n; ++i) {
            t.predictStaminaAfterOneDash(sp(), c.power, &s2, &e2, &r2);
        }
        EXPECT_NEAR(s1, s2, 1e-9) << c.power << " x" << c.n;
        EXPECT_NEAR(e1, e2, 1e-12) << c.power << " x" << c.n;
        EXPECT_NEAR(r1, r2, 1e-12) << c.power << " x" << c.n;
    }

    double stamina = 4000.0, effort = 1.0, recovery = 1.0;
    t.predictStaminaAfterDashes(sp(), 100.0, 60, &stamina, &effort, &recovery);
    // the last dashes fall below the threshold and lose recovery
    EXPECT_LT(stamina, 4000.0 - 60 * 55.0);
    EXPECT_LT(recovery, 1.0);

    // no dashes, or a negative count, change nothing
    for (int n : {0, -5}) {
        stamina = 3000.0;
        effort = 0.9;
        recovery = 0.8;
        t.predictStaminaAfterDashes(sp(), 100.0, n, &stamina, &effort, &recovery);
        EXPECT_DOUBLE_EQ(stamina, 3000.0);
        EXPECT_DOUBLE_EQ(effort, 0.9);
        EXPECT_DOUBLE_EQ(recovery, 0.8);
    }
}

TEST(PlayerTypePrediction, NormalizeAccel)
{
    const PlayerType t(sp()); // speed limit 1.2

    // within the limit (and its 0.0001 slack): untouched
    double mag = 0.5;
    EXPECT_FALSE(t.normalizeAccel(Vector2D(0.5, 0.0), AngleDeg(0.0), &mag));
    EXPECT_DOUBLE_EQ(mag, 0.5);
    mag = 0.70004;
    EXPECT_FALSE(t.normalizeAccel(Vector2D(0.5, 0.0), AngleDeg(0.0), &mag));

    struct
    {
        Vector2D velocity;
        double angle;
        double mag;
        double expected;
    } const cases[] = {
        {Vector2D(1.0, 0.0), 0.0, 0.5, 0.2},
        {Vector2D(1.0, 0.0), 90.0, 1.0, std::sqrt(1.44 - 1.0)},
        {Vector2D(0.0, -1.0), 180.0, 2.0, std::sqrt(1.44 - 1.0)},
        {Vector2D(0.6, 0.6), 45.0, 1.0, 1.2 - std::sqrt(0.72)},
        {Vector2D(1.5, 0.0), 0.0, 0.1, -0.3}, // already too fast along the acceleration
    };
    for (const auto& c : cases) {
        mag = c.mag;
        EXPECT_TRUE(t.normalizeAccel(c.velocity, AngleDeg(c.angle), &mag)) << c.angle;
        EXPECT_NEAR(mag, c.expected, 1e-9) << c.angle;
        // the limited acceleration lands exactly on the speed limit
        const Vector2D next = c.velocity + Vector2D::polar2vector(mag, AngleDeg(c.angle));
        EXPECT_NEAR(next.r(), 1.2, 1e-9) << c.angle;
    }

    // the vector form keeps the direction
    Vector2D accel(0.0, 1.0);
    EXPECT_TRUE(t.normalizeAccel(Vector2D(1.0, 0.0), &accel));
    EXPECT_NEAR(accel.x, 0.0, 1e-12);
    EXPECT_NEAR(accel.y, std::sqrt(0.44), 1e-9);

    accel.assign(0.1, 0.1);
    EXPECT_FALSE(t.normalizeAccel(Vector2D(0.0, 0.0), &accel));
    EXPECT_DOUBLE_EQ(accel.x, 0.1);
    EXPECT_DOUBLE_EQ(accel.y, 0.1);
}

TEST(PlayerTypePrediction, DegenerateInputsGiveFiniteResults)
{
    const PlayerType t(sp());

    // zero power: the top speed (zero) is reached at once
    EXPECT_EQ(t.cyclesToReachMaxSpeed(0.0), 0);

    // dashes that regain at least what they cost never reach the recovery threshold
    EXPECT_EQ(t.getMaxDashCyclesSavingStamina(sp(), 45.0, 4000.0, 1.0), INT_MAX);
    EXPECT_EQ(t.getMaxDashCyclesSavingStamina(sp(), 30.0, 3000.0, 1.0), INT_MAX);
    double stamina = 3990.0, effort = 1.0, recovery = 1.0;
    t.predictStaminaAfterDashes(sp(), 30.0, 5, &stamina, &effort, &recovery);
    EXPECT_DOUBLE_EQ(stamina, 4000.0);
    stamina = 3000.0;
    t.predictStaminaAfterDashes(sp(), 30.0, 5, &stamina, &effort, &recovery);
    EXPECT_DOUBLE_EQ(stamina, 3075.0);

    // far beyond any table: saturates instead of overflowing
    EXPECT_EQ(t.cyclesToReachDistance(1e300), INT_MAX);

    // a velocity whose part across the acceleration alone breaks the limit: the result
    // cancels the part along it
    double mag = 0.1;
    EXPECT_TRUE(t.normalizeAccel(Vector2D(0.3, 1.5), AngleDeg(0.0), &mag));
    EXPECT_DOUBLE_EQ(mag, -0.3);

    // no acceleration at all
    Attributes still;
    still.dash_power_rate = 0.0;
    const PlayerType s = still.build();
    EXPECT_DOUBLE_EQ(s.realSpeedMax(), 0.0);
    EXPECT_EQ(s.dashDistanceTable().size(), 50u);
    EXPECT_DOUBLE_EQ(s.dashDistanceTable().back(), 0.0);
    EXPECT_EQ(s.cyclesToReachMaxSpeed(), 1);
    EXPECT_EQ(s.cyclesToReachMaxSpeed(100.0), 0);
    EXPECT_EQ(s.cyclesToReachDistance(10.0), INT_MAX);
    EXPECT_DOUBLE_EQ(s.getDashPowerToKeepMaxSpeed(sp(), 1.0), 100.0);
    EXPECT_DOUBLE_EQ(t.getDashPowerToKeepMaxSpeed(sp(), 0.0), 100.0);

    // no speed lost between cycles
    Attributes gliding;
    gliding.decay = 1.0;
    const PlayerType g = gliding.build();
    EXPECT_DOUBLE_EQ(g.realSpeedMax(), 1.2);
    EXPECT_EQ(g.cyclesToReachMaxSpeed(), 2);
    EXPECT_EQ(g.cyclesToReachMaxSpeed(100.0), 2); // ceil(1.19 / 0.6)
    EXPECT_EQ(g.cyclesToReachDistance(100.0),
              50 + static_cast<int>(std::ceil((100.0 - g.dashDistanceTable().back()) / 1.2)));

    // no kickable margin: a touching ball counts as closest, any other as at the edge
    Attributes blunt;
    blunt.kickable_margin = 0.0;
    const PlayerType b = blunt.build();
    EXPECT_DOUBLE_EQ(b.kickRate(sp(), 0.385, 0.0), 0.027);
    EXPECT_DOUBLE_EQ(b.kickRate(sp(), 0.2, 0.0), 0.027);
    EXPECT_DOUBLE_EQ(b.kickRate(sp(), 0.5, 0.0), 0.027 * 0.75);
}

TEST(PlayerTypeText, PrintAndRoundTrip)
{
    const PlayerType t(sp());
    std::ostringstream os;
    EXPECT_EQ(&t.print(os), &os);
    EXPECT_EQ(os.str(), DEFAULT_TYPE_PRINT);

    Attributes a;
    a.id = 3;
    a.speed_max = 1.05;
    a.stamina_inc_max = 49.3044;
    a.decay = 0.49451;
    a.kick_rand = 0.178908;
    a.effort_min = 0.44425;
    const PlayerType original = a.build();
    const PlayerType copy(sp(), original.toStr().c_str(), 8.0);
    EXPECT_EQ(copy.id(), 3);
    EXPECT_EQ(attributesOf(copy), attributesOf(original));
    EXPECT_EQ(copy.toStr(), original.toStr());
}

TEST(PlayerTypeText, ExplicitIdCheck)
{
    const int n = PlayerParam::i().playerTypes();
    struct
    {
        int id;
        bool reported;
    } const cases[] = {{-2, true}, {-1, false}, {0, false}, {n - 1, false}, {n, true}};
    for (const auto& c : cases) {
        Attributes a;
        a.id = c.id;
        testing::internal::CaptureStderr();
        const PlayerType t = a.build();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  c.reported ? "PlayerType. Invalid player type id " + std::to_string(c.id) + "\n"
                             : "");
        EXPECT_EQ(t.id(), c.id);
        EXPECT_DOUBLE_EQ(t.kickableArea(), 1.085);
    }
}

TEST(PlayerTypeMessage, NamedFormFromRealServers)
{
    // the server writes its numbers the way toStr does, so a parsed type prints the message
    for (const char* file : {"v13_match_start.log", "v8_session.log"}) {
        const std::vector<std::string> lines = fixtureMessages(file, "(player_type ");
        ASSERT_EQ(lines.size(), 18u) << file;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            testing::internal::CaptureStderr();
            const PlayerType t(sp(), lines[i].c_str(), 13.0);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << lines[i];
            EXPECT_EQ(t.id(), static_cast<int>(i));
            EXPECT_EQ(t.toStr(), lines[i]);
        }
    }

    const std::vector<std::string> v13 = fixtureMessages("v13_match_start.log", "(player_type ");
    const PlayerType t(sp(), v13[1].c_str(), 13.0);
    EXPECT_DOUBLE_EQ(t.playerSpeedMax(), 1.05);
    EXPECT_DOUBLE_EQ(t.staminaIncMax(), 49.3044);
    EXPECT_DOUBLE_EQ(t.playerDecay(), 0.49451);
    EXPECT_DOUBLE_EQ(t.effortMin(), 0.44425);
    EXPECT_DOUBLE_EQ(t.kickableArea(), 0.085 + 0.3 + 0.778908);
    EXPECT_DOUBLE_EQ(t.realSpeedMax(), 0.84425 * 100 * 0.00528261 / (1 - 0.49451));
}

TEST(PlayerTypeMessage, PositionalFormFromRealServer)
{
    const std::vector<std::string> lines = fixtureMessages("v7_session.log", "(player_type ");
    ASSERT_EQ(lines.size(), 18u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        testing::internal::CaptureStderr();
        const PlayerType t(sp(), lines[i].c_str(), 7.0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

        std::istringstream is(lines[i]);
        std::string word;
        is >> word >> word;
        EXPECT_EQ(t.id(), std::atoi(word.c_str()));
        EXPECT_EQ(t.id(), static_cast<int>(i));
        for (double value : attributesOf(t)) {
            ASSERT_TRUE(is >> word);
            EXPECT_DOUBLE_EQ(value, std::strtod(word.c_str(), nullptr)) << lines[i];
        }
    }
}

TEST(PlayerTypeMessage, NamedFormErrors)
{
    const PlayerType d(sp());
    struct
    {
        const char* msg;
        const char* report;
        int id;
        double speed_max;
        double stamina_inc_max;
        double decay;
    } const cases[] = {
        // any order, repeated names overwrite, blanks anywhere
        {"(player_type (id 4)(player_decay 0.5)(player_speed_max 1.0)(player_decay 0.45))", "", 4,
         1.0, 45.0, 0.45},
        {" ( player_type ( id 5 ) ( stamina_inc_max 40 )  ( player_decay 0.3 ) )", "", 5, 1.2, 40.0,
         0.3},
        {"(player_type (id 6)(stamina_inc_max 41)", "", 6, 1.2, 41.0, 0.4},
        {"(player_type (id 3)(player_speed_max 1.1)(stamina_inc_max 40(player_decay 0.5))",
         "PlayerType parameter read error: (stamina_inc_max 40(player_decay 0.5))\n", 3, 1.1, 45.0,
         0.4},
        {"(player_type (id 3)(player_speed_max 1.1)(player_decay x))",
         "PlayerType parameter read error: (player_decay x))\n", 3, 1.1, 45.0, 0.4},
        {"(player_type (id 2)(player_speed_max 1.1)(bogus 1)(player_decay 0.5))",
         "player_type: param name error (player_decay 0.5))\n", 2, 1.1, 45.0, 0.4},
        {"(player_type (id 2)(xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx 1))",
         "PlayerType parameter read error: (xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx 1))\n", 2, 1.2,
         45.0, 0.4},
        {"(player_type (id -1)(player_speed_max 1.1))",
         "PlayerType id read error. (player_type (id -1)(player_speed_max 1.1))\n", 0, 1.2, 45.0,
         0.4},
        {"(player_type 3 1.1)", "PlayerType id read error. (player_type 3 1.1)\n", 0, 1.2, 45.0,
         0.4},
        // ids beyond int are refused, not wrapped onto a real type
        {"(player_type (id 4294967296)(player_speed_max 1.1))",
         "PlayerType id read error. (player_type (id 4294967296)(player_speed_max 1.1))\n", 0, 1.2,
         45.0, 0.4},
        {"(player_type (id 2147483648)(player_speed_max 1.1))",
         "PlayerType id read error. (player_type (id 2147483648)(player_speed_max 1.1))\n", 0, 1.2,
         45.0, 0.4},
        {"(player_type (id 2147483647))", "", 2147483647, 1.2, 45.0, 0.4},
        {"(player_type (id 3", "PlayerType id read error. (player_type (id 3\n", 0, 1.2, 45.0, 0.4},
        {"", "PlayerType id read error. \n", 0, 1.2, 45.0, 0.4},
        // a head name too long for its buffer, digits and all
        {"(player_type (iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii7)(player_speed_max 1.1))",
         "PlayerType id read error. (player_type (iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii7)"
         "(player_speed_max 1.1))\n",
         0, 1.2, 45.0, 0.4},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const PlayerType t(sp(), c.msg, 8.0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.report) << c.msg;
        EXPECT_EQ(t.id(), c.id) << c.msg;
        EXPECT_DOUBLE_EQ(t.playerSpeedMax(), c.speed_max) << c.msg;
        EXPECT_DOUBLE_EQ(t.staminaIncMax(), c.stamina_inc_max) << c.msg;
        EXPECT_DOUBLE_EQ(t.playerDecay(), c.decay) << c.msg;
        // what the message did not deliver is the default type's, derived values included
        EXPECT_DOUBLE_EQ(t.effortMax(), d.effortMax()) << c.msg;
        EXPECT_DOUBLE_EQ(t.kickableArea(), d.kickableArea()) << c.msg;
        EXPECT_FALSE(t.dashDistanceTable().empty()) << c.msg;
    }
}

TEST(PlayerTypeMessage, PositionalFormStopsSilently)
{
    struct
    {
        const char* msg;
        int id;
        double speed_max;
        double stamina_inc_max;
        double decay;
    } const cases[] = {
        {"(player_type 7 1.0 44)", 7, 1.0, 44.0, 0.4},
        {"(player_type 7 1.0 x 0.5)", 7, 1.0, 45.0, 0.4},
        {"(player_type x 1.0)", 0, 1.2, 45.0, 0.4},
        {"(player_type", 0, 1.2, 45.0, 0.4},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const PlayerType t(sp(), c.msg, 7.0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.msg;
        EXPECT_EQ(t.id(), c.id) << c.msg;
        EXPECT_DOUBLE_EQ(t.playerSpeedMax(), c.speed_max) << c.msg;
        EXPECT_DOUBLE_EQ(t.staminaIncMax(), c.stamina_inc_max) << c.msg;
        EXPECT_DOUBLE_EQ(t.playerDecay(), c.decay) << c.msg;
    }
}

// The set is one process-wide object that can be filled only once, so its whole life is one
// test. The server's speed limit is lowered first so that the fill exercises both rules of the
// stand-in choice; the parameter sets are restored at the end.
TEST(PlayerTypeSetLife, FillFromRealServerThenOverflow)
{
    const std::string player_param_before = PlayerParam::i().toStr();
    ASSERT_TRUE(ServerParam::instance().parse("(server_param (player_speed_max 1.0))", 8.0));

    PlayerTypeSet& set = PlayerTypeSet::instance();
    EXPECT_EQ(&set, &PlayerTypeSet::i());

    // created with the default type alone, which also stands in for an unknown type
    ASSERT_EQ(set.playerTypeMap().size(), 1u);
    ASSERT_NE(set.get(0), nullptr);
    EXPECT_DOUBLE_EQ(set.get(0)->playerSpeedMax(), 1.0);
    ASSERT_EQ(set.get(-1), &set.dummyType());
    EXPECT_EQ(set.get(-1)->id(), 0);

    // a small id is looked up by index, a large or negative one in the map: both report a miss
    testing::internal::CaptureStderr();
    EXPECT_EQ(set.get(5), nullptr);
    EXPECT_EQ(set.get(99), nullptr);
    EXPECT_EQ(set.get(-2), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "PlayerTypeSet: get : player type id error 5\n"
              "PlayerTypeSet: get : player type id error 99\n"
              "PlayerTypeSet: get : player type id error -2\n");

    const std::vector<std::string> param = fixtureMessages("v13_match_start.log", "(player_param ");
    ASSERT_EQ(param.size(), 1u);
    ASSERT_TRUE(PlayerParam::instance().parse(param[0].c_str(), 13.0));
    ASSERT_EQ(PlayerParam::i().playerTypes(), 18);

    // type 0 of the messages is dropped silently: the set already holds id 0
    const std::vector<std::string> lines = fixtureMessages("v13_match_start.log", "(player_type ");
    ASSERT_EQ(lines.size(), 18u);
    testing::internal::CaptureStderr();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        set.insert(PlayerType(ServerParam::i(), lines[i].c_str(), 13.0));
        if (i + 1 < lines.size()) {
            EXPECT_EQ(set.dummyType().id(), 0) << "chosen before the set is full";
        }
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(set.playerTypeMap().size(), 18u);
    EXPECT_DOUBLE_EQ(set.get(0)->playerSpeedMax(), 1.0);
    ASSERT_NE(set.get(17), nullptr);
    EXPECT_EQ(set.get(17)->toStr(), lines[17]);

    // full: every type is faster than the default (1.05 against 1.0), and among those equally
    // fast the one reaching its top speed soonest wins: type 14, in 4 cycles
    EXPECT_EQ(set.dummyType().id(), 14);
    EXPECT_EQ(set.dummyType().cyclesToReachMaxSpeed(), 4);
    EXPECT_EQ(set.get(-1), &set.dummyType());
    for (const auto& entry : set.playerTypeMap()) {
        EXPECT_EQ(set.get(entry.first), &entry.second) << entry.first;
        if (entry.first != 0) {
            EXPECT_GE(entry.second.cyclesToReachMaxSpeed(), 4) << entry.first;
        }
    }

    // a full set refuses everything, even a new id, but the stand-in goes back to the default
    testing::internal::CaptureStderr();
    set.insert(PlayerType(ServerParam::i(), "(player_type (id 18)(player_speed_max 2))", 13.0));
    set.resetDefaultType(ServerParam::i());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "player types over flow\nplayer types over flow\n");
    EXPECT_EQ(set.playerTypeMap().size(), 18u);
    EXPECT_EQ(set.dummyType().id(), 0);
    EXPECT_DOUBLE_EQ(set.dummyType().playerSpeedMax(), 1.0);

    set.createDummyType();
    EXPECT_EQ(set.dummyType().id(), 14);

    std::ostringstream os;
    set.print(os);
    std::string expected = "All Player Types: \n";
    for (const auto& entry : set.playerTypeMap()) {
        std::ostringstream one;
        entry.second.print(one);
        expected += one.str();
    }
    EXPECT_EQ(os.str(), expected);
    EXPECT_EQ(os.str().compare(0, 38, "All Player Types: \nplayer_type id : 0\n"), 0);

    // a new session in the same process: the default type of the server's parameters of now
    // alone, and room for the next server's types, which win over the last session's
    ASSERT_TRUE(ServerParam::instance().parse("(server_param (player_speed_max 1.2))", 8.0));
    set.reset();
    ASSERT_EQ(set.playerTypeMap().size(), 1u);
    EXPECT_DOUBLE_EQ(set.get(0)->playerSpeedMax(), 1.2);
    EXPECT_EQ(set.dummyType().id(), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(set.get(14), nullptr);
    set.insert(PlayerType(ServerParam::i(), "(player_type (id 14)(player_speed_max 1.1))", 13.0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "PlayerTypeSet: get : player type id error 14\n");
    ASSERT_NE(set.get(14), nullptr);
    EXPECT_DOUBLE_EQ(set.get(14)->playerSpeedMax(), 1.1);

    ASSERT_TRUE(PlayerParam::instance().parse(player_param_before.c_str(), 8.0));
}
