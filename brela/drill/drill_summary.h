// The numbers a team reads after a run: each outcome's count and share with a 95 % interval,
// and the distribution of episode lengths.

#ifndef BRELA_DRILL_DRILL_SUMMARY_H
#define BRELA_DRILL_DRILL_SUMMARY_H

#include <brela/drill/outcome.h>

#include <iosfwd>
#include <string>
#include <vector>

namespace brela {

struct Drill;

/*!
  The Wilson score interval of a share of successes out of n at 95 %: [low, high] in [0, 1].
  Counts outside 0..n are held to it; without observations (n <= 0) the share is 0 and the
  interval the whole [0, 1].
*/
struct ShareInterval
{
    double share = 0.0;
    double low = 0.0;
    double high = 0.0;
};
ShareInterval wilsonInterval(int successes, int n);

/*!
  The p-quantile (p in [0, 1]) of values, interpolated linearly between the two nearest ranks
  of the sorted values; -1 when there are none. values is sorted in place.
*/
double quantile(std::vector<long>& values, double p);

/*!
  Sums up the ended episodes of a run. Room for the lengths is reserved ahead, so that adding
  an episode allocates only when a run outgrows it.

  An interrupted episode (Outcome::INTERRUPTED) says nothing of the drill: it is counted apart,
  and left out of episodes(), of the shares and of the lengths.
*/
class DrillSummary
{
private:
    int M_episodes = 0; //!< ended by one of the drill's outcomes
    int M_counts[OUTCOME_COUNT] = {};
    std::vector<int> M_custom_counts; //!< by EndConditions::custom index
    std::vector<long> M_lengths;

public:
    DrillSummary();

    //! an ended episode; an open one (outcome NONE) is not counted
    void add(const Episode& episode);

    //! the ended episodes the shares are taken over: interrupted ones left out
    int episodes() const { return M_episodes; }
    int interrupted() const { return count(Outcome::INTERRUPTED); }
    int count(Outcome outcome) const;
    int customCount(int custom_index) const;
    ShareInterval share(Outcome outcome) const;
    //! -1 without ended episodes
    double lengthQuantile(double p) const;

    /*!
      The "trainer: drill summary" lines: the drill's name and the episodes, each outcome
      that happened with its count, share and interval, the interrupted episodes apart, the
      median and 90th percentile of episode length. Nothing without an ended episode.
    */
    std::ostream& print(std::ostream& os, const Drill& drill) const;
};

} // namespace brela

#endif
