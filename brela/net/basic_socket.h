// IPv4 socket with one stored peer address. Datagram receives can take over the
// sender's port, so a peer that answers from another port is followed from then on.

#ifndef BRELA_NET_BASIC_SOCKET_H
#define BRELA_NET_BASIC_SOCKET_H

#include <boost/scoped_ptr.hpp>

#include <cstddef>

namespace brela {

struct AddrImpl;
class DatagramBatch;

class BasicSocket
{
public:
    // Fixed underlying type: open() must be able to reject any other value safely.
    enum SocketType : int
    {
        DATAGRAM_TYPE = 0,
        STREAM_TYPE = 1,
    };

private:
    int M_fd;
    boost::scoped_ptr<AddrImpl> M_dest;

protected:
    BasicSocket();

public:
    // Closes the descriptor.
    virtual ~BasicSocket();

    BasicSocket(const BasicSocket&) = delete;
    BasicSocket& operator=(const BasicSocket&) = delete;

    virtual int send(const char* data, std::size_t len) = 0;
    virtual int receive(char* buf, std::size_t len) = 0;

    int fd() const { return M_fd; }

    bool open(SocketType type);
    // Binds to the wildcard address; port 0 lets the system choose.
    bool bind(int port);
    // Resolves hostname and stores it with port as the destination; closes on failure.
    bool setAddr(const char* hostname, int port);
    int connectToPresetAddr();
    // -1 on failure.
    int setNonBlocking();
    // 0 when already closed.
    int close();

    int writeToStream(const char* msg, std::size_t len);
    // 0 when nothing is waiting.
    int readFromStream(char* buf, std::size_t len);

    // len on success, -1 when the send failed or was short.
    int sendDatagramPacket(const char* data, std::size_t len);
    // Bytes received (at most len; a longer datagram is cut and reported on one line),
    // 0 when nothing is waiting, -1 on error.
    int receiveDatagramPacket(char* buf, std::size_t len, bool overwrite_dist_addr);

    // Every datagram waiting, as many as the batch holds, with one system call: their count,
    // 0 when nothing is waiting, -1 on error (reported like receiveDatagramPacket's). Nothing
    // of them is taken over yet: takeFromBatch() does that for each in turn.
    int receiveDatagramBatch(DatagramBatch& batch);
    // Hands out datagram i of a batch as receiveDatagramPacket() hands out its own: follows the
    // sender's port when asked and reports a cut datagram. Returns its length within the batch.
    int takeFromBatch(const DatagramBatch& batch, std::size_t i, bool overwrite_dist_addr);
};

} // namespace brela

#endif
