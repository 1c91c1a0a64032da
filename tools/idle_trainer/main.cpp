// The trainer agent with a scenario that does nothing but start the clock once: it registers,
// keeps the game clock and the world model, and answers every "(think)" with "(done)". Against
// synch_client (nothing parsed) and sample_trainer (the drill's commands too) it shows what the
// library itself costs per cycle. Takes the trainer's options.

#include <brela/common/basic_client.h>
#include <brela/trainer/trainer_agent.h>

namespace {

class IdleTrainer : public brela::TrainerAgent
{
private:
    bool M_started = false;

protected:
    void actionImpl() override
    {
        if (!M_started) {
            M_started = doChangeMode(brela::PM_PlayOn);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    brela::BasicClient client;
    IdleTrainer agent;
    if (agent.init(&client, argc, argv)) {
        client.run(&agent);
    }
    return agent.exitStatus();
}
