/*
 * Writes one CSV row per episode and fixes how each kind of value looks in it. printRow() only
 * formats and works on any stream; open() and write() send their text through the RowFile and
 * finish with endRow(), the one place where a failed write is reported. open() has to succeed
 * first: on a closed log write() returns false without a message.
 */
#include <brela/drill/episode_log.h>

#include <brela/drill/drill.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <ostream>

namespace brela {

namespace {

// The reader's isNone() compares with this same word, so the two have to change together.
const char* const NONE = "none";

// 0 is a real cycle; only negative values stand for something that did not happen.
std::ostream& printCycle(std::ostream& os, long cycle)
{
    if (cycle < 0) {
        return os << NONE;
    }
    return os << cycle;
}

// The row's numbers must not depend on what the caller did to the stream before.
std::ostream& printReal(std::ostream& os, double value)
{
    // Without a float field the stream prints six significant digits: 2.7 stays 2.7 and 1.23456789
    // becomes 1.23457. The caller's flags and precision are put back afterwards.
    const std::ios_base::fmtflags flags = os.flags();
    const std::streamsize precision = os.precision();
    os.unsetf(std::ios_base::floatfield);
    os.precision(6);
    os << value;
    os.flags(flags);
    os.precision(precision);
    return os;
}

// A name set in code may hold anything; a comma or a line end in it would shift every column
// of the row after it.
std::ostream& printField(std::ostream& os, const std::string& text)
{
    // One character replaces one, so "a,b" becomes "a_b". Quotes go too, because the rows use no
    // CSV quoting.
    for (const char c : text) {
        os.put(c == ',' || c == '\n' || c == '\r' || c == '"' ? '_' : c);
    }
    return os;
}

// The callers pass errno by value, so the output here cannot change it before it is printed. 0
// means no known cause, and the line ends after the path.
void reportError(const char* what, const std::string& path, int err)
{
    std::cerr << "trainer: ***ERROR*** " << what << " the episode log [" << path << "]";
    if (err != 0) {
        std::cerr << ": " << std::strerror(err);
    }
    std::cerr << std::endl;
}

} // namespace

// printRow() writes its fields in this order, and the reader compares a log's first line with this
// text exactly; its COLUMNS is the number of names here.
const char* const DrillEpisodeLog::HEADER =
    "drill,episode,setup_cycle,launch_cycle,end_cycle,cycles,outcome,side,unum,launch_speed,"
    "launch_deviation";

bool DrillEpisodeLog::open(const std::string& path)
{
    if (!M_file.open(path)) {
        reportError("cannot open", path, errno);
        return false;
    }
    // The header takes the same way as a row, so a file that opens but cannot be written fails in
    // open() already.
    M_file.row() << HEADER;
    return endRow();
}

bool DrillEpisodeLog::write(const Drill& drill, const Episode& episode)
{
    if (!M_file.isOpen()) {
        return false;
    }
    printRow(M_file.row(), drill, episode);
    return endRow();
}

bool DrillEpisodeLog::endRow()
{
    if (M_file.endRow()) {
        return true;
    }
    reportError("failed to write", M_file.path(), errno);
    return false;
}

std::ostream& DrillEpisodeLog::printRow(std::ostream& os, const Drill& drill,
                                        const Episode& episode)
{
    printField(os, drill.name) << ',' << episode.number << ',';
    printCycle(os, episode.setup_cycle) << ',';
    printCycle(os, episode.launch_cycle) << ',';
    // An episode that has not ended passes -1 and prints "none", whatever its end_cycle holds.
    printCycle(os, episode.ended() ? episode.end_cycle : -1) << ',';
    printCycle(os, episode.length()) << ',';

    const std::vector<CustomCondition>& custom = drill.end.custom;
    // The index is checked against the drill's list before use; an index outside it, or a
    // condition with an empty name, falls back to the general outcome name.
    if (episode.outcome == Outcome::CUSTOM && episode.custom_index >= 0 &&
        episode.custom_index < static_cast<int>(custom.size()) &&
        !custom[static_cast<std::size_t>(episode.custom_index)].name.empty())
    {
        printField(os, custom[static_cast<std::size_t>(episode.custom_index)].name);
    }
    else {
        os << outcomeName(episode.outcome);
    }
    os << ',';

    // A number is written only with a side. A left player with an unusable number gives "l,none";
    // without a side both fields are "none", even if unum is set.
    if (episode.side == LEFT || episode.side == RIGHT) {
        os << (episode.side == LEFT ? 'l' : 'r') << ',';
        if (episode.unum >= 1 && episode.unum <= MAX_PLAYER) {
            os << episode.unum;
        }
        else {
            os << NONE;
        }
    }
    else {
        os << NONE << ',' << NONE;
    }
    os << ',';

    if (episode.launched()) {
        printReal(os, episode.launch_speed) << ',';
        printReal(os, episode.launch_deviation);
    }
    else {
        os << NONE << ',' << NONE;
    }
    return os;
}

} // namespace brela
