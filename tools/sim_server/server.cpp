/*
 * Runs the match behind UDP sockets on the local machine. The loop in run checks for a reason to
 * stop, waits in select until the next deadline, reads the sockets that are ready and then lets
 * advance step the match and send the cycle's messages. A trainer registers on the init port and
 * from then on talks through a socket of its own; handleCommand passes its commands to the
 * Protocol and carries out the Outcome. Steps follow the clock, or in synchronous mode the
 * trainer's "(done)". Everything works on one set of buffers, so M_packet and M_recv_buf hold
 * their content only until the next send or receive.
 */
#include "server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>

namespace simserver {

namespace {

// The type a signal handler may write to. The handler does nothing but store the number;
// timeToStop reads it on the next pass of the loop.
volatile std::sig_atomic_t g_stop_signal = 0;

extern "C" void onStopSignal(int sig)
{
    g_stop_signal = sig;
}

void installSignalHandlers()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no restart: the wait returns at once
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

const std::size_t RECV_SIZE = 8192;

// Port 0 lets the system choose a free one, so the real number is read back with getsockname and
// returned through bound_port. The caller owns the descriptor; -1 means failure, already reported,
// with nothing left open.
int openSocket(int port, int* bound_port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        std::perror("sim_server: socket");
        return -1;
    }
    sockaddr_in addr;
    std::memset(&addr, 0, sizeof(addr));
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t len = sizeof(addr);
    // The socket must not block: the receive loops read until a call fails, and would otherwise
    // hang on an empty socket. The chain stops at the first failure, so errno still belongs to it
    // when the message is printed, before close can change it.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) < 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) < 0 ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK) < 0 ||
        ::fcntl(fd, F_SETFD, FD_CLOEXEC) < 0)
    {
        std::fprintf(stderr, "sim_server: cannot use 127.0.0.1 port %d: %s\n", port,
                     std::strerror(errno));
        ::close(fd);
        return -1;
    }
    *bound_port = ntohs(addr.sin_port);
    return fd;
}

bool sameAddress(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

ParamSet serverParams(const Options& opts)
{
    ParamSet sparam = makeServerParams();
    sparam.set("synch_mode", opts.synch ? "1" : "0");
    sparam.set("simulator_step", static_cast<double>(opts.step_ms));
    // A half in whole seconds, as the real server announces it: a trainer that works out the
    // end of regular time from it must find this match's --cycles (rounded up to a second).
    const double half_ms = static_cast<double>(opts.cycles) * opts.step_ms / 2.0;
    // For example 6000 cycles of 100 ms make a half of 300000 ms, announced as 300; 6001 cycles
    // make 300050 ms, announced as 301. The limit to INT_MAX is applied in long long, before the
    // number is written.
    sparam.set("half_time", std::to_string(std::min<long long>(
                                static_cast<long long>(std::ceil(half_ms / 1000.0)), INT_MAX)));
    return sparam;
}

ParamSet playerParams(std::uint32_t seed)
{
    ParamSet pparam = makePlayerParams();
    pparam.set("random_seed", std::to_string(seed));
    return pparam;
}

std::uint32_t chooseSeed(const Options& opts)
{
    if (opts.seed_given) {
        return opts.seed;
    }
    // The process id is mixed into the upper bits so that servers started within the same second
    // do not simply share the time as their seed.
    return static_cast<std::uint32_t>(std::time(nullptr)) ^
           (static_cast<std::uint32_t>(::getpid()) << 16);
}

// For the log: one line per event, whatever the trainer sent.
std::string oneLine(const std::string& text)
{
    std::string line = text;
    for (char& c : line) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and would
        // be blanked as control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
            c = ' ';
        }
    }
    return line;
}

} // namespace

