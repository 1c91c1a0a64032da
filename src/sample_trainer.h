// The application's trainer: a drill that resets the ball whenever a player reaches it and
// then launches it towards player 1 of the configured team.

#ifndef SAMPLE_TRAINER_H
#define SAMPLE_TRAINER_H

#include "drill_results.h"

#include <brela/param/param_map.h>
#include <brela/trainer/trainer_agent.h>

class SampleTrainer : public brela::TrainerAgent
{
private:
    DrillResults M_results;
    // The scenario's own option group, empty for now, and the drill's. The base reads both
    // from the configuration file and the command line and lists them in --help.
    brela::ParamMap M_own_params;
    brela::ParamMap M_drill_params;

public:
    SampleTrainer();
    ~SampleTrainer() override;

    // The entry point finishes the agent itself after a termination signal.
    using brela::TrainerAgent::finalize;

    // Reads every option group through the base, then starts following the drill's results.
    bool initImpl(brela::CmdLineParser& cmd_parser) override;
    void actionImpl() override;
    // Closes the drill's results (the last episode and the summary) before the base ends.
    void handleExit() override;

    // One step of the drill; its state is one per process.
    void sampleAction();
};

#endif
