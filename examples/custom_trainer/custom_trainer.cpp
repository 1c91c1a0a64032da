// A trainer of its own on the brela library. It turns the ear on (a trainer hears the referee's
// calls, and so learns the play mode, only with it), kicks the match off, and whenever the
// referee's call says the ball has left the field, puts it back on the centre spot and plays on.

#include <brela/common/basic_client.h>
#include <brela/geom/vector_2d.h>
#include <brela/trainer/trainer_agent.h>
#include <brela/util/game_mode.h>

#include <iostream>

class CustomTrainer : public brela::TrainerAgent
{
private:
    bool M_ear_on = false;
    brela::GameTime M_put_back_at{-1, 0}; // the call last answered, so that it is answered once

    static bool ballLeftTheField(brela::GameMode::Type type)
    {
        return type == brela::GameMode::KickIn_ || type == brela::GameMode::CornerKick_ ||
               type == brela::GameMode::GoalKick_ || type == brela::GameMode::AfterGoal_;
    }

protected:
    // Once per game time, with the world model up to date.
    void actionImpl() override
    {
        if (!M_ear_on) {
            M_ear_on = doEar(true);
        }
        const brela::GameMode& mode = gameMode();
        if (mode.type() == brela::GameMode::BeforeKickOff) {
            doKickOff(); // again until the referee's kick-off call comes in
        }
        else if (ballLeftTheField(mode.type()) && mode.time() != M_put_back_at) {
            doMoveBall(brela::Vector2D(0.0, 0.0), brela::Vector2D(0.0, 0.0));
            doChangeMode(brela::PM_PlayOn);
            M_put_back_at = mode.time();
        }

        const brela::Vector2D& ball = world().ball().pos();
        std::cout << "custom_trainer: " << currentTime() << ' ' << world().teamNameLeft() << " - "
                  << world().teamNameRight() << ", ball (" << ball.x << ", " << ball.y << ")"
                  << std::endl;
    }
};

int main(int argc, char** argv)
{
    static CustomTrainer s_trainer;
    brela::BasicClient client;
    if (s_trainer.init(&client, argc, argv)) {
        client.run(&s_trainer);
    }
    // 0 for a session that ended normally, 1 for help or bad options, 2 when none began
    return s_trainer.exitStatus();
}
