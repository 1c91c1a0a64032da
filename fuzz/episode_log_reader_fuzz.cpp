// Episode logs read back by the campaign's merge: the input is a whole log (the header row is
// put in front of it half of the time, so that the rows are reached), and each of its lines
// is also read as a row on its own.

#include "fuzz_support.h"

#include <brela/drill/episode_log.h>
#include <brela/drill/episode_log_reader.h>

#include <sstream>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceStandardStreams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    long ended = 0;
    const brela::EpisodeLogRowHandler count = [&ended](const std::string&,
                                                       const brela::EpisodeLogRow& row) {
        ended += row.episode.ended() ? row.episode.length() : 0;
    };
    std::string error;

    std::istringstream as_is(input);
    brela::readEpisodeLog(as_is, "fuzz.csv", count, error);
    std::istringstream with_header(std::string(brela::DrillEpisodeLog::HEADER) + "\n" + input);
    brela::readEpisodeLog(with_header, "fuzz.csv", count, error);

    std::istringstream lines(input);
    std::string line;
    brela::EpisodeLogRow row;
    while (std::getline(lines, line)) {
        brela::parseEpisodeLogRow(line, row, error);
    }
    static_cast<void>(ended);
    return 0;
}
