// The agent of the trainer protocol: registration, dispatch of server messages, the game
// clock (with the server's stopped cycles), the synchronous think/done exchange and the
// supervision of a silent server. A scenario derives from it and implements actionImpl().

#ifndef BRELA_TRAINER_TRAINER_AGENT_H
#define BRELA_TRAINER_TRAINER_AGENT_H

#include <brela/coach/global_visual_sensor.h>
#include <brela/coach/global_world_model.h>
#include <brela/common/soccer_agent.h>
#include <brela/trainer/trainer_config.h>
#include <brela/util/game_mode.h>
#include <brela/util/game_time.h>
#include <brela/util/types.h>

#include <boost/scoped_ptr.hpp>

#include <string>
#include <vector>

namespace brela {

class AngleDeg;
class CommandStream;
class ParamMap;
class TrainerCommand;
class Vector2D;

/*!
  The trainer's private state. Fields are public so that the agent's two sources share it;
  nothing outside the agent holds one.
*/
struct TrainerAgentImpl
{
    //! a "(think)" arrived and has not been answered by "(done)" yet
    bool think_received_;
    //! the play mode is one in which the server does not advance its cycle counter
    bool server_cycle_stopped_;
    //! "(eye on)" was sent and neither its reply nor a global view has arrived since
    bool eye_unconfirmed_;
    //! "(think)" messages answered since the last "(eye on)"
    int thinks_since_eye_;
    //! a derived trainer needs the referee's calls whatever the configuration says
    bool ear_required_;
    //! the last ear request was "(ear on)"
    bool ear_on_;
    //! "(ear on)" was sent and neither its reply nor a referee message has arrived since
    bool ear_unconfirmed_;
    //! "(think)" messages answered since the last "(ear on)"
    int thinks_since_ear_;
    //! "(init ok)" has arrived: from then on silence and errors no longer mean a refusal
    bool registered_;
    //! "trainer: finished." has been written; it is written once per run
    bool finished_;
    //! the referee called time over
    bool match_over_;
    //! the cycle at which a silence ended the session while the match's end could not be
    //! known (the ear off or unconfirmed); -1: none. Said after "trainer: finished."
    long unknown_end_cycle_;
    //! that silence came with the ear asked for but never confirmed
    bool unknown_end_ear_asked_;

    //! the compression level asked for and not yet confirmed; 0: none
    int compression_requested_;
    //! compression was confirmed during the current drain: the server dropped the plain
    //! commands sent since the request, and they go out again once the drain is over
    bool compression_confirmed_;
    //! the commands sent plain since the request, "(done)" aside, in order
    std::vector<std::string> unconfirmed_commands_;
    //! more commands went out unconfirmed than are worth sending again
    bool unconfirmed_overflow_;
    //! a "(done)" went out plain since the request, answering the think counted by done_think_
    //! at done_time_
    bool done_unconfirmed_;
    long done_think_;
    GameTime done_time_;
    //! "(think)" messages received
    long thinks_;

    GameTime last_decision_time_;
    GameTime current_time_;
    GameMode game_mode_;
    GlobalVisualSensor visual_;

    //! the text stream every command is rendered into, kept from command to command
    boost::scoped_ptr<CommandStream> command_stream_;

    TrainerAgentImpl();
    ~TrainerAgentImpl();

    //! takes over a cycle read from a message; while the server's clock stands still,
    //! each global visual message of the same cycle counts one stopped step
    void updateCurrentTime(const long& new_time, bool by_see_global);

    //! the stopped-cycle flag follows game_mode_
    void updateServerStatus();
};

class TrainerAgent : public SoccerAgent
{
private:
    boost::scoped_ptr<TrainerAgentImpl> M_impl;
    TrainerConfig M_config;
    GlobalWorldModel M_worldmodel;
    //! the option groups of a derived trainer, not owned
    std::vector<ParamMap*> M_option_groups;

public:
    TrainerAgent();
    ~TrainerAgent() override;

    TrainerAgent(const TrainerAgent&) = delete;
    TrainerAgent& operator=(const TrainerAgent&) = delete;

    const TrainerConfig& config() const { return M_config; }
    const GlobalWorldModel& world() const { return M_worldmodel; }
    const GlobalVisualSensor& visualSensor() const;

    //! the game time as the trainer counts it: server cycle and stopped steps
    const GameTime& currentTime() const;
    //! the play mode as last announced by the referee
    const GameMode& gameMode() const;
    //! the server took the registration ("(init ok)")
    bool registered() const;

