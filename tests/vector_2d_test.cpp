/*
 * Checks a 2D vector's validity, arithmetic, length, direction, rotation and printing against
 * values worked out by hand. Most results go through expectVec(), which compares both components.
 * Calls that change a vector also return the result, so one line can check it and the next line
 * starts from the changed value; reordering such lines changes what they expect.
 */
#include <brela/geom/vector_2d.h>

#include <gtest/gtest.h>

#include <iomanip>
#include <limits>
#include <sstream>

using brela::AngleDeg;
using brela::Vector2D;

namespace {

// Objects built before main (the trainer itself is one) take INVALIDATED as an initial value,
// so it must be a constant, not something a dynamic initialiser fills in later.
static_assert(Vector2D::INVALIDATED.x == Vector2D::ERROR_VALUE &&
                  Vector2D::INVALIDATED.y == Vector2D::ERROR_VALUE,
              "INVALIDATED must be constant-initialised");

void expectVec(const Vector2D& v, const double x, const double y, const double tol = 0.0)
{
    // Without a tolerance the comparison allows 4 units in the last place, which is next to
    // nothing around zero. A rotation that should give 0 may give about 6e-17, so such callers
    // pass 1e-12.
    if (tol == 0.0) {
        EXPECT_DOUBLE_EQ(v.x, x);
        EXPECT_DOUBLE_EQ(v.y, y);
    }
    else {
        EXPECT_NEAR(v.x, x, tol);
        EXPECT_NEAR(v.y, y, tol);
    }
}

TEST(Vector2DTest, ValidityIsOnlyAboutTheErrorValue)
{
    const double err = Vector2D::ERROR_VALUE;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(err, std::numeric_limits<double>::max());
    EXPECT_FALSE(Vector2D::INVALIDATED.valid());
    EXPECT_FALSE(Vector2D(err, 0.0).valid());
    EXPECT_FALSE(Vector2D(0.0, err).valid());
    // NaN compares unequal to everything, the error value included, so it passes as valid.
    EXPECT_TRUE(Vector2D(nan, nan).valid());
    EXPECT_TRUE(Vector2D(-err, 0.0).valid());
    EXPECT_TRUE(Vector2D().valid());

    Vector2D v(Vector2D::INVALIDATED);
    EXPECT_TRUE(v.assign(1.0, 2.0).valid());
    expectVec(v, 1.0, 2.0);
}

TEST(Vector2DTest, LengthDirectionAndDistance)
{
    const Vector2D v(3.0, -4.0);
    EXPECT_DOUBLE_EQ(v.r2(), 25.0);
    EXPECT_DOUBLE_EQ(v.r(), 5.0);
    EXPECT_DOUBLE_EQ(v.absX(), 3.0);
    EXPECT_DOUBLE_EQ(v.absY(), 4.0);
    EXPECT_DOUBLE_EQ(v.dist2(Vector2D(0.0, 0.0)), 25.0);
    // The difference is (4, -3), whose length is 5.
    EXPECT_DOUBLE_EQ(v.dist(Vector2D(-1.0, -1.0)), 5.0);

    EXPECT_EQ(Vector2D().th().degree(), 0.0);
    EXPECT_DOUBLE_EQ(Vector2D(0.0, -2.0).th().degree(), -90.0);
    EXPECT_DOUBLE_EQ(Vector2D(-1.0, 0.0).th().degree(), 180.0);
    EXPECT_DOUBLE_EQ(Vector2D(1.0, 1.0).th().degree(), 45.0);
}

TEST(Vector2DTest, ArithmeticOperators)
{
    const Vector2D a(1.0, 2.0);
    const Vector2D b(-3.0, 0.5);
    expectVec(a + b, -2.0, 2.5);
    expectVec(a - b, 4.0, 1.5);
    expectVec(a * -2.0, -2.0, -4.0);
    expectVec(a, 1.0, 2.0);

    // c carries its value from line to line: (1, 2) becomes (-2, 2.5), (-3, 0.5), (-6, 1) and (-3,
    // 0.5) again.
    Vector2D c(a);
    expectVec(c += b, -2.0, 2.5);
    expectVec(c -= a, -3.0, 0.5);
    expectVec(c *= 2.0, -6.0, 1.0);
    expectVec(c.scale(0.5), -3.0, 0.5);
}

TEST(Vector2DTest, DivisionOnlyByADivisorAboveEpsilon)
{
    // A divisor that is negative, zero, NaN or no greater than EPSILON leaves (2, 3) as it was;
    // EPSILON itself is already too small.
    const struct
    {
        double divisor;
        double x;
        double y;
    } cases[] = {
        {2.0, 1.0, 1.5},
        {-2.0, 2.0, 3.0},
        {0.0, 2.0, 3.0},
        {1.0e-7, 2.0, 3.0},
        {Vector2D::EPSILON, 2.0, 3.0},
        {std::numeric_limits<double>::quiet_NaN(), 2.0, 3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.divisor);
        const Vector2D v(2.0, 3.0);
        expectVec(v / c.divisor, c.x, c.y);
        Vector2D w(v);
        expectVec(w /= c.divisor, c.x, c.y);
    }
}

TEST(Vector2DTest, SetLength)
{
    // Too short to give a usable direction, so the vector keeps its length instead of being
    // stretched.
    Vector2D tiny(1.0e-7, 0.0);
    expectVec(tiny.setLength(10.0), 1.0e-7, 0.0);
    Vector2D zero;
    expectVec(zero.setLength(3.0), 0.0, 0.0);
    Vector2D v(3.0, 4.0);
    expectVec(v.setLength(10.0), 6.0, 8.0);
    // Starts from (6, 8), of length 10: the factor -5 / 10 = -0.5 turns the vector round.
    expectVec(v.setLength(-5.0), -3.0, -4.0);
}

TEST(Vector2DTest, RotationAndPolarForm)
{
    Vector2D v(1.0, 0.0);
    expectVec(v.rotate(90.0), 0.0, 1.0, 1e-12);
    // Continues from (0, 1); turning by -270 degrees equals turning by 90.
    expectVec(v.rotate(-270.0), -1.0, 0.0, 1e-12);

    const Vector2D w(0.0, 2.0);
    expectVec(w.rotatedVector(AngleDeg(-90.0)), 2.0, 0.0, 1e-12);
    expectVec(w, 0.0, 2.0);
    expectVec(Vector2D().rotate(45.0), 0.0, 0.0);

    expectVec(Vector2D::polar2vector(2.0, AngleDeg(90.0)), 0.0, 2.0, 1e-12);
    // Each component is -20 / sqrt(2), as -135 degrees points midway between the two negative
    // axes.
    expectVec(Vector2D::polar2vector(20.0, AngleDeg(-135.0)), -14.142135623730951,
              -14.142135623730951, 1e-12);
}

TEST(Vector2DTest, PrintsParenthesisedPairWithStreamSettings)
{
    std::ostringstream os;
    os << Vector2D(1.5, -2.0) << ' ' << Vector2D() << ' ' << std::setprecision(2)
       << Vector2D(3.14159, 100.25) << ' ';
    Vector2D(-0.5, 7.0).print(os);
    // The precision of 2 shortens 3.14159 to 3.1 and pushes 100.25 into exponent form. It stays
    // set for the last pair, whose numbers fit in two digits anyway.
    EXPECT_EQ(os.str(), "(1.5, -2) (0, 0) (3.1, 1e+02) (-0.5, 7)");
}

} // namespace
