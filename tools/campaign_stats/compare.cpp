/*
 * Compares the episode logs of two campaigns, A and B, and renders the result as a text report, a
 * CSV table, and the data and script for a gnuplot chart. compareCampaigns comes first: it reads
 * both logs, brings their outcomes into one common list, runs the tests and leaves everything in a
 * Comparison, which the writers then only read. Results are stored by index in that common list,
 * while the order vector holds such indices in the sequence in which outcomes are shown. Pairing
 * by run and episode is an extra step, taken when the caller asks for it or B's folder says it
 * replayed A. drawPicture runs last, once compare.gp and compare.dat lie in its folder.
 */
#include "compare.h"

#include "output.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>
#include <sstream>

namespace campaignstats {

namespace {

// Column at which wrap breaks the running paragraphs of the report; the tables set their own
// column widths.
constexpr int PARAGRAPH_WIDTH = 96;
// Applies to each campaign's warning separately, and counts run and outcome cases, not runs.
constexpr std::size_t MAX_LISTED_DISAGREEMENTS = 3;

/*!
  The runs of a merged log that disagree with the rest, by campaign_merge's rule for the stars
  of summary.txt: a run's 95 % interval of an outcome's share that does not overlap that of the
  other runs together. The rule is restated here rather than shared: campaign_merge's copy is
  woven into its table. Interrupted episodes are left out here as everywhere in this tool.
*/
Disagreement disagreements(const CampaignLog& log, const std::vector<int>& common,
                           const std::vector<std::string>& names, const std::vector<int>& order,
                           const Tally& total)
{
    // A case is one run with one outcome, so a run that stands apart in two outcomes adds two
    // cases but only one to d.runs.
    Disagreement d;
    std::vector<std::string>& found = d.cases;
    // A single run's log has no other runs to be held against, nor has a merged log of one run, so
    // the result stays empty.
    if (!log.merged || total.runs < 2) {
        return d;
    }
    std::map<std::int64_t, std::vector<std::int64_t>> by_run; // counts, then the ended count
    for (const LoggedEpisode& e : log.episodes) {
        // OPEN and INTERRUPTED are both negative, so this test leaves them out and also keeps them
        // from being used as an index below.
        if (e.outcome < 0) {
            continue;
        }
        std::vector<std::int64_t>& c = by_run[e.run];
        // The resize zero-fills a run's vector on its first episode and changes nothing later.
        // With 4 outcomes the vector has 5 slots: 0 to 3 for the outcomes and the last for the
        // run's ended episodes.
        c.resize(names.size() + 1, 0);
        // e.outcome indexes the log's own names; common turns it into the index in the shared
        // list, which total.counts uses too.
        ++c[static_cast<std::size_t>(common[static_cast<std::size_t>(e.outcome)])];
        ++c.back();
    }
    for (const auto& run : by_run) {
        const std::int64_t n = run.second.back();
        const std::int64_t others_n = total.ended - n;
        // others_n is 0 when one run holds all the ended episodes, for example when the other runs
        // have only open ones. There is then no share to compare with.
        if (n <= 0 || others_n <= 0) {
            continue;
        }
        const std::size_t before = found.size();
        for (const int o : order) {
            const std::size_t i = static_cast<std::size_t>(o);
            const Interval mine = wilson(run.second[i], n);
            // The other runs' figures come by subtraction instead of a second count: with 100
            // ended episodes in total, 40 of them goal, a run with 12 goals in 30 is held against
            // 28 in 70. This needs total to be the tally of this same log over the same list.
            const Interval others = wilson(total.counts[i] - run.second[i], others_n);
            if (!overlaps(mine, others)) {
                found.push_back("run " + std::to_string(run.first) + " " + names[i] + " " +
                                percent(mine.estimate) + " % (" + percent(mine.low) + " to " +
                                percent(mine.high) + "), the other runs " +
                                percent(others.estimate) + " % (" + percent(others.low) + " to " +
                                percent(others.high) + ")");
            }
        }
        // Compares the list's size before and after the run's outcomes, so the run counts once
        // however many cases it added.
        d.runs += found.size() > before ? 1 : 0;
    }
    return d;
}

/*!
  Pairs A's and B's episodes by (run, episode) and counts each outcome's pairs. False with the
  error when a log holds the same episode twice.
*/
bool pairEpisodes(const CampaignLog& a, const std::vector<int>& common_a, const CampaignLog& b,
                  const std::vector<int>& common_b, std::vector<OutcomeResult>& results,
                  Pairing& pairing, std::string& error)
{
    // The value is the episode's position in a.episodes, which finds both the episode and its
    // a_used flag. The key needs the run as well, since episode numbers repeat from run to run in
    // a merged log.
    std::map<std::pair<std::int64_t, int>, std::size_t> a_index;
    for (std::size_t i = 0; i < a.episodes.size(); ++i) {
        const LoggedEpisode& e = a.episodes[i];
        // emplace leaves an existing key alone and returns false, which is how a repeated episode
        // shows up. Duplicates are refused even if the episode is open or interrupted, because its
        // partner would be ambiguous.
        if (!a_index.emplace(std::make_pair(e.run, e.number), i).second) {
            error = a.path + ":" + std::to_string(e.line) + ": episode " +
                    std::to_string(e.number) + " of run " + std::to_string(e.run) +
                    " appears twice: the episodes cannot be paired";
            return false;
        }
    }
    std::vector<bool> a_used(a.episodes.size(), false);
    // B needs its own check for repeats: a_used would miss a repeated episode that has no partner
    // in A.
    std::map<std::pair<std::int64_t, int>, bool> b_seen;
    for (const LoggedEpisode& eb : b.episodes) {
        const auto key = std::make_pair(eb.run, eb.number);
        if (!b_seen.emplace(key, true).second) {
            error = b.path + ":" + std::to_string(eb.line) + ": episode " +
                    std::to_string(eb.number) + " of run " + std::to_string(eb.run) +
                    " appears twice: the episodes cannot be paired";
            return false;
        }
        const auto it = a_index.find(key);
        if (it == a_index.end()) {
            ++pairing.b_unpaired;
            continue;
        }
        // Marked before the outcomes are looked at, so that a pair with an open or interrupted
        // side counts as left out and not also as an episode of A without a partner.
        a_used[it->second] = true;
        const LoggedEpisode& ea = a.episodes[it->second];
        if (ea.outcome < 0 || eb.outcome < 0) {
            ++pairing.left_out;
            continue;
        }
        ++pairing.valid;
        const int oa = common_a[static_cast<std::size_t>(ea.outcome)];
        const int ob = common_b[static_cast<std::size_t>(eb.outcome)];
        // Each valid pair adds one to exactly one cell of every outcome, so an outcome's four
        // cells add up to pairing.valid. If A ended with outcome 0 and B with outcome 2, outcome 0
        // gets a_only, outcome 2 gets b_only and the others get neither; if both ended with 0, it
        // gets both.
        for (std::size_t i = 0; i < results.size(); ++i) {
            // results are in the common list's order here
            const bool in_a = oa == static_cast<int>(i);
            const bool in_b = ob == static_cast<int>(i);
            PairedCounts& c = results[i].pairs;
            if (in_a && in_b) {
                ++c.both;
            }
            else if (in_a) {
                ++c.a_only;
            }
            else if (in_b) {
                ++c.b_only;
            }
            else {
                ++c.neither;
            }
        }
    }
    // What is still unmarked has no partner in B, whatever its outcome, just as b_unpaired counts
    // B's episodes before their outcome is tested.
    pairing.a_unpaired = static_cast<std::int64_t>(std::count(a_used.begin(), a_used.end(), false));
    return true;
}

//! whether B's folder has a same-starts file that names A's folder; why says what was found

bool sameStarts(const std::string& a_arg, const std::string& b_arg, std::string& why)
{
    // Here, and when there is no same-starts file, why stays untouched: the report prints a note
    // only when why has text, so plain independent campaigns get none.
    if (!isFolder(b_arg)) {
        return false;
    }
    const std::string file = b_arg + "/same-starts";
    std::ifstream in(file.c_str());
    if (!in) {
        return false;
    }
    const std::string named = firstLine(file);
    if (named.empty()) {
        why = file + " names no folder: compared as independent campaigns";
        return false;
    }
    // A may be given as its folder or as a log file in it; both come down to the resolved folder,
    // so that different spellings of one path compare equal.
    const std::string a_folder = realPath(isFolder(a_arg) ? a_arg : folderOf(a_arg));
    // A relative name is first taken from B's folder. Only if that gives no path is it tried as it
    // stands, from the current directory; a name that resolves under B's folder to some other
    // place is not tried again.
    std::string target = realPath(named[0] == '/' ? named : b_arg + "/" + named);
    if (target.empty()) {
        target = realPath(named);
    }
    // Without the test for empty, two paths that both failed to resolve would count as the same
    // folder.
    if (!target.empty() && target == a_folder) {
        why = "B replayed A's set-ups (" + file + " names A)";
        return true;
    }
    why = file + " names " + named + ", not A: compared as independent campaigns";
    return false;
}

// Inside single quotes gnuplot takes a backslash literally and reads a doubled quote as one quote,
// so doubling is the only escape needed: it's becomes 'it''s'.
std::string gnuplotQuoted(const std::string& text)
{
    std::string out = "'";
    for (const char c : text) {
        out += c;
        if (c == '\'') {
            out += '\'';
        }
    }
    return out + "'";
}

//! runs gnuplot on DIR/compare.gp in DIR; "" when compare.png was drawn, else why not

std::string logLine(const char* which, const CampaignLog& log, const Tally& t)
{
    std::string line =
        std::string("  ") + which + ": " + log.path + ": " + grouped(t.ended) + " ended episodes";
    if (log.merged) {
        line += " from " + grouped(t.runs) + (t.runs == 1 ? " run" : " runs");
    }
    line += "; left out: " + grouped(t.interrupted) + " interrupted, " + grouped(t.open) + " open";
    return line + "\n";
}

} // namespace

// Fills c step by step and returns false with error at the first fault, leaving c partly filled.
// The pairing counts are added to and not reset, so c should be a fresh Comparison for each call.
bool compareCampaigns(const std::string& label_a, const std::string& label_b, bool paired,
                      Comparison& c, std::string& error)
{
    c.label_a = label_a;
    c.label_b = label_b;
    CampaignLog& log_a = c.a;
    CampaignLog& log_b = c.b;
    if (!readCampaignLog(label_a, log_a, error) || !readCampaignLog(label_b, log_b, error)) {
        return false;
    }
    // A log without rows has no drill name and passes here; the check for ended episodes further
    // down then rejects it with a message that fits better.
    if (!log_a.drill.empty() && !log_b.drill.empty() && log_a.drill != log_b.drill) {
        error = "A (" + log_a.path + ") is drill " + log_a.drill + " and B (" + log_b.path +
                ") is drill " + log_b.drill + ": only campaigns of one drill compare";
        return false;
    }

    std::vector<std::string>& names = c.names;
    // A's outcomes keep their indices and B's new ones are appended. With A {goal, captured} and B
    // {captured, out_of_time} the list is {goal, captured, out_of_time}, common_a is {0, 1} and
    // common_b is {1, 2}. An outcome seen on one side only gets a count of 0 on the other.
    names = log_a.names;
    for (const std::string& name : log_b.names) {
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
        }
    }
    c.order = checkOrder(names);
    const std::vector<int> common_a = indicesIn(log_a, names);
    const std::vector<int> common_b = indicesIn(log_b, names);
    c.ta = tally(log_a, common_a, names.size());
    c.tb = tally(log_b, common_b, names.size());
    const Tally& ta = c.ta;
    const Tally& tb = c.tb;
    // Must come before the statistics: from here on both ended counts are above zero and can serve
    // as the denominators of shares.
    for (const auto& side : {std::make_pair(&log_a, &ta), std::make_pair(&log_b, &tb)}) {
        if (side.second->ended == 0) {
            error = side.first->path + ": no ended episode to compare (" +
                    std::to_string(side.second->interrupted) + " interrupted, " +
                    std::to_string(side.second->open) + " open)";
            return false;
        }
    }

