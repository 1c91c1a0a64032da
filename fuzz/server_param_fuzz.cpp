// Server parameter messages in either form (first byte: protocol version), followed by what the
// trainer derives from them: the default player type and its computations.

#include "fuzz_support.h"

#include <brela/common/player_type.h>
#include <brela/common/server_param.h>

#include <memory>
#include <string>

namespace {

const std::string& defaultText()
{
    static const std::string s_text = brela::ServerParam::i().toStr();
    return s_text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceStandardStreams();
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

    brela::ServerParam& sparam = brela::ServerParam::instance();
    // every input starts from the defaults, so a finding reproduces from its own bytes
    sparam.parse(defaultText().c_str(), 13.0);
    sparam.parse(msg->c_str(), version);
    sparam.toStr();

    const brela::PlayerType type(sparam);
    type.cyclesToReachMaxSpeed(sparam.maxDashPower());
    type.cyclesToReachDistance(10.0);
    type.cyclesToReachDistance(1.0e9);
    type.getMaxDashCyclesSavingStamina(sparam, sparam.maxDashPower(), sparam.staminaMax(),
                                       sparam.recoverInit());
    type.getDashPowerToKeepMaxSpeed(sparam, type.effortMax());
    double stamina = sparam.staminaMax();
    double effort = type.effortMax();
    double recovery = sparam.recoverInit();
    type.predictStaminaAfterDashes(sparam, sparam.maxDashPower(), 10, &stamina, &effort, &recovery);
    type.predictStaminaAfterWait(sparam, 3, &stamina, &effort, recovery);
    type.print(fuzz::nullStream());
    return 0;
}
