#include <brela/drill/drill_trainer.h>

#include <brela/common/basic_client.h>
#include <brela/drill/drill_file.h>
#include <brela/geom/angle_deg.h>
#include <brela/param/cmd_line_parser.h>
#include <brela/param/param_unsigned.h>
#include <brela/util/random.h>

#include <algorithm>
#include <iostream>

namespace brela {

DrillTrainer::DrillTrainer()
    : TrainerAgent()
    , M_drill()
    , M_has_drill(false)
    , M_runner()
    , M_drill_file()
    , M_seed(0)
    , M_max_episodes(0)
    , M_episode_log_path()
    , M_drill_options("Drill options")
    , M_options_added(false)
    , M_seed_param()
    , M_episodes_param()
    , M_log_param()
    , M_drill_param()
    , M_log()
    , M_summary()
    , M_stopped(false)
    , M_run_ended(false)
{
    M_drill_options.add(ParamPtr(new ParamUnsigned(
        "seed", "", &M_seed,
        "seeds the random draws of the drill with N instead of the clock, so that a run against a "
        "deterministic server can be repeated.",
        "clock")));
    M_drill_options.add()("episode-log", "", &M_episode_log_path,
                          "writes one CSV row per finished episode to this file.");
    M_drill_options.add(
        ParamPtr(new ParamUnsigned("episodes", "", &M_max_episodes,
                                   "ends the run after N finished episodes (0: no limit).", "")));
    M_drill_options.add()("drill", "", &M_drill_file,
                          "plays the drill of this TOML file in place of the program's own.");
    M_seed_param = M_drill_options.findLongName("seed");
    M_episodes_param = M_drill_options.findLongName("episodes");
    M_log_param = M_drill_options.findLongName("episode-log");
    M_drill_param = M_drill_options.findLongName("drill");
}

DrillTrainer::~DrillTrainer() {}

void DrillTrainer::setDrill(const Drill& drill)
{
    if (M_runner) {
        std::cerr << "trainer: ***WARNING*** the run has its drill already; the new one is ignored"
                  << std::endl;
        return;
    }
    M_drill = drill;
    M_has_drill = true;
}

bool DrillTrainer::initImpl(CmdLineParser& cmd_parser)
{
    // Added here, not in the constructor, so that a derived trainer's own groups, added in its
    // constructor, come first in --help.
    if (!M_options_added) {
        addOptionGroup(M_drill_options);
        M_options_added = true;
    }
    if (!TrainerAgent::initImpl(cmd_parser)) {
        return false;
    }

    if (M_seed_param->given()) {
        RandomEngine::instance().seed(M_seed);
    }

    // Given but empty is a mistake, not the program's own drill.
    if (M_drill_param->given()) {
        if (M_drill_file.empty()) {
            std::cerr << "trainer: ***ERROR*** --drill: an empty path names no drill file"
                      << std::endl;
            return false;
        }
        Drill drill;
        std::string error;
        if (!readDrillFile(M_drill_file, drill, error)) {
            std::cerr << error << std::endl;
            return false;
        }
        M_drill = drill;
        M_has_drill = true;
    }

    return !M_has_drill || prepareRun();
}

bool DrillTrainer::drillOptionsGiven() const
{
    return M_seed_param->given() || M_episodes_param->given() || M_log_param->given();
}

bool DrillTrainer::prepareRun()
{
    if (M_runner) {
        return true;
    }
    const std::string problem = M_drill.check();
    if (!problem.empty()) {
        std::cerr << "trainer: ***ERROR*** drill " << M_drill.name << ": " << problem << std::endl;
        return false;
    }
    if (M_drill.needsReferee()) {
        requireEar();
    }
    // A run asked for its episodes cannot go on without the file they go to.
    if (!M_episode_log_path.empty() && !M_log.open(M_episode_log_path)) {
        return false;
    }
    M_runner.reset(new DrillRunner(M_drill, *this));
    M_runner->setEpisodeLimit(static_cast<int>(std::min<unsigned>(M_max_episodes, 1u << 30)));
    return true;
}

bool DrillTrainer::handleStart()
{
    // a drill set in code after initImpl() gets its runner here, still before any socket
    if (M_has_drill && !prepareRun()) {
        setExitStatus(EXIT_STATUS_INIT_FAILED);
        if (M_client) {
            M_client->setServerAlive(false);
        }
        return false;
    }
    return TrainerAgent::handleStart();
}

void DrillTrainer::stop()
{
    if (M_stopped) {
        return;
    }
    M_stopped = true;
    if (M_runner) {
        // called from an episode's end, this keeps the runner from setting up another
        M_runner->finish();
    }
    sendByeCommand();
}

void DrillTrainer::actionImpl()
{
    if (!M_runner || M_stopped) {
        return;
    }
    M_runner->step(world(), currentTime());
    if (M_runner->finished() || M_runner->matchOver()) {
        // the episodes asked for are done, or the referee ended the match: no further set-up,
        // the run ends here
        stop();
    }
}

void DrillTrainer::handleRefereeCall(const GameMode& mode, const GameTime& time)
{
    if (M_runner) {
        M_runner->refereeCall(mode, time.cycle());
    }
}

void DrillTrainer::handleExit()
{
    endRun();
    TrainerAgent::handleExit();
}

void DrillTrainer::endRun()
{
    if (M_run_ended || !M_runner) {
        return;
    }
    M_run_ended = true;
    M_stopped = true;

    // the episode under way is kept as it stands, its outcome "none"
    if (M_runner->episodeOpen()) {
        M_log.write(M_drill, M_runner->episode());
    }
    M_summary.print(std::cerr, M_drill);
    // a write that failed was reported when it did; the status keeps a script from trusting
    // the log
    if (!M_episode_log_path.empty() && !M_log.isOpen() && exitStatus() == EXIT_STATUS_NORMAL) {
        setExitStatus(EXIT_STATUS_OUTPUT_LOST);
    }
    handleRunEnd(M_summary);
}

void DrillTrainer::handleEpisodeEnd(const Episode& /*episode*/) {}

void DrillTrainer::handleRunEnd(const DrillSummary& /*summary*/) {}

void DrillTrainer::recover()
{
    doRecover();
}

void DrillTrainer::kickOff()
{
    doKickOff();
}

void DrillTrainer::moveBall(const Vector2D& pos, const Vector2D& vel)
{
    doMoveBall(pos, vel);
}

void DrillTrainer::changeMode(PlayMode mode)
{
    doChangeMode(mode);
}

void DrillTrainer::movePlayer(const std::string& team_name, int unum, const Vector2D& pos,
                              const AngleDeg& body)
{
    doMovePlayer(team_name, unum, pos, body, Vector2D(0.0, 0.0));
}

void DrillTrainer::say(const std::string& text)
{
    doSay(text);
}

void DrillTrainer::waiting(const std::string& reason)
{
    std::cerr << "trainer: " << currentTime() << " drill: " << reason << std::endl;
}

void DrillTrainer::notice(const std::string& text)
{
    std::cerr << "trainer: " << currentTime() << " drill: " << text << std::endl;
}

void DrillTrainer::episodeEnded(const Episode& episode)
{
    M_log.write(M_drill, episode);
    M_summary.add(episode);
    handleEpisodeEnd(episode);
}

} // namespace brela
