/*
 * Runs BasicClient against peers on loopback sockets and against log files, and checks sending,
 * receiving, compression, recording, replay and the run loop. The socket tests call connectToPeer
 * so that a peer learns the client's address, then send to it and read with the bounded
 * recvWithin. The loop tests pass a ScriptedAgent to run(): its hooks steer the client from inside
 * the loop, and its events list is compared as a whole afterwards. Such a loop goes on until a
 * hook marks the server not alive, a stop is requested, the start or the wait fails, or a replay
 * reaches its end. The stop request is static, so the fixture clears it before and after a test.
 */
#include <brela/common/basic_client.h>
#include <brela/common/soccer_agent.h>
#include <brela/gz/gzcompressor.h>

#include "loopback_peer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/select.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using brela::BasicClient;

namespace {

// Records every call of the loop; the hooks let each test steer it.
class ScriptedAgent : public brela::SoccerAgent
{
public:
    // Handler calls in the order they came. Hooks push received texts here as well, so a text
    // stands right after the "message" call that read it.
    std::vector<std::string> events;
    // The two start hooks are called without a check and so need a callable at all times; an empty
    // std::function would throw. The hooks below may stay empty, since their handlers test them
    // first.
    std::function<bool()> on_start = [] { return true; };
    std::function<bool()> on_start_offline = [] { return true; };
    std::function<void()> on_message;
    std::function<void()> on_message_offline;
    std::function<void(int, int)> on_timeout;
    std::function<bool()> on_interrupt;

    // The tests give the same client here and to run(), and declare it before the agent so that it
    // outlives it.
    explicit ScriptedAgent(BasicClient* client) { M_client = client; }

