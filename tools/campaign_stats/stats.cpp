/*
 * Turns counts and sorted samples into intervals, p-values, sample sizes and the sentences that
 * report them. Shares go through compareShares for the p-value and through wilson, whose bounds
 * both Newcombe functions combine, for the interval; lengths go through compareShift, which
 * delivers both at once. shareVerdict and lengthVerdict then only format such results, so the p
 * handed to shareVerdict must already have been through holm where several outcomes are judged
 * together. The functions keep no state between calls. median, medianInterval and compareShift
 * index their samples by rank and do not sort them, so the caller must pass ascending values.
 */
#include "stats.h"

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/hypergeometric.hpp>
#include <boost/math/distributions/normal.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace campaignstats {

namespace {

// Fisher's test sums the tables no more likely than the one seen; tables as likely as it,
// which rounding leaves a hair apart, count too.
constexpr double FISHER_TOLERANCE = 1e-7;

// The usual rule for the chi-square approximation of a 2x2 table.
constexpr double SMALL_EXPECTED = 5.0;

const char* const MINUS = "\xe2\x88\x92"; // U+2212, as in "B − A"

// The error is split evenly between the two tails: confidence 0.95 asks for the quantile at 0.975,
// about 1.96.
double zTwoSided(double confidence)
{
    return normalQuantile(1.0 - (1.0 - confidence) / 2.0);
}

// The complement form computes the small tail directly; 1 - cdf(z) would lose its digits for large
// z and end at 0.
double upperTail(double z)
{
    return boost::math::cdf(boost::math::complement(boost::math::normal_distribution<double>(), z));
}

double square(double x)
{
    return x * x;
}

//! one decimal, never "-0.0"
std::string oneDecimal(double x)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%.1f", x);
    const std::string s(buf);
    // A small negative such as -0.04 is rounded by snprintf to "-0.0"; the sign is dropped only
    // after rounding, when the text is known.
    return s == "-0.0" ? std::string("0.0") : s;
}

//! a whole number of cycles as such, a half (a median of an even count) with its decimal
std::string cyclesText(double x)
{
    // The tolerance lets a value that arithmetic left a hair off a whole number still print
    // without a decimal.
    if (std::fabs(x - std::round(x)) < 1e-9) {
        char buf[64];
        // std::round keeps the sign of zero, and "%.0f" would print it as "-0", hence the explicit
        // 0.0.
        std::snprintf(buf, sizeof(buf), "%.0f", std::round(x) == 0.0 ? 0.0 : std::round(x));
        return buf;
    }
    return oneDecimal(x);
}

std::string percentLabel()
{
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%.0f %%", CONFIDENCE * 100.0);
    return buf;
}

/*!
  P(U = u) for u = 0..m n under no difference and without ties: the largest of the m + n
  values belongs to the first sample with probability m / (m + n) and then adds n to U.
*/
std::vector<double> exactDistributionU(int m, int n)
{
    // U counts pairs, so it takes the m n + 1 values from 0 to m n; smaller samples use only the
    // front of their row and leave the rest at zero.
    const int width = m * n + 1;
    // table[(i * (n + 1) + j) * width + u]: P(U = u) for samples of i and j
    std::vector<double> table(static_cast<std::size_t>((m + 1) * (n + 1) * width), 0.0);
    auto at = [&](int i, int j, int u) -> double& {
        return table[static_cast<std::size_t>((i * (n + 1) + j) * width + u)];
    };
    for (int i = 0; i <= m; ++i) {
        for (int j = 0; j <= n; ++j) {
            // With one sample empty there are no pairs, so U is 0 with certainty. These rows start
            // the recursion.
            if (i == 0 || j == 0) {
                at(i, j, 0) = 1.0;
                continue;
            }
            const double first = static_cast<double>(i) / static_cast<double>(i + j);
            // Both smaller tables are already filled, because i and j rise. For u above i * (j -
            // 1) the first term reads a cell still at its initial zero, which is the right
            // probability. For i = j = 1 this gives 0.5 for u = 0 and 0.5 for u = 1.
            for (int u = 0; u <= i * j; ++u) {
                double p = (1.0 - first) * at(i, j - 1, u);
                // If the largest value belongs to the first sample it alone adds j to U, so a
                // smaller u cannot arise this way; the check also keeps the index from going
                // negative.
                if (u >= j) {
                    p += first * at(i - 1, j, u - j);
                }
                at(i, j, u) = p;
            }
        }
    }
    // The row for the full samples (m, n) is the last one in the table.
    return std::vector<double>(table.end() - width, table.end());
}

