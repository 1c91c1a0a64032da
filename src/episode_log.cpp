/*
 * Writes episode records as CSV rows and condenses them into the closing statistics. A record
 * starts with -1 in its cycle fields, and that marker decides what is printed as "none" and what
 * the summary counts. Rows go through the row file and are ended by endRow(), where write failures
 * are reported. The summary keeps the individual reach times, since its quantiles cannot be
 * derived from counts.
 */
#include "episode_log.h"

#include <brela/drill/drill_summary.h>

#include <cerrno>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace {

const char* const NONE = "none";

// Cycles and counts are written as they are, or "none" when the value is unknown (-1).
std::ostream& printCycle(std::ostream& os, long value)
{
    if (value < 0) {
        return os << NONE;
    }
    return os << value;
}

} // namespace

const char* const EpisodeLog::HEADER =
    "episode,reset_cycle,launch_cycle,spot_x,spot_y,speed,offset_deg,reach_cycle,"
    "cycles_to_reach,reached_side,reached_unum,targeted";

DrillEpisode::DrillEpisode()
    : number(0)
    , reset_cycle(-1)
    , launch_cycle(-1)
    , spot_x(0.0)
    , spot_y(0.0)
    , speed(0.0)
    , offset_deg(0.0)
    , reach_cycle(-1)
    , reach_side(0)
    , reach_unum(-1)
    , targeted(false)
{}

long DrillEpisode::cyclesToReach() const
{
    // Launched at cycle 120 and reached at 145 gives 25; with either cycle still -1 the
    // subtraction would be meaningless.
    if (!launched() || !reached()) {
        return -1;
    }
    return reach_cycle - launch_cycle;
}

bool EpisodeLog::open(const std::string& path)
{
    if (!M_file.open(path)) {
        // Saved before the message is streamed, because that output may itself change errno.
        const int open_errno = errno;
        std::cerr << "trainer: ***ERROR*** cannot open the episode log [" << path << "]";
        if (open_errno != 0) {
            std::cerr << ": " << std::strerror(open_errno);
        }
        std::cerr << std::endl;
        return false;
    }
    M_file.row() << HEADER;
    // The header is ended like any other row, so a failure to write it makes open() fail as well.
    return endRow();
}

bool EpisodeLog::write(const DrillEpisode& episode)
{
    if (!M_file.isOpen()) {
        return false;
    }
    printRow(M_file.row(), episode);
    return endRow();
}

bool EpisodeLog::endRow()
{
    if (M_file.endRow()) {
        return true;
    }
    std::cerr << "trainer: ***ERROR*** failed to write the episode log [" << M_file.path() << "]"
              << std::endl;
    return false;
}

// Every branch writes as many fields as its alternative, which keeps the row at the header's
// twelve columns. Episode 3, reset at cycle 50 with the spot at (20, 0) and never launched, gives
// "3,50,none,20,0,none,none,none,none,none,none,no".
std::ostream& EpisodeLog::printRow(std::ostream& os, const DrillEpisode& episode)
{
    os << episode.number << ',';
    printCycle(os, episode.reset_cycle) << ',';
    printCycle(os, episode.launch_cycle) << ',';
    os << episode.spot_x << ',' << episode.spot_y << ',';
    if (episode.launched()) {
        os << episode.speed << ',' << episode.offset_deg << ',';
    }
    else {
        // The stored zeros are only defaults here and would read as a real speed and offset.
        os << NONE << ',' << NONE << ',';
    }
    printCycle(os, episode.reach_cycle) << ',';
    printCycle(os, episode.cyclesToReach()) << ',';
    if (episode.reached() && (episode.reach_side == 1 || episode.reach_side == -1)) {
        os << (episode.reach_side == 1 ? 'l' : 'r') << ',' << episode.reach_unum << ',';
    }
    else {
        os << NONE << ',' << NONE << ',';
    }
    return os << (episode.reachedByTarget() ? "yes" : "no");
}

void DrillSummary::add(const DrillEpisode& episode)
{
    ++M_episodes;
    if (episode.launched()) {
        ++M_launched;
    }
    // A negative result leaves the episode out of the reach figures, though it has already been
    // counted above.
    const long cycles = episode.cyclesToReach();
    if (cycles < 0) {
        return;
    }
    ++M_reached;
    if (episode.reachedByTarget()) {
        ++M_targeted;
    }
    M_cycles_to_reach.push_back(cycles);
}

double DrillSummary::targetedShare() const
{
    // Avoids dividing by zero when no ball was launched.
    if (M_launched <= 0) {
        return 0.0;
    }
    return static_cast<double>(M_targeted) / M_launched;
}

double DrillSummary::cyclesQuantile(double p) const
{
    // The quantile is given a copy, so this const method leaves the recorded times as they are.
    std::vector<long> sorted(M_cycles_to_reach);
    return brela::quantile(sorted, p);
}

std::ostream& DrillSummary::print(std::ostream& os) const
{
    if (M_episodes <= 0) {
        return os;
    }

    // Built apart so that the caller's stream keeps its number format.
    std::ostringstream share;
    // 3 targeted out of 8 launched is a share of 0.375, shown as "37.5%".
    share << std::fixed << std::setprecision(1) << targetedShare() * 100.0 << '%';
    os << "trainer: drill summary: episodes " << M_episodes << " (" << M_launched
       << " launched), reached " << M_reached << ", reached by the targeted player " << M_targeted
       << " (" << share.str() << " of the launched)\n";

    // M_reached grows together with the list of times, so zero means there is nothing to take a
    // quantile from.
    if (M_reached == 0) {
        os << "trainer: drill summary: cycles to reach: no launched ball was reached\n";
    }
    else {
        os << "trainer: drill summary: cycles to reach: median " << cyclesQuantile(0.5)
           << ", 90th percentile " << cyclesQuantile(0.9) << '\n';
    }
    return os << std::flush;
}
