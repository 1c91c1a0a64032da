// Reads the captured server messages of tests/fixtures: one datagram per line, with the
// escapes \\ \n \r \0 and \xHH turned back into their bytes.

#ifndef BRELA_TESTS_E2E_FIXTURE_LINES_H
#define BRELA_TESTS_E2E_FIXTURE_LINES_H

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

inline std::string unescapeFixtureLine(const std::string& line)
{
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\' || i + 1 >= line.size()) {
            out.push_back(line[i]);
            continue;
        }
        const char c = line[++i];
        if (c == 'n') {
            out.push_back('\n');
        }
        else if (c == 'r') {
            out.push_back('\r');
        }
        else if (c == '0') {
            out.push_back('\0');
        }
        else if (c == 'x' && i + 2 < line.size()) {
            out.push_back(
                static_cast<char>(std::strtol(line.substr(i + 1, 2).c_str(), nullptr, 16)));
            i += 2;
        }
        else {
            out.push_back(c);
        }
    }
    return out;
}

inline std::vector<std::string> readFixtureLines(const std::string& name)
{
    std::vector<std::string> lines;
    std::ifstream in((std::string(BRELA_FIXTURE_DIR) + "/" + name).c_str());
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(unescapeFixtureLine(line));
    }
    return lines;
}

inline std::string readFixtureFile(const std::string& name)
{
    std::ifstream in((std::string(BRELA_FIXTURE_DIR) + "/" + name).c_str(), std::ios::binary);
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}

} // namespace e2e

#endif
