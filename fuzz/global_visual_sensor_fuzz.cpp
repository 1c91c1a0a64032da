// Global visual messages in either form (first byte: the protocol version as a digit; below
// '7', the form of the versions before 7).

#include "fuzz_support.h"

#include <brela/coach/global_visual_sensor.h>
#include <brela/util/game_time.h>

#include <memory>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceStandardStreams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    double version = 0.0;
    const std::unique_ptr<fuzz::Text> msg = fuzz::splitVersion(data, size, &version);
    if (!msg) {
        return 0;
    }

    // a fresh sensor per input keeps findings reproducible; the second parse covers the state
    // one message leaves for the next
    brela::GlobalVisualSensor sensor;
    sensor.parse(msg->c_str(), version, brela::GameTime(10, 0));
    sensor.parse(msg->c_str(), version, brela::GameTime(11, 0));
    sensor.print(fuzz::nullStream());
    for (const brela::GlobalPlayerObject& p : sensor.players()) {
        p.print(fuzz::nullStream());
    }
    return 0;
}
