/*
 * Checks that random draws come from one process-wide engine, seeded once from the clock, and that
 * UniformReal stays inside its range. The tests predict results with boost generators started from
 * a copy of the engine's state. Since the engine is shared, each draw moves it on for the tests
 * that follow.
 */
#include <brela/util/random.h>

#include <gtest/gtest.h>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_real.hpp>
#include <boost/random/variate_generator.hpp>

#include <ctime>

using brela::RandomEngine;
using brela::UniformReal;

// Must run first in this program: it sees the engine created.
TEST(RandomEngine, IsSeededOnceWithTheCalendarTimeOnFirstUse)
{
    const std::time_t before = std::time(nullptr);
    const boost::mt19937 engine = RandomEngine::instance().get();
    const std::time_t after = std::time(nullptr);

    bool matched = false;
    // The clock may tick between the two readings, so each second from before to after is tried as
    // the seed.
    for (std::time_t t = before; t <= after; ++t) {
        matched = matched || engine == boost::mt19937(static_cast<std::uint32_t>(t));
    }
    EXPECT_TRUE(matched);
    EXPECT_EQ(&RandomEngine::instance(), &RandomEngine::instance());
}

TEST(UniformReal, DrawsFromTheSharedEngineInOneSequence)
{
    // A copy of the engine's state predicts every draw, whichever UniformReal makes it.
    boost::mt19937 twin = RandomEngine::instance().get();
    // The generator holds a reference, so both expected sequences advance the same twin, as both
    // UniformReal objects advance the shared engine.
    boost::variate_generator<boost::mt19937&, boost::uniform_real<double>> expect_unit(
        twin, boost::uniform_real<double>(0.0, 1.0));
    boost::variate_generator<boost::mt19937&, boost::uniform_real<double>> expect_angle(
        twin, boost::uniform_real<double>(-50.0, 50.0));

    UniformReal unit(0.0, 1.0);
    UniformReal angle(-50.0, 50.0);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(expect_unit(), unit());
        EXPECT_EQ(expect_angle(), angle());
    }
    EXPECT_TRUE(twin == RandomEngine::instance().get());
}

TEST(UniformReal, StaysInsideTheHalfOpenRange)
{
    struct Range
    {
        double min, max;
    };
    const Range ranges[] = {{0.0, 1.0}, {-50.0, 50.0}, {2.0, 2.0000001}, {2.0, 3.0}};
    for (const Range& r : ranges) {
        UniformReal rng(r.min, r.max);
        for (int i = 0; i < 2000; ++i) {
            const double v = rng();
            ASSERT_GE(v, r.min);
            ASSERT_LT(v, r.max);
        }
    }
}
