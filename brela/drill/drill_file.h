// Drill files: a drill described in TOML, read into the same Drill a C++ user builds.

#ifndef BRELA_DRILL_DRILL_FILE_H
#define BRELA_DRILL_DRILL_FILE_H

#include <brela/drill/drill.h>

#include <string>

namespace brela {

/*!
  Reads a drill file into drill. A file that cannot be used (unreadable, not TOML, an unknown
  key, a wrong type, an empty or inverted range, a number outside 1..11, an outcome without
  what it needs, anything Drill::check() refuses) leaves drill untouched and gives one line in
  error: "FILE:LINE:COLUMN: what is wrong" (LINE and COLUMN of the offending key or value;
  the whole file's "FILE: …" when no place fits).
*/
bool readDrillFile(const std::string& path, Drill& drill, std::string& error);

//! the same from a text in memory; path only names it in the error
bool readDrillText(const std::string& text, const std::string& path, Drill& drill,
                   std::string& error);

} // namespace brela

#endif