//! #{(i, j): b[j] - a[i] <= d} for sorted a and b
std::int64_t differencesUpTo(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b,
                             std::int64_t d)
{
    // b[j] - a[i] <= d is the same as a[i] >= b[j] - d, so for each b[j] everything from i to the
    // end of a counts. One pass over both samples is enough. With a = {1, 3}, b = {2, 5} and d =
    // 1, b = 2 adds two pairs and b = 5 none.
    std::int64_t count = 0;
    std::size_t i = 0; // the first a[i] >= b[j] - d; moves right as b[j] grows
    for (const std::int64_t bj : b) {
        while (i < a.size() && a[i] < bj - d) {
            ++i;
        }
        count += static_cast<std::int64_t>(a.size() - i);
    }
    return count;
}

//! the r-th smallest (from 1) of the differences b[j] - a[i], found by bisection on the value
std::int64_t differenceAtRank(const std::vector<std::int64_t>& a,
                              const std::vector<std::int64_t>& b, std::int64_t r)
{
    // The smallest and the largest possible difference enclose the answer. Both samples must be
    // non-empty and r must lie in 1..pairs.
    std::int64_t lo = b.front() - a.back();
    std::int64_t hi = b.back() - a.front();
    while (lo < hi) {
        // Written this way mid rounds down for negative values too and stays below hi, so each
        // step shrinks the range. (lo + hi) / 2 would give 0 for -1 and 0, and hi = mid would then
        // loop forever.
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (differencesUpTo(a, b, mid) >= r) {
            hi = mid;
        }
        else {
            lo = mid + 1;
        }
    }
    // This is the smallest d with at least r differences up to it, and therefore one of the
    // differences itself. For a = {1, 3}, b = {2, 5} the differences are -1, 1, 2, 4, and r = 3
    // narrows -1..4 to 2..4, 2..3 and then 2.
    return lo;
}

} // namespace

double normalQuantile(double p)
{
    return boost::math::quantile(boost::math::normal_distribution<double>(), p);
}

Interval wilson(std::int64_t k, std::int64_t n, double confidence)
{
    Interval s;
    if (n <= 0) {
        s.high = 1.0;
        return s;
    }
    // A k outside 0..n would make p * (1 - p) negative and the square root below NaN.
    k = std::min(std::max<std::int64_t>(k, 0), n);
    const double z = zTwoSided(confidence);
    const double nd = static_cast<double>(n);
    const double p = static_cast<double>(k) / nd;
    const double z2 = z * z;
    const double denominator = 1.0 + z2 / nd;
    // The centre is pulled from p towards 1/2, the more so the smaller n is. For k = 0, n = 10 at
    // 95 % centre and half are both about 0.139, which gives the interval 0 to 0.278, where a
    // plain p ± z * se would have no width.
    const double centre = (p + z2 / (2.0 * nd)) / denominator;
    const double half = z * std::sqrt(p * (1.0 - p) / nd + z2 / (4.0 * nd * nd)) / denominator;
    s.estimate = p;
    // at 0 and at n the bound is exact; rounding would leave it a hair off
    s.low = k == 0 ? 0.0 : std::max(0.0, centre - half);
    s.high = k == n ? 1.0 : std::min(1.0, centre + half);
    return s;
}

