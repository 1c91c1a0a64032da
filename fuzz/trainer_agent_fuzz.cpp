// The trainer's whole dispatch without a socket: the input is a session of messages separated
// by zero bytes (as each datagram ends with one), preceded by one byte that picks the protocol
// version. After every message the agent acts as the client loop lets it, so the scenario's
// commands are built from what the messages put into the world model, and a drill with every
// kind of set-up and end condition plays on what they say, the referee's calls included.

#include "fuzz_support.h"

#include <brela/common/basic_client.h>
#include <brela/common/player_param.h>
#include <brela/common/server_param.h>
#include <brela/drill/drill.h>
#include <brela/drill/drill_runner.h>
#include <brela/geom/angle_deg.h>
#include <brela/geom/vector_2d.h>
#include <brela/trainer/trainer_agent.h>

#include <string>
#include <vector>

namespace {

brela::PlayerPlacement placed(brela::SideID side, int unum, const brela::Area& area,
                              const brela::Facing& facing)
{
    brela::PlayerPlacement p;
    p.player = brela::PlayerRef(side, unum);
    p.area = area;
    p.facing = facing;
    return p;
}

const brela::Drill& fuzzDrill()
{
    static const brela::Drill s_drill = [] {
        using brela::Area;
        using brela::Facing;
        using brela::Vector2D;
        brela::Drill d;
        d.name = "fuzz";
        d.recover = true;
        d.say = "fuzz";
        d.players = {
            placed(brela::LEFT, 1, Area::ring(Vector2D(0, 0), 5.0, 20.0), Facing::towardsBall()),
            placed(brela::LEFT, 2, Area::rectangle(Vector2D(-5, -5), Vector2D(5, 5)),
                   Facing::towardsPoint(Vector2D(52.5, 0))),
            placed(brela::RIGHT, 1, Area::circle(Vector2D(50, 0), 2.0), Facing::towardsAngle(180)),
        };
        d.ball.at_player = brela::PlayerRef(brela::LEFT, 2);
        d.ball.offset = Vector2D(0.6, 0.0);
        brela::Parking park;
        park.side = brela::RIGHT;
        park.area = Area::rectangle(Vector2D(40, -30), Vector2D(50, 30));
        d.parking = {park};
        d.launch.enabled = true;
        d.launch.after_cycles = 2;
        d.launch.at_player = true;
        d.launch.target_player = brela::PlayerRef(brela::LEFT, 1);
        d.launch.deviation_min = -10.0;
        d.launch.deviation_max = 10.0;
        d.launch.restart_on_touch = true;
        brela::EndConditions& e = d.end;
        e.goal = true;
        e.captured = true;
        e.captured_side = brela::RIGHT;
        e.captured_cycles = 2;
        e.reached = true;
        e.reached_by = brela::PlayerRef(brela::LEFT, 1);
        e.out_of_bounds = true;
        e.out_of_region = true;
        e.region = Area::ring(Vector2D(0, 0), 0.0, 40.0);
        e.time_limit = 30;
        e.stopped = true;
        return d;
    }();
    return s_drill;
}

class FuzzTrainer : public brela::TrainerAgent, private brela::DrillActions
{
private:
    brela::DrillRunner M_runner;

public:
    FuzzTrainer()
        : M_runner(fuzzDrill(), *this)
    {
        M_runner.setEpisodeLimit(50);
    }

    void feed(const char* msg)
    {
        parse(msg);
        action();
    }

protected:
    void handleRefereeCall(const brela::GameMode& mode, const brela::GameTime& time) override
    {
        M_runner.refereeCall(mode, time.cycle());
    }

private:
    void recover() override { doRecover(); }
    void kickOff() override { doKickOff(); }
    void moveBall(const brela::Vector2D& pos, const brela::Vector2D& vel) override
    {
        doMoveBall(pos, vel);
    }
    void changeMode(brela::PlayMode mode) override { doChangeMode(mode); }
    void movePlayer(const std::string& team, int unum, const brela::Vector2D& pos,
                    const brela::AngleDeg& body) override
    {
        doMovePlayer(team, unum, pos, body, brela::Vector2D(0.0, 0.0));
    }
    void say(const std::string& text) override { doSay(text); }
    void waiting(const std::string& reason) override { fuzz::nullStream() << reason; }
    void notice(const std::string& text) override { fuzz::nullStream() << text; }
    void episodeEnded(const brela::Episode& episode) override
    {
        fuzz::nullStream() << episode.end_cycle << episode.unum;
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
        M_runner.step(wm, currentTime());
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
