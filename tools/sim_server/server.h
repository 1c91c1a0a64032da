#ifndef SIM_SERVER_SERVER_H
#define SIM_SERVER_SERVER_H

#include "faults.h"
#include "match.h"
#include "options.h"
#include "params.h"
#include "protocol.h"
#include "rng.h"

#include <brela/gz/gzcompressor.h>

#include <netinet/in.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace simserver {

/*!
  \brief the server loop: the sockets, registration, compression, the match clock and the
  reasons to stop.

  Registration arrives on the configured port; the reply and everything after it come from a
  socket of their own, as the real server does, so the trainer must follow the port. Player
  clients, when asked for, register the same way on a port of their own and only listen: they
  hear the trainer's says.
*/
class Server : public MatchEvents
{
private:
    using Clock = std::chrono::steady_clock;

    Options M_opts;
    std::uint32_t M_seed;
    Rng M_rng;
    ParamSet M_sparam;
    ParamSet M_pparam;
    std::vector<PlayerTypeValues> M_types;
    std::unique_ptr<Match> M_match;       //!< a new one after a restart
    std::unique_ptr<Protocol> M_protocol; //!< exists once a trainer has registered
    std::unique_ptr<Faults> M_faults;     //!< exists when faults were asked for
    bool M_faults_on = false;             //!< the registration messages are never touched

    int M_init_fd = -1;
    int M_trainer_fd = -1;
    int M_port = 0;
    sockaddr_in M_trainer_addr;

    //! a registered player client: it only listens
    struct PlayerClient
    {
        int fd;
        sockaddr_in addr;
    };
    int M_player_init_fd = -1; //!< with --player-port
    int M_player_port = 0;
    std::vector<PlayerClient> M_players;
    int M_player_count[2] = {0, 0}; //!< registered on each side (left, right)

    int M_compression = 0;
    std::unique_ptr<brela::GZCompressor> M_compressor;
    std::unique_ptr<brela::GZDecompressor> M_decompressor;

    std::ofstream M_log;

    // buffers kept across cycles
    std::string M_out;
    std::string M_packet;
    std::string M_compressed;
    std::string M_inflated;
    std::vector<char> M_recv_buf;

    Clock::time_point M_start;
    Clock::time_point M_last_heard;
    Clock::time_point M_next_step; //!< without synchronous mode
    Clock::time_point M_think_sent;
    bool M_done = false;
    bool M_paused = false;
    bool M_pause_done = false;
    Clock::time_point M_pause_end;
    bool M_restart_done = false;
    bool M_restarted = false; //!< no trainer since the restart
    bool M_died = false;      //!< --die-at was reached
    std::string M_stop_reason;

public:
    explicit Server(const Options& opts);
    ~Server() override;

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    //! runs until a reason to stop; the process's exit status
    int run();

    void refereeSays(const std::string& mode_text) override;
    void note(const std::string& event) override;

private:
    bool setUp();
    void receiveOnInitPort();
    void receiveFromTrainer();
    void receiveOnPlayerPort();
    void registerPlayer(const std::string& team, double version, const sockaddr_in& from);
    void forgetPlayers();
    bool dead() const;
    void discardIncoming(int fd);
    void endPause(Clock::time_point now);
    void restart();
    std::unique_ptr<Match> newMatch();
    void registerTrainer(double version, const sockaddr_in& from);
    void handleCommand(const char* data, int size);
    void advance();
    void sendCycleMessages();
    void sendToTrainer(const std::string& text);
    void sendToPlayers(const std::string& text);
    void sendOnInitPort(const std::string& text, const sockaddr_in& to, int fd = -1);
    void setCompression(int level);
    bool timeToStop(Clock::time_point now);
    Clock::time_point nextDeadline(Clock::time_point now) const;
};

} // namespace simserver

#endif