Interval newcombeDifference(std::int64_t k_a, std::int64_t n_a, std::int64_t k_b, std::int64_t n_b,
                            double confidence)
{
    const Interval a = wilson(k_a, n_a, confidence);
    const Interval b = wilson(k_b, n_b, confidence);
    Interval d;
    d.estimate = b.estimate - a.estimate;
    // B - A is smallest when B is low and A is high, so the lower bound combines B's distance
    // downwards with A's distance upwards; the upper bound takes the other two. The Wilson
    // intervals are not symmetric, so these distances must not be swapped.
    d.low = d.estimate - std::sqrt(square(b.estimate - b.low) + square(a.high - a.estimate));
    d.high = d.estimate + std::sqrt(square(b.high - b.estimate) + square(a.estimate - a.low));
    return d;
}

const char* shareTestName(ShareTest test)
{
    return test == ShareTest::FISHER ? "fisher" : "chi-square";
}

// An expected count is row total times column total over n, so the smallest comes from the smaller
// row and the smaller column. For 2 of 20 against 5 of 30 that is 7 * 20 / 50 = 2.8, which sends
// compareShares to Fisher's test.
double smallestExpectedCount(std::int64_t k_a, std::int64_t n_a, std::int64_t k_b, std::int64_t n_b)
{
    const double n = static_cast<double>(n_a + n_b);
    if (n <= 0.0) {
        return 0.0;
    }
    const double yes = static_cast<double>(k_a + k_b);
    const double no = n - yes;
    const double smaller_row = static_cast<double>(std::min(n_a, n_b));
    return std::min(yes, no) * smaller_row / n;
}

double fisherExact(std::int64_t k_a, std::int64_t n_a, std::int64_t k_b, std::int64_t n_b)
{
    const std::int64_t total = n_a + n_b;
    const std::int64_t yes = k_a + k_b;
    // Without episodes on one side nothing can be compared. The limit on total protects the casts
    // to unsigned below, which would otherwise cut the counts.
    if (n_a <= 0 || n_b <= 0 || total > std::numeric_limits<unsigned>::max()) {
        return 1.0;
    }
    // A's row as a draw of n_a episodes out of all, of which `yes` had the outcome.
    const boost::math::hypergeometric_distribution<double> dist(
        static_cast<unsigned>(yes), static_cast<unsigned>(n_a), static_cast<unsigned>(total));
    // The range of A's successes that the margins allow. With n_a = 3, n_b = 2 and 4 successes, B
    // can hold at most 2, so A has at least 2 and at most 3.
    const std::int64_t lo = std::max<std::int64_t>(0, n_a + yes - total);
    const std::int64_t hi = std::min(yes, n_a);
    const double observed = boost::math::pdf(dist, static_cast<unsigned>(k_a));
    const double limit = observed * (1.0 + FISHER_TOLERANCE);
    double p = 0.0;
    for (std::int64_t x = lo; x <= hi; ++x) {
        const double px = boost::math::pdf(dist, static_cast<unsigned>(x));
        if (px <= limit) {
            p += px;
        }
    }
    // Rounding in the sum can carry it slightly above 1, for instance when every table counts.
    return std::min(1.0, p);
}

double chiSquare(std::int64_t k_a, std::int64_t n_a, std::int64_t k_b, std::int64_t n_b)
{
    if (n_a <= 0 || n_b <= 0) {
        return 1.0;
    }
    const double na = static_cast<double>(n_a);
    const double nb = static_cast<double>(n_b);
    const double pooled = static_cast<double>(k_a + k_b) / (na + nb);
    const double se = std::sqrt(pooled * (1.0 - pooled) * (1.0 / na + 1.0 / nb));
    // The standard error is zero when all episodes or none had the outcome; the shares are then
    // equal and z would be 0 / 0.
    if (!(se > 0.0)) {
        return 1.0;
    }
    const double z = (static_cast<double>(k_b) / nb - static_cast<double>(k_a) / na) / se;
    // z squared is Pearson's statistic with one degree of freedom, so twice the normal tail equals
    // the chi-square tail.
    return std::min(1.0, 2.0 * upperTail(std::fabs(z)));
}

