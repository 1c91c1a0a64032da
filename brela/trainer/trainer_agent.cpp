// Registration, dispatch, game clock, think/done and liveness of the trainer. The handlers
// of the world and parameter messages are in trainer_agent_world.cpp.

#include <brela/trainer/trainer_agent.h>

#include <brela/common/audio_memory.h>
#include <brela/common/basic_client.h>
#include <brela/common/server_param.h>
#include <brela/geom/angle_deg.h>
#include <brela/geom/vector_2d.h>
#include <brela/param/cmd_line_parser.h>
#include <brela/param/conf_file_parser.h>
#include <brela/param/param_map.h>
#include <brela/trainer/command_stream.h>
#include <brela/trainer/trainer_command.h>
#include <brela/util/version.h>

#include <boost/shared_ptr.hpp>

#include <climits>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace brela {

namespace {

template<std::size_t N>
inline bool startsWith(const char* msg, const char (&prefix)[N])
{
    return std::strncmp(msg, prefix, N - 1) == 0;
}

// A reply as logged: without the line break the real server ends some replies with.
struct Logged
{
    const char* msg;
};

std::ostream& operator<<(std::ostream& os, const Logged& logged)
{
    std::size_t len = std::strlen(logged.msg);
    while (len > 0 && (logged.msg[len - 1] == '\n' || logged.msg[len - 1] == '\r')) {
        --len;
    }
    return os.write(logged.msg, static_cast<std::streamsize>(len));
}

} // namespace

namespace {

/*
  "(%127s %ld " on the form every server message has, "(name 123 ...": a name of at most 127
  characters other than blanks, one space and up to 18 digits. The format would read the same
  number from it; anything else is left to the format. Each view and each heard message comes
  through here, and sscanf costs more than the rest of the dispatch.
*/
bool readPlainCycle(const char* msg, long* cycle)
{
    if (*msg != '(') {
        return false;
    }
    const char* p = msg + 1;
    const char* const name = p;
    while (*p > ' ' && *p != 0x7f && p - name < 128) {
        ++p;
    }
    if (p == name || p - name > 127 || *p != ' ') {
        return false;
    }
    ++p;
    const char* const digits = p;
    long value = 0;
    while (*p >= '0' && *p <= '9' && p - digits < 18) {
        value = value * 10 + (*p - '0');
        ++p;
    }
    if (p == digits || (*p >= '0' && *p <= '9')) {
        return false;
    }
    *cycle = value;
    return true;
}

// Commands sent plain while compression waits for its confirmation and sent again after it;
// more than this many means the request itself went missing, and they are not worth repeating.
const std::size_t MAX_UNCONFIRMED_COMMANDS = 32;

} // namespace

TrainerAgentImpl::TrainerAgentImpl()
    : think_received_(false)
    , server_cycle_stopped_(true)
    , eye_unconfirmed_(false)
    , thinks_since_eye_(0)
    , ear_required_(false)
    , ear_on_(false)
    , ear_unconfirmed_(false)
    , thinks_since_ear_(0)
    , registered_(false)
    , finished_(false)
    , match_over_(false)
    , unknown_end_cycle_(-1)
    , unknown_end_ear_asked_(false)
    , compression_requested_(0)
    , compression_confirmed_(false)
    , unconfirmed_commands_()
    , unconfirmed_overflow_(false)
    , done_unconfirmed_(false)
    , done_think_(0)
    , done_time_(-1, 0)
    , thinks_(0)
    , last_decision_time_(-1, 0)
    , current_time_(0, 0)
    , game_mode_()
    , visual_()
    , command_stream_(new CommandStream())
{}

TrainerAgentImpl::~TrainerAgentImpl() {}

void TrainerAgentImpl::updateCurrentTime(const long& new_time, bool by_see_global)
{
    if (!server_cycle_stopped_) {
        current_time_.assign(new_time, 0);
        return;
    }

    const long cycle = current_time_.cycle();
    if (new_time != cycle) {
        // A cycle read from the network may be LONG_MAX: no overflow in the next-cycle test.
        const bool next_cycle = (cycle < LONG_MAX && new_time == cycle + 1);
        if (!next_cycle) {
            std::cerr << "trainer: server cycle stopped mode:"
                      << " previous server time is incorrect?? " << current_time_ << " -> "
                      << new_time << std::endl;
        }
        current_time_.assign(new_time, 0);
    }
    else if (by_see_global) {
        current_time_.assign(cycle, current_time_.stopped() + 1);
    }
}

