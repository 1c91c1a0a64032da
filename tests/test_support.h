// Helpers shared by the test programs: captured server messages, files and report lines.
#ifndef BRELA_TESTS_TEST_SUPPORT_H
#define BRELA_TESTS_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace brela_test {

// The path of a file below the captured-message folder.
inline std::string fixturePath(const std::string& name)
{
    return std::string(BRELA_FIXTURE_DIR) + "/" + name;
}

// Undoes the escapes of the captured-message logs: \\, \n, \r, \0 and \xHH.
inline std::string unescape(const std::string& line)
{
    std::string out;
    out.reserve(line.size());
    for (std::string::size_type i = 0; i < line.size(); ++i) {
        if (line[i] != '\\' || i + 1 == line.size()) {
            out += line[i];
            continue;
        }
        const char c = line[++i];
        if (c == 'n') {
            out += '\n';
        }
        else if (c == 'r') {
            out += '\r';
        }
        else if (c == '0') {
            out += '\0';
        }
        else if (c == 'x' && i + 2 < line.size()) {
            out += static_cast<char>(std::strtol(line.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        }
        else {
            out += c;
        }
    }
    return out;
}

inline bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

inline bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// How many of the lines are this one, whole.
inline long countOf(const std::vector<std::string>& lines, const std::string& line)
{
    return std::count(lines.begin(), lines.end(), line);
}

// Every message of a captured log, one a line, escapes undone.
inline std::vector<std::string> fixtureMessages(const std::string& file)
{
    std::ifstream in(fixturePath(file));
    EXPECT_TRUE(in.is_open()) << file;
    std::vector<std::string> messages;
    std::string line;
    while (std::getline(in, line)) {
        messages.push_back(unescape(line));
    }
    return messages;
}

// The messages of a captured log that begin with prefix; a log without one fails the test.
inline std::vector<std::string> fixtureMessages(const std::string& file, const std::string& prefix)
{
    std::vector<std::string> messages;
    for (std::string& msg : fixtureMessages(file)) {
        if (startsWith(msg, prefix)) {
            messages.push_back(std::move(msg));
        }
    }
    if (messages.empty()) {
        ADD_FAILURE() << "no " << prefix << " in " << file;
    }
    return messages;
}

// The first message of a captured log that begins with prefix, or "" (and a failure).
inline std::string fixtureMessage(const std::string& file, const std::string& prefix)
{
    const std::vector<std::string> messages = fixtureMessages(file, prefix);
    return messages.empty() ? std::string() : messages.front();
}

// The message on the given line (counted from 1) of a captured log, or "" (and a failure).
inline std::string fixtureLine(const std::string& file, std::size_t number)
{
    const std::vector<std::string> messages = fixtureMessages(file);
    if (number < 1 || number > messages.size()) {
        ADD_FAILURE() << file << " has no line " << number;
        return std::string();
    }
    return messages[number - 1];
}

// A whole file, byte for byte; "" where it cannot be opened.
inline std::string fileContents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The same for a file that must exist.
inline std::string readFile(const std::string& path)
{
    EXPECT_TRUE(std::ifstream(path).is_open()) << path;
    return fileContents(path);
}

// A path in the test's temporary folder, apart from other test processes running at the same
// time, with nothing left there by an earlier run.
inline std::string tempPath(const std::string& name)
{
    const std::string path = testing::TempDir() + std::to_string(::getpid()) + "_" + name;
    std::remove(path.c_str());
    return path;
}

// A fresh folder for a test's files, removed with the files handed out by file() when the test
// ends. path() is "" when the folder could not be made.
class TempDir
{
private:
    std::string M_path;
    std::vector<std::string> M_files;

public:
    TempDir()
    {
        char dir_template[] = "/tmp/brela_test_XXXXXX";
        if (::mkdtemp(dir_template)) {
            M_path = dir_template;
        }
    }
    ~TempDir()
    {
        for (const std::string& f : M_files) {
            std::remove(f.c_str());
        }
        if (!M_path.empty()) {
            ::rmdir(M_path.c_str());
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return M_path; }

    //! a path in the folder, removed with it
    std::string file(const std::string& name)
    {
        M_files.push_back(M_path + "/" + name);
        return M_files.back();
    }
};

// The lines of a text, without their line ends.
inline std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

// Redirects std::cout and std::cerr for its lifetime.
class StreamCapture
{
private:
    std::ostringstream M_out;
    std::ostringstream M_err;
    std::streambuf* M_old_out;
    std::streambuf* M_old_err;

public:
    StreamCapture()
        : M_old_out(std::cout.rdbuf(M_out.rdbuf()))
        , M_old_err(std::cerr.rdbuf(M_err.rdbuf()))
    {}
    ~StreamCapture()
    {
        std::cout.rdbuf(M_old_out);
        std::cerr.rdbuf(M_old_err);
    }
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;

    std::string outText() const { return M_out.str(); }
    std::vector<std::string> out() const { return splitLines(M_out.str()); }
    std::vector<std::string> err() const { return splitLines(M_err.str()); }
};

// An angle in degrees brought into [-180, 180]; apart from the library's own, so that a check
// does not share a fault of what it checks.
inline double normalizedDeg(double deg)
{
    while (deg > 180.0) {
        deg -= 360.0;
    }
    while (deg < -180.0) {
        deg += 360.0;
    }
    return deg;
}

// Reports name the source line they come from, which moves with every edit: the digits right
// after each occurrence of `after` become `mark`.
inline std::string maskLineNumbers(std::string text, const std::string& after,
                                   const std::string& mark = "#")
{
    for (std::string::size_type pos = text.find(after); pos != std::string::npos;
         pos = text.find(after, pos))
    {
        pos += after.size();
        std::string::size_type end = pos;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) {
            ++end;
        }
        if (end != pos) {
            text.replace(pos, end - pos, mark);
            pos += mark.size();
        }
    }
    return text;
}

} // namespace brela_test

#endif
