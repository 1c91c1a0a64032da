// Non-blocking UDP socket to one peer whose reply port it follows.

#ifndef BRELA_NET_UDP_SOCKET_H
#define BRELA_NET_UDP_SOCKET_H

#include <brela/net/basic_socket.h>

namespace brela {

// A constructor that fails closes the socket, so fd() is -1 afterwards.
class UDPSocket : public BasicSocket
{
public:
    // Client socket bound to any local port, sending to hostname:port.
    UDPSocket(const char* hostname, int port);
    // Socket bound to the given local port, with no destination.
    explicit UDPSocket(int port);
    ~UDPSocket() override;

    int send(const char* data, std::size_t len) override;
    // Takes over the sender's port as the destination.
    int receive(char* buf, std::size_t len) override;
};

} // namespace brela

#endif
