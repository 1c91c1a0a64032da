// The application's trainer. With --drill it plays that drill file through the drill layer;
// without, its own drill: it resets the ball whenever a player reaches it and then launches it
// towards player 1 of the configured team, with results in their own columns.

#ifndef SAMPLE_TRAINER_H
#define SAMPLE_TRAINER_H

#include "drill_results.h"

#include <brela/drill/drill_trainer.h>

class SampleTrainer : public brela::DrillTrainer
{
private:
    DrillResults M_results;
    // The program's own drill counts no episode until player 1 of the team is on the field:
    // against a server without that team it would only move a ball nobody plays.
    bool M_target_seen;
    bool M_target_wait_said;
    // The scenario's own option group, empty for now. The base reads it from the
    // configuration file and the command line and lists it in --help, before the drill layer's.
    brela::ParamMap M_own_params;

public:
    SampleTrainer();
    ~SampleTrainer() override;

    // The entry point finishes the agent itself after a termination signal.
    using brela::TrainerAgent::finalize;

    // Reads every option group through the base, then, without --drill, starts following the
    // program's own drill's results.
    bool initImpl(brela::CmdLineParser& cmd_parser) override;
    void actionImpl() override;
    // Closes the program's own drill results (the last episode and the summary) before the
    // base ends.
    void handleExit() override;

    // One step of the program's own drill; its state is one per process.
    void sampleAction();

private:
    // Player 1 of the team named by --team_name has been on the field; says once that the drill
    // waits for it until then.
    bool targetArrived();
    // ... is on the field in the world as last seen
    bool targetOnField() const;
};

#endif