    // every outcome, in the common list's order (pairing counts by that index)
    std::vector<OutcomeResult>& results = c.results;
    // Creates one fresh result for each name, so that results[i], names[i] and the tallies'
    // counts[i] speak of the same outcome. pairEpisodes relies on this order as well, so results
    // must not be sorted.
    results.assign(names.size(), OutcomeResult());
    std::vector<double> raw;
    for (std::size_t i = 0; i < names.size(); ++i) {
        OutcomeResult& r = results[i];
        r.name = names[i];
        r.k_a = ta.counts[i];
        r.k_b = tb.counts[i];
        r.a = wilson(r.k_a, ta.ended);
        r.b = wilson(r.k_b, tb.ended);
        r.diff = newcombeDifference(r.k_a, ta.ended, r.k_b, tb.ended);
        r.test = compareShares(r.k_a, ta.ended, r.k_b, tb.ended);
        raw.push_back(r.test.p);
    }
    // Holm's method needs all the p-values at once, hence the second loop. For 0.01, 0.04 and 0.03
    // it takes 3 x 0.01 = 0.03, then 2 x 0.03 = 0.06, then 0.04 raised to 0.06 so that the order
    // holds; the adjusted values are 0.03, 0.06 and 0.06, in the places of the raw ones.
    const std::vector<double> adjusted = holm(raw);
    for (std::size_t i = 0; i < results.size(); ++i) {
        results[i].p_holm = adjusted[i];
    }
    // Length is tested once and stays out of the Holm adjustment, which covers the outcomes alone.
    c.length = compareShift(ta.lengths, tb.lengths);
    c.median_a = medianInterval(ta.lengths);
    c.median_b = medianInterval(tb.lengths);
    c.disagree_a = disagreements(log_a, common_a, names, c.order, ta);
    c.disagree_b = disagreements(log_b, common_b, names, c.order, tb);

