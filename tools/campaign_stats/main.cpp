// The statistics side of scripts/campaign: compares two campaigns of a drill (every outcome's
// share and the episode length, with intervals, tests and verdicts), plans how many episodes a
// comparison needs, tells whether a campaign's shares are as precise as asked, and draws the
// live view of a running campaign. The figures are those of stats.h; the logs are read as
// campaign_merge writes them.

#include "campaign_log.h"
#include "stats.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace campaignstats;

const char* const PROGRAM = "campaign_stats";
const char* const MINUS = "\xe2\x88\x92"; // U+2212
const char* const PLUS_MINUS = "\xc2\xb1";
constexpr int PARAGRAPH_WIDTH = 96;
constexpr std::size_t MAX_LISTED_DISAGREEMENTS = 3;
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
    if (text.empty() || text.size() > 32 ||
        text.find_first_not_of("0123456789.eE+-") != std::string::npos)
    {
        return false;
    }
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v)) {
        return false;
    }
    value = v;
    return true;
}

bool readCount(const std::string& text, unsigned long max, unsigned long& value)
{
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos)
    {
        return false;
    }
    value = std::strtoul(text.c_str(), nullptr, 10);
    return value <= max;
}

//! A subcommand's arguments: positional ones, options with a value, and flags.
struct Arguments
{
    std::vector<std::string> positional;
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
            args.values[arg] = argv[++i];
            continue;
        }
        args.positional.push_back(arg);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Files

bool isFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool makeFolders(const std::string& path)
{
    std::string::size_type pos = 0;
    while (true) {
        pos = path.find('/', pos + 1);
        const std::string part = path.substr(0, pos);
        if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
        if (pos == std::string::npos) {
            break;
        }
    }
    return isFolder(path);
}

//! writes path through a temporary file, so that a reader never sees half of it
bool writeFile(const std::string& path, const std::string& text)
{
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp.c_str(), std::ios::out | std::ios::trunc | std::ios::binary);
        out << text;
        out.flush();
        if (!out) {
            fail("cannot write " + tmp);
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        fail("cannot replace " + path);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

std::string realPath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) {
        return std::string();
    }
    const std::string out(resolved);
    std::free(resolved);
    return out;
}

std::string folderOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string firstLine(const std::string& path)
{
    std::ifstream in(path.c_str());
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
        line.pop_back();
    }
    return line;
}

// ---------------------------------------------------------------------------------------------
// Number formats

std::string fixed(double x, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%.*f", decimals, x);
    std::string s(buf);
    if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') {
        s.erase(0, 1); // no "-0.0"
    }
    return s;
}

std::string percent(double share)
{
    return fixed(share * 100.0, 1);
}

std::string signedPoints(double share)
{
    const std::string s = percent(share);
    return s[0] == '-' || s.find_first_not_of("0.") == std::string::npos ? s : "+" + s;
}

std::string grouped(std::int64_t n)
{
    std::string digits = std::to_string(n < 0 ? -n : n);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) {
        digits.insert(static_cast<std::size_t>(i), ",");
    }
    return (n < 0 ? "-" : "") + digits;
}

std::string csvNumber(double x)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%.10g", x);
    return buf;
}

std::string tableP(double p)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%.2g", p);
    return buf;
}

std::string cycles(double x)
{
    return std::fabs(x - std::round(x)) < 1e-9 ? fixed(std::round(x), 0) : fixed(x, 1);
}

//! a number as short as it reads: 5, 2.5, 97.5
std::string plain(double x)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%g", x);
    return buf;
}

std::string durationText(double seconds)
{
    const long s = static_cast<long>(std::ceil(std::max(0.0, seconds)));
    if (s < 60) {
        return std::to_string(s) + " s";
    }
    if (s < 3600) {
        return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
    }
    return std::to_string(s / 3600) + " h " + std::to_string((s % 3600) / 60) + " min";
}

std::string wrap(const std::string& text, int width)
{
    std::istringstream words(text);
    std::string word;
    std::string out;
    int column = 0;
    while (words >> word) {
        // a UTF-8 character counts once
        int length = 0;
        for (const char c : word) {
            length += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
        }
        if (column > 0 && column + 1 + length > width) {
            out += '\n';
            column = 0;
        }
        else if (column > 0) {
            out += ' ';
            ++column;
        }
        out += word;
        column += length;
    }
    return out + "\n";
}

