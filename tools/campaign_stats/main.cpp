// The statistics side of scripts/campaign: compares two campaigns of a drill (every outcome's
// share and the episode length, with intervals, tests and verdicts), plans how many episodes a
// comparison needs, tells whether a campaign's shares are as precise as asked, and draws the
// live view of a running campaign. The figures are those of stats.h; the logs are read as
// campaign_merge writes them.

#include "campaign_log.h"
#include "compare.h"
#include "output.h"
#include "stats.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace campaignstats;

const char* const PROGRAM = "campaign_stats";
constexpr int PARAGRAPH_WIDTH = 96;
// Upper bound for --runs. progress reads a status file for each index below the given count, so
// this also bounds that loop.
constexpr unsigned long MAX_RUNS = 1000000;

void usage(std::ostream& os)
{
    os << "Usage: campaign_stats compare A B --out DIR [--paired]\n"
          "       campaign_stats plan --baseline PCT --detect POINTS [--power F] [--alpha F]\n"
          "                           [--paired [--discordance PCT]]\n"
          "       campaign_stats precision LOG --target POINTS\n"
          "       campaign_stats progress DIR --runs N [--tty [--last]]\n"
          "\n"
          "compare: A and B are campaign folders (their merged episodes.csv) or episode logs of\n"
          "  the same drill. Prints each outcome's share in A and B, B - A with its 95 % interval\n"
          "  and p-value (Holm-adjusted over the outcomes), the episode length's shift, and one\n"
          "  verdict line per outcome; writes DIR/compare.txt, compare.csv, compare.dat,\n"
          "  compare.gp and compare.png (gnuplot). Paired by (run, episode) with --paired or\n"
          "  when B/same-starts names A's folder. Interrupted and open episodes are left out.\n"
          "plan: the episodes each version needs to show a difference of POINTS from a share of\n"
          "  PCT % with power F (default 0.8) at two-sided level F (default 0.05); --paired for B\n"
          "  replaying A's set-ups, with the share of discordant pairs (default: as if the set-up\n"
          "  did not sway the outcome).\n"
          "precision: one line per outcome with its share and the half-width of its 95 % Wilson\n"
          "  interval; status 0 when every half-width is at most POINTS, 1 when not.\n"
          "progress: a live view of a running campaign of N runs; --tty redraws it in place.\n"
          "\n"
          "Status: 0 done (precision: reached), 1 precision not reached, 2 bad options or input.\n";
}

// Returns the exit status for bad options or input, so a subcommand can end with return fail(...).
// parseArguments and shareOption drop the status and return false; their callers then return 2
// without printing a second line.
int fail(const std::string& message)
{
    std::cerr << PROGRAM << ": " << message << std::endl;
    return 2;
}

// ---------------------------------------------------------------------------------------------
// Options

//! a finite decimal number, the whole text
bool readReal(const std::string& text, double& value)
{
    // The character set keeps out forms that strtod would take by itself: leading blanks,
    // hexadecimal, "inf" and "nan".
    if (text.empty() || text.size() > 32 ||
        text.find_first_not_of("0123456789.eE+-") != std::string::npos)
    {
        return false;
    }
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so "1-2" ends after the 1 and is refused
    // here. An overflow such as "1e999" uses up the whole text but comes back infinite, hence the
    // second test.
    if (end != text.c_str() + text.size() || !std::isfinite(v)) {
        return false;
    }
    value = v;
    return true;
}

