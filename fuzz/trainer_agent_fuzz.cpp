// The trainer's whole dispatch without a socket: the input is a session of messages separated
// by zero bytes (as each datagram ends with one), preceded by one byte that picks the protocol
// version. After every message the agent acts as the client loop lets it, so the scenario's
// commands are built from what the messages put into the world model.

#include "fuzz_support.h"

#include <brela/common/basic_client.h>
#include <brela/common/player_param.h>
#include <brela/common/server_param.h>
#include <brela/geom/vector_2d.h>
#include <brela/trainer/trainer_agent.h>

#include <string>
#include <vector>

namespace {

class FuzzTrainer : public brela::TrainerAgent
{
public:
    void feed(const char* msg)
    {
        parse(msg);
        action();
    }

protected:
    // what a drill reads and sends: the ball, the players and the team names
    void actionImpl() override
    {
        const brela::GlobalWorldModel& wm = world();
        wm.existKickablePlayer();
        wm.getPlayerNearestTo(wm.ball().pos());
        wm.print(fuzz::nullStream());
        doMoveBall(wm.ball().pos(), wm.ball().vel());
        for (const brela::GlobalPlayerObject* p : wm.playersLeft()) {
            doMovePlayer(wm.teamNameLeft(), p->unum(), p->pos() * 0.5, p->body());
            doChangePlayerType(wm.teamNameLeft(), p->unum(), p->type());
        }
        doSay(wm.teamNameRight());
    }
};

const std::string& defaultServerParam()
{
    static const std::string s_text = brela::ServerParam::i().toStr();
    return s_text;
}

const std::string& defaultPlayerParam()
{
    static const std::string s_text = brela::PlayerParam::i().toStr();
    return s_text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceStandardStreams();
    defaultServerParam();
    defaultPlayerParam();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    double version = static_cast<double>(static_cast<int>(data[0]) - '0');
    if (!(version >= 1.0 && version < 14.0)) {
        version = 13.0;
    }

    // The parameter sets are process-wide: every session starts from the defaults. The player
    // type set cannot be emptied; it keeps the first type seen for each id across sessions.
    brela::ServerParam::instance().parse(defaultServerParam().c_str(), 13.0);
    brela::PlayerParam::instance().parse(defaultPlayerParam().c_str(), 13.0);

    const std::string version_text = std::to_string(version);
    const char* const argv[] = {
        "sample_trainer", "--version", version_text.c_str(), "--use_ear", "true",
        "--compression",  "3",         "--team_name",        "LeftTeam"};
    brela::BasicClient client;
    FuzzTrainer agent;
    if (!agent.init(&client, static_cast<int>(sizeof(argv) / sizeof(argv[0])), argv)) {
        std::abort();
    }

    size_t begin = 1;
    while (begin < size) {
        size_t end = begin;
        while (end < size && data[end] != 0) {
            ++end;
        }
        const fuzz::Text msg(data + begin, end - begin);
        agent.feed(msg.c_str());
        begin = end + 1;
    }
    agent.handleTimeout(1, client.intervalMSec());
    agent.finalize();
    return 0;
}
