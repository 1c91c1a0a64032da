// The least a trainer can do in synchronous mode: register, ask for the visual information like
// the trainer does, and answer every "(think)" with "(done)" at once. Nothing is parsed, so the
// cycles per second it reaches against a server bound what any trainer can reach there.
//
// Variants split a trainer's distance from that bound into its causes: --poll-batch waits and
// reads the way the trainer's client loop does (poll, then every waiting datagram with one
// recvmmsg call), --select-drain the way it did before (select, then one read per datagram until
// a read finds nothing), and --replay sends a recorded trainer's commands at the same steps, so
// the server does the same work for them as for the trainer, with no parsing or deciding on this
// side.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

struct Options
{
    std::string host = "127.0.0.1";
    int port = 6001;
    std::string version = "13";
    bool eye = true;
    bool play_on = false;
    double idle_seconds = 2.0;
    bool select_drain = false;
    bool poll_batch = false;
    std::string replay_path;
};

// commands by the step (count of "(think)" received) at which they are sent; step 0: after "(init
// ok)"
using Replay = std::map<long, std::vector<std::string>>;

void printUsage()
{
    std::printf("usage: synch_client [--host H] [--port P] [--version V] [--no-eye] [--play-on]\n"
                "                    [--idle-seconds S] [--select-drain | --poll-batch]\n"
                "                    [--replay LOG]\n"
                "Registers as a trainer and answers every (think) with (done). --play-on starts\n"
                "the clock once after registration; the program ends after S seconds without a\n"
                "message (default 2) and prints how many (think) it answered.\n"
                "--poll-batch waits with poll and takes every waiting datagram with one\n"
                "recvmmsg call, as the trainer's client loop does; --select-drain waits with\n"
                "select and reads until nothing is waiting, as it did before.\n"
                "--replay sends the commands of a sim_server --log\n"
                "file ('step S cycle C command TEXT' lines) at their steps, before (done).\n");
}

// false with a line on standard error when an option is unknown or lacks its value
bool parseOptions(int argc, char** argv, Options* opts)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            printUsage();
            std::exit(0);
        }
        if (arg == "--no-eye") {
            opts->eye = false;
            continue;
        }
        if (arg == "--play-on") {
            opts->play_on = true;
            continue;
        }
        if (arg == "--select-drain") {
            opts->select_drain = true;
            continue;
        }
        if (arg == "--poll-batch") {
            opts->poll_batch = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "synch_client: %s needs a value or is unknown\n", arg.c_str());
            return false;
        }
        const char* value = argv[++i];
        char* end = nullptr;
        if (arg == "--host") {
            opts->host = value;
        }
        else if (arg == "--port") {
            const long port = std::strtol(value, &end, 10);
            if (*end != '\0' || port <= 0 || port > 65535) {
                std::fprintf(stderr, "synch_client: bad port %s\n", value);
                return false;
            }
            opts->port = static_cast<int>(port);
        }
        else if (arg == "--replay") {
            opts->replay_path = value;
        }
        else if (arg == "--version") {
            opts->version = value;
        }
        else if (arg == "--idle-seconds") {
            opts->idle_seconds = std::strtod(value, &end);
            if (*end != '\0' || !(opts->idle_seconds > 0.0)) {
                std::fprintf(stderr, "synch_client: bad idle time %s\n", value);
                return false;
            }
        }
        else {
            std::fprintf(stderr, "synch_client: unknown option %s\n", arg.c_str());
            return false;
        }
    }
    return true;
}

bool sendText(int fd, const sockaddr_in& to, const char* text)
{
    // the trainer's messages go out with their terminating zero byte
    const std::size_t len = std::strlen(text) + 1;
    return ::sendto(fd, text, len, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) ==
           static_cast<ssize_t>(len);
}

bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// false with a line on standard error when the file cannot be read
bool readReplay(const std::string& path, Replay* replay)
{
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "synch_client: cannot read %s\n", path.c_str());
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        long step = 0;
        long cycle = 0;
        int text_at = -1;
        if (std::sscanf(line.c_str(), "step %ld cycle %ld command %n", &step, &cycle, &text_at) >=
                2 &&
            text_at > 0)
        {
            (*replay)[step].push_back(line.substr(static_cast<std::size_t>(text_at)));
        }
    }
    return true;
}

struct Session
{
    explicit Session(const Replay& replay)
        : next(replay.begin())
    {}

    Replay::const_iterator next; //!< the first step of the replay not yet sent
    int fd = -1;
    sockaddr_in server;
    long thinks = 0;
    bool think_pending = false;
    int status = 0;
    bool over = false;
};

// sends the recorded commands of every step up to the given one
void sendRecorded(Session& s, const Replay& replay, long step)
{
    for (; s.next != replay.end() && s.next->first <= step; ++s.next) {
        for (const std::string& command : s.next->second) {
            sendText(s.fd, s.server, command.c_str());
        }
    }
}

void answerThink(Session& s, const Replay& replay)
{
    ++s.thinks;
    // the server counts its first step, the one of registration, as step 0
    sendRecorded(s, replay, s.thinks - 1);
    sendText(s.fd, s.server, "(done)");
}

