/*
 * Plays one drill as a trainer: options become a checked run, the runner is stepped once per
 * action, and what it reports feeds the signals, logs and summary. initImpl() reads the options
 * and handleStart() is the last place where prepareRun() can build the runner. During a run,
 * actionImpl() steps the runner, which reports back through episodeSetUp(), episodeLaunched() and
 * episodeEnded(). The end comes in two parts: stop() says goodbye to the server, and handleExit()
 * completes the logs and the summary. Flags such as M_stopped, M_run_ended and M_setup_pending are
 * shared by these paths so that no ending step is done twice.
 */
#include <brela/drill/drill_trainer.h>

#include <brela/common/basic_client.h>
#include <brela/drill/drill_file.h>
#include <brela/drill/episode_signal.h>
#include <brela/geom/angle_deg.h>
#include <brela/param/cmd_line_parser.h>
#include <brela/param/param_unsigned.h>
#include <brela/util/random.h>

#include <algorithm>
#include <iostream>

namespace brela {

// The options write into the members whose addresses they get here, so those members hold their
// defaults (0, false, empty) until initImpl() has the command line parsed.
DrillTrainer::DrillTrainer()
    : TrainerAgent()
    , M_drill()
    , M_has_drill(false)
    , M_runner()
    , M_drill_file()
    , M_seed(0)
    , M_max_episodes(0)
    , M_episode_log_path()
    , M_signals_option(false)
    , M_setup_log_path()
    , M_replay_path()
    , M_replay_episodes()
    , M_state_log_path()
    , M_drill_options("Drill options")
    , M_options_added(false)
    , M_seed_param()
    , M_episodes_param()
    , M_log_param()
    , M_drill_param()
    , M_replay_param()
    , M_replay_episodes_param()
    , M_log()
    , M_summary()
    , M_stopped(false)
    , M_run_ended(false)
    , M_signals(false)
    , M_signal()
    , M_open_end_said(false)
    , M_setup_log()
    , M_setup_record()
    , M_setup_episode(0)
    , M_setup_pending(false)
    , M_replay_setups()
    , M_state_log()
    , M_state_log_closed(false)
{
    // 0 is a seed like any other: the code asks whether the option was given, not whether M_seed
    // differs from 0.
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
    M_drill_options.add()("signals", "", BoolSwitch(&M_signals_option),
                          "says the episode signals to the players: (drill NAME episode N setup), "
                          "... launch), ... end OUTCOME SIDE UNUM CYCLES).");
    M_drill_options.add()("setup-log", "", &M_setup_log_path,
                          "writes each episode's set-up as drawn to this file, one JSON object a "
                          "line.");
    M_drill_options.add()("replay-setups", "", &M_replay_path,
                          "plays the set-ups of this set-up log, in order, instead of drawing "
                          "them; the run ends after the last.");
    M_drill_options.add()("replay-episodes", "", &M_replay_episodes,
                          "replays only these episodes of --replay-setups, as 3,10-12.");
    M_drill_options.add()("state-log", "", &M_state_log_path,
                          "writes every cycle seen (ball, players, play mode, episode) to this "
                          ".npy file; turns the ear on.");
    // Looked up by the long names added above, so a renamed option has to be renamed here too: the
    // checks below call given() on these entries without testing them for null.
    M_seed_param = M_drill_options.findLongName("seed");
    M_episodes_param = M_drill_options.findLongName("episodes");
    M_log_param = M_drill_options.findLongName("episode-log");
    M_drill_param = M_drill_options.findLongName("drill");
    M_replay_param = M_drill_options.findLongName("replay-setups");
    M_replay_episodes_param = M_drill_options.findLongName("replay-episodes");
}

DrillTrainer::~DrillTrainer() {}

// Only stores the drill; prepareRun() checks it later. Once the runner exists the drill is fixed,
// because the logs, the signals and the summary read M_drill as well and have to describe the
// drill being played.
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

// The order counts: the option group is added before the agent parses, a drill file replaces the
// drill set in code before prepareRun() checks it, and the state log is opened only once the drill
// has passed.
bool DrillTrainer::initImpl(CmdLineParser& cmd_parser)
{
    // Added here, not in the constructor, so that a derived trainer's own groups, added in its
    // constructor, come first in --help.
    if (!M_options_added) {
        // The flag keeps a second call of initImpl() from adding the same group again.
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
        // Read into a local, so that a file that fails halfway leaves M_drill and M_has_drill as
        // they were.
        Drill drill;
        std::string error;
        if (!readDrillFile(M_drill_file, drill, error)) {
            std::cerr << error << std::endl;
            return false;
        }
        M_drill = drill;
        M_has_drill = true;
    }

    // Having no drill is no error yet: one may still be set in code, and handleStart() decides.
    if (M_has_drill && !prepareRun()) {
        return false;
    }
    if (!M_state_log_path.empty()) {
        // the play mode of each record is the referee's: without the ear it would never change
        requireEar();
        if (!M_state_log.open(M_state_log_path)) {
            return false;
        }
    }
    return true;
}

// Names only the first option found, in the order of the chain: with both --signals and
// --setup-log given, the message is about --signals. An empty --setup-log path counts as not
// given, while the two replay options count as soon as they are given, even empty.
bool DrillTrainer::checkOptionsWithoutDrill() const
{
    const char* option = M_signals_option                   ? "--signals"
                         : !M_setup_log_path.empty()        ? "--setup-log"
                         : M_replay_param->given()          ? "--replay-setups"
                         : M_replay_episodes_param->given() ? "--replay-episodes"
                                                            : nullptr;
    if (option) {
        std::cerr << "trainer: ***ERROR*** " << option
                  << ": the run plays no drill of the drill layer (give one with --drill)"
                  << std::endl;
        return false;
    }
    return true;
}

// Asks whether the options were given, not what they hold: --episodes 0 sets no limit but still
// gives true here.
bool DrillTrainer::drillOptionsGiven() const
{
    return M_seed_param->given() || M_episodes_param->given() || M_log_param->given();
}

// Creates the runner last, after every check and every open has succeeded, so a non-null M_runner
// means a run that is ready. That is why the second call, from handleStart(), can return at once;
// without that the log files would be opened, and the episode log truncated, a second time.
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
    // Either the option or the drill can turn the signals on; neither can turn off what the other
    // asks for.
    M_signals = M_signals_option || M_drill.signals;
    if (M_signals) {
        const std::string signal_problem = checkEpisodeSignals(M_drill);
        if (!signal_problem.empty()) {
            std::cerr << "trainer: ***ERROR*** drill " << M_drill.name << ": " << signal_problem
                      << std::endl;
            return false;
        }
        // every signal of a drill that passed fits: none is rendered into new storage
        M_signal.reserve(EPISODE_SIGNAL_MAX + 1);
    }
    // Comes before the output files are opened: a replay that is refused leaves an earlier episode
    // log untouched, and the recorded set-ups are in memory before --setup-log opens its file.
    if (!loadReplay()) {
        return false;
    }
    if (M_drill.needsReferee()) {
        requireEar();
    }
    // A run asked for its episodes cannot go on without the file they go to.
    if (!M_episode_log_path.empty() && !M_log.open(M_episode_log_path)) {
        return false;
    }
    if (!M_setup_log_path.empty() && !M_setup_log.open(M_setup_log_path)) {
        return false;
    }
    M_runner.reset(new DrillRunner(M_drill, *this));
    // Capped at 2^30 before the cast, so that a large unsigned value does not turn negative as an
    // int: 3000000000 becomes 1073741824. 0 passes unchanged and still means no limit.
    M_runner->setEpisodeLimit(static_cast<int>(std::min<unsigned>(M_max_episodes, 1u << 30)));
    if (M_replay_param->given()) {
        // The runner gets a pointer to the member, which loadReplay() has filled by now. Nothing
        // refills it later, since prepareRun() returns early once the runner exists.
        M_runner->setReplay(&M_replay_setups);
    }
    return true;
}

