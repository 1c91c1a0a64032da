// The application's trainer: a drill that resets the ball whenever a player reaches it and
// then launches it towards player 1 of the configured team.

#ifndef SAMPLE_TRAINER_H
#define SAMPLE_TRAINER_H

#include "drill_results.h"

#include <brela/trainer/trainer_agent.h>

class SampleTrainer : public brela::TrainerAgent
{
private:
    DrillResults M_results;

public:
    SampleTrainer();
    ~SampleTrainer() override;

    // The entry point finishes the agent itself after a termination signal.
    using brela::TrainerAgent::finalize;

    // Reads the base options and the drill's, then reports whatever option no group took (a
    // warning only).
    bool initImpl(brela::CmdLineParser& cmd_parser) override;
    void actionImpl() override;
    // Closes the drill's results (the last episode and the summary) before the base ends.
    void handleExit() override;

    // One step of the drill; its state is one per process.
    void sampleAction();
};

#endif