    bool initImpl(brela::CmdLineParser&) override { return true; }
    bool handleStart() override
    {
        events.push_back("start");
        return on_start();
    }
    bool handleStartOffline() override
    {
        events.push_back("start offline");
        return on_start_offline();
    }
    void handleMessage() override
    {
        events.push_back("message");
        if (on_message) {
            on_message();
        }
    }
    // Unlike handleMessage this adds no event, so a replay's events list does not grow with the
    // length of the log.
    void handleMessageOffline() override
    {
        if (on_message_offline) {
            on_message_offline();
        }
    }
    void handleTimeout(int count, int waited) override
    {
        // Gives entries such as "timeout 2 40": the second time-out in a row, with 40 ms waited in
        // sum.
        events.push_back("timeout " + std::to_string(count) + " " + std::to_string(waited));
        if (on_timeout) {
            on_timeout(count, waited);
        }
    }
    void handleExit() override { events.push_back("exit"); }
    bool handleInterrupt() override
    {
        // Without a hook the base class decides and no event is recorded, so "interrupt" shows up
        // just in the case that sets on_interrupt.
        if (!on_interrupt) {
            return SoccerAgent::handleInterrupt();
        }
        events.push_back("interrupt");
        return on_interrupt();
    }
};

class BasicClientTest : public testing::Test
{
protected:
    // A stop request left set by an earlier test would end the next run() at once, whichever
    // client it belongs to.
    void SetUp() override { BasicClient::clearStopRequest(); }
    void TearDown() override { BasicClient::clearStopRequest(); }
};

// The non-blocking receive returns 0 until the datagram is there; wait for it, bounded.
int recvWithin(BasicClient& client, int timeout_msec = 2000)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_msec);
    while (std::chrono::steady_clock::now() < deadline) {
        const int n = client.recvMessage();
        // An error (-1) is handed back as quickly as data. A 0 from this helper therefore means
        // that nothing arrived before the deadline.
        if (n != 0) {
            return n;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

// Connects client to peer and lets the peer learn the client's address.
sockaddr_in connectToPeer(BasicClient& client, LoopbackPeer& peer)
{
    sockaddr_in from;
    std::memset(&from, 0, sizeof(from));
    std::string data;
    // These are EXPECT and not ASSERT because a fatal assertion can be used only in a function
    // returning void. After a failure the caller goes on with a zeroed address.
    EXPECT_TRUE(client.connectTo("127.0.0.1", peer.port(), 100));
    // 7 is the six characters of the text plus its zero byte.
    EXPECT_EQ(client.sendMessage("(init)"), 7);
    EXPECT_TRUE(peer.receive(&data, &from));
    return from;
}

using brela_test::readFile;

// The prefix keeps plain names such as record.log apart from the temporary files of other tests.
std::string tempPath(const char* name)
{
    return brela_test::tempPath(std::string("basic_client_test_") + name);
}

TEST_F(BasicClientTest, IntervalBelowTenIsRefused)
{
    struct Case
    {
        long value;
        long expected;
        const char* message;
    };
    // Values up to 0 and values from 1 to 9 are refused with different messages; 10 is the
    // smallest one accepted.
    const Case cases[] = {
        {0, 250, "***ERROR*** interval msec must be positive value. [0]\n"},
        {-5, 250, "***ERROR*** interval msec must be positive value. [-5]\n"},
        {9, 250, "***ERROR*** interval msec should be more than or equal 10. [9]\n"},
        {10, 10, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        BasicClient client;
        // 250 is set first so that a refused value can be seen to leave the former interval in
        // place.
        client.setIntervalMSec(250);
        testing::internal::CaptureStderr();
        client.setIntervalMSec(c.value);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(client.intervalMSec(), c.expected);
    }
}

TEST_F(BasicClientTest, ConnectFailureMarksServerNotAlive)
{
    LoopbackPeer peer;
    BasicClient client;
    // Set to true beforehand, so the false checked below must come from the failed connect and not
    // from an initial value.
    client.setServerAlive(true);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(client.connectTo("", peer.port(), 100));
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string last = "BasicClinet::connectTo() Failed to create connection.\n";
    // The start of the output can hold resolver text that depends on the system, so the test
    // compares the end and searches for the host part. The size check keeps the substr start from
    // wrapping below zero.
    ASSERT_GE(err.size(), last.size());
    EXPECT_EQ(err.substr(err.size() - last.size()), last);
    EXPECT_NE(err.find("failed to find host []"), std::string::npos) << err;
    EXPECT_FALSE(client.isServerAlive());
    // The failed socket is kept, closed: sending through it fails with the system's reason.
    testing::internal::CaptureStderr();
    EXPECT_EQ(client.sendMessage("(init)"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "sendto: " + std::string(std::strerror(EBADF)) + "\n");

    // A later success replaces the failed socket; its interval still passes the range check.
    testing::internal::CaptureStderr();
    // The connection succeeds although its interval of 5 is refused. The interval then reads 10,
    // so the 100 given to the failed connect above is not in force either.
    EXPECT_TRUE(client.connectTo("127.0.0.1", peer.port(), 5));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "***ERROR*** interval msec should be more than or equal 10. [5]\n");
    EXPECT_TRUE(client.isServerAlive());
    EXPECT_EQ(client.intervalMSec(), 10);
    EXPECT_TRUE(client.connectTo("127.0.0.1", peer.port(), 40));
    EXPECT_EQ(client.intervalMSec(), 40);
}

TEST_F(BasicClientTest, PlainMessagesCarryTheirZeroByte)
{
    BasicClient unconnected;
    // Without a connection an online client reports 0 bytes sent and no error, while an offline
    // client answers 1, which callers can take as success.
    EXPECT_EQ(unconnected.sendMessage("(done)"), 0);
    EXPECT_EQ(unconnected.recvMessage(), 0);
    BasicClient offline(BasicClient::OFFLINE);
    EXPECT_EQ(offline.sendMessage("(done)"), 1);

    LoopbackPeer peer;
    BasicClient client;
    connectToPeer(client, peer);
    EXPECT_EQ(client.sendMessage("(done)"), 7);
    std::string data;
    ASSERT_TRUE(peer.receive(&data));
    // The explicit length keeps the zero byte in the string; built from the literal alone it would
    // stop at six characters.
    EXPECT_EQ(data, std::string("(done)\0", 7));
}

TEST_F(BasicClientTest, RepliesFromAnotherPortBecomeTheDestination)
{
    LoopbackPeer init_port;
    LoopbackPeer reply_port;
    BasicClient client;
    const sockaddr_in client_addr = connectToPeer(client, init_port);

    // The reply comes from a port the client never wrote to. Receiving it is what changes the
    // destination, so it must be read before the next send.
    ASSERT_TRUE(reply_port.sendTo(std::string("(init ok)\0", 10), client_addr));
    ASSERT_EQ(recvWithin(client), 10);
    EXPECT_STREQ(client.message(), "(init ok)");

    ASSERT_EQ(client.sendMessage("(eye on)"), 9);
    std::string data;
    ASSERT_TRUE(reply_port.receive(&data));
    EXPECT_EQ(data, std::string("(eye on)\0", 9));
    // The old port already had its "(init)" read in connectToPeer, so a datagram found here within
    // 50 ms would mean that the client still writes to it.
    EXPECT_FALSE(init_port.receive(&data, nullptr, 50));
}

TEST_F(BasicClientTest, ReceivedTextEndsAtZeroByteOrAtReceivedBytes)
{
    struct Case
    {
        const char* name;
        std::string datagram;
        int result;
        std::string text;
        std::string error;
    };
    const int max = BasicClient::MAX_MESG;
    // The result counts the bytes received, not the text: "(hear 1)", a zero byte and "junk" give
    // 8 + 1 + 4 = 13, while message() ends after 8. A full buffer of 8192 bytes has no zero byte
    // of its own, so the client needs room for one more to end the text.
    const Case cases[] = {
        {"zero inside", std::string("(hear 1)\0junk", 13), 13, "(hear 1)", ""},
        {"no zero", "(think)", 7, "(think)", ""},
        {"full buffer", std::string(max, 'a'), max, std::string(max, 'a'), ""},
        {"too long", std::string(max + 100, 'b'), max, std::string(max, 'b'),
         "***WARNING*** BasicSocket::receiveDatagramPacket() datagram of 8292 bytes cut to 8192 "
         "bytes.\n"},
    };
    LoopbackPeer peer;
    BasicClient client;
    const sockaddr_in client_addr = connectToPeer(client, peer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(peer.sendTo(c.datagram, client_addr));
        testing::internal::CaptureStderr();
        EXPECT_EQ(recvWithin(client), c.result);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
        EXPECT_EQ(std::string(client.message()), c.text);
        // Nothing is left over: the 100 bytes cut from the long datagram must not turn up as a
        // message of their own.
        EXPECT_EQ(client.recvMessage(), 0);
    }
}

// Sends the datagrams from the given peers in turn and waits until every one is queued on the
// client's socket, so that one receive call finds them all.
void sendAllQueued(const sockaddr_in& client_addr,
                   const std::vector<std::pair<LoopbackPeer*, std::string>>& datagrams)
{
    // A failed ASSERT here leaves this helper only; the calling test continues and then fails on
    // its own checks.
    for (const auto& d : datagrams) {
        ASSERT_TRUE(d.first->sendTo(d.second, client_addr));
    }
    // loopback delivers within sendto; a moment more costs nothing
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Everything waiting is taken with one receive call and handed out one by one: each datagram
// keeps its own bytes and its own sender, and the compression switch made after one applies to
// the next even though both were taken together.
TEST_F(BasicClientTest, DatagramsTakenTogetherAreHandedOutOneByOne)
{
    const std::string dir = brela_test::fixturePath("compressed/");
    const std::string z = readFile(dir + "dgram_01.z");
    std::string text = readFile(dir + "dgram_01.txt");
    ASSERT_FALSE(text.empty());
    text.pop_back(); // the trailing zero byte

    const int max = BasicClient::MAX_MESG;
    LoopbackPeer init_port;
    LoopbackPeer first;
    LoopbackPeer second;
    BasicClient client;
    const sockaddr_in client_addr = connectToPeer(client, init_port);

    // Two senders alternate so that replies show whose address goes with the datagram handed out.
    // The sizes cover a text, an empty datagram, one over the buffer, one that just fills it, the
    // switch message and a compressed one.
    sendAllQueued(client_addr, {{&first, std::string("(init ok)\0", 10)},
                                {&first, std::string()},
                                {&second, std::string(max + 100, 'b')},
                                {&first, std::string(max, 'a')},
                                {&second, std::string("(ok compression 6)\0", 19)},
                                {&first, z}});

    std::string data;
    ASSERT_EQ(client.recvMessage(), 10);
    EXPECT_STREQ(client.message(), "(init ok)");
    // the reply goes to the port the datagram handed out last came from
    ASSERT_EQ(client.sendMessage("(eye on)"), 9);
    EXPECT_TRUE(first.receive(&data));
    // an empty datagram reads as nothing waiting and leaves the last text, as it always did;
    // what came after it is still there
    EXPECT_EQ(client.recvMessage(), 0);
    EXPECT_STREQ(client.message(), "(init ok)");

    // Capturing starts after the first datagrams were handed out, so the warning is expected when
    // the cut datagram is delivered and not when the group was taken from the socket.
    testing::internal::CaptureStderr();
    ASSERT_EQ(client.recvMessage(), max);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "***WARNING*** BasicSocket::receiveDatagramPacket() datagram of 8292 bytes cut to "
              "8192 bytes.\n");
    EXPECT_EQ(std::string(client.message()), std::string(max, 'b'));
    ASSERT_EQ(client.sendMessage("(look)"), 7);
    EXPECT_TRUE(second.receive(&data));

    // A full-size datagram right after a cut one must show its own bytes, with no remains of the
    // 'b' text.
    ASSERT_EQ(client.recvMessage(), max);
    EXPECT_EQ(std::string(client.message()), std::string(max, 'a'));

    ASSERT_EQ(client.recvMessage(), 19);
    EXPECT_STREQ(client.message(), "(ok compression 6)");
    // The compressed datagram was already taken from the socket by now. It reads as text below
    // only if inflating happens when a datagram is handed out.
    client.setCompressionLevel(6);

    // The result is the compressed size, though message() holds the longer inflated text.
    ASSERT_EQ(client.recvMessage(), static_cast<int>(z.size()));
    EXPECT_EQ(std::string(client.message()), text);

    EXPECT_EQ(client.recvMessage(), 0);
    EXPECT_FALSE(init_port.receive(&data, nullptr, 50));
}

// More datagrams than one receive call takes: none is lost, none comes twice, the order holds;
// and what arrives after a drain is there for the next one.
TEST_F(BasicClientTest, ALongQueueIsDrainedInOrder)
{
    LoopbackPeer peer;
    BasicClient client;
    const sockaddr_in client_addr = connectToPeer(client, peer);

    // Two full batches and three more, so at least three receive calls are needed and the last one
    // comes back partly filled.
    const int count = 2 * BasicClient::RECEIVE_BATCH + 3;
    std::vector<std::pair<LoopbackPeer*, std::string>> datagrams;
    for (int i = 0; i < count; ++i) {
        // The running number makes a lost, repeated or swapped datagram visible in the comparison.
        datagrams.push_back({&peer, "(hear " + std::to_string(i) + ")"});
    }
    sendAllQueued(client_addr, datagrams);

    std::vector<std::string> received;
    // A 0 ends the drain, so the datagrams must not be empty ones, which read as 0 as well.
    while (client.recvMessage() > 0) {
        received.push_back(client.message());
    }
    std::vector<std::string> expected;
    for (const auto& d : datagrams) {
        expected.push_back(d.second);
    }
    EXPECT_EQ(received, expected);

    ASSERT_TRUE(peer.sendTo(std::string("(think)"), client_addr));
    ASSERT_EQ(recvWithin(client), 7);
    EXPECT_STREQ(client.message(), "(think)");
    EXPECT_EQ(client.recvMessage(), 0);
}

// An agent that leaves datagrams of a receive call unread gets them at once, without the loop
// waiting on a socket that has nothing more.
TEST_F(BasicClientTest, DatagramsLeftUnreadAreHandedOutBeforeTheNextWait)
{
    LoopbackPeer peer;
    BasicClient client;
    ScriptedAgent agent(&client);
    // The connection is made inside the start hook, since run() calls it before its first wait.
    agent.on_start = [&] {
        return client.connectTo("127.0.0.1", peer.port(), 200) && client.sendMessage("(init)") > 0;
    };
    bool sent = false;
    // The first time-out sends three datagrams; the second finds them handled and ends the loop.
    agent.on_timeout = [&](int, int) {
        if (!sent) {
            sent = true;
            std::string data;
            sockaddr_in from;
            ASSERT_TRUE(peer.receive(&data, &from));
            for (const char* text : {"(a)", "(b)", "(c)"}) {
                ASSERT_TRUE(peer.sendTo(text, from));
            }
        }
        else {
            client.setServerAlive(false);
        }
    };
    // one datagram per call
    agent.on_message = [&] {
        if (client.recvMessage() > 0) {
            agent.events.push_back(client.message());
        }
    };
    client.run(&agent);
    // No time-out stands between (a), (b) and (c), so the loop called the handler again for what
    // the client still held. The later time-out counts from 1 again because messages came in
    // between.
    EXPECT_EQ(agent.events,
              (std::vector<std::string>{"start", "timeout 1 200", "message", "(a)", "message",
                                        "(b)", "message", "(c)", "timeout 1 200", "exit"}));
}

TEST_F(BasicClientTest, CompressionLevelSwitchesBothDirections)
{
    struct Step
    {
        int level;
        int returned;
        int current;
        const char* error;
    };
    // The steps build on each other. An accepted level returns the one before it, so 9 returns 0
    // and then 5 returns 9. A refused level returns the current one and changes nothing, so 11
    // returns 5 and leaves 5 in force.
    const Step steps[] = {
        {10, 0, 0, "***ERROR*** unsupported compression level 10\n"},
        {-1, 0, 0, "***ERROR*** unsupported compression level -1\n"},
        {9, 0, 9, ""},
        {5, 9, 5, ""},
        {11, 5, 5, "***ERROR*** unsupported compression level 11\n"},
    };
    LoopbackPeer peer;
    BasicClient client;
    const sockaddr_in client_addr = connectToPeer(client, peer);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.level);
        testing::internal::CaptureStderr();
        EXPECT_EQ(client.setCompressionLevel(s.level), s.returned);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), s.error);
        EXPECT_EQ(client.compressionLevel(), s.current);
    }

    // Outgoing: zlib data that inflates to the text with its zero byte.
    const int sent = client.sendMessage("(done)");
    std::string data;
    ASSERT_TRUE(peer.receive(&data));
    // With compression on, sendMessage reports the compressed bytes written, not the length of the
    // text.
    EXPECT_EQ(sent, static_cast<int>(data.size()));
    ASSERT_GE(data.size(), 2u);
    // 0x78 is the usual first byte of a zlib stream, for deflate with a 32 KB window.
    EXPECT_EQ(static_cast<unsigned char>(data[0]), 0x78);
    std::string inflated;
    brela::GZDecompressor().decompress(data.data(), static_cast<int>(data.size()), inflated);
    EXPECT_EQ(inflated, std::string("(done)\0", 7));

    // Incoming: a datagram captured from a real server.
    for (const char* stem : {"dgram_01", "dgram_03"}) {
        SCOPED_TRACE(stem);
        const std::string dir = brela_test::fixturePath("compressed/");
        const std::string z = readFile(dir + stem + ".z");
        std::string text = readFile(dir + stem + ".txt");
        ASSERT_FALSE(text.empty());
        text.pop_back(); // the trailing zero byte
        ASSERT_TRUE(peer.sendTo(z, client_addr));
        EXPECT_EQ(recvWithin(client), static_cast<int>(z.size()));
        EXPECT_EQ(std::string(client.message()), text);
    }

    // Level 0 drops the compressors: plain text again in both directions.
    EXPECT_EQ(client.setCompressionLevel(0), 5);
    // The count is back to the six characters and the zero byte, which shows that the outgoing
    // compressor is gone.
    EXPECT_EQ(client.sendMessage("(look)"), 7);
    ASSERT_TRUE(peer.receive(&data));
    EXPECT_EQ(data, std::string("(look)\0", 7));
    ASSERT_TRUE(peer.sendTo(std::string("(ok look 0)\0", 12), client_addr));
    EXPECT_EQ(recvWithin(client), 12);
    EXPECT_STREQ(client.message(), "(ok look 0)");
}

