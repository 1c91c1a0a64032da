"""The Python examples run as their docstrings say, against the stand-in."""

import os
import pathlib
import subprocess
import sys

import pytest

pytest.importorskip(
    "brela._core",
    reason="the compiled part is not built: cmake -DBRELA_BUILD_PYTHON=ON, then "
    "PYTHONPATH=build/python:python",
)

import brela  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = ROOT / "examples" / "python"


def run_example(tmp_path, *args):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    return subprocess.run([sys.executable, *map(str, args)], cwd=tmp_path, env=env,
                          capture_output=True, text=True, timeout=120)


def test_a_drill_built_in_python_plays_its_episodes(tmp_path):
    done = run_example(tmp_path, EXAMPLES / "drill_in_python.py", 12)
    assert done.returncode == 0, done.stderr
    assert "trainer: drill summary: shooting, 12 episodes\n" in done.stdout
    frame = brela.read_episodes(tmp_path / "shooting.csv")
    assert list(frame["episode"]) == list(range(1, 13))
    assert set(frame["outcome"]) <= {"goal", "captured", "out_of_time", "retreat"}


def test_the_learning_curve_draws_the_log_it_played(tmp_path):
    done = run_example(tmp_path, EXAMPLES / "learning_curve.py",
                       ROOT / "drills" / "shot_on_goal.toml", 60, "curve.png")
    assert done.returncode == 0, done.stderr
    assert (tmp_path / "curve.png").stat().st_size > 0
    frame = brela.read_episodes(tmp_path / "curve.csv")
    assert (frame["outcome"].notna()).sum() == 60
    assert str(brela.summarize(frame)) in done.stdout
