// What campaign_stats prints and writes: numbers as its reports show them, text laid out for a
// terminal, and files written whole.

#ifndef BRELA_TOOLS_CAMPAIGN_STATS_OUTPUT_H
#define BRELA_TOOLS_CAMPAIGN_STATS_OUTPUT_H

#include <cstdint>
#include <string>

namespace campaignstats {

extern const char* const MINUS;      //!< U+2212, as in "B − A"
extern const char* const PLUS_MINUS; //!< U+00B1

//! fixed decimals, never "-0.0"
std::string fixed(double x, int decimals);
//! a share (0..1) in percent with one decimal
std::string percent(double share);
//! the same with its sign, "+" for a rise
std::string signedPoints(double share);
//! 1,234,567
std::string grouped(std::int64_t n);
//! ten significant digits, for the tables that programs read
std::string csvNumber(double x);
//! two significant digits, for p in a table
std::string tableP(double p);
//! a whole number of cycles as such, else one decimal
std::string cycles(double x);
//! as short as it reads: 5, 2.5, 97.5
std::string plain(double x);
//! "42 s", "3 min 20 s", "2 h 5 min"
std::string durationText(double seconds);
//! text broken between words into lines of at most width characters, with a line end
std::string wrap(const std::string& text, int width);
//! text and spaces up to width characters (a UTF-8 character counts once)
std::string padded(const std::string& text, std::size_t width);

bool isFolder(const std::string& path);
//! the folder and the folders above it, as mkdir -p; true when it is there
bool makeFolders(const std::string& path);
//! path written through a temporary file, so that a reader never sees half of it
bool writeFile(const std::string& path, const std::string& text, std::string& error);
//! the resolved path, "" when it does not exist
std::string realPath(const std::string& path);
//! the folder part of a path ("." for a bare name)
std::string folderOf(const std::string& path);
//! the first line of a file without blanks at its end, "" when there is none
std::string firstLine(const std::string& path);

} // namespace campaignstats

#endif
