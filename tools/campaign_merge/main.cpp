// The results side of scripts/campaign: checks one run's episode log before the run counts as
// done, and merges a campaign's run folders into one log and a summary. The statistics are the
// library's (DrillSummary, wilsonInterval), so that a campaign's figures are those a single
// run prints.

#include <brela/drill/drill.h>
#include <brela/drill/drill_file.h>
#include <brela/drill/drill_summary.h>
#include <brela/drill/episode_log.h>
#include <brela/drill/episode_log_reader.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const PROGRAM = "campaign_merge";
constexpr int ERROR_TAIL_LINES = 5;
constexpr std::size_t ERROR_LINE_WIDTH = 200;
// How far back from a *.err file's end its last error line is looked for.
constexpr std::streamoff ERROR_SEARCH_BYTES = 65536;
// The mark of a program's error line (the trainer's and the library's own).
const char* const ERROR_MARK = "***ERROR***";
// The outcome of an episode that the match's schedule cut: listed apart, in no share.
const char* const INTERRUPTED_NAME = "interrupted";

void usage(std::ostream& os)
{
    os << "Usage: campaign_merge --check LOG --episodes E\n"
          "       campaign_merge --merge DIR --runs N --seed S [--episodes E]\n"
          "       campaign_merge --check-drill FILE\n"
          "\n"
          "--check-drill: reads and checks a drill file as the trainer does; status 0 when it\n"
          "can be played, 1 with the reader's line on standard error when not.\n"
          "--check: LOG is a run's episode log; status 0 when every row is sound and at least E\n"
          "episodes ended (interrupted ones not counted), 1 otherwise (the reason on standard\n"
          "error).\n"
          "--merge: reads DIR/run-NNNN/ for runs 0 to N-1 (run i has seed S+i) and writes\n"
          "DIR/episodes.csv and DIR/summary.txt; status 0 when every run is done, 1 when a\n"
          "run failed or did not run, 2 when the results cannot be written. Episodes whose\n"
          "outcome is interrupted are counted apart and left out of the shares.\n";
}

