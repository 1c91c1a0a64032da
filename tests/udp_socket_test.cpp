/*
 * Checks the datagram and stream sockets over real loopback traffic, comparing return values and
 * the exact text written to standard error. Datagram tests send through a UDPSocket and watch a
 * LoopbackPeer at the other end; stream tests drive BasicSocket through PlainSocket, opening it,
 * setting the address and then connecting. Receiving does not wait, so a test waits with
 * readableWithin() before it expects data. Google Test allows one capture of standard error at a
 * time, so each capture is read back before the next begins.
 */
#include <brela/net/udp_socket.h>

#include "loopback_peer.h"

#include <gtest/gtest.h>

#include <netdb.h>
#include <sys/resource.h>

#include <string>

using brela::BasicSocket;
using brela::UDPSocket;

namespace {

// Exposes the base operations for the stream form and the type check.
class PlainSocket : public BasicSocket
{
public:
    int send(const char* data, std::size_t len) override { return writeToStream(data, len); }
    int receive(char* buf, std::size_t len) override { return readFromStream(buf, len); }
};

// Asks the kernel for the port a socket is bound to, which is how a test learns the number after
// binding to port 0.
int localPort(int fd)
{
    sockaddr_in addr;
    socklen_t len = sizeof(addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

// The lines setAddr() must print for a host the resolver refuses.
std::string unresolvedHostLines(const char* host)
{
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* res = nullptr;
    // Running the same lookup here yields this machine's error number and wording, so the expected
    // text is not tied to one C library.
    const int err = ::getaddrinfo(host, nullptr, &hints, &res);
    if (err == 0) {
        ::freeaddrinfo(res);
        return "resolved unexpectedly";
    }
    // The number and its text are joined without a space, so an err of -2 prints as "error -2"
    // with the resolver's words right behind it.
    return std::string("***ERROR*** BasicSocket::setAddr() failed to find host [") + host + "]\n" +
           "BasicSocket. error " + std::to_string(err) + ::gai_strerror(err) + "\n";
}

TEST(UdpSocketTest, RepliesFromAnotherPortRedirectOnlyWhenAsked)
{
    for (const bool overwrite : {true, false}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "keep");
        LoopbackPeer first;
        LoopbackPeer other;
        UDPSocket sock("localhost", first.port());
        ASSERT_NE(sock.fd(), -1);

        ASSERT_EQ(sock.send("hello", 5), 5);
        std::string data;
        // Filled with the address the socket sent from, which the other peer needs to reach it.
        sockaddr_in client;
        ASSERT_TRUE(first.receive(&data, &client));
        EXPECT_EQ(data, "hello");

        ASSERT_TRUE(other.sendTo("reply", client));
        ASSERT_TRUE(readableWithin(sock.fd()));
        char buf[64] = {};
        // With overwrite true, the sender of this datagram becomes the destination of later sends;
        // with false the address given at construction stays.
        ASSERT_EQ(sock.receiveDatagramPacket(buf, sizeof(buf), overwrite), 5);
        EXPECT_EQ(std::string(buf, 5), "reply");

        ASSERT_EQ(sock.send("next", 4), 4);
        LoopbackPeer& expected = overwrite ? other : first;
        LoopbackPeer& unexpected = overwrite ? first : other;
        ASSERT_TRUE(expected.receive(&data));
        EXPECT_EQ(data, "next");
        // The datagram must not arrive here, so this wait runs to its limit and is kept short.
        EXPECT_FALSE(unexpected.receive(&data, nullptr, 50));
    }
}

TEST(UdpSocketTest, ReceiveNeverWaitsAndCutsLongDatagrams)
{
    LoopbackPeer peer;
    UDPSocket sock("127.0.0.1", peer.port());
    ASSERT_NE(sock.fd(), -1);
    char buf[32];
    // Only the first 16 of the 32 bytes are offered to receive(); the '#' bytes behind them reveal
    // a write past the given length.
    std::memset(buf, '#', sizeof(buf));

    // The capture spans all three receives, so it also proves that the two calls finding nothing
    // print nothing.
    testing::internal::CaptureStderr();
    EXPECT_EQ(sock.receive(buf, 16), 0);

    ASSERT_TRUE(peer.sendTo(std::string(40, 'x'), localPort(sock.fd())));
    ASSERT_TRUE(readableWithin(sock.fd()));
    EXPECT_EQ(sock.receive(buf, 16), 16);
    // The rest of the datagram is dropped, not delivered by the next call.
    EXPECT_EQ(sock.receive(buf, 16), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "***WARNING*** BasicSocket::receiveDatagramPacket() datagram of 40 bytes cut to 16 "
              "bytes.\n");
    EXPECT_EQ(std::string(buf, 16), std::string(16, 'x'));
    EXPECT_EQ(std::string(buf + 16, 16), std::string(16, '#'));
}

TEST(UdpSocketTest, FailedConstructionReportsAndCloses)
{
    // Stays in scope to the end of the test, keeping its port occupied while the second case tries
    // to bind it.
    UDPSocket taken(0);
    ASSERT_NE(taken.fd(), -1);
    const int taken_port = localPort(taken.fd());

    struct Case
    {
        const char* name;
        std::string expected;
        // A plain function pointer suffices because the lambdas capture nothing. Each returns the
        // descriptor number read before its socket is destroyed, so -1 shows that the constructor
        // itself gave the descriptor up.
        int (*make)(int port);
    };
    const Case cases[] = {
        {"unresolvable host", unresolvedHostLines(""),
         [](int port) {
             UDPSocket s("", port);
             return s.fd();
         }},
        {"port in use", "***ERROR*** BasicSocket::bind() failed to bind.\n",
         [](int port) {
             UDPSocket s(port);
             return s.fd();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        const int fd = c.make(taken_port);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
        EXPECT_EQ(fd, -1);
    }
}

TEST(UdpSocketTest, OpenReportsUnknownTypeAndExhaustedDescriptors)
{
    PlainSocket sock;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(sock.open(static_cast<BasicSocket::SocketType>(2)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "***ERROR*** BasicSocket::open() unknown socket type.\n");
    EXPECT_EQ(sock.fd(), -1);
    // Nothing to bind yet: refused without a word.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(sock.bind(0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // Lower the descriptor limit to the next free number so the socket call itself fails.
    rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Starts before the free descriptor is looked up, because capturing opens a file of its own
    // and would otherwise shift the number or fail under the lowered limit.
    testing::internal::CaptureStderr();
    // dup() returns the lowest free descriptor, so closing it again tells which number the next
    // socket would get.
    const int next_fd = ::dup(0);
    ::close(next_fd);
    rlimit low = saved;
    // The limit is one above the highest number allowed: with 0 to 6 in use, next_fd is 7 and a
    // limit of 7 leaves nothing to hand out.
    low.rlim_cur = static_cast<rlim_t>(next_fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    // The result is kept and checked only after the limit is restored, since reading the capture
    // back needs a descriptor too.
    const bool opened = sock.open(BasicSocket::DATAGRAM_TYPE);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_FALSE(opened);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "***ERROR*** BasicSocket::open() failed to open a socket.\n"
              "socket: " +
                  std::string(std::strerror(EMFILE)) + "\n" + std::to_string(EMFILE) + "\n");
    EXPECT_EQ(sock.fd(), -1);
}

TEST(UdpSocketTest, ClosedSocketFailsToSend)
{
    LoopbackPeer peer;
    UDPSocket sock("127.0.0.1", peer.port());
    ASSERT_NE(sock.fd(), -1);
    EXPECT_EQ(sock.close(), 0);
    EXPECT_EQ(sock.fd(), -1);
    // Closing a socket that is already closed succeeds and does nothing.
    EXPECT_EQ(sock.close(), 0);

    testing::internal::CaptureStderr();
    EXPECT_EQ(sock.send("x", 1), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "sendto: " + std::string(std::strerror(EBADF)) + "\n");
    std::string data;
    EXPECT_FALSE(peer.receive(&data, nullptr, 50));
}

TEST(UdpSocketTest, StreamFormConnectsWritesAndReads)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = LoopbackPeer::loopback(0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)), 0);
    // The kernel completes a connection into the listen queue, so connect can return before
    // accept() is called and one thread can play both ends.
    ASSERT_EQ(::listen(listener, 1), 0);

    PlainSocket sock;
    ASSERT_TRUE(sock.open(BasicSocket::STREAM_TYPE));
    ASSERT_TRUE(sock.setAddr("127.0.0.1", localPort(listener)));
    ASSERT_EQ(sock.connectToPresetAddr(), 0);
    // Switched after connecting, because a non-blocking connect could return before the connection
    // is made.
    ASSERT_NE(sock.setNonBlocking(), -1);
    const int conn = ::accept(listener, nullptr, nullptr);
    ASSERT_NE(conn, -1);

    char buf[16] = {};
    // Nothing has been sent yet: an empty stream reads as 0 instead of blocking or failing.
    EXPECT_EQ(sock.readFromStream(buf, sizeof(buf)), 0);
    EXPECT_EQ(sock.send("ping", 4), 4);
    ASSERT_TRUE(readableWithin(conn));
    EXPECT_EQ(::recv(conn, buf, sizeof(buf), 0), 4);
    EXPECT_EQ(std::string(buf, 4), "ping");
    ASSERT_EQ(::send(conn, "pong", 4, 0), 4);
    ASSERT_TRUE(readableWithin(sock.fd()));
    EXPECT_EQ(sock.receive(buf, sizeof(buf)), 4);
    EXPECT_EQ(std::string(buf, 4), "pong");

    ::close(conn);
    ::close(listener);
}

TEST(UdpSocketTest, StreamConnectRefusedIsReported)
{
    // A port that was just free has nobody listening on it.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = LoopbackPeer::loopback(0);
    // Binding without listening merely obtains a port number from the kernel.
    ASSERT_EQ(::bind(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)), 0);
    const int port = localPort(probe);
    ::close(probe);

    PlainSocket sock;
    ASSERT_TRUE(sock.open(BasicSocket::STREAM_TYPE));
    ASSERT_TRUE(sock.setAddr("127.0.0.1", port));
    testing::internal::CaptureStderr();
    // The socket is still blocking, so the refusal is the result of this very call.
    EXPECT_EQ(sock.connectToPresetAddr(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "connect: " + std::string(std::strerror(ECONNREFUSED)) + "\n");
}

} // namespace
