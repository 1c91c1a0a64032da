"""A learning curve: plays a drill file against the bundled stand-in simulator, reads the
episode log and draws each outcome's share over a sliding window of episodes.

    PYTHONPATH=build/python:python /usr/bin/python3 examples/python/learning_curve.py \
        drills/shot_on_goal.toml [EPISODES] [OUT.png]

Against a team that learns, the curves are what to watch; against the stand-in's fixed
players they stay flat within their noise.
"""

import pathlib
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import brela  # noqa: E402


def main(drill_path, episodes=300, out="learning_curve.png"):
    log = pathlib.Path(out).with_suffix(".csv")
    # the stand-in fields the players the drill file lists
    with brela.SimServer(drill=drill_path, synch=True, seed=1) as sim:
        brela.DrillTrainer(drill_path).run(
            host=sim.host, port=sim.trainer_port, team_name="LeftTeam", seed=7,
            episodes=episodes, episode_log=str(log), quiet=True)

    frame = brela.read_episodes(log)
    ended = frame[frame["outcome"].notna() & (frame["outcome"] != "interrupted")]
    window = max(5, min(50, len(ended) // 10))
    shares = (ended["outcome"].str.get_dummies().rolling(window).mean() * 100).dropna()

    fig, ax = plt.subplots(figsize=(8, 4.5))
    for outcome in shares.columns:
        ax.plot(ended["episode"].loc[shares.index], shares[outcome], label=outcome)
    ax.set_xlabel("episode")
    ax.set_ylabel(f"share over the last {window} episodes (%)")
    ax.set_ylim(0, 100)
    ax.set_title(f"{ended['drill'].iloc[0]}: {len(ended)} episodes")
    ax.legend()
    fig.savefig(out, dpi=100, bbox_inches="tight")
    print(brela.summarize(frame), end="")
    print(f"wrote {out}")
    return 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], *(int(a) for a in sys.argv[2:3]), *sys.argv[3:4]))
