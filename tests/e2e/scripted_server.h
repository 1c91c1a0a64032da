// A stand-in for the simulator server over loopback UDP: it takes the registration on one port
// and, as the real server does, answers and carries on from another. It sends what the test
// scripts, records every datagram it gets and speaks the zlib form once compression is on.
// Every wait is bounded.

#ifndef BRELA_TESTS_E2E_SCRIPTED_SERVER_H
#define BRELA_TESTS_E2E_SCRIPTED_SERVER_H

#include "../loopback_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace e2e {

struct Datagram
{
    std::string raw;      // the bytes as they came
    std::string text;     // up to the first zero byte, after inflating when compression is on
    bool at_init_port;    // arrived at the port first addressed
    bool zero_terminated; // the (inflated) bytes held a zero byte
    bool inflated;        // compression was on and the bytes inflated without error
};

class ScriptedServer
{
private:
    LoopbackPeer M_init;  // the port the trainer first addresses
    LoopbackPeer M_reply; // the port every answer comes from
    sockaddr_in M_client;
    bool M_client_known;
    int M_compression_level;
    std::vector<Datagram> M_received;

    static bool deflateMessage(const std::string& in, int level, std::string* out)
    {
        z_stream zs;
        std::memset(&zs, 0, sizeof(zs));
        if (deflateInit(&zs, level) != Z_OK) {
            return false;
        }
        std::vector<unsigned char> buf(in.size() * 2 + 64);
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        zs.avail_in = static_cast<uInt>(in.size());
        zs.next_out = buf.data();
        zs.avail_out = static_cast<uInt>(buf.size());
        const int rc = deflate(&zs, Z_SYNC_FLUSH);
        out->assign(reinterpret_cast<const char*>(buf.data()), zs.total_out);
        deflateEnd(&zs);
        return rc == Z_OK && zs.avail_in == 0;
    }

    static bool inflateMessage(const std::string& in, std::string* out)
    {
        z_stream zs;
        std::memset(&zs, 0, sizeof(zs));
        if (inflateInit(&zs) != Z_OK) {
            return false;
        }
        out->clear();
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        zs.avail_in = static_cast<uInt>(in.size());
        unsigned char buf[16384];
        int rc = Z_OK;
        while (rc == Z_OK) {
            zs.next_out = buf;
            zs.avail_out = sizeof(buf);
            rc = inflate(&zs, Z_SYNC_FLUSH);
            out->append(reinterpret_cast<const char*>(buf), sizeof(buf) - zs.avail_out);
        }
        inflateEnd(&zs);
        return (rc == Z_STREAM_END || rc == Z_BUF_ERROR) && zs.avail_in == 0;
    }

public:
    ScriptedServer()
        : M_client()
        , M_client_known(false)
        , M_compression_level(0)
    {}

    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    static sockaddr_in loopback(int port) { return LoopbackPeer::loopback(port); }

    //! the port the trainer is told to address
    int port() const { return M_init.port(); }
    //! the port every answer comes from
    int replyPort() const { return M_reply.port(); }

    const std::vector<Datagram>& received() const { return M_received; }

    //! from now on both directions are compressed (0 switches back to plain text)
    void setCompression(int level) { M_compression_level = level; }

    //! One datagram on either port, waiting at most timeout_msec.
    bool receive(Datagram* out, int timeout_msec)
    {
        pollfd fds[2] = {{M_init.fd(), POLLIN, 0}, {M_reply.fd(), POLLIN, 0}};
        if (::poll(fds, 2, timeout_msec) <= 0) {
            return false;
        }
        const int fd = (fds[0].revents & POLLIN) ? M_init.fd() : M_reply.fd();
        static char s_buf[65536];
        sockaddr_in sender;
        socklen_t len = sizeof(sender);
        const ssize_t n =
            ::recvfrom(fd, s_buf, sizeof(s_buf), 0, reinterpret_cast<sockaddr*>(&sender), &len);
        if (n < 0) {
            return false;
        }
        Datagram d;
        d.raw.assign(s_buf, static_cast<std::size_t>(n));
        d.at_init_port = (fd == M_init.fd());
        d.inflated = false;
        std::string bytes = d.raw;
        if (M_compression_level > 0) {
            d.inflated = inflateMessage(d.raw, &bytes);
        }
        const std::size_t zero = bytes.find('\0');
        d.zero_terminated = (zero != std::string::npos);
        d.text = bytes.substr(0, zero);
        if (d.at_init_port) {
            M_client = sender;
            M_client_known = true;
        }
        M_received.push_back(d);
        if (out) {
            *out = d;
        }
        return true;
    }

    //! Receives until a datagram whose text begins with prefix; false when none came in time.
    bool waitFor(const std::string& prefix, int timeout_msec = 5000, Datagram* out = nullptr)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_msec);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            Datagram d;
            if (!receive(&d, static_cast<int>(left.count()))) {
                return false;
            }
            if (d.text.compare(0, prefix.size(), prefix) == 0) {
                if (out) {
                    *out = d;
                }
                return true;
            }
        }
    }

    //! Texts received until the line stays quiet for quiet_msec.
    std::vector<std::string> collect(int quiet_msec)
    {
        std::vector<std::string> texts;
        Datagram d;
        while (receive(&d, quiet_msec)) {
            texts.push_back(d.text);
        }
        return texts;
    }

    //! Sends text and its zero byte from the reply port, compressed when compression is on.
    bool send(const std::string& text)
    {
        std::string bytes = text;
        bytes.push_back('\0');
        if (M_compression_level > 0) {
            std::string packed;
            if (!deflateMessage(bytes, M_compression_level, &packed)) {
                return false;
            }
            bytes.swap(packed);
        }
        return sendRaw(bytes);
    }

    //! Sends the bytes unchanged from the reply port.
    bool sendRaw(const std::string& bytes)
    {
        if (!M_client_known) {
            return false;
        }
        return M_reply.sendTo(bytes, M_client);
    }
};

} // namespace e2e

#endif