// The server confirms compression and compresses from then on; when the confirmation is lost,
// the first compressed datagram is taken as the confirmation, and only while one is awaited.
TEST_F(BasicClientTest, ACompressedDatagramConfirmsAnAwaitedLevel)
{
    const std::string dir = brela_test::fixturePath("compressed/");
    const std::string z = readFile(dir + "dgram_01.z");
    std::string text = readFile(dir + "dgram_01.txt");
    ASSERT_FALSE(text.empty());
    text.pop_back(); // the trailing zero byte

    LoopbackPeer peer;
    BasicClient client;
    const sockaddr_in client_addr = connectToPeer(client, peer);

    // Nothing awaited: the bytes are read as text, up to their first zero byte if any.
    ASSERT_TRUE(peer.sendTo(z, client_addr));
    EXPECT_EQ(recvWithin(client), static_cast<int>(z.size()));
    // The compressed bytes themselves are the text here; the client must not inflate while level 0
    // is in force and no level is awaited.
    EXPECT_NE(std::string(client.message()), text);
    EXPECT_EQ(client.compressionLevel(), 0);

    // Awaiting a level does not switch anything yet: the current level stays 0 until a datagram
    // confirms it.
    client.awaitCompression(6);
    EXPECT_EQ(client.awaitedCompression(), 6);
    // Plain messages still arrive plain, and so does a zlib stream cut short on the way.
    ASSERT_TRUE(peer.sendTo(std::string("(ok eye on)\0", 12), client_addr));
    EXPECT_EQ(recvWithin(client), 12);
    EXPECT_STREQ(client.message(), "(ok eye on)");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(peer.sendTo(z.substr(0, z.size() / 2), client_addr));
    EXPECT_EQ(recvWithin(client), static_cast<int>(z.size() / 2));
    // Half a stream is tried, reported as truncated and then delivered as received, so the result
    // is still the datagram's size. The wait outlasts this failure, as the whole datagram below
    // still confirms level 6.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "***ERROR*** GZDecompressor::decompress() truncated data\n");
    EXPECT_EQ(client.compressionLevel(), 0);

    // A whole compressed message: both directions switch to the awaited level.
    ASSERT_TRUE(peer.sendTo(z, client_addr));
    EXPECT_EQ(recvWithin(client), static_cast<int>(z.size()));
    EXPECT_EQ(std::string(client.message()), text);
    EXPECT_EQ(client.compressionLevel(), 6);
    // 0 means that no level is awaited any more.
    EXPECT_EQ(client.awaitedCompression(), 0);
    client.sendMessage("(done)");
    std::string data;
    ASSERT_TRUE(peer.receive(&data));
    std::string inflated;
    brela::GZDecompressor().decompress(data.data(), static_cast<int>(data.size()), inflated);
    EXPECT_EQ(inflated, std::string("(done)\0", 7));

    // An explicit level ends the wait too.
    BasicClient other;
    other.awaitCompression(3);
    // Level 0 is already in force, yet setting it still clears the awaited 3.
    other.setCompressionLevel(0);
    EXPECT_EQ(other.awaitedCompression(), 0);
}

