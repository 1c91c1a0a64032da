"""A trainer written in Python, for scripts/bench-synch: the program's intercept drill as a
file (drills/intercept.toml, the same draws and commands as sample_trainer's own drill) played
by brela.DrillTrainer, whose on_cycle reads the ball and every player each cycle.

    PYTHONPATH=build/python:python /usr/bin/python3 bench/python_synch_trainer.py \\
        [--read arrays|nearest|objects] -h 127.0.0.1 -p PORT -t LeftTeam --server_wait_seconds 1

The rest of the command line is sample_trainer's. How on_cycle reads the world:
  arrays   (default) the observation, the ball's and every player's position and velocity
           in one array the trainer fills each cycle, copied as a learning agent keeps its
           input
  nearest  the player nearest to the ball worked out with numpy from the players' arrays
           (four array operations): a typical trainer's use of them
  objects  the ball and each player as objects, every player's side, number, position and
           velocity read in a Python loop
Exits with the run's status.
"""

import pathlib
import sys

import brela

DRILL = pathlib.Path(__file__).resolve().parents[1] / "drills" / "intercept.toml"


class ArrayReader(brela.DrillTrainer):
    def on_cycle(self, world):
        # every number of the ball and the players, kept as a learning agent keeps its input
        self.seen = world.observation.copy()


class NearestReader(brela.DrillTrainer):
    def on_cycle(self, world):
        ball = world.ball_pos
        pos = world.player_pos
        if len(pos):
            offset = pos - ball
            nearest = int((offset * offset).sum(axis=1).argmin())
            self.seen = (world.player_side[nearest], world.player_unum[nearest])


class ObjectReader(brela.DrillTrainer):
    def on_cycle(self, world):
        ball = world.ball
        total = ball.pos.x + ball.vel.x
        for p in world.players:
            total += p.pos.x + p.vel.x + p.unum
            if p.side == "r":
                total += 1.0
        self.seen = total


READERS = {"arrays": ArrayReader, "nearest": NearestReader, "objects": ObjectReader}


def main(argv):
    kind = ArrayReader
    if len(argv) >= 2 and argv[0] == "--read":
        if argv[1] not in READERS:
            print(f"python_synch_trainer: --read takes {', '.join(READERS)}", file=sys.stderr)
            return 1
        kind = READERS[argv[1]]
        argv = argv[2:]
    trainer = kind(DRILL)
    try:
        results = trainer.run(argv)
    except brela.TrainerError as error:
        print(error, file=sys.stderr)
        return error.status
    return results.status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