TestResult compareShares(std::int64_t k_a, std::int64_t n_a, std::int64_t k_b, std::int64_t n_b)
{
    TestResult r;
    // A campaign without episodes has an expected count of 0 and so lands in fisherExact, which
    // answers 1.
    if (smallestExpectedCount(k_a, n_a, k_b, n_b) < SMALL_EXPECTED) {
        r.test = ShareTest::FISHER;
        r.p = fisherExact(k_a, n_a, k_b, n_b);
    }
    else {
        r.test = ShareTest::CHI_SQUARE;
        r.p = chiSquare(k_a, n_a, k_b, n_b);
    }
    return r;
}

std::vector<double> holm(const std::vector<double>& p)
{
    const std::size_t m = p.size();
    std::vector<std::size_t> order(m);
    for (std::size_t i = 0; i < m; ++i) {
        order[i] = i;
    }
    // Indices are sorted instead of the values, so that each result can go back to the place its
    // p-value came from.
    std::stable_sort(order.begin(), order.end(),
                     [&p](std::size_t x, std::size_t y) { return p[x] < p[y]; });
    std::vector<double> adjusted(m, 1.0);
    double running = 0.0; // adjusted values never fall along the sorted order
    for (std::size_t rank = 0; rank < m; ++rank) {
        const double scaled = static_cast<double>(m - rank) * p[order[rank]];
        // The smallest p is multiplied by m, the next by m - 1, and so on. {0.01, 0.04, 0.03}
        // scales to 0.03, 0.06 and 0.04 in sorted order; the running maximum lifts the last to
        // 0.06, so the result is {0.03, 0.06, 0.06}. Without it a larger p could end up below a
        // smaller one.
        running = std::max(running, std::min(1.0, scaled));
        adjusted[order[rank]] = running;
    }
    return adjusted;
}

double mcnemarExact(const PairedCounts& counts)
{
    const std::int64_t discordant = counts.a_only + counts.b_only;
    // Pairs that agree say nothing about which campaign is better, so without discordant ones
    // there is no evidence of a difference.
    if (discordant <= 0) {
        return 1.0;
    }
    const boost::math::binomial_distribution<double> dist(static_cast<double>(discordant), 0.5);
    const double fewer = static_cast<double>(std::min(counts.a_only, counts.b_only));
    // The smaller side's tail is doubled for a two-sided test: 1 against 5 gives 2 * 7/64, about
    // 0.22. With equal counts the doubling passes 1, hence the cap.
    return std::min(1.0, 2.0 * boost::math::cdf(dist, fewer));
}

Interval newcombePairedDifference(const PairedCounts& counts, double confidence)
{
    const std::int64_t n = counts.pairs();
    const std::int64_t a_yes = counts.both + counts.a_only;
    const std::int64_t b_yes = counts.both + counts.b_only;
    // Newcombe's theta = p1 - p2 with p1 B's share and p2 A's.
    const Interval b = wilson(b_yes, n, confidence);
    const Interval a = wilson(a_yes, n, confidence);
    // The product is formed in double, since four factors of the size of n could overflow an
    // int64. It is zero when either share is 0 or 1; phi is undefined there and is taken as 0.
    const double margins = static_cast<double>(a_yes) * static_cast<double>(n - a_yes) *
                           static_cast<double>(b_yes) * static_cast<double>(n - b_yes);
    const double phi =
        margins > 0.0 ? (static_cast<double>(counts.both) * static_cast<double>(counts.neither) -
                         static_cast<double>(counts.a_only) * static_cast<double>(counts.b_only)) /
                            std::sqrt(margins)
                      : 0.0;
    const double dl1 = b.estimate - b.low;
    const double du1 = b.high - b.estimate;
    const double dl2 = a.estimate - a.low;
    const double du2 = a.high - a.estimate;
    Interval d;
    d.estimate = b.estimate - a.estimate;
    // With phi = 0 this is the bound of newcombeDifference; a positive correlation between the
    // paired outcomes narrows the interval. The expression cannot be negative for phi within
    // -1..1, but rounding may make it so, which max catches before the root.
    d.low = d.estimate - std::sqrt(std::max(0.0, dl1 * dl1 - 2.0 * phi * dl1 * du2 + du2 * du2));
    d.high = d.estimate + std::sqrt(std::max(0.0, du1 * du1 - 2.0 * phi * du1 * dl2 + dl2 * dl2));
    return d;
}