// Sync-flushed zlib data carries no checksum: a stream made or spoilt on the way may inflate
// whole. Only a text of the server's shape confirms an awaited level, and a new connection
// starts plain whatever the old one did.
TEST_F(BasicClientTest, OnlyAServerTextConfirmsAndANewConnectionStartsPlain)
{
    using namespace std::string_literals;
    struct Case
    {
        std::string inflated;
        bool confirms;
    };
    // To confirm, the text must start with a parenthesis, hold no control byte such as \x01, close
    // its parentheses exactly at the end and carry the zero byte. Parentheses inside quotes are
    // not counted, so "a (b" in the hear message does no harm, and a newline after the last
    // parenthesis is accepted.
    const Case cases[] = {
        {"\x01\x7f(ok)\0"s, false},
        {"(ok eye \x01on)\0"s, false},
        {"see_global 1\0"s, false},
        {"(ok eye on))\0"s, false},
        {"(ok eye on) (x)\0"s, false},
        {"((ok eye on)\0"s, false},
        {"(ok eye on)"s, false}, // no zero byte: not the server's
        {"(hear 5 referee \"a (b\")\0"s, true},
        {"(ok compression 6)\n\0"s, true},
    };
    LoopbackPeer peer;
    BasicClient client;
    const sockaddr_in client_addr = connectToPeer(client, peer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inflated);
        std::string z;
        brela::GZCompressor(6).compress(c.inflated.data(), static_cast<int>(c.inflated.size()), z);
        // A confirming case leaves level 6 behind, so the level is reset for the next one. This
        // must come before awaitCompression, because setting a level ends a wait.
        client.setCompressionLevel(0);
        client.awaitCompression(6);
        ASSERT_TRUE(peer.sendTo(z, client_addr));
        // Output is captured to keep the test log quiet; its text is not part of the check.
        testing::internal::CaptureStderr();
        EXPECT_EQ(recvWithin(client), static_cast<int>(z.size()));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(client.compressionLevel(), c.confirms ? 6 : 0);
    }
    // The last case confirms, so the client is compressing at this point. Without that the new
    // connection below would prove nothing.
    ASSERT_EQ(client.compressionLevel(), 6);

    LoopbackPeer second;
    // The check inside connectToPeer that "(init)" sends 7 bytes already needs the level to be
    // back at 0.
    connectToPeer(client, second);
    EXPECT_EQ(client.compressionLevel(), 0);
    client.sendMessage("(init (version 13))");
    std::string data;
    ASSERT_TRUE(second.receive(&data));
    EXPECT_EQ(data, std::string("(init (version 13))\0", 20));
}

