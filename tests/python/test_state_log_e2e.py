"""The trainer's state log of a drill run against the stand-in simulator, read with numpy.

The programs come from $BRELA_SAMPLE_TRAINER and $BRELA_SIM_SERVER (CTest sets both), else from
the source tree's build folder; without them the tests are skipped.

Where an episode's first record stands: the trainer sets an episode up in its step of cycle c,
after that cycle's view; the stand-in moves the ball and the players as each command arrives,
then plays one step of its match and shows cycle c + 1. That view is the set-up's first effect,
and the trainer's record of it is the episode's first. It equals the set-up's spots only when
nobody moved in that step: the drill below sets up a free kick of the right side, which has no
player on the field, so that no one goes for the ball and everyone holds the spot the trainer
gave.
"""

import contextlib
import csv
import json
import os
import pathlib
import signal
import subprocess
import time

import numpy as np
import pytest

from brela.sim_server import SimServer, find_sim_server
from brela.states import STATE_DTYPE, read_states, split_episodes

ROOT = pathlib.Path(__file__).resolve().parents[2]

# The stand-in shows numbers with 6 significant digits and body directions in whole degrees.
POS_TOLERANCE = 1e-4
BODY_TOLERANCE = 0.5 + 1e-9

DRILL = """
name = "still_start"

[setup]
play_mode = "free_kick_r"    # the right side's kick, and the right side is not on the field

[setup.ball]
rectangle = { min = [-20.0, -10.0], max = [20.0, 10.0] }

[[setup.players]]
side = "left"
unum = 1
rectangle = { min = [-30.0, -20.0], max = [30.0, 20.0] }
face = "ball"

[[setup.players]]
side = "left"
unum = 2
ring = { center = [0.0, 0.0], radius = [5.0, 25.0] }
face = -135.5

[[setup.players]]
side = "left"
unum = 4
circle = { center = [-10.0, 10.0], radius = 5.0 }

[end]
out_of_time = 15
"""


def _trainer():
    env = os.environ.get("BRELA_SAMPLE_TRAINER")
    path = pathlib.Path(env) if env else ROOT / "build" / "sample_trainer"
    if not (path.is_file() and os.access(path, os.X_OK)):
        pytest.skip(f"no sample_trainer at {path}")
    return str(path)


def _sim_server():
    try:
        return find_sim_server()
    except FileNotFoundError as e:
        pytest.skip(str(e))


@pytest.fixture
def drill(tmp_path):
    path = tmp_path / "still_start.toml"
    path.write_text(DRILL)
    return path


@contextlib.contextmanager
def _trainer_run(sim, drill, tmp_path, *more):
    """The trainer playing drill against sim; killed if still running when the block ends."""
    process = _start(sim, drill, tmp_path, *more)
    try:
        yield process
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def _start(sim, drill, tmp_path, *more):
    args = [
        _trainer(), "-h", sim.host, "-p", str(sim.trainer_port), "-t", "LeftTeam",
        "--server_wait_seconds", "2", "--drill", str(drill), "--seed", "17", *more,
    ]
    out = open(tmp_path / "trainer.out", "wb")
    err = open(tmp_path / "trainer.err", "wb")
    try:
        return subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
    finally:
        out.close()
        err.close()


def _angle_between(a, b):
    return abs((a - b + 180.0) % 360.0 - 180.0)


