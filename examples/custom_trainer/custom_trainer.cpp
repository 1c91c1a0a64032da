// A minimal trainer on the brela library: it asks for the team names once, then each cycle
// prints where the ball is and puts it back on the centre spot when it leaves the field.

#include <brela/common/basic_client.h>
#include <brela/param/cmd_line_parser.h>
#include <brela/trainer/trainer_agent.h>

#include <cmath>
#include <iostream>

class CustomTrainer : public brela::TrainerAgent
{
public:
    bool initImpl(brela::CmdLineParser& cmd_parser) override
    {
        return brela::TrainerAgent::initImpl(cmd_parser);
    }

    void actionImpl() override
    {
        if (world().time().cycle() == 0 && world().teamNameLeft().empty()) {
            doTeamNames();
        }

        const brela::Vector2D& ball = world().ball().pos();
        std::cout << "custom_trainer: ball (" << ball.x << ", " << ball.y << ")" << std::endl;
        if (std::fabs(ball.x) > 52.5 || std::fabs(ball.y) > 34.0) {
            doMoveBall(brela::Vector2D(0.0, 0.0), brela::Vector2D(0.0, 0.0));
        }
    }
};

int main(int argc, char** argv)
{
    static CustomTrainer s_trainer;
    brela::BasicClient client;
    if (!s_trainer.init(&client, argc, argv)) {
        return 1;
    }
    client.run(&s_trainer);
    return 0;
}