// select() cannot wait on a descriptor at or above FD_SETSIZE: a program with many files open
// would never hear the server.
TEST_F(BasicClientTest, ASocketAboveTheSelectLimitIsWaitedOnLikeAnyOther)
{
    std::vector<int> fillers;
    for (;;) {
        // dup returns the lowest free descriptor, so repeating it fills the table from below with
        // no gaps. It stops at the process limit or once a descriptor has reached FD_SETSIZE.
        const int fd = ::dup(0);
        if (fd < 0) {
            break;
        }
        fillers.push_back(fd);
        if (fd >= FD_SETSIZE) {
            break;
        }
    }
    // every lower descriptor is taken, so the sockets get numbers above the limit
    const bool high = !fillers.empty() && fillers.back() >= FD_SETSIZE;
    LoopbackPeer peer;
    BasicClient client;
    ScriptedAgent agent(&client);
    agent.on_start = [&] {
        return client.connectTo("127.0.0.1", peer.port(), 50) && client.sendMessage("(init)") > 0;
    };
    agent.on_timeout = [&](int count, int) {
        // The first wait finds nothing and the answer is sent after it, so the next wait has to
        // notice the datagram by itself. If it does not, the second time-out ends the loop and the
        // missing "message" fails the comparison.
        if (count == 1) {
            std::string data;
            sockaddr_in from;
            ASSERT_TRUE(peer.receive(&data, &from));
            ASSERT_TRUE(peer.sendTo(std::string("(init ok)\0", 10), from));
        }
        else {
            client.setServerAlive(false);
        }
    };
    agent.on_message = [&] {
        while (client.recvMessage() > 0) {
            agent.events.push_back(client.message());
        }
        client.setServerAlive(false);
    };
    if (high) {
        client.run(&agent);
    }
    // The fillers are closed before the skip or the comparison can leave the test, so later tests
    // get their descriptors back.
    for (const int fd : fillers) {
        ::close(fd);
    }
    if (!high) {
        GTEST_SKIP() << "cannot open " << FD_SETSIZE << " descriptors here";
    }
    EXPECT_EQ(agent.events,
              (std::vector<std::string>{"start", "timeout 1 50", "message", "(init ok)", "exit"}));
}

