"""Episode logs read back as pandas DataFrames, and the drill summary computed from them.

Three logs are known by their header row: a drill run's (sample_trainer --drill ... --episode-log),
a campaign's merged log (the same columns with run and seed in front) and the program's own
intercept drill log (sample_trainer --episode-log without --drill). Every row is checked as the
C++ reader checks it (brela/drill/episode_log_reader.cpp), and a fault is reported the same way:
"PATH:LINE: what is wrong".
"""

from __future__ import annotations

import math
import os
from dataclasses import dataclass
from typing import Callable, Dict, List, Optional, Sequence, Tuple

import pandas as pd

__all__ = [
    "DRILL_HEADER",
    "MERGED_HEADER",
    "INTERCEPT_HEADER",
    "OUTCOME_ORDER",
    "EpisodeLogError",
    "Summary",
    "quantile",
    "read_episodes",
    "summarize",
    "wilson_interval",
]

DRILL_HEADER = (
    "drill,episode,setup_cycle,launch_cycle,end_cycle,cycles,outcome,side,unum,"
    "launch_speed,launch_deviation"
)
MERGED_HEADER = "run,seed," + DRILL_HEADER
INTERCEPT_HEADER = (
    "episode,reset_cycle,launch_cycle,spot_x,spot_y,speed,offset_deg,reach_cycle,"
    "cycles_to_reach,reached_side,reached_unum,targeted"
)

#: The built-in outcomes in the order a drill checks them; a drill's own conditions come
#: between these and "stopped".
OUTCOME_ORDER = (
    "goal",
    "captured",
    "reached",
    "untouched",
    "out_of_bounds",
    "out_of_region",
    "out_of_time",
)
_STOPPED = "stopped"
_INTERRUPTED = "interrupted"
# An unnamed custom condition is logged as "custom"; it follows the named ones.
_CUSTOM = "custom"

# The normal quantile of 97.5 %, as in drill_summary.cpp: a two-sided 95 % interval.
_WILSON_Z = 1.959964

# As the C++ reader: far beyond any match, and at most 13 digits.
_MAX_CYCLE = 1000000000000
_MAX_DIGITS = 13
_MAX_PLAYER = 11
_MAX_EPISODE = 2147483647
_NAME_CHARS = frozenset("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-")
_REAL_CHARS = frozenset("0123456789.-+eE")
_PREFIX = "trainer: drill summary: "


class EpisodeLogError(ValueError):
    """An episode log that cannot be read: str() is "PATH:LINE: what is wrong"."""

    def __init__(self, path: str, line: Optional[int], what: str):
        self.path = path
        self.line = line
        self.what = what
        where = path if line is None else f"{path}:{line}"
        super().__init__(f"{where}: {what}")


class _RowError(Exception):
    pass


def _is_name(text: str) -> bool:
    return bool(text) and all(c in _NAME_CHARS for c in text)


def _count(text: str) -> Optional[int]:
    """A whole number of at most 13 digits, no sign; None when it is not one."""
    if not text or len(text) > _MAX_DIGITS or not text.isascii() or not text.isdigit():
        return None
    return int(text)


def _cycle(text: str, none_allowed: bool, what: str) -> Optional[int]:
    if text == "none":
        if none_allowed:
            return None
        raise _RowError(what)
    value = _count(text)
    if value is None or value > _MAX_CYCLE:
        raise _RowError(what)
    return value


def _real(text: str, none_allowed: bool, what: str) -> Optional[float]:
    if text == "none" and none_allowed:
        return None
    if not text or not all(c in _REAL_CHARS for c in text):
        raise _RowError(what)
    try:
        value = float(text)
    except ValueError:
        raise _RowError(what) from None
    if not math.isfinite(value):
        raise _RowError(what)
    return value


def _side(text: str, what: str) -> Optional[str]:
    if text in ("l", "r"):
        return text
    if text == "none":
        return None
    raise _RowError(what)


def _unum(text: str, what: str) -> Optional[int]:
    if text == "none":
        return None
    value = _count(text)
    if value is None or not 1 <= value <= _MAX_PLAYER:
        raise _RowError(what)
    return value


