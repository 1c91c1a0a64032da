// The logs campaign_stats reads: the input as a whole log (behind a campaign's header row, a
// run's header row, or as it is), so that both kinds of row are reached, and as a run's log
// being written for the live view. What is read must hold together: every episode's outcome
// names an outcome of the log or is left out, and the live counts add up to the rows.

#include "fuzz_support.h"

#include "campaign_log.h"

#include <brela/drill/episode_log.h>

#include <cstdlib>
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
    const std::string run_header = brela::DrillEpisodeLog::HEADER;
    for (const std::string& text :
         {input, "run,seed," + run_header + "\n" + input, run_header + "\n" + input})
    {
        std::istringstream in(text);
        campaignstats::CampaignLog log;
        std::string error;
        if (!campaignstats::readCampaignLog(in, "fuzz.csv", log, error)) {
            if (error.compare(0, 8, "fuzz.csv") != 0) {
                std::abort();
            }
            continue;
        }
        for (const campaignstats::LoggedEpisode& e : log.episodes) {
            const bool named = e.outcome >= 0 && e.outcome < static_cast<int>(log.names.size());
            if (!named && e.outcome != campaignstats::OPEN &&
                e.outcome != campaignstats::INTERRUPTED) {
                std::abort();
            }
            if (named && e.length < 0) {
                std::abort();
            }
        }
        campaignstats::checkOrder(log.names);

        campaignstats::LiveCounts counts;
        campaignstats::countLiveText(text.data(), text.size(), counts);
        std::int64_t sum = counts.open + counts.interrupted;
        for (const auto& o : counts.outcomes) {
            sum += o.second;
        }
        if (sum != counts.rows) {
            std::abort();
        }
    }
    return 0;
}