    // Each builds its command, sends it and returns whether it went out.
    bool doCheckBall();
    bool doLook();
    bool doTeamNames();
    bool doEye(bool on);
    bool doEar(bool on);
    bool doKickOff();
    //! an invalid vel moves the ball without giving it a velocity
    bool doMoveBall(const Vector2D& pos, const Vector2D& vel);
    bool doMovePlayer(const std::string& teamname, int unum, const Vector2D& pos);
    bool doMovePlayer(const std::string& teamname, int unum, const Vector2D& pos,
                      const AngleDeg& angle);
    //! with a velocity: (0, 0) stops the player where it is put (a move without one keeps it)
    bool doMovePlayer(const std::string& teamname, int unum, const Vector2D& pos,
                      const AngleDeg& angle, const Vector2D& vel);
    bool doRecover();
    bool doChangeMode(PlayMode mode);
    bool doChangePlayerType(const std::string& teamname, int unum, int type);
    bool doSay(const std::string& msg);

    /*!
      Ends the session: marks the server not alive when a client is bound and still counts
      it alive, then prints "trainer: finished." the first time only. Safe before init() and
      after the loop has ended (the loop's handleExit() has then printed the line already), so
      a program may call it after the loop, or when a termination signal stopped the run
      before the loop began.
    */
    void finalize();

    /*!
      Reads the options: help, the configuration file, then the command line, each into the
      trainer's own group and every group added with addOptionGroup(). A rejected value or an
      unreadable file, reported by the parsers, and an unsupported version refuse the start
      (exit status 1); an option that no group knows is a warning only.
    */
    bool initImpl(CmdLineParser& cmd_parser) override;
    //! connects to the configured server and sends the registration command; a connection
    //! that cannot be made sets exit status 2
    bool handleStart() override;
    //! drains the socket, dispatches each message, then lets the scenario act
    void handleMessage() override;
    /*!
      Declares the server dead once more than server_wait_seconds passed in silence. Before
      the registration was answered that is a failure (exit status 2); after it, with the ear
      on and confirmed, a silence before the referee's time over is a lost server (exit status
      3). With the ear off the trainer cannot tell the two apart: status 0, and a line after
      "trainer: finished." says so.
    */
    void handleTimeout(int timeout_count, int waited_msec) override;
    void handleExit() override;

protected:
    //! the scenario's decision step, called at most once per game time
    virtual void actionImpl() = 0;

    /*!
      Each play-mode call of the referee, after the agent has taken it into its own play mode
      and world: mode is the call itself (a catch and the free kick that follows it are two
      calls), time the game time it was heard at. Time over comes here too, before the loop
      ends. Nothing by default.
    */
    virtual void handleRefereeCall(const GameMode& mode, const GameTime& time);

    /*!
      Asks for the referee's calls ("(ear on)" after registration) whatever use_ear says;
      called before the run starts. Like "(eye on)", the request is repeated until the server
      confirms it.
    */
    void requireEar();

    /*!
      Adds an option group of a derived trainer. Called before TrainerAgent::initImpl() runs
      (from the derived constructor, or from its initImpl() before the base's), it makes the base
      read the configuration file and the command line into the group like into its own and list
      it in --help after its own, in the order added. The group must live as long as the agent.
    */
    void addOptionGroup(ParamMap& group);

    /*!
      Renders the command as a fresh text stream would, sends it and logs it. The log line ends
      with a line break but is not flushed: the client loop flushes standard output before it
      waits, so the lines of a step reach their file together.
    */
    bool sendCommand(const TrainerCommand& com);
    void sendInitCommand();
    void sendByeCommand();

    void parse(const char* msg);

    void analyzeInit(const char* msg);
    bool analyzeCycle(const char* msg, bool by_see_global);
    //! takes over a compression level the server has switched to, by its reply or by
    //! compressing a message
    void confirmCompression(int level);
    //! after a drain that confirmed compression: the commands the server dropped, again
    void resendUnconfirmed();
    void analyzeOK(const char* msg);
    void analyzeError(const char* msg);
    void analyzeWarning(const char* msg);

    void action();

    // Handlers of the messages that carry match and simulator information.
    void analyzeSeeGlobal(const char* msg);
    void analyzeHear(const char* msg);
    void analyzeHearReferee(const char* msg);
    void analyzeHearPlayer(const char* msg);
    void analyzeChangePlayerType(const char* msg);
    void analyzePlayerType(const char* msg);
    void analyzePlayerParam(const char* msg);
    void analyzeServerParam(const char* msg);
    void analyzeTeamNames(const char* msg);
};

} // namespace brela

#endif
