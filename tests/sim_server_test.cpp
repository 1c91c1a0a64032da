// The stand-in simulator, run as a program and spoken to over loopback UDP.

#include <brela/coach/global_visual_sensor.h>
#include <brela/common/server_param.h>
#include <brela/gz/gzcompressor.h>

#include "test_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef BRELA_SIM_SERVER

// Starts the simulator as a child process for each check and talks to it as its trainer or as a
// player client. Sim launches it on a free port and reads the announced port from its output.
// Client then registers there and from the first reply on writes to whatever port answered. Under
// --synch each step waits for "(done)" in answer to "(think)", so a command sent before that
// answer takes effect in the coming step, and the tests rely on this order. Expected texts come
// partly from captured sessions kept as fixtures. Without the built program, one skipped test is
// left.
TEST(SimServer, NotBuilt)
{
    GTEST_SKIP() << "sim_server is built with the tools (BRELA_BUILD_TOOLS)";
}

#else

namespace {

using Ms = std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

//! a child process: standard output on a pipe, standard error in a file; killed if still running
class Child
{
private:
    // -1 means that no process was started. The destructor and its kill depend on this.
    pid_t M_pid = -1;
    int M_out = -1;
    std::string M_err_path;
    // Bytes already read from the pipe but not yet handed out: one read may bring several lines,
    // or half of one.
    std::string M_pending;
    // -1 until wait() has collected the process. After that its number may belong to another
    // process, so the destructor must not signal it any more.
    int M_status = -1;

public:
    explicit Child(const std::vector<std::string>& args)
    {
        char path[] = "/tmp/sim_server_test_errXXXXXX";
        // mkstemp writes the real name over the X's, so the path is copied afterwards.
        const int err_fd = ::mkstemp(path);
        M_err_path = path;
        int pipe_fds[2];
        // On failure M_pid and M_out stay at -1 and the object stands for no process.
        if (err_fd < 0 || ::pipe(pipe_fds) != 0) {
            return;
        }
        M_pid = ::fork();
        if (M_pid == 0) {
            ::dup2(pipe_fds[1], 1);
            ::dup2(err_fd, 2);
            ::close(pipe_fds[0]);
            std::vector<char*> argv;
            // By custom the first argument is the program itself. The strings belong to args and
            // to the macro and have to last until execv has read them.
            argv.push_back(const_cast<char*>(BRELA_SIM_SERVER));
            for (const std::string& a : args) {
                argv.push_back(const_cast<char*>(a.c_str()));
            }
            // execv needs the closing null pointer. It returns just when it fails, and _exit then
            // ends the copy with 127 without flushing buffers it shares in content with the test
            // process.
            argv.push_back(nullptr);
            ::execv(BRELA_SIM_SERVER, argv.data());
            ::_exit(127);
        }
        ::close(pipe_fds[1]);
        ::close(err_fd);
        // The parent has closed its own copy of the write end. Otherwise a read would never see
        // the end of the output after the child is gone.
        M_out = pipe_fds[0];
    }

    ~Child()
    {
        // Covers a test that leaves early through an ASSERT: the simulator is killed and
        // collected, so that neither a running process nor a zombie remains.
        if (M_pid > 0 && M_status < 0) {
            ::kill(M_pid, SIGKILL);
            ::waitpid(M_pid, nullptr, 0);
        }
        if (M_out >= 0) {
            ::close(M_out);
        }
        ::unlink(M_err_path.c_str());
    }

    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return M_pid; }

    //! the next line of standard output; empty after the time-out or at its end
    std::string readLine(int timeout_ms)
    {
        // The deadline is fixed once, so output arriving in small pieces cannot stretch the wait
        // beyond timeout_ms.
        const auto end = SteadyClock::now() + Ms(timeout_ms);
        for (;;) {
            const std::string::size_type nl = M_pending.find('\n');
            if (nl != std::string::npos) {
                const std::string line = M_pending.substr(0, nl);
                M_pending.erase(0, nl + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<Ms>(end - SteadyClock::now()).count();
            pollfd p = {M_out, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) {
                return std::string();
            }
            char buf[4096];
            const ssize_t n = ::read(M_out, buf, sizeof(buf));
            // At the end of output a last piece without a newline is not returned. It stays in
            // M_pending, where outputToEnd can still pick it up.
            if (n <= 0) {
                return std::string();
            }
            M_pending.append(buf, static_cast<std::size_t>(n));
        }
    }

    //! the exit status, or -1 when it is still running after the time-out
    int wait(int timeout_ms)
    {
        const auto end = SteadyClock::now() + Ms(timeout_ms);
        // A status collected earlier is returned at once, since waitpid can report a child just
        // once.
        while (M_status < 0 && SteadyClock::now() < end) {
            int status = 0;
            if (::waitpid(M_pid, &status, WNOHANG) == M_pid) {
                // An end by signal is given as 128 plus its number, as a shell does: SIGKILL,
                // which is 9, gives 137. A crash therefore cannot pass for one of the expected
                // statuses 0 and 2.
                M_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            std::this_thread::sleep_for(Ms(10));
        }
        return M_status;
    }

    //! what is left of standard output, blank lines and all, up to its end
    std::string outputToEnd(int timeout_ms)
    {
        // As in readLine the deadline covers the whole call. When it passes, what has arrived so
        // far is returned.
        const auto end = SteadyClock::now() + Ms(timeout_ms);
        for (;;) {
            const auto left = std::chrono::duration_cast<Ms>(end - SteadyClock::now()).count();
            pollfd p = {M_out, POLLIN, 0};
            char buf[4096];
            ssize_t n = 0;
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0 ||
                (n = ::read(M_out, buf, sizeof(buf))) <= 0)
            {
                std::string out;
                // Swapped out so that the buffer is left empty and a later call does not give the
                // same text again.
                out.swap(M_pending);
                return out;
            }
            M_pending.append(buf, static_cast<std::size_t>(n));
        }
    }

    std::vector<std::string> restOfOutput()
    {
        std::vector<std::string> lines;
        // Stops at the first blank line too, because readLine gives the same empty string for it
        // as for the end. Use outputToEnd where blank lines matter.
        for (std::string line = readLine(2000); !line.empty(); line = readLine(2000)) {
            lines.push_back(line);
        }
        return lines;
    }

    std::string errors() const
    {
        // Reads the file as it stands now, so call wait() first when the whole output is wanted.
        // The destructor removes the file.
        std::ifstream in(M_err_path);
        std::ostringstream os;
        os << in.rdbuf();
        return os.str();
    }
};

std::vector<std::string> onFreePort(std::vector<std::string> args)
{
    // Port 0 lets the system pick a free one, so tests can run side by side. It goes in front,
    // ahead of the options of the test.
    args.insert(args.begin(), {"--port", "0"});
    return args;
}

//! the simulator on a free port
class Sim
{
public:
    Child child;
    int port = 0;

    int player_port = 0; //!< with --player-port

    explicit Sim(const std::vector<std::string>& args)
        : child(onFreePort(args))
    {
        // The announcement also shows that the program is up. When it does not come or reads
        // otherwise, port stays 0, which tests check with ASSERT_GT.
        const std::string line = child.readLine(5000);
        const std::string head = "sim_server: port ";
        if (line.compare(0, head.size(), head) == 0) {
            port = std::atoi(line.c_str() + head.size());
        }
        for (const std::string& a : args) {
            // Recognised as an argument of its own, so tests write "--player-port", "0" and not
            // the form with an equals sign.
            if (a == "--player-port") {
                // announced on the next line
                const std::string next = child.readLine(5000);
                const std::string player_head = "sim_server: player port ";
                if (next.compare(0, player_head.size(), player_head) == 0) {
                    player_port = std::atoi(next.c_str() + player_head.size());
                }
            }
        }
    }
};

//! a trainer's socket: follows the reply port, compresses when asked to
class Client
{
private:
    int M_fd;
    // Where the next datagram goes. It starts as the registration port and receive() moves it to
    // the port that last answered.
    sockaddr_in M_peer;
    std::unique_ptr<brela::GZCompressor> M_compressor;
    std::unique_ptr<brela::GZDecompressor> M_decompressor;

public:
    std::string last_raw; //!< the bytes of the last datagram received

    // The socket is not bound. The system gives it a port at the first send, and that port is how
    // the simulator tells one client from another.
    explicit Client(int port)
        : M_fd(::socket(AF_INET, SOCK_DGRAM, 0))
    {
        std::memset(&M_peer, 0, sizeof(M_peer));
        M_peer.sin_family = AF_INET;
        M_peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        M_peer.sin_port = htons(static_cast<std::uint16_t>(port));
    }
    ~Client() { ::close(M_fd); }

    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    int peerPort() const { return ntohs(M_peer.sin_port); }

    // Switches this side alone and tells the simulator nothing. Call it after the reply to
    // "(compression N)" has been read, since that reply still comes the old way. Each switch
    // starts fresh streams.
    void compress(int level)
    {
        if (level > 0) {
            M_compressor = std::make_unique<brela::GZCompressor>(level);
            M_decompressor = std::make_unique<brela::GZDecompressor>();
        }
        else {
            M_compressor.reset();
            M_decompressor.reset();
        }
    }

    // Sends the bytes as they are, without zero byte or compression, which lets a test send what a
    // proper client would not.
    void sendBytes(const std::string& bytes)
    {
        ::sendto(M_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&M_peer),
                 sizeof(M_peer));
    }

    //! the text with its zero byte, compressed when compression is on
    void send(const std::string& text)
    {
        const std::string plain = text + '\0';
        if (!M_compressor) {
            sendBytes(plain);
            return;
        }
        std::string packed;
        M_compressor->compress(plain.data(), static_cast<int>(plain.size()), packed);
        sendBytes(packed);
    }

    //! the next message's text without its zero byte; false after the time-out
    bool receive(std::string* text, int timeout_ms = 2000)
    {
        pollfd p = {M_fd, POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) <= 0) {
            return false;
        }
        char buf[16384];
        sockaddr_in from;
        socklen_t len = sizeof(from);
        const ssize_t n =
            ::recvfrom(M_fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n <= 0) {
            return false;
        }
        // After registration the simulator answers from a port of its own, and later commands have
        // to go there. Refusals come through here as well.
        M_peer.sin_port = from.sin_port;
        last_raw.assign(buf, static_cast<std::size_t>(n));
        // Starts as a copy of the raw bytes, which is what counts when compression is off.
        std::string bytes = last_raw;
        if (M_decompressor) {
            M_decompressor->decompress(buf, static_cast<int>(n), bytes);
        }
        *text = bytes.substr(0, bytes.find('\0'));
        return true;
    }