// Each step of the list uses earlier members: the seed feeds the engine and the player parameters,
// these feed the types, and all of them the match. Members are initialised in the order of their
// declaration in the class, so that order must keep to this chain. No socket is opened here; setUp
// does that and can report a failure.
Server::Server(const Options& opts)
    : M_opts(opts)
    , M_seed(chooseSeed(opts))
    , M_rng(M_seed)
    , M_sparam(serverParams(opts))
    , M_pparam(playerParams(M_seed))
    , M_types(makePlayerTypes(M_sparam, M_pparam, M_rng))
    , M_match(newMatch())
    , M_recv_buf(RECV_SIZE + 1)
{
    if (opts.faults.any()) {
        M_faults = std::make_unique<Faults>(opts.faults, M_seed);
    }
    std::memset(&M_trainer_addr, 0, sizeof(M_trainer_addr));
    M_out.reserve(RECV_SIZE);
    M_packet.reserve(RECV_SIZE);
    M_compressed.reserve(RECV_SIZE);
    M_inflated.reserve(RECV_SIZE);
}

// Used for the first match and again by restart, with the same options and the same player types.
std::unique_ptr<Match> Server::newMatch()
{
    const TeamSetup left{M_opts.left_team, M_opts.left_players, M_opts.left_goalie,
                         M_opts.left_unums, M_opts.left_shoot_distance};
    const TeamSetup right{M_opts.right_team, M_opts.right_players, M_opts.right_goalie,
                          M_opts.right_unums, M_opts.right_shoot_distance};
    const Schedule schedule{M_opts.cycles, M_opts.half_time, M_opts.extra_time};
    return std::make_unique<Match>(Physics::from(M_sparam), M_types, left, right, schedule, M_rng,
                                   *this);
}

Server::~Server()
{
    if (M_init_fd >= 0) {
        ::close(M_init_fd);
    }
    if (M_trainer_fd >= 0) {
        ::close(M_trainer_fd);
    }
    if (M_player_init_fd >= 0) {
        ::close(M_player_init_fd);
    }
    forgetPlayers();
}

bool Server::setUp()
{
    if (!M_opts.log_path.empty()) {
        M_log.open(M_opts.log_path, std::ios::out | std::ios::trunc);
        if (!M_log) {
            std::cerr << "sim_server: cannot write the log file " << M_opts.log_path << std::endl;
            return false;
        }
    }
    M_init_fd = openSocket(M_opts.port, &M_port);
    if (M_init_fd < 0) {
        return false;
    }
    // Without a player port of its own the server still announces one, next to the trainer's: with
    // the trainer on 6001 it names 6000 for the players and 6002 for the online coach.
    int player_port = M_port - 1;
    if (M_opts.player_port >= 0) {
        M_player_init_fd = openSocket(M_opts.player_port, &M_player_port);
        if (M_player_init_fd < 0) {
            return false;
        }
        player_port = M_player_port;
    }
    // Set only now because the real port is not known before the bind. It must be done before a
    // trainer registers, as registration sends these values.
    M_sparam.set("coach_port", static_cast<double>(M_port));
    M_sparam.set("port", static_cast<double>(player_port));
    M_sparam.set("olcoach_port", static_cast<double>(M_port + 1));
    return true;
}

