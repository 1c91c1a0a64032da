// campaign_stats: its statistics against reference values computed elsewhere, the logs it
// reads, and the program's subcommands on small campaigns.
//
// The reference values come from SciPy 1.10 (Debian's python3-scipy) unless a comment names a
// published source: scipy.stats.binomtest(k, n).proportion_ci(method='wilson') for Wilson
// intervals (and, combined by Newcombe's formulas written out in Python, for the differences),
// scipy.stats.fisher_exact, scipy.stats.chi2_contingency(correction=False),
// scipy.stats.binomtest(k, n, 0.5) for McNemar's exact test, scipy.stats.mannwhitneyu, and
// numpy for the Hodges-Lehmann differences enumerated pair by pair.

#include "campaign_log.h"
#include "e2e/trainer_process.h"
#include "stats.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace campaignstats;

namespace {

// Absolute tolerance for shares, interval ends and p-values of moderate size. The reference
// literals carry about 16 digits, so 1e-9 forgives rounding in the last places but not a different
// formula. It is too coarse for very small p-values, which get a relative tolerance instead.
constexpr double TIGHT = 1e-9;

// The eleven columns of a single run's log, in the order row() fills them; the two must change
// together. A merged campaign log has the same columns behind "run,seed,", which the tests put in
// front of both header and rows.
const char* const RUN_HEADER = "drill,episode,setup_cycle,launch_cycle,end_cycle,cycles,outcome,"
                               "side,unum,launch_speed,launch_deviation";

//! a drill log row: an ended episode of the given length, or an open one for outcome "none"
std::string row(const std::string& drill, int episode, const std::string& outcome, long length)
{
    // The set-up cycle follows from the episode number, so rows of one run lie 100 cycles apart.
    // Episode 3 with length 10 and outcome goal gives "d,3,300,302,310,10,goal,l,1,2.5,0.5".
    const long setup = episode * 100L;
    std::ostringstream os;
    os << drill << ',' << episode << ',' << setup << ',' << setup + 2 << ',';
    if (outcome == "none") {
        // The five fields are end_cycle, cycles, outcome, side and unum. An open episode has none
        // of them, so the length argument is ignored here.
        os << "none,none,none,none,none";
    }
    else {
        os << setup + length << ',' << length << ',' << outcome << ",l,1";
    }
    // The row ends without a newline on purpose: the callers add "\n" or "\r\n", append an extra
    // column, or leave the row cut off as if it were still being written.
    os << ",2.5,0.5";
    return os.str();
}

// Takes its argument by value so that a literal list can be sorted and returned. The samples given
// to compareShift in these tests are in ascending order, either through this function or as
// written.
std::vector<std::int64_t> sorted(std::vector<std::int64_t> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Shares and their differences

TEST(CampaignStats, WilsonIntervalsMatchTheReference)
{
    // k successes out of n, then the expected ends of the interval. The cases with k = 0 and k = n
    // matter because one end must sit on 0 or 1 while the other keeps its width: 0 of 15 still
    // reaches z²/(n + z²) = 3.84/18.84 = 0.204.
    struct Case
    {
        std::int64_t k, n;
        double low, high;
    };
    const Case cases[] = {
        {7, 20, 0.1811918241010821, 0.5671457233147637},
        {0, 15, 0.0, 0.20388330103584862},
        {15, 15, 0.7961166989641515, 1.0},
    };
    for (const Case& c : cases) {
        const Interval w = wilson(c.k, c.n);
        // The estimate is the plain share and not the middle of the interval: 7 of 20 must give
        // 0.35, although the interval's middle is about 0.374.
        EXPECT_NEAR(static_cast<double>(c.k) / static_cast<double>(c.n), w.estimate, TIGHT);
        EXPECT_NEAR(c.low, w.low, TIGHT) << c.k << "/" << c.n;
        EXPECT_NEAR(c.high, w.high, TIGHT) << c.k << "/" << c.n;
    }
}

TEST(CampaignStats, DifferencesTestsAndTheirChoiceMatchTheReference)
{
    // Campaign A's counts come first, but the difference is B minus A: 48/80 against 56/70 gives
    // 0.8 - 0.6 = +0.2, and 30/40 against 10/40 gives -0.5. Swapping the sides would flip the sign
    // and exchange the ends.
    struct Case
    {
        std::int64_t k_a, n_a, k_b, n_b;
        double diff, low, high;
        ShareTest test;
        double p;
    };
    // The cases cover both sides of the choice of test. 0/20 against 4/20 expects only 4 x 20 / 40
    // = 2 successes in each group and goes to Fisher; 30/40 against 10/40 expects 20 in each cell
    // and goes to chi-square.
    const Case cases[] = {
        // Newcombe (1998), example (a), method 10: 56/70 - 48/80 = 0.2000, 0.0524 to 0.3339;
        // the p-value is the chi-square test's (every expected count above 21)
        {48, 80, 56, 70, 0.2, 0.052431472402364815, 0.3338726540369059, ShareTest::CHI_SQUARE,
         0.00804508136819658},
        // an expected count of 4.09: Fisher's exact test
        {2, 10, 7, 12, 0.38333333333333336, -0.023608127683753866, 0.6487582836979169,
         ShareTest::FISHER, 0.0990712074303406},
        {0, 20, 4, 20, 0.2, -0.0005091271200973191, 0.4160174322518936, ShareTest::FISHER,
         0.106029106029106},
        {300, 1000, 350, 1000, 0.05, 0.008944354538839523, 0.09082289395369857,
         ShareTest::CHI_SQUARE, 0.0169842005821306},
        {30, 40, 10, 40, -0.5, -0.6529172346892127, -0.28512493692576274, ShareTest::CHI_SQUARE,
         7.74421643104409e-06},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.k_a) + "/" + std::to_string(c.n_a) + " against " +
                     std::to_string(c.k_b) + "/" + std::to_string(c.n_b));
        const Interval d = newcombeDifference(c.k_a, c.n_a, c.k_b, c.n_b);
        EXPECT_NEAR(c.diff, d.estimate, TIGHT);
        EXPECT_NEAR(c.low, d.low, TIGHT);
        EXPECT_NEAR(c.high, d.high, TIGHT);
        // Which test was picked is checked apart from its p, since on one table the two tests give
        // different values and a wrong choice could otherwise pass for a numerical error.
        const TestResult t = compareShares(c.k_a, c.n_a, c.k_b, c.n_b);
        EXPECT_EQ(c.test, t.test);
        // The tolerance scales with the expected p. For the last case, p = 7.7e-06, it is about
        // 8e-13; an absolute 1e-9 would accept an error in the fourth digit there.
        EXPECT_NEAR(c.p, t.p, c.p * 1e-7);
    }
    // both tests on one table: Fisher 0.0125211297492092, chi-square 0.00804508136819658
    EXPECT_NEAR(0.0125211297492092, fisherExact(48, 80, 56, 70), 1e-12);
    EXPECT_NEAR(0.00804508136819658, chiSquare(48, 80, 56, 70), 1e-12);
    // The table has 9 successes among 22 trials, so the group of 10 expects 10 x 9 / 22 = 4.09 of
    // them, the smallest of the four cells.
    EXPECT_NEAR(4.0909090909, smallestExpectedCount(2, 10, 7, 12), 1e-9);
}

