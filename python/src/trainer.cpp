// Trainers written in Python: brela::TrainerAgent and brela::DrillTrainer with their hooks
// calling Python, the world as Python objects and numpy arrays, and the run itself: the client
// loop without the GIL, Python's signals and exceptions ending it as stop() does, and the
// program's error line kept for the exception that reports a run without a session.

#include "bindings.h"

#include <brela/common/basic_client.h>
#include <brela/common/player_param.h>
#include <brela/common/player_type.h>
#include <brela/common/server_param.h>
#include <brela/drill/drill_runner.h>
#include <brela/drill/drill_trainer.h>
#include <brela/param/param_map.h>
#include <brela/trainer/trainer_agent.h>
#include <brela/trainer/trainer_command.h>
#include <brela/trainer/trainer_config.h>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <iostream>
#include <memory>
#include <streambuf>
#include <thread>
#include <vector>

namespace brela {
namespace python {

namespace {

constexpr int MAX_SLOTS = 2 * MAX_PLAYER;

// -- standard streams during a run ---------------------------------------------------------

/*
  Passes standard error on unchanged and keeps two of its lines: the last "***ERROR***" line,
  and the last line that is not one of the closing lines every run prints. A run that found
  no session is reported with the first of them, or else the second.
*/
class ErrorLineTee : public std::streambuf
{
private:
    std::streambuf* M_target;
    std::string M_line;
    std::string M_last_error;
    std::string M_last_line;

public:
    explicit ErrorLineTee(std::streambuf* target)
        : M_target(target)
    {
        M_line.reserve(256);
    }

    std::string errorLine() const { return M_last_error.empty() ? M_last_line : M_last_error; }

protected:
    int overflow(int c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        take(traits_type::to_char_type(c));
        return M_target ? M_target->sputc(traits_type::to_char_type(c)) : c;
    }

    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        for (std::streamsize i = 0; i < n; ++i) {
            take(s[i]);
        }
        return M_target ? M_target->sputn(s, n) : n;
    }

    int sync() override { return M_target ? M_target->pubsync() : 0; }

private:
    void take(char c)
    {
        if (c != '\n') {
            // a line beyond this is not one the error report needs whole
            if (M_line.size() < 4096) {
                M_line.push_back(c);
            }
            return;
        }
        if (M_line.find("***ERROR***") != std::string::npos) {
            M_last_error = M_line;
        }
        if (!M_line.empty() && M_line != "trainer: finished." &&
            M_line.compare(0, 24, "trainer: drill summary: ") != 0)
        {
            M_last_line = M_line;
        }
        M_line.clear();
    }
};

class NullBuffer : public std::streambuf
{
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

//! a stream's buffer swapped for the run, given back however the run ends
class BufferSwap
{
private:
    std::ostream& M_stream;
    std::streambuf* M_saved;

public:
    BufferSwap(std::ostream& stream, std::streambuf* buffer)
        : M_stream(stream)
        , M_saved(stream.rdbuf(buffer))
    {}
    ~BufferSwap() { M_stream.rdbuf(M_saved); }
    BufferSwap(const BufferSwap&) = delete;
    BufferSwap& operator=(const BufferSwap&) = delete;
};

/*
  What the command methods need to know of the Python agent behind a TrainerAgent: commands go
  out only during its run and from the thread that runs it (the client and the world are that
  thread's).
*/
class PyAgentState
{
public:
    bool M_running = false;
    std::thread::id M_thread;

    virtual ~PyAgentState() = default;

    void requireRunThread(const char* what) const
    {
        if (!M_running) {
            throw std::runtime_error(std::string(what) +
                                     ": commands go out during a run only, from its callbacks");
        }
        if (std::this_thread::get_id() != M_thread) {
            throw std::runtime_error(std::string(what) +
                                     ": commands go out from the thread that runs the trainer");
        }
    }
};

// -- the world -------------------------------------------------------------------------------

template<class T>
py::array_t<T> readOnlyArray(std::vector<py::ssize_t> shape, T** data)
{
    py::array_t<T> array(shape);
    *data = array.mutable_data();
    std::fill(*data, *data + array.size(), T());
    // written by the trainer only; the flag keeps a user from changing what the next cycle
    // overwrites anyway
    array.attr("flags").attr("writeable") = false;
    return array;
}

/*
  The world as the trainer sees it, for Python. Scalars are read from the agent when asked;
  the ball and the players are copied into numpy arrays allocated once, at most once per
  cycle and only when asked for, and the arrays handed out are views of them (for the players,
  of their first rows, one view per number of players on the field): no allocation in a cycle
  when the number of players does not change. They are only valid during the callback: the
  next cycle writes over them (copy what is to be kept).
*/
struct WorldView
{
    const TrainerAgent* agent = nullptr;
    const PyAgentState* owner = nullptr;
    unsigned long generation = 1;
    unsigned long filled = 0;
    int count = 0;

    double* ball_pos_data = nullptr;
    double* ball_vel_data = nullptr;
    double* pos_data = nullptr;
    double* vel_data = nullptr;
    double* body_data = nullptr;
    double* neck_data = nullptr;
    std::int8_t* side_data = nullptr;
    std::int8_t* unum_data = nullptr;
    bool* goalie_data = nullptr;
    bool* kicked_data = nullptr;
    std::int32_t* type_data = nullptr;

    py::array_t<double> ball_pos;
    py::array_t<double> ball_vel;
    py::array_t<double> pos;
    py::array_t<double> vel;
    py::array_t<double> body;
    py::array_t<double> neck;
    py::array_t<std::int8_t> side;
    py::array_t<std::int8_t> unum;
    py::array_t<bool> goalie;
    py::array_t<bool> kicked;
    py::array_t<std::int32_t> type;

    // views of the first `count` rows
    int views_count = -1;
    py::object v_pos, v_vel, v_body, v_neck, v_side, v_unum, v_goalie, v_kicked, v_type;

