// brela._core: the module, and the conversions every binding source shares.

#include "bindings.h"

#include <brela/geom/vector_2d.h>
#include <brela/trainer/trainer_command.h>

#include <pybind11/operators.h>

namespace brela {
namespace python {

// Matches the text exactly and with case, so "L" is refused. A value that is neither None nor
// text, such as 1, reaches the same ValueError at the end, not a TypeError.
SideID sideFromPy(py::handle value, const char* what)
{
    if (value.is_none()) {
        return NEUTRAL;
    }
    if (py::isinstance<py::str>(value)) {
        const std::string text = value.cast<std::string>();
        if (text == "l" || text == "left") {
            return LEFT;
        }
        if (text == "r" || text == "right") {
            return RIGHT;
        }
        if (text == "any" || text == "neutral") {
            return NEUTRAL;
        }
    }
    throw py::value_error(std::string(what) + ": a side is \"l\", \"r\" or None, not " +
                          py::repr(value).cast<std::string>());
}

// Gives back only the short forms: a side given as "left" returns as "l". Whatever is neither LEFT
// nor RIGHT becomes None, which sideFromPy reads as NEUTRAL.
py::object sideToPy(SideID side)
{
    if (side == LEFT) {
        return py::str("l");
    }
    if (side == RIGHT) {
        return py::str("r");
    }
    return py::none();
}

int unumFromPy(py::handle value, const char* what)
{
    if (value.is_none()) {
        return Unum_Unknown;
    }
    // bool is an int to Python, and True as a uniform number is surely a mistake
    if (!py::isinstance<py::int_>(value) || py::isinstance<py::bool_>(value)) {
        throw py::type_error(std::string(what) + ": a uniform number is an int or None, not " +
                             py::repr(value).cast<std::string>());
    }
    // Read into the wider type first, so that the range is tested before the number is narrowed:
    // 3000000000 is refused below instead of being changed by the cast to int.
    const long long unum = value.cast<long long>();
    // out of range numbers stay what they are for check() to refuse, within what an int holds
    if (unum < -1000000 || unum > 1000000) {
        throw py::value_error(std::string(what) + ": " + std::to_string(unum) +
                              " is no uniform number");
    }
    return static_cast<int>(unum);
}

py::object unumToPy(int unum)
{
    if (unum == Unum_Unknown) {
        return py::none();
    }
    return py::int_(unum);
}

// Tries None, then a bound PlayerRef, then a pair whose halves go through sideFromPy and
// unumFromPy: ("left", 7) becomes PlayerRef(LEFT, 7), and ("l", None) leaves the number unknown.
// Since what is passed on, an error in either half still names the same argument.
PlayerRef playerRefFromPy(py::handle value, const char* what)
{
    if (value.is_none()) {
        return PlayerRef();
    }
    if (py::isinstance<PlayerRef>(value)) {
        return value.cast<PlayerRef>();
    }
    // Only tuples and lists count as pairs. A text is a sequence to Python too, and a two-letter
    // one would otherwise be split into a side and a number. A tuple of another length falls
    // through to the TypeError.
    if (py::isinstance<py::tuple>(value) || py::isinstance<py::list>(value)) {
        const py::sequence pair = py::reinterpret_borrow<py::sequence>(value);
        if (pair.size() == 2) {
            return PlayerRef(sideFromPy(pair[0], what), unumFromPy(pair[1], what));
        }
    }
    throw py::type_error(std::string(what) +
                         ": a player is a PlayerRef or a (side, unum) pair, not " +
                         py::repr(value).cast<std::string>());
}

std::string modeName(const GameMode& mode)
{
    const PlayMode server_mode = mode.getServerPlayMode();
    const char* name = playModeName(server_mode);
    // An empty name, not a null pointer, marks a mode for which playModeName has no text; only
    // then does the switch on the type decide.
    if (name[0] != '\0') {
        return name;
    }
    // the calls with no play mode of the server's own: their referee texts
    const char* const letter = (mode.side() == LEFT ? "l" : "r");
    // The letter is "l" for LEFT and "r" for every other side, so a GoalieCatch_ of the left side
    // gives "goalie_catch_ball_l". ExtendHalf has no side in its name.
    switch (mode.type()) {
    case GameMode::GoalieCatch_:
        return std::string("goalie_catch_ball_") + letter;
    case GameMode::PenaltyOnfield_:
        return std::string("penalty_onfield_") + letter;
    case GameMode::PenaltyFoul_:
        return std::string("penalty_foul_") + letter;
    case GameMode::ExtendHalf:
        return "time_extended";
    default:
        return "unknown";
    }
}

// Looks the class up by name at each call, so name must be an attribute of brela.errors; if it is
// not, the lookup's own AttributeError is thrown instead. The caller must hold the GIL.
void raiseError(const char* name, const std::string& message)
{
    const py::object type = py::module_::import("brela.errors").attr(name);
    // The Python error has to be set before the throw: error_already_set takes the pending error
    // when it is constructed, and pybind11 hands it back to Python at the boundary.
    PyErr_SetObject(type.ptr(), py::str(message).ptr());
    throw py::error_already_set();
}

namespace {

Vector2D vectorFromSequence(const py::sequence& seq)
{
    // The text test is needed besides the length, since "ab" also has two items. Items that are
    // not numbers fail in the casts below.
    if (py::isinstance<py::str>(seq) || seq.size() != 2) {
        throw py::value_error("a point is two numbers (x, y), not " +
                              py::repr(seq).cast<std::string>());
    }
    return Vector2D(seq[0].cast<double>(), seq[1].cast<double>());
}

// Python's own: the shortest text that reads back as the same number
std::string numberRepr(double value)
{
    return py::repr(py::float_(value)).cast<std::string>();
}

} // namespace

// The constructor taking a sequence also serves the implicit conversion registered at the end:
// pybind11 converts an argument by calling the class with it. Without that constructor, a tuple
// passed where a Vector2D is expected would be refused.
void bindGeometry(py::module_& m)
{
    py::class_<Vector2D>(m, "Vector2D",
                         "A point or a vector of the field: x, y in metres (or metres per cycle). "
                         "Wherever one is taken, an (x, y) tuple, a list or a numpy array of two "
                         "numbers does as well.")
        .def(py::init<>())
        .def(py::init<double, double>(), py::arg("x"), py::arg("y"))
        .def(py::init(&vectorFromSequence), py::arg("xy"))
        .def_readwrite("x", &Vector2D::x)
        .def_readwrite("y", &Vector2D::y)
        .def_property_readonly("valid", &Vector2D::valid,
                               "False for the marker of an unknown position")
        .def("r", &Vector2D::r, "the length")
        .def("dist", &Vector2D::dist, py::arg("other"))
        .def("__len__", [](const Vector2D&) { return 2; })
        .def("__getitem__",
             [](const Vector2D& v, long i) {
                 // Negative indices count from the end as in a tuple: -2 is x and -1 is y.
                 // Anything else must raise IndexError, as Python expects of a sequence.
                 if (i == 0 || i == -2) {
                     return v.x;
                 }
                 if (i == 1 || i == -1) {
                     return v.y;
                 }
                 throw py::index_error("Vector2D index out of range");
             })
        .def("__iter__", [](const Vector2D& v) { return py::iter(py::make_tuple(v.x, v.y)); })
        .def("__eq__",
             [](const Vector2D& a, py::handle b) {
                 // The other operand may be any object, so a failed conversion means unequal
                 // rather than an error: v == "ab" and v == None are both False.
                 try {
                     const Vector2D other = py::isinstance<Vector2D>(b)
                                                ? b.cast<Vector2D>()
                                                : vectorFromSequence(b.cast<py::sequence>());
                     // Compared exactly, without a tolerance. The hash is that of the tuple (x,
                     // y), so a vector equal to a tuple also hashes like it; a tolerance here
                     // would break that.
                     return a.x == other.x && a.y == other.y;
                 }
                 catch (const std::exception&) {
                     return false;
                 }
             })
        .def("__hash__", [](const Vector2D& v) { return py::hash(py::make_tuple(v.x, v.y)); })
        .def(py::self + py::self)
        .def(py::self - py::self)
        .def(py::self * double())
        .def("__repr__",
             [](const Vector2D& v) {
                 return "Vector2D(" + numberRepr(v.x) + ", " + numberRepr(v.y) + ")";
             })
        .def(py::pickle([](const Vector2D& v) { return py::make_tuple(v.x, v.y); },
                        [](const py::tuple& t) { return vectorFromSequence(t); }));
    // any pair: a tuple, a list, a numpy array, the world's points; a sequence that is no pair
    // of numbers (a text) fails the conversion, and the call its argument check
    py::implicitly_convertible<py::sequence, Vector2D>();
}

} // namespace python
} // namespace brela

// The name _core must match the file name of the built extension, or Python cannot find its init
// function.
PYBIND11_MODULE(_core, m)
{
    m.doc() = "brela's compiled part: drills, the drill trainer and the trainer agent of the C++ "
              "library. Import it through the package: import brela.";
    // Bound first, so Vector2D is already registered when the other two run; pybind11 converts
    // default arguments while binding, which needs their type to be known.
    brela::python::bindGeometry(m);
    brela::python::bindDrill(m);
    brela::python::bindTrainer(m);
}
