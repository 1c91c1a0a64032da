// The per-cycle path of one global visual message: the sensor's parse, then the world model's
// merge with the player type analyzer.

#include "alloc_counter.h"
#include "fixture_log.h"

#include <brela/coach/global_visual_sensor.h>
#include <brela/util/game_time.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// 22 players, a kick mark and a pointing direction: the busiest form of the message.
const char* const MESSAGE_PREFIX = "(see_global 63 ";
const double VERSION = 13.0;

void BM_SeeGlobalParse(benchmark::State& state)
{
    const std::string msg = bench::fixtureMessage("v13_match_start.log", MESSAGE_PREFIX);
    brela::GlobalVisualSensor sensor;
    const brela::GameTime time(63, 0);
    sensor.parse(msg.c_str(), VERSION, time);
    if (sensor.players().size() != 22) {
        state.SkipWithError("the message did not give 22 players");
        return;
    }

    {
        bench::AllocCounter allocs(state);
        for (auto _ : state) {
            sensor.parse(msg.c_str(), VERSION, time);
            benchmark::DoNotOptimize(sensor.players().data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * msg.size()));
}
BENCHMARK(BM_SeeGlobalParse);

} // namespace
