/*
 * Pins down the behaviour of AngleDeg, largely through tables of inputs and expected results. The
 * cases cluster where angles are awkward: the jump between 180 and -180, arcs that cross it, equal
 * ends, and values that are not finite. Each table loop adds the current case to the failure
 * message, so a failing row can be identified. The tests share no mutable state and can run in any
 * order.
 */
#include <brela/geom/angle_deg.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>

using brela::AngleDeg;

namespace {

struct NormCase
{
    double in;
    double out;
};

// Both ends of the range are kept apart by sign: 540 becomes 180 but -540 becomes -180. The large
// input checks the reduction far from zero: 1.0e10 leaves 280 after whole turns, which wraps to
// -80.
TEST(AngleDegTest, NormalisesIntoClosedHalfTurnRange)
{
    const NormCase cases[] = {
        {0.0, 0.0},      {180.0, 180.0},   {-180.0, -180.0}, {360.0, 0.0},   {-360.0, 0.0},
        {540.0, 180.0},  {-540.0, -180.0}, {900.0, 180.0},   {361.0, 1.0},   {-361.0, -1.0},
        {190.0, -170.0}, {-190.0, 170.0},  {720.5, 0.5},     {179.5, 179.5}, {1.0e10, -80.0},
    };
    for (const NormCase& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_DOUBLE_EQ(AngleDeg(c.in).degree(), c.out);
        // Starts at an unrelated angle, so the check passes only if the assignment replaces the
        // value and normalises it as the constructor does.
        AngleDeg a(12.0);
        a = c.in;
        EXPECT_DOUBLE_EQ(a.degree(), c.out);
    }
    // NaN compares unequal even to itself, so these need isnan(); an infinite input has no
    // direction and is expected to become NaN too.
    EXPECT_TRUE(std::isnan(AngleDeg(std::numeric_limits<double>::quiet_NaN()).degree()));
    EXPECT_TRUE(std::isnan(AngleDeg(std::numeric_limits<double>::infinity()).degree()));
    EXPECT_DOUBLE_EQ(AngleDeg().degree(), 0.0);
}

TEST(AngleDegTest, ArithmeticNormalisesAndKeepsOperandsIntact)
{
    const AngleDeg a(170.0);
    // 170 + 20 is 190, which wraps to -170; the next two go from -340 to 20 and from -200 to 160.
    EXPECT_DOUBLE_EQ((a + 20.0).degree(), -170.0);
    EXPECT_DOUBLE_EQ((AngleDeg(-170.0) - a).degree(), 20.0);
    EXPECT_DOUBLE_EQ((AngleDeg(-170.0) - 30.0).degree(), 160.0);
    EXPECT_DOUBLE_EQ(a.degree(), 170.0);

    // These steps build on one another, so their order matters: -90 + 300 = 210 wraps to -150,
    // then -190 wraps to 170, and subtracting -20 gives 190, which wraps to -170.
    AngleDeg b(-90.0);
    EXPECT_DOUBLE_EQ((b += 300.0).degree(), -150.0);
    EXPECT_DOUBLE_EQ((b -= 40.0).degree(), 170.0);
    EXPECT_DOUBLE_EQ((b -= AngleDeg(-20.0)).degree(), -170.0);
    EXPECT_DOUBLE_EQ(b.abs(), 170.0);

    // Negation swaps the two ends of the range instead of folding them into one value.
    EXPECT_DOUBLE_EQ((-AngleDeg(180.0)).degree(), -180.0);
    EXPECT_DOUBLE_EQ((-AngleDeg(-180.0)).degree(), 180.0);
    EXPECT_DOUBLE_EQ((-AngleDeg(30.0)).degree(), -30.0);
}

TEST(AngleDegTest, TrigonometryAndConversions)
{
    EXPECT_NEAR(AngleDeg(60.0).cos(), 0.5, 1e-12);
    EXPECT_NEAR(AngleDeg(-30.0).sin(), -0.5, 1e-12);
    EXPECT_NEAR(AngleDeg::cos_deg(420.0), 0.5, 1e-12);
    EXPECT_NEAR(AngleDeg::sin_deg(90.0), 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(AngleDeg::deg2rad(180.0), AngleDeg::PI);
    EXPECT_DOUBLE_EQ(AngleDeg::rad2deg(AngleDeg::PI / 2.0), 90.0);
    EXPECT_DOUBLE_EQ(AngleDeg::TWO_PI, 2.0 * AngleDeg::PI);

    EXPECT_EQ(AngleDeg::atan2_deg(0.0, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(AngleDeg::atan2_deg(1.0, 0.0), 90.0);
    EXPECT_DOUBLE_EQ(AngleDeg::atan2_deg(-1.0, -1.0), -135.0);
    EXPECT_DOUBLE_EQ(AngleDeg::atan2_deg(0.0, -1.0), 180.0);
    // Not wrapped: the sign of a negative zero survives.
    EXPECT_DOUBLE_EQ(AngleDeg::atan2_deg(-0.0, -1.0), -180.0);
}

struct RelationCase
{
    double self;
    double other;
    bool left_of;
    bool left_equal_of;
};

// An angle is left of another when the turn from it to the other, in the direction of increasing
// degrees, is above 0 and below 180. From 170 to -170 that turn is 20, so the relation holds
// across the jump; exactly 180 fails. The last row shows that -180 and 180 do not count as equal,
// although they point the same way.
TEST(AngleDegTest, LeftRelations)
{
    const RelationCase cases[] = {
        {0.0, 90.0, true, true},       {0.0, 180.0, false, false},    {180.0, 0.0, false, false},
        {170.0, -170.0, true, true},   {-170.0, 170.0, false, false}, {10.0, 10.0, false, true},
        {0.0, -90.0, false, false},    {90.0, -180.0, true, true},    {0.0, 179.9, true, true},
        {-180.0, 180.0, false, false},
    };
    for (const RelationCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.self << " vs " << c.other);
        EXPECT_EQ(AngleDeg(c.self).isLeftOf(AngleDeg(c.other)), c.left_of);
        EXPECT_EQ(AngleDeg(c.self).isLeftEqualOf(AngleDeg(c.other)), c.left_equal_of);
    }
}

struct WithinCase
{
    double self;
    double left;
    double right;
    bool within;
};

// The arc runs from left to right through increasing degrees and includes both ends. From 10 to
// -10 it therefore goes the long way round, holding 90 and -90 but not 0. Equal ends hold just
// that one direction.
TEST(AngleDegTest, IsWithinFollowsTheArcFromLeftToRight)
{
    const WithinCase cases[] = {
        {0.0, -10.0, 10.0, true},    {-10.0, -10.0, 10.0, true},   {10.0, -10.0, 10.0, true},
        {11.0, -10.0, 10.0, false},  {180.0, 170.0, -170.0, true}, {-175.0, 170.0, -170.0, true},
        {0.0, 170.0, -170.0, false}, {0.0, 10.0, -10.0, false},    {90.0, 10.0, -10.0, true},
        {-90.0, 10.0, -10.0, true},  {10.0, 10.0, -10.0, true},    {5.0, 5.0, 5.0, true},
        {6.0, 5.0, 5.0, false},
    };
    for (const WithinCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.self << " in [" << c.left << ", " << c.right << "]");
        EXPECT_EQ(AngleDeg(c.self).isWithin(AngleDeg(c.left), AngleDeg(c.right)), c.within);
    }
}

// From 10 to -10 the sweep is 340 degrees, so the middle is 10 + 170 = 180. Equal ends are treated
// as a full turn here, unlike in isWithin(): 30 and 30 give 210, which is -150.
TEST(AngleDegTest, BisectTakesTheMiddleOfTheSweptArc)
{
    const struct
    {
        double left;
        double right;
        double mid;
    } cases[] = {
        {10.0, -10.0, 180.0}, {-10.0, 10.0, 0.0},  {30.0, 30.0, -150.0}, {170.0, -170.0, 180.0},
        {-170.0, 170.0, 0.0}, {-90.0, 0.0, -45.0}, {0.0, -90.0, 135.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " to " << c.right);
        EXPECT_DOUBLE_EQ(AngleDeg::bisect(AngleDeg(c.left), AngleDeg(c.right)).degree(), c.mid);
    }
}

// Expected lowest and highest sine or cosine over the directions dir - err to dir + err, in
// degrees.
struct MinMaxCase
{
    double dir;
    double err;
    double lo;
    double hi;
};

// The ends of the range are not enough when it contains 90 or -90. For 80 +- 20 the range 60 to
// 100 passes 90, so the maximum is 1 while the minimum is sin 60. For -170 +- 30 neither peak is
// inside, and the ends -200 and -140 give sin 20 and -sin 40.
TEST(AngleDegTest, SinMinMaxCoversExtremaInsideTheErrorRange)
{
    const double s60 = std::sin(60.0 * AngleDeg::DEG2RAD);
    const double s10 = std::sin(10.0 * AngleDeg::DEG2RAD);
    const MinMaxCase cases[] = {
        {80.0, 20.0, s60, 1.0},
        {0.0, 10.0, -s10, s10},
        {-90.0, 5.0, -1.0, -std::cos(5.0 * AngleDeg::DEG2RAD)},
        {180.0, 180.0, -1.0, 1.0},
        {30.0, 0.0, 0.5, 0.5},
        {-170.0, 30.0, -std::sin(40.0 * AngleDeg::DEG2RAD), std::sin(20.0 * AngleDeg::DEG2RAD)},
    };
    for (const MinMaxCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dir << " +- " << c.err);
        double lo = 0.0;
        double hi = 0.0;
        AngleDeg(c.dir).sinMinMax(c.err, &lo, &hi);
        EXPECT_NEAR(lo, c.lo, 1e-12);
        EXPECT_NEAR(hi, c.hi, 1e-12);
    }
    double lo = 0.0;
    double hi = 0.0;
    AngleDeg(80.0).sinMinMax(20.0, &lo, &hi);
    // Compared exactly, unlike in the loop: a peak inside the range must give 1.0 itself and not a
    // rounded neighbour.
    EXPECT_EQ(hi, 1.0);
}

// Here the peaks lie at 0 and 180. For 170 +- 20 the range 150 to 190 passes 180, so the minimum
// is -1 and the maximum is cos 150, which is -cos 30.
TEST(AngleDegTest, CosMinMaxCoversExtremaInsideTheErrorRange)
{
    const double c10 = std::cos(10.0 * AngleDeg::DEG2RAD);
    const double c30 = std::cos(30.0 * AngleDeg::DEG2RAD);
    const MinMaxCase cases[] = {
        {170.0, 20.0, -1.0, -c30}, {0.0, 10.0, c10, 1.0},  {90.0, 30.0, -0.5, 0.5},
        {180.0, 180.0, -1.0, 1.0}, {-60.0, 0.0, 0.5, 0.5}, {-180.0, 10.0, -1.0, -c10},
    };
    for (const MinMaxCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dir << " +- " << c.err);
        double lo = 0.0;
        double hi = 0.0;
        AngleDeg(c.dir).cosMinMax(c.err, &lo, &hi);
        EXPECT_NEAR(lo, c.lo, 1e-12);
        EXPECT_NEAR(hi, c.hi, 1e-12);
    }
    double lo = 0.0;
    double hi = 0.0;
    AngleDeg(170.0).cosMinMax(20.0, &lo, &hi);
    EXPECT_EQ(lo, -1.0);
}

