// Writes a state log for the Python reader's test (tests/python/test_states.py): ten records
// from the captured match's views of cycles 28 to 37, as the trainer would write them.
//
//   state_log_writer FIXTURE_LOG OUT_FILE
//
// Records 1..3 are in episode 1, records 5..7 in episode 2, the others between episodes; the
// mode is play_on for odd records, goal_kick_r for even ones.

#include <brela/coach/global_visual_sensor.h>
#include <brela/coach/global_world_model.h>
#include <brela/drill/state_log.h>
#include <brela/util/game_time.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: state_log_writer FIXTURE_LOG OUT_FILE" << std::endl;
        return 1;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "state_log_writer: cannot read " << argv[1] << std::endl;
        return 1;
    }
    brela::GlobalVisualSensor sensor;
    brela::GlobalWorldModel world;
    world.init(brela::NEUTRAL, 999);
    brela::StateLog log(4);
    if (!log.open(argv[2])) {
        return 1;
    }
    int written = 0;
    long previous = -1;
    std::string line;
    while (written < 10 && std::getline(in, line)) {
        long cycle = -1;
        if (std::sscanf(line.c_str(), "(see_global %ld ", &cycle) != 1 || cycle < 28 ||
            cycle == previous) {
            continue;
        }
        previous = cycle;
        const brela::GameTime t(cycle, 0);
        sensor.parse(line.c_str(), 13.0, t);
        world.updateAfterSeeGlobal(sensor, t);
        const int episode = (written >= 1 && written <= 3)   ? 1
                            : (written >= 5 && written <= 7) ? 2
                                                             : 0;
        if (!log.write(world, t, episode,
                       written % 2 ? brela::PM_PlayOn : brela::PM_GoalKick_Right)) {
            return 1;
        }
        ++written;
    }
    if (written != 10) {
        std::cerr << "state_log_writer: only " << written << " views in " << argv[1] << std::endl;
        return 1;
    }
    return log.close() ? 0 : 1;
}
