import math
import pathlib

import pandas as pd
import pytest

from brela.results import EpisodeLogError, quantile, read_episodes, summarize, wilson_interval

DATA = pathlib.Path(__file__).resolve().parent / "data"
HEADER = (
    "drill,episode,setup_cycle,launch_cycle,end_cycle,cycles,outcome,side,unum,"
    "launch_speed,launch_deviation"
)
INTERCEPT_HEADER = (
    "episode,reset_cycle,launch_cycle,spot_x,spot_y,speed,offset_deg,reach_cycle,"
    "cycles_to_reach,reached_side,reached_unum,targeted"
)


def write(tmp_path, text, name="log.csv"):
    path = tmp_path / name
    path.write_bytes(text.encode() if isinstance(text, str) else text)
    return path


# The lines sample_trainer printed on standard error for these logs (see data/README.md).
PRINTED = {
    "half_field_attack.csv": """\
trainer: drill summary: half_field_attack, 60 episodes
trainer: drill summary: goal 5 (8.3 %, 95 % interval 3.6 to 18.1 %)
trainer: drill summary: captured 42 (70.0 %, 95 % interval 57.5 to 80.1 %)
trainer: drill summary: out_of_bounds 2 (3.3 %, 95 % interval 0.9 to 11.4 %)
trainer: drill summary: out_of_region 6 (10.0 %, 95 % interval 4.7 to 20.1 %)
trainer: drill summary: stopped 5 (8.3 %, 95 % interval 3.6 to 18.1 %)
trainer: drill summary: episode length median 27 cycles, 90th percentile 48.1 cycles
""",
    # ends with an episode still open: counted nowhere
    "intercept_drill.csv": """\
trainer: drill summary: intercept, 19 episodes
trainer: drill summary: reached 19 (100.0 %, 95 % interval 83.2 to 100.0 %)
trainer: drill summary: episode length median 11 cycles, 90th percentile 27.2 cycles
""",
}


@pytest.mark.parametrize("name", sorted(PRINTED))
def test_summary_prints_what_the_trainer_printed(name):
    assert str(summarize(read_episodes(DATA / name))) == PRINTED[name]


def test_merged_campaign_log_sums_up_as_campaign_merge():
    frame = read_episodes(DATA / "campaign_shot_on_goal.csv")
    assert frame.attrs["kind"] == "merged"
    assert list(frame.columns[:3]) == ["run", "seed", "drill"]
    assert frame.groupby("run")["seed"].first().tolist() == [7, 8]

    summary = summarize(frame)
    # campaign_merge's summary.txt for the same runs:
    #   goal 14 46.7 % 30.2 to 63.9 %; captured 15 50.0 % 33.2 to 66.8 %;
    #   out_of_bounds 1 3.3 % 0.6 to 16.7 %; episode length: median 6 cycles, 90th percentile 8
    assert summary.episodes == 30
    shown = [
        (name, count, *(f"{100 * v:.1f}" for v in (share, low, high)))
        for name, count, share, low, high in summary.outcomes.itertuples()
    ]
    assert shown == [
        ("goal", 14, "46.7", "30.2", "63.9"),
        ("captured", 15, "50.0", "33.2", "66.8"),
        ("out_of_bounds", 1, "3.3", "0.6", "16.7"),
    ]
    assert (summary.length_median, summary.length_p90) == (6, 8)


def test_drill_log_columns_are_typed_and_none_is_missing():
    frame = read_episodes(DATA / "intercept_drill.csv")
    assert frame.attrs["kind"] == "drill"
    assert frame.dtypes.astype(str).to_dict() == {
        "drill": "string",
        "episode": "Int64",
        "setup_cycle": "Int64",
        "launch_cycle": "Int64",
        "end_cycle": "Int64",
        "cycles": "Int64",
        "outcome": "string",
        "side": "string",
        "unum": "Int64",
        "launch_speed": "Float64",
        "launch_deviation": "Float64",
    }
    first, last = frame.iloc[0], frame.iloc[-1]
    # intercept,1,0,4,34,34,reached,l,1,2.87073,-44.482
    assert (first.episode, first.launch_cycle, first.cycles, first.outcome, first.side) == (
        1, 4, 34, "reached", "l")
    assert first.launch_speed == pytest.approx(2.87073)
    # intercept,20,274,278,none,none,none,none,none,2.99599,-31.1585: open at the end of the run
    assert last.episode == 20 and last.launch_cycle == 278
    for column in ("end_cycle", "cycles", "outcome", "side", "unum"):
        assert pd.isna(last[column]), column
    summary = summarize(frame)
    assert (summary.episodes, summary.open_episodes) == (19, 1)