TEST(CampaignStats, HolmAdjustsInTheOrderGiven)
{
    // by hand: sorted 0.005 x4 = 0.02, 0.01 x3 = 0.03, 0.03 x2 = 0.06, 0.04 x1 = 0.04 -> 0.06
    const std::vector<double> adjusted = holm({0.01, 0.04, 0.03, 0.005});
    // The results stand at the places of their inputs, not in sorted order. The 0.04 gets 0.06
    // rather than its own product 0.04, because an adjusted value may not fall below that of a
    // smaller p.
    const std::vector<double> expected = {0.03, 0.06, 0.06, 0.02};
    // The size must stop the test when wrong, as the loop below indexes both vectors by the
    // expected one's length.
    ASSERT_EQ(expected.size(), adjusted.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(expected[i], adjusted[i], TIGHT) << i;
    }
    // Adjusted values stop at 1: 0.6 x 2 = 1.2 becomes 1, and 0.9 is then raised to the 1 before
    // it.
    EXPECT_EQ(std::vector<double>({1.0, 1.0}), holm({0.6, 0.9}));
    EXPECT_TRUE(holm({}).empty());
}

TEST(CampaignStats, PairedTestAndIntervalMatchTheReference)
{
    // Just the discordant counts are filled in, as McNemar's test rests on them alone. For 3
    // against 12, p is twice the binomial tail of at most 3 in 15: 2 x 576 / 32768 = 0.03515625.
    PairedCounts c;
    c.a_only = 3;
    c.b_only = 12;
    EXPECT_NEAR(0.03515625, mcnemarExact(c), TIGHT);
    // An even split is the case where doubling one tail overshoots: it would give about 1.18, so
    // the result has to stop at 1.
    c.a_only = 10;
    c.b_only = 10;
    EXPECT_NEAR(1.0, mcnemarExact(c), TIGHT);
    // All discordant pairs on one side: 2 x (1/2)^7 = 0.015625.
    c.a_only = 0;
    c.b_only = 7;
    EXPECT_NEAR(0.015625, mcnemarExact(c), TIGHT);
    // Without a discordant pair there is nothing to test, and p must be exactly 1.
    EXPECT_EQ(1.0, mcnemarExact(PairedCounts()));

    // Newcombe's method 10 for paired data, written out in Python over SciPy's Wilson bounds
    struct Case
    {
        PairedCounts counts;
        double diff, low, high;
    };
    // The second and third counts are a_only and b_only, and the four add up to the number of
    // pairs. The difference is again B minus A: (12 - 3) / 100 = 0.09 and (2 - 9) / 100 = -0.07.
    const Case cases[] = {
        {{40, 3, 12, 45}, 0.09, 0.01627071691750631, 0.1612451400278876},
        {{5, 9, 2, 84}, -0.07, -0.14251068601444347, -0.005218751977179262},
    };
    for (const Case& k : cases) {
        const Interval d = newcombePairedDifference(k.counts);
        EXPECT_NEAR(k.diff, d.estimate, TIGHT);
        EXPECT_NEAR(k.low, d.low, TIGHT);
        EXPECT_NEAR(k.high, d.high, TIGHT);
    }
}

// ---------------------------------------------------------------------------------------------
// Episode length

TEST(CampaignStats, LengthShiftWithTiesMatchesTheReference)
{
    // The value 40 occurs in both samples and several times within each. Such ties rule out the
    // exact distribution of U, so this pair drives the normal approximation. The sizes 15 and 14
    // give one median that is a value (35) and one halfway between two (41 and 44).
    const std::vector<std::int64_t> a =
        sorted({31, 40, 40, 52, 18, 27, 33, 40, 61, 25, 29, 35, 44, 40, 22});
    const std::vector<std::int64_t> b =
        sorted({38, 45, 40, 57, 29, 36, 50, 48, 70, 41, 33, 44, 52, 40});
    const ShiftResult r = compareShift(a, b);
    EXPECT_FALSE(r.exact);
    EXPECT_NEAR(0.0372421884039664, r.p, 1e-12); // mannwhitneyu(b, a, method='asymptotic')
    EXPECT_DOUBLE_EQ(35.0, r.median_a);
    EXPECT_DOUBLE_EQ(42.5, r.median_b);
    // numpy over all 210 differences b - a: median 9; k = 60 -> the 60th and 151st, 0 and 17
    EXPECT_DOUBLE_EQ(9.0, r.shift.estimate);
    EXPECT_TRUE(r.shift.bounded);
    // The ends are themselves observed differences between whole lengths, the k-th from below and
    // from above (151 = 210 + 1 - 60). So the lower end can land on 0 exactly even though p is
    // 0.037; the two need not agree at the edge.
    EXPECT_DOUBLE_EQ(0.0, r.shift.low);
    EXPECT_DOUBLE_EQ(17.0, r.shift.high);

    // the same samples the other way round: the shift changes sign, p stays
    const ShiftResult back = compareShift(b, a);
    // Exchanging the samples negates every difference, so the old upper end with its sign changed
    // becomes the new lower one: 0 to 17 turns into -17 to 0.
    EXPECT_DOUBLE_EQ(-9.0, back.shift.estimate);
    EXPECT_DOUBLE_EQ(-17.0, back.shift.low);
    EXPECT_DOUBLE_EQ(0.0, back.shift.high);
    EXPECT_NEAR(r.p, back.p, 1e-12);
}

