// A trainer with a drill of its own, written in C++: left 1 gets the ball 20 m or so from the
// right goal and has 50 cycles to score. The drill layer sets each episode up, watches it and
// writes the log and the summary; this trainer adds a condition of its own, ends the run by
// itself after five shots and reports them once the run is over.

#include <brela/common/basic_client.h>
#include <brela/drill/drill_trainer.h>
#include <brela/param/cmd_line_parser.h>

#include <iostream>

class ShootingTrainer : public brela::DrillTrainer
{
private:
    int M_shots;

public:
    ShootingTrainer()
        : M_shots(5)
    {
        brela::Drill drill;
        drill.name = "shooting";
        drill.recover = true;

        brela::PlayerPlacement shooter;
        shooter.player = brela::PlayerRef(brela::LEFT, 1);
        shooter.area =
            brela::Area::rectangle(brela::Vector2D(30.0, -10.0), brela::Vector2D(35.0, 10.0));
        shooter.facing = brela::Facing::towardsPoint(brela::Vector2D(52.5, 0.0));
        drill.players.push_back(shooter);
        drill.ball.at_player = shooter.player;
        drill.ball.offset = brela::Vector2D(0.6, 0.0);

        drill.end.goal = true;
        drill.end.out_of_bounds = true;
        drill.end.time_limit = 50;
        drill.end.stopped = true;
        // the shooter dribbled away from goal: an outcome of this drill's own
        brela::CustomCondition retreat;
        retreat.name = "retreat";
        retreat.holds = [](const brela::DrillContext& context, brela::PlayerRef&) {
            return context.world->ball().pos().x < 20.0;
        };
        drill.end.custom.push_back(retreat);

        setDrill(drill);
    }

protected:
    void handleEpisodeEnd(const brela::Episode& episode) override
    {
        std::cout << "custom_drill: shot " << episode.number << ": "
                  << brela::outcomeName(episode.outcome) << std::endl;
        if (episode.number >= M_shots) {
            // from inside the cycle, before another set-up: the summary and handleRunEnd follow
            stop();
        }
    }

    void handleRunEnd(const brela::DrillSummary& summary) override
    {
        std::cout << "custom_drill: " << summary.episodes() << " shots, "
                  << summary.count(brela::Outcome::GOAL) << " goals" << std::endl;
    }
};

int main(int argc, char** argv)
{
    static ShootingTrainer s_trainer;
    brela::BasicClient client;
    if (!s_trainer.init(&client, argc, argv)) {
        return s_trainer.exitStatus();
    }
    client.run(&s_trainer);
    return s_trainer.exitStatus();
}
