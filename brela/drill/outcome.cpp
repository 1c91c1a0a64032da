#include <brela/drill/outcome.h>

#include <cstring>

namespace brela {

namespace {

// Indexed by Outcome; the log, the summary and the plot script all spell them this way.
const char* const OUTCOME_NAMES[OUTCOME_COUNT] = {
    "none",          "goal",        "captured", "reached", "untouched",   "out_of_bounds",
    "out_of_region", "out_of_time", "custom",   "stopped", "interrupted",
};

} // namespace

const char* outcomeName(Outcome outcome)
{
    const int index = static_cast<int>(outcome);
    if (index < 0 || index >= OUTCOME_COUNT) {
        return OUTCOME_NAMES[0];
    }
    return OUTCOME_NAMES[index];
}

bool outcomeFromName(const char* name, Outcome& outcome)
{
    if (!name) {
        return false;
    }
    for (int i = 0; i < OUTCOME_COUNT; ++i) {
        if (std::strcmp(name, OUTCOME_NAMES[i]) == 0) {
            outcome = static_cast<Outcome>(i);
            return true;
        }
    }
    return false;
}

} // namespace brela
