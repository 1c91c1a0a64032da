// The least a trainer can do in synchronous mode: register, ask for the visual information like
// the trainer does, and answer every "(think)" with "(done)" at once. Nothing is parsed, so the
// cycles per second it reaches against a server bound what any trainer can reach there.

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Options
{
    std::string host = "127.0.0.1";
    int port = 6001;
    std::string version = "13";
    bool eye = true;
    bool play_on = false;
    double idle_seconds = 2.0;
};

void printUsage()
{
    std::printf("usage: synch_client [--host H] [--port P] [--version V] [--no-eye] [--play-on]\n"
                "                    [--idle-seconds S]\n"
                "Registers as a trainer and answers every (think) with (done). --play-on starts\n"
                "the clock once after registration; the program ends after S seconds without a\n"
                "message (default 2) and prints how many (think) it answered.\n");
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

    static char s_buf[65536];
    long thinks = 0;
    int status = 0;
    for (;;) {
        sockaddr_in from;
        socklen_t from_len = sizeof(from);
        const ssize_t n = ::recvfrom(fd, s_buf, sizeof(s_buf) - 1, 0,
                                     reinterpret_cast<sockaddr*>(&from), &from_len);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            break; // silent for the idle time, or the socket failed: the run is over
        }
        s_buf[n] = '\0';
        // replies come from the port of the server's own socket for this client
        server = from;

        if (startsWith(s_buf, "(think)")) {
            ++thinks;
            sendText(fd, server, "(done)");
        }
        else if (startsWith(s_buf, "(init ok)")) {
            if (opts.eye) {
                sendText(fd, server, "(eye on)");
            }
            if (opts.play_on) {
                sendText(fd, server, "(change_mode play_on)");
            }
        }
        else if (startsWith(s_buf, "(init ") || startsWith(s_buf, "(reconnect ")) {
            std::fprintf(stderr, "synch_client: registration refused: %s\n", s_buf);
            status = 1;
            break;
        }
    }
    ::close(fd);
    std::printf("synch_client: answered %ld thinks\n", thinks);
    return status;
}