    // Python objects made once: the ball, a player object per slot, the players' tuple by count
    py::object ball_object;
    std::array<py::object, MAX_SLOTS> player_objects;
    std::array<py::object, MAX_SLOTS + 1> player_tuples;

    WorldView()
        : ball_pos(readOnlyArray<double>({2}, &ball_pos_data))
        , ball_vel(readOnlyArray<double>({2}, &ball_vel_data))
        , pos(readOnlyArray<double>({MAX_SLOTS, 2}, &pos_data))
        , vel(readOnlyArray<double>({MAX_SLOTS, 2}, &vel_data))
        , body(readOnlyArray<double>({MAX_SLOTS}, &body_data))
        , neck(readOnlyArray<double>({MAX_SLOTS}, &neck_data))
        , side(readOnlyArray<std::int8_t>({MAX_SLOTS}, &side_data))
        , unum(readOnlyArray<std::int8_t>({MAX_SLOTS}, &unum_data))
        , goalie(readOnlyArray<bool>({MAX_SLOTS}, &goalie_data))
        , kicked(readOnlyArray<bool>({MAX_SLOTS}, &kicked_data))
        , type(readOnlyArray<std::int32_t>({MAX_SLOTS}, &type_data))
    {}

    const TrainerAgent& requireAgent() const
    {
        if (!agent) {
            throw std::runtime_error("the world is gone with its trainer");
        }
        // the run's thread updates the model without the GIL
        if (owner && owner->M_running && std::this_thread::get_id() != owner->M_thread) {
            throw std::runtime_error("the world is read from the thread that runs the trainer");
        }
        return *agent;
    }

    //! a new cycle (or call): the arrays are filled again when next asked for
    void advance() { ++generation; }

    void put(int i, const GlobalPlayerObject& p, const GlobalWorldModel& world)
    {
        pos_data[2 * i] = p.pos().x;
        pos_data[2 * i + 1] = p.pos().y;
        vel_data[2 * i] = p.vel().x;
        vel_data[2 * i + 1] = p.vel().y;
        body_data[i] = p.body().degree();
        neck_data[i] = (p.face() - p.body()).degree();
        side_data[i] = static_cast<std::int8_t>(p.side());
        unum_data[i] = static_cast<std::int8_t>(p.unum());
        goalie_data[i] = p.goalie();
        kicked_data[i] = p.kicked();
        int t = p.type();
        if (t < 0 && (p.side() == LEFT || p.side() == RIGHT) && 1 <= p.unum() &&
            p.unum() <= MAX_PLAYER)
        {
            t = world.heteroID(p.side(), p.unum());
        }
        type_data[i] = t;
    }

    void fill()
    {
        if (filled == generation) {
            return;
        }
        const GlobalWorldModel& world = requireAgent().world();
        filled = generation;
        ball_pos_data[0] = world.ball().pos().x;
        ball_pos_data[1] = world.ball().pos().y;
        ball_vel_data[0] = world.ball().vel().x;
        ball_vel_data[1] = world.ball().vel().y;
        int i = 0;
        for (const GlobalPlayerObject* p : world.playersLeft()) {
            if (i < MAX_SLOTS) {
                put(i++, *p, world);
            }
        }
        for (const GlobalPlayerObject* p : world.playersRight()) {
            if (i < MAX_SLOTS) {
                put(i++, *p, world);
            }
        }
        count = i;
    }

    void makeViews()
    {
        fill();
        if (views_count == count) {
            return;
        }
        const py::slice rows(0, count, 1);
        v_pos = pos[rows];
        v_vel = vel[rows];
        v_body = body[rows];
        v_neck = neck[rows];
        v_side = side[rows];
        v_unum = unum[rows];
        v_goalie = goalie[rows];
        v_kicked = kicked[rows];
        v_type = type[rows];
        views_count = count;
    }

    //! the Python objects that refer back to this world: let go with the trainer
    void release()
    {
        agent = nullptr;
        owner = nullptr;
        ball_object = py::object();
        for (py::object& o : player_objects) {
            o = py::object();
        }
        for (py::object& o : player_tuples) {
            o = py::object();
        }
    }
};

using WorldPtr = std::shared_ptr<WorldView>;

struct BallView
{
    WorldPtr world;
};

struct PlayerView
{
    WorldPtr world;
    int index;

