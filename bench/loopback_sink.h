// A UDP socket on 127.0.0.1 that nobody reads, for benchmarks that send: once its buffer is full
// the kernel drops what comes, and sending still succeeds.

#ifndef BRELA_BENCH_LOOPBACK_SINK_H
#define BRELA_BENCH_LOOPBACK_SINK_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

class LoopbackSink
{
private:
    int M_fd;

public:
    LoopbackSink()
        : M_fd(::socket(AF_INET, SOCK_DGRAM, 0))
    {
        sockaddr_in addr;
        std::memset(&addr, 0, sizeof(addr));
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (M_fd >= 0 && ::bind(M_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0)
        {
            ::close(M_fd);
            M_fd = -1;
        }
    }
    ~LoopbackSink()
    {
        if (M_fd >= 0) {
            ::close(M_fd);
        }
    }
    LoopbackSink(const LoopbackSink&) = delete;
    LoopbackSink& operator=(const LoopbackSink&) = delete;

    int port() const
    {
        sockaddr_in addr;
        socklen_t len = sizeof(addr);
        if (M_fd < 0 || ::getsockname(M_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            return -1;
        }
        return ntohs(addr.sin_port);
    }
};

#endif