def _parse_drill_row(f: Sequence[str]) -> tuple:
    """The 11 columns of a drill log's row, checked as parseEpisodeLogRow checks them."""
    if not _is_name(f[0]):
        raise _RowError("drill: a name of letters, digits, '_' and '-' expected")
    number = _count(f[1])
    if number is None or not 1 <= number <= _MAX_EPISODE:
        raise _RowError("episode: a number from 1 expected")
    setup = _cycle(f[2], False, "setup_cycle: a cycle expected")
    launch = _cycle(f[3], True, "launch_cycle: a cycle or none expected")
    end = _cycle(f[4], True, "end_cycle: a cycle or none expected")
    cycles = _cycle(f[5], True, "cycles: a number of cycles or none expected")

    outcome: Optional[str] = f[6]
    if outcome == "none":
        outcome = None
    elif not _is_name(outcome):
        raise _RowError("outcome: a name or none expected")
    ended = outcome is not None

    if ended != (end is not None):
        raise _RowError(
            "end_cycle: none for an ended episode"
            if ended
            else "end_cycle: a cycle for an open episode (outcome none)"
        )
    if ended and end < setup:
        raise _RowError("end_cycle: before setup_cycle")
    if launch is not None and launch < setup:
        raise _RowError("launch_cycle: before setup_cycle")
    if cycles != (end - setup if ended else None):
        raise _RowError("cycles: not end_cycle - setup_cycle")

    side = _side(f[7], "side: l, r or none expected")
    unum = _unum(f[8], "unum: 1 to 11 or none expected")
    speed = _real(f[9], True, "launch_speed: a number or none expected")
    deviation = _real(f[10], True, "launch_deviation: a number or none expected")
    return (f[0], number, setup, launch, end, cycles, outcome, side, unum, speed, deviation)


def _parse_merged_row(f: Sequence[str]) -> tuple:
    run = _count(f[0])
    if run is None:
        raise _RowError("run: a number from 0 expected")
    seed = _count(f[1])
    if seed is None:
        raise _RowError("seed: a number from 0 expected")
    return (run, seed) + _parse_drill_row(f[2:])


def _parse_intercept_row(f: Sequence[str]) -> tuple:
    """A row of the program's own drill log (src/episode_log.cpp)."""
    number = _count(f[0])
    if number is None or number > _MAX_EPISODE:
        raise _RowError("episode: a number expected")
    reset = _cycle(f[1], True, "reset_cycle: a cycle or none expected")
    launch = _cycle(f[2], True, "launch_cycle: a cycle or none expected")
    spot_x = _real(f[3], False, "spot_x: a number expected")
    spot_y = _real(f[4], False, "spot_y: a number expected")
    speed = _real(f[5], True, "speed: a number or none expected")
    offset = _real(f[6], True, "offset_deg: a number or none expected")
    reach = _cycle(f[7], True, "reach_cycle: a cycle or none expected")
    to_reach = _cycle(f[8], True, "cycles_to_reach: a number of cycles or none expected")
    side = _side(f[9], "reached_side: l, r or none expected")
    unum = _unum(f[10], "reached_unum: 1 to 11 or none expected")
    if f[11] not in ("yes", "no"):
        raise _RowError("targeted: yes or no expected")
    return (number, reset, launch, spot_x, spot_y, speed, offset, reach, to_reach, side, unum,
            f[11] == "yes")


_INT, _FLOAT, _STR, _BOOL = "Int64", "Float64", "string", "boolean"

_DRILL_TYPES = [
    ("drill", _STR),
    ("episode", _INT),
    ("setup_cycle", _INT),
    ("launch_cycle", _INT),
    ("end_cycle", _INT),
    ("cycles", _INT),
    ("outcome", _STR),
    ("side", _STR),
    ("unum", _INT),
    ("launch_speed", _FLOAT),
    ("launch_deviation", _FLOAT),
]
_MERGED_TYPES = [("run", _INT), ("seed", _INT)] + _DRILL_TYPES
_INTERCEPT_TYPES = [
    ("episode", _INT),
    ("reset_cycle", _INT),
    ("launch_cycle", _INT),
    ("spot_x", _FLOAT),
    ("spot_y", _FLOAT),
    ("speed", _FLOAT),
    ("offset_deg", _FLOAT),
    ("reach_cycle", _INT),
    ("cycles_to_reach", _INT),
    ("reached_side", _STR),
    ("reached_unum", _INT),
    ("targeted", _BOOL),
]