// Returns 1 when the set-up or select fails and 0 for every other end. Each "continue" in the loop
// leads back to timeToStop, so no path skips the check for the end.
int Server::run()
{
    if (!setUp()) {
        return 1;
    }
    installSignalHandlers(); // before the port is known outside: a stop may follow at once
    std::cout << "sim_server: port " << M_port << std::endl;
    if (M_player_init_fd >= 0) {
        std::cout << "sim_server: player port " << M_player_port << std::endl;
    }
    M_start = Clock::now();

    int status = 0;
    for (;;) {
        Clock::time_point now = Clock::now();
        if (timeToStop(now)) {
            break;
        }

        // A deadline may already have passed; select refuses a negative timeout, so the wait is
        // never less than zero.
        const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(
            std::max(nextDeadline(now) - now, Clock::duration::zero()));
        timeval timeout;
        timeout.tv_sec = static_cast<long>(wait.count() / 1000000);
        timeout.tv_usec = static_cast<long>(wait.count() % 1000000);

        fd_set fds;
        // Built anew on each pass, since select overwrites the set and sockets come and go between
        // passes.
        FD_ZERO(&fds);
        FD_SET(M_init_fd, &fds);
        int max_fd = M_init_fd;
        if (M_trainer_fd >= 0) {
            FD_SET(M_trainer_fd, &fds);
            max_fd = std::max(max_fd, M_trainer_fd);
        }
        if (M_player_init_fd >= 0) {
            FD_SET(M_player_init_fd, &fds);
            max_fd = std::max(max_fd, M_player_init_fd);
        }
        for (const PlayerClient& p : M_players) {
            FD_SET(p.fd, &fds);
            max_fd = std::max(max_fd, p.fd);
        }
        const int ready = ::select(max_fd + 1, &fds, nullptr, nullptr, &timeout);
        if (ready < 0) {
            // A signal broke the wait and the set holds nothing useful; the check at the top
            // decides whether to stop.
            if (errno == EINTR) {
                continue;
            }
            std::perror("sim_server: select");
            M_stop_reason = "error";
            status = 1;
            break;
        }
        if (M_paused) {
            // a silent server: whatever arrives is lost
            if (ready > 0) {
                discardIncoming(M_init_fd);
                discardIncoming(M_trainer_fd);
                discardIncoming(M_player_init_fd);
                for (const PlayerClient& p : M_players) {
                    discardIncoming(p.fd);
                }
            }
            now = Clock::now();
            if (now < M_pause_end) {
                continue;
            }
            endPause(now);
        }
        else if (ready > 0) {
            if (FD_ISSET(M_init_fd, &fds)) {
                receiveOnInitPort();
            }
            // A trainer registered just above has a socket that was not in the set, so its bit is
            // clear and it is read on the next pass.
            if (M_trainer_fd >= 0 && FD_ISSET(M_trainer_fd, &fds)) {
                receiveFromTrainer();
            }
            if (M_player_init_fd >= 0 && FD_ISSET(M_player_init_fd, &fds)) {
                receiveOnPlayerPort();
            }
            // the player clients only listen: whatever they send is read and let go
            for (const PlayerClient& p : M_players) {
                if (FD_ISSET(p.fd, &fds)) {
                    discardIncoming(p.fd);
                }
            }
        }

        // The match stands still until a trainer has registered, and again after a restart.
        if (!M_protocol || M_match->over()) {
            continue;
        }
        now = Clock::now();
        if (M_opts.synch) {
            if (M_done || now - M_think_sent >= std::chrono::milliseconds(M_opts.synch_timeout_ms))
            {
                advance();
            }
        }
        else {
            const std::chrono::milliseconds step(M_opts.step_ms);
            // Makes up the steps that are due: 250 ms late with steps of 100 ms gives three. The
            // conditions are tested again each time because advance may itself restart the server,
            // begin a pause, die or end the match.
            while (M_protocol && !M_paused && !M_died && now >= M_next_step && !M_match->over()) {
                advance();
                M_next_step += step;
            }
            if (now - M_next_step > std::chrono::seconds(1)) {
                M_next_step = now + step; // fell far behind: do not rush to catch up
            }
        }
    }

    note("end " + M_stop_reason);
    std::cout << "sim_server: stopped (" << M_stop_reason << ") after " << M_match->steps()
              << " steps at cycle " << M_match->cycle() << std::endl;
    if (M_faults) {
        std::cerr << M_faults->summary() << std::endl;
    }
    return status;
}