    Pairing& pairing = c.pairing;
    if (paired) {
        // The caller's word is enough here: no same-starts file is looked for.
        pairing.on = true;
        pairing.why = "--paired: B replayed A's set-ups";
    }
    else {
        pairing.on = sameStarts(label_a, label_b, pairing.why);
    }
    if (pairing.on) {
        // A repeated episode fails the whole comparison, although the unpaired results are
        // complete by now.
        if (!pairEpisodes(log_a, common_a, log_b, common_b, results, pairing, error)) {
            return false;
        }
        std::vector<double> paired_raw;
        for (OutcomeResult& r : results) {
            // Without a valid pair the paired figures keep their initial values; both the report
            // and the CSV test pairing.valid before they show any.
            if (pairing.valid > 0) {
                r.paired_diff = newcombePairedDifference(r.pairs);
                r.paired_p = mcnemarExact(r.pairs);
            }
            paired_raw.push_back(r.paired_p);
        }
        // The paired p-values are a family of their own, adjusted apart from the unpaired ones.
        const std::vector<double> paired_adjusted = holm(paired_raw);
        for (std::size_t i = 0; i < results.size(); ++i) {
            results[i].paired_p_holm = paired_adjusted[i];
        }
    }
    return true;
}

// Builds the report in a fixed sequence: the logs used, the table of shares, the lengths, the
// verdicts, then the paired part or a note on why there is none, and last the warnings about runs
// that disagree. Needs a Comparison that compareCampaigns filled successfully.
std::string comparisonText(const Comparison& c)
{
    const std::vector<std::string>& names = c.names;
    const std::vector<int>& order = c.order;
    const std::vector<OutcomeResult>& results = c.results;
    const Pairing& pairing = c.pairing;
    std::ostringstream text;
    text << "compare: drill " << c.a.drill << "\n"
         << logLine("A", c.a, c.ta) << logLine("B", c.b, c.tb) << "\n";
    text << wrap("Shares of the ended episodes with their 95 % Wilson intervals; B " +
                     std::string(MINUS) +
                     " A in points with its 95 % interval (Newcombe's hybrid score interval); "
                     "p two-sided, by Fisher's exact test where an expected count is below 5, "
                     "else by the chi-square test; Holm p adjusted over the " +
                     std::to_string(results.size()) + " outcomes.",
                 PARAGRAPH_WIDTH);
    // 9 is the heading "outcome" with two spaces; a longer outcome name widens the column by its
    // own length plus two.
    std::size_t name_width = 9;
    for (const std::string& n : names) {
        name_width = std::max(name_width, n.size() + 2);
    }
    text << "  " << padded("outcome", name_width) << padded("A %", 22) << padded("B %", 22)
         << padded(std::string("B ") + MINUS + " A (points)", 24) << padded("test", 12)
         << padded("p", 10) << "Holm p\n";
    for (const int o : order) {
        const OutcomeResult& r = results[static_cast<std::size_t>(o)];
        text << "  " << padded(r.name, name_width)
             << padded(percent(r.a.estimate) + " (" + percent(r.a.low) + " to " +
                           percent(r.a.high) + ")",
                       22)
             << padded(percent(r.b.estimate) + " (" + percent(r.b.low) + " to " +
                           percent(r.b.high) + ")",
                       22)
             << padded(signedPoints(r.diff.estimate) + " (" + percent(r.diff.low) + " to " +
                           percent(r.diff.high) + ")",
                       24)
             << padded(shareTestName(r.test.test), 12) << padded(tableP(r.test.p), 10)
             << tableP(r.p_holm) << "\n";
    }
    // The bounded flag decides whether limits can be shown. Six is the least number for a 95 %
    // interval of a median from ranked values: the smallest and largest of 5 enclose it with a
    // chance of 1 - 2/32 = 93.75 %, those of 6 with 1 - 2/64 = 96.9 %.
    text << "\n"
         << wrap("Episode length (cycles, over the same episodes): median A " +
                     cycles(c.length.median_a) + " (95 % " +
                     (c.median_a.bounded ? cycles(c.median_a.low) + " to " + cycles(c.median_a.high)
                                         : std::string("interval needs 6 episodes")) +
                     "), B " + cycles(c.length.median_b) + " (95 % " +
                     (c.median_b.bounded ? cycles(c.median_b.low) + " to " + cycles(c.median_b.high)
                                         : std::string("interval needs 6 episodes")) +
                     "); shift B " + MINUS + " A " + cycles(c.length.shift.estimate) +
                     " (Hodges-Lehmann: the median of the differences over all pairs of "
                     "episodes; its 95 % interval is the Mann-Whitney test inverted), "
                     "Mann-Whitney p = " +
                     tableP(c.length.p) +
                     (c.length.exact ? " (exact)" : " (normal approximation, tie-corrected)") + ".",
                 PARAGRAPH_WIDTH);

    text << "\nverdicts (Holm-adjusted p at 0.05; length by its own test):\n";
    for (const int o : order) {
        const OutcomeResult& r = results[static_cast<std::size_t>(o)];
        text << shareVerdict(r.name, r.diff, r.p_holm) << "\n";
    }
    text << lengthVerdict(c.length) << "\n";

    if (pairing.on) {
        text << "\npaired: " << pairing.why << "\n"
             << wrap("Pairs by (run, episode): " + grouped(pairing.valid) +
                         " pairs of ended episodes; left out: " + grouped(pairing.left_out) +
                         " pairs with an interrupted or open episode, " +
                         grouped(pairing.a_unpaired) + " of A's and " +
                         grouped(pairing.b_unpaired) + " of B's episodes without a partner. B " +
                         MINUS +
                         " A over the pairs with Newcombe's interval for paired data (method "
                         "10); p by McNemar's exact test on the discordant pairs, Holm-adjusted "
                         "over the outcomes. Discordant: the share of pairs whose two episodes "
                         "differ in the outcome (plan --paired --discordance takes it).",
                     PARAGRAPH_WIDTH);
        // Also keeps the discordant share below from dividing by zero.
        if (pairing.valid == 0) {
            text << "  no pair of ended episodes: nothing to compare in pairs\n";
        }
        else {
            text << "  " << padded("outcome", name_width) << padded("both", 9)
                 << padded("A only", 9) << padded("B only", 9) << padded("neither", 9)
                 << padded("discordant", 12) << padded(std::string("B ") + MINUS + " A", 24)
                 << padded("p", 10) << "Holm p\n";
            for (const int o : order) {
                const OutcomeResult& r = results[static_cast<std::size_t>(o)];
                // Pairs in which exactly one of the two episodes had the outcome: 12 with A only
                // and 8 with B only among 200 valid pairs give 0.10, shown as 10 %.
                const double discordant = static_cast<double>(r.pairs.a_only + r.pairs.b_only) /
                                          static_cast<double>(pairing.valid);
                text << "  " << padded(r.name, name_width)
                     << padded(std::to_string(r.pairs.both), 9)
                     << padded(std::to_string(r.pairs.a_only), 9)
                     << padded(std::to_string(r.pairs.b_only), 9)
                     << padded(std::to_string(r.pairs.neither), 9)
                     << padded(percent(discordant) + " %", 12)
                     << padded(signedPoints(r.paired_diff.estimate) + " (" +
                                   percent(r.paired_diff.low) + " to " +
                                   percent(r.paired_diff.high) + ")",
                               24)
                     << padded(tableP(r.paired_p), 10) << tableP(r.paired_p_holm) << "\n";
            }
            text << "paired verdicts (McNemar, Holm-adjusted p at 0.05):\n";
            for (const int o : order) {
                const OutcomeResult& r = results[static_cast<std::size_t>(o)];
                text << shareVerdict(r.name, r.paired_diff, r.paired_p_holm) << "\n";
            }
        }
    }
    else if (!pairing.why.empty()) {
        text << "\nnote: " << pairing.why << "\n";
    }

    // Bundles what the warning needs from each campaign, so that one loop serves both; found
    // points into c, which outlives the loop.
    struct Side
    {
        const char* name;
        const Disagreement* found;
        std::int64_t all;
    };
    for (const Side& side :
         {Side{"A", &c.disagree_a, c.ta.runs}, Side{"B", &c.disagree_b, c.tb.runs}}) {
        const std::vector<std::string>& d = side.found->cases;
        if (d.empty()) {
            continue;
        }
        std::string line = std::string("warning: ") + side.name +
                           "'s runs disagree with each other (a run's 95 % interval apart from "
                           "that of its other runs together), " +
                           std::to_string(side.found->runs) + " of " + std::to_string(side.all) +
                           " runs: ";
        // With 5 cases the first 3 are written out, followed by "and 2 more". They are in order of
        // run number and, within a run, in the order of the checks.
        for (std::size_t i = 0; i < d.size() && i < MAX_LISTED_DISAGREEMENTS; ++i) {
            line += (i > 0 ? "; " : "") + d[i];
        }
        if (d.size() > MAX_LISTED_DISAGREEMENTS) {
            line += "; and " + std::to_string(d.size() - MAX_LISTED_DISAGREEMENTS) + " more";
        }
        text << "\n" << line << "\n";
    }
    return text.str();
}

