#include <brela/common/basic_client.h>

#include <brela/common/soccer_agent.h>
#include <brela/gz/gzcompressor.h>
#include <brela/net/datagram_batch.h>
#include <brela/net/udp_socket.h>

#include <zlib.h>

#include <cassert>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <iostream>
#include <poll.h>

namespace brela {

namespace {

volatile std::sig_atomic_t s_stop_requested = 0;

} // namespace

void BasicClient::requestStop()
{
    s_stop_requested = 1;
}

bool BasicClient::stopRequested()
{
    return s_stop_requested != 0;
}

void BasicClient::clearStopRequest()
{
    s_stop_requested = 0;
}

BasicClient::BasicClient()
    : BasicClient(ONLINE)
{}

BasicClient::BasicClient(Mode mode)
    : M_client_mode(mode)
    , M_server_alive(false)
    , M_interval_msec(10)
    , M_batch(new DatagramBatch(RECEIVE_BATCH, MAX_MESG))
    , M_batch_next(0)
    , M_batch_drained(false)
    , M_compression_level(0)
    , M_awaited_compression(0)
{
    M_compression_message.reserve(MAX_MESG);
    M_decompression_message.reserve(MAX_MESG);
}

BasicClient::~BasicClient()
{
    if (M_offline_out.is_open()) {
        M_offline_out.flush();
        M_offline_out.close();
    }
}

void BasicClient::run(SoccerAgent* agent)
{
    assert(agent);

    if (M_client_mode == ONLINE) {
        runOnline(agent);
    }
    else {
        runOffline(agent);
    }

    agent->handleExit();
}

void BasicClient::runOnline(SoccerAgent* agent)
{
    if (!agent->handleStart()) {
        agent->handleExit();
        return;
    }

    int timeout_count = 0;
    int waited_msec = 0;

    while (M_server_alive) {
        if (stopRequested()) {
            break;
        }

        // What the agent left of a batch is still to be handed out: no wait for it. Past the
        // wait, the socket's emptiness seen by the last receive is no longer news.
        if (batchPending()) {
            waited_msec = 0;
            timeout_count = 0;
            agent->handleMessage();
            if (stopRequested()) {
                break;
            }
            continue;
        }
        M_batch_drained = false;

        // The agent's log lines of this step end with a line break but are not flushed one by
        // one: they reach their file here, in one write, before the wait. Standard error is
        // tied to standard output, so its lines still come after the ones written before them.
        std::cout.flush();

        // Taken from the current socket each time: an agent may reconnect from a handler.
        // poll has no limit on the descriptor's number; without a socket (descriptor -1, which
        // poll passes over) the wait still paces the time-outs.
        pollfd wait_for;
        wait_for.fd = (M_socket ? M_socket->fd() : -1);
        wait_for.events = POLLIN;
        wait_for.revents = 0;
        const int timeout_msec =
            static_cast<int>(M_interval_msec < INT_MAX ? M_interval_msec : INT_MAX);

        const int ret = ::poll(&wait_for, 1, timeout_msec);
        if (ret < 0) {
            const int err = errno;
            if (err == EINTR && stopRequested()) {
                break;
            }
            if (err == EINTR && agent->handleInterrupt()) {
                if (stopRequested()) {
                    break;
                }
                continue;
            }
            std::cerr << "poll: " << std::strerror(err) << std::endl;
            break;
        }

        if (ret == 0) {
            // Nominal time, saturated so a very long silence cannot overflow.
            waited_msec = (waited_msec > INT_MAX - M_interval_msec
                               ? INT_MAX
                               : static_cast<int>(waited_msec + M_interval_msec));
            if (timeout_count < INT_MAX) {
                ++timeout_count;
            }
            agent->handleTimeout(timeout_count, waited_msec);
        }
        else {
            waited_msec = 0;
            timeout_count = 0;
            agent->handleMessage();
        }

        if (stopRequested()) {
            break;
        }
    }
}

void BasicClient::runOffline(SoccerAgent* agent)
{
    if (!agent->handleStartOffline()) {
        agent->handleExit();
        return;
    }

    while (M_server_alive && !stopRequested()) {
        agent->handleMessageOffline();
    }
}

bool BasicClient::connectTo(const char* hostname, int port, const long& interval_msec)
{
    if (M_client_mode != ONLINE) {
        M_socket.reset();
        return true;
    }

    M_socket.reset(new UDPSocket(hostname, port));
    // nothing of the old socket is handed out as if it came from the new one, and a new
    // session starts plain, as the server's side of it does
    M_batch->clear();
    M_batch_next = 0;
    M_batch_drained = false;
    if (M_compression_level != 0 || M_awaited_compression != 0) {
        setCompressionLevel(0);
    }
    if (!M_socket || M_socket->fd() == -1) {
        std::cerr << "BasicClinet::connectTo() Failed to create connection." << std::endl;
        M_server_alive = false;
        return false;
    }

    M_server_alive = true;
    setIntervalMSec(interval_msec);
    return true;
}

int BasicClient::sendMessage(const char* msg)
{
    if (M_client_mode != ONLINE) {
        return 1;
    }
    if (!M_socket || !msg) {
        return 0;
    }

    // The terminating zero byte goes on the wire too (inside the compressed data if any).
    const std::size_t len = std::strlen(msg) + 1;

    if (M_compression_level > 0 && M_compressor) {
        M_compressor->compress(msg, static_cast<int>(len), M_compression_message);
        if (M_compression_message.empty()) {
            return 0;
        }
        return M_socket->send(M_compression_message.data(), M_compression_message.size());
    }

    return M_socket->send(msg, len);
}

int BasicClient::recvMessage()
{
    if (M_client_mode == OFFLINE) {
        while (std::getline(M_offline_in, M_decompression_message)) {
            if (!M_decompression_message.empty()) {
                return static_cast<int>(M_decompression_message.size());
            }
        }
        M_decompression_message.clear();
        M_server_alive = false;
        return 0;
    }

    if (!M_socket) {
        return 0;
    }

    if (M_batch_next >= M_batch->count()) {
        if (M_batch_drained) {
            // the last receive found the socket empty behind its datagrams
            M_batch_drained = false;
            M_batch->clear();
            M_batch_next = 0;
            return 0;
        }
        M_batch_next = 0;
        const int received = M_socket->receiveDatagramBatch(*M_batch);
        if (received <= 0) {
            return received;
        }
        M_batch_drained = M_batch->drained();
    }

    const std::size_t i = M_batch_next++;
    const int n = M_socket->takeFromBatch(*M_batch, i, true);
    if (n <= 0) {
        return n; // an empty datagram: nothing to read, as a lone receive would say
    }
    const char* const data = M_batch->data(i);

    if (M_compression_level > 0 && M_decompressor) {
        M_decompressor->decompress(data, n, M_decompression_message);
    }
    else if (!takeAsConfirmation(data, n)) {
        // Never past the bytes received, even when no zero byte ends them.
        const void* end = std::memchr(data, '\0', static_cast<std::size_t>(n));
        const std::size_t len =
            (end ? static_cast<std::size_t>(static_cast<const char*>(end) - data)
                 : static_cast<std::size_t>(n));
        M_decompression_message.assign(data, len);
    }

    if (M_offline_out.is_open()) {
        M_offline_out << M_decompression_message << '\n';
    }

    return n;
}

void BasicClient::setIntervalMSec(const long& interval_msec)
{
    if (interval_msec <= 0) {
        std::cerr << "***ERROR*** interval msec must be positive value. [" << interval_msec << "]"
                  << std::endl;
        return;
    }
    if (interval_msec < 10) {
        std::cerr << "***ERROR*** interval msec should be more than or equal 10. [" << interval_msec
                  << "]" << std::endl;
        return;
    }
    M_interval_msec = interval_msec;
}

int BasicClient::setCompressionLevel(int level)
{
    if (level < 0 || 9 < level) {
        std::cerr << "***ERROR*** unsupported compression level " << level << std::endl;
        return M_compression_level;
    }

    const int old_level = M_compression_level;
    M_compression_level = level;
    M_awaited_compression = 0;

    if (level == 0) {
        M_compressor.reset();
        M_decompressor.reset();
        return old_level;
    }

    M_compressor.reset(new GZCompressor(level));
    M_decompressor.reset(new GZDecompressor());
    return old_level;
}

void BasicClient::awaitCompression(int level)
{
    if (level < 0 || 9 < level) {
        std::cerr << "***ERROR*** unsupported compression level " << level << std::endl;
        return;
    }
    M_awaited_compression = level;
}

bool BasicClient::batchPending() const
{
    return M_socket && M_batch_next < M_batch->count();
}

namespace {

// One parenthesised expression of printable characters, ending with the zero byte the server
// sends inside its compressed data (a line break may come before it); parentheses inside
// double quotes do not count.
bool looksLikeServerText(const std::string& text)
{
    std::size_t end = text.size();
    if (end == 0 || text[end - 1] != '\0') {
        return false;
    }
    --end;
    if (end > 0 && text[end - 1] == '\n') {
        --end;
    }
    if (end < 2 || text[0] != '(' || text[end - 1] != ')') {
        return false;
    }
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < end; ++i) {
        const char c = text[i];
        if (c < 0x20 || c > 0x7e) {
            return false;
        }
        if (c == '"') {
            quoted = !quoted;
        }
        else if (!quoted && c == '(') {
            ++depth;
        }
        else if (!quoted && c == ')' && --depth == 0 && i + 1 != end) {
            return false;
        }
    }
    return depth == 0 && !quoted;
}

} // namespace

