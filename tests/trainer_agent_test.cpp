/*
 * Drives a TrainerAgent through its public handlers and checks what comes out of it: datagrams at
 * a loopback peer, lines on the standard streams, the clock, the world model and the exit status.
 * Most tests call initAgent to bind a client to the agent, point that client at the peer, then
 * feed server messages to parse and let handleMessage or handleTimeout react. A test subclass
 * records the decision steps and can send commands from inside them, so their order on the wire
 * can be read back. The server and player parameter sets are shared by the whole process, so the
 * fixture resets the server's before and after its tests. Later tests replay captured sessions and
 * compare the state reached at the end.
 */
#include <brela/trainer/trainer_agent.h>
#include <brela/trainer/trainer_command.h>

#include <brela/common/basic_client.h>
#include <brela/common/player_param.h>
#include <brela/common/player_type.h>
#include <brela/common/server_param.h>
#include <brela/geom/angle_deg.h>
#include <brela/geom/vector_2d.h>
#include <brela/util/version.h>

#include "loopback_peer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace brela;

namespace {

using brela_test::fixtureMessages;
using brela_test::splitLines;
using brela_test::StreamCapture;

// Log lines in the order they were printed. Comparing two of these checks text, order and count
// together, so one surplus line fails a test just as a missing one does.
typedef std::vector<std::string> Lines;

// Lines of the trainer itself, leaving out reports of the components it feeds.
Lines trainerLines(const Lines& err)
{
    Lines lines;
    for (const std::string& line : err) {
        // Eight characters are exactly "trainer:", with no blank after it, so both "trainer: [0,
        // 0] recv ..." and "trainer:[0, 0] received ..." are kept. A line shorter than that
        // compares unequal and is dropped, and so is one beginning "TrainerAgent::", because the
        // case differs.
        if (line.compare(0, 8, "trainer:") == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Records each decision step and may send commands from it.
class TestTrainer : public TrainerAgent
{
public:
    // Gains one entry for each call of actionImpl, so its size counts the decision steps and its
    // contents tell at which game time each was taken.
    std::vector<GameTime> action_times;
    // May stay empty. Calling an empty std::function throws, which is why actionImpl tests it
    // first.
    std::function<void(TestTrainer&)> on_action;

    using TrainerAgent::parse;
    using TrainerAgent::sendCommand;
    using TrainerAgent::sendInitCommand;

protected:
    void actionImpl() override
    {
        // The time is noted before the hook runs, so a step is counted even if the hook sends
        // nothing or its command fails.
        action_times.push_back(currentTime());
        if (on_action) {
            on_action(*this);
        }
    }
};

// Starts an agent the way a main function would: a program name first, then the arguments, with a
// count that includes the name. The argv entries borrow the strings in args, so they hold only as
// long as args does. The result says whether init accepted the arguments; what it printed is
// thrown away, so a test that checks start-up output has to call init itself.
bool initAgent(TestTrainer& agent, BasicClient& client, const Lines& args)
{
    std::vector<const char*> argv(1, "sample_trainer");
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    // Lives until the function returns, then puts back whatever buffers were installed before. It
    // can therefore nest inside a caller's own StreamCapture without adding the banner to that
    // capture.
    StreamCapture banner;
    return agent.init(&client, static_cast<int>(argv.size()), argv.data());
}

// Builds a global view with both goals, a resting ball and one goalie on each side, at x = -49 and
// x = 49. Giving each view its own ball_x lets a test tell which view was taken over; a value of
// 48.5 puts the ball half a metre from the right goalie, close enough to kick.
std::string seeGlobal(long cycle, double ball_x = 0.0)
{
    std::ostringstream os;
    os << "(see_global " << cycle << " ((g r) 52.5 0) ((g l) -52.5 0) ((b) " << ball_x
       << " 0 0 0) ((p \"L\" 1 goalie) -49 0 0 0 0 0) ((p \"R\" 1 goalie) 49 0 0 0 180 0))";
    return os.str();
}

// Plain outgoing datagrams carry the text and a zero byte.
std::string datagram(const std::string& text)
{
    // Adding a char appends the zero byte and counts it in the size. Adding the literal "\0" would
    // append nothing, since a C string ends at its first zero, and the comparisons with received
    // data would then fail.
    return text + '\0';
}

// Names the three values that the wait interval depends on, giving 100 * 1 = 100 ms. A
// server_param message leaves out what it does not change, so a value missing here would carry
// over from an earlier test.
const char* const RESET_SERVER_PARAM =
    "(server_param (synch_mode 0)(simulator_step 100)(slow_down_factor 1))";

// A new fixture object is made for every test, so agent, client and peer carry nothing over.
// Members are destroyed in reverse order of declaration: the agent goes before the client it was
// given a pointer to, and the client before the peer. Keep that order when adding members.
class TrainerAgentTest : public testing::Test
{
protected:
    LoopbackPeer M_peer;
    BasicClient M_client;
    TestTrainer M_agent;

    // The parameter sets are process-wide: every test starts and ends asynchronous at 100 ms.
    void SetUp() override { ServerParam::instance().parse(RESET_SERVER_PARAM, 13.0); }
    // Runs even when an ASSERT has left the test body early, so tests outside this fixture do not
    // meet a synchronous mode or a changed step set by a test in it.
    void TearDown() override { ServerParam::instance().parse(RESET_SERVER_PARAM, 13.0); }

    // Binds the agent to a client whose server is the peer.
    void connect(const Lines& args = Lines())
    {
        // The agent is bound to the client first, then the client is pointed at the peer's port.
        // An ASSERT here leaves only this helper: the failure is recorded, but the calling test
        // goes on.
        ASSERT_TRUE(initAgent(M_agent, M_client, args));
        ASSERT_TRUE(M_client.connectTo("127.0.0.1", M_peer.port(), 100));
    }

    // Takes the next datagram from the peer. When none comes, the placeholder makes the caller's
    // comparison fail with a readable text, and as the buffer is new on each call, an earlier
    // datagram cannot be mistaken for this one.
    std::string receive()
    {
        std::string data;
        return M_peer.receive(&data) ? data : std::string("<nothing>");
    }

    // True when nothing becomes readable during the wait. A datagram that a test has not taken yet
    // also counts as noise, so read the expected ones first; this then proves that nothing extra
    // was sent.
    bool peerIsQuiet() { return !readableWithin(M_peer.fd(), 100); }

    // Feeds a message whose output does not matter, mostly to bring the agent into a starting
    // state. The capture ends with the call, so a capture the test opens afterwards starts empty.
    void parseQuietly(const std::string& msg)
    {
        StreamCapture quiet;
        M_agent.parse(msg.c_str());
    }
};

// Pins both ends of the accepted range: 1 is in and 0.5 is out, 13.5 is in and 14 is out. A "nan"
// compares false with every number, so a check that only looks for values too low or too high
// would let it through.
TEST(TrainerAgentInitTest, AcceptsVersionsFromOneBelowFourteen)
{
    struct Case
    {
        const char* version;
        bool accepted;
        Lines err;
    };
    const Case cases[] = {
        {"14", false, {"Unsupported client version: 14"}},
        {"0.5", false, {"Unsupported client version: 0.5"}},
        {"nan", false, {"Unsupported client version: nan"}},
        {"1", true, {}},
        {"13.5", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        TestTrainer agent;
        BasicClient client;
        // The client is marked alive beforehand so that a refusal can be seen to switch the flag
        // off. If it began as dead, the refused cases would pass without init doing anything.
        client.setServerAlive(true);
        const char* argv[] = {"sample_trainer", "-v", c.version};
        StreamCapture cap;
        EXPECT_EQ(c.accepted, agent.init(&client, 3, argv));
        EXPECT_EQ(c.err, cap.err());
        // A refused start-up ends the loop before it begins.
        EXPECT_EQ(c.accepted, client.isServerAlive());
    }
}

// Asking for help makes init return false, as a refusal does, so a program does not go on to its
// loop. Unlike a refused version, it writes nothing to the error stream.
TEST(TrainerAgentInitTest, HelpPrintsBannerAndBothGroupsAndFails)
{
    TestTrainer agent;
    BasicClient client;
    const char* argv[] = {"sample_trainer", "--help"};
    StreamCapture cap;
    EXPECT_FALSE(agent.init(&client, 2, argv));

    const std::string text = cap.outText();
    const std::string banner = copyright();
    int banners = 0;
    // Counts occurrences that do not overlap by continuing the search behind each match. This
    // needs a banner that is not empty: an empty one would be found at the same position again and
    // the loop would not end.
    for (std::string::size_type pos = text.find(banner); pos != std::string::npos;
         pos = text.find(banner, pos + banner.size()))
    {
        ++banners;
    }
    std::vector<std::string> groups;
    for (const std::string& line : cap.out()) {
        // Keeps the two headings alone, in printed order, so the comparison below catches a
        // missing, repeated or swapped group without depending on the options listed under them.
        if (line == " System options:" || line == " Trainer options:") {
            groups.push_back(line);
        }
    }
    // Once from the agent base, once more before the option lists.
    EXPECT_EQ(2, banners);
    EXPECT_EQ(Lines({" System options:", " Trainer options:"}), groups);
    EXPECT_TRUE(cap.err().empty());
}

TEST(TrainerAgentInitTest, CommandLineOverridesConfigurationFile)
{
    const std::string path = brela_test::tempPath("trainer_agent_test.conf");
    {
        // The inner scope closes the stream, which flushes the settings to disk before init opens
        // the file.
        std::ofstream conf(path);
        // Each setting uses another separator, a colon, an equals sign and a blank, so the file
        // also checks the three spellings, next to a comment line that must be skipped.
        conf << "# trainer settings\nport : 6011\ncompression=3\nuse_eye false\n";
    }

    TestTrainer agent;
    BasicClient client;
    // An EXPECT rather than an ASSERT, so that the file is removed below even when start-up fails.
    EXPECT_TRUE(initAgent(agent, client, {"--trainer-config", path, "--port", "6021"}));
    std::remove(path.c_str());

    // The port is given twice, 6011 in the file and 6021 on the command line, and the latter wins.
    // The other two settings are in the file alone and must survive the reading of the command
    // line.
    EXPECT_EQ(6021, agent.config().port());
    EXPECT_EQ(3, agent.config().compression());
    EXPECT_FALSE(agent.config().useEye());
}

// Walks through a whole registration over real sockets: the init command goes to the configured
// port, the answer comes from a second one, and the requests that follow have to arrive at the
// second and not at the first.
TEST_F(TrainerAgentTest, RegistersAndFollowsTheServersReplyPort)
{
    ASSERT_TRUE(initAgent(M_agent, M_client,
                          {"--host", "127.0.0.1", "--port", std::to_string(M_peer.port()),
                           "--use_ear", "on", "--compression", "3"}));
    StreamCapture cap;
    ASSERT_TRUE(M_agent.handleStart());

    std::string data;
    sockaddr_in trainer_addr;
    // The sender's address is kept because the second socket has no other way to learn where the
    // trainer listens.
    ASSERT_TRUE(M_peer.receive(&data, &trainer_addr));
    EXPECT_EQ(datagram("(init (version 13))"), data);

    // The server answers from another port; every later command must go there.
    LoopbackPeer server;
    ASSERT_TRUE(server.sendTo(datagram("(init ok)"), trainer_addr));
    // Pumps the agent until its first request shows up at the new port. Delivery takes an unknown
    // time, so the loop polls, 100 rounds of 20 ms, about 2 seconds at most; if nothing comes, the
    // receive below fails the test.
    for (int i = 0; i < 100 && !readableWithin(server.fd(), 20); ++i) {
        M_agent.handleMessage();
    }
    for (const char* text : {"(eye on)", "(ear on)", "(compression 3)"}) {
        ASSERT_TRUE(server.receive(&data));
        EXPECT_EQ(datagram(text), data);
    }
    EXPECT_TRUE(peerIsQuiet());
    // The step of 100 and the factor of 1 set by SetUp give this interval.
    EXPECT_EQ(100, M_client.intervalMSec());

    // Compression starts only with the server's confirmation.
    EXPECT_EQ(0, M_client.compressionLevel());
    ASSERT_TRUE(server.sendTo(datagram("(ok compression 3)"), trainer_addr));
    for (int i = 0; i < 100 && M_client.compressionLevel() != 3; ++i) {
        // No datagram is expected here, as the confirmation asks for no answer. The wait serves as
        // a pause between the attempts to read it.
        readableWithin(server.fd(), 20);
        M_agent.handleMessage();
    }
    EXPECT_EQ(3, M_client.compressionLevel());

    // Commands sent are logged on the standard output, while progress of the session goes to the
    // error stream. The "(init ok)" itself leaves no line in either.
    EXPECT_EQ(Lines({"OK send command [(init (version 13))]", "OK send command [(eye on)]",
                     "OK send command [(ear on)]", "OK send command [(compression 3)]"}),
              cap.out());
    EXPECT_EQ(Lines({"trainer: send init", "trainer: [0, 0] set compression level 3"}), cap.err());
}

TEST_F(TrainerAgentTest, StartFailsWithoutClientOrHostAndWhenServerIsNotAlive)
{
    {
        // Was not given to init, so it has no client. Each entry point must then report or return
        // false instead of using the missing client.
        TestTrainer unbound;
        StreamCapture cap;
        EXPECT_FALSE(unbound.handleStart());
        unbound.handleMessage();
        unbound.handleTimeout(1, 100);
        EXPECT_FALSE(unbound.doLook());
        // Safe before any client is bound: only the final line.
        unbound.finalize();
        EXPECT_EQ(Lines({"TrainerAgent::handleMessage(). Client is not registered.",
                         "TrainerAgent::handleTimeout(). Client is not registered.",
                         "trainer: finished."}),
                  cap.err());
        EXPECT_EQ(Lines({"failed to send command [(look)]"}), cap.out());
    }

    ASSERT_TRUE(
        initAgent(M_agent, M_client, {"--host", "", "--port", std::to_string(M_peer.port())}));
    // Set by hand so that the change to false below can be put down to the refused start.
    M_client.setServerAlive(true);
    {
        StreamCapture cap;
        EXPECT_FALSE(M_agent.handleStart());
        EXPECT_EQ(Lines({"trainer: ***ERROR*** server host name is empty"}), cap.err());
        EXPECT_FALSE(M_client.isServerAlive());
        EXPECT_EQ(SoccerAgent::EXIT_STATUS_NO_SESSION, M_agent.exitStatus());
    }
    {
        StreamCapture cap;
        // With the client no longer alive, the init command is dropped with a single report and no
        // line about sending. The quiet peer at the end confirms that nothing went out.
        M_agent.sendInitCommand();
        EXPECT_EQ(Lines({"trainer: server is not alive"}), cap.err());
        EXPECT_TRUE(cap.out().empty());
    }
    EXPECT_TRUE(peerIsQuiet());
}

// handleExit and finalize can both be reached in one run, in the program's loop and after it.
// Three calls here must leave exactly one final line.
TEST_F(TrainerAgentTest, ExitEndsTheLoopAndToleratesASecondCall)
{
    connect();
    StreamCapture cap;
    M_agent.handleExit();
    EXPECT_FALSE(M_client.isServerAlive());
    M_agent.handleExit();
    // and once more by a program after the loop: one final line per run
    M_agent.finalize();
    EXPECT_EQ(Lines({"trainer: finished."}), cap.err());
    EXPECT_TRUE(cap.out().empty());
}

TEST_F(TrainerAgentTest, DeclaresTheServerDeadAfterTheConfiguredSilence)
{
    // without the eye, which an empty interval would ask for again
    connect({"--use_eye", "off"});
    parseQuietly("(init ok)");
    StreamCapture cap;
    // The two numbers are the empty intervals in a row and the milliseconds they add up to: 50 *
    // 100 = 5000. That equals the default limit of 5 seconds and is still tolerated; 5100 is the
    // first wait beyond it.
    M_agent.handleTimeout(50, 5000);
    EXPECT_TRUE(M_client.isServerAlive());
    M_agent.handleTimeout(51, 5100);
    EXPECT_FALSE(M_client.isServerAlive());
    // silence after a registration is a normal end
    EXPECT_EQ(SoccerAgent::EXIT_STATUS_NORMAL, M_agent.exitStatus());

    // A wait too long to count in milliseconds as an int must not wrap around.
    TestTrainer patient;
    BasicClient client;
    ASSERT_TRUE(initAgent(patient, client, {"--server_wait_seconds", "3000000"}));
    client.setServerAlive(true);
    // 3000000 seconds are 3000000000 ms, above the int limit of 2147483647. Wrapped to 32 bits the
    // limit would be -1294967296, and any wait would exceed it. Counted correctly, even a silence
    // of INT_MAX ms stays below it.
    patient.handleTimeout(1, INT_MAX);
    EXPECT_TRUE(client.isServerAlive());

    // Nothing is printed while the silence is judged. With the ear off, the remark about it comes
    // with the final line, and this test does not call handleExit.
    EXPECT_TRUE(cap.out().empty());
    EXPECT_TRUE(cap.err().empty());
}

// After the registration, the referee's calls tell a lost server from a match that ended: with
// the ear on and confirmed, silence before time over is a lost server (status 3, one line);
// with the ear off or unconfirmed nobody can tell (status 0), and the last line says so.
TEST(TrainerAgentSilenceTest, ASilenceBeforeTimeOverIsALostServerWhenTheEarCanTell)
{
    struct Case
    {
        const char* name;
        Lines args;
        Lines heard; //!< after "(init ok)" and the view of cycle 7
        int status;
        Lines err; //!< the trainer's lines from the timeout on
    };
    const std::string lost = "trainer: ***ERROR*** the server fell silent at cycle 7 before the "
                             "end of the match";
    // The second and third cases hear the same referee call and differ only in whether the ear was
    // asked for. So a call confirms an ear that was requested, but it does not stand in for the
    // request. The last case has the request without any sign that it was granted.
    const Case cases[] = {
        {"ear confirmed by its reply",
         {"--use_ear", "on"},
         {"(ok ear on)"},
         SoccerAgent::EXIT_STATUS_SERVER_LOST,
         {lost, "trainer: finished."}},
        {"ear confirmed by a call",
         {"--use_ear", "on"},
         {"(hear 7 referee play_on)"},
         SoccerAgent::EXIT_STATUS_SERVER_LOST,
         {lost, "trainer: finished."}},
        {"ear off",
         {},
         {"(hear 7 referee play_on)"},
         SoccerAgent::EXIT_STATUS_NORMAL,
         {"trainer: finished.", "trainer: the server fell silent at cycle 7; with the ear off, "
                                "whether the match had ended is not known"}},
        {"ear never confirmed",
         {"--use_ear", "on"},
         {},
         SoccerAgent::EXIT_STATUS_NORMAL,
         {"trainer: finished.", "trainer: the server fell silent at cycle 7; with the ear "
                                "unconfirmed, whether the match had ended is not known"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackPeer peer;
        BasicClient client;
        TestTrainer agent;
        // The eye is switched off for all cases, since a timeout would otherwise repeat its
        // request. The options of the case come after the shared ones.
        Lines args = {"--use_eye", "off"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ASSERT_TRUE(initAgent(agent, client, args));
        ASSERT_TRUE(client.connectTo("127.0.0.1", peer.port(), 100));
        {
            StreamCapture quiet;
            agent.parse("(init ok)");
            // Moves the clock to cycle 7, the number that the reports about the silence have to
            // name.
            agent.parse(seeGlobal(7).c_str());
            for (const std::string& msg : c.heard) {
                agent.parse(msg.c_str());
            }
        }
        StreamCapture cap;
        agent.handleTimeout(51, 5100);
        EXPECT_FALSE(client.isServerAlive());
        // The exit belongs to what is compared: it prints the final line, and where the outcome is
        // unknown, the remark after it. In the lost cases the error line has to come before the
        // final one.
        agent.handleExit();
        EXPECT_EQ(c.status, agent.exitStatus());
        EXPECT_EQ(c.err, cap.err());
    }

    // the referee's time over ends the session itself: no silence to judge
    LoopbackPeer peer;
    BasicClient client;
    TestTrainer agent;
    ASSERT_TRUE(initAgent(agent, client, {"--use_eye", "off", "--use_ear", "on"}));
    ASSERT_TRUE(client.connectTo("127.0.0.1", peer.port(), 100));
    StreamCapture cap;
    agent.parse("(init ok)");
    agent.parse("(hear 1 referee time_up)");
    EXPECT_FALSE(client.isServerAlive());
    agent.handleExit();
    EXPECT_EQ(SoccerAgent::EXIT_STATUS_NORMAL, agent.exitStatus());
    // This capture also covers the registration and the call, not just the exit, so lines from the
    // components the trainer feeds are filtered out before comparing.
    EXPECT_EQ(Lines{"trainer: finished."}, trainerLines(cap.err()));
}

// Here no "(init ok)" was parsed, so the silence means that a session never came about. With a
// limit of 2 seconds, 2000 ms is still patient and 2100 ms is not. The same silence after a
// registration, with the ear off, counts as a normal end.
TEST_F(TrainerAgentTest, NoAnswerToTheRegistrationIsAFailure)
{
    connect({"--host", "127.0.0.1", "--port", std::to_string(M_peer.port()),
             "--server_wait_seconds", "2"});
    StreamCapture cap;
    M_agent.handleTimeout(20, 2000);
    EXPECT_TRUE(M_client.isServerAlive());
    M_agent.handleTimeout(21, 2100);
    EXPECT_FALSE(M_client.isServerAlive());
    EXPECT_EQ(Lines({"trainer: ***ERROR*** no server answered the registration at 127.0.0.1:" +
                     std::to_string(M_peer.port()) + " within 2 s"}),
              cap.err());
    EXPECT_EQ(SoccerAgent::EXIT_STATUS_NO_SESSION, M_agent.exitStatus());
}

TEST_F(TrainerAgentTest, CommandOperationsSendTheirWireTexts)
{
    connect();
    struct Case
    {
        const char* text;
        std::function<bool(TestTrainer&)> call;
    };
    // Optional parts are left out of the text when the argument is absent or invalid:
    // Vector2D::INVALIDATED drops the velocity. A ball with a velocity gets a 0 between position
    // and velocity, because the velocity follows a direction on the wire. For a player that place
    // holds the body angle.
    const Case cases[] = {
        {"(check_ball)", [](TestTrainer& t) { return t.doCheckBall(); }},
        {"(look)", [](TestTrainer& t) { return t.doLook(); }},
        {"(team_names)", [](TestTrainer& t) { return t.doTeamNames(); }},
        {"(eye off)", [](TestTrainer& t) { return t.doEye(false); }},
        {"(ear on)", [](TestTrainer& t) { return t.doEar(true); }},
        {"(start)", [](TestTrainer& t) { return t.doKickOff(); }},
        {"(move (ball) 1 -2)",
         [](TestTrainer& t) { return t.doMoveBall(Vector2D(1, -2), Vector2D::INVALIDATED); }},
        {"(move (ball) 0 0 0 1.5 -2)",
         [](TestTrainer& t) { return t.doMoveBall(Vector2D(0, 0), Vector2D(1.5, -2)); }},
        {"(move (player abc 3) -10 5.25)",
         [](TestTrainer& t) { return t.doMovePlayer("abc", 3, Vector2D(-10, 5.25)); }},
        {"(move (player abc 3) -10 5.25 90)",
         [](TestTrainer& t) {
             return t.doMovePlayer("abc", 3, Vector2D(-10, 5.25), AngleDeg(90));
         }},
        {"(move (player abc 3) -10 5.25 90 0 0)",
         [](TestTrainer& t) {
             // A velocity of zero is a valid one and is written as "0 0". Only an invalid or
             // absent velocity shortens the command.
             return t.doMovePlayer("abc", 3, Vector2D(-10, 5.25), AngleDeg(90), Vector2D(0, 0));
         }},
        {"(recover)", [](TestTrainer& t) { return t.doRecover(); }},
        {"(change_mode free_kick_r)",
         [](TestTrainer& t) { return t.doChangeMode(PM_FreeKick_Right); }},
        {"(change_player_type abc 2 -1)",
         [](TestTrainer& t) { return t.doChangePlayerType("abc", 2, -1); }},
        {"(say move player)", [](TestTrainer& t) { return t.doSay("move player"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StreamCapture cap;
        EXPECT_TRUE(c.call(M_agent));
        // Each datagram is taken before the next command is sent, so a wrong text is reported
        // under its own case and does not shift the following ones.
        EXPECT_EQ(datagram(c.text), receive());
        EXPECT_EQ(Lines({std::string("OK send command [") + c.text + "]"}), cap.out());
    }

    // A command that renders nothing is neither sent nor logged by the agent.
    StreamCapture cap;
    // A number above 11 is refused when the text is built. The command writes its own report, the
    // agent sees an empty text, returns false and logs no attempt to send.
    EXPECT_FALSE(M_agent.doMovePlayer("abc", 12, Vector2D(0, 0)));
    EXPECT_TRUE(cap.out().empty());
    EXPECT_EQ(Lines({"TranierMovePlayerCommand: illegal uniform number"}), cap.err());
    EXPECT_TRUE(peerIsQuiet());
}

// A command of a derived trainer that leaves the stream's format changed behind it.
class FormattingCommand : public TrainerCommand
{
public:
    Type type() const override { return SAY; }
    std::string name() const override { return "say"; }
    std::ostream& toStr(std::ostream& to) const override
    {
        // Apart from the width, these settings stay on a stream until they are changed. The output
        // is "+0.33" for 1.0 / 3.0 and "ff" for 255, as the plus sign does not apply to
        // hexadecimal. The width of 8 then pads the closing bracket with seven stars, giving
        // "+0.33 ff*******)".
        to << std::fixed << std::setprecision(2) << std::hex << std::showpos << std::setfill('*')
           << std::setw(0) << "(say " << 1.0 / 3.0 << ' ' << 255 << std::setw(8);
        return to << ")";
    }
};

// Each command is rendered as into a fresh stream: whatever length the one before had and
// whatever format it left, the next one's text is whole and in the default format.
TEST_F(TrainerAgentTest, EachCommandIsRenderedAsIntoAFreshStream)
{
    connect();
    const std::string long_text(3000, 'x');
    struct Case
    {
        std::string text;
        std::function<bool(TestTrainer&)> call;
    };
    // The order of the cases is the test. The short "(look)" follows a text of 3006 characters, so
    // a leftover tail would show. The plain move follows the formatting command, so a kept
    // precision, sign or base would change its numbers.
    const Case cases[] = {
        {"(say " + long_text + ")", [&](TestTrainer& t) { return t.doSay(long_text); }},
        {"(look)", [](TestTrainer& t) { return t.doLook(); }},
        {"(say +0.33 ff*******)",
         [](TestTrainer& t) { return t.sendCommand(FormattingCommand()); }},
        {"(move (ball) 0 0 0 1.5 -255)",
         [](TestTrainer& t) { return t.doMoveBall(Vector2D(0, 0), Vector2D(1.5, -255)); }},
    };
    for (const Case& c : cases) {
        // Cuts the trace to 20 characters, which keeps the long text out of a failure report.
        SCOPED_TRACE(c.text.substr(0, 20));
        StreamCapture cap;
        EXPECT_TRUE(c.call(M_agent));
        EXPECT_EQ(datagram(c.text), receive());
        EXPECT_EQ(Lines({"OK send command [" + c.text + "]"}), cap.out());
    }
}

// In synchronous mode the "(think)" triggers the decision step and must be answered with "(done)"
// once the step's commands are out. The captured start is cut at each think, and the datagrams of
// each piece are read in order.
TEST_F(TrainerAgentTest, SynchronousModeActsOncePerThinkAndAnswersDone)
{
    connect();
    M_agent.on_action = [](TestTrainer& t) { t.doCheckBall(); };

    // Batches as the server sends them: everything up to and including a "(think)".
    std::vector<Lines> batches(1);
    for (const std::string& msg : fixtureMessages("v13_synch_start.log")) {
        batches.back().push_back(msg);
        if (msg == "(think)") {
            // Opens the next batch behind each think, so whatever follows the last one ends up in
            // a batch without a think. That makes 17 batches with a think and one without, 18 in
            // all.
            batches.emplace_back();
        }
    }
    ASSERT_EQ(18u, batches.size());

    StreamCapture cap;
    for (std::size_t i = 0; i < batches.size(); ++i) {
        SCOPED_TRACE(i);
        for (const std::string& msg : batches[i]) {
            M_agent.parse(msg.c_str());
        }
        // parse only takes the message in; the decision step and the answer to the think come from
        // this call.
        M_agent.handleMessage();
        if (i == 0) {
            // The request that follows the registration leaves during the first batch. It has to
            // be taken here, or it would be read in place of the first command.
            EXPECT_EQ(datagram("(eye on)"), receive());
        }
        // The test for an empty batch must come first, since back() on an empty vector is
        // undefined.
        if (batches[i].empty() || batches[i].back() != "(think)") {
            continue;
        }
        // The scenario's command goes out before the done of the same think.
        EXPECT_EQ(datagram("(check_ball)"), receive());
        EXPECT_EQ(datagram("(done)"), receive());
    }
    // The last batch brought a visual message but no think: nothing happens.
    EXPECT_TRUE(peerIsQuiet());

    std::vector<GameTime> expected;
    // Nine steps fall in the stopped time before kick-off, at cycle 0, and eight in cycles 1 to 8.
    // The sum of 17 matches the number of batches that end in a think.
    for (long s = 1; s <= 9; ++s) {
        expected.push_back(GameTime(0, s));
    }
    for (long c = 1; c <= 8; ++c) {
        expected.push_back(GameTime(c, 0));
    }
    EXPECT_EQ(expected, M_agent.action_times);

    // A think for the new time acts; a second think within the same time only answers.
    M_agent.parse("(think)");
    M_agent.handleMessage();
    EXPECT_EQ(datagram("(check_ball)"), receive());
    EXPECT_EQ(datagram("(done)"), receive());
    M_agent.parse("(think)");
    M_agent.handleMessage();
    EXPECT_EQ(datagram("(done)"), receive());
    EXPECT_TRUE(peerIsQuiet());
    // Two thinks were sent but only the first brought a new time, so the count rises from 17 to
    // 18. The second still needs its "(done)", which was read above.
    EXPECT_EQ(expected.size() + 1, M_agent.action_times.size());

    for (const std::string& line : cap.out()) {
        // The "(done)" goes out at every think without the log line that other commands get.
        EXPECT_EQ(std::string::npos, line.find("(done)")) << line;
    }
}

// Without a think, the decision step waits for a visual message of the current time and is taken
// once for that time. The play_on at the start lets the clock run, so the view of cycle 1 gives
// time [1, 0] and not a stopped step.
TEST_F(TrainerAgentTest, AsynchronousModeActsOnceTheVisualOfTheTimeArrived)
{
    connect();
    M_agent.on_action = [](TestTrainer& t) { t.doCheckBall(); };
    StreamCapture cap;

    M_agent.parse("(hear referee 0 play_on)");
    M_agent.handleMessage(); // no visual message yet
    M_agent.parse(seeGlobal(1).c_str());
    M_agent.handleMessage();
    EXPECT_EQ(datagram("(check_ball)"), receive());
    // A second step here would not be noticed at once. Its command would wait at the peer, be
    // taken by the next receive, and leave one datagram too many for the check at the end.
    M_agent.handleMessage(); // same time again

    // Audio moves the clock on, but the scenario waits for that time's visual message.
    M_agent.parse("(hear 2 (p \"L\" 10) \"hi\")");
    M_agent.handleMessage();
    // The clock has reached cycle 2 although no step was taken for it, which shows that the time
    // alone does not trigger one.
    EXPECT_EQ(GameTime(2, 0), M_agent.currentTime());
    M_agent.parse(seeGlobal(2).c_str());
    M_agent.handleMessage();
    EXPECT_EQ(datagram("(check_ball)"), receive());

    // No think, so no done.
    EXPECT_TRUE(peerIsQuiet());
    EXPECT_EQ(std::vector<GameTime>({GameTime(1, 0), GameTime(2, 0)}), M_agent.action_times);
}

// Runs one agent through a script, so each row depends on those before it and a row cannot be
// moved or removed alone. A view of the same cycle adds a stopped step while the clock stands
// still, and nothing while it runs. Audio and referee messages do not add stopped steps.
TEST_F(TrainerAgentTest, ClockCountsStoppedCyclesByVisualMessagesOnly)
{
    struct Step
    {
        std::string msg;
        GameTime time;
        // The sensor holds the last view parsed, the world the last one it accepted. For the
        // second view of cycle 3 they part: the sensor shows 9 while the world stays at 4.
        double sensor_ball_x;
        double world_ball_x;
        Lines err;
    };
    const std::string jump =
        "trainer: server cycle stopped mode: previous server time is incorrect?? [0, 2] -> 2";
    // Every view carries a ball position different from the one before it, so the two columns tell
    // whether that view was taken. Going from [0, 2] to cycle 2 skips a cycle while the clock
    // stands still, which is reported and sets the stopped count back to 0. Going from [7, 1] to 8
    // is the expected next cycle and gives no report.
    const Step steps[] = {
        // Before kick-off the server's clock stands still from the start.
        {seeGlobal(0, 1), GameTime(0, 1), 1, 1, {}},
        {seeGlobal(0, 2), GameTime(0, 2), 2, 2, {}},
        {"(hear 0 (p \"L\" 10) \"hi\")", GameTime(0, 2), 2, 2, {}},
        {"(hear referee 0 move player)", GameTime(0, 2), 2, 2, {}},
        {seeGlobal(2, 3), GameTime(2, 0), 3, 3, {jump}},
        // Running clock: a repeated cycle is the same time, and the world keeps the first.
        {"(hear referee 2 play_on)", GameTime(2, 0), 3, 3, {}},
        {seeGlobal(3, 4), GameTime(3, 0), 4, 4, {}},
        {seeGlobal(3, 9), GameTime(3, 0), 9, 4, {}},
        {seeGlobal(4, 5), GameTime(4, 0), 5, 5, {}},
        // The server may announce a mode before that cycle's visual message: the world
        // must still take the visual message.
        {"(hear referee 5 kick_in_l)", GameTime(5, 0), 5, 5, {}},
        {seeGlobal(5, 6), GameTime(5, 0), 6, 6, {}},
        {seeGlobal(7, 7), GameTime(7, 0), 7, 7, {}},
        // A foul stops the clock again.
        {"(hear referee 7 foul_charge_l)", GameTime(7, 0), 7, 7, {}},
        {seeGlobal(7, 8), GameTime(7, 1), 8, 8, {}},
        {seeGlobal(8, 9), GameTime(8, 0), 9, 9, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.msg);
        StreamCapture cap;
        M_agent.parse(s.msg.c_str());
        EXPECT_EQ(s.time, M_agent.currentTime());
        EXPECT_EQ(s.sensor_ball_x, M_agent.visualSensor().ball().pos().x);
        EXPECT_EQ(s.world_ball_x, M_agent.world().ball().pos().x);
        EXPECT_EQ(s.err, trainerLines(cap.err()));
    }
}

TEST_F(TrainerAgentTest, RefereeAnnouncementsSetTheModeAndTheWorld)
{
    struct Case
    {
        const char* msg;
        GameMode::Type type;
        SideID side;
    };
    // The time may stand before or after the word referee, and both forms must be read. The score
    // behind "goal_l" is cut off. A yellow card is no play mode, so that agent keeps the mode it
    // was created with.
    const Case cases[] = {
        {"(hear referee 13 play_on)", GameMode::PlayOn, NEUTRAL},
        {"(hear 7 referee kick_off_r)", GameMode::KickOff_, RIGHT},
        {"(hear referee 0 goal_l_2)", GameMode::AfterGoal_, LEFT},
        {"(hear referee 114 yellow_card_l_4)", GameMode::BeforeKickOff, NEUTRAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        TestTrainer agent;
        StreamCapture cap;
        agent.parse(c.msg);
        EXPECT_EQ(c.type, agent.gameMode().type());
        EXPECT_EQ(c.side, agent.gameMode().side());
        EXPECT_EQ(c.type, agent.world().gameMode().type());
    }

    // A repeated mode still reaches the world model.
    parseQuietly("(hear referee 10 play_on)");
    parseQuietly("(hear referee 12 play_on)");
    // The second play_on changes no mode, yet the start of play moves from 10 to 12. An agent that
    // passed on only real changes would leave it at 10.
    EXPECT_EQ(12, M_agent.world().lastPlayOnStart());
    EXPECT_EQ(GameTime(12, 0), M_agent.world().time());
}

// The earlier play_on gives the world a mode that can be told apart from time over. Afterwards the
// agent holds TimeOver while the world still has PlayOn, since the agent ends the session before
// passing this call on.
TEST_F(TrainerAgentTest, TimeOverEndsTheLoopWithoutReachingTheWorld)
{
    connect();
    parseQuietly("(hear referee 100 play_on)");
    ASSERT_TRUE(M_client.isServerAlive());
    parseQuietly("(hear referee 6000 time_over)");
    EXPECT_FALSE(M_client.isServerAlive());
    EXPECT_EQ(GameMode::TimeOver, M_agent.gameMode().type());
    EXPECT_EQ(GameMode::PlayOn, M_agent.world().gameMode().type());
}

TEST_F(TrainerAgentTest, UnreadableTimeSenderOrModeIsReportedAndIgnored)
{
    struct Case
    {
        const char* msg;
        Lines err;
    };
    // Where the time cannot be read, the line carries no clock. Where only the sender or the mode
    // fails, the line says [5, 0]: the time was taken before the rest was looked at. The cycle
    // 2147483648 is one above the int limit and is refused just like the larger one.
    const Case cases[] = {
        {"(see_global x)", {"trainer: time parse error msg=[(see_global x)]"}},
        {"(hear x)", {"trainer: time parse error msg=[(hear x)]"}},
        {"(hear 5", {"trainer: [5, 0] *** ERROR *** failed to parse hear sender. [(hear 5"}},
        {"(hear referee 5)", {"trainer: [5, 0] playmode scan error. (hear referee 5)"}},
        // cycles no server sends, which would overflow the counting on from them
        {"(see_global 9223372036854775807 ((b) 0 0 0 0))",
         {"trainer: time parse error msg=[(see_global 9223372036854775807 ((b) 0 0 0 0))]"}},
        {"(see_global 2147483648 x)",
         {"trainer: time parse error msg=[(see_global 2147483648 x)]"}},
        {"(hear -3 referee play_on)",
         {"trainer: time parse error msg=[(hear -3 referee play_on)]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        TestTrainer agent;
        {
            StreamCapture quiet;
            // Sets a mode that a wrongly accepted message would replace. The check at the end then
            // shows that the bad message left it alone.
            agent.parse("(hear referee 4 play_on)");
        }
        StreamCapture cap;
        agent.parse(c.msg);
        EXPECT_EQ(c.err, cap.err());
        EXPECT_TRUE(cap.out().empty());
        EXPECT_EQ(GameMode::PlayOn, agent.gameMode().type());
    }
}

TEST(TrainerAgentDispatchTest, RepliesAndOtherMessagesAreLogged)
{
    const int NORMAL = SoccerAgent::EXIT_STATUS_NORMAL;
    const int NO_SESSION = SoccerAgent::EXIT_STATUS_NO_SESSION;
    struct Case
    {
        bool registered; // "(init ok)" came before
        const char* msg;
        Lines out;
        Lines err;
        bool alive_after;
        int compression_after;
        int status_after;
    };
    // Accepted replies are logged on the standard output, errors and warnings on the error stream.
    // The replies to look and check_ball are shortened to their head. The compression level
    // 4294967299 is 2^32 + 3 and would become 3 if cut to 32 bits, so the expected level of 0
    // shows that it was refused.
    const Case cases[] = {
        {true,
         "(score 10 1 0)",
         {},
         {"trainer: [0, 0] recv score (score 10 1 0)"},
         true,
         0,
         NORMAL},
        {true,
         "(foo)",
         {},
         {"trainer:[0, 0] received unsupported Message : [(foo)]"},
         true,
         0,
         NORMAL},
        {true,
         "(error unknown_command)",
         {},
         {"trainer: [0, 0] recv (error unknown_command)"},
         true,
         0,
         NORMAL},
        {true,
         "(warning no_such_player)",
         {},
         {"trainer: [0, 0] recv (warning no_such_player)"},
         true,
         0,
         NORMAL},
        {true,
         "(ok look 0 ((g r) 52.5 0))",
         {"trainer: [0, 0] recv (ok look ..."},
         {},
         true,
         0,
         NORMAL},
        {true,
         "(ok check_ball 0 in_field)",
         {"trainer: [0, 0] recv (ok check_ball ..."},
         {},
         true,
         0,
         NORMAL},
        {true, "(ok eye on)", {"trainer: [0, 0] recv (ok eye on)"}, {}, true, 0, NORMAL},
        {true, "(ok ear off)", {"trainer: [0, 0] recv (ok ear off)"}, {}, true, 0, NORMAL},
        // The real server ends some replies with a line break: the log line does not repeat it.
        {true, "(ok recover)\n", {"trainer: [0, 0] recv (ok recover)"}, {}, true, 0, NORMAL},
        {true, "(ok move)\r\n", {"trainer: [0, 0] recv (ok move)"}, {}, true, 0, NORMAL},
        {true,
         "(ok team_names (team l A))\n",
         {"trainer: [0, 0] recv (ok team_names (team l A))"},
         {},
         true,
         0,
         NORMAL},
        {true,
         "(error illegal_mode)\n",
         {},
         {"trainer: [0, 0] recv (error illegal_mode)"},
         true,
         0,
         NORMAL},
        {true,
         "(warning no_team_found)\r\n",
         {},
         {"trainer: [0, 0] recv (warning no_team_found)"},
         true,
         0,
         NORMAL},
        {true,
         "(ok compression 3)",
         {},
         {"trainer: [0, 0] set compression level 3"},
         true,
         3,
         NORMAL},
        {true, "(ok compression off)", {}, {}, true, 0, NORMAL},
        // a level beyond int is no level, not one wrapped into range
        {true, "(ok compression 4294967299)", {}, {}, true, 0, NORMAL},
        // Before the registration is taken, an error or another init reply refuses it.
        {false,
         "(error no_more_trainer)",
         {},
         {"trainer: [0, 0] recv (error no_more_trainer)"},
         false,
         0,
         NO_SESSION},
        {false, "(warning probe)", {}, {"trainer: [0, 0] recv (warning probe)"}, true, 0, NORMAL},
        {false,
         "(init error)",
         {},
         {"trainer: Failed to init trainer.. init reply message=[(init error)]"},
         false,
         0,
         NO_SESSION},
        {false,
         "(reconnect 3)",
         {},
         {"trainer: Failed to init trainer.. init reply message=[(reconnect 3)]"},
         false,
         0,
         NO_SESSION},
        // After it, another init reply still ends the session, as a normal end.
        {true,
         "(init error)",
         {},
         {"trainer: Failed to init trainer.. init reply message=[(init error)]"},
         false,
         0,
         NORMAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.registered ? "registered " : "") + c.msg);
        TestTrainer agent;
        BasicClient client;
        ASSERT_TRUE(initAgent(agent, client, {}));
        // Without this, the cases that expect the session to end would find the flag already
        // false.
        client.setServerAlive(true);
        if (c.registered) {
            StreamCapture quiet;
            agent.parse("(init ok)");
        }
        StreamCapture cap;
        agent.parse(c.msg);
        EXPECT_EQ(c.out, cap.out());
        EXPECT_EQ(c.err, cap.err());
        EXPECT_EQ(c.alive_after, client.isServerAlive());
        EXPECT_EQ(c.compression_after, client.compressionLevel());
        // The same "(init error)" appears twice in the table and gives a different status: without
        // a registration there was no session, after one the session has ended normally.
        EXPECT_EQ(c.status_after, agent.exitStatus());
    }
}

// The head of the global view follows the version; a view under the other head is no view.
TEST(TrainerAgentDispatchTest, GlobalViewHeadFollowsTheVersion)
{
    const std::string v7_view = seeGlobal(0, 48.5);
    // Uses the long names goal, ball and player, and team names without quotes. The ball at 5 lies
    // half a metre from the right player at 4.5, so the kickable check holds for this form as
    // well.
    const std::string v6_view = "(see 0 ((goal r) 52.5 0) ((goal l) -52.5 0) ((ball) 5 0 0 0) "
                                "((player L 1 goalie) -49 0 0 0 0 0) ((player R 1) 4.5 0 180 0 "
                                "0 0))";
    struct Case
    {
        const char* version;
        // A reference to one of the two strings above, which therefore have to outlive the table.
        const std::string& msg;
        bool seen;
    };
    // The change lies at exactly 7: version 6.9 does not take the "see_global" head, version 7
    // does. Each view is also tried under a version of the other kind, where it must be reported
    // and leave no trace.
    const Case cases[] = {
        {"13", v7_view, true}, {"7", v7_view, true},  {"6.9", v7_view, false}, {"6", v6_view, true},
        {"1", v6_view, true},  {"7", v6_view, false}, {"13", v6_view, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.msg.substr(0, 12));
        TestTrainer agent;
        BasicClient client;
        ASSERT_TRUE(initAgent(agent, client, {"-v", c.version}));
        StreamCapture cap;
        agent.parse(c.msg.c_str());
        if (c.seen) {
            EXPECT_EQ(Lines(), cap.err());
            // before kick-off the clock stands still: each view counts a stopped step
            EXPECT_EQ(GameTime(0, 1), agent.currentTime());
            EXPECT_EQ(GameTime(0, 1), agent.visualSensor().time());
            EXPECT_EQ(GameTime(0, 1), agent.world().seeTime());
            EXPECT_EQ(2u, agent.world().players().size());
            EXPECT_TRUE(agent.world().existKickablePlayer());
        }
        else {
            EXPECT_EQ(Lines({"trainer:[0, 0] received unsupported Message : [" + c.msg + "]"}),
                      cap.err());
            EXPECT_EQ(GameTime(0, 0), agent.currentTime());
            // The sensor's time before any view is cycle -1, so it cannot be confused with a view
            // of cycle 0.
            EXPECT_EQ(GameTime(-1, 0), agent.visualSensor().time());
            EXPECT_TRUE(agent.world().players().empty());
        }
    }
}

TEST(TrainerAgentWorldTest, TeamNamesReplyFillsTheNamesItCarries)
{
    struct Case
    {
        const char* msg;
        const char* left;
        const char* right;
    };
    // The first reply ends in a line break, which must not become part of the right team's name. A
    // side that the reply does not mention keeps its empty name.
    const Case cases[] = {
        {"(ok team_names (team l LeftTeam) (team r RightTeam))\n", "LeftTeam", "RightTeam"},
        {"(ok team_names (team l OnlyLeft))", "OnlyLeft", ""},
        {"(ok team_names )", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        TestTrainer agent;
        StreamCapture cap;
        agent.parse(c.msg);
        EXPECT_EQ(c.left, agent.world().teamNameLeft());
        EXPECT_EQ(c.right, agent.world().teamNameRight());
        // splitLines takes the line break off the message, as the agent does in its log, so both
        // kinds of reply can be compared with the same expression.
        EXPECT_EQ("trainer: [0, 0] recv " + splitLines(c.msg).front(), cap.out().front());
    }
}

TEST(TrainerAgentWorldTest, ConfirmedTypeChangesReachTheWorldModel)
{
    TestTrainer agent;
    BasicClient client;
    ASSERT_TRUE(initAgent(agent, client, {}));
    StreamCapture cap;
    // Type 11 exists only once the server has announced its 18 types.
    agent.parse("(player_param (player_types 18))");
    for (const std::string& msg : fixtureMessages("v13_replies.log")) {
        agent.parse(msg.c_str());
    }
    // The first team named takes the left side, the second the right.
    EXPECT_EQ("LeftTeam", agent.world().teamNameLeft());
    EXPECT_EQ("RightTeam", agent.world().teamNameRight());
    const GlobalWorldModel& world = agent.world();
    // The lookup goes by side and number while the replies name the team, so these values hold
    // only if the names were tied to the right sides first.
    EXPECT_EQ(2, world.heteroID(LEFT, 1));
    EXPECT_EQ(5, world.heteroID(LEFT, 3));
    EXPECT_EQ(5, world.heteroID(LEFT, 4));
    EXPECT_EQ(0, world.heteroID(RIGHT, 2));
    EXPECT_EQ(11, world.heteroID(RIGHT, 7));
    const Lines out = cap.out();
    EXPECT_NE(out.end(), std::find(out.begin(), out.end(),
                                   "trainer: [0, 0] recv (ok change_player_type RightTeam 7 11)"));
    // The replies may include errors of the server, so the error stream need not be empty. Just
    // the two reports that would mean an unread message are ruled out.
    for (const std::string& line : cap.err()) {
        EXPECT_EQ(std::string::npos, line.find("parse error")) << line;
        EXPECT_EQ(std::string::npos, line.find("received unsupported")) << line;
    }
}

TEST(TrainerAgentWorldTest, UnusableTypeChangesChangeNothing)
{
    struct Case
    {
        const char* msg;
        Lines err;
    };
    // A player number below 1, a missing type or a missing "ok" is reported as a parse error.
    // 4294967299 is 2^32 + 3 and 4294967301 is 2^32 + 5, so cutting them to 32 bits would change
    // player 3 to type 5, the very values checked below.
    const Case cases[] = {
        {"(change_player_type LeftTeam 3 5)",
         {"trainer: [0, 0] ***ERROR*** parse error. (change_player_type LeftTeam 3 5)"}},
        {"(ok change_player_type LeftTeam -1 5)",
         {"trainer: [0, 0] ***ERROR*** parse error. (ok change_player_type LeftTeam -1 5)"}},
        {"(ok change_player_type LeftTeam 3)",
         {"trainer: [0, 0] ***ERROR*** parse error. (ok change_player_type LeftTeam 3)"}},
        // numbers beyond int would wrap onto player 3 and type 5
        {"(ok change_player_type LeftTeam 4294967299 5)",
         {"trainer: [0, 0] ***ERROR*** parse error. (ok change_player_type LeftTeam 4294967299 "
          "5)"}},
        {"(ok change_player_type LeftTeam 3 4294967301)",
         {"trainer: [0, 0] ***ERROR*** parse error. (ok change_player_type LeftTeam 3 "
          "4294967301)"}},
        // Both sides are named: a third team is ignored without a report.
        {"(ok change_player_type Third 3 5)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        TestTrainer agent;
        {
            StreamCapture quiet;
            // Fills both sides beforehand. With a side still unnamed, the unknown team could take
            // it, and its type change would then count.
            agent.parse("(ok team_names (team l LeftTeam) (team r RightTeam))");
        }
        StreamCapture cap;
        agent.parse(c.msg);
        EXPECT_EQ(c.err, cap.err());
        EXPECT_EQ(0, agent.world().heteroID(LEFT, 3));
        EXPECT_EQ(0, agent.world().heteroID(RIGHT, 3));
    }
}

TEST_F(TrainerAgentTest, ServerParametersSetTheWaitInterval)
{
    connect();
    struct Case
    {
        const char* msg;
        long interval;
    };
    // The cases build on each other. The first gives 100 * 2 = 200. In the second a factor of 3
    // would make 300, but synchronous mode leaves the 200 in place. The third has to switch that
    // mode off again; its product of 4000000000 is beyond int and needs the wider type.
    const Case cases[] = {
        {"(server_param (slow_down_factor 2))", 200},
        // In synchronous mode the server paces the trainer itself.
        {"(server_param (synch_mode 1)(slow_down_factor 3))", 200},
        // Both factors are the server's: their product must not wrap.
        {"(server_param (synch_mode 0)(simulator_step 2000000000)(slow_down_factor 2))",
         4000000000L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        StreamCapture cap;
        M_agent.parse(c.msg);
        EXPECT_EQ(c.interval, M_client.intervalMSec());
        EXPECT_TRUE(trainerLines(cap.err()).empty());
    }
}

TEST_F(TrainerAgentTest, ParameterMessagesReachTheProcessWideSets)
{
    StreamCapture cap;
    // The count belongs to the whole process, so it is read first and put back after the value 20
    // has been seen.
    const int saved_types = PlayerParam::i().playerTypes();
    M_agent.parse("(player_param (player_types 20))");
    EXPECT_EQ(20, PlayerParam::i().playerTypes());
    const std::string restore = "(player_param (player_types " + std::to_string(saved_types) + "))";
    M_agent.parse(restore.c_str());
    EXPECT_EQ(saved_types, PlayerParam::i().playerTypes());

    // The captured server announces 18 types; the set takes only ids below that count.
    M_agent.parse("(player_param (player_types 18))");
    for (const std::string& msg : fixtureMessages("v13_match_start.log")) {
        // Thirteen characters cover the word and the blank after it, so no longer message name can
        // match.
        if (msg.compare(0, 13, "(player_type ") == 0) {
            M_agent.parse(msg.c_str());
        }
    }
    const PlayerTypeSet::PlayerTypeMap& types = PlayerTypeSet::i().playerTypeMap();
    // With 18 types the ids run from 0 to 17, so this is the highest one the set can take.
    ASSERT_EQ(1u, types.count(17));
    // The first type announced for an id stays, so earlier tests of this process may own the
    // values; the count shows that every id reached the set.
    EXPECT_EQ(18u, types.size());
}

TEST_F(TrainerAgentTest, ReplaysACapturedMatchStart)
{
    ASSERT_TRUE(initAgent(M_agent, M_client, {}));
    // Maps each cycle to the highest stopped count seen in it. Zero entries are kept too, so the
    // loop below also proves that the clock did not stand still in other cycles.
    std::map<long, long> stopped_steps;
    StreamCapture cap;
    for (const std::string& msg : fixtureMessages("v13_match_start.log")) {
        M_agent.parse(msg.c_str());
        // The lookup creates a zero entry for a new cycle. Audio and referee messages pass through
        // here as well, and taking the maximum makes them harmless.
        long& steps = stopped_steps[M_agent.currentTime().cycle()];
        steps = std::max(steps, M_agent.currentTime().stopped());
    }

    // The clock stood still before kick-off (10 visual messages) and after the foul at 114.
    for (const auto& entry : stopped_steps) {
        SCOPED_TRACE(entry.first);
        const long expected = entry.first == 0 ? 10 : entry.first == 114 ? 30 : 0;
        EXPECT_EQ(expected, entry.second);
    }
    EXPECT_EQ(GameTime(272, 0), M_agent.currentTime());
    EXPECT_EQ(GameTime(272, 0), M_agent.world().time());
    EXPECT_EQ(GameMode::PlayOn, M_agent.gameMode().type());
    EXPECT_EQ("LeftTeam", M_agent.world().teamNameLeft());
    EXPECT_EQ("RightTeam", M_agent.world().teamNameRight());
    EXPECT_EQ(22u, M_agent.world().players().size());
    EXPECT_EQ(11u, M_agent.world().playersLeft().size());

    // Only the server's errors and warnings are reported: no parse failure, and no visual
    // message lost to the world model (mode changes arrive before their cycle's view here).
    for (const std::string& line : cap.err()) {
        EXPECT_EQ(std::string::npos, line.find("missed cycles")) << line;
    }
    for (const std::string& line : trainerLines(cap.err())) {
        // The ten characters include the blank before the bracket. The report of an unsupported
        // message has no blank there, so it fails this test even before its text is looked at.
        const bool server_report = line.compare(0, 10, "trainer: [") == 0 &&
                                   (line.find("] recv (error ") != std::string::npos ||
                                    line.find("] recv (warning ") != std::string::npos);
        EXPECT_TRUE(server_report) << line;
    }
}

// A trainer of its own that needs the referee's calls, as a drill does.
class HearingTrainer : public TestTrainer
{
public:
    // Grows together with call_times: the entries at the same index belong to one call.
    std::vector<std::pair<GameMode::Type, SideID>> calls;
    std::vector<GameTime> call_times;

    using TrainerAgent::requireEar;

protected:
    void handleRefereeCall(const GameMode& mode, const GameTime& time) override
    {
        calls.emplace_back(mode.type(), mode.side());
        call_times.push_back(time);
    }
};

TEST_F(TrainerAgentTest, RequiredEarIsAskedAndRepeatedUntilHeard)
{
    HearingTrainer agent;
    ASSERT_TRUE(initAgent(agent, M_client, {"--use_ear", "off"}));
    ASSERT_TRUE(M_client.connectTo("127.0.0.1", M_peer.port(), 100));
    // Has to come before the registration is answered, because the requests go out in reply to it.
    // It also outweighs the "--use_ear off" given above.
    agent.requireEar();
    StreamCapture cap;

    agent.parse("(init ok)");
    EXPECT_EQ(datagram("(eye on)"), receive());
    EXPECT_EQ(datagram("(ear on)"), receive());

    // a whole empty interval: both requests again, until each is confirmed
    agent.handleTimeout(1, 100);
    EXPECT_EQ(datagram("(eye on)"), receive());
    EXPECT_EQ(datagram("(ear on)"), receive());
    // Confirms the eye alone, so from here on a timeout repeats only the request for the ear.
    agent.parse("(ok eye on)");
    agent.handleTimeout(1, 100);
    EXPECT_EQ(datagram("(ear on)"), receive());
    // the trainer's own say comes back from the referee whatever the ear: it proves nothing
    agent.parse("(hear referee 0 \"move player\")");
    agent.handleTimeout(1, 100);
    EXPECT_EQ(datagram("(ear on)"), receive());
    // a play-mode call does
    agent.parse("(hear referee 0 kick_off_l)");
    agent.handleTimeout(1, 100);
    EXPECT_TRUE(peerIsQuiet());
}

TEST_F(TrainerAgentTest, EachRefereeCallReachesTheHookAsSaid)
{
    HearingTrainer agent;
    ASSERT_TRUE(initAgent(agent, M_client, {}));
    ASSERT_TRUE(M_client.connectTo("127.0.0.1", M_peer.port(), 100));
    StreamCapture cap;

    for (const char* msg :
         {"(hear referee 63 goalie_catch_ball_r)", "(hear referee 63 free_kick_r)",
          "(hear referee 64 yellow_card_l_4)", "(hear referee 64 play_on)"})
    {
        // The card in the third message is no play mode and does not reach the hook. The count
        // therefore stays at 2 and the check below runs twice, after the free kick and after the
        // card.
        agent.parse(msg);
        if (agent.calls.size() == 2) {
            // the agent keeps the catch as its mode; the hook heard the free kick as said
            EXPECT_EQ(GameMode::GoalieCatch_, agent.gameMode().type());
        }
    }
    agent.parse("(hear referee 6000 time_over)");
    EXPECT_FALSE(M_client.isServerAlive()) << "the hook comes after the agent's own update";

    typedef std::pair<GameMode::Type, SideID> Call;
    // Four calls out of five messages, the card being the one left out. The free kick is listed
    // although the agent kept the goalie's catch as its mode, and time over is listed although it
    // does not reach the world model.
    EXPECT_EQ(
        std::vector<Call>({Call(GameMode::GoalieCatch_, RIGHT), Call(GameMode::FreeKick_, RIGHT),
                           Call(GameMode::PlayOn, NEUTRAL), Call(GameMode::TimeOver, NEUTRAL)}),
        agent.calls);
    EXPECT_EQ(GameTime(6000, 0), agent.call_times.back());
}

// A version-6 session of a real server: the trainer follows it from the "(see " views alone.
TEST_F(TrainerAgentTest, FollowsACapturedVersion6Session)
{
    ASSERT_TRUE(initAgent(M_agent, M_client, {"-v", "6"}));
    std::map<long, long> stopped_steps;
    std::vector<long> kickable_at;
    long views = 0;
    StreamCapture cap;
    for (const std::string& msg : fixtureMessages("v6_session.log")) {
        M_agent.parse(msg.c_str());
        long& steps = stopped_steps[M_agent.currentTime().cycle()];
        steps = std::max(steps, M_agent.currentTime().stopped());
        if (msg.compare(0, 5, "(see ") == 0) {
            ++views;
            // Each view has to reach the world at the time the agent has just set. A view dropped
            // by the world would leave the time of the view before it here.
            EXPECT_EQ(M_agent.currentTime(), M_agent.world().seeTime()) << msg.substr(0, 12);
            if (M_agent.world().existKickablePlayer()) {
                kickable_at.push_back(M_agent.currentTime().cycle());
            }
        }
    }
    // Ten views before kick-off and one for each of the cycles 1 to 62 make 72, which agrees with
    // the final time checked below.
    EXPECT_EQ(72, views);

    // 10 views before kick-off, then one a cycle
    for (const auto& entry : stopped_steps) {
        SCOPED_TRACE(entry.first);
        EXPECT_EQ(entry.first == 0 ? 10 : 0, entry.second);
    }
    // the ball within the default kickable area (no player types below version 7)
    EXPECT_EQ(std::vector<long>({13, 16, 20, 21, 22, 60}), kickable_at);

    const GlobalWorldModel& world = M_agent.world();
    EXPECT_EQ(GameTime(62, 0), world.time());
    EXPECT_EQ(GameMode::PlayOn, M_agent.gameMode().type());
    EXPECT_EQ("LeftTeam", world.teamNameLeft());
    EXPECT_EQ("RightTeam", world.teamNameRight());
    // Compared without a tolerance, so the value must come through as the nearest double. Passing
    // it through a float on the way would already change it.
    EXPECT_EQ(32.2812, world.ball().pos().x);
    EXPECT_EQ(1.10463, world.ball().pos().y);
    ASSERT_EQ(22u, world.players().size());
    ASSERT_EQ(11u, world.playersLeft().size());
    // The tenth entry of the left side; the number is checked next, so a different order in the
    // list shows up before the positions are compared.
    const GlobalPlayerObject& left10 = *world.playersLeft()[9];
    EXPECT_EQ(10, left10.unum());
    EXPECT_EQ(28.2204, left10.pos().x);
    EXPECT_EQ(2.42696, left10.pos().y);
    EXPECT_EQ(0.0400567, left10.vel().x);
    EXPECT_EQ(-0.00871664, left10.vel().y);
    EXPECT_EQ(-10.0, left10.body().degree());
    // Finds the player by position instead of by index, and the side and number then show that the
    // search picked the right one. A null result has to stop the test, as the lines below use the
    // pointer.
    const GlobalPlayerObject* nearest = world.getPlayerNearestTo(Vector2D(29.5, 2.3));
    ASSERT_NE(nullptr, nearest);
    EXPECT_EQ(RIGHT, nearest->side());
    EXPECT_EQ(7, nearest->unum());
    EXPECT_EQ(-26.0, nearest->body().degree());
    EXPECT_EQ(0.0105593, nearest->vel().y);
    EXPECT_FALSE(nearest->kicked());
    EXPECT_FALSE(nearest->isPointing());

    // nothing unsupported or unreadable: only the server's own error replies are reported
    for (const std::string& line : cap.err()) {
        EXPECT_EQ(std::string::npos, line.find("missed cycles")) << line;
    }
    for (const std::string& line : trainerLines(cap.err())) {
        // Stricter than the replay of the newer session: here even a warning from the server would
        // fail.
        EXPECT_TRUE(line.find("] recv (error ") != std::string::npos) << line;
    }
}

} // namespace