# header -> (kind, columns and dtypes, row parser)
_LOGS: Dict[str, Tuple[str, List[Tuple[str, str]], Callable[[Sequence[str]], tuple]]] = {
    DRILL_HEADER: ("drill", _DRILL_TYPES, _parse_drill_row),
    MERGED_HEADER: ("merged", _MERGED_TYPES, _parse_merged_row),
    INTERCEPT_HEADER: ("intercept", _INTERCEPT_TYPES, _parse_intercept_row),
}


def read_episodes(path) -> pd.DataFrame:
    """Reads an episode log into a DataFrame, one row per episode.

    Integers are nullable Int64, reals Float64, names (drill, outcome, side) pandas strings;
    "none" is missing, so an episode still open at the end of its run has a missing outcome.
    frame.attrs["kind"] says which log it was: "drill", "merged" or "intercept";
    frame.attrs["path"] the file. Raises EpisodeLogError ("PATH:LINE: what") for a first line
    that is none of the headers or a row that does not hold; OSError when the file cannot be
    read.
    """
    name = os.fspath(path)
    with open(name, "rb") as stream:
        lines = stream.read().split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    if not lines:
        raise EpisodeLogError(name, None, "empty, not even the header row")

    def text(raw: bytes) -> str:
        if raw.endswith(b"\r"):
            raw = raw[:-1]
        # Bytes that are not ASCII cannot pass the checks; surrogates keep them until they fail.
        return raw.decode("ascii", "surrogateescape")

    log = _LOGS.get(text(lines[0]))
    if log is None:
        raise EpisodeLogError(
            name, 1, "not an episode log (the first line is not its header row)"
        )
    kind, types, parse = log
    width = len(types)
    rows = []
    for number, raw in enumerate(lines[1:], start=2):
        line = text(raw)
        if not line:
            continue
        fields = line.split(",")
        if len(fields) > width:
            raise EpisodeLogError(name, number, f"more than {width} columns")
        if len(fields) < width:
            raise EpisodeLogError(
                name, number, f"{len(fields)} columns where the log has {width}"
            )
        try:
            rows.append(parse(fields))
        except _RowError as fault:
            raise EpisodeLogError(name, number, str(fault)) from None

    columns = list(zip(*rows)) if rows else [()] * width
    frame = pd.DataFrame(
        {
            column: pd.array(list(values), dtype=dtype)
            for (column, dtype), values in zip(types, columns)
        }
    )
    frame.attrs["kind"] = kind
    frame.attrs["path"] = name
    return frame


def wilson_interval(successes: int, n: int) -> Tuple[float, float, float]:
    """(share, low, high): the Wilson score interval at 95 % of successes out of n, as the
    library's wilsonInterval: counts held to 0..n, and (0, 0, 1) without observations."""
    if n <= 0:
        return 0.0, 0.0, 1.0
    k = min(max(successes, 0), n)
    p = k / n
    z2 = _WILSON_Z * _WILSON_Z
    denominator = 1.0 + z2 / n
    centre = (p + z2 / (2.0 * n)) / denominator
    half = _WILSON_Z * math.sqrt(p * (1.0 - p) / n + z2 / (4.0 * n * n)) / denominator
    # At 0 and at n the bound is exact; rounding would leave it a hair off.
    low = 0.0 if k == 0 else max(0.0, centre - half)
    high = 1.0 if k == n else min(1.0, centre + half)
    return p, low, high


def quantile(values, p: float) -> float:
    """The p-quantile of values, interpolated linearly between the two nearest ranks of the
    sorted values, as the library's quantile; NaN when there are none."""
    ordered = sorted(values)
    if not ordered:
        return math.nan
    clamped = 0.0 if math.isnan(p) else min(1.0, max(0.0, p))
    rank = clamped * (len(ordered) - 1)
    lower = math.floor(rank)
    upper = min(lower + 1, len(ordered) - 1)
    fraction = rank - lower
    return float(ordered[lower]) + fraction * float(ordered[upper] - ordered[lower])


