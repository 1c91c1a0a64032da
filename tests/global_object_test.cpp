/*
 * Pins down how the coach's records of the ball and of one player store, combine and print what
 * was seen. Setters fill a player record with a single observation. A longer-lived record takes
 * that in through update, which copies the observed values but keeps its own type and counts runs
 * of pointing and tackling. The helper observed builds such observations, and printed turns a
 * record into text for exact comparison.
 */
#include <brela/coach/global_object.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace brela;

namespace {

std::string printed(const GlobalPlayerObject& p)
{
    std::ostringstream os;
    p.print(os);
    return os.str();
}

// Builds a fresh record per call, so an arm or tackle not asked for keeps its default count of 0;
// dir is ignored unless pointing is true.
GlobalPlayerObject observed(bool pointing, double dir, bool kicked, bool tackling)
{
    GlobalPlayerObject p;
    p.setTeam(RIGHT, 7, false);
    p.setPos(1.0, 2.0);
    if (pointing) {
        p.setArm(dir);
    }
    p.setKick(kicked);
    if (tackling) {
        p.setTackle();
    }
    return p;
}

} // namespace

TEST(GlobalBallObject, StartsAtRestInTheCentreAndTakesNewValues)
{
    GlobalBallObject b;
    EXPECT_EQ(0.0, b.pos().x);
    EXPECT_EQ(0.0, b.pos().y);
    EXPECT_EQ(0.0, b.vel().x);
    EXPECT_EQ(0.0, b.vel().y);

    b.setPos(-3.5, 12.25);
    b.setVel(0.5, -1.75);
    EXPECT_EQ(-3.5, b.pos().x);
    EXPECT_EQ(12.25, b.pos().y);
    EXPECT_EQ(0.5, b.vel().x);
    EXPECT_EQ(-1.75, b.vel().y);
}

TEST(GlobalPlayerObject, DefaultRecordIsUnknownAndPrintsAsRightSide)
{
    GlobalPlayerObject p;
    EXPECT_EQ(NEUTRAL, p.side());
    EXPECT_EQ(-1, p.unum());
    EXPECT_EQ(-1, p.type());
    EXPECT_FALSE(p.goalie());
    EXPECT_FALSE(p.pos().valid());
    EXPECT_FALSE(p.isPointing());
    EXPECT_FALSE(p.isTackling());
    EXPECT_FALSE(p.kicked());
    // The unset position shows as the largest double, cut to six digits by the stream. NEUTRAL
    // prints as r, so an r in the text does not prove that the side is known.
    EXPECT_EQ("Player (r -1) (1.79769e+308, 1.79769e+308) (0, 0) 0 0", printed(p));
}

TEST(GlobalPlayerObject, PrintsEveryMarkInItsPlace)
{
    // kept already points before the update, so its arm count goes from 1 to 2 while the direction
    // changes from 10 to 45; its tackle count goes from 0 to 1. The second printed angle is body
    // plus neck, 90 + 30 = 120.
    GlobalPlayerObject kept;
    kept.setArm(10.0);
    GlobalPlayerObject seen;
    seen.setTeam(LEFT, 1, true);
    seen.setPos(-49.5, 0.25);
    seen.setAngle(90.0, 30.0);
    seen.setArm(45.0);
    seen.setTackle();
    kept.update(seen);
    EXPECT_EQ("Player (l 1 g) (-49.5, 0.25) (0, 0) 90 120 arm:cycle=2dir=45 tackle=1",
              printed(kept));

    GlobalPlayerObject kicker;
    kicker.setTeam(RIGHT, 10, false);
    kicker.setPos(3.0, -4.0);
    kicker.setVel(0.5, 0.0);
    kicker.setAngle(-45.0, 0.0);
    kicker.setKick(true);
    EXPECT_EQ("Player (r 10) (3, -4) (0.5, 0) -45 -45 kicked", printed(kicker));
}

