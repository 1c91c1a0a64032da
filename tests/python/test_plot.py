import json
import math
import os
import pathlib
import subprocess

import pandas as pd
import pytest

from brela.plot import join_outcomes, plot_setups
from brela.results import read_episodes
from brela.setups import SetupLogError, read_setups

ROOT = pathlib.Path(__file__).resolve().parents[2]
DATA = ROOT / "tests" / "python" / "data"
PNG = b"\x89PNG\r\n\x1a\n"


def setup_line(drill, episode, seed=42, launch=True, **extra):
    # spread over the field, so that the picture has something to show
    x, y = -50.0 + (episode * 7.3) % 100.0, -30.0 + (episode * 4.1) % 60.0
    record = {
        "drill": drill,
        "seed": seed,
        "episode": episode,
        "ball": {"pos": [x, y], "vel": [0.0, 0.5]},
        "players": [{"side": "l", "unum": 1, "pos": [x - 0.6, y], "body": 0.0, "parked": False},
                    {"side": "r", "unum": 1, "pos": [51.5, 0.0], "body": None, "parked": False}],
        "launch": {"target": [x + 20.0, y], "speed": 2.5, "deviation": -3.25} if launch else None,
    }
    record.update(extra)
    return json.dumps(record)


def write_lines(path, lines):
    path.write_text("".join(line + "\n" for line in lines))
    return path


def test_read_setups_columns(tmp_path):
    path = write_lines(tmp_path / "setups.jsonl", [
        setup_line("shot_on_goal", 1, seed=None, launch=False),
        "",
        setup_line("shot_on_goal", 2),
    ])
    frame = read_setups(path)
    assert list(frame.columns) == [
        "drill", "seed", "episode", "ball_x", "ball_y", "ball_vx", "ball_vy", "launch_speed",
        "launch_deviation", "launch_target_x", "launch_target_y", "players"]
    assert frame["episode"].tolist() == [1, 2]
    assert str(frame["seed"].dtype) == "Int64" and pd.isna(frame["seed"][0])
    assert frame["seed"][1] == 42
    assert str(frame["ball_x"].dtype) == "Float64"
    assert frame["ball_vy"].tolist() == [0.5, 0.5]
    assert pd.isna(frame["launch_speed"][0]) and pd.isna(frame["launch_target_x"][0])
    assert (frame["launch_speed"][1], frame["launch_deviation"][1]) == (2.5, -3.25)
    assert frame["launch_target_x"][1] == pytest.approx(frame["ball_x"][1] + 20.0)
    assert [p["unum"] for p in frame["players"][1]] == [1, 1]
    assert frame["players"][1][1]["body"] is None


def test_a_run_number_becomes_the_first_column(tmp_path):
    path = write_lines(tmp_path / "setups.jsonl", [setup_line("d", 1, run=0)])
    frame = read_setups(path)
    assert frame.columns[0] == "run" and frame["run"].tolist() == [0]


def test_an_empty_setup_log_is_an_empty_frame(tmp_path):
    frame = read_setups(write_lines(tmp_path / "setups.jsonl", []))
    assert frame.empty and "ball_x" in frame.columns


GOOD = json.loads(setup_line("d", 1))


def changed(**fields):
    record = json.loads(json.dumps(GOOD))
    for key, value in fields.items():
        target = record
        *parents, last = key.split("__")
        for parent in parents:
            target = target[int(parent)] if parent.isdigit() else target[parent]
        if value is KeyError:
            del target[last]
        else:
            target[last] = value
    return json.dumps(record)