void TrainerAgentImpl::updateServerStatus()
{
    server_cycle_stopped_ = game_mode_.isServerCycleStoppedMode();
}

TrainerAgent::TrainerAgent()
    : SoccerAgent()
    , M_impl(new TrainerAgentImpl())
    , M_config()
    , M_worldmodel()
{
    // A trainer belongs to neither team and speaks every protocol version.
    M_worldmodel.init(NEUTRAL, 999);
    M_worldmodel.setAudioMemory(boost::shared_ptr<AudioMemory>(new AudioMemory()));
}

TrainerAgent::~TrainerAgent() {}

const GlobalVisualSensor& TrainerAgent::visualSensor() const
{
    return M_impl->visual_;
}

const GameTime& TrainerAgent::currentTime() const
{
    return M_impl->current_time_;
}

const GameMode& TrainerAgent::gameMode() const
{
    return M_impl->game_mode_;
}

bool TrainerAgent::registered() const
{
    return M_impl->registered_;
}

void TrainerAgent::addOptionGroup(ParamMap& group)
{
    M_option_groups.push_back(&group);
}

bool TrainerAgent::initImpl(CmdLineParser& cmd_parser)
{
    bool help = false;
    std::string config_file_path;

    ParamMap system_param_map("System options");
    system_param_map.add()("help", "", BoolSwitch(&help), "print help message.")(
        "trainer-config", "", &config_file_path, "specifies trainer config file.");

    ParamMap trainer_param_map("Trainer options");
    M_config.createParamMap(trainer_param_map);

    // The trainer's own settings, then the groups of a derived trainer in the order added.
    std::vector<ParamMap*> groups(1, &trainer_param_map);
    groups.insert(groups.end(), M_option_groups.begin(), M_option_groups.end());

    cmd_parser.parse(system_param_map);

    if (help) {
        std::cout << copyright() << std::endl;
        system_param_map.printHelp(std::cout, true);
        for (const ParamMap* group : groups) {
            group->printHelp(std::cout, true);
        }
        return false;
    }

    // Every source is read before refusing, so that one run reports every bad value.
    bool usable = true;
    if (!config_file_path.empty()) {
        ConfFileParser conf_parser(config_file_path, ":=", "");
        if (!conf_parser.parse(groups)) {
            std::cerr << "trainer: ***ERROR*** cannot read the configuration file ["
                      << config_file_path << "]: " << conf_parser.readError() << std::endl;
            usable = false;
        }
        if (conf_parser.rejected() > 0) {
            usable = false;
        }
    }

    // After the file, so that the command line overrides it.
    for (ParamMap* group : groups) {
        cmd_parser.parse(*group);
    }
    if (cmd_parser.rejected() > 0 || !usable) {
        // The default standing in for a rejected value is not what was asked for.
        return false;
    }

    // Written so that a NaN version is refused as well.
    const double version = M_config.version();
    const bool version_ok = (version >= 1.0 && version < 14.0);
    if (!version_ok) {
        std::cerr << "Unsupported client version: " << version << std::endl;
    }

    if (cmd_parser.failed()) {
        std::cerr << "trainer: ***WARNING*** detected unsupported options: ";
        cmd_parser.print(std::cerr);
        std::cerr << std::endl;
    }

    return version_ok;
}

bool TrainerAgent::handleStart()
{
    if (!M_client) {
        return false;
    }

    if (M_config.host().empty()) {
        std::cerr << "trainer: ***ERROR*** server host name is empty" << std::endl;
        setExitStatus(EXIT_STATUS_NO_SESSION);
        M_client->setServerAlive(false);
        return false;
    }

    const long interval_msec = ServerParam::i().simulatorStep();
    if (!M_client->connectTo(M_config.host().c_str(), M_config.port(), interval_msec)) {
        std::cerr << "trainer: ***ERROR*** failed to connect." << std::endl;
        setExitStatus(EXIT_STATUS_NO_SESSION);
        M_client->setServerAlive(false);
        return false;
    }

    sendInitCommand();
    return true;
}