TEST_F(BasicClientTest, OfflineLogRecordsReceivedMessages)
{
    const std::string path = tempPath("record.log");
    {
        LoopbackPeer peer;
        BasicClient client;
        const sockaddr_in client_addr = connectToPeer(client, peer);
        // An online client creates its log, but not the directories above it, so opening fails
        // here.
        EXPECT_FALSE(client.openOfflineLog(tempPath("missing_dir/x/record.log")));

        ASSERT_TRUE(peer.sendTo(std::string("(init ok)\0", 10), client_addr));
        ASSERT_EQ(recvWithin(client), 10);
        // Opening writes the message already held: "(init ok)" was received before the log existed
        // and still is its first line.
        ASSERT_TRUE(client.openOfflineLog(path));
        ASSERT_TRUE(peer.sendTo(std::string("(see_global 1)\0", 15), client_addr));
        ASSERT_EQ(recvWithin(client), 15);
        // Adds the "(think)" line, which marks a decision in the log without any datagram.
        client.printOfflineThink();
    } // the destructor flushes the log
    EXPECT_EQ(readFile(path), "(init ok)\n(see_global 1)\n(think)\n");
    std::remove(path.c_str());
}

TEST_F(BasicClientTest, OfflineReplaySkipsEmptyLinesAndEndsAtEndOfFile)
{
    // A captured session with an empty line before and after every message.
    std::ifstream in(brela_test::fixturePath("v13_synch_start.log"));
    ASSERT_TRUE(in.is_open());
    std::vector<std::string> expected;
    const std::string path = tempPath("replay.log");
    {
        std::ofstream out(path);
        std::string line;
        out << "\n";
        while (std::getline(in, line)) {
            // The capture may hold empty lines of its own; they are copied to the file but not
            // expected back.
            if (!line.empty()) {
                expected.push_back(line);
            }
            out << line << "\n\n";
        }
    }
    ASSERT_FALSE(expected.empty());

    BasicClient client(BasicClient::OFFLINE);
    // An offline client opens the log for reading, so a file that does not exist is a failure.
    EXPECT_FALSE(client.openOfflineLog(tempPath("no_such_file.log")));
    ScriptedAgent agent(&client);
    std::vector<std::string> replayed;
    agent.on_start_offline = [&] {
        // With no connection made, nothing else here marks the server alive for the loop. The end
        // of the file sets it back to false, which is checked after run().
        client.setServerAlive(true);
        return client.openOfflineLog(path);
    };
    agent.on_message_offline = [&] {
        const int n = client.recvMessage();
        // In a replay the result is the plain length of the line; no zero byte is counted, as a
        // received datagram would have it.
        EXPECT_EQ(n, static_cast<int>(std::strlen(client.message())));
        // A 0 is passed over, as it brings no message.
        if (n > 0) {
            replayed.push_back(client.message());
        }
    };
    client.run(&agent);

    EXPECT_EQ(replayed, expected);
    EXPECT_FALSE(client.isServerAlive());
    EXPECT_EQ(agent.events, (std::vector<std::string>{"start offline", "exit"}));
    std::remove(path.c_str());
}

