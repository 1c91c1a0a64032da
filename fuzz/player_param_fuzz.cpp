// Player parameter messages in either form (first byte: protocol version).

#include "fuzz_support.h"

#include <brela/common/player_param.h>

#include <memory>
#include <string>

namespace {

const std::string& defaultText()
{
    static const std::string s_text = brela::PlayerParam::i().toStr();
    return s_text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceStandardStreams();
    // Takes the defaults while no input has been parsed yet: the static in defaultText keeps what
    // its first call sees for the rest of the process.
    defaultText();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    double version = 0.0;
    const std::unique_ptr<fuzz::Text> msg = fuzz::splitVersion(data, size, &version);
    if (!msg) {
        return 0;
    }

    brela::PlayerParam& pparam = brela::PlayerParam::instance();
    // The parameter set outlives this call, so the defaults are parsed back in before the message;
    // otherwise values from one input could carry over into the next.
    pparam.parse(defaultText().c_str(), 13.0);
    pparam.parse(msg->c_str(), version);
    pparam.toStr();
    return 0;
}