// Reads the whole log, picks records by index, checks the picked ones against the drill and copies
// them to M_replay_setups only when all have passed. The same index serves records and lines, so a
// message can name the line a record came from. Records that were not picked are not compared with
// the drill.
bool DrillTrainer::loadReplay()
{
    if (!M_replay_param->given()) {
        if (M_replay_episodes_param->given()) {
            std::cerr << "trainer: ***ERROR*** --replay-episodes: picks episodes of "
                         "--replay-setups, which is not given"
                      << std::endl;
            return false;
        }
        return true;
    }
    if (M_replay_path.empty()) {
        std::cerr << "trainer: ***ERROR*** --replay-setups: an empty path names no set-up log"
                  << std::endl;
        return false;
    }
    std::vector<SetupRecord> records;
    std::vector<long> lines;
    std::string error;
    if (!readSetupLog(M_replay_path, records, error, &lines)) {
        std::cerr << error << std::endl;
        return false;
    }

    std::vector<std::size_t> picked;
    if (M_replay_episodes_param->given()) {
        EpisodeList list;
        if (!list.parse(M_replay_episodes, "--replay-episodes", error)) {
            std::cerr << "trainer: ***ERROR*** " << error << std::endl;
            return false;
        }
        // the records go up by episode: one walk finds every picked one, or the first missing
        std::size_t at = 0;
        for (const EpisodeList::Range& range : list.ranges()) {
            for (long long episode = range.first; episode <= range.second; ++episode) {
                // The index is never set back, so the ranges have to rise as the records do. With
                // records of episodes 1, 2, 3, 5 and the list 3,5 it moves from 0 to 2 and then to
                // 3; asked for 4, it also stops at index 3, finds episode 5 there and reports 4 as
                // missing.
                while (at < records.size() && records[at].episode < episode) {
                    ++at;
                }
                if (at == records.size() || records[at].episode != episode) {
                    std::cerr << "trainer: ***ERROR*** --replay-episodes '" << M_replay_episodes
                              << "': episode " << episode << " is not in " << M_replay_path
                              << std::endl;
                    return false;
                }
                picked.push_back(at);
            }
        }
    }
    else {
        for (std::size_t i = 0; i < records.size(); ++i) {
            picked.push_back(i);
        }
    }

    // A set-up of another drill, or of another shape, is not this drill's to replay.
    for (const std::size_t i : picked) {
        const SetupRecord& r = records[i];
        const std::string where = M_replay_path + ":" + std::to_string(lines[i]) + ": ";
        if (r.drill != M_drill.name) {
            std::cerr << where << "drill: '" << r.drill << "' is not the drill being played ('"
                      << M_drill.name << "')" << std::endl;
            return false;
        }
        // Checked one way only: each player the drill places must be in the set-up, while further
        // recorded players are no error.
        for (const PlayerPlacement& placement : M_drill.players) {
            const PlayerRef& who = placement.player;
            const bool recorded =
                std::any_of(r.players.begin(), r.players.end(), [&who](const SetupPlayer& p) {
                    return p.side == who.side && p.unum == who.unum;
                });
            if (!recorded) {
                std::cerr << where << "players: " << (who.side == LEFT ? "l " : "r ") << who.unum
                          << ", a player the drill places, is not in the set-up" << std::endl;
                return false;
            }
        }
        // Also one way: a recorded launch needs a drill that launches, but a set-up without one is
        // accepted for a drill that does.
        if (r.launch && !M_drill.launch.enabled) {
            std::cerr << where << "launch: the drill being played launches no ball" << std::endl;
            return false;
        }
    }
    M_replay_setups.clear();
    M_replay_setups.reserve(picked.size());
    for (const std::size_t i : picked) {
        M_replay_setups.push_back(records[i]);
    }
    return true;
}