    //! a view in the form of either version: "(see_global ...)" from 7 on, "(see ...)" before
    static bool isView(const std::string& text)
    {
        // The space after "(see" belongs to the comparison: it keeps the older form apart from
        // other words that begin with the same letters.
        return text.compare(0, 12, "(see_global ") == 0 || text.compare(0, 5, "(see ") == 0;
    }

    //! the next message that is neither a view nor "(think)"; empty after the time-out
    std::string nextReply(int timeout_ms = 2000)
    {
        // The time-out applies to each message, so a steady flow of views can make the whole wait
        // longer. A "(think)" is skipped without an answer, and in synchronous mode the simulator
        // then waits out its own time-out.
        std::string text;
        while (receive(&text, timeout_ms)) {
            if (!isView(text) && text != "(think)") {
                return text;
            }
        }
        return std::string();
    }

    //! the next view, answering "(think)" with "(done)" on the way
    std::string nextView(int timeout_ms = 2000)
    {
        // Anything that is neither a view nor "(think)" is thrown away here. A test that needs
        // replies or hears as well has to run a receive loop of its own.
        std::string text;
        while (receive(&text, timeout_ms)) {
            if (text == "(think)") {
                send("(done)");
            }
            else if (isView(text)) {
                return text;
            }
        }
        return std::string();
    }

    /*!
      registers and returns "(init ok)" and the parameter messages that follow it: 20 from
      version 7 on, none before
    */
    std::vector<std::string> registerAs(const std::string& version)
    {
        send("(init (version " + version + "))");
        // 21 is "(init ok)", the server's parameters, the players' parameters and 18 player types,
        // numbered 0 to 17. Reading them all leaves the socket clear for the first real reply.
        const std::size_t count = std::atof(version.c_str()) < 7.0 ? 1 : 21;
        std::vector<std::string> messages;
        std::string text;
        // Ends early when nothing comes for the time-out, so callers check the size before they
        // index into the result.
        while (messages.size() < count && receive(&text)) {
            messages.push_back(text);
        }
        return messages;
    }
};

using brela_test::startsWith;

long cycleOf(const std::string& view)
{
    // Reads the number after the first space: "(see_global 12 ..." gives 12. Text without a number
    // there gives 0, the same as a true cycle 0, so test a view for being empty first.
    return std::atol(view.c_str() + view.find(' ') + 1);
}

//! the view with every number written as '#' and without goalie marks: its form alone
std::string formOf(std::string view)
{
    for (std::string::size_type at; (at = view.find(" goalie)")) != std::string::npos;) {
        // Removes seven characters, the space and the word, and leaves the bracket: "1 goalie)"
        // becomes "1)".
        view.erase(at, 7);
    }
    std::string form;
    for (std::size_t i = 0; i < view.size();) {
        // A number has to follow a space or start the text, so digits inside a team's name stay. A
        // minus sign counts when a digit follows it.
        const bool starts = (i == 0 || view[i - 1] == ' ') &&
                            (std::isdigit(static_cast<unsigned char>(view[i])) ||
                             (view[i] == '-' && i + 1 < view.size() &&
                              std::isdigit(static_cast<unsigned char>(view[i + 1]))));
        if (!starts) {
            form += view[i++];
            continue;
        }
        form += '#';
        // Takes the whole number with sign, point and exponent, so "-2.5e-3" and "7" both become a
        // single '#'.
        while (i < view.size() && std::strchr("0123456789.eE+-", view[i]) != nullptr) {
            ++i;
        }
    }
    return form;
}

using brela_test::fixtureLine;

void replaceValue(std::string& msg, const std::string& name, const std::string& value)
{
    // The opening bracket is part of the key: "(port " does not match inside "(coach_port ". A
    // message without the name is left unchanged.
    const std::string key = "(" + name + " ";
    const std::string::size_type at = msg.find(key);
    if (at != std::string::npos) {
        const std::string::size_type start = at + key.size();
        msg.replace(start, msg.find(')', start) - start, value);
    }
}

brela::GlobalVisualSensor parseView(const std::string& view, double version, std::string* errors)
{
    brela::GlobalVisualSensor sensor;
    // The sensor reports on standard error what it cannot read. Each call overwrites *errors, so a
    // test with many views has to add them up itself.
    testing::internal::CaptureStderr();
    sensor.parse(view.c_str(), version, brela::GameTime(0, 0));
    *errors = testing::internal::GetCapturedStderr();
    return sensor;
}

} // namespace

TEST(SimServerOptions, BadOptionsGiveOneLineAndStatusTwo)
{
    // Both spellings of an option are covered, with its value apart and with an equals sign, and
    // so are limits between options, such as a goalkeeper's number beyond the player count.
    const struct
    {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"--bogus"}, "sim_server: unknown option '--bogus' (see --help)"},
        {{"extra"}, "sim_server: unexpected argument 'extra' (see --help)"},
        {{"--port", "70000"}, "sim_server: bad value '70000' for --port (see --help)"},
        {{"--left-players=12"}, "sim_server: bad value '12' for --left-players (see --help)"},
        {{"--step-ms", "0"}, "sim_server: bad value '0' for --step-ms (see --help)"},
        {{"--max-seconds", "-1"}, "sim_server: bad value '-1' for --max-seconds (see --help)"},
        {{"--left-team", "two words"},
         "sim_server: bad value 'two words' for --left-team (see --help)"},
        {{"--cycles"}, "sim_server: option --cycles needs a value (see --help)"},
        {{"--synch=on"}, "sim_server: option --synch takes no value (see --help)"},
        {{"--right-team", "LeftTeam"},
         "sim_server: the two teams need different names (see --help)"},
        {{"--left-goalie", "12"}, "sim_server: bad value '12' for --left-goalie (see --help)"},
        {{"--left-players", "3", "--left-goalie", "5"},
         "sim_server: a goalkeeper's number must be one of its side's players (see --help)"},
        {{"--half-time", "60", "--cycles", "60"},
         "sim_server: --half-time 60 is not before the end at --cycles 60 (see --help)"},
        {{"--half-time", "-1"}, "sim_server: bad value '-1' for --half-time (see --help)"},
        {{"--extra-time=yes"}, "sim_server: option --extra-time takes no value (see --help)"},
        {{"--die-at", "0"}, "sim_server: bad value '0' for --die-at (see --help)"},
        {{"--player-port", "65536"},
         "sim_server: bad value '65536' for --player-port (see --help)"},
        {{"--left-shoot-distance", "far"},
         "sim_server: bad value 'far' for --left-shoot-distance (see --help)"},
        {{"--right-shoot-distance", "121"},
         "sim_server: bad value '121' for --right-shoot-distance (see --help)"},
        {{"--port", "7000", "--player-port", "7000"},
         "sim_server: --player-port and --port need different ports (see --help)"},
    };
    for (const auto& c : cases) {
        // A plain Child, not a Sim: Sim would put "--port 0" in front and wait for an announcement
        // that never comes here.
        Child child(c.args);
        // Waiting first makes sure that the error file is complete when it is compared below.
        EXPECT_EQ(child.wait(5000), 2) << c.line;
        EXPECT_EQ(child.errors(), c.line + "\n");
        EXPECT_TRUE(child.restOfOutput().empty()) << c.line;
    }

    Child help({"--help"});
    EXPECT_EQ(help.wait(5000), 0);
    // The help has blank lines between its parts, at which restOfOutput would stop.
    const std::string text = help.outputToEnd(5000);
    EXPECT_EQ(text.compare(0, 28, "Usage: sim_server [options]\n"), 0) << text;
    EXPECT_EQ(help.errors(), "");
    for (const char* option :
         {"--player-port N ", "--half-time N ", "--extra-time ", "--die-at N "}) {
        // The newline and two spaces in front show that the option starts a line of the list and
        // is not just mentioned in some text.
        EXPECT_NE(text.find(std::string("\n  ") + option), std::string::npos) << option;
    }
}

