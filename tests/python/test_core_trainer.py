"""Trainers written in Python against the stand-in simulator: hooks, conditions of their own,
results that match the episode log, stop(), an exception in a callback, Ctrl-C, and runs that
find no session."""

import json
import os
import pathlib
import signal
import socket
import subprocess
import sys
import textwrap
import time

import numpy as np
import pytest

pytest.importorskip(
    "brela._core",
    reason="the compiled part is not built: cmake -DBRELA_BUILD_PYTHON=ON, then "
    "PYTHONPATH=build/python:python",
)

import brela  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2]
DRILLS = ROOT / "drills"

try:
    brela.find_sim_server()
except FileNotFoundError as missing:
    pytest.skip(f"the stand-in simulator is not built: {missing}", allow_module_level=True)


def test_keyword_options_become_the_programs_command_line(tmp_path):
    assert brela.trainer.options_to_argv(dict(
        team_name="Mine", use_ear=True, use_eye=False, server_wait_seconds=2, compression=-1,
        episode_log=tmp_path / "e.csv", trainer_config="t.conf", seed=None, some_switch=True,
        other_switch=False,
    )) == [
        "--team_name=Mine", "--use_ear=on", "--use_eye=off", "--server_wait_seconds=2",
        "--compression=-1", f"--episode-log={tmp_path / 'e.csv'}", "--trainer-config=t.conf",
        "--some-switch",
    ]


def stand_in(**options):
    # players=False: the stand-in fields its own players, no player port is needed
    return brela.SimServer(synch=True, seed=1, players=False, **options)


def counting_drill():
    """Left 1 and the ball put on fixed spots; out of time after 6 cycles, unless the trainer's
    own condition ends the episode first."""
    d = brela.Drill(name="counting")
    d.players.append(brela.PlayerPlacement(("l", 1), brela.Area.point((-10, 0))))
    d.ball.area = brela.Area.point((0, 0))
    d.end.time_limit = 6
    return d


# Each episode's answer of the condition "mine" once the episode has lasted 2 cycles, and the
# end that follows: (outcome, side, unum, cycles).
ANSWERS = {
    1: (False, ("out_of_time", None, None, 6)),
    2: (True, ("mine", None, None, 2)),
    3: (brela.PlayerRef("r", 3), ("mine", "r", 3, 2)),
    4: ((True, ("l", 2)), ("mine", "l", 2, 2)),
    5: ((False, ("l", 2)), ("out_of_time", None, None, 6)),
    6: (np.bool_(True), ("mine", None, None, 2)),
    7: ((True, None), ("mine", None, None, 2)),
}


class Counting(brela.DrillTrainer):
    def __init__(self):
        super().__init__(counting_drill())
        self.ended = []
        self.calls = []
        self.shapes = set()
        self.array_ids = set()
        self.rows_match = True
        self.add_condition("mine", self.mine)

    def mine(self, context):
        assert context.setup_cycle is not None and context.world is self.world
        if context.cycle - context.setup_cycle < 2:
            return False
        return ANSWERS[context.episode][0]

    def on_cycle(self, world):
        if world.player_count == 0:
            return  # the cycles before the first view
        pos = world.player_pos
        self.shapes.add(pos.shape)
        self.array_ids.add(id(pos))
        players = world.players
        self.rows_match &= all(
            (p.side, p.unum, tuple(p.pos), tuple(p.vel))
            == ("l" if s == 1 else "r", u, tuple(xy), tuple(v))
            for p, s, u, xy, v in zip(players, world.player_side, world.player_unum, pos,
                                      world.player_vel)
        )
        self.rows_match &= tuple(world.ball.pos) == tuple(world.ball_pos)
        # the observation: the ball, then each player at its fixed slot, NaN for the absent
        obs = world.observation
        slots = obs[4:].reshape(22, 4)
        expected = np.full((22, 4), np.nan)
        for s, u, xy, v in zip(world.player_side, world.player_unum, pos, world.player_vel):
            expected[(0 if s == 1 else 11) + u - 1] = (*xy, *v)
        self.rows_match &= obs.shape == (92,) and tuple(obs[:2]) == tuple(world.ball_pos)
        self.rows_match &= bool(np.array_equal(slots, expected, equal_nan=True))

    def on_episode_end(self, episode):
        self.ended.append(episode)
        if episode.number == len(ANSWERS):
            self.stop()

    def on_referee_call(self, mode):
        self.calls.append(mode)