TEST(CampaignStats, SmallSamplesWithoutTiesAreExact)
{
    // Five and six values without a repeat, so U can be counted out over the C(11, 5) = 462
    // splits. The p below is 24/462, and the interval takes the 4th difference from either end of
    // the 5 x 6 = 30.
    const std::vector<std::int64_t> a = sorted({12, 15, 9, 20, 17});
    const std::vector<std::int64_t> b = sorted({22, 19, 25, 14, 28, 30});
    const ShiftResult r = compareShift(a, b);
    EXPECT_TRUE(r.exact);
    EXPECT_NEAR(0.051948051948052, r.p, 1e-12); // mannwhitneyu(b, a, method='exact')
    // U's distribution enumerated over all 462 splits in Python: k = 4, differences 4th and
    // 27th of 30
    EXPECT_DOUBLE_EQ(9.0, r.shift.estimate);
    EXPECT_DOUBLE_EQ(-1.0, r.shift.low);
    EXPECT_DOUBLE_EQ(16.0, r.shift.high);

    // two against two: no 95 % interval exists
    const ShiftResult tiny = compareShift({1, 2}, {3, 4});
    // Two values against two split in just 6 ways, so even the most extreme order has p = 2/6. No
    // pair of differences reaches 95 % coverage, and bounded is the flag that says so; the
    // interval's ends are then not to be read.
    EXPECT_FALSE(tiny.shift.bounded);
    EXPECT_NEAR(1.0 / 3.0, tiny.p, TIGHT);
}

TEST(CampaignStats, MedianIntervalUsesTheBinomialRanks)
{
    // The i-th value is 10 i, so an interval end shows its rank directly: 60 is the 6th value and
    // 150 the 15th. The median lies between the 10th and 11th, at 105.
    std::vector<std::int64_t> twenty;
    for (int i = 1; i <= 20; ++i) {
        twenty.push_back(i * 10);
    }
    // the textbook ranks for 20 values: 6th and 15th (coverage 95.9 %)
    const Interval m = medianInterval(twenty);
    EXPECT_TRUE(m.bounded);
    EXPECT_DOUBLE_EQ(105.0, m.estimate);
    EXPECT_DOUBLE_EQ(60.0, m.low);
    EXPECT_DOUBLE_EQ(150.0, m.high);
    // Six values are the fewest that allow a 95 % interval. From smallest to largest, five values
    // cover the median with probability 1 - 2/32 = 93.75 %, six with 1 - 2/64 = 96.9 %.
    EXPECT_FALSE(medianInterval({1, 2, 3, 4, 5}).bounded);
    EXPECT_TRUE(medianInterval({1, 2, 3, 4, 5, 6}).bounded);
}

// ---------------------------------------------------------------------------------------------
// Sample sizes

TEST(CampaignStats, SampleSizesMatchTheFormulas)
{
    // Python: 1376.30 for 30 % against 35 %, 1250.72 against 25 %, 616.21 for 97 % against
    // 92 % at alpha 0.01 and power 0.9
    EXPECT_EQ(1377, episodesTwoShares(0.30, 0.35, 0.05, 0.8));
    // Sizes are rounded up, so that the asked power is met: 1250.72 becomes 1251 and 616.21
    // becomes 617. A drop of 5 points from 30 % needs fewer episodes than a rise, because a share
    // of 25 % varies less than one of 35 %.
    EXPECT_EQ(1251, episodesTwoShares(0.30, 0.25, 0.05, 0.8));
    EXPECT_EQ(617, episodesTwoShares(0.97, 0.92, 0.01, 0.9));
    // Connor: 625.55 for 20 % discordant pairs, 1379.04 for 44 %
    EXPECT_EQ(626, pairsMcNemar(0.20, 0.05, 0.05, 0.8));
    // The first argument is the share of discordant pairs, the second the difference to detect.
    // More discordance means more noise around the same difference, hence more pairs.
    EXPECT_EQ(1380, pairsMcNemar(0.44, 0.05, 0.05, 0.8));
}

// ---------------------------------------------------------------------------------------------
// Verdicts

TEST(CampaignStats, VerdictLinesReadAtAGlance)
{
    // Intervals hold fractions while the verdict speaks in points: 0.061 is printed as 6.1.
    Interval up;
    up.estimate = 0.061;
    up.low = 0.023;
    up.high = 0.098;
    EXPECT_EQ("goal: B higher by 6.1 points (95 % 2.3 to 9.8), p = 0.002",
              shareVerdict("goal", up, 0.002));
    Interval down;
    // For a negative difference the word "lower" carries the sign. The numbers are printed as
    // magnitudes and the ends change places, so -0.098 to -0.023 reads "2.3 to 9.8".
    down.estimate = -0.061;
    down.low = -0.098;
    down.high = -0.023;
    EXPECT_EQ("goal: B lower by 6.1 points (95 % 2.3 to 9.8), p < 0.001",
              shareVerdict("goal", down, 0.0004));
    Interval none;
    // With no difference shown, the line keeps the signs, since the interval lies on both sides of
    // 0. The escaped bytes in the expected text are the UTF-8 minus sign of "B − A"; the numbers
    // themselves use the plain hyphen.
    none.estimate = 0.012;
    none.low = -0.02;
    none.high = 0.044;
    EXPECT_EQ(
        "goal: no difference shown (B \xe2\x88\x92 A = 1.2 points, 95 % -2.0 to 4.4, p = 0.41)",
        shareVerdict("goal", none, 0.41));
    // significant before the adjustment is not enough: the caller passes the adjusted p
    EXPECT_EQ(0u, shareVerdict("goal", up, 0.06).find("goal: no difference shown"));

    ShiftResult longer;
    longer.shift.estimate = 4;
    longer.shift.low = 2;
    longer.shift.high = 6;
    longer.p = 0.003;
    EXPECT_EQ("length: B longer by 4 cycles (95 % 2 to 6), p = 0.003", lengthVerdict(longer));
    // One object is changed step by step from here on. A shift of exactly one must read "1 cycle",
    // not "1 cycles", and a negative one becomes "shorter" with its ends swapped.
    longer.shift.estimate = -1;
    longer.shift.low = -1.5;
    longer.shift.high = -0.5;
    EXPECT_EQ("length: B shorter by 1 cycle (95 % 0.5 to 1.5), p = 0.003", lengthVerdict(longer));
    // The same interval with a p above 0.05: the signs come back and the ends return to their own
    // order, as for shares.
    longer.p = 0.2;
    EXPECT_EQ(
        "length: no difference shown (B \xe2\x88\x92 A = -1 cycle, 95 % -1.5 to -0.5, p = 0.20)",
        lengthVerdict(longer));
}

