// How a drill's numbers and points are written in its error lines, the same from the checks of a
// drill built in C++ and from the file reader.

#ifndef BRELA_DRILL_DRILL_TEXT_H
#define BRELA_DRILL_DRILL_TEXT_H

#include <brela/geom/vector_2d.h>

#include <string>

namespace brela {

//! six significant digits, or as many more as it takes to read back as the same value
//! ("2.5", "-40", "2.0000001", "inf")
std::string numberText(double value);

//! "[x, y]", as a drill file writes a point
std::string pointText(const Vector2D& p);

} // namespace brela

#endif
