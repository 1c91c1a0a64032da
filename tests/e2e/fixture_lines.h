// Reads the captured server messages of tests/fixtures: one datagram per line, with the
// escapes \\ \n \r \0 and \xHH turned back into their bytes.

#ifndef BRELA_TESTS_E2E_FIXTURE_LINES_H
#define BRELA_TESTS_E2E_FIXTURE_LINES_H

#include "../test_support.h"

#include <string>
#include <vector>

namespace e2e {

inline std::vector<std::string> readFixtureLines(const std::string& name)
{
    return brela_test::fixtureMessages(name);
}

inline std::string readFixtureFile(const std::string& name)
{
    return brela_test::readFile(brela_test::fixturePath(name));
}

} // namespace e2e

#endif
