// A UDP socket on 127.0.0.1 that stands in for the server in tests. Every wait is bounded.

#ifndef BRELA_TESTS_LOOPBACK_PEER_H
#define BRELA_TESTS_LOOPBACK_PEER_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

// Owns one IPv4 UDP descriptor from construction to destruction; copying is deleted because a
// second owner would close the same descriptor again. The constructor binds to port 0, which makes
// the kernel pick a free port, and port() reads that choice back so the code under test can be
// pointed at it. receive() can hand out the sender's address, and passing that address to sendTo()
// answers the same socket.
class LoopbackPeer
{
private:
    int M_fd;

public:
    LoopbackPeer()
        : M_fd(::socket(AF_INET, SOCK_DGRAM, 0))
    {
        sockaddr_in addr = loopback(0);
        ::bind(M_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
    }

    ~LoopbackPeer() { ::close(M_fd); }

    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    static sockaddr_in loopback(int port)
    {
        sockaddr_in addr;
        std::memset(&addr, 0, sizeof(addr));
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        return addr;
    }

    int fd() const { return M_fd; }

    int port() const
    {
        sockaddr_in addr;
        socklen_t len = sizeof(addr);
        ::getsockname(M_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        return ntohs(addr.sin_port);
    }

    // One datagram, waiting at most timeout_msec; false when none came.
    bool receive(std::string* data, sockaddr_in* from = nullptr, int timeout_msec = 2000)
    {
        pollfd p = {M_fd, POLLIN, 0};
        // poll() gives 0 on a timeout and -1 on an error; both count as no datagram.
        if (::poll(&p, 1, timeout_msec) <= 0) {
            return false;
        }
        // Larger than the biggest IPv4 UDP payload, so no datagram is cut short. Being static, it
        // is shared by all peers, and calls from different threads must not overlap.
        static char s_buf[65536];
        sockaddr_in sender;
        socklen_t len = sizeof(sender);
        const ssize_t n =
            ::recvfrom(M_fd, s_buf, sizeof(s_buf), 0, reinterpret_cast<sockaddr*>(&sender), &len);
        if (n < 0) {
            return false;
        }
        // An empty datagram has n == 0 and succeeds with an empty string.
        data->assign(s_buf, static_cast<std::size_t>(n));
        if (from) {
            *from = sender;
        }
        return true;
    }

    bool sendTo(const std::string& data, const sockaddr_in& to)
    {
        return ::sendto(M_fd, data.data(), data.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                        sizeof(to)) == static_cast<ssize_t>(data.size());
    }

    bool sendTo(const std::string& data, int port) { return sendTo(data, loopback(port)); }
};

// Waits at most timeout_msec for fd to become readable.
inline bool readableWithin(int fd, int timeout_msec = 2000)
{
    pollfd p = {fd, POLLIN, 0};
    return ::poll(&p, 1, timeout_msec) > 0;
}

#endif
