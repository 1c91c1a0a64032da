"""The set-up log (sample_trainer --setup-log FILE) read back as a pandas DataFrame.

JSON Lines, one object per episode's set-up:

    {"drill":"shot_on_goal","seed":42,"episode":3,
     "ball":{"pos":[x,y],"vel":[vx,vy]},
     "players":[{"side":"l","unum":1,"pos":[x,y],"body":deg_or_null,"parked":false}, ...],
     "launch":{"target":[x,y],"speed":s,"deviation":d} or null}
"""

from __future__ import annotations

import json
import math
import os
from typing import Any, List, Optional

import pandas as pd

__all__ = ["SETUP_COLUMNS", "SetupLogError", "read_setups"]

SETUP_COLUMNS = [
    "drill",
    "seed",
    "episode",
    "ball_x",
    "ball_y",
    "ball_vx",
    "ball_vy",
    "launch_speed",
    "launch_deviation",
    "launch_target_x",
    "launch_target_y",
    "players",
]
_TYPES = {
    "run": "Int64",
    "drill": "string",
    "seed": "Int64",
    "episode": "Int64",
    "ball_x": "Float64",
    "ball_y": "Float64",
    "ball_vx": "Float64",
    "ball_vy": "Float64",
    "launch_speed": "Float64",
    "launch_deviation": "Float64",
    "launch_target_x": "Float64",
    "launch_target_y": "Float64",
    "players": object,
}


class SetupLogError(ValueError):
    """A set-up log that cannot be read: str() is "PATH:LINE: what is wrong" (with the column
    for text that is not JSON)."""

    def __init__(self, path: str, line: int, what: str, column: Optional[int] = None):
        self.path = path
        self.line = line
        self.column = column
        self.what = what
        where = f"{path}:{line}" + ("" if column is None else f":{column}")
        super().__init__(f"{where}: {what}")


class _Bad(Exception):
    pass


def _number(value: Any, what: str) -> float:
    # bool is an int to Python, never a number in this log.
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise _Bad(f"{what}: a number expected")
    result = float(value)
    if not math.isfinite(result):
        raise _Bad(f"{what}: a finite number expected")
    return result


def _whole(value: Any, what: str, low: int, high: Optional[int] = None) -> int:
    if isinstance(value, bool) or not isinstance(value, int) or value < low or (
        high is not None and value > high
    ):
        span = f"{low} to {high}" if high is not None else f"from {low}"
        raise _Bad(f"{what}: a whole number {span} expected")
    return value


def _point(value: Any, what: str) -> List[float]:
    if not isinstance(value, list) or len(value) != 2:
        raise _Bad(f"{what}: [x, y] expected")
    return [_number(value[0], what), _number(value[1], what)]


def _object(value: Any, what: str) -> dict:
    if not isinstance(value, dict):
        raise _Bad(f"{what}: an object expected")
    return value


def _key(obj: dict, key: str, what: str) -> Any:
    if key not in obj:
        raise _Bad(f"{what}: missing")
    return obj[key]


def _player(value: Any, what: str) -> dict:
    player = _object(value, what)
    if _key(player, "side", f"{what}.side") not in ("l", "r"):
        raise _Bad(f"{what}.side: \"l\" or \"r\" expected")
    _whole(_key(player, "unum", f"{what}.unum"), f"{what}.unum", 1, 11)
    _point(_key(player, "pos", f"{what}.pos"), f"{what}.pos")
    body = player.get("body")
    if body is not None:
        _number(body, f"{what}.body")
    return player


def _row(record: Any) -> dict:
    record = _object(record, "the line")
    drill = _key(record, "drill", "drill")
    if not isinstance(drill, str) or not drill:
        raise _Bad("drill: a name expected")
    seed = _key(record, "seed", "seed")
    if seed is not None:
        _whole(seed, "seed", 0)
    row = {
        "drill": drill,
        "seed": seed,
        "episode": _whole(_key(record, "episode", "episode"), "episode", 1),
    }
    if "run" in record:
        # a campaign's merged set-up log numbers its runs, as its merged episode log does
        row["run"] = _whole(record["run"], "run", 0)

    ball = _object(_key(record, "ball", "ball"), "ball")
    row["ball_x"], row["ball_y"] = _point(_key(ball, "pos", "ball.pos"), "ball.pos")
    row["ball_vx"], row["ball_vy"] = _point(_key(ball, "vel", "ball.vel"), "ball.vel")

    launch = _key(record, "launch", "launch")
    if launch is None:
        row.update(launch_speed=None, launch_deviation=None, launch_target_x=None,
                   launch_target_y=None)
    else:
        launch = _object(launch, "launch")
        row["launch_target_x"], row["launch_target_y"] = _point(
            _key(launch, "target", "launch.target"), "launch.target"
        )
        row["launch_speed"] = _number(_key(launch, "speed", "launch.speed"), "launch.speed")
        row["launch_deviation"] = _number(
            _key(launch, "deviation", "launch.deviation"), "launch.deviation"
        )

    players = _key(record, "players", "players")
    if not isinstance(players, list):
        raise _Bad("players: a list expected")
    row["players"] = [_player(p, f"players[{i}]") for i, p in enumerate(players)]
    return row


def read_setups(path) -> pd.DataFrame:
    """Reads a set-up log: one row per line, columns SETUP_COLUMNS (and run, first, when the
    lines carry one). seed is missing when the run had none, the launch columns for an episode
    without a launch; players keeps each line's list of player objects. Blank lines are
    skipped. Raises SetupLogError naming the file and line; OSError when it cannot be read."""
    name = os.fspath(path)
    rows = []
    with open(name, "rb") as stream:
        for number, raw in enumerate(stream, start=1):
            try:
                text = raw.decode("utf-8").rstrip("\r\n")
            except UnicodeDecodeError as fault:
                raise SetupLogError(name, number, "not UTF-8 text", fault.start + 1) from None
            if not text.strip():
                continue
            try:
                record = json.loads(text)
            except json.JSONDecodeError as fault:
                raise SetupLogError(name, number, f"not JSON: {fault.msg}", fault.colno) from None
            try:
                rows.append(_row(record))
            except _Bad as fault:
                raise SetupLogError(name, number, str(fault)) from None

    columns = (["run"] if any("run" in r for r in rows) else []) + SETUP_COLUMNS
    data = {}
    for column in columns:
        values = [r.get(column) for r in rows]
        dtype = _TYPES[column]
        data[column] = pd.Series(values, dtype=object) if dtype is object else pd.array(
            values, dtype=dtype
        )
    frame = pd.DataFrame(data, columns=columns)
    frame.attrs["path"] = name
    return frame
