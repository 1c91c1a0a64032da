#ifndef SIM_SERVER_FAULTS_H
#define SIM_SERVER_FAULTS_H

#include "rng.h"

#include <brela/gz/gzcompressor.h>

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace simserver {

//! the kinds of garbage datagram, as bits of FaultOptions::garbage_kinds
enum GarbageKind
{
    GARBAGE_RANDOM = 1,    //!< random bytes, 1 to 512 of them
    GARBAGE_TRUNCATED = 2, //!< a datagram being sent, cut short
    GARBAGE_OVERSIZED = 4, //!< a global view of 8192 bytes or more
    GARBAGE_CORRUPT_Z = 8, //!< a compressed message with bytes flipped or cut
    GARBAGE_ALL = 15,
};

//! what may go wrong on the wire; all off by default
struct FaultOptions
{
    double drop = 0.0;      //!< chance of losing a datagram, either way
    double duplicate = 0.0; //!< chance of sending a datagram twice
    double reorder = 0.0;   //!< chance of holding a datagram back behind the next one
    double garbage = 0.0;   //!< chance of a garbage datagram after each one sent
    int garbage_kinds = GARBAGE_ALL;
    long pause_at = -1; //!< cycle at which the server falls silent; -1: never
    double pause_seconds = 0.0;
    long restart_at = -1; //!< cycle at which the server forgets the trainer; -1: never
    //! the first datagram to the trainer that begins with this text is lost; empty: none
    std::string drop_first;

    //! true when any fault was asked for
    bool any() const;
};

/*!
  \brief parses "random,truncated,oversized,corrupt-z" (any non-empty subset) into kind bits.
  \return false for an empty list or an unknown name
*/
bool parseGarbageKinds(const std::string& list, int* kinds);

/*!
  \brief the faults applied to the datagrams between the server and its trainer.

  It draws from a random stream of its own, so a match is the same with or without faults
  given the same seed, and only ever touches the traffic after registration.
*/
class Faults
{
public:
    struct Counts
    {
        long dropped = 0; //!< both ways
        long duplicated = 0;
        long reordered = 0;
        long garbage = 0;
        long in = 0;  //!< datagrams received from the trainer
        long out = 0; //!< datagrams the server meant to send to the trainer
    };

private:
    FaultOptions M_opts;
    Rng M_rng;
    Counts M_counts;

    bool M_first_dropped = false; //!< the datagram of drop_first has been lost

    std::string M_held; //!< the datagram held back to be sent after the next one
    bool M_holding = false;
    int M_held_copies = 0;

    std::string M_garbage;
    std::string M_plain;     //!< a message with its zero byte, to be compressed
    std::string M_last_view; //!< the last global view sent, as text
    std::unique_ptr<brela::GZCompressor> M_corrupter;

public:
    Faults(const FaultOptions& opts, std::uint32_t seed);
    ~Faults();

    Faults(const Faults&) = delete;
    Faults& operator=(const Faults&) = delete;

    const FaultOptions& options() const { return M_opts; }
    const Counts& counts() const { return M_counts; }

    /*!
      \brief sends one datagram to the trainer, or loses, repeats, delays it and adds garbage.
      \param text the message as text, without its zero byte
      \param wire the bytes as the trainer should get them (compressed or not)
    */
    void send(int fd, const sockaddr_in& to, const std::string& text, const std::string& wire);

    //! sends a datagram still held back; called when a new cycle begins
    void flush(int fd, const sockaddr_in& to);

    //! forgets a held datagram, for a trainer that is gone
    void forget();

    //! counts one datagram from the trainer; true when it is to be lost
    bool dropIncoming();

    //! "sim_server: faults dropped=.. duplicated=.. reordered=.. garbage=.. (in=.. out=..)"
    std::string summary() const;

private:
    bool chance(double rate);
    long between(long min, long max);
    void sendRaw(int fd, const sockaddr_in& to, const std::string& bytes);
    void makeGarbage(const std::string& text, const std::string& wire);
    void makeOversized();
};

} // namespace simserver

#endif
