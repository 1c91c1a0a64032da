// Rendering the drill's commands to their wire texts.

#include "alloc_counter.h"

#include <brela/geom/angle_deg.h>
#include <brela/geom/vector_2d.h>
#include <brela/trainer/trainer_command.h>
#include <brela/util/game_mode.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What one episode of the drill sends, and the synchronous-mode answer of every cycle.
std::vector<std::unique_ptr<brela::TrainerCommand>> drillCommands()
{
    std::vector<std::unique_ptr<brela::TrainerCommand>> commands;
    commands.emplace_back(new brela::TrainerRecoverCommand());
    commands.emplace_back(
        new brela::TrainerMoveBallCommand(brela::Vector2D(0.0, 0.0), brela::Vector2D(0.0, 0.0)));
    commands.emplace_back(new brela::TrainerChangeModeCommand(brela::PM_PlayOn));
    commands.emplace_back(new brela::TrainerMovePlayerCommand(
        "LeftTeam", 1, brela::Vector2D(-13.8719, 14.4057), brela::AngleDeg(-46.0863)));
    commands.emplace_back(new brela::TrainerSayCommand("move player"));
    commands.emplace_back(new brela::TrainerMoveBallCommand(brela::Vector2D(0.0, 0.0),
                                                            brela::Vector2D(-1.52381, 1.93412)));
    commands.emplace_back(new brela::TrainerDoneCommand());
    return commands;
}

// One text stream per command, as the agent renders them.
void BM_RenderFreshStream(benchmark::State& state)
{
    const auto commands = drillCommands();
    const brela::TrainerCommand& com = *commands[static_cast<std::size_t>(state.range(0))];
    std::string text;
    {
        bench::AllocCounter allocs(state);
        for (auto _ : state) {
            std::ostringstream os;
            com.toStr(os);
            text = os.str();
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetLabel(text);
}
BENCHMARK(BM_RenderFreshStream)->DenseRange(0, 6);

// The same into one stream that is emptied and reused: what rendering itself costs.
void BM_RenderReusedStream(benchmark::State& state)
{
    const auto commands = drillCommands();
    const brela::TrainerCommand& com = *commands[static_cast<std::size_t>(state.range(0))];
    std::ostringstream os;
    com.toStr(os);
    bench::AllocCounter allocs(state);
    for (auto _ : state) {
        os.seekp(0);
        com.toStr(os);
        benchmark::DoNotOptimize(os.tellp());
    }
}
BENCHMARK(BM_RenderReusedStream)->DenseRange(0, 6);

} // namespace