@pytest.mark.parametrize(
    "line, where, what",
    [
        ('{"drill": "d", "seed": 1,', "2:26",
         "not JSON: Expecting property name enclosed in double quotes"),
        ("[1, 2]", "2", "the line: an object expected"),
        (changed(ball=KeyError), "2", "ball: missing"),
        (changed(ball__pos=[1.0]), "2", "ball.pos: [x, y] expected"),
        (changed(ball__vel=["a", 0.0]), "2", "ball.vel: a number expected"),
        (changed(episode=0), "2", "episode: a whole number from 1 expected"),
        (changed(episode=True), "2", "episode: a whole number from 1 expected"),
        (changed(seed="42"), "2", "seed: a whole number from 0 expected"),
        (changed(drill=""), "2", "drill: a name expected"),
        (changed(launch__speed=None), "2", "launch.speed: a number expected"),
        (changed(launch=[]), "2", "launch: an object expected"),
        (changed(players={}), "2", "players: a list expected"),
        (changed(players__1__unum=12), "2", "players[1].unum: a whole number 1 to 11 expected"),
        (changed(players__0__side="left"), "2", 'players[0].side: "l" or "r" expected'),
        (changed(players__0__pos=KeyError), "2", "players[0].pos: missing"),
    ],
)
def test_bad_setup_lines_name_file_and_line(tmp_path, line, where, what):
    path = write_lines(tmp_path / "setups.jsonl", [setup_line("d", 1), line])
    with pytest.raises(SetupLogError) as caught:
        read_setups(path)
    assert str(caught.value) == f"{path}:{where}: {what}"
    assert isinstance(caught.value, ValueError)


def test_text_that_is_not_utf8_is_refused(tmp_path):
    path = tmp_path / "setups.jsonl"
    path.write_bytes(b'{"drill": "\xff"}\n')
    with pytest.raises(SetupLogError, match=r"setups.jsonl:1:12: not UTF-8 text"):
        read_setups(path)


def test_plot_colours_each_setup_by_its_outcome(tmp_path):
    # the log's 60 episodes, and the set-up of a 61st that the log never ended
    path = write_lines(tmp_path / "setups.jsonl",
                       [setup_line("half_field_attack", n, launch=False) for n in range(1, 62)])
    out = tmp_path / "setups.png"
    counts = plot_setups(path, DATA / "half_field_attack.csv", out)
    # the trainer's summary of this log: goal 5, captured 42, out_of_bounds 2, out_of_region 6,
    # stopped 5
    assert list(counts.items()) == [("goal", 5), ("captured", 42), ("out_of_bounds", 2),
                                    ("out_of_region", 6), ("stopped", 5), ("open", 1)]
    assert out.read_bytes().startswith(PNG)


@pytest.mark.parametrize("key", ["seed", "run"])
def test_a_merged_log_is_joined_by_run(tmp_path, key):
    # only the second run's set-ups (run 1, seed 8): its outcomes, not the first run's
    lines = [setup_line("shot_on_goal", n, seed=8, **({"run": 1} if key == "run" else {}))
             for n in range(1, 16)]
    path = write_lines(tmp_path / "setups.jsonl", lines)
    counts = plot_setups(path, DATA / "campaign_shot_on_goal.csv", tmp_path / "out.svg")
    # the trainer's summary of run 1: goal 9, captured 6
    assert counts == {"goal": 9, "captured": 6}
    assert b"<svg" in (tmp_path / "out.svg").read_bytes()[:1000]


def test_logs_that_do_not_go_together_are_refused(tmp_path):
    setups = read_setups(write_lines(tmp_path / "s.jsonl", [setup_line("d", 1, seed=None)]))
    with pytest.raises(ValueError, match="carry their run or seed"):
        join_outcomes(setups, read_episodes(DATA / "campaign_shot_on_goal.csv"))
    with pytest.raises(ValueError, match="intercept log has no outcomes"):
        join_outcomes(setups, read_episodes(DATA / "intercept_program.csv"))

    twice = tmp_path / "twice.csv"
    text = (DATA / "intercept_drill.csv").read_text().splitlines()
    twice.write_text("\n".join(text + text[1:2]) + "\n")
    with pytest.raises(ValueError, match="drill intercept, episode 1 is in the log twice"):
        join_outcomes(setups, read_episodes(twice))