bool BasicClient::takeAsConfirmation(const char* data, int n)
{
    if (M_awaited_compression <= 0 || !isZlibStream(data, n)) {
        return false;
    }
    if (!M_decompressor) {
        M_decompressor.reset(new GZDecompressor());
    }
    // A whole message inflates without error into one of the server's texts. Sync-flushed
    // data carries no checksum, so a stream spoilt on the way may still inflate: the shape of
    // the text is what rules most of those out.
    const int rc = M_decompressor->decompress(data, n, M_decompression_message);
    const bool whole =
        (rc == Z_BUF_ERROR || rc == Z_STREAM_END) && looksLikeServerText(M_decompression_message);
    if (!whole) {
        return false;
    }
    setCompressionLevel(M_awaited_compression);
    return true;
}

bool BasicClient::openOfflineLog(const std::string& filepath)
{
    if (M_client_mode == ONLINE) {
        M_offline_out.close();
        M_offline_out.open(filepath.c_str(), std::ios::out | std::ios::trunc);
        if (!M_offline_out.is_open()) {
            return false;
        }
        // Starts with the message already received, normally the registration reply.
        if (!M_decompression_message.empty()) {
            M_offline_out << M_decompression_message << std::endl;
        }
        return true;
    }

    M_offline_in.close();
    M_offline_in.open(filepath.c_str());
    return M_offline_in.is_open();
}

void BasicClient::printOfflineThink()
{
    if (M_offline_out.is_open()) {
        M_offline_out << "(think)" << std::endl;
    }
}

} // namespace brela