def test_a_python_trainer_plays_its_drill_with_a_condition_of_its_own(tmp_path):
    log = tmp_path / "episodes.csv"
    trainer = Counting()
    with stand_in() as sim:
        results = trainer.run(host=sim.host, port=sim.trainer_port, seed=3, episode_log=log,
                              use_ear=True, quiet=True)

    assert results.status == 0 and results.drill == "counting" and results.error_line is None
    got = [(e.outcome, e.side, e.unum, e.length) for e in results.episodes]
    assert got == [answer[1] for answer in ANSWERS.values()]
    # stopped from the last episode's end: no episode left open
    assert [e.number for e in trainer.ended] == [e.number for e in results.episodes]
    assert trainer.episode is None

    logged = brela.read_episodes(log)
    assert str(results.summary) == str(brela.summarize(logged))
    assert results.summary.outcomes.loc["mine", "count"] == 5
    columns = ["episode", "setup_cycle", "end_cycle", "cycles", "outcome", "side", "unum"]
    assert results.frame[columns].equals(logged[columns])

    assert trainer.shapes == {(22, 2)} and len(trainer.array_ids) == 1
    assert trainer.rows_match
    # the set-ups switch to play_on, and the referee says so
    assert "play_on" in trainer.calls
    with pytest.raises(RuntimeError, match="runs once"):
        trainer.run(host=sim.host, port=sim.trainer_port)


def intercept_in_python():
    """drills/intercept.toml, built field by field."""
    d = brela.Drill(name="intercept", start="after_end", recover=True, play_mode="play_on",
                    say="move player")
    d.ball.area = brela.Area.point((0, 0))
    d.players.append(brela.PlayerPlacement(("l", 1), brela.Area.ring((0, 0), 20, 20),
                                           brela.Facing.towards_point((0, 0))))
    d.launch = brela.Launch(enabled=True, after_cycles=4, at_player=True, target_player=("l", 1),
                            speed_min=2.0, deviation_min=-50, deviation_max=50,
                            restart_on_touch=True)
    d.end.reached = True
    d.end.reached_by = None
    return d


def test_a_drill_built_in_python_plays_as_its_file_does(tmp_path, capfd):
    runs = []
    for drill in [DRILLS / "intercept.toml", intercept_in_python()]:
        with stand_in(drill=DRILLS / "intercept.toml") as sim:
            results = brela.DrillTrainer().run(drill=drill, host=sim.host,
                                               port=sim.trainer_port, seed=7, episodes=8,
                                               quiet=True)
        runs.append([(e.number, e.setup_cycle, e.launch_cycle, e.end_cycle, e.outcome, e.side,
                      e.unum, e.launch_speed, e.launch_deviation) for e in results.episodes])
    assert len(runs[0]) == 8 and runs[0][0][2] is not None
    assert runs[0] == runs[1]
    # each run of the process starts from no player types: the second one's server fills them
    # again without an overflow
    assert "over flow" not in capfd.readouterr().err


class Raising(brela.DrillTrainer):
    def __init__(self, where):
        super().__init__(counting_drill())
        self.where = where
        self.add_condition("never", self.condition)

    def fail(self, where):
        if where == self.where:
            raise ZeroDivisionError(f"from {where}")

    def condition(self, context):
        if context.episode == 3:
            self.fail("condition")
        return False

    def on_cycle(self, world):
        if self.episode is not None and self.episode.number == 3:
            self.fail("on_cycle")

    def on_episode_end(self, episode):
        if episode.number == 2:
            self.fail("on_episode_end")


@pytest.mark.parametrize("where, open_number", [
    ("on_cycle", 3), ("condition", 3), ("on_episode_end", 3)])
def test_an_exception_in_a_callback_ends_the_run_and_is_raised_from_it(tmp_path, where,
                                                                       open_number):
    log = tmp_path / "episodes.csv"
    trainer = Raising(where)
    with stand_in() as sim:
        with pytest.raises(ZeroDivisionError, match=f"from {where}") as caught:
            trainer.run(host=sim.host, port=sim.trainer_port, episode_log=log, quiet=True)
    # raised with its own traceback
    assert caught.traceback[-1].name == "fail"
    # the run ended as after stop(): the episode under way kept, as the log keeps it
    results = trainer.results
    assert caught.value.results is results
    assert results.status == 1
    assert [e.outcome for e in results.episodes] == ["out_of_time"] * (open_number - 1) + [None]
    assert results.episodes[-1].number == open_number
    logged = brela.read_episodes(log)
    assert len(logged) == open_number and logged["outcome"].isna().tolist()[-1]


INTERRUPTED = textwrap.dedent("""
    import json, sys
    import brela

    trainer = brela.DrillTrainer(sys.argv[1])
    try:
        trainer.run(host="127.0.0.1", port=int(sys.argv[2]), server_wait_seconds=60,
                    episode_log=sys.argv[3], quiet=True)
        raised = None
    except KeyboardInterrupt:
        raised = "KeyboardInterrupt"
    results = getattr(trainer, "results", None)
    print(json.dumps({
        "raised": raised,
        "status": results.status if results else None,
        "ended": results.summary.episodes if results else None,
        "open": results.summary.open_episodes if results else None,
    }))
""")