// A number above max is refused, but value has been overwritten by then, so a caller must not
// count on its old content after false.
bool readCount(const std::string& text, unsigned long max, unsigned long& value)
{
    // Digits only, because strtoul would accept a minus sign and wrap the result round to a huge
    // number. Twelve digits cannot overflow a 64-bit unsigned long.
    if (text.empty() || text.size() > 12 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = std::strtoul(text.c_str(), nullptr, 10);
    return value <= max;
}

//! A subcommand's arguments: positional ones, options with a value, and flags.
struct Arguments
{
    std::vector<std::string> positional;
    // Keyed by the option as typed, dashes included. Where an option is repeated, the last value
    // stays.
    std::map<std::string, std::string> values;
    std::vector<std::string> flags;

    bool has(const std::string& option) const { return values.count(option) > 0; }
    bool flag(const std::string& name) const
    {
        return std::find(flags.begin(), flags.end(), name) != flags.end();
    }
};

/*!
  Reads argv from first on; options_with_value and flag_options list what the subcommand
  takes. False with the error line printed.
*/
bool parseArguments(int argc, char** argv, int first, const std::vector<std::string>& with_value,
                    const std::vector<std::string>& flag_options, Arguments& args)
{
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" counts as positional. A positional argument that begins with a dash and goes
        // on is taken for an option.
        if (arg.size() > 1 && arg[0] == '-') {
            if (std::find(flag_options.begin(), flag_options.end(), arg) != flag_options.end()) {
                args.flags.push_back(arg);
                continue;
            }
            if (std::find(with_value.begin(), with_value.end(), arg) == with_value.end()) {
                fail("unknown option '" + arg + "' (see --help)");
                return false;
            }
            if (i + 1 >= argc) {
                fail("option '" + arg + "' needs a value (see --help)");
                return false;
            }
            // The next word is the value whatever it looks like, so "--power -1" reaches the range
            // check of shareOption as "-1", and a flag in that place would be swallowed as the
            // value.
            args.values[arg] = argv[++i];
            continue;
        }
        args.positional.push_back(arg);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// compare

int compare(const Arguments& args)
{
    if (args.positional.size() != 2 || !args.has("--out")) {
        return fail("compare needs two campaigns and --out DIR (see --help)");
    }
    const std::string out = args.values.at("--out");
    Comparison c;
    std::string error;
    if (!compareCampaigns(args.positional[0], args.positional[1], args.flag("--paired"), c, error))
    {
        return fail(error);
    }
    const std::string text = comparisonText(c);
    // Printed before any file is touched, so the reader has the report even when the folder or a
    // file cannot be written.
    std::cout << text << std::flush;
    if (!makeFolders(out)) {
        return fail("cannot make the folder '" + out + "' for --out");
    }
    // Stops at the first file that fails; those written before it stay in place.
    if (!writeFile(out + "/compare.txt", text, error) ||
        !writeFile(out + "/compare.csv", comparisonCsv(c), error) ||
        !writeFile(out + "/compare.dat", comparisonDat(c), error) ||
        !writeFile(out + "/compare.gp", comparisonScript(c), error))
    {
        return fail(error);
    }
    // A picture left from an earlier comparison must not stand beside the new tables when gnuplot
    // draws nothing this time.
    std::remove((out + "/compare.png").c_str());
    const std::string picture = drawPicture(out);
    // A missing picture is a warning and the status stays 0: the text, the table and the script
    // are already in the folder.
    if (!picture.empty()) {
        std::cerr << PROGRAM << ": no picture: " << picture << std::endl;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// plan

bool shareOption(const Arguments& args, const std::string& name, double low, double high,
                 const std::string& what, double& value)
{
    // at() throws when the option was not given, so callers test has() first, also for the
    // optional ones.
    const std::string& text = args.values.at(name);
    // Both bounds are exclusive. A caller that wants 100 itself to pass gives 100 + 1e-9 as the
    // upper bound. When the range test fails, value already holds the refused number.
    if (!readReal(text, value) || !(value > low) || !(value < high)) {
        fail("bad value '" + text + "' for " + name + ": " + what);
        return false;
    }
    return true;
}

// Turns percent into shares, tries the difference as a rise and as a fall, keeps the direction
// that needs more episodes, and with --paired adds the number of pairs. The whole answer is built
// as one paragraph and wrapped at the end.
int plan(const Arguments& args)
{
    if (!args.positional.empty()) {
        return fail("plan takes no '" + args.positional.front() + "' (see --help)");
    }
    if (!args.has("--baseline") || !args.has("--detect")) {
        return fail("plan needs --baseline PCT and --detect POINTS (see --help)");
    }
    const bool paired = args.flag("--paired");
    // The discordance enters the pair count alone, so without --paired it would be silently
    // ignored.
    if (args.has("--discordance") && !paired) {
        return fail("--discordance goes with --paired");
    }
    double baseline = 0.0;
    double detect = 0.0;
    double power = 0.8;
    double alpha = 0.05;
    // An absent --power or --alpha keeps its default, since has() is tested before the value is
    // read. These two are fractions, while --baseline and --detect are in percent.
    if (!shareOption(args, "--baseline", 0.0, 100.0, "a share in percent, above 0 and below 100",
                     baseline) ||
        !shareOption(args, "--detect", 0.0, 100.0, "points, above 0 and below 100", detect) ||
        (args.has("--power") &&
         !shareOption(args, "--power", 0.0, 1.0, "a probability above 0 and below 1", power)) ||
        (args.has("--alpha") &&
         !shareOption(args, "--alpha", 0.0, 1.0, "a probability above 0 and below 1", alpha)))
    {
        return 2;
    }
    const double p1 = baseline / 100.0;
    const double delta = detect / 100.0;
    // Both directions where they stay a share; the one that needs more is the plan.
    double p2 = -1.0;
    std::int64_t n = 0;
    double other_p2 = -1.0;
    std::int64_t other_n = 0;
    // For a baseline of 30 % and 10 points the candidates are 0.4 and 0.2. The variance grows
    // towards one half, so 0.4 needs more and becomes the plan, with 0.2 as the other direction.
    // For 70 % the second candidate, 0.6, displaces 0.8.
    for (const double candidate : {p1 + delta, p1 - delta}) {
        // A candidate at or beyond the ends is dropped: a baseline of 5 % with 10 points leaves
        // just the rise to 15 %.
        if (!(candidate > 0.0 && candidate < 1.0)) {
            continue;
        }
        const std::int64_t needed = episodesTwoShares(p1, candidate, alpha, power);
        // The former best moves to the other slot. On the first pass that is still the -1 mark, so
        // a single valid direction leaves other_p2 negative. On a tie the rise, tried first, stays
        // the plan.
        if (needed > n) {
            other_p2 = p2;
            other_n = n;
            p2 = candidate;
            n = needed;
        }
        else {
            other_p2 = candidate;
            other_n = needed;
        }
    }
    // Neither direction fits, for example 50 % with 60 points, which gives 110 % and -10 %.
    if (p2 < 0.0) {
        return fail("bad value '" + args.values.at("--detect") + "' for --detect: " +
                    fixed(baseline, 1) + " % plus or minus it is no share between 0 and 100 %");
    }
    // The chance that exactly one episode of a pair shows the outcome when the two are
    // independent. With p1 = 0.3 and p2 = 0.4 it is 0.3 · 0.6 + 0.4 · 0.7 = 0.46.
    double discordance = p1 * (1.0 - p2) + p2 * (1.0 - p1);
    const bool assumed = !args.has("--discordance");
    if (!assumed) {
        // Overwrites the assumed share with the given percentage, which is why it is divided by
        // 100 afterwards. The upper bound lets exactly 100 pass.
        if (!shareOption(args, "--discordance", 0.0, 100.0 + 1e-9,
                         "a share of the pairs in percent, above 0 and at most 100", discordance))
        {
            return 2;
        }
        discordance /= 100.0;
        // The difference between the campaigns comes from pairs that differ, so it cannot exceed
        // their share: 5 % discordant pairs cannot make 10 points. Keeping D at or above Δ also
        // keeps D − Δ² in Connor's formula from going negative.
        if (discordance < delta) {
            return fail("bad value '" + args.values.at("--discordance") +
                        "' for --discordance: the discordant pairs (" +
                        fixed(discordance * 100, 1) + " %) cannot make a difference of " +
                        fixed(detect, 1) + " points");
        }
    }

    std::string para = "plan: to show a " + fixed(detect, 1) + "-point difference from a " +
                       fixed(baseline, 1) + " % share (" + (p2 > p1 ? "a rise" : "a fall") +
                       " to " + fixed(p2 * 100, 1) + " %";
    // Skipped when one direction alone was a share. other_n is never above n here, so the choice
    // is between fewer and as many.
    if (other_p2 >= 0.0) {
        para += "; " + std::string(other_p2 > p1 ? "a rise" : "a fall") + " to " +
                fixed(other_p2 * 100, 1) + " % needs " +
                (other_n < n ? "fewer, " + grouped(other_n) : std::string("as many"));
    }
    // plain() prints up to six significant digits without trailing zeros, so 0.05 * 100 reads "5"
    // in spite of binary rounding.
    para += ") with " + plain(power * 100) + " % power in a two-sided test at " +
            plain(alpha * 100) + " %, two independent campaigns need " + grouped(n) +
            " ended episodes each, " + grouped(2 * n) +
            " in all (the normal-approximation formula for two proportions, with the pooled "
            "variance under no difference and the unpooled one under the difference: n = "
            "(z(1-α/2)·sqrt(2·p̄q̄) + z(1-β)·sqrt(p1q1 + p2q2))² / Δ²).";
    if (paired) {
        const std::int64_t pairs = pairsMcNemar(discordance, delta, alpha, power);
        para += " With B replaying A's set-ups and McNemar's test on the pairs, each campaign "
                "needs " +
                grouped(pairs) +
                " ended episodes (Connor's formula n = (z(1-α/2)·sqrt(D) + "
                "z(1-β)·sqrt(D − Δ²))² / Δ²) for a discordance D = " +
                fixed(discordance * 100, 1) +
                " % of the pairs (those whose two episodes differ in "
                "the outcome; ";
        para += assumed ? "assumed as if the set-up did not sway the outcome, D = p1q2 + p2q1: "
                          "replayed set-ups usually make it smaller; a paired compare prints the "
                          "measured one, to give with --discordance)."
                        : "as given).";
    }
    para += " Interrupted and open episodes do not count: plan a few more.";
    std::cout << wrap(para, PARAGRAPH_WIDTH);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// precision

int precision(const Arguments& args)
{
    if (args.positional.size() != 1 || !args.has("--target")) {
        return fail("precision needs one log or campaign folder and --target POINTS (see --help)");
    }
    double target = 0.0;
    // The bound just above 100 admits a target of 100 points, which shareOption's exclusive test
    // would refuse.
    if (!shareOption(args, "--target", 0.0, 100.0 + 1e-9, "points, above 0 and at most 100",
                     target)) {
        return 2;
    }
    CampaignLog log;
    std::string error;
    if (!readCampaignLog(args.positional.front(), log, error)) {
        return fail(error);
    }
    // tally takes a position for each of the log's names. With a single log every name keeps its
    // own place, so t.counts[i] belongs to log.names[i].
    std::vector<int> identity;
    for (std::size_t i = 0; i < log.names.size(); ++i) {
        identity.push_back(static_cast<int>(i));
    }
    const Tally t = tally(log, identity, log.names.size());
    // Starts below any possible half-width, so the first outcome is recorded even if its interval
    // has no width.
    double widest = -1.0;
    std::string widest_name;
    for (const int o : checkOrder(log.names)) {
        const std::size_t i = static_cast<std::size_t>(o);
        const Interval s = wilson(t.counts[i], t.ended);
        // Half of the whole interval, in points: 0.25 to 0.35 gives 5.0. A Wilson interval is in
        // general not centred on the estimate, so the distance from the share to one end would
        // differ by side.
        const double half = (s.high - s.low) / 2.0 * 100.0;
        std::cout << "outcome=" << log.names[i] << " count=" << t.counts[i]
                  << " episodes=" << t.ended << " share=" << fixed(s.estimate * 100.0, 2)
                  << " low=" << fixed(s.low * 100.0, 2) << " high=" << fixed(s.high * 100.0, 2)
                  << " half_width=" << fixed(half, 2) << "\n";
        if (half > widest) {
            widest = half;
            widest_name = log.names[i];
        }
    }
    std::cout << "left_out interrupted=" << t.interrupted << " open=" << t.open << "\n";
    // Tested before the widths, so that a log without ended episodes is never called reached. With
    // no outcome names at all, widest would still be -1 and pass the comparison below.
    if (t.ended == 0) {
        std::cout << "precision: not reached (no ended episode)" << std::endl;
        return 1;
    }
    // Compares the unrounded width, while the message shows one decimal: 2.04 against a target of
    // 2 is not reached though it prints as 2.0.
    if (widest > target) {
        std::cout << "precision: not reached (widest: " << widest_name << " " << PLUS_MINUS
                  << fixed(widest, 1) << " points)" << std::endl;
        return 1;
    }
    std::cout << "precision: reached" << std::endl;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// progress

bool modifiedAt(const std::string& path, double& seconds)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        return false;
    }
    // The fraction of a second is kept because progress compares the times of two files that may
    // have been written within the same second.
    seconds =
        static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
    return true;
}

//! the first word of a run's status file: ok, failed, running, pending; "" without one
std::string statusWord(const std::string& path)
{
    char buf[32] = {};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return std::string();
    }
    // Reads at most 31 bytes, enough for the words progress knows. A longer first word is cut and
    // matches none of them.
    const std::size_t got = std::fread(buf, 1, sizeof(buf) - 1, f);
    std::fclose(f);
    std::string word(buf, got);
    const std::string::size_type end = word.find_first_of(" \t\r\n");
    // An empty file, or one that begins with a blank, gives "" just as a missing file does;
    // progress then counts the run as waiting.
    return end == std::string::npos ? word : word.substr(0, end);
}

//! the episodes a run must log, from the campaign's settings; 0 when not found
long episodesPerRun(const std::string& conf)
{
    std::ifstream in(conf.c_str());
    std::string line;
    // The leading space keeps a longer name that merely ends in "episodes" from matching.
    const std::string key = " episodes=\"";
    while (std::getline(in, line)) {
        const std::string::size_type at = line.find(key);
        if (at != std::string::npos && line.compare(0, 7, "declare") == 0) {
            // strtol stops at the closing quote, so episodes="200" gives 200. A value without
            // leading digits gives 0, which progress takes as not known.
            return std::strtol(line.c_str() + at + key.size(), nullptr, 10);
        }
    }
    return 0;
}

// Takes one snapshot and prints it; nothing is kept between calls, so a live view comes from
// calling it again. The status words sort the runs, the logs of ok and running runs supply the
// outcomes, and the time left follows from the pace since campaign.conf was last modified.
int progress(const Arguments& args)
{
    if (args.positional.size() != 1 || !args.has("--runs")) {
        return fail("progress needs a campaign folder and --runs N (see --help)");
    }
    const std::string dir = args.positional.front();
    unsigned long runs = 0;
    // readCount accepts 0, so it is refused here; the shares of work below need at least one run.
    if (!readCount(args.values.at("--runs"), MAX_RUNS, runs) || runs == 0) {
        return fail("bad value '" + args.values.at("--runs") + "' for --runs: 1 to " +
                    std::to_string(MAX_RUNS));
    }
    const bool tty = args.flag("--tty");
    if (args.flag("--last") && !tty) {
        return fail("--last goes with --tty");
    }
    if (!isFolder(dir)) {
        return fail(dir + ": no such folder");
    }
    double start = 0.0;
    // The modification time of campaign.conf stands for the start. Without that file neither the
    // pace nor the episodes per run are known, and the time left stays open.
    const bool have_start = modifiedAt(dir + "/campaign.conf", start);
    const long per_run = have_start ? episodesPerRun(dir + "/campaign.conf") : 0;
    const double now = static_cast<double>(std::time(nullptr));

    long done = 0;
    long failed = 0;
    long running = 0;
    // Measures the pace, so it leaves out finished runs whose status file is older than
    // campaign.conf. Those still count as done or failed.
    double finished_since_start = 0.0; // runs, with a running run's part done
    double running_part = 0.0;
    LiveCounts counts;
    std::string buffer;
    for (unsigned long i = 0; i < runs; ++i) {
        char name[32];
        // Four digits at least, more when needed: run-0007, run-12345. MAX_RUNS keeps the index to
        // six digits, well within the buffer.
        std::snprintf(name, sizeof(name), "/run-%04lu", i);
        const std::string rundir = dir + name;
        const std::string word = statusWord(rundir + "/status");
        double when = 0.0;
        const bool recent = have_start && modifiedAt(rundir + "/status", when) && when >= start;
        if (word == "ok" || word == "failed") {
            (word == "ok" ? done : failed) += 1;
            // A failed run took its time too, so it counts towards the pace, but its episodes are
            // kept out of the shares by the continue below.
            finished_since_start += recent ? 1.0 : 0.0;
            if (word == "failed") {
                continue;
            }
        }
        else if (word == "running") {
            ++running;
        }
        else {
            // A pending run, a missing status file or an unfamiliar word ends here. Such runs are
            // not counted one by one; waiting is what remains after the other three.
            continue;
        }
        // counts adds up over the runs, so the rows of this run are the growth across the call.
        const std::int64_t before = counts.rows;
        countLiveLog(rundir + "/episodes.csv", counts, buffer);
        if (word == "running" && per_run > 0) {
            // 50 rows of 200 make a quarter of a run. The cap keeps a log with more rows than
            // planned from counting as more than one run.
            const double part = std::min(1.0, static_cast<double>(counts.rows - before) /
                                                  static_cast<double>(per_run));
            running_part += part;
        }
    }
    const long waiting = static_cast<long>(runs) - done - failed - running;
    // The base of the shares: episodes with an outcome. Interrupted and open ones are held in
    // counters of their own.
    std::int64_t ended = 0;
    for (const auto& o : counts.outcomes) {
        ended += o.second;
    }
    // Built in the order of counts.outcomes, so the positions that checkOrder returns fit both
    // lists.
    std::vector<std::string> names;
    for (const auto& o : counts.outcomes) {
        names.push_back(o.first);
    }

    std::string left;
    const double work_done = finished_since_start + running_part;
    // With 10 runs, 4 finished since the start and 2 half done, the work done is 5 and the work
    // left 10 - 4 - 1 = 5. After 600 s that gives another 600 s. Runs in parallel need no extra
    // term, as the pace is measured against the clock.
    const double work_left =
        static_cast<double>(runs - static_cast<unsigned long>(done + failed)) - running_part;
    if (done + failed == static_cast<long>(runs)) {
        left = "every run has ended";
    }
    else if (!have_start || work_done <= 0.0 || now <= start) {
        // Guards the division below. now has whole seconds while start has a fraction, so right
        // after the start now can be the smaller one.
        left = "time left not known yet";
    }
    else {
        left = "about " + durationText(work_left * (now - start) / work_done) + " left";
    }

    std::size_t name_width = 0;
    for (const std::string& n : names) {
        name_width = std::max(name_width, n.size());
    }
    std::vector<std::string> shares; // for the one line
    std::vector<std::string> rows;   // for the block, aligned
    for (const int o : checkOrder(names)) {
        const auto& entry = counts.outcomes[static_cast<std::size_t>(o)];
        const Interval s = wilson(entry.second, ended);
        const std::string range = "(" + percent(s.low) + " to " + percent(s.high) + ")";
        shares.push_back(entry.first + " " + percent(s.estimate) + " % " + range);
        std::string share = percent(s.estimate);
        // Right-aligns to the width of "100.0", so the decimal points stand under one another.
        share.insert(0, share.size() < 5 ? 5 - share.size() : 0, ' ');
        rows.push_back("  " + padded(entry.first, name_width + 2) + share + " %  " + range);
    }

    if (!tty) {
        std::string line = "runs " + std::to_string(done) + "/" + std::to_string(runs) + " done, " +
                           std::to_string(failed) + " failed, " + std::to_string(running) +
                           " running; " + grouped(ended) + " episodes";
        for (std::size_t i = 0; i < shares.size(); ++i) {
            line += (i == 0 ? ": " : ", ") + shares[i];
        }
        std::cout << line << "; " << left << std::endl;
        return 0;
    }

    // The block, its first line blank: redrawn in place (see docs/results.md).
    std::vector<std::string> lines;
    lines.push_back(std::string());
    lines.push_back("campaign " + dir + ": " + std::to_string(done) + " of " +
                    std::to_string(runs) + " runs done, " + std::to_string(failed) + " failed, " +
                    std::to_string(running) + " running, " + std::to_string(waiting) + " waiting");
    lines.push_back("episodes so far: " + grouped(ended) +
                    " ended (left out: " + grouped(counts.interrupted) + " interrupted, " +
                    grouped(counts.open) + " open); shares with their 95 % intervals:");
    lines.insert(lines.end(), rows.begin(), rows.end());
    lines.push_back("time: " + left);
    std::string block;
    // The escape after each line clears what a longer line of the previous drawing left on its
    // right.
    for (const std::string& l : lines) {
        block += l + "\x1b[K\n";
    }
    // Clears below the block, in case the previous drawing had more lines.
    block += "\x1b[J";
    if (!args.flag("--last")) {
        // Moves the cursor back up to the block's first line, so the next call draws over it. The
        // count must match the newlines written, one per entry of lines. With --last the cursor
        // stays below, and later output does not overwrite the final view.
        block += "\x1b[" + std::to_string(lines.size()) + "A";
    }
    std::cout << block << std::flush;
    return 0;
}

} // namespace

// Picks the subcommand and passes its status on. parseArguments gets the options that subcommand
// takes, so an option of another one is refused as unknown.
int main(int argc, char** argv)
{
    try {
        if (argc < 2) {
            usage(std::cerr);
            return 2;
        }
        const std::string command = argv[1];
        // Help is looked for in all the arguments before any parsing, so it works after a
        // subcommand and even beside bad options.
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
                usage(std::cout);
                return 0;
            }
        }
        Arguments args;
        if (command == "compare") {
            return parseArguments(argc, argv, 2, {"--out"}, {"--paired"}, args) ? compare(args) : 2;
        }
        if (command == "plan") {
            return parseArguments(argc, argv, 2,
                                  {"--baseline", "--detect", "--power", "--alpha", "--discordance"},
                                  {"--paired"}, args)
                       ? plan(args)
                       : 2;
        }
        if (command == "precision") {
            return parseArguments(argc, argv, 2, {"--target"}, {}, args) ? precision(args) : 2;
        }
        if (command == "progress") {
            return parseArguments(argc, argv, 2, {"--runs"}, {"--tty", "--last"}, args)
                       ? progress(args)
                       : 2;
        }
        return fail("unknown command '" + command + "' (see --help)");
    }
    catch (const std::exception& e) {
        // An escaped exception ends with status 2, which a script calling precision can tell from
        // 1, not reached.
        return fail(std::string("internal error: ") + e.what());
    }
}