// The order of the tests decides which reason is given when several hold. An empty M_stop_reason
// means go on.
bool Server::timeToStop(Clock::time_point now)
{
    if (M_died) {
        M_stop_reason = "die-at";
    }
    else if (g_stop_signal != 0) {
        M_stop_reason = "signal";
    }
    else if (M_match->over()) {
        M_stop_reason = "time_over";
    }
    else if (M_opts.max_seconds > 0.0 &&
             now - M_start >= std::chrono::duration<double>(M_opts.max_seconds))
    {
        M_stop_reason = "max-seconds";
        // A match cut short ends as a real server ends one, with the referee's time over: a
        // trainer that hears the referee then ends its run normally instead of finding its
        // server lost mid-match.
        if (M_protocol && !M_paused) {
            M_match->changeMode("time_over");
        }
    }
    else if ((M_protocol || M_restarted) && !M_paused && M_opts.idle_exit_seconds > 0.0 &&
             now - M_last_heard >= std::chrono::duration<double>(M_opts.idle_exit_seconds))
    {
        // The idle limit counts only once a trainer has registered or the server has restarted;
        // before the first trainer the server waits without it. A pause does not count either.
        M_stop_reason = "idle trainer";
    }
    return !M_stop_reason.empty();
}

// Must name every moment at which run or timeToStop has something to do. One left out here would
// be noticed only when the wait ends for another reason.
Server::Clock::time_point Server::nextDeadline(Clock::time_point now) const
{
    // The longest wait is one second. A signal that lands just before select does not interrupt
    // it, and is then seen when this wait runs out.
    Clock::time_point deadline = now + std::chrono::seconds(1);
    const auto earlier = [&deadline](Clock::time_point t) { deadline = std::min(deadline, t); };
    if (M_opts.max_seconds > 0.0) {
        earlier(M_start + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::duration<double>(M_opts.max_seconds)));
    }
    if (M_paused) {
        earlier(M_pause_end);
    }
    else if (M_restarted && M_opts.idle_exit_seconds > 0.0) {
        earlier(M_last_heard + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(M_opts.idle_exit_seconds)));
    }
    else if (M_protocol) {
        if (M_opts.idle_exit_seconds > 0.0) {
            earlier(M_last_heard + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(M_opts.idle_exit_seconds)));
        }
        if (M_opts.synch) {
            // After "(done)" the deadline is now, so select only looks at the sockets and the step
            // follows at once.
            earlier(M_done ? now
                           : M_think_sent + std::chrono::milliseconds(M_opts.synch_timeout_ms));
        }
        else {
            earlier(M_next_step);
        }
    }
    return deadline;
}

void Server::receiveOnInitPort()
{
    for (;;) {
        sockaddr_in from;
        socklen_t len = sizeof(from);
        const ssize_t n = ::recvfrom(M_init_fd, M_recv_buf.data(), RECV_SIZE, 0,
                                     reinterpret_cast<sockaddr*>(&from), &len);
        if (n <= 0) {
            return;
        }
        const char* data = M_recv_buf.data();
        // The text ends at the first zero byte or, without one, at the end of the datagram.
        const std::string text(data, ::strnlen(data, static_cast<std::size_t>(n)));

        double version = 0.0;
        // The order of the tests picks the error: while a trainer is connected, even a malformed
        // init is told so and not that its form is wrong.
        if (text.compare(0, 5, "(init") != 0) {
            sendOnInitPort("(error only_init_allowed_on_init_port)", from);
        }
        else if (M_protocol) {
            sendOnInitPort("(error trainer_already_connected)", from);
        }
        else if (!parseInit(text, &version)) {
            sendOnInitPort("(error illegal_command_form)", from);
        }
        else {
            registerTrainer(version, from);
        }
    }
}

void Server::receiveOnPlayerPort()
{
    for (;;) {
        sockaddr_in from;
        socklen_t len = sizeof(from);
        const ssize_t n = ::recvfrom(M_player_init_fd, M_recv_buf.data(), RECV_SIZE, 0,
                                     reinterpret_cast<sockaddr*>(&from), &len);
        if (n <= 0) {
            return;
        }
        const char* data = M_recv_buf.data();
        const std::string text(data, ::strnlen(data, static_cast<std::size_t>(n)));

        std::string team;
        double version = 0.0;
        if (!parsePlayerInit(text, &team, &version)) {
            sendOnInitPort("(error illegal_command_form)", from, M_player_init_fd);
        }
        else {
            registerPlayer(team, version, from);
        }
    }
}

