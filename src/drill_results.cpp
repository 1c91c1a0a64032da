#include "drill_results.h"

#include <brela/coach/global_object.h>
#include <brela/coach/global_world_model.h>
#include <brela/common/player_type.h>
#include <brela/common/server_param.h>
#include <brela/util/random.h>

#include <boost/lexical_cast.hpp>

#include <iostream>
#include <limits>
#include <string>
#include <typeinfo>

using namespace brela;

ParamUnsigned::ParamUnsigned(const std::string& long_name, const std::string& short_name,
                             unsigned* value_ptr, const char* description,
                             const std::string& unset_text)
    : ParamEntity(long_name, short_name, description)
    , M_value_ptr(value_ptr)
    , M_unset_text(unset_text)
    , M_given(false)
{
    setAcceptedValues("a whole number from 0 to " +
                      std::to_string(std::numeric_limits<unsigned>::max()));
}

bool ParamUnsigned::analyze(const std::string& value_str)
{
    // Digits only: the stream conversion behind lexical_cast would take "-1" as the largest
    // value.
    bool ok = !value_str.empty() && value_str.find_first_not_of("0123456789") == std::string::npos;
    unsigned value = 0;
    if (ok) {
        try {
            value = boost::lexical_cast<unsigned>(value_str);
        }
        catch (const boost::bad_lexical_cast&) {
            ok = false;
        }
    }
    if (!ok) {
        const boost::bad_lexical_cast failure(typeid(std::string), typeid(unsigned));
        std::cerr << failure.what() << "  [" << value_str << "]" << std::endl;
        return false;
    }
    *M_value_ptr = value;
    M_given = true;
    return true;
}

std::ostream& ParamUnsigned::printValue(std::ostream& os) const
{
    if (!M_given && !M_unset_text.empty()) {
        return os << M_unset_text;
    }
    return os << *M_value_ptr;
}

const char* const DrillResults::GROUP_NAME = "Drill options";

DrillResults::DrillResults()
    : M_seed(0)
    , M_episode_log_path()
    , M_max_episodes(0)
    , M_seed_param()
    , M_log_param()
    , M_episodes_param()
    , M_tracking(false)
    , M_open(false)
    , M_finished(0)
    , M_ended(false)
{}

void DrillResults::createParamMap(ParamMap& param_map)
{
    param_map.add(ParamPtr(new ParamUnsigned(
        "seed", "", &M_seed,
        "seeds the random draws of the drill with N instead of the clock, so that a run against a "
        "deterministic server can be repeated.",
        "clock")));
    param_map.add()("episode-log", "", &M_episode_log_path,
                    "writes one CSV row per finished episode to this file.");
    param_map.add(
        ParamPtr(new ParamUnsigned("episodes", "", &M_max_episodes,
                                   "ends the run after N finished episodes (0: no limit).", "")));
    M_seed_param = param_map.findLongName("seed");
    M_log_param = param_map.findLongName("episode-log");
    M_episodes_param = param_map.findLongName("episodes");
}

void DrillResults::start()
{
    const auto given = [](const ParamPtr& param) { return param && param->given(); };
    const bool seeded = given(M_seed_param);
    const bool log_named = given(M_log_param);
    M_tracking = seeded || log_named || given(M_episodes_param);

    if (seeded) {
        RandomEngine::instance().seed(M_seed);
    }
    if (log_named) {
        M_log.open(M_episode_log_path);
    }
}

bool DrillResults::done() const
{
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

const GlobalPlayerObject* findKickablePlayer(const GlobalWorldModel& world)
{
    const ServerParam& SP = ServerParam::i();
    const Vector2D& ball = world.ball().pos();

    const GlobalPlayerObject* nearest = nullptr;
    double nearest_dist = 0.0;
    for (const GlobalPlayerObject& p : world.players()) {
        double kickable_area = SP.defaultKickableArea();
        const int id = world.heteroID(p.side(), p.unum());
        if (id != Hetero_Unknown) {
            const PlayerType* type = PlayerTypeSet::i().get(id);
            if (type) {
                kickable_area = type->kickableArea();
            }
        }

        const double dist = p.pos().dist(ball);
        if (dist < kickable_area && (!nearest || dist < nearest_dist)) {
            nearest = &p;
            nearest_dist = dist;
        }
    }
    return nearest;
}

bool isTargetedPlayer(const GlobalWorldModel& world, const GlobalPlayerObject& player,
                      const std::string& team_name)
{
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
