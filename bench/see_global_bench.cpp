// The per-cycle path of one global visual message: the sensor's parse, then the world model's
// merge with the player type analyzer.

#include "alloc_counter.h"
#include "fixture_log.h"

#include <brela/coach/global_visual_sensor.h>
#include <brela/coach/global_world_model.h>
#include <brela/common/player_param.h>
#include <brela/common/player_type.h>
#include <brela/common/server_param.h>
#include <brela/util/game_mode.h>
#include <brela/util/game_time.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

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

// The parameter sets as the server announced them at registration: the analyzer works type by type.
void loadParameters()
{
    static bool s_loaded = false;
    if (s_loaded) {
        return;
    }
    s_loaded = true;
    for (const std::string& m : bench::fixtureMessages("v13_match_start.log")) {
        if (m.compare(0, 14, "(server_param ") == 0) {
            brela::ServerParam::instance().parse(m.c_str(), VERSION);
            brela::PlayerTypeSet::instance().resetDefaultType(brela::ServerParam::i());
        }
        else if (m.compare(0, 14, "(player_param ") == 0) {
            brela::PlayerParam::instance().parse(m.c_str(), VERSION);
        }
        else if (m.compare(0, 13, "(player_type ") == 0) {
            brela::PlayerTypeSet::instance().insert(
                brela::PlayerType(brela::ServerParam::i(), m.c_str(), VERSION));
        }
    }
}

// The captured play_on views with all 22 players, in their order.
std::vector<std::string> matchViews()
{
    std::vector<std::string> views;
    bool play_on = false;
    for (const std::string& m : bench::fixtureMessages("v13_match_start.log")) {
        if (m.compare(0, 6, "(hear ") == 0 && m.find(" referee ") != std::string::npos) {
            play_on = (m.find(" play_on)") != std::string::npos);
        }
        else if (play_on && m.compare(0, 12, "(see_global ") == 0) {
            views.push_back(m);
        }
    }
    return views;
}

/*
  Sensor, world model and analyzer, once per new cycle during play_on, where the analyzer runs
  all its checks. Argument 0 repeats the one message; 1 replays the captured play_on views in
  order (their first and last meet once per round, which the analyzer takes as one odd cycle).
*/
void BM_SeeGlobalWorldUpdate(benchmark::State& state)
{
    loadParameters();
    std::vector<std::string> views;
    if (state.range(0) == 0) {
        views.push_back(bench::fixtureMessage("v13_match_start.log", MESSAGE_PREFIX));
    }
    else {
        views = matchViews();
    }
    if (views.empty()) {
        state.SkipWithError("no view to replay");
        return;
    }

    brela::GlobalVisualSensor sensor;
    brela::GlobalWorldModel world;
    world.init(brela::NEUTRAL, 999);
    long cycle = 100;
    brela::GameMode mode;
    mode.update("play_on", brela::GameTime(cycle, 0));
    world.updatePlayMode(mode, brela::GameTime(cycle, 0));

    std::size_t next = 0;
    std::size_t bytes = 0;
    const auto oneCycle = [&]() {
        const std::string& msg = views[next];
        next = (next + 1 == views.size() ? 0 : next + 1);
        const brela::GameTime time(++cycle, 0);
        sensor.parse(msg.c_str(), VERSION, time);
        world.updateAfterSeeGlobal(sensor, time);
        bytes += msg.size();
    };
    // a full round first, so that every record and table has reached its size
    for (std::size_t i = 0; i < views.size() + 2; ++i) {
        oneCycle();
    }
    if (world.players().size() != 22) {
        state.SkipWithError("the world model does not hold 22 players");
        return;
    }

    bytes = 0;
    {
        bench::AllocCounter allocs(state);
        for (auto _ : state) {
            oneCycle();
            benchmark::DoNotOptimize(world.ball());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["views"] = static_cast<double>(views.size());
}
BENCHMARK(BM_SeeGlobalWorldUpdate)->Arg(0)->Arg(1);

} // namespace
