// The client's receiving end over a real loopback socket: the input is a run of datagrams, each
// a two-byte length (low byte first) and its bytes, preceded by one byte whose value modulo 10
// is the compression level awaited (0: none). They are all sent before the first receive, so
// the client takes them in batches, and each must come out whole, in order and cut at the
// receive buffer's size; once a compressed datagram has switched compression on, the rest only
// has to be read without fault.

#include "fuzz_support.h"

#include <brela/common/basic_client.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// The server's side: bound on loopback, it learns the client's address from its first datagram.
struct Peer
{
    int fd = -1;
    sockaddr_in client{};
    bool ready = false;
};

Peer& peer()
{
    static Peer s_peer;
    return s_peer;
}

brela::BasicClient& client()
{
    static brela::BasicClient s_client;
    return s_client;
}

bool setUp()
{
    Peer& p = peer();
    p.fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (p.fd < 0) {
        return false;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (::bind(p.fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::getsockname(p.fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        !client().connectTo("127.0.0.1", ntohs(addr.sin_port), 10) ||
        client().sendMessage("(init)") <= 0)
    {
        return false;
    }
    pollfd wait_for = {p.fd, POLLIN, 0};
    char buf[16];
    len = sizeof(p.client);
    p.ready =
        ::poll(&wait_for, 1, 2000) > 0 &&
        ::recvfrom(p.fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&p.client), &len) > 0;
    return p.ready;
}

// Stays well inside the socket's default receive buffer, so that nothing sent is dropped.
const std::size_t MAX_BYTES = 48 * 1024;
const std::size_t MAX_DATAGRAMS = 2 * brela::BasicClient::RECEIVE_BATCH + 2;

// Whatever is still queued from an earlier input. An empty datagram reads as nothing waiting
// too, so only more empty answers in a row than there can be datagrams mean that none is left.
void drain()
{
    std::size_t empty = 0;
    while (empty <= MAX_DATAGRAMS) {
        empty = (client().recvMessage() > 0 ? 0 : empty + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceStandardStreams();
    if (!setUp()) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    brela::BasicClient& c = client();
    drain();
    c.setCompressionLevel(0);
    const int awaited = data[0] % 10;
    if (awaited > 0) {
        c.awaitCompression(awaited);
    }

    std::vector<std::string> sent;
    std::size_t total = 0;
    std::size_t at = 1;
    while (at + 2 <= size && sent.size() < MAX_DATAGRAMS) {
        std::size_t len = data[at] | (static_cast<std::size_t>(data[at + 1]) << 8);
        at += 2;
        len = std::min(len, size - at);
        if (total + len > MAX_BYTES) {
            break;
        }
        sent.emplace_back(reinterpret_cast<const char*>(data + at), len);
        total += len;
        at += len;
    }
    for (const std::string& d : sent) {
        ::sendto(peer().fd, d.data(), d.size(), 0,
                 reinterpret_cast<const sockaddr*>(&peer().client), sizeof(peer().client));
    }

    std::size_t received = 0;
    for (;;) {
        const bool plain = (c.compressionLevel() == 0 && c.awaitedCompression() == 0);
        const int n = c.recvMessage();
        if (n <= 0) {
            break;
        }
        if (received >= sent.size()) {
            std::abort(); // a datagram handed out twice, or one nobody sent
        }
        const std::string& d = sent[received++];
        const std::size_t kept = std::min<std::size_t>(d.size(), brela::BasicClient::MAX_MESG);
        if (static_cast<std::size_t>(n) != kept) {
            std::abort();
        }
        if (plain && std::string(c.message()) != d.substr(0, std::min(kept, d.find('\0')))) {
            std::abort();
        }
    }
    // only an empty datagram, handed out as nothing waiting, ends the reading early
    if (received < sent.size() && !sent[received].empty()) {
        std::abort();
    }
    return 0;
}