def test_a_drill_without_launch_has_missing_launch_columns():
    frame = read_episodes(DATA / "half_field_attack.csv")
    assert frame["launch_cycle"].isna().all() and frame["launch_speed"].isna().all()
    assert len(frame) == 60


def test_intercept_program_log():
    frame = read_episodes(DATA / "intercept_program.csv")
    assert frame.attrs["kind"] == "intercept"
    assert len(frame) == 8
    assert str(frame["targeted"].dtype) == "boolean"
    assert str(frame["spot_x"].dtype) == "Float64"
    # 3,31,33,16.8986,10.6975,2.39674,11.1744,43,10,l,1,yes
    row = frame.iloc[2]
    assert (row.reach_cycle, row.cycles_to_reach, row.reached_side, row.targeted) == (
        43, 10, "l", True)
    # nothing the drill summary could count
    with pytest.raises(ValueError, match="intercept log"):
        summarize(frame)


def test_intercept_program_log_with_nothing_reached(tmp_path):
    path = write(tmp_path, INTERCEPT_HEADER + "\n1,0,none,3,4,none,none,none,none,none,none,no\n")
    row = read_episodes(path).iloc[0]
    assert pd.isna(row.launch_cycle) and pd.isna(row.speed) and pd.isna(row.reached_unum)
    assert row.targeted == False  # noqa: E712 (a pandas boolean)


def test_summary_counts_interrupted_apart_and_orders_outcomes_as_the_drill_checks_them(tmp_path):
    rows = [
        ("stopped", 10),
        ("my_own", 11),
        ("interrupted", 500),  # the match's schedule cut it: neither a share nor a length
        ("goal", 12),
        ("custom", 13),
        ("untouched", 14),
        ("another", 15),
        ("out_of_bounds", 16),
        ("goal", 17),
        ("none", None),
    ]
    lines = [HEADER]
    for n, (outcome, cycles) in enumerate(rows, start=1):
        setup = 1000 * n
        if outcome == "none":
            lines.append(f"d,{n},{setup},none,none,none,none,none,none,none,none")
        else:
            lines.append(f"d,{n},{setup},none,{setup + cycles},{cycles},{outcome},l,2,none,none")
    summary = summarize(read_episodes(write(tmp_path, "\n".join(lines) + "\n")))

    assert summary.episodes == 8
    assert summary.interrupted == 1
    assert summary.open_episodes == 1
    assert list(summary.outcomes.index) == [
        "goal", "untouched", "out_of_bounds", "my_own", "another", "custom", "stopped"]
    assert summary.outcomes.loc["goal", "count"] == 2
    assert summary.outcomes.loc["goal", "share"] == pytest.approx(2 / 8)
    assert summary.outcomes["count"].sum() == 8
    # lengths 10..17 without the interrupted 500
    assert (summary.length_median, summary.length_p90) == pytest.approx((13.5, 16.3))
    text = str(summary)
    assert "trainer: drill summary: d, 8 episodes\n" in text
    assert "trainer: drill summary: goal 2 (25.0 %, 95 % interval" in text
    assert (
        "trainer: drill summary: interrupted 1 (by the match's schedule or a clock that stood "
        "still; not in the shares)\n"
    ) in text


def test_summary_without_ended_episodes_prints_nothing(tmp_path):
    path = write(tmp_path, HEADER + "\nd,1,5,none,none,none,none,none,none,none,none\n")
    summary = summarize(read_episodes(path))
    assert summary.episodes == 0 and summary.outcomes.empty
    assert math.isnan(summary.length_median)
    assert str(summary) == ""


@pytest.mark.parametrize(
    "successes, n, expected",
    [
        (0, 0, (0.0, 0.0, 1.0)),  # nothing observed
        (0, 10, (0.0, 0.0, None)),  # low exactly 0
        (10, 10, (1.0, None, 1.0)),  # high exactly 1
        (-3, 10, (0.0, 0.0, None)),  # held to 0..n
        (12, 10, (1.0, None, 1.0)),
    ],
)
def test_wilson_interval_bounds(successes, n, expected):
    got = wilson_interval(successes, n)
    for value, want in zip(got, expected):
        if want is not None:
            assert value == want
    assert 0.0 <= got[1] <= got[0] <= got[2] <= 1.0


@pytest.mark.parametrize(
    "values, p, expected",
    [
        ([4, 1, 3, 2], 0.5, 2.5),
        ([4, 1, 3, 2], 0.9, 3.7),
        ([7], 0.9, 7.0),
        ([1, 2, 3], -1.0, 1.0),  # held to 0..1
        ([1, 2, 3], 2.0, 3.0),
        ([1, 2, 3], math.nan, 1.0),
    ],
)
def test_quantile_interpolates_between_ranks(values, p, expected):
    assert quantile(values, p) == pytest.approx(expected)


