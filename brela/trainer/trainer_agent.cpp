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
#include <brela/trainer/trainer_command.h>
#include <brela/util/version.h>

#include <boost/shared_ptr.hpp>

#include <climits>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

namespace brela {

namespace {

template<std::size_t N>
inline bool startsWith(const char* msg, const char (&prefix)[N])
{
    return std::strncmp(msg, prefix, N - 1) == 0;
}

} // namespace

TrainerAgentImpl::TrainerAgentImpl()
    : think_received_(false)
    , server_cycle_stopped_(true)
    , eye_unconfirmed_(false)
    , thinks_since_eye_(0)
    , last_decision_time_(-1, 0)
    , current_time_(0, 0)
    , game_mode_()
    , visual_()
{}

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

bool TrainerAgent::initImpl(CmdLineParser& cmd_parser)
{
    bool help = false;
    std::string config_file_path;

    ParamMap system_param_map("System options");
    system_param_map.add()("help", "", BoolSwitch(&help), "print help message.")(
        "trainer-config", "", &config_file_path, "specifies trainer config file.");

    ParamMap trainer_param_map("Trainer options");
    M_config.createParamMap(trainer_param_map);

    cmd_parser.parse(system_param_map);

    if (help) {
        std::cout << copyright() << std::endl;
        system_param_map.printHelp(std::cout, true);
        trainer_param_map.printHelp(std::cout, true);
        return false;
    }

    if (!config_file_path.empty()) {
        ConfFileParser conf_parser(config_file_path, ":=", "");
        conf_parser.parse(trainer_param_map);
    }

    // After the file, so that the command line overrides it.
    cmd_parser.parse(trainer_param_map);

    // Written so that a NaN version is refused as well.
    const double version = M_config.version();
    if (!(version >= 1.0 && version < 14.0)) {
        std::cerr << "Unsupported client version: " << version << std::endl;
        return false;
    }

    return true;
}

bool TrainerAgent::handleStart()
{
    if (!M_client) {
        return false;
    }

    if (M_config.host().empty()) {
        std::cerr << "trainer: ***ERROR*** server host name is empty" << std::endl;
        M_client->setServerAlive(false);
        return false;
    }

    const long interval_msec = ServerParam::i().simulatorStep();
    if (!M_client->connectTo(M_config.host().c_str(), M_config.port(), interval_msec)) {
        std::cerr << "trainer: ***ERROR*** failed to connect." << std::endl;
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
        parse(M_client->message());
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
        M_client->setServerAlive(false);
        return;
    }

    // A whole empty interval after "(eye on)": the request or its reply was lost, and without
    // views the scenario would never act.
    if (M_impl->eye_unconfirmed_) {
        doEye(true);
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
    std::cerr << "trainer: finished." << std::endl;
}

bool TrainerAgent::sendCommand(const TrainerCommand& com)
{
    std::ostringstream os;
    com.toStr(os);
    const std::string str = os.str();

    if (str.empty()) {
        return false;
    }

    if (M_client && M_client->sendMessage(str.c_str()) > 0) {
        if (str != "(done)") {
            std::cout << "OK send command [" << str << "]" << std::endl;
        }
        return true;
    }

    std::cout << "failed to send command [" << str << "]" << std::endl;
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
        if (M_client) {
            M_client->setServerAlive(false);
        }
        return;
    }

    if (M_config.useEye()) {
        doEye(true);
    }
    if (M_config.useEar()) {
        doEar(true);
    }

    // Compression starts only once the server confirms it (analyzeOK).
    const int compression = M_config.compression();
    if (1 <= compression && compression <= 9) {
        sendCommand(TrainerCompressionCommand(compression));
    }

    if (M_client) {
        M_client->setIntervalMSec(ServerParam::i().simulatorStep());
    }
}

bool TrainerAgent::analyzeCycle(const char* msg, bool by_see_global)
{
    char name[128];
    long cycle = 0;

    const bool read = std::sscanf(msg, "(%127s %ld ", name, &cycle) == 2 ||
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
        std::cout << "trainer: " << now << " recv (ok look ..." << std::endl;
    }
    else if (startsWith(msg, "(ok check_ball ")) {
        std::cout << "trainer: " << now << " recv (ok check_ball ..." << std::endl;
    }
    else if (startsWith(msg, "(ok compression ")) {
        // read wide: %d would wrap a number beyond int onto a valid level
        long level = 0;
        if (std::sscanf(msg, "(ok compression %ld)", &level) == 1 && level >= INT_MIN &&
            level <= INT_MAX) {
            std::cerr << "trainer: " << now << " set compression level " << level << std::endl;
            if (M_client) {
                M_client->setCompressionLevel(static_cast<int>(level));
            }
        }
    }
    else if (startsWith(msg, "(ok eye ") || startsWith(msg, "(ok ear ")) {
        std::cout << "trainer: " << now << " recv " << msg << std::endl;
        if (startsWith(msg, "(ok eye on)")) {
            M_impl->eye_unconfirmed_ = false;
        }
    }
    else if (startsWith(msg, "(ok team_names ")) {
        std::cout << "trainer: " << now << " recv " << msg << std::endl;
        analyzeTeamNames(msg);
    }
    else if (startsWith(msg, "(ok change_player_type ")) {
        // The server confirms the trainer's own type change only in this reply.
        std::cout << "trainer: " << now << " recv " << msg << std::endl;
        analyzeChangePlayerType(msg);
    }
    else {
        std::cout << "trainer: " << now << " recv " << msg << std::endl;
    }
}

void TrainerAgent::analyzeError(const char* msg)
{
    std::cerr << "trainer: " << M_impl->current_time_ << " recv " << msg << std::endl;
}

void TrainerAgent::analyzeWarning(const char* msg)
{
    std::cerr << "trainer: " << M_impl->current_time_ << " recv " << msg << std::endl;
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
    return sendCommand(TrainerEarCommand(on));
}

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