// When initImpl() has already built the runner, prepareRun() just returns true. On a refusal the
// agent's own handleStart() is not called, so the exit status has to be set here.
bool DrillTrainer::handleStart()
{
    // a drill set in code after initImpl() gets its runner here, still before any socket
    if (M_has_drill ? !prepareRun() : !checkOptionsWithoutDrill()) {
        setExitStatus(EXIT_STATUS_INIT_FAILED);
        if (M_client) {
            M_client->setServerAlive(false);
        }
        return false;
    }
    return TrainerAgent::handleStart();
}

// The flag is set first, so a call made while this one runs, or a later one, does nothing. The end
// signal has to go out before the bye command, while the server still listens. The logs and the
// summary are left to endRun().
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
    sayOpenEnd();
    sendByeCommand();
}

void DrillTrainer::sayOpenEnd()
{
    if (!M_signals || M_open_end_said || !M_runner || !M_runner->episodeOpen()) {
        return;
    }
    // Set before the server is looked at: with the server gone the signal is given up for good,
    // and the call from endRun() after stop() does not try again.
    M_open_end_said = true;
    if (!M_client || !M_client->isServerAlive()) {
        return;
    }
    // what it ran: from its set-up to the last cycle seen
    const Episode& episode = M_runner->episode();
    // An episode set up at cycle 100 and cut off at cycle 250 reports 150. The lower bound of 0
    // keeps a current time before the set-up cycle from giving a negative count.
    writeEndSignal(M_signal, M_drill, episode,
                   std::max(0L, currentTime().cycle() - episode.setup_cycle));
    doSay(M_signal);
}

