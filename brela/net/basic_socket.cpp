/*
 * Wraps the socket system calls around one descriptor and one stored IPv4 peer address. open()
 * comes first: the other calls work on its descriptor, and the socket type it stores is the hint
 * for the name lookup in setAddr(). Connecting and datagram sends read the stored peer. Datagram
 * receives, single or batched, can write the sender's port back into it, so later sends go to that
 * port. Failed sends and receives are printed to std::cerr and returned as -1, while a receive
 * that finds nothing waiting returns 0.
 */
#include <brela/net/basic_socket.h>

#include <brela/net/datagram_batch.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace brela {

struct AddrImpl
{
    // Address and port stay in network byte order, so they are copied to and from the system calls
    // without conversion.
    sockaddr_in addr_;
    // Holds the system's SOCK_ value, not a SocketType; -1 until open() sets it.
    int socket_type_;

    AddrImpl()
        : socket_type_(-1)
    {
        std::memset(&addr_, 0, sizeof(addr_));
    }
};

namespace {

// Same bytes as perror(), but through std::cerr so they stay in order with the other lines.
void printSystemError(const char* prefix)
{
    // Saved first, because the output below may change errno.
    const int err = errno;
    std::cerr << prefix << ": " << std::strerror(err) << std::endl;
}

in_port_t networkPort(int port)
{
    // Keeps the low 16 bits, so 65537 becomes port 1.
    return htons(static_cast<std::uint16_t>(port & 0xFFFF));
}

// The length kept of a datagram of size bytes received into len; a cut one is reported.
int reportCut(std::size_t size, std::size_t len)
{
    // With len 8192, a datagram of 9000 bytes counts as 8192, the part that is really in the
    // buffer.
    if (size > len) {
        std::cerr << "***WARNING*** BasicSocket::receiveDatagramPacket() datagram of " << size
                  << " bytes cut to " << len << " bytes." << std::endl;
        return static_cast<int>(len);
    }
    return static_cast<int>(size);
}

} // namespace

BasicSocket::BasicSocket()
    : M_fd(-1)
    , M_dest(new AddrImpl())
{}

BasicSocket::~BasicSocket()
{
    close();
}

bool BasicSocket::open(SocketType type)
{
    int sys_type = 0;
    switch (type) {
    case DATAGRAM_TYPE:
        sys_type = SOCK_DGRAM;
        break;
    case STREAM_TYPE:
        sys_type = SOCK_STREAM;
        break;
    // Rejected before close(), so an unknown type leaves a socket that is already open as it was.
    default:
        std::cerr << "***ERROR*** BasicSocket::open() unknown socket type." << std::endl;
        return false;
    }

    // A second open must not leak the first descriptor.
    close();

    M_dest->socket_type_ = sys_type;
    M_fd = ::socket(AF_INET, sys_type, 0);
    if (M_fd == -1) {
        // The line printed next may change errno, so it is put back for printSystemError().
        const int err = errno;
        std::cerr << "***ERROR*** BasicSocket::open() failed to open a socket." << std::endl;
        errno = err;
        printSystemError("socket");
        std::cerr << err << std::endl;
        return false;
    }

    ::fcntl(M_fd, F_SETFD, FD_CLOEXEC);
    return true;
}

bool BasicSocket::bind(int port)
{
    if (M_fd == -1) {
        return false;
    }

    sockaddr_in my_addr;
    std::memset(&my_addr, 0, sizeof(my_addr));
    my_addr.sin_family = AF_INET;
    my_addr.sin_addr.s_addr = htonl(INADDR_ANY);
    my_addr.sin_port = networkPort(port);

    if (::bind(M_fd, reinterpret_cast<const sockaddr*>(&my_addr), sizeof(my_addr)) == -1) {
        std::cerr << "***ERROR*** BasicSocket::bind() failed to bind." << std::endl;
        // After a failed bind fd() is -1, and a new open() is needed.
        close();
        return false;
    }
    return true;
}

bool BasicSocket::setAddr(const char* hostname, int port)
{
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    hints.ai_socktype = M_dest->socket_type_;
    hints.ai_protocol = 0;

    addrinfo* res = nullptr;
    // No service name is passed: the lookup yields just the address, and the port is filled in
    // below.
    const int err = ::getaddrinfo(hostname, nullptr, &hints, &res);
    if (err != 0) {
        std::cerr << "***ERROR*** BasicSocket::setAddr() failed to find host ["
                  << (hostname ? hostname : "") << "]" << std::endl;
        std::cerr << "BasicSocket. error " << err << ::gai_strerror(err) << std::endl;
        close();
        return false;
    }

    // The family hint guarantees an IPv4 record; the length check keeps the copy in bounds.
    if (res->ai_addr && res->ai_addrlen >= sizeof(sockaddr_in)) {
        const sockaddr_in* found = reinterpret_cast<const sockaddr_in*>(res->ai_addr);
        // Only the first record of the result is used.
        M_dest->addr_.sin_addr = found->sin_addr;
    }
    M_dest->addr_.sin_family = AF_INET;
    M_dest->addr_.sin_port = networkPort(port);
    ::freeaddrinfo(res);
    return true;
}

