/*
 * Turns the drill's calls into episode records. After start(), a record is opened by reset(),
 * filled in by launch() and closed by reach(), or by end() if the run stops first. closeEpisode()
 * passes it to both the log and the summary, whose count gives the next episode its number. A
 * launch or reach that does not fit the open episode changes nothing.
 */
#include "drill_results.h"

#include <brela/coach/global_object.h>
#include <brela/coach/global_world_model.h>

using namespace brela;

DrillResults::DrillResults()
    : M_max_episodes(0)
    , M_tracking(false)
    , M_log_wanted(false)
    , M_open(false)
    , M_finished(0)
    , M_ended(false)
{}

bool DrillResults::start(bool tracking, unsigned max_episodes, const std::string& log_path)
{
    M_tracking = tracking;
    M_max_episodes = max_episodes;
    M_log_wanted = tracking && !log_path.empty();
    // With no log wanted the open is skipped and the start still succeeds.
    return !M_log_wanted || M_log.open(log_path);
}

bool DrillResults::done() const
{
    // M_finished grows only in reach(), so an episode closed by end() does not count towards the
    // limit.
    return M_max_episodes > 0 && static_cast<unsigned>(M_finished) >= M_max_episodes;
}

void DrillResults::reset(long cycle, double spot_x, double spot_y)
{
    if (!M_tracking || done()) {
        return;
    }
    if (awaitingReach()) {
        // The drill only resets a launched ball once it has been reached; should that ever
        // change, the ball still gets its row.
        closeEpisode();
    }
    if (!M_open) {
        M_episode = DrillEpisode();
        // Taken when the record is opened, so a second reset before the launch keeps the number
        // and only replaces the cycle and spot.
        M_episode.number = M_summary.episodes() + 1;
        M_open = true;
    }
    M_episode.reset_cycle = cycle;
    M_episode.spot_x = spot_x;
    M_episode.spot_y = spot_y;
}

void DrillResults::launch(long cycle, double offset_deg, double speed)
{
    if (!M_open || M_episode.launched()) {
        return;
    }
    M_episode.launch_cycle = cycle;
    M_episode.offset_deg = offset_deg;
    M_episode.speed = speed;
}

bool DrillResults::reach(long cycle, SideID side, int unum, bool targeted)
{
    if (!awaitingReach()) {
        return false;
    }
    M_episode.reach_cycle = cycle;
    M_episode.reach_side = side;
    M_episode.reach_unum = side == NEUTRAL ? Unum_Unknown : unum;
    M_episode.targeted = side != NEUTRAL && targeted;
    closeEpisode();
    ++M_finished;
    return done();
}

void DrillResults::closeEpisode()
{
    M_log.write(M_episode);
    M_summary.add(M_episode);
    M_open = false;
}

void DrillResults::end(std::ostream& os)
{
    if (M_ended) {
        return;
    }
    M_ended = true;
    if (!M_tracking) {
        return;
    }
    if (M_open) {
        closeEpisode();
    }
    M_summary.print(os);
}

bool isTargetedPlayer(const GlobalWorldModel& world, const GlobalPlayerObject& player,
                      const std::string& team_name)
{
    // An empty name is refused here because it would equal a side's name that is empty too.
    if (player.unum() != 1 || team_name.empty()) {
        return false;
    }
    if (player.side() == LEFT) {
        return world.teamNameLeft() == team_name;
    }
    if (player.side() == RIGHT) {
        return world.teamNameRight() == team_name;
    }
    return false;
}