TEST(GlobalPlayerObject, AnglesAreNormalised)
{
    struct Case
    {
        double body, neck, arm;
        double want_body, want_face, want_arm;
    };
    // Both ends, -180 and 180, are kept as given. The face is body plus neck, normalised: 170 + 30
    // = 200 becomes -160, and 540 + 90 = 630 becomes -90.
    const Case cases[] = {
        {170.0, 30.0, 0.0, 170.0, -160.0, 0.0},
        {-170.0, -30.0, 190.0, -170.0, 160.0, -170.0},
        {180.0, 0.0, -180.0, 180.0, 180.0, -180.0},
        {540.0, 90.0, 360.0, 180.0, -90.0, 0.0},
    };
    for (const Case& c : cases) {
        GlobalPlayerObject p;
        p.setAngle(c.body, c.neck);
        p.setArm(c.arm);
        EXPECT_EQ(c.want_body, p.body().degree()) << c.body << ' ' << c.neck;
        EXPECT_EQ(c.want_face, p.face().degree()) << c.body << ' ' << c.neck;
        EXPECT_EQ(c.want_arm, p.pointtoAngle().degree()) << c.arm;
        EXPECT_EQ(1, p.pointtoCycle());
    }
}

TEST(GlobalPlayerObject, OnlyGoaliesGetTheDefaultType)
{
    GlobalPlayerObject goalie;
    goalie.setTeam(LEFT, 1, true);
    EXPECT_TRUE(goalie.goalie());
    EXPECT_EQ(0, goalie.type());

    GlobalPlayerObject field;
    field.setTeam(RIGHT, 5, false);
    EXPECT_FALSE(field.goalie());
    EXPECT_EQ(-1, field.type());
}

TEST(GlobalPlayerObject, UpdateCopiesTheObservationButNotTheType)
{
    GlobalPlayerObject kept;
    kept.setTeam(LEFT, 1, true);

    GlobalPlayerObject seen;
    seen.setTeam(RIGHT, 9, false);
    seen.setPos(10.0, -5.0);
    seen.setVel(0.3, 0.4);
    seen.setAngle(30.0, -60.0);
    kept.update(seen);

    EXPECT_EQ(RIGHT, kept.side());
    EXPECT_EQ(9, kept.unum());
    EXPECT_FALSE(kept.goalie());
    // Type 0 dates from when kept was a goalie and survives the update, although the goalie mark
    // itself is now false.
    EXPECT_EQ(0, kept.type());
    EXPECT_EQ(10.0, kept.pos().x);
    EXPECT_EQ(-5.0, kept.pos().y);
    EXPECT_EQ(0.3, kept.vel().x);
    EXPECT_EQ(0.4, kept.vel().y);
    EXPECT_EQ(30.0, kept.body().degree());
    EXPECT_EQ(-30.0, kept.face().degree());
}

TEST(GlobalPlayerObject, UpdateCountsRunsOfPointingAndTackling)
{
    GlobalPlayerObject kept;
    for (int i = 0; i < 3; ++i) {
        // The directions 0, 20 and 40 differ, yet they form one run of 3: only the presence of the
        // arm mark counts, and the last direction wins.
        kept.update(observed(true, 20.0 * i, false, true));
    }
    EXPECT_EQ(3, kept.pointtoCycle());
    EXPECT_EQ(40.0, kept.pointtoAngle().degree());
    EXPECT_EQ(3, kept.tackleCycle());

    // one observation without the marks ends both runs; the last direction stays
    kept.update(observed(false, 0.0, false, false));
    EXPECT_EQ(0, kept.pointtoCycle());
    EXPECT_FALSE(kept.isPointing());
    EXPECT_EQ(40.0, kept.pointtoAngle().degree());
    EXPECT_EQ(0, kept.tackleCycle());
    EXPECT_FALSE(kept.isTackling());

    kept.update(observed(true, -75.0, false, true));
    EXPECT_EQ(1, kept.pointtoCycle());
    EXPECT_EQ(-75.0, kept.pointtoAngle().degree());
    EXPECT_EQ(1, kept.tackleCycle());
}

TEST(GlobalPlayerObject, UpdateCopiesKickedBothWays)
{
    GlobalPlayerObject kept;
    kept.update(observed(false, 0.0, true, false));
    EXPECT_TRUE(kept.kicked());
    kept.update(observed(false, 0.0, false, false));
    EXPECT_FALSE(kept.kicked());
}
