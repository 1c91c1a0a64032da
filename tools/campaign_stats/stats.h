// The statistics of campaign_stats: shares with their intervals, differences between two
// campaigns, the tests that tell whether a difference is shown, and sample sizes. Plain
// functions of counts and numbers, no I/O, so that the tests check them against reference
// values computed elsewhere. The distributions are Boost.Math's.

#ifndef BRELA_TOOLS_CAMPAIGN_STATS_STATS_H
#define BRELA_TOOLS_CAMPAIGN_STATS_STATS_H

#include <cstdint>
#include <string>
#include <vector>

namespace campaignstats {

//! the confidence of every interval and the level of every verdict
constexpr double CONFIDENCE = 0.95;
constexpr double ALPHA = 1.0 - CONFIDENCE;

//! An estimate and its interval; bounded is false where the data cannot give one.
struct Interval
{
    double estimate = 0.0;
    double low = 0.0;
    double high = 0.0;
    bool bounded = true;
};

//! the normal quantile z with P(Z <= z) = p, p in (0, 1)
double normalQuantile(double p);

/*!
  The Wilson score interval of k successes out of n at the given confidence. k is held to
  0..n; n <= 0 gives share 0 and the interval [0, 1].
*/
Interval wilson(std::int64_t k, std::int64_t n, double confidence = CONFIDENCE);

/*!
  B's share minus A's with Newcombe's hybrid score interval (his method 10: the Wilson
  intervals of both shares combined). n_a and n_b must be positive.
*/
Interval newcombeDifference(std::int64_t k_a, std::int64_t n_a, std::int64_t k_b, std::int64_t n_b,
                            double confidence = CONFIDENCE);

//! Which test gave a p-value of two shares.
enum class ShareTest
{
    FISHER,     //!< Fisher's exact test, two-sided (hypergeometric)
    CHI_SQUARE, //!< Pearson's chi-square on the 2x2 table, no continuity correction
};

const char* shareTestName(ShareTest test);

struct TestResult
{
    ShareTest test = ShareTest::CHI_SQUARE;
    double p = 1.0;
};

//! the smallest expected count of the 2x2 table (successes and failures in A and B)
double smallestExpectedCount(std::int64_t k_a, std::int64_t n_a, std::int64_t k_b,
                             std::int64_t n_b);

/*!
  Fisher's exact test, two-sided: the probability of every table with the same margins that
  is no more likely than the one observed (with a relative tolerance of 1e-7 for ties in
  probability, as common programs do).
*/
double fisherExact(std::int64_t k_a, std::int64_t n_a, std::int64_t k_b, std::int64_t n_b);

//! the chi-square test of the 2x2 table without correction, the same as the pooled z test
double chiSquare(std::int64_t k_a, std::int64_t n_a, std::int64_t k_b, std::int64_t n_b);

//! Fisher's exact test when an expected count is below 5, the chi-square test otherwise
TestResult compareShares(std::int64_t k_a, std::int64_t n_a, std::int64_t k_b, std::int64_t n_b);

//! Holm's step-down adjustment of p-values, in the order given
std::vector<double> holm(const std::vector<double>& p);

/*!
  Pairs of episodes, one of each campaign on the same set-up, counted by whether each had an
  outcome.
*/
struct PairedCounts
{
    std::int64_t both = 0;
    std::int64_t a_only = 0;
    std::int64_t b_only = 0;
    std::int64_t neither = 0;

    std::int64_t pairs() const { return both + a_only + b_only + neither; }
};

//! McNemar's exact test: the discordant pairs against a binomial with p = 1/2, two-sided
double mcnemarExact(const PairedCounts& counts);

/*!
  B's share minus A's over paired episodes with Newcombe's interval for paired data (his
  method 10: the two Wilson intervals combined with the phi correlation of the table). At
  least one pair is needed.
*/
Interval newcombePairedDifference(const PairedCounts& counts, double confidence = CONFIDENCE);

//! The median of sorted values (halfway between the middle two), -1 without values.
double median(const std::vector<std::int64_t>& sorted);

/*!
  The distribution-free interval of a median: order statistics x(l) and x(n+1-l) with l the
  largest rank whose binomial tail is at most alpha/2. Unbounded (the whole range) for fewer
  than 6 values.
*/
Interval medianInterval(const std::vector<std::int64_t>& sorted, double confidence = CONFIDENCE);

//! How two samples of whole numbers (episode lengths) differ.
struct ShiftResult
{
    double median_a = 0.0;
    double median_b = 0.0;
    /*!
      The Hodges-Lehmann shift B - A (the median of the differences b - a over all pairs) with
      the interval of the Mann-Whitney test inverted (Moses): the differences at ranks k and
      n_a n_b + 1 - k. Unbounded when the samples are too small for k >= 1.
    */
    Interval shift;
    double p = 1.0;     //!< Mann-Whitney, two-sided
    bool exact = false; //!< from the exact distribution of U, else the normal approximation
};

/*!
  The Mann-Whitney comparison of B with A. Both samples must be sorted and non-empty. The
  exact distribution of U is used without ties and with at most EXACT_LIMIT values on each
  side; otherwise the normal approximation with the tie correction and a continuity
  correction of 1/2.
*/
constexpr int EXACT_LIMIT = 10;
ShiftResult compareShift(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b,
                         double confidence = CONFIDENCE);

/*!
  Episodes each of two independent campaigns needs so that a two-sided test at alpha tells p1
  from p2 with the given power: the normal-approximation formula with the pooled variance
  under no difference and the unpooled one under the difference,
  n = (z(1-alpha/2) sqrt(2 pbar qbar) + z(power) sqrt(p1 q1 + p2 q2))^2 / (p2 - p1)^2,
  rounded up. p1 != p2, both in (0, 1).
*/
std::int64_t episodesTwoShares(double p1, double p2, double alpha, double power);

/*!
  Pairs that McNemar's test needs (Connor's formula) for a difference delta of the paired
  shares when a share discordance of the pairs disagree:
  n = (z(1-alpha/2) sqrt(D) + z(power) sqrt(D - delta^2))^2 / delta^2, rounded up.
  |delta| <= D <= 1, delta != 0.
*/
std::int64_t pairsMcNemar(double discordance, double delta, double alpha, double power);

//! whether two intervals share a point
bool overlaps(const Interval& a, const Interval& b);

/*!
  A p-value as the verdicts print it: two significant digits, at most three decimals, and
  "< 0.001" below that (then "p < 0.001" reads right).
*/
std::string formatP(double p);

/*!
  The verdict on one outcome, at a glance, judged on p (already adjusted) at alpha:
    "goal: B higher by 6.1 points (95 % 2.3 to 9.8), p = 0.002"
    "goal: B lower by 6.1 points (95 % 2.3 to 9.8), p = 0.002"  (the interval of A - B)
    "goal: no difference shown (B − A = 1.2 points, 95 % -2.0 to 4.4, p = 0.41)"
  diff is B - A as a share (points are its hundredfold).
*/
std::string shareVerdict(const std::string& name, const Interval& diff, double p);

//! The same for episode length, in cycles: "length: B longer by 4 cycles (95 % 2 to 6), ..."
std::string lengthVerdict(const ShiftResult& result);

} // namespace campaignstats

#endif
