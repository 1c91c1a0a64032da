// Player type messages in either form (first byte: protocol version), then every computation
// the world model and the type analyzer run on a type.

#include "fuzz_support.h"

#include <brela/common/player_type.h>
#include <brela/common/server_param.h>
#include <brela/geom/angle_deg.h>
#include <brela/geom/vector_2d.h>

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
    // The first byte is not checked to be a digit: 'A' (65) gives version 17.0 and a zero byte
    // gives -48.0, so the constructor meets negative versions too.
    const std::unique_ptr<fuzz::Text> msg = fuzz::splitVersion(data, size, &version);
    if (!msg) {
        return 0;
    }

    const brela::ServerParam& sparam = brela::ServerParam::i();
    const brela::PlayerType type(sparam, msg->c_str(), version);

    type.toStr();
    type.print(fuzz::nullStream());
    type.cyclesToReachMaxSpeed(sparam.maxDashPower());
    type.cyclesToReachMaxSpeed(0.0);
    type.cyclesToReachDistance(0.0);
    type.cyclesToReachDistance(10.0);
    // Far longer than any pitch, so a computation that steps cycle by cycle without a bound would
    // show up here as a hang.
    type.cyclesToReachDistance(1.0e9);
    type.getMaxDashCyclesSavingStamina(sparam, sparam.maxDashPower(), sparam.staminaMax(), 1.0);
    type.getMaxDashCyclesSavingStamina(sparam, -50.0, sparam.staminaMax(), 0.5);
    type.getDashPowerToKeepMaxSpeed(sparam, type.effortMax());
    type.kickRate(sparam, 0.5, 30.0);
    type.dashRate(type.effortMax(), 45.0);

    double accel = 1.0;
    // The two overloads take the acceleration in different forms: first a length with its own
    // angle, then a whole vector.
    type.normalizeAccel(brela::Vector2D(0.5, 0.5), brela::AngleDeg(30.0), &accel);
    brela::Vector2D accel_vec(2.0, -1.0);
    type.normalizeAccel(brela::Vector2D(-0.3, 0.9), &accel_vec);

    double stamina = sparam.staminaMax();
    double effort = type.effortMax();
    double recovery = sparam.recoverInit();
    // These calls form a chain: the same variables are passed by address, so each prediction
    // starts from the stamina and effort the one before left. The wait is given recovery itself,
    // not its address.
    type.predictStaminaAfterDashes(sparam, sparam.maxDashPower(), 60, &stamina, &effort, &recovery);
    type.predictStaminaAfterOneDash(sparam, -100.0, &stamina, &effort, &recovery);
    type.predictStaminaAfterWait(sparam, 5, &stamina, &effort, recovery);
    return 0;
}
