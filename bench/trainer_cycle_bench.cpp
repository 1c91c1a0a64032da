// One synchronous-mode cycle of the trainer fed from memory: the global visual message and
// "(think)" through the agent's dispatch, then its action step with a drill and the "(done)".
// Commands go to a loopback socket nobody reads; the command log goes to a discarding buffer.

#include "alloc_counter.h"
#include "fixture_log.h"
#include "loopback_sink.h"

#include <brela/coach/global_visual_sensor.h>
#include <brela/coach/global_world_model.h>
#include <brela/common/basic_client.h>
#include <brela/common/server_param.h>
#include <brela/drill/drill.h>
#include <brela/drill/drill_runner.h>
#include <brela/geom/angle_deg.h>
#include <brela/geom/vector_2d.h>
#include <brela/trainer/trainer_agent.h>
#include <brela/util/game_mode.h>

#include <benchmark/benchmark.h>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_real.hpp>
#include <boost/random/variate_generator.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

// The application's drill, with its own seeded engine so that runs repeat.
class DrillTrainer : public brela::TrainerAgent
{
private:
    boost::mt19937 M_engine;
    int M_state;
    int M_wait_counter;
    brela::Vector2D M_last_move_pos;

public:
    DrillTrainer()
        : M_engine(1u)
        , M_state(0)
        , M_wait_counter(0)
        , M_last_move_pos(0.0, 0.0)
    {}

    void feed(const char* msg) { parse(msg); }
    void act() { action(); }

protected:
    void actionImpl() override
    {
        if (world().existKickablePlayer()) {
            M_state = 1;
        }
        if (M_state == 1) {
            doRecover();
            doMoveBall(brela::Vector2D(0.0, 0.0), brela::Vector2D(0.0, 0.0));
            doChangeMode(brela::PM_PlayOn);
            boost::variate_generator<boost::mt19937&, boost::uniform_real<double>> unit(
                M_engine, boost::uniform_real<double>(0.0, 1.0));
            const brela::AngleDeg dir(unit() * 360.0);
            M_last_move_pos = brela::Vector2D::polar2vector(20.0, dir);
            doMovePlayer(config().teamName(), 1, M_last_move_pos, M_last_move_pos.th() - 180.0);
            doSay("move player");
            M_state = 2;
            std::cout << "trainer: actionImpl set ball center" << std::endl;
        }
        else if (M_state == 2) {
            ++M_wait_counter;
            if (M_wait_counter > 3 && !world().playersLeft().empty()) {
                boost::variate_generator<boost::mt19937&, boost::uniform_real<double>> offset(
                    M_engine, boost::uniform_real<double>(-50.0, 50.0));
                boost::variate_generator<boost::mt19937&, boost::uniform_real<double>> speed(
                    M_engine,
                    boost::uniform_real<double>(2.0, brela::ServerParam::i().ballSpeedMax()));
                const brela::AngleDeg dir = M_last_move_pos.th() + offset();
                doMoveBall(brela::Vector2D(0.0, 0.0), brela::Vector2D::polar2vector(speed(), dir));
                M_state = 0;
                M_wait_counter = 0;
                std::cout << "trainer: actionImpl start ball" << std::endl;
            }
        }
    }
};