def run_script(*args, cwd):
    env = dict(os.environ)
    env.pop("PYTHONPATH", None)
    return subprocess.run([str(ROOT / "scripts" / "plot-setups"), *map(str, args)], cwd=cwd,
                          env=env, capture_output=True, text=True, check=False)


def test_the_script_writes_the_picture_beside_the_setups(tmp_path):
    write_lines(tmp_path / "run.jsonl", [setup_line("intercept", n) for n in range(1, 21)])
    done = run_script("run.jsonl", DATA / "intercept_drill.csv", cwd=tmp_path)
    assert (done.returncode, done.stderr) == (0, "")
    assert done.stdout == "plot-setups: wrote run.png (reached 19, open 1)\n"
    assert (tmp_path / "run.png").read_bytes().startswith(PNG)


def test_the_script_fails_with_one_line(tmp_path):
    done = run_script("s.jsonl", DATA / "intercept_drill.csv", cwd=tmp_path)
    assert (done.returncode, done.stdout) == (2, "")
    assert done.stderr == "plot-setups: cannot use 's.jsonl': No such file or directory\n"


@pytest.mark.parametrize(
    "args, message",
    [
        (["s.jsonl"], "plot-setups: expected SETUPS EPISODES [OUT] (see --help)"),
        (["s.jsonl", "e.csv", "out.jpg"],
         "plot-setups: the picture 'out.jpg' must end in .png, .svg or .pdf"),
        (["--colour", "s.jsonl", "e.csv"], "plot-setups: unknown option '--colour' (see --help)"),
        (["s.jsonl", "bad.csv"], "plot-setups: bad.csv:1: not an episode log "
                                 "(the first line is not its header row)"),
        (["bad.csv", "e.csv"], "plot-setups: bad.csv:1:1: not JSON: Expecting value"),
        (["s.jsonl", "e.csv", "nowhere/out.png"],
         "plot-setups: cannot use 'nowhere/out.png': No such file or directory"),
    ],
)
def test_command_line_errors(tmp_path, monkeypatch, capsys, args, message):
    from brela.plot import main

    monkeypatch.chdir(tmp_path)
    write_lines(tmp_path / "s.jsonl", [setup_line("intercept", 1)])
    (tmp_path / "e.csv").write_text((DATA / "intercept_drill.csv").read_text())
    (tmp_path / "bad.csv").write_text("hello\n")
    assert main(args) == 2
    assert capsys.readouterr() == ("", message + "\n")
    assert not list(tmp_path.glob("*.png")) and not list(tmp_path.glob("*.jpg"))


def test_the_field_is_drawn_to_scale(tmp_path):
    from matplotlib.figure import Figure
    from matplotlib.patches import Arc, Circle, Rectangle

    from brela.plot import draw_field

    figure = Figure()
    ax = figure.add_subplot()
    draw_field(ax)
    boxes = sorted((round(p.get_width(), 2), round(p.get_height(), 2))
                   for p in ax.patches if isinstance(p, Rectangle))
    # field, two penalty areas, two goal areas, two goals
    assert boxes == [(2.44, 14.02)] * 2 + [(5.5, 18.32)] * 2 + [(16.5, 40.32)] * 2 + [(105.0, 68.0)]
    field = max((p for p in ax.patches if isinstance(p, Rectangle)), key=lambda p: p.get_width())
    assert field.get_xy() == (-52.5, -34.0)
    assert any(isinstance(p, Circle) and p.get_radius() == 9.15 for p in ax.patches)
    arcs = [p for p in ax.patches if isinstance(p, Arc)]
    # each penalty arc meets the penalty area's line: 16.5 m from the goal line
    for arc in arcs:
        cx = arc.center[0]
        edge = cx + 9.15 * math.cos(math.radians(arc.theta1))
        assert abs(edge) == pytest.approx(52.5 - 16.5)