void TrainerAgent::handleMessage()
{
    if (!M_client) {
        std::cerr << "TrainerAgent::handleMessage(). Client is not registered." << std::endl;
        return;
    }

    while (M_client->recvMessage() > 0) {
        // The client takes a compressed message as the confirmation of an awaited level.
        if (M_impl->compression_requested_ > 0 && M_client->compressionLevel() > 0) {
            std::cerr << "trainer: " << M_impl->current_time_ << " set compression level "
                      << M_client->compressionLevel()
                      << " (a compressed message came before the confirmation)" << std::endl;
            confirmCompression(M_client->compressionLevel());
        }
        parse(M_client->message());
    }

    if (M_impl->compression_confirmed_) {
        resendUnconfirmed();
    }

    if (M_impl->think_received_) {
        action();
        return;
    }

    // In synchronous mode the scenario acts only in answer to "(think)".
    if (ServerParam::i().synchMode()) {
        return;
    }

    if (M_impl->last_decision_time_ != M_impl->current_time_ &&
        M_impl->visual_.time() == M_impl->current_time_)
    {
        action();
    }
}

void TrainerAgent::handleTimeout(int /*timeout_count*/, int waited_msec)
{
    if (!M_client) {
        std::cerr << "TrainerAgent::handleTimeout(). Client is not registered." << std::endl;
        return;
    }

    // Widened: a large configured wait must not overflow into a negative limit.
    const long long limit_msec = static_cast<long long>(M_config.serverWaitSeconds()) * 1000LL;
    if (static_cast<long long>(waited_msec) > limit_msec) {
        // Silence instead of a registration is a failure. After one, the referee's calls tell a
        // server that ended its match from one that was lost; without them nobody can tell.
        TrainerAgentImpl& impl = *M_impl;
        if (!impl.registered_) {
            std::cerr << "trainer: ***ERROR*** no server answered the registration at "
                      << M_config.host() << ":" << M_config.port() << " within "
                      << M_config.serverWaitSeconds() << " s" << std::endl;
            setExitStatus(EXIT_STATUS_NO_SESSION);
        }
        else if (!impl.match_over_ && impl.ear_on_ && !impl.ear_unconfirmed_) {
            std::cerr << "trainer: ***ERROR*** the server fell silent at cycle "
                      << impl.current_time_.cycle() << " before the end of the match" << std::endl;
            setExitStatus(EXIT_STATUS_SERVER_LOST);
        }
        else if (!impl.match_over_) {
            impl.unknown_end_cycle_ = impl.current_time_.cycle();
            impl.unknown_end_ear_asked_ = impl.ear_on_;
        }
        M_client->setServerAlive(false);
        return;
    }

    // A whole empty interval after "(eye on)": the request or its reply was lost, and without
    // views the scenario would never act.
    if (M_impl->eye_unconfirmed_) {
        doEye(true);
    }
    if (M_impl->ear_unconfirmed_) {
        doEar(true);
    }
}

void TrainerAgent::handleExit()
{
    finalize();
}

void TrainerAgent::finalize()
{
    if (M_client && M_client->isServerAlive()) {
        sendByeCommand();
    }
    // The loop ends the agent twice after a failed start, and a program may end it once more.
    if (!M_impl->finished_) {
        M_impl->finished_ = true;
        std::cerr << "trainer: finished." << std::endl;
        // last, so that a script reading the last line learns that the status cannot say
        if (M_impl->unknown_end_cycle_ >= 0) {
            std::cerr << "trainer: the server fell silent at cycle " << M_impl->unknown_end_cycle_
                      << "; with the ear "
                      << (M_impl->unknown_end_ear_asked_ ? "unconfirmed" : "off")
                      << ", whether the match had ended is not known" << std::endl;
        }
    }
}