TEST(CampaignStats, SameCountsShowNoDifferenceAndClearlyDifferentOnesDo)
{
    // The counts 0 and 400 leave a whole column of the table empty, so its expected counts are 0.
    // p must still come out as 1 and not as the result of a division by zero.
    for (const std::int64_t k : {0, 3, 150, 400}) {
        const TestResult t = compareShares(k, 400, k, 400);
        EXPECT_NEAR(1.0, t.p, 1e-9) << k;
        const Interval d = newcombeDifference(k, 400, k, 400);
        EXPECT_EQ(0.0, d.estimate);
        // The interval may touch 0 but not exclude it when both shares are equal.
        EXPECT_LE(d.low, 0.0);
        EXPECT_GE(d.high, 0.0);
        EXPECT_EQ(0u, shareVerdict("goal", d, t.p).find("goal: no difference shown"));
    }
    // 30 % against 45 %, the counterpart to the loop above: p is tiny, the interval lies wholly
    // above 0 and the verdict names 15.0 points.
    const TestResult t = compareShares(120, 400, 180, 400);
    const Interval d = newcombeDifference(120, 400, 180, 400);
    EXPECT_LT(t.p, 1e-4);
    EXPECT_GT(d.low, 0.0);
    EXPECT_EQ(0u, shareVerdict("goal", d, t.p).find("goal: B higher by 15.0 points"));

    const std::vector<std::int64_t> lengths = {10, 12, 12, 15, 20, 22, 30, 31, 40, 41, 55};
    // A sample with ties compared with itself: U sits exactly at its mean, so p is 1, and the
    // differences balance around 0.
    const ShiftResult same = compareShift(lengths, lengths);
    EXPECT_DOUBLE_EQ(0.0, same.shift.estimate);
    EXPECT_NEAR(1.0, same.p, 1e-12);
}

// ---------------------------------------------------------------------------------------------
// Logs

TEST(CampaignStats, ReadsCampaignAndRunLogs)
{
    std::istringstream merged(
        std::string("run,seed,") + RUN_HEADER + "\n" + "0,7," + row("d", 1, "goal", 10) + "\n" +
        "0,7," + row("d", 2, "interrupted", 30) + "\r\n\n" + "1,8," +
        row("d", 1, "keeper_hold", 12) + "\n" + "1,8," + row("d", 2, "none", 0) + "\n");
    CampaignLog log;
    std::string error;
    ASSERT_TRUE(readCampaignLog(merged, "m.csv", log, error)) << error;
    EXPECT_TRUE(log.merged);
    EXPECT_EQ("d", log.drill);
    // Names are kept in order of first appearance, and an episode's outcome is an index into them.
    // Interrupted and open episodes get the marks INTERRUPTED and OPEN instead and add no name.
    EXPECT_EQ(std::vector<std::string>({"goal", "keeper_hold"}), log.names);
    // Stops the test here if the count is wrong, since the checks below index the episodes.
    ASSERT_EQ(4u, log.episodes.size());
    EXPECT_EQ(0, log.episodes[0].outcome);
    EXPECT_EQ(10, log.episodes[0].length);
    EXPECT_EQ(INTERRUPTED, log.episodes[1].outcome);
    EXPECT_EQ(1, log.episodes[2].run);
    EXPECT_EQ(5, log.episodes[2].line); // the blank line counts
    EXPECT_EQ(OPEN, log.episodes[3].outcome);

    std::istringstream plain(std::string(RUN_HEADER) + "\n" + row("d", 1, "goal", 10) + "\n");
    CampaignLog run;
    ASSERT_TRUE(readCampaignLog(plain, "r.csv", run, error)) << error;
    EXPECT_FALSE(run.merged);
    // A single run's log has no run column, so its episodes belong to run 0.
    EXPECT_EQ(0, run.episodes[0].run);

    struct Bad
    {
        std::string text;
        std::string error;
    };
    const Bad bad[] = {
        {"", "b.csv: empty, not even the header row"},
        {"episode,reset_cycle\n", "b.csv:1: not an episode log"},
        {std::string(RUN_HEADER) + "\n" + row("d", 1, "goal", 10) + "\n" + row("e", 2, "goal", 10),
         "b.csv:3: drill: e where the rows above are d"},
        {std::string("run,seed,") + RUN_HEADER + "\nx,7," + row("d", 1, "goal", 10),
         "b.csv:2: run: a run number expected"},
        {std::string("run,seed,") + RUN_HEADER + "\n0," + row("d", 1, "goal", 10),
         "b.csv:2: seed: a number expected"},
        {std::string(RUN_HEADER) + "\n" + row("d", 1, "goal", 10) + ",extra",
         "b.csv:2: more than 11 columns"},
    };
    for (const Bad& b : bad) {
        std::istringstream in(b.text);
        CampaignLog l;
        EXPECT_FALSE(readCampaignLog(in, "b.csv", l, error)) << b.text;
        EXPECT_EQ(0u, error.find(b.error)) << error;
    }
}

