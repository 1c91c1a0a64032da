// Room for several datagrams taken from a socket with one system call (recvmmsg), so that a
// client learns in one call both what is waiting and that nothing more is.

#ifndef BRELA_NET_DATAGRAM_BATCH_H
#define BRELA_NET_DATAGRAM_BATCH_H

#include <boost/scoped_ptr.hpp>

#include <cstddef>
#include <cstdint>

namespace brela {

class DatagramBatch
{
private:
    struct Slots;

    boost::scoped_ptr<Slots> M_slots;
    std::size_t M_capacity;
    std::size_t M_datagram_size;
    std::size_t M_count;

public:
    //! room for capacity datagrams (at least 1) of datagram_size bytes each; longer ones are cut
    DatagramBatch(std::size_t capacity, std::size_t datagram_size);
    ~DatagramBatch();

    DatagramBatch(const DatagramBatch&) = delete;
    DatagramBatch& operator=(const DatagramBatch&) = delete;

    std::size_t capacity() const { return M_capacity; }
    std::size_t datagramSize() const { return M_datagram_size; }

    /*!
      Takes the datagrams waiting on the descriptor, at most capacity(), with one recvmmsg call
      and flags (MSG_TRUNC is always added, so that a cut datagram keeps its real size).
      \return how many were taken (count()), or -1 with errno set; the batch is empty then
    */
    int receive(int fd, int flags);

    //! empties the batch without reading
    void clear() { M_count = 0; }

    //! datagrams of the last receive()
    std::size_t count() const { return M_count; }

    //! fewer datagrams than there is room for: the socket had nothing more when they were taken
    bool drained() const { return M_count < M_capacity; }

    //! the bytes of datagram i, at most datagramSize() of them
    const char* data(std::size_t i) const;
    //! the size datagram i had on the wire: above datagramSize() when it was cut
    std::size_t size(std::size_t i) const;
    //! the port datagram i came from, in network byte order; 0 when the sender is unknown
    std::uint16_t senderPort(std::size_t i) const;
};

} // namespace brela

#endif