TEST_F(BasicClientTest, FailedStartCallsExitTwice)
{
    for (const BasicClient::Mode mode : {BasicClient::ONLINE, BasicClient::OFFLINE}) {
        SCOPED_TRACE(mode);
        BasicClient client(mode);
        // Marked alive beforehand, so it must be the failed start, and not a dead server, that
        // keeps the loop from running.
        client.setServerAlive(true);
        ScriptedAgent agent(&client);
        agent.on_start = [] { return false; };
        agent.on_start_offline = [] { return false; };
        // A way out in case the loop is entered after all: it then ends, and the extra event fails
        // the comparison.
        agent.on_timeout = [&](int, int) { client.setServerAlive(false); };
        client.run(&agent);
        const std::string start = (mode == BasicClient::ONLINE ? "start" : "start offline");
        // A failed start gives two "exit" calls in both modes, so an agent's handleExit must bear
        // being called twice.
        EXPECT_EQ(agent.events, (std::vector<std::string>{start, "exit", "exit"}));
    }
}

TEST_F(BasicClientTest, TimeoutsSumNominalIntervalsAndRestartAfterAMessage)
{
    LoopbackPeer peer;
    BasicClient client;
    ScriptedAgent agent(&client);
    agent.on_start = [&] {
        return client.connectTo("127.0.0.1", peer.port(), 20) && client.sendMessage("(init)") > 0;
    };
    bool answered = false;
    agent.on_timeout = [&](int count, int) {
        // The third time-out sends the one reply; after that the second time-out of the new count
        // ends the loop.
        if (!answered && count == 3) {
            std::string data;
            sockaddr_in from;
            ASSERT_TRUE(peer.receive(&data, &from));
            ASSERT_TRUE(peer.sendTo(std::string("(init ok)\0", 10), from));
            answered = true;
        }
        else if (answered && count == 2) {
            client.setServerAlive(false);
        }
    };
    agent.on_message = [&] {
        int n;
        while ((n = client.recvMessage()) > 0) {
            agent.events.push_back(client.message());
        }
    };
    client.run(&agent);

    // The sums are multiples of the 20 ms interval, not measured time, so the numbers hold on a
    // slow machine too. The message resets both the count and the sum, so 20 follows 60.
    EXPECT_EQ(agent.events, (std::vector<std::string>{"start", "timeout 1 20", "timeout 2 40",
                                                      "timeout 3 60", "message", "(init ok)",
                                                      "timeout 1 20", "timeout 2 40", "exit"}));
}