@dataclass
class Summary:
    """A drill log summed up as the trainer's "drill summary" lines do.

    episodes: the ended episodes the shares are taken over (interrupted ones left out);
    outcomes: a DataFrame indexed by outcome, in the check order, of those that happened, with
    count, share, low and high (the 95 % Wilson interval; shares in 0..1); interrupted: the
    episodes the match's schedule cut; length_median, length_p90: of the counted episodes'
    lengths in cycles (NaN without any); open_episodes: those still open at the end of their
    run, counted nowhere else.
    """

    drill: str
    episodes: int
    outcomes: pd.DataFrame
    interrupted: int = 0
    length_median: float = math.nan
    length_p90: float = math.nan
    open_episodes: int = 0

    def __str__(self) -> str:
        if self.episodes <= 0 and self.interrupted <= 0:
            return ""
        lines = [
            f"{_PREFIX}{self.drill}, {self.episodes} "
            + ("episode" if self.episodes == 1 else "episodes")
        ]
        for outcome, count, share, low, high in self.outcomes.itertuples():
            lines.append(
                f"{_PREFIX}{outcome} {count} ({share * 100.0:.1f} %, "
                f"95 % interval {low * 100.0:.1f} to {high * 100.0:.1f} %)"
            )
        if self.interrupted > 0:
            lines.append(
                f"{_PREFIX}interrupted {self.interrupted} (by the match's schedule or a clock "
                "that stood still; not in the shares)"
            )
        if not math.isnan(self.length_median):
            # %g is the C++ stream's default notation with six significant digits.
            lines.append(
                f"{_PREFIX}episode length median {self.length_median:g} cycles, "
                f"90th percentile {self.length_p90:g} cycles"
            )
        return "\n".join(lines) + "\n"


def _outcome_order(seen: Sequence[str]) -> List[str]:
    """The outcomes seen, in the check order; a drill's own (unknown here but by name) in the
    order they first appear, between the built-in ones and "stopped"."""
    builtin = [o for o in OUTCOME_ORDER if o in seen]
    known = set(OUTCOME_ORDER) | {_STOPPED, _INTERRUPTED, _CUSTOM}
    custom = [o for o in seen if o not in known]
    tail = [o for o in (_CUSTOM, _STOPPED) if o in seen]
    return builtin + custom + tail


def summarize(frame: pd.DataFrame) -> Summary:
    """Sums up a drill log or a campaign's merged log (as read_episodes gives it)."""
    if "outcome" not in frame.columns or "cycles" not in frame.columns:
        raise ValueError(
            "summarize: a drill log is needed (outcome and cycles columns); "
            "the program's own intercept log has neither"
        )
    outcome = frame["outcome"]
    is_open = outcome.isna()
    ended = frame[~is_open]
    is_interrupted = ended["outcome"] == _INTERRUPTED
    counted = ended[~is_interrupted.astype(bool)]

    seen = list(dict.fromkeys(counted["outcome"].tolist()))
    counts = counted["outcome"].value_counts()
    n = len(counted)
    order = _outcome_order(seen)
    rows = []
    for name in order:
        k = int(counts[name])
        rows.append((k,) + wilson_interval(k, n))
    outcomes = pd.DataFrame(rows, index=pd.Index(order, name="outcome", dtype=object),
                            columns=["count", "share", "low", "high"])
    outcomes["count"] = outcomes["count"].astype("int64")

    lengths = counted["cycles"].dropna().astype("int64").tolist()
    drills = list(dict.fromkeys(frame["drill"].dropna().tolist())) if "drill" in frame else []
    return Summary(
        drill=", ".join(drills),
        episodes=n,
        outcomes=outcomes,
        interrupted=int(is_interrupted.sum()),
        length_median=quantile(lengths, 0.5),
        length_p90=quantile(lengths, 0.9),
        open_episodes=int(is_open.sum()),
    )
