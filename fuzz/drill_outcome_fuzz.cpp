// Outcome names as a log or a file gives them, then an episode record of any values through the
// log's row and the summary: a name read back must be the one written, and no record, however
// odd, may index outside a table or overflow.

#include "fuzz_support.h"

#include <brela/drill/drill.h>
#include <brela/drill/drill_summary.h>
#include <brela/drill/episode_log.h>
#include <brela/drill/outcome.h>

#include <cstring>
#include <string>

namespace {

// The next value of the input's bytes, zero once they run out.
template<typename T>
T take(const uint8_t*& data, size_t& size)
{
    T value = T();
    const size_t n = size < sizeof(T) ? size : sizeof(T);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceStandardStreams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Text name(data, size);
    brela::Outcome outcome = brela::Outcome::NONE;
    if (brela::outcomeFromName(name.c_str(), outcome) &&
        std::strcmp(brela::outcomeName(outcome), name.c_str()) != 0)
    {
        __builtin_trap();
    }

    brela::Drill drill;
    drill.name.assign(reinterpret_cast<const char*>(data), size < 16 ? size : 16);
    brela::CustomCondition custom;
    custom.name = drill.name;
    drill.end.custom.push_back(custom);

    brela::DrillSummary summary;
    while (size > 0) {
        brela::Episode e;
        e.number = take<int>(data, size);
        e.setup_cycle = take<long>(data, size);
        e.launch_cycle = take<long>(data, size);
        e.end_cycle = take<long>(data, size);
        e.outcome = static_cast<brela::Outcome>(take<int>(data, size));
        e.custom_index = take<int>(data, size);
        // a SideID holds no other value; Outcome, of a fixed type, may hold any int
        e.side = static_cast<brela::SideID>(take<uint8_t>(data, size) % 3 - 1);
        e.unum = take<int>(data, size);
        e.launch_speed = take<double>(data, size);
        e.launch_deviation = take<double>(data, size);
        // the runner's cycles are never negative but for -1 (not yet)
        if (e.setup_cycle < -1 || e.launch_cycle < -1 || e.end_cycle < -1) {
            continue;
        }
        brela::DrillEpisodeLog::printRow(fuzz::nullStream(), drill, e);
        summary.add(e);
    }
    summary.print(fuzz::nullStream(), drill);
    return 0;
}