def test_quantile_of_nothing_is_nan():
    assert math.isnan(quantile([], 0.5))


GOOD = "d,1,10,12,30,20,goal,l,3,2.5,-1.5"


@pytest.mark.parametrize(
    "text, line, what",
    [
        ("", None, "empty, not even the header row"),
        ("episode,cycle\n1,2\n", 1, "not an episode log (the first line is not its header row)"),
        (HEADER + "\n" + GOOD + ",x\n", 2, "more than 11 columns"),
        (HEADER + "\n" + GOOD + "\n\nd,2,10\n", 4, "3 columns where the log has 11"),
        (HEADER + "\nd d,1,10,12,30,20,goal,l,3,2.5,-1.5\n", 2,
         "drill: a name of letters, digits, '_' and '-' expected"),
        (HEADER + "\nd,0,10,12,30,20,goal,l,3,2.5,-1.5\n", 2, "episode: a number from 1 expected"),
        (HEADER + "\nd,1,none,12,30,20,goal,l,3,2.5,-1.5\n", 2, "setup_cycle: a cycle expected"),
        (HEADER + "\nd,1,10,-2,30,20,goal,l,3,2.5,-1.5\n", 2,
         "launch_cycle: a cycle or none expected"),
        (HEADER + "\nd,1,10,12,30,21,goal,l,3,2.5,-1.5\n", 2,
         "cycles: not end_cycle - setup_cycle"),
        (HEADER + "\nd,1,10,12,none,none,goal,l,3,2.5,-1.5\n", 2,
         "end_cycle: none for an ended episode"),
        (HEADER + "\nd,1,10,12,30,20,none,l,3,2.5,-1.5\n", 2,
         "end_cycle: a cycle for an open episode (outcome none)"),
        (HEADER + "\nd,1,10,12,5,none,goal,l,3,2.5,-1.5\n", 2, "end_cycle: before setup_cycle"),
        (HEADER + "\nd,1,10,8,30,20,goal,l,3,2.5,-1.5\n", 2, "launch_cycle: before setup_cycle"),
        (HEADER + "\nd,1,10,12,30,20,go al,l,3,2.5,-1.5\n", 2, "outcome: a name or none expected"),
        (HEADER + "\nd,1,10,12,30,20,goal,left,3,2.5,-1.5\n", 2, "side: l, r or none expected"),
        (HEADER + "\nd,1,10,12,30,20,goal,l,12,2.5,-1.5\n", 2, "unum: 1 to 11 or none expected"),
        (HEADER + "\nd,1,10,12,30,20,goal,l,3,nan,-1.5\n", 2,
         "launch_speed: a number or none expected"),
        (HEADER + "\nd,1,10,12,30,20,goal,l,3,2.5,1e999\n", 2,
         "launch_deviation: a number or none expected"),
        ("run,seed," + HEADER + "\nx,7," + GOOD + "\n", 2, "run: a number from 0 expected"),
        ("run,seed," + HEADER + "\n0,7," + GOOD + "\n1,-8," + GOOD + "\n", 3,
         "seed: a number from 0 expected"),
        ("run,seed," + HEADER + "\n" + GOOD + "\n", 2, "11 columns where the log has 13"),
        (INTERCEPT_HEADER + "\n1,0,4,3.5,19.6,2.8,-44.4,15,11,r,6,maybe\n", 2,
         "targeted: yes or no expected"),
        (INTERCEPT_HEADER + "\n1,0,4,none,19.6,2.8,-44.4,15,11,r,6,no\n", 2,
         "spot_x: a number expected"),
        (HEADER.encode() + b"\nd,1,10,12,30,20,g\xc3\xa9al,l,3,2.5,-1.5\n", 2,
         "outcome: a name or none expected"),
    ],
)
def test_malformed_logs_name_the_file_and_line(tmp_path, text, line, what):
    path = write(tmp_path, text)
    with pytest.raises(EpisodeLogError) as caught:
        read_episodes(path)
    where = str(path) if line is None else f"{path}:{line}"
    assert str(caught.value) == f"{where}: {what}"
    assert isinstance(caught.value, ValueError)
    assert (caught.value.path, caught.value.line) == (str(path), line)


def test_crlf_lines_blank_lines_and_a_missing_last_line_end_are_read(tmp_path):
    path = write(tmp_path, HEADER + "\r\n" + GOOD + "\r\n\r\n" + GOOD.replace("d,1,", "d,2,"))
    frame = read_episodes(path)
    assert frame["episode"].tolist() == [1, 2]
    assert frame["launch_deviation"].tolist() == [-1.5, -1.5]


def test_an_unreadable_file_is_an_os_error(tmp_path):
    with pytest.raises(FileNotFoundError):
        read_episodes(tmp_path / "missing.csv")