// One row for each outcome and a last row for length, all with the header's 28 columns. A value
// that does not apply is written as none, so that columns never shift.
std::string comparisonCsv(const Comparison& c)
{
    const std::vector<OutcomeResult>& results = c.results;
    const Pairing& pairing = c.pairing;
    std::ostringstream csv;
    csv << "name,n_a,count_a,share_a,low_a,high_a,n_b,count_b,share_b,low_b,high_b,diff,diff_low,"
           "diff_high,test,p,p_holm,pairs,both,a_only,b_only,neither,paired_diff,paired_low,"
           "paired_high,paired_test,paired_p,paired_p_holm\n";
    for (const int o : c.order) {
        const OutcomeResult& r = results[static_cast<std::size_t>(o)];
        csv << r.name << ',' << c.ta.ended << ',' << r.k_a << ',' << csvNumber(r.a.estimate) << ','
            << csvNumber(r.a.low) << ',' << csvNumber(r.a.high) << ',' << c.tb.ended << ',' << r.k_b
            << ',' << csvNumber(r.b.estimate) << ',' << csvNumber(r.b.low) << ','
            << csvNumber(r.b.high) << ',' << csvNumber(r.diff.estimate) << ','
            << csvNumber(r.diff.low) << ',' << csvNumber(r.diff.high) << ','
            << shareTestName(r.test.test) << ',' << csvNumber(r.test.p) << ','
            << csvNumber(r.p_holm) << ',';
        // The two branches must fill the same 11 columns, from pairs to paired_p_holm; a column
        // added to one needs its match in the other, in the header and in the length row.
        if (pairing.on && pairing.valid > 0) {
            csv << pairing.valid << ',' << r.pairs.both << ',' << r.pairs.a_only << ','
                << r.pairs.b_only << ',' << r.pairs.neither << ','
                << csvNumber(r.paired_diff.estimate) << ',' << csvNumber(r.paired_diff.low) << ','
                << csvNumber(r.paired_diff.high) << ",mcnemar-exact," << csvNumber(r.paired_p)
                << ',' << csvNumber(r.paired_p_holm) << '\n';
        }
        else {
            csv << "none,none,none,none,none,none,none,none,none,none,none\n";
        }
    }
    // Takes the interval and the limit separately, so one helper serves both low and high; an
    // interval without limits gives none instead of a number that means nothing.
    auto bounded = [](const Interval& i, double value) {
        return i.bounded ? csvNumber(value) : std::string("none");
    };
    // The length row reuses the share columns: medians stand under share_a and share_b, and the
    // shift in cycles under diff. The count columns are none, as are p_holm, since length is not
    // Holm-adjusted, and the 11 paired columns.
    csv << "length," << c.ta.lengths.size() << ",none," << csvNumber(c.length.median_a) << ','
        << bounded(c.median_a, c.median_a.low) << ',' << bounded(c.median_a, c.median_a.high) << ','
        << c.tb.lengths.size() << ",none," << csvNumber(c.length.median_b) << ','
        << bounded(c.median_b, c.median_b.low) << ',' << bounded(c.median_b, c.median_b.high) << ','
        << csvNumber(c.length.shift.estimate) << ',' << bounded(c.length.shift, c.length.shift.low)
        << ',' << bounded(c.length.shift, c.length.shift.high) << ','
        << (c.length.exact ? "mann-whitney-exact" : "mann-whitney") << ',' << csvNumber(c.length.p)
        << ",none,none,none,none,none,none,none,none,none,none,none,none\n";
    return csv.str();
}

