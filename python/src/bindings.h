// What the binding sources of brela._core share: the conversions of sides, players and play
// modes between the library's types and their Python forms, and the package's exceptions.

#ifndef BRELA_PYTHON_BINDINGS_H
#define BRELA_PYTHON_BINDINGS_H

#include <brela/drill/drill.h>
#include <brela/util/game_mode.h>
#include <brela/util/types.h>

#include <pybind11/pybind11.h>

#include <string>

namespace brela {
namespace python {

namespace py = pybind11;

void bindGeometry(py::module_& m);
void bindDrill(py::module_& m);
void bindTrainer(py::module_& m);

/*!
  Sides in Python: "l" and "r" (also "left" and "right" when given), None for no side or any
  player ("any" and "neutral" given are taken as None as well). A text that is none of them is
  a ValueError naming what.
*/
SideID sideFromPy(py::handle value, const char* what);
py::object sideToPy(SideID side);

//! uniform numbers: None for Unum_Unknown
int unumFromPy(py::handle value, const char* what);
py::object unumToPy(int unum);

//! a PlayerRef, or a (side, unum) pair
PlayerRef playerRefFromPy(py::handle value, const char* what);

//! the play mode's server name ("play_on", "kick_in_l", "goalie_catch_ball_r", ...)
std::string modeName(const GameMode& mode);

//! raises brela.errors.NAME(message) (the pure-Python module holds the exception classes)
[[noreturn]] void raiseError(const char* name, const std::string& message);

} // namespace python
} // namespace brela

#endif
