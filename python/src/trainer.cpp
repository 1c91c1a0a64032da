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

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <iostream>
#include <limits>
#include <memory>
#include <streambuf>
#include <thread>
#include <vector>

namespace brela {
namespace python {

namespace {

constexpr int MAX_SLOTS = 2 * MAX_PLAYER;
//! the observation: the ball's x, y, vx, vy, then those of each player's fixed slot
constexpr int OBSERVATION_SIZE = 4 + 4 * MAX_SLOTS;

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

    //! the last "***ERROR***" line; empty when there was none
    const std::string& lastError() const { return M_last_error; }
    //! the last error line, or else the last line that is not a closing one
    const std::string& errorLine() const
    {
        return M_last_error.empty() ? M_last_line : M_last_error;
    }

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
    //! the run's thread state while the client loop runs without the GIL; null while it holds it
    PyThreadState* M_released = nullptr;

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

/*
  A point for Python: x and y, and a sequence of the two, so that it unpacks, indexes and
  converts to Vector2D or a numpy array as a pair does. A type of the C API holding its two
  numbers: the players' positions and velocities are made in every cycle they are read.
*/
struct PointObject
{
    PyObject_HEAD double x;
    double y;
};

PyTypeObject* s_point_type = nullptr;

//! a new Point; null with Python's error set when the allocation failed
PyObject* newPoint(double x, double y)
{
    PointObject* point = PyObject_New(PointObject, s_point_type);
    if (!point) {
        return nullptr;
    }
    // a heap type's instances hold a reference to it
    Py_INCREF(s_point_type);
    point->x = x;
    point->y = y;
    return reinterpret_cast<PyObject*>(point);
}

void pointDealloc(PyObject* self)
{
    PyTypeObject* type = Py_TYPE(self);
    PyObject_Free(self);
    Py_DECREF(type);
}

PyObject* pointX(PyObject* self, void*)
{
    return PyFloat_FromDouble(reinterpret_cast<PointObject*>(self)->x);
}

PyObject* pointY(PyObject* self, void*)
{
    return PyFloat_FromDouble(reinterpret_cast<PointObject*>(self)->y);
}

Py_ssize_t pointLength(PyObject*)
{
    return 2;
}

PyObject* pointItem(PyObject* self, Py_ssize_t i)
{
    const PointObject* p = reinterpret_cast<PointObject*>(self);
    if (i == 0) {
        return PyFloat_FromDouble(p->x);
    }
    if (i == 1) {
        return PyFloat_FromDouble(p->y);
    }
    PyErr_SetString(PyExc_IndexError, "Point index out of range");
    return nullptr;
}

PyObject* pointRepr(PyObject* self)
{
    const PointObject* p = reinterpret_cast<PointObject*>(self);
    const py::float_ x(p->x);
    const py::float_ y(p->y);
    return PyUnicode_FromFormat("Point(%R, %R)", x.ptr(), y.ptr());
}

// equal to any pair of the same numbers (a tuple, a list, a Vector2D, another point)
PyObject* pointCompare(PyObject* self, PyObject* other, int op)
{
    if ((op != Py_EQ && op != Py_NE) || !PySequence_Check(other) || PyUnicode_Check(other)) {
        Py_RETURN_NOTIMPLEMENTED;
    }
    const PointObject* p = reinterpret_cast<PointObject*>(self);
    const py::tuple mine = py::make_tuple(p->x, p->y);
    const int equal = PyObject_RichCompareBool(
        mine.ptr(), py::tuple(py::reinterpret_borrow<py::object>(other)).ptr(), Py_EQ);
    if (equal < 0) {
        PyErr_Clear();
        Py_RETURN_NOTIMPLEMENTED;
    }
    return PyBool_FromLong((equal == 1) == (op == Py_EQ));
}

Py_hash_t pointHash(PyObject* self)
{
    const PointObject* p = reinterpret_cast<PointObject*>(self);
    return PyObject_Hash(py::make_tuple(p->x, p->y).ptr());
}

PyGetSetDef POINT_GETSET[] = {
    {"x", pointX, nullptr, "metres (or metres per cycle)", nullptr},
    {"y", pointY, nullptr, "metres (or metres per cycle)", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot POINT_SLOTS[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(pointDealloc)},
    {Py_tp_getset, POINT_GETSET},
    {Py_tp_repr, reinterpret_cast<void*>(pointRepr)},
    {Py_tp_richcompare, reinterpret_cast<void*>(pointCompare)},
    {Py_tp_hash, reinterpret_cast<void*>(pointHash)},
    {Py_sq_length, reinterpret_cast<void*>(pointLength)},
    {Py_sq_item, reinterpret_cast<void*>(pointItem)},
    {Py_tp_doc, const_cast<char*>("A point of the field (x, y), a pair.")},
    {0, nullptr},
};

PyType_Spec POINT_SPEC = {"brela.Point", sizeof(PointObject), 0, Py_TPFLAGS_DEFAULT, POINT_SLOTS};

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
    double* observation_data = nullptr;
    unsigned long observed = 0;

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
    py::array_t<double> observation;

    // views of the first `count` rows
    int views_count = -1;
    py::object v_pos, v_vel, v_body, v_neck, v_side, v_unum, v_goalie, v_kicked, v_type;

    // The ball's and the players' view objects (slot i: row i of the arrays) and the tuples of
    // the first n of them, made once: they refer to this world through its Python object,
    // and release() breaks that cycle.
    py::object ball_view;
    std::array<py::object, MAX_SLOTS> player_views;
    std::array<py::object, MAX_SLOTS + 1> player_tuples;
    py::object side_left = py::str("l");
    py::object side_right = py::str("r");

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
        , observation(readOnlyArray<double>({OBSERVATION_SIZE}, &observation_data))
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
            p.unum() <= MAX_PLAYER) {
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

    /*!
      The ball and every player in one row of fixed layout, as a learning agent takes its
      input: a player's slot is left 1..11, then right 1..11 (the state log's), NaN while that
      player is not on the field.
    */
    void observe()
    {
        fill();
        if (observed == generation) {
            return;
        }
        observed = generation;
        std::fill(observation_data, observation_data + OBSERVATION_SIZE,
                  std::numeric_limits<double>::quiet_NaN());
        observation_data[0] = ball_pos_data[0];
        observation_data[1] = ball_pos_data[1];
        observation_data[2] = ball_vel_data[0];
        observation_data[3] = ball_vel_data[1];
        for (int i = 0; i < count; ++i) {
            const int unum = unum_data[i];
            if (unum < 1 || unum > MAX_PLAYER || (side_data[i] != LEFT && side_data[i] != RIGHT)) {
                continue;
            }
            double* slot =
                observation_data + 4 + 4 * ((side_data[i] == LEFT ? 0 : MAX_PLAYER) + unum - 1);
            slot[0] = pos_data[2 * i];
            slot[1] = pos_data[2 * i + 1];
            slot[2] = vel_data[2 * i];
            slot[3] = vel_data[2 * i + 1];
        }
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

    //! with its trainer
    void release()
    {
        agent = nullptr;
        owner = nullptr;
        ball_view = py::object();
        for (py::object& o : player_views) {
            o = py::object();
        }
        for (py::object& o : player_tuples) {
            o = py::object();
        }
    }

    const py::object& ball(const py::object& self);
    const py::object& players(const py::object& self);
};

/*
  The ball and the players as Python objects: views of the world's arrays, types of the C API
  whose attributes cost Python a plain function call (a bound class would cost it the whole
  argument dispatch, for each of the ball's and 22 players' attributes in every cycle). Made
  once and valid during the callback: they read the current cycle.
*/
struct ViewObject
{
    PyObject_HEAD WorldView* world;
    PyObject* world_object; //!< keeps world alive
    int index;              //!< the player's row; -1 for the ball
};

void viewDealloc(PyObject* self)
{
    ViewObject* view = reinterpret_cast<ViewObject*>(self);
    Py_XDECREF(view->world_object);
    PyTypeObject* type = Py_TYPE(self);
    type->tp_free(self);
    Py_DECREF(type);
}

//! the world filled for this cycle, and the view's row; false with Python's error set
bool viewRow(PyObject* self, WorldView** world, int* row)
{
    ViewObject* view = reinterpret_cast<ViewObject*>(self);
    try {
        view->world->requireAgent();
        view->world->fill();
    }
    catch (const std::exception& e) {
        PyErr_SetString(PyExc_RuntimeError, e.what());
        return false;
    }
    if (view->index >= 0 && view->index >= view->world->count) {
        PyErr_SetString(PyExc_IndexError, "this player object is from an earlier cycle with more "
                                          "players on the field: take the players again");
        return false;
    }
    *world = view->world;
    *row = view->index;
    return true;
}

#define BRELA_VIEW_GETTER(name, expression)                                                        \
    PyObject* name(PyObject* self, void*)                                                          \
    {                                                                                              \
        WorldView* w = nullptr;                                                                    \
        int i = 0;                                                                                 \
        if (!viewRow(self, &w, &i)) {                                                              \
            return nullptr;                                                                        \
        }                                                                                          \
        return expression;                                                                         \
    }

PyObject* newReference(PyObject* object)
{
    Py_INCREF(object);
    return object;
}

PyObject* ballPoint(WorldView& w, bool velocity)
{
    const GlobalBallObject& ball = w.requireAgent().world().ball();
    const Vector2D& v = velocity ? ball.vel() : ball.pos();
    return newPoint(v.x, v.y);
}

BRELA_VIEW_GETTER(playerSide,
                  newReference((w->side_data[i] == LEFT ? w->side_left : w->side_right).ptr()))
BRELA_VIEW_GETTER(playerUnum, PyLong_FromLong(w->unum_data[i]))
BRELA_VIEW_GETTER(playerPos, newPoint(w->pos_data[2 * i], w->pos_data[2 * i + 1]))
BRELA_VIEW_GETTER(playerVel, newPoint(w->vel_data[2 * i], w->vel_data[2 * i + 1]))
BRELA_VIEW_GETTER(playerBody, PyFloat_FromDouble(w->body_data[i]))
BRELA_VIEW_GETTER(playerNeck, PyFloat_FromDouble(w->neck_data[i]))
BRELA_VIEW_GETTER(playerGoalie, PyBool_FromLong(w->goalie_data[i]))
BRELA_VIEW_GETTER(playerType, PyLong_FromLong(w->type_data[i]))
BRELA_VIEW_GETTER(playerKicked, PyBool_FromLong(w->kicked_data[i]))
BRELA_VIEW_GETTER(ballPos, ((void)i, ballPoint(*w, false)))
BRELA_VIEW_GETTER(ballVel, ((void)i, ballPoint(*w, true)))

#undef BRELA_VIEW_GETTER

PyObject* playerRepr(PyObject* self)
{
    WorldView* w = nullptr;
    int i = 0;
    if (!viewRow(self, &w, &i)) {
        return nullptr;
    }
    return PyUnicode_FromFormat("<Player %s %d (%R, %R)>", w->side_data[i] == LEFT ? "l" : "r",
                                static_cast<int>(w->unum_data[i]),
                                py::float_(w->pos_data[2 * i]).ptr(),
                                py::float_(w->pos_data[2 * i + 1]).ptr());
}

PyObject* ballRepr(PyObject* self)
{
    WorldView* w = nullptr;
    int i = 0;
    if (!viewRow(self, &w, &i)) {
        return nullptr;
    }
    const GlobalBallObject& ball = w->requireAgent().world().ball();
    return PyUnicode_FromFormat("<Ball (%R, %R)>", py::float_(ball.pos().x).ptr(),
                                py::float_(ball.pos().y).ptr());
}

PyGetSetDef PLAYER_GETSET[] = {
    {"side", playerSide, nullptr, "\"l\" or \"r\"", nullptr},
    {"unum", playerUnum, nullptr, "1..11", nullptr},
    {"pos", playerPos, nullptr, "a Point", nullptr},
    {"vel", playerVel, nullptr, "a Point, metres per cycle", nullptr},
    {"body", playerBody, nullptr, "degrees", nullptr},
    {"neck", playerNeck, nullptr, "degrees, relative to the body", nullptr},
    {"goalie", playerGoalie, nullptr, "the side's goalkeeper", nullptr},
    {"type", playerType, nullptr, "the player type's id; -1 when not known", nullptr},
    {"kicked", playerKicked, nullptr, "the view marked a kick", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyGetSetDef BALL_GETSET[] = {
    {"pos", ballPos, nullptr, "a Point", nullptr},
    {"vel", ballVel, nullptr, "a Point, metres per cycle", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot PLAYER_SLOTS[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(viewDealloc)},
    {Py_tp_getset, PLAYER_GETSET},
    {Py_tp_repr, reinterpret_cast<void*>(playerRepr)},
    {Py_tp_doc, const_cast<char*>("A player of the current cycle: a view of the world, valid "
                                  "during the callback.")},
    {0, nullptr},
};

PyType_Slot BALL_SLOTS[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(viewDealloc)},
    {Py_tp_getset, BALL_GETSET},
    {Py_tp_repr, reinterpret_cast<void*>(ballRepr)},
    {Py_tp_doc, const_cast<char*>("The ball of the current cycle: a view of the world, valid "
                                  "during the callback.")},
    {0, nullptr},
};

PyType_Spec PLAYER_SPEC = {"brela.Player", sizeof(ViewObject), 0, Py_TPFLAGS_DEFAULT, PLAYER_SLOTS};
PyType_Spec BALL_SPEC = {"brela.Ball", sizeof(ViewObject), 0, Py_TPFLAGS_DEFAULT, BALL_SLOTS};

PyTypeObject* s_player_type = nullptr;
PyTypeObject* s_ball_type = nullptr;

py::object newView(PyTypeObject* type, WorldView& world, const py::object& world_object, int index)
{
    ViewObject* view = PyObject_New(ViewObject, type);
    if (!view) {
        throw py::error_already_set();
    }
    // a heap type's instances hold a reference to it
    Py_INCREF(type);
    view->world = &world;
    view->world_object = world_object.inc_ref().ptr();
    view->index = index;
    return py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(view));
}

const py::object& WorldView::ball(const py::object& self)
{
    requireAgent();
    if (!ball_view) {
        ball_view = newView(s_ball_type, *this, self, -1);
    }
    return ball_view;
}

const py::object& WorldView::players(const py::object& self)
{
    fill();
    py::object& tuple = player_tuples[static_cast<std::size_t>(count)];
    if (!tuple) {
        py::tuple views(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            py::object& view = player_views[static_cast<std::size_t>(i)];
            if (!view) {
                view = newView(s_player_type, *this, self, i);
            }
            views[static_cast<std::size_t>(i)] = view;
        }
        tuple = std::move(views);
    }
    return tuple;
}

/*
  The world for Python, a type of the C API for the same reason as the views: on_cycle reads
  a few of its attributes in every cycle. It owns its WorldView; the trainer holds it.
*/
struct WorldObject
{
    PyObject_HEAD WorldView* view;
};

PyTypeObject* s_world_type = nullptr;

void worldDealloc(PyObject* self)
{
    WorldObject* world = reinterpret_cast<WorldObject*>(self);
    delete world->view;
    PyTypeObject* type = Py_TYPE(self);
    type->tp_free(self);
    Py_DECREF(type);
}

//! a new World and its view
py::object newWorld()
{
    WorldObject* world = PyObject_New(WorldObject, s_world_type);
    if (!world) {
        throw py::error_already_set();
    }
    Py_INCREF(s_world_type);
    world->view = nullptr;
    py::object owner = py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(world));
    world->view = new WorldView();
    return owner;
}

WorldView& viewOf(const py::object& world)
{
    return *reinterpret_cast<WorldObject*>(world.ptr())->view;
}

/*
  A getter of the World: F reads the view and gives a py::object; the library's and the
  binding's exceptions become Python's.
*/
template<py::object (*F)(WorldView&, PyObject*)>
PyObject* worldGetter(PyObject* self, void*)
{
    try {
        return F(*reinterpret_cast<WorldObject*>(self)->view, self).release().ptr();
    }
    catch (py::error_already_set& e) {
        e.restore();
    }
    catch (const py::builtin_exception& e) {
        e.set_error();
    }
    catch (const std::exception& e) {
        PyErr_SetString(PyExc_RuntimeError, e.what());
    }
    return nullptr;
}

py::object worldCycle(WorldView& w, PyObject*)
{
    return py::int_(w.requireAgent().currentTime().cycle());
}
py::object worldStopped(WorldView& w, PyObject*)
{
    return py::int_(w.requireAgent().currentTime().stopped());
}
py::object worldPlayMode(WorldView& w, PyObject*)
{
    return py::str(modeName(w.requireAgent().gameMode()));
}
py::object worldPlayModeSide(WorldView& w, PyObject*)
{
    return sideToPy(w.requireAgent().gameMode().side());
}
py::object worldScoreLeft(WorldView& w, PyObject*)
{
    return py::int_(w.requireAgent().gameMode().scoreLeft());
}
py::object worldScoreRight(WorldView& w, PyObject*)
{
    return py::int_(w.requireAgent().gameMode().scoreRight());
}
py::object teamName(const std::string& name)
{
    return name.empty() ? py::object(py::none()) : py::object(py::str(name));
}
py::object worldTeamLeft(WorldView& w, PyObject*)
{
    return teamName(w.requireAgent().world().teamNameLeft());
}
py::object worldTeamRight(WorldView& w, PyObject*)
{
    return teamName(w.requireAgent().world().teamNameRight());
}
py::object worldBall(WorldView& w, PyObject* self)
{
    return w.ball(py::reinterpret_borrow<py::object>(self));
}
py::object worldPlayers(WorldView& w, PyObject* self)
{
    return w.players(py::reinterpret_borrow<py::object>(self));
}
py::object worldPlayerCount(WorldView& w, PyObject*)
{
    w.requireAgent();
    w.fill();
    return py::int_(w.count);
}
py::object worldBallPos(WorldView& w, PyObject*)
{
    w.requireAgent();
    w.fill();
    return w.ball_pos;
}
py::object worldBallVel(WorldView& w, PyObject*)
{
    w.requireAgent();
    w.fill();
    return w.ball_vel;
}

#define BRELA_WORLD_ARRAY(function, member)                                                        \
    py::object function(WorldView& w, PyObject*)                                                   \
    {                                                                                              \
        w.requireAgent();                                                                          \
        w.makeViews();                                                                             \
        return w.member;                                                                           \
    }
py::object worldObservation(WorldView& w, PyObject*)
{
    w.requireAgent();
    w.observe();
    return w.observation;
}

BRELA_WORLD_ARRAY(worldPlayerPos, v_pos)
BRELA_WORLD_ARRAY(worldPlayerVel, v_vel)
BRELA_WORLD_ARRAY(worldPlayerBody, v_body)
BRELA_WORLD_ARRAY(worldPlayerNeck, v_neck)
BRELA_WORLD_ARRAY(worldPlayerSide, v_side)
BRELA_WORLD_ARRAY(worldPlayerUnum, v_unum)
BRELA_WORLD_ARRAY(worldPlayerGoalie, v_goalie)
BRELA_WORLD_ARRAY(worldPlayerKicked, v_kicked)
BRELA_WORLD_ARRAY(worldPlayerType, v_type)
#undef BRELA_WORLD_ARRAY

PyObject* worldPlayer(PyObject* self, PyObject* args, PyObject* kwargs)
{
    static const char* const KEYWORDS[] = {"side", "unum", nullptr};
    PyObject* side = nullptr;
    PyObject* unum = nullptr;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OO:player", const_cast<char**>(KEYWORDS), &side,
                                     &unum))
    {
        return nullptr;
    }
    try {
        WorldView& w = *reinterpret_cast<WorldObject*>(self)->view;
        const SideID s = sideFromPy(side, "player");
        const int u = unumFromPy(unum, "player");
        const py::object& all = w.players(py::reinterpret_borrow<py::object>(self));
        for (int i = 0; i < w.count; ++i) {
            if (w.side_data[i] == s && w.unum_data[i] == u) {
                return py::object(all[py::int_(i)]).release().ptr();
            }
        }
        Py_RETURN_NONE;
    }
    catch (py::error_already_set& e) {
        e.restore();
    }
    catch (const py::builtin_exception& e) {
        e.set_error();
    }
    catch (const std::exception& e) {
        PyErr_SetString(PyExc_RuntimeError, e.what());
    }
    return nullptr;
}

#define BRELA_GETTER(name, function, doc)                                                          \
    {                                                                                              \
        name, worldGetter<function>, nullptr, doc, nullptr                                         \
    }
PyGetSetDef WORLD_GETSET[] = {
    BRELA_GETTER("cycle", worldCycle, "the server's cycle"),
    BRELA_GETTER("stopped", worldStopped, "steps counted while the clock stands still"),
    BRELA_GETTER("play_mode", worldPlayMode,
                 "the server's name of the play mode (\"play_on\", \"kick_in_l\", ...)"),
    BRELA_GETTER("play_mode_side", worldPlayModeSide, "the side the play mode concerns, or None"),
    BRELA_GETTER("score_left", worldScoreLeft, nullptr),
    BRELA_GETTER("score_right", worldScoreRight, nullptr),
    BRELA_GETTER("team_left", worldTeamLeft, "the left team's name; None while not known"),
    BRELA_GETTER("team_right", worldTeamRight, "the right team's name; None while not known"),
    BRELA_GETTER("ball", worldBall, "the ball (pos, vel)"),
    BRELA_GETTER("players", worldPlayers,
                 "a tuple of the players on the field (side, unum, pos, vel, body, neck, "
                 "goalie, type, kicked)"),
    BRELA_GETTER("player_count", worldPlayerCount, "the players on the field"),
    BRELA_GETTER("ball_pos", worldBallPos, "float64 (2,)"),
    BRELA_GETTER("ball_vel", worldBallVel, "float64 (2,)"),
    BRELA_GETTER("player_pos", worldPlayerPos, "float64 (n, 2)"),
    BRELA_GETTER("player_vel", worldPlayerVel, "float64 (n, 2)"),
    BRELA_GETTER("player_body", worldPlayerBody, "float64 (n,), degrees"),
    BRELA_GETTER("player_neck", worldPlayerNeck, "float64 (n,), degrees relative to the body"),
    BRELA_GETTER("player_side", worldPlayerSide, "int8 (n,): 1 left, -1 right"),
    BRELA_GETTER("player_unum", worldPlayerUnum, "int8 (n,)"),
    BRELA_GETTER("player_goalie", worldPlayerGoalie, "bool (n,)"),
    BRELA_GETTER("player_kicked", worldPlayerKicked, "bool (n,)"),
    BRELA_GETTER("player_type", worldPlayerType, "int32 (n,): the player type, -1 unknown"),
    BRELA_GETTER("observation", worldObservation,
                 "float64 (92,): the ball's x, y, vx, vy, then each player's by fixed slot: left "
                 "1..11, then right 1..11; NaN for a player not on the field"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
#undef BRELA_GETTER

PyMethodDef WORLD_METHODS[] = {
    {"player", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(worldPlayer)),
     METH_VARARGS | METH_KEYWORDS, "player(side, unum): the player on the field, or None"},
    {nullptr, nullptr, 0, nullptr},
};

PyObject* worldRepr(PyObject* self)
{
    const WorldView& w = *reinterpret_cast<WorldObject*>(self)->view;
    if (!w.agent) {
        return PyUnicode_FromString("<World of a trainer gone>");
    }
    return PyUnicode_FromFormat("<World cycle %ld>", w.agent->currentTime().cycle());
}

PyType_Slot WORLD_SLOTS[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(worldDealloc)},
    {Py_tp_getset, WORLD_GETSET},
    {Py_tp_methods, WORLD_METHODS},
    {Py_tp_repr, reinterpret_cast<void*>(worldRepr)},
    {Py_tp_doc,
     const_cast<char*>(
         "The match as the trainer sees it, for on_cycle and the conditions. The arrays "
         "(ball_pos, player_pos, ...) are views of buffers the trainer refills every cycle, as "
         "are the ball and the players: valid during the callback only; copy what is to be "
         "kept (np.array(world.player_pos)). Player rows: the left side's players, then the "
         "right side's, in the order of the server's view.")},
    {0, nullptr},
};

PyType_Spec WORLD_SPEC = {"brela.World", sizeof(WorldObject), 0, Py_TPFLAGS_DEFAULT, WORLD_SLOTS};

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

/*
  The GIL for the client loop: released around the whole run, taken back for each callback.
  Taken directly from the run's thread state, which the loop's thread alone uses: a callback
  within a callback (an episode's end within the cycle) finds it held already.
*/
class LoopWithoutGil
{
private:
    PyAgentState& M_state;

public:
    explicit LoopWithoutGil(PyAgentState& state)
        : M_state(state)
    {
        M_state.M_released = PyEval_SaveThread();
    }
    ~LoopWithoutGil()
    {
        PyEval_RestoreThread(M_state.M_released);
        M_state.M_released = nullptr;
    }
    LoopWithoutGil(const LoopWithoutGil&) = delete;
    LoopWithoutGil& operator=(const LoopWithoutGil&) = delete;
};

class GilForCallback
{
private:
    PyAgentState& M_state;
    PyThreadState* M_taken;

public:
    explicit GilForCallback(PyAgentState& state)
        : M_state(state)
        , M_taken(state.M_released)
    {
        if (M_taken) {
            PyEval_RestoreThread(M_taken);
            M_state.M_released = nullptr;
        }
    }
    ~GilForCallback()
    {
        if (M_taken) {
            M_state.M_released = PyEval_SaveThread();
        }
    }
    GilForCallback(const GilForCallback&) = delete;
    GilForCallback& operator=(const GilForCallback&) = delete;
};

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
    //! the World object, which owns the view
    py::object M_world_object;
    WorldView* M_world;
    py::object M_on_cycle;
    py::object M_on_referee_call;
    //! a Python exception (a callback's, or a signal's KeyboardInterrupt) that ends the run
    std::unique_ptr<py::error_already_set> M_error;
    //! stop() from a condition or from another thread, done at the next safe point
    std::atomic<bool> M_stop_asked{false};
    bool M_stopping = false;
    bool M_ran = false;
    std::string M_error_line;
    std::string M_last_error;

public:
    PyAgent()
        : M_world_object(newWorld())
        , M_world(&viewOf(M_world_object))
    {
        M_world->agent = this;
        M_world->owner = this;
    }

