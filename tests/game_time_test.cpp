/*
 * Checks that both counts of a GameTime decide equality, that assign returns the very object it
 * changed, so calls can be chained, and that printing gives both counts in brackets, including the
 * negative cycle of a time not yet set.
 */
#include <brela/util/game_time.h>

#include <gtest/gtest.h>

#include <sstream>

using brela::GameTime;

namespace {

TEST(GameTimeTest, EqualityNeedsBothCycleAndStoppedCount)
{
    EXPECT_TRUE(GameTime() == GameTime(0, 0));
    EXPECT_TRUE(GameTime(5, 0) == GameTime(5, 0));
    EXPECT_TRUE(GameTime(5, 0) != GameTime(5, 1));
    EXPECT_TRUE(GameTime(5, 1) != GameTime(6, 1));
    EXPECT_FALSE(GameTime(5, 1) == GameTime(6, 1));
    EXPECT_FALSE(GameTime(7, 3) != GameTime(7, 3));
}

TEST(GameTimeTest, AssignAndPrint)
{
    GameTime t;
    const GameTime& same = t.assign(-1, 0);
    EXPECT_EQ(&same, &t);
    EXPECT_EQ(t.cycle(), -1);
    EXPECT_EQ(t.stopped(), 0);

    std::ostringstream os;
    os << GameTime(5, 0) << '|' << t << '|' << GameTime(6000, 12);
    EXPECT_EQ(os.str(), "[5, 0]|[-1, 0]|[6000, 12]");
}

} // namespace
