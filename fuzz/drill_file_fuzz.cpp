// Drill files: the input is a file's text. An accepted drill must pass its own checks, and a
// refusal must be one line that names the file.

#include "fuzz_support.h"

#include <brela/drill/drill_file.h>

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceStandardStreams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    brela::Drill drill;
    std::string error;
    if (brela::readDrillText(text, "fuzz.toml", drill, error)) {
        if (!error.empty() || !drill.check().empty()) {
            std::abort();
        }
        static_cast<void>(drill.needsReferee());
    }
    else if (error.compare(0, 10, "fuzz.toml:") != 0 || error.find('\n') != std::string::npos ||
             error.find('\r') != std::string::npos)
    {
        std::abort();
    }
    return 0;
}
