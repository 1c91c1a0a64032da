/*
 * Receives several datagrams with one recvmmsg() call into storage that the constructor allocates
 * once. receive() points each header at its part of the buffer and at its sender record, and the
 * accessors then read the bytes, lengths and ports the kernel left there. Their index must be
 * below count(), and a new receive() may overwrite what they return.
 */
#include <brela/net/datagram_batch.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace brela {

struct DatagramBatch::Slots
{
    // Datagram i starts at i * M_datagram_size: with 2048 bytes each, datagram 3 starts at 6144.
    std::vector<char> buffer;
    std::vector<mmsghdr> headers;
    std::vector<iovec> vectors;
    std::vector<sockaddr_in> senders;
};

DatagramBatch::DatagramBatch(std::size_t capacity, std::size_t datagram_size)
    : M_slots(new Slots())
    , M_capacity(std::max<std::size_t>(capacity, 1))
    , M_datagram_size(datagram_size)
    , M_count(0)
{
    // recvmmsg counts in unsigned int and returns an int
    M_capacity = std::min<std::size_t>(M_capacity, INT_MAX);
    Slots& s = *M_slots;
    s.buffer.assign(M_capacity * M_datagram_size, '\0');
    s.headers.assign(M_capacity, mmsghdr());
    s.vectors.assign(M_capacity, iovec());
    s.senders.assign(M_capacity, sockaddr_in());
    for (std::size_t i = 0; i < M_capacity; ++i) {
        // These pointers stay valid because the vectors are not resized after construction.
        s.vectors[i].iov_base = s.buffer.data() + i * M_datagram_size;
        s.vectors[i].iov_len = M_datagram_size;
    }
}

DatagramBatch::~DatagramBatch() = default;

int DatagramBatch::receive(int fd, int flags)
{
    Slots& s = *M_slots;
    // the kernel writes back each header's lengths: set them anew for every call
    for (std::size_t i = 0; i < M_capacity; ++i) {
        msghdr& h = s.headers[i].msg_hdr;
        std::memset(&h, 0, sizeof(h));
        h.msg_name = &s.senders[i];
        h.msg_namelen = sizeof(sockaddr_in);
        h.msg_iov = &s.vectors[i];
        h.msg_iovlen = 1;
        s.headers[i].msg_len = 0;
    }

    const int n = ::recvmmsg(fd, s.headers.data(), static_cast<unsigned int>(M_capacity),
                             flags | MSG_TRUNC, nullptr);
    // A failed call returns -1, which must not become a huge unsigned count.
    M_count = (n > 0 ? static_cast<std::size_t>(n) : 0);
    return n;
}

const char* DatagramBatch::data(std::size_t i) const
{
    return M_slots->buffer.data() + i * M_datagram_size;
}

std::size_t DatagramBatch::size(std::size_t i) const
{
    return M_slots->headers[i].msg_len;
}

std::uint16_t DatagramBatch::senderPort(std::size_t i) const
{
    const msghdr& h = M_slots->headers[i].msg_hdr;
    // a sender without an IPv4 address (none given back) has no port to follow
    if (h.msg_namelen < sizeof(sockaddr_in) || M_slots->senders[i].sin_family != AF_INET) {
        return 0;
    }
    // Kept in network byte order so that it can be stored in a sockaddr_in as it is.
    return M_slots->senders[i].sin_port;
}

} // namespace brela