bool TrainerAgent::sendCommand(const TrainerCommand& com)
{
    CommandStream& os = *M_impl->command_stream_;
    os.restart();
    com.toStr(os);
    const std::size_t len = os.length();
    const char* const text = os.text();

    if (len == 0) {
        return false;
    }

    const bool done = (len == 6 && std::memcmp(text, "(done)", 6) == 0);
    // Its log line is flushed with the step's other lines, before the client loop waits.
    if (M_client && M_client->sendMessage(text) > 0) {
        if (!done) {
            std::cout << "OK send command [";
            std::cout.write(text, static_cast<std::streamsize>(len)) << "]\n";
        }
        // Sent plain while the server may already compress: it may have been dropped.
        if (M_impl->compression_requested_ > 0 && M_client->compressionLevel() == 0) {
            if (done) {
                M_impl->done_unconfirmed_ = true;
                M_impl->done_think_ = M_impl->thinks_;
                M_impl->done_time_ = M_impl->current_time_;
            }
            else if (M_impl->unconfirmed_commands_.size() < MAX_UNCONFIRMED_COMMANDS) {
                M_impl->unconfirmed_commands_.push_back(std::string(text, len));
            }
            else {
                M_impl->unconfirmed_overflow_ = true;
            }
        }
        return true;
    }

    std::cout << "failed to send command [";
    std::cout.write(text, static_cast<std::streamsize>(len)) << "]\n";
    return false;
}

void TrainerAgent::sendInitCommand()
{
    if (!M_client || !M_client->isServerAlive()) {
        std::cerr << "trainer: server is not alive" << std::endl;
        return;
    }

    if (sendCommand(TrainerInitCommand(M_config.version()))) {
        std::cerr << "trainer: send init" << std::endl;
    }
    else {
        std::cerr << "trainer: Failed to init...\nExit." << std::endl;
        setExitStatus(EXIT_STATUS_NO_SESSION);
        M_client->setServerAlive(false);
    }
}

void TrainerAgent::sendByeCommand()
{
    // The trainer protocol has no goodbye message: ending the loop is enough.
    if (M_client) {
        M_client->setServerAlive(false);
    }
}

void TrainerAgent::parse(const char* msg)
{
    if (!msg) {
        return;
    }

    // The global view is "(see_global " from version 7 on and "(see " before. No server sends
    // the other head to this version, and the sensor would misread its form: it stays unsupported.
    const bool global_view =
        M_config.version() >= 7.0 ? startsWith(msg, "(see_global ") : startsWith(msg, "(see ");
    if (global_view) {
        analyzeSeeGlobal(msg);
    }
    else if (startsWith(msg, "(hear ")) {
        analyzeHear(msg);
    }
    else if (startsWith(msg, "(think)")) {
        M_impl->think_received_ = true;
        ++M_impl->thinks_;
    }
    else if (startsWith(msg, "(change_player_type ")) {
        analyzeChangePlayerType(msg);
    }
    else if (startsWith(msg, "(player_type ")) {
        analyzePlayerType(msg);
    }
    else if (startsWith(msg, "(player_param ")) {
        analyzePlayerParam(msg);
    }
    else if (startsWith(msg, "(server_param ")) {
        analyzeServerParam(msg);
    }
    else if (startsWith(msg, "(ok ")) {
        analyzeOK(msg);
    }
    else if (startsWith(msg, "(error ")) {
        analyzeError(msg);
    }
    else if (startsWith(msg, "(warning ")) {
        analyzeWarning(msg);
    }
    else if (startsWith(msg, "(score ")) {
        std::cerr << "trainer: " << M_impl->current_time_ << " recv score " << msg << std::endl;
    }
    else if (startsWith(msg, "(init ") || startsWith(msg, "(reconnect ")) {
        analyzeInit(msg);
    }
    else {
        std::cerr << "trainer:" << M_impl->current_time_ << " received unsupported Message : ["
                  << msg << "]" << std::endl;
    }
}

void TrainerAgent::analyzeInit(const char* msg)
{
    // A reconnect reply ends the program too: the trainer cannot take over a session.
    if (!startsWith(msg, "(init ok)")) {
        std::cerr << "trainer: Failed to init trainer.. init reply message=[" << msg << "]"
                  << std::endl;
        if (!M_impl->registered_) {
            setExitStatus(EXIT_STATUS_NO_SESSION);
        }
        if (M_client) {
            M_client->setServerAlive(false);
        }
        return;
    }
    M_impl->registered_ = true;

    if (M_config.useEye()) {
        doEye(true);
    }
    if (M_config.useEar() || M_impl->ear_required_) {
        doEar(true);
    }

    // Compression starts only once the server confirms it (analyzeOK).
    const int compression = M_config.compression();
    if (1 <= compression && compression <= 9 &&
        sendCommand(TrainerCompressionCommand(compression)) && M_client &&
        M_client->compressionLevel() == 0)
    {
        M_impl->compression_requested_ = compression;
        M_client->awaitCompression(compression);
    }

    if (M_client) {
        M_client->setIntervalMSec(ServerParam::i().simulatorStep());
    }
}