bool readNumber(const char* text, unsigned long max, unsigned long& value)
{
    const std::string s(text);
    if (s.empty() || s.size() > 12 || s.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = std::strtoul(s.c_str(), nullptr, 10);
    return value <= max;
}

std::string runName(int run)
{
    char buf[32];
    std::snprintf(buf, sizeof(buf), "run-%04d", run);
    return buf;
}

// One run of the campaign as its folder shows it.
struct Run
{
    enum State
    {
        OK,
        FAILED,      //!< the campaign gave up on it
        UNFINISHED,  //!< started, never marked done (killed from outside, or still running)
        INTERRUPTED, //!< the campaign was stopped before the run started
        NOT_RUN,
    };

    int number = 0;
    unsigned long seed = 0;
    State state = NOT_RUN;
    std::string attempts;
    std::string reason;
    // What the tables need of a done run, kept small: a campaign may have many runs.
    int episodes = 0;    //!< ended, the interrupted ones aside
    int interrupted = 0; //!< cut by the match's schedule
    int counts[brela::OUTCOME_COUNT] = {};
    std::vector<int> custom_counts; //!< by the campaign's custom outcome index
    std::string median = "-";
};

// Outcomes of a drill's own conditions, numbered in the order the campaign first meets them.
class CustomNames
{
private:
    std::vector<std::string> M_names;

public:
    int index(const std::string& name)
    {
        const auto it = std::find(M_names.begin(), M_names.end(), name);
        if (it != M_names.end()) {
            return static_cast<int>(it - M_names.begin());
        }
        M_names.push_back(name);
        return static_cast<int>(M_names.size()) - 1;
    }
    const std::vector<std::string>& names() const { return M_names; }
};

//! the first line of a file, empty when there is none
std::string firstLine(const std::string& path)
{
    std::ifstream in(path.c_str());
    std::string line;
    std::getline(in, line);
    return line;
}

std::string printable(const std::string& line)
{
    std::string out;
    for (const char c : line.substr(0, ERROR_LINE_WIDTH)) {
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    }
    return out;
}

// What the summary shows of a *.err file.
struct ErrorTail
{
    std::string error_line; //!< its last error line, when the last lines do not hold it
    bool gap = false;       //!< lines left out between the error line and the last lines
    std::vector<std::string> lines;
};

/*!
  The last lines of a file, read from its end so that a huge file costs no more than a small
  one; and its last error line when they do not hold it: a program's summary lines after its
  error would hide why it failed.
*/
ErrorTail lastLines(const std::string& path, int count)
{
    ErrorTail shown;
    std::ifstream in(path.c_str(), std::ios::in | std::ios::binary);
    if (!in) {
        return shown;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    const std::streamoff start = std::max<std::streamoff>(0, size - ERROR_SEARCH_BYTES);
    in.seekg(start);
    std::vector<std::string> lines;
    std::string line;
    bool first = start > 0; // a line cut by the start of the window is dropped
    while (std::getline(in, line)) {
        if (first) {
            first = false;
            continue;
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    const std::size_t from = lines.size() - std::min(lines.size(), static_cast<std::size_t>(count));
    for (std::size_t i = from; i-- > 0;) {
        if (lines[i].find(ERROR_MARK) != std::string::npos) {
            shown.error_line = printable(lines[i]);
            shown.gap = i + 1 < from;
            break;
        }
    }
    for (std::size_t i = from; i < lines.size(); ++i) {
        shown.lines.push_back(printable(lines[i]));
    }
    return shown;
}

//! the run's *.err files, by name
std::vector<std::string> errorFiles(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".err") == 0) {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

//! an episode length quantile as the library's summary prints it; "-" without episodes
std::string lengthText(const brela::DrillSummary& summary, double p)
{
    const double q = summary.lengthQuantile(p);
    if (q < 0) {
        return "-";
    }
    std::ostringstream os;
    os << q;
    return os.str();
}

void countEpisode(Run& run, const brela::Episode& e)
{
    if (!e.ended()) {
        return;
    }
    ++run.episodes;
    ++run.counts[static_cast<int>(e.outcome)];
    if (e.outcome == brela::Outcome::CUSTOM) {
        if (static_cast<int>(run.custom_counts.size()) <= e.custom_index) {
            run.custom_counts.resize(e.custom_index + 1, 0);
        }
        ++run.custom_counts[e.custom_index];
    }
}

// The whole campaign: every done run's episodes together, and the merged log as it is written.
struct Pooled
{
    Run counts;
    brela::DrillSummary summary; //!< for the length quantiles
    std::ofstream merged;
    std::size_t rows = 0;
};

/*!
  Reads a run's folder. Its status file is the campaign's record: "ok ATTEMPTS", "failed
  ATTEMPTS REASON" or "running ATTEMPT". A done run's rows go to the merged log and its
  episodes into the pooled figures only once its whole log has been read.
*/
void readRun(const std::string& dir, Run& run, CustomNames& customs, Pooled& pooled)
{
    const std::string folder = dir + "/" + runName(run.number);
    std::istringstream status(firstLine(folder + "/status"));
    std::string state;
    status >> state >> run.attempts;
    std::getline(status >> std::ws, run.reason);
    if (state == "ok") {
        run.state = Run::OK;
    }
    else if (state == "failed") {
        run.state = Run::FAILED;
    }
    else if (state == "running") {
        run.state = Run::UNFINISHED;
        run.reason = "started but never ended (killed from outside, or still running)";
    }
    else if (state == "interrupted") {
        run.state = Run::INTERRUPTED;
        run.reason = "not run";
        return;
    }
    else {
        run.state = Run::NOT_RUN;
        run.reason = "did not run";
        return;
    }
    if (run.state != Run::OK) {
        return;
    }

    std::vector<std::string> rows;
    std::vector<brela::Episode> episodes;
    std::string error;
    int interrupted = 0;
    const bool read = brela::readEpisodeLogFile(
        folder + "/episodes.csv",
        [&rows, &episodes, &customs, &interrupted](const std::string& text,
                                                   const brela::EpisodeLogRow& row) {
            rows.push_back(text);
            // By its name, whether the library reads it as an outcome of its own or not: in
            // no share, nor among the lengths.
            if (row.outcome == INTERRUPTED_NAME) {
                ++interrupted;
                return;
            }
            episodes.push_back(row.episode);
            if (row.episode.outcome == brela::Outcome::CUSTOM) {
                episodes.back().custom_index = customs.index(row.outcome);
            }
        },
        error);
    if (!read) {
        run.state = Run::FAILED;
        run.reason = "its episode log cannot be merged: " + error;
        return;
    }

    run.interrupted = interrupted;
    pooled.counts.interrupted += interrupted;
    brela::DrillSummary summary;
    for (const brela::Episode& e : episodes) {
        countEpisode(run, e);
        countEpisode(pooled.counts, e);
        summary.add(e);
        pooled.summary.add(e);
    }
    run.median = lengthText(summary, 0.5);
    const std::string prefix = std::to_string(run.number) + "," + std::to_string(run.seed) + ",";
    for (const std::string& row : rows) {
        pooled.merged << prefix << row << '\n';
    }
    pooled.rows += rows.size();
}

// An outcome column of the summary: a built-in outcome, or one of the drill's own by index.
struct Column
{
    std::string name;
    brela::Outcome outcome;
    int custom = -1;
};

int countOf(const Run& run, const Column& column)
{
    if (column.custom >= 0) {
        return column.custom < static_cast<int>(run.custom_counts.size())
                   ? run.custom_counts[column.custom]
                   : 0;
    }
    return run.counts[static_cast<int>(column.outcome)];
}

std::string percent(double share)
{
    std::ostringstream os;
    os << std::fixed << std::setprecision(1) << share * 100.0;
    return os.str();
}

std::string interval(const brela::ShareInterval& i)
{
    return percent(i.low) + " to " + percent(i.high) + " %";
}

bool overlaps(const brela::ShareInterval& a, const brela::ShareInterval& b)
{
    return a.low <= b.high && b.low <= a.high;
}

std::string stateText(Run::State state)
{
    switch (state) {
    case Run::OK:
        return "ok";
    case Run::FAILED:
        return "failed";
    case Run::UNFINISHED:
        return "unfinished";
    case Run::INTERRUPTED:
        return "interrupted";
    case Run::NOT_RUN:
        break;
    }
    return "not run";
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
            std::cerr << PROGRAM << ": cannot write " << tmp << std::endl;
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::cerr << PROGRAM << ": cannot replace " << path << std::endl;
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

std::string summaryText(const std::string& dir, const std::vector<Run>& runs,
                        const std::vector<Column>& columns, const Pooled& pooled,
                        unsigned long episodes_asked)
{
    std::ostringstream os;
    int done = 0;
    for (const Run& run : runs) {
        done += run.state == Run::OK ? 1 : 0;
    }
    const int failed = static_cast<int>(runs.size()) - done;
    const int ended = pooled.counts.episodes;

    os << "campaign " << dir << ": " << runs.size() << " runs, seeds " << runs.front().seed
       << " to " << runs.back().seed;
    if (episodes_asked > 0) {
        os << ", " << episodes_asked << " episodes a run";
    }
    os << "\n";
    os << "runs: " << done << " done, " << failed << " failed or not run\n";
    const int interrupted = pooled.counts.interrupted;
    os << "episodes: " << ended << " ended, ";
    if (interrupted > 0) {
        os << interrupted << " interrupted, ";
    }
    os << pooled.rows << " rows in episodes.csv (the done runs)\n";

    os << "\noutcomes over all done runs (share, 95 % Wilson interval):\n";
    if (ended == 0) {
        // scripts/campaign draws no picture then: it would be empty
        os << "  no ended episode, so no picture (episodes.png)\n";
    }
    std::size_t width = 8;
    for (const Column& c : columns) {
        width = std::max(width, c.name.size());
    }
    if (interrupted > 0) {
        width = std::max(width, std::string(INTERRUPTED_NAME).size());
    }
    for (const Column& c : columns) {
        const int count = countOf(pooled.counts, c);
        const brela::ShareInterval s = brela::wilsonInterval(count, ended);
        os << "  " << std::left << std::setw(static_cast<int>(width)) << c.name << std::right
           << std::setw(8) << count << std::setw(7) << percent(s.share) << " %   " << interval(s)
           << "\n";
    }
    if (ended > 0) {
        os << "  episode length: median " << lengthText(pooled.summary, 0.5)
           << " cycles, 90th percentile " << lengthText(pooled.summary, 0.9) << " cycles\n";
    }
    if (interrupted > 0) {
        os << "  " << std::left << std::setw(static_cast<int>(width)) << INTERRUPTED_NAME
           << std::right << std::setw(8) << interrupted
           << "   apart: cut by the match's schedule or a clock that stood still, in no share\n";
    }

    // Each done run against the other done runs taken together: an outcome whose intervals
    // do not overlap marks a run that disagrees with the rest.
    os << "\nper run (share %; * where the run's 95 % interval and that of the other done runs"
          " together do not overlap):\n";
    os << "  " << std::setw(5) << "run" << std::setw(12) << "seed" << std::setw(12) << "status"
       << std::setw(10) << "episodes";
    for (const Column& c : columns) {
        os << std::setw(static_cast<int>(std::max<std::size_t>(c.name.size(), 6) + 3)) << c.name;
    }
    os << std::setw(9) << "median";
    if (interrupted > 0) {
        os << std::setw(14) << INTERRUPTED_NAME;
    }
    os << "\n";
    std::vector<std::string> disagreements;
    int disagreeing = 0;
    for (const Run& run : runs) {
        const int n = run.episodes;
        const std::size_t before = disagreements.size();
        os << "  " << std::setw(5) << run.number << std::setw(12) << run.seed << std::setw(12)
           << stateText(run.state) << std::setw(10) << (run.state == Run::OK ? n : 0);
        for (const Column& c : columns) {
            const int w = static_cast<int>(std::max<std::size_t>(c.name.size(), 6) + 3);
            if (run.state != Run::OK || n == 0) {
                os << std::setw(w) << "-";
                continue;
            }
            const int count = countOf(run, c);
            const brela::ShareInterval mine = brela::wilsonInterval(count, n);
            const int other_n = ended - n;
            bool flag = false;
            if (other_n > 0) {
                const brela::ShareInterval others =
                    brela::wilsonInterval(countOf(pooled.counts, c) - count, other_n);
                if (!overlaps(mine, others)) {
                    flag = true;
                    disagreements.push_back("run " + std::to_string(run.number) + " (seed " +
                                            std::to_string(run.seed) + "): " + c.name + " " +
                                            percent(mine.share) + " % (" + interval(mine) +
                                            "), the other runs " + percent(others.share) + " % (" +
                                            interval(others) + ")");
                }
            }
            os << std::setw(w - 1) << percent(mine.share) << (flag ? '*' : ' ');
        }
        os << std::setw(9) << (run.state == Run::OK ? run.median : std::string("-"));
        if (interrupted > 0) {
            os << std::setw(14)
               << (run.state == Run::OK ? std::to_string(run.interrupted) : std::string("-"));
        }
        os << "\n";
        disagreeing += disagreements.size() > before ? 1 : 0;
    }
    os << "\nruns that disagree with the rest: "
       << (disagreeing == 0 ? std::string("none") : std::to_string(disagreeing)) << "\n";
    for (const std::string& d : disagreements) {
        os << "  " << d << "\n";
    }

    os << "\nruns not done: " << (failed == 0 ? "none" : std::to_string(failed)) << "\n";
    for (const Run& run : runs) {
        if (run.state == Run::OK) {
            continue;
        }
        os << "  run " << run.number << " (seed " << run.seed << ", " << runName(run.number)
           << "): " << stateText(run.state);
        if (run.state == Run::INTERRUPTED) {
            os << " (" << run.reason << ")\n";
            continue;
        }
        if (!run.attempts.empty() && run.state == Run::FAILED) {
            os << " after " << run.attempts << " attempt" << (run.attempts == "1" ? "" : "s");
        }
        os << ": " << run.reason << "\n";
        if (run.state == Run::NOT_RUN) {
            continue;
        }
        const std::string folder = dir + "/" + runName(run.number);
        for (const std::string& name : errorFiles(folder)) {
            const ErrorTail tail = lastLines(folder + "/" + name, ERROR_TAIL_LINES);
            if (tail.lines.empty()) {
                continue;
            }
            os << "    last lines of " << name << ":\n";
            if (!tail.error_line.empty()) {
                os << "      | " << tail.error_line << "\n" << (tail.gap ? "      ...\n" : "");
            }
            for (const std::string& line : tail.lines) {
                os << "      | " << line << "\n";
            }
        }
    }
    return os.str();
}

int merge(const std::string& dir, unsigned long runs_count, unsigned long seed,
          unsigned long episodes_asked)
{
    // The merged log is written as the runs are read, through a temporary file that replaces
    // the old log only when complete: a campaign's log may not fit in memory.
    const std::string merged_path = dir + "/episodes.csv";
    const std::string merged_tmp = merged_path + ".tmp";
    Pooled pooled;
    pooled.merged.open(merged_tmp.c_str(), std::ios::out | std::ios::trunc | std::ios::binary);
    pooled.merged << "run,seed," << brela::DrillEpisodeLog::HEADER << '\n';

    CustomNames customs;
    std::vector<Run> runs(runs_count);
    for (unsigned long i = 0; i < runs_count; ++i) {
        Run& run = runs[i];
        run.number = static_cast<int>(i);
        run.seed = seed + i;
        readRun(dir, run, customs, pooled);
    }
    pooled.merged.flush();
    if (!pooled.merged) {
        std::cerr << PROGRAM << ": cannot write " << merged_tmp << std::endl;
        std::remove(merged_tmp.c_str());
        return 2;
    }
    pooled.merged.close();
    if (std::rename(merged_tmp.c_str(), merged_path.c_str()) != 0) {
        std::cerr << PROGRAM << ": cannot replace " << merged_path << std::endl;
        std::remove(merged_tmp.c_str());
        return 2;
    }

    // Outcome columns in the order the runner checks them, a drill's own at their place.
    std::vector<Column> columns;
    for (int o = 1; o < brela::OUTCOME_COUNT; ++o) {
        const brela::Outcome outcome = static_cast<brela::Outcome>(o);
        if (outcome == brela::Outcome::CUSTOM) {
            for (std::size_t i = 0; i < customs.names().size(); ++i) {
                const Column c{customs.names()[i], outcome, static_cast<int>(i)};
                if (countOf(pooled.counts, c) > 0) {
                    columns.push_back(c);
                }
            }
            continue;
        }
        const Column c{brela::outcomeName(outcome), outcome, -1};
        if (countOf(pooled.counts, c) > 0) {
            columns.push_back(c);
        }
    }

    if (!writeFile(dir + "/summary.txt", summaryText(dir, runs, columns, pooled, episodes_asked))) {
        return 2;
    }
    const bool all_done =
        std::all_of(runs.begin(), runs.end(), [](const Run& run) { return run.state == Run::OK; });
    return all_done ? 0 : 1;
}

int check(const std::string& log, unsigned long episodes)
{
    unsigned long ended = 0;
    std::string error;
    const bool read = brela::readEpisodeLogFile(
        log,
        [&ended](const std::string&, const brela::EpisodeLogRow& row) {
            // the trainer's --episodes counts no interrupted episode either
            ended += row.episode.ended() && row.outcome != INTERRUPTED_NAME;
        },
        error);
    if (!read) {
        std::cerr << PROGRAM << ": " << error << std::endl;
        return 1;
    }
    if (ended < episodes) {
        std::cerr << PROGRAM << ": " << log << ": " << ended << " ended episodes of the "
                  << episodes << " asked for" << std::endl;
        return 1;
    }
    std::cout << ended << " ended episodes" << std::endl;
    return 0;
}

} // namespace

/*!
  The drill file every run will play, read and checked as the trainer does before it opens a
  socket: the campaign refuses a file that cannot be used before it builds or starts anything.
*/
int checkDrill(const std::string& path)
{
    brela::Drill drill;
    std::string error;
    if (!brela::readDrillFile(path, drill, error)) {
        std::cerr << error << std::endl;
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    std::string mode;
    std::string target;
    unsigned long runs = 0;
    unsigned long seed = 0;
    unsigned long episodes = 0;
    bool have_runs = false;
    bool have_seed = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(std::cout);
            return 0;
        }
        if (i + 1 >= argc) {
            std::cerr << PROGRAM << ": option '" << arg << "' needs a value (see --help)"
                      << std::endl;
            return 2;
        }
        const char* value = argv[++i];
        bool ok = true;
        if (arg == "--check" || arg == "--merge" || arg == "--check-drill") {
            mode = arg;
            target = value;
        }
        else if (arg == "--runs") {
            ok = readNumber(value, 1000000, runs) && runs > 0;
            have_runs = true;
        }
        else if (arg == "--seed") {
            ok = readNumber(value, 4294967295UL, seed);
            have_seed = true;
        }
        else if (arg == "--episodes") {
            ok = readNumber(value, 1000000000, episodes);
        }
        else {
            std::cerr << PROGRAM << ": unknown option '" << arg << "' (see --help)" << std::endl;
            return 2;
        }
        if (!ok) {
            std::cerr << PROGRAM << ": bad value '" << value << "' for " << arg << std::endl;
            return 2;
        }
    }
    if (mode == "--check") {
        return check(target, episodes);
    }
    if (mode == "--check-drill") {
        return checkDrill(target);
    }
    if (mode == "--merge" && have_runs && have_seed) {
        if (seed + runs - 1 > 4294967295UL) {
            std::cerr << PROGRAM << ": the seeds " << seed << " to " << seed + runs - 1
                      << " pass 4294967295" << std::endl;
            return 2;
        }
        return merge(target, runs, seed, episodes);
    }
    usage(std::cerr);
    return 2;
}