// Errors of 0 and 180 are accepted in the tables above; 190, -1 and NaN fall outside and must
// yield -1 to 1. Comparing the whole captured text also proves that nothing else is printed.
TEST(AngleDegTest, InvalidErrorRangeGivesFullRangeAndOneLine)
{
    const struct
    {
        double err;
        const char* printed;
    } cases[] = {{190.0, "190"}, {-1.0, "-1"}, {std::numeric_limits<double>::quiet_NaN(), "nan"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printed);
        double lo = 0.0;
        double hi = 0.0;
        testing::internal::CaptureStderr();
        AngleDeg(45.0).sinMinMax(c.err, &lo, &hi);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("AngleDeg::sinMinMax() invalid error range. ") + c.printed + "\n");
        EXPECT_EQ(lo, -1.0);
        EXPECT_EQ(hi, 1.0);

        // Cleared again because the sine call has already left -1 and 1 here, which would hide a
        // cosine call that wrote nothing.
        lo = hi = 0.0;
        testing::internal::CaptureStderr();
        AngleDeg(45.0).cosMinMax(c.err, &lo, &hi);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("AngleDeg::cosMinMax() invalid error range. ") + c.printed + "\n");
        EXPECT_EQ(lo, -1.0);
        EXPECT_EQ(hi, 1.0);
    }
}

TEST(AngleDegTest, PrintsDegreesWithTheStreamSettings)
{
    std::ostringstream os;
    // The precision set midway stays in force: 372.3456 wraps to 12.3456 and prints as 12.3, while
    // the angle before it still shows the default six digits.
    os << AngleDeg(-12.3456) << ' ' << std::setprecision(3) << AngleDeg(372.3456) << ' ';
    AngleDeg(180.0).print(os);
    EXPECT_EQ(os.str(), "-12.3456 12.3 180");
}

} // namespace