// Connect before setNonBlocking(): a non-blocking stream connect normally returns -1 with
// EINPROGRESS, which is printed and returned as a failure here.
int BasicSocket::connectToPresetAddr()
{
    const int ret =
        ::connect(M_fd, reinterpret_cast<const sockaddr*>(&M_dest->addr_), sizeof(M_dest->addr_));
    if (ret == -1) {
        printSystemError("connect");
    }
    return ret;
}

int BasicSocket::setNonBlocking()
{
    // Reads the present flags so that O_NONBLOCK is added to them instead of replacing them.
    const int flags = ::fcntl(M_fd, F_GETFL, 0);
    if (flags == -1) {
        return -1;
    }
    return ::fcntl(M_fd, F_SETFL, flags | O_NONBLOCK);
}

int BasicSocket::close()
{
    if (M_fd == -1) {
        return 0;
    }
    const int ret = ::close(M_fd);
    // Reset even when ::close() fails, so a second call cannot close a descriptor number the
    // system has given out again.
    M_fd = -1;
    // The peer is forgotten too: a reopened socket needs setAddr() again.
    std::memset(&M_dest->addr_, 0, sizeof(M_dest->addr_));
    return ret;
}

// Returns the count send() accepted, which can be less than len.
int BasicSocket::writeToStream(const char* msg, std::size_t len)
{
    const ssize_t n = ::send(M_fd, msg, len, 0);
    if (n == -1) {
        printSystemError("send");
    }
    return static_cast<int>(n);
}

int BasicSocket::readFromStream(char* buf, std::size_t len)
{
    const ssize_t n = ::recv(M_fd, buf, len, 0);
    if (n == -1) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return 0;
        }
        printSystemError("recv");
        return -1;
    }
    // A stream closed by the peer also gives 0 here, the same value as when nothing is waiting.
    return static_cast<int>(n);
}

int BasicSocket::sendDatagramPacket(const char* data, std::size_t len)
{
    const ssize_t n =
        ::sendto(M_fd, data, len, 0, reinterpret_cast<const sockaddr*>(&M_dest->addr_),
                 sizeof(M_dest->addr_));
    // Compared as signed numbers, so both -1 and a short count end up here.
    if (n != static_cast<ssize_t>(len)) {
        printSystemError("sendto");
        return -1;
    }
    return static_cast<int>(len);
}

int BasicSocket::receiveDatagramPacket(char* buf, std::size_t len, bool overwrite_dist_addr)
{
    sockaddr_in from_addr;
    std::memset(&from_addr, 0, sizeof(from_addr));
    socklen_t from_size = sizeof(from_addr);

    // MSG_TRUNC makes the call return the datagram's real size, so a cut one can be told.
    const ssize_t n =
        ::recvfrom(M_fd, buf, len, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from_addr), &from_size);
    if (n == -1) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return 0;
        }
        printSystemError("recvfrom");
        return -1;
    }

    // Only the port is taken over; the address stays as setAddr() stored it. Port 0, left by the
    // zeroing above when the system gives no sender, changes nothing.
    if (overwrite_dist_addr && from_addr.sin_port != 0) {
        M_dest->addr_.sin_port = from_addr.sin_port;
    }

    return reportCut(static_cast<std::size_t>(n), len);
}

int BasicSocket::receiveDatagramBatch(DatagramBatch& batch)
{
    // On a blocking descriptor recvmmsg() would wait until the batch is full; setNonBlocking()
    // makes it return with what is there.
    const int n = batch.receive(M_fd, 0);
    if (n == -1) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return 0;
        }
        // the name the receive has always been reported under
        printSystemError("recvfrom");
        return -1;
    }
    return n;
}

// i must be below batch.count(). When several datagrams are taken in turn, the last one with a
// known port decides where later sends go.
int BasicSocket::takeFromBatch(const DatagramBatch& batch, std::size_t i, bool overwrite_dist_addr)
{
    const std::uint16_t port = batch.senderPort(i);
    if (overwrite_dist_addr && port != 0) {
        M_dest->addr_.sin_port = port;
    }
    return reportCut(batch.size(i), batch.datagramSize());
}

} // namespace brela