void Server::registerPlayer(const std::string& team, double version, const sockaddr_in& from)
{
    const char* const refused = "(error no_more_team_or_player_or_goalie)";
    // 0 is the left side, 1 the right, -1 a team that does not play. The name must match exactly.
    const int side = team == M_opts.left_team ? 0 : team == M_opts.right_team ? 1 : -1;
    if (side < 0 || M_player_count[side] >= 11) {
        sendOnInitPort(refused, from, M_player_init_fd);
        return;
    }
    PlayerClient client;
    int port = 0;
    // Each client gets a socket of its own, whose port it learns from the sender address of the
    // reply. Once in M_players, the descriptor is closed by forgetPlayers.
    client.fd = openSocket(0, &port);
    if (client.fd < 0) {
        sendOnInitPort(refused, from, M_player_init_fd);
        return;
    }
    client.addr = from;
    M_players.push_back(client);
    // Numbers are given in order of arrival on each side, from 1 up to 11.
    const int unum = ++M_player_count[side];
    const char* const side_name = side == 0 ? "l" : "r";
    note(std::string("player ") + side_name + " " + std::to_string(unum) + " version " +
         formatNumber(version));
    // the reply comes from the client's own socket, as the trainer's does
    M_packet.assign("(init ");
    M_packet += side_name;
    M_packet += ' ' + std::to_string(unum) + ' ' + M_match->modeText() + ')';
    M_packet.push_back('\0');
    ::sendto(client.fd, M_packet.data(), M_packet.size(), 0,
             reinterpret_cast<const sockaddr*>(&client.addr), sizeof(client.addr));
}

void Server::forgetPlayers()
{
    for (const PlayerClient& p : M_players) {
        ::close(p.fd);
    }
    M_players.clear();
    M_player_count[0] = 0;
    M_player_count[1] = 0;
}

bool Server::dead() const
{
    // The cycle test already holds during the step that reaches die_at, before advance sets
    // M_died, so a referee's call in that step is held back too. A die_at of 0 turns this off.
    return M_died || (M_opts.die_at > 0 && M_match->cycle() >= M_opts.die_at);
}

void Server::registerTrainer(double version, const sockaddr_in& from)
{
    int port = 0;
    M_trainer_fd = openSocket(0, &port);
    // M_protocol is still unset here, so a later init can try again.
    if (M_trainer_fd < 0) {
        sendOnInitPort("(error no_more_trainer)", from);
        return;
    }
    M_trainer_addr = from;
    M_restarted = false;
    // The registration messages go out untouched by the faults, which are switched on after the
    // last of them.
    M_faults_on = false;
    M_protocol = std::make_unique<Protocol>(
        *M_match, version, static_cast<std::size_t>(M_sparam.real("say_coach_msg_size")));
    note("registered version " + formatNumber(version));

    for (const std::string& msg : registrationMessages(version, M_sparam, M_pparam, M_types)) {
        sendToTrainer(msg);
    }
    M_faults_on = true;

    const Clock::time_point now = Clock::now();
    M_last_heard = now;
    M_next_step = now + std::chrono::milliseconds(M_opts.step_ms);
    // A synchronous trainer gets its first "(think)" at once, before any step; otherwise the first
    // messages come with the first step, one step length from now.
    if (M_opts.synch) {
        sendCycleMessages();
    }
}

