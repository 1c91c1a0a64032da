"""Where each episode started, coloured by how it ended: a set-up log drawn on the field.

    python3 -m brela.plot SETUPS EPISODES [OUT.png]    (scripts/plot-setups runs this)

Drawn with matplotlib's Agg canvas, without pyplot: no display needed, and the caller's own
pyplot backend is left alone.
"""

from __future__ import annotations

import math
import os
import sys
from typing import Dict, List, Optional

import pandas as pd

from .results import OUTCOME_ORDER, EpisodeLogError, read_episodes
from .setups import SetupLogError, read_setups

__all__ = ["OPEN", "draw_field", "join_outcomes", "main", "plot_setups"]

#: the legend's name for a set-up whose episode has no outcome: still open when its run
#: ended, or not in the episode log at all
OPEN = "open"

# The field's lines, in metres (the server's).
FIELD_LENGTH = 105.0
FIELD_WIDTH = 68.0
CENTRE_CIRCLE_RADIUS = 9.15
PENALTY_AREA_DEPTH = 16.5
PENALTY_AREA_WIDTH = 40.32
GOAL_AREA_DEPTH = 5.5
GOAL_AREA_WIDTH = 18.32
GOAL_WIDTH = 14.02
GOAL_DEPTH = 2.44
PENALTY_SPOT_DISTANCE = 11.0

_COLOURS = {
    "goal": "#2ca02c",
    "captured": "#d62728",
    "reached": "#1f77b4",
    "untouched": "#17becf",
    "out_of_bounds": "#ff7f0e",
    "out_of_region": "#9467bd",
    "out_of_time": "#8c564b",
    "stopped": "#e377c2",
    "interrupted": "#000000",
    OPEN: "#c7c7c7",
}
# for a drill's own outcomes, in the order they come
_CUSTOM_COLOURS = ["#bcbd22", "#393b79", "#637939", "#8c6d31", "#843c39", "#7f7f7f"]
_PROG = "plot-setups"


def draw_field(ax, line_colour: str = "#8a8a8a") -> None:
    """Draws the field's lines on a matplotlib Axes, x across, y downwards as the monitor
    shows it."""
    from matplotlib.patches import Arc, Circle, Rectangle

    half_l, half_w = FIELD_LENGTH / 2.0, FIELD_WIDTH / 2.0
    style = dict(fill=False, edgecolor=line_colour, linewidth=1.0, zorder=1)
    ax.add_patch(Rectangle((-half_l, -half_w), FIELD_LENGTH, FIELD_WIDTH, **style))
    ax.plot([0.0, 0.0], [-half_w, half_w], color=line_colour, linewidth=1.0, zorder=1)
    ax.add_patch(Circle((0.0, 0.0), CENTRE_CIRCLE_RADIUS, **style))
    ax.add_patch(Circle((0.0, 0.0), 0.25, color=line_colour, zorder=1))
    # Where the penalty arc leaves the penalty area, seen from the spot.
    arc_half = math.degrees(
        math.acos((PENALTY_AREA_DEPTH - PENALTY_SPOT_DISTANCE) / CENTRE_CIRCLE_RADIUS)
    )
    for sign in (-1.0, 1.0):
        line_x = sign * half_l
        inward = -sign  # from this goal line towards the centre
        for depth, width in ((PENALTY_AREA_DEPTH, PENALTY_AREA_WIDTH),
                             (GOAL_AREA_DEPTH, GOAL_AREA_WIDTH)):
            x0 = min(line_x, line_x + inward * depth)
            ax.add_patch(Rectangle((x0, -width / 2.0), depth, width, **style))
        x0 = min(line_x, line_x - inward * GOAL_DEPTH)
        ax.add_patch(Rectangle((x0, -GOAL_WIDTH / 2.0), GOAL_DEPTH, GOAL_WIDTH,
                               fill=True, facecolor="#e6e6e6", edgecolor=line_colour,
                               linewidth=1.5, zorder=1))
        spot_x = line_x + inward * PENALTY_SPOT_DISTANCE
        ax.add_patch(Circle((spot_x, 0.0), 0.25, color=line_colour, zorder=1))
        towards_centre = 0.0 if inward > 0 else 180.0
        ax.add_patch(Arc((spot_x, 0.0), 2 * CENTRE_CIRCLE_RADIUS, 2 * CENTRE_CIRCLE_RADIUS,
                         theta1=towards_centre - arc_half, theta2=towards_centre + arc_half,
                         edgecolor=line_colour, linewidth=1.0, zorder=1))
    margin = 4.0
    ax.set_xlim(-half_l - margin, half_l + margin)
    # The server's y grows downwards on the monitor.
    ax.set_ylim(half_w + margin, -half_w - margin)
    ax.set_aspect("equal")
    ax.set_xlabel("x (m)")
    ax.set_ylabel("y (m)")


def join_outcomes(setups: pd.DataFrame, episodes: pd.DataFrame) -> pd.DataFrame:
    """The set-ups with each episode's outcome (missing when it has none) from the episode
    log: joined on drill and episode, and for a campaign's merged log also on the run (when
    the set-ups carry one) or else the seed (run i of a campaign has its own seed)."""
    kind = episodes.attrs.get("kind", "merged" if "run" in episodes.columns else "drill")
    where = episodes.attrs.get("path", "the episode log")
    if "outcome" not in episodes.columns:
        raise ValueError(f"{where}: the program's own intercept log has no outcomes; "
                         "give a drill's episode log")
    keys = ["drill", "episode"]
    if kind == "merged":
        if "run" in setups.columns and setups["run"].notna().all():
            keys.insert(0, "run")
        elif setups["seed"].notna().all():
            keys.insert(0, "seed")
        else:
            raise ValueError(
                f"{where}: a campaign's merged log needs set-ups that carry their run or seed"
            )
    outcomes = episodes[keys + ["outcome"]]
    twice = outcomes.duplicated(keys)
    if twice.any():
        first = outcomes[twice].iloc[0]
        named = ", ".join(f"{k} {first[k]}" for k in keys)
        raise ValueError(f"{where}: {named} is in the log twice")
    return setups.merge(outcomes, on=keys, how="left")