    int slot() const
    {
        world->fill();
        if (index >= world->count) {
            throw py::index_error("this player object is from an earlier cycle with more "
                                  "players on the field: take the players again");
        }
        return index;
    }
};

py::object playerObject(const WorldPtr& world, int i)
{
    py::object& o = world->player_objects[static_cast<std::size_t>(i)];
    if (!o) {
        o = py::cast(PlayerView{world, i});
    }
    return o;
}

py::object playersTuple(const WorldPtr& world)
{
    world->fill();
    py::object& t = world->player_tuples[static_cast<std::size_t>(world->count)];
    if (!t) {
        py::tuple players(static_cast<std::size_t>(world->count));
        for (int i = 0; i < world->count; ++i) {
            players[static_cast<std::size_t>(i)] = playerObject(world, i);
        }
        t = players;
    }
    return t;
}

//! what a condition of the trainer's own is given, updated in place for each call
struct ConditionContext
{
    py::object world;
    long cycle = 0;
    long setup_cycle = -1;
    long launch_cycle = -1;
    int episode = 0;
};

py::object cycleToPy(long cycle)
{
    return cycle < 0 ? py::object(py::none()) : py::object(py::int_(cycle));
}

// -- episodes ------------------------------------------------------------------------------

//! one episode for Python, with its outcome's name as the log writes it
struct EpisodeRecord
{
    Episode episode;
    std::string outcome;
};

EpisodeRecord makeRecord(const Episode& e, const Drill& drill)
{
    EpisodeRecord r{e, outcomeName(e.outcome)};
    const std::vector<CustomCondition>& custom = drill.end.custom;
    if (e.outcome == Outcome::CUSTOM && e.custom_index >= 0 &&
        e.custom_index < static_cast<int>(custom.size()) &&
        !custom[static_cast<std::size_t>(e.custom_index)].name.empty())
    {
        r.outcome = custom[static_cast<std::size_t>(e.custom_index)].name;
    }
    return r;
}

// -- the agents ----------------------------------------------------------------------------

PyAgentState& stateOf(TrainerAgent& agent)
{
    // every TrainerAgent Python makes is one of the agents below (init_alias)
    return dynamic_cast<PyAgentState&>(agent);
}

//! the agent's protected sending of any command, for the commands it has no method for
struct CommandAccess : TrainerAgent
{
    using TrainerAgent::sendCommand;
};

bool sendCommand(TrainerAgent& agent, const TrainerCommand& command)
{
    return (agent.*(&CommandAccess::sendCommand))(command);
}

/*
  The part both Python agents share: the world, the hooks found in the Python class, the
  pending Python error, and the run.
*/
template<class Base>
class PyAgent : public Base, public PyAgentState
{
protected:
    WorldPtr M_world;
    py::object M_world_object;
    py::object M_on_cycle;
    py::object M_on_referee_call;
    //! a Python exception (a callback's, or a signal's KeyboardInterrupt) that ends the run
    std::unique_ptr<py::error_already_set> M_error;
    //! stop() from a condition or from another thread, done at the next safe point
    std::atomic<bool> M_stop_asked{false};
    bool M_stopping = false;
    bool M_ran = false;
    std::string M_error_line;

public:
    PyAgent()
        : M_world(std::make_shared<WorldView>())
    {
        M_world->agent = this;
        M_world->owner = this;
        M_world_object = py::cast(M_world);
    }

    ~PyAgent() override { M_world->release(); }

    const py::object& worldObject() const { return M_world_object; }
    const std::string& errorLine() const { return M_error_line; }

    //! Python's stop(): at once from a callback, at the next safe point otherwise
    void pyStop()
    {
        if (!M_running) {
            return;
        }
        if (std::this_thread::get_id() == M_thread && stopNowAllowed()) {
            stopRun();
        }
        else {
            M_stop_asked = true;
        }
    }

    void raisePending()
    {
        if (M_error) {
            py::error_already_set error = std::move(*M_error);
            M_error.reset();
            throw error;
        }
    }

    //! plays the run; (started, exit status, error line); the Python side reads the rest
    py::tuple run(const std::vector<std::string>& args, bool quiet)
    {
        if (M_ran) {
            throw std::runtime_error(
                "a trainer runs once (its agent keeps the session's state): make a new one for "
                "another run");
        }
        beforeRun();
        M_ran = true;
        findHooks();

        std::vector<const char*> argv;
        argv.reserve(args.size() + 1);
        argv.push_back("brela");
        for (const std::string& a : args) {
            argv.push_back(a.c_str());
        }

        // A process runs one trainer after another: the parameters and player types of the
        // last session's server, and a stop request left by it, are not this run's.
        ServerParam::instance().reset();
        PlayerParam::instance().reset();
        PlayerTypeSet::instance().reset();
        BasicClient::clearStopRequest();
        bool started = false;
        {
            ErrorLineTee tee(std::cerr.rdbuf());
            NullBuffer null;
            BufferSwap error_swap(std::cerr, &tee);
            std::unique_ptr<BufferSwap> output_swap;
            if (quiet) {
                output_swap.reset(new BufferSwap(std::cout, &null));
            }
            BasicClient client;
            M_running = true;
            M_thread = std::this_thread::get_id();
            {
                py::gil_scoped_release release;
                started = this->init(&client, static_cast<int>(argv.size()), argv.data()) &&
                          readyToRun();
                if (started) {
                    client.run(this);
                }
                std::cout.flush();
            }
            M_running = false;
            // the client goes with this scope: no command may reach it afterwards
            this->M_client = nullptr;
            M_error_line = tee.errorLine();
        }
        // a signal that came during the last wait, after the last callback
        if (!M_error && PyErr_CheckSignals() != 0) {
            M_error.reset(new py::error_already_set());
        }
        if (M_error) {
            // as the program says of a run a signal ended
            this->setExitStatus(1);
        }
        releaseHooks();
        return py::make_tuple(started, this->exitStatus(), M_error_line);
    }

protected:
    //! may refuse the run with an exception, before anything of it has happened
    virtual void beforeRun() {}

    virtual void findHooks()
    {
        M_on_cycle = py::get_override(static_cast<const Base*>(this), "on_cycle");
        M_on_referee_call = py::get_override(static_cast<const Base*>(this), "on_referee_call");
    }

    //! the bound methods refer to the Python object that owns this agent: let go after the run
    virtual void releaseHooks()
    {
        M_on_cycle = py::object();
        M_on_referee_call = py::object();
    }

    //! after the options are read, before the loop; false refuses the run (status 1)
    virtual bool readyToRun() { return true; }

    virtual bool stopNowAllowed() const { return true; }

    //! ends the run as the agent's own stop does
    virtual void stopAgent() = 0;

    void stopRun()
    {
        if (M_stopping) {
            return;
        }
        M_stopping = true;
        stopAgent();
    }

    //! with the GIL: Python's signal handlers, a pending error or stop request end the run;
    //! false when it is ending
    bool pythonGoesOn()
    {
        if (!M_error && PyErr_CheckSignals() != 0) {
            M_error.reset(new py::error_already_set());
        }
        if (M_error || M_stop_asked.load()) {
            stopRun();
        }
        return !M_error && !M_stopping;
    }

    //! keeps an exception of a Python call for run() to raise; the run ends at its next check
    void keepError(py::error_already_set&& error)
    {
        M_error.reset(new py::error_already_set(std::move(error)));
    }