std::string padded(const std::string& text, std::size_t width)
{
    std::size_t length = 0;
    for (const char c : text) {
        length += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
    }
    return text + std::string(length < width ? width - length : 0, ' ');
}

// ---------------------------------------------------------------------------------------------
// compare

//! One campaign's episodes counted over a common list of outcomes.
struct Tally
{
    std::int64_t ended = 0; //!< the ended episodes that count
    std::int64_t interrupted = 0;
    std::int64_t open = 0;
    std::vector<std::int64_t> counts; //!< by common outcome
    std::vector<std::int64_t> lengths; //!< sorted
    std::int64_t runs = 0;
};

//! each of log's outcome indices in the common list
std::vector<int> commonIndices(const CampaignLog& log, const std::vector<std::string>& names)
{
    std::vector<int> map;
    for (const std::string& name : log.names) {
        map.push_back(static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin()));
    }
    return map;
}

Tally tally(const CampaignLog& log, const std::vector<int>& common, std::size_t outcomes)
{
    Tally t;
    t.counts.assign(outcomes, 0);
    std::vector<std::int64_t> runs;
    for (const LoggedEpisode& e : log.episodes) {
        runs.push_back(e.run);
        if (e.outcome == OPEN) {
            ++t.open;
        }
        else if (e.outcome == INTERRUPTED) {
            ++t.interrupted;
        }
        else {
            ++t.ended;
            ++t.counts[static_cast<std::size_t>(common[static_cast<std::size_t>(e.outcome)])];
            t.lengths.push_back(e.length);
        }
    }
    std::sort(t.lengths.begin(), t.lengths.end());
    std::sort(runs.begin(), runs.end());
    t.runs = std::unique(runs.begin(), runs.end()) - runs.begin();
    return t;
}

/*!
  The runs of a merged log that disagree with the rest, by campaign_merge's rule for the stars
  of summary.txt: a run's 95 % interval of an outcome's share that does not overlap that of the
  other runs together. The rule is restated here rather than shared: campaign_merge's copy is
  woven into its table. Interrupted episodes are left out here as everywhere in this tool.
*/
std::vector<std::string> disagreements(const CampaignLog& log, const std::vector<int>& common,
                                       const std::vector<std::string>& names,
                                       const std::vector<int>& order, const Tally& total,
                                       std::int64_t& runs)
{
    std::vector<std::string> found;
    runs = 0;
    if (!log.merged || total.runs < 2) {
        return found;
    }
    std::map<std::int64_t, std::vector<std::int64_t>> by_run; // counts, then the ended count
    for (const LoggedEpisode& e : log.episodes) {
        if (e.outcome < 0) {
            continue;
        }
        std::vector<std::int64_t>& c = by_run[e.run];
        c.resize(names.size() + 1, 0);
        ++c[static_cast<std::size_t>(common[static_cast<std::size_t>(e.outcome)])];
        ++c.back();
    }
    for (const auto& run : by_run) {
        const std::int64_t n = run.second.back();
        const std::int64_t others_n = total.ended - n;
        if (n <= 0 || others_n <= 0) {
            continue;
        }
        const std::size_t before = found.size();
        for (const int o : order) {
            const std::size_t i = static_cast<std::size_t>(o);
            const Interval mine = wilson(run.second[i], n);
            const Interval others = wilson(total.counts[i] - run.second[i], others_n);
            if (!overlaps(mine, others)) {
                found.push_back("run " + std::to_string(run.first) + " " + names[i] + " " +
                                percent(mine.estimate) + " % (" + percent(mine.low) + " to " +
                                percent(mine.high) + "), the other runs " +
                                percent(others.estimate) + " % (" + percent(others.low) + " to " +
                                percent(others.high) + ")");
            }
        }
        runs += found.size() > before ? 1 : 0;
    }
    return found;
}

struct OutcomeResult
{
    std::string name;
    std::int64_t k_a = 0;
    std::int64_t k_b = 0;
    Interval a;
    Interval b;
    Interval diff;
    TestResult test;
    double p_holm = 1.0;
    // paired
    PairedCounts pairs;
    Interval paired_diff;
    double paired_p = 1.0;
    double paired_p_holm = 1.0;
};

