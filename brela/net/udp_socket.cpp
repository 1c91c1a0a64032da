/*
 * Prepares a datagram socket in its constructors and passes sends and receives on to the base
 * class.
 */
#include <brela/net/udp_socket.h>

namespace brela {

UDPSocket::UDPSocket(const char* hostname, int port)
{
    // The chain stops at the first failed step; setAddr() needs the type stored by open().
    if (!open(DATAGRAM_TYPE) || !bind(0) || !setAddr(hostname, port) || setNonBlocking() == -1) {
        close();
    }
}

UDPSocket::UDPSocket(int port)
{
    if (!open(DATAGRAM_TYPE) || !bind(port) || setNonBlocking() == -1) {
        close();
    }
}

UDPSocket::~UDPSocket() = default;

int UDPSocket::send(const char* data, std::size_t len)
{
    return sendDatagramPacket(data, len);
}

int UDPSocket::receive(char* buf, std::size_t len)
{
    return receiveDatagramPacket(buf, len, true);
}

} // namespace brela
