// The parameter messages of registration: not per cycle, but they set the start-up latency and
// every heterogeneous type builds its dash-distance table.

#include "alloc_counter.h"
#include "fixture_log.h"

#include <brela/common/player_param.h>
#include <brela/common/player_type.h>
#include <brela/common/server_param.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Times the parsing of parameter messages and the building of player types, and reports the heap
// allocations per iteration. The parsing benchmarks write over one shared parameter object again
// and again, while the player type benchmarks construct a new object in each iteration from the
// server parameters they find, without parsing a server_param message themselves.
const char* const LOG = "v13_match_start.log";
const double VERSION = 13.0;

void BM_ServerParamParse(benchmark::State& state)
{
    const std::string msg = bench::fixtureMessage(LOG, "(server_param ");
    brela::ServerParam& param = brela::ServerParam::instance();
    // This untimed parse proves the message is accepted and takes any first-use allocations before
    // counting starts.
    if (!param.parse(msg.c_str(), VERSION)) {
        state.SkipWithError("the server parameter message did not parse");
        return;
    }
    {
        // The inner block ends the counter's life right after the loop, so its destructor reports
        // before anything else can allocate.
        bench::AllocCounter allocs(state);
        for (auto _ : state) {
            benchmark::DoNotOptimize(param.parse(msg.c_str(), VERSION));
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * msg.size()));
}
BENCHMARK(BM_ServerParamParse);

void BM_PlayerParamParse(benchmark::State& state)
{
    const std::string msg = bench::fixtureMessage(LOG, "(player_param ");
    brela::PlayerParam& param = brela::PlayerParam::instance();
    if (!param.parse(msg.c_str(), VERSION)) {
        state.SkipWithError("the player parameter message did not parse");
        return;
    }
    {
        // Constructed after the trial parse, so allocations made there stay out of the average.
        bench::AllocCounter allocs(state);
        for (auto _ : state) {
            benchmark::DoNotOptimize(param.parse(msg.c_str(), VERSION));
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * msg.size()));
}
BENCHMARK(BM_PlayerParamParse);

// Parsing the message and deriving the figures, dash-distance table included.
void BM_PlayerTypeFromMessage(benchmark::State& state)
{
    // The closing parenthesis in the prefix keeps an id such as 50 from matching.
    const std::string msg = bench::fixtureMessage(LOG, "(player_type (id 5)");
    const brela::ServerParam& sparam = brela::ServerParam::i();
    {
        bench::AllocCounter allocs(state);
        for (auto _ : state) {
            // Construction and destruction both fall inside the timed loop, so each iteration pays
            // for the type's own allocations.
            brela::PlayerType type(sparam, msg.c_str(), VERSION);
            benchmark::DoNotOptimize(type.dashDistanceTable().data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * msg.size()));
}
BENCHMARK(BM_PlayerTypeFromMessage);

// The derived figures alone, as resetDefaultType() builds them after every server_param.
void BM_PlayerTypeDefault(benchmark::State& state)
{
    const brela::ServerParam& sparam = brela::ServerParam::i();
    // No inner block is needed here, as nothing follows the loop.
    bench::AllocCounter allocs(state);
    for (auto _ : state) {
        brela::PlayerType type(sparam);
        benchmark::DoNotOptimize(type.dashDistanceTable().data());
    }
}
BENCHMARK(BM_PlayerTypeDefault);

} // namespace
