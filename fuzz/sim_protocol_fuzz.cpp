// The stand-in simulator's readers of what arrives on its sockets: the trainer's commands, its
// registration and a player client's. The input is a session of messages separated by zero
// bytes, preceded by one byte that picks the trainer's protocol version; the match takes a step
// after each command, so that the commands meet every play mode, half time and extra time.

#include "fuzz_support.h"

#include "match.h"
#include "params.h"
#include "protocol.h"

#include <memory>
#include <string>

namespace {

class QuietEvents : public simserver::MatchEvents
{
public:
    void refereeSays(const std::string& mode_text) override { fuzz::nullStream() << mode_text; }
    void note(const std::string& event) override { fuzz::nullStream() << event; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const double version = static_cast<double>(static_cast<int>(data[0]) - '0');

    QuietEvents events;
    simserver::Rng rng(1);
    const simserver::ParamSet sparam = simserver::makeServerParams();
    const simserver::ParamSet pparam = simserver::makePlayerParams();
    // numbers other than 1..n on one side, a keeper other than 1 on the other
    const simserver::TeamSetup left{"LeftTeam", 0, 5, {2, 5, 11}};
    const simserver::TeamSetup right{"RightTeam", 11, 3, {}};
    simserver::Match match(simserver::Physics::from(sparam),
                           simserver::makePlayerTypes(sparam, pparam, rng), left, right,
                           simserver::Schedule{20, 10, true}, rng, events);
    simserver::Protocol protocol(match, version > 0.0 ? version : 13.0,
                                 static_cast<std::size_t>(sparam.real("say_coach_msg_size")));

    std::string view;
    size_t begin = 1;
    while (begin <= size) {
        size_t end = begin;
        while (end < size && data[end] != 0) {
            ++end;
        }
        const std::string text(reinterpret_cast<const char*>(data) + begin, end - begin);
        double init_version = 0.0;
        std::string team;
        fuzz::nullStream() << simserver::parseInit(text, &init_version)
                           << simserver::parsePlayerInit(text, &team, &init_version) << team;
        const simserver::Protocol::Outcome outcome = protocol.handle(text);
        fuzz::nullStream() << outcome.hear << outcome.reply;
        if (outcome.said) {
            fuzz::nullStream() << simserver::coachHear(match.cycle(), outcome.coach_text);
        }
        match.step();
        view.clear();
        protocol.appendView(view);
        begin = end + 1;
    }
    return 0;
}