// Stands in for the terminal or file that takes the command log.
class NullBuffer : public std::streambuf
{
protected:
    int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// A view whose cycle field has a fixed width, so that each cycle is written in place.
struct View
{
    std::string text;
    std::size_t cycle_at;
};

const std::size_t CYCLE_DIGITS = 7;

void setCycle(View& view, long cycle)
{
    for (std::size_t i = CYCLE_DIGITS; i > 0; --i) {
        view.text[view.cycle_at + i - 1] = static_cast<char>('0' + cycle % 10);
        cycle /= 10;
    }
}

/*
  The registration messages, then the captured play_on views. Argument 0 keeps only the views
  in which no player can kick the ball, so the drill stays idle: the cycle of most of a drill's
  time. Argument 1 keeps them all, so resets and launches send their commands too.
*/
void BM_TrainerSynchCycle(benchmark::State& state)
{
    const std::vector<std::string> log = bench::fixtureMessages("v13_match_start.log");
    LoopbackSink sink;
    brela::BasicClient client;
    DrillTrainer trainer;

    NullBuffer null_buffer;
    std::streambuf* const saved_cout = std::cout.rdbuf(&null_buffer);
    std::streambuf* const saved_cerr = std::cerr.rdbuf(&null_buffer);

    const std::string port = std::to_string(sink.port());
    const char* const argv[] = {"trainer", "-h", "127.0.0.1", "-p", port.c_str(), "-t", "LeftTeam"};
    bool ready = sink.port() > 0 && trainer.init(&client, 7, argv) && trainer.handleStart();

    // registration as the server answers it, in synchronous mode
    std::vector<View> views;
    bool play_on = false;
    for (const std::string& m : log) {
        if (m.compare(0, 12, "(see_global ") == 0) {
            if (play_on) {
                const std::size_t end = m.find(' ', 12);
                View v;
                v.text = m.substr(0, 12) + std::string(CYCLE_DIGITS, '0') + m.substr(end);
                v.cycle_at = 12;
                views.push_back(v);
            }
            continue;
        }
        if (m.compare(0, 6, "(hear ") == 0 && m.find(" referee ") != std::string::npos) {
            play_on = (m.find(" play_on)") != std::string::npos);
            if (!play_on) {
                continue;
            }
        }
        if (m.compare(0, 14, "(server_param ") == 0) {
            std::string synch = m;
            const std::size_t at = synch.find("(synch_mode 0)");
            if (at != std::string::npos) {
                synch[at + 12] = '1';
            }
            trainer.feed(synch.c_str());
            continue;
        }
        trainer.feed(m.c_str());
    }
    ready = ready && brela::ServerParam::i().synchMode() && !views.empty();

    long cycle = 1000;
    std::size_t next = 0;
    std::size_t bytes = 0;
    std::size_t cycles_with_kickable = 0;
    const auto oneCycle = [&]() {
        View& v = views[next];
        next = (next + 1 == views.size() ? 0 : next + 1);
        setCycle(v, ++cycle);
        trainer.feed(v.text.c_str());
        trainer.feed("(think)");
        trainer.act();
        bytes += v.text.size() + 8;
    };

    if (ready && state.range(0) == 0) {
        // keep the views in which nobody can kick
        std::vector<View> quiet;
        for (std::size_t i = 0; i < views.size(); ++i) {
            oneCycle();
            if (!trainer.world().existKickablePlayer()) {
                quiet.push_back(views[(next + views.size() - 1) % views.size()]);
            }
            else {
                ++cycles_with_kickable;
            }
        }
        views.swap(quiet);
        next = 0;
        ready = !views.empty();
    }

    if (ready) {
        for (std::size_t i = 0; i < views.size() + 2; ++i) {
            oneCycle();
        }
        bytes = 0;
        bench::AllocCounter allocs(state);
        for (auto _ : state) {
            oneCycle();
        }
    }

    std::cout.rdbuf(saved_cout);
    std::cerr.rdbuf(saved_cerr);
    if (!ready) {
        state.SkipWithError("the trainer could not be set up");
        return;
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["views"] = static_cast<double>(views.size());
}
BENCHMARK(BM_TrainerSynchCycle)->Arg(0)->Arg(1);

// Counts what a drill sends; a steady watching cycle must send nothing.
class CountingActions : public brela::DrillActions
{
public:
    long commands = 0;

    void recover() override { ++commands; }
    void kickOff() override { ++commands; }
    void moveBall(const brela::Vector2D&, const brela::Vector2D&) override { ++commands; }
    void changeMode(brela::PlayMode) override { ++commands; }
    void movePlayer(const std::string&, int, const brela::Vector2D&,
                    const brela::AngleDeg&) override
    {
        ++commands;
    }
    void say(const std::string&) override { ++commands; }
    void waiting(const std::string&) override { ++commands; }
    void notice(const std::string&) override { ++commands; }
    void episodeEnded(const brela::Episode&) override { ++commands; }
};

brela::PlayerPlacement placed(brela::SideID side, int unum, double x, double y)
{
    brela::PlayerPlacement p;
    p.player = brela::PlayerRef(side, unum);
    p.area = brela::Area::rectangle(brela::Vector2D(x, y - 5.0), brela::Vector2D(x + 5.0, y + 5.0));
    p.facing = brela::Facing::towardsBall();
    return p;
}

/*
  One step of a drill that is watching its episode: every built-in end condition checked (and a
  custom one) on a captured view of 22 players in which none holds, so the step sends nothing.
  The world model is updated once, outside the loop: this is the drill's own share of a cycle.
*/
void BM_DrillWatchingCycle(benchmark::State& state)
{
    std::string view;
    for (const std::string& m : bench::fixtureMessages("v13_match_start.log")) {
        if (m.compare(0, 15, "(see_global 30 ") == 0) {
            view = m;
            break;
        }
    }
    brela::GlobalVisualSensor sensor;
    brela::GlobalWorldModel world;
    world.init(brela::NEUTRAL, 999);
    const brela::GameTime seen(30, 0);
    sensor.parse(view.c_str(), 13.0, seen);
    world.updateAfterSeeGlobal(sensor, seen);

    brela::Drill drill;
    drill.name = "watching";
    drill.recover = true;
    drill.players = {placed(brela::LEFT, 9, 30.0, 0.0),    placed(brela::LEFT, 10, 25.0, 10.0),
                     placed(brela::LEFT, 11, 25.0, -10.0), placed(brela::RIGHT, 1, 50.0, 0.0),
                     placed(brela::RIGHT, 2, 40.0, 5.0),   placed(brela::RIGHT, 3, 40.0, -5.0)};
    drill.players[3].goalie = true;
    drill.ball.at_player = brela::PlayerRef(brela::LEFT, 9);
    drill.ball.offset = brela::Vector2D(0.6, 0.0);
    brela::EndConditions& end = drill.end;
    end.goal = true;
    end.captured = true;
    end.captured_side = brela::RIGHT;
    end.captured_cycles = 3;
    end.reached = true;
    end.reached_by = brela::PlayerRef(brela::RIGHT, 2);
    end.out_of_bounds = true;
    end.out_of_region = true;
    end.region = brela::Area::rectangle(brela::Vector2D(-52.5, -34.0), brela::Vector2D(52.5, 34.0));
    end.time_limit = 100000;
    end.stopped = true;
    brela::CustomCondition never;
    never.name = "never";
    never.holds = [](const brela::DrillContext& context, brela::PlayerRef&) {
        return context.world->ball().pos().x > 60.0;
    };
    end.custom.push_back(never);

    CountingActions actions;
    brela::DrillRunner runner(drill, actions);
    runner.step(world, seen); // the set-up
    const long setup_commands = actions.commands;
    bool ready = runner.phase() == brela::DrillRunner::Phase::WATCHING && setup_commands == 9;

    long i = 0;
    if (ready) {
        bench::AllocCounter allocs(state);
        for (auto _ : state) {
            // cycles after the set-up and within the time limit, however many iterations run
            runner.step(world, brela::GameTime(31 + i % 50000, 0));
            ++i;
        }
    }
    ready = ready && actions.commands == setup_commands && runner.episodeOpen();
    if (!ready) {
        state.SkipWithError("the drill did not watch quietly");
    }
}
BENCHMARK(BM_DrillWatchingCycle);

} // namespace
