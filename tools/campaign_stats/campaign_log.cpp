/*
 * Reads an episode log, either one run's or a campaign's merged one, into a CampaignLog and
 * derives the figures and outcome order from it. The strict path goes through readCampaignLog,
 * which stops at the first bad row and numbers the outcome names as it meets them. checkOrder and
 * indicesIn then work on those numbers, and tally needs the index table that indicesIn builds.
 * countLiveText and countLiveLog are a separate, lenient path for a run's log that may still be
 * growing: they only count rows by outcome and report no errors.
 */
#include "campaign_log.h"

#include <brela/drill/episode_log.h>
#include <brela/drill/episode_log_reader.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>

namespace campaignstats {

namespace {

// Columns of a run's own log; a merged log has run and seed in front, which makes 13.
constexpr int LOG_COLUMNS = 11;
// Counted from zero: the outcome is the field after the sixth comma.
constexpr int OUTCOME_COLUMN = 6;
constexpr std::size_t MAX_RUN_DIGITS = 9;
// Ten digits hold the largest 32-bit seed, 4294967295, and stay far below the limit of
// std::int64_t.
constexpr std::size_t MAX_SEED_DIGITS = 10;
constexpr std::size_t READ_CHUNK = 1 << 16;

// The built-in outcomes in the runner's check order; the drill's own go before "stopped".
const char* const BEFORE_CUSTOM[] = {
    "goal", "captured", "reached", "untouched", "out_of_bounds", "out_of_region", "out_of_time",
};
const char* const AFTER_CUSTOM = "stopped";

// Takes plain digits only, so a sign, a space or an empty field is refused and value is then left
// as it was. There is no overflow check in the loop: max_digits is what keeps the sum in range, so
// it must stay at 18 or less.
bool readDigits(const std::string& field, std::size_t max_digits, std::int64_t& value)
{
    if (field.empty() || field.size() > max_digits ||
        field.find_first_not_of("0123456789") != std::string::npos)
    {
        return false;
    }
    value = 0;
    for (const char c : field) {
        value = value * 10 + (c - '0');
    }
    return true;
}

bool isFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

// These are the two names that readCampaignLog turns into OPEN and INTERRUPTED instead of giving
// them an index.
bool leftOut(const std::string& name)
{
    return name == "none" || name == "interrupted";
}

// Names are only ever appended, so an index already stored in an episode stays valid while the log
// grows.
int CampaignLog::index(const std::string& name)
{
    const auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end()) {
        return static_cast<int>(it - names.begin());
    }
    names.push_back(name);
    return static_cast<int>(names.size()) - 1;
}

// Expects a fresh log: merged, drill, names and episodes are not reset here. On failure the rows
// read before the bad one remain in it, so its contents count only when true is returned.
bool readCampaignLog(std::istream& in, const std::string& path, CampaignLog& log,
                     std::string& error)
{
    log.path = path;
    const std::string plain_header = brela::DrillEpisodeLog::HEADER;
    const std::string merged_header = "run,seed," + plain_header;
    std::string line;
    std::int64_t number = 0;
    brela::EpisodeLogRow row;
    std::string what;
    auto fail = [&](const std::string& message) {
        error = path + ":" + std::to_string(number) + ": " + message;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (number == 1) {
            if (line == merged_header) {
                log.merged = true;
            }
            else if (line != plain_header) {
                return fail("not an episode log (the first line is neither a campaign's nor a "
                            "run's header row)");
            }
            continue;
        }
        // Skipped, but already counted in number, so the line in an error message still matches
        // the file.
        if (line.empty()) {
            continue;
        }
        LoggedEpisode e;
        e.line = number;
        std::string::size_type start = 0;
        if (log.merged) {
            // For a row starting "3,45," first is 1 and second is 4: the run is "3", the seed
            // "45", and the run's own row starts at 5.
            const std::string::size_type first = line.find(',');
            const std::string::size_type second =
                first == std::string::npos ? first : line.find(',', first + 1);
            if (second == std::string::npos) {
                return fail("fewer than the 13 columns of a campaign's log");
            }
            // The seed is checked for its form and then dropped; episodes keep only their run
            // number.
            std::int64_t seed = 0;
            if (!readDigits(line.substr(0, first), MAX_RUN_DIGITS, e.run)) {
                return fail("run: a run number expected");
            }
            if (!readDigits(line.substr(first + 1, second - first - 1), MAX_SEED_DIGITS, seed)) {
                return fail("seed: a number expected");
            }
            start = second + 1;
        }
        if (!brela::parseEpisodeLogRow(line.substr(start), row, what)) {
            return fail(what);
        }
        // The first row sets the drill, and each later row must name the same one, since outcomes
        // of different drills cannot be pooled.
        if (log.drill.empty()) {
            log.drill = row.drill;
        }
        else if (row.drill != log.drill) {
            return fail("drill: " + row.drill + " where the rows above are " + log.drill);
        }
        e.number = row.episode.number;
        if (row.outcome == "none") {
            e.outcome = OPEN;
        }
        else if (row.outcome == "interrupted") {
            e.outcome = INTERRUPTED;
        }
        else {
            e.outcome = log.index(row.outcome);
            e.length = row.episode.length();
        }
        log.episodes.push_back(e);
    }
    // getline ends the loop in the same way at the end of the file and on a read error; only bad()
    // tells a truncated read from a complete one.
    if (in.bad()) {
        error = path + ": a read failed after line " + std::to_string(number);
        return false;
    }
    // A log with just its header row is accepted and yields no episodes.
    if (number == 0) {
        error = path + ": empty, not even the header row";
        return false;
    }
    return true;
}

bool readCampaignLog(const std::string& file_or_dir, CampaignLog& log, std::string& error)
{
    if (!exists(file_or_dir)) {
        error = file_or_dir + ": no such file or folder";
        return false;
    }
    std::string path = file_or_dir;
    if (isFolder(file_or_dir)) {
        path = file_or_dir + "/episodes.csv";
        if (!exists(path)) {
            error = file_or_dir + ": no episodes.csv in the folder (a campaign's folder is merged "
                                  "by scripts/campaign --merge DIR)";
            return false;
        }
    }
    std::ifstream in(path.c_str(), std::ios::in | std::ios::binary);
    // Opening a folder as a stream can succeed on Linux and fail only at the first read, so an
    // episodes.csv that is itself a folder is caught here.
    if (!in || isFolder(path)) {
        error = path + ": cannot read it";
        return false;
    }
    return readCampaignLog(in, path, log, error);
}

// Returns positions in names, not names. With names "stopped", "wide", "goal" the result is 2, 1,
// 0: the built-in goal first, then the drill's own "wide", and "stopped" last. Built-in outcomes
// that names lacks are passed over.
std::vector<int> checkOrder(const std::vector<std::string>& names)
{
    std::vector<int> order;
    auto add = [&](const std::string& name) {
        const auto it = std::find(names.begin(), names.end(), name);
        if (it != names.end()) {
            order.push_back(static_cast<int>(it - names.begin()));
        }
    };
    for (const char* name : BEFORE_CUSTOM) {
        add(name);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool builtin = names[i] == AFTER_CUSTOM ||
                             std::any_of(std::begin(BEFORE_CUSTOM), std::end(BEFORE_CUSTOM),
                                         [&](const char* name) { return names[i] == name; });
        if (!builtin) {
            order.push_back(static_cast<int>(i));
        }
    }
    add(AFTER_CUSTOM);
    return order;
}

// Translates a log's own outcome numbers into positions in a shared list, as two logs may meet the
// same outcomes in different order. names must contain every name of the log: a missing one gets
// names.size(), which is past the end of tally's counts when those are sized to names.
std::vector<int> indicesIn(const CampaignLog& log, const std::vector<std::string>& names)
{
    std::vector<int> index;
    for (const std::string& name : log.names) {
        index.push_back(
            static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin()));
    }
    return index;
}

