// One cycle's record of the state log: a captured view of 22 players written once per
// iteration, the buffered records going out at each flush (amortised over the buffer) to a
// device that keeps nothing.

#include "alloc_counter.h"
#include "fixture_log.h"

#include <brela/coach/global_visual_sensor.h>
#include <brela/coach/global_world_model.h>
#include <brela/drill/state_log.h>
#include <brela/util/game_time.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_StateLogWrite(benchmark::State& state)
{
    const std::string view = bench::fixtureMessage("v13_match_start.log", "(see_global 30 ");
    brela::GlobalVisualSensor sensor;
    brela::GlobalWorldModel world;
    world.init(brela::NEUTRAL, 999);
    const brela::GameTime seen(30, 0);
    sensor.parse(view.c_str(), 13.0, seen);
    world.updateAfterSeeGlobal(sensor, seen);

    brela::StateLog log;
    bool ready = world.playersLeft().size() == 11 && world.playersRight().size() == 11 &&
                 log.open("/dev/null");
    long cycle = 30;
    if (ready) {
        // a first flush, so that any one-off cost of the device is behind
        for (std::size_t i = 0; i < brela::StateLog::DEFAULT_BUFFER_RECORDS; ++i) {
            log.write(world, brela::GameTime(++cycle, 0), 1, brela::PM_PlayOn);
        }
        bench::AllocCounter allocs(state);
        for (auto _ : state) {
            ready = log.write(world, brela::GameTime(++cycle, 0), 1, brela::PM_PlayOn) && ready;
        }
    }
    ready = log.close() && ready;
    if (!ready) {
        state.SkipWithError("the state log could not be written");
        return;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(brela::StateLog::RECORD_SIZE));
}
BENCHMARK(BM_StateLogWrite);

} // namespace