double median(const std::vector<std::int64_t>& sorted)
{
    const std::size_t n = sorted.size();
    if (n == 0) {
        return -1.0;
    }
    if (n % 2 == 1) {
        return static_cast<double>(sorted[n / 2]);
    }
    return (static_cast<double>(sorted[n / 2 - 1]) + static_cast<double>(sorted[n / 2])) / 2.0;
}

Interval medianInterval(const std::vector<std::int64_t>& sorted, double confidence)
{
    Interval m;
    const std::int64_t n = static_cast<std::int64_t>(sorted.size());
    if (n == 0) {
        m.bounded = false;
        return m;
    }
    m.estimate = median(sorted);
    const double tail = (1.0 - confidence) / 2.0;
    const boost::math::binomial_distribution<double> dist(static_cast<double>(n), 0.5);
    auto cdf = [&dist](std::int64_t j) { return boost::math::cdf(dist, static_cast<double>(j)); };
    // cdf(0) is 0.5^n, the chance that all values lie on one given side of the median. At 95 %
    // five values give 0.031, above the tail of 0.025, and six give 0.016, so even the full range
    // falls short with five.
    if (cdf(0) > tail) {
        m.low = static_cast<double>(sorted.front());
        m.high = static_cast<double>(sorted.back());
        m.bounded = false;
        return m;
    }
    // j = l - 1, the largest rank below the interval: start near the normal approximation's
    // and step to the exact one
    std::int64_t j = static_cast<std::int64_t>(
        std::floor(static_cast<double>(n) / 2.0 -
                   zTwoSided(confidence) * std::sqrt(static_cast<double>(n)) / 2.0));
    j = std::min(std::max<std::int64_t>(j, 0), n - 1);
    // Stepping down ends at a j within the tail, because cdf(0) has passed the check above; the
    // loop after it climbs if the start was too low. For n = 10 the result is j = 1 (cdf 0.011,
    // against 0.055 for 2), so the interval runs from the 2nd to the 9th value.
    while (j > 0 && cdf(j) > tail) {
        --j;
    }
    while (j + 1 < n && cdf(j + 1) <= tail) {
        ++j;
    }
    const std::int64_t l = j + 1;
    m.low = static_cast<double>(sorted[static_cast<std::size_t>(l - 1)]);
    m.high = static_cast<double>(sorted[static_cast<std::size_t>(n - l)]);
    return m;
}