    ~PyAgent() override { M_world->release(); }

    const py::object& worldObject() const { return M_world_object; }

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

    //! plays the run; (started, exit status, the line that reports a failed run, the last
    //! ***ERROR*** line); the Python side reads the rest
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
                LoopWithoutGil release(*this);
                started =
                    this->init(&client, static_cast<int>(argv.size()), argv.data()) && readyToRun();
                if (started) {
                    client.run(this);
                }
                std::cout.flush();
            }
            M_running = false;
            // the client goes with this scope: no command may reach it afterwards
            this->M_client = nullptr;
            M_error_line = tee.errorLine();
            M_last_error = tee.lastError();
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
        return py::make_tuple(started, this->exitStatus(), M_error_line, M_last_error);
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
        GilForCallback gil(*this);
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
        GilForCallback gil(*this);
        pythonGoesOn();
    }

    bool handleInterrupt() override
    {
        // Python's own handler has noted the signal; its Python-level handler runs here
        GilForCallback gil(*this);
        pythonGoesOn();
        return true;
    }
};

class PyTrainerAgent : public PyAgent<TrainerAgent>
{
protected:
    void actionImpl() override
    {
        GilForCallback gil(*this);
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
        M_on_episode_end =
            py::get_override(static_cast<const DrillTrainer*>(this), "on_episode_end");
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
        GilForCallback gil(*this);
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
            GilForCallback gil(*this);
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
        .def(
            "stop", [](Bound& b) { dynamic_cast<Agent&>(b).pyStop(); },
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
    s_point_type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&POINT_SPEC));
    s_player_type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&PLAYER_SPEC));
    s_ball_type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&BALL_SPEC));
    s_world_type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&WORLD_SPEC));
    if (!s_point_type || !s_player_type || !s_ball_type || !s_world_type) {
        throw py::error_already_set();
    }
    // the module holds them for good
    m.attr("Point") = py::handle(reinterpret_cast<PyObject*>(s_point_type));
    m.attr("Player") = py::handle(reinterpret_cast<PyObject*>(s_player_type));
    m.attr("Ball") = py::handle(reinterpret_cast<PyObject*>(s_ball_type));
    m.attr("World") = py::handle(reinterpret_cast<PyObject*>(s_world_type));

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
        .def_property_readonly(
            "setup_cycle", [](const EpisodeRecord& r) { return cycleToPy(r.episode.setup_cycle); })
        .def_property_readonly(
            "launch_cycle",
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
        .def_property_readonly("side",
                               [](const EpisodeRecord& r) { return sideToPy(r.episode.side); })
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
        .def_property_readonly(
            "length", [](const EpisodeRecord& r) { return cycleToPy(r.episode.length()); },
            "cycles from the set-up to the end; None while open")
        .def_property_readonly("launched",
                               [](const EpisodeRecord& r) { return r.episode.launched(); })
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
        .def(
            "on_cycle", [](TrainerAgent&, py::handle) {}, py::arg("world"),
            "once per game time, with the world up to date; nothing by default")
        .def(
            "on_referee_call", [](TrainerAgent&, const std::string&) {}, py::arg("mode"),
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
                return a.doMoveBall(pos,
                                    vel.is_none() ? Vector2D::INVALIDATED : vel.cast<Vector2D>());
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
        .def("do_kick_off",
             [](TrainerAgent& a) {
                 stateOf(a).requireRunThread("do_kick_off");
                 return a.doKickOff();
             })
        .def("do_recover",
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
        .def("do_check_ball",
             [](TrainerAgent& a) {
                 stateOf(a).requireRunThread("do_check_ball");
                 return a.doCheckBall();
             })
        .def("do_look",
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
        .def(
            "on_episode_end", [](DrillTrainer&, py::handle) {}, py::arg("episode"),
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
        .def_property_readonly("conditions",
                               [](const DrillTrainer& t) {
                                   return dynamic_cast<const PyDrillTrainer&>(t).conditionNames();
                               })
        .def_property_readonly(
            "episode",
            [](const DrillTrainer& t) {
                return dynamic_cast<const PyDrillTrainer&>(t).openEpisode();
            },
            "the episode under way (set up and not ended), or None")
        .def_property_readonly(
            "finished_episodes",
            [](const DrillTrainer& t) { return t.runner() ? t.runner()->finishedEpisodes() : 0; })
        .def("_episodes", [](const DrillTrainer& t) {
            return dynamic_cast<const PyDrillTrainer&>(t).episodes();
        });
    bindRun<PyDrillTrainer, DrillTrainer>(drill_trainer);

    m.def("_trainer_option_names", &trainerOptionNames);
}

} // namespace python
} // namespace brela
