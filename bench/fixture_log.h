// Reads the captured server messages of tests/fixtures/ for the benchmarks.

#ifndef BRELA_BENCH_FIXTURE_LOG_H
#define BRELA_BENCH_FIXTURE_LOG_H

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

// The benchmarks get no compile definition for the folder, so it is found from this file's place.
inline std::string fixtureDir()
{
    std::string here = __FILE__;
    const std::string::size_type slash = here.find_last_of('/');
    here.erase(slash == std::string::npos ? 0 : slash + 1);
    return here + "../tests/fixtures/";
}

inline int hexValue(const char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Undoes the escapes of the log lines: \\ \n \r \0 and \xHH.
inline std::string unescape(const std::string& line)
{
    std::string out;
    out.reserve(line.size());
    for (std::string::size_type i = 0; i < line.size(); ++i) {
        if (line[i] != '\\' || i + 1 >= line.size()) {
            out += line[i];
            continue;
        }
        const char e = line[++i];
        if (e == 'n') {
            out += '\n';
        }
        else if (e == 'r') {
            out += '\r';
        }
        else if (e == '0') {
            out += '\0';
        }
        else if (e == 'x' && i + 2 < line.size() && hexValue(line[i + 1]) >= 0 &&
                 hexValue(line[i + 2]) >= 0)
        {
            out += static_cast<char>(hexValue(line[i + 1]) * 16 + hexValue(line[i + 2]));
            i += 2;
        }
        else {
            out += e;
        }
    }
    return out;
}

//! every message of a fixture log, in order; ends the program when the file cannot be read
inline std::vector<std::string> fixtureMessages(const std::string& name)
{
    const std::string path = fixtureDir() + name;
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "bench: cannot read %s\n", path.c_str());
        std::exit(2);
    }
    std::vector<std::string> messages;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) {
            messages.push_back(unescape(line));
        }
    }
    return messages;
}

//! the first message of a fixture log that begins with prefix; ends the program if there is none
inline std::string fixtureMessage(const std::string& name, const std::string& prefix)
{
    for (const std::string& m : fixtureMessages(name)) {
        if (m.compare(0, prefix.size(), prefix) == 0) {
            return m;
        }
    }
    std::fprintf(stderr, "bench: no message beginning with \"%s\" in %s\n", prefix.c_str(),
                 name.c_str());
    std::exit(2);
}

} // namespace bench

#endif