ShiftResult compareShift(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b,
                         double confidence)
{
    ShiftResult r;
    // p stays at its default of 1, so a verdict on this result shows no difference.
    if (a.empty() || b.empty()) {
        r.shift.bounded = false;
        return r;
    }
    r.median_a = median(a);
    r.median_b = median(b);
    const std::int64_t n1 = static_cast<std::int64_t>(a.size());
    const std::int64_t n2 = static_cast<std::int64_t>(b.size());
    const std::int64_t pairs = n1 * n2;

    // U of B: the pairs where b is the larger, ties counted half; and the tie groups of both.
    double u = 0.0;
    {
        std::size_t below = 0;
        std::size_t upto = 0;
        for (const std::int64_t bj : b) {
            while (below < a.size() && a[below] < bj) {
                ++below;
            }
            // upto may lag behind when bj jumps ahead. Left there it would stop at a value below
            // bj, miss the ties and make upto - below wrap around.
            upto = std::max(upto, below);
            while (upto < a.size() && a[upto] == bj) {
                ++upto;
            }
            u += static_cast<double>(below) + 0.5 * static_cast<double>(upto - below);
        }
    }
    double ties = 0.0; // sum of t^3 - t over the groups of equal values of both samples
    {
        std::size_t i = 0;
        std::size_t j = 0;
        while (i < a.size() || j < b.size()) {
            // The smaller of the two heads, so that equal values across both samples form one
            // group. A group of one adds 1 - 1 = 0 to the sum.
            const std::int64_t v = (j == b.size() || (i < a.size() && a[i] <= b[j])) ? a[i] : b[j];
            double t = 0.0;
            while (i < a.size() && a[i] == v) {
                ++i;
                ++t;
            }
            while (j < b.size() && b[j] == v) {
                ++j;
                ++t;
            }
            ties += t * t * t - t;
        }
    }

    const double mu = static_cast<double>(pairs) / 2.0;
    const double tail = (1.0 - confidence) / 2.0;
    std::int64_t k = 0; // the interval's ranks: k and pairs + 1 - k
    // ties is built from whole numbers, so comparing it with 0.0 is exact. A tie within one sample
    // also rules out the exact distribution.
    r.exact = ties == 0.0 && n1 <= EXACT_LIMIT && n2 <= EXACT_LIMIT;
    if (r.exact) {
        const std::vector<double> pu =
            exactDistributionU(static_cast<int>(n1), static_cast<int>(n2));
        // Without ties u is whole, and U's distribution is symmetric about mu, so the tail above
        // the larger of u and its mirror value, doubled, is the two-sided p. It also does not
        // matter which sample counts as the first. With 3 against 3 and every b above every a, u =
        // 9 and p = 2 * 1/20 = 0.1.
        const std::int64_t larger = static_cast<std::int64_t>(std::max(u, mu * 2.0 - u));
        double upper = 0.0;
        for (std::int64_t v = larger; v <= pairs; ++v) {
            upper += pu[static_cast<std::size_t>(v)];
        }
        r.p = std::min(1.0, 2.0 * upper);
        double cdf = 0.0;
        // k ends as the number of lowest U values that fit into the tail together. For 4 against 4
        // U = 0 has probability 1/70 = 0.014 and fits into 0.025, but U = 1 would bring the sum to
        // 0.029, so k = 1. For 3 against 3 the first is already 0.05, and k stays 0.
        while (k <= pairs && cdf + pu[static_cast<std::size_t>(k)] <= tail) {
            cdf += pu[static_cast<std::size_t>(k)];
            ++k;
        }
    }
    else {
        const double n = static_cast<double>(n1 + n2);
        const double sigma =
            std::sqrt(static_cast<double>(pairs) / 12.0 * ((n + 1.0) - ties / (n * (n - 1.0))));
        // When all values of both samples are equal the tie correction cancels n + 1 and sigma is
        // zero; p then keeps its default of 1.
        if (sigma > 0.0) {
            // For u at mu the correction makes z negative and the doubled tail exceeds 1, which
            // the cap turns into p = 1.
            const double z = (std::fabs(u - mu) - 0.5) / sigma;
            r.p = std::min(1.0, 2.0 * upperTail(z));
        }
        // the shifts this test (continuity-corrected) does not reject at the given level
        k = static_cast<std::int64_t>(std::ceil(mu - zTwoSided(confidence) * sigma - 0.5));
    }

    // Hodges-Lehmann: the median of the pairwise differences.
    if (pairs % 2 == 1) {
        r.shift.estimate = static_cast<double>(differenceAtRank(a, b, (pairs + 1) / 2));
    }
    else {
        // An even number of pairs has two middle differences; for -1, 1, 2, 4 they are ranks 2 and
        // 3, and the estimate is 1.5.
        r.shift.estimate = (static_cast<double>(differenceAtRank(a, b, pairs / 2)) +
                            static_cast<double>(differenceAtRank(a, b, pairs / 2 + 1))) /
                           2.0;
    }
    // Below k = 1 even the extreme differences do not reach the confidence. low and high are then
    // the smallest and the largest difference, since differenceAtRank needs a rank of at least 1.
    r.shift.bounded = k >= 1;
    const std::int64_t low_rank = std::max<std::int64_t>(k, 1);
    r.shift.low = static_cast<double>(differenceAtRank(a, b, low_rank));
    r.shift.high = static_cast<double>(differenceAtRank(a, b, pairs + 1 - low_rank));
    return r;
}

