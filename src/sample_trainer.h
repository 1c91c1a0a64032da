// The application's trainer: a drill that resets the ball whenever a player reaches it and
// then launches it towards player 1 of the configured team.

#ifndef SAMPLE_TRAINER_H
#define SAMPLE_TRAINER_H

#include <brela/trainer/trainer_agent.h>

class SampleTrainer : public brela::TrainerAgent
{
public:
    SampleTrainer();
    ~SampleTrainer() override;

    // The entry point finishes the agent itself after a termination signal.
    using brela::TrainerAgent::finalize;

    // Reads the base options, then reports whatever option no group took (a warning only).
    bool initImpl(brela::CmdLineParser& cmd_parser) override;
    void actionImpl() override;

    // One step of the drill; its state is one per process.
    void sampleAction();
};

#endif