void Server::receiveFromTrainer()
{
    for (;;) {
        sockaddr_in from;
        socklen_t len = sizeof(from);
        const ssize_t n = ::recvfrom(M_trainer_fd, M_recv_buf.data(), RECV_SIZE, 0,
                                     reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) {
            return;
        }
        // An empty datagram or one from another address is skipped without ending the loop, and
        // does not count as a sign of life.
        if (n == 0 || !sameAddress(from, M_trainer_addr)) {
            continue;
        }
        // Decided before M_last_heard is set, so a lost command does not put off the idle exit.
        if (M_faults && M_faults->dropIncoming()) {
            continue; // lost on the way: never heard
        }
        M_last_heard = Clock::now();

        // Tested for each datagram, because a command read earlier in this loop may have changed
        // the level.
        if (M_compression > 0) {
            M_decompressor->decompress(M_recv_buf.data(), static_cast<int>(n), M_inflated);
            if (M_inflated.empty()) {
                continue; // not compressed: once compression is on, plain commands are dropped
            }
            handleCommand(M_inflated.data(), static_cast<int>(M_inflated.size()));
        }
        else {
            handleCommand(M_recv_buf.data(), static_cast<int>(n));
        }
        if (M_match->over()) {
            return;
        }
    }
}

void Server::discardIncoming(int fd)
{
    if (fd < 0) {
        return;
    }
    // An empty datagram returns 0 and must not end the loop; only the -1 of a drained socket does.
    while (::recv(fd, M_recv_buf.data(), RECV_SIZE, 0) >= 0) {
    }
}

void Server::endPause(Clock::time_point now)
{
    M_paused = false;
    // the trainer had nothing to answer: its silence does not count, nor do the missed steps
    M_last_heard = now;
    M_next_step = now + std::chrono::milliseconds(M_opts.step_ms);
    note("pause over");
}

void Server::restart()
{
    // Written first, as the log line takes its step and cycle from the match that is about to be
    // replaced.
    note("restart");
    ::close(M_trainer_fd);
    M_trainer_fd = -1;
    // The protocol holds a reference to the old match and has to go before M_match is replaced.
    M_protocol.reset();
    forgetPlayers();
    setCompression(0);
    if (M_faults) {
        M_faults->forget();
    }
    M_match = newMatch();
    M_restarted = true;
    M_last_heard = Clock::now(); // idle from now on unless a trainer registers
}

void Server::handleCommand(const char* data, int size)
{
    // A length equal to the size means that no zero byte was found. The trainer is warned, but the
    // command is still carried out.
    const std::size_t length = ::strnlen(data, static_cast<std::size_t>(size));
    if (length == static_cast<std::size_t>(size)) {
        sendToTrainer("(warning message_not_null_terminated)");
    }
    const std::string text(data, length);
    if (text.empty()) {
        return;
    }

    if (text != "(done)") {
        note("command " + oneLine(text)); // before the events the command causes
    }
    const Protocol::Outcome outcome = M_protocol->handle(text);
    // The ear is asked after the command was handled, and what it hears goes out before the reply.
    if (!outcome.hear.empty() && M_protocol->ear()) {
        sendToTrainer(outcome.hear);
    }
    if (!outcome.reply.empty()) {
        sendToTrainer(outcome.reply);
    }
    if (outcome.said) {
        sendToPlayers(coachHear(M_match->cycle(), outcome.coach_text));
    }
    if (outcome.set_compression) {
        setCompression(outcome.compression); // the confirmation still went out in the old form
    }
    if (outcome.done) {
        // Only marks the cycle as finished. The step is taken in run, after the commands still
        // waiting in the socket have been read.
        M_done = true;
    }
}

// Keeps the rule that both objects exist exactly when M_compression is above 0; sending and
// receiving test only the level before using them.
void Server::setCompression(int level)
{
    M_compression = level;
    if (level > 0) {
        M_compressor = std::make_unique<brela::GZCompressor>(level);
        M_decompressor = std::make_unique<brela::GZDecompressor>();
    }
    else {
        M_compressor.reset();
        M_decompressor.reset();
    }
}

