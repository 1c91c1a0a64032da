/*
 * Supplies the file helpers and the text formats from which the reports are put together. The
 * functions keep no state between calls, and the file helpers tell of failure by false or an empty
 * string. Writing goes through a temporary file and does not create folders, so makeFolders has to
 * come first for a new one. The share formats build on one another: they take a fraction of 1,
 * scale it to percent and leave the rounding to fixed.
 */
#include "output.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace campaignstats {

const char* const MINUS = "\xe2\x88\x92";
const char* const PLUS_MINUS = "\xc2\xb1";

// ---------------------------------------------------------------------------------------------
// Files

bool isFolder(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes each leading part in turn: "a/b" gives "a", then "a/b". The search starts after the first
// character, so a leading slash makes no part of its own. EEXIST is accepted even if a plain file
// has the name; the closing isFolder settles that.
bool makeFolders(const std::string& path)
{
    std::string::size_type pos = 0;
    while (true) {
        pos = path.find('/', pos + 1);
        const std::string part = path.substr(0, pos);
        if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
        if (pos == std::string::npos) {
            break;
        }
    }
    return isFolder(path);
}

// The temporary file lies in the same folder, so rename replaces the target in one step and a
// reader sees the old text or the new one, not a part.
bool writeFile(const std::string& path, const std::string& text, std::string& error)
{
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp.c_str(), std::ios::out | std::ios::trunc | std::ios::binary);
        out << text;
        // Brings buffered write errors, such as a full disk, to light before the stream is tested.
        out.flush();
        if (!out) {
            error = "cannot write " + tmp;
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path;
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

std::string realPath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) {
        return std::string();
    }
    const std::string out(resolved);
    // realpath allocated the result with malloc, so it is released with free once copied.
    std::free(resolved);
    return out;
}

std::string folderOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // "/a" gives "/", as cutting at the slash would leave an empty path.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string firstLine(const std::string& path)
{
    std::ifstream in(path.c_str());
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
        line.pop_back();
    }
    return line;
}

// ---------------------------------------------------------------------------------------------
// Number formats

std::string fixed(double x, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%.*f", decimals, x);
    std::string s(buf);
    // -0.04 at one decimal prints as "-0.0" and loses its sign; "-0.5" holds another digit and
    // keeps it.
    if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') {
        s.erase(0, 1); // no "-0.0"
    }
    return s;
}

std::string percent(double share)
{
    return fixed(share * 100.0, 1);
}

std::string signedPoints(double share)
{
    const std::string s = percent(share);
    // Looks at the rounded text, so 0.0004 gives "0.0" without a plus, while 0.123 gives "+12.3".
    return s[0] == '-' || s.find_first_not_of("0.") == std::string::npos ? s : "+" + s;
}

std::string grouped(std::int64_t n)
{
    std::string digits = std::to_string(n < 0 ? -n : n);
    // Works from the right, so the positions still to come stay valid: 1234567 becomes 1234,567,
    // then 1,234,567.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) {
        digits.insert(static_cast<std::size_t>(i), ",");
    }
    return (n < 0 ? "-" : "") + digits;
}

std::string csvNumber(double x)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%.10g", x);
    return buf;
}

std::string tableP(double p)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%.2g", p);
    return buf;
}

std::string cycles(double x)
{
    return std::fabs(x - std::round(x)) < 1e-9 ? fixed(std::round(x), 0) : fixed(x, 1);
}

std::string plain(double x)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%g", x);
    return buf;
}

std::string durationText(double seconds)
{
    // Rounds up before the unit is chosen, so 59.2 s reads "1 min 0 s".
    const long s = static_cast<long>(std::ceil(std::max(0.0, seconds)));
    if (s < 60) {
        return std::to_string(s) + " s";
    }
    if (s < 3600) {
        return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
    }
    return std::to_string(s / 3600) + " h " + std::to_string((s % 3600) / 60) + " min";
}

std::string wrap(const std::string& text, int width)
{
    std::istringstream words(text);
    std::string word;
    std::string out;
    int column = 0;
    while (words >> word) {
        // a UTF-8 character counts once
        int length = 0;
        for (const char c : word) {
            length += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
        }
        // "95 %" stays on one line
        const bool glued = word == "%";
        // A lone "%" may run past the width by two columns. A word longer than the width gets a
        // line of its own.
        if (column > 0 && column + 1 + length > width && !glued) {
            out += '\n';
            column = 0;
        }
        else if (column > 0) {
            out += ' ';
            ++column;
        }
        out += word;
        column += length;
    }
    return out + "\n";
}

// Pads by characters, not bytes, so text with multi-byte signs still lines up. Longer text is
// returned uncut.
std::string padded(const std::string& text, std::size_t width)
{
    std::size_t length = 0;
    for (const char c : text) {
        length += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
    }
    return text + std::string(length < width ? width - length : 0, ' ');
}

} // namespace campaignstats