def test_each_episode_starts_on_its_set_up_and_runs_to_its_end(drill, tmp_path):
    states_path = tmp_path / "states.npy"
    setups_path = tmp_path / "setups.jsonl"
    episodes_path = tmp_path / "episodes.csv"
    with SimServer(drill, synch=True, seed=5, players=False, executable=_sim_server(),
                   cycles=2000, idle_exit_seconds=3, max_seconds=100) as sim:
        with _trainer_run(sim, drill, tmp_path, "--episodes", "6", "--state-log",
                          str(states_path), "--setup-log", str(setups_path), "--episode-log",
                          str(episodes_path)) as trainer:
            assert trainer.wait(timeout=120) == 0, (tmp_path / "trainer.err").read_text()

    states = read_states(states_path)
    # the header's count is the file's: closed cleanly
    assert len(np.load(states_path)) == len(states)
    times = list(zip(states["cycle"].tolist(), states["stopped"].tolist()))
    assert times == sorted(set(times)), "one record a game time, in order"

    setups = [json.loads(line) for line in setups_path.read_text().splitlines()]
    with open(episodes_path, newline="") as f:
        rows = list(csv.DictReader(f))
    assert [s["episode"] for s in setups] == [int(r["episode"]) for r in rows] == [1, 2, 3, 4, 5, 6]

    episodes = split_episodes(states)
    assert list(episodes) == [1, 2, 3, 4, 5, 6]
    first_setup = int(rows[0]["setup_cycle"])
    before = states[states["episode"] == 0]
    assert len(before) >= 1 and before["cycle"].max() <= first_setup

    for setup, row in zip(setups, rows):
        n = setup["episode"]
        records = episodes[n]
        # from the cycle after the set-up to the end, one record each
        assert records["cycle"].tolist() == list(
            range(int(row["setup_cycle"]) + 1, int(row["end_cycle"]) + 1)), n
        assert set(records["mode"].tolist()) == {b"free_kick_r"}, n

        first = records[0]
        np.testing.assert_allclose(first["ball_pos"], setup["ball"]["pos"], atol=POS_TOLERANCE)
        np.testing.assert_array_equal(first["ball_vel"], [0.0, 0.0])
        assert [p["unum"] for p in setup["players"]] == [1, 2, 4]
        for p in setup["players"]:
            slot = first["players"][p["unum"] - 1]
            assert (slot["side"], slot["unum"]) == (1, p["unum"])
            np.testing.assert_allclose(slot["pos"], p["pos"], atol=POS_TOLERANCE,
                                       err_msg=f"episode {n}, left {p['unum']}")
            np.testing.assert_array_equal(slot["vel"], [0.0, 0.0])
            assert _angle_between(slot["body"], p["body"]) <= BODY_TOLERANCE, (n, p)
        assert _angle_between(first["players"][1]["body"], -135.5) <= BODY_TOLERANCE
        # nobody else on the field
        assert (first["players"]["side"][[2] + list(range(4, 22))] == 0).all()


def test_an_interrupted_run_leaves_a_whole_log(drill, tmp_path):
    states_path = tmp_path / "states.npy"
    # the header, then the first buffer's 64 records
    header_and_flush = 384 + 64 * STATE_DTYPE.itemsize
    with SimServer(drill, synch=True, seed=5, players=False, executable=_sim_server(),
                   cycles=100000, idle_exit_seconds=3, max_seconds=100) as sim:
        with _trainer_run(sim, drill, tmp_path, "--state-log", str(states_path)) as trainer:
            deadline = time.monotonic() + 60
            while (not states_path.exists() or states_path.stat().st_size < header_and_flush) \
                    and trainer.poll() is None and time.monotonic() < deadline:
                time.sleep(0.01)
            trainer.send_signal(signal.SIGINT)
            assert trainer.wait(timeout=60) == 1

    states = read_states(states_path)
    assert len(states) >= 64
    assert len(np.load(states_path)) == len(states), "the count of every record, at the close"
    assert (np.diff(states["cycle"]) >= 0).all()


def test_the_programs_own_drill_numbers_its_episodes_too(tmp_path):
    states_path = tmp_path / "states.npy"
    episodes_path = tmp_path / "episodes.csv"
    with SimServer(synch=True, seed=5, players=False, executable=_sim_server(), cycles=2000,
                   idle_exit_seconds=3, max_seconds=100) as sim:
        args = [
            _trainer(), "-h", sim.host, "-p", str(sim.trainer_port), "-t", "LeftTeam",
            "--server_wait_seconds", "2", "--seed", "4", "--episodes", "3",
            "--episode-log", str(episodes_path), "--state-log", str(states_path),
        ]
        done = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, timeout=120)
        assert done.returncode == 0, done.stderr.decode()

    states = read_states(states_path)
    assert len(np.load(states_path)) == len(states)
    with open(episodes_path, newline="") as f:
        rows = list(csv.DictReader(f))
    episodes = split_episodes(states)
    assert list(episodes) == [1, 2, 3] == [int(r["episode"]) for r in rows]
    for row in rows:
        cycles = episodes[int(row["episode"])]["cycle"]
        # a reset before the launch starts the episode over: its records may begin earlier
        assert cycles[0] <= int(row["reset_cycle"]) + 1
        assert cycles[-1] == int(row["reach_cycle"])
    # the ear is on for a state log: the referee's modes, not before_kick_off throughout
    assert b"play_on" in set(states["mode"].tolist())