// Rows come in c.order, and gnuplot numbers them from 0, skipping the # lines; that number is each
// outcome's place on the x axis. comparisonScript addresses the columns by position: 1 is the
// name, 2 to 4 are A's share and limits, 5 to 7 are B's.
std::string comparisonDat(const Comparison& c)
{
    std::ostringstream dat;
    dat << "# each outcome's share of the ended episodes in A and B (percent) with its 95 % Wilson"
           " interval\n"
        << "# A: " << c.label_a << "\n# B: " << c.label_b << "\n"
        << "# outcome share_a low_a high_a share_b low_b high_b\n";
    for (const int o : c.order) {
        const OutcomeResult& r = c.results[static_cast<std::size_t>(o)];
        // The stored shares are fractions and the chart's axis is in percent, hence the factor of
        // 100.
        dat << r.name << ' ' << fixed(r.a.estimate * 100.0, 3) << ' ' << fixed(r.a.low * 100.0, 3)
            << ' ' << fixed(r.a.high * 100.0, 3) << ' ' << fixed(r.b.estimate * 100.0, 3) << ' '
            << fixed(r.b.low * 100.0, 3) << ' ' << fixed(r.b.high * 100.0, 3) << '\n';
    }
    return dat.str();
}

std::string comparisonScript(const Comparison& c)
{
    const std::size_t outcomes = c.order.size();
    const std::string& drill = c.a.drill;
    const std::string& label_a = c.label_a;
    const std::string& label_b = c.label_b;
    std::ostringstream gp;
    // The picture grows by 110 pixels an outcome but is at least 640 wide: 4 outcomes would need
    // 600 and get 640, 5 get 710.
    const std::size_t width = std::max<std::size_t>(640, 160 + 110 * outcomes);
    // The boxes sit 0.2 to the left and right of each row number and are 0.38 wide, which leaves a
    // gap of 0.02 between A and B. With 3 outcomes the last box ends at 2.39, inside the range's
    // end of 2.6. The first plot draws nothing (NaN) and only puts the names on the axis;
    // noenhanced keeps the underscores in names such as out_of_time from turning into subscripts.
    gp << "# compare.png from compare.dat: each outcome's share in A and B with its 95 % interval\n"
       << "set terminal pngcairo size " << width << ",480 noenhanced\n"
       << "set output 'compare.png'\n"
       << "set title " << gnuplotQuoted(drill + ": share of the ended episodes, 95 % intervals")
       << "\n"
       << "set ylabel 'share (%)'\n"
       << "set yrange [0:*]\n"
       << "set xrange [-0.6:" << outcomes << "-0.4]\n"
       << "set style fill solid 0.6 border -1\n"
       << "set boxwidth 0.38\n"
       << "set grid ytics\n"
       << "set key top right\n"
       << "plot 'compare.dat' using 0:(NaN):xtic(1) notitle, \\\n"
       << "     '' using ($0-0.2):2 with boxes lc rgb '#4477aa' title "
       << gnuplotQuoted("A: " + label_a) << ", \\\n"
       << "     '' using ($0-0.2):2:3:4 with yerrorbars lc rgb 'black' pt 7 ps 0.4 notitle, \\\n"
       << "     '' using ($0+0.2):5 with boxes lc rgb '#ee6677' title "
       << gnuplotQuoted("B: " + label_b) << ", \\\n"
       << "     '' using ($0+0.2):5:6:7 with yerrorbars lc rgb 'black' pt 7 ps 0.4 notitle\n";
    return gp.str();
}