std::int64_t episodesTwoShares(double p1, double p2, double alpha, double power)
{
    const double za = normalQuantile(1.0 - alpha / 2.0);
    const double zb = normalQuantile(power);
    const double pbar = (p1 + p2) / 2.0;
    const double root = za * std::sqrt(2.0 * pbar * (1.0 - pbar)) +
                        zb * std::sqrt(p1 * (1.0 - p1) + p2 * (1.0 - p2));
    // Shares of 0.5 and 0.6 at alpha 0.05 and power 0.8 give 387.3, so 388 episodes for each
    // campaign. Equal shares would divide by zero.
    return static_cast<std::int64_t>(std::ceil(root * root / square(p2 - p1)));
}

std::int64_t pairsMcNemar(double discordance, double delta, double alpha, double power)
{
    const double za = normalQuantile(1.0 - alpha / 2.0);
    const double zb = normalQuantile(power);
    const double root =
        za * std::sqrt(discordance) + zb * std::sqrt(std::max(0.0, discordance - delta * delta));
    return static_cast<std::int64_t>(std::ceil(root * root / (delta * delta)));
}

bool overlaps(const Interval& a, const Interval& b)
{
    return a.low <= b.high && b.low <= a.high;
}

std::string formatP(double p)
{
    if (p < 0.001) {
        return "p < 0.001";
    }
    char buf[32];
    // 0.412 prints as 0.41 and 0.0314 as 0.031. The choice is made before rounding, so 0.0996
    // prints as 0.100.
    std::snprintf(buf, sizeof(buf), p >= 0.1 ? "p = %.2f" : "p = %.3f", p);
    return buf;
}

std::string shareVerdict(const std::string& name, const Interval& diff, double p)
{
    const std::string level = percentLabel();
    // The unrounded p decides, so 0.0496 counts as shown although it prints as 0.050. The interval
    // takes no part: it comes from another method than p and can include 0 even when p is below
    // ALPHA.
    if (p < ALPHA && diff.estimate > 0.0) {
        return name + ": B higher by " + oneDecimal(diff.estimate * 100.0) + " points (" + level +
               " " + oneDecimal(diff.low * 100.0) + " to " + oneDecimal(diff.high * 100.0) + "), " +
               formatP(p);
    }
    if (p < ALPHA && diff.estimate < 0.0) {
        // Turning B - A into A - B negates the bounds and swaps them: -9.8 to -2.3 is printed as
        // 2.3 to 9.8.
        return name + ": B lower by " + oneDecimal(-diff.estimate * 100.0) + " points (" + level +
               " " + oneDecimal(-diff.high * 100.0) + " to " + oneDecimal(-diff.low * 100.0) +
               "), " + formatP(p);
    }
    return name + ": no difference shown (B " + MINUS +
           " A = " + oneDecimal(diff.estimate * 100.0) + " points, " + level + " " +
           oneDecimal(diff.low * 100.0) + " to " + oneDecimal(diff.high * 100.0) + ", " +
           formatP(p) + ")";
}

std::string lengthVerdict(const ShiftResult& result)
{
    const Interval& s = result.shift;
    auto cycles = [](double x) {
        return cyclesText(x) + (std::fabs(x) == 1.0 ? " cycle" : " cycles");
    };
    const std::string level = percentLabel();
    // With many ties p can be small while the median difference is 0; there is then no direction
    // to name, and the text falls through to "no difference shown".
    if (result.p < ALPHA && s.estimate != 0.0) {
        const bool longer = s.estimate > 0.0;
        // As in shareVerdict, a shorter B has its bounds negated and swapped, so that the lower
        // number stays first.
        const double low = longer ? s.low : -s.high;
        const double high = longer ? s.high : -s.low;
        return std::string("length: B ") + (longer ? "longer" : "shorter") + " by " +
               cycles(std::fabs(s.estimate)) + " (" + level + " " +
               (s.bounded ? cyclesText(low) + " to " + cyclesText(high)
                          : std::string("interval needs more episodes")) +
               "), " + formatP(result.p);
    }
    return std::string("length: no difference shown (B ") + MINUS + " A = " + cycles(s.estimate) +
           ", " + level + " " +
           (s.bounded ? cyclesText(s.low) + " to " + cyclesText(s.high)
                      : std::string("interval needs more episodes")) +
           ", " + formatP(result.p) + ")";
}

} // namespace campaignstats