def interrupted_run(tmp_path, port, ready):
    """Runs a drill trainer in a child process, sends it SIGINT once ready() says so; its
    report and standard error."""
    script = tmp_path / "interrupted.py"
    script.write_text(INTERRUPTED)
    log = tmp_path / "episodes.csv"
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    child = subprocess.Popen(
        [sys.executable, str(script), str(DRILLS / "intercept.toml"), str(port), str(log)],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    try:
        ready(log)
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=60)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
    assert child.returncode == 0, err.decode()
    return json.loads(out.decode().strip().splitlines()[-1]), err.decode(), log


def wait_for(predicate, what):
    # a guard against a hang, not a measure of time
    deadline = time.monotonic() + 60
    while not predicate():
        assert time.monotonic() < deadline, f"never happened: {what}"
        time.sleep(0.02)


def test_ctrl_c_ends_the_run_with_its_summary_and_raises_keyboard_interrupt(tmp_path):
    def some_episodes(log):
        wait_for(lambda: log.exists() and len(log.read_text().splitlines()) > 4,
                 "four episodes logged")

    with stand_in(drill=DRILLS / "intercept.toml") as sim:
        report, err, log = interrupted_run(tmp_path, sim.trainer_port, some_episodes)
    assert report["raised"] == "KeyboardInterrupt" and report["status"] == 1
    logged = brela.read_episodes(log)
    summary = brela.summarize(logged)
    assert report["ended"] == summary.episodes >= 4
    assert report["open"] == summary.open_episodes
    assert "trainer: drill summary: intercept" in err
    assert "poll:" not in err


def test_ctrl_c_while_the_server_is_silent_ends_the_wait(tmp_path):
    # a "server" that takes the registration and never answers: the trainer waits in poll
    silent = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    silent.bind(("127.0.0.1", 0))
    try:
        def registered(_log):
            silent.settimeout(60)
            message, _ = silent.recvfrom(8192)
            assert message.startswith(b"(init")
            # most likely in its wait by now, where the signal interrupts poll; a signal that
            # comes earlier is taken at the wait's time-out instead, with the same end
            time.sleep(0.3)

        report, err, _ = interrupted_run(tmp_path, silent.getsockname()[1], registered)
    finally:
        silent.close()
    assert report == {"raised": "KeyboardInterrupt", "status": 1, "ended": 0, "open": 0}
    assert "poll:" not in err and "no server answered" not in err


def test_a_run_without_a_session_raises_trainer_error(tmp_path):
    silent = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    silent.bind(("127.0.0.1", 0))
    port = silent.getsockname()[1]
    try:
        with pytest.raises(brela.TrainerError) as caught:
            brela.DrillTrainer(DRILLS / "intercept.toml").run(
                host="127.0.0.1", port=port, server_wait_seconds=1, quiet=True)
    finally:
        silent.close()
    assert caught.value.status == 2
    assert str(caught.value) == (
        f"trainer: ***ERROR*** no server answered the registration at 127.0.0.1:{port} within 1 s")

    with pytest.raises(brela.TrainerError) as refused:
        brela.TrainerAgent().run(port=0, quiet=True)
    assert refused.value.status == 1 and "--port" in str(refused.value)

    # a drill that cannot be played is refused before any socket
    with pytest.raises(brela.DrillError):
        brela.DrillTrainer().run(drill=brela.Drill(name="empty"), port=port)
    with pytest.raises(brela.DrillFileError):
        brela.DrillTrainer().run(drill=tmp_path / "missing.toml", port=port)


class Mover(brela.TrainerAgent):
    def __init__(self):
        super().__init__()
        self.calls = []
        self.moved_to = None
        self.after_move = None
        self.player_after = None

    def on_cycle(self, world):
        if world.play_mode == "before_kick_off" and world.team_left:
            self.do_kick_off()
        elif world.cycle == 20 and self.moved_to is None:
            self.moved_to = (10.0, 5.0)
            self.do_move_ball(self.moved_to, vel=(1.0, 0.0))
            self.do_move_player(world.team_left, 2, (-20.0, 10.0), body=90.0)
        elif self.moved_to is not None and self.after_move is None:
            self.after_move = tuple(world.ball.pos)
            self.player_after = tuple(world.player("l", 2).pos)
            self.stop()

    def on_referee_call(self, mode):
        self.calls.append(mode)


def test_a_trainer_agent_acts_through_its_commands():
    agent = Mover()
    with pytest.raises(RuntimeError, match="during a run"):
        agent.do_kick_off()
    with stand_in() as sim:
        # a value that starts with '-' is no option of its own
        results = agent.run(host=sim.host, port=sim.trainer_port, use_ear=True, compression=-1,
                            quiet=True)
    assert results.status == 0 and results.episodes == []
    assert agent.calls[0] == "kick_off_l"
    # the ball moved with its velocity for one cycle, the player stood where it was put
    assert agent.after_move[0] == pytest.approx(11.0, abs=0.5)
    assert agent.after_move[1] == pytest.approx(5.0, abs=0.5)
    assert np.hypot(agent.player_after[0] + 20.0, agent.player_after[1] - 10.0) < 1.5
    with pytest.raises(RuntimeError, match="during a run"):
        agent.do_move_ball((0, 0))
