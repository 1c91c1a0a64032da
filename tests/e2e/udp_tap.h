// A relay between a client and a server on loopback UDP that records what passes: the client
// registers on the tap's port and is answered from it, as from the server itself; the tap
// follows the server to the port its replies come from. Plain text only (no compression).

#ifndef BRELA_TESTS_E2E_UDP_TAP_H
#define BRELA_TESTS_E2E_UDP_TAP_H

#include "../loopback_peer.h"

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

struct Tapped
{
    bool from_client; //!< false: from the server
    std::string text; //!< up to the first zero byte
};

class UdpTap
{
private:
    LoopbackPeer M_client_side; //!< the client's server
    LoopbackPeer M_server_side; //!< the server's client
    sockaddr_in M_server;
    sockaddr_in M_client;
    bool M_client_known;
    std::vector<char> M_buf;
    std::mutex M_mutex;
    std::vector<Tapped> M_record;
    std::atomic<bool> M_stop;
    std::thread M_thread;

    //! one datagram of fd, relayed; false when none was waiting
    bool relay(int fd)
    {
        sockaddr_in from;
        socklen_t len = sizeof(from);
        const ssize_t n = ::recvfrom(fd, M_buf.data(), M_buf.size(), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) {
            return false;
        }
        const std::string bytes(M_buf.data(), static_cast<std::size_t>(n));
        const bool from_client = fd == M_client_side.fd();
        if (from_client) {
            M_client = from;
            M_client_known = true;
            M_server_side.sendTo(bytes, M_server);
        }
        else {
            M_server.sin_port = from.sin_port; // the server answers from a port of its own
            if (M_client_known) {
                M_client_side.sendTo(bytes, M_client);
            }
        }
        std::lock_guard<std::mutex> lock(M_mutex);
        M_record.push_back({from_client, bytes.substr(0, bytes.find('\0'))});
        return true;
    }

    void loop()
    {
        while (!M_stop) {
            pollfd fds[2] = {{M_client_side.fd(), POLLIN, 0}, {M_server_side.fd(), POLLIN, 0}};
            if (::poll(fds, 2, 20) <= 0) {
                continue;
            }
            for (const pollfd& p : fds) {
                if (p.revents & POLLIN) {
                    while (relay(p.fd)) {
                    }
                }
            }
        }
    }

public:
    explicit UdpTap(int server_port)
        : M_server(LoopbackPeer::loopback(server_port))
        , M_client()
        , M_client_known(false)
        , M_buf(65536)
        , M_stop(false)
        , M_thread(&UdpTap::loop, this)
    {}

    ~UdpTap() { stop(); }

    UdpTap(const UdpTap&) = delete;
    UdpTap& operator=(const UdpTap&) = delete;

    //! the port the client is to address
    int port() const { return M_client_side.port(); }

    //! ends the relay; what passed, in the order the tap saw it
    std::vector<Tapped> stop()
    {
        M_stop = true;
        if (M_thread.joinable()) {
            M_thread.join();
        }
        std::lock_guard<std::mutex> lock(M_mutex);
        return M_record;
    }
};

} // namespace e2e

#endif
