// Two campaigns of one drill compared outcome by outcome: shares, differences with their
// intervals, tests adjusted over the outcomes, the episode length's shift, the paired analysis
// when B replayed A's set-ups, and runs that disagree with the rest of their campaign. Then the
// report in its forms: the text a person reads, a CSV table, a table and a script for a picture.

#ifndef BRELA_TOOLS_CAMPAIGN_STATS_COMPARE_H
#define BRELA_TOOLS_CAMPAIGN_STATS_COMPARE_H

#include "campaign_log.h"
#include "stats.h"

#include <cstdint>
#include <string>
#include <vector>

namespace campaignstats {

struct OutcomeResult
{
    std::string name;
    std::int64_t k_a = 0;
    std::int64_t k_b = 0;
    Interval a;
    Interval b;
    Interval diff; //!< B - A
    TestResult test;
    double p_holm = 1.0;
    // over the pairs, when paired
    PairedCounts pairs;
    Interval paired_diff;
    double paired_p = 1.0;
    double paired_p_holm = 1.0;
};

struct Pairing
{
    bool on = false;
    std::string why;             //!< what made the comparison paired, or a note why it is not
    std::int64_t valid = 0;      //!< pairs where both episodes count
    std::int64_t left_out = 0;   //!< pairs with an interrupted or open episode
    std::int64_t a_unpaired = 0; //!< A's episodes without a partner in B
    std::int64_t b_unpaired = 0;
};

//! The runs of one campaign that disagree with its other runs.
struct Disagreement
{
    std::int64_t runs = 0;          //!< runs with at least one outcome apart
    std::vector<std::string> cases; //!< one per run and outcome
};

struct Comparison
{
    std::string label_a; //!< as given
    std::string label_b;
    CampaignLog a;
    CampaignLog b;
    std::vector<std::string> names; //!< every outcome of either
    std::vector<int> order;         //!< names in the check order
    Tally ta;
    Tally tb;
    std::vector<OutcomeResult> results; //!< by names
    ShiftResult length;
    Interval median_a;
    Interval median_b;
    Pairing pairing;
    Disagreement disagree_a;
    Disagreement disagree_b;
};

/*!
  Reads A and B (campaign folders or logs) and compares them. Paired by (run, episode) when
  paired is true, or when B's folder has a file same-starts whose first line names A's folder
  (absolute, or relative to B's folder). False with one error line: a log that cannot be read,
  different drills, a campaign without an ended episode, an episode twice in a paired log.
*/
bool compareCampaigns(const std::string& a, const std::string& b, bool paired, Comparison& c,
                      std::string& error);

//! the report as printed and kept in compare.txt
std::string comparisonText(const Comparison& c);
//! compare.csv: one row per outcome and one for the length
std::string comparisonCsv(const Comparison& c);
//! compare.dat: each outcome's share in A and B with its interval, in percent
std::string comparisonDat(const Comparison& c);
//! compare.gp: gnuplot draws compare.png from compare.dat, run in their folder
std::string comparisonScript(const Comparison& c);

//! runs gnuplot on DIR/compare.gp in DIR; "" when compare.png was drawn, else why not
std::string drawPicture(const std::string& dir);

} // namespace campaignstats

#endif