struct Pairing
{
    bool on = false;
    std::string why;
    std::int64_t valid = 0;      //!< pairs where both episodes count
    std::int64_t left_out = 0;   //!< pairs with an interrupted or open episode
    std::int64_t a_unpaired = 0; //!< A's episodes without a partner in B
    std::int64_t b_unpaired = 0;
};

/*!
  Pairs A's and B's episodes by (run, episode) and counts each outcome's pairs. False with the
  error when a log holds the same episode twice.
*/
bool pairEpisodes(const CampaignLog& a, const std::vector<int>& common_a, const CampaignLog& b,
                  const std::vector<int>& common_b, std::vector<OutcomeResult>& results,
                  Pairing& pairing, std::string& error)
{
    std::map<std::pair<std::int64_t, int>, std::size_t> a_index;
    for (std::size_t i = 0; i < a.episodes.size(); ++i) {
        const LoggedEpisode& e = a.episodes[i];
        if (!a_index.emplace(std::make_pair(e.run, e.number), i).second) {
            error = a.path + ":" + std::to_string(e.line) + ": episode " +
                    std::to_string(e.number) + " of run " + std::to_string(e.run) +
                    " appears twice: the episodes cannot be paired";
            return false;
        }
    }
    std::vector<bool> a_used(a.episodes.size(), false);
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
        a_used[it->second] = true;
        const LoggedEpisode& ea = a.episodes[it->second];
        if (ea.outcome < 0 || eb.outcome < 0) {
            ++pairing.left_out;
            continue;
        }
        ++pairing.valid;
        const int oa = common_a[static_cast<std::size_t>(ea.outcome)];
        const int ob = common_b[static_cast<std::size_t>(eb.outcome)];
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
    pairing.a_unpaired =
        static_cast<std::int64_t>(std::count(a_used.begin(), a_used.end(), false));
    return true;
}

//! whether B's folder has a same-starts file that names A's folder; why says what was found
bool sameStarts(const std::string& a_arg, const std::string& b_arg, std::string& why)
{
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
    const std::string a_folder = realPath(isFolder(a_arg) ? a_arg : folderOf(a_arg));
    std::string target = realPath(named[0] == '/' ? named : b_arg + "/" + named);
    if (target.empty()) {
        target = realPath(named);
    }
    if (!target.empty() && target == a_folder) {
        why = "B replayed A's set-ups (" + file + " names A)";
        return true;
    }
    why = file + " names " + named + ", not A: compared as independent campaigns";
    return false;
}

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
std::string drawPicture(const std::string& dir)
{
    const pid_t pid = ::fork();
    if (pid < 0) {
        return "cannot start gnuplot";
    }
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        if (::chdir(dir.c_str()) != 0) {
            ::_exit(126);
        }
        ::execlp("gnuplot", "gnuplot", "compare.gp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return "lost gnuplot";
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
        return "gnuplot is not installed (scripts/setup installs gnuplot-nox)";
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "gnuplot failed on " + dir + "/compare.gp";
    }
    return std::string();
}

std::string compareScript(const std::string& drill, const std::string& label_a,
                          const std::string& label_b, std::size_t outcomes)
{
    std::ostringstream gp;
    const std::size_t width = std::max<std::size_t>(640, 160 + 110 * outcomes);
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
       << "plot 'compare.dat' using ($0-0.2):2:xtic(1) with boxes lc rgb '#4477aa' title "
       << gnuplotQuoted("A: " + label_a) << ", \\\n"
       << "     '' using ($0-0.2):2:3:4 with yerrorbars lc rgb 'black' pt -1 notitle, \\\n"
       << "     '' using ($0+0.2):5 with boxes lc rgb '#ee6677' title "
       << gnuplotQuoted("B: " + label_b) << ", \\\n"
       << "     '' using ($0+0.2):5:6:7 with yerrorbars lc rgb 'black' pt -1 notitle\n";
    return gp.str();
}

