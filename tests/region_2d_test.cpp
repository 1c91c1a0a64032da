/*
 * Builds rectangles and sectors from literal numbers and checks the extents, area and containment
 * they report. Many of the checks go through a Region2D reference, so they test the answers a
 * caller gets who knows only the base type. The tests share no state and can run in any order.
 */
#include <brela/geom/rect_2d.h>
#include <brela/geom/sector_2d.h>
#include <brela/geom/size_2d.h>

#include <gtest/gtest.h>

using brela::AngleDeg;
using brela::Rect2D;
using brela::Region2D;
using brela::Sector2D;
using brela::Size2D;
using brela::Vector2D;

namespace {

TEST(Size2DTest, StoresAbsoluteExtents)
{
    const Size2D s(-4.0, -2.5);
    EXPECT_EQ(s.length(), 4.0);
    EXPECT_EQ(s.width(), 2.5);
}

TEST(Rect2DTest, EdgesAndAreaFollowTopLeftAndSize)
{
    // Built from a negative size: the extents still grow to the right and downwards.
    const Rect2D rect(Vector2D(-52.5, -34.0), Size2D(-105.0, 68.0));
    // With the extent stored as 105, right is -52.5 + 105 = 52.5; a length kept as -105 would put
    // it at -157.5.
    EXPECT_EQ(rect.left(), -52.5);
    EXPECT_EQ(rect.right(), 52.5);
    EXPECT_EQ(rect.top(), -34.0);
    EXPECT_EQ(rect.bottom(), 34.0);
    EXPECT_EQ(rect.size().length(), 105.0);
    const Region2D& region = rect;
    EXPECT_EQ(region.area(), 105.0 * 68.0);
}

TEST(Rect2DTest, ContainsIncludesEdges)
{
    const Rect2D rect(Vector2D(1.0, 2.0), Size2D(3.0, 4.0));
    const Region2D& region = rect;
    // The rectangle covers x from 1 to 4 and y from 2 to 6. The four corners come first, then the
    // middle, then one point just past each side. The invalid vector must count as outside.
    const struct
    {
        Vector2D p;
        bool in;
    } cases[] = {
        {Vector2D(1.0, 2.0), true},    {Vector2D(4.0, 2.0), true},
        {Vector2D(1.0, 6.0), true},    {Vector2D(4.0, 6.0), true},
        {Vector2D(2.5, 4.0), true},    {Vector2D(0.999, 4.0), false},
        {Vector2D(4.001, 4.0), false}, {Vector2D(2.0, 1.999), false},
        {Vector2D(2.0, 6.001), false}, {Vector2D::INVALIDATED, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p);
        EXPECT_EQ(region.contains(c.p), c.in);
    }
}

TEST(Sector2DTest, KeepsItsProperties)
{
    const Sector2D s(Vector2D(1.0, -2.0), 0.5, 3.0, AngleDeg(370.0), AngleDeg(-100.0));
    EXPECT_EQ(s.center().x, 1.0);
    EXPECT_EQ(s.center().y, -2.0);
    EXPECT_EQ(s.radiusMin(), 0.5);
    EXPECT_EQ(s.radiusMax(), 3.0);
    // 370 degrees is brought back into the normal range as 10, while -100 is already in it and
    // stays.
    EXPECT_EQ(s.angleLeftStart().degree(), 10.0);
    EXPECT_EQ(s.angleRightEnd().degree(), -100.0);
}

TEST(Sector2DTest, SweepsFromLeftStartToRightEnd)
{
    // The centre is off the origin, so a containment check that forgot to subtract it would fail.
    const Vector2D c(1.0, 1.0);
    // rel is the point relative to the centre; the radii are 1 and 3, both included.
    const struct
    {
        double left;
        double right;
        double span;
        Vector2D rel;
        bool in;
    } cases[] = {
        {0.0, 90.0, 90.0, Vector2D(1.0, 1.0), true},
        {0.0, 90.0, 90.0, Vector2D(3.0, 0.0), true},
        {0.0, 90.0, 90.0, Vector2D(0.0, 1.0), true},
        {0.0, 90.0, 90.0, Vector2D(0.0, -2.0), false},
        {0.0, 90.0, 90.0, Vector2D(0.5, 0.5), false},
        {0.0, 90.0, 90.0, Vector2D(3.0, 0.1), false},
        {90.0, 0.0, 270.0, Vector2D(-2.0, 0.0), true},
        {90.0, 0.0, 270.0, Vector2D(1.0, 1.0), false},
        {90.0, 0.0, 270.0, Vector2D(2.0, 0.0), true},
        {170.0, -170.0, 20.0, Vector2D(-2.0, 0.0), true},
        {170.0, -170.0, 20.0, Vector2D(2.0, 0.0), false},
        {30.0, 30.0, 360.0, Vector2D(-1.0, -1.0), true},
        {180.0, -180.0, 360.0, Vector2D(2.0, 0.0), true},
    };
    // The order of the two angles matters: 90 to 0 sweeps 270 degrees by way of 180, so the point
    // at 180 is inside and the one at 45 is not. Equal angles mean the full circle.
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.left << " to " << k.right << ", at " << k.rel);
        const Sector2D s(c, 1.0, 3.0, AngleDeg(k.left), AngleDeg(k.right));
        // A sweep across the 180 degree seam is wrapped: from 170 to -170 is -340, plus 360 gives
        // 20.
        EXPECT_DOUBLE_EQ(s.spanDegree(), k.span);
        const Region2D& region = s;
        EXPECT_EQ(region.contains(c + k.rel), k.in);
    }
}

TEST(Sector2DTest, AreaIsTheSweptShareOfTheRing)
{
    const Sector2D quarter(Vector2D(), 1.0, 3.0, AngleDeg(0.0), AngleDeg(90.0));
    // The ring has the area PI * (9 - 1), and 90 of 360 degrees is a quarter of it.
    EXPECT_DOUBLE_EQ(quarter.area(), AngleDeg::PI * 8.0 / 4.0);
    const Sector2D ring(Vector2D(), 0.0, 2.0, AngleDeg(10.0), AngleDeg(10.0));
    EXPECT_DOUBLE_EQ(ring.area(), AngleDeg::PI * 4.0);
    EXPECT_TRUE(ring.contains(Vector2D()));
    // With the outer radius below the inner one the area is 0, not the negative PI * (1 - 4) / 4.
    const Sector2D empty(Vector2D(), 2.0, 1.0, AngleDeg(0.0), AngleDeg(90.0));
    EXPECT_EQ(empty.area(), 0.0);
}

} // namespace
