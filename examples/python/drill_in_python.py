"""A drill built in Python, with an end condition of its own, played against the bundled
stand-in simulator.

    PYTHONPATH=build/python:python /usr/bin/python3 examples/python/drill_in_python.py [EPISODES]

(or with the package installed: python examples/python/drill_in_python.py). Prints the
summary and leaves the episode log in shooting.csv.
"""

import sys

import brela


def shooting_drill():
    drill = brela.Drill(name="shooting", recover=True)
    drill.players.append(brela.PlayerPlacement(
        ("l", 1), brela.Area.rectangle((30, -10), (35, 10)), brela.Facing.towards_point((52.5, 0))))
    drill.players.append(brela.PlayerPlacement(
        ("r", 1), brela.Area.point((51.5, 0)), brela.Facing.towards_ball(), goalie=True))
    drill.ball.at_player = ("l", 1)
    drill.ball.offset = (0.6, 0)
    drill.end.goal = True
    drill.end.captured, drill.end.captured_side = True, "r"
    drill.end.time_limit = 50
    return drill


class Shooting(brela.DrillTrainer):
    def __init__(self, drill, episodes):
        super().__init__(drill)
        self.episodes = episodes
        # an end of its own: the ball rolled back out of shooting range
        self.add_condition("retreat", lambda context: context.world.ball.pos.x < 25.0)

    def on_episode_end(self, episode):
        if episode.number >= self.episodes:
            self.stop()


def main(episodes=40):
    trainer = Shooting(shooting_drill(), episodes)
    # the stand-in fields the drill's two players: left 1, and right 1 as the goalkeeper
    with brela.SimServer(synch=True, seed=1, left_players=1, right_players=1) as sim:
        results = trainer.run(host=sim.host, port=sim.trainer_port, team_name="LeftTeam",
                              seed=42, episode_log="shooting.csv", quiet=True)
    print(results.summary, end="")
    return results.status


if __name__ == "__main__":
    sys.exit(main(*(int(a) for a in sys.argv[1:2])))
