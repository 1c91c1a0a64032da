// Set-up logs read back for a replay: the input as a whole file, and each record that reads
// must be written to a line that reads back to the same line. The first input line also goes
// to the replay list's parser.

#include "fuzz_support.h"

#include <brela/drill/setup_log.h>

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceStandardStreams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<brela::SetupRecord> records;
    std::string error;
    if (brela::parseSetupLog(input, "fuzz.jsonl", records, error)) {
        std::string written;
        for (const brela::SetupRecord& r : records) {
            std::string line;
            brela::SetupLog::format(r, line);
            written += line + "\n";
        }
        std::vector<brela::SetupRecord> again;
        if (!brela::parseSetupLog(written, "again.jsonl", again, error) ||
            again.size() != records.size()) {
            std::abort();
        }
        std::string rewritten;
        for (const brela::SetupRecord& r : again) {
            std::string line;
            brela::SetupLog::format(r, line);
            rewritten += line + "\n";
        }
        if (rewritten != written) {
            std::abort();
        }
    }

    brela::EpisodeList list;
    if (list.parse(input.substr(0, input.find('\n')), "--replay-episodes", error)) {
        int previous = 0;
        for (const brela::EpisodeList::Range& r : list.ranges()) {
            if (r.first <= previous || r.second < r.first || !list.contains(r.second)) {
                std::abort();
            }
            previous = r.second;
        }
    }
    return 0;
}