bool TrainerAgent::analyzeCycle(const char* msg, bool by_see_global)
{
    char name[128];
    long cycle = 0;

    const bool read = readPlainCycle(msg, &cycle) ||
                      std::sscanf(msg, "(%127s %ld ", name, &cycle) == 2 ||
                      std::sscanf(msg, "(hear (%127[^()]) %ld ", name, &cycle) == 2 ||
                      std::sscanf(msg, "(hear %127s %ld ", name, &cycle) == 2;
    // the clock and the world model count on from the cycle; a server's cycle is never
    // negative and far below INT_MAX, and a huge one would overflow that counting
    if (!read || cycle < 0 || cycle > INT_MAX) {
        std::cerr << "trainer: time parse error msg=[" << msg << "]" << std::endl;
        return false;
    }

    M_impl->updateCurrentTime(cycle, by_see_global);
    return true;
}

void TrainerAgent::analyzeOK(const char* msg)
{
    const GameTime& now = M_impl->current_time_;

    if (startsWith(msg, "(ok look ")) {
        std::cout << "trainer: " << now << " recv (ok look ..." << '\n';
    }
    else if (startsWith(msg, "(ok check_ball ")) {
        std::cout << "trainer: " << now << " recv (ok check_ball ..." << '\n';
    }
    else if (startsWith(msg, "(ok compression ")) {
        // read wide: %d would wrap a number beyond int onto a valid level
        long level = 0;
        if (std::sscanf(msg, "(ok compression %ld)", &level) == 1 && level >= INT_MIN &&
            level <= INT_MAX) {
            std::cerr << "trainer: " << now << " set compression level " << level << '\n';
            if (M_client) {
                M_client->setCompressionLevel(static_cast<int>(level));
                confirmCompression(M_client->compressionLevel());
            }
        }
    }
    else if (startsWith(msg, "(ok eye ") || startsWith(msg, "(ok ear ")) {
        std::cout << "trainer: " << now << " recv " << Logged{msg} << '\n';
        if (startsWith(msg, "(ok eye on)")) {
            M_impl->eye_unconfirmed_ = false;
        }
        if (startsWith(msg, "(ok ear on)")) {
            M_impl->ear_unconfirmed_ = false;
        }
    }
    else if (startsWith(msg, "(ok team_names ")) {
        std::cout << "trainer: " << now << " recv " << Logged{msg} << '\n';
        analyzeTeamNames(msg);
    }
    else if (startsWith(msg, "(ok change_player_type ")) {
        // The server confirms the trainer's own type change only in this reply.
        std::cout << "trainer: " << now << " recv " << Logged{msg} << '\n';
        analyzeChangePlayerType(msg);
    }
    else {
        std::cout << "trainer: " << now << " recv " << Logged{msg} << '\n';
    }
}

void TrainerAgent::confirmCompression(int level)
{
    if (M_impl->compression_requested_ <= 0) {
        return;
    }
    M_impl->compression_requested_ = 0;
    // Compressed, the server dropped whatever went out plain since the request.
    M_impl->compression_confirmed_ = level > 0;
    if (!M_impl->compression_confirmed_) {
        M_impl->unconfirmed_commands_.clear();
        M_impl->done_unconfirmed_ = false;
    }
}

void TrainerAgent::resendUnconfirmed()
{
    TrainerAgentImpl& impl = *M_impl;
    impl.compression_confirmed_ = false;

    if (!impl.unconfirmed_overflow_ && M_client) {
        for (const std::string& command : impl.unconfirmed_commands_) {
            if (M_client->sendMessage(command.c_str()) > 0) {
                std::cout << "OK resend command [" << command << "]\n";
            }
            else {
                std::cout << "failed to send command [" << command << "]\n";
            }
        }
        // In synchronous mode the server waits for a "(done)" until it gives up on it and
        // thinks again. A dropped one is sent again while it still answers the latest think;
        // once the server has moved on (a think or a view of a later time has arrived) it
        // would answer the new think before the trainer has seen it, and the new think gets
        // its own "(done)".
        if (impl.done_unconfirmed_ && impl.done_think_ == impl.thinks_ &&
            impl.done_time_ == impl.current_time_)
        {
            M_client->sendMessage("(done)");
        }
    }

    impl.unconfirmed_commands_.clear();
    impl.unconfirmed_overflow_ = false;
    impl.done_unconfirmed_ = false;
}