    //! the same for an exception of the C++ side of a call, as Python's error
    void keepError(const std::exception& e)
    {
        if (auto* builtin = dynamic_cast<const py::builtin_exception*>(&e)) {
            builtin->set_error();
        }
        else {
            PyErr_SetString(PyExc_RuntimeError, e.what());
        }
        M_error.reset(new py::error_already_set());
    }

    template<class... Args>
    py::object callPython(const py::object& fn, Args&&... args)
    {
        if (M_error || !fn) {
            return py::object();
        }
        try {
            return fn(std::forward<Args>(args)...);
        }
        catch (py::error_already_set& e) {
            keepError(std::move(e));
        }
        catch (const std::exception& e) {
            keepError(e);
        }
        return py::object();
    }

    void refereeCallToPython(const GameMode& mode)
    {
        if (!M_on_referee_call) {
            return;
        }
        py::gil_scoped_acquire gil;
        M_world->advance();
        if (pythonGoesOn()) {
            callPython(M_on_referee_call, modeName(mode));
            pythonGoesOn();
        }
    }

public:
    void handleTimeout(int timeout_count, int waited_msec) override
    {
        Base::handleTimeout(timeout_count, waited_msec);
        py::gil_scoped_acquire gil;
        pythonGoesOn();
    }

    bool handleInterrupt() override
    {
        // Python's own handler has noted the signal; its Python-level handler runs here
        py::gil_scoped_acquire gil;
        pythonGoesOn();
        return true;
    }
};

class PyTrainerAgent : public PyAgent<TrainerAgent>
{
protected:
    void actionImpl() override
    {
        py::gil_scoped_acquire gil;
        M_world->advance();
        if (pythonGoesOn() && M_on_cycle) {
            callPython(M_on_cycle, M_world_object);
            pythonGoesOn();
        }
    }

    void handleRefereeCall(const GameMode& mode, const GameTime& /*time*/) override
    {
        refereeCallToPython(mode);
    }

    void stopAgent() override { sendByeCommand(); }
};

class PyDrillTrainer : public PyAgent<DrillTrainer>
{
private:
    struct Condition
    {
        std::string name;
        py::object fn;
    };
    std::vector<Condition> M_conditions;
    std::shared_ptr<ConditionContext> M_context;
    py::object M_context_object;
    py::object M_on_episode_end;
    bool M_in_condition = false;
    //! the drill's conditions once the trainer's were added
    std::size_t M_installed = 0;

    std::vector<Episode> M_episodes;
    bool M_has_open = false;
    Episode M_open;

public:
    PyDrillTrainer()
        : M_context(std::make_shared<ConditionContext>())
    {
        M_context->world = M_world_object;
        M_context_object = py::cast(M_context);
        M_episodes.reserve(1024);
    }

    void addCondition(const std::string& name, py::object fn)
    {
        if (M_ran) {
            throw std::runtime_error("add_condition: conditions are added before the run");
        }
        if (!PyCallable_Check(fn.ptr())) {
            throw py::type_error("add_condition: the condition " + name +
                                 " must be callable: fn(context) -> bool, PlayerRef or "
                                 "(bool, who)");
        }
        M_conditions.push_back(Condition{name, std::move(fn)});
    }

    py::list conditionNames() const
    {
        py::list names;
        for (const Condition& c : M_conditions) {
            names.append(c.name);
        }
        return names;
    }

    py::object record(const Episode& e) const { return py::cast(makeRecord(e, drill())); }

    py::list episodes() const
    {
        py::list out;
        for (const Episode& e : M_episodes) {
            out.append(record(e));
        }
        return out;
    }

    py::object openEpisode() const
    {
        if (M_has_open) {
            return record(M_open);
        }
        if (runner() && runner()->episodeOpen()) {
            return record(runner()->episode());
        }
        return py::none();
    }

protected:
    /*!
      The trainer's conditions join the drill's, as CustomConditions that call back here; the
      drill is the one set (in code or through run's drill) before the options are read.
    */
    void beforeRun() override
    {
        if (M_conditions.empty()) {
            return;
        }
        if (!hasDrill()) {
            throw py::value_error(
                "add_condition: the trainer has conditions but no drill to add them to: give "
                "run() a drill, or call set_drill() first");
        }
        Drill d = drill();
        for (std::size_t i = 0; i < M_conditions.size(); ++i) {
            CustomCondition c;
            c.name = M_conditions[i].name;
            c.holds = [this, i](const DrillContext& context, PlayerRef& caused_by) {
                return conditionHolds(i, context, caused_by);
            };
            d.end.custom.push_back(c);
        }
        setDrill(d);
        M_installed = d.end.custom.size();
    }

    void findHooks() override
    {
        PyAgent<DrillTrainer>::findHooks();
        M_on_episode_end = py::get_override(static_cast<const DrillTrainer*>(this), "on_episode_end");
    }

    void releaseHooks() override
    {
        PyAgent<DrillTrainer>::releaseHooks();
        M_on_episode_end = py::object();
    }

    bool readyToRun() override
    {
        // a drill file named in a configuration file replaces the drill that has them
        if (!M_conditions.empty() && drill().end.custom.size() != M_installed) {
            std::cerr << "trainer: ***ERROR*** the drill of --drill replaces the one the "
                         "trainer's conditions were added to: give it to run() as drill="
                      << std::endl;
            setExitStatus(EXIT_STATUS_INIT_FAILED);
            return false;
        }
        return true;
    }

    bool stopNowAllowed() const override { return !M_in_condition; }

    void stopAgent() override { stop(); }

    void actionImpl() override
    {
        py::gil_scoped_acquire gil;
        M_world->advance();
        if (!pythonGoesOn()) {
            return;
        }
        DrillTrainer::actionImpl();
        // a condition's error or stop, or the episodes asked for: no on_cycle after it
        if (!pythonGoesOn() || (runner() && runner()->finished())) {
            return;
        }
        if (M_on_cycle) {
            callPython(M_on_cycle, M_world_object);
            pythonGoesOn();
        }
    }