TEST_F(BasicClientTest, IntervalChangedByTheAgentAppliesToTheNextWait)
{
    LoopbackPeer peer;
    BasicClient client;
    ScriptedAgent agent(&client);
    agent.on_start = [&] { return client.connectTo("127.0.0.1", peer.port(), 10); };
    agent.on_timeout = [&](int count, int) {
        // The time-out being handled still reports the 10 ms it waited; the following ones add 30
        // each, which gives 10, 40 and 70.
        client.setIntervalMSec(30);
        if (count == 3) {
            client.setServerAlive(false);
        }
    };
    client.run(&agent);
    EXPECT_EQ(agent.events, (std::vector<std::string>{"start", "timeout 1 10", "timeout 2 40",
                                                      "timeout 3 70", "exit"}));
}

TEST_F(BasicClientTest, StopRequestedInsideAHandlerEndsTheLoop)
{
    LoopbackPeer peer;
    BasicClient client;
    ScriptedAgent agent(&client);
    agent.on_start = [&] { return client.connectTo("127.0.0.1", peer.port(), 10); };
    agent.on_timeout = [&](int, int) { BasicClient::requestStop(); };
    client.run(&agent);
    EXPECT_EQ(agent.events, (std::vector<std::string>{"start", "timeout 1 10", "exit"}));
    // A stop leaves the server marked alive, so a caller can tell it from a lost server.
    EXPECT_TRUE(client.isServerAlive());
    EXPECT_TRUE(BasicClient::stopRequested());
}

// requestStop() runs inside a signal handler here, so it must stay limited to work that is allowed
// there, such as setting a flag.
void stopHandler(int)
{
    BasicClient::requestStop();
}

// An empty handler still matters: with it installed, SIGALRM interrupts the wait with EINTR,
// whereas the default action would end the process.
void idleHandler(int) {}

TEST_F(BasicClientTest, SignalDuringTheWaitEndsTheLoopPromptly)
{
    struct Case
    {
        const char* name;
        void (*handler)(int);
        //! the agent's handleInterrupt(): none (the default), or one that takes the
        //! interruption and ends the session, as an embedding interpreter's would
        bool agent_takes;
        std::string error;
        std::vector<std::string> events;
    };
    const std::vector<std::string> start_exit = {"start", "exit"};
    const Case cases[] = {
        {"stop requested", stopHandler, false, "", start_exit},
        // Without the stop request an interrupted wait stays a failure of the wait.
        {"no stop requested", idleHandler, false,
         "poll: " + std::string(std::strerror(EINTR)) + "\n", start_exit},
        {"the agent takes it", idleHandler, true, "", {"start", "interrupt", "exit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture clears the request around the whole test, but the first case sets it, and
        // the cases after it must start without one.
        BasicClient::clearStopRequest();

        struct sigaction action;
        std::memset(&action, 0, sizeof(action));
        action.sa_handler = c.handler;
        sigemptyset(&action.sa_mask);
        struct sigaction saved;
        // The former action is kept in saved so that it can be put back after the case.
        ASSERT_EQ(::sigaction(SIGALRM, &action, &saved), 0);

        LoopbackPeer silent;
        BasicClient client;
        ScriptedAgent agent(&client);
        // A long interval, so only the signal can end the wait early; the first time-out
        // ends the loop anyway, so a missed signal fails the test instead of hanging it.
        agent.on_start = [&] { return client.connectTo("127.0.0.1", silent.port(), 4000); };
        agent.on_timeout = [&](int, int) { client.setServerAlive(false); };
        if (c.agent_takes) {
            agent.on_interrupt = [&] {
                client.setServerAlive(false);
                return true;
            };
        }

        itimerval timer;
        std::memset(&timer, 0, sizeof(timer));
        // it_interval stays zero, so the timer fires once, after 50 ms, well inside the 4000 ms
        // wait.
        timer.it_value.tv_usec = 50 * 1000;
        testing::internal::CaptureStderr();
        const auto begin = std::chrono::steady_clock::now();
        ASSERT_EQ(::setitimer(ITIMER_REAL, &timer, nullptr), 0);
        client.run(&agent);
        const auto elapsed = std::chrono::steady_clock::now() - begin;
        const std::string error = testing::internal::GetCapturedStderr();

        // A zero timer disarms the alarm. This comes before the old action is restored, because a
        // late SIGALRM under the default action would end the test program.
        std::memset(&timer, 0, sizeof(timer));
        ::setitimer(ITIMER_REAL, &timer, nullptr);
        ::sigaction(SIGALRM, &saved, nullptr);

        EXPECT_EQ(error, c.error);
        EXPECT_EQ(agent.events, c.events);
        // Half of the 4000 ms interval: a run this short shows that the signal cut the wait, with
        // plenty of slack for a busy machine.
        EXPECT_LT(elapsed, std::chrono::milliseconds(2000));
    }
}

} // namespace
