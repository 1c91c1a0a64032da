#ifndef SIM_SERVER_PROTOCOL_H
#define SIM_SERVER_PROTOCOL_H

#include "match.h"
#include "params.h"

#include <string>
#include <vector>

namespace simserver {

/*!
  \brief the trainer's side of the protocol: reads its commands, applies them to the match and
  words the replies and the per-cycle messages the way the server does.
*/
class Protocol
{
public:
    //! what one command asks of the server loop
    struct Outcome
    {
        std::string hear;  //!< sent before the reply, when the trainer listens
        std::string reply; //!< empty: no reply
        bool said = false; //!< a say the players hear: coach_text, without its quotes
        std::string coach_text;
        bool done = false; //!< "(done)": the trainer has finished its cycle
        bool set_compression = false;
        int compression = 0; //!< the new level when set_compression
    };

private:
    Match& M_match;
    double M_version;
    std::size_t M_say_size; //!< say_coach_msg_size: the longest text that reaches the players
    bool M_eye = false;
    bool M_ear = false;

public:
    Protocol(Match& match, double version, std::size_t say_size = 128);

    double version() const { return M_version; }
    bool eye() const { return M_eye; }
    bool ear() const { return M_ear; }

    //! one command, as received, without its closing zero byte
    Outcome handle(const std::string& text);

    //! appends this cycle's view: "(see_global ...)", or "(see ...)" below version 7
    void appendView(std::string& out) const;

    //! "(hear referee CYCLE TEXT)": the referee's call of a play mode
    std::string refereeHear(const std::string& mode_text) const;

private:
    Outcome move(const std::vector<std::string>& tokens);
    Outcome changePlayerType(const std::vector<std::string>& tokens);
    Outcome say(const std::string& text);
};

/*!
  \brief reads "(init (version V))".
  \return false when the text is not such a command with a positive version
*/
bool parseInit(const std::string& text, double* version);

//! "(init ok)" and the parameter messages in the form of the given version (none below 7)
std::vector<std::string> registrationMessages(double version, const ParamSet& sparam,
                                              const ParamSet& pparam,
                                              const std::vector<PlayerTypeValues>& types);

/*!
  \brief reads a player client's "(init TEAM (version V))", with or without "(goalie)" after it.
  \return false when the text is not such a command with a positive version
*/
bool parsePlayerInit(const std::string& text, std::string* team, double* version);

//! "(hear CYCLE coach "TEXT")": what a player hears of the trainer's say
std::string coachHear(long cycle, const std::string& text);

//! splits a command into "(", ")" and words; a double-quoted text is one word
std::vector<std::string> tokenize(const std::string& text);

} // namespace simserver

#endif