TEST(CampaignStats, OutcomesInTheCheckOrder)
{
    // checkOrder returns indices into the list it was given, which the loop maps back to names. A
    // name it has no place for, here custom, comes after the known outcomes but before stopped,
    // which stays last.
    const std::vector<std::string> names = {"stopped",   "keeper_hold", "out_of_time", "goal",
                                            "untouched", "custom",      "captured"};
    std::vector<std::string> ordered;
    for (const int i : checkOrder(names)) {
        ordered.push_back(names[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(std::vector<std::string>({"goal", "captured", "untouched", "out_of_time",
                                        "keeper_hold", "custom", "stopped"}),
              ordered);
}

TEST(CampaignStats, LiveCountsTakeWholeLinesOnly)
{
    const std::string text = std::string(RUN_HEADER) + "\n" + row("d", 1, "goal", 10) + "\n" +
                             row("d", 2, "interrupted", 10) + "\n" + "garbage,row\n" +
                             row("d", 3, "goal", 10) + "\r\n" + row("d", 4, "none", 0) + "\n" +
                             row("d", 5, "captured", 10); // being written
    LiveCounts counts;
    countLiveText(text.data(), text.size(), counts);
    // Episodes 1 to 4 count. The garbage line is passed over without stopping the count, and
    // episode 5 has no newline yet, so captured does not appear among the outcomes below.
    EXPECT_EQ(4, counts.rows);
    EXPECT_EQ(1, counts.interrupted);
    EXPECT_EQ(1, counts.open);
    ASSERT_EQ(1u, counts.outcomes.size());
    EXPECT_EQ("goal", counts.outcomes[0].first);
    EXPECT_EQ(2, counts.outcomes[0].second);

    // the header itself still being written, or another file: nothing
    LiveCounts none;
    // The first 20 bytes end within a column name, at "drill,episode,setup_", as a reader would
    // find them while the header is being written.
    countLiveText(RUN_HEADER, 20, none);
    const std::string other = "episode,reset_cycle\n1,2\n";
    countLiveText(other.data(), other.size(), none);
    EXPECT_EQ(0, none.rows);
}

// ---------------------------------------------------------------------------------------------
// The program

#ifdef BRELA_CAMPAIGN_STATS

namespace {

//! a folder for a test's campaigns, removed with all it holds
class Workspace
{
private:
    // Stays empty when mkdtemp fails, which is how the destructor knows that there is nothing to
    // remove.
    std::string M_path;

    // Works from the bottom up, because rmdir takes away only an empty folder. A path that does
    // not open as a folder is removed as a file.
    static void removeAll(const std::string& path)
    {
        if (DIR* dir = ::opendir(path.c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                // Without this test the recursion would enter the folder itself again through "."
                // and climb out of the workspace through "..".
                if (name != "." && name != "..") {
                    removeAll(path + "/" + name);
                }
            }
            ::closedir(dir);
            ::rmdir(path.c_str());
            return;
        }
        std::remove(path.c_str());
    }

public:
    Workspace()
    {
        // A writable array rather than a pointer to a literal: mkdtemp replaces the X's in place
        // with the name it has created.
        char dir_template[] = "/tmp/brela_stats_XXXXXX";
        if (::mkdtemp(dir_template)) {
            M_path = dir_template;
        }
    }
    ~Workspace()
    {
        if (!M_path.empty()) {
            removeAll(M_path);
        }
    }
    // A copy would hold the same path, and the first of the two to go would delete the folder
    // under the other.
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // The name may lead into a subfolder, as in "b/same-starts"; that folder must exist before
    // something is written there.
    std::string path(const std::string& name) const { return M_path + "/" + name; }

    /*!
      A merged campaign log in folder name: runs of `per_run` episodes of drill, whose
      outcomes cycle through pattern (one letter an episode: g goal, c captured, o
      out_of_bounds, i interrupted); the lengths go 10, 11, ... 29 and again, plus shift.
    */
    std::string campaign(const std::string& name, const std::string& drill, int runs, int per_run,
                         const std::string& pattern, long shift = 0) const
    {
        const std::string dir = path(name);
        ::mkdir(dir.c_str(), 0777);
        std::ofstream out(dir + "/episodes.csv");
        out << "run,seed," << RUN_HEADER << "\n";
        // Counts episodes over the whole campaign and is not reset between runs, so the pattern
        // and the lengths carry on from one run to the next. Each run has the same mix of outcomes
        // only if per_run is a multiple of the pattern's length.
        int i = 0;
        for (int r = 0; r < runs; ++r) {
            // Episode numbers start again at 1 in every run, so only run and episode together
            // identify an episode; pairing relies on this.
            for (int e = 1; e <= per_run; ++e, ++i) {
                // The pattern must not be empty, as its size is the divisor.
                const char c = pattern[static_cast<std::size_t>(i) % pattern.size()];
                const std::string outcome = c == 'g'   ? "goal"
                                            : c == 'c' ? "captured"
                                            : c == 'i' ? "interrupted"
                                                       : "out_of_bounds";
                // Lengths repeat every 20 episodes: i = 0 gives 10, i = 19 gives 29 and i = 20
                // gives 10 again. With a shift of 5 they run from 15 to 34.
                out << r << ',' << 7 + r << ',' << row(drill, e, outcome, 10 + i % 20 + shift)
                    << "\n";
            }
        }
        return dir;
    }

    void write(const std::string& name, const std::string& text) const
    {
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before a test starts the program. An existing file is replaced.
        std::ofstream(path(name)) << text;
    }
};

struct Result
{
    int status = -1;
    std::string out;
    std::vector<std::string> err;
};

// Runs the program to its end and collects its exit status, its output and its error lines.
// BRELA_CAMPAIGN_STATS holds the path of the program.
Result run(const std::vector<std::string>& args)
{
    e2e::TrainerProcess p(BRELA_CAMPAIGN_STATS, args);
    Result r;
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that returns a Result.
    EXPECT_TRUE(p.wait(60000)) << "campaign_stats did not end";
    r.status = p.exitStatus();
    r.out = p.out();
    r.err = p.errLines();
    return r;
}

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : brela_test::splitLines(text)) {
        if (brela_test::startsWith(line, prefix)) {
            found.push_back(line);
        }
    }
    return found;
}

} // namespace

TEST(CampaignStatsProgram, ACampaignComparedWithItselfShowsNoDifference)
{
    Workspace w;
    // Eight letters repeated 50 times over 400 episodes: 100 goal, 100 captured, 150 out_of_bounds
    // and 50 interrupted. With the interrupted ones left out, the shares are taken of 350, so goal
    // is 100/350 = 0.2857.
    const std::string a = w.campaign("a", "shot", 4, 100, "gcoogcoi");
    const Result r = run({"compare", a, a, "--out", w.path("out")});
    ASSERT_EQ(0, r.status) << (r.err.empty() ? "" : r.err.front());
    for (const std::string name : {"goal", "captured", "out_of_bounds"}) {
        const std::vector<std::string> v = linesStartingWith(r.out, name + ": ");
        ASSERT_EQ(1u, v.size()) << name;
        EXPECT_EQ(0u, v[0].find(name + ": no difference shown (B \xe2\x88\x92 A = 0.0 points"))
            << v[0];
    }
    const std::vector<std::string> length = linesStartingWith(r.out, "length: ");
    ASSERT_EQ(1u, length.size());
    EXPECT_EQ(0u, length[0].find("length: no difference shown (B \xe2\x88\x92 A = 0 cycles"));
    // 50 interrupted episodes are counted apart, out of every share
    EXPECT_NE(std::string::npos, r.out.find("350 ended episodes from 4 runs; left out: 50 "
                                            "interrupted, 0 open"));
    EXPECT_TRUE(linesStartingWith(r.out, "warning:").empty());
    // What is printed and what is saved must be the same text, byte for byte.
    EXPECT_EQ(r.out, brela_test::fileContents(w.path("out/compare.txt")));

    const std::vector<std::string> csv =
        brela_test::splitLines(brela_test::fileContents(w.path("out/compare.csv")));
    ASSERT_EQ(5u, csv.size()); // header, 3 outcomes, length
    EXPECT_EQ(0u, csv[0].find("name,n_a,count_a,share_a,low_a,high_a,n_b,count_b,share_b,low_b,"
                              "high_b,diff,diff_low,diff_high,test,p,p_holm,pairs,"));
    EXPECT_EQ(0u, csv[1].find("goal,350,100,0.2857142857,"));
    // A length has no count of successes, so that column holds none while the row keeps the
    // table's layout.
    EXPECT_EQ(0u, csv[4].find("length,350,none,"));
    const std::string dat = brela_test::fileContents(w.path("out/compare.dat"));
    EXPECT_EQ(4u, linesStartingWith(dat, "#").size());
    const std::vector<std::string> oob = linesStartingWith(dat, "out_of_bounds ");
    ASSERT_EQ(1u, oob.size());
    std::istringstream fields(oob[0]);
    std::string name;
    double a_share = 0, a_low = 0, a_high = 0, b_share = 0, b_low = 0, b_high = 0;
    fields >> name >> a_share >> a_low >> a_high >> b_share >> b_low >> b_high;
    // The plot data are in percent, 42.857 here, and rounded when written, hence the wide
    // tolerance.
    EXPECT_NEAR(100.0 * 150 / 350, a_share, 1e-3);
    EXPECT_LT(a_low, a_share);
    // Exact equality is sound here: both sides come from the same log, so their printed digits
    // must agree.
    EXPECT_EQ(std::vector<double>({a_share, a_low, a_high}),
              std::vector<double>({b_share, b_low, b_high}));
    // The picture is checked only where the shell finds gnuplot, so the test also passes on
    // machines without it.
    e2e::TrainerProcess probe("/bin/sh", {"-c", "command -v gnuplot"});
    if (probe.wait(30000) && probe.exitStatus() == 0) {
        EXPECT_EQ(0u, brela_test::fileContents(w.path("out/compare.png")).find("\x89PNG"));
    }
}

TEST(CampaignStatsProgram, ClearlyDifferentCampaignsAreToldApart)
{
    Workspace w;
    // A: goal 1 in 4; B: goal 1 in 2, and 5 cycles longer
    const std::string a = w.campaign("a", "shot", 2, 200, "gcoo");
    const std::string b = w.campaign("b", "shot", 2, 200, "gcgo", 5);
    // A is named by its folder and B by its log file; both forms must be accepted. Captured has
    // the same share in both patterns, so it also shows that a real difference elsewhere does not
    // spill over to it.
    const Result r = run({"compare", a, b + "/episodes.csv", "--out", w.path("out")});
    ASSERT_EQ(0, r.status);
    const std::vector<std::string> goal = linesStartingWith(r.out, "goal: ");
    ASSERT_EQ(1u, goal.size());
    EXPECT_EQ(0u, goal[0].find("goal: B higher by 25.0 points (95 % ")) << goal[0];
    EXPECT_EQ(0u, linesStartingWith(r.out, "out_of_bounds: ")[0].find(
                      "out_of_bounds: B lower by 25.0 points"));
    EXPECT_EQ(0u, linesStartingWith(r.out, "captured: ")[0].find("captured: no difference shown"));
    EXPECT_EQ(0u, linesStartingWith(r.out, "length: ")[0].find("length: B longer by 5 cycles"));
}

TEST(CampaignStatsProgram, PairsWhenBReplayedA)
{
    Workspace w;
    const std::string a = w.campaign("a", "shot", 2, 40, "gcoo");
    const std::string b = w.campaign("b", "shot", 2, 40, "ggoo");
    // without the file: independent, unless asked; with it, naming A: pairs by (run, episode)
    Result r = run({"compare", a, b, "--out", w.path("out")});
    ASSERT_EQ(0, r.status);
    EXPECT_EQ(std::string::npos, r.out.find("paired"));
    // The option alone is enough to pair the campaigns, without a same-starts file.
    r = run({"compare", a, b, "--out", w.path("out"), "--paired"});
    ASSERT_EQ(0, r.status);
    EXPECT_NE(std::string::npos, r.out.find("paired: --paired")) << r.out;
    // The file first names B itself. A file that names some campaign other than A must not lead to
    // pairing, and the output has to say why.
    w.write("b/same-starts", w.path("b") + "\n");
    r = run({"compare", a, b, "--out", w.path("out")});
    ASSERT_EQ(0, r.status);
    EXPECT_NE(std::string::npos, r.out.find("note: " + b + "/same-starts names " + b +
                                            ", not A: compared as independent campaigns"))
        << r.out;
    // A relative path, which must be resolved against B's folder and not the directory the program
    // runs in.
    w.write("b/same-starts", "../a\n");
    r = run({"compare", a, b, "--out", w.path("out")});
    ASSERT_EQ(0, r.status);
    EXPECT_NE(std::string::npos, r.out.find("paired: B replayed A's set-ups"));
    // every captured of A is a goal of B: 20 discordant pairs one way, McNemar 2^-19
    // the verdicts of both analyses
    EXPECT_EQ(2u, linesStartingWith(r.out, "goal: B higher by 25.0 points").size()) << r.out;
    const std::vector<std::string> csv =
        brela_test::splitLines(brela_test::fileContents(w.path("out/compare.csv")));
    // The fields are 80 pairs, 20 with a goal in both, 0 in A only, 20 in B only, 40 in neither,
    // and the difference (20 - 0) / 80 = 0.25. The p is 2 x (1/2)^20 = 1.907e-06.
    EXPECT_NE(std::string::npos, csv[1].find(",80,20,0,20,40,0.25,")) << csv[1];
    EXPECT_NE(std::string::npos, csv[1].find(",mcnemar-exact,1.907348633e-06,")) << csv[1];

    // the same episode twice cannot be paired
    w.write("b/episodes.csv", std::string("run,seed,") + RUN_HEADER + "\n0,7," +
                                  row("shot", 1, "goal", 10) + "\n0,7," +
                                  row("shot", 1, "goal", 10) + "\n");
    r = run({"compare", a, b, "--out", w.path("out")});
    EXPECT_EQ(2, r.status);
    ASSERT_EQ(1u, r.err.size());
    EXPECT_EQ("campaign_stats: " + b +
                  "/episodes.csv:3: episode 1 of run 0 appears twice: the "
                  "episodes cannot be paired",
              r.err[0]);
}

TEST(CampaignStatsProgram, RunsThatDisagreeAreWarnedOf)
{
    Workspace w;
    const std::string a = w.campaign("a", "shot", 3, 100, "gcoo");
    // run 2 of B scores far more often than its five other runs
    const std::string b = w.path("b");
    ::mkdir(b.c_str(), 0777);
    // Written by hand, because campaign() spreads one pattern over all runs and cannot make a
    // single run stand out.
    std::ofstream out(b + "/episodes.csv");
    out << "run,seed," << RUN_HEADER << "\n";
    for (int r = 0; r < 6; ++r) {
        for (int e = 1; e <= 100; ++e) {
            // Run 2 scores in 75 of its 100 episodes, the other five runs in 25 each. The rest are
            // captured, so both outcomes of run 2 are out of line.
            const bool goal = r == 2 ? e % 4 != 0 : e % 4 == 0;
            out << r << ',' << 7 + r << ',' << row("shot", e, goal ? "goal" : "captured", 12)
                << "\n";
        }
    }
    // The stream lives to the end of the test, so it must be closed here or the program could read
    // a log whose last rows are still in the buffer.
    out.close();
    const Result r = run({"compare", a, b, "--out", w.path("out")});
    ASSERT_EQ(0, r.status);
    const std::vector<std::string> warnings = linesStartingWith(r.out, "warning: ");
    // One warning covers both outcomes of B's odd run, and A, whose runs are all alike, gets none.
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ(0u, warnings[0].find("warning: B's runs disagree with each other"));
    EXPECT_NE(std::string::npos, warnings[0].find("1 of 6 runs: run 2 goal 75.0 % ("))
        << warnings[0];
    EXPECT_NE(std::string::npos, warnings[0].find("run 2 captured 25.0 % (")) << warnings[0];
    EXPECT_EQ(std::string::npos, warnings[0].find("run 0")) << warnings[0];
}

TEST(CampaignStatsProgram, BadInputIsOneLineAndStatus2)
{
    Workspace w;
    const std::string a = w.campaign("a", "shot", 1, 20, "gc");
    const std::string other = w.campaign("other", "pass", 1, 20, "gc");
    w.write("bad.csv", std::string(RUN_HEADER) + "\n" + row("shot", 1, "goal", 10) + "\n" +
                           row("shot", 2, "go al", 10) + "\n");
    ::mkdir(w.path("empty").c_str(), 0777);
    struct Case
    {
        std::vector<std::string> args;
        std::string error;
    };
    // Each command line stands beside the start of its message. Units differ between options:
    // --baseline and --detect are in percent and points, whereas --power is a fraction, so 80 is
    // refused. "30x" and "nan" check that a number must be read to its end and be a real one.
    const Case cases[] = {
        {{"compare", a, w.path("missing"), "--out", w.path("out")},
         w.path("missing") + ": no such file or folder"},
        {{"compare", a, w.path("empty"), "--out", w.path("out")},
         w.path("empty") + ": no episodes.csv in the folder"},
        {{"compare", w.path("bad.csv"), a, "--out", w.path("out")},
         w.path("bad.csv") + ":3: outcome: a name or none expected"},
        {{"compare", a, other, "--out", w.path("out")},
         "A (" + a + "/episodes.csv) is drill shot and B (" + other +
             "/episodes.csv) is drill pass"},
        {{"compare", a, a}, "compare needs two campaigns and --out DIR"},
        {{"plan", "--baseline", "30"}, "plan needs --baseline PCT and --detect POINTS"},
        {{"plan", "--baseline", "30x", "--detect", "5"}, "bad value '30x' for --baseline"},
        {{"plan", "--baseline", "30", "--detect", "-5"}, "bad value '-5' for --detect"},
        {{"plan", "--baseline", "30", "--detect", "5", "--power", "80"},
         "bad value '80' for --power"},
        {{"plan", "--baseline", "30", "--detect", "5", "--alpha", "nan"},
         "bad value 'nan' for --alpha"},
        {{"plan", "--baseline", "30", "--detect", "5", "--paired", "--discordance", "3"},
         "bad value '3' for --discordance"},
        {{"plan", "--baseline", "30", "--detect", "5", "--discordance", "30"},
         "--discordance goes with --paired"},
        {{"precision", a, "--target", "0"}, "bad value '0' for --target"},
        {{"progress", w.path("missing"), "--runs", "3"}, w.path("missing") + ": no such folder"},
        {{"progress", a, "--runs", "0"}, "bad value '0' for --runs"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
    };
    for (const Case& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(2, r.status) << c.error;
        // Exactly one line, so a failure prints neither a usage text nor a second message after
        // it.
        ASSERT_EQ(1u, r.err.size()) << c.error;
        EXPECT_EQ(0u, r.err[0].find("campaign_stats: " + c.error)) << r.err[0];
    }
}

TEST(CampaignStatsProgram, PlanPrecisionAndProgress)
{
    // the paragraph is wrapped: read as one line
    auto oneLine = [](std::string text) {
        std::replace(text.begin(), text.end(), '\n', ' ');
        return text;
    };
    // Neither --alpha nor --power is given. The answer equals episodesTwoShares(0.30, 0.35, 0.05,
    // 0.8), so the defaults are 0.05 and 0.8.
    Result r = run({"plan", "--baseline", "30", "--detect", "5"});
    ASSERT_EQ(0, r.status);
    r.out = oneLine(r.out);
    EXPECT_NE(std::string::npos, r.out.find("need 1,377 ended episodes each")) << r.out;
    r = run({"plan", "--baseline", "30", "--detect", "5", "--paired", "--discordance", "20"});
    ASSERT_EQ(0, r.status);
    r.out = oneLine(r.out);
    EXPECT_NE(std::string::npos, r.out.find("needs 626 ended episodes")) << r.out;

    Workspace w;
    // 300 ended episodes, goal 1 in 3: Wilson 28.24 to 38.85 %, half-width 5.30 points (SciPy)
    const std::string a = w.campaign("a", "shot", 3, 100, "gccgoo");
    // Each of the three outcomes fills a third of the 300 episodes. The widest half-width, 5.30
    // points, is within a target of 6 but not of 5.
    r = run({"precision", a, "--target", "6"});
    EXPECT_EQ(0, r.status);
    const std::vector<std::string> lines = brela_test::splitLines(r.out);
    // One line for each of the three outcomes, then the episodes left out, then the verdict.
    ASSERT_EQ(5u, lines.size()) << r.out;
    EXPECT_EQ(0u, lines[0].find("outcome=goal count=100 episodes=300 share=33.33 low=28.24 "
                                "high=38.85 half_width=5.30"))
        << lines[0];
    EXPECT_EQ("left_out interrupted=0 open=0", lines[3]);
    EXPECT_EQ("precision: reached", lines[4]);
    r = run({"precision", a + "/episodes.csv", "--target", "5"});
    // A missed target has a status of its own, apart from 0 for reached and 2 for bad input, so a
    // script can decide on it without reading the text.
    EXPECT_EQ(1, r.status);
    // The literal is split after \xb1 because a hex escape takes in all hex digits that follow;
    // the 5 would otherwise become part of it. The two bytes are the UTF-8 plus-minus sign.
    EXPECT_EQ("precision: not reached (widest: goal \xc2\xb1"
              "5.3 points)",
              brela_test::splitLines(r.out).back());

    // a campaign of 3 runs under way: one done, one running with a row being written, one
    // waiting
    const std::string dir = w.path("live");
    ::mkdir(dir.c_str(), 0777);
    w.write("live/campaign.conf", "# settings\ndeclare -g -- episodes=\"4\"\n");
    ::mkdir((dir + "/run-0000").c_str(), 0777);
    ::mkdir((dir + "/run-0001").c_str(), 0777);
    w.write("live/run-0000/status", "ok 1\n");
    // With run 1's single goal this makes 3 goals and 1 captured, the 4 episodes and 75.0 %
    // expected below. The interrupted episode is not among them.
    w.write("live/run-0000/episodes.csv",
            std::string(RUN_HEADER) + "\n" + row("shot", 1, "goal", 10) + "\n" +
                row("shot", 2, "captured", 10) + "\n" + row("shot", 3, "goal", 10) + "\n" +
                row("shot", 4, "interrupted", 10) + "\n");
    w.write("live/run-0001/status", "running 1\n");
    // The second row breaks off in the middle of a field and must be left out of the count. Run 2
    // has no folder at all, which makes it the waiting one.
    w.write("live/run-0001/episodes.csv",
            std::string(RUN_HEADER) + "\n" + row("shot", 1, "goal", 10) + "\nshot,2,20");
    r = run({"progress", dir, "--runs", "3"});
    ASSERT_EQ(0, r.status);
    EXPECT_EQ(0u, r.out.find("runs 1/3 done, 0 failed, 1 running; 4 episodes: goal 75.0 % ("))
        << r.out;
    EXPECT_EQ(1u, brela_test::splitLines(r.out).size());
    r = run({"progress", dir, "--runs", "3", "--tty"});
    ASSERT_EQ(0, r.status);
    const std::vector<std::string> block = brela_test::splitLines(r.out);
    ASSERT_EQ(7u, block.size()) << r.out; // blank, runs, episodes, 2 outcomes, time; the tail
    // The sequence clears the rest of the line, so that a redraw leaves no remains of longer text
    // printed there before.
    EXPECT_EQ("\x1b[K", block[0]);
    EXPECT_EQ(0u, block[1].find("campaign " + dir +
                                ": 1 of 3 runs done, 0 failed, 1 running, "
                                "1 waiting"));
    // Six lines up matches the six lines printed before this tail, which has no newline of its
    // own. If the block gains or loses a line, the number must follow, or the next redraw lands in
    // the wrong place.
    EXPECT_EQ("\x1b[J\x1b[6A", block[6]); // clears below and goes back up to the first line
}

#endif