    void handleRefereeCall(const GameMode& mode, const GameTime& time) override
    {
        DrillTrainer::handleRefereeCall(mode, time);
        refereeCallToPython(mode);
    }

    void handleEpisodeEnd(const Episode& episode) override
    {
        M_episodes.push_back(episode);
        if (M_on_episode_end) {
            py::gil_scoped_acquire gil;
            if (!M_error) {
                callPython(M_on_episode_end, record(episode));
            }
        }
    }

    void handleRunEnd(const DrillSummary& /*summary*/) override
    {
        if (runner() && runner()->episodeOpen()) {
            M_open = runner()->episode();
            M_has_open = true;
        }
    }

private:
    /*
      A condition's answer: a tuple is (holds, who) with who a PlayerRef, a (side, unum) pair
      or None; a PlayerRef holds, caused by that player; anything else is taken by its truth
      value. Checked within the runner's step, inside actionImpl, so with the GIL; an error
      is kept and the run ends after the step.
    */
    bool conditionHolds(std::size_t i, const DrillContext& context, PlayerRef& caused_by)
    {
        if (M_error) {
            return false;
        }
        ConditionContext& c = *M_context;
        c.cycle = context.cycle;
        c.setup_cycle = context.setup_cycle;
        c.launch_cycle = context.launch_cycle;
        c.episode = runner() ? runner()->episode().number : 0;
        M_in_condition = true;
        const py::object answer = callPython(M_conditions[i].fn, M_context_object);
        M_in_condition = false;
        if (M_error || !answer) {
            return false;
        }
        try {
            const char* what = M_conditions[i].name.c_str();
            if (py::isinstance<py::tuple>(answer)) {
                const py::tuple pair = answer.cast<py::tuple>();
                if (pair.size() != 2) {
                    throw py::type_error(M_conditions[i].name +
                                         ": a tuple answer is (holds, who), not " +
                                         py::repr(answer).cast<std::string>());
                }
                const bool holds = py::bool_(py::object(pair[0]));
                if (holds) {
                    caused_by = playerRefFromPy(pair[1], what);
                }
                return holds;
            }
            if (py::isinstance<PlayerRef>(answer)) {
                caused_by = answer.cast<PlayerRef>();
                return true;
            }
            return py::bool_(answer);
        }
        catch (py::error_already_set& e) {
            keepError(std::move(e));
        }
        catch (const std::exception& e) {
            keepError(e);
        }
        return false;
    }
};

// -- options ---------------------------------------------------------------------------------

//! the trainer's own option names (team_name, use_ear, ...): the ones run() keeps as written
py::list trainerOptionNames()
{
    TrainerConfig config;
    ParamMap map("Trainer options");
    config.createParamMap(map);
    py::list names;
    for (const ParamPtr& p : map.parameters()) {
        names.append(p->longName());
    }
    return names;
}

// The methods whose C++ side differs between the two agents, bound on each class.
template<class Agent, class Bound, class Cls>
void bindRun(Cls& cls)
{
    cls.def(
           "_run",
           [](Bound& b, const std::vector<std::string>& argv, bool quiet) {
               return dynamic_cast<Agent&>(b).run(argv, quiet);
           },
           py::arg("argv"), py::arg("quiet") = false)
        .def("_raise_pending", [](Bound& b) { dynamic_cast<Agent&>(b).raisePending(); })
        .def("stop", [](Bound& b) { dynamic_cast<Agent&>(b).pyStop(); },
             "Ends the run: at once from a callback (for a drill, the open episode kept as "
             "\"none\"), at the end of the step from a condition, at the next cycle from "
             "another thread; nothing outside a run.")
        .def_property_readonly(
            "world", [](const Bound& b) { return dynamic_cast<const Agent&>(b).worldObject(); },
            "the world (brela.World); its numbers change every cycle");
}

// run() is written in Python (brela/trainer.py): the options, the results and the exceptions
py::object runInPython(py::object self, py::args args, py::kwargs kwargs)
{
    return py::module_::import("brela.trainer").attr("_run")(self, *args, **kwargs);
}

const char* const RUN_DOC =
    "run(argv=None, *, drill=None, quiet=False, **options) -> brela.Results\n\n"
    "Plays against the server and returns the run's results. Every option of sample_trainer "
    "is a keyword (host=, port=, team_name=, seed=, episodes=, episode_log=, use_ear=, "
    "server_wait_seconds=, compression=, version=, trainer_config=, ...: underscores for "
    "dashes, True/False for on/off), or give argv as the command line's list. drill: a "
    "brela.Drill or a drill file's path. quiet: the library's lines on standard output "
    "(commands sent, replies) are dropped. Raises TrainerError when no session was found or "
    "the options were refused; an exception of a callback, or KeyboardInterrupt after "
    "Ctrl-C, ends the run as stop() does and is raised once it is over (the results are "
    "then in the trainer's results attribute). A trainer runs once.";

} // namespace

void bindTrainer(py::module_& m)
{
    // -- the world -------------------------------------------------------------------------------
    py::class_<BallView>(m, "Ball", "The ball of the current cycle.")
        .def_property_readonly("pos",
                               [](const BallView& b) { return b.world->requireAgent().world().ball().pos(); })
        .def_property_readonly("vel",
                               [](const BallView& b) { return b.world->requireAgent().world().ball().vel(); })
        .def("__repr__", [](const BallView& b) {
            const GlobalBallObject& ball = b.world->requireAgent().world().ball();
            return "<Ball pos=" + py::repr(py::cast(ball.pos())).cast<std::string>() +
                   " vel=" + py::repr(py::cast(ball.vel())).cast<std::string>() + ">";
        });

    py::class_<PlayerView>(m, "Player",
                           "A player of the current cycle (a view: valid during the callback).")
        .def_property_readonly("side",
                               [](const PlayerView& p) {
                                   return sideToPy(static_cast<SideID>(p.world->side_data[p.slot()]));
                               })
        .def_property_readonly("unum",
                               [](const PlayerView& p) { return int(p.world->unum_data[p.slot()]); })
        .def_property_readonly("ref",
                               [](const PlayerView& p) {
                                   const int i = p.slot();
                                   return PlayerRef(static_cast<SideID>(p.world->side_data[i]),
                                                    p.world->unum_data[i]);
                               })
        .def_property_readonly("pos",
                               [](const PlayerView& p) {
                                   const int i = p.slot();
                                   return Vector2D(p.world->pos_data[2 * i], p.world->pos_data[2 * i + 1]);
                               })
        .def_property_readonly("vel",
                               [](const PlayerView& p) {
                                   const int i = p.slot();
                                   return Vector2D(p.world->vel_data[2 * i], p.world->vel_data[2 * i + 1]);
                               })
        .def_property_readonly("body",
                               [](const PlayerView& p) { return p.world->body_data[p.slot()]; },
                               "degrees")
        .def_property_readonly("neck",
                               [](const PlayerView& p) { return p.world->neck_data[p.slot()]; },
                               "degrees, relative to the body")
        .def_property_readonly("goalie",
                               [](const PlayerView& p) { return p.world->goalie_data[p.slot()]; })
        .def_property_readonly("type",
                               [](const PlayerView& p) { return p.world->type_data[p.slot()]; },
                               "the player type's id; -1 when not known")
        .def_property_readonly("kicked",
                               [](const PlayerView& p) { return p.world->kicked_data[p.slot()]; },
                               "the view marked a kick")
        .def("__repr__", [](const PlayerView& p) {
            const int i = p.slot();
            const WorldView& w = *p.world;
            return "<Player " + std::string(w.side_data[i] == LEFT ? "l" : "r") + " " +
                   std::to_string(int(w.unum_data[i])) + " pos=" +
                   py::repr(py::cast(Vector2D(w.pos_data[2 * i], w.pos_data[2 * i + 1]))).cast<std::string>() +
                   ">";
        });

    py::class_<WorldView, WorldPtr>(
        m, "World",
        "The match as the trainer sees it, for on_cycle and the conditions. The arrays "
        "(ball_pos, player_pos, ...) are views of buffers the trainer refills every cycle: "
        "valid during the callback only; copy what is to be kept (np.array(world.player_pos)). "
        "Player rows: the left side's players, then the right side's, in the order of the "
        "server's view.")
        .def_property_readonly("cycle",
                               [](const WorldView& w) { return w.requireAgent().currentTime().cycle(); })
        .def_property_readonly(
            "stopped", [](const WorldView& w) { return w.requireAgent().currentTime().stopped(); },
            "steps counted while the clock stands still")
        .def_property_readonly(
            "play_mode", [](const WorldView& w) { return modeName(w.requireAgent().gameMode()); },
            "the server's name of the play mode (\"play_on\", \"kick_in_l\", ...)")
        .def_property_readonly(
            "play_mode_side",
            [](const WorldView& w) { return sideToPy(w.requireAgent().gameMode().side()); })
        .def_property_readonly(
            "score_left", [](const WorldView& w) { return w.requireAgent().gameMode().scoreLeft(); })
        .def_property_readonly(
            "score_right", [](const WorldView& w) { return w.requireAgent().gameMode().scoreRight(); })
        .def_property_readonly("team_left",
                               [](const WorldView& w) -> py::object {
                                   const std::string& n = w.requireAgent().world().teamNameLeft();
                                   return n.empty() ? py::object(py::none()) : py::object(py::str(n));
                               })
        .def_property_readonly("team_right",
                               [](const WorldView& w) -> py::object {
                                   const std::string& n = w.requireAgent().world().teamNameRight();
                                   return n.empty() ? py::object(py::none()) : py::object(py::str(n));
                               })
        .def_property_readonly("ball",
                               [](const WorldPtr& w) {
                                   w->requireAgent();
                                   if (!w->ball_object) {
                                       w->ball_object = py::cast(BallView{w});
                                   }
                                   return w->ball_object;
                               })
        .def_property_readonly("players", &playersTuple, "a tuple of Player")
        .def(
            "player",
            [](const WorldPtr& w, py::handle side, py::handle unum) -> py::object {
                const SideID s = sideFromPy(side, "player");
                const int u = unumFromPy(unum, "player");
                w->fill();
                for (int i = 0; i < w->count; ++i) {
                    if (w->side_data[i] == s && w->unum_data[i] == u) {
                        return playerObject(w, i);
                    }
                }
                return py::none();
            },
            py::arg("side"), py::arg("unum"), "the player of that side and number, or None")
        .def_property_readonly("player_count",
                               [](WorldView& w) {
                                   w.fill();
                                   return w.count;
                               })
        .def_property_readonly("ball_pos",
                               [](WorldView& w) -> py::object {
                                   w.fill();
                                   return w.ball_pos;
                               })
        .def_property_readonly("ball_vel",
                               [](WorldView& w) -> py::object {
                                   w.fill();
                                   return w.ball_vel;
                               })
        .def_property_readonly("player_pos",
                               [](WorldView& w) {
                                   w.makeViews();
                                   return w.v_pos;
                               },
                               "n x 2")
        .def_property_readonly("player_vel",
                               [](WorldView& w) {
                                   w.makeViews();
                                   return w.v_vel;
                               },
                               "n x 2")
        .def_property_readonly("player_body",
                               [](WorldView& w) {
                                   w.makeViews();
                                   return w.v_body;
                               })
        .def_property_readonly("player_neck",
                               [](WorldView& w) {
                                   w.makeViews();
                                   return w.v_neck;
                               })
        .def_property_readonly("player_side",
                               [](WorldView& w) {
                                   w.makeViews();
                                   return w.v_side;
                               },
                               "int8: 1 left, -1 right")
        .def_property_readonly("player_unum",
                               [](WorldView& w) {
                                   w.makeViews();
                                   return w.v_unum;
                               })
        .def_property_readonly("player_goalie",
                               [](WorldView& w) {
                                   w.makeViews();
                                   return w.v_goalie;
                               })
        .def_property_readonly("player_kicked",
                               [](WorldView& w) {
                                   w.makeViews();
                                   return w.v_kicked;
                               })
        .def_property_readonly("player_type", [](WorldView& w) {
            w.makeViews();
            return w.v_type;
        });

    py::class_<ConditionContext, std::shared_ptr<ConditionContext>>(
        m, "ConditionContext",
        "What a condition of the trainer's own is given: the world, the cycle, the episode's "
        "set-up and launch cycles (None before it), the episode's number.")
        .def_readonly("world", &ConditionContext::world)
        .def_readonly("cycle", &ConditionContext::cycle)
        .def_property_readonly("setup_cycle",
                               [](const ConditionContext& c) { return cycleToPy(c.setup_cycle); })
        .def_property_readonly("launch_cycle",
                               [](const ConditionContext& c) { return cycleToPy(c.launch_cycle); })
        .def_readonly("episode", &ConditionContext::episode);

    // -- episodes ----------------------------------------------------------------------------
    py::class_<EpisodeRecord>(
        m, "Episode",
        "One episode: cycles are the server's, None where something did not happen; outcome "
        "the name the log writes (None while open), side and unum who caused it.")
        .def_property_readonly("number", [](const EpisodeRecord& r) { return r.episode.number; })
        .def_property_readonly("setup_cycle",
                               [](const EpisodeRecord& r) { return cycleToPy(r.episode.setup_cycle); })
        .def_property_readonly("launch_cycle",
                               [](const EpisodeRecord& r) { return cycleToPy(r.episode.launch_cycle); })
        .def_property_readonly("end_cycle",
                               [](const EpisodeRecord& r) {
                                   return cycleToPy(r.episode.ended() ? r.episode.end_cycle : -1);
                               })
        .def_property_readonly("outcome",
                               [](const EpisodeRecord& r) -> py::object {
                                   if (!r.episode.ended()) {
                                       return py::none();
                                   }
                                   return py::str(r.outcome);
                               })
        .def_property_readonly("side", [](const EpisodeRecord& r) { return sideToPy(r.episode.side); })
        .def_property_readonly("unum",
                               [](const EpisodeRecord& r) {
                                   const Episode& e = r.episode;
                                   const bool known = (e.side == LEFT || e.side == RIGHT) &&
                                                      1 <= e.unum && e.unum <= MAX_PLAYER;
                                   return known ? unumToPy(e.unum) : py::object(py::none());
                               })
        .def_property_readonly("launch_speed",
                               [](const EpisodeRecord& r) -> py::object {
                                   if (!r.episode.launched()) {
                                       return py::none();
                                   }
                                   return py::float_(r.episode.launch_speed);
                               })
        .def_property_readonly("launch_deviation",
                               [](const EpisodeRecord& r) -> py::object {
                                   if (!r.episode.launched()) {
                                       return py::none();
                                   }
                                   return py::float_(r.episode.launch_deviation);
                               })
        .def_property_readonly("length",
                               [](const EpisodeRecord& r) { return cycleToPy(r.episode.length()); },
                               "cycles from the set-up to the end; None while open")
        .def_property_readonly("launched", [](const EpisodeRecord& r) { return r.episode.launched(); })
        .def_property_readonly("ended", [](const EpisodeRecord& r) { return r.episode.ended(); })
        .def("__repr__", [](const EpisodeRecord& r) {
            const Episode& e = r.episode;
            std::string s = "<Episode " + std::to_string(e.number) + " " +
                            (e.ended() ? r.outcome : std::string("open"));
            if (e.side == LEFT || e.side == RIGHT) {
                s += std::string(" by ") + (e.side == LEFT ? "l" : "r");
                if (1 <= e.unum && e.unum <= MAX_PLAYER) {
                    s += " " + std::to_string(e.unum);
                }
            }
            if (e.ended()) {
                s += ", " + std::to_string(e.length()) + " cycles";
            }
            return s + ">";
        });

    // -- the agents --------------------------------------------------------------------------
    // dynamic_attr: run() leaves its results in the trainer's results attribute
    py::class_<TrainerAgent, PyTrainerAgent> agent(
        m, "TrainerAgent", py::dynamic_attr(),
        "The trainer agent: override on_cycle(world) and on_referee_call(mode), act with the "
        "do_* commands, and call run().");
    agent.def(py::init_alias<>())
        .def("run", &runInPython, RUN_DOC)
        .def("on_cycle", [](TrainerAgent&, py::handle) {}, py::arg("world"),
             "once per game time, with the world up to date; nothing by default")
        .def("on_referee_call", [](TrainerAgent&, const std::string&) {}, py::arg("mode"),
             "each play-mode call of the referee (its server name); nothing by default")
        .def_property_readonly("exit_status", &TrainerAgent::exitStatus)
        .def_property_readonly("team_name",
                               [](const TrainerAgent& a) { return a.config().teamName(); })
        .def_property_readonly("host", [](const TrainerAgent& a) { return a.config().host(); })
        .def_property_readonly("port", [](const TrainerAgent& a) { return a.config().port(); })
        .def(
            "do_move_ball",
            [](TrainerAgent& a, const Vector2D& pos, py::object vel) {
                stateOf(a).requireRunThread("do_move_ball");
                return a.doMoveBall(pos, vel.is_none() ? Vector2D::INVALIDATED : vel.cast<Vector2D>());
            },
            py::arg("pos"), py::arg("vel") = py::none(),
            "moves the ball; vel None: without a velocity")
        .def(
            "do_move_player",
            [](TrainerAgent& a, const std::string& team, int unum, const Vector2D& pos,
               py::object body, py::object vel) {
                stateOf(a).requireRunThread("do_move_player");
                if (body.is_none()) {
                    if (!vel.is_none()) {
                        throw py::value_error(
                            "do_move_player: the server takes a velocity only after a body "
                            "direction: give body too");
                    }
                    return a.doMovePlayer(team, unum, pos);
                }
                const double angle = body.cast<double>();
                if (vel.is_none()) {
                    return a.doMovePlayer(team, unum, pos, AngleDeg(angle));
                }
                return sendCommand(a, TrainerMovePlayerCommand(team, unum, pos, AngleDeg(angle),
                                                               vel.cast<Vector2D>()));
            },
            py::arg("team"), py::arg("unum"), py::arg("pos"), py::arg("body") = py::none(),
            py::arg("vel") = py::none(),
            "moves a player of the team of that name; body in degrees, vel only with body")
        .def(
            "do_change_mode",
            [](TrainerAgent& a, const std::string& name) {
                stateOf(a).requireRunThread("do_change_mode");
                PlayMode mode = PM_Null;
                if (!playModeFromName(name, mode)) {
                    throw py::value_error("do_change_mode: \"" + name +
                                          "\" is no play mode of the server");
                }
                return a.doChangeMode(mode);
            },
            py::arg("mode"), "the server's name of the mode (\"play_on\", ...)")
        .def(
            "do_kick_off",
            [](TrainerAgent& a) {
                stateOf(a).requireRunThread("do_kick_off");
                return a.doKickOff();
            })
        .def(
            "do_recover",
            [](TrainerAgent& a) {
                stateOf(a).requireRunThread("do_recover");
                return a.doRecover();
            })
        .def(
            "do_say",
            [](TrainerAgent& a, const std::string& text) {
                stateOf(a).requireRunThread("do_say");
                return a.doSay(text);
            },
            py::arg("text"))
        .def(
            "do_eye",
            [](TrainerAgent& a, bool on) {
                stateOf(a).requireRunThread("do_eye");
                return a.doEye(on);
            },
            py::arg("on"))
        .def(
            "do_ear",
            [](TrainerAgent& a, bool on) {
                stateOf(a).requireRunThread("do_ear");
                return a.doEar(on);
            },
            py::arg("on"))
        .def(
            "do_change_player_type",
            [](TrainerAgent& a, const std::string& team, int unum, int type) {
                stateOf(a).requireRunThread("do_change_player_type");
                return a.doChangePlayerType(team, unum, type);
            },
            py::arg("team"), py::arg("unum"), py::arg("type"))
        .def(
            "do_check_ball",
            [](TrainerAgent& a) {
                stateOf(a).requireRunThread("do_check_ball");
                return a.doCheckBall();
            })
        .def(
            "do_look",
            [](TrainerAgent& a) {
                stateOf(a).requireRunThread("do_look");
                return a.doLook();
            })
        .def("do_team_names", [](TrainerAgent& a) {
            stateOf(a).requireRunThread("do_team_names");
            return a.doTeamNames();
        });
    bindRun<PyTrainerAgent, TrainerAgent>(agent);

    py::class_<DrillTrainer, PyDrillTrainer, TrainerAgent> drill_trainer(
        m, "DrillTrainer", py::dynamic_attr(),
        "A trainer that plays one drill: override on_cycle, on_episode_end and "
        "on_referee_call, add conditions of its own, call stop(), run().");
    drill_trainer
        .def(py::init([](py::object drill) {
                 std::unique_ptr<PyDrillTrainer> trainer(new PyDrillTrainer());
                 if (!drill.is_none()) {
                     // a Drill, or a file read as load_drill reads it
                     const py::object d =
                         py::module_::import("brela.trainer").attr("_as_drill")(drill);
                     trainer->setDrill(d.cast<const Drill&>());
                 }
                 return trainer.release();
             }),
             py::arg("drill") = py::none(), "drill: a brela.Drill, or a drill file's path")
        .def("on_episode_end", [](DrillTrainer&, py::handle) {}, py::arg("episode"),
             "after each ended episode, once its row is written; nothing by default")
        .def("set_drill", &DrillTrainer::setDrill, py::arg("drill"),
             "the drill to play (a copy is kept); before the run")
        .def_property_readonly("has_drill", &DrillTrainer::hasDrill)
        .def_property_readonly(
            "drill",
            [](const DrillTrainer& t) -> py::object {
                if (!t.hasDrill()) {
                    return py::none();
                }
                return py::cast(Drill(t.drill()));
            },
            "a copy of the drill")
        .def(
            "add_condition",
            [](DrillTrainer& t, const std::string& name, py::object fn) {
                dynamic_cast<PyDrillTrainer&>(t).addCondition(name, std::move(fn));
            },
            py::arg("name"), py::arg("fn"),
            "an end condition of the trainer's own, checked after the drill's built-in ones "
            "except stopped, in the order added: fn(context) returns whether the episode ends")
        .def_property_readonly(
            "conditions",
            [](const DrillTrainer& t) { return dynamic_cast<const PyDrillTrainer&>(t).conditionNames(); })
        .def_property_readonly(
            "episode",
            [](const DrillTrainer& t) { return dynamic_cast<const PyDrillTrainer&>(t).openEpisode(); },
            "the episode under way (set up and not ended), or None")
        .def_property_readonly("finished_episodes",
                               [](const DrillTrainer& t) {
                                   return t.runner() ? t.runner()->finishedEpisodes() : 0;
                               })
        .def("_episodes", [](const DrillTrainer& t) {
            return dynamic_cast<const PyDrillTrainer&>(t).episodes();
        });
    bindRun<PyDrillTrainer, DrillTrainer>(drill_trainer);

    m.def("_trainer_option_names", &trainerOptionNames);
}

} // namespace python
} // namespace brela