// one received text; "(think)" is answered at once unless the caller defers it
void handle(Session& s, const Options& opts, const Replay& replay, const char* text, bool defer)
{
    if (startsWith(text, "(think)")) {
        if (defer) {
            s.think_pending = true;
        }
        else {
            answerThink(s, replay);
        }
    }
    else if (startsWith(text, "(init ok)")) {
        // a replay brings its own start-up commands
        if (opts.eye && replay.empty()) {
            sendText(s.fd, s.server, "(eye on)");
        }
        if (opts.play_on && replay.empty()) {
            sendText(s.fd, s.server, "(change_mode play_on)");
        }
        sendRecorded(s, replay, 0);
    }
    else if (startsWith(text, "(init ") || startsWith(text, "(reconnect ")) {
        std::fprintf(stderr, "synch_client: registration refused: %s\n", text);
        s.status = 1;
        s.over = true;
    }
}

// The trainer's client loop without the trainer: poll for the idle time, then every waiting
// datagram with one recvmmsg call, "(think)" answered once they are all handled.
void runPollBatch(Session& s, const Options& opts, const Replay& replay)
{
    const int batch = 16;
    static char s_bufs[batch][8192];
    mmsghdr headers[batch];
    iovec vectors[batch];
    sockaddr_in senders[batch];
    const int timeout_msec = static_cast<int>(opts.idle_seconds * 1000.0);
    while (!s.over) {
        pollfd wait_for = {s.fd, POLLIN, 0};
        const int ready = ::poll(&wait_for, 1, timeout_msec);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            break; // silent for the idle time, or the wait failed: the run is over
        }
        for (int i = 0; i < batch; ++i) {
            std::memset(&headers[i], 0, sizeof(headers[i]));
            vectors[i].iov_base = s_bufs[i];
            vectors[i].iov_len = sizeof(s_bufs[i]) - 1;
            headers[i].msg_hdr.msg_iov = &vectors[i];
            headers[i].msg_hdr.msg_iovlen = 1;
            headers[i].msg_hdr.msg_name = &senders[i];
            headers[i].msg_hdr.msg_namelen = sizeof(senders[i]);
        }
        const int n = ::recvmmsg(s.fd, headers, batch, MSG_DONTWAIT, nullptr);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
                continue;
            }
            break;
        }
        for (int i = 0; i < n && !s.over; ++i) {
            s_bufs[i][headers[i].msg_len] = '\0';
            // replies come from the port of the server's own socket for this client
            s.server = senders[i];
            handle(s, opts, replay, s_bufs[i], true);
        }
        if (s.think_pending) {
            s.think_pending = false;
            answerThink(s, replay);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    Options opts;
    if (!parseOptions(argc, argv, &opts)) {
        return 2;
    }

    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(opts.host.c_str(), nullptr, &hints, &found);
    if (rc != 0 || !found) {
        std::fprintf(stderr, "synch_client: cannot resolve %s: %s\n", opts.host.c_str(),
                     ::gai_strerror(rc));
        return 1;
    }
    sockaddr_in server;
    std::memcpy(&server, found->ai_addr, sizeof(server));
    server.sin_port = htons(static_cast<uint16_t>(opts.port));
    ::freeaddrinfo(found);

    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        std::perror("synch_client: socket");
        return 1;
    }
    timeval idle;
    idle.tv_sec = static_cast<time_t>(opts.idle_seconds);
    idle.tv_usec = static_cast<suseconds_t>((opts.idle_seconds - idle.tv_sec) * 1e6);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof(idle));

    const std::string init = "(init (version " + opts.version + "))";
    if (!sendText(fd, server, init.c_str())) {
        std::perror("synch_client: sendto");
        ::close(fd);
        return 1;
    }

    Replay replay;
    if (!opts.replay_path.empty() && !readReplay(opts.replay_path, &replay)) {
        ::close(fd);
        return 1;
    }
    if (opts.select_drain || opts.poll_batch) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
    }

    Session session(replay);
    session.fd = fd;
    session.server = server;
    static char s_buf[65536];
    if (opts.poll_batch) {
        runPollBatch(session, opts, replay);
        session.over = true;
    }
    while (!session.over) {
        if (opts.select_drain) {
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(fd, &fds);
            timeval wait = idle;
            const int ready = ::select(fd + 1, &fds, nullptr, nullptr, &wait);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready <= 0) {
                break; // silent for the idle time, or the wait failed: the run is over
            }
        }
        for (;;) {
            sockaddr_in from;
            socklen_t from_len = sizeof(from);
            const ssize_t n = ::recvfrom(fd, s_buf, sizeof(s_buf) - 1, 0,
                                         reinterpret_cast<sockaddr*>(&from), &from_len);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                // drained; without select: silent for the idle time, or the socket failed
                session.over = !opts.select_drain || (errno != EAGAIN && errno != EWOULDBLOCK);
                break;
            }
            s_buf[n] = '\0';
            // replies come from the port of the server's own socket for this client
            session.server = from;
            handle(session, opts, replay, s_buf, opts.select_drain);
            if (session.over || !opts.select_drain) {
                break;
            }
        }
        if (session.think_pending) {
            session.think_pending = false;
            answerThink(session, replay);
        }
    }
    ::close(fd);
    std::printf("synch_client: answered %ld thinks\n", session.thinks);
    return session.status;
}
