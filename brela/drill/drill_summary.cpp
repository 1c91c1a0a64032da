#include <brela/drill/drill_summary.h>

#include <brela/drill/drill.h>

#include <algorithm>
#include <cmath>
#include <ostream>

namespace brela {

namespace {

// The normal quantile of 97.5 %: a two-sided 95 % interval.
constexpr double WILSON_Z = 1.959964;

/*
  Episode lengths kept without a further allocation: a real-time half of 6,000 cycles holds a
  few hundred episodes of the built-in drills, and a long synchronous run a few thousand; 4,096
  lengths are 32 KiB. A run beyond it grows the room by doubling, a handful of times at most.
*/
constexpr std::size_t RESERVED_LENGTHS = 4096;

// Counts by custom condition; a drill with more custom conditions than this is still counted
// under "custom" as a whole.
constexpr std::size_t MAX_CUSTOM = 64;

const char* const PREFIX = "trainer: drill summary: ";

// The summary's own number format (shares fixed to one decimal, lengths in the default notation
// with six significant digits) whatever the caller set; the caller's format is put back.
class NumberFormat
{
private:
    std::ostream& M_os;
    std::ios_base::fmtflags M_flags;
    std::streamsize M_precision;

public:
    NumberFormat(std::ostream& os, bool fixed_one_decimal)
        : M_os(os)
        , M_flags(os.flags())
        , M_precision(os.precision())
    {
        if (fixed_one_decimal) {
            os.setf(std::ios_base::fixed, std::ios_base::floatfield);
            os.precision(1);
        }
        else {
            os.unsetf(std::ios_base::floatfield);
            os.precision(6);
        }
    }
    ~NumberFormat()
    {
        M_os.flags(M_flags);
        M_os.precision(M_precision);
    }
    NumberFormat(const NumberFormat&) = delete;
    NumberFormat& operator=(const NumberFormat&) = delete;
};

void printOutcome(std::ostream& os, const char* name, int count, int episodes)
{
    if (count <= 0) {
        return;
    }
    const ShareInterval s = wilsonInterval(count, episodes);
    os << PREFIX << name << ' ' << count << " (";
    {
        const NumberFormat one_decimal(os, true);
        os << s.share * 100.0 << " %, 95 % interval " << s.low * 100.0 << " to " << s.high * 100.0
           << " %";
    }
    os << ")\n";
}

} // namespace

ShareInterval wilsonInterval(int successes, int n)
{
    ShareInterval s;
    if (n <= 0) {
        // Nothing observed: every share is as likely as any other.
        s.high = 1.0;
        return s;
    }
    const int k = std::min(std::max(successes, 0), n);
    const double nd = static_cast<double>(n);
    const double p = static_cast<double>(k) / nd;
    const double z2 = WILSON_Z * WILSON_Z;
    const double denominator = 1.0 + z2 / nd;
    const double centre = (p + z2 / (2.0 * nd)) / denominator;
    const double half =
        WILSON_Z * std::sqrt(p * (1.0 - p) / nd + z2 / (4.0 * nd * nd)) / denominator;

    s.share = p;
    // At 0 and at n the bound is exact; rounding would leave it a hair off.
    s.low = k == 0 ? 0.0 : std::max(0.0, centre - half);
    s.high = k == n ? 1.0 : std::min(1.0, centre + half);
    return s;
}

double quantile(std::vector<long>& values, double p)
{
    if (values.empty()) {
        return -1.0;
    }
    std::sort(values.begin(), values.end());

    const double clamped = std::isnan(p) ? 0.0 : std::min(1.0, std::max(0.0, p));
    const double rank = clamped * static_cast<double>(values.size() - 1);
    const std::size_t lower = static_cast<std::size_t>(std::floor(rank));
    const std::size_t upper = std::min(lower + 1, values.size() - 1);
    const double fraction = rank - static_cast<double>(lower);
    return static_cast<double>(values[lower]) +
           fraction * static_cast<double>(values[upper] - values[lower]);
}

DrillSummary::DrillSummary()
{
    M_lengths.reserve(RESERVED_LENGTHS);
    M_custom_counts.reserve(MAX_CUSTOM);
}

void DrillSummary::add(const Episode& episode)
{
    if (!episode.ended()) {
        return;
    }
    const int index = static_cast<int>(episode.outcome);
    if (index <= 0 || index >= OUTCOME_COUNT) {
        return;
    }
    ++M_counts[index];
    // cut by the match, not ended by the drill: no share, and a length that measures nothing
    if (episode.outcome == Outcome::INTERRUPTED) {
        return;
    }
    ++M_episodes;

    if (episode.outcome == Outcome::CUSTOM && episode.custom_index >= 0 &&
        static_cast<std::size_t>(episode.custom_index) < MAX_CUSTOM)
    {
        const std::size_t i = static_cast<std::size_t>(episode.custom_index);
        if (i >= M_custom_counts.size()) {
            M_custom_counts.resize(i + 1, 0);
        }
        ++M_custom_counts[i];
    }

    const long length = episode.length();
    if (length >= 0) {
        M_lengths.push_back(length);
    }
}

int DrillSummary::count(Outcome outcome) const
{
    const int index = static_cast<int>(outcome);
    if (index <= 0 || index >= OUTCOME_COUNT) {
        return 0;
    }
    return M_counts[index];
}

int DrillSummary::customCount(int custom_index) const
{
    if (custom_index < 0 || static_cast<std::size_t>(custom_index) >= M_custom_counts.size()) {
        return 0;
    }
    return M_custom_counts[static_cast<std::size_t>(custom_index)];
}

ShareInterval DrillSummary::share(Outcome outcome) const
{
    return wilsonInterval(count(outcome), M_episodes);
}

double DrillSummary::lengthQuantile(double p) const
{
    // A copy, as quantile sorts: this runs once at the end of a run, not per episode.
    std::vector<long> lengths(M_lengths);
    return quantile(lengths, p);
}

std::ostream& DrillSummary::print(std::ostream& os, const Drill& drill) const
{
    if (M_episodes <= 0 && interrupted() <= 0) {
        return os;
    }
    os << PREFIX << drill.name << ", " << M_episodes
       << (M_episodes == 1 ? " episode\n" : " episodes\n");

    // The checking order of the end conditions: the drill's own come before "stopped".
    for (int i = static_cast<int>(Outcome::GOAL); i < static_cast<int>(Outcome::CUSTOM); ++i) {
        printOutcome(os, outcomeName(static_cast<Outcome>(i)), M_counts[i], M_episodes);
    }
    int named = 0;
    const std::vector<CustomCondition>& custom = drill.end.custom;
    for (std::size_t i = 0; i < custom.size() && i < M_custom_counts.size(); ++i) {
        const char* name =
            custom[i].name.empty() ? outcomeName(Outcome::CUSTOM) : custom[i].name.c_str();
        printOutcome(os, name, M_custom_counts[i], M_episodes);
        named += M_custom_counts[i];
    }
    // Custom ends that name no condition of this drill still count.
    printOutcome(os, outcomeName(Outcome::CUSTOM), count(Outcome::CUSTOM) - named, M_episodes);
    printOutcome(os, outcomeName(Outcome::STOPPED), count(Outcome::STOPPED), M_episodes);
    if (interrupted() > 0) {
        os << PREFIX << outcomeName(Outcome::INTERRUPTED) << ' ' << interrupted()
           << " (by the match's schedule or a clock that stood still; not in the shares)\n";
    }

    if (!M_lengths.empty()) {
        const NumberFormat plain(os, false);
        os << PREFIX << "episode length median " << lengthQuantile(0.5)
           << " cycles, 90th percentile " << lengthQuantile(0.9) << " cycles\n";
    }
    return os << std::flush;
}

} // namespace brela
