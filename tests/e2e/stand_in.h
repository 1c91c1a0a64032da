// The stand-in simulator run as a program on ports of its choosing, and a bare client of it on
// loopback UDP. Every wait bounded; the program is killed when the object goes away.

#ifndef BRELA_TESTS_E2E_STAND_IN_H
#define BRELA_TESTS_E2E_STAND_IN_H

#include "../loopback_peer.h"
#include "../test_support.h"
#include "programs.h"
#include "trainer_process.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace e2e {

/*
  The stand-in simulator started with args, which say "--port 0" so that it takes a free port
  and announces it; with "--player-port 0" among them it does the same for its players' port.
  A port it has not announced within timeout_msec stays 0.
*/
struct StandIn
{
    TrainerProcess process;
    int port = 0;
    int player_port = 0;

    explicit StandIn(const std::vector<std::string>& args, int timeout_msec = 5000)
        : process(simProgram(), args)
    {
        port = announcedPort(process, timeout_msec);
        if (std::find(args.begin(), args.end(), "--player-port") == args.end()) {
            return;
        }
        // announced on a line of its own after the first
        const std::string head = "sim_server: player port ";
        waitUntil(
            [this, &head] {
                for (const std::string& line : process.outLines()) {
                    if (brela_test::startsWith(line, head)) {
                        player_port = std::atoi(line.c_str() + head.size());
                    }
                }
                return player_port > 0 || process.wait(0);
            },
            timeout_msec);
    }
};

//! a client of the stand-in that sends texts with their zero byte and reads what comes back,
//! following the stand-in to the port it answers from
class StandInClient
{
private:
    LoopbackPeer M_socket;
    sockaddr_in M_server;

public:
    explicit StandInClient(int port)
        : M_server(LoopbackPeer::loopback(port))
    {}

    void send(const std::string& text) { M_socket.sendTo(text + '\0', M_server); }

    //! the next datagram, byte for byte; false after timeout_msec of silence
    bool receive(std::string& bytes, int timeout_msec)
    {
        sockaddr_in from;
        if (!M_socket.receive(&bytes, &from, timeout_msec)) {
            return false;
        }
        M_server.sin_port = from.sin_port;
        return true;
    }
};

} // namespace e2e

#endif