// Does nothing without an open log, so callers need not ask whether --state-log was given.
void DrillTrainer::recordState(int episode)
{
    if (M_state_log.isOpen()) {
        M_state_log.write(world(), currentTime(), episode, gameMode());
    }
}

void DrillTrainer::actionImpl()
{
    // the episode the view belongs to: the one open before this step's set-up or end
    recordState(M_runner && M_runner->episodeOpen() ? M_runner->episode().number : 0);
    // Returns only after the state was recorded, so a run without a drill still fills its state
    // log.
    if (!M_runner || M_stopped) {
        return;
    }
    // The step may end an episode and so reach handleEpisodeEnd(), where a derived trainer may
    // call stop(). The stop() below then finds M_stopped set and returns.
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

// endRun() goes first because it may still say a signal and run the derived trainer's hook, and
// both it and closeStateLog() have to settle the exit status before the agent's own exit handling.
void DrillTrainer::handleExit()
{
    endRun();
    closeStateLog();
    TrainerAgent::handleExit();
}

// The path, not the open file, tells whether a log was asked for: one asked for but no longer open
// counts as lost. A status other than normal is kept, so a refused start still reads as a failed
// start.
void DrillTrainer::closeStateLog()
{
    if (M_state_log_path.empty() || M_state_log_closed) {
        return;
    }
    M_state_log_closed = true;
    // a log closed before its end lost records (reported when it did); so did a last flush
    // that failed
    const bool whole = M_state_log.isOpen() && M_state_log.close();
    if (!whole && exitStatus() == EXIT_STATUS_NORMAL) {
        setExitStatus(EXIT_STATUS_OUTPUT_LOST);
    }
}

// Completes the run once; without a runner there is nothing to complete, and handleRunEnd() is not
// called either. The loss check follows the last writes, so that a failure in one of them still
// reaches the exit status.
void DrillTrainer::endRun()
{
    if (M_run_ended || !M_runner) {
        return;
    }
    M_run_ended = true;
    M_stopped = true;

    // the episode under way is kept as it stands, its outcome "none"
    sayOpenEnd();
    if (M_setup_pending) {
        writeSetupRecord();
    }
    // The open episode gets its row but is not added to M_summary, which is fed from
    // episodeEnded() alone.
    if (M_runner->episodeOpen()) {
        M_log.write(M_drill, M_runner->episode());
    }
    M_summary.print(std::cerr, M_drill);
    // a write that failed was reported when it did; the status keeps a script from trusting
    // the log
    const bool lost = (!M_episode_log_path.empty() && !M_log.isOpen()) ||
                      (!M_setup_log_path.empty() && !M_setup_log.isOpen());
    // prepareRun() refuses a run whose logs do not open, so a log that was asked for and is closed
    // here was closed during the run.
    if (lost && exitStatus() == EXIT_STATUS_NORMAL) {
        setExitStatus(EXIT_STATUS_OUTPUT_LOST);
    }
    handleRunEnd(M_summary);
}

// Both hooks are empty, so an override need not call them.
void DrillTrainer::handleEpisodeEnd(const Episode& /*episode*/) {}

void DrillTrainer::handleRunEnd(const DrillSummary& /*summary*/) {}

// From here to say() the runner's commands are passed on to the agent's do...() methods as they
// come; only movePlayer() adds something.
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
    // Velocity zero, so that the player starts from rest at its new place.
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

// The hook comes last, so that an override finds this episode's row written and the summary
// including it, and can call stop() from there.
void DrillTrainer::episodeEnded(const Episode& episode)
{
    // the players learn of the end before the next set-up's commands
    if (M_signals) {
        writeEndSignal(M_signal, M_drill, episode, episode.length());
        doSay(M_signal);
    }
    // ended before its launch: the launch is known now, none
    if (M_setup_pending) {
        writeSetupRecord();
    }
    // The result is not looked at: without a log the call does nothing, and endRun() finds a log
    // that failed by its being closed.
    M_log.write(M_drill, episode);
    M_summary.add(episode);
    handleEpisodeEnd(episode);
}

// The signal is said for each set-up, repeated ones too, while the log takes only the first. When
// episode 4 is set up again, M_setup_episode is already 4 and the record stays as first drawn.
void DrillTrainer::episodeSetUp(const Episode& episode)
{
    if (M_signals) {
        writeSetupSignal(M_signal, M_drill.name, episode.number);
        doSay(M_signal);
    }
    // an episode's line is its first set-up
    if (!M_setup_log.isOpen() || episode.number == M_setup_episode) {
        return;
    }
    M_setup_episode = episode.number;
    M_runner->setupRecord(M_setup_record);
    // Without --seed the field is emptied: M_seed then holds 0, which would read as a seed that
    // was given.
    if (M_seed_param->given()) {
        M_setup_record.seed = M_seed;
    }
    else {
        M_setup_record.seed.reset();
    }
    // With a launch to come, the record waits for episodeLaunched(), episodeEnded() or endRun(),
    // whichever is first; writeSetupRecord() clears the flag, so the others leave it alone.
    M_setup_pending = true;
    if (!M_drill.launch.enabled) {
        writeSetupRecord();
    }
}

void DrillTrainer::episodeLaunched(const Episode& episode)
{
    if (M_signals) {
        writeLaunchSignal(M_signal, M_drill.name, episode.number);
        doSay(M_signal);
    }
    // The launch after a repeated set-up finds nothing pending and adds no second line.
    if (M_setup_pending && episode.number == M_setup_episode) {
        SetupLaunch launch;
        launch.target = M_runner->launchTarget();
        launch.speed = episode.launch_speed;
        launch.deviation = episode.launch_deviation;
        M_setup_record.launch = launch;
        writeSetupRecord();
    }
}

void DrillTrainer::writeSetupRecord()
{
    // Cleared before the write, so a record whose write fails is not tried again at the end of the
    // run.
    M_setup_pending = false;
    M_setup_log.write(M_setup_record);
}

} // namespace brela
