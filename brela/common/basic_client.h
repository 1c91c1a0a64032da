// The client loop: owns the UDP connection to the server, waits on it with a fixed
// interval and drives a SoccerAgent with message-arrived and nothing-arrived events.

#ifndef BRELA_COMMON_BASIC_CLIENT_H
#define BRELA_COMMON_BASIC_CLIENT_H

#include <boost/scoped_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include <cstddef>

#include <fstream>
#include <string>

namespace brela {

class SoccerAgent;
class DatagramBatch;
class UDPSocket;
class GZCompressor;
class GZDecompressor;

/*!
  Ending the loop from a signal handler: the handler calls requestStop(), which only
  stores to a volatile std::sig_atomic_t and so is async-signal-safe. The online loop
  tests the flag before each wait and after each handleMessage()/handleTimeout(); when
  poll() is interrupted (EINTR) while the flag is set, the loop ends quietly, without
  the "poll" error line. An EINTR with no stop requested goes to the agent's
  handleInterrupt(), which may take it and have the loop wait again; any other poll()
  failure, and an EINTR the agent does not take, is printed and ends the loop as before.
  Whenever the loop ends, run() then calls handleExit(). The flag stays set until
  clearStopRequest(), so a signal that arrives before run() is not lost: the loop ends
  before its first wait.

  Standard output is flushed before each wait, so an agent may end its log lines there with
  '\n' instead of std::endl: a step's lines then reach their file in one write, and still
  before the loop waits again.
*/
class BasicClient
{
public:
    enum Mode
    {
        ONLINE = 0,
        OFFLINE = 1,
    };

    //! size of the receive buffer and of the capacity reserved for the message strings
    static constexpr int MAX_MESG = 8192;
    //! datagrams taken from the socket with one system call, each of at most MAX_MESG bytes
    static constexpr int RECEIVE_BATCH = 16;

private:
    Mode M_client_mode;
    boost::shared_ptr<UDPSocket> M_socket;
    std::ifstream M_offline_in;
    std::ofstream M_offline_out;
    bool M_server_alive;
    long M_interval_msec;
    //! the datagrams of the last receive call, handed out one by one by recvMessage()
    boost::scoped_ptr<DatagramBatch> M_batch;
    std::size_t M_batch_next;
    //! the last receive call left the socket empty: the next recvMessage() past the batch
    //! reports nothing waiting without asking the socket again; cleared before each wait
    bool M_batch_drained;
    boost::shared_ptr<GZCompressor> M_compressor;
    boost::shared_ptr<GZDecompressor> M_decompressor;
    int M_compression_level;
    int M_awaited_compression;
    std::string M_compression_message;
    std::string M_decompression_message;

public:
    BasicClient();
    // Replays an offline log when mode is OFFLINE; the mode never changes afterwards.
    explicit BasicClient(Mode mode);
    // Flushes and closes the offline log being written.
    virtual ~BasicClient();

    BasicClient(const BasicClient&) = delete;
    BasicClient& operator=(const BasicClient&) = delete;

    //! runs the online or offline loop, then calls agent->handleExit()
    void run(SoccerAgent* agent);

    //! opens a fresh socket to hostname:port, uncompressed; false (and not alive) when that
    //! fails
    bool connectTo(const char* hostname, int port, const long& interval_msec);

    //! sends msg with its terminating zero byte, compressed when compression is on
    //! \return bytes handed to the network; 0 when there is no socket or nothing to send,
    //! -1 on a send error; 1 offline, where nothing is sent
    int sendMessage(const char* msg);

    /*!
      Receives one datagram (one log line offline) into message(). Online, the datagrams come
      from a batch that one system call took from the socket: every one that was waiting, up to
      RECEIVE_BATCH. Once a batch that left the socket empty is used up, 0 is returned without
      another call, so a drain costs one receive call, not one per datagram plus an empty one.
      \return the datagram's size above 0, 0 when nothing is waiting, -1 on error
    */
    int recvMessage();

    const char* message() const { return M_decompression_message.c_str(); }

    //! refuses values below 10 with one error line
    void setIntervalMSec(const long& interval_msec);
    long intervalMSec() const { return M_interval_msec; }

    void setServerAlive(bool alive) { M_server_alive = alive; }
    bool isServerAlive() const { return M_server_alive; }

    //! 0 = plain text, 1..9 = compressed both ways; other values are refused
    //! \return the previous level (the current one when refused)
    int setCompressionLevel(int level);
    int compressionLevel() const { return M_compression_level; }

    /*!
      A request for compression level (1..9) has gone out. Until compression is on, a received
      datagram that is a zlib stream holding a whole message is taken as the confirmation: both
      directions switch to level and the datagram is inflated. The server compresses from its
      confirmation on, so a lost "(ok compression N)" would otherwise leave every later message
      unreadable. Any setCompressionLevel() ends the wait; level 0 ends it too.
    */
    void awaitCompression(int level);
    int awaitedCompression() const { return M_awaited_compression; }

    Mode clientMode() const { return M_client_mode; }

    //! online: starts writing every received message to filepath (truncated);
    //! offline: opens filepath for replay
    bool openOfflineLog(const std::string& filepath);
    //! writes "(think)" to the offline log being written
    void printOfflineThink();

    //! async-signal-safe: asks the loop to end (see the class comment)
    static void requestStop();
    static bool stopRequested();
    static void clearStopRequest();

private:
    void runOnline(SoccerAgent* agent);
    void runOffline(SoccerAgent* agent);
    //! inflates the n received bytes when they are the awaited compressed form; false otherwise
    bool takeAsConfirmation(const char* data, int n);
    //! datagrams of the last batch not handed out yet
    bool batchPending() const;
};

} // namespace brela

#endif
