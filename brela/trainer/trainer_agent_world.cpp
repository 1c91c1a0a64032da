// The trainer's handlers of the messages that carry match and simulator information: each
// hands the message, or what it reads from it, to the component that owns the information.

#include <brela/trainer/trainer_agent.h>

#include <brela/common/basic_client.h>
#include <brela/common/player_param.h>
#include <brela/common/player_type.h>
#include <brela/common/server_param.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace brela {

void TrainerAgent::analyzeSeeGlobal(const char* msg)
{
    if (!analyzeCycle(msg, true)) {
        return;
    }

    TrainerAgentImpl& impl = *M_impl;
    impl.eye_unconfirmed_ = false; // a view is as good as the reply to "(eye on)"
    impl.visual_.parse(msg, M_config.version(), impl.current_time_);

    // At most one world update per game time. Compared with the world's last visual time,
    // not its time: a referee message of a new cycle may come before that cycle's visual
    // message and already stamp the world with the new time, which would lose the view.
    if (impl.visual_.time() == impl.current_time_ && M_worldmodel.seeTime() != impl.current_time_) {
        M_worldmodel.updateAfterSeeGlobal(impl.visual_, impl.current_time_);
    }
}

void TrainerAgent::analyzeHear(const char* msg)
{
    // Audio never counts a stopped step.
    if (!analyzeCycle(msg, false)) {
        return;
    }

    char sender[128];
    long cycle = 0;

    if (std::sscanf(msg, "(hear %ld (%127[^()]) ", &cycle, sender) != 2 &&
        std::sscanf(msg, "(hear %ld %127s ", &cycle, sender) != 2 &&
        std::sscanf(msg, "(hear (%127[^()]) %ld ", sender, &cycle) != 2 &&
        std::sscanf(msg, "(hear %127s %ld ", sender, &cycle) != 2)
    {
        std::cerr << "trainer: " << M_impl->current_time_
                  << " *** ERROR *** failed to parse hear sender. [" << msg << std::endl;
        return;
    }

    if (std::strcmp(sender, "referee") == 0) {
        analyzeHearReferee(msg);
    }
}

void TrainerAgent::analyzeHearReferee(const char* msg)
{
    char mode[512];
    long cycle = 0;

    if (std::sscanf(msg, "(hear %ld referee %511[^)]", &cycle, mode) != 2 &&
        std::sscanf(msg, "(hear referee %ld %511[^)]", &cycle, mode) != 2)
    {
        std::cerr << "trainer: " << M_impl->current_time_ << " playmode scan error. " << msg
                  << std::endl;
        return;
    }

    TrainerAgentImpl& impl = *M_impl;

    // The call as said: the agent's own play mode keeps a catch over the free kick after it.
    const std::string mode_text(mode);
    GameMode call;
    if (!call.update(mode_text, impl.current_time_)) {
        // Not a play mode (a card, the trainer's own say, ...).
        return;
    }
    // a play-mode call is as good as the reply to "(ear on)" (the trainer's own say comes
    // back from the referee whatever the ear, and proves nothing)
    impl.ear_unconfirmed_ = false;
    impl.game_mode_.update(mode_text, impl.current_time_);

    impl.updateServerStatus();

    if (impl.game_mode_.isGameEndMode()) {
        impl.match_over_ = true;
        sendByeCommand();
    }
    else {
        M_worldmodel.updatePlayMode(impl.game_mode_, impl.current_time_);
    }

    handleRefereeCall(call, impl.current_time_);
}

void TrainerAgent::analyzeHearPlayer(const char* /*msg*/) {}

void TrainerAgent::analyzeTeamNames(const char* msg)
{
    char left[32];
    char right[32];

    const int n =
        std::sscanf(msg, "(ok team_names (team l %31[^)]) (team r %31[^)]))", left, right);
    if (n >= 1) {
        M_worldmodel.setTeamName(LEFT, left);
    }
    if (n == 2) {
        M_worldmodel.setTeamName(RIGHT, right);
    }
}

void TrainerAgent::analyzeChangePlayerType(const char* msg)
{
    char name[32];
    // read wide: %d would wrap a number beyond int onto a valid one
    long unum = -1;
    long type = -1;

    const int n =
        std::sscanf(msg, " ( ok change_player_type %31[^ ] %ld %ld )", name, &unum, &type);
    if (n != 3 || unum < 0 || type < 0 || unum > INT_MAX || type > INT_MAX) {
        std::cerr << "trainer: " << M_impl->current_time_ << " ***ERROR*** parse error. " << msg
                  << std::endl;
        return;
    }

    // The first team named takes a free side, as the visual message does.
    SideID side = NEUTRAL;
    if (M_worldmodel.teamNameLeft() == name) {
        side = LEFT;
    }
    else if (M_worldmodel.teamNameRight() == name) {
        side = RIGHT;
    }
    else if (M_worldmodel.teamNameLeft().empty() && name[0] != '\0') {
        M_worldmodel.setTeamName(LEFT, name);
        side = LEFT;
    }
    else if (M_worldmodel.teamNameRight().empty() && name[0] != '\0') {
        M_worldmodel.setTeamName(RIGHT, name);
        side = RIGHT;
    }
    else {
        return;
    }

    M_worldmodel.setPlayerType(side, static_cast<int>(unum), static_cast<int>(type));
}

void TrainerAgent::analyzePlayerType(const char* msg)
{
    PlayerTypeSet::instance().insert(PlayerType(ServerParam::i(), msg, M_config.version()));
}

void TrainerAgent::analyzePlayerParam(const char* msg)
{
    PlayerParam::instance().parse(msg, M_config.version());
}

void TrainerAgent::analyzeServerParam(const char* msg)
{
    ServerParam::instance().parse(msg, M_config.version());
    PlayerTypeSet::instance().resetDefaultType(ServerParam::i());

    const ServerParam& sparam = ServerParam::i();
    if (!sparam.synchMode() && sparam.slowDownFactor() > 1 && M_client) {
        // Both factors come from the network: multiply in a long so the product cannot wrap.
        const long interval_msec =
            static_cast<long>(sparam.simulatorStep()) * static_cast<long>(sparam.slowDownFactor());
        M_client->setIntervalMSec(interval_msec);
    }
}

} // namespace brela
