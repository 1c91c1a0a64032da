#include "sample_trainer.h"

#include <brela/coach/global_object.h>
#include <brela/common/basic_client.h>
#include <brela/common/server_param.h>
#include <brela/drill/drill_runner.h>
#include <brela/geom/angle_deg.h>
#include <brela/geom/vector_2d.h>
#include <brela/param/cmd_line_parser.h>
#include <brela/util/random.h>
#include <brela/util/types.h>

#include <cmath>
#include <cstdint>
#include <iostream>

using namespace brela;

namespace {

const double MIN_LAUNCH_SPEED = 2.0;

// The launch speed is drawn from [2, maximum ball speed). A server whose maximum is not above
// 2 (or not finite) leaves no such range, and drawing from it would never return: launch at
// the server's maximum when it is a usable speed, at 2 m/s otherwise.
double drawLaunchSpeed()
{
    const double speed_max = ServerParam::i().ballSpeedMax();
    if (std::isfinite(speed_max) && speed_max > MIN_LAUNCH_SPEED) {
        UniformReal speed_rng(MIN_LAUNCH_SPEED, speed_max);
        return speed_rng();
    }
    if (std::isfinite(speed_max) && speed_max > 0.0) {
        return speed_max;
    }
    return MIN_LAUNCH_SPEED;
}

} // namespace

SampleTrainer::SampleTrainer()
    : DrillTrainer()
    , M_results()
    , M_target_seen(false)
    , M_target_wait_said(false)
    , M_own_params()
{
    addOptionGroup(M_own_params);
}

SampleTrainer::~SampleTrainer() {}

bool SampleTrainer::initImpl(CmdLineParser& cmd_parser)
{
    if (!DrillTrainer::initImpl(cmd_parser)) {
        return false;
    }
    if (hasDrill()) {
        return true;
    }
    // The own drill follows its episodes for a state log too: its records carry their numbers.
    return checkOptionsWithoutDrill() &&
           M_results.start(drillOptionsGiven() || !stateLogPath().empty(), maxEpisodes(),
                           episodeLogPath());
}

void SampleTrainer::actionImpl()
{
    if (hasDrill()) {
        DrillTrainer::actionImpl();
        return;
    }
    // the episode the view belongs to, as the drill layer counts it
    recordState(M_results.openEpisode());
    sampleAction();
}

void SampleTrainer::handleExit()
{
    if (!hasDrill()) {
        M_results.end(std::cerr);
        if (M_results.logLost() && exitStatus() == EXIT_STATUS_NORMAL) {
            setExitStatus(EXIT_STATUS_OUTPUT_LOST);
        }
        // A session whose team never came measured nothing: no script may take it for a run.
        // The last view counts too, whether or not the drill acted on it; a run cut short by a
        // signal is that signal's to report.
        if (registered() && !M_target_seen && !targetOnField() && !BasicClient::stopRequested()) {
            std::cerr << "trainer: ***ERROR*** player 1 of team " << config().teamName()
                      << " was never on the field; name the team with --team_name (-t)"
                      << std::endl;
            if (exitStatus() == EXIT_STATUS_NORMAL) {
                setExitStatus(EXIT_STATUS_NO_SESSION);
            }
        }
    }
    DrillTrainer::handleExit();
}

bool SampleTrainer::targetOnField() const
{
    for (const GlobalPlayerObject& p : world().players()) {
        if (isTargetedPlayer(world(), p, config().teamName())) {
            return true;
        }
    }
    return false;
}

bool SampleTrainer::targetArrived()
{
    if (M_target_seen) {
        return true;
    }
    if (targetOnField()) {
        M_target_seen = true;
        return true;
    }
    if (!M_target_wait_said) {
        M_target_wait_said = true;
        std::cerr << "trainer: " << currentTime() << " waiting for player 1 of team "
                  << config().teamName() << " on the field" << std::endl;
    }
    return false;
}

void SampleTrainer::sampleAction()
{
    static std::int32_t s_state = 0;
    static std::int32_t s_wait_counter = 0;
    static Vector2D s_last_player_move_pos(0.0, 0.0);

    // Once there, the drill goes on as it always has, whoever is on the field.
    if (M_results.done() || !targetArrived()) {
        return;
    }

    if (world().existKickablePlayer()) {
        if (M_results.awaitingReach()) {
            const GlobalPlayerObject* reacher = findKickablePlayer(world());
            const bool targeted =
                reacher && isTargetedPlayer(world(), *reacher, config().teamName());
            if (M_results.reach(currentTime().cycle(), reacher ? reacher->side() : NEUTRAL,
                                reacher ? reacher->unum() : Unum_Unknown, targeted))
            {
                // The episodes asked for are done: end the run instead of another reset.
                sendByeCommand();
                return;
            }
        }
        s_state = 1;
    }

    switch (s_state) {
    case 0:
        break;
    case 1: {
        doRecover();
        doMoveBall(Vector2D(0.0, 0.0), Vector2D(0.0, 0.0));
        doChangeMode(PM_PlayOn);

        UniformReal dir_rng(0.0, 1.0);
        const AngleDeg direction = dir_rng() * 360.0;
        s_last_player_move_pos = Vector2D::polar2vector(20.0, direction);

        // at rest where it is put: a move without a velocity keeps the player's own
        doMovePlayer(config().teamName(), 1, s_last_player_move_pos,
                     s_last_player_move_pos.th() - 180.0, Vector2D(0.0, 0.0));
        doSay("move player");
        M_results.reset(currentTime().cycle(), s_last_player_move_pos.x, s_last_player_move_pos.y);

        s_state = 2;
        std::cout << "trainer: actionImpl set ball center\n";
        break;
    }
    case 2: {
        ++s_wait_counter;
        if (s_wait_counter > 3 && !world().playersLeft().empty()) {
            // The offset is drawn before the speed: a seeded run depends on that order.
            UniformReal angle_rng(-50.0, 50.0);
            const double offset = angle_rng();
            const AngleDeg direction = s_last_player_move_pos.th() + offset;
            const double speed = drawLaunchSpeed();
            doMoveBall(Vector2D(0.0, 0.0), Vector2D::polar2vector(speed, direction));
            M_results.launch(currentTime().cycle(), offset, speed);

            s_state = 0;
            s_wait_counter = 0;
            std::cout << "trainer: actionImpl start ball\n";
        }
        break;
    }
    default:
        break;
    }
}
