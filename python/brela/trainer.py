"""Drills and trainers from Python, on the compiled part (brela._core).

    import brela

    class Shooting(brela.DrillTrainer):
        def on_episode_end(self, episode):
            if episode.number >= 20:
                self.stop()

    trainer = Shooting("drills/shot_on_goal.toml")
    trainer.add_condition("retreat", lambda context: context.world.ball.pos.x < 20.0)
    results = trainer.run(host="127.0.0.1", port=6001, seed=42, episode_log="episodes.csv")
    print(results.summary)

A trainer's hooks: on_cycle(world) once per game time (after the drill's step), on_episode_end
(episode) after each ended episode, on_referee_call(mode) for each of the referee's calls (the
mode's server name, "kick_in_l", "goal_r", ...). A condition of its own, add_condition(name, fn),
is checked after the drill's built-in conditions except "stopped", in the order added; fn
(context) answers with:

- True or False (any other value by its truth value: None, numpy booleans, ...): whether the
  episode ends, with nobody named as its cause;
- a PlayerRef: it ends, caused by that player;
- a pair (holds, who): who is a PlayerRef, a (side, unum) pair or None, taken when holds.

context has world, cycle, setup_cycle, launch_cycle (None before the launch) and episode.
"""

from __future__ import annotations

import os
from dataclasses import dataclass, field
from typing import TYPE_CHECKING, Any, List, Optional

from . import _core
from .errors import DrillFileError, TrainerError

if TYPE_CHECKING:
    import pandas as pd

    from .results import Summary

__all__ = ["Results", "load_drill", "parse_drill", "options_to_argv"]

# The trainer's own options keep their underscores (--team_name); every other option's
# underscores become dashes (--episode-log).
_KEEP_UNDERSCORES = frozenset(_core._trainer_option_names())


def load_drill(path) -> _core.Drill:
    """Reads a drill file with the reader of sample_trainer --drill. A file that cannot be used
    raises DrillFileError, whose text is the reader's line (FILE:LINE:COLUMN: key: what) and
    which carries file, line and column."""
    name = os.fspath(path)
    drill, error = _core._read_drill_file(name)
    if error is not None:
        raise DrillFileError(error, name)
    return drill


def parse_drill(text: str, path: str = "<text>") -> _core.Drill:
    """The same from a drill file's text; path names it in the error."""
    drill, error = _core._read_drill_text(text, path)
    if error is not None:
        raise DrillFileError(error, path)
    return drill


def _as_drill(drill) -> _core.Drill:
    if isinstance(drill, _core.Drill):
        return drill
    if isinstance(drill, (str, bytes, os.PathLike)):
        return load_drill(os.fsdecode(drill))
    raise TypeError(f"drill: a brela.Drill or a drill file's path, not {drill!r}")


def options_to_argv(options: dict) -> List[str]:
    """sample_trainer's command line for keyword options: episode_log="x.csv" gives
    --episode-log=x.csv, team_name="A" --team_name=A; None is left out. A bool is on or off for
    the trainer's own on/off options (use_eye=False gives --use_eye=off); for the others, the
    switches of the drill layer and of a trainer's own groups, True gives the bare switch
    (--name) and False leaves it out."""
    argv = []
    for key, value in options.items():
        if value is None:
            continue
        own = key in _KEEP_UNDERSCORES
        name = key if own else key.replace("_", "-")
        if isinstance(value, bool) and not own:
            if value:
                argv.append(f"--{name}")
            continue
        if isinstance(value, bool):
            text = "on" if value else "off"
        elif isinstance(value, os.PathLike):
            text = os.fspath(value)
        else:
            text = str(value)
        # one argument: a value that starts with '-' (compression=-1) is not taken for an option
        argv.append(f"--{name}={text}")
    return argv


@dataclass(repr=False)
class Results:
    """What a run gives back.

    status: sample_trainer's exit status for the run (0 normal, 1 options, output lost or
    interrupted, 2 no session, 3 the server fell silent); error_line: the last "***ERROR***"
    line the run wrote on standard error, or None; drill: the drill's name (None for a trainer agent);
    episodes: the Episode records, ended ones in order, then the one still open when the run
    ended (outcome None) as the episode log writes it; frame: the episodes as a DataFrame with
    the episode log's columns and types (brela.read_episodes); summary: that frame summed up
    (brela.summarize): counts, shares with their Wilson intervals, length median and 90th
    percentile, as the trainer's summary lines print them.
    """

    status: int
    episodes: List[Any] = field(default_factory=list)
    drill: Optional[str] = None
    error_line: Optional[str] = None
    _frame: Any = field(default=None, repr=False, compare=False)

    def __repr__(self) -> str:
        return (
            f"<Results status {self.status}, drill {self.drill!r}, "
            f"{len(self.episodes)} episodes>"
        )

    @property
    def frame(self):
        if self._frame is None:
            self._frame = episodes_frame(self.drill or "", self.episodes)
        return self._frame

    @property
    def summary(self) -> "Summary":
        from .results import summarize

        return summarize(self.frame)


def episodes_frame(drill: str, episodes) -> "pd.DataFrame":
    """Episode records as read_episodes reads their log rows."""
    # pandas on first use: a trainer that never asks for its frame starts without it
    from . import results as _results

    pd = _results.pd
    rows = [
        (drill, e.number, e.setup_cycle, e.launch_cycle, e.end_cycle, e.length, e.outcome,
         e.side, e.unum, e.launch_speed, e.launch_deviation)
        for e in episodes
    ]
    types = _results._DRILL_TYPES
    columns = list(zip(*rows)) if rows else [()] * len(types)
    frame = pd.DataFrame(
        {name: pd.array(list(values), dtype=dtype) for (name, dtype), values in zip(types, columns)}
    )
    frame.attrs["kind"] = "drill"
    return frame


def _run(trainer, argv=None, *, drill=None, quiet: bool = False, **options) -> Results:
    is_drill_trainer = isinstance(trainer, _core.DrillTrainer)
    if drill is not None:
        if not is_drill_trainer:
            raise TypeError("run: drill= is for a DrillTrainer")
        chosen = _as_drill(drill)
        chosen.check()
        trainer.set_drill(chosen)
    elif is_drill_trainer and trainer.has_drill:
        # refused here with DrillError rather than by the options step's status 1
        trainer.drill.check()
    if isinstance(argv, (str, bytes)):
        raise TypeError("run: argv is a list of arguments, not one text")
    args = [os.fspath(a) for a in (argv or [])] + options_to_argv(options)

    started, status, failure_line, error_line = trainer._run(args, quiet)
    if is_drill_trainer:
        name = trainer.drill.name if trainer.has_drill else None
        episodes = trainer._episodes()
        still_open = trainer.episode
        if still_open is not None:
            episodes.append(still_open)
        results = Results(status, episodes, name, error_line or None)
    else:
        results = Results(status, [], None, error_line or None)
    # kept where an exception raised below cannot take it away
    trainer.results = results
    try:
        trainer._raise_pending()
    except BaseException as error:
        # an exception of a callback, or KeyboardInterrupt: it carries the results too
        try:
            error.results = results
        except (AttributeError, TypeError):
            pass
        raise
    if not started or status == 2:
        raise TrainerError(failure_line or f"the run ended with status {status}", status)
    return results