// Runs gnuplot in a child process and waits for it. The result is empty on success, else one line
// saying why there is no picture. The child changes into dir because the script names its files
// without a folder, and doing so there leaves the caller's working directory alone.
std::string drawPicture(const std::string& dir)
{
    const pid_t pid = ::fork();
    if (pid < 0) {
        return "cannot start gnuplot";
    }
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        // Sends the child's input, output and errors to /dev/null, so that gnuplot neither waits
        // for input nor writes into this tool's output. If it cannot be opened, gnuplot runs with
        // the inherited streams.
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        // The child leaves by _exit on failure, so that it does not flush output buffers copied
        // from the parent a second time. The codes tell the parent what happened: 126 for the
        // folder, 127 when gnuplot could not be started.
        if (::chdir(dir.c_str()) != 0) {
            ::_exit(126);
        }
        ::execlp("gnuplot", "gnuplot", "compare.gp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so EINTR means waiting again;
    // any other error means its status cannot be had.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return "lost gnuplot";
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
        return "gnuplot is not installed (scripts/setup installs gnuplot-nox)";
    }
    // Covers gnuplot's own errors, the child's 126 and an end by a signal, for which WIFEXITED is
    // false and there is no exit code to read.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "gnuplot failed on " + dir + "/compare.gp";
    }
    return std::string();
}

} // namespace campaignstats