// index comes from indicesIn for this same log, and outcomes must be greater than each entry in
// it, because counts is written without a bounds check.
Tally tally(const CampaignLog& log, const std::vector<int>& index, std::size_t outcomes)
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
            ++t.counts[static_cast<std::size_t>(index[static_cast<std::size_t>(e.outcome)])];
            t.lengths.push_back(e.length);
        }
    }
    std::sort(t.lengths.begin(), t.lengths.end());
    // std::unique drops only neighbouring duplicates, so the runs must be sorted before the
    // distinct ones are counted.
    std::sort(runs.begin(), runs.end());
    t.runs = std::unique(runs.begin(), runs.end()) - runs.begin();
    return t;
}

// Adds to counts without clearing them, so several logs can be summed into one. A text whose first
// line is incomplete or is not the plain header, a merged log's included, adds nothing.
void countLiveText(const char* text, std::size_t size, LiveCounts& counts)
{
    const std::size_t header_size = std::strlen(brela::DrillEpisodeLog::HEADER);
    const char* end = text + size;
    const char* first_end = static_cast<const char*>(std::memchr(text, '\n', size));
    if (!first_end) {
        return;
    }
    std::size_t first_size = static_cast<std::size_t>(first_end - text);
    if (first_size > 0 && text[first_size - 1] == '\r') {
        --first_size;
    }
    // Sizes are compared first, so that memcmp never reads past the first line.
    if (first_size != header_size ||
        std::memcmp(text, brela::DrillEpisodeLog::HEADER, header_size) != 0)
    {
        return;
    }
    for (const char* line = first_end + 1; line < end;) {
        const char* line_end =
            static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
        if (!line_end) {
            break; // being written
        }
        const char* field = nullptr;
        const char* field_end = nullptr;
        int commas = 0;
        for (const char* c = line; c < line_end; ++c) {
            if (*c != ',') {
                continue;
            }
            ++commas;
            if (commas == OUTCOME_COLUMN) {
                field = c + 1;
            }
            else if (commas == OUTCOME_COLUMN + 1) {
                field_end = c;
            }
        }
        // A full row has ten commas, which also guarantees that field and field_end are both set.
        // Blank lines and rows with another column count get length 0 and are passed over.
        const std::size_t length =
            commas == LOG_COLUMNS - 1 ? static_cast<std::size_t>(field_end - field) : 0;
        if (length > 0) {
            ++counts.rows;
            if (length == 4 && std::memcmp(field, "none", 4) == 0) {
                ++counts.open;
            }
            else if (length == 11 && std::memcmp(field, "interrupted", 11) == 0) {
                ++counts.interrupted;
            }
            else {
                // Compares bytes in place, so a string is built only when an outcome is first seen
                // and not for each row.
                auto it = std::find_if(counts.outcomes.begin(), counts.outcomes.end(),
                                       [&](const std::pair<std::string, std::int64_t>& o) {
                                           return o.first.size() == length &&
                                                  std::memcmp(o.first.data(), field, length) == 0;
                                       });
                if (it == counts.outcomes.end()) {
                    counts.outcomes.emplace_back(std::string(field, length), 0);
                    it = counts.outcomes.end() - 1;
                }
                ++it->second;
            }
        }
        line = line_end + 1;
    }
}

// A file that cannot be opened leaves counts and buffer untouched. The buffer belongs to the
// caller so that repeated polling can reuse its memory.
void countLiveLog(const std::string& path, LiveCounts& counts, std::string& buffer)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        return;
    }
    buffer.clear();
    char chunk[READ_CHUNK];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof(chunk), f)) > 0) {
        buffer.append(chunk, got);
    }
    std::fclose(f);
    countLiveText(buffer.data(), buffer.size(), counts);
}

} // namespace campaignstats