// What a registered trainer is sent matches what the real server sent in the captured sessions,
// except for the ports and the random seed, which belong to the run.
TEST(SimServerRegistration, ParameterMessagesTakeTheCapturedForms)
{
    const struct
    {
        const char* version;
        const char* fixture;
        const char* first_type; // line number of the captured "(player_type (id 0)...)"
    } cases[] = {
        {"13", "v13_match_start.log", "4"},
        {"8", "v8_session.log", "4"},
        {"7", "v7_session.log", "4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // The seed is fixed because it is announced in the players' parameters, where the expected
        // text needs it.
        Sim sim({"--seed", "5"});
        ASSERT_GT(sim.port, 0);
        Client client(sim.port);
        const std::vector<std::string> messages = client.registerAs(c.version);
        ASSERT_EQ(messages.size(), 21u);
        EXPECT_EQ(messages[0], "(init ok)");
        EXPECT_NE(client.peerPort(), sim.port); // the reply came from a port of its own

        std::string sparam = fixtureLine(c.fixture, 2);
        // Without --player-port the three ports are announced around the trainer's: one below it
        // for players, one above for the online coach. A captured form that does not name its
        // ports is left as it is.
        replaceValue(sparam, "port", std::to_string(sim.port - 1));
        replaceValue(sparam, "coach_port", std::to_string(sim.port));
        replaceValue(sparam, "olcoach_port", std::to_string(sim.port + 1));
        // Compared as a whole, so a parameter that is missing, added or out of order fails too.
        EXPECT_EQ(messages[1], sparam);

        std::string pparam = fixtureLine(c.fixture, 3);
        replaceValue(pparam, "random_seed", "5");
        EXPECT_EQ(messages[2], pparam);

        // the default type is the server's; the others are drawn for this run
        EXPECT_EQ(messages[3], fixtureLine(c.fixture, std::atoi(c.first_type)));
        // From version 8 on the number is named, "(id 17)"; version 7 has the bare number. Type 17
        // is the last of the 18 and comes at index 20, after three other messages and types 0 to
        // 16.
        const std::string head =
            std::atof(c.version) >= 8.0 ? "(player_type (id 17)" : "(player_type 17 ";
        EXPECT_EQ(messages[20].compare(0, head.size(), head), 0) << messages[20];
    }
}

TEST(SimServerRegistration, LibraryReadsTheAnnouncedValues)
{
    // 900 cycles of 40 ms last 36 s, which is where the half length checked below comes from.
    Sim sim({"--synch", "--step-ms", "40", "--cycles", "900"});
    Client bad(sim.port);
    // A version that is no number is refused and does not take the trainer's place: the next
    // client still registers.
    bad.send("(init (version x))");
    EXPECT_EQ(bad.nextReply(), "(error illegal_command_form)");

    Client client(sim.port);
    const std::vector<std::string> messages = client.registerAs("13");
    ASSERT_EQ(messages.size(), 21u);

    testing::internal::CaptureStderr();
    // The instance is shared by the whole test process, so these values stay in it after this
    // test.
    EXPECT_TRUE(brela::ServerParam::instance().parse(messages[1].c_str(), 13.0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const brela::ServerParam& sp = brela::ServerParam::i();
    EXPECT_TRUE(sp.synchMode());
    EXPECT_EQ(sp.simulatorStep(), 40);
    // a trainer finds the match's end from its halves: 2 x 18 s of 40 ms steps
    EXPECT_EQ(sp.halfTime(), 18);
    EXPECT_EQ(sp.nrNormalHalfs(), 2);
    EXPECT_EQ(sp.trainerPort(), sim.port);
    EXPECT_DOUBLE_EQ(sp.ballSpeedMax(), 3.0);

    // one trainer at a time; other messages on the registration port are refused
    Client second(sim.port);
    second.send("(init (version 13))");
    EXPECT_EQ(second.nextReply(), "(error trainer_already_connected)");
    Client stray(sim.port);
    stray.send("(look)");
    EXPECT_EQ(stray.nextReply(), "(error only_init_allowed_on_init_port)");
}

TEST(SimServerCommands, RepliesTakeTheServersForms)
{
    Sim sim({});
    Client client(sim.port);
    ASSERT_EQ(client.registerAs("13").size(), 21u);

    // The commands run in this order on one match. Replies are compared exactly, and two of them,
    // for team_names and recover, end in a newline of their own.
    const struct
    {
        const char* command;
        const char* reply;
    } cases[] = {
        {"(eye off)", "(ok eye off)"},
        {"(ear off)", "(ok ear off)"},
        {"(check_ball)", "(ok check_ball 0 in_field)"},
        {"(team_names)", "(ok team_names (team l LeftTeam) (team r RightTeam))\n"},
        {"(recover)", "(ok recover)\n"},
        {"(move (ball) 10 -5)", "(ok move)"},
        {"(move (ball) 0 0 0 1.5 -2)", "(ok move)"},
        {"(move (player LeftTeam 3) -10 5.25)", "(ok move)"},
        {"(move (player LeftTeam 3) -10 5.25 90)", "(ok move)"},
        {"(move (player RightTeam 3) -10 5.25 90 0.5 0)", "(ok move)"},
        {"(move (player LeftTeam 12) 0 0)", "(warning no_such_player)"},
        {"(move (player Nobody 1) 0 0)", "(warning no_team_found)"},
        {"(move (flag) 0 0)", "(error illegal_object_form)"},
        {"(move (ball) 0)", "(error illegal_command_form)"},
        {"(move (ball) 0 nan)", "(error illegal_command_form)"},
        {"(change_player_type RightTeam 7 11)", "(ok change_player_type RightTeam 7 11)"},
        {"(change_player_type LeftTeam 3 18)", "(error out_of_range_player_type)"},
        {"(change_player_type Nobody 3 1)", "(warning no_team_found)"},
        {"(change_mode free_kick_r)", "(ok change_mode)"},
        {"(change_mode nonsense)", "(error illegal_mode)"},
        {"(say move player)", "(ok say)"},
        {"(say)", "(error illegal_command_form)"},
        {"(eye maybe)", "(error illegal_command_form)"},
        {"(foo)", "(error unknown_command)"},
        {"no parenthesis", "(error illegal_command_form)"},
    };
    for (const auto& c : cases) {
        client.send(c.command);
        EXPECT_EQ(client.nextReply(), c.reply) << c.command;
    }

    // no zero byte at the end: warned about, then carried out
    client.sendBytes("(check_ball)");
    // Two replies to one datagram: the missing byte does not make the command void.
    EXPECT_EQ(client.nextReply(), "(warning message_not_null_terminated)");
    EXPECT_EQ(client.nextReply(), "(ok check_ball 0 in_field)");
}

TEST(SimServerCommands, EarHearsTheRefereeBeforeTheReply)
{
    Sim sim({});
    Client client(sim.port);
    ASSERT_EQ(client.registerAs("13").size(), 21u);
    client.send("(ear on)");
    EXPECT_EQ(client.nextReply(), "(ok ear on)");

    // The two kinds of hear differ in word order: a call is "(hear referee 0 ...)" while a say is
    // "(hear 0 referee ...)". Tests that look for calls depend on this.
    const struct
    {
        const char* command;
        std::vector<std::string> replies;
    } cases[] = {
        {"(start)", {"(hear referee 0 kick_off_l)", "(ok start)"}},
        {"(say move player)", {"(hear 0 referee \"move player\")", "(ok say)"}},
        // what the trainer hears of its own say is what the players hear
        {"(say ep:3 end)", {"(hear 0 referee \"ep\")", "(ok say)"}},
        {"(say \"quoted\")", {"(error illegal_command_form)"}},
        {"(change_mode drop_ball)",
         {"(hear referee 0 drop_ball)", "(hear referee 0 play_on)", "(ok change_mode)"}},
    };
    for (const auto& c : cases) {
        client.send(c.command);
        // Read one by one in order, so a reply that overtook its hear would fail.
        for (const std::string& expected : c.replies) {
            EXPECT_EQ(client.nextReply(), expected) << c.command;
        }
    }
}

TEST(SimServerClock, StandsStillBeforeKickOffThenCountsEveryCycle)
{
    Sim sim({"--synch"});
    Client client(sim.port);
    ASSERT_EQ(client.registerAs("13").size(), 21u);
    client.send("(eye on)");

    // Steps do go on, as the five views show, but each is stamped 0 until play starts.
    for (int i = 0; i < 5; ++i) {
        const std::string view = client.nextView();
        ASSERT_FALSE(view.empty());
        EXPECT_EQ(cycleOf(view), 0);
    }
    // Sent before nextView answers the pending "(think)", so it is in force for the coming step
    // and the first view after it is cycle 1.
    client.send("(change_mode play_on)");
    long last = 0;
    for (int i = 0; i < 5; ++i) {
        const std::string view = client.nextView();
        ASSERT_FALSE(view.empty());
        EXPECT_EQ(cycleOf(view), last + 1);
        last = cycleOf(view);
    }
}

TEST(SimServerClock, SynchronousModeWaitsForDoneUntilItsTimeOut)
{
    // 1.5 s is far more than the 300 ms of silence checked first and more than the 1 s allowed
    // after "(done)", so the two ways of moving on cannot be mixed up.
    Sim sim({"--synch", "--synch-timeout-ms", "1500"});
    Client client(sim.port);
    ASSERT_EQ(client.registerAs("13").size(), 21u);
    std::string text;
    ASSERT_TRUE(client.receive(&text));
    EXPECT_EQ(text, "(think)");
    client.send("(eye on)");
    // The "(think)" above is left unanswered on purpose. The command is answered all the same
    // while the simulator waits.
    EXPECT_EQ(client.nextReply(), "(ok eye on)");

    // without "(done)" nothing comes before the time-out, then the next cycle
    auto start = SteadyClock::now();
    EXPECT_FALSE(client.receive(&text, 300));
    ASSERT_TRUE(client.receive(&text, 3000));
    EXPECT_EQ(text.compare(0, 14, "(see_global 0 "), 0) << text;
    // 100 ms less than the time-out, because the simulator began to wait before start was taken
    // here.
    EXPECT_GE(SteadyClock::now() - start, Ms(1400));
    ASSERT_TRUE(client.receive(&text));
    EXPECT_EQ(text, "(think)");

    // "(done)" moves on at once
    start = SteadyClock::now();
    client.send("(done)");
    ASSERT_TRUE(client.receive(&text, 2000));
    EXPECT_EQ(text.compare(0, 12, "(see_global "), 0) << text;
    // Well below the time-out of 1.5 s, so it was the answer and not the clock that let the next
    // cycle begin.
    EXPECT_LT(SteadyClock::now() - start, Ms(1000));
}

TEST(SimServerClock, WithoutSynchronousModeCyclesFollowTheStepLength)
{
    Sim sim({"--step-ms", "20"});
    Client client(sim.port);
    ASSERT_EQ(client.registerAs("13").size(), 21u);
    client.send("(eye on)");
    client.send("(change_mode play_on)");

    const auto start = SteadyClock::now();
    long first = -1;
    long last = -1;
    while (SteadyClock::now() - start < Ms(600)) {
        const std::string view = client.nextView();
        ASSERT_FALSE(view.empty());
        if (first < 0) {
            first = cycleOf(view);
        }
        else if (cycleOf(view) > 0) {
            EXPECT_EQ(cycleOf(view), last + 1);
        }
        last = cycleOf(view);
    }
    // 600 ms of 20 ms steps make about 30 cycles. The wide limits leave room for a busy machine.
    EXPECT_GE(last - first, 10);
    EXPECT_LE(last - first, 40);
}

TEST(SimServerCompression, ExchangeIsCompressedBothWaysOnceConfirmed)
{
    Sim sim({});
    Client client(sim.port);
    ASSERT_EQ(client.registerAs("13").size(), 21u);

    client.send("(compression 6)");
    EXPECT_EQ(client.nextReply(), "(ok compression 6)");
    // last_raw is the datagram before any decompression, so this looks at the bytes themselves,
    // the closing zero included.
    EXPECT_EQ(client.last_raw, std::string("(ok compression 6)") + '\0'); // still plain
    client.compress(6);

    client.send("(check_ball)");
    EXPECT_EQ(client.nextReply(), "(ok check_ball 0 in_field)");
    ASSERT_GE(client.last_raw.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(client.last_raw[0]), 0x78); // a zlib header

    // a plain command is dropped
    client.compress(0);
    client.send("(check_ball)");
    std::string text;
    // No reply at all, not even an error, so a trainer out of step with the simulator hears
    // nothing.
    EXPECT_FALSE(client.receive(&text, 300));

    client.compress(6);
    // Still sent through the compressor, with the reply read through the decompressor. This side
    // goes back to plain once that reply is in.
    client.send("(compression 0)");
    EXPECT_EQ(client.nextReply(), "(ok compression 0)");
    client.compress(0);
    client.send("(team_names)");
    EXPECT_EQ(client.nextReply(), "(ok team_names (team l LeftTeam) (team r RightTeam))\n");
}

// The fault the trainer's tests need for certain: exactly the first reply of a kind is lost.
TEST(SimServerCompression, DropFirstLosesOnlyTheFirstReplyOfItsKind)
{
    // The option takes the beginning of a reply. The first one that starts like this is kept back.
    Sim sim({"--drop-first", "(ok compression"});
    Client client(sim.port);
    ASSERT_EQ(client.registerAs("13").size(), 21u);

    client.send("(compression 6)");
    std::string text;
    EXPECT_FALSE(client.receive(&text, 300)) << text;
    // the server switched all the same
    client.compress(6);
    client.send("(check_ball)");
    EXPECT_EQ(client.nextReply(), "(ok check_ball 0 in_field)");
    client.send("(compression 6)");
    // The same kind of reply gets through the second time, now with compression on.
    EXPECT_EQ(client.nextReply(), "(ok compression 6)");
}

TEST(SimServerViews, SensorParsesBothViewForms)
{
    const struct
    {
        const char* version;
        std::vector<std::string> args;
        std::size_t players;
    } cases[] = {
        {"13", {"--synch"}, 22},
        {"6", {"--synch", "--left-team", "Ab", "--right-players", "4"}, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        Sim sim(c.args);
        Client client(sim.port);
        ASSERT_EQ(client.registerAs(c.version).size(), std::atof(c.version) < 7.0 ? 1u : 21u);
        client.send("(eye on)");
        client.send("(move (ball) 1.5 -2.25)");
        // Both commands above went out before the first "(done)", so the first view already shows
        // the ball where it was put.
        const std::string view = client.nextView();
        ASSERT_FALSE(view.empty());

        std::string errors;
        const double version = std::atof(c.version);
        const brela::GlobalVisualSensor sensor = parseView(view, version, &errors);
        EXPECT_EQ(errors, "");
        ASSERT_EQ(sensor.players().size(), c.players);
        // The second case is told from the first by its longer argument list.
        EXPECT_EQ(sensor.teamNameLeft(), c.args.size() > 2 ? "Ab" : "LeftTeam");
        EXPECT_EQ(sensor.teamNameRight(), "RightTeam");
        EXPECT_EQ(sensor.ball().pos().x, 1.5);
        EXPECT_EQ(sensor.ball().pos().y, -2.25);
        const brela::GlobalPlayerObject& first = sensor.players().front();
        EXPECT_EQ(first.side(), brela::LEFT);
        EXPECT_EQ(first.unum(), 1);
        EXPECT_TRUE(first.goalie());
        // The left side has 11 players in both cases and comes first, so index 11 is the right
        // side's number 1.
        EXPECT_EQ(sensor.players()[11].side(), brela::RIGHT);
        EXPECT_EQ(sensor.players()[11].unum(), 1);
        EXPECT_FALSE(sensor.players()[12].goalie());
    }
}

// Below version 7 the trainer gets what the real server sent in the captured session: no
// parameter messages, then views under "(see " whose players carry their angles before their
// velocity; the match is the same one that a newer trainer would see.
TEST(SimServerViews, OlderFormCarriesTheCapturedShapeAndTheSameMatch)
{
    const auto run = [](const char* version, std::vector<std::string>* registration) {
        // The same seed and the same commands for each version, so any difference between the runs
        // comes from the form of the views alone.
        Sim sim({"--synch", "--seed", "23"});
        Client client(sim.port);
        *registration = client.registerAs(version);
        client.send("(eye on)");
        client.send("(change_mode play_on)");
        std::vector<std::string> views;
        for (int i = 0; i < 40; ++i) {
            views.push_back(client.nextView());
        }
        return views;
    };
    std::vector<std::string> registration;
    const std::vector<std::string> v13 = run("13", &registration);
    ASSERT_EQ(registration.size(), 21u);
    const std::vector<std::string> v6 = run("6", &registration);
    EXPECT_EQ(registration, std::vector<std::string>({"(init ok)"}));
    ASSERT_EQ(v6.size(), v13.size());

    ASSERT_EQ(v6.front().compare(0, 5, "(see "), 0) << v6.front();
    // Positions differ from the captured match, so numbers and goalie marks are taken out first
    // and what is compared is the brackets, names and count of numbers.
    EXPECT_EQ(formOf(v6.front()), formOf(fixtureLine("v6_session.log", 4)));

    std::string errors;
    bool moved = false;
    for (std::size_t i = 0; i < v6.size(); ++i) {
        SCOPED_TRACE("view " + std::to_string(i));
        ASSERT_EQ(cycleOf(v6[i]), cycleOf(v13[i]));
        std::string old_errors;
        std::string new_errors;
        const brela::GlobalVisualSensor old_form = parseView(v6[i], 6.0, &old_errors);
        const brela::GlobalVisualSensor new_form = parseView(v13[i], 13.0, &new_errors);
        // Collected over all views, because parseView replaces its text at each call.
        errors += old_errors + new_errors;
        EXPECT_EQ(old_form.ball().pos().x, new_form.ball().pos().x);
        EXPECT_EQ(old_form.ball().vel().y, new_form.ball().vel().y);
        ASSERT_EQ(old_form.players().size(), 22u);
        ASSERT_EQ(new_form.players().size(), 22u);
        for (std::size_t k = 0; k < 22; ++k) {
            const brela::GlobalPlayerObject& o = old_form.players()[k];
            const brela::GlobalPlayerObject& n = new_form.players()[k];
            EXPECT_EQ(o.side(), n.side());
            EXPECT_EQ(o.unum(), n.unum());
            EXPECT_EQ(o.goalie(), n.goalie());
            EXPECT_EQ(o.pos().x, n.pos().x);
            EXPECT_EQ(o.pos().y, n.pos().y);
            EXPECT_EQ(o.vel().x, n.vel().x);
            EXPECT_EQ(o.vel().y, n.vel().y);
            EXPECT_EQ(o.body().degree(), n.body().degree());
            EXPECT_EQ(o.face().degree(), n.face().degree());
            EXPECT_FALSE(o.kicked());
            EXPECT_FALSE(o.isTackling());
            // The two forms order angles and velocities differently. While both are 0, numbers
            // read in the wrong order would look right, so at least one player has to have both.
            moved = moved || (n.vel().r() > 0.0 && n.body().degree() != 0.0);
        }
    }
    EXPECT_TRUE(moved) << "no player both ran and turned: the order of the numbers went untested";
    EXPECT_EQ(errors, "");
}

// Views mark the goalkeepers the way the real server does: "((p "Team" 1 goalie) ...)". A drill
// file fields the players it lists, and the team options still win over it.
TEST(SimServerViews, TheTeamOptionsAndADrillChooseWhoIsOnTheField)
{
    const std::string drills = BRELA_DRILLS_DIR;
    const struct
    {
        std::vector<std::string> args;
        std::vector<std::string> keepers;
        std::size_t left;
        std::size_t right;
    } cases[] = {
        {{}, {"l 1", "r 1"}, 11, 11},
        {{"--left-goalie", "0", "--right-goalie", "4"}, {"r 4"}, 11, 11},
        {{"--left-players", "2", "--left-goalie", "2", "--right-players", "0"}, {"l 2"}, 2, 0},
        {{"--drill", drills + "/half_field_attack.toml"}, {"r 1"}, 3, 3},
        {{"--drill", drills + "/keepaway.toml"}, {}, 3, 2},
        {{"--right-players", "11", "--drill", drills + "/half_field_attack.toml", "--right-goalie",
          "4"},
         {"r 4"},
         3,
         11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("defaults") : c.args.back());
        std::vector<std::string> args = {"--synch"};
        // --synch goes first in every case, so the match waits for this client and the first view
        // is the one at the start.
        args.insert(args.end(), c.args.begin(), c.args.end());
        Sim sim(args);
        Client client(sim.port);
        ASSERT_EQ(client.registerAs("13").size(), 21u);
        client.send("(eye on)");
        std::string errors;
        const brela::GlobalVisualSensor s = parseView(client.nextView(), 13.0, &errors);
        EXPECT_EQ(errors, "");
        std::vector<std::string> keepers;
        std::size_t left = 0;
        for (const brela::GlobalPlayerObject& p : s.players()) {
            left += (p.side() == brela::LEFT ? 1 : 0);
            if (p.goalie()) {
                keepers.push_back(std::string(p.side() == brela::LEFT ? "l " : "r ") +
                                  std::to_string(p.unum()));
            }
        }
        EXPECT_EQ(keepers, c.keepers);
        EXPECT_EQ(left, c.left);
        // The right side is what remains, so left and right are checked with one count.
        EXPECT_EQ(s.players().size() - left, c.right);
    }
}

// A drill fields exactly the players it lists, whatever their numbers, and a whole team on a
// side it parks; the team options still win.
TEST(SimServerViews, ADrillFieldsExactlyItsListedPlayers)
{
    // Writes one player table of a drill file. The number serves as the y of the spot as well,
    // which keeps the players apart.
    const auto player = [](const char* side, int unum, bool goalie) {
        return std::string("[[setup.players]]\nside = \"") + side +
               "\"\nunum = " + std::to_string(unum) + (goalie ? "\ngoalie = true" : "") +
               "\nspot = [0.0, " + std::to_string(unum) + ".0]\n";
    };
    const std::string park = "[[setup.park]]\nside = \"right\"\nrectangle = { min = [40.0, -30.0], "
                             "max = [50.0, 30.0] }\n";
    const auto numbered = [](const char* side, int count) {
        std::vector<std::string> all;
        for (int unum = 1; unum <= count; ++unum) {
            all.push_back(side + std::to_string(unum));
        }
        return all;
    };
    std::vector<std::string> parked = {"l 1"};
    // The drill lists nobody on the right and just parks that side, so the whole team of 1 to 11
    // is expected.
    for (const std::string& p : numbered("r ", 11)) {
        parked.push_back(p);
    }
    std::vector<std::string> options_win = {"l 1", "l 2"};
    // The option replaces the listed right player 2 by numbers 1 to 4, while the left side keeps
    // the two players that its drill lists.
    for (const std::string& p : numbered("r ", 4)) {
        options_win.push_back(p);
    }
    const struct
    {
        const char* what;
        std::string players;
        std::vector<std::string> options;
        std::vector<std::string> fielded;
    } cases[] = {
        {"left 1 and 2 against right 2",
         player("left", 1, false) + player("left", 2, false) + player("right", 2, false),
         {},
         {"l 1", "l 2", "r 2"}},
        {"left 3 against right 7 in goal",
         player("left", 3, false) + player("right", 7, true),
         {},
         {"l 3", "r 7 goalie"}},
        {"the right side parked", player("left", 1, false) + park, {}, parked},
        {"more right players asked for",
         player("left", 1, false) + player("left", 2, false) + player("right", 2, false),
         {"--right-players", "4"},
         options_win},
    };
    brela_test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("drill.toml");
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before the simulator opens it. Each case writes over the one before.
        std::ofstream(path) << "name = \"made_up\"\n[setup]\nplay_mode = \"play_on\"\n"
                            << "[setup.ball]\nspot = [0.0, 0.0]\n"
                            << c.players << "[end]\nout_of_time = 100\n";
        std::vector<std::string> args = {"--synch", "--drill", path};
        args.insert(args.end(), c.options.begin(), c.options.end());
        Sim sim(args);
        ASSERT_GT(sim.port, 0) << sim.child.errors();
        Client client(sim.port);
        ASSERT_EQ(client.registerAs("13").size(), 21u);
        client.send("(eye on)");
        std::string errors;
        const brela::GlobalVisualSensor s = parseView(client.nextView(), 13.0, &errors);
        EXPECT_EQ(errors, "");
        std::vector<std::string> fielded;
        for (const brela::GlobalPlayerObject& p : s.players()) {
            fielded.push_back(std::string(p.side() == brela::LEFT ? "l " : "r ") +
                              std::to_string(p.unum()) + (p.goalie() ? " goalie" : ""));
        }
        EXPECT_EQ(fielded, c.fielded);
    }
}

TEST(SimServerPhysics, BallMovesByItsVelocityDecaysAndIsCapped)
{
    Sim sim({"--synch"});
    Client client(sim.port);
    ASSERT_EQ(client.registerAs("13").size(), 21u);
    client.send("(eye on)");
    std::string errors;

    client.send("(move (ball) 0 30 0 1 2)"); // far from every player
    brela::GlobalVisualSensor s = parseView(client.nextView(), 13.0, &errors);
    // A step moves the ball by its full velocity and decays it afterwards: (0, 30) plus (1, 2)
    // gives (1, 32), and (1, 2) x 0.94 gives (0.94, 1.88).
    EXPECT_NEAR(s.ball().pos().x, 1.0, 1e-9);
    EXPECT_NEAR(s.ball().pos().y, 32.0, 1e-9);
    EXPECT_NEAR(s.ball().vel().x, 0.94, 1e-9);
    EXPECT_NEAR(s.ball().vel().y, 1.88, 1e-9);
    s = parseView(client.nextView(), 13.0, &errors);
    // 1 + 0.94 = 1.94. In y the ball is then at 33.88, just short of the touch line at 34.
    EXPECT_NEAR(s.ball().pos().x, 1.94, 1e-9);
    EXPECT_NEAR(s.ball().vel().x, 0.94 * 0.94, 1e-6);

    // Asks for a speed of 10. It is cut to 3 before the ball moves, so the view shows both the
    // shorter way and a velocity of 3 x 0.94 = 2.82.
    client.send("(move (ball) 0 -30 0 10 0)");
    s = parseView(client.nextView(), 13.0, &errors);
    EXPECT_NEAR(s.ball().pos().x, 3.0, 1e-9); // ball_speed_max
    EXPECT_NEAR(s.ball().vel().x, 3.0 * 0.94, 1e-9);
    EXPECT_EQ(errors, "");
}

TEST(SimServerPhysics, PlayersReachTheBallBeforeKickOffAndKickItAwayAfter)
{
    Sim sim({"--synch", "--seed", "11"});
    Client client(sim.port);
    ASSERT_EQ(client.registerAs("13").size(), 21u);
    client.send("(eye on)");
    std::string errors;

    // before kick-off the runners stop the ball on the centre spot
    bool reached = false;
    for (int i = 0; i < 40 && !reached; ++i) {
        const std::string view = client.nextView();
        ASSERT_EQ(cycleOf(view), 0);
        const brela::GlobalVisualSensor s = parseView(view, 13.0, &errors);
        EXPECT_EQ(s.ball().pos().x, 0.0);
        EXPECT_EQ(s.ball().pos().y, 0.0);
        for (const brela::GlobalPlayerObject& p : s.players()) {
            // 1.085 is the kicking reach of the default player. Before kick-off a player that gets
            // this near must leave the ball alone, so its position is compared exactly.
            reached = reached || p.pos().dist(s.ball().pos()) < 1.085;
        }
    }
    ASSERT_TRUE(reached);

    // in play the player at the ball kicks it away at once
    client.send("(change_mode play_on)");
    const brela::GlobalVisualSensor s = parseView(client.nextView(), 13.0, &errors);
    int kickers = 0;
    for (const brela::GlobalPlayerObject& p : s.players()) {
        kickers += p.kicked() ? 1 : 0;
    }
    // The loop above stops at the first view with a player in reach, so the step after the mode
    // change is the first chance to kick, and one player takes it.
    EXPECT_EQ(kickers, 1);
    EXPECT_GE(s.ball().pos().r(), 2.25 - 1e-9);
    EXPECT_EQ(errors, "");
}

TEST(SimServerReferee, GoalStopsTheClockUntilTheKickOff)
{
    Sim sim({"--synch"});
    Client client(sim.port);
    ASSERT_EQ(client.registerAs("13").size(), 21u);
    client.send("(eye on)");
    client.send("(ear on)");
    client.send("(change_mode play_on)");
    client.send("(move (ball) 45 5 0 3 0)"); // into the right goal, out of every player's reach

    std::vector<std::string> hears;
    std::vector<long> cycles_after_goal;
    std::string text;
    // A receive loop of its own, because nextView would throw away the hears. It runs until the
    // third call, the kick-off that ends the pause.
    while (hears.size() < 3 && client.receive(&text)) {
        if (text == "(think)") {
            client.send("(done)");
        }
        else if (startsWith(text, "(hear ")) {
            hears.push_back(text);
            if (hears.size() == 2) {
                // Asked after the second hear, the goal, so the ball is judged while it lies in
                // the net. The left side has scored, hence goal_r as the place.
                client.send("(check_ball)");
            }
        }
        else if (startsWith(text, "(ok check_ball ")) {
            EXPECT_EQ(text, "(ok check_ball 3 goal_r)");
        }
        else if (startsWith(text, "(see_global ") && hears.size() == 2) {
            cycles_after_goal.push_back(cycleOf(text));
        }
    }
    ASSERT_EQ(hears.size(), 3u);
    EXPECT_EQ(hears[0], "(hear referee 0 play_on)");
    // From x 45 with speed 3 the ball is at 48, 50.82 and 53.47, so it passes the line at 52.5 in
    // cycle 3. At y 5 it is between the posts.
    EXPECT_EQ(hears[1], "(hear referee 3 goal_l_1)");
    EXPECT_EQ(hears[2], "(hear referee 3 kick_off_r)");
    EXPECT_EQ(cycles_after_goal,
              std::vector<long>(50, 3)); // the goal's view, then 49 stopped steps

    std::string errors;
    const brela::GlobalVisualSensor s = parseView(client.nextView(), 13.0, &errors);
    EXPECT_EQ(s.ball().pos().x, 0.0);
    EXPECT_EQ(s.ball().pos().y, 0.0);
}

TEST(SimServerReferee, BallOutOfTheFieldGivesASetPlay)
{
    const struct
    {
        const char* move;
        const char* call;
    } cases[] = {
        {"(move (ball) 0 30 0 0 3)", "kick_in_l"},
        {"(move (ball) -1 -30 0 0 -3)", "kick_in_r"},
        {"(move (ball) 45 20 0 3 0)", "goal_kick_r"},
        {"(move (ball) -45 -20 0 -3 0)", "goal_kick_l"},
    };
    Sim sim({"--synch"});
    Client client(sim.port);
    ASSERT_EQ(client.registerAs("13").size(), 21u);
    client.send("(ear on)");
    for (const auto& c : cases) {
        // One simulator serves all cases, so each first ends the set play that the one before left
        // behind.
        client.send("(change_mode play_on)");
        client.send(c.move);
        std::string call;
        std::string text;
        for (int i = 0; i < 20 && call.empty() && client.receive(&text); ++i) {
            if (text == "(think)") {
                client.send("(done)");
            }
            else if (startsWith(text, "(hear referee ") &&
                     text.find("play_on") == std::string::npos) {
                // Takes the last word, closing bracket included, which is why one is added to the
                // expected name below.
                call = text.substr(text.rfind(' ') + 1);
            }
        }
        EXPECT_EQ(call, std::string(c.call) + ")") << c.move;
    }
}

TEST(SimServerRun, SameSeedInSynchronousModeGivesTheSameMessages)
{
    const auto run = [](const std::string& seed) {
        Sim sim({"--synch", "--seed", seed});
        Client client(sim.port);
        std::vector<std::string> all = client.registerAs("13");
        if (all.size() > 1) {
            // Left out because the system picks new ports for each run. The other 20 registration
            // messages have to be the same.
            all.erase(all.begin() + 1); // the server parameters name the ports of the run
        }
        client.send("(eye on)");
        client.send("(ear on)");
        client.send("(change_mode play_on)");
        std::string text;
        for (int i = 0; i < 400 && client.receive(&text); ++i) {
            if (text == "(think)") {
                client.send("(done)");
            }
            all.push_back(text);
        }
        return all;
    };
    const std::vector<std::string> first = run("42");
    // 20 messages from the registration and the 400 read here, each "(think)" included, so the
    // order of all kinds is compared too.
    ASSERT_EQ(first.size(), 420u);
    const std::vector<std::string> again = run("42");
    ASSERT_EQ(again.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        ASSERT_EQ(again[i], first[i]) << "message " << i;
    }
    EXPECT_TRUE(run("43") != first);
}

// The captured drawn match (2 x 30 cycles, idle players): the clock stands at half time and at
// the end of regular time until the trainer's "(start)"; extra time follows the draw.
TEST(SimServerClock, HalfTimeAndExtraTimeAsInTheCapturedDrawnMatch)
{
    // Nobody is on the field, so the only things to compare with the capture are the referee's
    // calls and the replies.
    Sim sim({"--synch", "--half-time", "30", "--cycles", "60", "--extra-time", "--left-players",
             "0", "--right-players", "0"});
    Client client(sim.port);
    const std::vector<std::string> registration = client.registerAs("13");
    ASSERT_EQ(registration.size(), 21u);
    client.send("(eye on)");
    client.send("(ear on)");
    client.send("(start)");

    const std::vector<std::string> expected = brela_test::fixtureMessages("drawn_match.log");
    // The capture holds "(init ok)" but not the parameter messages, so just the first registration
    // message is taken over.
    std::vector<std::string> got = {registration.front()};
    std::vector<long> standing; // the views' cycles while the trainer waits to kick off
    int waited = -1;            // views seen since a before_kick_off; -1: not waiting
    std::string text;
    while (got.size() < expected.size() && client.receive(&text)) {
        if (text == "(think)") {
            client.send("(done)");
        }
        else if (Client::isView(text)) {
            if (waited >= 0) {
                standing.push_back(cycleOf(text));
                // Five views without a kick-off show that the clock stands. The "(start)" then
                // goes out before the next "(think)" is answered.
                if (++waited == 5) {
                    client.send("(start)");
                    waited = -1;
                }
            }
        }
        else {
            got.push_back(text);
            // A before_kick_off starts the count anew. Any other message, such as the reply to
            // "(start)", leaves it as it is.
            waited = startsWith(text, "(hear referee ") &&
                             text.find(" before_kick_off)") != std::string::npos
                         ? 0
                         : waited;
        }
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(standing, (std::vector<long>{30, 30, 30, 30, 30, 60, 60, 60, 60, 60}));
}

// Falling silent for good, as a killed server: nothing of the cycle named or later reaches the
// trainer or a player client, and the process ends.
TEST(SimServerRun, DieAtSendsNothingFromThatCycleOn)
{
    Sim sim({"--synch", "--die-at", "5", "--player-port", "0"});
    ASSERT_GT(sim.player_port, 0);
    // Registered before the trainer, so that it hears each of the trainer's says from the first
    // cycle on.
    Client player(sim.player_port);
    player.send("(init LeftTeam (version 18))");
    EXPECT_EQ(player.nextReply(), "(init l 1 before_kick_off)");

    Client client(sim.port);
    ASSERT_EQ(client.registerAs("13").size(), 21u);
    client.send("(eye on)");
    client.send("(ear on)");
    client.send("(change_mode play_on)");
    std::vector<long> views;
    std::string last_hear;
    std::string text;
    // until the process is gone; what it sent is on this side by then
    for (int idle = 0; idle < 50;) {
        if (!client.receive(&text, 100)) {
            // A finished process ends the loop by setting idle to its limit. Otherwise 50 silent
            // rounds of about 110 ms do, so a simulator that never ends cannot hang the test.
            idle = sim.child.wait(10) >= 0 ? 50 : idle + 1;
            continue;
        }
        if (text == "(think)") {
            // Each say names the cycle of the latest view, so the last one heard tells how far the
            // simulator got.
            client.send("(say at " + std::to_string(views.empty() ? 0 : views.back()) + ")");
            client.send("(done)");
        }
        else if (Client::isView(text)) {
            views.push_back(cycleOf(text));
        }
        else if (startsWith(text, "(hear ")) {
            last_hear = text;
        }
    }
    // The step to cycle 5 is still counted in the closing line below, but no view of it is sent.
    EXPECT_EQ(views, (std::vector<long>{1, 2, 3, 4}));
    EXPECT_EQ(last_hear, "(hear 4 referee \"at 4\")");
    std::vector<std::string> heard;
    while (player.receive(&text, 100)) {
        heard.push_back(text);
    }
    ASSERT_FALSE(heard.empty());
    // A player hears the same text as coming from the coach, while the trainer hears it as the
    // referee's.
    EXPECT_EQ(heard.back(), "(hear 4 coach \"at 4\")");

    EXPECT_EQ(sim.child.wait(1000), 0);
    EXPECT_EQ(sim.child.readLine(1000), "sim_server: stopped (die-at) after 5 steps at cycle 5");
}

TEST(SimServerRun, StopsByItself)
{
    char log_path[] = "/tmp/sim_server_test_logXXXXXX";
    ::close(::mkstemp(log_path));

    {
        Sim sim({"--synch", "--cycles", "5", "--log", log_path});
        Client client(sim.port);
        ASSERT_EQ(client.registerAs("13").size(), 21u);
        client.send("(ear on)");
        client.send("(change_mode play_on)");
        std::string last;
        // Reads until a second passes without a message, so that last really is the final thing
        // sent.
        for (std::string text; client.receive(&text, 1000);) {
            if (text == "(think)") {
                client.send("(done)");
            }
            last = text;
        }
        EXPECT_EQ(last, "(hear referee 5 time_over)");
        EXPECT_EQ(sim.child.wait(5000), 0);
        EXPECT_EQ(sim.child.readLine(1000),
                  "sim_server: stopped (time_over) after 5 steps at cycle 5");
        EXPECT_EQ(sim.child.errors(), "");

        std::ifstream in(log_path);
        std::vector<std::string> log;
        for (std::string line; std::getline(in, line);) {
            log.push_back(line);
        }
        // Guards the fixed places read below and the two lines counted from the end.
        ASSERT_GE(log.size(), 5u);
        EXPECT_EQ(log[0], "step 0 cycle 0 registered version 13");
        EXPECT_EQ(log[1], "step 0 cycle 0 command (ear on)");
        EXPECT_EQ(log[2], "step 0 cycle 0 command (change_mode play_on)");
        EXPECT_EQ(log[3], "step 0 cycle 0 mode play_on");
        EXPECT_EQ(log[log.size() - 2], "step 5 cycle 5 mode time_over");
        EXPECT_EQ(log.back(), "step 5 cycle 5 end time_over");
    }
    ::unlink(log_path);

    {
        // The trainer registers and then says nothing more, which is what this option waits for.
        Sim sim({"--idle-exit-seconds", "0.3"});
        Client client(sim.port);
        ASSERT_EQ(client.registerAs("13").size(), 21u);
        EXPECT_EQ(sim.child.wait(5000), 0);
        const std::string line = sim.child.readLine(1000);
        // The comparison stops after 37 characters because the count of steps that follows depends
        // on timing.
        EXPECT_EQ(line.compare(0, 37, "sim_server: stopped (idle trainer) af"), 0) << line;
    }
    {
        Sim sim({"--max-seconds", "0.3"});
        // No trainer registers here, so no step has been taken when the time is up.
        EXPECT_EQ(sim.child.wait(5000), 0);
        EXPECT_EQ(sim.child.readLine(1000),
                  "sim_server: stopped (max-seconds) after 0 steps at cycle 0");
    }
    {
        // a match under way ends as a real server ends one: the referee calls time over last
        Sim sim({"--max-seconds", "0.5", "--step-ms", "20"});
        Client client(sim.port);
        ASSERT_EQ(client.registerAs("13").size(), 21u);
        client.send("(ear on)");
        client.send("(change_mode play_on)");
        std::string last;
        for (std::string text; client.receive(&text, 1000);) {
            last = text;
        }
        EXPECT_TRUE(startsWith(last, "(hear referee ")) << last;
        EXPECT_NE(last.find(" time_over)"), std::string::npos) << last;
        // A cycle other than 0 shows that the limit cut into running play and not into the wait
        // before it.
        EXPECT_NE(last, "(hear referee 0 time_over)") << "the match was under way";
        EXPECT_EQ(sim.child.wait(5000), 0);
        EXPECT_TRUE(
            startsWith(sim.child.readLine(1000), "sim_server: stopped (max-seconds) after "));
    }
    {
        Sim sim({});
        // The port is announced once the program is running, so the signal below meets it after
        // its start.
        ASSERT_GT(sim.port, 0);
        ::kill(sim.child.pid(), SIGTERM);
        EXPECT_EQ(sim.child.wait(5000), 0);
        EXPECT_EQ(sim.child.readLine(1000),
                  "sim_server: stopped (signal) after 0 steps at cycle 0");
    }
}

#endif

#ifdef BRELA_SIM_SERVER

namespace {

//! one line of a trace: "SECONDS > text", "SECONDS < text" or "SECONDS player-vN < text"
struct TraceLine
{
    std::string who; //!< "trainer" or the player's name
    bool sent;       //!< by the trainer
    std::string text;
};

std::vector<TraceLine> readTrace(const std::string& file)
{
    std::vector<TraceLine> lines;
    // The form with a name, "0.5 player-v13 < (hear ...)", has one word more than the trainer's
    // own, "0.5 < (ok say)". The second word tells which it is. Times are read and dropped.
    for (const std::string& line : brela_test::fixtureMessages(file)) {
        std::istringstream in(line);
        std::string seconds;
        std::string who;
        in >> seconds >> who;
        // Assumes one of the trainer's lines. For a player's line the name replaces "trainer"
        // below, and sent is already false because the word was not ">".
        TraceLine t{"trainer", who == ">", ""};
        if (who != ">" && who != "<") {
            t.who = who;
            in >> who; // "<"
        }
        // Skips the space after the arrow and keeps the rest of the line, spaces included.
        std::getline(in >> std::ws, t.text);
        lines.push_back(t);
    }
    return lines;
}

} // namespace

// Player clients register on a port of their own, each answered from a socket of its own.
TEST(SimServerPlayers, RegistrationTakesTheServersReplies)
{
    Sim sim({"--player-port", "0", "--left-team", "Ab"});
    ASSERT_GT(sim.player_port, 0);
    EXPECT_NE(sim.player_port, sim.port);
    Client trainer(sim.port);
    const std::vector<std::string> registration = trainer.registerAs("13");
    ASSERT_EQ(registration.size(), 21u);
    // With --player-port the announced port is the real one, not the trainer's port less one as it
    // is without the option.
    EXPECT_NE(registration[1].find("(port " + std::to_string(sim.player_port) + ")"),
              std::string::npos)
        << "the announced players' port";

    const struct
    {
        const char* init;
        const char* reply;
    } cases[] = {
        {"(init Ab (version 18))", "(init l 1 before_kick_off)"},
        {"(init RightTeam (version 13) (goalie))", "(init r 1 before_kick_off)"},
        {"(init Nobody (version 18))", "(error no_more_team_or_player_or_goalie)"},
        {"(init Ab)", "(error illegal_command_form)"},
        {"(init (version 13))", "(error illegal_command_form)"},
    };
    // Keeps each client's socket open to the end, as players that stay connected.
    std::vector<std::unique_ptr<Client>> players;
    for (const auto& c : cases) {
        players.push_back(std::make_unique<Client>(sim.player_port));
        players.back()->send(c.init);
        EXPECT_EQ(players.back()->nextReply(), c.reply) << c.init;
        // The second letter tells "(init" from "(error". An accepted client is answered from a
        // port of its own, and that is checked just for these.
        if (c.reply[1] == 'i') {
            EXPECT_NE(players.back()->peerPort(), sim.player_port) << c.init;
        }
    }
    // Number 1 went to the first client above, so 2 to 11 fill the side and the twelfth is turned
    // away.
    for (int unum = 2; unum <= 12; ++unum) {
        players.push_back(std::make_unique<Client>(sim.player_port));
        players.back()->send("(init Ab (version 18))");
        EXPECT_EQ(players.back()->nextReply(),
                  unum <= 11 ? "(init l " + std::to_string(unum) + " before_kick_off)"
                             : std::string("(error no_more_team_or_player_or_goalie)"));
    }
    // the reply names the play mode of the moment; a client's own datagrams change nothing
    players.front()->send("(dash 100)");
    trainer.send("(change_mode play_on)");
    EXPECT_EQ(trainer.nextReply(), "(ok change_mode)");
    Client late(sim.player_port);
    late.send("(init RightTeam (version 18))");
    // The right side's number 1 is the goalkeeper from the table, so this one is 2, and the reply
    // names the mode set just before.
    EXPECT_EQ(late.nextReply(), "(init r 2 play_on)");
}

// What the players of the captured session heard of each of the trainer's says, and what the
// trainer was told, as the real server did.
TEST(SimServerPlayers, TheTrainersSaysReachThePlayersAsInTheCapture)
{
    Sim sim({"--player-port", "0"});
    ASSERT_GT(sim.player_port, 0);
    Client trainer(sim.port);
    std::map<std::string, std::unique_ptr<Client>> players;
    std::map<std::string, std::vector<std::string>> expected; // each player's hears
    std::vector<std::string> commands;
    std::vector<std::vector<std::string>> replies; // the trainer's, command by command

    // One pass sorts the capture into the trainer's commands with their replies and what each
    // player heard. Players are registered on the way, since every say they must hear is sent
    // after this loop.
    for (const TraceLine& t : readTrace("trainer_say.trace")) {
        if (t.sent) {
            commands.push_back(t.text);
            // One list for each command, even when it stays empty, so that both vectors share an
            // index.
            replies.emplace_back();
        }
        else if (t.who == "trainer") {
            ASSERT_FALSE(replies.empty());
            replies.back().push_back(t.text);
        }
        else if (startsWith(t.text, "(init ")) {
            // a player's version is in its name; its side in the reply
            ASSERT_EQ(t.who.compare(0, 8, "player-v"), 0) << t.who;
            // In "(init l 1 ...)" the side is the character at index 6, after "(init ".
            const std::string team = t.text[6] == 'l' ? "LeftTeam" : "RightTeam";
            auto& client = players[t.who];
            client = std::make_unique<Client>(sim.player_port);
            // What follows the eight characters of "player-v" is the version: "player-v13"
            // registers with 13.
            client->send("(init " + team + " (version " + t.who.substr(8) + "))");
            EXPECT_EQ(client->nextReply(), t.text) << t.who;
        }
        else {
            expected[t.who].push_back(t.text);
        }
    }
    ASSERT_EQ(players.size(), 2u);
    ASSERT_EQ(commands.front(), "(init (version 13))");
    ASSERT_GE(commands.size(), 8u);

    // The first command is the registration, which registerAs sends while also reading the
    // parameter messages. The loop below therefore starts at 1.
    EXPECT_EQ(trainer.registerAs("13").front(), replies.front().front());
    for (std::size_t i = 1; i < commands.size(); ++i) {
        trainer.send(commands[i]);
        for (const std::string& reply : replies[i]) {
            EXPECT_EQ(trainer.nextReply(), reply) << commands[i];
        }
    }
    // a last say marks the end: nothing was heard between the captured ones
    trainer.send("(say over)");
    EXPECT_EQ(trainer.nextReply(), "(ok say)");
    for (auto& [who, client] : players) {
        std::vector<std::string> heard;
        std::string text;
        // Reads one message more than the capture has, for the closing say. A hear too many would
        // take a place before it and make the lists differ.
        while (heard.size() <= expected[who].size() && client->receive(&text)) {
            heard.push_back(text);
        }
        std::vector<std::string> want = expected[who];
        want.push_back("(hear 0 coach \"over\")");
        EXPECT_EQ(heard, want) << who;
    }
}

#endif
