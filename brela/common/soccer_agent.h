// Base of every agent: the handlers through which the client loop drives it.

#ifndef BRELA_COMMON_SOCCER_AGENT_H
#define BRELA_COMMON_SOCCER_AGENT_H

// Derived agents reach the client and read their options through these.
#include <brela/common/basic_client.h>
#include <brela/param/cmd_line_parser.h>

namespace brela {

class SoccerAgent
{
public:
    /*!
      What a program's main returns for the agent's run, so that a script can tell a good run
      from a broken one. A termination signal is the program's own to report (1).
    */
    enum ExitStatus
    {
        EXIT_STATUS_NORMAL = 0,      //!< the session ran and ended as sessions end
        EXIT_STATUS_INIT_FAILED = 1, //!< help, or options the agent cannot run with
        EXIT_STATUS_OUTPUT_LOST = 1, //!< a result file the run was asked for was not written
        EXIT_STATUS_NO_SESSION = 2,  //!< no connection, a refused or unanswered registration
        //! the server fell silent before the referee ended the match (known with the ear on)
        EXIT_STATUS_SERVER_LOST = 3,
    };

protected:
    // Not owned; null until init().
    BasicClient* M_client;

private:
    int M_exit_status;

public:
    SoccerAgent();
    virtual ~SoccerAgent();

    // Prints the library banner, binds the agent to client and lets initImpl() read the
    // arguments. When initImpl() refuses, the client is marked not alive, the exit status
    // becomes EXIT_STATUS_INIT_FAILED and false is returned.
    bool init(BasicClient* client, int argc, const char* const* argv);

    //! the status for main to return once init() has refused or the client loop has ended
    int exitStatus() const { return M_exit_status; }

    // Registers and reads the agent's options; false stops the program before connecting.
    virtual bool initImpl(CmdLineParser& cmd_parser) = 0;
    // Connects through M_client and registers; false means the loop does not run.
    virtual bool handleStart() = 0;
    virtual bool handleStartOffline() { return true; }
    // Drains every waiting message (recvMessage() until it gives 0 or less).
    virtual void handleMessage() = 0;
    virtual void handleMessageOffline() {}
    // timeout_count empty intervals in a row, waited_msec their nominal sum; both restart
    // after any received datagram. Calling setServerAlive(false) on the client ends the loop.
    virtual void handleTimeout(int timeout_count, int waited_msec) = 0;
    // Called when the loop ends, and twice when the start fails: must tolerate a second call.
    virtual void handleExit() = 0;
    /*!
      A signal interrupted the online loop's wait while no stop was requested. True: the agent
      has dealt with it (an embedding interpreter runs its own signal handlers here) and the
      loop waits again, unless the agent ended it; false, the default: the loop ends with the
      wait's error line.
    */
    virtual bool handleInterrupt() { return false; }

protected:
    void setExitStatus(int status) { M_exit_status = status; }
};

} // namespace brela

#endif