void TrainerAgent::analyzeError(const char* msg)
{
    std::cerr << "trainer: " << M_impl->current_time_ << " recv " << Logged{msg} << std::endl;
    // Before the registration was taken, an error is the server's refusal of it.
    if (!M_impl->registered_) {
        setExitStatus(EXIT_STATUS_NO_SESSION);
        if (M_client) {
            M_client->setServerAlive(false);
        }
    }
}

void TrainerAgent::analyzeWarning(const char* msg)
{
    std::cerr << "trainer: " << M_impl->current_time_ << " recv " << Logged{msg} << std::endl;
}

void TrainerAgent::action()
{
    if (M_impl->last_decision_time_ != M_impl->current_time_) {
        actionImpl();
        M_impl->last_decision_time_ = M_impl->current_time_;
    }

    // After the scenario's commands, so that they reach the server within this think.
    if (M_impl->think_received_) {
        // The server applies "(eye on)" before the next cycle and answers at once, so a second
        // "(think)" without the reply or a view means the request or its reply was lost.
        if (M_impl->eye_unconfirmed_ && ++M_impl->thinks_since_eye_ >= 2) {
            doEye(true);
        }
        if (M_impl->ear_unconfirmed_ && ++M_impl->thinks_since_ear_ >= 2) {
            doEar(true);
        }
        sendCommand(TrainerDoneCommand());
        M_impl->think_received_ = false;
    }
}

bool TrainerAgent::doCheckBall()
{
    return sendCommand(TrainerCheckBallCommand());
}

bool TrainerAgent::doLook()
{
    return sendCommand(TrainerLookCommand());
}

bool TrainerAgent::doTeamNames()
{
    return sendCommand(TrainerTeamNamesCommand());
}

bool TrainerAgent::doEye(bool on)
{
    // UDP may lose the request: "(eye on)" is repeated until confirmed (handleTimeout, action)
    M_impl->eye_unconfirmed_ = on;
    M_impl->thinks_since_eye_ = 0;
    return sendCommand(TrainerEyeCommand(on));
}

bool TrainerAgent::doEar(bool on)
{
    // repeated until confirmed, as "(eye on)" is: without it a drill never hears the referee
    M_impl->ear_on_ = on;
    M_impl->ear_unconfirmed_ = on;
    M_impl->thinks_since_ear_ = 0;
    return sendCommand(TrainerEarCommand(on));
}

void TrainerAgent::requireEar()
{
    M_impl->ear_required_ = true;
}

void TrainerAgent::handleRefereeCall(const GameMode& /*mode*/, const GameTime& /*time*/) {}

bool TrainerAgent::doKickOff()
{
    return sendCommand(TrainerKickOffCommand());
}

bool TrainerAgent::doMoveBall(const Vector2D& pos, const Vector2D& vel)
{
    return sendCommand(TrainerMoveBallCommand(pos, vel));
}

bool TrainerAgent::doMovePlayer(const std::string& teamname, int unum, const Vector2D& pos)
{
    return sendCommand(TrainerMovePlayerCommand(teamname, unum, pos));
}

bool TrainerAgent::doMovePlayer(const std::string& teamname, int unum, const Vector2D& pos,
                                const AngleDeg& angle)
{
    return sendCommand(TrainerMovePlayerCommand(teamname, unum, pos, angle));
}

bool TrainerAgent::doMovePlayer(const std::string& teamname, int unum, const Vector2D& pos,
                                const AngleDeg& angle, const Vector2D& vel)
{
    return sendCommand(TrainerMovePlayerCommand(teamname, unum, pos, angle, vel));
}

bool TrainerAgent::doRecover()
{
    return sendCommand(TrainerRecoverCommand());
}

bool TrainerAgent::doChangeMode(PlayMode mode)
{
    return sendCommand(TrainerChangeModeCommand(mode));
}

bool TrainerAgent::doChangePlayerType(const std::string& teamname, int unum, int type)
{
    return sendCommand(TrainerChangePlayerTypeCommand(teamname, unum, type));
}

bool TrainerAgent::doSay(const std::string& msg)
{
    return sendCommand(TrainerSayCommand(msg));
}

} // namespace brela