std::string logLine(const char* which, const std::string& label, const CampaignLog& log,
                    const Tally& t)
{
    std::string line = std::string("  ") + which + ": " + label + ": " + grouped(t.ended) +
                       " ended episodes";
    if (log.merged) {
        line += " from " + grouped(t.runs) + (t.runs == 1 ? " run" : " runs");
    }
    line += "; left out: " + grouped(t.interrupted) + " interrupted, " + grouped(t.open) + " open";
    return line + "\n";
}

int compare(const Arguments& args)
{
    if (args.positional.size() != 2 || !args.has("--out")) {
        return fail("compare needs two campaigns and --out DIR (see --help)");
    }
    const std::string& label_a = args.positional[0];
    const std::string& label_b = args.positional[1];
    const std::string out = args.values.at("--out");

    CampaignLog log_a;
    CampaignLog log_b;
    std::string error;
    if (!readCampaignLog(label_a, log_a, error) || !readCampaignLog(label_b, log_b, error)) {
        return fail(error);
    }
    if (!log_a.drill.empty() && !log_b.drill.empty() && log_a.drill != log_b.drill) {
        return fail("A (" + log_a.path + ") is drill " + log_a.drill + " and B (" + log_b.path +
                    ") is drill " + log_b.drill + ": only campaigns of one drill compare");
    }

    std::vector<std::string> names = log_a.names;
    for (const std::string& name : log_b.names) {
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
        }
    }
    const std::vector<int> order = checkOrder(names);
    const std::vector<int> common_a = commonIndices(log_a, names);
    const std::vector<int> common_b = commonIndices(log_b, names);
    const Tally ta = tally(log_a, common_a, names.size());
    const Tally tb = tally(log_b, common_b, names.size());
    for (const auto& side : {std::make_pair(&log_a, &ta), std::make_pair(&log_b, &tb)}) {
        if (side.second->ended == 0) {
            return fail(side.first->path + ": no ended episode to compare (" +
                        std::to_string(side.second->interrupted) + " interrupted, " +
                        std::to_string(side.second->open) + " open)");
        }
    }

    // every outcome, in the common list's order (pairing counts by that index)
    std::vector<OutcomeResult> results(names.size());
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
    const std::vector<double> adjusted = holm(raw);
    for (std::size_t i = 0; i < results.size(); ++i) {
        results[i].p_holm = adjusted[i];
    }
    const ShiftResult length = compareShift(ta.lengths, tb.lengths);
    const Interval median_a = medianInterval(ta.lengths);
    const Interval median_b = medianInterval(tb.lengths);

    Pairing pairing;
    if (args.flag("--paired")) {
        pairing.on = true;
        pairing.why = "--paired: B replayed A's set-ups";
    }
    else {
        pairing.on = sameStarts(label_a, label_b, pairing.why);
    }
    if (pairing.on) {
        if (!pairEpisodes(log_a, common_a, log_b, common_b, results, pairing, error)) {
            return fail(error);
        }
        std::vector<double> paired_raw;
        for (OutcomeResult& r : results) {
            if (pairing.valid > 0) {
                r.paired_diff = newcombePairedDifference(r.pairs);
                r.paired_p = mcnemarExact(r.pairs);
            }
            paired_raw.push_back(r.paired_p);
        }
        const std::vector<double> paired_adjusted = holm(paired_raw);
        for (std::size_t i = 0; i < results.size(); ++i) {
            results[i].paired_p_holm = paired_adjusted[i];
        }
    }

    // The report.
    std::ostringstream text;
    text << "compare: drill " << log_a.drill << "\n"
         << logLine("A", label_a, log_a, ta) << logLine("B", label_b, log_b, tb) << "\n";
    text << wrap("Shares of the ended episodes with their 95 % Wilson intervals; B " +
                     std::string(MINUS) +
                     " A in points with its 95 % interval (Newcombe's hybrid score interval); "
                     "p two-sided, by Fisher's exact test where an expected count is below 5, "
                     "else by the chi-square test; Holm p adjusted over the " +
                     std::to_string(results.size()) + " outcomes.",
                 PARAGRAPH_WIDTH);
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
    text << "\n"
         << wrap("Episode length (cycles, over the same episodes): median A " +
                     cycles(length.median_a) + " (95 % " +
                     (median_a.bounded ? cycles(median_a.low) + " to " + cycles(median_a.high)
                                       : std::string("interval needs 6 episodes")) +
                     "), B " + cycles(length.median_b) + " (95 % " +
                     (median_b.bounded ? cycles(median_b.low) + " to " + cycles(median_b.high)
                                       : std::string("interval needs 6 episodes")) +
                     "); shift B " + MINUS + " A " + cycles(length.shift.estimate) +
                     " (Hodges-Lehmann: the median of the differences over all pairs of "
                     "episodes; its 95 % interval is the Mann-Whitney test inverted), "
                     "Mann-Whitney p = " +
                     tableP(length.p) +
                     (length.exact ? " (exact)" : " (normal approximation, tie-corrected)") + ".",
                 PARAGRAPH_WIDTH);

    text << "\nverdicts (Holm-adjusted p at 0.05; length by its own test):\n";
    for (const int o : order) {
        const OutcomeResult& r = results[static_cast<std::size_t>(o)];
        text << shareVerdict(r.name, r.diff, r.p_holm) << "\n";
    }
    text << lengthVerdict(length) << "\n";

    if (pairing.on) {
        text << "\npaired: " << pairing.why << "\n"
             << wrap("Pairs by (run, episode): " + grouped(pairing.valid) +
                         " pairs of ended episodes; left out: " + grouped(pairing.left_out) +
                         " pairs with an interrupted or open episode, " +
                         grouped(pairing.a_unpaired) + " of A's and " +
                         grouped(pairing.b_unpaired) +
                         " of B's episodes without a partner. B " + MINUS +
                         " A over the pairs with Newcombe's interval for paired data (method "
                         "10); p by McNemar's exact test on the discordant pairs, Holm-adjusted "
                         "over the outcomes. Discordant: the share of pairs whose two episodes "
                         "differ in the outcome (plan --paired --discordance takes it).",
                     PARAGRAPH_WIDTH);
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

    std::int64_t runs_a = 0;
    std::int64_t runs_b = 0;
    const std::vector<std::string> dis_a = disagreements(log_a, common_a, names, order, ta, runs_a);
    const std::vector<std::string> dis_b = disagreements(log_b, common_b, names, order, tb, runs_b);
    struct Side
    {
        const char* name;
        const std::vector<std::string>* found;
        std::int64_t runs;
        std::int64_t all;
    };
    for (const Side& side : {Side{"A", &dis_a, runs_a, ta.runs}, Side{"B", &dis_b, runs_b, tb.runs}}) {
        const std::vector<std::string>& d = *side.found;
        if (d.empty()) {
            continue;
        }
        std::string line = std::string("warning: ") + side.name +
                           "'s runs disagree with each other (a run's 95 % interval apart from "
                           "that of its other runs together), " +
                           std::to_string(side.runs) + " of " + std::to_string(side.all) +
                           " runs: ";
        for (std::size_t i = 0; i < d.size() && i < MAX_LISTED_DISAGREEMENTS; ++i) {
            line += (i > 0 ? "; " : "") + d[i];
        }
        if (d.size() > MAX_LISTED_DISAGREEMENTS) {
            line += "; and " + std::to_string(d.size() - MAX_LISTED_DISAGREEMENTS) + " more";
        }
        text << "\n" << line << "\n";
    }

    // The table files.
    std::ostringstream csv;
    csv << "name,n_a,count_a,share_a,low_a,high_a,n_b,count_b,share_b,low_b,high_b,diff,diff_low,"
           "diff_high,test,p,p_holm,pairs,both,a_only,b_only,neither,paired_diff,paired_low,"
           "paired_high,paired_test,paired_p,paired_p_holm\n";
    for (const int o : order) {
        const OutcomeResult& r = results[static_cast<std::size_t>(o)];
        csv << r.name << ',' << ta.ended << ',' << r.k_a << ',' << csvNumber(r.a.estimate) << ','
            << csvNumber(r.a.low) << ',' << csvNumber(r.a.high) << ',' << tb.ended << ',' << r.k_b
            << ',' << csvNumber(r.b.estimate) << ',' << csvNumber(r.b.low) << ','
            << csvNumber(r.b.high) << ',' << csvNumber(r.diff.estimate) << ','
            << csvNumber(r.diff.low) << ',' << csvNumber(r.diff.high) << ','
            << shareTestName(r.test.test) << ',' << csvNumber(r.test.p) << ','
            << csvNumber(r.p_holm) << ',';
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
    auto bounded = [](const Interval& i, double value) {
        return i.bounded ? csvNumber(value) : std::string("none");
    };
    csv << "length," << ta.lengths.size() << ",none," << csvNumber(length.median_a) << ','
        << bounded(median_a, median_a.low) << ',' << bounded(median_a, median_a.high) << ','
        << tb.lengths.size() << ",none," << csvNumber(length.median_b) << ','
        << bounded(median_b, median_b.low) << ',' << bounded(median_b, median_b.high) << ','
        << csvNumber(length.shift.estimate) << ',' << bounded(length.shift, length.shift.low)
        << ',' << bounded(length.shift, length.shift.high) << ','
        << (length.exact ? "mann-whitney-exact" : "mann-whitney") << ','
        << csvNumber(length.p) << ",none,none,none,none,none,none,none,none,none,none,none,none\n";

    std::ostringstream dat;
    dat << "# each outcome's share of the ended episodes in A and B (percent) with its 95 % Wilson"
           " interval\n"
        << "# A: " << label_a << "\n# B: " << label_b << "\n"
        << "# outcome share_a low_a high_a share_b low_b high_b\n";
    for (const int o : order) {
        const OutcomeResult& r = results[static_cast<std::size_t>(o)];
        dat << r.name << ' ' << fixed(r.a.estimate * 100.0, 3) << ' ' << fixed(r.a.low * 100.0, 3)
            << ' ' << fixed(r.a.high * 100.0, 3) << ' ' << fixed(r.b.estimate * 100.0, 3) << ' '
            << fixed(r.b.low * 100.0, 3) << ' ' << fixed(r.b.high * 100.0, 3) << '\n';
    }

    std::cout << text.str() << std::flush;
    if (!makeFolders(out)) {
        return fail("cannot make the folder '" + out + "' for --out");
    }
    if (!writeFile(out + "/compare.txt", text.str()) || !writeFile(out + "/compare.csv", csv.str()) ||
        !writeFile(out + "/compare.dat", dat.str()) ||
        !writeFile(out + "/compare.gp", compareScript(log_a.drill, label_a, label_b, order.size())))
    {
        return 2;
    }
    std::remove((out + "/compare.png").c_str());
    const std::string picture = drawPicture(out);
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
    const std::string& text = args.values.at(name);
    if (!readReal(text, value) || !(value > low) || !(value < high)) {
        fail("bad value '" + text + "' for " + name + ": " + what);
        return false;
    }
    return true;
}

int plan(const Arguments& args)
{
    if (!args.positional.empty()) {
        return fail("plan takes no '" + args.positional.front() + "' (see --help)");
    }
    if (!args.has("--baseline") || !args.has("--detect")) {
        return fail("plan needs --baseline PCT and --detect POINTS (see --help)");
    }
    const bool paired = args.flag("--paired");
    if (args.has("--discordance") && !paired) {
        return fail("--discordance goes with --paired");
    }
    double baseline = 0.0;
    double detect = 0.0;
    double power = 0.8;
    double alpha = 0.05;
    if (!shareOption(args, "--baseline", 0.0, 100.0,
                     "a share in percent, above 0 and below 100", baseline) ||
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
    for (const double candidate : {p1 + delta, p1 - delta}) {
        if (!(candidate > 0.0 && candidate < 1.0)) {
            continue;
        }
        const std::int64_t needed = episodesTwoShares(p1, candidate, alpha, power);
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
    if (p2 < 0.0) {
        return fail("bad value '" + args.values.at("--detect") + "' for --detect: " +
                    fixed(baseline, 1) + " % plus or minus it is no share between 0 and 100 %");
    }
    double discordance = p1 * (1.0 - p2) + p2 * (1.0 - p1);
    const bool assumed = !args.has("--discordance");
    if (!assumed) {
        if (!shareOption(args, "--discordance", 0.0, 100.0 + 1e-9,
                         "a share of the pairs in percent, above 0 and at most 100",
                         discordance))
        {
            return 2;
        }
        discordance /= 100.0;
        if (discordance < delta) {
            return fail("bad value '" + args.values.at("--discordance") +
                        "' for --discordance: the discordant pairs (" + fixed(discordance * 100, 1) +
                        " %) cannot make a difference of " + fixed(detect, 1) + " points");
        }
    }

    std::string para = "plan: to show a " + fixed(detect, 1) + "-point difference from a " +
                       fixed(baseline, 1) + " % share (" + (p2 > p1 ? "a rise" : "a fall") +
                       " to " + fixed(p2 * 100, 1) + " %";
    if (other_p2 >= 0.0) {
        para += "; " + std::string(other_p2 > p1 ? "a rise" : "a fall") + " to " +
                fixed(other_p2 * 100, 1) + " % needs " +
                (other_n < n ? "fewer, " + grouped(other_n) : std::string("as many"));
    }
    para += ") with " + plain(power * 100) + " % power in a two-sided test at " +
            plain(alpha * 100) + " %, two independent campaigns need " +
            grouped(n) + " ended episodes each, " + grouped(2 * n) +
            " in all (the normal-approximation formula for two proportions, with the pooled "
            "variance under no difference and the unpooled one under the difference: n = "
            "(z(1-α/2)·sqrt(2·p̄q̄) + z(1-β)·sqrt(p1q1 + p2q2))² / Δ²).";
    if (paired) {
        const std::int64_t pairs = pairsMcNemar(discordance, delta, alpha, power);
        para += " With B replaying A's set-ups and McNemar's test on the pairs, each campaign "
                "needs " +
                grouped(pairs) + " ended episodes (Connor's formula n = (z(1-α/2)·sqrt(D) + "
                                 "z(1-β)·sqrt(D − Δ²))² / Δ²) for a discordance D = " +
                fixed(discordance * 100, 1) + " % of the pairs (those whose two episodes differ in "
                                             "the outcome; ";
        para += assumed ? "assumed as if the set-up did not sway the outcome, D = p1q2 + p2q1: "
                          "replayed set-ups usually make it smaller; a paired compare prints the "
                          "measured one, to give with --discordance)."
                        : "as given)." ;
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
    if (!shareOption(args, "--target", 0.0, 100.0 + 1e-9, "points, above 0 and at most 100",
                     target))
    {
        return 2;
    }
    CampaignLog log;
    std::string error;
    if (!readCampaignLog(args.positional.front(), log, error)) {
        return fail(error);
    }
    std::vector<int> identity;
    for (std::size_t i = 0; i < log.names.size(); ++i) {
        identity.push_back(static_cast<int>(i));
    }
    const Tally t = tally(log, identity, log.names.size());
    double widest = -1.0;
    std::string widest_name;
    for (const int o : checkOrder(log.names)) {
        const std::size_t i = static_cast<std::size_t>(o);
        const Interval s = wilson(t.counts[i], t.ended);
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
    if (t.ended == 0) {
        std::cout << "precision: not reached (no ended episode)" << std::endl;
        return 1;
    }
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
    seconds = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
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
    const std::size_t got = std::fread(buf, 1, sizeof(buf) - 1, f);
    std::fclose(f);
    std::string word(buf, got);
    const std::string::size_type end = word.find_first_of(" \t\r\n");
    return end == std::string::npos ? word : word.substr(0, end);
}

//! the episodes a run must log, from the campaign's settings; 0 when not found
long episodesPerRun(const std::string& conf)
{
    std::ifstream in(conf.c_str());
    std::string line;
    const std::string key = " episodes=\"";
    while (std::getline(in, line)) {
        const std::string::size_type at = line.find(key);
        if (at != std::string::npos && line.compare(0, 7, "declare") == 0) {
            return std::strtol(line.c_str() + at + key.size(), nullptr, 10);
        }
    }
    return 0;
}

int progress(const Arguments& args)
{
    if (args.positional.size() != 1 || !args.has("--runs")) {
        return fail("progress needs a campaign folder and --runs N (see --help)");
    }
    const std::string dir = args.positional.front();
    unsigned long runs = 0;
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
    const bool have_start = modifiedAt(dir + "/campaign.conf", start);
    const long per_run = have_start ? episodesPerRun(dir + "/campaign.conf") : 0;
    const double now = static_cast<double>(std::time(nullptr));

    long done = 0;
    long failed = 0;
    long running = 0;
    double finished_since_start = 0.0; // runs, with a running run's part done
    double running_part = 0.0;
    LiveCounts counts;
    std::string buffer;
    for (unsigned long i = 0; i < runs; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "/run-%04lu", i);
        const std::string rundir = dir + name;
        const std::string word = statusWord(rundir + "/status");
        double when = 0.0;
        const bool recent = have_start && modifiedAt(rundir + "/status", when) && when >= start;
        if (word == "ok" || word == "failed") {
            (word == "ok" ? done : failed) += 1;
            finished_since_start += recent ? 1.0 : 0.0;
            if (word == "failed") {
                continue;
            }
        }
        else if (word == "running") {
            ++running;
        }
        else {
            continue;
        }
        const std::int64_t before = counts.rows;
        countLiveLog(rundir + "/episodes.csv", counts, buffer);
        if (word == "running" && per_run > 0) {
            const double part = std::min(
                1.0, static_cast<double>(counts.rows - before) / static_cast<double>(per_run));
            running_part += part;
        }
    }
    const long waiting = static_cast<long>(runs) - done - failed - running;
    std::int64_t ended = 0;
    for (const auto& o : counts.outcomes) {
        ended += o.second;
    }
    std::vector<std::string> names;
    for (const auto& o : counts.outcomes) {
        names.push_back(o.first);
    }

    std::string left;
    const double work_done = finished_since_start + running_part;
    const double work_left = static_cast<double>(runs - static_cast<unsigned long>(done + failed)) -
                             running_part;
    if (done + failed == static_cast<long>(runs)) {
        left = "every run has ended";
    }
    else if (!have_start || work_done <= 0.0 || now <= start) {
        left = "time left not known yet";
    }
    else {
        left = "about " + durationText(work_left * (now - start) / work_done) + " left";
    }

    std::vector<std::string> shares;
    for (const int o : checkOrder(names)) {
        const auto& entry = counts.outcomes[static_cast<std::size_t>(o)];
        const Interval s = wilson(entry.second, ended);
        shares.push_back(entry.first + " " + percent(s.estimate) + " % (" + percent(s.low) +
                         " to " + percent(s.high) + ")");
    }

    if (!tty) {
        std::string line = "runs " + std::to_string(done) + "/" + std::to_string(runs) +
                           " done, " + std::to_string(failed) + " failed, " +
                           std::to_string(running) + " running; " + grouped(ended) +
                           " episodes";
        for (std::size_t i = 0; i < shares.size(); ++i) {
            line += (i == 0 ? ": " : ", ") + shares[i];
        }
        std::cout << line << "; " << left << std::endl;
        return 0;
    }

    // The block, its first line blank: redrawn in place (see the README).
    std::vector<std::string> lines;
    lines.push_back(std::string());
    lines.push_back("campaign " + dir + ": " + std::to_string(done) + " of " +
                    std::to_string(runs) + " runs done, " + std::to_string(failed) +
                    " failed, " + std::to_string(running) + " running, " +
                    std::to_string(waiting) + " waiting");
    lines.push_back("episodes so far: " + grouped(ended) + " ended (left out: " +
                    grouped(counts.interrupted) + " interrupted, " + grouped(counts.open) +
                    " open); shares with their 95 % intervals:");
    for (const std::string& s : shares) {
        lines.push_back("  " + s);
    }
    lines.push_back(left);
    std::string block;
    for (const std::string& l : lines) {
        block += l + "\x1b[K\n";
    }
    block += "\x1b[J";
    if (!args.flag("--last")) {
        block += "\x1b[" + std::to_string(lines.size()) + "A";
    }
    std::cout << block << std::flush;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        if (argc < 2) {
            usage(std::cerr);
            return 2;
        }
        const std::string command = argv[1];
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
                usage(std::cout);
                return 0;
            }
        }
        Arguments args;
        if (command == "compare") {
            return parseArguments(argc, argv, 2, {"--out"}, {"--paired"}, args) ? compare(args)
                                                                                 : 2;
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
        return fail(std::string("internal error: ") + e.what());
    }
}
