// The sample_trainer program end to end: a child process against a scripted server on
// loopback UDP, with the program's standard output and standard error read back from files.

#include "e2e/fixture_lines.h"
#include "e2e/programs.h"
#include "e2e/scripted_server.h"
#include "e2e/trainer_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using brela_test::countOf;
using brela_test::normalizedDeg;
using e2e::Datagram;
using e2e::ScriptedServer;
using e2e::TrainerProcess;
using e2e::withArgs;

namespace {

const int EXIT_WAIT_MSEC = 5000;
const std::string BANNER_65(65, '*');

// The messages of a real session: registration reply, parameters, visual messages.
struct Captured
{
    std::vector<std::string> match;
    std::vector<std::string> synch;

    Captured()
        : match(e2e::readFixtureLines("v13_match_start.log"))
        , synch(e2e::readFixtureLines("v13_synch_start.log"))
    {}

    const std::string& initOk() const { return match.at(0); }
    const std::string& asynchServerParam() const { return match.at(1); }
    const std::string& synchServerParam() const { return synch.at(1); }

    // The first captured visual message of that cycle.
    std::string seeGlobal(long cycle) const
    {
        const std::string head = "(see_global " + std::to_string(cycle) + " ";
        for (const std::string& m : match) {
            if (m.compare(0, head.size(), head) == 0) {
                return m;
            }
        }
        return std::string();
    }
};

const Captured& captured()
{
    static const Captured s_captured;
    return s_captured;
}

// A small visual message: the ball, and two players of the left team and one of the right
// unless the field is empty. With a kicker, player 10 stands 0.3 m from the ball.
std::string seeGlobal(long cycle, bool kicker, bool empty_field = false)
{
    std::string msg =
        "(see_global " + std::to_string(cycle) + " ((g r) 52.5 0) ((g l) -52.5 0) ((b) 5 5 0 0)";
    if (!empty_field) {
        msg += " ((p \"LeftTeam\" 1 goalie) -49 0 0 0 0 0)";
        msg += kicker ? " ((p \"LeftTeam\" 10) 5.3 5 0 0 0 0)"
                      : " ((p \"LeftTeam\" 10) -5 -5 0 0 0 0)";
        msg += " ((p \"RightTeam\" 11) 20 -5 0 0 180 0)";
    }
    return msg + ")";
}

// The drill's team is the one the views field.
std::vector<std::string> baseArgs(const ScriptedServer& server)
{
    return {"--host",
            "127.0.0.1",
            "--port",
            std::to_string(server.port()),
            "-t",
            "LeftTeam",
            "--server_wait_seconds",
            "1"};
}

// Index of the first line equal to line at or after from; -1 when there is none.
long indexOf(const std::vector<std::string>& lines, const std::string& line, long from = 0)
{
    for (std::size_t i = static_cast<std::size_t>(from); i < lines.size(); ++i) {
        if (lines[i] == line) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

using brela_test::startsWith;

// Waits until the child has written that whole line to standard error.
bool waitForErrLine(const TrainerProcess& proc, const std::string& line, int timeout_msec = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_msec);
    while (std::chrono::steady_clock::now() < end) {
        if (indexOf(proc.errLines(), line) >= 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Registration: the trainer's "(init" reaches the port it was given; the real reply follows.
void registerTrainer(ScriptedServer& server)
{
    ASSERT_TRUE(server.waitFor("(init ")) << "no registration arrived";
    ASSERT_TRUE(server.send(captured().initOk()));
}

// The match ends with the drill's team on the field (a run that never saw it fails).
void endByTimeOver(ScriptedServer& server, TrainerProcess& proc, long cycle = 0)
{
    ASSERT_TRUE(server.send(seeGlobal(cycle, false)));
    ASSERT_TRUE(server.send("(hear referee " + std::to_string(cycle) + " time_over)"));
    ASSERT_TRUE(proc.wait(EXIT_WAIT_MSEC)) << "the trainer did not end at time_over";
    EXPECT_EQ(0, proc.exitStatus());
}

// In synchronous mode: sends the messages of one cycle and the think, then returns every
// command up to and including the "(done)".
std::vector<std::string> thinkStep(ScriptedServer& server, const std::vector<std::string>& msgs)
{
    for (const std::string& m : msgs) {
        server.send(m);
    }
    server.send("(think)");
    std::vector<std::string> sent;
    Datagram d;
    while (server.receive(&d, 3000)) {
        sent.push_back(d.text);
        if (d.text == "(done)") {
            break;
        }
    }
    return sent;
}

double bearingDeg(double x, double y)
{
    return std::atan2(y, x) * 180.0 / M_PI;
}

struct PlayerMove
{
    double x, y, body;
};

// The drill's placement of player 1, at rest (a move without the velocity would keep the
// player's own); checks the wire form on the way.
PlayerMove parsePlayerMove(const std::string& text)
{
    PlayerMove m = {0.0, 0.0, 0.0};
    char team[32] = {0};
    int unum = 0;
    int consumed = 0;
    const int n = std::sscanf(text.c_str(), "(move (player %31s %d) %lf %lf %lf 0 0)%n", team,
                              &unum, &m.x, &m.y, &m.body, &consumed);
    EXPECT_EQ(5, n) << text;
    EXPECT_EQ(static_cast<int>(text.size()), consumed) << text;
    EXPECT_STREQ("LeftTeam", team);
    EXPECT_EQ(1, unum);
    return m;
}

// The reset: five commands in this order, player 1 of the configured team 20 m from the
// centre facing it. Returns where the player was put.
PlayerMove expectReset(const std::vector<std::string>& sent)
{
    PlayerMove m = {0.0, 0.0, 0.0};
    EXPECT_EQ(6u, sent.size());
    if (sent.size() < 5) {
        return m;
    }
    EXPECT_EQ("(recover)", sent[0]);
    EXPECT_EQ("(move (ball) 0 0 0 0 0)", sent[1]);
    EXPECT_EQ("(change_mode play_on)", sent[2]);
    m = parsePlayerMove(sent[3]);
    EXPECT_NEAR(20.0, std::hypot(m.x, m.y), 1e-3);
    EXPECT_NEAR(0.0, normalizedDeg(m.body - (bearingDeg(m.x, m.y) - 180.0)), 1e-3);
    EXPECT_EQ("(say move player)", sent[4]);
    return m;
}

// The launch: the ball from the centre, speed in [2, 3) (the captured maximum is 3), heading
// within 50 degrees of the bearing of the player's spot.
void expectLaunch(const std::string& text, const PlayerMove& spot)
{
    double vx = 0.0, vy = 0.0;
    int consumed = 0;
    ASSERT_EQ(2, std::sscanf(text.c_str(), "(move (ball) 0 0 0 %lf %lf)%n", &vx, &vy, &consumed))
        << text;
    EXPECT_EQ(static_cast<int>(text.size()), consumed) << text;
    const double speed = std::hypot(vx, vy);
    EXPECT_GE(speed, 2.0 - 1e-4);
    EXPECT_LT(speed, 3.0 + 1e-4);
    EXPECT_LE(std::fabs(normalizedDeg(bearingDeg(vx, vy) - bearingDeg(spot.x, spot.y))),
              50.0 + 1e-3);
}

} // namespace

TEST(TrainerE2E, NormalStartPrintsTheTypicalLinesAndFollowsTheReplyPort)
{
    ScriptedServer server;
    TrainerProcess proc(BRELA_SAMPLE_TRAINER, baseArgs(server));
    ASSERT_TRUE(proc.started());

    Datagram init;
    ASSERT_TRUE(server.waitFor("(init ", 5000, &init));
    EXPECT_TRUE(init.at_init_port);
    EXPECT_EQ(std::string("(init (version 13))\0", 20), init.raw);
    ASSERT_TRUE(server.send(captured().initOk()));

    Datagram eye;
    ASSERT_TRUE(server.waitFor("(eye on)", 5000, &eye));
    ASSERT_TRUE(server.send("(ok eye on)"));
    endByTimeOver(server, proc);

    // After the first reply every datagram goes to the port the replies come from.
    for (const Datagram& d : server.received()) {
        if (d.text != init.text) {
            EXPECT_FALSE(d.at_init_port) << d.text;
        }
    }
    EXPECT_FALSE(eye.at_init_port);

    const std::vector<std::string> out = proc.outLines();
    const long banner = indexOf(out, BANNER_65);
    const long init_line = indexOf(out, "OK send command [(init (version 13))]");
    const long eye_line = indexOf(out, "OK send command [(eye on)]");
    const long ok_line = indexOf(out, "trainer: [0, 0] recv (ok eye on)");
    EXPECT_EQ(4, countOf(out, BANNER_65)) << proc.out();
    EXPECT_EQ(2, countOf(out, " brela project"));
    EXPECT_EQ(1, countOf(out, " This program is modified by the brela developers."));
    EXPECT_EQ(1, countOf(out, " This program is based on the brela base library."));
    EXPECT_GE(banner, 0);
    EXPECT_LT(banner, init_line);
    EXPECT_LT(init_line, eye_line);
    EXPECT_LT(eye_line, ok_line);

    EXPECT_EQ((std::vector<std::string>{"trainer: send init", "trainer: finished."}),
              proc.errLines());
}

// Waits until the child's standard output holds every one of lines.
bool waitForOutLines(const TrainerProcess& proc, const std::vector<std::string>& lines,
                     int timeout_msec = 3000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_msec);
    for (;;) {
        const std::vector<std::string> out = proc.outLines();
        if (std::all_of(lines.begin(), lines.end(),
                        [&out](const std::string& l) { return indexOf(out, l) >= 0; }))
        {
            return true;
        }
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A step's lines go out together, yet each reaches the file before the trainer waits again:
// while it waits for the next message (far shorter than its wait for a silent server) they
// are all there, those of an acting step and those of a step that only logs replies.
TEST(TrainerE2E, AStepsLogLinesReachTheFileBeforeTheTrainerWaitsAgain)
{
    ScriptedServer server;
    TrainerProcess proc(BRELA_SAMPLE_TRAINER,
                        {"--host", "127.0.0.1", "--port", std::to_string(server.port()), "-t",
                         "LeftTeam", "--server_wait_seconds", "30"});
    registerTrainer(server);
    ASSERT_TRUE(server.waitFor("(eye on)"));
    ASSERT_TRUE(server.send(captured().synchServerParam()));
    ASSERT_TRUE(server.send("(hear referee 0 play_on)"));

    expectReset(thinkStep(server, {seeGlobal(1, true)}));
    EXPECT_TRUE(waitForOutLines(
        proc, {"OK send command [(recover)]", "OK send command [(move (ball) 0 0 0 0 0)]",
               "OK send command [(change_mode play_on)]", "OK send command [(say move player)]",
               "trainer: actionImpl set ball center"}))
        << proc.out();

    ASSERT_TRUE(server.send("(ok recover)"));
    ASSERT_TRUE(server.send("(ok move)"));
    EXPECT_TRUE(waitForOutLines(
        proc, {"trainer: [1, 0] recv (ok recover)", "trainer: [1, 0] recv (ok move)"}))
        << proc.out();
    EXPECT_FALSE(proc.wait(0)) << "the trainer ended before it was told to";
    endByTimeOver(server, proc, 1);
}

// Standard error is tied to standard output: in one file, a line of either stream comes after
// every line written before it, whatever stream that was.
TEST(TrainerE2E, BothStreamsInOneFileKeepTheOrderTheLinesWereWrittenIn)
{
    ScriptedServer server;
    TrainerProcess proc(BRELA_SAMPLE_TRAINER, baseArgs(server), true);
    registerTrainer(server);
    ASSERT_TRUE(server.waitFor("(eye on)"));
    for (const char* msg : {"(ok look 0)", "(warning no_such_command)", "(ok eye on)", "(foo)",
                            "(ok team_names)", "(score 0 1 0)"})
    {
        ASSERT_TRUE(server.send(msg));
    }
    endByTimeOver(server, proc);

    const std::vector<std::string> expected = {
        "OK send command [(init (version 13))]",
        "trainer: send init",
        "OK send command [(eye on)]",
        "trainer: [0, 0] recv (ok look ...",
        "trainer: [0, 0] recv (warning no_such_command)",
        "trainer: [0, 0] recv (ok eye on)",
        "trainer:[0, 0] received unsupported Message : [(foo)]",
        "trainer: [0, 0] recv (ok team_names)",
        "trainer: [0, 0] recv score (score 0 1 0)",
        "trainer: finished.",
    };
    std::vector<std::string> seen;
    for (const std::string& line : proc.outLines()) {
        if (std::find(expected.begin(), expected.end(), line) != expected.end()) {
            seen.push_back(line);
        }
    }
    EXPECT_EQ(expected, seen) << proc.out();
}

TEST(TrainerE2E, RefusedRegistrationEndsTheProgramWithStatusTwo)
{
    struct Case
    {
        std::string reply;
        std::string line;
    };
    const Case cases[] = {
        {"(init error)", "trainer: Failed to init trainer.. init reply message=[(init error)]"},
        {"(reconnect l before_kick_off)",
         "trainer: Failed to init trainer.. init reply message=[(reconnect l before_kick_off)]"},
        // any error before the registration is taken is its refusal
        {"(error no_more_trainer)", "trainer: [0, 0] recv (error no_more_trainer)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        ScriptedServer server;
        // A long wait for a silent server, so only the refusal can end the program in time.
        TrainerProcess proc(BRELA_SAMPLE_TRAINER,
                            {"--host", "127.0.0.1", "--port", std::to_string(server.port())});
        ASSERT_TRUE(server.waitFor("(init "));
        ASSERT_TRUE(server.send(c.reply));
        ASSERT_TRUE(proc.wait(3000));
        EXPECT_EQ(2, proc.exitStatus());
        EXPECT_EQ((std::vector<std::string>{"trainer: send init", c.line, "trainer: finished."}),
                  proc.errLines());
        // Nothing follows a refused registration.
        EXPECT_EQ(1u, server.received().size());
    }
}

// Silence instead of an answer to the registration is a failure; silence after one is how a
// session ends (SilentServerIsDeclaredDeadAfterTheWait).
TEST(TrainerE2E, NoAnswerToTheRegistrationEndsWithStatusTwo)
{
    ScriptedServer server; // never answers
    TrainerProcess proc(BRELA_SAMPLE_TRAINER, baseArgs(server));
    ASSERT_TRUE(server.waitFor("(init "));
    ASSERT_TRUE(proc.wait(EXIT_WAIT_MSEC));
    EXPECT_EQ(2, proc.exitStatus());
    EXPECT_EQ((std::vector<std::string>{"trainer: send init",
                                        "trainer: ***ERROR*** no server answered the registration "
                                        "at 127.0.0.1:" +
                                            std::to_string(server.port()) + " within 1 s",
                                        "trainer: finished."}),
              proc.errLines());
}

TEST(TrainerE2E, RequestsAfterRegistrationFollowTheOptions)
{
    struct Case
    {
        std::vector<std::string> options;
        std::vector<std::string> requests;
    };
    const Case cases[] = {
        {{}, {"(eye on)"}},
        {{"--use_eye", "false", "--use_ear", "true"}, {"(ear on)"}},
        {{"--use_ear", "on"}, {"(eye on)", "(ear on)"}},
        {{"--compression", "1"}, {"(eye on)", "(compression 1)"}},
        {{"--compression", "9", "--use_eye", "off"}, {"(compression 9)"}},
        {{"--compression", "0"}, {"(eye on)"}},
        {{"--compression", "-1"}, {"(eye on)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        ScriptedServer server;
        TrainerProcess proc(BRELA_SAMPLE_TRAINER, withArgs(baseArgs(server), c.options));
        registerTrainer(server);
        ASSERT_TRUE(server.waitFor(c.requests.back()));
        endByTimeOver(server, proc);

        std::vector<std::string> texts;
        for (const Datagram& d : server.received()) {
            texts.push_back(d.text);
        }
        for (const std::string& late : server.collect(50)) {
            texts.push_back(late);
        }
        std::vector<std::string> expected = {"(init (version 13))"};
        expected.insert(expected.end(), c.requests.begin(), c.requests.end());
        EXPECT_EQ(expected, texts);
    }
}

TEST(TrainerE2E, CompressionHandshakeThenZlibBothWays)
{
    ScriptedServer server;
    TrainerProcess proc(BRELA_SAMPLE_TRAINER, withArgs(baseArgs(server), {"--compression", "6"}));
    registerTrainer(server);
    Datagram request;
    ASSERT_TRUE(server.waitFor("(compression 6)", 5000, &request));
    EXPECT_EQ(std::string("(compression 6)\0", 16), request.raw);

    // The confirmation is the last plain message; the captured compressed datagrams follow.
    ASSERT_TRUE(server.send("(ok compression 6)"));
    ASSERT_TRUE(waitForErrLine(proc, "trainer: [0, 0] set compression level 6"));
    server.setCompression(6);
    const std::size_t first_compressed = server.received().size();
    for (const char* name : {"dgram_01.z", "dgram_02.z", "dgram_03.z", "dgram_04.z"}) {
        ASSERT_TRUE(server.sendRaw(e2e::readFixtureFile(std::string("compressed/") + name)));
    }
    ASSERT_TRUE(server.send("(warning probe)"));
    ASSERT_TRUE(waitForErrLine(proc, "trainer: [3, 0] recv (warning probe)")) << proc.err();

    // A player at the ball makes the drill answer, compressed.
    ASSERT_TRUE(server.send(seeGlobal(4, true)));
    ASSERT_TRUE(server.waitFor("(say move player)"));
    endByTimeOver(server, proc, 4);

    std::vector<std::string> texts;
    for (std::size_t i = first_compressed; i < server.received().size(); ++i) {
        const Datagram& d = server.received()[i];
        EXPECT_TRUE(d.inflated) << "plain datagram after the handshake: " << d.raw;
        EXPECT_TRUE(d.zero_terminated) << d.text;
        texts.push_back(d.text);
    }
    ASSERT_EQ(5u, texts.size());
    EXPECT_EQ("(recover)", texts[0]);
    EXPECT_EQ("(say move player)", texts[4]);
    EXPECT_EQ(1, countOf(proc.outLines(), "trainer: [0, 0] recv (ok look ..."));
}

// The server compresses from its confirmation on and drops plain commands; when the
// confirmation is lost, the first compressed message stands for it, and the commands that went
// out plain since the request go out again compressed, in order.
TEST(TrainerE2E, ALostCompressionReplyIsTakenFromTheFirstCompressedMessage)
{
    ScriptedServer server;
    TrainerProcess proc(BRELA_SAMPLE_TRAINER, withArgs(baseArgs(server), {"--compression", "6"}));
    registerTrainer(server);
    ASSERT_TRUE(server.waitFor("(compression 6)"));
    const std::size_t after_request = server.received().size();

    // A player at the ball: the drill's reset goes out plain, and a switched server drops it.
    ASSERT_TRUE(server.send(seeGlobal(1, true)));
    ASSERT_TRUE(server.waitFor("(say move player)"));
    std::vector<std::string> plain;
    for (std::size_t i = after_request; i < server.received().size(); ++i) {
        plain.push_back(server.received()[i].text);
    }
    ASSERT_GE(plain.size(), 5u);

    // No "(ok compression 6)": the server just compresses.
    server.setCompression(6);
    const std::size_t first_compressed = server.received().size();
    ASSERT_TRUE(server.send("(warning probe)"));
    ASSERT_TRUE(waitForErrLine(proc, "trainer: [1, 0] recv (warning probe)")) << proc.err();
    server.collect(300);
    std::vector<std::string> again;
    for (std::size_t i = first_compressed; i < server.received().size(); ++i) {
        const Datagram& d = server.received()[i];
        EXPECT_TRUE(d.inflated) << "plain datagram after the switch: " << d.raw;
        again.push_back(d.text);
    }
    EXPECT_EQ(plain, again);
    endByTimeOver(server, proc, 1);

    EXPECT_EQ(1, countOf(proc.errLines(), "trainer: [1, 0] set compression level 6 (a compressed "
                                          "message came before the confirmation)"))
        << proc.err();
    for (const std::string& text : plain) {
        EXPECT_EQ(1, countOf(proc.outLines(), "OK resend command [" + text + "]")) << text;
    }
}

// In synchronous mode the server waits for a "(done)" until it gives up and thinks again. A
// "(done)" dropped with the lost confirmation goes out again while it still answers the latest
// think; once the server has moved on, the new think gets a "(done)" of its own and the old one
// would answer a think the trainer has not seen.
TEST(TrainerE2E, ADroppedDoneIsSentAgainOnlyWhileItAnswersTheLatestThink)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> compressed; // the server's first compressed messages
    };
    const Case cases[] = {
        {"the server still waits", {"(warning probe)"}},
        {"the server moved on", {seeGlobal(2, false), "(think)"}},
        {"the server thinks again without a view", {"(think)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer server;
        TrainerProcess proc(BRELA_SAMPLE_TRAINER,
                            withArgs(baseArgs(server), {"--compression", "6"}));
        registerTrainer(server);
        ASSERT_TRUE(server.waitFor("(compression 6)"));
        ASSERT_TRUE(server.send(captured().synchServerParam()));
        EXPECT_EQ(std::vector<std::string>{"(done)"}, thinkStep(server, {seeGlobal(1, false)}));

        server.setCompression(6);
        const std::size_t first_compressed = server.received().size();
        for (const std::string& m : c.compressed) {
            ASSERT_TRUE(server.send(m));
        }
        server.collect(300);
        long dones = 0;
        for (std::size_t i = first_compressed; i < server.received().size(); ++i) {
            const Datagram& d = server.received()[i];
            EXPECT_TRUE(d.inflated) << d.raw;
            dones += d.text == "(done)" ? 1 : 0;
        }
        // one "(done)" either way: the old one again, or the new think's alone
        EXPECT_EQ(1, dones);
        endByTimeOver(server, proc, 2);
    }
}

// A trainer may join a match under way: its first view is no gap, the ones after it are.
TEST(TrainerE2E, AViewOfAMatchUnderWayIsNoGap)
{
    ScriptedServer server;
    TrainerProcess proc(BRELA_SAMPLE_TRAINER, baseArgs(server));
    registerTrainer(server);
    ASSERT_TRUE(server.waitFor("(eye on)"));
    ASSERT_TRUE(server.send("(hear referee 499 play_on)"));
    for (const long cycle : {500L, 501L, 503L}) {
        ASSERT_TRUE(server.send(seeGlobal(cycle, false)));
    }
    endByTimeOver(server, proc, 503);
    std::vector<std::string> gaps;
    for (const std::string& line : proc.errLines()) {
        if (line.find("missed cycles?") != std::string::npos) {
            gaps.push_back(line);
        }
    }
    EXPECT_EQ((std::vector<std::string>{"global_world_model 176 missed cycles? last updated time "
                                        "= [501, 0] current = [503, 0]"}),
              gaps);
}

TEST(TrainerE2E, StoppedCyclesCountFromGlobalVisualMessages)
{
    ScriptedServer server;
    TrainerProcess proc(BRELA_SAMPLE_TRAINER, baseArgs(server));
    registerTrainer(server);
    ASSERT_TRUE(server.waitFor("(eye on)"));

    // Each step: what the server sends, then the time the trainer must print for a probe.
    struct Step
    {
        std::vector<std::string> msgs;
        std::string time;
    };
    const std::string see0 = captured().seeGlobal(0);
    const std::string see1 = captured().seeGlobal(1);
    const std::string see3 = captured().seeGlobal(3);
    const std::vector<Step> steps = {
        // Before kick-off the clock stands still: every visual message is one more stopped step.
        {{see0, see0, see0}, "[0, 3]"},
        // Audio never counts, and the echo of the trainer's own say is no play mode.
        {{"(hear 0 referee \"move player\")", "(hear referee 0 kick_off_l)"}, "[0, 3]"},
        // The clock runs: a repeated cycle changes nothing.
        {{see1, see1}, "[1, 0]"},
        // A goal stops it again.
        {{"(hear referee 1 goal_l_1)", see1, see1}, "[1, 2]"},
        // A jump while stopped is reported and taken over.
        {{see3}, "[3, 0]"},
    };
    int probe = 0;
    for (const Step& step : steps) {
        for (const std::string& m : step.msgs) {
            ASSERT_TRUE(server.send(m));
        }
        const std::string name = "(warning probe_" + std::to_string(++probe) + ")";
        ASSERT_TRUE(server.send(name));
        EXPECT_TRUE(waitForErrLine(proc, "trainer: " + step.time + " recv " + name)) << proc.err();
    }
    EXPECT_EQ(1, countOf(proc.errLines(),
                         "trainer: server cycle stopped mode: previous server time is incorrect?? "
                         "[1, 2] -> 3"));
    endByTimeOver(server, proc, 3);
}

TEST(TrainerE2E, SynchronousModeActsAndAnswersOnlyOnThink)
{
    ScriptedServer server;
    TrainerProcess proc(BRELA_SAMPLE_TRAINER, baseArgs(server));
    registerTrainer(server);
    ASSERT_TRUE(server.waitFor("(eye on)"));
    ASSERT_TRUE(server.send(captured().synchServerParam()));

    // Without a think nothing is sent, even with a player at the ball.
    ASSERT_TRUE(server.send(seeGlobal(1, true)));
    EXPECT_EQ(std::vector<std::string>(), server.collect(300));

    // The think: the drill's commands, then one done.
    const std::vector<std::string> first = thinkStep(server, {});
    expectReset(first);
    EXPECT_EQ("(done)", first.back());
    EXPECT_EQ(1, countOf(first, "(done)"));

    // A second think in the same game time: done only, though the player is still at the ball.
    EXPECT_EQ(std::vector<std::string>{"(done)"}, thinkStep(server, {}));

    // A new cycle without think: nothing.
    ASSERT_TRUE(server.send(seeGlobal(2, false)));
    EXPECT_EQ(std::vector<std::string>(), server.collect(300));
    EXPECT_EQ(std::vector<std::string>{"(done)"}, thinkStep(server, {}));

    endByTimeOver(server, proc, 2);
    // "(done)" is sent but not logged.
    for (const std::string& line : proc.outLines()) {
        EXPECT_EQ(std::string::npos, line.find("(done)")) << line;
    }
}

// UDP loses requests too: without views the drill would never start, so an unanswered
// "(eye on)" is sent again, at the second "(think)" or after an empty wait interval.
TEST(TrainerE2E, AnUnansweredEyeRequestIsRepeatedUntilConfirmed)
{
    {
        SCOPED_TRACE("synchronous");
        ScriptedServer server;
        TrainerProcess proc(BRELA_SAMPLE_TRAINER, baseArgs(server));
        registerTrainer(server);
        ASSERT_TRUE(server.waitFor("(eye on)"));
        ASSERT_TRUE(server.send(captured().synchServerParam()));
        // the first think may come before the server has read the request
        EXPECT_EQ(std::vector<std::string>{"(done)"}, thinkStep(server, {}));
        EXPECT_EQ((std::vector<std::string>{"(eye on)", "(done)"}), thinkStep(server, {}));
        EXPECT_EQ(std::vector<std::string>{"(done)"}, thinkStep(server, {}));
        EXPECT_EQ((std::vector<std::string>{"(eye on)", "(done)"}), thinkStep(server, {}));
        ASSERT_TRUE(server.send("(ok eye on)"));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(std::vector<std::string>{"(done)"}, thinkStep(server, {}));
        }
        endByTimeOver(server, proc);
    }
    {
        SCOPED_TRACE("asynchronous, confirmed by a view");
        ScriptedServer server;
        TrainerProcess proc(BRELA_SAMPLE_TRAINER, baseArgs(server));
        registerTrainer(server);
        ASSERT_TRUE(server.waitFor("(eye on)"));
        ASSERT_TRUE(server.send(captured().asynchServerParam()));
        // the simulator step of the captured parameters (100 ms) is the wait interval
        ASSERT_TRUE(server.waitFor("(eye on)", 1000));
        ASSERT_TRUE(server.send(seeGlobal(1, false)));
        server.collect(50);
        EXPECT_EQ(std::vector<std::string>(), server.collect(400));
        endByTimeOver(server, proc, 1);
    }
}

TEST(TrainerE2E, DrillResetsWhenAPlayerReachesTheBallThenLaunchesOnTheFourthCall)
{
    ScriptedServer server;
    TrainerProcess proc(BRELA_SAMPLE_TRAINER, baseArgs(server));
    registerTrainer(server);
    ASSERT_TRUE(server.waitFor("(eye on)"));
    ASSERT_TRUE(server.send(captured().synchServerParam()));
    ASSERT_TRUE(server.send(captured().match.at(2))); // player parameters
    ASSERT_TRUE(server.send("(hear referee 0 kick_off_l)"));

    // The captured match: nobody reaches the ball before cycle 13.
    for (long cycle = 1; cycle <= 12; ++cycle) {
        EXPECT_EQ(std::vector<std::string>{"(done)"},
                  thinkStep(server, {captured().seeGlobal(cycle)}))
            << "cycle " << cycle;
    }
    const PlayerMove spot = expectReset(thinkStep(server, {captured().seeGlobal(13)}));

    // The real server's answers, the recover reply with its newline and the say echo.
    for (long cycle = 14; cycle <= 16; ++cycle) {
        std::vector<std::string> msgs = {captured().seeGlobal(cycle)};
        if (cycle == 14) {
            msgs = {"(ok recover)\n",
                    "(ok move)",
                    "(ok change_mode)",
                    "(ok move)",
                    "(ok say)",
                    "(hear 13 referee \"move player\")",
                    captured().seeGlobal(cycle)};
        }
        EXPECT_EQ(std::vector<std::string>{"(done)"}, thinkStep(server, msgs)) << "cycle " << cycle;
    }
    const std::vector<std::string> launch = thinkStep(server, {captured().seeGlobal(17)});
    ASSERT_EQ(2u, launch.size());
    expectLaunch(launch[0], spot);
    EXPECT_EQ(std::vector<std::string>{"(done)"}, thinkStep(server, {captured().seeGlobal(18)}));
    endByTimeOver(server, proc, 18);

    const std::vector<std::string> out = proc.outLines();
    const long set_line = indexOf(out, "trainer: actionImpl set ball center");
    EXPECT_GE(set_line, 0);
    EXPECT_LT(set_line, indexOf(out, "trainer: actionImpl start ball", set_line));
    // The reply is logged without the line break the server ends it with.
    const long recover_line = indexOf(out, "trainer: [13, 0] recv (ok recover)");
    ASSERT_GE(recover_line, 0) << proc.out();
    EXPECT_EQ(-1, indexOf(out, "")) << proc.out();
}

TEST(TrainerE2E, DrillWaitsForLeftPlayersAndRestartsWhenAPlayerReachesTheBall)
{
    ScriptedServer server;
    TrainerProcess proc(BRELA_SAMPLE_TRAINER, baseArgs(server));
    registerTrainer(server);
    ASSERT_TRUE(server.waitFor("(eye on)"));
    ASSERT_TRUE(server.send(captured().synchServerParam()));
    ASSERT_TRUE(server.send("(hear referee 0 play_on)"));

    expectReset(thinkStep(server, {seeGlobal(1, true)}));
    EXPECT_EQ(std::vector<std::string>{"(done)"}, thinkStep(server, {seeGlobal(2, false)}));
    // An empty field holds the launch back however long the wait has been.
    for (long cycle = 3; cycle <= 6; ++cycle) {
        EXPECT_EQ(std::vector<std::string>{"(done)"},
                  thinkStep(server, {seeGlobal(cycle, false, true)}))
            << "cycle " << cycle;
    }
    // A player at the ball during the wait: a new reset, and the count goes on from 5, so the
    // very next call launches, towards the new spot.
    const PlayerMove spot = expectReset(thinkStep(server, {seeGlobal(7, true)}));
    const std::vector<std::string> launch = thinkStep(server, {seeGlobal(8, false)});
    ASSERT_EQ(2u, launch.size());
    expectLaunch(launch[0], spot);
    endByTimeOver(server, proc, 8);
}

TEST(TrainerE2E, SilentServerIsDeclaredDeadAfterTheWait)
{
    ScriptedServer server;
    TrainerProcess proc(BRELA_SAMPLE_TRAINER, baseArgs(server));
    registerTrainer(server);
    ASSERT_TRUE(server.waitFor("(eye on)"));
    ASSERT_TRUE(server.send(seeGlobal(4, false)));
    const auto silent_from = std::chrono::steady_clock::now();
    ASSERT_TRUE(proc.wait(EXIT_WAIT_MSEC));
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - silent_from).count();
    // One second allowed, so the eleventh empty interval of 100 ms ends it.
    EXPECT_GE(waited, 1.0);
    EXPECT_LT(waited, 4.0); // well below the default wait of 5 s
    // without the ear nobody can tell a lost server from a match over: not a failure, but the
    // last line says so
    EXPECT_EQ(0, proc.exitStatus());
    const std::vector<std::string> err = proc.errLines();
    ASSERT_GE(err.size(), 2u);
    EXPECT_EQ("trainer: finished.", err[err.size() - 2]);
    EXPECT_EQ("trainer: the server fell silent at cycle 4; with the ear off, whether the match had "
              "ended is not known",
              err.back());
    EXPECT_EQ(1, countOf(err, "trainer: finished."));
}

// Without its team the drill has nobody to train: it waits, says for whom once, counts no
// episode, and a run that never saw the team fails, naming the option.
TEST(TrainerE2E, TheDrillWaitsForItsTeamAndARunWithoutItFails)
{
    const std::string csv = brela_test::tempPath("trainer_e2e_no_team.csv");
    ScriptedServer server;
    // the default team, VESPER_base, is not the one the views field
    TrainerProcess proc(BRELA_SAMPLE_TRAINER,
                        {"--host", "127.0.0.1", "--port", std::to_string(server.port()),
                         "--server_wait_seconds", "1", "--episode-log", csv});
    registerTrainer(server);
    ASSERT_TRUE(server.waitFor("(eye on)"));
    for (long cycle = 1; cycle <= 6; ++cycle) {
        // a player at the ball would start the drill's episode
        ASSERT_TRUE(server.send(seeGlobal(cycle, cycle % 2 == 1)));
    }
    ASSERT_TRUE(server.send("(hear referee 6 time_over)"));
    ASSERT_TRUE(proc.wait(EXIT_WAIT_MSEC));
    EXPECT_EQ(2, proc.exitStatus());

    for (const Datagram& d : server.received()) {
        EXPECT_EQ(std::string::npos, d.text.find("(move")) << d.text;
    }
    EXPECT_EQ(1u, brela_test::splitLines(brela_test::fileContents(csv)).size())
        << "rows in the log: " << brela_test::fileContents(csv);
    // the views may come in one drain: the line carries the time of the first step
    const std::vector<std::string> err = proc.errLines();
    ASSERT_EQ(4u, err.size()) << proc.err();
    EXPECT_EQ("trainer: send init", err[0]);
    const std::string waiting = "] waiting for player 1 of team VESPER_base on the field";
    EXPECT_TRUE(startsWith(err[1], "trainer: [") && err[1].size() > waiting.size() &&
                err[1].compare(err[1].size() - waiting.size(), waiting.size(), waiting) == 0)
        << err[1];
    EXPECT_EQ("trainer: ***ERROR*** player 1 of team VESPER_base was never on the field; name the "
              "team with --team_name (-t)",
              err[2]);
    EXPECT_EQ("trainer: finished.", err[3]);
    std::remove(csv.c_str());
}

// Whatever keeps the trainer from running as asked stops it before it opens a socket: status 1
// and the lines that say why, from the command line and from the configuration file alike.
TEST(TrainerE2E, FailedInitialisationEndsWithoutBannersOrSocket)
{
    const std::string cmd = "***ERROR*** CmdLineParser. ";
    const std::string conf = "***ERROR*** ConfFileParser. ";
    const std::string port_range = "expected a whole number from 1 to 65535";
    struct Case
    {
        std::vector<std::string> options;
        std::string file; // the configuration file's text, named by --trainer-config; "": none
        std::vector<std::string> err; // lines standard error must hold; FILE: the file's path
    };
    const Case cases[] = {
        {{"--help"}, "", {}},
        {{"--version", "14"}, "", {"Unsupported client version: 14"}},
        {{"--version", "0.5"}, "", {"Unsupported client version: 0.5"}},
        {{"--version", "abc"},
         "",
         {cmd + "Invalid value. name=[version] value=[abc]",
          cmd + "Option [--version] value [abc]: expected a number at least 1 and below 14"}},
        {{"-p", "notanumber"},
         "",
         {cmd + "Invalid value. name=[p] value=[notanumber]",
          cmd + "Option [-p] value [notanumber]: " + port_range}},
        {{"--port", "0"}, "", {cmd + "Option [--port] value [0]: " + port_range}},
        {{"--port", "65536"}, "", {cmd + "Option [--port] value [65536]: " + port_range}},
        {{"--port"}, "", {cmd + "Option [--port] without a value: " + port_range}},
        {{"--server_wait_seconds", "-"},
         "",
         {cmd + "Option [--server_wait_seconds] value [-]: expected a whole number from 1 to "
                "2147483647"}},
        {{"--server_wait_seconds", "0"},
         "",
         {cmd + "Option [--server_wait_seconds] value [0]: expected a whole number from 1 to "
                "2147483647"}},
        {{"--compression", "x"},
         "",
         {cmd + "Option [--compression] value [x]: expected a whole number from -1 to 9"}},
        {{"--compression", "10"},
         "",
         {cmd + "Option [--compression] value [10]: expected a whole number from -1 to 9"}},
        {{"--use_ear", "maybe"},
         "",
         {cmd + "Option [--use_ear] value [maybe]: expected one of true, on, 1, yes, false, off, "
                "0, no"}},
        // the drill's own options, in a group of the application
        {{"--episodes", "-2"},
         "",
         {cmd + "Option [--episodes] value [-2]: expected a whole number from 0 to 4294967295"}},
        {{"--seed", "4294967296"},
         "",
         {cmd + "Option [--seed] value [4294967296]: expected a whole number from 0 to "
                "4294967295"}},
        // the same from the configuration file, with its name and the line
        {{},
         "# trainer\nport : 0\n",
         {conf + "Parse error at line 2 name=[port] value=[0]",
          conf + "Option [port] value [0] at line 2 of [FILE]: " + port_range}},
        {{},
         "compression = 10\n",
         {conf + "Option [compression] value [10] at line 1 of [FILE]: expected a whole number "
                 "from -1 to 9"}},
        {{},
         "seed 7\nepisodes many\n",
         {conf + "Option [episodes] value [many] at line 2 of [FILE]: expected a whole number "
                 "from 0 to 4294967295"}},
        {{"--trainer-config", "/nonexistent/trainer.conf"},
         "",
         {conf + "Failed to open config file [/nonexistent/trainer.conf]",
          "trainer: ***ERROR*** cannot read the configuration file [/nonexistent/trainer.conf]: "
          "No such file or directory"}},
        {{"--trainer-config", "/"},
         "",
         {"trainer: ***ERROR*** cannot read the configuration file [/]: Is a directory"}},
    };
    const std::string path = brela_test::tempPath("trainer_e2e_failed_init.conf");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options) + c.file);
        ScriptedServer server;
        std::vector<std::string> args = withArgs(baseArgs(server), c.options);
        if (!c.file.empty()) {
            std::ofstream(path) << c.file;
            args = withArgs(args, {"--trainer-config", path});
        }
        TrainerProcess proc(BRELA_SAMPLE_TRAINER, args);
        ASSERT_TRUE(proc.wait(EXIT_WAIT_MSEC));
        EXPECT_EQ(1, proc.exitStatus());
        const std::vector<std::string> out = proc.outLines();
        EXPECT_EQ(0, countOf(out, BANNER_65));
        EXPECT_EQ(0, countOf(out, " brela project"));
        const std::vector<std::string> err = proc.errLines();
        for (std::string line : c.err) {
            const std::string::size_type at = line.find("FILE");
            if (at != std::string::npos) {
                line.replace(at, 4, path);
            }
            EXPECT_EQ(1, countOf(err, line)) << line << "\n" << proc.err();
        }
        // A rejected value is no unknown option, and the run never began.
        for (const std::string& line : err) {
            EXPECT_FALSE(startsWith(line, "trainer: ***WARNING***")) << line;
            EXPECT_NE("trainer: send init", line);
            EXPECT_NE("trainer: finished.", line);
        }
        Datagram d;
        EXPECT_FALSE(server.receive(&d, 100)) << d.text;
    }
    std::remove(path.c_str());
}

TEST(TrainerE2E, HelpListsTheOptionGroupsAfterTheLibraryBanner)
{
    ScriptedServer server;
    TrainerProcess proc(BRELA_SAMPLE_TRAINER, {"--help"});
    ASSERT_TRUE(proc.wait(EXIT_WAIT_MSEC));
    EXPECT_EQ(1, proc.exitStatus());
    const std::string out = proc.out();
    const std::size_t banner = out.find(std::string(66, '*'));
    const std::size_t system = out.find("System options");
    const std::size_t trainer = out.find("Trainer options");
    ASSERT_NE(std::string::npos, banner);
    ASSERT_NE(std::string::npos, system);
    ASSERT_NE(std::string::npos, trainer);
    EXPECT_LT(banner, system);
    EXPECT_LT(system, trainer);
    EXPECT_NE(std::string::npos, out.find("team_name"));
    EXPECT_EQ(std::string::npos, proc.err().find("trainer: finished."));
}

TEST(TrainerE2E, UnknownOptionOnlyWarns)
{
    ScriptedServer server;
    TrainerProcess proc(BRELA_SAMPLE_TRAINER,
                        withArgs(baseArgs(server), {"--no_such_option", "3"}));
    registerTrainer(server);
    ASSERT_TRUE(server.waitFor("(eye on)"));
    endByTimeOver(server, proc);
    const std::vector<std::string> err = proc.errLines();
    ASSERT_FALSE(err.empty());
    const std::string prefix = "trainer: ***WARNING*** detected unsupported options: ";
    EXPECT_TRUE(startsWith(err.front(), prefix)) << proc.err();
    EXPECT_NE(std::string::npos, err.front().find("no_such_option")) << proc.err();
}

// A configuration file sets every option the command line takes; a name that no option has is
// reported with the file and the line, and the run goes on.
TEST(TrainerE2E, ConfigurationFileWarnsOfUnknownNamesAndSetsTheRest)
{
    const std::string path = brela_test::tempPath("trainer_e2e_unknown.conf");
    const std::string csv = brela_test::tempPath("trainer_e2e_unknown.csv");
    // a trainer option, a misspelt name and an option of the application's drill
    std::ofstream(path) << "# settings\nteam_nam : LeftTeam\nuse_ear on\nepisode-log = " << csv
                        << "\n";
    ScriptedServer server;
    TrainerProcess proc(BRELA_SAMPLE_TRAINER,
                        withArgs(baseArgs(server), {"--trainer-config", path}));
    registerTrainer(server);
    ASSERT_TRUE(server.waitFor("(ear on)"));
    endByTimeOver(server, proc);
    const std::vector<std::string> err = proc.errLines();
    ASSERT_FALSE(err.empty());
    EXPECT_EQ("***WARNING*** ConfFileParser. Unknown option [team_nam] at line 2 of [" + path + "]",
              err.front());
    EXPECT_TRUE(startsWith(brela_test::fileContents(csv), "episode,reset_cycle,"))
        << "no episode log from the file's episode-log";
    std::remove(path.c_str());
    std::remove(csv.c_str());
}

TEST(TrainerE2E, UnresolvableHostEndsWithStatusTwoAndFinishesOnce)
{
    TrainerProcess proc(BRELA_SAMPLE_TRAINER,
                        {"--host", "no-such-host.invalid", "--server_wait_seconds", "1"});
    ASSERT_TRUE(proc.wait(15000));
    EXPECT_EQ(2, proc.exitStatus());
    const std::vector<std::string> err = proc.errLines();
    const long host_line = indexOf(
        err, "***ERROR*** BasicSocket::setAddr() failed to find host [no-such-host.invalid]");
    const long connect_line = indexOf(err, "BasicClinet::connectTo() Failed to create connection.");
    const long trainer_line = indexOf(err, "trainer: ***ERROR*** failed to connect.");
    EXPECT_GE(host_line, 0) << proc.err();
    EXPECT_LT(host_line, connect_line);
    EXPECT_LT(connect_line, trainer_line);
    EXPECT_EQ(1, countOf(err, "trainer: finished."));
    EXPECT_EQ("trainer: finished.", err.back());
    EXPECT_EQ(-1, indexOf(proc.outLines(), "OK send command [(init (version 13))]"));
}

// A registration that cannot even be sent (no broadcast without asking for it) is no session.
TEST(TrainerE2E, ARegistrationThatCannotBeSentEndsWithStatusTwo)
{
    TrainerProcess proc(BRELA_SAMPLE_TRAINER,
                        {"--host", "255.255.255.255", "--server_wait_seconds", "1"});
    ASSERT_TRUE(proc.wait(EXIT_WAIT_MSEC));
    EXPECT_EQ(2, proc.exitStatus());
    const std::vector<std::string> err = proc.errLines();
    EXPECT_EQ(1, countOf(err, "trainer: Failed to init...")) << proc.err();
    EXPECT_EQ(1, countOf(err, "trainer: finished."));
    EXPECT_EQ(1, countOf(proc.outLines(), "failed to send command [(init (version 13))]"));
}

TEST(TrainerE2E, TerminationSignalsDuringTheLoopEndWithStatusOne)
{
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        ScriptedServer server;
        TrainerProcess proc(BRELA_SAMPLE_TRAINER, baseArgs(server));
        registerTrainer(server);
        ASSERT_TRUE(server.waitFor("(eye on)"));
        proc.signal(sig);
        ASSERT_TRUE(proc.wait(EXIT_WAIT_MSEC));
        EXPECT_EQ(1, proc.exitStatus());
        const std::vector<std::string> err = proc.errLines();
        ASSERT_GE(err.size(), 2u) << proc.err();
        EXPECT_EQ("Killed. Exiting trainer...", err[err.size() - 2]);
        EXPECT_EQ("trainer: finished.", err.back());
        EXPECT_EQ(1, countOf(err, "Killed. Exiting trainer..."));
        EXPECT_EQ(1, countOf(err, "trainer: finished."));
        // The loop left through the stop request, not through a failed select.
        EXPECT_EQ(std::string::npos, proc.err().find("select")) << proc.err();
    }
}

TEST(TrainerE2E, DrillLaunchesAtTheServerMaximumWhenNoSpeedRangeIsLeft)
{
    // The speed is drawn from [2, maximum); a server maximum of 2 or less leaves no range.
    for (const std::string max : {"1.5", "2"}) {
        SCOPED_TRACE(max);
        std::string param = captured().synchServerParam();
        const std::string field = "(ball_speed_max 3)";
        const std::size_t at = param.find(field);
        ASSERT_NE(std::string::npos, at);
        param.replace(at, field.size(), "(ball_speed_max " + max + ")");

        ScriptedServer server;
        TrainerProcess proc(BRELA_SAMPLE_TRAINER, baseArgs(server));
        registerTrainer(server);
        ASSERT_TRUE(server.waitFor("(eye on)"));
        ASSERT_TRUE(server.send(param));
        ASSERT_TRUE(server.send("(hear referee 0 play_on)"));

        const PlayerMove spot = expectReset(thinkStep(server, {seeGlobal(1, true)}));
        for (long cycle = 2; cycle <= 4; ++cycle) {
            EXPECT_EQ(std::vector<std::string>{"(done)"},
                      thinkStep(server, {seeGlobal(cycle, false)}));
        }
        const std::vector<std::string> launch = thinkStep(server, {seeGlobal(5, false)});
        ASSERT_EQ(2u, launch.size());
        double vx = 0.0, vy = 0.0;
        ASSERT_EQ(2, std::sscanf(launch[0].c_str(), "(move (ball) 0 0 0 %lf %lf)", &vx, &vy));
        EXPECT_NEAR(std::stod(max), std::hypot(vx, vy), 1e-4);
        EXPECT_LE(std::fabs(normalizedDeg(bearingDeg(vx, vy) - bearingDeg(spot.x, spot.y))),
                  50.0 + 1e-3);
        endByTimeOver(server, proc, 5);
    }
}

namespace {

// A drill that needs the referee (the ear goes on): left 1 placed without a facing of its own,
// right 1 facing 180 degrees.
std::string scheduleDrillFile(const std::string& play_mode)
{
    const std::string path = brela_test::tempPath("trainer_e2e_schedule_" + play_mode + ".toml");
    std::ofstream(path) << "name = \"schedule\"\n[setup]\nplay_mode = \"" << play_mode
                        << "\"\n[[setup.players]]\nside = \"left\"\nunum = 1\nspot = [10.0, 0.0]\n"
                           "[[setup.players]]\nside = \"right\"\nunum = 1\nspot = [40.0, 0.0]\n"
                           "face = 180\n[end]\nout_of_time = 500\nstopped = true\n";
    return path;
}

// Both drill players on the field, left 1 with its body at 45 degrees.
std::string scheduleView(long cycle)
{
    return "(see_global " + std::to_string(cycle) +
           " ((g r) 52.5 0) ((g l) -52.5 0) ((b) 0 0 0 0) ((p \"LeftTeam\" 1) -10 0 0 0 45 0)"
           " ((p \"RightTeam\" 1) 40 0 0 0 180 0))";
}

// The referee's calls of that cycle in the drawn match's capture, up to the kick-off that
// answered the capturing trainer's "(start)".
std::vector<std::string> drawnMatchCalls(const std::string& cycle)
{
    std::vector<std::string> calls;
    for (const std::string& line : e2e::readFixtureLines("drawn_match.log")) {
        if (startsWith(line, "(hear referee " + cycle + " kick_off_")) {
            break;
        }
        if (startsWith(line, "(hear referee " + cycle + " ")) {
            calls.push_back(line);
        }
    }
    return calls;
}

// The drill started in synchronous mode with the ear confirmed, and its first set-up seen.
void startScheduleDrill(ScriptedServer& server, const std::vector<std::string>& setup)
{
    registerTrainer(server);
    ASSERT_TRUE(server.waitFor("(ear on)"));
    ASSERT_TRUE(server.send("(ok eye on)"));
    ASSERT_TRUE(server.send("(ok ear on)"));
    ASSERT_TRUE(server.send(captured().synchServerParam()));
    EXPECT_EQ(setup, thinkStep(server, {scheduleView(1)}));
    EXPECT_EQ(std::vector<std::string>{"(done)"},
              thinkStep(server, {"(hear referee 1 play_on)", scheduleView(2)}));
}

} // namespace

// What a real server says at half time and at the end of a drawn regular time (the capture of
// such a match): half time stops the clock, so the episode ends interrupted and the next set-up
// restarts the clock at once, by its play_on or, for a drill that leaves the play mode alone,
// by a kick-off; "time_extended" ends the run (status 0) instead of playing on into extra time.
// Every set-up stops the players it moves ("... 0 0"), left 1 keeping its own direction.
TEST(TrainerE2E, ADrillFollowsTheMatchesScheduleAndStopsThePlayersItMoves)
{
    for (const std::string mode : {"play_on", "none"}) {
        SCOPED_TRACE(mode);
        const std::string drill = scheduleDrillFile(mode);
        const std::string csv = brela_test::tempPath("trainer_e2e_schedule.csv");
        ScriptedServer server;
        TrainerProcess proc(BRELA_SAMPLE_TRAINER,
                            withArgs(baseArgs(server), {"--drill", drill, "--episode-log", csv}));
        std::vector<std::string> setup = {"(move (ball) 0 0 0 0 0)",
                                          "(move (player LeftTeam 1) 10 0 45 0 0)",
                                          "(move (player RightTeam 1) 40 0 180 0 0)", "(done)"};
        if (mode == "play_on") {
            setup.insert(setup.begin() + 1, "(change_mode play_on)");
        }
        startScheduleDrill(server, setup);

        std::vector<std::string> restart = setup;
        if (mode == "none") {
            restart.insert(restart.begin(), "(start)");
        }
        std::vector<std::string> half_time = drawnMatchCalls("30");
        ASSERT_EQ(2u, half_time.size());
        half_time.push_back(scheduleView(30));
        EXPECT_EQ(restart, thinkStep(server, half_time));
        EXPECT_EQ(std::vector<std::string>{"(done)"},
                  thinkStep(server, {"(hear referee 30 play_on)", scheduleView(31)}));

        std::vector<std::string> drawn = drawnMatchCalls("60");
        ASSERT_EQ(2u, drawn.size());
        EXPECT_EQ("(hear referee 60 time_extended)", drawn[0]);
        drawn.push_back(scheduleView(60));
        EXPECT_EQ(std::vector<std::string>{"(done)"}, thinkStep(server, drawn));
        ASSERT_TRUE(proc.wait(EXIT_WAIT_MSEC)) << "the drill played on into extra time";
        EXPECT_EQ(0, proc.exitStatus());

        EXPECT_EQ("drill,episode,setup_cycle,launch_cycle,end_cycle,cycles,outcome,side,unum,"
                  "launch_speed,launch_deviation\n"
                  "schedule,1,1,none,30,29,interrupted,none,none,none,none\n"
                  "schedule,2,30,none,none,none,none,none,none,none,none\n",
                  brela_test::fileContents(csv));
        const std::vector<std::string> err = proc.errLines();
        EXPECT_EQ(1, countOf(err, "trainer: [60, 1] drill: regular time is over (time_extended): "
                                  "the run ends"))
            << proc.err();
        EXPECT_EQ(1, countOf(err, "trainer: drill summary: schedule, 0 episodes"));
        EXPECT_EQ(1, countOf(err, "trainer: drill summary: interrupted 1 (by the match's schedule "
                                  "or a clock that stood still; not in the shares)"));
        ASSERT_FALSE(err.empty());
        EXPECT_EQ("trainer: finished.", err.back());
        std::remove(drill.c_str());
        std::remove(csv.c_str());
    }
}

// With the ear on and confirmed, the trainer knows the referee has not ended the match: a
// server that falls silent then is lost, not done.
TEST(TrainerE2E, AServerSilentBeforeTheEndOfTheMatchIsLost)
{
    const std::string drill = scheduleDrillFile("play_on");
    ScriptedServer server;
    TrainerProcess proc(BRELA_SAMPLE_TRAINER, withArgs(baseArgs(server), {"--drill", drill}));
    startScheduleDrill(server, {"(move (ball) 0 0 0 0 0)", "(change_mode play_on)",
                                "(move (player LeftTeam 1) 10 0 45 0 0)",
                                "(move (player RightTeam 1) 40 0 180 0 0)", "(done)"});
    ASSERT_TRUE(proc.wait(EXIT_WAIT_MSEC));
    EXPECT_EQ(3, proc.exitStatus());
    const std::vector<std::string> err = proc.errLines();
    EXPECT_EQ(1, countOf(err, "trainer: ***ERROR*** the server fell silent at cycle 2 before the "
                              "end of the match"))
        << proc.err();
    ASSERT_FALSE(err.empty());
    EXPECT_EQ("trainer: finished.", err.back());
    std::remove(drill.c_str());
}