void Server::advance()
{
    if (M_faults) {
        M_faults->flush(M_trainer_fd, M_trainer_addr);
    }
    M_match->step();
    if (dead()) {
        // stopped dead: nothing of this step went out, nothing more will
        M_died = true;
        return;
    }
    if (M_match->over()) {
        return;
    }
    const FaultOptions& faults = M_opts.faults;
    // The new match would come to the same cycle again, so M_restart_done limits this to one
    // restart.
    if (faults.restart_at >= 0 && !M_restart_done && M_match->cycle() >= faults.restart_at) {
        M_restart_done = true;
        restart();
        return;
    }
    sendCycleMessages();
}

void Server::sendCycleMessages()
{
    const FaultOptions& faults = M_opts.faults;
    if (faults.pause_at >= 0 && !M_pause_done && M_match->cycle() >= faults.pause_at) {
        M_pause_done = true;
        M_paused = true;
        M_pause_end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(faults.pause_seconds));
        note("pause " + formatNumber(faults.pause_seconds));
        // this cycle's messages are lost in the pause; in synchronous mode the wait for
        // "(done)" runs out with it
        M_think_sent = Clock::now();
        M_done = false;
        return;
    }
    if (M_protocol->eye()) {
        M_out.clear();
        M_protocol->appendView(M_out);
        sendToTrainer(M_out);
    }
    // Sent last, so that the view is already on its way when the trainer is asked to think.
    if (M_opts.synch) {
        sendToTrainer("(think)");
    }
    M_think_sent = Clock::now();
    M_done = false;
}

void Server::sendToTrainer(const std::string& text)
{
    if (M_trainer_fd < 0 || M_paused || dead()) {
        return;
    }
    M_packet.assign(text);
    // The closing zero byte is part of the datagram and is compressed together with the text.
    M_packet.push_back('\0');
    const std::string* bytes = &M_packet;
    if (M_compression > 0) {
        M_compressor->compress(M_packet.data(), static_cast<int>(M_packet.size()), M_compressed);
        // An empty result means that the compression failed; the message is dropped rather than
        // sent in a form the trainer does not expect.
        if (M_compressed.empty()) {
            return;
        }
        bytes = &M_compressed;
    }
    if (M_faults && M_faults_on) {
        M_faults->send(M_trainer_fd, M_trainer_addr, text, *bytes);
        return;
    }
    // A full socket buffer drops the datagram, as the network may.
    ::sendto(M_trainer_fd, bytes->data(), bytes->size(), 0,
             reinterpret_cast<const sockaddr*>(&M_trainer_addr), sizeof(M_trainer_addr));
}

// Players get the plain text, whatever compression the trainer has chosen, and the faults do not
// touch it.
void Server::sendToPlayers(const std::string& text)
{
    if (M_players.empty() || M_paused || dead()) {
        return;
    }
    M_packet.assign(text);
    M_packet.push_back('\0');
    for (const PlayerClient& p : M_players) {
        ::sendto(p.fd, M_packet.data(), M_packet.size(), 0,
                 reinterpret_cast<const sockaddr*>(&p.addr), sizeof(p.addr));
    }
}

// A negative fd stands for the trainer's init port. The answer leaves by the port the client wrote
// to.
void Server::sendOnInitPort(const std::string& text, const sockaddr_in& to, int fd)
{
    M_packet.assign(text);
    M_packet.push_back('\0');
    ::sendto(fd >= 0 ? fd : M_init_fd, M_packet.data(), M_packet.size(), 0,
             reinterpret_cast<const sockaddr*>(&to), sizeof(to));
}

void Server::refereeSays(const std::string& mode_text)
{
    if (M_protocol && M_protocol->ear()) {
        sendToTrainer(M_protocol->refereeHear(mode_text));
    }
}

void Server::note(const std::string& event)
{
    if (M_log.is_open()) {
        // endl flushes each line, so the log is complete up to the last event even if the process
        // is killed.
        M_log << "step " << M_match->steps() << " cycle " << M_match->cycle() << ' ' << event
              << std::endl;
    }
}

} // namespace simserver