def _legend_order(outcomes: pd.Series) -> List[str]:
    seen = list(dict.fromkeys(outcomes.dropna().tolist()))
    builtin = [o for o in OUTCOME_ORDER if o in seen]
    tail = [o for o in ("custom", "stopped", "interrupted") if o in seen]
    custom = [o for o in seen if o not in builtin and o not in tail]
    order = builtin + custom + tail
    if outcomes.isna().any():
        order.append(OPEN)
    return order


def plot_setups(setups_path, episodes_path, out_path, *, title: Optional[str] = None
                ) -> Dict[str, int]:
    """Draws each episode's ball start from the set-up log as a dot coloured by its outcome in
    the episode log, on the field, to out_path (.png, .svg, .pdf). Returns each outcome's
    count, in the order the drill checks them ("open": no outcome), as the legend shows them.
    Raises SetupLogError, EpisodeLogError, ValueError (logs that do not go together) and
    OSError."""
    from matplotlib.figure import Figure

    setups = read_setups(setups_path)
    episodes = read_episodes(episodes_path)
    joined = join_outcomes(setups, episodes)

    order = _legend_order(joined["outcome"])
    label = joined["outcome"].fillna(OPEN).astype(object)
    counts = {name: int((label == name).sum()) for name in order}

    figure = Figure(figsize=(10.0, 7.2))
    ax = figure.add_subplot()
    draw_field(ax)
    custom_colours = iter(_CUSTOM_COLOURS * (1 + len(order) // len(_CUSTOM_COLOURS)))
    for name in order:
        chosen = joined[label == name]
        colour = _COLOURS.get(name) or next(custom_colours)
        # an open episode is a ring: it has no outcome to colour it by
        face, edge = ("none", "#8a8a8a") if name == OPEN else (colour, "none")
        ax.scatter(chosen["ball_x"].astype(float), chosen["ball_y"].astype(float), s=20,
                   facecolors=face, edgecolors=edge, alpha=0.85, zorder=3,
                   label=f"{name} ({counts[name]})")
    if order:
        ax.legend(loc="upper center", bbox_to_anchor=(0.5, -0.08), ncol=min(len(order), 6),
                  frameon=False)
    else:
        ax.text(0.0, 0.0, "no set-up in the log", ha="center", va="center", zorder=4)
    if title is None:
        drills = ", ".join(dict.fromkeys(setups["drill"].dropna().tolist())) or os.path.basename(
            os.fspath(setups_path)
        )
        title = f"{drills}: the ball at the set-up of {len(joined)} episodes, by outcome"
    ax.set_title(title)
    # "tight": the legend below the field is part of the picture
    figure.savefig(os.fspath(out_path), dpi=100, bbox_inches="tight", pad_inches=0.2)
    return counts


_USAGE = """\
Usage: scripts/plot-setups SETUPS EPISODES [OUT]

Draws where the ball was at each episode's set-up (SETUPS: sample_trainer --setup-log), one dot
per episode coloured by its outcome in EPISODES (the run's --episode-log, or a campaign's merged
log), on the field, with each outcome's count in the legend; "open" marks episodes without an
outcome. OUT ends in .png, .svg or .pdf; without it, SETUPS with its extension replaced by .png.
"""


def _default_out(setups: str) -> str:
    root, ext = os.path.splitext(setups)
    return (root if ext else setups) + ".png"


def main(argv: Optional[List[str]] = None) -> int:
    args = list(sys.argv[1:] if argv is None else argv)
    if any(a in ("-h", "--help") for a in args):
        sys.stdout.write(_USAGE)
        return 0
    if args and args[0] == "--":
        args = args[1:]
    elif any(a.startswith("-") and len(a) > 1 for a in args):
        print(f"{_PROG}: unknown option '{next(a for a in args if a.startswith('-'))}' "
              "(see --help)", file=sys.stderr)
        return 2
    if len(args) not in (2, 3):
        print(f"{_PROG}: expected SETUPS EPISODES [OUT] (see --help)", file=sys.stderr)
        return 2
    setups, episodes = args[0], args[1]
    out = args[2] if len(args) == 3 else _default_out(setups)
    if os.path.splitext(out)[1].lower() not in (".png", ".svg", ".pdf"):
        print(f"{_PROG}: the picture '{out}' must end in .png, .svg or .pdf", file=sys.stderr)
        return 2
    try:
        counts = plot_setups(setups, episodes, out)
    except (SetupLogError, EpisodeLogError, ValueError) as fault:
        print(f"{_PROG}: {fault}", file=sys.stderr)
        return 2
    except OSError as fault:
        name = fault.filename if fault.filename is not None else out
        print(f"{_PROG}: cannot use '{name}': {fault.strerror or fault}", file=sys.stderr)
        return 2
    shown = ", ".join(f"{name} {count}" for name, count in counts.items()) or "no set-up"
    print(f"{_PROG}: wrote {out} ({shown})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
